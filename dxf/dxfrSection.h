// A section of a DXF file. HEADER, BLOCKS and ENTITIES are understood; every
// other section is kept as raw records.
#ifndef DXFR_SECTION_H
#define DXFR_SECTION_H

#include <memory>

#include "dxf/dxfrObject.h"

class dxfrInput;

class dxfrSection : public dxfrObject {
public:
    explicit dxfrSection(dxfrMemoryPool* pool) : pool_(pool) {}

    bool isKindOf(int32_t k) const override { return k == dxfrKindSection || dxfrObject::isKindOf(k); }
    virtual const char* name() const = 0;
    // Reads up to and including the section's "ENDSEC" pair. What was read
    // before a failure stays in the section.
    virtual bool read(dxfrInput& in) = 0;
    // Entities or records held.
    virtual int recordCount() const = 0;

    // HEADER, BLOCKS and ENTITIES get their own classes (names compared
    // exactly), any other name a raw section. Null when memory runs out.
    static std::unique_ptr<dxfrSection> createSection(const char* name, dxfrMemoryPool* pool);

protected:
    dxfrMemoryPool* pool_;
};

#endif
