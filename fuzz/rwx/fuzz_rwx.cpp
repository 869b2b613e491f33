// libFuzzer target: the first byte chooses the scale and the slicing, the
// rest is an RWX script read (lower-cased, as the driver hands it over) by
// the reader's core and checked by the content test. Whatever the input,
// the result is success or a memory failure (deep nesting included), the
// mesh is closed triangles of finite points, and it slices and exports
// cleanly.
#include "exchange/importRWX.h"
#include "fuzz/meshFuzzCheck.h"

#include <wx/init.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static wxInitializer initializer;
    if (size == 0)
        return 0;
    const uint8_t options = data[0];
    const size_t length = size - 1;
    const std::unique_ptr<char[]> text = exactText(data, size, 1);
    lowerCaseAscii(text.get(), length);

    projectData project;
    setProjectDefaults(&project);
    const sliceableImportSettings settings = fuzzedMeshSettings(options);

    isRWXData(text.get(), length);
    fuzzMeshImport(project,
                   [&](importList &list) { return importRWXText(&project, text.get(), length, list, settings); },
                   {RESULT_NO_MEMORY});
    return 0;
}
