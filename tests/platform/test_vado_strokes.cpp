#include <gtest/gtest.h>

#include "vado_test_util.h"

#include <cmath>

using namespace vadotest;

namespace {

constexpr unsigned char J = VADO_PT_JUMP;
constexpr unsigned char CE = VADO_PT_CONTOUR_END;
constexpr unsigned char HS = VADO_PT_HATCH_START;
constexpr unsigned char HE = VADO_PT_HATCH_END;

/* ---- reduce ---------------------------------------------------------------- */

TEST(VadoReduce, DropsShortStepsButKeepsStrokeEndsAndFlags)
{
    Points a{
        // a stroke with short steps
        {0, 0, 0, 0},
        {0.1, 0, 0, 0},
        {0.2, 0, 0, 0},
        {1.0, 0, 0, 0},
        {1.05, 0, 0, 0},
        {2.0, 0, 0, J},
        // a stroke shorter than the length: both ends stay
        {5, 0, 0, 0},
        {5.1, 0, 0, J},
        // a dot
        {9, 9, 0, J},
        // a contour-set end inside a run ends a stroke and stays; so does a hatch mark
        {0, 5, 0, 0},
        {0.1, 5, 0, CE},
        {0.2, 5, 0, 0},
        {0.3, 5, 0, HS},
        {0.4, 5, 0, 0},
        {3, 5, 0, J},
        // the array's last stroke ends without a jump
        {7, 7, 0, 0},
        {7.01, 7, 0, 0},
        {7.02, 7, 0, 0},
    };
    geometryPoint *before = a.arr_;
    a.arr_ = vado_geom_reduce(a.arr_, &a.count_, 0.5);
    EXPECT_EQ(a.arr_, before); // in place
    const std::vector<P> want = {
        {0, 0, 0, 0},    {1.0, 0, 0, 0}, {2.0, 0, 0, J},  {5, 0, 0, 0}, {5.1, 0, 0, J}, {9, 9, 0, J},    {0, 5, 0, 0},
        {0.1, 5, 0, CE}, {0.2, 5, 0, 0}, {0.3, 5, 0, HS}, {3, 5, 0, J}, {7, 7, 0, 0},   {7.02, 7, 0, 0},
    };
    EXPECT_EQ(a.list(), want);
}

TEST(VadoReduce, MeasuresFromTheLastKeptPointIn3D)
{
    // Steps of 0.3 each: every second point reaches 0.5 from the last kept one.
    Points a{{0, 0, 0, 0}, {0, 0, 0.3, 0}, {0, 0, 0.6, 0}, {0, 0, 0.9, 0}, {0, 0, 1.2, 0}, {0, 0, 1.5, J}};
    a.arr_ = vado_geom_reduce(a.arr_, &a.count_, 0.5);
    const std::vector<P> want = {{0, 0, 0, 0}, {0, 0, 0.6, 0}, {0, 0, 1.2, 0}, {0, 0, 1.5, J}};
    EXPECT_EQ(a.list(), want);
}

TEST(VadoReduce, NonPositiveLengthOrBadCountChangesNothing)
{
    Points a{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, J}};
    const std::vector<P> before = a.list();
    a.arr_ = vado_geom_reduce(a.arr_, &a.count_, 0);
    a.arr_ = vado_geom_reduce(a.arr_, &a.count_, -1);
    a.arr_ = vado_geom_reduce(a.arr_, &a.count_, NAN);
    EXPECT_EQ(a.list(), before);
    int negative = -3;
    EXPECT_EQ(vado_geom_reduce(a.arr_, &negative, 1), a.arr_);
    EXPECT_EQ(negative, -3);
    EXPECT_EQ(vado_geom_reduce(a.arr_, nullptr, 1), a.arr_);
}

TEST(VadoReduceByAngle, DropsStraightAndDuplicatePointsOnly)
{
    Points a{
        {0, 0, 0, 0},  {1, 0, 0, 0},   {2, 0.001, 0, 0}, {3, 0, 0, 0},  {3, 0, 0, 0},
        {3, 1, 0, 0},  {3, 2, 0, J},   {10, 0, 0, 0},    {11, 0, 0, J}, // two points: nothing to drop
        {20, 0, 0, 0}, {21, 0, 0, HE}, {22, 0, 0, J}, // a hatch mark stays even on a straight line
    };
    a.arr_ = vado_geom_reduce_by_angle(a.arr_, &a.count_, 1.0);
    const std::vector<P> want = {
        {0, 0, 0, 0},  {3, 0, 0, 0},  {3, 2, 0, J},   {10, 0, 0, 0},
        {11, 0, 0, J}, {20, 0, 0, 0}, {21, 0, 0, HE}, {22, 0, 0, J},
    };
    EXPECT_EQ(a.list(), want);
}

