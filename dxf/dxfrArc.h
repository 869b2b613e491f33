// ARC: centre (10/20/30), radius (40), start and end angle in degrees
// (50, 51), counter-clockwise from start to end.
#ifndef DXFR_ARC_H
#define DXFR_ARC_H

#include "dxf/dxfrExtrusionEntity.h"

class dxfrArc : public dxfrExtrusionEntity {
public:
    static constexpr double fullTurn = 6.283185307179586;

    int32_t kind() const override { return dxfrKindArc; }
    bool isKindOf(int32_t k) const override { return k == dxfrKindArc || dxfrExtrusionEntity::isKindOf(k); }
    const char* dxfName() const override { return "ARC"; }
    bool takeRecord(int32_t code, const dxfrValue& value, dxfrMemoryPool* pool) override;
    bool findValue(int32_t code, dxfrValue& out, int index = 0) const override;

    const dxfrVec3& centre() const { return centre_; }
    double radius() const { return radius_; }
    double startAngle() const { return startAngle_; }
    double endAngle() const { return endAngle_; }

    // The arc's polygon: the number of steps n grows with the part of a full
    // turn that the arc sweeps (n = N / k + 1 with k = full turns per sweep,
    // at most N; N for a full turn), then the end point. An end angle below
    // the start angle has 360 added; sweeps outside 0..360 degrees are taken
    // modulo 360; a sweep of 0 gives the start and end points. Appends
    // nothing and returns false for angles or radius that are not finite.
    static bool arcPoints(const dxfrVec3& centre, double radius, double startDegrees, double endDegrees,
                          int segmentCount, dxfrVec3Array& out);

    int64_t estimatedPoints() const override { return segmentCount_ + 1; }

protected:
    bool writeOwnFields(dxfrOutput& out) const override;
    int tessellateInto(dxfrVec3Array& vertices, std::vector<int32_t>& indices, dxfrVec3& extrusion,
                       double& thickness) const override;

private:
    dxfrVec3 centre_{0, 0, 0};
    double radius_ = 0;
    double startAngle_ = 0;
    double endAngle_ = 360; // an ARC without an end angle runs to a full turn
};

#endif
