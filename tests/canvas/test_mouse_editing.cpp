// Editing the selection with the mouse on the real main window under Xvfb,
// in the top, right and front views: the handles a hover finds around the
// selection (mode, cursor, status text) and which selections offer them,
// what a drag on each handle does to the elements, point dragging through
// the coordinates grid and in point drag mode, panning, and what the
// release brings up to date.

#include "mouseEditingSupport.h"
#include "mouseEditingTables.h"

#include "canvas/DlgPointCoordinate.h"
#include "model/entityAdditional.h"
#include "model/entityImage.h"
#include "model/entityInput.h"
#include "model/entityPostproc.h"
#include "widgets/tovaFloatCtrl.h"

#include <wx/image.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// ---------------------------------------------------------------------------
// Hovering over the handles

// Which handles a selection offers, by what is selected and the view. Every
// place is hovered; a handle that is not offered leaves the place to the
// move frame (or to nothing).
TEST_F(mouseEditingTest, TheHandlesOfferedFollowTheSelection)
{
    ASSERT_TRUE(is3DAvailable(testProject()));
    constexpr int N = EDIT_MODE_NONE, M = EDIT_MODE_MOVE, TR = EDIT_MODE_SCALE_TOP_RIGHT,
                  BL = EDIT_MODE_SCALE_BOTTOM_LEFT, AS = EDIT_MODE_SCALE_ASPECT, RB = EDIT_MODE_RESIZE_BOTTOM,
                  RR = EDIT_MODE_RESIZE_RIGHT, ROT = EDIT_MODE_ROTATE_TOP_VIEW, ROR = EDIT_MODE_ROTATE_RIGHT_VIEW,
                  ROF = EDIT_MODE_ROTATE_FRONT_VIEW;
    struct offerCase {
        const char *what;
        int view;
        mmBox box;
        std::function<void()> select;
        // by place: move, frame edge, beyond, top right, bottom left, bottom
        // right, bottom side, right side, top left, top side, left side,
        // inside, far away
        std::array<int, PLACE_COUNT> modes;
    };

    // Two diagonals of the block's box: two elements, or one group of them.
    entityPrimary *a = addShape("a", {{0, 0, 0}, {20, 10, 5}});
    entityPrimary *b = addShape("b", {{0, 10, 0}, {20, 0, 5}});
    entityGroup *group = addGroup({{{0, 0, 0}, {20, 10, 5}}, {{0, 10, 0}, {20, 0, 5}}, {{5, 5, 0}, {6, 6, 5}}});
    entityPrimary *dot = addShape("dot", {{5, 5, 5}});
    auto *image = new entityImage(testProject(), testProject()->rootGroup);
    image->resolution = 1.0;
    ASSERT_EQ(image->setImage(new wxImage(20, 10)), 0);
    vado_matrix_translate(image->matrix, 0, 10, 0);
    image->updateGeometry(true);
    testProject()->rootGroup->addChild(image, nullptr, false, false);

    const auto both = [&] {
        selectOnly(a);
        mainCanvas()->SelectElement(b, true);
        ASSERT_EQ(windowSelection().getChildCount(), 2);
    };
    const mmBox full = blockBox();
    const mmBox flatImage = {{0, 0, 0}, {20, 10, 0}};
    const mmBox single = {{5, 5, 5}, {5, 5, 5}};
    const std::vector<offerCase> table = {
        {"two elements", VIEW_TOP, full, both, {M, M, N, TR, BL, AS, RB, RR, ROT, M, M, N, N}},
        {"two elements", VIEW_RIGHT, full, both, {M, M, N, M, M, M, M, M, ROR, M, M, N, N}},
        {"two elements", VIEW_FRONT, full, both, {M, M, N, M, M, M, M, M, ROF, M, M, N, N}},
        {"group", VIEW_TOP, full, [&] { selectOnly(group); }, {M, M, N, TR, BL, AS, RB, RR, ROT, M, M, N, N}},
        {"group", VIEW_RIGHT, full, [&] { selectOnly(group); }, {M, M, N, TR, BL, AS, RB, RR, ROR, M, M, N, N}},
        {"group", VIEW_FRONT, full, [&] { selectOnly(group); }, {M, M, N, TR, BL, AS, RB, RR, ROF, M, M, N, N}},
        // Two points: everything but the slant, which needs three.
        {"one line", VIEW_TOP, full, [&] { selectOnly(a); }, {M, M, N, TR, BL, AS, RB, RR, ROT, M, M, N, N}},
        {"one line", VIEW_FRONT, full, [&] { selectOnly(a); }, {M, M, N, TR, BL, AS, RB, RR, ROF, M, M, N, N}},
        {"one point", VIEW_TOP, single, [&] { selectOnly(dot); }, {M, M, N, M, M, M, M, M, M, M, M, N, N}},
        {"one point", VIEW_RIGHT, single, [&] { selectOnly(dot); }, {M, M, N, M, M, M, M, M, M, M, M, N, N}},
        {"image", VIEW_TOP, flatImage, [&] { selectOnly(image); }, {M, M, N, TR, BL, AS, RB, RR, M, M, M, N, N}},
        {"image", VIEW_RIGHT, flatImage, [&] { selectOnly(image); }, {M, M, N, M, M, M, M, M, M, M, M, N, N}},
        {"image", VIEW_FRONT, flatImage, [&] { selectOnly(image); }, {M, M, N, M, M, M, M, M, M, M, M, N, N}},
    };
    for (const offerCase &c : table) {
        DrawCanvasBase *view = showView(c.view);
        ASSERT_NE(view, nullptr);
        c.select();
        const pixelBox box = boxInView(view, c.box);
        for (int place = 0; place < PLACE_COUNT; ++place) {
            SCOPED_TRACE(std::string(c.what) + ", view " + std::to_string(c.view) + ", " + placeName(place));
            hoverElsewhere(view, box, c.modes.data(), place);
            hover(view, placeOf(box, place));
            EXPECT_EQ(view->EditMode(), c.modes[place]);
            EXPECT_EQ(view->CursorKind(), cursorOfMode(c.modes[place], place));
        }
    }
}

