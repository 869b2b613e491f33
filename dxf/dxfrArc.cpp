#include "dxf/dxfrArc.h"

#include <cmath>
#include <cstring>

#include "dxf/dxfrMatrix4.h"
#include "dxf/dxfrOutput.h"

bool dxfrArc::takeRecord(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool)
{
    switch (code) {
    case 10:
        centre_.x = value.asDouble();
        return true;
    case 20:
        centre_.y = value.asDouble();
        return true;
    case 30:
        centre_.z = value.asDouble();
        return true;
    case 40:
        radius_ = value.asDouble();
        return true;
    case 50:
        startAngle_ = value.asDouble();
        return true;
    case 51:
        endAngle_ = value.asDouble();
        return true;
    case 100:
        if (value.text && std::strcmp(value.text, "AcDbArc") == 0)
            return true;
        return dxfrExtrusionEntity::takeRecord(code, value, pool);
    default:
        return dxfrExtrusionEntity::takeRecord(code, value, pool);
    }
}

bool dxfrArc::findValue(int32_t code, dxfrValue &out, int index) const
{
    if (index == 0) {
        switch (code) {
        case 10:
            return answerReal(centre_.x, out);
        case 20:
            return answerReal(centre_.y, out);
        case 30:
            return answerReal(centre_.z, out);
        case 40:
            return answerReal(radius_, out);
        case 50:
            return answerReal(startAngle_, out);
        case 51:
            return answerReal(endAngle_, out);
        default:
            break;
        }
    }
    return dxfrExtrusionEntity::findValue(code, out, index);
}

bool dxfrArc::arcPoints(const dxfrVec3 &centre, double radius, double s, double e, int segmentCount, dxfrVec3Array &out)
{
    if (!std::isfinite(s) || !std::isfinite(e) || !std::isfinite(radius))
        return false;
    const double sweepDegrees = sweepOf(s, e);
    if (!std::isfinite(sweepDegrees))
        return false;
    const double a0 = s * dxfrDegToRad;
    // A point-like arc is one point: a run of equal points would make a
    // laser dwell on one spot.
    if (radius == 0 || sweepDegrees == 0) {
        out.push_back({centre.x + radius * std::cos(a0), centre.y + radius * std::sin(a0), centre.z});
        return true;
    }
    const int n = stepsFor(sweepDegrees, segmentCount);
    const double sweep = sweepDegrees * dxfrDegToRad;
    const double step = sweep / n;
    out.reserve(out.size() + static_cast<size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
        // Each angle from the start, so that rounding does not add up.
        const double a = a0 + step * i;
        out.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), centre.z});
    }
    const double last = a0 + sweep;
    out.push_back({centre.x + radius * std::cos(last), centre.y + radius * std::sin(last), centre.z});
    return true;
}

double dxfrArc::sweepOf(double startDegrees, double endDegrees)
{
    if (startDegrees == endDegrees)
        return 0;
    double d = std::fmod(endDegrees - startDegrees, 360.0);
    if (!std::isfinite(d))
        return d;
    if (d < 0)
        d += 360;
    // Different angles that meet again after whole turns close a circle.
    if (d == 0 || d >= 360)
        d = 360;
    return d;
}

int dxfrArc::stepsFor(double sweepDegrees, int segmentsPerTurn)
{
    const int perTurn = segmentsPerTurn < minimumSteps ? minimumSteps : segmentsPerTurn;
    // No step longer than one of the full circle's, so the chord error never
    // exceeds the circle's at the same segment number; the small allowance
    // keeps an exact fraction of a turn (a half-circle bulge, whose angles
    // went through single-precision degree factors) from gaining a step.
    const double wanted = std::ceil(sweepDegrees * perTurn / 360.0 - 1e-5);
    if (!(wanted >= minimumSteps))
        return minimumSteps;
    return wanted > perTurn ? perTurn : static_cast<int>(wanted);
}

int dxfrArc::tessellateInto(dxfrVec3Array &vertices, std::vector<int32_t> &, dxfrVec3 &extrusion,
                            double &thickness) const
{
    handOut(extrusion, thickness);
    if (!arcPoints(centre_, radius_, startAngle_, endAngle_, segmentCount_, vertices))
        return tessNothing;
    return tessLines;
}

bool dxfrArc::writeOwnFields(dxfrOutput &out) const
{
    if (!(out.writePoint(10, centre_) && out.writeReal(40, radius_)))
        return false;
    if ((flags_ & flagSubclass) && !out.writeText(100, "AcDbArc"))
        return false;
    return out.writeReal(50, startAngle_) && out.writeReal(51, endAngle_);
}
