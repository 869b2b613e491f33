// Random stroke arrays for the stroke-joining tests: strokes whose ends fall
// on a few shared places, nudged by amounts around the join tolerance, near
// the borders of the search cells, on top of each other, closed, of zero
// length, as dots, across contour sets, and some that can never join. The
// generator uses its own arithmetic only, so that a seed gives the same
// points on every compiler and library.
#ifndef MERGE_CASES_H
#define MERGE_CASES_H

#include "vado.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace vadotest {

class SplitMix {
public:
    explicit SplitMix(uint64_t seed) : s_(seed) {}

    uint64_t next()
    {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // 0 .. n-1
    int below(int n) { return int(next() % uint64_t(n)); }

    bool chance(int percent) { return below(100) < percent; }

private:
    uint64_t s_;
};

struct MergeCaseShape {
    int strokes; // how many strokes at most
    int places; // shared places their ends fall on
    double spread; // most places lie within half this distance of the origin (per axis)
    // Instead: the places lie on the borders of consecutive cells along x,
    // from the lowest point on, so that ends meet across every border there.
    bool onCellBorders = false;
    // Every point, nudges included, in the plane z = planeZ.
    bool inPlane = false;
    double planeZ = 0;
};

// One random array of strokes.
inline std::vector<geometryPoint> mergeCase(uint64_t seed, const MergeCaseShape &shape)
{
    SplitMix rng(seed);
    // The search cells are 64 tolerances wide and centred on whole multiples;
    // blocks of 2^k of them, counted from the cell of the lowest end point
    // less the tolerance, go together. A stroke from (-spread, -spread,
    // -spread) (from (-spread, 0, 0) for places on cell borders) fixes that
    // lowest point.
    const double cell = 64e-4, low = -shape.spread;
    const double firstCell = std::floor((low - 1e-4) * (1 / cell) + 0.5);
    // Nudges around the tolerance; the exact tolerance joins, a hair more does not.
    const double nudges[] = {0,      0,    0,       5e-5, -5e-5, 1e-4, -1e-4, 1.0000001e-4, -1.0000001e-4,
                             1.5e-4, 3e-4, -2.5e-4, 1e-9};
    const int nudgeCount = int(sizeof nudges / sizeof nudges[0]);

    std::vector<geometryPoint> places(size_t(shape.places));
    for (geometryPoint &p : places) {
        p = geometryPoint{};
        if (shape.onCellBorders) {
            p.x = (firstCell + double(&p - places.data()) + 0.5) * cell;
            continue;
        }
        double c[3];
        for (int a = 0; a < 3; ++a) {
            switch (rng.below(a == 2 ? 8 : 5)) {
            case 0: // a whole number of units
                c[a] = double(rng.below(int(shape.spread) + 1)) - std::floor(shape.spread / 2);
                break;
            case 1: { // next to the border of a search cell, on either side
                const int cells = int(shape.spread / 2 / cell);
                const double border = (double(rng.below(2 * cells + 1) - cells) + 0.5) * cell;
                c[a] = border + nudges[rng.below(nudgeCount)];
                break;
            }
            case 2: { // next to the border of a block of cells
                const double blocks = double(1 + rng.below(4)) * std::ldexp(1.0, rng.below(12));
                const double border = (firstCell + blocks - 0.5) * cell;
                c[a] = border + nudges[rng.below(nudgeCount)];
                break;
            }
            case 3: // anywhere
                c[a] = (double(rng.next() >> 11) / 9007199254740992.0 - 0.5) * shape.spread;
                break;
            default:
                c[a] = 0;
                break;
            }
        }
        p.x = c[0];
        p.y = c[1];
        p.z = shape.inPlane ? shape.planeZ : c[2];
    }
    auto near = [&](const geometryPoint &p) {
        geometryPoint q = p;
        if (shape.onCellBorders)
            q.x += rng.chance(50) ? 5e-5 : -5e-5; // either side of the border, within the tolerance
        else if (rng.chance(35)) {
            double *c[3] = {&q.x, &q.y, &q.z};
            *c[rng.below(3)] += nudges[rng.below(nudgeCount)];
        }
        if (shape.inPlane)
            q.z = shape.planeZ;
        return q;
    };
    auto place = [&]() { return near(places[size_t(rng.below(shape.places))]); };
    auto unjoinable = [&]() {
        geometryPoint q = place();
        const double odd[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), 2e12, 1e12 + 0.5};
        (rng.chance(50) ? q.x : q.y) = odd[rng.below(5)];
        return q;
    };

    std::vector<geometryPoint> out(2, geometryPoint{});
    out[0].x = low;
    out[1].x = low + 0.5;
    if (!shape.onCellBorders) {
        out[0].y = out[0].z = low;
        out[1].y = out[1].z = low + 0.5;
    }
    if (shape.inPlane)
        out[0].z = out[1].z = shape.planeZ;
    out[1].flags = VADO_PT_JUMP;
    const int strokes = 1 + rng.below(shape.strokes);
    for (int s = 0; s < strokes; ++s) {
        const int kind = rng.below(20);
        std::vector<geometryPoint> st;
        if (kind == 0) {
            st.push_back(place()); // a dot
        } else if (kind == 1 && !out.empty()) {
            // a copy of an earlier stroke's ends, perhaps reversed
            const size_t i = size_t(rng.below(int(out.size())));
            st.push_back(out[i]);
            st.push_back(out[i + 1 < out.size() ? i + 1 : i]);
            if (rng.chance(50))
                std::swap(st[0], st[1]);
        } else if (kind == 2) {
            const geometryPoint p = place(); // closed, or of zero length
            st.push_back(p);
            if (rng.chance(50))
                st.push_back(place());
            st.push_back(p);
        } else if (kind == 3) {
            st.push_back(place());
            st.push_back(unjoinable());
            if (rng.chance(50))
                std::swap(st[0], st[1]);
        } else {
            st.push_back(place());
            const int inner = rng.chance(70) ? 0 : 1 + rng.below(3);
            for (int k = 0; k < inner; ++k) {
                geometryPoint q = place();
                q.x += 0.25; // inner points need not meet anything
                st.push_back(q);
            }
            st.push_back(place());
        }
        for (geometryPoint &p : st) {
            p.flags = 0;
            if (rng.chance(8))
                p.flags |= VADO_PT_HATCH_START;
            if (rng.chance(8))
                p.flags |= VADO_PT_HATCH_END;
            if (rng.chance(4))
                p.flags |= VADO_PT_UNUSED;
        }
        const bool lastStroke = s == strokes - 1;
        unsigned char &end = st.back().flags;
        if (rng.chance(shape.onCellBorders ? 0 : 10)) // one set, or strokes far apart would rarely meet
            end |= VADO_PT_CONTOUR_END;
        if (!(lastStroke && rng.chance(50)) && !(end & VADO_PT_CONTOUR_END && rng.chance(50)))
            end |= VADO_PT_JUMP;
        out.insert(out.end(), st.begin(), st.end());
    }
    return out;
}

// FNV-1a over what vado_geom_merge_lines gave: whether it made an array,
// its count and every byte of its points.
inline uint64_t mergeDigest(uint64_t h, const geometryPoint *arr, int count)
{
    auto mix = [&h](const void *data, size_t n) {
        const unsigned char *b = static_cast<const unsigned char *>(data);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 0x100000001B3ull;
        }
    };
    const int made = arr ? count : -1;
    mix(&made, sizeof made);
    if (arr)
        mix(arr, sizeof(geometryPoint) * size_t(count));
    return h;
}

constexpr uint64_t kDigestStart = 0xCBF29CE484222325ull;

} // namespace vadotest

#endif
