// libFuzzer target: the first byte chooses the settings (colours, groups,
// curve resolution), the rest is read as an SVG document by the reader's
// core and by the content check. Whatever the input, the result is one of
// the reader's codes, every point is finite with z = 0, and the shapes
// join the project and export cleanly.
#include "exchange/importSVG.h"
#include "fuzz/fuzzImportCheck.h"
#include "model/elementGeometry.h"

#include <wx/init.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Takes every element out of the groups below the group into the list.
void takeLeaves(entityGroup *group, importList &list)
{
    std::vector<entityBase *> children(group->children.begin(), group->children.end());
    for (entityBase *child : children) {
        if (isGroupElement(child)) {
            takeLeaves(static_cast<entityGroup *>(child), list);
        } else {
            group->removeChild(child, false);
            list.push_back(child);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static wxInitializer initializer;
    if (size == 0)
        return 0;
    const uint8_t options = data[0];
    const size_t length = size - 1;
    const std::unique_ptr<char[]> text = exactText(data, size, 1);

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
        // The shapes are checked and exported like any reader's elements.
        std::unique_ptr<entityBase> group(list.front());
        list.clear();
        takeLeaves(static_cast<entityGroup *>(group.get()), list);
        for (entityBase *element : list)
            for (uint32_t i = 0; i < element->pointCount; ++i)
                if (element->points[i].z != 0)
                    std::abort();
        checkImported(project, list);
    } else {
        destroyImportList(list);
    }
    return 0;
}
