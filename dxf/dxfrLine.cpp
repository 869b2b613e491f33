/*
 * Stores a line's two end points from their group codes, answers them again, writes them and hands
 * them out as a two-point line strip. Codes that are not coordinates of these points go to
 * dxfrExtrusionEntity.
 */
#include "dxf/dxfrLine.h"

#include "dxf/dxfrOutput.h"

bool dxfrLine::takeRecord(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool)
{
    double v = value.asDouble();
    switch (code) {
    case 10:
        start_.x = v;
        return true;
    case 20:
        start_.y = v;
        return true;
    case 30:
        start_.z = v;
        return true;
    case 11:
        end_.x = v;
        return true;
    case 21:
        end_.y = v;
        return true;
    case 31:
        end_.z = v;
        return true;
    default:
        return dxfrExtrusionEntity::takeRecord(code, value, pool);
    }
}

// Each coordinate exists once, so an index other than 0 is left to the base class.
bool dxfrLine::findValue(int32_t code, dxfrValue &out, int index) const
{
    if (index == 0) {
        switch (code) {
        case 10:
            return answerReal(start_.x, out);
        case 20:
            return answerReal(start_.y, out);
        case 30:
            return answerReal(start_.z, out);
        case 11:
            return answerReal(end_.x, out);
        case 21:
            return answerReal(end_.y, out);
        case 31:
            return answerReal(end_.z, out);
        default:
            break;
        }
    }
    return dxfrExtrusionEntity::findValue(code, out, index);
}

int dxfrLine::tessellateInto(dxfrVec3Array &vertices, std::vector<int32_t> &, dxfrVec3 &extrusion,
                             double &thickness) const
{
    // Extrusion and thickness go out beside the points, which are pushed exactly as stored. The
    // index array stays untouched.
    handOut(extrusion, thickness);
    vertices.push_back(start_);
    vertices.push_back(end_);
    return tessLines;
}

bool dxfrLine::writeOwnFields(dxfrOutput &out) const
{
    // Both points are written even when they lie at the origin.
    return out.writePoint(10, start_) && out.writePoint(11, end_);
}
