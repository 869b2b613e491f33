// TEXT: one line of text (1) at an insertion point (10/20/30) with a height
// (40), width factor (41), rotation (50), alignment point (11/21/31) and
// justification (72, 73). Tessellated as the outline of its box.
#ifndef DXFR_TEXT_H
#define DXFR_TEXT_H

#include <string>

#include "dxf/dxfrExtrusionEntity.h"

class dxfrText : public dxfrExtrusionEntity {
public:
    // Width of one character per unit of height.
    static constexpr double characterWidth = 0.82;

    int32_t kind() const override { return dxfrKindText; }
    bool isKindOf(int32_t k) const override { return k == dxfrKindText || dxfrExtrusionEntity::isKindOf(k); }
    const char *dxfName() const override { return "TEXT"; }
    bool takeRecord(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool) override;
    bool findValue(int32_t code, dxfrValue &out, int index = 0) const override;

    const char *text() const { return text_.c_str(); }
    const dxfrVec3 &insertion() const { return insertion_; }
    const dxfrVec3 &alignment() const { return alignment_; }
    bool hasAlignment() const { return hasAlignment_; }
    double height() const { return height_; }
    double rotation() const { return rotation_; }
    int16_t horizontalJustification() const { return horizontal_; }
    int16_t verticalJustification() const { return vertical_; }
    // characters x height x 0.82, times the width factor when it is not 0.
    double width() const { return width_; }

    int64_t estimatedPoints() const override { return 5; }

protected:
    bool writeOwnFields(dxfrOutput &out) const override;
    int tessellateInto(dxfrVec3Array &vertices, std::vector<int32_t> &indices, dxfrVec3 &extrusion,
                       double &thickness) const override;
    bool tessellateAppends() const override { return true; }

private:
    void updateWidth();

    std::string text_;
    dxfrVec3 insertion_{0, 0, 0};
    dxfrVec3 alignment_{0, 0, 0};
    bool hasAlignment_ = false;
    double height_ = 0;
    double widthFactor_ = 0;
    double rotation_ = 0;
    int16_t horizontal_ = 0;
    int16_t vertical_ = 0;
    double width_ = 0;
};

#endif
