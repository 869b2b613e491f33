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

    // The arc's polygon, with N = segmentCount (below 1 taken as 3). An end
    // angle below the start gains one turn; k = the whole number of times
    // the sweep fits into a turn, and the arc takes N / k + 1 steps (integer
    // division), at most N, one step for a sweep of 0. The points run from
    // the start angle by equal steps, then one more at the end angle (steps
    // + 1 points). A sweep of a whole turn or more (k = 0), or angles that
    // are not finite, draw the whole circle from the start angle instead:
    // N steps and the first point again. Appends nothing and returns false
    // for a radius that is not finite.
    static bool arcPoints(const dxfrVec3 &centre, double radius, double startDegrees, double endDegrees,
                          int segmentCount, dxfrVec3Array &out);
    // The number of steps for that sweep (in radians, negative allowed), or
    // 0 when the arc is drawn as the whole circle.
    static int stepsFor(double sweepRadians, int segmentCount);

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
