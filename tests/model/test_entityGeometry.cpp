#include "modelTestSupport.h"

#include "model/elementGeometry.h"
#include "model/entityAdditional.h"
#include "model/entityInput.h"
#include "model/pluginHostCalls.h"
#include "model/resultCodes.h"
#include "model/vadoProject.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

class geometryTest : public modelTest {};

TEST_F(geometryTest, TransformedCoordinatesAreRoundedToATenthOfAMicrometreHalfAwayFromZero)
{
    struct rounding {
        double in;
        double out;
    };
    const rounding cases[] = {
        {1.23456, 1.2346}, {-1.23456, -1.2346}, {0.00004, 0.0}, {-0.00004, 0.0},
        {1.03125, 1.0313}, {-0.03125, -0.0313}, {7.0, 7.0},     {0.12344999, 0.1234},
    };
    for (const auto &c : cases) {
        auto *e = makePrimary(&project, project.rootGroup, "p", {{c.in, -c.in, c.in, 0}});
        EXPECT_DOUBLE_EQ(e->transformedPoints[0].x, c.out) << c.in;
        EXPECT_DOUBLE_EQ(e->transformedPoints[0].y, -c.out) << c.in;
        EXPECT_DOUBLE_EQ(e->transformedPoints[0].z, c.out) << c.in;
        delete e;
    }
}

TEST_F(geometryTest, CoordinatesBeyond214MetresKeepTheirValue)
{
    // 300 m and -5 km: far outside what a 32-bit count of 0.0001 mm holds.
    auto *e = makePrimary(&project, project.rootGroup, "far", {{300000.12344, -5000000.00006, 0, 0}});
    EXPECT_NEAR(e->transformedPoints[0].x, 300000.1234, 1e-6);
    EXPECT_NEAR(e->transformedPoints[0].y, -5000000.0001, 1e-6);
    EXPECT_DOUBLE_EQ(e->topLeft.x, e->transformedPoints[0].x);
    delete e;
}

// What the project file can hold, as the imports check it before they add
// anything: every coordinate within +-214748.3647 mm and finite, every
// matrix entry within the field of its scale, in groups at any depth.
TEST_F(geometryTest, StorableGeometryFollowsTheFileFields)
{
    const double nan = std::nan("");
    struct storable {
        double x;
        bool fits;
    } cases[] = {
        {214748.3647, true}, {-214748.3648, true}, {214748.3648, false}, {600000.0, false},
        {nan, false},        {HUGE_VAL, false},    {-HUGE_VAL, false},   {0.0, true},
    };
    for (const storable &c : cases) {
        auto *outer = new entityGroup(&project, project.rootGroup);
        auto *inner = new entityGroup(&project, outer);
        outer->addChild(inner, nullptr, false, false);
        auto *e = makePrimary(&project, inner, "p", {{1, 2, 3, 0}});
        inner->addChild(e, nullptr, false, false);
        e->points[0].y = c.x;
        double offending = 1;
        EXPECT_EQ(geometryStorable(e, &offending), c.fits) << c.x;
        EXPECT_EQ(geometryStorable(outer, &offending), c.fits) << c.x;
        if (!c.fits) {
            EXPECT_TRUE(std::isnan(c.x) ? std::isnan(offending) : offending == c.x) << c.x;
        }
        delete outer;
    }
    auto *e = makePrimary(&project, project.rootGroup, "scaled", {{1, 2, 3, 0}});
    EXPECT_TRUE(geometryStorable(e, nullptr));
    e->matrix[0] = 3000.0; // x 1,000,000 is beyond 32 bits
    double offending = 0;
    EXPECT_FALSE(geometryStorable(e, &offending));
    EXPECT_EQ(offending, 3000.0);
    delete e;
}