TEST(VadoReduceByAngle, KeepsCornersAtOrAboveTheAngle)
{
    // A square: every corner is 90 degrees and stays.
    Points a{{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, J}};
    const std::vector<P> before = a.list();
    a.arr_ = vado_geom_reduce_by_angle(a.arr_, &a.count_, 90.0);
    EXPECT_EQ(a.list(), before);
    // Above it, (1,0) goes; seen from the start, (1,1) then turns by 135
    // degrees and stays; (0,1) turns by 90 and goes.
    a.arr_ = vado_geom_reduce_by_angle(a.arr_, &a.count_, 90.5);
    const std::vector<P> want = {{0, 0, 0, 0}, {1, 1, 0, 0}, {0, 0, 0, J}};
    EXPECT_EQ(a.list(), want);
}

/* ---- merge ------------------------------------------------------------------ */

struct Merged {
    geometryPoint *arr = nullptr;
    int count = -7; // untouched unless an array comes back
    ~Merged() { vado_geom_release(arr); }
    std::vector<P> list() const { return listOf(arr, count); }
};

void merge(const Points &in, Merged &out)
{
    out.arr = vado_geom_merge_lines(&out.count, in.arr_, in.count_);
}

TEST(VadoMerge, JoinsSegmentsIntoOnePolyline)
{
    Points in{{0, 0, 0, 0}, {1, 0, 0, J}, {1, 0, 0, 0}, {2, 0, 0, J}, {2, 0, 0, 0}, {2, 1, 0, J}};
    const std::vector<P> before = in.list();
    Merged m;
    merge(in, m);
    ASSERT_NE(m.arr, nullptr);
    const std::vector<P> want = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {2, 1, 0, J}};
    EXPECT_EQ(m.list(), want);
    EXPECT_EQ(in.list(), before); // the input is never changed
}

TEST(VadoMerge, ReversesAndReordersShuffledSegments)
{
    // The polyline (0,0) (1,0) (2,0) (3,0) (3,1) cut into segments, shuffled, two reversed.
    Points in{
        {2, 0, 0, 0}, {1, 0, 0, J}, // reversed, first in the array
        {3, 1, 0, 0}, {3, 0, 0, J}, // reversed
        {0, 0, 0, 0}, {1, 0, 0, J}, {2, 0, 0, 0}, {3, 0, 0, J},
    };
    Merged m;
    merge(in, m);
    ASSERT_NE(m.arr, nullptr);
    // Grown forwards from the first segment, then backwards from its start.
    const std::vector<P> want = {{3, 1, 0, 0}, {3, 0, 0, 0}, {2, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, J}};
    EXPECT_EQ(m.list(), want);
}

TEST(VadoMerge, ClosesALoopOfSegments)
{
    Points in{{1, 1, 0, 0}, {0, 1, 0, J}, {0, 0, 0, 0}, {1, 0, 0, J},
              {1, 0, 0, 0}, {1, 1, 0, J}, {0, 0, 0, 0}, {0, 1, 0, J}};
    Merged m;
    merge(in, m);
    ASSERT_NE(m.arr, nullptr);
    ASSERT_EQ(m.count, 5);
    EXPECT_EQ(m.arr[0].x, m.arr[4].x);
    EXPECT_EQ(m.arr[0].y, m.arr[4].y);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m.arr[i].flags, 0);
        // every step is one unit side of the square
        EXPECT_DOUBLE_EQ(std::hypot(m.arr[i + 1].x - m.arr[i].x, m.arr[i + 1].y - m.arr[i].y), 1.0);
    }
    EXPECT_EQ(m.arr[4].flags, J);
}

TEST(VadoMerge, JoinsWithinTheToleranceOnly)
{
    struct Case {
        double gap;
        bool joins;
    };
    for (const Case &c :
         {Case{0.0, true}, Case{5e-5, true}, Case{-9e-5, true}, Case{1.5e-4, false}, Case{1e-3, false}}) {
        Points in{{0, 0, 0, 0}, {1, 0, 0, J}, {1 + c.gap, c.gap, -c.gap, 0}, {2, 0, 0, J}};
        Merged m;
        merge(in, m);
        EXPECT_EQ(m.arr != nullptr, c.joins) << c.gap;
        if (m.arr) {
            const std::vector<P> want = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, J}};
            EXPECT_EQ(m.list(), want); // the joint keeps the first stroke's point
        } else {
            EXPECT_EQ(m.count, -7); // the caller's count is left alone
        }
    }
}

TEST(VadoMerge, NeverJoinsAcrossAContourSetEnd)
{
    Points in{{0, 0, 0, 0}, {1, 0, 0, J | CE}, {1, 0, 0, 0}, {2, 0, 0, J}};
    Merged m;
    merge(in, m);
    EXPECT_EQ(m.arr, nullptr);
    EXPECT_EQ(m.count, -7);
}