// On a box a few pixels wide the regions of one handle kind overlap; the
// view decides which of them wins.
TEST_F(mouseEditingTest, OnATinyBoxTheViewOrdersOverlappingHandles)
{
    ASSERT_TRUE(is3DAvailable(testProject()));
    // 1 mm = 4 pixels in every view, half extents of 2 pixels.
    entityPrimary *tiny = addShape("tiny", {{0, 0, 0}, {1, 1, 1}, {1, 0, 0.5}});
    struct orderCase {
        int view;
        int sides; // where the bottom and the right side's regions overlap
        int slant; // where the top and the left side's regions overlap
    };
    const orderCase table[] = {
        {VIEW_TOP, EDIT_MODE_RESIZE_RIGHT, EDIT_MODE_SLANT_Y},
        {VIEW_RIGHT, EDIT_MODE_RESIZE_BOTTOM, EDIT_MODE_SLANT_Z},
        {VIEW_FRONT, EDIT_MODE_RESIZE_BOTTOM, EDIT_MODE_SLANT_X},
    };
    for (const orderCase &c : table) {
        SCOPED_TRACE(c.view);
        DrawCanvasBase *view = showView(c.view);
        ASSERT_NE(view, nullptr);
        selectOnly(tiny);
        hover(view, {205, 198});
        EXPECT_EQ(view->EditMode(), c.sides);
        hover(view, {198, 205});
        EXPECT_EQ(view->EditMode(), c.slant);
    }
}

// A post-processing tool or a data-input element selected alone: the hover
// leaves mode and cursor as they were, even on a handle's place.
TEST_F(mouseEditingTest, PostProcessingAndDataInputTakeNoHandles)
{
    entityPrimary *block = addBlock("block");
    entityPostproc tool(testProject(), block);
    entityInput input(testProject(), block);
    const pixelBox box = boxInView(canvas, blockBox());
    for (entityBase *subject : {static_cast<entityBase *>(&tool), static_cast<entityBase *>(&input)}) {
        SCOPED_TRACE(subject->type);
        for (int place : {PLACE_MOVE, PLACE_TOP_RIGHT, PLACE_TOP_LEFT, PLACE_FAR_AWAY}) {
            // The block's aspect handle chose the mode and the cursor.
            canvas->SelectOnly(block);
            hover(canvas, placeOf(box, PLACE_BOTTOM_RIGHT));
            ASSERT_EQ(canvas->EditMode(), EDIT_MODE_SCALE_ASPECT);
            ASSERT_EQ(canvas->CursorKind(), wxCURSOR_SIZENWSE);
            canvas->SelectOnly(subject);
            hover(canvas, placeOf(box, place));
            EXPECT_EQ(canvas->EditMode(), EDIT_MODE_SCALE_ASPECT) << placeName(place);
            EXPECT_EQ(canvas->CursorKind(), wxCURSOR_SIZENWSE) << placeName(place);
        }
    }
    canvas->ClearSelection();
}

