// A section of a DXF file. HEADER, BLOCKS and ENTITIES are understood; every
// other section is kept as raw records.
#ifndef DXFR_SECTION_H
#define DXFR_SECTION_H

#include <memory>

#include "dxf/dxfrObject.h"
#include "dxf/dxfrOutput.h"

class dxfrInput;

class dxfrSection : public dxfrObject {
public:
    explicit dxfrSection(dxfrMemoryPool *pool) : pool_(pool) {}

    bool isKindOf(int32_t k) const override { return k == dxfrKindSection || dxfrObject::isKindOf(k); }
    virtual const char *name() const = 0;
    // Reads up to and including the section's "ENDSEC" pair. What was read
    // before a failure stays in the section.
    virtual bool read(dxfrInput &in) = 0;
    // Group code 2 and the name, the entities or records, and the closing
    // "ENDSEC" pair. The "0 SECTION" pair before it is the writer's.
    virtual bool write(dxfrOutput &out) const = 0;
    // The pairs write makes, counted without writing: the section's share
    // of the total that a writer hands to its progress callback.
    virtual int recordCount() const;

    // HEADER, BLOCKS and ENTITIES get their own classes (names compared
    // exactly), any other name a raw section. Null when memory runs out.
    static std::unique_ptr<dxfrSection> createSection(const char *name, dxfrMemoryPool *pool);

protected:
    // Group code 2 with the name, then each item's own write.
    template <class Items> bool writeNameAndItems(dxfrOutput &out, const Items &items) const
    {
        if (!out.writeText(2, name()))
            return false;
        for (const auto &item : items)
            if (!item->write(out))
                return false;
        return true;
    }

    dxfrMemoryPool *pool_;
};

#endif