TEST(VadoMerge, JoinsInsideEachContourSetAndKeepsTheSetEnds)
{
    Points in{
        {0, 0, 0, 0}, {1, 0, 0, J}, // set 1
        {1, 0, 0, 0}, {2, 0, 0, J | CE}, // set 1 ends here
        {1, 0, 0, 0}, {0, 0, 0, J}, // set 2, touching set 1's ends
        {2, 0, 0, 0}, {1, 0, 0, J | CE},
    };
    Merged m;
    merge(in, m);
    ASSERT_NE(m.arr, nullptr);
    const std::vector<P> want = {
        {0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, J | CE}, {2, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, J | CE},
    };
    EXPECT_EQ(m.list(), want);
}

TEST(VadoMerge, LeavesDotsAndKeepsTheOrderOfUnjoinedStrokes)
{
    Points in{
        {10, 10, 0, 0}, {11, 10, 0, J}, // X
        {0, 0, 0, 0},   {1, 0, 0, J}, // A
        {1, 0, 0, J}, // a dot right on the joint
        {20, 20, 0, 0}, {21, 20, 0, J}, // Y
        {1, 0, 0, 0},   {2, 0, 0, J}, // B joins A
        {2, 0, 0, J}, // another dot on B's end
    };
    Merged m;
    merge(in, m);
    ASSERT_NE(m.arr, nullptr);
    const std::vector<P> want = {
        {10, 10, 0, 0}, {11, 10, 0, J}, {0, 0, 0, 0},   {1, 0, 0, 0}, {2, 0, 0, J},
        {1, 0, 0, J},   {20, 20, 0, 0}, {21, 20, 0, J}, {2, 0, 0, J},
    };
    EXPECT_EQ(m.list(), want);
}

TEST(VadoMerge, NothingToJoinGivesNull)
{
    Points dotsOnly{{0, 0, 0, J}, {0, 0, 0, J}, {1, 1, 0, J}};
    Points apart{{0, 0, 0, 0}, {1, 0, 0, J}, {5, 0, 0, 0}, {6, 0, 0, J}};
    Points one{{0, 0, 0, J}};
    for (const Points *in : {&dotsOnly, &apart, &one}) {
        Merged m;
        merge(*in, m);
        EXPECT_EQ(m.arr, nullptr);
        EXPECT_EQ(m.count, -7);
    }
    int count = 5;
    EXPECT_EQ(vado_geom_merge_lines(&count, nullptr, 3), nullptr);
    EXPECT_EQ(vado_geom_merge_lines(nullptr, dotsOnly.arr_, 3), nullptr);
    EXPECT_EQ(vado_geom_merge_lines(&count, apart.arr_, -4), nullptr);
    EXPECT_EQ(count, 5);
}

TEST(VadoMerge, KeepsTheOpenEndOfTheArrayAndOtherFlags)
{
    // The last stroke, a hatch line, has no jump at its end; joined backwards
    // it swaps its marks, and the array still ends without a jump.
    Points in{{2, 0, 0, 0}, {1, 0, 0, J}, {0, 0, 0, HS}, {1, 0, 0, HE}};
    Merged m;
    merge(in, m);
    ASSERT_NE(m.arr, nullptr);
    const std::vector<P> want = {{2, 0, 0, 0}, {1, 0, 0, HS}, {0, 0, 0, HE}};
    EXPECT_EQ(m.list(), want);
}

TEST(VadoMerge, ManyCoincidentEndsStayLinear)
{
    // A star of 20000 segments through one centre, then a chain: the merge
    // must finish quickly and account for every segment exactly once.
    const int spokes = 20000;
    geometryPoint *arr = vado_geom_realloc(nullptr, spokes * 2);
    ASSERT_NE(arr, nullptr);
    for (int i = 0; i < spokes; ++i) {
        const double a = i * 2 * M_PI / spokes;
        arr[2 * i] = pt(0, 0);
        arr[2 * i + 1] = pt(std::cos(a), std::sin(a), 0, J);
    }
    int outCount = 0;
    geometryPoint *out = vado_geom_merge_lines(&outCount, arr, spokes * 2);
    ASSERT_NE(out, nullptr);
    // Spokes pair up through the centre: every join drops one point.
    EXPECT_EQ(outCount, spokes * 2 - spokes / 2);
    int strokeEnds = 0;
    for (int i = 0; i < outCount; ++i)
        strokeEnds += (out[i].flags & J) ? 1 : 0;
    EXPECT_EQ(strokeEnds, spokes / 2);
    vado_geom_release(out);
    vado_geom_release(arr);
}

/* ---- inner part --------------------------------------------------------------- */

struct Clipped {
    geometryPoint *arr = nullptr;
    int count = -1;
    ~Clipped() { vado_geom_release(arr); }
};

