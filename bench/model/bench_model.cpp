// Times the element model's update path on a large project: a root group
// with many elements of ten points each. Prints, per project size, the time
// to build it, to update after one edit (and how much of that the touched
// subtree takes; the rest is the pass over all groups for active groups),
// to recompute everything and to remove all elements.

#include "app/startup/processHeap.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/projectData.h"

#include <chrono>
#include <cstdio>

namespace {

using clockType = std::chrono::steady_clock;

double millisecondsSince(clockType::time_point start)
{
    return std::chrono::duration<double, std::milli>(clockType::now() - start).count();
}

void run(int elementCount)
{
    projectData project;
    setProjectDefaults(&project);
    entityGroup *root = project.rootGroup;

    auto start = clockType::now();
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

    start = clockType::now();
    root->updateGeometries(&project, root, false, nullptr);
    const double first = millisecondsSince(start);

    const int edits = 200;
    start = clockType::now();
    for (int i = 0; i < edits; ++i) {
        vado_matrix_translate(edited->matrix, 0.5, 0, 0);
        edited->geometryValid = 0;
        root->updateGeometries(&project, edited, false, nullptr);
    }
    const double oneEdit = millisecondsSince(start) / edits;

    // The same without the pass that lets every active group recalculate:
    // what the recomputation of the touched subtree itself costs.
    start = clockType::now();
    for (int i = 0; i < edits; ++i) {
        vado_matrix_translate(edited->matrix, 0.5, 0, 0);
        edited->geometryValid = 0;
        root->updateGeometries(&project, edited, true, nullptr);
    }
    const double subtreeOnly = millisecondsSince(start) / edits;

    entityGroup::invalidateGeometry(root);
    start = clockType::now();
    root->updateGeometries(&project, root, false, nullptr);
    const double full = millisecondsSince(start);

    start = clockType::now();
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
