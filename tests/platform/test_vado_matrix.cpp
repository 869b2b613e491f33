#include <gtest/gtest.h>

#include "vado_test_util.h"

#include <cmath>
#include <cstring>

using namespace vadotest;

namespace {

// A matrix handle that releases itself.
struct Mat {
    vado_matrix m = vado_matrix_create();
    Mat() = default;
    ~Mat() { vado_matrix_release(m); }
    Mat(const Mat &) = delete;
    Mat &operator=(const Mat &) = delete;
    geometryPoint apply(double x, double y, double z) const
    {
        geometryPoint in = pt(x, y, z), out{};
        vado_matrix_multiply_point(m, &in, &out);
        return out;
    }
};

void expectPoint(const geometryPoint &p, double x, double y, double z, double tol = 1e-12)
{
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
}

void expectMatrixNear(const double *a, const double *b, double tol = 1e-12)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], tol) << "entry " << i;
}

const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST(VadoMatrix, CreateUnifyAndCopy)
{
    Mat a;
    ASSERT_NE(a.m, nullptr);
    expectMatrixNear(a.m, kIdentity, 0);
    vado_matrix_translate(a.m, 1, 2, 3);
    EXPECT_EQ(a.m[3], 1.0);
    EXPECT_EQ(a.m[7], 2.0);
    EXPECT_EQ(a.m[11], 3.0);
    Mat b;
    vado_matrix_copy(b.m, a.m);
    expectMatrixNear(b.m, a.m, 0);
    vado_matrix_unify(a.m);
    expectMatrixNear(a.m, kIdentity, 0);
}

TEST(VadoMatrix, TransformsActOnTheOutputSide)
{
    // scale then translate: the translation is not scaled
    Mat a;
    vado_matrix_scale(a.m, 2, 3, 4);
    vado_matrix_translate(a.m, 1, 1, 1);
    expectPoint(a.apply(1, 1, 1), 3, 4, 5);
    // translate then scale: the translation is scaled too
    Mat b;
    vado_matrix_translate(b.m, 1, 1, 1);
    vado_matrix_scale(b.m, 2, 3, 4);
    expectPoint(b.apply(1, 1, 1), 4, 6, 8);
    // the mirror the property panel builds: about a centre
    Mat c;
    vado_matrix_translate(c.m, -5, 0, 0);
    vado_matrix_scale(c.m, -1, 1, 1);
    vado_matrix_translate(c.m, 5, 0, 0);
    expectPoint(c.apply(7, 2, 1), 3, 2, 1);
}

TEST(VadoMatrix, MultiplyMatrixAppliesTheArgumentFirst)
{
    Mat m, b;
    vado_matrix_scale(m.m, 2, 2, 2);
    vado_matrix_translate(b.m, 1, 0, 0);
    vado_matrix_multiply_matrix(m.m, b.m); // m = scale * translate
    expectPoint(m.apply(0, 0, 0), 2, 0, 0);
}

TEST(VadoMatrix, MultiplyPointCopiesFlagsAndMayWorkInPlace)
{
    Mat a;
    vado_matrix_translate(a.m, 1, 2, 3);
    geometryPoint p = pt(1, 1, 1, VADO_PT_JUMP | VADO_PT_HATCH_END);
    vado_matrix_multiply_point(a.m, &p, &p);
    expectPoint(p, 2, 3, 4, 0);
    EXPECT_EQ(p.flags, VADO_PT_JUMP | VADO_PT_HATCH_END);
}

TEST(VadoMatrix, RotationTurnsClockwiseSeenFromTheAxis)
{
    // Top view (x right, y up): a positive z angle turns clockwise.
    Mat z;
    vado_matrix_rotate(z.m, nullptr, 0, 0, 90);
    expectPoint(z.apply(1, 0, 0), 0, -1, 0, 0); // quarter turns are exact
    // Right view (y right, z up): x points at the viewer.
    Mat x;
    vado_matrix_rotate(x.m, nullptr, 90, 0, 0);
    expectPoint(x.apply(0, 0, 1), 0, 1, 0, 0);
    // Front view (x right, z up): y points away, so a positive y angle is
    // counter-clockwise there; the canvas passes the negated drag angle.
    Mat y;
    vado_matrix_rotate(y.m, nullptr, 0, 90, 0);
    expectPoint(y.apply(1, 0, 0), 0, 0, 1, 0);
}

