#include "modelTestSupport.h"

#include "model/entityAdditional.h"
#include "model/entityInput.h"
#include "model/entityPostproc.h"

#include <cstring>

namespace {

// Stands for an active group: counts the recalculations it receives.
class countingGroup : public entityGroup {
public:
    using entityGroup::entityGroup;
    std::vector<bool> recalculations;
    void recalculate(bool force) override
    {
        recalculations.push_back(force);
        entityGroup::recalculate(force);
    }
};

// A post-processing plug-in that moves its owner's transformed points.
class shiftingPlugins : public recordingPlugins {
public:
    void recalculate(entityBase *element) override
    {
        recordingPlugins::recalculate(element);
        if (element->type == ENTITY_TYPE_POSTPROC)
            for (uint32_t i = 0; i < element->parent->pointCount; ++i)
                element->parent->transformedPoints[i].x += 100;
    }
};

class updatePathTest : public modelTest {
protected:
    entityGroup *groupA = nullptr, *groupB = nullptr;
    entityPrimary *a1 = nullptr, *a2 = nullptr, *b1 = nullptr, *top = nullptr;

    entityPrimary *addTo(entityGroup *g, const char *name, double x)
    {
        entityPrimary *e = makePrimary(&project, g, name, {{x, 0, 0, 0}, {x + 1, 1, 0, VADO_PT_JUMP}});
        g->addChild(e, nullptr, false, false);
        return e;
    }

