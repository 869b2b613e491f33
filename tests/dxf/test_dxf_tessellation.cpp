// Entities turned into points: counts and positions, and no division by zero.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "dxf/dxfrArc.h"
#include "dxf/dxfrPolyline.h"
#include "dxf/dxfrPolylineWalk.h"
#include "dxf_test_util.h"

namespace {

// Slightly larger than pi / 180 in double precision: 90 degrees comes out about 4.4e-8 above pi /
// 2. Expected points use the same factor where the tolerance is tighter than that.
constexpr double degToRad = 0.017453293005625408;

// Reads a drawing holding just this entity and tessellates it. A negative segment count leaves the
// entity's own setting alone, while 0 is passed on, since tests need to see how 0 is handled.
Tess tessellateOnly(const DxfPairs &entity, int segments = -1)
{
    Parsed p(asciiDxf(entitiesSection(entity)));
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.entities().size(), 1u);
    // The ASSERT macros return without a value and cannot be used in a function that returns a
    // Tess, so an empty drawing is caught by hand before first() is called.
    if (p.entities().empty())
        return {};
    if (segments >= 0)
        p.first()->setSegmentCount(static_cast<uint16_t>(segments));
    return tessellate(*p.first());
}

void expectNear(const dxfrVec3 &a, const dxfrVec3 &b, double tolerance = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// An empty array counts as finite, so callers check the number of points separately.
bool allFinite(const dxfrVec3Array &v)
{
    for (const auto &p : v)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
    return true;
}

} // namespace