// The press, the drag and the release keep the mode the hover chose, also
// when the pointer leaves the handle on the way.
TEST_F(mouseEditingTest, OnlyTheHoverChangesTheMode)
{
    entityPrimary *block = addRectangle("r", 0, 0, 20, 10);
    selectOnly(block);
    const pixelBox box = boxInView(canvas, {{0, 0, 0}, {20, 10, 0}});
    const viewPx corner = placeOf(box, PLACE_TOP_RIGHT);
    hover(canvas, corner);
    ASSERT_EQ(canvas->EditMode(), EDIT_MODE_SCALE_TOP_RIGHT);
    const viewPx end = pressAndDrag(canvas, corner, 40, 40);
    EXPECT_EQ(canvas->EditMode(), EDIT_MODE_SCALE_TOP_RIGHT);
    release(canvas, end);
    EXPECT_EQ(canvas->EditMode(), EDIT_MODE_SCALE_TOP_RIGHT);
    // The next hover finds no handle so far away.
    hover(canvas, {end.h + 100, end.v + 100});
    EXPECT_EQ(canvas->EditMode(), EDIT_MODE_NONE);
    EXPECT_EQ(canvas->CursorKind(), wxCURSOR_ARROW);
}

// ---------------------------------------------------------------------------
// Dragging the handles

// The rotate handle turns by a tenth of a degree per pixel to the right and
// a degree per pixel upwards, about the selection's centre.
TEST_F(mouseEditingTest, RotateDragsTurnByTheirPixels)
{
    ASSERT_TRUE(is3DAvailable(testProject()));
    struct rotateCase {
        int view;
        int dh, dv, steps;
        double ax, ay, az;
    };
    const rotateCase table[] = {
        {VIEW_TOP, 10, 0, 1, 0, 0, 1},     {VIEW_TOP, 0, 10, 1, 0, 0, 10},   {VIEW_TOP, 0, 10, 5, 0, 0, 10},
        {VIEW_TOP, -20, 3, 1, 0, 0, 1},    {VIEW_RIGHT, 0, 10, 1, 10, 0, 0}, {VIEW_RIGHT, 10, 0, 2, 1, 0, 0},
        {VIEW_FRONT, 0, 10, 1, 0, -10, 0}, {VIEW_FRONT, 10, 0, 1, 0, -1, 0},
    };
    for (const rotateCase &c : table) {
        SCOPED_TRACE(std::string("view ") + std::to_string(c.view) + " by " + std::to_string(c.dh) + ", " +
                     std::to_string(c.dv));
        entityPrimary *block = addBlock("block");
        DrawCanvasBase *view = showView(c.view);
        ASSERT_NE(view, nullptr);
        selectOnly(block);
        gesture(view, placeOf(boxInView(view, blockBox()), PLACE_TOP_LEFT), c.dh, c.dv, c.steps);
        double ax = 0, ay = 0, az = 0;
        vado_matrix_get_rotation(block->matrix, &ax, &ay, &az);
        EXPECT_NEAR(ax, c.ax, 1e-6);
        EXPECT_NEAR(ay, c.ay, 1e-6);
        EXPECT_NEAR(az, c.az, 1e-6);
        // About the centre: the centre of the block stays.
        expectPoint(block->centre, 10, 5, 2.5);
        mainCanvas()->SelectElement(nullptr, false);
        testProject()->rootGroup->removeChild(block, true);
    }
}

