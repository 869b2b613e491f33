#pragma once

// Shared by the import fuzz targets: what every import must leave behind,
// and the exports of it.

#include "exchange/exportCSV.h"
#include "exchange/exportHPGL.h"
#include "exchange/importHelpers.h"
#include "model/elementGeometry.h"
#include "model/entityBase.h"
#include "model/entityGroup.h"
#include "model/projectData.h"
#include "model/resultCodes.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

// The fuzzer's input after its first `skip` bytes (the options) in a
// buffer of exactly that length, so that a read past the text's end is
// caught; an empty text still has an address.
inline std::unique_ptr<char[]> exactText(const uint8_t *data, size_t size, size_t skip)
{
    const size_t length = size - skip;
    std::unique_ptr<char[]> text(new char[length ? length : 1]);
    std::memcpy(text.get(), data + skip, length);
    return text;
}

// Every point finite, every element on one of the project's pens, no more
// pens than the import may make; then the elements join the project and are
// exported (to nowhere), which must not fail. A drawing beyond what a
// project can hold is refused by the import driver after the reader, and
// refused again by the exports: it ends after the first checks.
inline void checkImported(projectData &project, importList &list)
{
    if (project.pens.size() > static_cast<size_t>(IMPORT_PEN_INDEX_LIMIT) + 2)
        std::abort();
    for (entityBase *element : list) {
        if (!element)
            continue;
        for (uint32_t i = 0; i < element->pointCount; ++i) {
            const geometryPoint &p = element->points[i];
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                std::abort();
        }
        bool penFound = false;
        for (penData *pen : project.pens)
            penFound = penFound || pen == element->pen;
        if (!penFound)
            std::abort();
    }
    double offending = 0;
    for (entityBase *element : list)
        if (element && !geometryStorable(element, &offending)) {
            destroyImportList(list);
            return;
        }
    for (entityBase *&element : list) {
        element->parent = project.rootGroup;
        element->updateGeometry(true);
        project.rootGroup->addChild(element, nullptr, false, false);
        element = nullptr;
    }
    list.clear();
    static std::FILE *nowhere = std::fopen("/dev/null", "w");
    if (nowhere &&
        (writeCSV(nowhere, 1, ';', &project) != RESULT_OK || writeHPGL(nowhere, 0.01f, &project) != RESULT_OK))
        std::abort();
}
