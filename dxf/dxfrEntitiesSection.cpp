/*
 * Reads entities of any kind up to ENDSEC into a list and writes them back in the same order.
 */
#include "dxf/dxfrEntitiesSection.h"

#include <cstdio>
#include <cstring>

#include "dxf/dxfrInput.h"

bool dxfrEntitiesSection::read(dxfrInput &in)
{
    // A repeated read replaces the earlier contents instead of adding to them.
    entities_.clear();
    entities_.reserve(1024);
    for (;;) {
        // Starts at a value that is not 0, so the message below does not show a valid code unless
        // one was read.
        int32_t code = -1;
        if (!in.nextGroupCode(code) || code != 0) {
            std::fprintf(stderr, "Error reading groupcode: %d.\n", code);
            return false;
        }
        const char *name = in.readString();
        if (!name || std::strcmp(name, "ENDSEC") == 0)
            return true;
        dxfrPtr<dxfrEntity> entity = dxfrEntity::create(name, in.pool());
        if (!entity || !entity->read(in))
            return false;
        entities_.push_back(std::move(entity));
    }
}

bool dxfrEntitiesSection::write(dxfrOutput &out) const
{
    if (!writeNameAndItems(out, entities_))
        return false;
    return out.writeText(0, "ENDSEC");
}