void expectNear(const Clipped &c, const std::vector<P> &want)
{
    ASSERT_EQ(c.count, int(want.size()));
    for (int i = 0; i < c.count; ++i) {
        EXPECT_NEAR(c.arr[i].x, want[size_t(i)].x, 1e-12) << i;
        EXPECT_NEAR(c.arr[i].y, want[size_t(i)].y, 1e-12) << i;
        EXPECT_NEAR(c.arr[i].z, want[size_t(i)].z, 1e-12) << i;
        EXPECT_EQ(c.arr[i].flags, want[size_t(i)].flags) << i;
    }
}

TEST(VadoInnerPart, ClipsAgainstHandComputedCases)
{
    struct Case {
        const char *name;
        std::vector<P> in;
        double ox, oy, oz;
        std::vector<P> want;
    };
    const Case cases[] = {
        {"crossing", {{-5, 5, 0, 0}, {15, 5, 0, J}}, 0, 0, 0, {{0, 5, 0, 0}, {10, 5, 0, J}}},
        {"inside, shifted",
         {{1, 1, 0, 0}, {2, 1, 0, 0}, {2, 2, 0, J}},
         1,
         1,
         3,
         {{2, 2, 3, 0}, {3, 2, 3, 0}, {3, 3, 3, J}}},
        {"out and back in",
         {{2, 2, 0, 0}, {12, 2, 0, 0}, {12, 4, 0, 0}, {2, 4, 0, J}},
         0,
         0,
         0,
         {{2, 2, 0, 0}, {10, 2, 0, J}, {10, 4, 0, 0}, {2, 4, 0, J}}},
        {"diagonal, z follows", {{-10, -10, 0, 0}, {10, 10, 20, J}}, 0, 0, 0, {{0, 0, 10, 0}, {10, 10, 20, J}}},
        {"through both sides", {{-10, -10, 0, 0}, {20, 20, 30, J}}, 0, 0, 0, {{0, 0, 10, 0}, {10, 10, 20, J}}},
        {"dots in and out", {{5, 5, 1, J}, {50, 5, 0, J}, {10, 10, 0, J}}, 0, 0, 0, {{5, 5, 1, J}, {10, 10, 0, J}}},
        {"jump is not clipped", {{-5, 5, 0, J}, {15, 5, 0, J}}, 0, 0, 0, {}},
        {"open end of the array", {{5, 5, 0, 0}, {5, 20, 0, 0}}, 0, 0, 0, {{5, 5, 0, 0}, {5, 10, 0, J}}},
        {"on the edge counts", {{0, 0, 0, 0}, {0, 10, 0, J}}, 0, 0, 0, {{0, 0, 0, 0}, {0, 10, 0, J}}},
        {"touching a corner only", {{-1, 1, 0, 0}, {1, -1, 0, J}}, 0, 0, 0, {}},
        {"outside", {{20, 20, 0, 0}, {30, 30, 0, J}}, 0, 0, 0, {}},
        {"shifted out", {{5, 5, 0, 0}, {6, 6, 0, J}}, 100, 0, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Points in;
        in.arr_ = vado_geom_realloc(nullptr, int(c.in.size()));
        for (const P &p : c.in)
            in.arr_[in.count_++] = pt(p.x, p.y, p.z, p.flags);
        Clipped out;
        out.arr = vado_geom_get_inner_part(in.arr_, in.count_, 0, 0, 10, 10, c.ox, c.oy, c.oz, &out.count);
        if (c.want.empty()) {
            EXPECT_EQ(out.arr, nullptr);
            EXPECT_EQ(out.count, 0);
        } else {
            ASSERT_NE(out.arr, nullptr);
            expectNear(out, c.want);
        }
    }
}

TEST(VadoInnerPart, SwappedBoxAndBadInput)
{
    Points in{{-5, 5, 0, 0}, {15, 5, 0, J}};
    Clipped out;
    out.arr = vado_geom_get_inner_part(in.arr_, in.count_, 10, 10, 0, 0, 0, 0, 0, &out.count);
    ASSERT_NE(out.arr, nullptr);
    expectNear(out, {{0, 5, 0, 0}, {10, 5, 0, J}});
    int n = 9;
    EXPECT_EQ(vado_geom_get_inner_part(in.arr_, -2, 0, 0, 10, 10, 0, 0, 0, &n), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(vado_geom_get_inner_part(in.arr_, 2, NAN, 0, 10, 10, 0, 0, 0, &n), nullptr);
    Points bad{{NAN, 5, 0, 0}, {5, 5, 0, J}};
    EXPECT_EQ(vado_geom_get_inner_part(bad.arr_, 2, 0, 0, 10, 10, 0, 0, 0, &n), nullptr);
    EXPECT_EQ(n, 0);
}

} // namespace
