// Times the headless element operations: the optimiser's stroke order on
// 10^4, 10^5 and 10^6 random strokes, and deleting every other point of
// 10^5 points. Prints one line per figure.
#include "model/pointOperations.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

std::vector<geometryPoint> strokes(int count, std::mt19937 &rng)
{
    std::uniform_real_distribution<double> coord(0, 1000), step(-2, 2);
    std::vector<geometryPoint> pts;
    pts.reserve(static_cast<size_t>(count) * 2);
    for (int s = 0; s < count; ++s) {
        geometryPoint a{}, b{};
        a.x = coord(rng);
        a.y = coord(rng);
        b.x = a.x + step(rng);
        b.y = a.y + step(rng);
        b.flags = VADO_PT_JUMP;
        pts.push_back(a);
        pts.push_back(b);
    }
    return pts;
}

double secondsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main()
{
    std::mt19937 rng(42);
    for (int n : {10000, 100000, 1000000}) {
        std::vector<geometryPoint> pts = strokes(n, rng), out;
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = optimiseStrokeOrder(pts.data(), static_cast<uint32_t>(pts.size()), false, out);
        std::printf("optimise %d strokes: %.3f s%s\n", n, secondsSince(t0), ok ? "" : " (failed)");
    }
    {
        std::vector<geometryPoint> pts = strokes(50000, rng);
        std::vector<bool> remove(pts.size());
        for (size_t i = 0; i < remove.size(); i += 3)
            remove[i] = true;
        const auto t0 = std::chrono::steady_clock::now();
        const uint32_t left = deleteSelectedPoints(pts.data(), static_cast<uint32_t>(pts.size()), remove);
        std::printf("delete a third of %zu points: %.4f s (%u left)\n", pts.size(), secondsSince(t0), left);
    }
    return 0;
}
