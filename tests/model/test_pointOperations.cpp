/*
 * Checks the point array operations: reordering strokes by a score of their start points, deleting
 * selected points and stacking shifted copies of an outline. A stroke is a run of points closed by
 * a point with VADO_PT_JUMP or by the end of the array. The reordering is compared point by point
 * with naiveOrder, a plain full scan using the same strokeStartScore, on inputs from
 * randomStrokes. The other tests use small arrays whose results can be worked out by hand.
 */
#include "model/pointOperations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

geometryPoint pt(double x, double y, double z = 0, unsigned char flags = 0)
{
    geometryPoint p{};
    p.x = x;
    p.y = y;
    p.z = z;
    p.flags = flags;
    return p;
}

// The reference order: on every step scan every start in array order.
std::vector<geometryPoint> naiveOrder(std::vector<geometryPoint> pts, bool use3D)
{
    std::vector<geometryPoint> out;
    if (pts.empty())
        return out;
    // The corner combines the smallest x with the largest y and z of all points, so it need not be
    // a point itself: (0, 5) and (3, 9) give (0, 9).
    geometryPoint corner = pts[0];
    for (const geometryPoint &p : pts) {
        corner.x = std::min(corner.x, p.x);
        corner.y = std::max(corner.y, p.y);
        corner.z = std::max(corner.z, p.z);
    }
    std::vector<bool> used(pts.size(), false);
    geometryPoint current = corner;
    for (;;) {
        double best = 1e300;
        size_t bestIndex = 0;
        bool found = false;
        for (size_t i = 0; i < pts.size(); ++i) {
            // A stroke starts at index 0 or right after a jump point. Other points are no
            // candidates, so a stroke is not entered in the middle.
            if (!(i == 0 || (pts[i - 1].flags & VADO_PT_JUMP)) || used[i])
                continue;
            const double s = strokeStartScore(current, corner, pts[i], use3D);
            // The strict comparison keeps the earlier start when scores tie. The function under
            // test must break ties the same way or the results differ.
            if (s < best) {
                best = s;
                bestIndex = i;
                found = true;
            }
        }
        if (!found)
            break;
        // Copies the stroke in its stored direction. If the array's end closes it instead of a
        // jump bit, current stays where it was, and the next scan measures from the end of the
        // stroke taken before it.
        for (size_t i = bestIndex; i < pts.size(); ++i) {
            out.push_back(pts[i]);
            used[i] = true;
            if (pts[i].flags & VADO_PT_JUMP) {
                current = pts[i];
                break;
            }
        }
    }
    return out;
}

// Doubles can be compared exactly because reordering copies points and computes no new
// coordinates.
bool samePoints(const std::vector<geometryPoint> &a, const std::vector<geometryPoint> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z || a[i].flags != b[i].flags)
            return false;
    return true;
}

std::vector<geometryPoint> randomStrokes(std::mt19937 &rng, int strokes, double span, bool grid)
{
    std::uniform_real_distribution<double> coord(-span, span);
    std::uniform_int_distribution<int> len(1, 4), cellPick(0, 5);
    std::vector<geometryPoint> pts;
    for (int s = 0; s < strokes; ++s) {
        const int n = len(rng);
        for (int k = 0; k < n; ++k) {
            // Snapped coordinates make equal scores (ties) common.
            const double x = grid ? cellPick(rng) : coord(rng), y = grid ? cellPick(rng) : coord(rng);
            // Drawing x, y and z in separate declarations fixes the order of the draws; inside the
            // argument list of pt that order would be unspecified.
            const double z = grid ? cellPick(rng) : coord(rng) * 0.1;
            pts.push_back(pt(x, y, z, k + 1 == n ? VADO_PT_JUMP : 0));
        }
    }
    if (!pts.empty() && std::uniform_int_distribution<int>(0, 1)(rng))
        pts.back().flags = 0; // the array's end closes the last stroke too
    return pts;
}

} // namespace

TEST(OptimiseStrokeOrder, MatchesTheFullScanOnRandomInputs)
{
    // One generator runs through all rounds, so repeating a failing round means replaying the ones
    // before it from the same seed.
    std::mt19937 rng(1234);
    for (int round = 0; round < 300; ++round) {
        const bool snapped = round % 3 == 0;
        // Zero strokes are possible, which covers the empty array. From round 200 on the limit
        // rises from 40 to 600 strokes.
        const int strokes = std::uniform_int_distribution<int>(0, round < 200 ? 40 : 600)(rng);
        // Round 5 takes 1e-3, round 7 takes 1e5, and round 35 takes 1e-3 because that condition
        // comes first. Snapped rounds ignore the span.
        const double span = round % 5 == 0 ? 1e-3 : (round % 7 == 0 ? 1e5 : 100);
        std::vector<geometryPoint> pts = randomStrokes(rng, strokes, span, snapped);
        for (bool use3D : {false, true}) {
            std::vector<geometryPoint> fast;
            ASSERT_TRUE(optimiseStrokeOrder(pts.data(), static_cast<uint32_t>(pts.size()), use3D, fast));
            ASSERT_TRUE(samePoints(fast, naiveOrder(pts, use3D)))
                << "round " << round << " strokes " << strokes << " 3D " << use3D;
        }
    }
}

