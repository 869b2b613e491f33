#include "dxf/dxfrEllipse.h"

#include <cmath>

#include "dxf/dxfrArc.h"
#include "dxf/dxfrOutput.h"

bool dxfrEllipse::takeRecord(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool)
{
    double v = value.asDouble();
    switch (code) {
    case 10:
        centre_.x = v;
        return true;
    case 20:
        centre_.y = v;
        return true;
    case 30:
        centre_.z = v;
        return true;
    case 11:
        majorAxis_.x = v;
        return true;
    case 21:
        majorAxis_.y = v;
        return true;
    case 31:
        majorAxis_.z = v;
        return true;
    case 40:
        ratio_ = v;
        return true;
    case 41:
        start_ = v;
        return true;
    case 42:
        end_ = v;
        return true;
    default:
        return dxfrExtrusionEntity::takeRecord(code, value, pool);
    }
}

bool dxfrEllipse::findValue(int32_t code, dxfrValue &out, int index) const
{
    if (index == 0) {
        switch (code) {
        case 10:
            return answerReal(centre_.x, out);
        case 20:
            return answerReal(centre_.y, out);
        case 30:
            return answerReal(centre_.z, out);
        case 11:
            return answerReal(majorAxis_.x, out);
        case 21:
            return answerReal(majorAxis_.y, out);
        case 31:
            return answerReal(majorAxis_.z, out);
        case 40:
            return answerReal(ratio_, out);
        case 41:
            return answerReal(start_, out);
        case 42:
            return answerReal(end_, out);
        default:
            break;
        }
    }
    return dxfrExtrusionEntity::findValue(code, out, index);
}

int dxfrEllipse::tessellateInto(dxfrVec3Array &vertices, std::vector<int32_t> &, dxfrVec3 &extrusion,
                                double &thickness) const
{
    handOut(extrusion, thickness);
    const double turn = dxfrArc::fullTurn;
    double majorLength = majorAxis_.length();
    if (!(majorLength > 0) || !std::isfinite(majorLength) || !std::isfinite(start_) || !std::isfinite(end_))
        return tessNothing;
    dxfrVec3 normal = extrusion_;
    normal.normalise();
    if (!(normal.length() > 0.5))
        normal = {0, 0, 1};
    dxfrVec3 minor = normal.cross(majorAxis_);
    minor.normalise(); // stays zero when the axis lies along the normal
    double minorLength = majorLength * ratio_;
    minor = {minor.x * minorLength, minor.y * minorLength, minor.z * minorLength};

    double sweep = end_ - start_;
    if (sweep <= 0)
        sweep += turn;
    bool full = false;
    if (!(sweep > 0) || sweep >= turn - 1e-6) {
        // Equal parameters, the single-precision full turn and anything
        // beyond a turn all draw the whole ellipse.
        sweep = turn;
        full = true;
    }
    int perTurn = segmentCount_ > 0 ? segmentCount_ : 1;
    double steps = std::ceil(perTurn * sweep / turn);
    int n = steps < 1 ? 1 : static_cast<int>(steps);
    vertices.reserve(static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        if (full && i == n) {
            vertices.push_back(vertices.front());
            break;
        }
        double t = start_ + sweep * i / n;
        double c = std::cos(t);
        double s = std::sin(t);
        vertices.push_back({centre_.x + majorAxis_.x * c + minor.x * s, centre_.y + majorAxis_.y * c + minor.y * s,
                            centre_.z + majorAxis_.z * c + minor.z * s});
    }
    return tessLines;
}

bool dxfrEllipse::writeOwnFields(dxfrOutput &out) const
{
    return out.writePoint(10, centre_) && out.writePoint(11, majorAxis_) && out.writeReal(40, ratio_) &&
           out.writeReal(41, start_) && out.writeReal(42, end_);
}
