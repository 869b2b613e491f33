// Times the headless element operations: the optimiser's stroke order on
// 10^4, 10^5 and 10^6 random strokes, deleting a third of 10^5 points,
// merging 10^4 elements into one and splitting that again, and grouping,
// ungrouping, deleting and merging 10^3, 10^4 and 10^5 elements (ns per
// element, which stays flat when the cost is linear). Prints one line per
// figure. Starts with the programs' heap. The per-element figures are the
// thread's processor time, so that a loaded machine prints the same rows.
#include "app/startup/processHeap.h"
#include "bench/threadClock.h"
#include "model/elementOperations.h"
#include "model/entityGroup.h"
#include "model/pointOperations.h"
#include "model/projectData.h"

#include <algorithm>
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

// count two-point elements in the project's root group, in order.
std::vector<entityBase *> addStrokeElements(projectData &project, int count, std::mt19937 &rng)
{
    std::vector<entityBase *> elements;
    elements.reserve(static_cast<size_t>(count));
    const std::vector<geometryPoint> pts = strokes(count, rng);
    for (int e = 0; e < count; ++e) {
        auto *element = new entityPrimary(&project, project.rootGroup);
        element->points = vado_geom_realloc(nullptr, 2);
        element->points[0] = pts[2 * static_cast<size_t>(e)];
        element->points[1] = pts[2 * static_cast<size_t>(e) + 1];
        element->points[1].flags |= VADO_PT_CONTOUR_END;
        element->pointCount = 2;
        element->updateGeometry(true);
        project.rootGroup->addChild(element, nullptr, false, false);
        elements.push_back(element);
    }
    return elements;
}

// Group, ungroup, delete and merge of every element of a root group that
// holds count of them (a few elements more stay beside them), each on a
// fresh project; ns of the thread's processor time per element, the median
// and the best of a few runs.
// Returns the medians.
std::vector<double> timeStructureOperations(int count, std::mt19937 &rng)
{
    const int bystanders = 3;
    const int runs = std::max(5, 100000 / count);
    std::vector<double> ns[4];
    for (int run = 0; run < runs; ++run)
        for (int op = 0; op < 4; ++op) {
            projectData project;
            setProjectDefaults(&project);
            addStrokeElements(project, bystanders, rng);
            std::vector<entityBase *> elements = addStrokeElements(project, count, rng);
            if (op == 1) {
                // Ungroup takes the group that grouping made.
                auto *group = new entityGroup(&project, project.rootGroup);
                groupElements(&project, group, elements);
                elements.assign(1, group);
            }
            const double t0 = threadCpuSeconds();
            switch (op) {
            case 0:
                groupElements(&project, new entityGroup(&project, project.rootGroup), elements);
                break;
            case 1:
                ungroupElement(&project, elements.front());
                break;
            case 2:
                deleteElements(&project, elements);
                break;
            default:
                mergeElements(&project, elements, "Merged");
                break;
            }
            ns[op].push_back((threadCpuSeconds() - t0) * 1e9 / count);
            project.rootGroup->removeAll(true);
        }
    std::printf("%-8d", count);
    std::vector<double> medians;
    for (std::vector<double> &times : ns) {
        std::sort(times.begin(), times.end());
        std::printf(" %8.0f (%5.0f)", times[times.size() / 2], times.front());
        medians.push_back(times[times.size() / 2]);
    }
    std::printf("\n");
    std::fflush(stdout);
    return medians;
}

} // namespace

int main(int, char **argv)
{
    preferHugePageHeap(argv);
    std::mt19937 rng(42);
    std::printf("%-8s %16s %16s %16s %16s   (thread cpu ns per element: median (best))\n", "elements", "group",
                "ungroup", "delete", "merge");
    std::vector<double> fewest, most;
    for (int n : {1000, 10000, 100000}) {
        const std::vector<double> medians = timeStructureOperations(n, rng);
        if (n == 1000)
            fewest = medians;
        most = medians;
    }
    // Flat means the cost per element of 10^5 elements is that of 10^3.
    std::printf("%-8s", "growth");
    for (size_t op = 0; op < fewest.size(); ++op)
        std::printf(" %15.1fx", fewest[op] > 0 ? most[op] / fewest[op] : 0.0);
    std::printf("   (10^5 against 10^3, medians)\n");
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
