// libFuzzer target: the first byte chooses the format, the separator and
// the custom dot, the second the scale; the rest is read as CSV text by the
// reader's core. The result must be finite and export cleanly.
#include "exchange/importCSV.h"
#include "fuzz/fuzzImportCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t options = data[0];
    const size_t length = size - 2;
    const std::unique_ptr<char[]> text = exactText(data, size, 2);

    projectData project;
    setProjectDefaults(&project);
    project.customDot.dotEdges = 4;
    project.customDot.dotOuterRadius = 200;

    csvImportSettings settings;
    const char separators[] = {'\t', ',', ';', ':', ' '};
    const double scales[] = {1.0, 0.001, 500.0, 2.5};
    settings.format = options % CSV_FORMAT_COUNT;
    settings.separator = separators[(options / CSV_FORMAT_COUNT) % 5];
    settings.useCustomDot = (options & 0x80) != 0;
    settings.scaleFactor = scales[data[1] & 3];

    importList list;
    if (!createEntityForPen(list, -1, &project))
        return 0;
    const int result = importCSVText(&project, text.get(), length, list, settings);
    if (result != RESULT_OK && result != RESULT_NO_MEMORY)
        std::abort();
    checkImported(project, list);
    return 0;
}
