#include "modelTestSupport.h"

#include "model/entityAdditional.h"
#include "model/entityInput.h"
#include "model/entityPostproc.h"

#include <chrono>

namespace {

// Stands for an active group: counts the recalculations it receives.
class countingGroup : public entityGroup {
public:
    using entityGroup::entityGroup;
    // One entry per call, holding the force flag that came with it.
    std::vector<bool> recalculations;
    // Passes the call on to the base class, so the group still behaves like a real one.
    void recalculate(bool force) override
    {
        recalculations.push_back(force);
        entityGroup::recalculate(force);
    }
};

// A post-processing plug-in that moves its owner's transformed points.
class shiftingPlugins : public recordingPlugins {
public:
    // Logs the call first, then shifts the points of the parent and not of the plug-in element
    // itself. The parent's points must have been computed by then. The shift adds up, so a second
    // run on the same points would show as 200.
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
    // The root group holds groupA with a1 and a2, groupB with b1, and top directly.
    entityGroup *groupA = nullptr, *groupB = nullptr;
    entityPrimary *a1 = nullptr, *a2 = nullptr, *b1 = nullptr, *top = nullptr;

    // The two points (x, 0) and (x + 1, 1) give a box one unit wide and high, with its top at y =
    // 1.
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
        // Leaves the whole tree stale, so a valid flag seen later must come from the update under
        // test.
        entityGroup::invalidateGeometry(root);
    }
};

TEST_F(updatePathTest, OnlyTheTouchedTopLevelSubtreeIsRecomputed)
{
    for (entityPrimary *e : {a1, a2, b1, top})
        ASSERT_EQ(e->geometryValid, 0);
    // The addresses are compared after the update, to show that the point arrays of the other
    // subtrees were not replaced.
    geometryPoint *untouchedB = b1->transformedPoints;
    geometryPoint *untouchedTop = top->transformedPoints;

    vado_matrix_translate(a1->matrix, 0, 5, 0);
    project.rootGroup->updateGeometries(&project, a1, false, nullptr);

    EXPECT_EQ(a1->geometryValid, 1);
    // a2 did not move, but it shares the top-level group of a1 and is computed along with it.
    EXPECT_EQ(a2->geometryValid, 1);
    EXPECT_DOUBLE_EQ(a1->transformedPoints[0].y, 5);
    // The top edge is the larger y: 1 from the second point plus the shift of 5.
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
    // One fill came from the first update; the two calls since then add three more.
    EXPECT_EQ(hostCalls.gridFills, 4);
}

// The counting group sits in groupB while the update starts at a1 in groupA, so active groups are
// reached outside the touched subtree too. With true as the third argument the count stays at 1.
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

TEST_F(updatePathTest, CompletingRecomputesOnlyWhatIsStaleAndTakesTheBoxesFromTheMembers)
{
    auto *inner = new entityGroup(&project, groupA);
    groupA->addChild(inner, nullptr, false, false);
    entityPrimary *c = addTo(inner, "c", 50);
    // Brings everything up to date first, so that only the elements marked below are stale.
    project.rootGroup->updateGeometries(&project, project.rootGroup, false, nullptr);
    const int refreshes = hostCalls.refreshes;

    // a2 is valid: a mark in its computed points shows whether it is
    // computed again. a1 moved and is stale, as are the groups.
    a2->transformedPoints[0].x = 99;
    vado_matrix_translate(a1->matrix, 0, 5, 0);
    // vado_matrix_translate sees only the matrix and cannot clear the flag, so the test clears it
    // by hand for both moved elements and for the groups above them.
    a1->geometryValid = 0;
    vado_matrix_translate(c->matrix, 0, -3, 0);
    c->geometryValid = 0;
    inner->geometryValid = 0;
    groupA->geometryValid = 0;

    entityGroup::completeGeometry(groupA);

    EXPECT_DOUBLE_EQ(a2->transformedPoints[0].x, 99);
    EXPECT_DOUBLE_EQ(a1->transformedPoints[0].y, 5);
    EXPECT_DOUBLE_EQ(c->transformedPoints[0].y, -3);
    for (entityBase *e : {static_cast<entityBase *>(groupA), static_cast<entityBase *>(inner),
                          static_cast<entityBase *>(a1), static_cast<entityBase *>(a2), static_cast<entityBase *>(c)})
        EXPECT_EQ(e->geometryValid, 1) << e->name;
    // The boxes of the nested group and of its parent follow the moved
    // members: a1 reaches up to 6, c down to -3 and right to 51.
    EXPECT_DOUBLE_EQ(inner->topLeft.y, -2);
    // c spans y from 0 to 1 before it moves down by 3, hence -3 to -2.
    EXPECT_DOUBLE_EQ(inner->bottomRight.y, -3);
    EXPECT_DOUBLE_EQ(groupA->topLeft.x, 0);
    EXPECT_DOUBLE_EQ(groupA->topLeft.y, 6);
    // 51 is the right edge of c. Had the box been built from the points, the mark 99 in a2 would
    // appear here, so the group goes by the stored boxes of its members.
    EXPECT_DOUBLE_EQ(groupA->bottomRight.x, 51);
    EXPECT_DOUBLE_EQ(groupA->bottomRight.y, -3);
    // Two points each from a1, a2 and, through the nested group, c.
    EXPECT_EQ(groupA->pointCount, 6u);
    // Elements outside the subtree are not touched, and nothing is redrawn.
    EXPECT_EQ(hostCalls.refreshes, refreshes);
}

