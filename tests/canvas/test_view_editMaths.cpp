// The mouse editing maths of the 2D canvases without a display: which
// model axes each view shows, which handle lies under the pointer, what a
// drag step on it does to the selection's box, rotation and slant per view,
// the refusals (turned-over, collapsed and infinite steps, singular
// matrices), and point and pair moves through element matrices.

#include "canvas/editMaths.h"

#include "model/modelTestSupport.h"

#include "model/entityAdditional.h"
#include "model/entityImage.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// 4 pixels per mm, model 0 at view pixel 200 on every axis.
canvasViewState viewOf(int view)
{
    canvasViewState s;
    s.view = view;
    s.zoom = 4;
    s.offsetX = s.offsetY = s.offsetZ = 200;
    return s;
}

editBox boxOf(double x0, double y0, double z0, double x1, double y1, double z1)
{
    return {{x0, y0, z0}, {x1, y1, z1}};
}

dragDelta deltaOf(double dx, double dy, double dz, int h = 0, int v = 0)
{
    dragDelta d;
    d.mm[0] = dx;
    d.mm[1] = dy;
    d.mm[2] = dz;
    d.h = h;
    d.v = v;
    return d;
}

// Where a step takes the box: each corner scaled, then shifted (a turn is
// not a box map and is tested on its own).
editBox applied(const selectionStep &step, const editBox &box)
{
    editBox out = box;
    for (int a = 0; a < 3; ++a) {
        double lo = box.lo[a], hi = box.hi[a];
        if (step.kind == selectionStep::SCALE) {
            lo *= step.factors[a];
            hi *= step.factors[a];
        }
        if (step.kind == selectionStep::SCALE || step.kind == selectionStep::MOVE) {
            lo += step.shift[a];
            hi += step.shift[a];
        }
        out.lo[a] = std::min(lo, hi);
        out.hi[a] = std::max(lo, hi);
    }
    return out;
}

std::string describe(const editBox &b)
{
    char text[200];
    std::snprintf(text, sizeof text, "(%g %g %g)-(%g %g %g)", b.lo[0], b.lo[1], b.lo[2], b.hi[0], b.hi[1], b.hi[2]);
    return text;
}

// ---------------------------------------------------------------------------
// The view table

TEST(ViewAxes, EachViewShowsTwoAxesAndLooksAlongTheThird)
{
    struct row {
        int view, horizontal, vertical, depth, mask;
    };
    const row rows[] = {{VIEW_TOP, AXIS_X, AXIS_Y, AXIS_Z, 3},
                        {VIEW_RIGHT, AXIS_Y, AXIS_Z, AXIS_X, 6},
                        {VIEW_FRONT, AXIS_X, AXIS_Z, AXIS_Y, 5}};
    for (const row &r : rows) {
        const viewAxes *axes = viewAxesOf(r.view);
        ASSERT_NE(axes, nullptr) << r.view;
        EXPECT_EQ(axes->horizontal, r.horizontal);
        EXPECT_EQ(axes->vertical, r.vertical);
        EXPECT_EQ(axes->depth, r.depth);
        EXPECT_EQ(viewAxisMask(r.view), r.mask);
        EXPECT_EQ(viewAlongAxis(r.depth), r.view);
        EXPECT_TRUE(canvasIs2DView(r.view));
    }
    for (int other : {0, static_cast<int>(VIEW_3D), static_cast<int>(VIEW_SPLIT), 3, -1}) {
        EXPECT_EQ(viewAxesOf(other), nullptr) << other;
        EXPECT_EQ(viewAxisMask(other), 0) << other;
        EXPECT_FALSE(canvasIs2DView(other)) << other;
    }
    EXPECT_EQ(viewAlongAxis(3), 0);
}

// A turn by turnSign x 90 degrees about the depth axis (as the geometry
// library turns) takes the horizontal axis to the same place on screen in
// every view: downwards.
TEST(ViewAxes, TheTurnSignGivesTheSameTurnOnScreenInEveryView)
{
    for (int view : {VIEW_TOP, VIEW_RIGHT, VIEW_FRONT}) {
        const viewAxes &axes = *viewAxesOf(view);
        double angles[3] = {0, 0, 0};
        angles[axes.depth] = 90.0 * axes.turnSign;
        vado_matrix m = vado_matrix_create();
        const geometryPoint centre{};
        vado_matrix_rotate(m, &centre, angles[0], angles[1], angles[2]);
        geometryPoint p{};
        if (axes.horizontal == AXIS_X)
            p.x = 1;
        else
            p.y = 1;
        geometryPoint q{};
        vado_matrix_multiply_point(m, &p, &q);
        vado_matrix_release(m);
        EXPECT_NEAR(axisCoordinate(q, axes.horizontal), 0, 1e-12) << view;
        EXPECT_NEAR(axisCoordinate(q, axes.vertical), -1, 1e-12) << view;
        EXPECT_NEAR(axisCoordinate(q, axes.depth), 0, 1e-12) << view;
    }
}

