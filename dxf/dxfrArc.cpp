#include "dxf/dxfrArc.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "dxf/dxfrMatrix4.h"
#include "dxf/dxfrOutput.h"

bool dxfrArc::takeRecord(int32_t code, const dxfrValue& value, dxfrMemoryPool* pool)
{
    switch (code) {
    case 10: centre_.x = value.asDouble(); return true;
    case 20: centre_.y = value.asDouble(); return true;
    case 30: centre_.z = value.asDouble(); return true;
    case 40: radius_ = value.asDouble(); return true;
    case 50: startAngle_ = value.asDouble(); return true;
    case 51: endAngle_ = value.asDouble(); return true;
    case 100:
        if (value.text && std::strcmp(value.text, "AcDbArc") == 0)
            return true;
        return dxfrExtrusionEntity::takeRecord(code, value, pool);
    default: return dxfrExtrusionEntity::takeRecord(code, value, pool);
    }
}

bool dxfrArc::findValue(int32_t code, dxfrValue& out, int index) const
{
    if (index == 0) {
        switch (code) {
        case 10: return answerReal(centre_.x, out);
        case 20: return answerReal(centre_.y, out);
        case 30: return answerReal(centre_.z, out);
        case 40: return answerReal(radius_, out);
        case 50: return answerReal(startAngle_, out);
        case 51: return answerReal(endAngle_, out);
        default: break;
        }
    }
    return dxfrExtrusionEntity::findValue(code, out, index);
}

bool dxfrArc::arcPoints(const dxfrVec3& centre, double radius, double s, double e, int segmentCount,
                        dxfrVec3Array& out)
{
    if (!std::isfinite(s) || !std::isfinite(e) || !std::isfinite(radius))
        return false;
    int N = segmentCount > 0 ? segmentCount : 1;
    if (e < s)
        e += 360;
    double sweepDegrees = e - s;
    if (!(sweepDegrees >= 0 && sweepDegrees <= 360)) {
        // Whole extra turns draw nothing new (and would make the steps
        // meaningless for absurd angles).
        double d = std::fmod(sweepDegrees, 360.0);
        if (d < 0)
            d += 360;
        e = s + d;
        sweepDegrees = e - s;
        if (!(sweepDegrees >= 0 && sweepDegrees <= 360))
            return false;
    }
    double sweep = sweepDegrees * dxfrDegToRad;
    int n = 1;
    if (sweep > 0) {
        double q = std::fabs(fullTurn / sweep);
        int k = q >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(q);
        n = k == 0 ? N : N / k + 1;
        if (n > N)
            n = N;
    }
    double step = sweep / n;
    double a = s * dxfrDegToRad;
    out.reserve(out.size() + static_cast<size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
        out.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), centre.z});
        a += step;
    }
    double last = e * dxfrDegToRad;
    out.push_back({centre.x + radius * std::cos(last), centre.y + radius * std::sin(last), centre.z});
    return true;
}

int dxfrArc::tessellateInto(dxfrVec3Array& vertices, std::vector<int32_t>&, dxfrVec3& extrusion,
                            double& thickness) const
{
    handOut(extrusion, thickness);
    if (!arcPoints(centre_, radius_, startAngle_, endAngle_, segmentCount_, vertices))
        return tessNothing;
    return tessLines;
}

bool dxfrArc::writeOwnFields(dxfrOutput& out) const
{
    if (!(out.writePoint(10, centre_) && out.writeReal(40, radius_)))
        return false;
    if ((flags_ & flagSubclass) && !out.writeText(100, "AcDbArc"))
        return false;
    return out.writeReal(50, startAngle_) && out.writeReal(51, endAngle_);
}
