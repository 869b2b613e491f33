/*
 * Stores a POINT's three coordinates as they are read, answers and writes them back, and
 * tessellates to a single vertex; codes other than 10, 20 and 30 go to the extrusion base.
 */
#include "dxf/dxfrPoint.h"

#include "dxf/dxfrOutput.h"

bool dxfrPoint::takeRecord(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool)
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
    default:
        return dxfrExtrusionEntity::takeRecord(code, value, pool);
    }
}

bool dxfrPoint::findValue(int32_t code, dxfrValue &out, int index) const
{
    // Only index 0 can ask for the location; another index goes to the base for these codes too.
    if (index == 0) {
        switch (code) {
        case 10:
            return answerReal(location_.x, out);
        case 20:
            return answerReal(location_.y, out);
        case 30:
            return answerReal(location_.z, out);
        default:
            break;
        }
    }
    return dxfrExtrusionEntity::findValue(code, out, index);
}

int dxfrPoint::tessellateInto(dxfrVec3Array &vertices, std::vector<int32_t> &, dxfrVec3 &extrusion,
                              double &thickness) const
{
    handOut(extrusion, thickness);
    // One vertex is the whole result, so the index list stays untouched.
    vertices.push_back(location_);
    return tessPoint;
}

bool dxfrPoint::writeOwnFields(dxfrOutput &out) const
{
    return out.writePoint(10, location_);
}