TEST(ViewAxes, PointerAndPanFollowTheViewAxes)
{
    struct row {
        int view;
        double mm[3]; // the pointer at view pixel (240, 160)
        int offsets[3]; // after a pan of (+7, -3)
    };
    const row rows[] = {{VIEW_TOP, {10, -10, 0}, {207, 197, 200}},
                        {VIEW_RIGHT, {0, 10, -10}, {200, 207, 197}},
                        {VIEW_FRONT, {10, 0, -10}, {207, 200, 197}}};
    for (const row &r : rows) {
        canvasViewState s = viewOf(r.view);
        double mm[3] = {99, 99, 99};
        ASSERT_TRUE(canvasPointerToMm(s, 240, 160, mm));
        for (int a = 0; a < 3; ++a)
            EXPECT_DOUBLE_EQ(mm[a], r.mm[a]) << r.view << " axis " << a;
        ASSERT_TRUE(canvasPan(s, 7, -3));
        EXPECT_EQ(s.offsetX, r.offsets[0]) << r.view;
        EXPECT_EQ(s.offsetY, r.offsets[1]) << r.view;
        EXPECT_EQ(s.offsetZ, r.offsets[2]) << r.view;
    }
    // Not a 2D view: nothing read, nothing moved.
    canvasViewState s = viewOf(VIEW_3D);
    double mm[3] = {1, 2, 3};
    EXPECT_FALSE(canvasPointerToMm(s, 240, 160, mm));
    EXPECT_EQ(mm[0], 1);
    EXPECT_FALSE(canvasPan(s, 5, 5));
    EXPECT_EQ(s.offsetX, 200);
    // Pans saturate instead of overflowing.
    s = viewOf(VIEW_TOP);
    s.offsetX = INT_MAX - 2;
    s.offsetY = INT_MIN + 2;
    ASSERT_TRUE(canvasPan(s, 10, -10));
    EXPECT_EQ(s.offsetX, INT_MAX);
    EXPECT_EQ(s.offsetY, INT_MIN);
}

// ---------------------------------------------------------------------------
// Handles

class handleTest : public modelTest {
protected:
    // The block x 0..20, y 0..10, z 0..5 as the single selected element.
    entityPrimary *block = nullptr;

    void SetUp() override
    {
        modelTest::SetUp();
        block = makePrimary(&project, project.rootGroup, "block",
                            {{0, 0, 0, 0}, {20, 0, 0, 0}, {20, 10, 0, 0}, {0, 10, 5, 0}});
        project.rootGroup->addChild(block, nullptr, false, false);
    }

    static handleQuery queryOf(int view, const editBox &box, const entityBase *single, uint32_t points = 4)
    {
        handleQuery q;
        q.view = viewOf(view);
        q.box = box;
        q.selected = true;
        q.selectionPoints = points;
        q.single = single;
        for (int a = 0; a < 3; ++a)
            q.halves[a] = handleHalfPixels(q.view.zoom, box.hi[a] - box.lo[a]);
        return q;
    }

    // The slant handles first (single elements), then the box handles: the
    // order of a hover.
    static handleHit hover(handleQuery q, int h, int v)
    {
        q.pointerH = h;
        q.pointerV = v;
        if (const handleHit slant = slantHandleAt(q))
            return slant;
        return boxHandleAt(q);
    }
};

TEST_F(handleTest, EveryHandleOfTheBlockInEveryView)
{
    const editBox box = boxOf(0, 0, 0, 20, 10, 5);
    struct viewCase {
        int view;
        int hMax, vMax; // pixels of the box's far sides (low sides at 200)
        int rotate, slantTop, slantLeft;
    };
    const viewCase views[] = {
        {VIEW_TOP, 280, 240, EDIT_MODE_ROTATE_TOP_VIEW, EDIT_MODE_SLANT_X, EDIT_MODE_SLANT_Y},
        {VIEW_RIGHT, 240, 220, EDIT_MODE_ROTATE_RIGHT_VIEW, EDIT_MODE_SLANT_Y, EDIT_MODE_SLANT_Z},
        {VIEW_FRONT, 280, 220, EDIT_MODE_ROTATE_FRONT_VIEW, EDIT_MODE_SLANT_X, EDIT_MODE_SLANT_Z},
    };
    for (const viewCase &vc : views) {
        const handleQuery q = queryOf(vc.view, box, block);
        const int midH = (200 + vc.hMax) / 2, midV = (200 + vc.vMax) / 2;
        struct place {
            const char *what;
            int h, v;
            int mode;
            handleCursor cursor;
            const char *status;
        };
        const place places[] = {
            {"frame above", 210, vc.vMax + 5, EDIT_MODE_MOVE, HANDLE_CURSOR_HAND, "Change position"},
            {"frame edge", 210, vc.vMax + 10, EDIT_MODE_MOVE, HANDLE_CURSOR_HAND, "Change position"},
            {"beyond the frame", 210, vc.vMax + 11, EDIT_MODE_NONE, HANDLE_CURSOR_ARROW, nullptr},
            {"inside", midH, midV, EDIT_MODE_NONE, HANDLE_CURSOR_ARROW, nullptr},
            {"top right", vc.hMax + 5, vc.vMax + 5, EDIT_MODE_SCALE_TOP_RIGHT, HANDLE_CURSOR_SIZENESW, "Scale freely"},
            {"bottom left", 195, 195, EDIT_MODE_SCALE_BOTTOM_LEFT, HANDLE_CURSOR_SIZENESW, "Scale freely"},
            {"bottom right", vc.hMax + 5, 195, EDIT_MODE_SCALE_ASPECT, HANDLE_CURSOR_SIZENWSE,
             "Scale and keep aspect ratio"},
            {"bottom side", midH, 195, EDIT_MODE_RESIZE_BOTTOM, HANDLE_CURSOR_SIZENS, "Resize with single side"},
            {"right side", vc.hMax + 5, midV, EDIT_MODE_RESIZE_RIGHT, HANDLE_CURSOR_SIZEWE, "Resize with single side"},
            {"top left", 195, vc.vMax + 5, vc.rotate, HANDLE_CURSOR_RIGHT_ARROW, "Rotate element"},
            {"top side", midH, vc.vMax + 5, vc.slantTop, HANDLE_CURSOR_SIZEWE, "Slant element"},
            {"left side", 195, midV, vc.slantLeft, HANDLE_CURSOR_SIZENS, "Slant element"},
        };
        for (const place &p : places) {
            SCOPED_TRACE(std::to_string(vc.view) + ": " + p.what);
            const handleHit found = hover(q, p.h, p.v);
            EXPECT_EQ(found.mode, p.mode);
            EXPECT_EQ(found.cursor, p.cursor);
            EXPECT_STREQ(found.status ? found.status : "", p.status ? p.status : "");
        }
    }
}

