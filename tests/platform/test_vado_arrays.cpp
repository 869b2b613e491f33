#include <gtest/gtest.h>

#include "support/mappingFlags.h"
#include "vado_test_util.h"

#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

using namespace vadotest;

namespace {

constexpr unsigned char J = VADO_PT_JUMP;

TEST(VadoArrays, PointRecordsHaveTheirFixedSizes)
{
    EXPECT_EQ(sizeof(geometryPoint), 32u);
    EXPECT_EQ(sizeof(geometryPair), 56u);
    EXPECT_EQ(sizeof(vado_dot_settings), 24u);
}

TEST(VadoArrays, GrowingOnePointAtATimeKeepsEveryPointAndMovesRarely)
{
    geometryPoint *arr = vado_geom_realloc(nullptr, 0);
    ASSERT_NE(arr, nullptr);
    // Under the sanitizer build realloc always moves a block, so the number of
    // moves counts the real reallocations: geometric growth needs few.
    int moves = 0;
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
        geometryPoint *grown = vado_geom_realloc(arr, i + 1);
        ASSERT_NE(grown, nullptr);
        if (grown != arr)
            ++moves;
        arr = grown;
        EXPECT_EQ(arr[i].x, 0.0);
        EXPECT_EQ(arr[i].flags, 0);
        arr[i] = pt(i, -i, 0.5 * i, (unsigned char)(i & 0x1f));
    }
    EXPECT_LE(moves, 40);
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(arr[i].x, double(i));
        ASSERT_EQ(arr[i].y, double(-i));
        ASSERT_EQ(arr[i].z, 0.5 * i);
        ASSERT_EQ(arr[i].flags, i & 0x1f);
    }
    vado_geom_release(arr);
}

