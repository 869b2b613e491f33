// libFuzzer target: parses the input as a DXF file, walks it with block
// inserts exploded, tessellates every entity and checks what the importer
// relies on (finite points, face indices inside their vertices).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dxf/dxfrEntity.h"
#include "dxf/dxfrInput.h"
#include "dxf/dxfrModel.h"

namespace {

bool tessellateOne(dxfrVisitState&, dxfrEntity& entity, void*)
{
    dxfrVec3Array vertices;
    std::vector<int32_t> indices;
    dxfrVec3 extrusion;
    double thickness = 0;
    entity.tessellate(vertices, indices, extrusion, thickness);
    for (const dxfrVec3& p : vertices)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            __builtin_trap();
    for (int32_t i : indices)
        if (i < -1 || i >= static_cast<int32_t>(vertices.size()))
            __builtin_trap();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dxfrInput input;
    if (!input.openMemory(data, size))
        return 0;
    // Both ways of holding the model: on the heap and in the memory pool.
    dxfrModel model(size % 2 == 1);
    model.parse(input);
    // A smaller insert budget than the importer's keeps each run short.
    model.forEachEntity(tessellateOne, nullptr, true, true, true, 20000);
    return 0;
}