// The slant handles shear the single element by 0.005 per millimetre of
// pointer movement, about the centre of its box.
TEST_F(mouseEditingTest, SlantDragsShearByTheirFactors)
{
    ASSERT_TRUE(is3DAvailable(testProject()));
    struct slantCase {
        int view;
        int place;
        double h, v; // mm
        int steps;
        int entry; // the matrix entry (row-major) that takes the factor
        double factor;
    };
    // x' = x + m[1] y + m[2] z, y' = y + m[4] x + m[6] z, z' = z + m[8] x + m[9] y.
    const slantCase table[] = {
        {VIEW_TOP, PLACE_TOP_SIDE, 10, 0, 1, 1, 0.05},   {VIEW_TOP, PLACE_TOP_SIDE, 10, 0, 2, 1, 0.05},
        {VIEW_TOP, PLACE_TOP_SIDE, -4, 3, 1, 1, -0.02},  {VIEW_TOP, PLACE_LEFT_SIDE, 0, -10, 1, 4, 0.05},
        {VIEW_RIGHT, PLACE_TOP_SIDE, 10, 0, 1, 6, 0.05}, {VIEW_RIGHT, PLACE_LEFT_SIDE, 0, 10, 1, 9, -0.05},
        {VIEW_FRONT, PLACE_TOP_SIDE, 10, 0, 1, 2, 0.05}, {VIEW_FRONT, PLACE_LEFT_SIDE, 0, 10, 1, 8, -0.05},
    };
    for (const slantCase &c : table) {
        SCOPED_TRACE(std::string("view ") + std::to_string(c.view) + ", " + placeName(c.place) + ", " +
                     std::to_string(c.steps) + " steps");
        entityPrimary *block = addBlock("block");
        DrawCanvasBase *view = showView(c.view);
        ASSERT_NE(view, nullptr);
        selectOnly(block);
        const viewPx at = placeOf(boxInView(view, blockBox()), c.place);
        hover(view, at);
        ASSERT_GE(view->EditMode(), EDIT_MODE_SLANT_X);
        ASSERT_LE(view->EditMode(), EDIT_MODE_SLANT_Z);
        const viewPx end = pressAndDrag(view, at, static_cast<int>(std::lround(c.h * view->GetViewState().zoom)),
                                        static_cast<int>(std::lround(c.v * view->GetViewState().zoom)), c.steps);
        release(view, end);
        for (int entry : {0, 1, 2, 4, 5, 6, 8, 9, 10}) {
            const double identity = entry % 5 == 0 ? 1.0 : 0.0;
            EXPECT_NEAR(block->matrix[entry], entry == c.entry ? c.factor : identity, 1e-9) << entry;
        }
        // The element stays where it was: its box keeps its centre.
        expectPoint(block->centre, 10, 5, 2.5);
        mainCanvas()->SelectElement(nullptr, false);
        testProject()->rootGroup->removeChild(block, true);
    }
}

// A slant drag on an element far from the origin leaves it in place.
TEST_F(mouseEditingTest, SlantKeepsAnElementAwayFromTheOriginInPlace)
{
    entityPrimary *r = addRectangle("r", 100, 50, 120, 60);
    selectOnly(r);
    gesture(canvas, placeOf(boxInView(canvas, {{100, 50, 0}, {120, 60, 0}}), PLACE_TOP_SIDE), 40, 0);
    EXPECT_NEAR(r->matrix[1], 0.05, 1e-9);
    expectPoint(r->centre, 110, 55, 0);
    // The top side went right, the bottom side left, by 0.05 x 5 mm.
    expectPoint(r->transformedPoints[2], 120.25, 60, 0);
    expectPoint(r->transformedPoints[0], 99.75, 50, 0);
}

// The bottom-left corner dragged past the top-right one: the step that
// would turn the box over changes nothing; the next step, from where the
// pointer then is, scales again.
TEST_F(mouseEditingTest, TurningOverIsRefusedAndLaterStepsResume)
{
    entityPrimary *r = addRectangle("r", 0, 0, 20, 10);
    selectOnly(r);
    const mmBox start = {{0, 0, 0}, {20, 10, 0}};
    const viewPx corner = placeOf(boxInView(canvas, start), PLACE_BOTTOM_LEFT);
    hover(canvas, corner);
    ASSERT_EQ(canvas->EditMode(), EDIT_MODE_SCALE_BOTTOM_LEFT);
    press(canvas, corner);
    const viewPx over = {corner.h + 25 * 4, corner.v + 12 * 4};
    send(canvas, wxEVT_MOTION, over, BUTTON_LEFT);
    expectBox(r, start);
    // Back by (2, 1) mm from where the pointer is now.
    const viewPx back = {over.h - 2 * 4, over.v - 1 * 4};
    send(canvas, wxEVT_MOTION, back, BUTTON_LEFT);
    expectBox(r, {{-2, -1, 0}, {20, 10, 0}});
    // A step as long as the box (22 mm) would leave no width: refused too.
    const viewPx flat = {back.h + 22 * 4, back.v};
    send(canvas, wxEVT_MOTION, flat, BUTTON_LEFT);
    expectBox(r, {{-2, -1, 0}, {20, 10, 0}});
    const viewPx again = {flat.h - 1 * 4, flat.v};
    send(canvas, wxEVT_MOTION, again, BUTTON_LEFT);
    expectBox(r, {{-3, -1, 0}, {20, 10, 0}});
    release(canvas, again);
    for (int entry = 0; entry < 16; ++entry)
        EXPECT_TRUE(std::isfinite(r->matrix[entry])) << entry;
}

