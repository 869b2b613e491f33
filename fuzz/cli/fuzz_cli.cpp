// libFuzzer target: the input is a CLI layer file (text or binary) read by
// the reader's core and checked by the content test. Whatever the input,
// the result is one of the reader's codes, the layers and hatches are
// finite (hatches whole lines), and the group exports cleanly, also as CLI.
#include "exchange/importCLI.h"
#include "fuzz/meshFuzzCheck.h"

#include <wx/init.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static wxInitializer initializer;
    // Zero padding behind the bytes, as whole-file reading gives it.
    std::vector<char> bytes(data, data + size);
    bytes.resize(size + IMPORT_TEXT_PADDING, '\0');
    std::vector<char> lowered(bytes);
    lowerCaseAscii(lowered.data(), size);
    isCLIData(lowered.data(), size);

    projectData project;
    setProjectDefaults(&project);
    fuzzMeshImport(project,
                   [&](importList &list) { return importCLIData(&project, bytes.data(), size, list, nullptr); },
                   {RESULT_NO_MEMORY, RESULT_UNKNOWN_FORMAT, RESULT_UNSUPPORTED_VARIANT, RESULT_READ_FAILED});
    return 0;
}
