/*
 * Reads BLOCK entities up to ENDSEC into a list and writes the list back with its own ENDSEC.
 */
#include "dxf/dxfrBlocksSection.h"

#include <cstring>

#include "dxf/dxfrInput.h"

bool dxfrBlocksSection::read(dxfrInput &in)
{
    blocks_.reserve(4);
    for (;;) {
        int32_t code = 0;
        if (!in.nextGroupCode(code) || code != 0)
            return false;
        const char *name = in.readString();
        if (!name)
            return false;
        if (std::strcmp(name, "ENDSEC") == 0)
            return true;
        // No other kind is accepted between blocks; it fails the whole section.
        if (std::strcmp(name, "BLOCK") != 0)
            return false;
        dxfrPtr<dxfrEntity> block = dxfrEntity::create(name, in.pool());
        if (!block || !block->read(in))
            return false;
        // Added only once fully read, contents and ENDBLK included.
        blocks_.push_back(std::move(block));
    }
}

bool dxfrBlocksSection::write(dxfrOutput &out) const
{
    if (!writeNameAndItems(out, blocks_))
        return false;
    return out.writeText(0, "ENDSEC");
}