// The file holds an element's attachments (a sliced layer's hatches) and its
// data-input member with it: a coordinate beyond its fields there makes the
// element as unstorable as one of its own points would, also inside a group.
TEST_F(geometryTest, StorableGeometryTakesInAttachmentsAndTheInputMember)
{
    for (const char *where : {"attachment", "input"}) {
        SCOPED_TRACE(where);
        auto *group = new entityGroup(&project, project.rootGroup);
        auto *e = makePrimary(&project, group, "p", {{1, 2, 3, 0}});
        group->addChild(e, nullptr, false, false);
        entityBase *held = nullptr;
        if (std::string(where) == "attachment") {
            e->attachments = new entityGroup(&project, nullptr);
            held = new entityAdditional(&project, e);
            e->attachments->addChild(held, nullptr, false, false);
        } else {
            held = new entityInput(&project, e);
            e->input = held;
        }
        held->points = vado_geom_realloc(nullptr, 1);
        held->points[0] = geometryPoint{};
        held->pointCount = 1;
        EXPECT_TRUE(geometryStorable(group, nullptr));
        held->points[0].x = 600000.0;
        double offending = 0;
        EXPECT_FALSE(geometryStorable(e, &offending));
        EXPECT_EQ(offending, 600000.0);
        EXPECT_FALSE(geometryStorable(group, &offending));
        delete group;
    }
}

TEST_F(geometryTest, TheMatrixTransformsTheSourcePointsAndTheFlagsAreKept)
{
    auto *e = new entityPrimary(&project, project.rootGroup);
    setPoints(e, {{1, 2, 3, 0}, {-1, 0, 0, VADO_PT_JUMP | VADO_PT_CONTOUR_END}});
    vado_matrix_scale(e->matrix, 2, 2, 2);
    vado_matrix_translate(e->matrix, 10, -5, 1);
    EXPECT_EQ(e->updateGeometry(true), RESULT_OK);
    EXPECT_EQ(e->geometryValid, 1);
    EXPECT_DOUBLE_EQ(e->transformedPoints[0].x, 12);
    EXPECT_DOUBLE_EQ(e->transformedPoints[0].y, -1);
    EXPECT_DOUBLE_EQ(e->transformedPoints[0].z, 7);
    EXPECT_DOUBLE_EQ(e->transformedPoints[1].x, 8);
    EXPECT_EQ(e->transformedPoints[1].flags, VADO_PT_JUMP | VADO_PT_CONTOUR_END);
    // The source points stay as they were.
    EXPECT_DOUBLE_EQ(e->points[0].x, 1);
    delete e;
}

struct statisticsCase {
    const char *what;
    std::vector<testPoint> path;
    double mark, jump, jumpToMark, markToJump, corner;
};

