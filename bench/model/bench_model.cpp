// Times the element model's update path on a large project: a root group
// with many elements of ten points each. Prints, per project size, the time
// to build it, to update after one edit (and how much of that the touched
// subtree takes; the rest is the pass over all groups for active groups),
// to recompute everything (the median of five) and to remove all elements.
// Timed by the thread's processor time (the model updates on the calling
// thread), so that a loaded machine prints the same rows.

#include "app/startup/processHeap.h"
#include "bench/threadClock.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/projectData.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double millisecondsSince(double start)
{
    return (threadCpuSeconds() - start) * 1e3;
}

void run(int elementCount)
{
    projectData project;
    setProjectDefaults(&project);
    entityGroup *root = project.rootGroup;

    auto start = threadCpuSeconds();
    entityPrimary *edited = nullptr;
    for (int n = 0; n < elementCount; ++n) {
        auto *e = new entityPrimary(&project, root);
        e->points = vado_geom_realloc(nullptr, 10);
        e->pointCount = 10;
        for (int i = 0; i < 10; ++i) {
            e->points[i].x = n % 1000 + i;
            e->points[i].y = n / 1000 + (i & 1);
            e->points[i].flags = i == 9 ? VADO_PT_JUMP : 0;
        }
        root->addChild(e, nullptr, false, false);
        if (n == elementCount / 2)
            edited = e;
    }
    const double build = millisecondsSince(start);

    start = threadCpuSeconds();
    root->updateGeometries(&project, root, false, nullptr);
    const double first = millisecondsSince(start);

    const int edits = 200;
    start = threadCpuSeconds();
    for (int i = 0; i < edits; ++i) {
        vado_matrix_translate(edited->matrix, 0.5, 0, 0);
        edited->geometryValid = 0;
        root->updateGeometries(&project, edited, false, nullptr);
    }
    const double oneEdit = millisecondsSince(start) / edits;

    // The same without the pass that lets every active group recalculate:
    // what the recomputation of the touched subtree itself costs.
    start = threadCpuSeconds();
    for (int i = 0; i < edits; ++i) {
        vado_matrix_translate(edited->matrix, 0.5, 0, 0);
        edited->geometryValid = 0;
        root->updateGeometries(&project, edited, true, nullptr);
    }
    const double subtreeOnly = millisecondsSince(start) / edits;

    std::vector<double> fulls;
    for (int i = 0; i < 5; ++i) {
        entityGroup::invalidateGeometry(root);
        start = threadCpuSeconds();
        root->updateGeometries(&project, root, false, nullptr);
        fulls.push_back(millisecondsSince(start));
    }
    std::nth_element(fulls.begin(), fulls.begin() + 2, fulls.end());
    const double full = fulls[2];

    start = threadCpuSeconds();
    root->removeAll(true);
    const double removal = millisecondsSince(start);

    std::printf("%d elements x 10 points\n"
                "  build                                   %9.3f ms\n"
                "  first update of everything              %9.3f ms\n"
                "  update after one edit                   %9.4f ms\n"
                "    of which the touched subtree          %9.4f ms\n"
                "  full recompute                          %9.3f ms\n"
                "  remove all                              %9.3f ms\n",
                elementCount, build, first, oneEdit, subtreeOnly, full, removal);
}

} // namespace

int main(int, char **argv)
{
    preferHugePageHeap(argv);
    for (int count : {100000, 200000})
        run(count);
    return 0;
}
