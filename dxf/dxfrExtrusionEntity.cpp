/*
 * Reads, looks up and writes the thickness and extrusion direction that an entity adds to its
 * base. Group codes not handled here go on to dxfrEntity, so a derived kind can chain its own
 * codes in front in the same way.
 */
#include "dxf/dxfrExtrusionEntity.h"

#include "dxf/dxfrOutput.h"

bool dxfrExtrusionEntity::takeRecord(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool)
{
    switch (code) {
    case 39:
        thickness_ = value.asDouble();
        return true;
    case 210:
        extrusion_.x = value.asDouble();
        return true;
    case 220:
        extrusion_.y = value.asDouble();
        return true;
    case 230:
        extrusion_.z = value.asDouble();
        return true;
    default:
        return dxfrEntity::takeRecord(code, value, pool);
    }
}

bool dxfrExtrusionEntity::findValue(int32_t code, dxfrValue &out, int index) const
{
    // These codes answer only for index 0; a higher index goes to the base.
    if (index == 0) {
        switch (code) {
        case 39:
            return answerReal(thickness_, out);
        case 210:
            return answerReal(extrusion_.x, out);
        case 220:
            return answerReal(extrusion_.y, out);
        case 230:
            return answerReal(extrusion_.z, out);
        default:
            break;
        }
    }
    return dxfrEntity::findValue(code, out, index);
}

bool dxfrExtrusionEntity::writeFields(dxfrOutput &out) const
{
    if (!isDefault(thickness_, 0) && !out.writeReal(39, thickness_))
        return false;
    if (!writeOwnFields(out))
        return false;
    if (isDefault(extrusion_.x, 0) && isDefault(extrusion_.y, 0) && isDefault(extrusion_.z, 1))
        return true;
    // One differing component writes all three: (0, 0, -1) gives 210=0, 220=0, 230=-1.
    return out.writeReal(210, extrusion_.x) && out.writeReal(220, extrusion_.y) && out.writeReal(230, extrusion_.z);
}