// Flat selections: the axis without extent keeps its size; a width of 0
// cannot be resized or aspect-scaled; the right view's single-side resize
// refuses a step as long as the box.
TEST_F(mouseEditingTest, FlatAndDegenerateSelections)
{
    ASSERT_TRUE(is3DAvailable(testProject()));
    struct flatCase {
        const char *what;
        int view;
        std::vector<std::array<double, 3>> points;
        mmBox box;
        viewPx offset; // from the place, to clear overlapping handles of a thin box
        int place;
        int mode;
        double h, v;
        mmBox expected;
    };
    const std::vector<flatCase> table = {
        {"horizontal line, free scale",
         VIEW_TOP,
         {{0, 0, 0}, {20, 0, 0}},
         {{0, 0, 0}, {20, 0, 0}},
         {0, 2},
         PLACE_TOP_RIGHT,
         EDIT_MODE_SCALE_TOP_RIGHT,
         2,
         1,
         {{0, 0, 0}, {22, 0, 0}}},
        {"flat rectangle in the front view",
         VIEW_FRONT,
         {{0, 0, 0}, {20, 10, 0}},
         {{0, 0, 0}, {20, 10, 0}},
         {0, 2},
         PLACE_TOP_RIGHT,
         EDIT_MODE_SCALE_TOP_RIGHT,
         2,
         1,
         {{0, 0, 0}, {22, 10, 0}}},
        {"vertical line, right side",
         VIEW_TOP,
         {{0, 0, 0}, {0, 10, 0}},
         {{0, 0, 0}, {0, 10, 0}},
         {0, 0},
         PLACE_RIGHT_SIDE,
         EDIT_MODE_RESIZE_RIGHT,
         5,
         0,
         {{0, 0, 0}, {0, 10, 0}}},
        {"vertical line, aspect",
         VIEW_TOP,
         {{0, 0, 0}, {0, 10, 0}},
         {{0, 0, 0}, {0, 10, 0}},
         {3, 0},
         PLACE_BOTTOM_RIGHT,
         EDIT_MODE_SCALE_ASPECT,
         2,
         -1,
         {{0, 0, 0}, {0, 10, 0}}},
        {"right view, right side as long as the box",
         VIEW_RIGHT,
         {{0, 0, 0}, {20, 10, 5}},
         {{0, 0, 0}, {20, 10, 5}},
         {0, 0},
         PLACE_RIGHT_SIDE,
         EDIT_MODE_RESIZE_RIGHT,
         10,
         0,
         {{0, 0, 0}, {20, 10, 5}}},
        {"right view, right side longer than the box",
         VIEW_RIGHT,
         {{0, 0, 0}, {20, 10, 5}},
         {{0, 0, 0}, {20, 10, 5}},
         {0, 0},
         PLACE_RIGHT_SIDE,
         EDIT_MODE_RESIZE_RIGHT,
         15,
         0,
         {{0, 0, 0}, {20, 10, 5}}},
        {"right view, bottom side of a flat box",
         VIEW_RIGHT,
         {{0, 0, 0}, {20, 10, 0}},
         {{0, 0, 0}, {20, 10, 0}},
         {0, -3},
         PLACE_BOTTOM_SIDE,
         EDIT_MODE_RESIZE_BOTTOM,
         0,
         -2,
         {{0, 0, 0}, {20, 10, 0}}},
    };
    for (const flatCase &c : table) {
        SCOPED_TRACE(c.what);
        entityPrimary *e = addShape("e", c.points);
        DrawCanvasBase *view = showView(c.view);
        ASSERT_NE(view, nullptr);
        selectOnly(e);
        viewPx at = placeOf(boxInView(view, c.box), c.place);
        at.h += c.offset.h;
        at.v += c.offset.v;
        hover(view, at);
        ASSERT_EQ(view->EditMode(), c.mode);
        gesture(view, at, static_cast<int>(std::lround(c.h * view->GetViewState().zoom)),
                static_cast<int>(std::lround(c.v * view->GetViewState().zoom)));
        expectBox(e, c.expected);
        for (int entry = 0; entry < 16; ++entry)
            EXPECT_TRUE(std::isfinite(e->matrix[entry])) << entry;
        mainCanvas()->SelectElement(nullptr, false);
        testProject()->rootGroup->removeChild(e, true);
    }
}

// Two selected elements scale together about the selection's corner.
TEST_F(mouseEditingTest, TwoElementsScaleAsOneSelection)
{
    entityPrimary *a = addRectangle("a", 0, 0, 8, 10);
    entityPrimary *b = addRectangle("b", 12, 0, 20, 10);
    selectOnly(a);
    mainCanvas()->SelectElement(b, true);
    ASSERT_EQ(windowSelection().getChildCount(), 2);
    gesture(canvas, placeOf(boxInView(canvas, {{0, 0, 0}, {20, 10, 0}}), PLACE_TOP_RIGHT), 8, 4, 2);
    expectBox(a, {{0, 0, 0}, {8.8, 11, 0}});
    expectBox(b, {{13.2, 0, 0}, {22, 11, 0}});
}

