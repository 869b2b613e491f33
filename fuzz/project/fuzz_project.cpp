// libFuzzer target: the laser edition's project file (".zizer", form
// "QUOR"); see fuzz/projectFuzzCheck.h.
#include "fuzz/projectFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    return fuzzProjectFile(bytes, size);
}