// An array grown for points the caller writes at once keeps the points it
// had and the count asked for, and is an array like any other afterwards.
TEST(VadoArrays, GrowingForPointsWrittenAtOnceKeepsThePointsBefore)
{
    geometryPoint *arr = vado_geom_realloc_unset(nullptr, 3);
    ASSERT_NE(arr, nullptr);
    for (int i = 0; i < 3; ++i)
        arr[i] = pt(i, i, i, J);
    const int n = 300000; // beyond the size where new points are made resident ahead
    arr = vado_geom_realloc_unset(arr, n);
    ASSERT_NE(arr, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(arr[i].x, double(i));
    for (int i = 3; i < n; ++i)
        arr[i] = pt(i, 0, 0, 0);
    arr = vado_geom_realloc(arr, n + 1);
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(arr[n - 1].x, double(n - 1));
    EXPECT_EQ(arr[n].x, 0.0); // realloc still clears what it adds
    EXPECT_EQ(vado_geom_realloc_unset(arr, -1), nullptr);
    vado_geom_release(arr);
}

TEST(VadoArrays, AppendingOnePointAtATimeMovesRarely)
{
    geometryPoint *arr = nullptr;
    int count = 0, moves = 0;
    for (int i = 0; i < 50000; ++i) {
        geometryPoint p = pt(i, 1, 2, J);
        geometryPoint *grown = vado_geom_append(arr, count, &p, 1, 0, 0, 0);
        ASSERT_NE(grown, nullptr);
        if (grown != arr)
            ++moves;
        arr = grown;
        ++count;
    }
    EXPECT_LE(moves, 40);
    EXPECT_EQ(arr[49999].x, 49999.0);
    EXPECT_EQ(arr[49999].flags, J);
    vado_geom_release(arr);
}

// Counts the pages of [data, data + bytes) that are in memory.
size_t residentPages(const void *data, size_t bytes)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const uintptr_t start = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~uintptr_t(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~uintptr_t(page - 1);
    std::vector<unsigned char> in((end - start) / page);
    if (mincore(reinterpret_cast<void *>(start), end - start, in.data()) != 0)
        return 0;
    size_t resident = 0;
    for (unsigned char c : in)
        resident += c & 1;
    return resident;
}

TEST(VadoArrays, ALargeArrayMadeAfterOneIsReleasedReusesItsPages)
{
    // Megabytes from a fresh mapping fault and are cleared page by page on
    // their first write; an operation run again on a large drawing (its
    // result released, the next one made) would pay that on every call.
    const int count = (8 << 20) / int(sizeof(geometryPoint));
    geometryPoint *first = vado_geom_realloc(nullptr, count);
    ASSERT_NE(first, nullptr);
    vado_geom_release(first);
    geometryPoint *next = vado_geom_realloc_unset(nullptr, count - 1000);
    ASSERT_NE(next, nullptr);
    const size_t bytes = size_t(count - 1000) * sizeof(geometryPoint);
    const size_t pages = bytes / size_t(sysconf(_SC_PAGESIZE)) - 1;
    EXPECT_GE(residentPages(next, bytes), pages);
    // Every point is still the caller's to write and read back.
    next[0] = pt(1, 2, 3, J);
    next[count - 1001] = pt(4, 5, 6, 0);
    EXPECT_EQ(next[0].z, 3.0);
    EXPECT_EQ(next[count - 1001].x, 4.0);
    vado_geom_release(next);
}

// Arrays beyond the size of the kept block live on small pages of their own
// mapping: they keep their points when they move there from the C library's
// heap, when they grow and when they shrink back, and what they add is
// cleared as everywhere else.
TEST(VadoArrays, ArraysBeyondTheKeptSizeKeepTheirPointsOnSmallPagesOfTheirOwn)
{
    const int small = 1000;
    const int large = (96 << 20) / int(sizeof(geometryPoint));
    geometryPoint *arr = vado_geom_realloc(nullptr, small);
    ASSERT_NE(arr, nullptr);
    for (int i = 0; i < small; ++i)
        arr[i] = pt(i, -i, 1, J);
    arr = vado_geom_realloc(arr, large);
    ASSERT_NE(arr, nullptr);
    EXPECT_TRUE(keptOffHugePages(arr)) << mappingFlags(arr);
    for (int i = 0; i < small; ++i)
        ASSERT_EQ(arr[i].x, double(i));
    for (int i = small; i < large; i += 4099)
        ASSERT_EQ(arr[i].x, 0.0);
    EXPECT_EQ(arr[large - 1].flags, 0);
    arr[large - 1] = pt(7, 8, 9, 0);
    // Growing moves pages, not points.
    arr = vado_geom_realloc(arr, large + large / 2);
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(arr[small - 1].x, double(small - 1));
    EXPECT_EQ(arr[large - 1].z, 9.0);
    EXPECT_EQ(arr[large + large / 2 - 1].x, 0.0);
    // Shrinking hands most of it back and keeps what is left.
    arr = vado_geom_realloc(arr, small / 2);
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(arr[small / 2 - 1].x, double(small / 2 - 1));
    arr = vado_geom_realloc(arr, small);
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(arr[small - 1].x, 0.0);
    geometryPoint p = pt(5, 5, 5, J);
    arr = vado_geom_append(arr, small, &p, 1, 1, 0, 0);
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(arr[small].x, 6.0);
    vado_geom_release(arr);
    // Made at once at that size, too.
    geometryPoint *made = vado_geom_realloc_unset(nullptr, large);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(keptOffHugePages(made)) << mappingFlags(made);
    made[large - 1] = pt(1, 2, 3, 0);
    EXPECT_EQ(made[large - 1].y, 2.0);
    vado_geom_release(made);
}

// While a thread asks for small pages (as a reader filling arrays from a
// file does), its arrays from a quarter of a megabyte get mappings of their
// own off huge pages: made so, or moved there from the heap as they grow,
// keeping their points, and they stay whole after the setting is put back.
// The setting is the thread's own.
TEST(VadoArrays, ArraysOfAThreadAskingForSmallPagesLiveOnMappingsOfTheirOwn)
{
    const int small = 1000;
    const int quarter = (256 << 10) / int(sizeof(geometryPoint));
    ASSERT_EQ(vado_geom_small_pages(1), 0);
    int otherThreadSaw = -1;
    std::thread([&] { otherThreadSaw = vado_geom_small_pages(0); }).join();
    EXPECT_EQ(otherThreadSaw, 0);

    geometryPoint *grown = vado_geom_realloc(nullptr, small);
    ASSERT_NE(grown, nullptr);
    for (int i = 0; i < small; ++i)
        grown[i] = pt(i, 2 * i, 3, J);
    grown = vado_geom_realloc(grown, quarter);
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(keptOffHugePages(grown)) << mappingFlags(grown);
    geometryPoint *made = vado_geom_realloc_unset(nullptr, 2 * quarter);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(keptOffHugePages(made)) << mappingFlags(made);
    made[2 * quarter - 1] = pt(1, 2, 3, 0);
    EXPECT_EQ(vado_geom_small_pages(0), 1);

    for (int i = 0; i < small; ++i)
        ASSERT_EQ(grown[i].y, 2.0 * i);
    for (int i = small; i < quarter; i += 1021)
        ASSERT_EQ(grown[i].x, 0.0);
    grown = vado_geom_realloc(grown, 4 * quarter);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown[small - 1].x, double(small - 1));
    EXPECT_EQ(grown[4 * quarter - 1].flags, 0);
    EXPECT_EQ(made[2 * quarter - 1].y, 2.0);
    vado_geom_release(grown);
    vado_geom_release(made);
}

