// libFuzzer target: the first byte chooses the scale and the slicing, the
// rest is an STL file (text or binary) read by the reader's core and
// checked by the content test. Whatever the input, the result is success, a
// memory failure or "not readable" (bytes that give no facet), the mesh is
// closed triangles of finite points, and it slices and exports cleanly.
#include "exchange/importSTL.h"
#include "fuzz/meshFuzzCheck.h"

#include <wx/init.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static wxInitializer initializer;
    if (size == 0)
        return 0;
    const uint8_t options = data[0];
    const size_t length = size - 1;
    // The reader's buffer ends in the zero padding that whole-file reading
    // gives it, and no further.
    std::vector<char> bytes(data + 1, data + size);
    bytes.resize(length + IMPORT_TEXT_PADDING, '\0');

    std::vector<char> lowered(bytes);
    lowerCaseAscii(lowered.data(), length);
    isSTLData(lowered.data(), length);

    projectData project;
    setProjectDefaults(&project);
    const sliceableImportSettings settings = fuzzedMeshSettings(options);

    fuzzMeshImport(project,
                   [&](importList &list) { return importSTLData(&project, bytes.data(), length, list, settings); },
                   {RESULT_NO_MEMORY, RESULT_READ_FAILED});
    return 0;
}
