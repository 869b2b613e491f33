// SPLINE: flags (70), degree (71), knot, control point and fit point counts
// (72, 73, 74), tolerances (42, 43, 44), knots (40), weights (41), control
// points (10/20/30) and fit points (11/21/31), in world coordinates.
//
// Values are kept up to their announced counts, and only as many as the
// file gives: a count never sizes memory by itself. A point is complete
// after its z value or when one of its codes repeats. A SPLINE gives no
// points: the importer tells the user it left it out.
#ifndef DXFR_SPLINE_H
#define DXFR_SPLINE_H

#include <vector>

#include "dxf/dxfrEntity.h"

class dxfrSpline : public dxfrEntity {
public:
    int32_t kind() const override { return dxfrKindSpline; }
    bool isKindOf(int32_t k) const override { return k == dxfrKindSpline || dxfrEntity::isKindOf(k); }
    const char *dxfName() const override { return "SPLINE"; }
    bool takeRecord(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool) override;
    // Per-point codes (10-31, 40, 41) by index.
    bool findValue(int32_t code, dxfrValue &out, int index = 0) const override;

    int16_t splineFlags() const { return splineFlags_; }
    int16_t degree() const { return degree_; }
    const std::vector<double> &knots() const { return knots_; }
    const std::vector<double> &weights() const { return weights_; }
    const dxfrVec3Array &controlPoints() const { return controls_; }
    const dxfrVec3Array &fitPoints() const { return fits_; }

protected:
    bool writeFields(dxfrOutput &out) const override;

private:
    static void storePoint(dxfrVec3Array &points, int16_t count, size_t &index, unsigned &mask, int axis, double v);

    int16_t splineFlags_ = 8;
    int16_t degree_ = 3;
    int16_t knotCount_ = 0;
    int16_t controlCount_ = 0;
    int16_t fitCount_ = 0;
    double knotTolerance_ = 1e-07;
    double controlTolerance_ = 1e-07;
    double fitTolerance_ = 1e-07;
    std::vector<double> knots_;
    std::vector<double> weights_;
    dxfrVec3Array controls_;
    dxfrVec3Array fits_;
    size_t controlIndex_ = 0;
    size_t fitIndex_ = 0;
    unsigned controlMask_ = 0;
    unsigned fitMask_ = 0;
};

#endif