// On a box without extent every handle square touches the box's pixel:
// which one a hover there finds is the order of the tests, and where two
// handles of one kind overlap, the order of the view.
TEST_F(handleTest, OverlappingHandlesFollowTheOrderOfEachView)
{
    const editBox point = boxOf(0, 0, 0, 0, 0, 0);
    struct row {
        int view;
        int corner, side, slant; // the winner of each pair
        int rotate;
    };
    const row rows[] = {
        {VIEW_TOP, EDIT_MODE_SCALE_BOTTOM_LEFT, EDIT_MODE_RESIZE_RIGHT, EDIT_MODE_SLANT_Y, EDIT_MODE_ROTATE_TOP_VIEW},
        {VIEW_RIGHT, EDIT_MODE_SCALE_BOTTOM_LEFT, EDIT_MODE_RESIZE_BOTTOM, EDIT_MODE_SLANT_Z,
         EDIT_MODE_ROTATE_RIGHT_VIEW},
        {VIEW_FRONT, EDIT_MODE_SCALE_TOP_RIGHT, EDIT_MODE_RESIZE_BOTTOM, EDIT_MODE_SLANT_X,
         EDIT_MODE_ROTATE_FRONT_VIEW},
    };
    for (const row &r : rows) {
        handleQuery q = queryOf(r.view, point, block);
        q.pointerH = q.pointerV = 200;
        EXPECT_EQ(scaleHandleAt(q).mode, r.corner) << r.view;
        EXPECT_EQ(sideHandleAt(q).mode, r.side) << r.view;
        EXPECT_EQ(slantHandleAt(q).mode, r.slant) << r.view;
        // A hover: the slant of a single element, else the rotation first.
        EXPECT_EQ(hover(q, 200, 200).mode, r.slant) << r.view;
        EXPECT_EQ(hover(queryOf(r.view, point, nullptr), 200, 200).mode, r.rotate) << r.view;
    }
    // Past the rotation: the sides before the aspect corner.
    const handleQuery q = queryOf(VIEW_TOP, point, nullptr);
    EXPECT_EQ(hover(q, 203, 198).mode, EDIT_MODE_RESIZE_RIGHT);
    EXPECT_EQ(hover(q, 208, 192).mode, EDIT_MODE_SCALE_ASPECT);
    EXPECT_EQ(hover(q, 208, 208).mode, EDIT_MODE_SCALE_TOP_RIGHT);
    // The box's own pixel is inside it: no frame there.
    EXPECT_EQ(hover(queryOf(VIEW_TOP, point, nullptr, 1), 200, 200).mode, EDIT_MODE_NONE);
}

TEST_F(handleTest, WhichSelectionsAreOfferedWhichHandles)
{
    auto *image = new entityImage(&project, project.rootGroup);
    auto *group = new entityGroup(&project, project.rootGroup);
    const editBox box = boxOf(0, 0, 0, 20, 10, 5);
    struct row {
        const char *what;
        int view;
        const entityBase *single;
        uint32_t points;
        int h, v; // top view pixels; side views use the same places of their box
        int mode;
    };
    // Places (top view): bottom right (285, 195), top left (195, 245),
    // left side (195, 220), frame (210, 245).
    const row rows[] = {
        {"two elements: corner handles in the top view", VIEW_TOP, nullptr, 8, 285, 195, EDIT_MODE_SCALE_ASPECT},
        {"two elements: only the frame in a side view", VIEW_FRONT, nullptr, 8, 285, 195, EDIT_MODE_MOVE},
        {"two elements: rotation in a side view", VIEW_FRONT, nullptr, 8, 195, 225, EDIT_MODE_ROTATE_FRONT_VIEW},
        {"a single point: no corner handle", VIEW_TOP, block, 1, 285, 195, EDIT_MODE_MOVE},
        {"a single point: no rotation", VIEW_TOP, block, 1, 195, 245, EDIT_MODE_MOVE},
        {"two points: no slant", VIEW_TOP, block, 2, 195, 220, EDIT_MODE_MOVE},
        {"an image: scales in the top view", VIEW_TOP, image, 4, 285, 195, EDIT_MODE_SCALE_ASPECT},
        {"an image: never rotates", VIEW_TOP, image, 4, 195, 245, EDIT_MODE_MOVE},
        {"an image: only the frame in a side view", VIEW_RIGHT, image, 4, 245, 195, EDIT_MODE_MOVE},
        {"a group: no slant", VIEW_TOP, group, 4, 195, 220, EDIT_MODE_MOVE},
        {"a group: rotates", VIEW_TOP, group, 4, 195, 245, EDIT_MODE_ROTATE_TOP_VIEW},
    };
    for (const row &r : rows)
        EXPECT_EQ(hover(queryOf(r.view, box, r.single, r.points), r.h, r.v).mode, r.mode) << r.what;
    delete image;
    delete group;
}

