#pragma once

// The view maths of the 3D canvas, free of windows so that it can be tested
// headless: the parallel projection of model millimetres through the view
// matrix onto pixels, the initial view of a working area, turning and
// moving with the mouse, zooming and fitting an extent into a window.
//
// The view matrix (row-major 4 x 4, the libvado layout) maps model
// millimetres to view millimetres; a view point (qx, qy) becomes the pixel
// (trunc(qx x zoom + offsetX), trunc(qy x zoom + offsetY)) on the device
// context without a vertical flip, so the matrix itself turns the model's
// upward y into the screen's downward one. qz is not used.
//
// The view's scale (view millimetres per model millimetre) is kept within
// [VIEW3D_MIN_SCALE, VIEW3D_MAX_SCALE], so that no sequence of zooms and
// fits can collapse the matrix or blow it up: a zoom or fit beyond the
// range stops at its edge, and one by a factor that is not a positive
// finite number does nothing.

#include "canvas/canvasView.h"

struct geometryPoint;

// View millimetres per model millimetre.
constexpr double VIEW3D_MIN_SCALE = 1e-4;
constexpr double VIEW3D_MAX_SCALE = 2.5e4;

// The angles of the initial view (degrees about x and y) and its scale.
constexpr double VIEW3D_INITIAL_ANGLE_X = 75.0;
constexpr double VIEW3D_INITIAL_ANGLE_Y = 25.0;
constexpr double VIEW3D_INITIAL_SCALE = 0.8;

// Degrees the view turns per millimetre of pointer movement (the pointer is
// measured at the fixed zoom, 4 pixels per millimetre).
constexpr double VIEW3D_DEGREES_PER_MM = 3.0;

// The smallest and largest view coordinates of what was drawn for an
// element. Empty: minima 1e9, maxima -1e9.
struct view3DExtent {
    double minX = 1e9;
    double minY = 1e9;
    double maxX = -1e9;
    double maxY = -1e9;

    void widen(double x, double y)
    {
        if (x < minX)
            minX = x;
        if (x > maxX)
            maxX = x;
        if (y < minY)
            minY = y;
        if (y > maxY)
            maxY = y;
    }
    void widen(const view3DExtent &other)
    {
        if (other.minX < minX)
            minX = other.minX;
        if (other.maxX > maxX)
            maxX = other.maxX;
        if (other.minY < minY)
            minY = other.minY;
        if (other.maxY > maxY)
            maxY = other.maxY;
    }
    bool empty() const { return !(minX <= maxX) || !(minY <= maxY); }
};

// What the 3D view maths reads and writes of a canvas.
struct view3DState {
    double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double zoom = 4.0; // pixels per view millimetre; the 3D view keeps 4
    int offsetX = 250;
    int offsetY = 0;
};

// A pixel of the device context.
struct view3DPixel {
    int u;
    int v;
};

// The centre of the working area at z = 0, in model millimetres.
geometryPoint view3DAreaCentre(const canvasArea &area);

// The initial view: the identity turned by 75 degrees about x and 25 about
// y around the centre, then scaled by (0.8, -0.8, 0.8). Zoom and offsets
// are left as they are.
void view3DInitial(view3DState &state, const geometryPoint &centre);

// The view millimetres of a model point (x and y; z is not used).
inline void view3DToView(const double *m, double x, double y, double z, double &qx, double &qy)
{
    qx = m[0] * x + m[1] * y + m[2] * z + m[3];
    qy = m[4] * x + m[5] * y + m[6] * z + m[7];
}

// The pixel of a view point on the state's zoom and offsets (saturated like
// the 2D views' pixels; NaN gives 0).
inline view3DPixel view3DViewToPixel(const view3DState &state, double qx, double qy)
{
    return {canvasMmToPixel(qx, state.zoom, state.offsetX), canvasMmToPixel(qy, state.zoom, state.offsetY)};
}

// The pixel of a model point.
view3DPixel view3DProject(const view3DState &state, double x, double y, double z);

// The scale of the view (view millimetres per model millimetre).
double view3DScale(const view3DState &state);

// Turns the view by ax degrees about the x axis and ay about the y axis
// (libvado's sense and order) around the place where the model point
// centre is shown, which therefore stays where it is on the screen.
void view3DRotate(view3DState &state, const geometryPoint &centre, double ax, double ay);

// Moves the view by (dx, dy) view millimetres.
void view3DPan(view3DState &state, double dx, double dy);

// Scales every view coordinate by factor about the view origin, kept within
// the scale range. Returns the factor applied (1 when factor is not a
// positive finite number, and nothing changed).
double view3DZoom(view3DState &state, double factor);

// The pointer position of a window pixel in millimetres, with the window's
// vertical coordinate counted upwards from parentHeight.
void view3DPointerMm(const view3DState &state, int parentHeight, int ex, int ey, double &x, double &y);

// One mouse step from the previous pointer position to the new one (both
// from view3DPointerMm): rotate turns the view by 3 degrees per millimetre
// (a vertical move about x, a horizontal one about y), otherwise the view
// follows the pointer.
void view3DDrag(view3DState &state, const geometryPoint &centre, const double previous[2], const double now[2],
                bool rotate);

// The factor that fits the extent into a window of w x h pixels with a
// margin of 2.5 per cent: min(w / (bw x zoom), h / (bh x zoom)) x 0.975.
// False when there is no usable factor: an empty or non-finite extent, one
// without width and height, or a window without extent.
bool view3DFitFactor(const view3DState &state, const view3DExtent &extent, int w, int h, double &factor);

// Fits the extent (view millimetres of the current matrix) into a window of
// w x h pixels: scales the view by the fit factor (within the scale range)
// and moves the offsets so that the extent's centre lands in the middle.
// False, and nothing changed, when view3DFitFactor finds no factor.
bool view3DFit(view3DState &state, const view3DExtent &extent, int w, int h);
