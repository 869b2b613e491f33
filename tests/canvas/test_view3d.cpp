// The 3D view's maths without a display: the projection of known views,
// turning and moving sequences, zooms and fits.

#include "canvas/view3D.h"

#include "vado.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

// The default project: 100 x 100 mm, upper-left corner (-50, 50).
const canvasArea DEFAULT_AREA{100.0, 100.0, -50.0, 50.0};
// A field off the origin and not square: x 0..200, y 0..100.
const canvasArea OFF_AREA{200.0, 100.0, 0.0, 100.0};

// The same state the fit, zoom and drag tests start from. The view turns about the centre of the
// given area, so OFF_AREA shows whether a turn wrongly uses the model origin: there the two points
// differ.
view3DState initialView(const canvasArea &area)
{
    view3DState s;
    view3DInitial(s, view3DAreaCentre(area));
    return s;
}

// Starts from the default state, which has no turn, no scale and no y flip, so the matrix holds
// the one rotation and its direction can be read straight from the pixels. With (90, 0), the point
// (10, 20, 30) gets view y 30, shown at 30 * 4 = 120.
view3DState turned(double ax, double ay)
{
    view3DState s;
    const geometryPoint origin{};
    view3DRotate(s, origin, ax, ay);
    return s;
}

// The tolerance covers the matrix alone; the offsets must match exactly, because callers use this
// for operations that should leave them as they were. A tolerance of 0 demands equal entries, and
// a NaN entry fails at any tolerance.
void expectSameMatrix(const view3DState &a, const view3DState &b, double tolerance, const char *what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.matrix[i], b.matrix[i], tolerance) << what << " entry " << i;
    EXPECT_EQ(a.offsetX, b.offsetX) << what;
    EXPECT_EQ(a.offsetY, b.offsetY) << what;
}

TEST(View3DMaths, KnownViewsPutKnownPointsOnKnownPixels)
{
    struct row {
        const char *view;
        // Each row builds its own state when it runs, so no row depends on what an earlier one
        // did.
        std::function<view3DState()> make;
        double x, y, z;
        int u, v;
    };
    const auto initial = [] { return initialView(DEFAULT_AREA); };
    const auto offInitial = [] { return initialView(OFF_AREA); };
    const row rows[] = {
        // The initial view of the default area (75 degrees about x, 25 about
        // y, scaled 0.8 with y turned over), zoom 4, offsets (250, 0): the
        // working area's corners, the axes' ends and points above and below.
        {"initial", initial, -50, 50, 0, 170, -41},
        {"initial", initial, 50, 50, 0, 460, -41},
        {"initial", initial, 50, -50, 0, 329, 41},
        {"initial", initial, -50, -50, 0, 39, 41},
        {"initial", initial, -200, 0, 0, -330, 0},
        {"initial", initial, 200, 0, 0, 830, 0},
        {"initial", initial, 0, 0, 203, 178, -627},
        {"initial", initial, 0, 0, 100, 214, -309},
        {"initial", initial, 50, -50, -30, 340, 134},
        // An area off the origin turns about its own centre (100, 50, 0).
        {"off-centre", offInitial, 0, 100, 0, 345, -201},
        {"off-centre", offInitial, 200, 100, 0, 925, -201},
        {"off-centre", offInitial, 200, 0, 0, 794, -118},
        {"off-centre", offInitial, 0, 0, 0, 214, -118},
        {"off-centre", offInitial, 100, 50, 0, 570, -160},
        {"off-centre", offInitial, 100, 50, 203, 498, -787},
        // No turn: view x, y are model x, y; z does not show.
        {"identity", [] { return view3DState(); }, 10, 20, 30, 290, 80},
        // 90 degrees about x shows z upwards in view y; about y, -z in x.
        {"x 90", [] { return turned(90, 0); }, 10, 20, 30, 290, 120},
        {"y 90", [] { return turned(0, 90); }, 10, 20, 30, 130, 80},
        {"x -90", [] { return turned(-90, 0); }, 10, 20, 30, 290, -120},
    };
    for (const row &r : rows) {
        const view3DState s = r.make();
        // The expected pixels are the exact positions cut off towards zero, not rounded. The
        // default area's corner (50, -50, 0) lies at u = 329.69 and gives 329; the off-centre
        // point (0, 0, 0) lies at v = -118.59 and gives -118, where rounding or flooring would
        // give -119.
        const view3DPixel p = view3DProject(s, r.x, r.y, r.z);
        EXPECT_EQ(p.u, r.u) << r.view << " (" << r.x << ", " << r.y << ", " << r.z << ")";
        EXPECT_EQ(p.v, r.v) << r.view << " (" << r.x << ", " << r.y << ", " << r.z << ")";
    }
}