// There is nothing to compute for an element without points, yet it must not stay stale. The
// fixture leaves groupA and a1 stale as well, and the same call completes them.
TEST_F(updatePathTest, CompletingGivesAnElementWithoutPointsItsValidity)
{
    auto *empty = new entityPrimary(&project, groupA);
    groupA->addChild(empty, nullptr, false, false);
    entityGroup::completeGeometry(groupA);
    EXPECT_EQ(empty->geometryValid, 1);
    EXPECT_EQ(groupA->geometryValid, 1);
    EXPECT_EQ(a1->geometryValid, 1);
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
    // The order matters: the input is asked for its text first, then a1 is selected and receives
    // that text.
    const std::vector<std::string> expected = {"getCharOutput:counter", "select0:a1", "setCharInput:a1=0042"};
    EXPECT_EQ(pluginCalls.calls, expected);

    // A library without vado_set_char_input is only asked for the text.
    pluginCalls.calls.clear();
    pluginCalls.setCharInputExported = false;
    project.rootGroup->updateGeometries(&project, a1, false, nullptr);
    // Without the export a1 is not even selected.
    EXPECT_EQ(pluginCalls.calls, std::vector<std::string>{"getCharOutput:counter"});

    // An input without a library hands over nothing.
    pluginCalls.calls.clear();
    // a1 keeps its library, but with none on the input there is nobody to ask, so even the request
    // for the text disappears.
    input->plugin = nullptr;
    project.rootGroup->updateGeometries(&project, a1, false, nullptr);
    EXPECT_TRUE(pluginCalls.calls.empty());
}

TEST(updatePathPlugins, AttachmentsRunAfterThePointsOfTheWholeSubtree)
{
    headlessHost hostCalls;
    shiftingPlugins pluginCalls;
    setHostServices(&hostCalls);
    setPluginServices(&pluginCalls);
    {
        // The inner scope ends the project's life while both services are still installed. They
        // are reset only after that, before the local objects they point to go away.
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

        // The attachment group has no parent of its own. Its members name the owner as theirs,
        // which is how shiftingPlugins finds the points to move.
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
        // The update starts at "later", yet the attachments of its sibling run, because both
        // belong to the same top-level group. They run in the order they were added.
        const std::vector<std::string> expected = {"select0:extra", "recalculate:extra", "select0:tool",
                                                   "recalculate:tool"};
        EXPECT_EQ(pluginCalls.calls, expected);
        EXPECT_EQ(extra->geometryValid, 1);
        ASSERT_NE(extra->transformedPoints, nullptr);
        // The additional element keeps its own 7, since the tool shifts only its parent's points.
        EXPECT_DOUBLE_EQ(extra->transformedPoints[0].x, 7);
        EXPECT_EQ(tool->geometryValid, 1);
        // The owner's bounds follow the points the tool changed, without
        // computing them again from the source.
        EXPECT_DOUBLE_EQ(owner->transformedPoints[0].x, 100);
        // The source points lie at x = 0 and 2, so one shift gives 100 and 102. A left edge of 0
        // would mean the box was taken before the tool ran.
        EXPECT_DOUBLE_EQ(owner->topLeft.x, 100);
        EXPECT_DOUBLE_EQ(owner->bottomRight.x, 102);
    }
    setHostServices(nullptr);
    setPluginServices(nullptr);
}

TEST_F(updatePathTest, TheProgressDialogIsPulsedAtMostOncePer50Milliseconds)
{
    // No dialog lives at this address. The pointer may only be handed on to the recording host;
    // using it as an object would be undefined behaviour.
    auto *progress = reinterpret_cast<wxProgressDialog *>(static_cast<uintptr_t>(0x40));
    // Finding the translated text in the first pulse shows that the message went through the
    // host's translation.
    hostCalls.translations["Updating geometries"] = "Geometrien";
    for (int i = 0; i < 200; ++i)
        addTo(groupA, "more", i);
    const auto started = std::chrono::steady_clock::now();
    project.rootGroup->updateGeometries(&project, project.rootGroup, false, progress);
    const auto took = std::chrono::steady_clock::now() - started;
    // Must stop the test on an empty list, as the first entry is read next.
    ASSERT_GE(hostCalls.pulses.size(), 1u);
    EXPECT_EQ(hostCalls.pulses[0], "Geometrien");
    // Each pulse after the first came more than 50 ms after the one
    // before, all within the update: however long the machine took for
    // it, there are no more than that time allows.
    const auto allowed = 1 + std::chrono::duration_cast<std::chrono::milliseconds>(took).count() / 50;
    // An update of 120 ms allows 1 + 120 / 50 = 3 pulses, with the division rounding down: one at
    // the start, one after 50 ms and one after 100 ms.
    EXPECT_LE(static_cast<long long>(hostCalls.pulses.size()), static_cast<long long>(allowed));
    // Later pulses carry an empty text, which wxProgressDialog takes as keeping the message
    // already shown.
    for (size_t i = 1; i < hostCalls.pulses.size(); ++i)
        EXPECT_EQ(hostCalls.pulses[i], "");
}

} // namespace
