#pragma once

// Shared by the mesh and layer fuzz targets (STL, RWX, CLI): what the slice
// group of an import must hold, then the group joins the project, is
// recalculated (sliced, for a mesh) and exported like any import.

#include "exchange/exportCLI.h"
#include "exchange/importSettings.h"
#include "fuzz/fuzzImportCheck.h"
#include "model/entityPrimary.h"
#include "model/entitySliceGroup.h"
#include "model/meshSlicer.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

// The mesh import settings the first input byte chooses: scale, slice
// distance, direction and real 3D.
inline sliceableImportSettings fuzzedMeshSettings(uint8_t options)
{
    sliceableImportSettings settings;
    const double scales[] = {10.0, 0.001, 250.0, 1.0};
    settings.importScale = scales[options & 3];
    settings.sliceDistance = (options & 4) ? 0.5 : 5.0;
    settings.topToBottom = (options & 8) != 0;
    settings.real3D = (options & 16) != 0;
    return settings;
}

inline void checkFinitePoints(const entityBase *element)
{
    if (!element->points)
        return;
    for (uint32_t i = 0; i < element->pointCount; ++i) {
        const geometryPoint &p = element->points[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            std::abort();
    }
}

// The list holds exactly the slice group: its mesh is closed triangles of
// finite points, its layers and their hatches finite. Then, unless the
// import driver would refuse it as beyond a project's range, the group is
// sliced, joins the project and is exported as CSV, HPGL and CLI.
inline void checkSliceGroup(projectData &project, importList &list)
{
    if (list.size() != 1 || !list.front() || list.front()->type != ENTITY_TYPE_SLICE_GROUP)
        std::abort();
    auto *group = static_cast<entitySliceGroup *>(list.front());
    // A group without a mesh counts its layers' points, but has no list of
    // its own.
    const uint32_t meshPoints = group->hasMesh() ? group->pointCount : 0;
    checkFinitePoints(group);
    if (meshPoints % 4 != 0)
        std::abort();
    for (uint32_t i = 3; i < meshPoints; i += 4)
        if (!(group->points[i].flags & VADO_PT_JUMP) || (group->points[i - 1].flags & VADO_PT_JUMP))
            std::abort();
    for (entityBase *child : group->children) {
        checkFinitePoints(child);
        auto *layer = static_cast<entityPrimary *>(child);
        if (layer->attachments)
            for (entityBase *hatch : layer->attachments->children) {
                checkFinitePoints(hatch);
                if (hatch->pointCount % 2 != 0)
                    std::abort();
            }
    }
    // A drawing beyond what a project can hold is refused by the import
    // driver after the reader, and refused again by the exports: it ends
    // after the checks above (the caller frees the list).
    double offending = 0;
    if (!geometryStorable(group, &offending))
        return;
    list.clear();
    project.rootGroup->addChild(group, nullptr, false, false);
    // Sliced when the layers stay few enough for a fuzzer's pace (a tall
    // mesh cut thinly is the benchmark's business, not a crash).
    meshSliceSettings settings;
    settings.distance = group->params.sliceDistance * 0.001;
    settings.offset = group->params.sliceOffset * 0.001;
    settings.maxLayers = 2000;
    if (!group->hasMesh() || meshSliceLayerCount(group->points, group->pointCount, settings) >= 0)
        group->recalculate(true);
    static std::FILE *nowhere = std::fopen("/dev/null", "w");
    if (nowhere &&
        (writeCSV(nowhere, 1, ';', &project) != RESULT_OK || writeHPGL(nowhere, 0.01f, &project) != RESULT_OK))
        std::abort();
    static const std::string cliPath = "/tmp/qv-fuzz-" + std::to_string(static_cast<long>(getpid())) + ".cli";
    if (exportCLI(cliPath.c_str(), group, &project) != RESULT_OK)
        std::abort();
    std::remove(cliPath.c_str());
    project.rootGroup->removeAll(true);
}

// One import into a list holding the driver's element, as the driver calls
// it: a result other than success or one of the failures the reader may
// give aborts; a success must leave a sound slice group (checkSliceGroup).
template <typename Import>
inline void fuzzMeshImport(projectData &project, Import import, std::initializer_list<int> failures)
{
    importList list;
    if (!createEntityForPen(list, -1, &project))
        return;
    const int result = import(list);
    if (result == RESULT_OK)
        checkSliceGroup(project, list);
    else if (std::find(failures.begin(), failures.end(), result) == failures.end())
        std::abort();
    destroyImportList(list);
}