// The initial matrix turns y over, which puts a negative factor into it, and also carries two
// rotations and the shift to the area's centre. The scale read back must still be the plain
// positive number, since the zoom limits and the fit are checked against it.
TEST(View3DMaths, TheInitialViewKeepsTheMagnitudeOfItsScale)
{
    EXPECT_NEAR(view3DScale(initialView(DEFAULT_AREA)), VIEW3D_INITIAL_SCALE, 1e-12);
    EXPECT_NEAR(view3DScale(initialView(OFF_AREA)), VIEW3D_INITIAL_SCALE, 1e-12);
}

// Mouse steps of one drag in window pixels, replayed through the pointer
// conversion as the canvas does.
view3DState drag(view3DState s, const geometryPoint &centre, const std::vector<view3DPixel> &path, bool rotate,
                 int parentHeight = 600)
{
    // The path must hold at least the press position. Each later step is measured from the one
    // before, not from the press, so the turns or moves add up step by step. The state is taken by
    // value, so the caller's start stays usable for comparison.
    double previous[2];
    view3DPointerMm(s, parentHeight, path.front().u, path.front().v, previous[0], previous[1]);
    for (size_t i = 1; i < path.size(); ++i) {
        double now[2];
        view3DPointerMm(s, parentHeight, path[i].u, path[i].v, now[0], now[1]);
        view3DDrag(s, centre, previous, now, rotate);
        previous[0] = now[0];
        previous[1] = now[1];
    }
    return s;
}

TEST(View3DMaths, TurningAlongTheAxesAndBackReturnsToTheStart)
{
    // The way back must retrace the steps in reverse order, because rotations about different axes
    // do not commute; merely ending at the starting pixel would not restore the matrix. Each step
    // of 40 pixels is 10 mm at zoom 4, so 30 degrees about a single axis.
    for (const canvasArea &area : {DEFAULT_AREA, OFF_AREA}) {
        const geometryPoint centre = view3DAreaCentre(area);
        const view3DState start = initialView(area);
        // Right, up, further right, then the same way back.
        const view3DState back = drag(start, centre,
                                      {{300, 300},
                                       {340, 300},
                                       {340, 260},
                                       {380, 260},
                                       {380, 300},
                                       {420, 300},
                                       {420, 260},
                                       {420, 300},
                                       {380, 300},
                                       {380, 260},
                                       {340, 260},
                                       {340, 300},
                                       {300, 300}},
                                      true);
        expectSameMatrix(back, start, 1e-9, "there and back");
        // 480 pixels are 120 mm, 360 degrees: a full turn.
        const view3DState around = drag(start, centre, {{100, 300}, {340, 300}, {580, 300}}, true);
        expectSameMatrix(around, start, 1e-9, "full turn");
        // And the centre stays where it is shown while the view turns.
        const view3DState mid = drag(start, centre, {{300, 300}, {377, 300}, {377, 211}}, true);
        const view3DPixel before = view3DProject(start, centre.x, centre.y, centre.z);
        const view3DPixel after = view3DProject(mid, centre.x, centre.y, centre.z);
        // One pixel of slack is needed because the centre can fall exactly on a pixel boundary.
        // For OFF_AREA it is at u = 250 + 100 * 0.8 * 4 = 570, and a tiny rounding error below
        // that is cut off to 569.
        EXPECT_NEAR(after.u, before.u, 1);
        EXPECT_NEAR(after.v, before.v, 1);
    }
}

