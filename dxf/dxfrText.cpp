/*
 * Takes a text's group codes one at a time, keeps them as fields and gives them back as single
 * values, as written output or as a box outline. The box width is derived state, recomputed
 * whenever the text, height or width factor changes, so the codes may arrive in any order. Codes
 * not handled here go to dxfrExtrusionEntity, which also supplies the extrusion and thickness for
 * tessellation.
 */
#include "dxf/dxfrText.h"

#include "dxf/dxfrOutput.h"

#include <cstring>

// Four characters at height 2.5 give 4 x 2.5 x 0.82 = 8.2; a width factor of 0.5 makes that 4.1. A
// factor of 0 is skipped, or the box would collapse to a line.
void dxfrText::updateWidth()
{
    width_ = static_cast<double>(text_.size()) * height_ * characterWidth;
    if (widthFactor_ != 0)
        width_ *= widthFactor_;
}

bool dxfrText::takeRecord(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool)
{
    double v = value.asDouble();
    switch (code) {
    case 1:
        // Copied, since value.text may point into the input's line buffer, which holds only until
        // the next string read.
        text_.assign(value.text ? value.text : "");
        updateWidth();
        return true;
    case 10:
        insertion_.x = v;
        return true;
    case 20:
        insertion_.y = v;
        return true;
    case 30:
        insertion_.z = v;
        return true;
    case 11:
        alignment_.x = v;
        // Any one of 11, 21 and 31 marks the alignment as present; components not given stay 0.
        hasAlignment_ = true;
        return true;
    case 21:
        alignment_.y = v;
        hasAlignment_ = true;
        return true;
    case 31:
        alignment_.z = v;
        hasAlignment_ = true;
        return true;
    case 40:
        height_ = v;
        updateWidth();
        return true;
    case 41:
        widthFactor_ = v;
        updateWidth();
        return true;
    case 50:
        rotation_ = v;
        return true;
    case 72:
        horizontal_ = static_cast<int16_t>(value.asInteger());
        return true;
    case 73:
        vertical_ = static_cast<int16_t>(value.asInteger());
        return true;
    case 100:
        // This class's own subclass marker is consumed here; other markers are left to the base
        // class.
        if (value.text && std::strcmp(value.text, "AcDbText") == 0)
            return true;
        return dxfrExtrusionEntity::takeRecord(code, value, pool);
    default:
        return dxfrExtrusionEntity::takeRecord(code, value, pool);
    }
}

bool dxfrText::findValue(int32_t code, dxfrValue &out, int index) const
{
    if (index == 0) {
        switch (code) {
        case 1:
            return answerText(text_.c_str(), dxfrTypeString, out);
        case 10:
            return answerReal(insertion_.x, out);
        case 20:
            return answerReal(insertion_.y, out);
        case 30:
            return answerReal(insertion_.z, out);
        case 11:
            return answerReal(alignment_.x, out);
        case 21:
            return answerReal(alignment_.y, out);
        case 31:
            return answerReal(alignment_.z, out);
        case 40:
            return answerReal(height_, out);
        case 41:
            // An absent factor is reported as not found rather than as 0.
            if (widthFactor_ == 0)
                return false;
            return answerReal(widthFactor_, out);
        case 50:
            return answerReal(rotation_, out);
        case 72:
            return answerInt(horizontal_, dxfrTypeInt16, out);
        case 73:
            return answerInt(vertical_, dxfrTypeInt16, out);
        default:
            break;
        }
    }
    return dxfrExtrusionEntity::findValue(code, out, index);
}

int dxfrText::tessellateInto(dxfrVec3Array &vertices, std::vector<int32_t> &, dxfrVec3 &extrusion,
                             double &thickness) const
{
    handOut(extrusion, thickness);
    const dxfrVec3 &p = insertion_;
    vertices.push_back(p);
    vertices.push_back({p.x + width_, p.y, p.z});
    vertices.push_back({p.x + width_, p.y + height_, p.z});
    vertices.push_back({p.x, p.y + height_, p.z});
    // Repeats the first corner to close the outline, which makes the five points that
    // estimatedPoints announces.
    vertices.push_back(p);
    return thickness_ != 0 ? tessFaces : tessLines;
}

bool dxfrText::writeOwnFields(dxfrOutput &out) const
{
    if ((flags_ & flagSubclass) && !out.writeText(100, "AcDbText"))
        return false;
    if (!(out.writePoint(10, insertion_) && out.writeReal(40, height_) && out.writeText(1, text_.c_str())))
        return false;
    if (!isDefault(rotation_, 0) && !out.writeReal(50, rotation_))
        return false;
    // A width factor of 0 means none was given.
    if (!isDefault(widthFactor_, 0) && !out.writeReal(41, widthFactor_))
        return false;
    if (horizontal_ != 0 && !out.writeInteger(72, horizontal_))
        return false;
    if (hasAlignment_ && !out.writePoint(11, alignment_))
        return false;
    return vertical_ == 0 || out.writeInteger(73, vertical_);
}
