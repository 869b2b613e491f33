// libFuzzer target: the input is a plug-in's configuration description.
// It is read, every parameter's default is checked as an entry would be,
// and the key/value texts of every parameter are formed; nothing may crash,
// hang or read past the text.
#include "output/configDescription.h"
#include "output/xmlGuard.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The description arrives zero-terminated; a zero inside ends it.
    std::unique_ptr<char[]> text(new char[size + 1]);
    std::memcpy(text.get(), data, size);
    text[size] = '\0';
    checkXmlText(text.get(), size);
    configDescription description;
    if (!description.parse(text.get()))
        return 0;
    for (const configPage &page : description.pages)
        for (const configParam &param : page.params) {
            double value = 0;
            checkFloatEntry(param, wxString::FromUTF8(formatDoubleC(param.floatValue)), false, &value);
            checkTextEntry(param, param.text);
            configPairsOf(param, true);
            param.integerMin();
            param.integerMax(true);
        }
    return 0;
}