TEST(VadoMatrix, RotationAboutACentreKeepsTheCentre)
{
    Mat a;
    const geometryPoint c = pt(10, 20, 30);
    vado_matrix_rotate(a.m, &c, 33, -47, 121);
    expectPoint(a.apply(10, 20, 30), 10, 20, 30, 1e-12);
    // and turns the rest as the rotation about the origin does
    Mat b;
    vado_matrix_rotate(b.m, nullptr, 33, -47, 121);
    const geometryPoint r = b.apply(1, 2, 3);
    expectPoint(a.apply(11, 22, 33), 10 + r.x, 20 + r.y, 30 + r.z, 1e-12);
}

TEST(VadoMatrix, TheThreeDViewShowsUpAsUp)
{
    // The 3D canvas: rotate (75, 25, 0), scale (0.8, -0.8, 0.8), pixel y = q.y.
    Mat v;
    const geometryPoint c = pt(0, 0, 0);
    vado_matrix_rotate(v.m, &c, 75, 25, 0);
    vado_matrix_scale(v.m, 0.8, -0.8, 0.8);
    EXPECT_LT(v.apply(0, 0, 100).y, v.apply(0, 0, 0).y); // higher on the screen
    EXPECT_LT(v.apply(0, 100, 0).y, v.apply(0, 0, 0).y); // the far side too
}

TEST(VadoMatrix, GetRotationReturnsTheAnglesRotated)
{
    const double cases[][3] = {
        {30, 0, 0},      {0, 30, 0},      {0, 0, 30},       {-45, 0, 0}, {0, -60, 0},   {0, 0, -120}, {10, 20, 30},
        {-10, -20, -30}, {170, 80, -170}, {-179, -89, 179}, {0, 0, 180}, {90, 45, -90}, {0, 0, 0},
    };
    for (const auto &a : cases) {
        Mat m;
        vado_matrix_rotate(m.m, nullptr, a[0], a[1], a[2]);
        double ax = 99, ay = 99, az = 99;
        vado_matrix_get_rotation(m.m, &ax, &ay, &az);
        EXPECT_NEAR(ax, a[0], 1e-9) << a[0] << " " << a[1] << " " << a[2];
        EXPECT_NEAR(ay, a[1], 1e-9) << a[0] << " " << a[1] << " " << a[2];
        EXPECT_NEAR(az, a[2], 1e-9) << a[0] << " " << a[1] << " " << a[2];
    }
}

TEST(VadoMatrix, GetRotationAtGimbalLockRebuildsTheSameMatrix)
{
    for (double ay : {90.0, -90.0}) {
        Mat m;
        vado_matrix_rotate(m.m, nullptr, 25, ay, 40);
        double ax, by, az;
        vado_matrix_get_rotation(m.m, &ax, &by, &az);
        EXPECT_EQ(ax, 0.0);
        EXPECT_NEAR(by, ay, 1e-9);
        Mat r;
        vado_matrix_rotate(r.m, nullptr, ax, by, az);
        expectMatrixNear(r.m, m.m, 1e-9);
    }
}

