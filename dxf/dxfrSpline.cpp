#include "dxf/dxfrSpline.h"

#include "dxf/dxfrOutput.h"

#include <algorithm>
#include <cmath>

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

void dxfrSpline::storePoint(dxfrVec3Array &points, int16_t count, size_t &index, unsigned &mask, int axis, double v)
{
    unsigned bit = 1u << axis;
    if (mask & bit) {
        ++index;
        mask = 0;
    }
    if (count <= 0 || index >= static_cast<size_t>(count))
        return;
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

int64_t dxfrSpline::estimatedPoints() const
{
    return 1 + static_cast<int64_t>(fits_.size()) +
           static_cast<int64_t>(controls_.size()) * std::max(4, segmentCount_ / 3);
}

int dxfrSpline::tessellateInto(dxfrVec3Array &vertices, std::vector<int32_t> &, dxfrVec3 &, double &) const
{
    const size_t n = controls_.size();
    if (n == 0) {
        if (fits_.size() < 2)
            return tessNothing;
        vertices = fits_;
        return tessLines;
    }
    const int p = degree_;
    if (p < 1 || p > maxDegree || n < static_cast<size_t>(p) + 1) {
        vertices = controls_;
        return n >= 2 ? tessLines : tessNothing;
    }

    // The knots must be n + p + 1 non-decreasing finite values spanning a
    // domain; otherwise a clamped uniform vector stands in.
    std::vector<double> knots = knots_;
    bool usable = knots.size() == n + static_cast<size_t>(p) + 1 &&
                  std::all_of(knots.begin(), knots.end(), [](double k) { return std::isfinite(k); }) &&
                  std::is_sorted(knots.begin(), knots.end()) && knots[static_cast<size_t>(p)] < knots[n];
    if (!usable) {
        knots.assign(n + static_cast<size_t>(p) + 1, 0.0);
        for (size_t i = 0; i < knots.size(); ++i) {
            if (i <= static_cast<size_t>(p))
                knots[i] = 0;
            else if (i >= n)
                knots[i] = 1;
            else
                knots[i] =
                    static_cast<double>(i - static_cast<size_t>(p)) / static_cast<double>(n - static_cast<size_t>(p));
        }
    }
    bool rational = weights_.size() == n &&
                    std::all_of(weights_.begin(), weights_.end(), [](double w) { return w > 0 && std::isfinite(w); });

    // de Boor's algorithm in homogeneous coordinates.
    std::vector<double> dx(static_cast<size_t>(p) + 1), dy(dx.size()), dz(dx.size()), dw(dx.size());
    auto evaluate = [&](size_t span, double t) {
        for (size_t j = 0; j <= static_cast<size_t>(p); ++j) {
            const dxfrVec3 &c = controls_[span - static_cast<size_t>(p) + j];
            double w = rational ? weights_[span - static_cast<size_t>(p) + j] : 1.0;
            dx[j] = c.x * w;
            dy[j] = c.y * w;
            dz[j] = c.z * w;
            dw[j] = w;
        }
        for (size_t r = 1; r <= static_cast<size_t>(p); ++r) {
            for (size_t j = static_cast<size_t>(p); j >= r; --j) {
                size_t i = span - static_cast<size_t>(p) + j;
                double denominator = knots[i + static_cast<size_t>(p) + 1 - r] - knots[i];
                double alpha = denominator > 0 ? (t - knots[i]) / denominator : 0.0;
                dx[j] = (1 - alpha) * dx[j - 1] + alpha * dx[j];
                dy[j] = (1 - alpha) * dy[j - 1] + alpha * dy[j];
                dz[j] = (1 - alpha) * dz[j - 1] + alpha * dz[j];
                dw[j] = (1 - alpha) * dw[j - 1] + alpha * dw[j];
            }
        }
        double w = dw[static_cast<size_t>(p)];
        if (!(w != 0))
            w = 1;
        vertices.push_back(
            {dx[static_cast<size_t>(p)] / w, dy[static_cast<size_t>(p)] / w, dz[static_cast<size_t>(p)] / w});
    };

    const int steps = std::max(4, segmentCount_ / 3);
    for (size_t span = static_cast<size_t>(p); span < n; ++span) {
        double t0 = knots[span];
        double t1 = knots[span + 1];
        if (!(t1 > t0))
            continue;
        bool first = vertices.empty();
        for (int s = first ? 0 : 1; s <= steps; ++s) {
            double t = s == steps ? t1 : t0 + (t1 - t0) * s / steps;
            evaluate(span, t);
        }
    }
    return vertices.size() >= 2 ? tessLines : tessNothing;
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
    for (const dxfrVec3 &p : controls_)
        if (!out.writePoint(10, p))
            return false;
    for (const dxfrVec3 &p : fits_)
        if (!out.writePoint(11, p))
            return false;
    return true;
}