// An empty selection's box lies at the ends of the pixel range: the
// margins added to it never overflow, and the pointer anywhere on screen
// finds nothing. A selection with nothing in it, or a view that is not 2D,
// offers no handle at all.
TEST_F(handleTest, SaturatedBoxesDoNotOverflowAndEmptySelectionsOfferNothing)
{
    const double big = 1e9;
    handleQuery q = queryOf(VIEW_TOP, boxOf(big, big, big, -big, -big, -big), block);
    EXPECT_EQ(q.halves[0], INT32_MIN);
    for (int h : {INT_MIN, -10, 0, 200, INT_MAX})
        for (int v : {INT_MIN, 0, INT_MAX})
            EXPECT_FALSE(hover(q, h, v)) << h << "," << v;
    q = queryOf(VIEW_TOP, boxOf(0, 0, 0, 20, 10, 5), block);
    q.selected = false;
    EXPECT_FALSE(hover(q, 210, 245));
    q = queryOf(VIEW_3D, boxOf(0, 0, 0, 20, 10, 5), block);
    EXPECT_FALSE(hover(q, 210, 245));
    EXPECT_EQ(handleHalfPixels(4, 1e12), INT32_MAX);
    EXPECT_EQ(handleHalfPixels(4, NaN), INT32_MIN);
    EXPECT_EQ(handleHalfPixels(4, 2.5), 5);
    EXPECT_EQ(handleHalfPixels(4, 2.625), 5); // 5.25 rounds down
    EXPECT_EQ(handleHalfPixels(4, 2.75), 6); // 5.5 rounds away from zero
}

TEST_F(handleTest, DotsAreFoundInMembersAndAttachments)
{
    auto *group = new entityGroup(&project, project.rootGroup);
    entityPrimary *first = makePrimary(&project, group, "first", {{0, 0, 0, 0}, {10, 0, 0, 0}});
    entityPrimary *second = makePrimary(&project, group, "second", {{0, 0, 0, 0}, {10, 5, 3, 0}});
    group->addChild(first, nullptr, false, false);
    group->addChild(second, nullptr, false, false);
    project.rootGroup->addChild(group, nullptr, false, false);
    const canvasViewState top = viewOf(VIEW_TOP), right = viewOf(VIEW_RIGHT);

    // (10, 0) at pixel (240, 200): the first member's second point, within 3 px.
    dotHit found = findDotAt(group, top, 243, 197, 3);
    EXPECT_EQ(found.element, first);
    EXPECT_EQ(found.index, 1);
    EXPECT_EQ(findDotAt(group, top, 244, 200, 3).element, nullptr);
    // The right view shows (y, z): (5, 3) at (220, 212).
    found = findDotAt(group, right, 220, 212, 0);
    EXPECT_EQ(found.element, second);
    EXPECT_EQ(found.index, 1);
    // The first point in list order wins: (0, 0) is in both members.
    found = findDotAt(group, top, 200, 200, 0);
    EXPECT_EQ(found.element, first);
    EXPECT_EQ(found.index, 0);

    // Attachments of a primary element are searched after its own points.
    block->attachments = new entityGroup(&project, nullptr);
    auto *attachment = new entityAdditional(&project, block);
    setPoints(attachment, {{30, 30, 0, 0}});
    attachment->updateGeometry(true);
    block->attachments->addChild(attachment, nullptr, false, false);
    found = findDotAt(block, top, 320, 320, 0);
    EXPECT_EQ(found.element, attachment);
    EXPECT_EQ(found.index, 0);
    EXPECT_EQ(findDotAt(nullptr, top, 0, 0, 3).element, nullptr);
}

TEST_F(handleTest, PairsAreFoundWhereTheViewShowsThem)
{
    geometryPair *pairs = vado_geom_pair_realloc(nullptr, 5);
    ASSERT_NE(pairs, nullptr);
    for (int i = 0; i < 5; ++i)
        pairs[i] = geometryPair{};
    // 0: a point pair in element coordinates at (5, 0, 0) that may not move.
    pairs[0].kind = 4;
    pairs[0].x0 = 5;
    pairs[0].index = 0x10;
    // 1: the same, movable.
    pairs[1] = pairs[0];
    pairs[1].index = 0x11;
    // 2: a line pair along y at x 10 that moves sideways.
    pairs[2].kind = 1;
    pairs[2].x0 = pairs[2].x1 = 10;
    pairs[2].y1 = 10;
    pairs[2].index = 0x01;
    // 3: a line pair along x at y 20 that may not move.
    pairs[3].kind = 1;
    pairs[3].x1 = 20;
    pairs[3].y0 = pairs[3].y1 = 20;
    pairs[3].index = 0x04;
    // 4: the same line, movable: never reached through pair 3.
    pairs[4] = pairs[3];
    pairs[4].index = 0x02;
    block->pairs = pairs;
    block->pairCount = 5;
    // The element is doubled: the point pair lies at (10, 0).
    vado_matrix_scale(block->matrix, 2, 2, 2);
    const canvasViewState top = viewOf(VIEW_TOP);

    struct row {
        const char *what;
        double x, y;
        int mode, index;
    };
    const row rows[] = {
        {"the movable point pair where the matrix puts it", 10, 0, EDIT_MODE_PAIR_POINT, 1},
        {"not where it stands in element coordinates", 5, 0, EDIT_MODE_NONE, -1},
        {"the line pair 1 px away", 10.25, 5, EDIT_MODE_PAIR_HORIZONTAL, 2},
        {"the line pair 9 px away", 12.25, 5, EDIT_MODE_PAIR_HORIZONTAL, 2},
        {"beyond 10 px", 12.75, 5, EDIT_MODE_NONE, -1},
        {"a line that may not move ends the search", 5, 20, EDIT_MODE_NONE, -1},
    };
    for (const row &r : rows) {
        const double mm[3] = {r.x, r.y, 0};
        const int h = canvasAxisPixel(top, AXIS_X, r.x), v = canvasAxisPixel(top, AXIS_Y, r.y);
        const pairHit found = findPairAt(*block, top, mm, h, v, 3);
        EXPECT_EQ(found.mode, r.mode) << r.what;
        EXPECT_EQ(found.index, r.index) << r.what;
    }
    // The right view sees the line pair along y at x 10 everywhere on y.
    const canvasViewState right = viewOf(VIEW_RIGHT);
    const double mm[3] = {0, 5, 0};
    EXPECT_EQ(findPairAt(*block, right, mm, 220, 200, 3).mode, EDIT_MODE_PAIR_HORIZONTAL);
}

