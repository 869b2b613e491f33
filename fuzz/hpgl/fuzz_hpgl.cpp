// libFuzzer target: the first byte chooses the unit size and the custom
// dot, the rest is read as HPGL text by the reader's core and checked for
// the content test; the result must be finite and export cleanly.
#include "exchange/importHPGL.h"
#include "fuzz/fuzzImportCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t options = data[0];
    const size_t length = size - 1;
    const std::unique_ptr<char[]> text = exactText(data, size, 1);

    projectData project;
    setProjectDefaults(&project);
    project.customDot.dotStyle = (options >> 4) & 1;
    project.customDot.dotEdges = 5;
    project.customDot.dotOuterRadius = 300;
    project.customDot.dotInnerRadius = 50;
    project.customDot.dotSlope = 40;

    hpglImportSettings settings;
    const double units[] = {0.01, 0.0001, 1.0, 100.0};
    settings.unitSize = units[options & 3];
    settings.useCustomDot = (options & 4) != 0;

    isHPGLData(text.get(), length);
    importList list;
    if (!createEntityForPen(list, -1, &project))
        return 0;
    const int result = importHPGLText(&project, text.get(), length, list, settings);
    if (result != RESULT_OK && result != RESULT_NO_MEMORY)
        std::abort();
    checkImported(project, list);
    return 0;
}
