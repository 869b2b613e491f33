// 4x4 matrices: row-major doubles, translation in [3], [7], [11], points as
// column vectors. Every transforming call acts on the output side (M' = T M).
#include "vado.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr double kDegToRad = 0.017453292519943295769;
constexpr double kRadToDeg = 57.295779513082320876798;

typedef double Mat[16];

void identity(double *m)
{
    std::memset(m, 0, 16 * sizeof(double));
    m[0] = m[5] = m[10] = m[15] = 1.0;
}

// out = a * b; out may be a or b.
void multiply(const double *a, const double *b, double *out)
{
    Mat r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i * 4 + j] = a[i * 4 + 0] * b[0 * 4 + j] + a[i * 4 + 1] * b[1 * 4 + j] + a[i * 4 + 2] * b[2 * 4 + j] +
                           a[i * 4 + 3] * b[3 * 4 + j];
    std::memcpy(out, r, sizeof r);
}

// Sine and cosine of an angle in degrees, exact at multiples of 90 degrees so
// that quarter turns leave no rounding dust in the matrix.
void sinCosDeg(double deg, double &s, double &c)
{
    double r = std::fmod(deg, 360.0);
    if (r < 0)
        r += 360.0;
    if (r == 0) {
        s = 0, c = 1;
    } else if (r == 90) {
        s = 1, c = 0;
    } else if (r == 180) {
        s = 0, c = -1;
    } else if (r == 270) {
        s = -1, c = 0;
    } else {
        s = std::sin(deg * kDegToRad);
        c = std::cos(deg * kDegToRad);
    }
}

// The 3x3 rotation (into a 4x4 with no translation) for the angles of
// vado_matrix_rotate: Rz * Ry * Rx, each turning clockwise when its axis
// points at the viewer.
void rotation(double ax, double ay, double az, double *m)
{
    double sa, ca, sb, cb, sg, cg;
    sinCosDeg(ax, sa, ca);
    sinCosDeg(ay, sb, cb);
    sinCosDeg(az, sg, cg);
    const Mat rx = {1, 0, 0, 0, 0, ca, sa, 0, 0, -sa, ca, 0, 0, 0, 0, 1};
    const Mat ry = {cb, 0, -sb, 0, 0, 1, 0, 0, sb, 0, cb, 0, 0, 0, 0, 1};
    const Mat rz = {cg, sg, 0, 0, -sg, cg, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    multiply(ry, rx, m);
    multiply(rz, m, m);
}

// M = A * M for a linear map A (3x3) about the centre c (null: the origin).
void applyAbout(double *m, const double *a, const geometryPoint *c)
{
    Mat t;
    std::memcpy(t, a, sizeof t);
    if (c) {
        // T(c) * A * T(-c): translation c - A c
        t[3] = c->x - (a[0] * c->x + a[1] * c->y + a[2] * c->z);
        t[7] = c->y - (a[4] * c->x + a[5] * c->y + a[6] * c->z);
        t[11] = c->z - (a[8] * c->x + a[9] * c->y + a[10] * c->z);
    }
    multiply(t, m, m);
}

double columnNorm(const double *m, int j)
{
    return std::sqrt(m[j] * m[j] + m[4 + j] * m[4 + j] + m[8 + j] * m[8 + j]);
}

double det3(const double *m)
{
    return m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
           m[2] * (m[4] * m[9] - m[5] * m[8]);
}

// Signed scale factors of M = R * S: column lengths, the sign of a mirror on x.
void scaling(const double *m, double s[3])
{
    for (int j = 0; j < 3; ++j)
        s[j] = columnNorm(m, j);
    if (det3(m) < 0)
        s[0] = -s[0];
}

double normaliseAngle(double deg)
{
    if (deg <= -180.0)
        deg += 360.0;
    if (deg > 180.0)
        deg -= 360.0;
    return deg + 0.0; // no negative zero
}

} // namespace

extern "C" vado_matrix vado_matrix_create(void)
{
    auto *m = static_cast<double *>(std::malloc(16 * sizeof(double)));
    if (m)
        identity(m);
    return m;
}

extern "C" void vado_matrix_release(vado_matrix m)
{
    std::free(m);
}

extern "C" void vado_matrix_unify(vado_matrix m)
{
    if (m)
        identity(m);
}

extern "C" void vado_matrix_copy(vado_matrix dst, const double *src)
{
    if (dst && src && dst != src)
        std::memmove(dst, src, 16 * sizeof(double));
}

extern "C" void vado_matrix_translate(vado_matrix m, double dx, double dy, double dz)
{
    if (!m)
        return;
    const double d[3] = {dx, dy, dz};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            m[i * 4 + j] += d[i] * m[12 + j];
}

extern "C" void vado_matrix_scale(vado_matrix m, double sx, double sy, double sz)
{
    if (!m)
        return;
    const double s[3] = {sx, sy, sz};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            m[i * 4 + j] *= s[i];
}

extern "C" void vado_matrix_rotate(vado_matrix m, const geometryPoint *centre, double ax, double ay, double az)
{
    if (!m)
        return;
    Mat r;
    rotation(ax, ay, az, r);
    applyAbout(m, r, centre);
}

