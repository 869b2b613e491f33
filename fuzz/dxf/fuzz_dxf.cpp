// libFuzzer target: parses the input as a DXF file, walks it with block
// inserts exploded, tessellates every entity and checks what the importer
// relies on (finite points, face indices inside their vertices). A drawing
// that parses is written as ASCII DXF, which must parse again; what that
// writes must then read back and write to the same text.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dxf/dxfrEntity.h"
#include "dxf/dxfrInput.h"
#include "dxf/dxfrModel.h"
#include "dxf/dxfrOutput.h"

namespace {

bool tessellateOne(dxfrVisitState &, dxfrEntity &entity, void *)
{
    dxfrVec3Array vertices;
    std::vector<int32_t> indices;
    dxfrVec3 extrusion;
    double thickness = 0;
    entity.tessellate(vertices, indices, extrusion, thickness);
    for (const dxfrVec3 &p : vertices)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            __builtin_trap();
    for (int32_t i : indices)
        if (i < -1 || i >= static_cast<int32_t>(vertices.size()))
            __builtin_trap();
    return true;
}

// The model as ASCII DXF. The writer may refuse only a text that holds a
// line end (binary strings can, ASCII lines cannot); any other failure
// traps. False when it refused.
bool writeText(const dxfrModel &model, std::string &text)
{
    char *data = nullptr;
    size_t size = 0;
    std::FILE *f = open_memstream(&data, &size);
    if (!f)
        return false;
    bool ok;
    int error;
    {
        dxfrOutput out;
        ok = out.attach(f) && model.write(out);
        ok = out.close() && ok;
        error = out.errorNumber();
    }
    std::fclose(f);
    text.assign(data, size);
    std::free(data);
    if (!ok && error != EINVAL)
        __builtin_trap();
    return ok;
}

// Parses the text; traps when it does not parse.
void parseText(const std::string &text, dxfrModel &model)
{
    dxfrInput input;
    if (!input.openMemory(text.data(), text.size()) || !model.parse(input))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    dxfrInput input;
    if (!input.openMemory(data, size))
        return 0;
    // Both ways of holding the model: on the heap and in the memory pool.
    dxfrModel model(size % 2 == 1);
    bool parsed = model.parse(input);
    // A smaller insert budget than the importer's keeps each run short.
    model.forEachEntity(tessellateOne, nullptr, true, true, true, 20000);
    if (!parsed)
        return 0;
    // The first text may lose what ASCII cannot hold (blanks before a
    // binary string, binary comments inside entities); from then on the
    // text is a fixed point. What a binary file loses can change what the
    // text means (a section named with a leading blank becomes a known
    // section whose contents must then parse), so the first text of a
    // binary file need not parse; an ASCII file's must.
    std::string text, again;
    if (!writeText(model, text))
        return 0;
    dxfrModel first(false), second(true);
    if (input.isBinary()) {
        dxfrInput firstInput;
        if (!firstInput.openMemory(text.data(), text.size()) || !first.parse(firstInput))
            return 0;
    } else
        parseText(text, first);
    if (!writeText(first, text))
        __builtin_trap();
    parseText(text, second);
    if (!writeText(second, again) || again != text)
        __builtin_trap();
    return 0;
}
