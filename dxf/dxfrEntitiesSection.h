// The ENTITIES section: its entities in file order.
#ifndef DXFR_ENTITIES_SECTION_H
#define DXFR_ENTITIES_SECTION_H

#include <vector>

#include "dxf/dxfrEntity.h"
#include "dxf/dxfrSection.h"

// Owns the drawing's top-level entities. Unlike the blocks section it takes any name, since
// dxfrEntity::create makes a raw entity of one it does not know.
class dxfrEntitiesSection : public dxfrSection {
public:
    explicit dxfrEntitiesSection(dxfrMemoryPool *pool) : dxfrSection(pool) {}

    int32_t kind() const override { return dxfrKindEntitiesSection; }
    bool isKindOf(int32_t k) const override { return k == dxfrKindEntitiesSection || dxfrSection::isKindOf(k); }
    const char *name() const override { return "ENTITIES"; }
    bool read(dxfrInput &in) override;
    bool write(dxfrOutput &out) const override;

    const std::vector<dxfrPtr<dxfrEntity>> &entities() const { return entities_; }

private:
    // An entity is added only after its whole read succeeded, with whatever belongs to it.
    std::vector<dxfrPtr<dxfrEntity>> entities_;
};

#endif
