// libFuzzer target: the tool edition's project file (".dare", form "DARE",
// tool pens); see fuzz/projectFuzzCheck.h.
#include "fuzz/projectFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    return fuzzProjectFile(bytes, size);
}