// ---------------------------------------------------------------------------
// Drag steps on the selection's box

struct stepCase {
    const char *what;
    int mode;
    int view;
    editBox box;
    dragDelta delta;
    editBox expected;
};

TEST(EditSteps, EachHandleMovesItsSideOrCorner)
{
    const editBox block = boxOf(0, 0, 0, 20, 10, 5);
    const stepCase cases[] = {
        {"move", EDIT_MODE_MOVE, VIEW_TOP, block, deltaOf(3, -2, 0), boxOf(3, -2, 0, 23, 8, 5)},
        {"move in the right view", EDIT_MODE_MOVE, VIEW_RIGHT, block, deltaOf(0, 1, 2), boxOf(0, 1, 2, 20, 11, 7)},
        {"top-right corner, top view", EDIT_MODE_SCALE_TOP_RIGHT, VIEW_TOP, block, deltaOf(5, 2, 0),
         boxOf(0, 0, 0, 25, 12, 5)},
        {"top-right corner, front view", EDIT_MODE_SCALE_TOP_RIGHT, VIEW_FRONT, block, deltaOf(-4, 0, 1),
         boxOf(0, 0, 0, 16, 10, 6)},
        {"bottom-left corner, top view", EDIT_MODE_SCALE_BOTTOM_LEFT, VIEW_TOP, block, deltaOf(5, 2, 0),
         boxOf(5, 2, 0, 20, 10, 5)},
        {"bottom-left corner, right view", EDIT_MODE_SCALE_BOTTOM_LEFT, VIEW_RIGHT, block, deltaOf(0, -2, -1),
         boxOf(0, -2, -1, 20, 10, 5)},
        {"aspect, top view: top-left stays", EDIT_MODE_SCALE_ASPECT, VIEW_TOP, block, deltaOf(10, -7, 0),
         boxOf(0, -5, -2.5, 30, 10, 5)},
        {"aspect, right view: least y and top stay", EDIT_MODE_SCALE_ASPECT, VIEW_RIGHT, block, deltaOf(0, 5, 0),
         boxOf(0, 0, -2.5, 30, 15, 5)},
        {"aspect, front view", EDIT_MODE_SCALE_ASPECT, VIEW_FRONT, block, deltaOf(-10, 0, 3),
         boxOf(0, 5, 2.5, 10, 10, 5)},
        {"bottom side, top view", EDIT_MODE_RESIZE_BOTTOM, VIEW_TOP, block, deltaOf(9, -4, 0),
         boxOf(0, -4, 0, 20, 10, 5)},
        {"bottom side, front view", EDIT_MODE_RESIZE_BOTTOM, VIEW_FRONT, block, deltaOf(0, 0, 2),
         boxOf(0, 0, 2, 20, 10, 5)},
        {"right side, top view", EDIT_MODE_RESIZE_RIGHT, VIEW_TOP, block, deltaOf(5, 1, 0), boxOf(0, 0, 0, 25, 10, 5)},
        {"right side, front view", EDIT_MODE_RESIZE_RIGHT, VIEW_FRONT, block, deltaOf(-5, 0, 1),
         boxOf(0, 0, 0, 15, 10, 5)},
        // Along y the right view divides: H / (H - step) = 10 / 8.
        {"right side, right view", EDIT_MODE_RESIZE_RIGHT, VIEW_RIGHT, block, deltaOf(0, 2, 0),
         boxOf(0, 0, 0, 20, 12.5, 5)},
        // A box flat along an axis keeps it flat (factor 1 there).
        {"flat box, corner", EDIT_MODE_SCALE_TOP_RIGHT, VIEW_TOP, boxOf(0, 3, 0, 20, 3, 0), deltaOf(5, 2, 0),
         boxOf(0, 3, 0, 25, 3, 0)},
        {"a box away from the origin keeps its anchor", EDIT_MODE_SCALE_BOTTOM_LEFT, VIEW_TOP,
         boxOf(100, -50, 7, 110, -40, 9), deltaOf(-10, 0, 0), boxOf(90, -50, 7, 110, -40, 9)},
    };
    for (const stepCase &c : cases) {
        const selectionStep step = selectionStepFor(c.mode, c.view, c.box, c.delta);
        ASSERT_NE(step.kind, selectionStep::NOTHING) << c.what;
        const editBox got = applied(step, c.box);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(got.lo[a], c.expected.lo[a], 1e-9) << c.what << ": " << describe(got);
            EXPECT_NEAR(got.hi[a], c.expected.hi[a], 1e-9) << c.what << ": " << describe(got);
        }
    }
}

