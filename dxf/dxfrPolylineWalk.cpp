/*
 * Turns vertices with bulges into a plain list of points. walk takes the vertices in order and
 * passes each bulged segment to bulgeArc, which works out centre, radius and end angles from chord
 * and bulge and has dxfrArc make the points. When bulgeArc answers false, walk appends just the
 * segment's start point, so the segment comes out straight.
 */
#include "dxf/dxfrPolylineWalk.h"

#include <algorithm>
#include <cmath>

#include "dxf/dxfrArc.h"
#include "dxf/dxfrMatrix4.h"

namespace {

// Angle of v against the x axis, 0 .. 2 pi.
double angleOf(const dxfrVec3 &v)
{
    double a = dxfrVec3::angleBetween({1, 0, 0}, v);
    return v.y < 0 ? dxfrArc::fullTurn - a : a;
}

} // namespace

bool dxfrPolylineWalk::bulgeArc(const dxfrVec3 &p, const dxfrVec3 &q, double b, dxfrVec3Array &arc)
{
    arc.clear();
    if (b == 0 || !std::isfinite(b))
        return false;
    double theta = 4 * std::atan(b);
    dxfrVec3 d{q.x - p.x, q.y - p.y, q.z - p.z};
    double L = d.length();
    // Written as !(L > 0) so that a NaN length is refused along with a zero one.
    if (!(L > 0) || !std::isfinite(L))
        return false;
    dxfrVec3 u{d.x / L, d.y / L, d.z / L};
    double sagitta = L * b / 2;
    // r takes the sign of b. For p (0, 0), q (2, 0) and b = -0.5, sagitta is -0.5, r is -1.25 and
    // h below is -0.75.
    double r = L / (2 * std::sin(theta / 2));
    if (!std::isfinite(r))
        return false;
    dxfrVec3 n = b > 0 ? dxfrVec3{u.y, -u.x, 0} : dxfrVec3{-u.y, u.x, 0};
    n.normalise();
    dxfrVec3 m{p.x + u.x * L / 2, p.y + u.y * L / 2, p.z + u.z * L / 2};
    double h = r - sagitta;
    dxfrVec3 c{m.x - n.x * h, m.y - n.y * h, m.z - n.z * h};
    double alpha = angleOf({p.x - c.x, p.y - c.y, p.z - c.z});
    double beta = angleOf({q.x - c.x, q.y - c.y, q.z - c.z});
    // In that example the angles were taken about (1, 0.75). Only then may the centre move across
    // the chord to (1, -0.75), because the negative radius needs angles seen from the opposite
    // side.
    if (b < 0)
        c = {m.x + n.x * h, m.y + n.y * h, m.z + n.z * h};
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z))
        return false; // an arc too large to compute: drawn straight
    double threshold = std::min(std::fabs(0.02 * r), 0.05);
    if (!(L > threshold))
        return false;
    // A negative radius puts the points on the far side of the centre; run
    // backwards they go clockwise from p to q.
    if (!dxfrArc::arcPoints(c, r, alpha * dxfrRadToDeg, beta * dxfrRadToDeg, bulgeSegmentCount, arc))
        return false;
    if (b < 0)
        std::reverse(arc.begin(), arc.end());
    return true;
}

void dxfrPolylineWalk::walk(const std::vector<dxfrBulgeVertex> &vertices, bool closed, bool closeOnFirstOutput,
                            dxfrVec3Array &out)
{
    size_t n = vertices.size();
    if (n == 0)
        return;
    size_t start = out.size();
    // Without hasLast, a first vertex at the origin would pass for a repeat of the initial value
    // of last.
    bool hasLast = false;
    dxfrVec3 last{0, 0, 0};
    auto append = [&](const dxfrVec3 &point) {
        if (!hasLast || point != last)
            out.push_back(point);
        last = point;
        hasLast = true;
    };
    bool closingArc = closed && n >= 2;
    dxfrVec3Array arc;
    for (size_t i = 0; i < n; ++i) {
        const dxfrVec3 &p = vertices[i].point;
        double b = vertices[i].bulge;
        bool lastVertex = i + 1 == n;
        if (b == 0 || (lastVertex && !closingArc)) {
            append(p);
            continue;
        }
        const dxfrVec3 &q = lastVertex ? vertices[0].point : vertices[i + 1].point;
        // Equal points have no chord to bend. The point is not lost: the next vertex or the
        // closing point supplies it.
        if (q == p)
            continue;
        if (bulgeArc(p, q, b, arc)) {
            for (const dxfrVec3 &point : arc)
                append(point);
        } else {
            append(p);
        }
    }
    if (closed) {
        // Pushed directly, not through append, so the repeat stays even when it equals the last
        // point. vertices[0] also serves when the walk gave no output, as with two equal vertices
        // that both have bulges.
        dxfrVec3 first = closeOnFirstOutput && out.size() > start ? out[start] : vertices[0].point;
        out.push_back(first);
    }
}
