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
    const char *dxfName() const override { return "ARC"; }
    bool takeRecord(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool) override;
    bool findValue(int32_t code, dxfrValue &out, int index = 0) const override;

    const dxfrVec3 &centre() const { return centre_; }
    double radius() const { return radius_; }
    double startAngle() const { return startAngle_; }
    double endAngle() const { return endAngle_; }

    // The arc's polygon. segmentCount is the number of segments of a full
    // circle (below 3 taken as 3); the arc gets its share of them, rounded
    // up and at least 3, so that no step is longer than the circle's. The
    // sweep runs counter-clockwise from start to end, taken modulo 360
    // degrees (an arc from 350 to 10 sweeps 20); different angles a whole
    // number of turns apart make a full circle. A zero radius or equal
    // angles give the single start point. Appends nothing and returns false
    // for angles or radius that are not finite.
    static bool arcPoints(const dxfrVec3 &centre, double radius, double startDegrees, double endDegrees,
                          int segmentCount, dxfrVec3Array &out);
    // The counter-clockwise sweep from start to end in degrees, in 0..360
    // (see arcPoints); not finite for angles too large to tell.
    static double sweepOf(double startDegrees, double endDegrees);
    // Segments for a sweep at segmentsPerTurn segments per full circle.
    static int stepsFor(double sweepDegrees, int segmentsPerTurn);
    static constexpr int minimumSteps = 3;

    int64_t estimatedPoints() const override { return segmentCount_ + 1; }

protected:
    bool writeOwnFields(dxfrOutput &out) const override;
    int tessellateInto(dxfrVec3Array &vertices, std::vector<int32_t> &indices, dxfrVec3 &extrusion,
                       double &thickness) const override;

private:
    dxfrVec3 centre_{0, 0, 0};
    double radius_ = 0;
    double startAngle_ = 0;
    double endAngle_ = 360; // an ARC without an end angle runs to a full turn
};

#endif
