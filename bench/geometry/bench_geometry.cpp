// Nanoseconds per point of the point-array operations that callers run on
// whole elements, at three sizes, so that linear scaling shows as a flat row.
// Timed by the thread's processor time, so that a loaded machine prints the
// same rows.
#include "app/startup/processHeap.h"
#include "bench/threadClock.h"
#include "platform/vado/vado.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

geometryPoint pt(double x, double y, double z, unsigned char flags)
{
    geometryPoint p{};
    p.x = x;
    p.y = y;
    p.z = z;
    p.flags = flags;
    return p;
}

// A spiral polyline of n/2 + 1 vertices cut into n/2 two-point segments;
// shuffled, every other one reversed, is the hardest order for joining.
std::vector<geometryPoint> spiralSegments(int n, bool shuffled)
{
    // Two points per segment, so n must be even for the result to hold n points: 10000 gives 5000
    // segments cut from 5001 vertices.
    const int segments = n / 2;
    std::vector<geometryPoint> vertex(size_t(segments) + 1);
    for (int i = 0; i <= segments; ++i) {
        // One turn takes about 628 steps, in which the radius grows by about 0.63, while
        // neighbouring vertices lie only about 0.01 apart. Turns therefore stay well clear of each
        // other, and only true neighbours share an end point.
        const double a = i * 0.01, r = 1 + i * 0.001;
        vertex[size_t(i)] = pt(r * std::cos(a), r * std::sin(a), 0, 0);
    }
    std::vector<int> order(static_cast<size_t>(segments));
    for (int i = 0; i < segments; ++i)
        order[size_t(i)] = i;
    // The fixed seed gives each call for the same n the same order, so repeated measurements work
    // on the same input.
    std::mt19937 rng(12345);
    if (shuffled)
        std::shuffle(order.begin(), order.end(), rng);
    std::vector<geometryPoint> out;
    out.reserve(size_t(n));
    for (int k = 0; k < segments; ++k) {
        const int s = order[size_t(k)];
        // Adjoining segments copy the same vertex, so their shared ends are exactly equal and need
        // no tolerance to match.
        geometryPoint a = vertex[size_t(s)], b = vertex[size_t(s) + 1];
        if (shuffled && (k & 1))
            std::swap(a, b);
        // Set after the swap, so the flag sits on the second point of the pair whichever way the
        // segment runs.
        b.flags = VADO_PT_JUMP;
        out.push_back(a);
        out.push_back(b);
    }
    return out;
}

// Strokes of 100 points with steps of random length; reduce drops about half.
std::vector<geometryPoint> jitteredStrokes(int n)
{
    std::mt19937 rng(777);
    std::uniform_real_distribution<double> step(0.0, 0.2);
    std::vector<geometryPoint> out(static_cast<size_t>(n));
    double x = 0;
    for (int i = 0; i < n; ++i) {
        x += step(rng);
        // The integer division gives each stroke its own y: points 0 to 99 lie at 0, the last of
        // them carrying the jump, and point 100 starts the next stroke at 1. x runs on across
        // strokes.
        out[size_t(i)] = pt(x, (i / 100) * 1.0, 0, (i % 100 == 99) ? VADO_PT_JUMP : 0);
    }
    return out;
}

// Copies into an array from the library's own allocator, since the caller hands it to library
// calls that may replace it and finally release it. The caller owns the result.
geometryPoint *libraryCopy(const std::vector<geometryPoint> &v)
{
    geometryPoint *arr = vado_geom_realloc(nullptr, int(v.size()));
    if (arr)
        std::memcpy(arr, v.data(), v.size() * sizeof(geometryPoint));
    return arr;
}

// Best of a few runs; each run's setup is outside the timed part.
template <typename Setup, typename Run> double bestOf(int n, Setup setup, Run run)
{
    // Keeps the total near five million points per size: 500 runs at 10^4, 50 at 10^5, 5 at 10^6.
    // The floor of 3 matters only for larger n.
    const int reps = std::max(3, 5000000 / n);
    double best = 1e300;
    for (int r = 0; r < reps; ++r) {
        setup();
        const double t0 = threadCpuSeconds();
        run();
        best = std::min(best, (threadCpuSeconds() - t0) * 1e9 / n);
    }
    return best;
}

