#pragma once

// Which model axes each 2D view shows, written once. Every 2D view looks
// along one model axis and shows the other two: its horizontal pixel axis
// grows to the right with one model axis, its vertical pixel axis upwards
// with another. Conversions, pans, fits, hit tests, handles and drag steps
// read this table instead of switching on the view kind.
//
// Headless: no window code.

// View kinds of a canvas and view modes of the switcher share one code
// space; VIEW_SPLIT is a switcher mode only.
enum : int {
    VIEW_TOP = 1, // x right, y up
    VIEW_RIGHT = 2, // y right, z up
    VIEW_FRONT = 4, // x right, z up
    VIEW_3D = 8,
    VIEW_SPLIT = 15 // all four views in a 2 x 2 grid
};

// Model axes as indices (x, y, z of a point, offsetX/Y/Z of a view).
enum : int { AXIS_X = 0, AXIS_Y = 1, AXIS_Z = 2 };

struct viewAxes {
    int view;
    int horizontal; // model axis that grows to the right on screen
    int vertical; // model axis that grows upwards on screen
    int depth; // the axis the view looks along
    // +1 when horizontal x vertical = +depth (the depth axis points at the
    // viewer), -1 when it points away. A rotation by turnSign x a about the
    // depth axis turns the picture the same way on screen in every view.
    int turnSign;
    // Which handle wins where two overlap on a tiny box; the order differs
    // per view and users know it.
    bool topRightCornerFirst; // free-scale corners: top right before bottom left
    bool rightSideFirst; // resize: right side before bottom side
    bool topSlantFirst; // slant: top side before left side
};

// The table itself. The handle order flags: the front view tests the
// top-right corner and the top slant first, the top view its right side.
inline constexpr viewAxes VIEW_AXES[] = {
    // view     horizontal vertical depth  turn corner side   slant
    {VIEW_TOP, AXIS_X, AXIS_Y, AXIS_Z, +1, false, true, false},
    {VIEW_RIGHT, AXIS_Y, AXIS_Z, AXIS_X, +1, false, false, false},
    {VIEW_FRONT, AXIS_X, AXIS_Z, AXIS_Y, -1, true, false, true},
};

// The view's axes; null for a kind that is not a 2D view (3D, split, 0).
inline const viewAxes *viewAxesOf(int view)
{
    for (const viewAxes &axes : VIEW_AXES)
        if (axes.view == view)
            return &axes;
    return nullptr;
}

// Whether the view kind is one of the three 2D views.
inline bool canvasIs2DView(int view)
{
    return viewAxesOf(view) != nullptr;
}

// The hit-test axis mask of the axes a view shows (bit 0 x, bit 1 y, bit 2
// z): top 3, right 6, front 5; 0 for any other view kind.
int viewAxisMask(int view);

// The 2D view that looks along that axis (x: right view, y: front view,
// z: top view); 0 for anything else.
int viewAlongAxis(int axis);