TEST(DxfTessellation, LinePointAndText)
{
    // The missing z groups read as 0. A thickness does not change the result of a LINE, which
    // stays 2, whereas TEXT and CIRCLE go from 2 to 1 when they have one.
    Tess line = tessellateOnly({{0, "LINE"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"}, {39, "2"}});
    EXPECT_EQ(line.result, 2);
    ASSERT_EQ(line.v.size(), 2u);
    EXPECT_EQ(line.v[1], (dxfrVec3{3, 4, 0}));
    EXPECT_EQ(line.thickness, 2);
    EXPECT_EQ(line.extrusion, (dxfrVec3{0, 0, 1}));

    Tess point = tessellateOnly({{0, "POINT"}, {10, "1"}, {20, "2"}, {30, "3"}});
    EXPECT_EQ(point.result, 3);
    ASSERT_EQ(point.v.size(), 1u);

    // The outline is a closed box. Its width is 0.82 × height × characters, 0.82 × 2 × 4 = 6.56,
    // so the right side is at 1 + 6.56 = 7.56 and the top at 2 + 2 = 4. The rotation of 30 degrees
    // in group 50 does not turn the box.
    Tess text = tessellateOnly({{0, "TEXT"}, {10, "1"}, {20, "2"}, {30, "5"}, {40, "2"}, {1, "ABCD"}, {50, "30"}});
    EXPECT_EQ(text.result, 2);
    ASSERT_EQ(text.v.size(), 5u);
    expectNear(text.v[1], {7.56, 2, 5});
    expectNear(text.v[2], {7.56, 4, 5});
    expectNear(text.v[3], {1, 4, 5});
    EXPECT_EQ(text.v[4], text.v[0]);
    EXPECT_EQ(tessellateOnly({{0, "TEXT"}, {40, "1"}, {1, "A"}, {39, "1"}}).result, 1);
}

TEST(DxfTessellation, KindsWithoutGeometry)
{
    // These kinds still set the extrusion and thickness they hand out, to (0, 0, 1) and 0.
    for (const char *name : {"VERTEX", "MTEXT", "INSERT"}) {
        Tess t = tessellateOnly({{0, name}});
        EXPECT_EQ(t.result, 0) << name;
        EXPECT_TRUE(t.v.empty());
        EXPECT_EQ(t.extrusion, (dxfrVec3{0, 0, 1}));
        EXPECT_EQ(t.thickness, 0);
    }
}

TEST(DxfTessellation, Circles)
{
    // With no count set, a circle has 30 segments, which makes 31 points because the first is
    // repeated exactly at the end.
    Tess c = tessellateOnly({{0, "CIRCLE"}, {10, "1"}, {20, "2"}, {30, "3"}, {40, "2"}});
    EXPECT_EQ(c.result, 2);
    ASSERT_EQ(c.v.size(), 31u);
    EXPECT_EQ(c.v.front(), c.v.back());
    expectNear(c.v[0], {3, 2, 3});
    // Point 10 of 30 lies a third of the way round, at 120 degrees. The whole turn here is the
    // rounded single-precision value, which the 1e-9 tolerance can tell from 2 pi.
    double a = 6.2831854820251465 / 30 * 10;
    expectNear(c.v[10], {1 + 2 * std::cos(a), 2 + 2 * std::sin(a), 3});

    EXPECT_EQ(tessellateOnly({{0, "CIRCLE"}, {40, "1"}}, 24).v.size(), 25u);
    EXPECT_EQ(tessellateOnly({{0, "CIRCLE"}, {40, "1"}, {39, "3"}}).result, 1);
    Tess none = tessellateOnly({{0, "CIRCLE"}, {40, "1"}}, 0);
    EXPECT_EQ(none.v.size(), 4u); // a segment count of 0 is taken as 3
}

TEST(DxfTessellation, ArcStepCounts)
{
    // k = whole turns / sweep (toward zero), N / k + 1 steps, at most N, and
    // one more point at the end angle. Sweeps of a whole turn or more, and
    // angles that are not finite, draw the closed circle from the start.
    struct Case {
        const char *name;
        // Kept as text because they go into the file as group values 50 and 51.
        const char *start, *end;
        int segments;
        // One more than the number of steps. For the quarter, 24 / 3 + 1 = 9 steps give 10 points;
        // for the 20 degree sweep, 30 / 17 + 1 = 2 steps give 3; for the short arc, 3 / 35 + 1 = 1
        // step gives 2. Just short of a turn, k = 1 asks for 31 steps, which are cut to 30.
        size_t points;
        // Set where the arc is drawn as a closed circle. In the last case each angle is finite but
        // their difference, 2e308, overflows a double to infinity.
        bool circle;
    } cases[] = {
        {"quarter: the sweep is a little more than a quarter turn, k = 3", "0", "90", 24, 10, false},
        {"half: k = 1, 25 steps cut to 24", "0", "180", 24, 25, false},
        {"across 0 degrees sweeps 20: k = 17", "350", "10", 30, 3, false},
        {"short arc: k = 35, one step", "0", "10", 3, 2, false},
        {"negative start", "-90", "90", 24, 25, false},
        {"just short of a turn", "0", "359.99", 30, 31, false},
        {"zero sweep: one step onto the end", "45", "45", 30, 2, false},
        {"an end one turn below the start sweeps nothing", "360", "0", 30, 2, false},
        {"segment count 0 taken as 3", "0", "90", 0, 3, false},
        {"full turn", "0", "360", 30, 31, true},
        {"more than a turn", "0", "370", 30, 31, true},
        {"two turns down to 0", "720", "0", 24, 25, true},
        {"angles too large to subtract", "-1e308", "1e308", 30, 31, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Tess t = tessellateOnly({{0, "ARC"}, {10, "1"}, {20, "2"}, {40, "2"}, {50, c.start}, {51, c.end}}, c.segments);
        EXPECT_EQ(t.result, 2);
        // Stops here on a wrong count, since the checks below index the points and divide by one
        // less than the count.
        ASSERT_EQ(t.v.size(), c.points);
        ASSERT_TRUE(allFinite(t.v));
        for (const auto &p : t.v)
            EXPECT_NEAR(std::hypot(p.x - 1, p.y - 2), 2, 1e-9);
        if (c.circle) {
            // Exact equality: the circle has to close on its own first point, not on one that
            // differs by rounding.
            EXPECT_EQ(t.v.front(), t.v.back());
            // Equal chords all round.
            const double chord = 4 * std::sin(M_PI / double(c.points - 1));
            // A chord of n equal steps is 2 r sin(pi / n), and with radius 2 that is 4 sin(pi /
            // n). Checking each pair catches a short or doubled last step, which the distance from
            // the centre would not show.
            for (size_t i = 1; i < t.v.size(); ++i)
                EXPECT_NEAR(std::hypot(t.v[i].x - t.v[i - 1].x, t.v[i].y - t.v[i - 1].y), chord, 1e-6);
        }
    }
}

// Calls arcPoints directly and takes the step from the number of points returned, so this test
// fixes the spacing and the end points while ArcStepCounts fixes the counts.
TEST(DxfTessellation, ArcsRunFromStartToEndInEqualSteps)
{
    struct Case {
        double start, end;
        int segments;
    } cases[] = {{0, 90, 24}, {30, 300, 36}, {350, 10, 30}, {200, 100, 12}, {10, 11, 100}, {45, 45, 30}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " to " + std::to_string(c.end));
        dxfrVec3Array v;
        ASSERT_TRUE(dxfrArc::arcPoints({0, 0, 0}, 100, c.start, c.end, c.segments, v));
        ASSERT_GE(v.size(), 2u);
        // An end below the start lies in the next turn: 350 to 10 runs to 370, a sweep of 20
        // degrees. Equal angles stay as they are, giving a step of 0 and every point in the same
        // place.
        const double end = c.end < c.start ? c.end + 360 : c.end;
        const double step = (end - c.start) / double(v.size() - 1);
        for (size_t i = 0; i < v.size(); ++i) {
            const double a = (c.start + step * double(i)) * degToRad;
            expectNear(v[i], {100 * std::cos(a), 100 * std::sin(a), 0}, 1e-6);
        }
    }
    // The whole circle starts where the arc does. Angles that are not
    // finite (the reader refuses them in files) make the circle too, from
    // a finite start or else from angle 0.
    const double nan = std::nan(""), inf = INFINITY;
    dxfrVec3Array turn;
    // 90 to 450 is a whole turn, so 4 segments give 5 points a quarter turn apart,
    // counter-clockwise from (0, 1) to (-1, 0).
    ASSERT_TRUE(dxfrArc::arcPoints({0, 0, 0}, 1, 90, 450, 4, turn));
    ASSERT_EQ(turn.size(), 5u);
    expectNear(turn[0], {0, 1, 0}, 1e-6);
    expectNear(turn[1], {-1, 0, 0}, 1e-6);
    for (double end : {nan, inf, -inf}) {
        dxfrVec3Array noEnd;
        ASSERT_TRUE(dxfrArc::arcPoints({0, 0, 0}, 1, 90, end, 4, noEnd));
        // Matches the whole turn above point for point, so a lost end angle must not disturb a
        // finite start.
        EXPECT_EQ(noEnd, turn);
    }
    for (double start : {nan, inf, -inf}) {
        dxfrVec3Array noStart;
        ASSERT_TRUE(dxfrArc::arcPoints({0, 0, 0}, 1, start, 90, 4, noStart));
        ASSERT_EQ(noStart.size(), 5u);
        // Angle 0 is exact and meets the default tolerance. The next point is a quarter of the
        // rounded whole turn, about 4.4e-8 off, and needs the wider one.
        expectNear(noStart[0], {1, 0, 0});
        expectNear(noStart[1], {0, 1, 0}, 1e-6);
        EXPECT_EQ(noStart[4], noStart[0]);
    }
    // A radius that is not finite gives nothing.
    dxfrVec3Array none;
    // Failure is reported by the return value, and the array must come back without partial
    // points.
    EXPECT_FALSE(dxfrArc::arcPoints({0, 0, 0}, nan, 0, 90, 24, none));
    EXPECT_TRUE(none.empty());
}

// A radius of 0 is accepted and does not change the counts: 31 points for the circle and 10 for
// the quarter arc, as with any other radius. They match the centre exactly because the offsets are
// 0.
TEST(DxfTessellation, ZeroRadiusGivesEveryPointAtTheCentre)
{
    Tess circle = tessellateOnly({{0, "CIRCLE"}, {10, "3"}, {20, "4"}, {40, "0"}}, 30);
    ASSERT_EQ(circle.v.size(), 31u);
    Tess arc = tessellateOnly({{0, "ARC"}, {10, "3"}, {20, "4"}, {40, "0"}, {50, "0"}, {51, "90"}}, 24);
    ASSERT_EQ(arc.v.size(), 10u);
    for (const Tess *t : {&circle, &arc})
        for (const auto &p : t->v)
            EXPECT_EQ(p, (dxfrVec3{3, 4, 0}));
}

TEST(DxfTessellation, ArcPoints)
{
    // 350 to 10 degrees at 24: k = 17, two steps of 10 degrees.
    Tess t = tessellateOnly({{0, "ARC"}, {10, "1"}, {20, "1"}, {40, "2"}, {50, "350"}, {51, "10"}}, 24);
    ASSERT_EQ(t.v.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Angles run on past 360, as 350, 360 and 370, so the arc crosses 0 degrees without
        // turning back.
        const double a = (350 + i * 10.0) * degToRad;
        expectNear(t.v[static_cast<size_t>(i)], {1 + 2 * std::cos(a), 1 + 2 * std::sin(a), 0}, 1e-6);
    }
    Tess q = tessellateOnly({{0, "ARC"}, {40, "1"}, {50, "0"}, {51, "90"}}, 24);
    // The end point is where the rounded factor puts it, with x about -4.4e-8. Expecting 0 there
    // would fail the 1e-9 tolerance.
    expectNear(q.v.back(), {std::cos(90 * degToRad), 1, 0});
}

TEST(DxfTessellation, BulgesDrawHalfCirclesBothWays)
{
    // A bulge is the tangent of a quarter of the sweep, so 1 means 4 × 45 = 180 degrees and the
    // sign gives the direction. From (0, 0) to (2, 0) that is a circle of radius 1 around (1, 0).
    for (double b : {1.0, -1.0}) {
        SCOPED_TRACE(b);
        Tess t = tessellateOnly(
            {{0, "LWPOLYLINE"}, {90, "2"}, {10, "0"}, {20, "0"}, {42, std::to_string(b)}, {10, "2"}, {20, "0"}});
        ASSERT_GT(t.v.size(), 10u);
        // Within the rounding of the single-precision degree factor.
        expectNear(t.v.front(), {0, 0, 0}, 1e-6);
        expectNear(t.v.back(), {2, 0, 0}, 1e-6);
        // Positive bulges run counter-clockwise: below the chord from (0,0) to (2,0).
        double lowest = 0, highest = 0;
        for (const auto &p : t.v) {
            lowest = std::min(lowest, p.y);
            highest = std::max(highest, p.y);
            EXPECT_NEAR(std::hypot(p.x - 1, p.y), 1, 1e-9);
        }
        // Coming within 1e-6 of the extreme takes a point at the very middle of the arc, so an
        // even number of equal steps. With 31 steps the lowest point would be at about -0.9987.
        if (b > 0)
            EXPECT_NEAR(lowest, -1, 1e-6);
        else
            EXPECT_NEAR(highest, 1, 1e-6);
        // The arc runs monotonically in x from start to end.
        for (size_t i = 1; i < t.v.size(); ++i)
            EXPECT_GE(t.v[i].x, t.v[i - 1].x - 1e-12);
    }
}

// Neither the bulge nor the distance decides alone. With radius = d (1 + b²) / (4 b), the cases
// have radii of about 250, 10 and 0.005. The same bulge gives an arc over 1 but none over 0.04,
// while the still shorter 0.01 gives one with a bulge of 1.
TEST(DxfTessellation, ShortChordsAgainstTheirRadius)
{
    struct Case {
        const char *name;
        double distance, bulge;
        bool arc;
    } cases[] = {
        {"flat bulge over 1", 1, 0.001, true},
        {"flat bulge over 0.04", 0.04, 0.001, false},
        {"half circle over 0.01", 0.01, 1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dxfrVec3Array arc;
        EXPECT_EQ(dxfrPolylineWalk::bulgeArc({0, 0, 0}, {c.distance, 0, 0}, c.bulge, arc), c.arc);
        // A refused arc leaves the array empty, so the caller has nothing to undo before it draws
        // a straight segment.
        EXPECT_EQ(arc.empty(), !c.arc);
    }
}

TEST(DxfTessellation, ClosedAndDuplicatedVertices)
{
    Tess square = tessellateOnly({{0, "LWPOLYLINE"},
                                  {90, "4"},
                                  {70, "1"},
                                  {38, "2"},
                                  {10, "0"},
                                  {20, "0"},
                                  {10, "1"},
                                  {20, "0"},
                                  {10, "1"},
                                  {20, "1"},
                                  {10, "0"},
                                  {20, "1"}});
    // Flag 1 in group 70 closes the outline, so 4 vertices give 5 points. The elevation in group
    // 38 becomes the z of the points, the closing one included.
    ASSERT_EQ(square.v.size(), 5u);
    EXPECT_EQ(square.v.back(), (dxfrVec3{0, 0, 2}));
    Tess twice = tessellateOnly(
        {{0, "LWPOLYLINE"}, {90, "3"}, {10, "0"}, {20, "0"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "0"}});
    // The second vertex repeats the first and is dropped, leaving 2 points from 3 vertices.
    EXPECT_EQ(twice.v.size(), 2u);
}

TEST(DxfTessellation, ClosingSegmentTakesTheLastBulge)
{
    // Two vertices with bulge 1 each, closed: a full circle of two halves.
    Tess t = tessellateOnly(
        {{0, "LWPOLYLINE"}, {90, "2"}, {70, "1"}, {10, "0"}, {20, "0"}, {42, "1"}, {10, "2"}, {20, "0"}, {42, "1"}});
    // More than one half circle can supply, so both segments must have been drawn as arcs.
    ASSERT_GT(t.v.size(), 40u);
    double lowest = 0, highest = 0;
    for (const auto &p : t.v) {
        EXPECT_NEAR(std::hypot(p.x - 1, p.y), 1, 1e-9);
        lowest = std::min(lowest, p.y);
        highest = std::max(highest, p.y);
    }
    // The first half runs below the chord. The closing half starts from (2, 0), so the same
    // counter-clockwise direction takes it above.
    EXPECT_NEAR(lowest, -1, 1e-6);
    EXPECT_NEAR(highest, 1, 1e-6);
    // Exact, unlike the ends of a computed arc: the outline closes on the first vertex itself.
    EXPECT_EQ(t.v.back(), (dxfrVec3{0, 0, 0}));
}

TEST(DxfTessellation, PolylineBulgesAndClosing)
{
    Parsed p(readFile(fixturePath("polylines.dxf")));
    ASSERT_TRUE(p.ok);
    auto e = p.entities();
    ASSERT_EQ(e.size(), 4u);
    // Square 2 x 2: a half circle on the first edge, a straight third edge
    // (bulge 0.0005 is below 0.001), and a half circle closing it.
    Tess outline = tessellate(*e[0]);
    EXPECT_EQ(outline.result, 2);
    EXPECT_EQ(outline.v.front(), outline.v.back());
    double lowest = 0;
    bool inward = false;
    for (const auto &q : outline.v) {
        lowest = std::min(lowest, q.y);
        // The closing edge goes from (0, 2) to (0, 0), so its half circle is centred on (0, 1)
        // with radius 1 and its middle is (1, 1). Bulging the other way it would reach x = -1,
        // which the check below refuses.
        inward = inward || (std::fabs(q.x - 1) < 1e-6 && std::fabs(q.y - 1) < 1e-6);
        EXPECT_GE(q.x, -1e-6);
    }
    EXPECT_NEAR(lowest, -1, 1e-6); // the first edge bulges out below
    EXPECT_TRUE(inward); // the closing edge, clockwise, bulges in through (1, 1)
    // Two half circles of 30 steps, the straight corner (2, 2) and the closing point;
    // the vertex (2, 0) after the first arc's end.
    EXPECT_GE(outline.v.size(), 31u + 31u + 2u);
    EXPECT_LE(outline.v.size(), 31u + 31u + 3u);

    Tess threeD = tessellate(*e[1]);
    EXPECT_EQ(threeD.result, 2);
    ASSERT_EQ(threeD.v.size(), 3u);
    // Each vertex of a 3D polyline keeps its own z.
    EXPECT_EQ(threeD.v[2], (dxfrVec3{2, 0, 2}));

    // An LWPOLYLINE keeps a 0.0005 bulge as an arc.
    Tess lw =
        tessellateOnly({{0, "LWPOLYLINE"}, {90, "2"}, {10, "0"}, {20, "0"}, {42, "0.0005"}, {10, "100"}, {20, "0"}});
    // The same bulge that a POLYLINE draws straight. Over a chord of 100 its radius is about
    // 50,000, and more than two points show that it was still drawn as an arc.
    EXPECT_GT(lw.v.size(), 2u);
}

TEST(DxfTessellation, PolygonMeshQuads)
{
    Parsed p(readFile(fixturePath("polylines.dxf")));
    ASSERT_TRUE(p.ok);
    Tess mesh = tessellate(*p.entities()[2]);
    EXPECT_EQ(mesh.result, 1);
    EXPECT_EQ(mesh.v.size(), 12u);
    ASSERT_EQ(mesh.idx.size(), 6u * 5u); // 2 x 3 quads, each ended by -1
    // With 4 vertices to a row, vertex 0 has 1 beside it and 4 and 5 in the next row. Going 0, 1,
    // 5, 4 runs round the quad; 0, 1, 4, 5 would cross it.
    const int32_t first[5] = {0, 1, 5, 4, -1};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(mesh.idx[static_cast<size_t>(i)], first[i]);

    // Builds a mesh POLYLINE with M in group 71 and N in 72. The extra groups are inserted ahead
    // of the first VERTEX so that they belong to the POLYLINE. The vertices lie along x, which is
    // enough because these tests look at counts and indices, not shape.
    auto meshOf = [](const char *flags, const char *m, const char *n, int vertices, DxfPairs extra = {}) {
        DxfPairs body{{0, "POLYLINE"}, {66, "1"}, {70, flags}, {71, m}, {72, n}};
        body.insert(body.end(), extra.begin(), extra.end());
        for (int i = 0; i < vertices; ++i) {
            body.push_back({0, "VERTEX"});
            body.push_back({10, std::to_string(i)});
            body.push_back({70, "64"});
        }
        body.push_back({0, "SEQEND"});
        return tessellateOnly(body);
    };
    // Flag 48 is 16 for a mesh plus 32 for closed in N, so each of the 2 row gaps has 4 quads
    // instead of 3. Adding 1 closes M too and makes it 3 × 4 = 12.
    Tess closedN = meshOf("48", "3", "4", 12);
    EXPECT_EQ(closedN.idx.size(), 8u * 5u);
    Tess closedBoth = meshOf("49", "3", "4", 12);
    EXPECT_EQ(closedBoth.idx.size(), 12u * 5u);
    // 4 × 4 is 16 but 12 vertices are there, exactly one row of 4 fewer, so the mesh is read as 3
    // × 4 and gives 2 × 3 quads.
    Tess oneRowShort = meshOf("16", "4", "4", 12); // M is taken as 3
    EXPECT_EQ(oneRowShort.idx.size(), 6u * 5u);
    // Only one stderr capture can be open at a time, so each is fetched before the next one
    // starts.
    testing::internal::CaptureStderr();
    // 5 × 5 = 25, and even one row fewer leaves 20, so 12 vertices cannot be made to fit and
    // nothing is drawn.
    Tess wrong = meshOf("16", "5", "5", 12);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(wrong.result, 0);
    EXPECT_TRUE(wrong.v.empty());
    // The message is matched letter for letter, so a change to its wording has to be made here as
    // well.
    EXPECT_NE(err.find("vertices and faces do no add up: 5 * 5 + 0 * 0 != 12."), std::string::npos);
    // Negative counts whose product is the vertex count add up: the vertices
    // come out, and no row or column makes a quad.
    testing::internal::CaptureStderr();
    Tess negative = meshOf("16", "-3", "-4", 12);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(negative.result, 1);
    EXPECT_EQ(negative.v.size(), 12u);
    EXPECT_TRUE(negative.idx.empty());
    testing::internal::CaptureStderr();
    Tess negativeWrong = meshOf("16", "-3", "4", 12);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("-3 * 4 + 0 * 0 != 12."), std::string::npos);
    EXPECT_EQ(negativeWrong.result, 0);
    // 2 × 2 control vertices and 3 × 3 smooth ones make the 13. Each grid gets its own quads, with
    // none joining the two.
    Tess smooth = meshOf("16", "2", "2", 13, {{73, "3"}, {74, "3"}, {75, "6"}});
    EXPECT_EQ(smooth.result, 1);
    EXPECT_EQ(smooth.idx.size(), (1u + 4u) * 5u); // control 1 quad, smooth 2 x 2 quads
    // The largest valid index is 12. The -1 that ends each face passes this check as well.
    for (int32_t i : smooth.idx)
        EXPECT_LT(i, 13);
}

TEST(DxfTessellation, PolyfaceFaces)
{
    Parsed p(readFile(fixturePath("polylines.dxf")));
    ASSERT_TRUE(p.ok);
    Tess face = tessellate(*p.entities()[3]);
    EXPECT_EQ(face.result, 1);
    EXPECT_EQ(face.v.size(), 4u);
    // Two triangles sharing the edge from 0 to 2, each ended by -1. The indices count from 0,
    // while those in face records count from 1.
    const std::vector<int32_t> expected{0, 1, 2, -1, 0, 2, 3, -1};
    EXPECT_EQ(face.idx, expected);

    // Indices outside the vertex list drop their face only.
    Tess outside = tessellateOnly({{0, "POLYLINE"}, {66, "1"},      {70, "64"},    {0, "VERTEX"}, {70, "192"},
                                   {0, "VERTEX"},   {70, "192"},    {0, "VERTEX"}, {70, "192"},   {0, "VERTEX"},
                                   {70, "128"},     {71, "1"},      {72, "2"},     {73, "9"},     {0, "VERTEX"},
                                   {70, "128"},     {71, "-32768"}, {72, "1"},     {73, "2"},     {0, "VERTEX"},
                                   {70, "128"},     {71, "3"},      {72, "-2"},    {73, "1"},     {0, "SEQEND"}});
    EXPECT_EQ(outside.result, 1);
    // Only the third face survives: 3, -2, 1 loses its sign and becomes 2, 1, 0. The first names
    // vertex 9 of 3, and the second holds -32768, whose magnitude is outside the list and does not
    // fit in a signed 16-bit number.
    EXPECT_EQ(outside.idx, (std::vector<int32_t>{2, 1, 0, -1}));

    Tess noFaces = tessellateOnly({{0, "POLYLINE"}, {66, "1"}, {70, "64"}, {0, "VERTEX"}, {70, "192"}, {0, "SEQEND"}});
    // Vertices without any face give nothing at all, and the vertices are not handed out either.
    EXPECT_EQ(noFaces.result, 0);
    EXPECT_TRUE(noFaces.v.empty());
}

TEST(DxfTessellation, EllipseAndSplineGiveNoGeometry)
{
    // The fixture's half ellipse and cubic spline, read whole, give no points.
    Parsed p(readFile(fixturePath("drawing.dxf")));
    ASSERT_TRUE(p.ok);
    // Counts the entities checked, because a loop that matched none would otherwise pass.
    int found = 0;
    for (auto *e : p.entities()) {
        if (e->kind() != dxfrKindEllipse && e->kind() != dxfrKindSpline)
            continue;
        ++found;
        Tess t = tessellate(*e);
        EXPECT_EQ(t.result, 0) << e->dxfName();
        EXPECT_TRUE(t.v.empty());
        EXPECT_TRUE(t.idx.empty());
    }
    EXPECT_EQ(found, 2);
    // An ELLIPSE hands out its extrusion and thickness; a SPLINE has none.
    Tess ellipse = tessellateOnly({{0, "ELLIPSE"}, {11, "2"}, {40, "1"}, {39, "3"}, {230, "-1"}});
    EXPECT_EQ(ellipse.result, 0);
    EXPECT_TRUE(ellipse.v.empty());
    // Only group 230 is given, so x and y keep their 0 and the direction is straight down.
    EXPECT_EQ(ellipse.extrusion, (dxfrVec3{0, 0, -1}));
    EXPECT_EQ(ellipse.thickness, 3);
    Tess spline = tessellateOnly({{0, "SPLINE"}, {73, "2"}, {10, "0"}, {30, "0"}, {10, "1"}, {30, "0"}});
    EXPECT_EQ(spline.result, 0);
    EXPECT_TRUE(spline.v.empty());
    EXPECT_EQ(spline.extrusion, (dxfrVec3{0, 0, 1}));
    EXPECT_EQ(spline.thickness, 0);
}

// CIRCLE, LINE, POINT, TEXT and LWPOLYLINE add to the arrays they are given;
// every other kind empties them first.
TEST(DxfTessellation, AppendingAndEmptyingKinds)
{
    struct Case {
        const char *name;
        DxfPairs entity;
        // True if the entity's points go after what the array already holds, false if the arrays
        // are emptied first.
        bool appends;
        size_t added; // points the entity makes by itself
    };
    const Case cases[] = {
        {"LINE", {{0, "LINE"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"}}, true, 2},
        {"POINT", {{0, "POINT"}, {10, "1"}, {20, "2"}}, true, 1},
        {"CIRCLE", {{0, "CIRCLE"}, {10, "0"}, {20, "0"}, {40, "1"}}, true, 31},
        {"TEXT", {{0, "TEXT"}, {10, "0"}, {20, "0"}, {40, "2"}, {1, "AB"}}, true, 5},
        {"LWPOLYLINE", {{0, "LWPOLYLINE"}, {90, "2"}, {10, "0"}, {20, "0"}, {10, "2"}, {20, "0"}}, true, 2},
        {"ARC", {{0, "ARC"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, "0"}, {51, "180"}}, false, 25},
        {"ELLIPSE", {{0, "ELLIPSE"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}}, false, 0},
        {"raw", {{0, "SOLID"}, {10, "0"}, {20, "0"}}, false, 0},
    };
    // A point that none of the cases produces, so finding it afterwards shows that the old
    // contents were kept.
    const dxfrVec3 marker{-7, -7, -7};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p(asciiDxf(entitiesSection(c.entity)));
        ASSERT_TRUE(p.ok);
        ASSERT_EQ(p.entities().size(), 1u);
        // The expected counts depend on this. The 180 degree ARC at 24 segments gives 25 points,
        // while the CIRCLE is set to 30 to give its 31.
        p.first()->setSegmentCount(24);
        if (p.first()->kind() == dxfrKindCircle)
            p.first()->setSegmentCount(30);
        dxfrVec3Array v{marker};
        std::vector<int32_t> idx{5, -1};
        dxfrVec3 extrusion{0, 0, 0};
        double thickness = -1;
        p.first()->tessellate(v, idx, extrusion, thickness);
        if (c.appends) {
            ASSERT_EQ(v.size(), 1 + c.added);
            EXPECT_EQ(v[0], marker);
            // These kinds add points only, so the indices already in the array must come back
            // unchanged.
            EXPECT_EQ(idx, (std::vector<int32_t>{5, -1}));
        } else {
            EXPECT_EQ(v.size(), c.added);
            // The count alone could match by chance, so the marker is looked for as well.
            EXPECT_TRUE(std::find(v.begin(), v.end(), marker) == v.end());
            EXPECT_TRUE(idx.empty());
        }
    }
}

// An appending kind whose points overflow adds nothing and leaves what the
// arrays held.
TEST(DxfTessellation, OverflowingAppendKeepsTheCallersPoints)
{
    // Text width of 1e308 × 0.82 × characters overflows to infinity.
    Parsed t(asciiDxf(entitiesSection({{0, "TEXT"}, {10, "1e308"}, {20, "0"}, {40, "1e308"}, {1, "ABCDEFGH"}})));
    ASSERT_TRUE(t.ok);
    const dxfrVec3 marker{-7, -7, -7};
    dxfrVec3Array v{marker};
    std::vector<int32_t> idx{5, -1};
    dxfrVec3 extrusion;
    double thickness = 0;
    EXPECT_EQ(t.first()->tessellate(v, idx, extrusion, thickness), dxfrEntity::tessNothing);
    // The left corners of the box are finite and only the right ones overflow, so this also shows
    // that no part of the outline stays behind.
    EXPECT_EQ(v, (dxfrVec3Array{marker}));
    EXPECT_EQ(idx, (std::vector<int32_t>{5, -1}));
}