// A block on a mapping of its own, kept for reuse and taken by an array of
// another element size, holds a capacity that rounds down; giving it back
// must still unmap all of it.
TEST(VadoArrays, AMappedBlockReusedAtAnotherElementSizeIsUnmappedWhole)
{
    // 1027 pages and the header: as pairs (56 bytes) its capacity rounds
    // down to below the last page.
    const long page = sysconf(_SC_PAGESIZE);
    if (page != 4096)
        GTEST_SKIP() << "sized for 4 KiB pages";
    const int points = 1027 * 128;
    ASSERT_EQ(vado_geom_small_pages(1), 0);
    geometryPoint *arr = vado_geom_realloc(nullptr, points);
    vado_geom_small_pages(0);
    ASSERT_NE(arr, nullptr);
    ASSERT_TRUE(keptOffHugePages(arr));
    const char *lastPage = reinterpret_cast<const char *>(arr) - 32 + 1027 * 4096;
    ASSERT_FALSE(mappingFlags(lastPage).empty());
    vado_geom_release(arr); // kept
    geometryPair *pairs = vado_geom_pair_realloc(nullptr, 74950);
    ASSERT_NE(pairs, nullptr);
    EXPECT_EQ(reinterpret_cast<void *>(pairs), reinterpret_cast<void *>(arr)) << "the kept block was not reused";
    vado_geom_pair_release(pairs); // kept again
    // Another block to keep frees this one.
    geometryPoint *other = vado_geom_realloc(nullptr, (5 << 20) / int(sizeof(geometryPoint)));
    ASSERT_NE(other, nullptr);
    vado_geom_release(other);
    EXPECT_TRUE(mappingFlags(lastPage).empty()) << "a page of the block stayed mapped";
}

TEST(VadoArrays, ShrinkThenGrowHandsOutZeroedPoints)
{
    Points a{{1, 2, 3, J}, {4, 5, 6, J}, {7, 8, 9, J}};
    a.arr_ = vado_geom_realloc(a.arr_, 1);
    ASSERT_NE(a.arr_, nullptr);
    a.arr_ = vado_geom_realloc(a.arr_, 3);
    ASSERT_NE(a.arr_, nullptr);
    EXPECT_EQ(a.arr_[0].x, 1.0);
    EXPECT_EQ(a.arr_[0].flags, J);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(a.arr_[i].x, 0.0);
        EXPECT_EQ(a.arr_[i].y, 0.0);
        EXPECT_EQ(a.arr_[i].z, 0.0);
        EXPECT_EQ(a.arr_[i].flags, 0);
    }
}

