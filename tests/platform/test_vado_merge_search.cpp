// Joining strokes finds the ends that meet in one of two ways (pairing all
// end points up front, or hashing them by cell and searching as the chains
// grow); both must join exactly the strokes they always joined, in the same
// order, to the byte.
#include <gtest/gtest.h>

#include "merge_cases.h"
#include "vado_internal.h"
#include "vado_test_util.h"

#include <cstring>

using namespace vadotest;

namespace {

struct MergeResult {
    geometryPoint *arr = nullptr;
    int count = -7;
    MergeResult() = default;
    MergeResult(const MergeResult &) = delete;
    MergeResult &operator=(const MergeResult &) = delete;
    ~MergeResult() { vado_geom_release(arr); }
};

void mergeBy(vado::JoinSearch search, const std::vector<geometryPoint> &in, MergeResult &out)
{
    out.arr = vado::mergeLines(&out.count, in.data(), int(in.size()), search);
}

bool sameResult(const MergeResult &a, const MergeResult &b)
{
    if ((a.arr == nullptr) != (b.arr == nullptr))
        return false;
    if (!a.arr)
        return a.count == b.count;
    return a.count == b.count && std::memcmp(a.arr, b.arr, sizeof(geometryPoint) * size_t(a.count)) == 0;
}

TEST(VadoMergeSearch, JoinsRandomStrokesExactlyAsBefore)
{
    // The digests are those of the joins as first written, one per group of
    // cases; the seeds run on from group to group.
    struct Group {
        const char *name;
        MergeCaseShape shape;
        int cases;
        uint64_t digest;
    };
    const Group groups[] = {
        {"few strokes on few places", {40, 6, 4}, 3000, 0x63c0fea9a5112280ull},
        {"some strokes", {200, 20, 3}, 300, 0x9a3c4983a4599f89ull},
        // more end points than one bucket of the pairing holds
        {"many strokes", {6000, 3000, 8}, 12, 0x4d0c38fdfcd3993bull},
        // more end points in one cell than are paired up front
        {"crowded", {60, 2, 1}, 200, 0x0a45bd20bde21165ull},
        // end points meeting across the borders of the pairing's tiles
        {"across cell borders", {12000, 512, 0.5, true}, 4, 0x20931ace7e3d7db5ull},
        // end points that all share one z, which the pairing then leaves out
        {"in one plane", {200, 20, 3, false, true, 0}, 300, 0x224859f1d7d60e1bull},
        {"in one plane across cell borders", {200, 20, 0.05, false, true, 0.00325}, 300, 0xecec2da0f5d75f1cull},
        {"many strokes in one plane", {6000, 3000, 8, false, true, 1.5}, 12, 0x3ba1bfefcbd6f77aull},
    };
    uint64_t seed = 1;
    for (const Group &g : groups) {
        SCOPED_TRACE(g.name);
        uint64_t digest = kDigestStart;
        for (int c = 0; c < g.cases; ++c, ++seed) {
            const std::vector<geometryPoint> in = mergeCase(seed, g.shape);
            MergeResult automatic, paired, hashed;
            automatic.arr = vado_geom_merge_lines(&automatic.count, in.data(), int(in.size()));
            mergeBy(vado::JoinSearch::Paired, in, paired);
            mergeBy(vado::JoinSearch::Hashed, in, hashed);
            ASSERT_TRUE(sameResult(automatic, hashed)) << "seed " << seed;
            ASSERT_TRUE(sameResult(paired, hashed)) << "seed " << seed;
            digest = mergeDigest(digest, automatic.arr, automatic.count);
        }
        EXPECT_EQ(digest, g.digest);
    }
}

// Segments of a spiral, shuffled and every other one reversed, long enough
// to cross many blocks of cells between their ends; vertex gets the spiral.
std::vector<geometryPoint> shuffledSpiral(int segments, std::vector<geometryPoint> &vertex)
{
    vertex.assign(size_t(segments) + 1, geometryPoint{});
    for (int i = 0; i <= segments; ++i) {
        const double a = i * 0.01, r = 1 + i * 0.05;
        vertex[size_t(i)] = pt(r * std::cos(a), r * std::sin(a));
    }
    SplitMix rng(99);
    std::vector<int> order(static_cast<size_t>(segments));
    for (int i = 0; i < segments; ++i)
        order[size_t(i)] = i;
    for (int i = segments - 1; i > 0; --i)
        std::swap(order[size_t(i)], order[size_t(rng.below(i + 1))]);
    std::vector<geometryPoint> in;
    for (int k = 0; k < segments; ++k) {
        geometryPoint a = vertex[size_t(order[size_t(k)])], b = vertex[size_t(order[size_t(k)]) + 1];
        if (k & 1)
            std::swap(a, b);
        b.flags = VADO_PT_JUMP;
        in.push_back(a);
        in.push_back(b);
    }
    return in;
}

TEST(VadoMergeSearch, ShuffledSpiralJoinsIntoOnePolylineEitherWay)
{
    const int segments = 20000;
    std::vector<geometryPoint> vertex;
    const std::vector<geometryPoint> in = shuffledSpiral(segments, vertex);
    MergeResult paired, hashed;
    mergeBy(vado::JoinSearch::Paired, in, paired);
    mergeBy(vado::JoinSearch::Hashed, in, hashed);
    ASSERT_NE(paired.arr, nullptr);
    ASSERT_EQ(paired.count, segments + 1);
    EXPECT_TRUE(sameResult(paired, hashed));
    // One polyline through every vertex, in order one way or the other.
    const bool forwards = paired.arr[0].x == vertex[0].x && paired.arr[0].y == vertex[0].y;
    for (int i = 0; i <= segments; ++i) {
        const geometryPoint &want = vertex[size_t(forwards ? i : segments - i)];
        ASSERT_EQ(paired.arr[i].x, want.x) << i;
        ASSERT_EQ(paired.arr[i].y, want.y) << i;
        ASSERT_EQ(paired.arr[i].flags, i == segments ? VADO_PT_JUMP : 0) << i;
    }
}

// Where one end point is within the tolerance of two that are not within it
// of each other, the chain through them may wind back into a loop of its own
// strokes: the search ahead along the only partners must stop there as the
// chain does, not follow the loop for ever.
TEST(VadoMergeSearch, ChainWindingBackIntoItselfStopsAtTheStrokeTaken)
{
    const double t = 0.8e-4; // a to b and b to c within the tolerance, a to c not
    const geometryPoint a = pt(0, 0), b = pt(t, 0), c = pt(2 * t, 0);
    auto stroke = [](std::vector<geometryPoint> &in, geometryPoint from, geometryPoint to) {
        to.flags = VADO_PT_JUMP;
        in.push_back(from);
        in.push_back(to);
    };
    // Out of order, so that the chain searches the pairing from its first step.
    std::vector<geometryPoint> in;
    stroke(in, pt(-1, 0), a); // A
    stroke(in, pt(1, 0), pt(1, 1)); // C
    stroke(in, b, pt(1, 0)); // B
    stroke(in, pt(0.5, 2), c); // E, back onto B's start
    stroke(in, pt(1, 1), pt(0.5, 2)); // D
    MergeResult automatic, paired, hashed;
    automatic.arr = vado_geom_merge_lines(&automatic.count, in.data(), int(in.size()));
    mergeBy(vado::JoinSearch::Paired, in, paired);
    mergeBy(vado::JoinSearch::Hashed, in, hashed);
    EXPECT_TRUE(sameResult(automatic, hashed));
    EXPECT_TRUE(sameResult(paired, hashed));
    ASSERT_NE(paired.arr, nullptr);
    const std::vector<P> want = {{-1, 0, 0, 0}, {0, 0, 0, 0},   {1, 0, 0, 0},
                                 {1, 1, 0, 0},  {0.5, 2, 0, 0}, {2 * t, 0, 0, VADO_PT_JUMP}};
    EXPECT_EQ(listOf(paired.arr, paired.count), want);
}

// The joined strokes are written into a block taken once their number is
// known: the result keeps only the memory of its own points, and is an array
// like any other afterwards (growing it clears the new points).
TEST(VadoMergeSearch, JoinedResultHoldsOnlyItsOwnPoints)
{
    const int segments = 20000;
    std::vector<geometryPoint> vertex;
    const std::vector<geometryPoint> in = shuffledSpiral(segments, vertex);
    MergeResult joined;
    joined.arr = vado_geom_merge_lines(&joined.count, in.data(), int(in.size()));
    ASSERT_NE(joined.arr, nullptr);
    ASSERT_EQ(joined.count, segments + 1);
    const vado::BlockHeader *h = vado::headerOf(joined.arr, vado::kPointMagic);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->capacity, joined.count);
    EXPECT_EQ(h->size, joined.count);

    const geometryPoint last = joined.arr[segments];
    geometryPoint *grown = vado_geom_realloc(joined.arr, joined.count + 3);
    ASSERT_NE(grown, nullptr);
    joined.arr = grown;
    EXPECT_EQ(std::memcmp(&joined.arr[segments], &last, sizeof last), 0);
    for (int i = joined.count; i < joined.count + 3; ++i) {
        EXPECT_EQ(joined.arr[i].x, 0.0) << i;
        EXPECT_EQ(joined.arr[i].y, 0.0) << i;
        EXPECT_EQ(joined.arr[i].flags, 0) << i;
    }
}

} // namespace
