// The host calls our element plug-ins reach elements through: what they
// answer, that no count or index a plug-in passes takes them past an
// element's data, the hand-over when a library is loaded, and our hatch and
// path-order plug-ins walking groups through them.

#include "pluginTestSupport.h"

#include "model/elementGeometry.h"
#include "model/pluginHostCalls.h"
#include "model/pluginServices.h"
#include "model/resultCodes.h"

#include <algorithm>
#include <set>
#include <string>

namespace {

const std::string hostCallsDir = std::string(QV_TEST_PLUGIN_DIR) + "/hostcalls";

geometryPoint at(double x, double y, unsigned char flags = 0)
{
    geometryPoint p{};
    p.x = x;
    p.y = y;
    p.flags = flags;
    return p;
}

// A closed square from (a, a) to (b, b), ending in a jump.
std::vector<geometryPoint> square(double a, double b)
{
    return {at(a, a), at(b, a), at(b, b), at(a, b), at(a, a, VADO_PT_JUMP)};
}

void givePoints(entityBase *element, const std::vector<geometryPoint> &points)
{
    element->points = vado_geom_realloc(element->points, static_cast<int>(points.size()));
    std::copy(points.begin(), points.end(), element->points);
    element->pointCount = static_cast<uint32_t>(points.size());
}

class hostCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadStagedPlugins();
        setHostServices(&recorder);
    }
    void TearDown() override
    {
        project.reset();
        setHostServices(nullptr);
    }

    headlessHost recorder;
    std::unique_ptr<projectData> project = std::make_unique<projectData>();
    const vadoHostCalls &host = *pluginHostCalls();
};

