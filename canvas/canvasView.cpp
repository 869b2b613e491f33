/*
 * Computes zoom and offsets for the 2D canvases, working on a canvasViewState the caller passes
 * in. Most functions first ask viewAxesOf which model axes run across and up the window, then read
 * or write the offsets of those two axes; a view kind without axes is refused before anything is
 * written. The zoom is shared by both axes and goes through canvasClampZoom before it is stored,
 * so offsets are worked out from the clamped value. New offsets from zooms, fits and size changes
 * pass through canvasTruncate, while a pan saturates at the int range instead.
 */
#include "canvas/canvasView.h"

#include <algorithm>
#include <cmath>

#include <climits>
#include <cstdint>

namespace {

// The zoom at which extent millimetres fill the given pixels: 800 pixels over 200 mm give 4. The
// callers keep an extent of zero away from this division.
double zoomFor(double pixels, double extent)
{
    return pixels / extent;
}

} // namespace

double canvasPixelToMm(int pixel, double zoom, int offset)
{
    // Pixels and offsets stay within the limit, so the difference fits; a
    // zoom of 0 cannot be stored, but guard anyway.
    if (!(zoom > 0))
        return 0.0;
    // The pixel becomes a double before the subtraction, so the fraction survives the division.
    // Pixel 650 at zoom 4 with offset 250 is (650 - 250) / 4 = 100 mm.
    return (static_cast<double>(pixel) - offset) / zoom;
}

double canvasClampZoom(double zoom)
{
    // Written as a negation so that NaN, which fails every ordered comparison, ends here too;
    // std::min below would hand it on.
    if (!(zoom >= CANVAS_MIN_ZOOM))
        return CANVAS_MIN_ZOOM;
    return std::min(zoom, CANVAS_MAX_ZOOM);
}

// The pointer leads into the caller's state, so writing through it moves the view. It must not
// outlive that state.
int *canvasAxisOffset(canvasViewState &state, int axis)
{
    switch (axis) {
    case AXIS_X:
        return &state.offsetX;
    case AXIS_Y:
        return &state.offsetY;
    case AXIS_Z:
        return &state.offsetZ;
    default:
        return nullptr;
    }
}

int *canvasHorizontalOffset(canvasViewState &state)
{
    const viewAxes *axes = viewAxesOf(state.view);
    return axes ? canvasAxisOffset(state, axes->horizontal) : nullptr;
}

int *canvasVerticalOffset(canvasViewState &state)
{
    const viewAxes *axes = viewAxesOf(state.view);
    return axes ? canvasAxisOffset(state, axes->vertical) : nullptr;
}

bool canvasPointerToMm(const canvasViewState &state, int h, int v, double mm[3])
{
    const viewAxes *axes = viewAxesOf(state.view);
    if (!axes)
        return false;
    // The axis constants serve as indexes into mm, so each result lands in its own model
    // coordinate whatever the view.
    mm[axes->horizontal] = canvasPixelToMm(h, state.zoom, canvasAxisOffsetOf(state, axes->horizontal));
    mm[axes->vertical] = canvasPixelToMm(v, state.zoom, canvasAxisOffsetOf(state, axes->vertical));
    mm[axes->depth] = 0;
    return true;
}

namespace {

int addSaturated(int value, int delta)
{
    // Two ints always fit a 64-bit sum, so the range is tested before narrowing: INT_MAX plus 5
    // stays INT_MAX instead of overflowing.
    const int64_t sum = static_cast<int64_t>(value) + delta;
    if (sum > INT_MAX)
        return INT_MAX;
    if (sum < INT_MIN)
        return INT_MIN;
    return static_cast<int>(sum);
}

} // namespace

bool canvasPan(canvasViewState &state, int dh, int dv)
{
    int *horizontal = canvasHorizontalOffset(state);
    int *vertical = canvasVerticalOffset(state);
    // Both pointers are checked before either offset is written, so a refused pan leaves no
    // half-moved view.
    if (!horizontal || !vertical)
        return false;
    *horizontal = addSaturated(*horizontal, dh);
    *vertical = addSaturated(*vertical, dv);
    return true;
}

bool canvasZoom(canvasViewState &state, double factor, int w, int h)
{
    int *horizontal = canvasHorizontalOffset(state);
    int *vertical = canvasVerticalOffset(state);
    if (!horizontal || !vertical || !(factor > 0) || std::isinf(factor))
        return false;
    const double halfW = w / 2.0;
    const double halfH = h / 2.0;
    // The window centre relative to the model origin, in millimetres with the sign turned, taken
    // while state.zoom is still the old one. With offset 250, width 800 and zoom 4, a is -37.5;
    // doubling the zoom gives the offset -37.5 x 8 + 400 = 100, and the centre still shows 37.5
    // mm.
    const double a = (*horizontal - halfW) / state.zoom;
    const double b = (*vertical - halfH) / state.zoom;
    double zoom = state.zoom * factor;
    if (zoom > 0.9 && zoom < 1.1)
        zoom = 1.0;
    // The offsets below use the stored zoom, not the requested one, so the centre holds still even
    // when the snap or the clamp changed the value.
    state.zoom = canvasClampZoom(zoom);
    *horizontal = canvasTruncate(a * state.zoom + halfW);
    *vertical = canvasTruncate(b * state.zoom + halfH);
    return true;
}