    void SetUp() override
    {
        modelTest::SetUp();
        entityGroup *root = project.rootGroup;
        groupA = new entityGroup(&project, root);
        root->addChild(groupA, nullptr, false, false);
        groupB = new entityGroup(&project, root);
        root->addChild(groupB, nullptr, false, false);
        a1 = addTo(groupA, "a1", 0);
        a2 = addTo(groupA, "a2", 10);
        b1 = addTo(groupB, "b1", 20);
        top = addTo(root, "top", 30);
        entityGroup::invalidateGeometry(root);
    }
};

TEST_F(updatePathTest, OnlyTheTouchedTopLevelSubtreeIsRecomputed)
{
    for (entityPrimary *e : {a1, a2, b1, top})
        ASSERT_EQ(e->geometryValid, 0);
    geometryPoint *untouchedB = b1->transformedPoints;
    geometryPoint *untouchedTop = top->transformedPoints;

    vado_matrix_translate(a1->matrix, 0, 5, 0);
    project.rootGroup->updateGeometries(&project, a1, false, nullptr);

    EXPECT_EQ(a1->geometryValid, 1);
    EXPECT_EQ(a2->geometryValid, 1);
    EXPECT_DOUBLE_EQ(a1->transformedPoints[0].y, 5);
    EXPECT_DOUBLE_EQ(a1->topLeft.y, 6);
    EXPECT_EQ(b1->geometryValid, 0);
    EXPECT_EQ(top->geometryValid, 0);
    EXPECT_EQ(b1->transformedPoints, untouchedB);
    EXPECT_EQ(top->transformedPoints, untouchedTop);
    EXPECT_EQ(hostCalls.gridFills, 1);
    EXPECT_EQ(hostCalls.refreshes, 1);

    // A top-level element is its own subtree.
    project.rootGroup->updateGeometries(&project, top, false, nullptr);
    EXPECT_EQ(top->geometryValid, 1);
    EXPECT_EQ(b1->geometryValid, 0);

    // Updating from the root group itself recomputes everything.
    project.rootGroup->updateGeometriesAndRefresh(&project, project.rootGroup, false, nullptr);
    EXPECT_EQ(b1->geometryValid, 1);
    EXPECT_EQ(hostCalls.gridFills, 4);
}

TEST_F(updatePathTest, ActiveGroupsAreRecalculatedUnlessSkipped)
{
    auto *active = new countingGroup(&project, groupB);
    groupB->addChild(active, nullptr, false, false);
    project.rootGroup->updateGeometries(&project, a1, false, nullptr);
    ASSERT_EQ(active->recalculations.size(), 1u);
    EXPECT_FALSE(active->recalculations[0]);
    project.rootGroup->updateGeometries(&project, a1, true, nullptr);
    EXPECT_EQ(active->recalculations.size(), 1u);
}

TEST_F(updatePathTest, TheElementCountsAsValidAfterwards)
{
    groupA->geometryValid = 0;
    project.rootGroup->updateGeometries(&project, groupA, false, nullptr);
    EXPECT_EQ(groupA->geometryValid, 1);
    EXPECT_EQ(a2->geometryValid, 1);
}

TEST_F(updatePathTest, DataInputTextReachesItsElementBeforeItsPointsAreComputed)
{
    a1->plugin = fakeLibrary(1);
    auto *input = new entityInput(&project, a1);
    input->name = "counter";
    input->plugin = fakeLibrary(2);
    a1->setInput(input, nullptr, false, false);
    pluginCalls.charOutput = "0042";

    project.rootGroup->updateGeometries(&project, a1, false, nullptr);
    const std::vector<std::string> expected = {"getCharOutput:counter", "select0:a1", "setCharInput:a1=0042"};
    EXPECT_EQ(pluginCalls.calls, expected);

    // A library without vado_set_char_input is only asked for the text.
    pluginCalls.calls.clear();
    pluginCalls.setCharInputExported = false;
    project.rootGroup->updateGeometries(&project, a1, false, nullptr);
    EXPECT_EQ(pluginCalls.calls, std::vector<std::string>{"getCharOutput:counter"});

    // An input without a library hands over nothing.
    pluginCalls.calls.clear();
    input->plugin = nullptr;
    project.rootGroup->updateGeometries(&project, a1, false, nullptr);
    EXPECT_TRUE(pluginCalls.calls.empty());
}

TEST(updatePathPlugins, AttachmentsRunAfterThePointsOfTheWholeSubtree)
{
    recordingHost hostCalls;
    shiftingPlugins pluginCalls;
    setHostServices(&hostCalls);
    setPluginServices(&pluginCalls);
    {
        projectData project;
        setProjectDefaults(&project);
        auto *group = new entityGroup(&project, project.rootGroup);
        group->name = "g";
        project.rootGroup->addChild(group, nullptr, false, false);
        auto *owner = makePrimary(&project, group, "owner", {{0, 0, 0, 0}, {2, 2, 0, VADO_PT_JUMP}});
        group->addChild(owner, nullptr, false, false);
        auto *later = makePrimary(&project, group, "later", {{0, 0, 0, 0}});
        later->plugin = fakeLibrary(1);
        group->addChild(later, nullptr, false, false);
        pluginCalls.setCharInputExported = false;

        owner->attachments = new entityGroup(&project, nullptr);
        auto *extra = new entityAdditional(&project, owner);
        extra->name = "extra";
        extra->plugin = fakeLibrary(2);
        setPoints(extra, {{7, 7, 0, 0}});
        owner->attachments->addChild(extra, nullptr, false, false);
        auto *tool = new entityPostproc(&project, owner);
        tool->name = "tool";
        tool->plugin = fakeLibrary(3);
        owner->attachments->addChild(tool, nullptr, false, false);

        project.rootGroup->updateGeometries(&project, later, false, nullptr);
        const std::vector<std::string> expected = {"select0:extra", "recalculate:extra", "select0:tool",
                                                   "recalculate:tool"};
        EXPECT_EQ(pluginCalls.calls, expected);
        EXPECT_EQ(extra->geometryValid, 1);
        ASSERT_NE(extra->transformedPoints, nullptr);
        EXPECT_DOUBLE_EQ(extra->transformedPoints[0].x, 7);
        EXPECT_EQ(tool->geometryValid, 1);
        // The owner's bounds follow the points the tool changed, without
        // computing them again from the source.
        EXPECT_DOUBLE_EQ(owner->transformedPoints[0].x, 100);
        EXPECT_DOUBLE_EQ(owner->topLeft.x, 100);
        EXPECT_DOUBLE_EQ(owner->bottomRight.x, 102);
    }
    setHostServices(nullptr);
    setPluginServices(nullptr);
}

TEST_F(updatePathTest, TheProgressDialogIsPulsedAtMostOncePer50Milliseconds)
{
    auto *progress = reinterpret_cast<wxProgressDialog *>(static_cast<uintptr_t>(0x40));
    hostCalls.translations["Updating geometries"] = "Geometrien";
    for (int i = 0; i < 200; ++i)
        addTo(groupA, "more", i);
    project.rootGroup->updateGeometries(&project, project.rootGroup, false, progress);
    ASSERT_GE(hostCalls.pulses.size(), 1u);
    EXPECT_EQ(hostCalls.pulses[0], "Geometrien");
    // A quick update of a few hundred elements pulses only rarely.
    EXPECT_LT(hostCalls.pulses.size(), 10u);
    for (size_t i = 1; i < hostCalls.pulses.size(); ++i)
        EXPECT_EQ(hostCalls.pulses[i], "");
}

} // namespace

