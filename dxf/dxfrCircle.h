// CIRCLE: centre (10/20/30) and radius (40).
#ifndef DXFR_CIRCLE_H
#define DXFR_CIRCLE_H

#include "dxf/dxfrExtrusionEntity.h"

class dxfrCircle : public dxfrExtrusionEntity {
public:
    // A full turn as the circle's step has always been computed: 2 pi in
    // single precision.
    static constexpr double fullTurnSingle = 6.2831854820251465;

    int32_t kind() const override { return dxfrKindCircle; }
    bool isKindOf(int32_t k) const override { return k == dxfrKindCircle || dxfrExtrusionEntity::isKindOf(k); }
    const char *dxfName() const override { return "CIRCLE"; }
    bool takeRecord(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool) override;
    bool findValue(int32_t code, dxfrValue &out, int index = 0) const override;

    const dxfrVec3 &centre() const { return centre_; }
    double radius() const { return radius_; }

    int64_t estimatedPoints() const override { return segmentCount_ + 1; }

protected:
    bool writeOwnFields(dxfrOutput &out) const override;
    // N points from angle 0 in steps of a full turn / N, then the first point
    // again (N + 1 points). A segment count of 0 is taken as 3.
    int tessellateInto(dxfrVec3Array &vertices, std::vector<int32_t> &indices, dxfrVec3 &extrusion,
                       double &thickness) const override;
    bool tessellateAppends() const override { return true; }

private:
    dxfrVec3 centre_{0, 0, 0};
    double radius_ = 0;
};

#endif