// Appends and dots write their new points without zeroing them first; the
// points behind a shrunk count must still come back zeroed afterwards.
TEST(VadoArrays, GrowingAfterAppendsAndDotsStillHandsOutZeroedPoints)
{
    geometryPoint *arr = vado_geom_realloc(nullptr, 64);
    ASSERT_NE(arr, nullptr);
    for (int i = 0; i < 64; ++i) {
        arr[i].x = arr[i].y = arr[i].z = 99;
        arr[i].flags = J;
        std::memset(arr[i].reserved, 0x5a, sizeof arr[i].reserved);
    }
    arr = vado_geom_realloc(arr, 4);
    ASSERT_NE(arr, nullptr);
    const geometryPoint src[2] = {{1, 2, 3, 0, {}}, {4, 5, 6, J, {}}};
    arr = vado_geom_append(arr, 4, src, 2, 0, 0, 0);
    ASSERT_NE(arr, nullptr);
    int count = 6;
    const geometryPoint centre{7, 8, 9, 0, {}};
    arr = vado_geom_append_dot(arr, &count, &centre, 0, nullptr);
    ASSERT_NE(arr, nullptr);
    ASSERT_EQ(count, 7);
    EXPECT_EQ(arr[4].x, 1.0);
    EXPECT_EQ(arr[5].flags, J);
    EXPECT_EQ(arr[6].x, 7.0);
    EXPECT_EQ(arr[6].flags, J);
    for (int i = 4; i < 7; ++i)
        for (unsigned char b : arr[i].reserved)
            EXPECT_EQ(b, 0) << "point " << i;
    arr = vado_geom_realloc(arr, 40);
    ASSERT_NE(arr, nullptr);
    for (int i = 7; i < 40; ++i) {
        EXPECT_EQ(arr[i].x, 0.0) << "point " << i;
        EXPECT_EQ(arr[i].flags, 0) << "point " << i;
        for (unsigned char b : arr[i].reserved)
            EXPECT_EQ(b, 0) << "point " << i;
    }
    vado_geom_release(arr);
}

TEST(VadoArrays, ReallocFailuresLeaveTheArrayAlone)
{
    Points a{{1, 2, 3, J}, {4, 5, 6, 0}};
    EXPECT_EQ(vado_geom_realloc(a.arr_, -1), nullptr);
    EXPECT_EQ(vado_geom_realloc(nullptr, -5), nullptr);
    // Far beyond the library's limit: refused before any allocation.
    EXPECT_EQ(vado_geom_realloc(a.arr_, INT_MAX), nullptr);
    EXPECT_EQ(vado_geom_realloc(a.arr_, (1 << 27) + 1), nullptr);
    // The array is intact and still usable.
    EXPECT_EQ(a.arr_[0].x, 1.0);
    EXPECT_EQ(a.arr_[1].z, 6.0);
    EXPECT_EQ(a.arr_[0].flags, J);
    geometryPoint *grown = vado_geom_realloc(a.arr_, 3);
    ASSERT_NE(grown, nullptr);
    a.arr_ = grown;
    EXPECT_EQ(a.arr_[1].y, 5.0);
}

TEST(VadoArrays, EmptyArrayFromNothing)
{
    geometryPoint *arr = vado_geom_realloc(nullptr, 0);
    ASSERT_NE(arr, nullptr);
    geometryPoint p = pt(1, 1);
    geometryPoint *grown = vado_geom_append(arr, 0, &p, 1, 0, 0, 0);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown[0].x, 1.0);
    vado_geom_release(grown);
    vado_geom_release(nullptr); // harmless
}

TEST(VadoArrays, AppendShiftsAndCopiesFlags)
{
    Points a{{0, 0, 0, 0}, {1, 0, 0, J}};
    const geometryPoint src[] = {pt(1, 2, 3, VADO_PT_HATCH_START), pt(4, 5, 6, VADO_PT_HATCH_END | J)};
    geometryPoint *out = vado_geom_append(a.arr_, a.count_, src, 2, 10, 20, 30);
    ASSERT_NE(out, nullptr);
    a.arr_ = out;
    a.count_ += 2;
    const std::vector<P> want = {
        {0, 0, 0, 0}, {1, 0, 0, J}, {11, 22, 33, VADO_PT_HATCH_START}, {14, 25, 36, VADO_PT_HATCH_END | J}};
    EXPECT_EQ(a.list(), want);
}

TEST(VadoArrays, AppendToNullArrayMakesOne)
{
    const geometryPoint src[] = {pt(1, 2, 3, J)};
    geometryPoint *out = vado_geom_append(nullptr, 0, src, 1, 0, 0, 1);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out[0].z, 4.0);
    EXPECT_EQ(out[0].flags, J);
    vado_geom_release(out);
}