TEST(VadoMatrix, GetScalingReturnsTheScalesAndSkipsNullPointers)
{
    struct Case {
        double s[3];
        double rot[3];
        double wantS[3];
        double wantRot[3];
    };
    const Case cases[] = {
        {{2, 3, 4}, {0, 0, 0}, {2, 3, 4}, {0, 0, 0}},
        {{0.5, 0.5, 0.5}, {10, 20, 30}, {0.5, 0.5, 0.5}, {10, 20, 30}},
        {{2, 3, 4}, {-30, 40, 50}, {2, 3, 4}, {-30, 40, 50}},
        // mirrors: the sign goes to x
        {{-1, 1, 1}, {0, 0, 0}, {-1, 1, 1}, {0, 0, 0}},
        {{1, -1, 1}, {0, 0, 0}, {-1, 1, 1}, {0, 0, 180}},
        {{-2, -3, 4}, {0, 0, 0}, {2, 3, 4}, {0, 0, 180}},
    };
    for (const Case &c : cases) {
        Mat m;
        vado_matrix_scale(m.m, c.s[0], c.s[1], c.s[2]); // scale first: M = R * S
        vado_matrix_rotate(m.m, nullptr, c.rot[0], c.rot[1], c.rot[2]);
        vado_matrix_translate(m.m, 7, 8, 9); // translation plays no part
        double sx, sy, sz, ax, ay, az;
        vado_matrix_get_scaling(m.m, &sx, &sy, &sz);
        vado_matrix_get_rotation(m.m, &ax, &ay, &az);
        EXPECT_NEAR(sx, c.wantS[0], 1e-12);
        EXPECT_NEAR(sy, c.wantS[1], 1e-12);
        EXPECT_NEAR(sz, c.wantS[2], 1e-12);
        EXPECT_NEAR(ax, c.wantRot[0], 1e-9);
        EXPECT_NEAR(ay, c.wantRot[1], 1e-9);
        EXPECT_NEAR(az, c.wantRot[2], 1e-9);
        // the read-back rebuilds the matrix's linear part
        Mat r;
        vado_matrix_scale(r.m, sx, sy, sz);
        vado_matrix_rotate(r.m, nullptr, ax, ay, az);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(r.m[i * 4 + j], m.m[i * 4 + j], 1e-12);
    }
    Mat m;
    vado_matrix_scale(m.m, 5, 6, 7);
    double sy = 0;
    vado_matrix_get_scaling(m.m, nullptr, &sy, nullptr);
    EXPECT_EQ(sy, 6.0);
    double az = 1;
    vado_matrix_get_rotation(m.m, nullptr, nullptr, &az);
    EXPECT_EQ(az, 0.0);
}

TEST(VadoMatrix, FlatElementStillReportsItsTurn)
{
    Mat m;
    vado_matrix_scale(m.m, 2, 3, 0); // a drawing squashed flat in z
    vado_matrix_rotate(m.m, nullptr, 0, 0, 35);
    double ax, ay, az, sx, sy, sz;
    vado_matrix_get_rotation(m.m, &ax, &ay, &az);
    vado_matrix_get_scaling(m.m, &sx, &sy, &sz);
    EXPECT_NEAR(az, 35, 1e-9);
    EXPECT_NEAR(ax, 0, 1e-9);
    EXPECT_NEAR(ay, 0, 1e-9);
    EXPECT_NEAR(sx, 2, 1e-12);
    EXPECT_NEAR(sz, 0, 1e-12);
}

TEST(VadoMatrix, SlantShearsAsTheCanvasDragsIt)
{
    // factor index (1..6), point, expected image
    struct Case {
        int k;
        double in[3], out[3];
    };
    const Case cases[] = {
        {3, {0, 10, 0}, {0.5, 10, 0}}, // top view, top edge dragged along x: x += k3 y
        {1, {10, 0, 0}, {10, 0.5, 0}}, // top view, left edge dragged along y: y += k1 x
        {5, {0, 0, 10}, {0.5, 0, 10}}, // front view, top edge along x: x += k5 z
        {2, {10, 0, 0}, {10, 0, 0.5}}, // front view, left edge along z: z += k2 x
        {6, {0, 0, 10}, {0, 0.5, 10}}, // right view, top edge along y: y += k6 z
        {4, {0, 10, 0}, {0, 10, 0.5}}, // right view, left edge along z: z += k4 y
    };
    for (const Case &c : cases) {
        double k[6] = {0, 0, 0, 0, 0, 0};
        k[c.k - 1] = 0.05;
        Mat m;
        vado_matrix_slant(m.m, k[0], k[1], k[2], k[3], k[4], k[5]);
        expectPoint(m.apply(c.in[0], c.in[1], c.in[2]), c.out[0], c.out[1], c.out[2]);
        // a point on the fixed axis does not move
        expectPoint(m.apply(0, 0, 0), 0, 0, 0);
    }
    // on the output side: after a translation the shear sees the moved point
    Mat m;
    vado_matrix_translate(m.m, 0, 10, 0);
    vado_matrix_slant(m.m, 0, 0, 0.05, 0, 0, 0);
    expectPoint(m.apply(0, 0, 0), 0.5, 10, 0);
}

