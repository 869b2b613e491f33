// View and zoom maths of the 2D canvases, without a display.

#include "canvas/canvasView.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

constexpr int TOP = 1;
constexpr int RIGHT = 2;
constexpr int FRONT = 4;

canvasViewState viewOf(int view, double zoom = 4.0, int ox = 250, int oy = 0, int oz = 250)
{
    canvasViewState s;
    s.view = view;
    s.zoom = zoom;
    s.offsetX = ox;
    s.offsetY = oy;
    s.offsetZ = oz;
    return s;
}

// The default project: 100 x 100 mm, origin (-50, 50).
const canvasArea DEFAULT_AREA{100.0, 100.0, -50.0, 50.0};

TEST(CanvasViewMaths, ZoomSnapsToOneOnlyStrictlyInsideTheBand)
{
    struct row {
        double zoom;
        double factor;
        double expected;
    };
    const row rows[] = {
        {0.87, 1.15, 1.0}, // 1.0005 snaps
        {0.87, static_cast<float>(1.15), 1.0}, // the toolbar's float factor too
        {1.0, 1.15, 1.15},
        {1.0, 0.87, 0.87},
        {0.9, 1.0, 0.9}, // exactly 0.9: no snap
        {1.1, 1.0, 1.1}, // exactly 1.1: no snap
        {0.95, 1.0, 1.0},
        {4.0, 1.15, 4.6},
    };
    for (const row &r : rows) {
        canvasViewState s = viewOf(TOP, r.zoom);
        ASSERT_TRUE(canvasZoom(s, r.factor, 500, 400));
        EXPECT_DOUBLE_EQ(s.zoom, r.expected) << r.zoom << " x " << r.factor;
    }
}

TEST(CanvasViewMaths, ZoomKeepsTheCentreAndTouchesOnlyTheViewAxes)
{
    struct row {
        int view;
        int w, h;
    };
    const row rows[] = {{TOP, 500, 400}, {RIGHT, 640, 480}, {FRONT, 333, 777}};
    for (const row &r : rows) {
        canvasViewState s = viewOf(r.view, 4.0, 120, -35, 410);
        const canvasViewState before = s;
        int *horizontal = canvasHorizontalOffset(s);
        int *vertical = canvasVerticalOffset(s);
        // The model coordinates at the window centre.
        const double cu = canvasPixelToMm(r.w / 2, s.zoom, *horizontal);
        const double cv = canvasPixelToMm(r.h / 2, s.zoom, *vertical);
        ASSERT_TRUE(canvasZoom(s, 2.5, r.w, r.h));
        EXPECT_NEAR(canvasMmToPixel(cu, s.zoom, *horizontal), r.w / 2, 1) << r.view;
        EXPECT_NEAR(canvasMmToPixel(cv, s.zoom, *vertical), r.h / 2, 1) << r.view;
        // The offset across the view stays.
        if (r.view == TOP) {
            EXPECT_EQ(s.offsetZ, before.offsetZ);
        } else if (r.view == RIGHT) {
            EXPECT_EQ(s.offsetX, before.offsetX);
        } else {
            EXPECT_EQ(s.offsetY, before.offsetY);
        }
        // Back by the reciprocal factor: within one pixel of the start.
        ASSERT_TRUE(canvasZoom(s, 1 / 2.5, r.w, r.h));
        EXPECT_DOUBLE_EQ(s.zoom, 4.0);
        EXPECT_NEAR(s.offsetX, before.offsetX, 1);
        EXPECT_NEAR(s.offsetY, before.offsetY, 1);
        EXPECT_NEAR(s.offsetZ, before.offsetZ, 1);
    }
}