double benchMerge(int n, bool shuffled)
{
    const std::vector<geometryPoint> in = spiralSegments(n, shuffled);
    // Each join drops one of two equal end points, so 5000 segments of 10000 points must come out
    // as 5001.
    int expected = n / 2 + 1, outCount = 0;
    bool ok = true;
    double ns = bestOf(
        n, [] {},
        [&] {
            geometryPoint *out = vado_geom_merge_lines(&outCount, in.data(), int(in.size()));
            // One bad run keeps ok false for good. The figure is still returned, with the
            // complaint on stderr.
            ok = ok && out && outCount == expected;
            vado_geom_release(out);
        });
    if (!ok)
        std::fprintf(stderr, "merge_lines did not join %d points into one polyline\n", n);
    return ns;
}

double benchMergeInOrder(int n)
{
    return benchMerge(n, false);
}

double benchMergeShuffled(int n)
{
    return benchMerge(n, true);
}

double benchReduce(int n)
{
    const std::vector<geometryPoint> in = jitteredStrokes(n);
    geometryPoint *arr = libraryCopy(in);
    int count = n;
    double ns = bestOf(
        n,
        [&] {
            // Reduce changes both the array and the count, so each run starts from restored input.
            // The copy goes into whatever array the previous run returned, which must still have
            // room for n points.
            std::memcpy(arr, in.data(), in.size() * sizeof(geometryPoint));
            count = n;
        },
        [&] { arr = vado_geom_reduce(arr, &count, 0.2); });
    vado_geom_release(arr);
    return ns;
}

double benchReallocOneByOne(int n)
{
    return bestOf(
        n, [] {},
        [&] {
            geometryPoint *arr = nullptr;
            for (int i = 0; i < n; ++i) {
                geometryPoint *grown = vado_geom_realloc(arr, i + 1);
                if (!grown)
                    break;
                // arr moves on only after success, so the release below gets the last good pointer
                // if growing stops early.
                arr = grown;
                arr[i] = pt(i, i, 0, 0);
            }
            vado_geom_release(arr);
        });
}

double benchAppendOneByOne(int n)
{
    return bestOf(
        n, [] {},
        [&] {
            geometryPoint *arr = nullptr;
            const geometryPoint p = pt(1, 2, 3, 0);
            for (int i = 0; i < n; ++i) {
                geometryPoint *grown = vado_geom_append(arr, i, &p, 1, i, 0, 0);
                if (!grown)
                    break;
                arr = grown;
            }
            vado_geom_release(arr);
        });
}

} // namespace

int main(int, char **argv)
{
    preferHugePageHeap(argv);
    // Each size is even and a multiple of 100, which the segment and stroke generators need for
    // complete shapes.
    const int sizes[] = {10000, 100000, 1000000};
    struct Row {
        const char *name;
        // Takes only the size, which is why the two merge cases have wrappers that fix the
        // shuffled argument.
        double (*run)(int);
    };
    const Row rows[] = {
        {"merge_lines (segments in order)", benchMergeInOrder},
        {"merge_lines (shuffled, reversed)", benchMergeShuffled},
        {"reduce", benchReduce},
        {"realloc + 1, one point at a time", benchReallocOneByOne},
        {"append, one point at a time", benchAppendOneByOne},
    };
    std::printf("%-34s %10s %10s %10s   (thread cpu ns per point, best run)\n", "operation", "10^4", "10^5", "10^6");
    for (const Row &r : rows) {
        std::printf("%-34s", r.name);
        for (int n : sizes) {
            std::printf(" %10.2f", r.run(n));
            // Shows each figure as soon as it is measured, since the row's newline comes only
            // after the largest size.
            std::fflush(stdout);
        }
        std::printf("\n");
    }
    return 0;
}
