/*
 * Reads, looks up and writes the data of a spline. takeRecord sets the single fields directly,
 * limits knots and weights by their counts, and sends each coordinate to storePoint, which puts
 * points together from separate pairs. Since a count starts at 0 and nothing is kept beyond it, it
 * has to arrive before its values. writeFields keeps to that order, so its output can be read back
 * by takeRecord.
 */
#include "dxf/dxfrSpline.h"

#include "dxf/dxfrOutput.h"

bool dxfrSpline::takeRecord(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool)
{
    double v = value.asDouble();
    switch (code) {
    case 70:
        splineFlags_ = static_cast<int16_t>(value.asInteger());
        return true;
    case 71:
        degree_ = static_cast<int16_t>(value.asInteger());
        return true;
    case 72:
        knotCount_ = static_cast<int16_t>(value.asInteger());
        return true;
    case 73:
        controlCount_ = static_cast<int16_t>(value.asInteger());
        return true;
    case 74:
        fitCount_ = static_cast<int16_t>(value.asInteger());
        return true;
    case 42:
        knotTolerance_ = v;
        return true;
    case 43:
        controlTolerance_ = v;
        return true;
    case 44:
        fitTolerance_ = v;
        return true;
    case 40:
        // The count is tested against 0 before the cast, since a negative one would become a huge
        // limit. A knot past the count is dropped but still reported as taken, so it does not turn
        // up among the generic records.
        if (knotCount_ > 0 && knots_.size() < static_cast<size_t>(knotCount_))
            knots_.push_back(v);
        return true;
    case 41:
        if (controlCount_ > 0 && weights_.size() < static_cast<size_t>(controlCount_))
            weights_.push_back(v);
        return true;
    case 10:
        storePoint(controls_, controlCount_, controlIndex_, controlMask_, 0, v);
        return true;
    case 20:
        storePoint(controls_, controlCount_, controlIndex_, controlMask_, 1, v);
        return true;
    case 30:
        storePoint(controls_, controlCount_, controlIndex_, controlMask_, 2, v);
        return true;
    case 11:
        storePoint(fits_, fitCount_, fitIndex_, fitMask_, 0, v);
        return true;
    case 21:
        storePoint(fits_, fitCount_, fitIndex_, fitMask_, 1, v);
        return true;
    case 31:
        storePoint(fits_, fitCount_, fitIndex_, fitMask_, 2, v);
        return true;
    default:
        return dxfrEntity::takeRecord(code, value, pool);
    }
}

// Stores one coordinate; mask has a bit for each axis already set in the point at index. With
// count 2, the codes 10, 20, 10, 20 and values 1, 2, 5, 6 give (1, 2, 0) and (5, 6, 0): the second
// 10 finds its bit set and moves on to the next point. With z values present, the z itself ends
// the point.
void dxfrSpline::storePoint(dxfrVec3Array &points, int16_t count, size_t &index, unsigned &mask, int axis, double v)
{
    unsigned bit = 1u << axis;
    if (mask & bit) {
        ++index;
        mask = 0;
    }
    // Leaving before the bit is set keeps index where it is, so surplus values are dropped one
    // after another and index does not run on past the count.
    if (count <= 0 || index >= static_cast<size_t>(count))
        return;
    // Grows only when a value for the new point is at hand; an axis the file leaves out reads as
    // 0.
    if (index >= points.size())
        points.resize(index + 1, dxfrVec3{0, 0, 0});
    double *p = axis == 0 ? &points[index].x : axis == 1 ? &points[index].y : &points[index].z;
    *p = v;
    mask |= bit;
    if (axis == 2) {
        ++index;
        mask = 0;
    }
}

bool dxfrSpline::findValue(int32_t code, dxfrValue &out, int index) const
{
    // index is the number of the point, whichever axis is asked for: code 20 with index 1 gives
    // the y of the second control point.
    auto pointValue = [&](const dxfrVec3Array &points, int axis) {
        if (index < 0 || static_cast<size_t>(index) >= points.size())
            return false;
        const dxfrVec3 &p = points[static_cast<size_t>(index)];
        return answerReal(axis == 0 ? p.x : axis == 1 ? p.y : p.z, out);
    };
    switch (code) {
    case 10:
        return pointValue(controls_, 0);
    case 20:
        return pointValue(controls_, 1);
    case 30:
        return pointValue(controls_, 2);
    case 11:
        return pointValue(fits_, 0);
    case 21:
        return pointValue(fits_, 1);
    case 31:
        return pointValue(fits_, 2);
    case 40:
        if (index < 0 || static_cast<size_t>(index) >= knots_.size())
            return false;
        return answerReal(knots_[static_cast<size_t>(index)], out);
    case 41:
        if (index < 0 || static_cast<size_t>(index) >= weights_.size())
            return false;
        return answerReal(weights_[static_cast<size_t>(index)], out);
    default:
        break;
    }
    // The fields below hold one value each, so they answer only for index 0; a higher index falls
    // through to the base class. The list codes above return false past their end without asking
    // it.
    if (index == 0) {
        switch (code) {
        case 70:
            return answerInt(splineFlags_, dxfrTypeInt16, out);
        case 71:
            return answerInt(degree_, dxfrTypeInt16, out);
        case 72:
            return answerInt(knotCount_, dxfrTypeInt16, out);
        case 73:
            return answerInt(controlCount_, dxfrTypeInt16, out);
        case 74:
            return answerInt(fitCount_, dxfrTypeInt16, out);
        case 42:
            return answerReal(knotTolerance_, out);
        case 43:
            return answerReal(controlTolerance_, out);
        case 44:
            return answerReal(fitTolerance_, out);
        default:
            break;
        }
    }
    return dxfrEntity::findValue(code, out, index);
}

bool dxfrSpline::writeFields(dxfrOutput &out) const
{
    // The counts lead: the values after them are kept only up to them.
    if (!(out.writeInteger(70, splineFlags_) && out.writeInteger(71, degree_) && out.writeInteger(72, knotCount_) &&
          out.writeInteger(73, controlCount_) && out.writeInteger(74, fitCount_) && out.writeReal(42, knotTolerance_) &&
          out.writeReal(43, controlTolerance_) && out.writeReal(44, fitTolerance_)))
        return false;
    for (double knot : knots_)
        if (!out.writeReal(40, knot))
            return false;
    for (double weight : weights_)
        if (!out.writeReal(41, weight))
            return false;
    // Control and fit points each have their own index and mask on reading, so neither list
    // depends on the other's place in the output.
    for (const dxfrVec3 &p : controls_)
        if (!out.writePoint(10, p))
            return false;
    for (const dxfrVec3 &p : fits_)
        if (!out.writePoint(11, p))
            return false;
    return true;
}