TEST(CanvasViewMaths, ZoomStaysInItsRange)
{
    canvasViewState s = viewOf(TOP, CANVAS_MAX_ZOOM / 2);
    for (int i = 0; i < 100; ++i)
        canvasZoom(s, 1.15, 500, 400);
    EXPECT_EQ(s.zoom, CANVAS_MAX_ZOOM);
    for (int i = 0; i < 500; ++i)
        canvasZoom(s, 0.87, 500, 400);
    EXPECT_EQ(s.zoom, CANVAS_MIN_ZOOM);
    // Offsets never leave the pixel range however far the view went.
    EXPECT_LE(std::abs(s.offsetX), CANVAS_PIXEL_LIMIT);
    EXPECT_LE(std::abs(s.offsetY), CANVAS_PIXEL_LIMIT);
    // Nonsense factors change nothing.
    const canvasViewState before = s;
    EXPECT_FALSE(canvasZoom(s, 0.0, 500, 400));
    EXPECT_FALSE(canvasZoom(s, -2.0, 500, 400));
    EXPECT_FALSE(canvasZoom(s, std::numeric_limits<double>::quiet_NaN(), 500, 400));
    EXPECT_EQ(s.zoom, before.zoom);
    EXPECT_EQ(s.offsetX, before.offsetX);
    // The 3D view kind is not zoomed here.
    canvasViewState s3 = viewOf(8);
    EXPECT_FALSE(canvasZoom(s3, 2.0, 500, 400));
    EXPECT_EQ(s3.zoom, 4.0);
}

TEST(CanvasViewMaths, FitWorkingAreaTable)
{
    struct row {
        int view;
        int w, h;
        bool split;
        double zoom;
        int ox, oy, oz; // expected offsets; the untouched ones stay at 1000
    };
    const row rows[] = {
        // Default project, top view 500 x 400: zoom 0.975 x 4, area centred.
        {TOP, 500, 400, false, 3.9, 250, 200, 1000},
        // The top view treats the area as a square of the width's side.
        {TOP, 400, 500, false, 3.9, 200, 250, 1000},
        // Side views fit the width only, whatever the height.
        {RIGHT, 200, 1000, false, 1.95, 1000, 100, 500},
        {FRONT, 200, 1000, false, 1.95, 100, 1000, 500},
        // Split view: the vertical offset moves down by the canvas height.
        {TOP, 500, 400, true, 3.9, 250, 600, 1000},
        {RIGHT, 300, 200, true, 2.925, 1000, 150, 300},
        {FRONT, 300, 200, true, 2.925, 150, 1000, 300},
    };
    for (const row &r : rows) {
        canvasViewState s = viewOf(r.view, 4.0, 1000, 1000, 1000);
        ASSERT_TRUE(canvasFitWorkingArea(s, DEFAULT_AREA, r.w, r.h, r.split)) << r.view;
        EXPECT_DOUBLE_EQ(s.zoom, r.zoom) << r.view;
        EXPECT_EQ(s.offsetX, r.ox) << r.view << " " << r.w;
        EXPECT_EQ(s.offsetY, r.oy) << r.view << " " << r.w;
        EXPECT_EQ(s.offsetZ, r.oz) << r.view << " " << r.w;
    }
}

TEST(CanvasViewMaths, FitWorkingAreaPutsTheCentreInTheMiddle)
{
    const canvasArea area{200.0, 80.0, 10.0, 300.0};
    canvasViewState s = viewOf(TOP);
    ASSERT_TRUE(canvasFitWorkingArea(s, area, 800, 600, false));
    // The area spans x 10..210, y 100..300: its centre (110, 200).
    EXPECT_NEAR(canvasMmToPixel(110, s.zoom, s.offsetX), 400, 1);
    EXPECT_NEAR(canvasMmToPixel(200, s.zoom, s.offsetY), 300, 1);
    // Right view: y right, the area's height decides the horizontal centre,
    // z = 0 on the horizontal centre line.
    canvasViewState r = viewOf(RIGHT);
    ASSERT_TRUE(canvasFitWorkingArea(r, area, 800, 600, false));
    EXPECT_NEAR(canvasMmToPixel(300 - 40, r.zoom, r.offsetY), 400, 1);
    EXPECT_EQ(canvasMmToPixel(0, r.zoom, r.offsetZ), 300);
}