TEST(VadoMatrix, InvertTimesMatrixIsIdentity)
{
    Mat m;
    const geometryPoint c = pt(3, -4, 5);
    vado_matrix_scale(m.m, 2, -0.5, 3);
    vado_matrix_rotate(m.m, &c, 12, -34, 56);
    vado_matrix_slant(m.m, 0.1, -0.2, 0.3, 0, 0.05, -0.15);
    vado_matrix_translate(m.m, 100, -200, 50);
    double original[16];
    std::memcpy(original, m.m, sizeof original);
    Mat inv;
    vado_matrix_copy(inv.m, m.m);
    ASSERT_EQ(vado_matrix_invert(inv.m), 1);
    Mat product;
    vado_matrix_copy(product.m, inv.m);
    vado_matrix_multiply_matrix(product.m, m.m);
    expectMatrixNear(product.m, kIdentity, 1e-12);
    // a point goes there and back
    geometryPoint p = pt(1.5, -2.5, 3.5), q{}, back{};
    vado_matrix_multiply_point(m.m, &p, &q);
    vado_matrix_multiply_point(inv.m, &q, &back);
    expectPoint(back, 1.5, -2.5, 3.5, 1e-12);
    // inverting twice gives the matrix back
    ASSERT_EQ(vado_matrix_invert(inv.m), 1);
    expectMatrixNear(inv.m, original, 1e-11);
}

TEST(VadoMatrix, InvertRefusesSingularMatricesAndLeavesThem)
{
    Mat flat;
    vado_matrix_rotate(flat.m, nullptr, 10, 20, 30);
    vado_matrix_scale(flat.m, 1, 0, 1);
    Mat zero;
    std::memset(zero.m, 0, 16 * sizeof(double));
    Mat nan;
    nan.m[5] = NAN;
    Mat dependent; // third row = first + second
    const double rows[16] = {1, 2, 3, 0, 4, 5, 6, 0, 5, 7, 9, 0, 0, 0, 0, 1};
    vado_matrix_copy(dependent.m, rows);
    for (Mat *m : {&flat, &zero, &nan, &dependent}) {
        double before[16];
        std::memcpy(before, m->m, sizeof before);
        EXPECT_EQ(vado_matrix_invert(m->m), 0);
        EXPECT_EQ(std::memcmp(before, m->m, sizeof before), 0);
    }
    EXPECT_EQ(vado_matrix_invert(nullptr), 0);
}

TEST(VadoMatrix, RotateVectorTurnsLikeRotate)
{
    const double x[3] = {1, 0, 0}, y[3] = {0, 2, 0}, z[3] = {0, 0, 0.5};
    struct Case {
        const double *axis;
        double angles[3];
    };
    for (const Case &c : {Case{x, {37, 0, 0}}, Case{y, {0, 37, 0}}, Case{z, {0, 0, 37}}}) {
        Mat a, b;
        vado_matrix_rotate_vector3d(a.m, c.axis, 37);
        vado_matrix_rotate(b.m, nullptr, c.angles[0], c.angles[1], c.angles[2]);
        expectMatrixNear(a.m, b.m, 1e-15);
    }
    // a third of a turn about the diagonal cycles the axes, x to z in this sense
    Mat d;
    const double diag[3] = {1, 1, 1};
    vado_matrix_rotate_vector3d(d.m, diag, 120);
    expectPoint(d.apply(1, 0, 0), 0, 0, 1, 1e-12);
    expectPoint(d.apply(0, 1, 0), 1, 0, 0, 1e-12);
    // no axis: nothing happens
    Mat n;
    const double none[3] = {0, 0, 0};
    vado_matrix_rotate_vector3d(n.m, none, 45);
    expectMatrixNear(n.m, kIdentity, 0);
}

/* ---- vectors, segments and curves --------------------------------------------- */

TEST(VadoVector, DifferenceCrossAndNormalise)
{
    const double a[3] = {1, 2, 3}, b[3] = {4, 6, 3};
    double d[3];
    vado_line_to_vector3d(a, b, d);
    EXPECT_EQ(d[0], 3.0);
    EXPECT_EQ(d[1], 4.0);
    EXPECT_EQ(d[2], 0.0);
    double u[3] = {1, 0, 0}, v[3] = {0, 1, 0};
    vado_vector3d_crossproduct(u, v, u); // the output may be an input
    EXPECT_EQ(u[0], 0.0);
    EXPECT_EQ(u[1], 0.0);
    EXPECT_EQ(u[2], 1.0);
    ASSERT_EQ(vado_vector3d_normalise(d), 1);
    EXPECT_DOUBLE_EQ(d[0], 0.6);
    EXPECT_DOUBLE_EQ(d[1], 0.8);
    double zero[3] = {0, 0, 0};
    EXPECT_EQ(vado_vector3d_normalise(zero), 0);
    EXPECT_EQ(zero[0], 0.0);
}

