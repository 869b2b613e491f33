// Splitting: a drawing of N points (strokes of 100 points scattered over a
// 1000 x 1000 mm area) split as a grid of 10 x 10 and 100 x 100 pieces,
// with motion elements between them. Prints the time per build and per
// point for N = 10^4, 10^5 and 10^6.

#include "app/startup/processHeap.h"
#include "model/entitySplitGroup.h"
#include "model/hostServices.h"
#include "model/pluginServices.h"
#include "model/projectData.h"

#include <chrono>
#include <cstdio>
#include <random>

namespace {

// A motion plug-in that takes every element and every block.
class benchPlugins : public pluginServices {
public:
    // Marks the element as bound and reports success with 0. The pointer is a made-up address with
    // no library behind it: it only makes the field non-null and must not be followed.
    int bindPlugin(entityBase *element, const wxString &) override
    {
        element->plugin = reinterpret_cast<vadoExternalIOLib *>(uintptr_t(0x1000));
        element->pluginInstanceCreated = 1;
        return 0;
    }
    int setMotionParameters(entityBase *, const motionParams &) override { return 0; }
    void deleteInstance(entityBase *) override {}
};

// Counts messages instead of showing them, so nothing interrupts a timed build. An error with code
// 0 is not counted; main prints the total if it isn't zero.
class quietHost : public hostServices {
public:
    void showError(int code, const wxString &) override { errors += code != 0; }
    void showWarning(const wxString &) override { ++errors; }
    int errors = 0;
};

// Adds whole strokes only, so a count that is no multiple of 100 is rounded up: 250 would give
// three strokes, 300 points, and main's time per point would be off.
void fill(projectData &project, entitySplitGroup *group, int points)
{
    // The fixed seed restarts for every call, so both grids split the same drawing at a given
    // point count.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> where(0.0, 990.0), step(-0.05, 0.05);
    const int perStroke = 100;
    for (int made = 0; made < points; made += perStroke) {
        auto *element = new entityPrimary(&project, group);
        element->points = vado_geom_realloc(nullptr, perStroke);
        double x = where(random), y = where(random);
        for (int i = 0; i < perStroke; ++i) {
            // Each step moves at most 0.5 mm per axis (0.05 * 10), which keeps a stroke's points
            // close together.
            x += step(random) * 10;
            y += step(random) * 10;
            element->points[i] = geometryPoint{};
            element->points[i].x = x;
            element->points[i].y = y;
        }
        // The jump flag on the last point ends the stroke.
        element->points[perStroke - 1].flags = VADO_PT_JUMP;
        element->pointCount = perStroke;
        element->updateGeometry(true);
        group->addChild(element, nullptr, false, false);
    }
}

} // namespace

int main(int, char **argv)
{
    preferHugePageHeap(argv);
    quietHost host;
    benchPlugins plugins;
    setHostServices(&host);
    setPluginServices(&plugins);
    std::printf("%10s %8s %8s %12s %12s %10s\n", "points", "grid", "pieces", "motions", "ms/build", "ns/point");
    for (int grid : {10, 100}) {
        for (int points : {10000, 100000, 1000000}) {
            projectData project;
            setProjectDefaults(&project);
            auto *group = new entitySplitGroup(&project, project.rootGroup);
            project.rootGroup->addChild(group, nullptr, false, false);
            fill(project, group, points);
            group->params.mode = SPLIT_MODE_GRID;
            group->params.options = SPLIT_OPTION_ZIGZAG_LEFT;
            // In thousandths of a millimetre: a grid of 10 gives 100000, or 100 mm pieces, and 100
            // gives 10000, or 10 mm.
            group->params.distanceX = group->params.distanceY = static_cast<uint32_t>(1000000 / grid);
            const int rounds = points >= 1000000 ? 1 : 3;
            const auto start = std::chrono::steady_clock::now();
            // Every round rebuilds the same group, so the mean includes rebuilds of an already
            // split drawing.
            for (int r = 0; r < rounds; ++r)
                group->recalculate(true);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / rounds;
            // Milliseconds times 1e6 are nanoseconds: 50 ms for 100000 points prints 500 ns.
            std::printf("%10d %5dx%-3d %8d %12d %12.1f %10.1f\n", points, grid, grid, group->pieceCount(),
                        group->motionCount(), ms, ms * 1e6 / points);
            project.rootGroup->removeAll(true);
        }
    }
    if (host.errors)
        std::printf("errors reported: %d\n", host.errors);
    // Both services are locals of main, so their registered addresses are withdrawn before they go
    // out of scope.
    setHostServices(nullptr);
    setPluginServices(nullptr);
    return 0;
}
