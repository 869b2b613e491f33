#pragma once

// The view maths of the 2D canvases, free of windows so that it can be
// tested headless: millimetre/pixel conversions, zoom about the window
// centre, fits to the working area and to a box, and the reaction to a size
// change. DrawCanvasBase keeps the fields and calls these.
//
// A view pixel is trunc(mm x zoom + offset). Every result is kept within
// +-CANVAS_PIXEL_LIMIT, so that differences and window flips of two pixel
// values never overflow 32 bits, and the zoom stays within
// [CANVAS_MIN_ZOOM, CANVAS_MAX_ZOOM].

#include "canvas/viewAxes.h"

#include <cstdint>

// Pixels per millimetre: 1 pixel for a metre up to 10 pixels for the
// geometry resolution of 0.0001 mm.
constexpr double CANVAS_MIN_ZOOM = 0.001;
constexpr double CANVAS_MAX_ZOOM = 100000.0;
constexpr int CANVAS_PIXEL_LIMIT = 1 << 29;

// What the view maths reads and writes of a canvas.
struct canvasViewState {
    double zoom = 4.0;
    int offsetX = 250;
    int offsetY = 0;
    int offsetZ = 250;
    int view = VIEW_TOP; // VIEW_TOP, VIEW_RIGHT, VIEW_FRONT (others: no 2D view)
};

// trunc(value) towards zero, saturated to +-CANVAS_PIXEL_LIMIT; NaN gives 0.
// A value within 1e-6 of a whole number counts as that number, so that
// floating-point error never moves a result to the next pixel (a pixel
// turned into millimetres and back lands on itself).
inline int canvasTruncate(double value)
{
    constexpr double epsilon = 1e-6;
    if (!(value > -CANVAS_PIXEL_LIMIT))
        return value != value ? 0 : -CANVAS_PIXEL_LIMIT;
    if (value >= CANVAS_PIXEL_LIMIT)
        return CANVAS_PIXEL_LIMIT;
    const int whole = static_cast<int>(value);
    const double fraction = value - whole;
    if (fraction >= 1 - epsilon)
        return whole + 1;
    if (fraction <= -(1 - epsilon))
        return whole - 1;
    return whole;
}
// trunc(mm x zoom + offset), saturated.
inline int canvasMmToPixel(double mm, double zoom, int offset)
{
    return canvasTruncate(mm * zoom + offset);
}
// (pixel - offset) / zoom.
double canvasPixelToMm(int pixel, double zoom, int offset);
// The zoom kept within its range (NaN and non-positive values give the
// minimum).
double canvasClampZoom(double zoom);

// The offset of a model axis (AXIS_X, AXIS_Y, AXIS_Z); null for others.
int *canvasAxisOffset(canvasViewState &state, int axis);
inline int canvasAxisOffsetOf(const canvasViewState &state, int axis)
{
    return axis == AXIS_X ? state.offsetX : axis == AXIS_Y ? state.offsetY : axis == AXIS_Z ? state.offsetZ : 0;
}
// The offsets of the view's horizontal and vertical window axes: top view
// offsetX / offsetY, right view offsetY / offsetZ, front view offsetX /
// offsetZ. Null for other view kinds.
int *canvasHorizontalOffset(canvasViewState &state);
int *canvasVerticalOffset(canvasViewState &state);
// The view pixel of a model coordinate along an axis of the view.
inline int canvasAxisPixel(const canvasViewState &state, int axis, double mm)
{
    return canvasMmToPixel(mm, state.zoom, canvasAxisOffsetOf(state, axis));
}

// The model point under the view pixel (h right, v up) of a 2D view: the
// view's two axes from the pixel, the axis it looks along 0. False, and mm
// left alone, for other view kinds.
bool canvasPointerToMm(const canvasViewState &state, int h, int v, double mm[3]);

// A pan: the view follows the pointer by (dh, dv) pixels, the offsets of
// its two window axes saturating at the int range. False for view kinds
// that are not 2D (nothing changes).
bool canvasPan(canvasViewState &state, int dh, int dv);

// Scales about the view pixel (w/2, h/2) of the two window axes; a zoom
// strictly between 0.9 and 1.1 afterwards snaps to exactly 1.0. Other view
// kinds are left alone. False when nothing could change (not a 2D view).
bool canvasZoom(canvasViewState &state, double factor, int w, int h);

// The working area in millimetres: the top view covers x from left to
// left + width and y from top - width to top (a square of side width), the
// right view's horizontal centre uses height.
struct canvasArea {
    double width;
    double height;
    double left;
    double top;
};
// Fits the area into a window of w x h pixels (the side views fit the
// width only); with split the vertical offset moves down by h. False, and
// nothing changed, for an area or window without extent or a view that is
// not 2D.
bool canvasFitWorkingArea(canvasViewState &state, const canvasArea &area, int w, int h, bool split);

// A box in the bounding-box convention: topLeft = (min x, max y, max z),
// bottomRight = (max x, min y, min z).
struct canvasBox {
    double tlX, tlY, tlZ;
    double brX, brY, brZ;
};
// Fits the box grown by margin (mm) into w x h pixels. Returns true when it changed nothing: a negative extent (a box
// without geometry), a view that is not 2D, a window without extent, or an extent of zero along both of the view's axes
// (nothing to fit a zoom to).
bool canvasFitBox(canvasViewState &state, const canvasBox &box, double margin, int w, int h, bool split);

// The parent's client size changed from (oldW, oldH) to (w, h): the two
// offsets of the view's window axes move by half the change (the sum
// truncated, not the step).
void canvasApplySizeChange(canvasViewState &state, int oldW, int oldH, int w, int h);
