// Times the headless element operations: the optimiser's stroke order on
// 10^4, 10^5 and 10^6 random strokes, deleting a third of 10^5 points, and
// merging 10^4 elements into one and splitting that again. Prints one line
// per figure.
#include "model/elementOperations.h"
#include "model/entityGroup.h"
#include "model/pointOperations.h"
#include "model/projectData.h"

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
    {
        projectData project;
        setProjectDefaults(&project);
        const int elements = 10000;
        std::vector<entityBase *> selection;
        std::vector<geometryPoint> pts = strokes(elements, rng);
        for (int e = 0; e < elements; ++e) {
            auto *element = new entityPrimary(&project, project.rootGroup);
            element->points = vado_geom_realloc(nullptr, 2);
            element->points[0] = pts[2 * e];
            element->points[1] = pts[2 * e + 1];
            element->points[1].flags |= VADO_PT_CONTOUR_END;
            element->pointCount = 2;
            element->updateGeometry(true);
            project.rootGroup->addChild(element, nullptr, false, false);
            selection.push_back(element);
        }
        auto t0 = std::chrono::steady_clock::now();
        entityPrimary *merged = mergeElements(&project, selection, "Merged");
        std::printf("merge %d elements: %.3f s (%u points)\n", elements, secondsSince(t0),
                    merged ? merged->pointCount : 0);
        t0 = std::chrono::steady_clock::now();
        entityGroup *pieces = merged ? splitElement(&project, merged, "Split") : nullptr;
        std::printf("split into %d elements: %.3f s\n", pieces ? pieces->getChildCount() : 0, secondsSince(t0));
        project.rootGroup->removeAll(true);
    }
    return 0;
}