// An import's tree updated on all cores comes out exactly as one updated
// element by element: transformed points, bounds and lengths, with moved
// and scaled elements, elements without points and nested groups.
TEST_F(updatePathTest, AnImportedTreeUpdatedOnAllCoresMatchesTheOneByOneUpdate)
{
    auto build = [&](entityGroup *root) {
        unsigned seed = 7;
        auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
        std::vector<entityBase *> made;
        for (int g = 0; g < 40; ++g) {
            auto *group = new entityGroup(&project, root);
            root->addChild(group, nullptr, false, false);
            auto *inner = new entityGroup(&project, group);
            group->addChild(inner, nullptr, false, false);
            for (int e = 0; e < 60; ++e) {
                entityGroup *into = e % 3 ? group : inner;
                auto *element = new entityPrimary(&project, into);
                element->pen = project.pens[0];
                const int count = e % 17 == 0 ? 0 : static_cast<int>(next() % 1000);
                if (count > 0) {
                    element->points = vado_geom_realloc(nullptr, count);
                    for (int i = 0; i < count; ++i) {
                        element->points[i].x = (next() - 32768.0) / 7.0;
                        element->points[i].y = (next() - 32768.0) / 3.0;
                        element->points[i].z = e % 5 == 0 ? next() / 11.0 : 0.0;
                        element->points[i].flags = next() % 4 == 0 ? VADO_PT_JUMP : 0;
                    }
                    element->pointCount = static_cast<uint32_t>(count);
                }
                if (e % 4 == 1) {
                    element->matrix[0] = 1.5;
                    element->matrix[3] = 12.34567;
                    element->matrix[7] = -0.00005;
                }
                into->addChild(element, nullptr, false, false);
                made.push_back(element);
            }
        }
        return made;
    };
    entityGroup one(&project, nullptr);
    entityGroup all(&project, nullptr);
    const std::vector<entityBase *> expected = build(&one);
    const std::vector<entityBase *> actual = build(&all);
    uint64_t points = 0;
    for (entityBase *e : expected)
        points += e->pointCount;
    // Enough points for the work to be spread over the cores.
    ASSERT_GT(points, uint64_t(1) << 20);
    entityGroup::updateGeometryRecursive(&one);
    entityGroup::updateImportedGeometry(&all);
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const entityBase *e = expected[i];
        const entityBase *a = actual[i];
        ASSERT_EQ(a->pointCount, e->pointCount) << i;
        EXPECT_EQ(a->geometryValid, e->geometryValid) << i;
        if (e->pointCount == 0)
            continue;
        ASSERT_NE(a->transformedPoints, nullptr) << i;
        EXPECT_EQ(std::memcmp(a->transformedPoints, e->transformedPoints, sizeof(geometryPoint) * e->pointCount), 0)
            << i;
        EXPECT_EQ(std::memcmp(&a->topLeft, &e->topLeft, sizeof e->topLeft), 0) << i;
        EXPECT_EQ(std::memcmp(&a->bottomRight, &e->bottomRight, sizeof e->bottomRight), 0) << i;
        EXPECT_EQ(a->markLength, e->markLength) << i;
        EXPECT_EQ(a->jumpLength, e->jumpLength) << i;
    }
}
