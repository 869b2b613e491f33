// libFuzzer target: the first byte chooses the settings (colours, groups,
// curve resolution), the rest is read as an SVG document by the reader's
// core and by the content check. Whatever the input, the result is one of
// the reader's codes, every point is finite, and the import group joins
// the project and exports cleanly.
#include "exchange/importSVG.h"
#include "../hpgl/fuzzImportCheck.h"
#include "model/elementGeometry.h"

#include <wx/init.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Every point below the element is finite with z = 0, and every element
// has a pen of the project.
void checkTree(projectData &project, entityBase *element)
{
    if (isGroupElement(element)) {
        for (entityBase *child : static_cast<entityGroup *>(element)->children)
            checkTree(project, child);
        return;
    }
    for (uint32_t i = 0; i < element->pointCount; ++i) {
        const geometryPoint &p = element->points[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.z != 0)
            std::abort();
    }
    bool penFound = false;
    for (penData *pen : project.pens)
        penFound = penFound || pen == element->pen;
    if (!penFound)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static wxInitializer initializer;
    if (size == 0)
        return 0;
    const uint8_t options = data[0];
    // Exactly the text's bytes, so that a read past its end is caught.
    const size_t length = size - 1;
    std::unique_ptr<char[]> text(new char[length ? length : 1]);
    std::memcpy(text.get(), data + 1, length);

    projectData project;
    setProjectDefaults(&project);
    svgImportSettings settings;
    settings.separateByColour = (options & 1) != 0;
    settings.hierarchyToGroups = (options & 2) != 0;
    settings.curveResolution = (options & 4) ? 1000.0 / 300.0 : 3.0 / 300.0;
    settings.maxSegments = (options & 8) ? 1000 : 10;
    settings.scaleFactor = (options & 16) ? 250.0 : 0.2;

    isSVGData(text.get(), length);
    importList list;
    if (!createEntityForPen(list, -1, &project))
        return 0;
    const int result = importSVGText(&project, text.get(), length, list, settings, "fuzz.svg");
    if (result != RESULT_OK && result != RESULT_NO_MEMORY && result != RESULT_UNKNOWN_FORMAT &&
        result != RESULT_UNSUPPORTED_VARIANT && result != RESULT_NOT_FOUND)
        std::abort();
    if (result == RESULT_OK) {
        if (list.size() != 1 || !list.front() || !isGroupElement(list.front()))
            std::abort();
        entityBase *group = list.front();
        list.clear();
        checkTree(project, group);
        // The group joins the project and is exported (to nowhere).
        group->parent = project.rootGroup;
        group->updateGeometry(true);
        project.rootGroup->addChild(group, nullptr, false, false);
        static std::FILE *nowhere = std::fopen("/dev/null", "w");
        if (nowhere && (writeCSV(nowhere, 1, ';', &project) != RESULT_OK ||
                        writeHPGL(nowhere, 0.01f, &project) != RESULT_OK))
            std::abort();
    } else {
        destroyImportList(list);
    }
    return 0;
}