// The standard pen: Laser Off delay 450, Laser On delay 300, In-Polygon 2500.
TEST_F(geometryTest, MarkingStatisticsFollowTheJumpFlags)
{
    const statisticsCase cases[] = {
        {"three marked points", {{0, 0, 0, 0}, {3, 4, 0, 0}, {3, 8, 0, VADO_PT_JUMP}}, 9, 0, 0, 300, 2500},
        {"two strokes",
         {{0, 0, 0, 0}, {10, 0, 0, VADO_PT_JUMP}, {10, 10, 0, 0}, {0, 10, 0, VADO_PT_JUMP}},
         20,
         10,
         450,
         600,
         0},
        {"open end counts as marked", {{0, 0, 0, 0}, {0, 0, 5, 0}, {0, 0, 10, 0}}, 10, 0, 0, 0, 2500},
        {"three-dimensional distance", {{0, 0, 0, 0}, {1, 2, 2, VADO_PT_JUMP}}, 3, 0, 0, 300, 0},
        {"jump into a stroke", {{0, 0, 0, VADO_PT_JUMP}, {6, 8, 0, 0}, {6, 9, 0, 0}}, 1, 10, 450, 0, 0},
        {"one point", {{4, 5, 6, VADO_PT_JUMP}}, 0, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        auto *e = new entityPrimary(&project, project.rootGroup);
        ASSERT_NE(e->pen, nullptr);
        e->points = vado_geom_realloc(nullptr, static_cast<int>(c.path.size()));
        for (size_t i = 0; i < c.path.size(); ++i) {
            e->points[i].x = c.path[i].x;
            e->points[i].y = c.path[i].y;
            e->points[i].z = c.path[i].z;
            e->points[i].flags = c.path[i].flags;
        }
        e->pointCount = static_cast<uint32_t>(c.path.size());
        e->updateGeometry(true);
        EXPECT_DOUBLE_EQ(e->markLength, c.mark) << c.what;
        EXPECT_DOUBLE_EQ(e->jumpLength, c.jump) << c.what;
        EXPECT_DOUBLE_EQ(e->jumpToMarkDelaySum, c.jumpToMark) << c.what;
        EXPECT_DOUBLE_EQ(e->markToJumpDelaySum, c.markToJump) << c.what;
        EXPECT_DOUBLE_EQ(e->cornerDelaySum, c.corner) << c.what;
        delete e;
    }
}

// The transformed points are written and measured in pieces of a few
// thousand: lines and corners across the seams count as anywhere else.
// A zig-zag of 10001 points, a jump every 7th, a corner at every other
// point, measured against the same path written out by hand.
TEST_F(geometryTest, StatisticsOfALongPathAreThoseOfItsEveryLine)
{
    const uint32_t count = 10001;
    auto *e = new entityPrimary(&project, project.rootGroup);
    e->points = vado_geom_realloc(nullptr, static_cast<int>(count));
    ASSERT_NE(e->points, nullptr);
    double mark = 0, jump = 0, jumpToMark = 0, markToJump = 0, corner = 0;
    for (uint32_t i = 0; i < count; ++i) {
        e->points[i].x = i * 3.0;
        e->points[i].y = (i % 2) ? 4.0 : 0.0;
        e->points[i].z = -static_cast<double>(i % 5);
        e->points[i].flags = (i % 7 == 6) ? VADO_PT_JUMP : 0;
    }
    e->pointCount = count;
    vado_matrix_translate(e->matrix, 10, 20, 30);
    for (uint32_t i = 1; i < count; ++i) {
        const geometryPoint &a = e->points[i - 1], &b = e->points[i];
        const double d = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
        const bool in = a.flags & VADO_PT_JUMP, out = b.flags & VADO_PT_JUMP;
        if (in) {
            jump += d;
            jumpToMark += out ? 0 : 450;
        } else {
            mark += d;
            markToJump += out ? 300 : 0;
            corner += (i >= 2 && !(e->points[i - 2].flags & VADO_PT_JUMP)) ? 2500 : 0;
        }
    }
    ASSERT_EQ(e->updateGeometry(true), RESULT_OK);
    EXPECT_NEAR(e->markLength, mark, 1e-6);
    EXPECT_NEAR(e->jumpLength, jump, 1e-6);
    EXPECT_DOUBLE_EQ(e->jumpToMarkDelaySum, jumpToMark);
    EXPECT_DOUBLE_EQ(e->markToJumpDelaySum, markToJump);
    EXPECT_DOUBLE_EQ(e->cornerDelaySum, corner);
    EXPECT_DOUBLE_EQ(e->topLeft.x, 10.0);
    EXPECT_DOUBLE_EQ(e->bottomRight.x, 10.0 + (count - 1) * 3.0);
    EXPECT_DOUBLE_EQ(e->topLeft.y, 24.0);
    EXPECT_DOUBLE_EQ(e->bottomRight.y, 20.0);
    EXPECT_DOUBLE_EQ(e->topLeft.z, 30.0);
    EXPECT_DOUBLE_EQ(e->bottomRight.z, 26.0);
    for (uint32_t i = 0; i < count; ++i)
        ASSERT_EQ(e->transformedPoints[i].x, e->points[i].x + 10) << i;
    delete e;
}

TEST_F(geometryTest, BoundsSpanEveryPointJumpsIncluded)
{
    auto *e = makePrimary(&project, project.rootGroup, "box",
                          {{-2, 1, 0.5, VADO_PT_JUMP}, {4, 7, -1, 0}, {1, -3, 2, VADO_PT_JUMP}});
    EXPECT_DOUBLE_EQ(e->topLeft.x, -2);
    EXPECT_DOUBLE_EQ(e->topLeft.y, 7);
    EXPECT_DOUBLE_EQ(e->topLeft.z, 2);
    EXPECT_DOUBLE_EQ(e->bottomRight.x, 4);
    EXPECT_DOUBLE_EQ(e->bottomRight.y, -3);
    EXPECT_DOUBLE_EQ(e->bottomRight.z, -1);
    EXPECT_DOUBLE_EQ(e->centre.x, 1);
    EXPECT_DOUBLE_EQ(e->centre.y, 2);
    EXPECT_DOUBLE_EQ(e->centre.z, 0.5);

    auto *single = makePrimary(&project, project.rootGroup, "dot", {{4, 5, 6, VADO_PT_JUMP}});
    EXPECT_DOUBLE_EQ(single->topLeft.x, 4);
    EXPECT_DOUBLE_EQ(single->bottomRight.y, 5);
    EXPECT_DOUBLE_EQ(single->centre.z, 6);
    delete e;
    delete single;
}

TEST_F(geometryTest, AnEmptyPointArrayGivesTheEmptyBox)
{
    auto *e = new entityPrimary(&project, project.rootGroup);
    e->points = vado_geom_realloc(nullptr, 0);
    ASSERT_NE(e->points, nullptr);
    e->updateGeometry(true);
    EXPECT_DOUBLE_EQ(e->topLeft.x, 1e9);
    EXPECT_DOUBLE_EQ(e->topLeft.y, -1e9);
    EXPECT_DOUBLE_EQ(e->topLeft.z, -1e9);
    EXPECT_DOUBLE_EQ(e->bottomRight.x, -1e9);
    EXPECT_DOUBLE_EQ(e->bottomRight.y, 1e9);
    EXPECT_DOUBLE_EQ(e->bottomRight.z, 1e9);
    EXPECT_DOUBLE_EQ(e->centre.x, 0);
    EXPECT_DOUBLE_EQ(e->centre.y, 0);
    EXPECT_DOUBLE_EQ(e->centre.z, 0);
    delete e;
}

TEST_F(geometryTest, AnElementWithoutPointsIsLeftAsItIs)
{
    auto *e = new entityPrimary(&project, project.rootGroup);
    e->topLeft.x = 42;
    e->updateGeometry(true);
    EXPECT_EQ(e->geometryValid, 0);
    EXPECT_DOUBLE_EQ(e->topLeft.x, 42);
    EXPECT_EQ(e->transformedPoints, nullptr);
    delete e;
}

TEST_F(geometryTest, AnElementWithoutAPenCountsLengthsButNoDelays)
{
    projectData emptyProject; // no pens at all
    for (projectData *owner : {static_cast<projectData *>(nullptr), &emptyProject}) {
        auto *e = new entityPrimary(owner, nullptr);
        EXPECT_EQ(e->pen, nullptr);
        setPoints(e, {{0, 0, 0, VADO_PT_JUMP}, {3, 4, 0, 0}, {6, 8, 0, 0}, {6, 9, 0, VADO_PT_JUMP}});
        e->updateGeometry(true);
        EXPECT_DOUBLE_EQ(e->jumpLength, 5);
        EXPECT_DOUBLE_EQ(e->markLength, 6);
        EXPECT_DOUBLE_EQ(e->jumpToMarkDelaySum, 0);
        EXPECT_DOUBLE_EQ(e->markToJumpDelaySum, 0);
        EXPECT_DOUBLE_EQ(e->cornerDelaySum, 0);
        delete e;
    }
}

TEST_F(geometryTest, AFailedGrowthOfTheTransformedPointsKeepsTheCount)
{
    auto *e = makePrimary(&project, project.rootGroup, "huge", {{1, 1, 0, 0}, {2, 2, 0, 0}});
    ASSERT_NE(e->transformedPoints, nullptr);
    // A count that no array can hold (the library refuses it).
    e->pointCount = 1u << 28;
    EXPECT_EQ(e->updateGeometry(true), RESULT_NO_MEMORY);
    EXPECT_EQ(e->transformedPoints, nullptr);
    EXPECT_EQ(e->pointCount, 1u << 28);
    ASSERT_EQ(hostCalls.errors.size(), 1u);
    EXPECT_EQ(hostCalls.errors[0], RESULT_NO_MEMORY);
    // Readers of the element see no transformed geometry.
    e->computeBounds();
    EXPECT_DOUBLE_EQ(e->markLength, 0);
    e->pointCount = 2;
    delete e;
}

// An element whose transformed points cannot be allocated keeps its points:
// it is drawn, marked and exported as nothing until an update succeeds,
// and saving it loses nothing. The library refuses to grow an array that
// is not one of its point arrays, which stands in for memory running out.
TEST_F(geometryTest, AnElementWithoutRoomForItsTransformedPointsKeepsItsPoints)
{
    auto *e = makePrimary(&project, project.rootGroup, "kept",
                          {{1, 2, 3, 0}, {4, 5, 6, VADO_PT_JUMP}, {7, 8, 9, 0}, {10, 11, 12, VADO_PT_JUMP}});
    project.rootGroup->addChild(e, nullptr, false, false);
    vado_matrix_translate(e->matrix, 100, 0, 0);
    ASSERT_NE(e->transformedPoints, nullptr);
    vado_geom_release(e->transformedPoints);
    geometryPair *refused = vado_geom_pair_realloc(nullptr, 4);
    ASSERT_NE(refused, nullptr);
    e->transformedPoints = reinterpret_cast<geometryPoint *>(refused);
    hostCalls.clearErrors();

    EXPECT_EQ(e->updateGeometry(true), RESULT_NO_MEMORY);
    vado_geom_pair_release(refused);
    EXPECT_EQ(hostCalls.errors, std::vector<int>{RESULT_NO_MEMORY});
    ASSERT_NE(e->points, nullptr);
    ASSERT_EQ(e->pointCount, 4u);
    EXPECT_DOUBLE_EQ(e->points[3].z, 12);
    // Nothing of it is drawn or marked: no transformed points, no lengths
    // for the estimate, none for the plug-ins, which cannot write any.
    EXPECT_EQ(e->transformedPoints, nullptr);
    EXPECT_EQ(e->geometryValid, 1);
    EXPECT_DOUBLE_EQ(e->markLength, 0);
    EXPECT_DOUBLE_EQ(e->jumpLength, 0);
    const vadoHostCalls *calls = pluginHostCalls();
    geometryPoint seen[4] = {};
    EXPECT_EQ(calls->element_transformed_points(e, seen, 4), 0u);
    EXPECT_NE(calls->element_set_transformed_points(e, seen, 4), RESULT_OK);

    // Save, then Open: the points come back, with their matrix.
    const std::string path = testing::TempDir() + "kept-points.zizer";
    ASSERT_EQ(vadoProject().save(path, &project, false), RESULT_OK);
    projectData opened;
    setProjectDefaults(&opened);
    ASSERT_EQ(vadoProject().load(path, &opened, false), PROJECT_LOAD_OK);
    std::remove(path.c_str());
    ASSERT_EQ(opened.rootGroup->getChildCount(), 1);
    const entityBase *back = opened.rootGroup->getChild(true);
    ASSERT_EQ(back->pointCount, 4u);
    ASSERT_NE(back->transformedPoints, nullptr);
    for (uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(back->points[i].x, e->points[i].x);
        EXPECT_DOUBLE_EQ(back->points[i].y, e->points[i].y);
        EXPECT_DOUBLE_EQ(back->points[i].z, e->points[i].z);
        EXPECT_EQ(back->points[i].flags, e->points[i].flags);
        EXPECT_DOUBLE_EQ(back->transformedPoints[i].x, e->points[i].x + 100);
    }
    opened.rootGroup->removeAll(true);

    // Once memory is had again, the next update draws it.
    EXPECT_EQ(e->updateGeometry(true), RESULT_OK);
    ASSERT_NE(e->transformedPoints, nullptr);
    EXPECT_DOUBLE_EQ(e->transformedPoints[3].x, 110);
    EXPECT_GT(e->markLength, 0);
}

#if !QV_EDITION_TOOL
// An image or scanner bitmap without room for its transformed corners keeps
// them, loses its display image (it has no place to be drawn or marked),
// and does not ask for its corners again and again.
TEST_F(geometryTest, AnImageWithoutRoomForItsCornersHasNoDisplayImage)
{
    entityScannerBitmap *bitmap = makeGreyBitmap(project, project.rootGroup, 20, 10, 128, 5, 5);
    ASSERT_EQ(bitmap->updateGeometry(true), RESULT_OK);
    ASSERT_NE(bitmap->displayImage, nullptr);
    const int width = bitmap->displayImage->GetWidth();
    vado_geom_release(bitmap->transformedPoints);
    geometryPair *refused = vado_geom_pair_realloc(nullptr, 2);
    bitmap->transformedPoints = reinterpret_cast<geometryPoint *>(refused);
    hostCalls.clearErrors();
    EXPECT_EQ(bitmap->updateGeometry(true), RESULT_NO_MEMORY);
    vado_geom_pair_release(refused);
    EXPECT_EQ(hostCalls.errors, std::vector<int>{RESULT_NO_MEMORY});
    EXPECT_EQ(bitmap->pointCount, 2u);
    EXPECT_EQ(bitmap->transformedPoints, nullptr);
    EXPECT_EQ(bitmap->displayImage, nullptr);
    // Preparing it asks for the corners first, and they are had again.
    EXPECT_EQ(bitmap->updateDisplayImage(), RESULT_OK);
    ASSERT_NE(bitmap->displayImage, nullptr);
    EXPECT_EQ(bitmap->displayImage->GetWidth(), width);
    delete bitmap;
}
#endif

TEST_F(geometryTest, UpdatingAPlainGroupOnlyRecomputesTheBoundsInsideIt)
{
    auto *group = new entityGroup(&project, project.rootGroup);
    auto *a = makePrimary(&project, group, "a", {{0, 0, 0, 0}, {1, 1, 0, VADO_PT_JUMP}});
    group->addChild(a, nullptr, false, false);
    const double before = group->topLeft.x;

    // With recompute a plain group stays entirely as it is.
    group->geometryValid = 0;
    vado_matrix_translate(a->matrix, 10, 0, 0);
    a->updateGeometry(true);
    group->updateGeometry(true);
    EXPECT_EQ(group->geometryValid, 0);
    EXPECT_DOUBLE_EQ(group->topLeft.x, before);

    // Without it the bounds of everything inside are taken again.
    group->updateGeometry(false);
    EXPECT_EQ(group->geometryValid, 1);
    EXPECT_DOUBLE_EQ(group->topLeft.x, 10);
    EXPECT_DOUBLE_EQ(group->bottomRight.x, 11);
    delete group;
}

// One update from the top-level group leaves every group below it up to
// date: the drawing walk, which updates each stale group it enters, then has
// nothing left to recompute for the nested groups of an import.
TEST_F(geometryTest, OneUpdateLeavesEveryNestedGroupValid)
{
    auto *top = new entityGroup(&project, project.rootGroup);
    project.rootGroup->addChild(top, nullptr, false, false);
    std::vector<entityGroup *> groups{top};
    std::vector<entityPrimary *> strokes;
    for (int i = 0; i < 3; ++i) {
        auto *nested = new entityGroup(&project, groups.back());
        groups.back()->addChild(nested, nullptr, false, false);
        groups.push_back(nested);
        auto *stroke = makePrimary(&project, nested, "s", {{double(i), 0, 0, 0}, {double(i) + 1, 1, 0, 0}});
        nested->addChild(stroke, nullptr, false, false);
        strokes.push_back(stroke);
    }
    for (entityGroup *group : groups)
        group->geometryValid = 0;
    for (entityPrimary *stroke : strokes) {
        vado_matrix_translate(stroke->matrix, 5, 0, 0);
        stroke->geometryValid = 0;
    }

    project.rootGroup->updateGeometries(&project, strokes.back(), true, nullptr);

    for (entityGroup *group : groups)
        EXPECT_EQ(group->geometryValid, 1);
    for (size_t i = 0; i < strokes.size(); ++i) {
        EXPECT_EQ(strokes[i]->geometryValid, 1) << i;
        EXPECT_DOUBLE_EQ(strokes[i]->transformedPoints[0].x, 5.0 + double(i)) << i;
    }
}

TEST_F(geometryTest, IsGroupElementKnowsTheGroupKinds)
{
    entityBase plain(&project, nullptr);
    for (uint32_t type = 0; type <= 12; ++type) {
        plain.type = type;
        const bool expected = type == 4 || type == 8 || type == 9 || type == 10 || type == 11;
        EXPECT_EQ(isGroupElement(&plain), expected) << type;
        EXPECT_EQ(isGroupElement(&plain), vado_util_entity_is_group_type(static_cast<int>(type)) != 0) << type;
    }
    plain.type = ENTITY_TYPE_PLAIN;
}

class moveToCentreTest : public geometryTest {
protected:
    void SetUp() override
    {
        geometryTest::SetUp();
        // A 200 x 100 mm area whose upper-left corner is at (0, 100) mm:
        // its centre is (100, 50).
        project.workingAreaLeft = 0;
        project.workingAreaTop = 100000;
        project.workingAreaWidth = 200000;
        project.workingAreaHeight = 100000;
    }
};

TEST_F(moveToCentreTest, OnlyTheChosenAxesMove)
{
    const double reference[3] = {10, 20, 30};
    struct axes {
        bool x, y, z;
        double dx, dy, dz;
    };
    const axes cases[] = {
        {false, true, false, 0, 30, 0},
        {true, false, false, 90, 0, 0},
        {true, true, true, 90, 30, -30},
    };
    for (const auto &c : cases) {
        for (bool useMatrix : {true, false}) {
            auto *e = makePrimary(&project, project.rootGroup, "m", {{1, 2, 3, 0}});
            moveElementTo(e, &project, c.x, c.y, c.z, reference, useMatrix);
            e->updateGeometry(true);
            EXPECT_DOUBLE_EQ(e->transformedPoints[0].x, 1 + c.dx);
            EXPECT_DOUBLE_EQ(e->transformedPoints[0].y, 2 + c.dy);
            EXPECT_DOUBLE_EQ(e->transformedPoints[0].z, 3 + c.dz);
            // Through the matrix the source points stay; without it they move.
            EXPECT_DOUBLE_EQ(e->points[0].x, useMatrix ? 1 : 1 + c.dx);
            delete e;
        }
    }
}

TEST_F(moveToCentreTest, AGroupMovesWithEverythingInsideIt)
{
    auto *group = new entityGroup(&project, project.rootGroup);
    auto *a = makePrimary(&project, group, "a", {{0, 0, 0, 0}});
    auto *b = makePrimary(&project, group, "b", {{4, 4, 0, 0}});
    group->addChild(a, nullptr, false, false);
    group->addChild(b, nullptr, false, false);
    const double reference[3] = {2, 2, 0};
    moveElementTo(group, &project, true, true, false, reference, true);
    EXPECT_EQ(a->geometryValid, 0);
    a->updateGeometry(true);
    b->updateGeometry(true);
    EXPECT_DOUBLE_EQ(a->transformedPoints[0].x, 98);
    EXPECT_DOUBLE_EQ(b->transformedPoints[0].y, 52);
    delete group;
}

} // namespace
