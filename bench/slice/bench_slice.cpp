// Slicing a closed triangle mesh: `slice N DISTANCE` slices a generated
// sphere of about N triangles, 100 mm high, every DISTANCE mm (all layers);
// `slice FILE.stl DISTANCE` reads the mesh with the STL reader's core (the
// import dialog's start values: scale 10, y and z exchanged) and slices it.
// Prints the time to build or read the mesh, the time of the slicer alone
// and of the whole slice group (layer elements included), triangles per
// second and the time per layer.

#include "app/startup/processHeap.h"
#include "exchange/importSTL.h"
#include "model/entitySliceGroup.h"
#include "model/hostServices.h"
#include "model/meshSlicer.h"
#include "model/pluginServices.h"
#include "model/projectData.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

class quietHost : public hostServices {
public:
    void showError(int code, const wxString &) override { errors += code != 0; }
    void showWarning(const wxString &) override { ++errors; }
    int errors = 0;
};

using clock_type = std::chrono::steady_clock;

double msSince(clock_type::time_point start)
{
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

void addTriangle(std::vector<geometryPoint> &mesh, const double *a, const double *b, const double *c)
{
    for (const double *v : {a, b, c, a}) {
        geometryPoint p{};
        p.x = v[0];
        p.y = v[1];
        p.z = v[2];
        mesh.push_back(p);
    }
    mesh.back().flags = VADO_PT_JUMP;
}

// A sphere of radius 50 about (50, 50, 50): 2 * slices * (stacks - 1)
// triangles with stacks = slices / 2.
std::vector<geometryPoint> sphere(long triangles)
{
    const int slices = std::max(8, static_cast<int>(std::lround(std::sqrt(static_cast<double>(triangles)))));
    const int stacks = std::max(3, slices / 2 + 1);
    const double pi = std::acos(-1.0);
    std::vector<double> grid;
    grid.reserve(static_cast<size_t>(3 * (stacks + 1) * slices));
    for (int i = 0; i <= stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            const double phi = pi * i / stacks, theta = 2 * pi * j / slices;
            grid.push_back(50 + 50 * std::sin(phi) * std::cos(theta));
            grid.push_back(50 + 50 * std::sin(phi) * std::sin(theta));
            grid.push_back(50 + 50 * std::cos(phi));
        }
    auto at = [&](int i, int j) { return &grid[static_cast<size_t>(3 * (i * slices + j % slices))]; };
    std::vector<geometryPoint> mesh;
    mesh.reserve(static_cast<size_t>(8 * slices * stacks));
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            if (i == 0) {
                addTriangle(mesh, at(0, 0), at(1, j), at(1, j + 1));
            } else if (i == stacks - 1) {
                addTriangle(mesh, at(i, j), at(stacks, 0), at(i, j + 1));
            } else {
                addTriangle(mesh, at(i, j), at(i + 1, j), at(i + 1, j + 1));
                addTriangle(mesh, at(i, j), at(i + 1, j + 1), at(i, j + 1));
            }
        }
    return mesh;
}

// The STL reader's core on the file, as an import with the dialog's start
// values reads it; the mesh is copied out of the slice group it built.
bool meshFromFile(const char *path, std::vector<geometryPoint> &mesh, double &readMs)
{
    projectData project;
    setProjectDefaults(&project);
    importList list;
    const auto start = clock_type::now();
    const int result = importSTLFile(&project, path, list, sliceableImportSettings());
    readMs = msSince(start);
    bool read = false;
    if (result == 0 && list.size() == 1 && list[0] && list[0]->pointCount > 0) {
        mesh.assign(list[0]->points, list[0]->points + list[0]->pointCount);
        read = true;
    } else {
        std::fprintf(stderr, "slice: %s holds no mesh (0x%X)\n", path, result);
    }
    destroyImportList(list);
    return read;
}

bool isCount(const char *text)
{
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end && *end == 0 && value > 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The heap on huge pages where the system has them (the programs start
    // on the ordinary one; bench/compare_heaps.py sets the two side by side).
    preferHugePageHeap(argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: slice TRIANGLES DISTANCE_MM\n       slice FILE.stl DISTANCE_MM\n");
        return 2;
    }
    const double distance = std::strtod(argv[2], nullptr);
    if (!(distance > 0)) {
        std::fprintf(stderr, "slice: the distance must be above 0\n");
        return 2;
    }
    quietHost host;
    setHostServices(&host);

    std::vector<geometryPoint> mesh;
    double fileReadMs = -1;
    auto start = clock_type::now();
    if (isCount(argv[1])) {
        mesh = sphere(std::strtol(argv[1], nullptr, 10));
    } else if (!meshFromFile(argv[1], mesh, fileReadMs)) {
        setHostServices(nullptr);
        return 1;
    }
    // A file's figure is the reader's own time (the copy out of its group
    // is not counted).
    const double readMs = fileReadMs >= 0 ? fileReadMs : msSince(start);
    const size_t triangles = mesh.size() / 4;

    // The slicer alone.
    meshSliceSettings settings;
    settings.fromTop = true;
    settings.distance = distance;
    std::vector<meshSliceLayer> layers;
    start = clock_type::now();
    const int result = sliceMeshLayers(mesh.data(), static_cast<uint32_t>(mesh.size()), settings, layers);
    const double sliceMs = msSince(start);
    size_t points = 0;
    for (const meshSliceLayer &layer : layers)
        points += static_cast<size_t>(layer.count);
    const size_t layerCount = layers.size();
    releaseMeshSliceLayers(layers);
    if (result != 0) {
        std::fprintf(stderr, "slice: refused (0x%X)\n", result);
        setHostServices(nullptr);
        return 1;
    }

    // The whole slice group: transformed mesh, slicing, layer elements.
    projectData project;
    setProjectDefaults(&project);
    auto *group = new entitySliceGroup(&project, project.rootGroup);
    project.rootGroup->addChild(group, nullptr, false, false);
    group->points = vado_geom_realloc(nullptr, static_cast<int>(mesh.size()));
    std::memcpy(group->points, mesh.data(), mesh.size() * sizeof(geometryPoint));
    group->pointCount = static_cast<uint32_t>(mesh.size());
    group->params.sliceFlags = SLICE_FROM_TOP;
    group->params.sliceDistance = static_cast<int32_t>(std::lround(distance * 1000));
    start = clock_type::now();
    group->recalculate(true);
    const double groupMs = msSince(start);

    std::printf("%12s %8s %10s %10s %10s %12s %12s %10s\n", "triangles", "layers", "points", "read ms", "slice ms",
                "group ms", "Mtri/s", "us/layer");
    std::printf("%12zu %8zu %10zu %10.1f %10.1f %12.1f %12.2f %10.1f\n", triangles, layerCount, points, readMs, sliceMs,
                groupMs, triangles / (sliceMs * 1e3), sliceMs * 1e3 / std::max<size_t>(layerCount, 1));
    std::printf("read %.1f ms (%.2f M triangles/s), slice %.1f ms, slice group %.1f ms\n", readMs,
                triangles / (std::max(readMs, 1e-3) * 1e3), sliceMs, groupMs);
    if (group->params.layerCount != layerCount || host.errors)
        std::printf("group made %u layers, errors %d\n", group->params.layerCount, host.errors);
    project.rootGroup->removeAll(true);
    setHostServices(nullptr);
    return 0;
}
