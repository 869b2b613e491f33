/*
 * Stores the centre, major axis, ratio and parameter range of an ellipse, answers them by group
 * code and writes them back. No points are made from them, so the fields serve only callers that
 * ask for them and the writer. Codes the ellipse does not own go to the base class.
 */
#include "dxf/dxfrEllipse.h"

#include "dxf/dxfrOutput.h"

bool dxfrEllipse::takeRecord(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool)
{
    // Converted once for all the cases below; the base class still gets the original value.
    double v = value.asDouble();
    switch (code) {
    case 10:
        centre_.x = v;
        return true;
    case 20:
        centre_.y = v;
        return true;
    case 30:
        centre_.z = v;
        return true;
    case 11:
        majorAxis_.x = v;
        return true;
    case 21:
        majorAxis_.y = v;
        return true;
    case 31:
        majorAxis_.z = v;
        return true;
    case 40:
        ratio_ = v;
        return true;
    case 41:
        start_ = v;
        return true;
    case 42:
        end_ = v;
        return true;
    default:
        return dxfrExtrusionEntity::takeRecord(code, value, pool);
    }
}

bool dxfrEllipse::findValue(int32_t code, dxfrValue &out, int index) const
{
    // Each of these codes is held once, so only index 0 is answered from the fields. A higher
    // index goes to the base class.
    if (index == 0) {
        switch (code) {
        case 10:
            return answerReal(centre_.x, out);
        case 20:
            return answerReal(centre_.y, out);
        case 30:
            return answerReal(centre_.z, out);
        case 11:
            return answerReal(majorAxis_.x, out);
        case 21:
            return answerReal(majorAxis_.y, out);
        case 31:
            return answerReal(majorAxis_.z, out);
        case 40:
            return answerReal(ratio_, out);
        case 41:
            return answerReal(start_, out);
        case 42:
            return answerReal(end_, out);
        default:
            break;
        }
    }
    return dxfrExtrusionEntity::findValue(code, out, index);
}

int dxfrEllipse::tessellateInto(dxfrVec3Array &, std::vector<int32_t> &, dxfrVec3 &extrusion, double &thickness) const
{
    // The reader draws no ellipse: the importer tells the user it left it out.
    handOut(extrusion, thickness);
    return tessNothing;
}

bool dxfrEllipse::writeOwnFields(dxfrOutput &out) const
{
    // Every field is written, defaults too: an ellipse read without 41 and 42 gets 0 and
    // fullTurnSingle written out. The chain stops at the first write that fails.
    return out.writePoint(10, centre_) && out.writePoint(11, majorAxis_) && out.writeReal(40, ratio_) &&
           out.writeReal(41, start_) && out.writeReal(42, end_);
}