TEST(CanvasViewMaths, FitsOfNothingChangeNothing)
{
    const canvasArea empty{0.0, 0.0, -50.0, 50.0};
    const canvasArea negative{-5.0, 10.0, 0.0, 0.0};
    const canvasArea nan{std::numeric_limits<double>::quiet_NaN(), 1.0, 0.0, 0.0};
    for (const canvasArea &a : {empty, negative, nan}) {
        canvasViewState s = viewOf(TOP, 4.0, 11, 22, 33);
        EXPECT_FALSE(canvasFitWorkingArea(s, a, 500, 400, false));
        EXPECT_EQ(s.zoom, 4.0);
        EXPECT_EQ(s.offsetX, 11);
        EXPECT_EQ(s.offsetY, 22);
    }
    // A window without extent.
    canvasViewState s = viewOf(FRONT, 4.0, 11, 22, 33);
    EXPECT_FALSE(canvasFitWorkingArea(s, DEFAULT_AREA, 0, 400, false));
    EXPECT_EQ(s.zoom, 4.0);

    // Boxes: an inverted (reset) box, a point box without margin, the 3D
    // view and a zero-sized window change nothing and report so.
    const canvasBox inverted{1e9, -1e9, -1e9, -1e9, 1e9, 1e9};
    const canvasBox point{5, 5, 0, 5, 5, 0};
    for (int view : {TOP, RIGHT, FRONT}) {
        canvasViewState v = viewOf(view, 4.0, 11, 22, 33);
        EXPECT_TRUE(canvasFitBox(v, inverted, 0.0, 500, 400, false));
        EXPECT_TRUE(canvasFitBox(v, point, 0.0, 500, 400, false));
        EXPECT_TRUE(canvasFitBox(v, point, 0.0, 0, 0, false));
        EXPECT_EQ(v.zoom, 4.0);
        EXPECT_EQ(v.offsetX, 11);
        EXPECT_EQ(v.offsetY, 22);
        EXPECT_EQ(v.offsetZ, 33);
    }
    canvasViewState v3 = viewOf(8);
    EXPECT_TRUE(canvasFitBox(v3, point, 1.0, 500, 400, false));
}

TEST(CanvasViewMaths, FitBoxTable)
{
    // A box x 0..40, y 10..30, z 0..5 in a 500 x 400 window, no margin.
    const canvasBox box{0, 30, 5, 40, 10, 0};
    struct row {
        int view;
        double zoom;
        int ox, oy, oz;
    };
    const row rows[] = {
        // top: min(500/40, 400/20) = 12.5 -> 12.1875; x centre 20 -> 250,
        // offsetY = 200 + (10 - 30) * zoom
        {TOP, 0.975 * 12.5, static_cast<int>(250 - 20 * 0.975 * 12.5), static_cast<int>(200 - 20 * 0.975 * 12.5), 1000},
        // right: min(500/20, 400/5) = 25
        {RIGHT, 0.975 * 25, 1000, static_cast<int>(250 - 20 * 0.975 * 25), static_cast<int>(200 - 2.5 * 0.975 * 25)},
        // front: min(500/40, 400/5) = 12.5
        {FRONT, 0.975 * 12.5, static_cast<int>(250 - 20 * 0.975 * 12.5), 1000,
         static_cast<int>(200 - 2.5 * 0.975 * 12.5)},
    };
    for (const row &r : rows) {
        canvasViewState s = viewOf(r.view, 4.0, 1000, 1000, 1000);
        EXPECT_FALSE(canvasFitBox(s, box, 0.0, 500, 400, false));
        EXPECT_DOUBLE_EQ(s.zoom, r.zoom) << r.view;
        EXPECT_EQ(s.offsetX, r.ox) << r.view;
        EXPECT_EQ(s.offsetY, r.oy) << r.view;
        EXPECT_EQ(s.offsetZ, r.oz) << r.view;
    }
}