TEST(VadoVector, PointNearSegmentInTheMaskedAxes)
{
    const geometryPoint a = pt(0, 0, 0), b = pt(10, 0, 0);
    struct Case {
        geometryPoint p;
        double tol;
        int mask;
        bool near;
    };
    const Case cases[] = {
        {pt(5, 1, 0), 1.0, 3, true}, // on the boundary counts
        {pt(5, 1, 0), 0.99, 3, false},    {pt(11, 0, 0), 0.5, 3, false}, // past the end: distance to the end point
        {pt(11, 0, 0), 1.0, 3, true},     {pt(-3, 4, 0), 5.0, 3, true}, // 5 from the start point
        {pt(-3, 4.01, 0), 5.0, 3, false}, {pt(5, 100, 0), 0.1, 1, true}, // y is not counted with mask x
        {pt(5, 0, 0.5), 0.4, 7, false}, // z counts with the full mask
        {pt(5, 0, 0.5), 0.4, 3, true}, // but not in the top view
        {pt(5, 3, 4), 5.0, 7, true}, // Euclidean: sqrt(9 + 16)
        {pt(5, 3, 4), 4.99, 7, false},    {pt(5, 0, 0), 1.0, 0, false}, // no axes: nothing is near
        {pt(5, 0, 0), -1.0, 3, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vado_vec_line_to_dot_is_dist(&a, &b, &c.p, c.tol, c.mask) != 0, c.near)
            << c.p.x << " " << c.p.y << " " << c.p.z << " tol " << c.tol << " mask " << c.mask;
    // a segment of zero length in the masked axes is its point
    const geometryPoint up = pt(0, 0, 10), q = pt(0.5, 0, 5);
    EXPECT_TRUE(vado_vec_line_to_dot_is_dist(&a, &up, &q, 0.5, 3));
    EXPECT_FALSE(vado_vec_line_to_dot_is_dist(&a, &up, &q, 0.4, 3));
}

TEST(VadoBezier, EndpointsAreExactAndMidpointsFollowTheFormula)
{
    const double cubic[12] = {0.1, 0.2, 0.3, 1, 5, 0, 4, -3, 2, 7.7, 1.3, -0.9};
    for (int n : {2, 3, 7, 100}) {
        std::vector<geometryPoint> d(size_t(n), pt(99, 99, 99, 0xff));
        vado_bezier_get_curve3d(cubic, 4, d.data(), n);
        expectPoint(d.front(), 0.1, 0.2, 0.3, 0);
        expectPoint(d.back(), 7.7, 1.3, -0.9, 0);
        for (const geometryPoint &p : d)
            EXPECT_EQ(p.flags, 0);
    }
    geometryPoint mid[3];
    vado_bezier_get_curve3d(cubic, 4, mid, 3);
    expectPoint(mid[1], (0.1 + 3 * 1 + 3 * 4 + 7.7) / 8, (0.2 + 3 * 5 - 3 * 3 + 1.3) / 8, (0.3 + 0 + 3 * 2 - 0.9) / 8);

    const double quad[9] = {0, 0, 0, 2, 4, 0, 4, 0, 1};
    vado_bezier_get_curve3d(quad, 3, mid, 3);
    expectPoint(mid[0], 0, 0, 0, 0);
    expectPoint(mid[1], 2, 2, 0.25);
    expectPoint(mid[2], 4, 0, 1, 0);

    const double line[6] = {0, 0, 0, 3, 6, 9};
    geometryPoint l[4];
    vado_bezier_get_curve3d(line, 2, l, 4);
    expectPoint(l[1], 1, 2, 3);
    expectPoint(l[2], 2, 4, 6);

    geometryPoint one = pt(5, 5, 5);
    vado_bezier_get_curve3d(cubic, 4, &one, 1);
    expectPoint(one, 0.1, 0.2, 0.3, 0);

    geometryPoint untouched = pt(5, 5, 5);
    vado_bezier_get_curve3d(cubic, 5, &untouched, 1); // unsupported order
    vado_bezier_get_curve3d(cubic, 4, &untouched, 0);
    expectPoint(untouched, 5, 5, 5, 0);
}

} // namespace