TEST(VadoArrays, AppendingAnArrayToItselfSurvivesGrowth)
{
    Points a{{1, 0, 0, 0}, {2, 0, 0, J}};
    // Doubling repeatedly forces the block to move while its own points are the source.
    for (int round = 0; round < 12; ++round) {
        geometryPoint *out = vado_geom_append(a.arr_, a.count_, a.arr_, a.count_, 0, 1, 0);
        ASSERT_NE(out, nullptr);
        a.arr_ = out;
        a.count_ *= 2;
    }
    ASSERT_EQ(a.count_, 2 << 12);
    for (int i = 0; i < a.count_; ++i) {
        ASSERT_EQ(a.arr_[i].x, double(1 + (i & 1)));
        ASSERT_EQ(a.arr_[i].flags, (i & 1) ? J : 0);
    }
    // y counts the rounds each copy went through: the last point of all went through every one.
    EXPECT_EQ(a.arr_[a.count_ - 1].y, 12.0);
    EXPECT_EQ(a.arr_[1].y, 0.0);
}

TEST(VadoArrays, AppendFailuresLeaveTheArrayAlone)
{
    Points a{{1, 2, 3, J}};
    const geometryPoint src[] = {pt(9, 9)};
    struct Case {
        int count, srcCount;
        const geometryPoint *src;
    };
    const Case cases[] = {
        {-1, 1, src}, // negative count
        {1, -1, src}, // negative source count
        {1, 1, nullptr}, // no source
        {1000000, 1, src}, // count beyond the array
        {1, INT_MAX, src}, // the sum overflows an int
    };
    for (const Case &c : cases) {
        EXPECT_EQ(vado_geom_append(a.arr_, c.count, c.src, c.srcCount, 0, 0, 0), nullptr)
            << c.count << " " << c.srcCount;
        EXPECT_EQ(a.arr_[0].x, 1.0);
        EXPECT_EQ(a.arr_[0].flags, J);
    }
    EXPECT_EQ(vado_geom_append(nullptr, 3, src, 1, 0, 0, 0), nullptr); // points claimed, none given
    // A source inside the array but past its count is refused too.
    geometryPoint *grown = vado_geom_realloc(a.arr_, 4);
    ASSERT_NE(grown, nullptr);
    a.arr_ = grown;
    EXPECT_EQ(vado_geom_append(a.arr_, 2, a.arr_ + 1, 2, 0, 0, 0), nullptr);
    EXPECT_EQ(a.arr_[0].x, 1.0);
}

TEST(VadoArrays, TranslateMovesEveryPointAndIgnoresBadCounts)
{
    Points a{{0, 0, 0, J}, {1, 2, 3, 0}};
    vado_geom_translate(a.arr_, 2, 1, -1, 0.5);
    const std::vector<P> want = {{1, -1, 0.5, J}, {2, 1, 3.5, 0}};
    EXPECT_EQ(a.list(), want);
    vado_geom_translate(a.arr_, -2, 100, 100, 100);
    vado_geom_translate(nullptr, 5, 100, 100, 100);
    EXPECT_EQ(a.list(), want);
}

TEST(VadoArrays, RemoveUnusedDropsMarkedPointsOnly)
{
    Points a{{0, 0, 0, 0}, {1, 0, 0, VADO_PT_UNUSED}, {2, 0, 0, J}, {3, 0, 0, VADO_PT_UNUSED | J}, {4, 0, 0, J}};
    a.arr_ = vado_line_rem_unused_vertices(a.arr_, &a.count_);
    const std::vector<P> want = {{0, 0, 0, 0}, {2, 0, 0, J}, {4, 0, 0, J}};
    EXPECT_EQ(a.list(), want);
    // What was dropped comes back zeroed when the array grows again.
    geometryPoint *grown = vado_geom_realloc(a.arr_, 5);
    ASSERT_NE(grown, nullptr);
    a.arr_ = grown;
    EXPECT_EQ(a.arr_[3].x, 0.0);
    EXPECT_EQ(a.arr_[4].flags, 0);
}