TEST(CanvasViewMaths, FitBoxOfAHorizontalLineFollowsTheWidth)
{
    // A line along x at y = 7: bh = 0, so the width alone decides.
    const canvasBox line{-10, 7, 0, 10, 7, 0};
    canvasViewState s = viewOf(TOP);
    EXPECT_FALSE(canvasFitBox(s, line, 0.0, 400, 300, false));
    EXPECT_DOUBLE_EQ(s.zoom, 0.975 * 400 / 20);
    // The line lies on the window's vertical centre.
    EXPECT_NEAR(canvasMmToPixel(7, s.zoom, s.offsetY), 150, 1);
    EXPECT_NEAR(canvasMmToPixel(0, s.zoom, s.offsetX), 200, 1);
    // In split view the vertical offset moves down by the height.
    canvasViewState split = viewOf(TOP);
    EXPECT_FALSE(canvasFitBox(split, line, 0.0, 400, 300, true));
    EXPECT_EQ(split.offsetY, s.offsetY + 300);
}

TEST(CanvasViewMaths, SizeChangeTruncatesTheSumNotTheStep)
{
    canvasViewState s = viewOf(TOP, 4.0, 250, 100, 77);
    canvasApplySizeChange(s, 600, 400, 601, 400);
    EXPECT_EQ(s.offsetX, 250); // trunc(250.5)
    canvasApplySizeChange(s, 601, 400, 600, 400);
    EXPECT_EQ(s.offsetX, 249); // trunc(249.5)
    canvasApplySizeChange(s, 600, 400, 600, 500);
    EXPECT_EQ(s.offsetY, 150);
    EXPECT_EQ(s.offsetZ, 77);

    canvasViewState r = viewOf(RIGHT, 4.0, 1, 2, 3);
    canvasApplySizeChange(r, 100, 100, 140, 160);
    EXPECT_EQ(r.offsetX, 1);
    EXPECT_EQ(r.offsetY, 22);
    EXPECT_EQ(r.offsetZ, 33);

    canvasViewState f = viewOf(FRONT, 4.0, 1, 2, 3);
    canvasApplySizeChange(f, 100, 100, 140, 160);
    EXPECT_EQ(f.offsetX, 21);
    EXPECT_EQ(f.offsetY, 2);
    EXPECT_EQ(f.offsetZ, 33);

    canvasViewState v3 = viewOf(8, 4.0, 1, 2, 3);
    canvasApplySizeChange(v3, 100, 100, 140, 160);
    EXPECT_EQ(v3.offsetX, 1);
    EXPECT_EQ(v3.offsetY, 2);
    EXPECT_EQ(v3.offsetZ, 3);
}

TEST(CanvasViewMaths, ConversionsTruncateTowardsZeroAndSaturate)
{
    EXPECT_EQ(canvasMmToPixel(1.9, 1.0, 0), 1);
    EXPECT_EQ(canvasMmToPixel(-1.9, 1.0, 0), -1);
    EXPECT_EQ(canvasMmToPixel(2.5, 4.0, 250), 260);
    EXPECT_EQ(canvasMmToPixel(-70.0, 4.0, 250), -30);
    EXPECT_DOUBLE_EQ(canvasPixelToMm(260, 4.0, 250), 2.5);
    EXPECT_DOUBLE_EQ(canvasPixelToMm(0, 4.0, 250), -62.5);

    // Far beyond the pixel range: saturated, never wrapped.
    EXPECT_EQ(canvasMmToPixel(1e12, CANVAS_MAX_ZOOM, 0), CANVAS_PIXEL_LIMIT);
    EXPECT_EQ(canvasMmToPixel(-1e12, CANVAS_MAX_ZOOM, 0), -CANVAS_PIXEL_LIMIT);
    EXPECT_EQ(canvasMmToPixel(std::numeric_limits<double>::infinity(), 4.0, 0), CANVAS_PIXEL_LIMIT);
    EXPECT_EQ(canvasMmToPixel(std::numeric_limits<double>::quiet_NaN(), 4.0, 0), 0);
    // Differences and flips of saturated values still fit 32 bits.
    const int64_t span = int64_t(CANVAS_PIXEL_LIMIT) - (-CANVAS_PIXEL_LIMIT);
    EXPECT_LE(span, INT_MAX);
    EXPECT_EQ(canvasClampZoom(0.0), CANVAS_MIN_ZOOM);
    EXPECT_EQ(canvasClampZoom(-1.0), CANVAS_MIN_ZOOM);
    EXPECT_EQ(canvasClampZoom(std::numeric_limits<double>::quiet_NaN()), CANVAS_MIN_ZOOM);
    EXPECT_EQ(canvasClampZoom(1e300), CANVAS_MAX_ZOOM);
    EXPECT_EQ(canvasClampZoom(3.9), 3.9);
}