// Steps that would turn the box over, collapse it, scale it by an infinite
// factor or move it by a non-finite step change nothing.
TEST(EditSteps, RefusedStepsChangeNothing)
{
    const editBox block = boxOf(0, 0, 0, 20, 10, 5);
    const editBox sliver = boxOf(0, 0, 0, 1e-300, 10, 5);
    struct refusal {
        const char *what;
        int mode;
        int view;
        editBox box;
        dragDelta delta;
    };
    const refusal cases[] = {
        {"corner onto the opposite one", EDIT_MODE_SCALE_TOP_RIGHT, VIEW_TOP, block, deltaOf(-20, 0, 0)},
        {"corner past the opposite one", EDIT_MODE_SCALE_TOP_RIGHT, VIEW_TOP, block, deltaOf(0, -11, 0)},
        {"bottom-left past the top right", EDIT_MODE_SCALE_BOTTOM_LEFT, VIEW_FRONT, block, deltaOf(0, 0, 6)},
        {"aspect to nothing", EDIT_MODE_SCALE_ASPECT, VIEW_TOP, block, deltaOf(-20, 0, 0)},
        {"aspect, right view, turned over", EDIT_MODE_SCALE_ASPECT, VIEW_RIGHT, block, deltaOf(0, -15, 0)},
        {"bottom side onto the top", EDIT_MODE_RESIZE_BOTTOM, VIEW_TOP, block, deltaOf(0, 10, 0)},
        {"bottom side past the top, side view", EDIT_MODE_RESIZE_BOTTOM, VIEW_RIGHT, block, deltaOf(0, 0, 8)},
        {"right side past the left", EDIT_MODE_RESIZE_RIGHT, VIEW_TOP, block, deltaOf(-25, 0, 0)},
        {"right view: a step as long as the box", EDIT_MODE_RESIZE_RIGHT, VIEW_RIGHT, block, deltaOf(0, 10, 0)},
        {"right view: longer than the box", EDIT_MODE_RESIZE_RIGHT, VIEW_RIGHT, block, deltaOf(0, 15, 0)},
        {"infinite factor", EDIT_MODE_SCALE_TOP_RIGHT, VIEW_TOP, sliver, deltaOf(1e300, 0, 0)},
        {"infinite step", EDIT_MODE_RESIZE_RIGHT, VIEW_TOP, block, deltaOf(INF, 0, 0)},
        {"NaN step", EDIT_MODE_SCALE_ASPECT, VIEW_FRONT, block, deltaOf(NaN, 0, 0)},
        {"NaN move", EDIT_MODE_MOVE, VIEW_TOP, block, deltaOf(1, NaN, 0)},
        {"aspect of a box without width", EDIT_MODE_SCALE_ASPECT, VIEW_TOP, boxOf(3, 0, 0, 3, 10, 5), deltaOf(5, 0, 0)},
        {"resize of a box without height", EDIT_MODE_RESIZE_BOTTOM, VIEW_TOP, boxOf(0, 3, 0, 20, 3, 5),
         deltaOf(0, -2, 0)},
        {"a box turned over already", EDIT_MODE_RESIZE_RIGHT, VIEW_TOP, boxOf(20, 0, 0, 0, 10, 5), deltaOf(5, 0, 0)},
        {"a 3D view", EDIT_MODE_SCALE_ASPECT, VIEW_3D, block, deltaOf(5, 0, 0)},
        {"not a group mode", EDIT_MODE_DRAG_DOTS, VIEW_TOP, block, deltaOf(5, 0, 0)},
    };
    for (const refusal &c : cases) {
        const selectionStep step = selectionStepFor(c.mode, c.view, c.box, c.delta);
        EXPECT_EQ(step.kind, selectionStep::NOTHING) << c.what;
    }
}

TEST(EditSteps, RotationPerView)
{
    struct row {
        int mode;
        int h, v;
        double angles[3];
    };
    const row rows[] = {
        // 10 px sideways turn by 1 degree, 10 px up by 10 degrees.
        {EDIT_MODE_ROTATE_TOP_VIEW, 10, 0, {0, 0, 1}},
        {EDIT_MODE_ROTATE_TOP_VIEW, 0, 10, {0, 0, 10}},
        {EDIT_MODE_ROTATE_TOP_VIEW, -10, -3, {0, 0, -4}},
        {EDIT_MODE_ROTATE_RIGHT_VIEW, 10, 10, {11, 0, 0}},
        // The front view looks along y the other way round.
        {EDIT_MODE_ROTATE_FRONT_VIEW, 10, 10, {0, -11, 0}},
    };
    for (const row &r : rows) {
        const selectionStep step = rotateStep(r.mode, deltaOf(0, 0, 0, r.h, r.v));
        ASSERT_EQ(step.kind, selectionStep::TURN) << r.mode;
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(step.angles[a], r.angles[a], 1e-12) << r.mode << " axis " << a;
    }
    // No turn: nothing to do.
    EXPECT_EQ(rotateStep(EDIT_MODE_ROTATE_TOP_VIEW, deltaOf(0, 0, 0, 10, -1)).kind, selectionStep::NOTHING);
    EXPECT_EQ(rotateStep(EDIT_MODE_MOVE, deltaOf(0, 0, 0, 10, 0)).kind, selectionStep::NOTHING);
}