// Four pixels are one millimetre at zoom 4, so the last row's 8 pixels down are 2 mm and turn by 6
// degrees. Moving right or up gives a negative angle, left or down a positive one.
TEST(View3DMaths, DragStepsTurnByThreeDegreesPerMillimetre)
{
    const geometryPoint centre = view3DAreaCentre(DEFAULT_AREA);
    struct row {
        view3DPixel to;
        double ax, ay;
    };
    // From (300, 300): 4 pixels right turn -3 degrees about y, 4 up -3
    // about x.
    const row rows[] = {{{304, 300}, 0, -3}, {{300, 296}, -3, 0}, {{296, 300}, 0, 3}, {{300, 308}, 6, 0}};
    for (const row &r : rows) {
        const view3DState start = initialView(DEFAULT_AREA);
        const view3DState dragged = drag(start, centre, {{300, 300}, r.to}, true);
        // The reference applies the same single rotation directly, about the same centre, so only
        // the pointer conversion and the choice of axis and sign are under test. That is why the
        // tolerance can be far tighter than for a long drag.
        view3DState expected = start;
        view3DRotate(expected, centre, r.ax, r.ay);
        expectSameMatrix(dragged, expected, 1e-12, "step");
    }
}

TEST(View3DMaths, MovingFollowsThePointerAndReturns)
{
    const view3DState start = initialView(OFF_AREA);
    const geometryPoint centre = view3DAreaCentre(OFF_AREA);
    // 40 pixels right and 20 up move every point by that on the screen.
    const view3DState moved = drag(start, centre, {{200, 200}, {230, 190}, {240, 180}}, false);
    // A corner, a point above the plane and the centre must all shift alike: a move slides the
    // picture in the view plane and does not depend on depth or on the view's 0.8 scale.
    const double probes[3][3] = {{0, 100, 0}, {200, 0, 30}, {centre.x, centre.y, centre.z}};
    for (const auto &p : probes) {
        const view3DPixel a = view3DProject(start, p[0], p[1], p[2]);
        const view3DPixel b = view3DProject(moved, p[0], p[1], p[2]);
        // Both projections are cut off to whole pixels separately, so their difference may be one
        // off the true 40 or -20.
        EXPECT_NEAR(b.u - a.u, 40, 1);
        EXPECT_NEAR(b.v - a.v, -20, 1);
    }
    // Moves simply add up, so unlike turning this path need not retrace itself; it only has to end
    // where it began. It also leaves the window on both sides, with negative pixels among them.
    const view3DState back =
        drag(start, centre, {{200, 200}, {230, 190}, {1000, -400}, {-300, 900}, {201, 199}, {200, 200}}, false);
    expectSameMatrix(back, start, 1e-9, "pan round trip");
}

TEST(View3DMaths, ZoomScalesAboutTheViewOriginWithoutSnapping)
{
    // The default area is centred on the model origin, so that point is also the view origin and
    // stays put at (250, 0) when the matrix is scaled. With OFF_AREA the model origin would move.
    view3DState s = initialView(DEFAULT_AREA);
    const view3DPixel origin = view3DProject(s, 0, 0, 0);
    EXPECT_DOUBLE_EQ(view3DZoom(s, 1.15), 1.15);
    EXPECT_DOUBLE_EQ(view3DZoom(s, 0.87), 0.87);
    // The two factors multiply to 1.0005, which makes the scale 0.8004. It must stay there and not
    // be pulled back to the nearby 0.8.
    EXPECT_NEAR(view3DScale(s), 0.8 * 1.15 * 0.87, 1e-12);
    EXPECT_EQ(s.offsetX, 250);
    EXPECT_EQ(s.offsetY, 0);
    const view3DPixel after = view3DProject(s, 0, 0, 0);
    EXPECT_EQ(after.u, origin.u);
    EXPECT_EQ(after.v, origin.v);
}

