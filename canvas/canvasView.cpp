#include "canvas/canvasView.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int VIEW_KIND_TOP = 1;
constexpr int VIEW_KIND_RIGHT = 2;
constexpr int VIEW_KIND_FRONT = 4;

double zoomFor(double pixels, double extent)
{
    return pixels / extent;
}

}  // namespace

double canvasPixelToMm(int pixel, double zoom, int offset)
{
    // Pixels and offsets stay within the limit, so the difference fits; a
    // zoom of 0 cannot be stored, but guard anyway.
    if (!(zoom > 0))
        return 0.0;
    return (static_cast<double>(pixel) - offset) / zoom;
}

double canvasClampZoom(double zoom)
{
    if (!(zoom >= CANVAS_MIN_ZOOM))
        return CANVAS_MIN_ZOOM;
    return std::min(zoom, CANVAS_MAX_ZOOM);
}

bool canvasIs2DView(int view)
{
    return view == VIEW_KIND_TOP || view == VIEW_KIND_RIGHT || view == VIEW_KIND_FRONT;
}

int *canvasHorizontalOffset(canvasViewState &state)
{
    switch (state.view) {
    case VIEW_KIND_TOP:
    case VIEW_KIND_FRONT:
        return &state.offsetX;
    case VIEW_KIND_RIGHT:
        return &state.offsetY;
    default:
        return nullptr;
    }
}

int *canvasVerticalOffset(canvasViewState &state)
{
    switch (state.view) {
    case VIEW_KIND_TOP:
        return &state.offsetY;
    case VIEW_KIND_RIGHT:
    case VIEW_KIND_FRONT:
        return &state.offsetZ;
    default:
        return nullptr;
    }
}

bool canvasZoom(canvasViewState &state, double factor, int w, int h)
{
    int *horizontal = canvasHorizontalOffset(state);
    int *vertical = canvasVerticalOffset(state);
    if (!horizontal || !vertical || !(factor > 0) || std::isinf(factor))
        return false;
    const double halfW = w / 2.0;
    const double halfH = h / 2.0;
    const double a = (*horizontal - halfW) / state.zoom;
    const double b = (*vertical - halfH) / state.zoom;
    double zoom = state.zoom * factor;
    if (zoom > 0.9 && zoom < 1.1)
        zoom = 1.0;
    state.zoom = canvasClampZoom(zoom);
    *horizontal = canvasTruncate(a * state.zoom + halfW);
    *vertical = canvasTruncate(b * state.zoom + halfH);
    return true;
}

bool canvasFitWorkingArea(canvasViewState &state, const canvasArea &area, int w, int h, bool split)
{
    if (!canvasIs2DView(state.view) || !(area.width > 0) || w <= 0 || h <= 0)
        return false;
    const double side = area.width;
    const double halfW = w / 2.0;
    const double halfH = h / 2.0;
    switch (state.view) {
    case VIEW_KIND_TOP:
        state.zoom = canvasClampZoom(0.975 * std::min(zoomFor(w, side), zoomFor(h, side)));
        state.offsetX = canvasTruncate(halfW - (area.left + side / 2) * state.zoom);
        state.offsetY = canvasTruncate(halfH + (side / 2 - area.top) * state.zoom);
        break;
    case VIEW_KIND_RIGHT:
        state.zoom = canvasClampZoom(0.975 * zoomFor(w, side));
        state.offsetY = canvasTruncate(halfW + (area.height / 2 - area.top) * state.zoom);
        state.offsetZ = canvasTruncate(halfH);
        break;
    case VIEW_KIND_FRONT:
        state.zoom = canvasClampZoom(0.975 * zoomFor(w, side));
        state.offsetX = canvasTruncate(halfW - (area.left + side / 2) * state.zoom);
        state.offsetZ = canvasTruncate(halfH);
        break;
    }
    if (split) {
        int *vertical = canvasVerticalOffset(state);
        *vertical = canvasTruncate(static_cast<double>(*vertical) + h);
    }
    return true;
}

bool canvasFitBox(canvasViewState &state, const canvasBox &box, double margin, int w, int h, bool split)
{
    if (!canvasIs2DView(state.view) || w <= 0 || h <= 0)
        return true;
    const double m = std::isfinite(margin) && margin > 0 ? margin : 0.0;
    const double bw = (box.brX - box.tlX) + m;
    const double bh = (box.tlY - box.brY) + m;
    const double bd = (box.tlZ - box.brZ) + m;
    if (!(bw >= 0) || !(bh >= 0) || !(bd >= 0))
        return true;
    // The two extents across the window; a zero extent leaves the other to
    // decide, and with both zero there is nothing to fit a zoom to.
    double across = 0;
    double up = 0;
    switch (state.view) {
    case VIEW_KIND_TOP:
        across = bw;
        up = bh;
        break;
    case VIEW_KIND_RIGHT:
        across = bh;
        up = bd;
        break;
    case VIEW_KIND_FRONT:
        across = bw;
        up = bd;
        break;
    }
    if (!(across > 0) && !(up > 0))
        return true;
    const double zx = across > 0 ? zoomFor(w, across) : INFINITY;
    const double zy = up > 0 ? zoomFor(h, up) : INFINITY;
    state.zoom = canvasClampZoom(0.975 * std::min(zx, zy));
    const double halfW = w / 2.0;
    const double halfH = h / 2.0;
    const double horizontalX = halfW - (box.tlX + bw / 2 + m) * state.zoom;
    const double horizontalY = halfW + (bh / 2 - box.tlY - m) * state.zoom;
    const double verticalY = halfH + (bh / 2 - box.tlY - m) * state.zoom;
    const double verticalZ = halfH + (bd / 2 - box.tlZ - m) * state.zoom;
    switch (state.view) {
    case VIEW_KIND_TOP:
        state.offsetX = canvasTruncate(horizontalX);
        state.offsetY = canvasTruncate(verticalY);
        break;
    case VIEW_KIND_RIGHT:
        state.offsetY = canvasTruncate(horizontalY);
        state.offsetZ = canvasTruncate(verticalZ);
        break;
    case VIEW_KIND_FRONT:
        state.offsetX = canvasTruncate(horizontalX);
        state.offsetZ = canvasTruncate(verticalZ);
        break;
    }
    if (split) {
        int *vertical = canvasVerticalOffset(state);
        *vertical = canvasTruncate(static_cast<double>(*vertical) + h);
    }
    return false;
}

void canvasApplySizeChange(canvasViewState &state, int oldW, int oldH, int w, int h)
{
    int *horizontal = canvasHorizontalOffset(state);
    int *vertical = canvasVerticalOffset(state);
    if (!horizontal || !vertical)
        return;
    *horizontal = canvasTruncate(*horizontal + (static_cast<double>(w) - oldW) / 2);
    *vertical = canvasTruncate(*vertical + (static_cast<double>(h) - oldH) / 2);
}