// A group is scaled with everything below it.
TEST_F(mouseEditingTest, AGroupScalesItsMembers)
{
    entityGroup *group = addGroup({{{0, 0, 0}, {10, 10, 0}}, {{10, 0, 0}, {20, 10, 0}}});
    selectOnly(group);
    gesture(canvas, placeOf(boxInView(canvas, {{0, 0, 0}, {20, 10, 0}}), PLACE_RIGHT_SIDE), 20, 0);
    entityBase *second = group->children.back();
    expectPoint(second->transformedPoints[0], 12.5, 0, 0);
    expectPoint(second->transformedPoints[1], 25, 10, 0);
    EXPECT_NEAR(windowSelection().bottomRight.x, 25, 1e-3);
}

// The right and the middle button drag like the left one, from where they
// were pressed; the right release then opens the context menu.
TEST_F(mouseEditingTest, RightAndMiddleDragsEditFromWhereTheyWerePressed)
{
    entityPrimary *r = addRectangle("r", 0, 0, 20, 10);
    selectOnly(r);
    double x = 0, y = 0;
    for (int button : {BUTTON_RIGHT, BUTTON_MIDDLE}) {
        SCOPED_TRACE(button);
        popups().shown = 0;
        const viewPx at = placeOf(boxInView(canvas, {{x, y, 0}, {x + 20, y + 10, 0}}), PLACE_MOVE);
        hover(canvas, at);
        ASSERT_EQ(canvas->EditMode(), EDIT_MODE_MOVE);
        gesture(canvas, at, 12, -8, 2, button);
        x += 3;
        y -= 2;
        expectBox(r, {{x, y, 0}, {x + 20, y + 10, 0}});
        EXPECT_EQ(popups().shown, button == BUTTON_RIGHT ? 1 : 0);
    }
}

// ---------------------------------------------------------------------------
// Dragging points

// The grid's rows belong to the element it shows: with another element
// selected they neither offer nor move its points.
TEST_F(mouseEditingTest, GridRowsOfAnotherElementMoveNothing)
{
    entityPrimary *a = addRectangle("a", 0, 0, 20, 10);
    entityPrimary *b = addRectangle("b", 40, 0, 60, 10);
    selectOnly(a);
    coordinatesGrid()->SelectRow(2, true);
    canvas->SelectOnly(b); // the grid still shows a
    const viewPx point = pixelOf(canvas, 60, 10, 0);
    hover(canvas, point);
    EXPECT_NE(canvas->EditMode(), EDIT_MODE_DRAG_DOTS);
    // The point drag chosen over a's grid point, then b selected again
    // before the press: the drag must still leave b alone.
    canvas->SelectOnly(a);
    hover(canvas, pixelOf(canvas, 20, 10, 0));
    ASSERT_EQ(canvas->EditMode(), EDIT_MODE_DRAG_DOTS);
    canvas->SelectOnly(b);
    const viewPx end = pressAndDrag(canvas, point, 8, 8);
    release(canvas, end);
    expectPoint(b->transformedPoints[2], 60, 10, 0);
    expectPoint(b->points[2], 60, 10, 0);
    expectPoint(a->transformedPoints[2], 20, 10, 0);
}

TEST_F(mouseEditingTest, PointDragModeFindsAPointOfAnAttachment)
{
    entityPrimary *owner = addRectangle("owner", 0, 0, 20, 10);
    owner->attachments = new entityGroup(testProject(), nullptr);
    auto *extra = new entityAdditional(testProject(), owner);
    fill(extra, {{30, 5, 0}, {40, 5, 0}});
    owner->attachments->addChild(extra, nullptr, false, false);
    selectOnly(owner);
    windowCreation().pointDragMode = true;

    const viewPx point = pixelOf(canvas, 40, 5, 0);
    hover(canvas, point);
    ASSERT_EQ(canvas->EditMode(), EDIT_MODE_DRAG_DOTS);
    EXPECT_EQ(canvas->DragElement(), extra);
    EXPECT_EQ(canvas->DragIndex(), 1);
    const viewPx end = pressAndDrag(canvas, point, 4, -4);
    release(canvas, end);
    expectPoint(extra->transformedPoints[1], 41, 4, 0);
    expectPoint(extra->transformedPoints[0], 30, 5, 0);
    expectPoint(owner->transformedPoints[2], 20, 10, 0);
}

