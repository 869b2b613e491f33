/*
 * Computes length, direction and angle of vectors, with guards against zero lengths.
 */
#include "dxf/dxfrVec3.h"

#include <cmath>

double dxfrVec3::length() const
{
    return std::sqrt(x * x + y * y + z * z);
}

void dxfrVec3::normalise()
{
    double squared = x * x + y * y + z * z;
    // Finite components such as 1e200 can still square to infinity, and dividing by that would
    // zero the vector.
    if (!(squared > 0) || !std::isfinite(squared))
        return;
    double len = std::sqrt(squared);
    x /= len;
    y /= len;
    z /= len;
}

double dxfrVec3::angleBetween(const dxfrVec3 &a, const dxfrVec3 &b)
{
    double la = a.length();
    double lb = b.length();
    if (la == 0 || lb == 0)
        return 0;
    double q = a.dot(b) / (la * lb);
    if (!(q >= -1))
        q = -1; // also catches NaN from overflowing lengths
    // Rounding can lift q just above 1, where acos gives NaN.
    if (q > 1)
        q = 1;
    return std::acos(q);
}
