// Editing the selection with the mouse in the tool edition's main window
// (top view only, no view icons): the handles a hover finds, drags on them,
// and dragging grid-selected points.

#include "mouseEditingSupport.h"

#include <cmath>
#include <string>

namespace {

// Extent in mm of the rectangle `r` that every test here builds. The first two tests turn it into
// view pixels to find where each handle sits.
const mmBox RECTANGLE_BOX = {{0, 0, 0}, {20, 10, 0}};

TEST_F(mouseEditingTest, ToolEditionOffersEveryTopViewHandle)
{
    entityPrimary *r = addRectangle("r", 0, 0, 20, 10);
    entityPrimary *other = addRectangle("other", 5, 2, 15, 8);
    selectOnly(r);
    const pixelBox box = boxInView(canvas, RECTANGLE_BOX);
    // Indexed by the place constants, so the entries must stay in the same order as those
    // constants. Reordering the places without this table would check the wrong handle.
    const int expected[PLACE_COUNT] = {
        EDIT_MODE_MOVE,          EDIT_MODE_MOVE,           EDIT_MODE_NONE,           EDIT_MODE_SCALE_TOP_RIGHT,
        EDIT_MODE_SCALE_BOTTOM_LEFT, EDIT_MODE_SCALE_ASPECT, EDIT_MODE_RESIZE_BOTTOM, EDIT_MODE_RESIZE_RIGHT,
        EDIT_MODE_ROTATE_TOP_VIEW, EDIT_MODE_SLANT_X,       EDIT_MODE_SLANT_Y,        EDIT_MODE_NONE,
        EDIT_MODE_NONE};
    for (int place = 0; place < PLACE_COUNT; ++place) {
        SCOPED_TRACE(placeName(place));
        // Start from a mode that no entry in the table expects, so a hover that leaves `editMode`
        // untouched fails, even at the places that expect `EDIT_MODE_NONE`.
        canvas->editMode = EDIT_MODE_PAIR_POINT;
        canvas->cursorKind = wxCURSOR_CROSS;
        hover(canvas, placeOf(box, place));
        EXPECT_EQ(canvas->editMode, expected[place]);
        EXPECT_EQ(canvas->cursorKind, cursorOfMode(expected[place], place));
        if (const char *text = statusOfMode(expected[place])) {
            EXPECT_EQ(statusText(), text);
        }
    }

    // Two elements: no slant handle, the rest as before.
    mainCanvas()->SelectElement(other, true);
    ASSERT_EQ(windowSelection().getChildCount(), 2);
    // `other` lies within `r`, so the common box is unchanged and the pixel positions in `box`
    // still hold. With two elements selected, the top side falls back to moving.
    hover(canvas, placeOf(box, PLACE_TOP_SIDE));
    EXPECT_EQ(canvas->editMode, EDIT_MODE_MOVE);
    hover(canvas, placeOf(box, PLACE_TOP_RIGHT));
    EXPECT_EQ(canvas->editMode, EDIT_MODE_SCALE_TOP_RIGHT);
}

TEST_F(mouseEditingTest, ToolEditionDragsMoveScaleAndRotate)
{
    struct toolDragCase {
        int place;
        int dh, dv, steps;  // pixels, 4 per mm
        mmBox expected;
        double angle;
    };
    // Pixel distances divide by 4 to give mm, and positive `dv` is up: 12, -8 moves the box by 3,
    // -2. Scaling keeps the opposite corner or side in place, so 8, 4 at the top right gives 22 x
    // 11. That case runs with 1 and with 4 steps because the result must not depend on how many
    // mouse moves make up the drag.
    const toolDragCase table[] = {
        {PLACE_MOVE, 12, -8, 2, {{3, -2, 0}, {23, 8, 0}}, 0},
        {PLACE_TOP_RIGHT, 8, 4, 1, {{0, 0, 0}, {22, 11, 0}}, 0},
        {PLACE_TOP_RIGHT, 8, 4, 4, {{0, 0, 0}, {22, 11, 0}}, 0},
        {PLACE_BOTTOM_LEFT, -8, -4, 2, {{-2, -1, 0}, {20, 10, 0}}, 0},
        {PLACE_RIGHT_SIDE, 20, 0, 1, {{0, 0, 0}, {25, 10, 0}}, 0},
        // 90 degrees: the 20 x 10 box stands upright about its centre.
        {PLACE_TOP_LEFT, 0, 90, 3, {{5, -5, 0}, {15, 15, 0}}, 90},
    };
    for (const toolDragCase &c : table) {
        SCOPED_TRACE(std::string(placeName(c.place)) + ", " + std::to_string(c.steps) + " steps");
        entityPrimary *r = addRectangle("r", 0, 0, 20, 10);
        selectOnly(r);
        // Set before each gesture so that the check below proves this drag marked the project as
        // changed.
        testProject()->projectSaved = true;
        gesture(canvas, placeOf(boxInView(canvas, RECTANGLE_BOX), c.place), c.dh, c.dv, c.steps);
        expectBox(r, c.expected);
        double az = 0;
        vado_matrix_get_rotation(r->matrix, nullptr, nullptr, &az);
        EXPECT_NEAR(az, c.angle, 1e-6);
        EXPECT_FALSE(testProject()->projectSaved);
        // Deselect before removing, so the selection does not keep an element that has left the
        // project. The next case then starts from a fresh, unrotated rectangle.
        mainCanvas()->SelectElement(nullptr, false);
        testProject()->rootGroup->removeChild(r, true);
    }
}

TEST_F(mouseEditingTest, ToolEditionDragsGridSelectedPoints)
{
    entityPrimary *r = addRectangle("r", 0, 0, 20, 10);
    selectOnly(r);
    ASSERT_EQ(coordinatesGrid->GetNumberRows(), 5);
    ASSERT_EQ(coordinatesGrid->GetNumberCols(), 2);
    // Row 3 matches `transformedPoints[3]`, the corner at 0, 10, which is where the cursor is
    // placed next.
    coordinatesGrid->SelectRow(3, true);
    const viewPx point = pixelOf(canvas, 0, 10, 0);
    hover(canvas, point);
    ASSERT_EQ(canvas->editMode, EDIT_MODE_DRAG_DOTS);
    EXPECT_EQ(statusText(), "Drag single dot(s)");
    const viewPx end = pressAndDrag(canvas, point, -8, 4, 2);
    // Checked before the button is released: the grid has to follow the drag while it is under
    // way. The move of -8, 4 pixels is -2, 1 mm, taking 0, 10 to -2, 11.
    EXPECT_EQ(coordinatesGrid->GetCellValue(3, 0), "-2.000000");
    EXPECT_EQ(coordinatesGrid->GetCellValue(3, 1), "11.000000");
    release(canvas, end);
    expectPoint(r->transformedPoints[3], -2, 11, 0);
    // The neighbouring corner was not selected and must stay put.
    expectPoint(r->transformedPoints[2], 20, 10, 0);
    expectBox(r, {{-2, 0, 0}, {20, 11, 0}});
}

TEST_F(mouseEditingTest, ToolEditionPointDragModeAndPan)
{
    entityPrimary *r = addRectangle("r", 0, 0, 20, 10);
    selectOnly(r);
    clickPointDragTool(true);
    ASSERT_TRUE(pointDragMode);
    const viewPx point = pixelOf(canvas, 20, 0, 0);
    // No grid row is selected here; in point drag mode the hover itself picks the element and the
    // point index under the cursor.
    hover(canvas, point);
    ASSERT_EQ(canvas->editMode, EDIT_MODE_DRAG_DOTS);
    EXPECT_EQ(canvas->dragElement, r);
    EXPECT_EQ(canvas->dragIndex, 1);
    release(canvas, pressAndDrag(canvas, point, 4, -4));
    expectPoint(r->transformedPoints[1], 21, -1, 0);
    expectBox(r, {{0, -1, 0}, {21, 10, 0}});

    // No handle: the drag pans and the project stays as it was.
    clickPointDragTool(false);
    testProject()->projectSaved = true;
    // 200 pixels are 50 mm, well to the right of the box, which now ends at x = 21.
    const viewPx away = {point.h + 200, point.v + 200};
    hover(canvas, away);
    ASSERT_EQ(canvas->editMode, EDIT_MODE_NONE);
    release(canvas, pressAndDrag(canvas, away, -6, 10));
    // Panning adds raw pixels without the division by 4: -6 and 10 lead to 194 and 210, counted
    // from 200 on both axes.
    EXPECT_EQ(canvas->offsetX, 194);
    EXPECT_EQ(canvas->offsetY, 210);
    EXPECT_TRUE(testProject()->projectSaved);
}

} // namespace
