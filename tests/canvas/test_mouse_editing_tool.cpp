// Editing the selection with the mouse in the tool edition's main window
// (top view only, no view icons): drags on the handles. Hovering, panning
// and point dragging are written once for both editions
// (mouseEditingTables.h).

#include "mouseEditingSupport.h"
#include "mouseEditingTables.h"

#include <cmath>
#include <string>

namespace {

const mmBox RECTANGLE_BOX = {{0, 0, 0}, {20, 10, 0}};

TEST_F(mouseEditingTest, ToolEditionDragsMoveScaleAndRotate)
{
    struct toolDragCase {
        int place;
        int dh, dv, steps;  // pixels, 4 per mm
        mmBox expected;
        double angle;
    };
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
        projectSaved = true;
        gesture(canvas, placeOf(boxInView(canvas, RECTANGLE_BOX), c.place), c.dh, c.dv, c.steps);
        expectBox(r, c.expected);
        double az = 0;
        vado_matrix_get_rotation(r->matrix, nullptr, nullptr, &az);
        EXPECT_NEAR(az, c.angle, 1e-6);
        EXPECT_FALSE(projectSaved);
        mainCanvas()->SelectElement(nullptr, false);
        mainProject->rootGroup->removeChild(r, true);
    }
}

} // namespace