// "Edit Coordinates" from the context menu edits the point that point drag
// mode found, also when it belongs to a member of the selected group or to
// an attachment of the selected element.
TEST_F(mouseEditingTest, EditCoordinatesReachesEveryPointThatPointDragFinds)
{
    struct answerPoint : public wxExpectModalBase<DlgPointCoordinate> {
        int OnInvoked(DlgPointCoordinate *dialog) const override
        {
            dialog->xField->ChangeValue("55");
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            ok.SetEventObject(dialog);
            dialog->ProcessWindowEvent(ok);
            return wxID_OK;
        }
    };
    entityGroup *group = addGroup({{{0, 0, 0}, {10, 10, 0}}, {{10, 10, 0}, {20, 0, 0}}});
    entityBase *member = group->children.back();
    entityPrimary *owner = addRectangle("owner", 0, 30, 20, 40);
    owner->attachments = new entityGroup(testProject(), nullptr);
    auto *extra = new entityAdditional(testProject(), owner);
    fill(extra, {{30, 35, 0}, {40, 35, 0}});
    owner->attachments->addChild(extra, nullptr, false, false);

    struct target {
        entityBase *selected;
        entityBase *element;
        std::array<double, 2> at;
    };
    for (const target &t : {target{group, member, {20, 0}}, target{owner, extra, {40, 35}}}) {
        SCOPED_TRACE(t.element == member ? "group member" : "attachment");
        selectOnly(t.selected);
        clickPointDragTool(true);
        const viewPx point = pixelOf(canvas, t.at[0], t.at[1], 0);
        hover(canvas, point);
        ASSERT_EQ(canvas->DragElement(), t.element);
        testProject()->projectSaved = true;
        popups() = popupScript();
        popups().answer = CANVAS_CMD_EDIT_COORDINATES;
        wxTEST_DIALOG(
            {
                press(canvas, point, BUTTON_RIGHT);
                release(canvas, point, BUTTON_RIGHT);
            },
            answerPoint());
        ASSERT_EQ(popups().shown, 1);
        for (size_t i = 0; i < popups().ids.size(); ++i) {
            if (popups().ids[i] == CANVAS_CMD_EDIT_COORDINATES) {
                EXPECT_TRUE(popups().enabled[i]);
            }
        }
        expectPoint(t.element->transformedPoints[1], 55, t.at[1], 0);
        EXPECT_FALSE(testProject()->projectSaved);
        clickPointDragTool(false);
    }
}

// A point of a rotated and scaled element stays where the pointer put it
// after the release recomputes the element from its source points; the
// grid shows its new place while it moves.
TEST_F(mouseEditingTest, ADraggedPointFollowsTheMatrix)
{
    entityPrimary *e = addShape("e", {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}});
    vado_matrix_scale(e->matrix, 2, 1, 1);
    vado_matrix_rotate(e->matrix, nullptr, 0, 0, 90);
    vado_matrix_translate(e->matrix, 10, 30, 0);
    e->updateGeometry(true);
    // (10, 0) -> (20, 0) -> (0, -20) -> (10, 10).
    ASSERT_NEAR(e->transformedPoints[1].x, 10, 1e-3);
    ASSERT_NEAR(e->transformedPoints[1].y, 10, 1e-3);
    const geometryPoint before0 = e->transformedPoints[0];
    const geometryPoint before2 = e->transformedPoints[2];
    selectOnly(e);
    clickPointDragTool(true);
    ASSERT_TRUE(windowCreation().pointDragMode);
    testProject()->projectSaved = true;

    const viewPx point = pixelOf(canvas, 10, 10, 0);
    hover(canvas, point);
    ASSERT_EQ(canvas->EditMode(), EDIT_MODE_DRAG_DOTS);
    ASSERT_EQ(canvas->DragElement(), e);
    ASSERT_EQ(canvas->DragIndex(), 1);
    const viewPx end = pressAndDrag(canvas, point, 12, 8, 2);
    EXPECT_EQ(coordinatesGrid()->GetCellValue(1, 0), "13.000000");
    EXPECT_EQ(coordinatesGrid()->GetCellValue(1, 1), "12.000000");
    release(canvas, end);

    expectPoint(e->transformedPoints[1], 13, 12, 0);
    expectPoint(e->transformedPoints[0], before0.x, before0.y, before0.z);
    expectPoint(e->transformedPoints[2], before2.x, before2.y, before2.z);
    // The source point moved in the element's own coordinates.
    geometryPoint mapped{};
    vado_matrix_multiply_point(e->matrix, &e->points[1], &mapped);
    expectPoint(mapped, 13, 12, 0);
    EXPECT_FALSE(testProject()->projectSaved);
}

