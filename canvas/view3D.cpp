/*
 * Keeps a 3D view as a matrix plus pixel offsets and changes it in place. Turning, moving and
 * zooming are applied on the view side of the matrix, after what it already holds, so they act in
 * screen directions whatever the current rotation. Mouse steps go through view3DDrag to a turn or
 * a move; fitting computes a factor, zooms by it and then sets the offsets.
 */
#include "canvas/view3D.h"

#include "vado.h"

#include <algorithm>
#include <cmath>

namespace {

// The fit leaves this share of the window free around the extent.
constexpr double FIT_MARGIN = 0.975;

bool isFiniteValue(double v)
{
    return std::isfinite(v);
}

} // namespace

geometryPoint view3DAreaCentre(const canvasArea &area)
{
    geometryPoint centre{};
    // The area's y points up and top is its upper edge, so half the height is subtracted: top 100
    // and height 60 give y = 70.
    centre.x = area.left + area.width / 2;
    centre.y = area.top - area.height / 2;
    centre.z = 0;
    return centre;
}

void view3DInitial(view3DState &state, const geometryPoint &centre)
{
    vado_matrix_unify(state.matrix);
    // Must precede the scaling: the centre is in model coordinates, which equal view coordinates
    // only while the matrix is the identity.
    vado_matrix_rotate(state.matrix, &centre, VIEW3D_INITIAL_ANGLE_X, VIEW3D_INITIAL_ANGLE_Y, 0);
    vado_matrix_scale(state.matrix, VIEW3D_INITIAL_SCALE, -VIEW3D_INITIAL_SCALE, VIEW3D_INITIAL_SCALE);
}

view3DPixel view3DProject(const view3DState &state, double x, double y, double z)
{
    double qx, qy;
    view3DToView(state.matrix, x, y, z, qx, qy);
    return view3DViewToPixel(state, qx, qy);
}

double view3DScale(const view3DState &state)
{
    // The first column's length; the mirrored y does not alter it, as the sign vanishes in the
    // square. The initial view gives 0.8.
    const double *m = state.matrix;
    // Rotations and uniform scaling only: every column has the same length.
    return std::sqrt(m[0] * m[0] + m[4] * m[4] + m[8] * m[8]);
}

void view3DRotate(view3DState &state, const geometryPoint &centre, double ax, double ay)
{
    if (!isFiniteValue(ax) || !isFiniteValue(ay))
        return;
    // The rotation acts on the view side, so it turns about the view point
    // where the centre is shown now (after earlier scaling and moving),
    // not about the centre's model coordinates.
    geometryPoint shown{};
    vado_matrix_multiply_point(state.matrix, &centre, &shown);
    vado_matrix_rotate(state.matrix, &shown, ax, ay, 0);
}

void view3DPan(view3DState &state, double dx, double dy)
{
    if (!isFiniteValue(dx) || !isFiniteValue(dy))
        return;
    vado_matrix_translate(state.matrix, dx, dy, 0);
}

double view3DZoom(view3DState &state, double factor)
{
    if (!(factor > 0) || !isFiniteValue(factor))
        return 1.0;
    const double scale = view3DScale(state);
    if (!(scale > 0) || !isFiniteValue(scale))
        return 1.0;
    // The resulting scale is limited, not the factor: at scale 20000 a factor of 2 stops at 25000,
    // and 1.25 is applied and returned.
    const double target = std::clamp(scale * factor, VIEW3D_MIN_SCALE, VIEW3D_MAX_SCALE);
    const double applied = target / scale;
    vado_matrix_scale(state.matrix, applied, applied, applied);
    return applied;
}

void view3DPointerMm(const view3DState &state, int parentHeight, int ex, int ey, double &x, double &y)
{
    x = canvasPixelToMm(ex, state.zoom, state.offsetX);
    y = canvasPixelToMm(parentHeight - ey, state.zoom, state.offsetY);
}

void view3DDrag(view3DState &state, const geometryPoint &centre, const double previous[2], const double now[2],
                bool rotate)
{
    // Pointer y counts upwards but view y downwards, hence the reversed difference when moving.
    // Turning by a pointer move of 10 mm to the right gives ay = -30 degrees.
    if (rotate)
        view3DRotate(state, centre, VIEW3D_DEGREES_PER_MM * (previous[1] - now[1]),
                     VIEW3D_DEGREES_PER_MM * (previous[0] - now[0]));
    else
        view3DPan(state, now[0] - previous[0], previous[1] - now[1]);
}

bool view3DFitFactor(const view3DState &state, const view3DExtent &extent, int w, int h, double &factor)
{
    if (w <= 0 || h <= 0 || extent.empty() || !(state.zoom > 0))
        return false;
    if (!isFiniteValue(extent.minX) || !isFiniteValue(extent.maxX) || !isFiniteValue(extent.minY) ||
        !isFiniteValue(extent.maxY))
        return false;
    const double bw = extent.maxX - extent.minX;
    const double bh = extent.maxY - extent.minY;
    if (!isFiniteValue(bw) || !isFiniteValue(bh) || (bw <= 0 && bh <= 0))
        return false;
    // An extent without width (or height) fits by its other side alone.
    const double fx = bw > 0 ? w / (bw * state.zoom) : HUGE_VAL;
    const double fy = bh > 0 ? h / (bh * state.zoom) : HUGE_VAL;
    // For a 100 x 100 extent, zoom 4 and an 800 x 600 window, fx is 2 and fy 1.5, so the factor is
    // 1.4625.
    factor = std::min(fx, fy) * FIT_MARGIN;
    return factor > 0 && isFiniteValue(factor);
}

bool view3DFit(view3DState &state, const view3DExtent &extent, int w, int h)
{
    double factor = 0;
    if (!view3DFitFactor(state, extent, w, h, factor))
        return false;
    const double scale = view3DScale(state);
    if (!(scale > 0) || !isFiniteValue(scale))
        return false;
    const double applied = view3DZoom(state, factor);
    const double bw = extent.maxX - extent.minX;
    const double bh = extent.maxY - extent.minY;
    // The extent was measured before the zoom, so its centre is multiplied by the factor really
    // applied, which may have been limited. Measure the extent again before another fit.
    state.offsetX = canvasTruncate(w / 2.0 - (extent.minX + bw / 2) * state.zoom * applied);
    state.offsetY = canvasTruncate(h / 2.0 - (extent.maxY - bh / 2) * state.zoom * applied);
    return true;
}
