// Times the job walk on two large projects: 100,000 small elements (two
// runs each, the pen changing every 100 elements), and one element of
// 1,000,000 points in one run. Each is walked twice: building every device
// block and dropping it (the driver's discardBlocks), and sending the same
// blocks to the simulated card, which copies and queues them and runs them
// when the execute block comes, with its transcript of blocks off and no
// time spent per block. Prints blocks and bytes per second of each and the
// ratio of the sending time to the building time.

#include "app/startup/processHeap.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/penData.h"
#include "model/programFolder.h"
#include "model/projectData.h"
#include "model/textFields.h"
#include "output/ExternalIOLib.h"
#include "output/dataProcessing.h"
#include "output/deviceSetup.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using clockType = std::chrono::steady_clock;

struct figures {
    double seconds;
    uint64_t blocks;
    uint64_t bytes;
};

figures walkOnce(dataProcessing &driver, projectData &project, bool discard)
{
    driver.discardBlocks = discard;
    driver.beginJob();
    const uint64_t blocks = driver.blocksSent.load(), bytes = driver.bytesSent.load();
    const auto start = clockType::now();
    const int result = driver.process(project.rootGroup, &project, nullptr, true, -1);
    const double seconds = std::chrono::duration<double>(clockType::now() - start).count();
    if (result != 0)
        std::printf("  (the walk returned 0x%x)\n", result);
    return {seconds, driver.blocksSent.load() - blocks, driver.bytesSent.load() - bytes};
}

figures best(dataProcessing &driver, projectData &project, bool discard)
{
    figures out = walkOnce(driver, project, discard);
    for (int i = 0; i < 2; ++i) {
        const figures again = walkOnce(driver, project, discard);
        if (again.seconds < out.seconds)
            out = again;
    }
    return out;
}

void addElement(projectData &project, const std::vector<geometryPoint> &points, penData *pen)
{
    auto *e = new entityPrimary(&project, project.rootGroup);
    e->points = vado_geom_realloc(nullptr, static_cast<int>(points.size()));
    std::copy(points.begin(), points.end(), e->points);
    e->pointCount = static_cast<uint32_t>(points.size());
    e->pen = pen;
    e->updateGeometry(true);
    project.rootGroup->addChild(e, nullptr, false, false);
}

geometryPoint at(double x, double y, bool jump = false)
{
    geometryPoint p{};
    p.x = x;
    p.y = y;
    p.flags = jump ? VADO_PT_JUMP : 0;
    return p;
}

void report(const char *name, dataProcessing &driver, projectData &project)
{
    const figures built = best(driver, project, true);
    const figures sent = best(driver, project, false);
    std::printf("%s\n", name);
    std::printf("  build only : %9.1f ms  %12.0f blocks/s  %8.1f MB/s  (%llu blocks, %.1f MB)\n", built.seconds * 1e3,
                built.blocks / built.seconds, built.bytes / built.seconds / 1e6,
                static_cast<unsigned long long>(built.blocks), built.bytes / 1e6);
    std::printf("  to the card: %9.1f ms  %12.0f blocks/s  %8.1f MB/s  (%llu blocks, %.1f MB)\n", sent.seconds * 1e3,
                sent.blocks / sent.seconds, sent.bytes / sent.seconds / 1e6,
                static_cast<unsigned long long>(sent.blocks), sent.bytes / 1e6);
    std::printf("  sending / building time: %.2f\n", sent.seconds / built.seconds);
}

} // namespace

int main(int, char **argv)
{
    preferHugePageHeap(argv);
    // The benchmark is not in the run directory; the plug-ins are.
    setProgramFolder(QV_RUN_DIR);
    cardLibs = new ExternalIOLibs("flowplugins", DEVICE_KIND_SCANNER_CARD);
    motionLibs = new ExternalIOLibs("flowplugins", DEVICE_KIND_MOTION_CONTROLLER);
    ExternalIOLib *card = nullptr;
    for (ExternalIOLib *library : cardLibs->libs)
        if (library->libraryPath == "flowplugins/libsimcard.so")
            card = library;
    if (!card) {
        std::fprintf(stderr, "no simulated card in %s/flowplugins\n", QV_RUN_DIR);
        return 1;
    }

    for (int which = 0; which < 2; ++which) {
        projectData project;
        setProjectDefaults(&project);
        stringToUtf16be("flowplugins/libsimcard.so", project.scannerCardPath, DEVICE_PATH_FIELD_SIZE);
        // The card's configuration: no time per block, no block transcript.
        void *config = card->tova_create_instance2(IO_INSTANCE_CONFIG);
        card->tova_set_config_data(config, "executionTime", "0");
        card->tova_set_config_data(config, "logBlocks", "0");
        uint32_t size = 0;
        const void *data = card->tova_get_save_data(config, &size);
        project.cardBlock.assign(data, size);
        card->tova_delete_instance(config);
        setupDevices(&project);

        penData *pens[2] = {project.pens[0], project.pens[1]};
        if (which == 0) {
            for (int n = 0; n < 100000; ++n) {
                const double x = (n % 300) * 0.3 - 45, y = (n / 300) * 0.25 - 45;
                addElement(project, {at(x, y), at(x + 0.1, y), at(x + 0.2, y, true), at(x, y + 0.1)},
                           pens[(n / 100) % 2]);
            }
        } else {
            std::vector<geometryPoint> points(1000000);
            for (size_t i = 0; i < points.size(); ++i)
                points[i] = at((i % 1000) * 0.09 - 45, (i / 1000) * 0.09 - 45);
            addElement(project, points, pens[0]);
        }
        dataProcessing driver(&project, nullptr);
        if (!driver.open(nullptr)) {
            std::fprintf(stderr, "the simulated card could not be opened\n");
            return 1;
        }
        report(which == 0 ? "100,000 elements of 4 points (2 runs each)" : "1 element of 1,000,000 points (1 run)",
               driver, project);
        driver.close();
    }
    return 0;
}