TEST(VadoArrays, PairArraysGrowZeroedAndKeepTheirContents)
{
    geometryPair *pairs = vado_geom_pair_realloc(nullptr, 2);
    ASSERT_NE(pairs, nullptr);
    pairs[1].x0 = 5;
    pairs[1].kind = 2;
    pairs[1].index = 1;
    for (int n = 3; n < 200; ++n) {
        geometryPair *grown = vado_geom_pair_realloc(pairs, n);
        ASSERT_NE(grown, nullptr);
        pairs = grown;
        EXPECT_EQ(pairs[n - 1].x1, 0.0);
        EXPECT_EQ(pairs[n - 1].kind, 0);
    }
    EXPECT_EQ(pairs[1].x0, 5.0);
    EXPECT_EQ(pairs[1].kind, 2);
    EXPECT_EQ(pairs[1].index, 1);
    EXPECT_EQ(vado_geom_pair_realloc(pairs, -1), nullptr);
    EXPECT_EQ(pairs[1].x0, 5.0);
    // A pair array is not a point array: the library refuses to mix them.
    EXPECT_EQ(vado_geom_realloc(reinterpret_cast<geometryPoint *>(pairs), 3), nullptr);
    vado_geom_pair_release(pairs);
}

/* ---- dots ---------------------------------------------------------------- */

vado_dot_settings dotSettings(unsigned short style, unsigned flags, int edges, int outer, int inner, int slope)
{
    vado_dot_settings s{};
    s.dotStyle = style;
    s.dotFlags = flags;
    s.dotEdges = edges;
    s.dotOuterRadius = outer;
    s.dotInnerRadius = inner;
    s.dotSlope = slope;
    return s;
}

double radius(const geometryPoint &p, const geometryPoint &c)
{
    return std::hypot(p.x - c.x, p.y - c.y);
}

double angleDeg(const geometryPoint &p, const geometryPoint &c)
{
    return std::atan2(p.y - c.y, p.x - c.x) * 180.0 / M_PI;
}

TEST(VadoDots, PlainDotIsOneJumpPoint)
{
    Points a{{0, 0, 0, 0}};
    const geometryPoint c = pt(3, 4, 5, VADO_PT_HATCH_START | VADO_PT_UNUSED);
    const vado_dot_settings s = dotSettings(0, 0, 5, 310, 10, 125);
    // Without the custom flag, and with it but without settings: the plain dot.
    a.arr_ = vado_geom_append_dot(a.arr_, &a.count_, &c, 0, &s);
    a.arr_ = vado_geom_append_dot(a.arr_, &a.count_, &c, 1, nullptr);
    const std::vector<P> want = {{0, 0, 0, 0}, {3, 4, 5, J}, {3, 4, 5, J}};
    EXPECT_EQ(a.list(), want);
}

TEST(VadoDots, PolygonIsClosedOnTheOuterRadiusInMillimetres)
{
    const geometryPoint c = pt(10, 20, 1);
    for (unsigned flags : {0u, unsigned(VADO_DOT_CCW)}) {
        const vado_dot_settings s = dotSettings(0, flags, 5, 310, 10, 125);
        Points a;
        a.arr_ = vado_geom_append_dot(nullptr, &a.count_, &c, 1, &s);
        ASSERT_NE(a.arr_, nullptr);
        ASSERT_EQ(a.count_, 6);
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(radius(a.arr_[i], c), 0.31, 1e-12);
            EXPECT_EQ(a.arr_[i].z, 1.0);
            EXPECT_EQ(a.arr_[i].flags, i == 5 ? J : 0);
        }
        EXPECT_EQ(a.arr_[5].x, a.arr_[0].x);
        EXPECT_EQ(a.arr_[5].y, a.arr_[0].y);
        EXPECT_NEAR(angleDeg(a.arr_[0], c), 0.0, 1e-9);
        EXPECT_NEAR(angleDeg(a.arr_[1], c), flags ? 72.0 : -72.0, 1e-9);
    }
}

