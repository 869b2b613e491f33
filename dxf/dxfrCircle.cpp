/*
 * Reads, answers and writes a circle's centre and radius, and turns the circle into a closed ring
 * of points. The points are added after whatever the vertex array already holds.
 */
#include "dxf/dxfrCircle.h"

#include "dxf/dxfrOutput.h"

#include <cmath>

bool dxfrCircle::takeRecord(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool)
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
    default:
        return dxfrExtrusionEntity::takeRecord(code, value, pool);
    }
}

bool dxfrCircle::findValue(int32_t code, dxfrValue &out, int index) const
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
        default:
            break;
        }
    }
    return dxfrExtrusionEntity::findValue(code, out, index);
}

int dxfrCircle::tessellateInto(dxfrVec3Array &vertices, std::vector<int32_t> &, dxfrVec3 &extrusion,
                               double &thickness) const
{
    handOut(extrusion, thickness);
    int n = segmentCount_ > 0 ? segmentCount_ : 3;
    // With 30 segments the step is about 0.209 radians, and 31 points are added, the last equal to
    // the first.
    double step = fullTurnSingle / n;
    double a = 0;
    // The array may already hold other entities' points, so the ring's first point is not
    // necessarily element 0.
    const size_t first = vertices.size();
    vertices.reserve(first + static_cast<size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
        vertices.push_back({centre_.x + radius_ * std::cos(a), centre_.y + radius_ * std::sin(a), centre_.z});
        a += step;
    }
    // Copying the first point closes the ring exactly; the summed angle would land slightly off
    // it.
    const dxfrVec3 start = vertices[first];
    vertices.push_back(start);
    // Faces without indices tell the caller that this is a thick entity, whose vertices are still
    // just the ring.
    return thickness_ != 0 ? tessFaces : tessLines;
}

bool dxfrCircle::writeOwnFields(dxfrOutput &out) const
{
    return out.writePoint(10, centre_) && out.writeReal(40, radius_);
}
