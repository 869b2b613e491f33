// Hit tests of the 2D views: which geometry a click at a model point meets
// in the top, right and front views, and which top-level element the canvas
// finds there.

#include "test_paint_support.h"
#include <algorithm>

#include "canvas/hitTest.h"
#include "model/entityAdditional.h"

#include <array>
#include <string>
#include <utility>

namespace {

// One row of the hit table: the points an element is given, the model point clicked, and whether
// the click must meet it. The text in what is printed when the row fails, so it should name the
// view and the situation.
struct hitCase {
    const char *what;
    // The view decides, through hitAxisMaskForView, which coordinates count. A row still gives all
    // three of px, py and pz; the one the view ignores may hold anything, as the front row with y
    // 50 shows by still expecting a hit.
    int view;
    std::vector<pt> points;
    double px, py, pz;
    double tolerance;
    bool hit;
};

// Runs table rows against hitTestElement directly, so the rows depend on neither a canvas nor its
// layer boxes.
class hitTable : public paintTest {
protected:
    // Builds a throwaway element for one row and asks the hit test about it. The points go
    // straight into transformedPoints, the array the test reads, so the numbers in a row are the
    // final model coordinates.
    bool hits(const hitCase &c)
    {
        auto *element = new entityPrimary(project, project->rootGroup);
        const int n = static_cast<int>(c.points.size());
        element->transformedPoints = vado_geom_realloc(nullptr, n);
        for (int i = 0; i < n; ++i) {
            // The braces zero the fields this loop does not set, so nothing undefined reaches the
            // hit test.
            geometryPoint g{};
            g.x = c.points[i].x;
            g.y = c.points[i].y;
            g.z = c.points[i].z;
            // The flag sits on the point where a jump starts: with points 0, 1, 2 and the flag on
            // 0, the way from 0 to 1 is not drawn while 1 to 2 is.
            g.flags = c.points[i].jump ? VADO_PT_JUMP : 0;
            element->transformedPoints[i] = g;
        }
        // The count must equal the number of points allocated and filled above, since the hit test
        // relies on it to walk the array.
        element->pointCount = n;
        const double p[3] = {c.px, c.py, c.pz};
        const bool result = hitTestElement(element, p, c.tolerance, hitAxisMaskForView(c.view));
        // The element was never added to the root group, so it is deleted here; the result is
        // taken first because the hit test needs it alive.
        delete element;
        return result;
    }
};

// Most hits and misses follow from the distance in the view's plane, and a distance equal to the
// tolerance is a hit. The diagonal from (-100, -100) to (100, 100) is about 0.71 from (0.5, -0.5),
// within 1, but about 2.83 from (2, -2). Its ends are over 140 away, so comparing end points alone
// would miss the first.
TEST_F(hitTable, GeometryUnderThePointInEachView)
{
    // pt: x, y, jump, z
    const std::vector<hitCase> cases = {
        // A segment along x at y 0, z 2.
        {"top: beside the segment", VIEW_TOP, {{0, 0, false, 2}, {10, 0, false, 2}}, 5, 0.9, 0, 1, true},
        {"top: too far from the segment", VIEW_TOP, {{0, 0, false, 2}, {10, 0, false, 2}}, 5, 1.1, 0, 1, false},
        {"top: exactly at the tolerance", VIEW_TOP, {{0, 0, false, 2}, {10, 0, false, 2}}, 5, 1, 0, 1, true},
        {"top: beyond the end", VIEW_TOP, {{0, 0, false, 2}, {10, 0, false, 2}}, 12, 0, 0, 1, false},
        {"right: the segment is a dot at y 0, z 2",
         VIEW_RIGHT,
         {{0, 0, false, 2}, {10, 0, false, 2}},
         0,
         0.5,
         2.5,
         1,
         true},
        {"right: z too far", VIEW_RIGHT, {{0, 0, false, 2}, {10, 0, false, 2}}, 0, 0, 4, 1, false},
        {"front: along x at z 2", VIEW_FRONT, {{0, 0, false, 2}, {10, 0, false, 2}}, 7, 0, 2.8, 1, true},
        {"front: y does not count", VIEW_FRONT, {{0, 0, false, 2}, {10, 0, false, 2}}, 7, 50, 2, 1, true},
        {"front: past the end", VIEW_FRONT, {{0, 0, false, 2}, {10, 0, false, 2}}, 12, 0, 2, 1, false},

        // Segments whose ends both lie far from the point, on either side.
        {"top: a long crossing segment", VIEW_TOP, {{5, -100}, {5, 100}}, 5.5, 0, 0, 1, true},
        {"top: a diagonal passing close", VIEW_TOP, {{-100, -100}, {100, 100}}, 0.5, -0.5, 0, 1, true},
        {"top: a diagonal passing by", VIEW_TOP, {{-100, -100}, {100, 100}}, 2, -2, 0, 1, false},
        {"right: a diagonal in y and z", VIEW_RIGHT, {{0, -50, false, -50}, {0, 50, false, 50}}, 0, 1, 0.5, 1, true},

        // A single point at (3, 4, 5): each view compares its own axes.
        {"top: single point", VIEW_TOP, {{3, 4, false, 5}}, 3.5, 4.5, 0, 1, true},
        {"top: single point, y too far", VIEW_TOP, {{3, 4, false, 5}}, 3, 5.5, 0, 1, false},
        {"right: single point by y and z", VIEW_RIGHT, {{3, 4, false, 5}}, 0, 4.5, 5.5, 1, true},
        {"right: single point, z too far", VIEW_RIGHT, {{3, 4, false, 5}}, 3, 4, 9, 1, false},
        {"front: single point by x and z", VIEW_FRONT, {{3, 4, false, 5}}, 3.5, 0, 4.5, 1, true},
        {"front: single point, z too far", VIEW_FRONT, {{3, 4, false, 5}}, 3, 4, 0, 1, false},

        // A jump from (0, 0, 1) to (10, 10, 1), then a segment on to (20, 10, 1):
        // the first point is an isolated dot, the jump is not drawn.
        {"top: isolated dot",
         VIEW_TOP,
         {{0, 0, true, 1}, {10, 10, false, 1}, {20, 10, false, 1}},
         0.5,
         0.5,
         0,
         1,
         true},
        {"top: not on the jump",
         VIEW_TOP,
         {{0, 0, true, 1}, {10, 10, false, 1}, {20, 10, false, 1}},
         5,
         5,
         0,
         1,
         false},
        {"top: on the segment after the jump",
         VIEW_TOP,
         {{0, 0, true, 1}, {10, 10, false, 1}, {20, 10, false, 1}},
         15,
         10.5,
         0,
         1,
         true},
        {"right: isolated dot by y and z",
         VIEW_RIGHT,
         {{0, 0, true, 1}, {10, 10, false, 1}, {20, 10, false, 1}},
         99,
         0.5,
         1.5,
         1,
         true},
        {"front: isolated dot by x and z",
         VIEW_FRONT,
         {{0, 0, true, 1}, {10, 10, false, 1}, {20, 10, false, 1}},
         0.5,
         99,
         0.5,
         1,
         true},
        {"front: isolated dot, z too far",
         VIEW_FRONT,
         {{0, 0, true, 1}, {10, 10, false, 1}, {20, 10, false, 1}},
         0,
         0,
         5,
         1,
         false},

        // A segment, then a jump from its end: the end is met through the
        // segment, the jump's course is not.
        {"top: jump after a segment", VIEW_TOP, {{0, 0}, {10, 0, true}, {10, 10}}, 10, 5, 0, 1, false},
        {"top: the segment before the jump", VIEW_TOP, {{0, 0}, {10, 0, true}, {10, 10}}, 5, 0, 0, 1, true},
        {"top: the last point always counts", VIEW_TOP, {{0, 0}, {10, 0, true}, {10, 10}}, 10.5, 10.5, 0, 1, true},

        // Views without axes hit nothing.
        {"3D view", VIEW_3D, {{0, 0}, {10, 0}}, 5, 0, 0, 1, false},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after one fails.
    for (const hitCase &c : cases)
        EXPECT_EQ(hits(c), c.hit) << c.what;
}

// The tolerance of 100 around the origin is generous, so a false result comes from the missing
// geometry and not from distance. The pointer has to be checked as well as the count.
TEST_F(hitTable, ElementsWithoutGeometryAreNeverHit)
{
    auto *element = new entityPrimary(project, project->rootGroup);
    const double p[3] = {0, 0, 0};
    element->pointCount = 3; // no transformed points behind the count
    EXPECT_FALSE(hitTestElement(element, p, 100, 3));
    element->pointCount = 0;
    EXPECT_FALSE(hitTestElement(element, p, 100, 3));
    EXPECT_FALSE(hitTestElement(nullptr, p, 100, 3));
    delete element;
}

// The line in the innermost of some 5000 nested groups passes exactly through the clicked point. A
// false result therefore means the search gave up on the way down instead of recursing to the end.
TEST_F(hitTable, DeepNestingEndsTheSearchInsteadOfTheStack)
{
    entityGroup *outer = new entityGroup(project, project->rootGroup);
    project->rootGroup->addChild(outer, nullptr, false, false);
    entityGroup *inner = outer;
    for (int i = 0; i < 5000; ++i) {
        auto *next = new entityGroup(project, inner);
        inner->addChild(next, nullptr, false, false);
        inner = next;
    }
    addElement({{0, 0}, {10, 0}}, nullptr, inner);
    const double p[3] = {5, 0, 0};
    EXPECT_FALSE(hitTestElement(outer, p, 1, 3));
}

// FindElementAt on a canvas of each view.
class findTest : public paintTest {};

// The line lies two groups deep, yet the outer group must be returned, not the line or the nested
// group. Each view gets a new canvas on the same project and a point close to the line in its own
// axes: from the right, (0.5, 3.5) is about 0.71 from the dot at (0, 3).
TEST_F(findTest, AMemberHitFindsItsTopLevelGroup)
{
    auto *group = new entityGroup(project, project->rootGroup);
    project->rootGroup->addChild(group, nullptr, false, false);
    auto *nested = new entityGroup(project, group);
    group->addChild(nested, nullptr, false, false);
    addElement({{0, 0, false, 3}, {10, 0, false, 3}}, nullptr, nested);
    const std::vector<std::pair<int, std::array<double, 3>>> views = {
        {VIEW_TOP, {5, 0.5, 0}}, {VIEW_RIGHT, {0, 0.5, 3.5}}, {VIEW_FRONT, {5, 0, 2.5}}};
    for (const auto &[view, at] : views) {
        makeCanvas(view);
        EXPECT_EQ(canvas->FindElementAt(at[0], at[1], at[2], 1, false), group) << view;
    }
}

// Both lines have the same points, so only their order in the list can decide.
TEST_F(findTest, TheFirstInListOrderWins)
{
    entityPrimary *first = addElement({{0, 0}, {10, 0}}, nullptr);
    addElement({{0, 0}, {10, 0}}, nullptr);
    EXPECT_EQ(canvas->FindElementAt(5, 0, 0, 1, false), first);
}

TEST_F(findTest, HiddenLayersAndLightTableImagesAreNotFound)
{
    entityPrimary *line = addElement({{0, 0}, {10, 0}}, nullptr);
    line->layer = 4;
    hideLayer(4);
    EXPECT_EQ(canvas->FindElementAt(5, 0, 0, 1, false), nullptr);
    // Showing the layer again finds the same line, which proves that the hidden layer caused the
    // miss before.
    parts.layerVisibleBoxes[4]->SetValue(true);
    EXPECT_EQ(canvas->FindElementAt(5, 0, 0, 1, false), line);

    project->rootGroup->removeAll(true);
    addImage(20, 20, *wxRED, 0, 20);
    // The last argument is true, which lets a scanner bitmap be found by its box in a later test;
    // a light-table image stays unfound even so.
    EXPECT_EQ(canvas->FindElementAt(10, 10, 0, 5, true), nullptr);
}

// The primary's own line is some 140 away from the click, so only the attached geometry can be
// what was met. The result is still the primary, because the attachment is not an element of the
// list itself.
TEST_F(findTest, AdditionalGeometryFindsItsPrimaryElement)
{
    entityPrimary *primary = addElement({{100, 100}, {110, 100}}, nullptr);
    primary->attachments = new entityGroup(project, nullptr);
    auto *extra = new entityAdditional(project, primary);
    setPoints(extra, {{0, 0}, {10, 0}});
    primary->attachments->addChild(extra, nullptr, false, false);
    EXPECT_EQ(canvas->FindElementAt(5, 0, 0, 1, false), primary);
    EXPECT_EQ(canvas->FindElementAt(5, 50, 0, 1, false), nullptr);
}

TEST_F(findTest, ScannerBitmapsByTheirPointsAndLastByTheirBox)
{
    entityImage *bitmap = addImage(20, 20, *wxBLUE, 0, 20);
    // Changing the type alone makes the canvas treat this image as a scanner bitmap.
    bitmap->type = ENTITY_TYPE_SCANNER_BITMAP;
    // Points 0 and 1 are read next, so fewer than two must stop the test here.
    ASSERT_GE(bitmap->pointCount, 2u);
    const geometryPoint &a = bitmap->transformedPoints[0];
    const geometryPoint &b = bitmap->transformedPoints[1];
    // Like any element, on the segment between its points (its corners).
    const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
    EXPECT_EQ(canvas->FindElementAt(mx, my, 0, 1, false), bitmap);
    // Elsewhere inside its box only when bitmaps are asked for, whatever
    // its layer.
    const double qx = std::min(a.x, b.x) + 1, qy = std::min(a.y, b.y) + 1;
    // This point must miss the segment; otherwise the next check would not show that the box was
    // used.
    ASSERT_EQ(canvas->FindElementAt(qx, qy, 0, 1, false), nullptr);
    EXPECT_EQ(canvas->FindElementAt(qx, qy, 0, 1, true), bitmap);
    EXPECT_EQ(canvas->FindElementAt(30, 10, 0, 1, true), nullptr);
    bitmap->layer = 4;
    hideLayer(4);
    // The same point was found on the segment while the layer was visible. Now only the search by
    // box, asked for with true, still finds the bitmap.
    EXPECT_EQ(canvas->FindElementAt(mx, my, 0, 1, false), nullptr);
    EXPECT_EQ(canvas->FindElementAt(mx, my, 0, 1, true), bitmap);
    parts.layerVisibleBoxes[4]->SetValue(true);
    // The object is still an entityImage, so its type is made to match again before the project is
    // torn down.
    bitmap->type = ENTITY_TYPE_IMAGE;
}

} // namespace