TEST(EditSteps, SlantFactorsPerView)
{
    struct row {
        const char *what;
        int mode, view;
        dragDelta delta;
        int index; // which of k1..k6 (1-based); 0: nothing
        double value;
    };
    const row rows[] = {
        // 10 mm on the top side in the top view: x by y, k3 = 0.05.
        {"top view, top side", EDIT_MODE_SLANT_X, VIEW_TOP, deltaOf(10, 0, 0), 3, 0.05},
        {"top view, left side", EDIT_MODE_SLANT_Y, VIEW_TOP, deltaOf(0, 10, 0), 1, -0.05},
        {"right view, top side", EDIT_MODE_SLANT_Y, VIEW_RIGHT, deltaOf(0, 10, 0), 6, 0.05},
        {"right view, left side", EDIT_MODE_SLANT_Z, VIEW_RIGHT, deltaOf(0, 0, 10), 4, -0.05},
        {"front view, top side", EDIT_MODE_SLANT_X, VIEW_FRONT, deltaOf(-10, 0, 0), 5, -0.05},
        {"front view, left side", EDIT_MODE_SLANT_Z, VIEW_FRONT, deltaOf(0, 0, 4), 2, -0.02},
        {"an axis the view does not show", EDIT_MODE_SLANT_X, VIEW_RIGHT, deltaOf(10, 10, 10), 0, 0},
        {"no step", EDIT_MODE_SLANT_X, VIEW_TOP, deltaOf(0, 5, 0), 0, 0},
        {"a NaN step", EDIT_MODE_SLANT_Y, VIEW_TOP, deltaOf(0, NaN, 0), 0, 0},
        {"a 3D view", EDIT_MODE_SLANT_X, VIEW_3D, deltaOf(10, 0, 0), 0, 0},
        {"not a slant", EDIT_MODE_MOVE, VIEW_TOP, deltaOf(10, 0, 0), 0, 0},
    };
    for (const row &r : rows) {
        const slantStep step = slantStepFor(r.mode, r.view, r.delta);
        EXPECT_EQ(step.changes, r.index != 0) << r.what;
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(step.k[i], i + 1 == r.index ? r.value : 0.0, 1e-15) << r.what << " k" << i + 1;
    }
}

// ---------------------------------------------------------------------------
// Steps applied to elements

class elementStepTest : public modelTest {
protected:
    entityPrimary *add(const char *name, std::initializer_list<testPoint> points)
    {
        entityPrimary *e = makePrimary(&project, project.rootGroup, name, points);
        project.rootGroup->addChild(e, nullptr, false, false);
        return e;
    }
};

// A group of two elements scaled from its bottom-left corner: the top-right
// corner stays, as the table says for the box.
TEST_F(elementStepTest, AppliedStepsMoveTheGroupsBox)
{
    entityPrimary *a = add("a", {{0, 0, 0, 0}, {10, 4, 0, 0}});
    entityPrimary *b = add("b", {{10, 4, 0, 0}, {20, 10, 5, 0}});
    entityGroup selection(&project, nullptr);
    selection.addChild(a, nullptr, false, false);
    selection.addChild(b, nullptr, false, false);
    selection.updateBoundingBox(nullptr);
    const editBox before = editBoxOf(selection.topLeft, selection.bottomRight);
    const selectionStep step = selectionStepFor(EDIT_MODE_SCALE_BOTTOM_LEFT, VIEW_TOP, before, deltaOf(-10, -5, 0));
    applySelectionStep(selection, step);
    for (entityBase *e : {static_cast<entityBase *>(a), static_cast<entityBase *>(b)})
        e->updateGeometry(true);
    selection.updateBoundingBox(nullptr);
    const editBox after = editBoxOf(selection.topLeft, selection.bottomRight);
    const editBox want = boxOf(-10, -5, 0, 20, 10, 5);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(after.lo[i], want.lo[i], 1e-9) << describe(after);
        EXPECT_NEAR(after.hi[i], want.hi[i], 1e-9) << describe(after);
    }
    // The second element's far corner stayed; its near one moved with it.
    EXPECT_NEAR(b->transformedPoints[1].x, 20, 1e-9);
    EXPECT_NEAR(a->transformedPoints[0].x, -10, 1e-9);
    EXPECT_NEAR(a->transformedPoints[0].y, -5, 1e-9);
    selection.clearList();
}

TEST_F(elementStepTest, SlantKeepsTheElementsCentre)
{
    // A square away from the origin: 100..110 x 200..210.
    entityPrimary *e = add("square", {{100, 200, 0, 0}, {110, 200, 0, 0}, {110, 210, 0, 0}, {100, 210, 0, 0}});
    const slantStep step = slantStepFor(EDIT_MODE_SLANT_X, VIEW_TOP, deltaOf(10, 0, 0));
    ASSERT_TRUE(step.changes);
    slantAboutCentre(e, step.k);
    e->updateGeometry(true);
    // x += 0.05 (y - 205): the bottom goes left, the top right, the centre stays.
    const double want[4][2] = {{99.75, 200}, {109.75, 200}, {110.25, 210}, {100.25, 210}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(e->transformedPoints[i].x, want[i][0], 1e-9) << i;
        EXPECT_NEAR(e->transformedPoints[i].y, want[i][1], 1e-9) << i;
    }
    EXPECT_NEAR((e->topLeft.x + e->bottomRight.x) / 2, 105, 1e-9);
}

