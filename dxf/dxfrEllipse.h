// ELLIPSE: centre (10/20/30), end point of the major axis relative to the
// centre (11/21/31), ratio of minor to major axis (40), start and end
// parameter in radians (41, 42). Centre and axis are world coordinates; the
// minor axis lies along extrusion x major axis.
#ifndef DXFR_ELLIPSE_H
#define DXFR_ELLIPSE_H

#include "dxf/dxfrExtrusionEntity.h"

class dxfrEllipse : public dxfrExtrusionEntity {
public:
    static constexpr double fullTurnSingle = 6.2831854820251465;

    int32_t kind() const override { return dxfrKindEllipse; }
    bool isKindOf(int32_t k) const override { return k == dxfrKindEllipse || dxfrExtrusionEntity::isKindOf(k); }
    const char *dxfName() const override { return "ELLIPSE"; }
    bool takeRecord(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool) override;
    bool findValue(int32_t code, dxfrValue &out, int index = 0) const override;

    const dxfrVec3 &centre() const { return centre_; }
    const dxfrVec3 &majorAxis() const { return majorAxis_; }
    double ratio() const { return ratio_; }
    double startParameter() const { return start_; }
    double endParameter() const { return end_; }

protected:
    bool writeOwnFields(dxfrOutput &out) const override;
    // No points: only the extrusion and thickness are handed out.
    int tessellateInto(dxfrVec3Array &vertices, std::vector<int32_t> &indices, dxfrVec3 &extrusion,
                       double &thickness) const override;

private:
    dxfrVec3 centre_{0, 0, 0};
    dxfrVec3 majorAxis_{0, 0, 1};
    double ratio_ = 1.0;
    double start_ = 0;
    double end_ = fullTurnSingle;
};

#endif
