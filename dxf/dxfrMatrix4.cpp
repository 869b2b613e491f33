/*
 * Builds and combines transformations. multiply appends a factor on the right, so the factor added
 * last acts first on a point. The setters and rotationZ write only their own elements and need a
 * matrix that is already filled, usually from identity(), since a plain dxfrMatrix4 starts
 * uninitialised.
 */
#include "dxf/dxfrMatrix4.h"

#include <cmath>
#include <cstring>

dxfrMatrix4 dxfrMatrix4::identity()
{
    dxfrMatrix4 r;
    std::memset(r.m, 0, sizeof r.m);
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
    return r;
}

void dxfrMatrix4::set(const double values[16])
{
    std::memcpy(m, values, sizeof m);
}

void dxfrMatrix4::multiply(const dxfrMatrix4 &b)
{
    // The product is gathered apart because each element of m is still needed for its whole row;
    // this also lets b be the matrix itself.
    double r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += m[i * 4 + k] * b.m[k * 4 + j];
            r[i * 4 + j] = s;
        }
    std::memcpy(m, r, sizeof m);
}

void dxfrMatrix4::setTranslation(const dxfrVec3 &t)
{
    m[3] = t.x;
    m[7] = t.y;
    m[11] = t.z;
}

void dxfrMatrix4::setScale(const dxfrVec3 &s)
{
    m[0] = s.x;
    m[5] = s.y;
    m[10] = s.z;
}

void dxfrMatrix4::rotationZ(const dxfrVec3 &angles)
{
    double a = angles.z * dxfrDegToRad;
    double c = std::cos(a);
    double s = std::sin(a);
    m[0] = c;
    m[1] = -s;
    m[4] = s;
    m[5] = c;
}

void dxfrMatrix4::fromAxes(const dxfrVec3 &xAxis, const dxfrVec3 &yAxis, const dxfrVec3 &zAxis)
{
    *this = identity();
    m[0] = xAxis.x;
    m[4] = xAxis.y;
    m[8] = xAxis.z;
    m[1] = yAxis.x;
    m[5] = yAxis.y;
    m[9] = yAxis.z;
    m[2] = zAxis.x;
    m[6] = zAxis.y;
    m[10] = zAxis.z;
}

// With translation (10,0,0), scale 2 and 90 degrees, (1,0,0) is scaled to (2,0,0), turned to about
// (0,2,0) and moved to about (10,2,0).
void dxfrMatrix4::compose(const dxfrVec3 &translation, const dxfrVec3 &scale, const dxfrVec3 &angles)
{
    dxfrMatrix4 t = identity();
    t.setTranslation(translation);
    dxfrMatrix4 r = identity();
    r.rotationZ(angles);
    dxfrMatrix4 s = identity();
    s.setScale(scale);
    t.multiply(r);
    t.multiply(s);
    *this = t;
}

dxfrVec3 dxfrMatrix4::apply(const dxfrVec3 &p) const
{
    return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
            m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
}
