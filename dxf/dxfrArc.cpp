/*
 * Reads, answers and writes the arc's own group codes, and turns the arc into a polyline.
 * tessellateInto passes the stored fields to arcPoints, which asks stepsFor how many steps the
 * sweep gets and draws a full circle when the answer is 0. Angles stay in degrees in the fields
 * and are converted to radians in arcPoints. Codes that the arc does not handle go on to the base
 * class.
 */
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
        // The arc's own marker is taken here and not passed on, because writeOwnFields writes it
        // again. That depends on flagSubclass, which the base class sets when it sees another
        // marker such as AcDbEntity.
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

namespace {

int segmentsOf(int segmentCount)
{
    return segmentCount < 1 ? 3 : segmentCount;
}

} // namespace

int dxfrArc::stepsFor(double sweep, int segmentCount)
{
    const int n = segmentsOf(segmentCount);
    if (!std::isfinite(sweep))
        return 0;
    // Handled before the division below. One step gives two points at the same place.
    if (sweep == 0)
        return 1;
    // With n = 30, a sweep of 1 radian gives 6.28, so k = 6 and 30 / 6 + 1 = 6 steps. A sweep of 4
    // radians gives k = 1 and 31 steps, which the last line cuts to 30.
    const double k = std::trunc(std::fabs(fullTurn / sweep));
    // A whole turn or more has no share of a turn to divide by.
    if (k == 0)
        return 0;
    // Must come before the cast to int: a tiny sweep makes k larger than an int can hold, even
    // infinite.
    if (k > n)
        return 1;
    const int steps = n / static_cast<int>(k) + 1;
    return steps > n ? n : steps;
}

bool dxfrArc::arcPoints(const dxfrVec3 &centre, double radius, double s, double e, int segmentCount, dxfrVec3Array &out)
{
    if (!std::isfinite(radius))
        return false;
    auto at = [&](double a) {
        return dxfrVec3{centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), centre.z};
    };
    const bool finiteAngles = std::isfinite(s) && std::isfinite(e);
    double sweep = 0;
    if (finiteAngles) {
        // From 350 to 10 degrees the end becomes 370 and the sweep 20 degrees. Only one turn is
        // added, so a start far above the end still leaves a negative sweep, which stepsFor
        // accepts.
        if (e < s)
            e += 360;
        sweep = (e - s) * dxfrDegToRad;
    }
    const int steps = finiteAngles ? stepsFor(sweep, segmentCount) : 0;
    if (steps == 0) {
        // The whole circle, closed on its first point. The start is taken
        // within one turn so that its steps still tell apart.
        const int n = segmentsOf(segmentCount);
        double a0 = std::isfinite(s) ? std::fmod(s * dxfrDegToRad, fullTurn) : 0;
        if (!std::isfinite(a0))
            a0 = 0;
        const double step = fullTurn / n;
        out.reserve(out.size() + static_cast<size_t>(n) + 1);
        const dxfrVec3 first = at(a0);
        out.push_back(first);
        for (int i = 1; i < n; ++i)
            out.push_back(at(a0 + step * i));
        // The first point is repeated as stored, not computed at a0 plus a full turn, so rounding
        // cannot leave the circle open.
        out.push_back(first);
        return true;
    }
    const double step = sweep / steps;
    double a = s * dxfrDegToRad;
    out.reserve(out.size() + static_cast<size_t>(steps) + 1);
    for (int i = 0; i < steps; ++i) {
        out.push_back(at(a));
        a += step;
    }
    // Taken from the end angle itself, since the sum in a gathers rounding errors over the steps.
    out.push_back(at(e * dxfrDegToRad));
    return true;
}

int dxfrArc::tessellateInto(dxfrVec3Array &vertices, std::vector<int32_t> &, dxfrVec3 &extrusion,
                            double &thickness) const
{
    // Done before the radius is checked, so the caller gets these two even when no points follow.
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
