/*
 * Collects a polyline from a flat stream of pairs and turns it into points or pairs again.
 * takeRecord keeps the fields of the whole polyline and sends per-vertex codes to takeVertexValue,
 * which sorts them into parallel arrays. The first vertex value accepted fixes whether widths are
 * kept, so the order of the pairs matters, both for the reader and for writeOwnFields. filled_ is
 * the common length of the x, y and bulge arrays.
 */
#include "dxf/dxfrLwPolyline.h"

#include <algorithm>

#include "dxf/dxfrOutput.h"
#include "dxf/dxfrPolylineWalk.h"

namespace {

// One bit for each per-vertex code, so that mask_ shows which values the current vertex already
// has.
unsigned vertexBit(int32_t code)
{
    switch (code) {
    case 10:
        return 1;
    case 20:
        return 2;
    case 40:
        return 4;
    case 41:
        return 8;
    case 42:
        return 16;
    default:
        return 0;
    }
}

} // namespace

bool dxfrLwPolyline::takeRecord(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool)
{
    switch (code) {
    case 38:
        elevation_ = value.asDouble();
        return true;
    case 43:
        constantWidth_ = value.asDouble();
        return true;
    case 70:
        polylineFlags_ = static_cast<int16_t>(value.asInteger());
        return true;
    case 90: {
        int64_t n = value.asInteger();
        // Clamped before narrowing, so that 4294967297 becomes INT32_MAX and does not wrap to 1.
        count_ = static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
        return true;
    }
    case 10:
    case 20:
    case 40:
    case 41:
    case 42:
        takeVertexValue(code, value.asDouble());
        return true;
    default:
        return dxfrExtrusionEntity::takeRecord(code, value, pool);
    }
}

// With a count of 2, the codes 10, 20, 10, 20, 10 fill vertex 0, then vertex 1 from the second 10
// on; the third 10 moves index_ to 2 and is dropped.
void dxfrLwPolyline::takeVertexValue(int32_t code, double v)
{
    if (!arrays_) {
        if (count_ <= 0)
            return;
        arrays_ = true;
        // Decided once: a code 43 that comes later changes constantWidth_ but not the arrays.
        widths_ = constantWidth_ == 0;
        index_ = 0;
        mask_ = 0;
    }
    unsigned bit = vertexBit(code);
    if (mask_ & bit) {
        if (index_ < INT32_MAX)
            ++index_;
        mask_ = 0;
    }
    if (index_ >= count_)
        return;
    mask_ |= bit;
    size_t i = static_cast<size_t>(index_);
    // index_ moves on only after a value was stored, so this adds one vertex at a time. Values
    // that never come stay 0, which for a bulge means a straight segment.
    if (i >= filled_) {
        // Grow with the data, never with the announced count alone.
        filled_ = i + 1;
        x_.resize(filled_, 0.0);
        y_.resize(filled_, 0.0);
        bulge_.resize(filled_, 0.0);
        if (widths_) {
            startWidth_.resize(filled_, 0.0);
            endWidth_.resize(filled_, 0.0);
        }
    }
    switch (code) {
    case 10:
        x_[i] = v;
        break;
    case 20:
        y_[i] = v;
        break;
    case 42:
        bulge_[i] = v;
        break;
    case 40:
        // Without width arrays the value is dropped, but its bit is set all the same and a repeat
        // still starts a new vertex.
        if (widths_)
            startWidth_[i] = v;
        break;
    case 41:
        if (widths_)
            endWidth_[i] = v;
        break;
    default:
        break;
    }
}

int dxfrLwPolyline::vertexCount() const
{
    if (count_ <= 0)
        return 0;
    // A later code 90 can lower count_ below the number of vertices stored.
    return static_cast<int>(std::min<size_t>(filled_, static_cast<size_t>(count_)));
}

bool dxfrLwPolyline::findValue(int32_t code, dxfrValue &out, int index) const
{
    switch (code) {
    case 10:
    case 20:
    case 40:
    case 41:
    case 42: {
        if (index < 0 || index >= vertexCount())
            return false;
        const std::vector<double> *a = code == 10   ? &x_
                                       : code == 20 ? &y_
                                       : code == 42 ? &bulge_
                                       : code == 40 ? &startWidth_
                                                    : &endWidth_;
        // The width arrays are empty when widths_ is false, so codes 40 and 41 find nothing then.
        if (static_cast<size_t>(index) >= a->size())
            return false;
        return answerReal((*a)[static_cast<size_t>(index)], out);
    }
    default:
        break;
    }
    if (index == 0) {
        switch (code) {
        case 38:
            return answerReal(elevation_, out);
        case 43:
            return answerReal(constantWidth_, out);
        case 70:
            return answerInt(polylineFlags_, dxfrTypeInt16, out);
        case 90:
            return answerInt(count_, dxfrTypeInt32, out);
        default:
            break;
        }
    }
    return dxfrExtrusionEntity::findValue(code, out, index);
}

// Three vertices of which one has a bulge give 1 + 1 + 1 + (bulgeSegmentCount + 1).
int64_t dxfrLwPolyline::estimatedPoints() const
{
    int64_t points = 1;
    for (int i = 0; i < vertexCount(); ++i)
        points += bulge_[static_cast<size_t>(i)] != 0 ? dxfrPolylineWalk::bulgeSegmentCount + 1 : 1;
    return points;
}

int dxfrLwPolyline::tessellateInto(dxfrVec3Array &vertices, std::vector<int32_t> &, dxfrVec3 &extrusion,
                                   double &thickness) const
{
    handOut(extrusion, thickness);
    int n = vertexCount();
    if (n == 0)
        return tessNothing;
    std::vector<dxfrBulgeVertex> walk(static_cast<size_t>(n));
    // The single elevation becomes the z of each vertex.
    for (int i = 0; i < n; ++i)
        walk[static_cast<size_t>(i)] = {{x_[i], y_[i], elevation_}, bulge_[i]};
    dxfrPolylineWalk::walk(walk, isClosed(), false, vertices);
    return tessLines;
}

// The count goes first because the reader drops vertex values that come before it.
bool dxfrLwPolyline::writeOwnFields(dxfrOutput &out) const
{
    if (!(out.writeInteger(90, count_) && out.writeInteger(70, polylineFlags_)))
        return false;
    if (!isDefault(elevation_, 0) && !out.writeReal(38, elevation_))
        return false;
    // The constant width goes with the other fields, before the vertices,
    // except when the vertices carry widths of their own: a width other
    // than 0 ahead of them would make the reader drop those widths.
    const bool widthAfter = widths_ && constantWidth_ != 0;
    if (!widthAfter && !isDefault(constantWidth_, 0) && !out.writeReal(43, constantWidth_))
        return false;
    for (size_t i = 0; i < filled_; ++i) {
        // x opens each vertex and is always written, so its repeat tells the reader that the next
        // vertex begins. A bulge left out reads back as 0.
        if (!(out.writeReal(10, x_[i]) && out.writeReal(20, y_[i])))
            return false;
        if (widths_ && !(out.writeReal(40, startWidth_[i]) && out.writeReal(41, endWidth_[i])))
            return false;
        if (!isDefault(bulge_[i], 0) && !out.writeReal(42, bulge_[i]))
            return false;
    }
    // By now a reader has fixed its width arrays, so this value no longer affects them.
    return !widthAfter || out.writeReal(43, constantWidth_);
}