TEST(CanvasViewMaths, MillimetrePixelRoundTrips)
{
    const double zooms[] = {CANVAS_MIN_ZOOM, 0.013, 0.87, 1.0, 3.9, 4.0, 7.3, 10.0, 123.456, 1000.0, CANVAS_MAX_ZOOM};
    const int offsets[] = {-123457, -1, 0, 250, 99991};
    for (double zoom : zooms) {
        for (int offset : offsets) {
            // Pixel -> mm -> pixel gives the pixel back.
            for (int p = -2000; p <= 2000; p += 7) {
                const double mm = canvasPixelToMm(p, zoom, offset);
                EXPECT_EQ(canvasMmToPixel(mm, zoom, offset), p) << zoom << " " << offset << " " << p;
            }
            // mm -> pixel -> mm is within one pixel's width.
            for (double mm = -300.0; mm <= 300.0; mm += 0.37) {
                const int p = canvasMmToPixel(mm, zoom, offset);
                if (std::abs(p) >= CANVAS_PIXEL_LIMIT)
                    continue;
                EXPECT_NEAR(canvasPixelToMm(p, zoom, offset), mm, 1.0 / zoom + 1e-9) << zoom << " " << mm;
            }
        }
    }
}

} // namespace

#include "canvas/elementPainter.h"

namespace {

TEST(CanvasClipping, SegmentsAreCutToTheRectangle)
{
    const wxRect rect(0, 0, 100, 50); // columns 0..99, rows 0..49
    struct row {
        double u1, v1, u2, v2;
        bool visible;
        double cu1, cv1, cu2, cv2;
    };
    const row rows[] = {
        {10, 10, 20, 20, true, 10, 10, 20, 20}, // inside: unchanged
        {-100, 25, 200, 25, true, 0, 25, 99, 25}, // across
        {50, -1e9, 50, 1e9, true, 50, 0, 50, 49}, // huge coordinates
        {-10, -10, -1, 60, false, 0, 0, 0, 0}, // left of it
        {120, 0, 130, 40, false, 0, 0, 0, 0}, // right of it
        {-50, 0, 0, -50, false, 0, 0, 0, 0}, // past the corner
        {-10, -5, 110, 55, true, 0, 0, 98, 49}, // slope 1/2 through a corner
        {5, 5, 5, 5, true, 5, 5, 5, 5}, // a point inside
        {5, 60, 5, 60, false, 0, 0, 0, 0}, // a point outside
    };
    for (const row &r : rows) {
        double u1 = r.u1, v1 = r.v1, u2 = r.u2, v2 = r.v2;
        ASSERT_EQ(clipSegment(rect, u1, v1, u2, v2), r.visible) << r.u1 << "," << r.v1;
        if (!r.visible)
            continue;
        EXPECT_NEAR(u1, r.cu1, 1e-6);
        EXPECT_NEAR(v1, r.cv1, 1e-6);
        EXPECT_NEAR(u2, r.cu2, 1e-6);
        EXPECT_NEAR(v2, r.cv2, 1e-6);
    }
    double a = 0, b = 0, c = 1, d = 1;
    EXPECT_FALSE(clipSegment(wxRect(), a, b, c, d));
}

} // namespace
