/*
 * Stores a vertex's location, flags and face indices from group codes and answers or writes them
 * back. Other codes pass to dxfrEntity for both taking and finding, which is how bulge gets its
 * value.
 */
#include "dxf/dxfrVertex.h"

#include "dxf/dxfrOutput.h"

bool dxfrVertex::takeRecord(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool)
{
    switch (code) {
    case 10:
        location_.x = value.asDouble();
        return true;
    case 20:
        location_.y = value.asDouble();
        return true;
    case 30:
        location_.z = value.asDouble();
        return true;
    case 70:
        vertexFlags_ = static_cast<int16_t>(value.asInteger());
        return true;
    case 71:
    case 72:
    case 73:
    case 74:
        // Codes 71 to 74 map to slots 0 to 3.
        indices_[code - 71] = static_cast<int16_t>(value.asInteger());
        return true;
    default:
        return dxfrEntity::takeRecord(code, value, pool);
    }
}

bool dxfrVertex::findValue(int32_t code, dxfrValue &out, int index) const
{
    if (index == 0) {
        switch (code) {
        case 10:
            return answerReal(location_.x, out);
        case 20:
            return answerReal(location_.y, out);
        case 30:
            return answerReal(location_.z, out);
        case 70:
            return answerInt(vertexFlags_, dxfrTypeInt16, out);
        case 71:
        case 72:
        case 73:
        case 74:
            return answerInt(indices_[code - 71], dxfrTypeInt32, out);
        default:
            break;
        }
    }
    return dxfrEntity::findValue(code, out, index);
}

bool dxfrVertex::isFaceRecord() const
{
    return (vertexFlags_ & polyfaceVertex) && !(vertexFlags_ & polygonMeshVertex) && indices_[0] != 0;
}

// Indices 4, -7, 0, 2 count as 2: the sign does not matter, and what follows the first 0 is left
// out.
int dxfrVertex::faceIndexCount() const
{
    int n = 0;
    while (n < 4 && indices_[n] != 0)
        ++n;
    return n;
}

double dxfrVertex::bulge() const
{
    dxfrValue value;
    return findValue(42, value, 0) ? value.asDouble() : 0.0;
}

bool dxfrVertex::writeFields(dxfrOutput &out) const
{
    if (!(out.writePoint(10, location_) && out.writeInteger(70, vertexFlags_)))
        return false;
    // Zero slots are skipped one by one instead of ending the loop: 4, -7, 0, 2 writes 71, 72 and
    // 74, so an index keeps its slot when read back.
    for (int i = 0; i < 4; ++i)
        if (indices_[i] != 0 && !out.writeInteger(71 + i, indices_[i]))
            return false;
    return true;
}