TEST(View3DMaths, ZoomThatWouldBreakTheScaleDoesNothingOrStopsAtTheRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double bad : {0.0, -2.0, nan, inf, -inf}) {
        view3DState s = initialView(DEFAULT_AREA);
        const view3DState before = s;
        // A refused factor is reported as 1.0, meaning no scaling took place, and the state must
        // be left exactly as it was.
        EXPECT_DOUBLE_EQ(view3DZoom(s, bad), 1.0) << bad;
        expectSameMatrix(s, before, 0, "bad factor");
    }
    view3DState s = initialView(DEFAULT_AREA);
    // Unlimited, forty such steps would take the scale to about 0.8e-120. The step that would
    // cross the limit is shortened to land on it, and further steps stay there.
    for (int i = 0; i < 40; ++i)
        view3DZoom(s, 1e-3);
    EXPECT_NEAR(view3DScale(s), VIEW3D_MIN_SCALE, VIEW3D_MIN_SCALE * 1e-9);
    for (int i = 0; i < 40; ++i)
        view3DZoom(s, 1e3);
    EXPECT_NEAR(view3DScale(s), VIEW3D_MAX_SCALE, VIEW3D_MAX_SCALE * 1e-9);
    // Still a usable view afterwards.
    view3DZoom(s, 0.5);
    // Halving takes effect at once, so the zooming asked for beyond the limit has not been stored
    // up anywhere.
    EXPECT_NEAR(view3DScale(s), VIEW3D_MAX_SCALE / 2, VIEW3D_MAX_SCALE * 1e-9);
}

// The extent of the working area's four corners on the state.
view3DExtent areaExtent(const view3DState &s, const canvasArea &a)
{
    // The four corners are enough because the view maps the rectangle to a parallelogram, whose
    // extremes lie at its corners. The area's top is its upper edge, hence the height is
    // subtracted. The result holds for the current matrix only, so it must be taken after any turn
    // or zoom and just before the fit.
    view3DExtent e;
    for (double x : {a.left, a.left + a.width})
        for (double y : {a.top, a.top - a.height}) {
            double qx, qy;
            view3DToView(s.matrix, x, y, 0, qx, qy);
            e.widen(qx, qy);
        }
    return e;
}

TEST(View3DMaths, FitsContainTheirTargetAndFillOneDirection)
{
    struct row {
        const char *what;
        canvasArea area;
        double ax, ay; // extra turn
        double zoom; // extra zoom before the fit
        int w, h;
    };
    const row rows[] = {
        {"default", DEFAULT_AREA, 0, 0, 1, 800, 600},         {"off-centre", OFF_AREA, 0, 0, 1, 400, 300},
        {"turned", OFF_AREA, 40, -70, 1, 1000, 400},          {"zoomed in far", DEFAULT_AREA, 0, 0, 50, 300, 900},
        {"zoomed out far", OFF_AREA, 10, 10, 0.01, 640, 480}, {"from above", DEFAULT_AREA, -75, 0, 1, 500, 500},
    };
    for (const row &r : rows) {
        view3DState s = initialView(r.area);
        view3DRotate(s, view3DAreaCentre(r.area), r.ax, r.ay);
        view3DZoom(s, r.zoom);
        // Far-off offsets show that the fit sets them anew instead of adjusting the old ones. The
        // extent is unaffected, as it comes from the matrix alone.
        s.offsetX = -12345;
        s.offsetY = 6789;
        ASSERT_TRUE(view3DFit(s, areaExtent(s, r.area), r.w, r.h)) << r.what;
        // Every corner inside the window, and the extent uses 97.5 % of it
        // in one direction.
        int minU = 1 << 30, maxU = -(1 << 30), minV = 1 << 30, maxV = -(1 << 30);
        for (double x : {r.area.left, r.area.left + r.area.width})
            for (double y : {r.area.top, r.area.top - r.area.height}) {
                const view3DPixel p = view3DProject(s, x, y, 0);
                minU = std::min(minU, p.u);
                maxU = std::max(maxU, p.u);
                minV = std::min(minV, p.v);
                maxV = std::max(maxV, p.v);
            }
        EXPECT_GE(minU, 0) << r.what;
        EXPECT_LE(maxU, r.w) << r.what;
        EXPECT_GE(minV, 0) << r.what;
        EXPECT_LE(maxV, r.h) << r.what;
        const double fillU = double(maxU - minU) / r.w;
        const double fillV = double(maxV - minV) / r.h;
        // The fuller direction decides the scale, and the other may fill less. The slack covers
        // pixels cut off to whole numbers: one pixel is 0.0033 of the smallest window side, 300.
        EXPECT_NEAR(std::max(fillU, fillV), 0.975, 0.01) << r.what;
        // Centred.
        EXPECT_NEAR(minU + maxU, r.w, 3) << r.what;
        EXPECT_NEAR(minV + maxV, r.h, 3) << r.what;
    }
}

