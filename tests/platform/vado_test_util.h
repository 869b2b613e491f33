// Small helpers for the libvado tests: point arrays owned by the library,
// built from a list and released automatically.
#ifndef VADO_TEST_UTIL_H
#define VADO_TEST_UTIL_H

#include "vado.h"

#include <initializer_list>
#include <vector>

namespace vadotest {

// A plain value that tests can write in braces and compare with ==.
struct P {
    double x, y, z;
    unsigned char flags;
};

// Value-initialising the point first leaves members that are not set here at zero.
inline geometryPoint pt(double x, double y, double z = 0, unsigned char flags = 0)
{
    geometryPoint p{};
    p.x = x;
    p.y = y;
    p.z = z;
    p.flags = flags;
    return p;
}

// A library point array that releases itself.
class Points {
public:
    Points() = default;
    explicit Points(std::initializer_list<P> list)
    {
        // count_ starts at 0 and serves as the write index, so it ends equal to the list's size.
        arr_ = vado_geom_realloc(nullptr, int(list.size()));
        for (const P &p : list)
            arr_[count_++] = pt(p.x, p.y, p.z, p.flags);
    }
    ~Points() { vado_geom_release(arr_); }
    // A copy would hold the same arr_ and release it a second time.
    Points(const Points &) = delete;
    Points &operator=(const Points &) = delete;

    geometryPoint *arr_ = nullptr;
    int count_ = 0;

    // Copies by value, so the result outlives the array.
    std::vector<P> list() const
    {
        std::vector<P> v;
        for (int i = 0; i < count_; ++i)
            v.push_back({arr_[i].x, arr_[i].y, arr_[i].z, arr_[i].flags});
        return v;
    }
};

inline std::vector<P> listOf(const geometryPoint *arr, int n)
{
    std::vector<P> v;
    for (int i = 0; i < n; ++i)
        v.push_back({arr[i].x, arr[i].y, arr[i].z, arr[i].flags});
    return v;
}

// Compares exactly, without a tolerance; a NaN coordinate makes a point unequal even to itself.
inline bool operator==(const P &a, const P &b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.flags == b.flags;
}

} // namespace vadotest

#include <ostream>
namespace vadotest {
// The cast prints the flags as a number, since an unsigned char would be streamed as a character.
inline std::ostream &operator<<(std::ostream &os, const P &p)
{
    return os << "(" << p.x << ", " << p.y << ", " << p.z << " f" << int(p.flags) << ")";
}
} // namespace vadotest

#endif
