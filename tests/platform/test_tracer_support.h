// Drawing synthetic pictures and measuring traced results for the tracer
// tests.
#pragma once

#include "tracer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace tracertest {

struct rgb {
    unsigned char r, g, b;
    bool operator==(const rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};
constexpr rgb white{255, 255, 255}, black{0, 0, 0}, red{220, 30, 40}, blue{20, 60, 200}, green{30, 160, 60};

// A picture in the tracer's layout; shapes are given in pixel coordinates
// of the tracer (x right, y up, pixel (c, r) covers [c, c+1] x [h-r-1, h-r])
// and fill the pixels whose centres they contain.
struct picture {
    int w, h;
    // Rows run from the top down, three bytes to a pixel without padding, so the tests copy the
    // whole vector into a tracer bitmap in one go.
    std::vector<unsigned char> px;
    picture(int width, int height, rgb background = white) : w(width), h(height), px(size_t(width) * height * 3)
    {
        for (size_t i = 0; i < px.size(); i += 3) {
            px[i] = background.r;
            px[i + 1] = background.g;
            px[i + 2] = background.b;
        }
    }
    // Asks inside about each pixel's centre, with y flipped: at h = 180, row 0 is y = 179.5 and
    // row 179 is y = 0.5. Only the picture's own pixels are visited, so shapes may hang over its
    // edges.
    template <class Inside> void fill(rgb colour, Inside inside)
    {
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                if (inside(c + 0.5, h - r - 0.5)) {
                    unsigned char *p = &px[(size_t(r) * w + c) * 3];
                    p[0] = colour.r;
                    p[1] = colour.g;
                    p[2] = colour.b;
                }
    }
    void disc(double cx, double cy, double radius, rgb colour)
    {
        fill(colour, [=](double x, double y) { return std::hypot(x - cx, y - cy) <= radius; });
    }
    // Whole-number edges never fall on a centre: x0 = 2 and x1 = 5 fill columns 2, 3 and 4.
    void box(double x0, double y0, double x1, double y1, rgb colour)
    {
        fill(colour, [=](double x, double y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; });
    }
    size_t count(rgb colour) const
    {
        size_t n = 0;
        for (size_t i = 0; i < px.size(); i += 3)
            n += px[i] == colour.r && px[i + 1] == colour.g && px[i + 2] == colour.b;
        return n;
    }
};

struct listsFree {
    void operator()(tracer_spline_lists *l) const { tracer_spline_lists_free(l); }
};
using listsPtr = std::unique_ptr<tracer_spline_lists, listsFree>;

// Returns null when the bitmap can't be made or the tracer gives no lists, so callers must check.
inline listsPtr trace(const picture &pic, int colours, bool centreline, bool ground = false)
{
    tracer_bitmap *bm = tracer_bitmap_new(pic.w, pic.h, 3);
    if (!bm)
        return nullptr;
    std::copy(pic.px.begin(), pic.px.end(), bm->pixels);
    tracer_options o;
    tracer_options_default(&o);
    o.colour_count = colours;
    o.centreline = centreline ? 1 : 0;
    o.trace_ground = ground ? 1 : 0;
    listsPtr result(tracer_trace(bm, &o));
    tracer_bitmap_free(bm);
    return result;
}

struct pt {
    double x, y;
};

// The list as a polyline: line ends and 16 steps per curve.
inline std::vector<pt> flatten(const tracer_spline_list &list)
{
    // Only the first spline adds its start; later ones are taken to begin where the one before
    // ended. A line followed by a curve gives 1 + 1 + 16 = 18 points, an empty list none.
    std::vector<pt> out;
    for (unsigned i = 0; i < list.length; ++i) {
        const tracer_spline &s = list.data[i];
        if (i == 0)
            out.push_back({s.v[0].x, s.v[0].y});
        if (s.degree == 1) {
            out.push_back({s.v[3].x, s.v[3].y});
            continue;
        }
        // The start (k = 0) is already in the list. At k = 16 the first three weights are zero, so
        // the curve ends on v[3] itself.
        for (int k = 1; k <= 16; ++k) {
            const double t = k / 16.0, m = 1 - t;
            const double b0 = m * m * m, b1 = 3 * t * m * m, b2 = 3 * t * t * m, b3 = t * t * t;
            out.push_back({b0 * s.v[0].x + b1 * s.v[1].x + b2 * s.v[2].x + b3 * s.v[3].x,
                           b0 * s.v[0].y + b1 * s.v[1].y + b2 * s.v[2].y + b3 * s.v[3].y});
        }
    }
    return out;
}

// Shoelace sum, positive for counterclockwise with y up. No edge is added from the last point to
// the first, so the points must end where they began. Testing i + 1 < size also copes with an
// empty vector.
inline double signedArea(const std::vector<pt> &p)
{
    double a = 0;
    for (size_t i = 0; i + 1 < p.size(); ++i)
        a += p[i].x * p[i + 1].y - p[i + 1].x * p[i].y;
    return a / 2;
}

inline double length(const std::vector<pt> &p)
{
    double l = 0;
    for (size_t i = 0; i + 1 < p.size(); ++i)
        l += std::hypot(p[i + 1].x - p[i].x, p[i + 1].y - p[i].y);
    return l;
}

// Starts inside out so that the first point sets all four sides, then grows with each call of add;
// without points x0 stays above x1.
struct bounds {
    double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
    void add(const std::vector<pt> &p)
    {
        for (const pt &q : p) {
            x0 = std::min(x0, q.x);
            y0 = std::min(y0, q.y);
            x1 = std::max(x1, q.x);
            y1 = std::max(y1, q.y);
        }
    }
};

// The pointers refer into all, keep its order and are valid only while its lists live.
inline std::vector<const tracer_spline_list *> listsOf(const tracer_spline_lists &all, rgb colour)
{
    std::vector<const tracer_spline_list *> out;
    for (unsigned i = 0; i < all.length; ++i)
        if (all.data[i].colour.r == colour.r && all.data[i].colour.g == colour.g && all.data[i].colour.b == colour.b)
            out.push_back(&all.data[i]);
    return out;
}

} // namespace tracertest