TEST(View3DMaths, AFlatExtentFitsByItsOtherSide)
{
    view3DState s = initialView(DEFAULT_AREA);
    // The extent is 40 wide and 0 high, so the height must be left out of the choice of scale
    // rather than divided by. The width gives 800 / 160 = 5, times 0.975 is 4.875, and 0.8 * 4.875
    // = 3.9.
    view3DExtent line;
    line.widen(-10, 5);
    line.widen(30, 5);
    ASSERT_TRUE(view3DFit(s, line, 800, 600));
    // 40 mm wide at zoom 4 fill 97.5 % of 800 pixels.
    const double scale = view3DScale(s);
    EXPECT_NEAR(scale, 0.8 * 800 / (40 * 4.0) * 0.975, 1e-9);
}

TEST(View3DMaths, FitsToExtentsWithoutSizeChangeNothing)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct row {
        const char *what;
        double minX, minY, maxX, maxY;
        int w, h;
    };
    // Each row makes one input unusable. "huge" has finite bounds, but its width of 2e308
    // overflows to infinity, so checking the bounds alone would let it through.
    const row rows[] = {
        {"empty", 1e9, 1e9, -1e9, -1e9, 800, 600}, {"single point", 3, 4, 3, 4, 800, 600},
        {"turned over", 5, 5, 1, 1, 800, 600},     {"NaN", nan, 0, 10, 10, 800, 600},
        {"infinite", -inf, 0, inf, 10, 800, 600},  {"huge", -1e308, -1e308, 1e308, 1e308, 800, 600},
        {"no window", 0, 0, 10, 10, 0, 600},       {"negative window", 0, 0, 10, 10, 800, -5},
    };
    for (const row &r : rows) {
        view3DState s = initialView(DEFAULT_AREA);
        const view3DState before = s;
        view3DExtent e;
        // The fields are set directly because widening by points does not give a minimum above its
        // maximum, as two of the rows need.
        e.minX = r.minX;
        e.minY = r.minY;
        e.maxX = r.maxX;
        e.maxY = r.maxY;
        EXPECT_FALSE(view3DFit(s, e, r.w, r.h)) << r.what;
        expectSameMatrix(s, before, 0, r.what);
    }
}

TEST(View3DMaths, ATinyExtentZoomsInAsFarAsTheRangeAllowsAndStaysCentred)
{
    view3DState s = initialView(DEFAULT_AREA);
    view3DExtent e;
    e.widen(10, 10);
    // The sides are tiny but not zero, so this counts as an extent and not as the single point
    // that a fit refuses.
    e.widen(10 + 1e-12, 10 + 1e-12);
    ASSERT_TRUE(view3DFit(s, e, 800, 600));
    EXPECT_NEAR(view3DScale(s), VIEW3D_MAX_SCALE, VIEW3D_MAX_SCALE * 1e-9);
    // The extent's centre, scaled with the view, lands mid-window.
    const double f = VIEW3D_MAX_SCALE / 0.8;
    EXPECT_NEAR(10 * f * s.zoom + s.offsetX, 400, 1);
    EXPECT_NEAR(10 * f * s.zoom + s.offsetY, 300, 1);
}

} // namespace
