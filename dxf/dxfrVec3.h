// Three-component vector of the DXF reader and its growable array.
#ifndef DXFR_VEC3_H
#define DXFR_VEC3_H

#include <vector>

struct dxfrVec3 {
    double x, y, z;

    bool operator==(const dxfrVec3 &o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const dxfrVec3 &o) const { return !(*this == o); }

    double length() const;
    double dot(const dxfrVec3 &o) const { return x * o.x + y * o.y + z * o.z; }
    dxfrVec3 cross(const dxfrVec3 &o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    // Divides by the length; a vector whose squared length is not above 0
    // (or not finite) stays unchanged.
    void normalise();
    // Radians; 0 when either length is 0.
    static double angleBetween(const dxfrVec3 &a, const dxfrVec3 &b);
};

using dxfrVec3Array = std::vector<dxfrVec3>;

#endif
