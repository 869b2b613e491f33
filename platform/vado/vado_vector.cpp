// Vectors, the point-to-segment test and Bezier evaluation.
#include "vado.h"

#include <cmath>

// The vector runs from a to b: (1, 2, 3) and (4, 6, 3) give (3, 4, 0). If a pointer is null,
// nothing is written.
extern "C" void vado_line_to_vector3d(const double *a, const double *b, double *out)
{
    if (!a || !b || !out)
        return;
    const double r[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

extern "C" void vado_vector3d_crossproduct(const double *u, const double *v, double *out)
{
    if (!u || !v || !out)
        return;
    // All three components are computed before out is written, so out may be the same array as u
    // or v. The order of the operands sets the sign: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1),
    // swapped it gives (0, 0, -1).
    const double r[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

extern "C" int vado_vector3d_normalise(double *v)
{
    if (!v)
        return 0;
    const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // The negated test catches NaN as well as zero. A refused vector keeps its components; (3, 0,
    // 4) has length 5 and becomes (0.6, 0, 0.8).
    if (!(len > 0) || !std::isfinite(len))
        return 0;
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
    return 1;
}

// Projects p onto the segment, limits the foot to its ends and compares squared distances. For (0,
// 0) to (10, 0), p (13, 4) and tolerance 5, t is 130 / 100, cut to 1; the rest is (3, 4), and 25
// <= 25 gives 1.
extern "C" int vado_vec_line_to_dot_is_dist(const geometryPoint *p1, const geometryPoint *p2, const geometryPoint *p,
                                            double tolerance, int axisMask)
{
    if (!p1 || !p2 || !p || !(tolerance >= 0) || (axisMask & 7) == 0)
        return 0;
    // Work in the masked axes only: the others count as equal everywhere.
    const double a[3] = {p1->x, p1->y, p1->z}, b[3] = {p2->x, p2->y, p2->z}, q[3] = {p->x, p->y, p->z};
    double d[3] = {0, 0, 0}, w[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        if (axisMask & (1 << i)) {
            d[i] = b[i] - a[i];
            w[i] = q[i] - a[i];
        }
    const double len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    double t = 0;
    // Ends that coincide in the masked axes leave t at 0, which measures the distance to p1 and
    // avoids dividing by zero.
    if (len2 > 0) {
        t = (w[0] * d[0] + w[1] * d[1] + w[2] * d[2]) / len2;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
    }
    double dist2 = 0;
    for (int i = 0; i < 3; ++i) {
        const double e = w[i] - t * d[i];
        dist2 += e * e;
    }
    return dist2 <= tolerance * tolerance ? 1 : 0;
}

namespace {

// de Casteljau on a copy of the control polygon, with the order known to
// the compiler so that the loops unroll.
template <int Order> void bezierCurve(const double *control, geometryPoint *dest, int n)
{
    for (int i = 0; i < n; ++i) {
        // A single sample would divide 0 by 0. With n = 5, t runs 0, 0.25, 0.5, 0.75, 1.
        const double t = n == 1 ? 0.0 : double(i) / (n - 1);
        double pts[Order][3];
        for (int k = 0; k < Order; ++k)
            for (int c = 0; c < 3; ++c)
                pts[k][c] = control[k * 3 + c];
        // Rising k allows the work in place: pts[k + 1] still holds the previous level when pts[k]
        // is replaced.
        for (int level = Order - 1; level > 0; --level)
            for (int k = 0; k < level; ++k)
                for (int c = 0; c < 3; ++c)
                    pts[k][c] = pts[k][c] + t * (pts[k + 1][c] - pts[k][c]);
        geometryPoint q{};
        q.x = pts[0][0];
        q.y = pts[0][1];
        q.z = pts[0][2];
        dest[i] = q;
    }
}

} // namespace

extern "C" void vado_bezier_get_curve3d(const double *control, int order, geometryPoint *dest, int n)
{
    if (!control || !dest || n <= 0 || order < 2 || order > 4)
        return;
    if (order == 2)
        bezierCurve<2>(control, dest, n);
    else if (order == 3)
        bezierCurve<3>(control, dest, n);
    else
        bezierCurve<4>(control, dest, n);
    // The ends are the end control points exactly, free of rounding.
    dest[0].x = control[0], dest[0].y = control[1], dest[0].z = control[2];
    // With one sample, dest[0] is also the last entry and must stay the start point.
    if (n > 1) {
        const double *e = control + (order - 1) * 3;
        dest[n - 1].x = e[0], dest[n - 1].y = e[1], dest[n - 1].z = e[2];
    }
}