TEST(OptimiseStrokeOrder, StartsNearTheTopLeftCorner)
{
    // The far stroke comes first in the array; the near one is taken first.
    std::vector<geometryPoint> pts = {pt(10, 0), pt(9, 0, 0, VADO_PT_JUMP), pt(0, 10), pt(1, 10, 0, VADO_PT_JUMP)};
    std::vector<geometryPoint> out;
    // The corner is (0, 10), exactly the start of the second stroke. From that stroke's end at (1,
    // 10) the point (9, 0) is nearer than (10, 0), yet the other stroke is not reversed.
    ASSERT_TRUE(optimiseStrokeOrder(pts.data(), 4, false, out));
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].x, 0);
    EXPECT_EQ(out[2].x, 10); // strokes keep their direction
    EXPECT_EQ(out[3].x, 9);
}

TEST(OptimiseStrokeOrder, PulsesOnEveryFiftiethPass)
{
    // Every pass of the search counts, the last one that finds nothing
    // too: n strokes make n + 1 passes.
    struct Case {
        int strokes;
        int pulses;
    };
    // The expected count is (strokes + 1) / 50 in whole numbers: 48 gives 49 / 50 = 0, 49 gives 50
    // / 50 = 1 and 120 gives 121 / 50 = 2.
    for (const Case c : {Case{1, 0}, Case{48, 0}, Case{49, 1}, Case{99, 2}, Case{120, 2}, Case{149, 3}}) {
        std::vector<geometryPoint> pts;
        for (int i = 0; i < c.strokes; ++i) {
            pts.push_back(pt(i, 0));
            pts.push_back(pt(i, 1, 0, VADO_PT_JUMP));
        }
        std::vector<geometryPoint> out;
        int pulses = 0;
        ASSERT_TRUE(
            optimiseStrokeOrder(pts.data(), static_cast<uint32_t>(pts.size()), false, out, [&pulses]() { ++pulses; }));
        EXPECT_EQ(out.size(), pts.size()) << c.strokes;
        EXPECT_EQ(pulses, c.pulses) << c.strokes << " strokes";
    }
}

TEST(OptimiseStrokeOrder, KeepsStrokesWhoseStartCarriesTheWorkingMark)
{
    // Bit 1 on input is not taken as "already used": nothing is lost.
    std::vector<geometryPoint> pts = {pt(0, 0, 0, VADO_PT_JUMP), pt(5, 5, 0, VADO_PT_UNUSED),
                                      pt(6, 5, 0, VADO_PT_JUMP)};
    std::vector<geometryPoint> out;
    ASSERT_TRUE(optimiseStrokeOrder(pts.data(), 3, false, out));
    // Skipping the marked stroke would leave a single point here.
    EXPECT_EQ(out.size(), 3u);
}

TEST(OptimiseStrokeOrder, ZCountsOnlyIn3D)
{
    // Two starts differing only in z: in 2D they tie (earlier wins), in 3D
    // the one at the corner's z (the larger) wins.
    std::vector<geometryPoint> pts = {pt(0, 0, -5, VADO_PT_JUMP), pt(0, 0, 0, VADO_PT_JUMP)};
    std::vector<geometryPoint> out;
    ASSERT_TRUE(optimiseStrokeOrder(pts.data(), 2, false, out));
    EXPECT_EQ(out[0].z, -5);
    ASSERT_TRUE(optimiseStrokeOrder(pts.data(), 2, true, out));
    EXPECT_EQ(out[0].z, 0);
}