// A dragged point stays where the pointer put it through a rotated and
// scaled element matrix: its source point is the inverse image.
TEST_F(elementStepTest, PointMovesGoThroughTheElementMatrix)
{
    entityPrimary *e = add("line", {{0, 0, 0, 0}, {10, 0, 0, 1}, {10, 10, 0, 0}});
    const geometryPoint centre{};
    vado_matrix_rotate(e->matrix, &centre, 0, 0, 90);
    vado_matrix_scale(e->matrix, 2, 3, 1);
    vado_matrix_translate(e->matrix, 5, -1, 0);
    e->updateGeometry(true);
    const geometryPoint before = e->transformedPoints[1];

    ASSERT_TRUE(moveDot(e, 1.5, -2, 0.25, 1));
    EXPECT_NEAR(e->transformedPoints[1].x, before.x + 1.5, 1e-12);
    EXPECT_NEAR(e->transformedPoints[1].y, before.y - 2, 1e-12);
    EXPECT_NEAR(e->transformedPoints[1].z, before.z + 0.25, 1e-12);
    EXPECT_EQ(e->points[1].flags, 1); // the source point keeps its flags
    // Recomputing the element puts the point back where it was dragged.
    const geometryPoint dragged = e->transformedPoints[1];
    e->updateGeometry(true);
    EXPECT_NEAR(e->transformedPoints[1].x, dragged.x, 1e-9);
    EXPECT_NEAR(e->transformedPoints[1].y, dragged.y, 1e-9);
    EXPECT_NEAR(e->transformedPoints[1].z, dragged.z, 1e-9);
    // The other points did not move.
    EXPECT_DOUBLE_EQ(e->points[0].x, 0);
    EXPECT_DOUBLE_EQ(e->points[2].y, 10);
}

TEST_F(elementStepTest, PointMovesRefuseWhatTheyCannotDo)
{
    entityPrimary *e = add("line", {{0, 0, 0, 0}, {10, 0, 0, 0}});
    struct row {
        const char *what;
        double dx, dy, dz;
        int index;
    };
    const row rows[] = {
        {"index past the points", 1, 1, 0, 2},
        {"negative index", 1, 1, 0, -1},
        {"infinite step", INF, 0, 0, 1},
        {"NaN step", 0, NaN, 0, 1},
    };
    for (const row &r : rows) {
        EXPECT_FALSE(moveDot(e, r.dx, r.dy, r.dz, r.index)) << r.what;
        EXPECT_DOUBLE_EQ(e->points[1].x, 10) << r.what;
        EXPECT_DOUBLE_EQ(e->transformedPoints[1].x, 10) << r.what;
    }
    EXPECT_FALSE(moveDot(nullptr, 1, 1, 1, 0));
    // An element flattened onto a line: its matrix has no inverse.
    vado_matrix_scale(e->matrix, 1, 0, 1);
    e->updateGeometry(true);
    const geometryPoint flat = e->transformedPoints[1];
    EXPECT_FALSE(moveDot(e, 1, 1, 0, 1));
    EXPECT_DOUBLE_EQ(e->transformedPoints[1].x, flat.x);
    EXPECT_DOUBLE_EQ(e->transformedPoints[1].y, flat.y);
    EXPECT_DOUBLE_EQ(e->points[1].x, 10);
}

TEST_F(elementStepTest, PairsMoveByTheirMode)
{
    entityPrimary *e = add("pairs", {{0, 0, 0, 0}, {10, 0, 0, 0}});
    e->pairs = vado_geom_pair_realloc(nullptr, 1);
    ASSERT_NE(e->pairs, nullptr);
    e->pairs[0] = geometryPair{};
    e->pairCount = 1;
    geometryPair &p = e->pairs[0];
    p.x0 = 1;
    p.y0 = 2;
    p.z0 = 3;
    p.x1 = 4;
    p.y1 = 5;
    p.z1 = 6;
    const double delta[3] = {10, 20, 30};
    ASSERT_TRUE(movePair(*e, EDIT_MODE_PAIR_HORIZONTAL, 0, delta));
    EXPECT_EQ(p.x0, 11);
    EXPECT_EQ(p.x1, 14);
    EXPECT_EQ(p.y0, 2);
    ASSERT_TRUE(movePair(*e, EDIT_MODE_PAIR_VERTICAL, 0, delta));
    EXPECT_EQ(p.y0, 22);
    EXPECT_EQ(p.y1, 25);
    EXPECT_EQ(p.x0, 11);
    ASSERT_TRUE(movePair(*e, EDIT_MODE_PAIR_POINT, 0, delta));
    EXPECT_EQ(p.x0, 21);
    EXPECT_EQ(p.y1, 45);
    EXPECT_EQ(p.z0, 33);
    EXPECT_EQ(p.z1, 36);
    // A pair the element does not have.
    EXPECT_FALSE(movePair(*e, EDIT_MODE_PAIR_POINT, 1, delta));
    EXPECT_FALSE(movePair(*e, EDIT_MODE_PAIR_POINT, -1, delta));
    EXPECT_EQ(p.x0, 21);
}

} // namespace