// An element flattened by its matrix cannot give its points back: the point
// drag changes nothing.
TEST_F(mouseEditingTest, ASingularMatrixRefusesThePointDrag)
{
    entityPrimary *e = addShape("e", {{0, 0, 0}, {20, 10, 0}});
    vado_matrix_scale(e->matrix, 1, 0, 1);
    e->updateGeometry(true);
    selectOnly(e);
    windowCreation().pointDragMode = true;
    const viewPx point = pixelOf(canvas, 20, 0, 0);
    hover(canvas, point);
    ASSERT_EQ(canvas->EditMode(), EDIT_MODE_DRAG_DOTS);
    ASSERT_EQ(canvas->DragIndex(), 1);
    const viewPx end = pressAndDrag(canvas, point, 8, 8);
    expectPoint(e->transformedPoints[1], 20, 0, 0);
    release(canvas, end);
    expectPoint(e->transformedPoints[1], 20, 0, 0);
    expectPoint(e->points[1], 20, 10, 0);
}

TEST_F(mouseEditingTest, MoveDotRefusesIndicesOutOfRange)
{
    entityPrimary *e = addShape("e", {{0, 0, 0}, {20, 10, 0}});
    EXPECT_FALSE(canvas->MoveDot(e, 1, 1, 0, 2));
    EXPECT_FALSE(canvas->MoveDot(e, 1, 1, 0, -1));
    EXPECT_FALSE(canvas->MoveDot(nullptr, 1, 1, 0, 0));
    EXPECT_TRUE(canvas->MoveDot(e, 1, 1, 0, 1));
    expectPoint(e->points[1], 21, 11, 0);
}

// Point drag mode works in the side views by their own axes.
TEST_F(mouseEditingTest, PointDragInTheSideViews)
{
    ASSERT_TRUE(is3DAvailable(testProject()));
    entityPrimary *e = addShape("e", {{0, 0, 0}, {20, 10, 5}});
    struct sideCase {
        int view;
        int dh, dv;
        double x, y, z; // where the point ends
    };
    double x = 20, y = 10, z = 5;
    for (const sideCase &c : {sideCase{VIEW_RIGHT, 4, 8, 20, 11, 7}, sideCase{VIEW_FRONT, -8, 4, 18, 11, 8}}) {
        SCOPED_TRACE(c.view);
        DrawCanvasBase *view = showView(c.view);
        ASSERT_NE(view, nullptr);
        selectOnly(e);
        windowCreation().pointDragMode = true;
        const viewPx point = pixelOf(view, x, y, z);
        hover(view, point);
        ASSERT_EQ(view->EditMode(), EDIT_MODE_DRAG_DOTS);
        ASSERT_EQ(view->DragIndex(), 1);
        const viewPx end = pressAndDrag(view, point, c.dh, c.dv);
        release(view, end);
        expectPoint(e->transformedPoints[1], c.x, c.y, c.z);
        x = c.x;
        y = c.y;
        z = c.z;
        windowCreation().pointDragMode = false;
    }
}

// ---------------------------------------------------------------------------
// The release

// After a scale or rotate drag the root group is recalculated (active groups
// rebuild their content); a pan recalculates nothing.
TEST_F(mouseEditingTest, TheReleaseAfterAnEditRecalculatesTheRootGroup)
{
    auto *counter = new countingGroup(testProject());
    testProject()->rootGroup->addChild(counter, nullptr, false, false);
    entityPrimary *r = addRectangle("r", 0, 0, 20, 10);
    selectOnly(r);
    struct releaseCase {
        const char *what;
        int place;
        int dh, dv;
        int recalculations;
    };
    const releaseCase table[] = {
        {"scale", PLACE_TOP_RIGHT, 8, 4, 1},
        {"rotate", PLACE_TOP_LEFT, 0, 5, 1},
        {"pan", PLACE_FAR_AWAY, 8, 4, 0},
    };
    for (const releaseCase &c : table) {
        SCOPED_TRACE(c.what);
        const pixelBox box = boxInView(canvas, {{windowSelection().topLeft.x, windowSelection().bottomRight.y, 0},
                                                {windowSelection().bottomRight.x, windowSelection().topLeft.y, 0}});
        const viewPx at = placeOf(box, c.place);
        hover(canvas, at);
        const viewPx end = pressAndDrag(canvas, at, c.dh, c.dv);
        counter->recalculations = 0;
        release(canvas, end);
        EXPECT_EQ(counter->recalculations, c.recalculations);
    }
    // The pan's press cleared the selection; nothing recalculated it either.
    EXPECT_TRUE(selected().empty());
}

} // namespace