TEST(DeleteSelectedPoints, MovesEndBitsAndRemovesOnlyTheSelectedPoints)
{
    const unsigned char J = VADO_PT_JUMP, C = VADO_PT_CONTOUR_END;
    struct Case {
        const char *name;
        std::vector<unsigned char> flags;
        std::vector<bool> remove;
        std::vector<double> keptX; // x of the survivors (x = original index)
        std::vector<unsigned char> keptFlags;
    };
    // A removed point passes its jump and contour-end bits to the nearest earlier survivor of its
    // stroke, so the stroke stays closed. In the contour case points 2 and 3 go and point 1 ends
    // up with both bits.
    const std::vector<Case> cases = {
        {"inner point", {0, 0, J}, {false, true, false}, {0, 2}, {0, J}},
        {"stroke end hands jump back", {0, 0, J, 0, J}, {false, false, true, false, false}, {0, 1, 3, 4}, {0, J, 0, J}},
        {"contour end travels through removed points",
         {0, 0, 0, J | C, 0, J},
         {false, false, true, true, false, false},
         {0, 1, 4, 5},
         {0, J | C, 0, J}},
        {"the end of a stroke whose lines went stays as a dot",
         {0, 0, J, 0, J},
         {true, true, false, false, false},
         {2, 3, 4},
         {J, 0, J}},
        {"a dot and a survivor left alone both stay", {J, 0, J}, {false, true, false}, {0, 2}, {J, J}},
        {"everything", {0, J}, {true, true}, {}, {}},
        {"short mask keeps the rest", {0, 0, J}, {true}, {1, 2}, {0, J}},
    };
    for (const Case &c : cases) {
        std::vector<geometryPoint> pts;
        for (size_t i = 0; i < c.flags.size(); ++i)
            pts.push_back(pt(static_cast<double>(i), 0, 0, c.flags[i]));
        // Survivors move to the front and the new count is returned. The vector keeps its old
        // size, so entries from n on no longer count as points.
        const uint32_t n = deleteSelectedPoints(pts.data(), static_cast<uint32_t>(pts.size()), c.remove);
        ASSERT_EQ(n, c.keptX.size()) << c.name;
        for (uint32_t i = 0; i < n; ++i) {
            EXPECT_EQ(pts[i].x, c.keptX[i]) << c.name << " at " << i;
            EXPECT_EQ(pts[i].flags, c.keptFlags[i]) << c.name << " at " << i;
        }
    }
}

TEST(Extrude, CopyCountUsesACeilingAndACap)
{
    // The quotient length / distance is rounded up: 10.5 over 1 needs 11 copies. A length of zero
    // or less gives 0, while -1 reports a distance that is not positive or a count above the cap,
    // such as 1e9 / 1e-4 = 1e13. A quotient of 1e300 fits no long, so the cap has to be applied
    // before any conversion.
    struct Case {
        double distance, length;
        long expected;
    } cases[] = {
        {1, 10, 10}, {1, 10.5, 11}, {0.1, 1, 10},    {0.1, 0.3, 3},  {1, 0, 0},   {1, -3, 0},
        {0, 10, -1}, {-1, 10, -1},  {1e-4, 1e9, -1}, {1, 1e300, -1}, {1, 0.5, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(extrudeCopyCount(c.distance, c.length, EXTRUDE_MAX_COPIES), c.expected)
            << c.distance << " over " << c.length;
}

TEST(Extrude, StacksShiftedOutlinesEachEndingAContourSet)
{
    // The array has to grow during extrudePoints, so it comes from vado_geom_realloc and goes back
    // through vado_geom_release, not new and delete.
    geometryPoint *arr = vado_geom_realloc(nullptr, 2);
    ASSERT_NE(arr, nullptr);
    arr[0] = pt(0, 0);
    arr[1] = pt(1, 0, 0, VADO_PT_JUMP);
    uint32_t count = 2;
    // Length 10 at distance 1 gives 10 copies; with the original that is 11 outlines of 2 points,
    // hence 22. The last arguments, 3 and 2, shift them along z towards negative values.
    ASSERT_EQ(extrudePoints(arr, count, 1, 10, 3, 2), 0);
    ASSERT_EQ(count, 22u);
    // k = 0 is the original outline, whose last point must carry the contour end just like those
    // of the copies.
    for (uint32_t k = 0; k <= 10; ++k) {
        EXPECT_DOUBLE_EQ(arr[2 * k].z, -static_cast<double>(k));
        EXPECT_TRUE(arr[2 * k + 1].flags & VADO_PT_CONTOUR_END);
    }
    // A bad axis leaves the outline with its contour end; so does length 0.
    uint32_t one = 2;
    // The separate count of 2 presents just the original outline again, although the array now
    // holds 22 points. A refused call must leave that count unchanged.
    EXPECT_EQ(extrudePoints(arr, one, 1, 10, 4, 1), 0x1FFF);
    EXPECT_EQ(one, 2u);
    // Length 0 is no error: it asks for zero copies and returns 0, unlike the refused calls.
    EXPECT_EQ(extrudePoints(arr, one, 1, 0, 1, 1), 0);
    EXPECT_EQ(one, 2u);
    // Too many copies is refused, not attempted.
    EXPECT_EQ(extrudePoints(arr, one, 1e-4, 1e6, 1, 1), 0x1FFF);
    // 1e6 / 1e-4 would mean 1e10 copies, more than a 32-bit point count can hold.
    EXPECT_EQ(one, 2u);
    vado_geom_release(arr);
}
