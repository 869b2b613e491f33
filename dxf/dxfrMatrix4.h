// 4x4 matrix of doubles, row-major. Points are column vectors (p' = M p), so
// the translation stands in the fourth column.
#ifndef DXFR_MATRIX4_H
#define DXFR_MATRIX4_H

#include "dxf/dxfrVec3.h"

// Degrees to radians as the reader has always converted them: pi/180 rounded
// to single precision.
constexpr double dxfrDegToRad = 0.017453293005625408;
constexpr double dxfrRadToDeg = 57.29577791868204;

struct dxfrMatrix4 {
    double m[16];

    static dxfrMatrix4 identity();
    void set(const double values[16]);
    double &at(int row, int column) { return m[row * 4 + column]; }
    double at(int row, int column) const { return m[row * 4 + column]; }

    // this = this * b
    void multiply(const dxfrMatrix4 &b);
    void setTranslation(const dxfrVec3 &t);
    void setScale(const dxfrVec3 &s);
    // Writes the rotation about Z by angles.z degrees into the upper-left
    // 2x2 block; the other elements are left as they are.
    void rotationZ(const dxfrVec3 &angles);
    // The three axes become the first three columns; the fourth row and
    // column are those of the identity.
    void fromAxes(const dxfrVec3 &xAxis, const dxfrVec3 &yAxis, const dxfrVec3 &zAxis);
    // this = T(translation) * Rz(angles.z) * S(scale)
    void compose(const dxfrVec3 &translation, const dxfrVec3 &scale, const dxfrVec3 &angles);
    // M p for the point p (w = 1).
    dxfrVec3 apply(const dxfrVec3 &p) const;
};

#endif