TEST(VadoDots, SpiralRunsBetweenTheRadiiWithTheSlopePerTurn)
{
    const geometryPoint c = pt(0, 0, 0);
    // 300 µm between the radii at 125 µm per turn: 2.4 turns of 5 segments -> 12 segments.
    struct Case {
        unsigned flags;
        double firstR, lastR, secondAngle;
    };
    const Case cases[] = {
        {0, 0.31, 0.01, -72},
        {VADO_DOT_CCW, 0.31, 0.01, 72},
        {VADO_DOT_INSIDE_OUT, 0.01, 0.31, -72},
        {VADO_DOT_INSIDE_OUT | VADO_DOT_CCW, 0.01, 0.31, 72},
    };
    for (const Case &k : cases) {
        const vado_dot_settings s = dotSettings(1, k.flags, 5, 310, 10, 125);
        Points a;
        a.arr_ = vado_geom_append_dot(nullptr, &a.count_, &c, 1, &s);
        ASSERT_NE(a.arr_, nullptr);
        ASSERT_EQ(a.count_, 13) << k.flags;
        EXPECT_NEAR(radius(a.arr_[0], c), k.firstR, 1e-12);
        EXPECT_NEAR(radius(a.arr_[12], c), k.lastR, 1e-12);
        EXPECT_NEAR(angleDeg(a.arr_[1], c), k.secondAngle, 1e-9);
        for (int i = 0; i + 5 < 13; ++i) // one turn later the radius moved by at most the slope
            EXPECT_LE(std::fabs(radius(a.arr_[i + 5], c) - radius(a.arr_[i], c)), 0.125 + 1e-12);
        for (int i = 0; i < 13; ++i)
            EXPECT_EQ(a.arr_[i].flags, i == 12 ? J : 0);
    }
}

TEST(VadoDots, HostileSettingsStayBounded)
{
    const geometryPoint c = pt(0, 0, 0);
    struct Case {
        vado_dot_settings s;
        int points;
    };
    const Case cases[] = {
        {dotSettings(0, 0, 0, 310, 0, 0), 4}, // edges below 3 -> triangle
        {dotSettings(0, 0, -7, 310, 0, 0), 4},
        {dotSettings(0, 0, 1000000000, 310, 0, 0), 361}, // edges capped at 360
        {dotSettings(0, 0, 5, 0, 0, 0), 1}, // no radius: plain dot
        {dotSettings(0, 0, 5, -310, 0, 0), 1},
        {dotSettings(1, 0, 5, 310, 10, 0), 6}, // spiral without slope: polygon
        {dotSettings(1, 0, 5, 310, 10, -125), 6},
        {dotSettings(1, 0, 5, 310, 310, 125), 6}, // equal radii: polygon
        {dotSettings(1, 0, 32, 100000, 0, 1), 65537}, // 100000 turns: capped
        {dotSettings(7, 0, 5, 310, 10, 125), 6}, // unknown style: polygon
    };
    for (const Case &k : cases) {
        Points a;
        a.arr_ = vado_geom_append_dot(nullptr, &a.count_, &c, 1, &k.s);
        ASSERT_NE(a.arr_, nullptr);
        EXPECT_EQ(a.count_, k.points) << k.s.dotStyle << " " << k.s.dotEdges << " " << k.s.dotOuterRadius;
        EXPECT_EQ(a.arr_[a.count_ - 1].flags, J);
    }
    // A capped spiral still spans both radii.
    const vado_dot_settings big = dotSettings(1, 0, 32, 100000, 0, 1);
    Points a;
    a.arr_ = vado_geom_append_dot(nullptr, &a.count_, &c, 1, &big);
    EXPECT_NEAR(radius(a.arr_[0], c), 100.0, 1e-9);
    EXPECT_NEAR(radius(a.arr_[a.count_ - 1], c), 0.0, 1e-9);
}

TEST(VadoDots, FailureLeavesArrayAndCount)
{
    Points a{{1, 1, 1, J}};
    const geometryPoint c = pt(0, 0, 0);
    int bad = -1;
    EXPECT_EQ(vado_geom_append_dot(a.arr_, &bad, &c, 0, nullptr), nullptr);
    EXPECT_EQ(bad, -1);
    int count = 1;
    EXPECT_EQ(vado_geom_append_dot(a.arr_, nullptr, &c, 0, nullptr), nullptr);
    EXPECT_EQ(vado_geom_append_dot(a.arr_, &count, nullptr, 0, nullptr), nullptr);
    count = 1000000; // more points than the array has
    EXPECT_EQ(vado_geom_append_dot(a.arr_, &count, &c, 0, nullptr), nullptr);
    EXPECT_EQ(count, 1000000);
    EXPECT_EQ(a.arr_[0].x, 1.0);
    EXPECT_EQ(a.arr_[0].flags, J);
}

} // namespace