// The factor 0.975 leaves a narrow border. An area of width 200, left 0 and top 200 in 800 x 600
// pixels gets the zoom 0.975 x min(4, 3) = 2.925; in the top view offsetX becomes 400 - 100 x
// 2.925 = 107.5, truncated to 107, and offsetY 300 - 100 x 2.925 = 7.5, truncated to 7.
bool canvasFitWorkingArea(canvasViewState &state, const canvasArea &area, int w, int h, bool split)
{
    const viewAxes *axes = viewAxesOf(state.view);
    if (!axes || !(area.width > 0) || w <= 0 || h <= 0)
        return false;
    const double side = area.width;
    const double halfW = w / 2.0;
    const double halfH = h / 2.0;
    // The area has no extent in z: a side view (z upwards) fits the width
    // only and centres z.
    if (axes->vertical == AXIS_Z)
        state.zoom = canvasClampZoom(0.975 * zoomFor(w, side));
    else
        state.zoom = canvasClampZoom(0.975 * std::min(zoomFor(w, side), zoomFor(h, side)));
    const auto offsetFor = [&](int axis, double half) {
        switch (axis) {
        case AXIS_X:
            return half - (area.left + side / 2) * state.zoom;
        case AXIS_Y: {
            // The top view shows the square of side width; the right view
            // centres y on the area's height.
            const double extent = axes->vertical == AXIS_Y ? side : area.height;
            return half + (extent / 2 - area.top) * state.zoom;
        }
        // The z axis: height 0 lies at the middle of the window.
        default:
            return half;
        }
    };
    *canvasAxisOffset(state, axes->horizontal) = canvasTruncate(offsetFor(axes->horizontal, halfW));
    *canvasAxisOffset(state, axes->vertical) = canvasTruncate(offsetFor(axes->vertical, halfH));
    // The shift comes after the fit and is added as a double, so canvasTruncate can saturate the
    // sum before it becomes an int.
    if (split) {
        int *vertical = canvasVerticalOffset(state);
        *vertical = canvasTruncate(static_cast<double>(*vertical) + h);
    }
    return true;
}

// The result has the opposite sense to canvasFitWorkingArea: here false means the view was fitted.
bool canvasFitBox(canvasViewState &state, const canvasBox &box, double margin, int w, int h, bool split)
{
    const viewAxes *axes = viewAxesOf(state.view);
    if (!axes || w <= 0 || h <= 0)
        return true;
    // A margin that is negative, infinite or NaN counts as none.
    const double m = std::isfinite(margin) && margin > 0 ? margin : 0.0;
    const double extent[3] = {(box.brX - box.tlX) + m, (box.tlY - box.brY) + m, (box.tlZ - box.brZ) + m};
    // The negated tests turn away NaN as well as negative extents. All three axes count, including
    // the one the view looks along.
    if (!(extent[AXIS_X] >= 0) || !(extent[AXIS_Y] >= 0) || !(extent[AXIS_Z] >= 0))
        return true;
    // The two extents across the window; a zero extent leaves the other to
    // decide, and with both zero there is nothing to fit a zoom to.
    const double across = extent[axes->horizontal];
    const double up = extent[axes->vertical];
    if (!(across > 0) && !(up > 0))
        return true;
    const double zx = across > 0 ? zoomFor(w, across) : INFINITY;
    const double zy = up > 0 ? zoomFor(h, up) : INFINITY;
    state.zoom = canvasClampZoom(0.975 * std::min(zx, zy));
    // The box's centre at the window's centre along each shown axis. The
    // box's top-left corner holds the least x but the greatest y and z.
    const auto offsetFor = [&](int axis, double half) {
        switch (axis) {
        case AXIS_X:
            return half - (box.tlX + extent[AXIS_X] / 2 + m) * state.zoom;
        case AXIS_Y:
            return half + (extent[AXIS_Y] / 2 - box.tlY - m) * state.zoom;
        default:
            return half + (extent[AXIS_Z] / 2 - box.tlZ - m) * state.zoom;
        }
    };
    *canvasAxisOffset(state, axes->horizontal) = canvasTruncate(offsetFor(axes->horizontal, w / 2.0));
    *canvasAxisOffset(state, axes->vertical) = canvasTruncate(offsetFor(axes->vertical, h / 2.0));
    if (split) {
        int *vertical = canvasVerticalOffset(state);
        *vertical = canvasTruncate(static_cast<double>(*vertical) + h);
    }
    return false;
}

// Half the change on each axis keeps what was at the middle of the window there, to within a
// pixel, with the zoom unchanged. Growing from 800 to 901 pixels wide moves an offset of 250 to
// 300.5, stored as 300.
void canvasApplySizeChange(canvasViewState &state, int oldW, int oldH, int w, int h)
{
    int *horizontal = canvasHorizontalOffset(state);
    int *vertical = canvasVerticalOffset(state);
    if (!horizontal || !vertical)
        return;
    *horizontal = canvasTruncate(*horizontal + (static_cast<double>(w) - oldW) / 2);
    *vertical = canvasTruncate(*vertical + (static_cast<double>(h) - oldH) / 2);
}