TEST_F(hostCalls, answerAboutAnElementAndItsGroup)
{
    EXPECT_EQ(host.version, VADO_HOST_CALLS_VERSION);
    EXPECT_EQ(host.size, sizeof(vadoHostCalls));

    auto *group = new entityGroup(project.get(), project->rootGroup);
    project->rootGroup->addChild(group, nullptr, false, false);
    entityPrimary *children[3];
    for (entityPrimary *&child : children) {
        child = new entityPrimary(project.get(), group);
        group->addChild(child, nullptr, false, false);
    }
    wxWindow *const page = reinterpret_cast<wxWindow *>(0x1234); // never dereferenced
    children[1]->page = page;

    EXPECT_EQ(host.element_id(children[1]), children[1]->serial);
    EXPECT_NE(host.element_id(children[1]), host.element_id(children[2]));
    EXPECT_EQ(host.element_type(children[1]), uint32_t(ENTITY_TYPE_PRIMARY));
    EXPECT_EQ(host.element_type(group), uint32_t(ENTITY_TYPE_GROUP));
    EXPECT_EQ(host.element_parent(children[1]), group);
    EXPECT_EQ(host.element_project(children[1]), project.get());
    EXPECT_EQ(host.element_page(children[1]), page);
    EXPECT_EQ(host.element_page(children[0]), nullptr);

    // All children in their order; a short buffer gets the first ones only.
    EXPECT_EQ(host.element_children(group, nullptr, 0), 3u);
    entityBase *buffer[4] = {nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(host.element_children(group, buffer, 4), 3u);
    EXPECT_EQ(std::vector<entityBase *>(buffer, buffer + 3),
              (std::vector<entityBase *>{children[0], children[1], children[2]}));
    entityBase *const untouched = reinterpret_cast<entityBase *>(0x1);
    entityBase *shortBuffer[3] = {nullptr, nullptr, untouched};
    EXPECT_EQ(host.element_children(group, shortBuffer, 2), 3u);
    EXPECT_EQ(shortBuffer[1], children[1]);
    EXPECT_EQ(shortBuffer[2], untouched);
    // An element that is no group has none.
    EXPECT_EQ(host.element_children(children[0], buffer, 4), 0u);
}

TEST_F(hostCalls, aNullElementHasNothingAndTakesNothing)
{
    geometryPoint point = at(1, 2);
    geometryPair pair{};
    entityBase *child = nullptr;
    EXPECT_EQ(host.element_id(nullptr), 0u);
    EXPECT_EQ(host.element_type(nullptr), uint32_t(ENTITY_TYPE_PLAIN));
    EXPECT_EQ(host.element_parent(nullptr), nullptr);
    EXPECT_EQ(host.element_project(nullptr), nullptr);
    EXPECT_EQ(host.element_page(nullptr), nullptr);
    EXPECT_EQ(host.element_children(nullptr, &child, 1), 0u);
    EXPECT_EQ(host.element_transformed_points(nullptr, &point, 1), 0u);
    EXPECT_EQ(host.element_set_transformed_points(nullptr, &point, 1), RESULT_NOT_FOUND);
    EXPECT_EQ(host.element_set_points(nullptr, &point, 1), RESULT_NOT_FOUND);
    EXPECT_EQ(host.element_pair(nullptr, 0, &pair), RESULT_NOT_FOUND);
    EXPECT_EQ(host.element_set_pairs(nullptr, &pair, 1), RESULT_NOT_FOUND);
    EXPECT_DOUBLE_EQ(point.x, 1);
}

TEST_F(hostCalls, pointsAreCopiedWithinTheirCounts)
{
    auto *element = new entityPrimary(project.get(), project->rootGroup);
    project->rootGroup->addChild(element, nullptr, false, false);
    givePoints(element, {at(0, 0), at(1, 0), at(2, 0), at(3, 0, VADO_PT_JUMP)});
    element->updateGeometry(true);
    ASSERT_NE(element->transformedPoints, nullptr);

    // Only as many as the buffer holds are written.
    geometryPoint buffer[3] = {at(-1, -1), at(-1, -1), at(-7, -7)};
    EXPECT_EQ(host.element_transformed_points(element, buffer, 2), 4u);
    EXPECT_DOUBLE_EQ(buffer[1].x, 1);
    EXPECT_DOUBLE_EQ(buffer[2].x, -7);

    // Transformed points go back only as many as there are.
    const geometryPoint three[3] = {at(9, 9), at(9, 9), at(9, 9)};
    EXPECT_EQ(host.element_set_transformed_points(element, three, 3), RESULT_INVALID_DATA);
    EXPECT_EQ(host.element_set_transformed_points(element, nullptr, 4), RESULT_INVALID_DATA);
    EXPECT_DOUBLE_EQ(element->transformedPoints[0].x, 0);
    const geometryPoint reversed[4] = {at(3, 0), at(2, 0), at(1, 0), at(0, 0, VADO_PT_JUMP)};
    EXPECT_EQ(host.element_set_transformed_points(element, reversed, 4), 0);
    EXPECT_DOUBLE_EQ(element->transformedPoints[0].x, 3);
    EXPECT_EQ(element->transformedPoints[3].flags, VADO_PT_JUMP);
    EXPECT_DOUBLE_EQ(element->points[0].x, 0); // the source points stay

    // Own points: a count without points or beyond the limit changes nothing.
    EXPECT_EQ(host.element_set_points(element, nullptr, 2), RESULT_INVALID_DATA);
    EXPECT_EQ(host.element_set_points(element, reversed, VADO_HOST_MAX_POINTS + 1), RESULT_INVALID_DATA);
    ASSERT_EQ(element->pointCount, 4u);
    EXPECT_DOUBLE_EQ(element->points[3].x, 3);
    EXPECT_EQ(host.element_set_points(element, reversed, 2), 0);
    ASSERT_EQ(element->pointCount, 2u);
    EXPECT_DOUBLE_EQ(element->points[1].x, 2);
    EXPECT_EQ(host.element_set_points(element, nullptr, 0), 0);
    EXPECT_EQ(element->points, nullptr);
    EXPECT_EQ(element->pointCount, 0u);
}

TEST_F(hostCalls, linePairsAreReadByIndexWithinTheirCount)
{
    entityPrimary element(project.get(), project->rootGroup);
    geometryPair handles[2]{};
    handles[0].x0 = 5;
    handles[1].x0 = 6;
    handles[1].kind = 4;
    EXPECT_EQ(host.element_set_pairs(&element, nullptr, 1), RESULT_INVALID_DATA);
    EXPECT_EQ(host.element_set_pairs(&element, handles, VADO_HOST_MAX_PAIRS + 1), RESULT_INVALID_DATA);
    EXPECT_EQ(element.pairCount, 0u);
    ASSERT_EQ(host.element_set_pairs(&element, handles, 2), 0);
    ASSERT_EQ(element.pairCount, 2u);

    geometryPair pair{};
    ASSERT_EQ(host.element_pair(&element, 1, &pair), 0);
    EXPECT_DOUBLE_EQ(pair.x0, 6);
    EXPECT_EQ(pair.kind, 4);
    pair.x0 = -1;
    for (uint32_t index : {2u, 100u, 0xFFFFFFFFu}) {
        EXPECT_EQ(host.element_pair(&element, index, &pair), RESULT_NOT_FOUND) << index;
        EXPECT_DOUBLE_EQ(pair.x0, -1) << index;
    }
    EXPECT_EQ(host.element_pair(&element, 0, nullptr), RESULT_NOT_FOUND);
    EXPECT_EQ(host.element_set_pairs(&element, nullptr, 0), 0);
    EXPECT_EQ(element.pairCount, 0u);
    EXPECT_EQ(host.element_pair(&element, 0, &pair), RESULT_NOT_FOUND);
}

// A library gets the host calls before its descriptor is asked for; one
// that cannot work with them is refused as incompatible, naming its file,
// and nothing else of it is called.
TEST_F(hostCalls, aLibraryTakesTheHostCallsFirstOrIsRefused)
{
    // Held open here so that the refused library's variables can be read
    // after the host has let it go.
    tova_dlib refused = tova_dlib_load((hostCallsDir + "/librefusecalls.so").c_str());
    ASSERT_NE(refused, nullptr);

    vadoExternalIOLibs list(hostCallsDir, PLUGIN_KIND_PRIMARY, project.get());
    ASSERT_EQ(list.libs.size(), 1u);
    vadoExternalIOLib *taken = list.libs[0];
    EXPECT_EQ(taken->path.ToStdString(), hostCallsDir + "/libtakecalls.so");
    auto *calls = static_cast<const vadoHostCalls **>(tova_dlib_get_symbol(taken->handle, "broken_host_calls"));
    auto *afterLoad = static_cast<int *>(tova_dlib_get_symbol(taken->handle, "broken_host_calls_after_load"));
    ASSERT_NE(calls, nullptr);
    ASSERT_NE(afterLoad, nullptr);
    EXPECT_EQ(*calls, pluginHostCalls());
    EXPECT_EQ(*afterLoad, 0);

    EXPECT_EQ(recorder.warnings,
              (std::vector<std::string>{hostCallsDir + "/librefusecalls.so:\nIncompatible program component found, "
                                                       "installation seems to be corrupt!"}));
    auto *refusedCalls = static_cast<const vadoHostCalls **>(tova_dlib_get_symbol(refused, "broken_host_calls"));
    auto *refusedCapabilities = static_cast<int *>(tova_dlib_get_symbol(refused, "broken_capabilities"));
    ASSERT_NE(refusedCalls, nullptr);
    ASSERT_NE(refusedCapabilities, nullptr);
    EXPECT_EQ(*refusedCalls, pluginHostCalls());
    EXPECT_EQ(*refusedCapabilities, -1); // its descriptor was never asked for
    tova_dlib_release(refused);
}

// Hatch and path order work on every primary element below the group they
// are attached to, nested groups included, through the host calls alone.
TEST_F(hostCalls, hatchAndPathOrderReachEveryOutlineBelowAGroup)
{
    vadoExternalIOLib *hatch = stagedLibrary("addplugins/libhatch.so");
    vadoExternalIOLib *pathOrder = stagedLibrary("postplugins/libpathorder.so");
    ASSERT_NE(hatch, nullptr);
    ASSERT_NE(pathOrder, nullptr);

    auto *outer = new entityGroup(project.get(), project->rootGroup);
    project->rootGroup->addChild(outer, nullptr, false, false);
    auto *left = new entityPrimary(project.get(), outer);
    outer->addChild(left, nullptr, false, false);
    auto *inner = new entityGroup(project.get(), outer);
    outer->addChild(inner, nullptr, false, false);
    auto *right = new entityPrimary(project.get(), inner);
    inner->addChild(right, nullptr, false, false);
    givePoints(left, square(0, 4));
    std::vector<geometryPoint> rightPoints = square(10, 14);
    givePoints(right, rightPoints);

    entityBase *lines = hatch->createElement(outer, project.get(), false);
    ASSERT_NE(lines, nullptr);
    project->rootGroup->updateGeometries(project.get(), outer, false, nullptr);
    // Default spacing 1 mm at 45 degrees: lines inside both squares.
    ASSERT_GT(lines->pointCount, 0u);
    bool inLeft = false, inRight = false;
    for (uint32_t i = 0; i < lines->pointCount; ++i) {
        const geometryPoint &p = lines->transformedPoints[i];
        inLeft = inLeft || (p.x >= -1e-6 && p.x <= 4 + 1e-6 && p.y >= -1e-6 && p.y <= 4 + 1e-6);
        inRight = inRight || (p.x >= 10 - 1e-6 && p.x <= 14 + 1e-6 && p.y >= 10 - 1e-6 && p.y <= 14 + 1e-6);
        EXPECT_TRUE((p.x > -1e-6 && p.x < 4 + 1e-6) || (p.x > 10 - 1e-6 && p.x < 14 + 1e-6)) << p.x;
    }
    EXPECT_TRUE(inLeft);
    EXPECT_TRUE(inRight);

    // Path order on the nested group's element: strokes 10-11, 30-31, 12-13
    // on y = 20 become 10-11, 12-13, 30-31.
    givePoints(right, {at(10, 20), at(11, 20, VADO_PT_JUMP), at(30, 20), at(31, 20, VADO_PT_JUMP), at(12, 20),
                       at(13, 20, VADO_PT_JUMP)});
    entityBase *order = pathOrder->createElement(outer, project.get(), false);
    ASSERT_NE(order, nullptr);
    project->rootGroup->updateGeometries(project.get(), outer, false, nullptr);
    ASSERT_EQ(right->pointCount, 6u);
    const double expected[6] = {10, 11, 12, 13, 30, 31};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(right->transformedPoints[i].x, expected[i]) << i;
}

} // namespace