extern "C" void vado_matrix_rotate_vector3d(vado_matrix m, const double *axis, double angle)
{
    if (!m || !axis)
        return;
    const double len = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    if (!(len > 0) || !std::isfinite(len))
        return;
    const double x = axis[0] / len, y = axis[1] / len, z = axis[2] / len;
    // Same sense as vado_matrix_rotate: clockwise when the axis points at the
    // viewer, i.e. the right-hand rotation by -angle.
    double s, c;
    sinCosDeg(-angle, s, c);
    const double t = 1 - c;
    const Mat r = {t * x * x + c,
                   t * x * y - s * z,
                   t * x * z + s * y,
                   0,
                   t * x * y + s * z,
                   t * y * y + c,
                   t * y * z - s * x,
                   0,
                   t * x * z - s * y,
                   t * y * z + s * x,
                   t * z * z + c,
                   0,
                   0,
                   0,
                   0,
                   1};
    applyAbout(m, r, nullptr);
}

extern "C" void vado_matrix_slant(vado_matrix m, double k1, double k2, double k3, double k4, double k5, double k6)
{
    if (!m)
        return;
    // x' = x + k3 y + k5 z, y' = y + k1 x + k6 z, z' = z + k2 x + k4 y
    const Mat sh = {1, k3, k5, 0, k1, 1, k6, 0, k2, k4, 1, 0, 0, 0, 0, 1};
    multiply(sh, m, m);
}

extern "C" void vado_matrix_multiply_matrix(vado_matrix m, const double *b)
{
    if (m && b)
        multiply(m, b, m);
}

extern "C" int vado_matrix_invert(vado_matrix m)
{
    if (!m)
        return 0;
    Mat a, inv;
    std::memcpy(a, m, sizeof a);
    identity(inv);
    double scale = 0;
    for (double v : a) {
        if (!std::isfinite(v))
            return 0;
        scale = std::fmax(scale, std::fabs(v));
    }
    if (scale == 0)
        return 0;
    const double tiny = scale * 1e-13;
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r * 4 + col]) > std::fabs(a[pivot * 4 + col]))
                pivot = r;
        if (std::fabs(a[pivot * 4 + col]) <= tiny)
            return 0;
        if (pivot != col)
            for (int j = 0; j < 4; ++j) {
                std::swap(a[pivot * 4 + j], a[col * 4 + j]);
                std::swap(inv[pivot * 4 + j], inv[col * 4 + j]);
            }
        const double p = a[col * 4 + col];
        for (int j = 0; j < 4; ++j) {
            a[col * 4 + j] /= p;
            inv[col * 4 + j] /= p;
        }
        for (int r = 0; r < 4; ++r) {
            if (r == col)
                continue;
            const double f = a[r * 4 + col];
            if (f == 0)
                continue;
            for (int j = 0; j < 4; ++j) {
                a[r * 4 + j] -= f * a[col * 4 + j];
                inv[r * 4 + j] -= f * inv[col * 4 + j];
            }
        }
    }
    for (double v : inv)
        if (!std::isfinite(v))
            return 0;
    std::memcpy(m, inv, sizeof inv);
    return 1;
}

extern "C" void vado_matrix_multiply_point(const double *m, const geometryPoint *in, geometryPoint *out)
{
    if (!m || !in || !out)
        return;
    const geometryPoint p = *in;
    geometryPoint q = p; // flags and the reserved bytes come along
    q.x = m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3];
    q.y = m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7];
    q.z = m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11];
    *out = q;
}

extern "C" void vado_matrix_get_scaling(const double *m, double *sx, double *sy, double *sz)
{
    if (!m)
        return;
    double s[3];
    scaling(m, s);
    if (sx)
        *sx = s[0];
    if (sy)
        *sy = s[1];
    if (sz)
        *sz = s[2];
}

extern "C" void vado_matrix_get_rotation(const double *m, double *ax, double *ay, double *az)
{
    if (!m)
        return;
    double s[3];
    scaling(m, s);
    // R = L * S^-1, column by column; a collapsed axis is rebuilt from the
    // other two so that a flat element still reports its turn.
    double col[3][3];
    int zeroCount = 0, zeroAxis = -1;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i)
            col[j][i] = s[j] != 0 ? m[i * 4 + j] / s[j] : 0;
        if (s[j] == 0) {
            ++zeroCount;
            zeroAxis = j;
        }
    }
    double a = 0, b = 0, g = 0;
    if (zeroCount == 1) {
        const double *u = col[(zeroAxis + 1) % 3], *v = col[(zeroAxis + 2) % 3];
        double *w = col[zeroAxis];
        w[0] = u[1] * v[2] - u[2] * v[1];
        w[1] = u[2] * v[0] - u[0] * v[2];
        w[2] = u[0] * v[1] - u[1] * v[0];
    }
    if (zeroCount <= 1) {
        // R(i, j) = col[j][i]. With R = Rz(-g) Ry(-b) Rx(-a) in right-hand
        // terms, the usual Z-Y-X decomposition gives -a, -b, -g.
        const double r00 = col[0][0], r10 = col[0][1], r20 = col[0][2];
        const double r01 = col[1][0], r11 = col[1][1], r21 = col[1][2];
        const double r22 = col[2][2];
        const double cb = std::sqrt(r00 * r00 + r10 * r10);
        const double beta = std::atan2(-r20, cb);
        double alpha, gamma;
        if (cb > 1e-10) {
            alpha = std::atan2(r21, r22);
            gamma = std::atan2(r10, r00);
        } else { // gimbal lock: only a - g (or a + g) is defined; put it all on z
            alpha = 0;
            gamma = std::atan2(-r01, r11);
        }
        a = normaliseAngle(-alpha * kRadToDeg);
        b = normaliseAngle(-beta * kRadToDeg);
        g = normaliseAngle(-gamma * kRadToDeg);
    }
    if (ax)
        *ax = a;
    if (ay)
        *ay = b;
    if (az)
        *az = g;
}
