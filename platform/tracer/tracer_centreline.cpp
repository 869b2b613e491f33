// Centre lines: the colour's pixels are thinned to a one-pixel skeleton
// (Zhang-Suen, driven by a list of border pixels so that large areas cost
// what their pixels cost, not their width times their area), short spurs
// at stroke ends are pruned, the skeleton is followed from end to end,
// end to junction or around a loop, and each path is smoothed and fitted
// with straight lines and cubic curves.

#include "tracer_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace tracerimpl {
namespace {

// The mask has a one-pixel frame of background, so that every pixel of the
// image has eight neighbours to look at.
struct skeletonMask {
    int w, h; // with the frame
    std::vector<unsigned char> m;
    int offs[8]; // N, NE, E, SE, S, SW, W, NW
    skeletonMask(int width, int height) : w(width + 2), h(height + 2), m(size_t(w) * size_t(h), 0)
    {
        const int o[8] = {-w, -w + 1, 1, w + 1, w, w - 1, -1, -w - 1};
        std::copy(o, o + 8, offs);
    }
    unsigned neighbours(size_t p) const
    {
        unsigned bits = 0;
        for (int k = 0; k < 8; ++k)
            bits |= unsigned(m[size_t(long(p) + offs[k])] != 0) << k;
        return bits;
    }
};

int skeletonCount(unsigned bits)
{
    return __builtin_popcount(bits);
}

// 0 -> 1 steps going round the neighbours N, NE, ..., NW, N.
int skeletonTransitions(unsigned bits)
{
    int a = 0;
    for (int k = 0; k < 8; ++k)
        if (!(bits >> k & 1) && (bits >> ((k + 1) & 7) & 1))
            ++a;
    return a;
}

bool skeletonDeletable(unsigned bits, int pass)
{
    const int b = skeletonCount(bits);
    if (b < 2 || b > 6 || skeletonTransitions(bits) != 1)
        return false;
    const bool n = bits & 1, e = bits & 4, s = bits & 16, wst = bits & 64;
    if (pass == 0)
        return !(n && e && s) && !(e && s && wst);
    return !(n && e && wst) && !(n && s && wst);
}

void skeletonThin(skeletonMask &mask)
{
    std::vector<size_t> border, next, doomed;
    std::vector<unsigned char> listed(mask.m.size(), 0);
    for (int y = 1; y < mask.h - 1; ++y)
        for (int x = 1; x < mask.w - 1; ++x) {
            const size_t p = size_t(y) * size_t(mask.w) + size_t(x);
            if (mask.m[p] && mask.neighbours(p) != 0xFF) {
                border.push_back(p);
                listed[p] = 1;
            }
        }
    bool changed = true;
    while (changed) {
        changed = false;
        for (int pass = 0; pass < 2; ++pass) {
            doomed.clear();
            for (size_t p : border)
                if (skeletonDeletable(mask.neighbours(p), pass))
                    doomed.push_back(p);
            // Checked again one by one: the parallel rule alone would wipe
            // out a 2 x 2 block.
            size_t removed = 0;
            for (size_t p : doomed)
                if (skeletonDeletable(mask.neighbours(p), pass)) {
                    mask.m[p] = 0;
                    doomed[removed++] = p;
                }
            doomed.resize(removed);
            if (removed)
                changed = true;
            next.clear();
            for (size_t p : border) {
                listed[p] = 0;
                if (mask.m[p]) {
                    next.push_back(p);
                    listed[p] = 1;
                }
            }
            for (size_t p : doomed)
                for (int k = 0; k < 8; ++k) {
                    const size_t q = size_t(long(p) + mask.offs[k]);
                    if (mask.m[q] && !listed[q]) {
                        listed[q] = 1;
                        next.push_back(q);
                    }
                }
            border.swap(next);
        }
    }
}

// Whether the centre can go without parting its neighbours: they form one
// 8-connected group (ring neighbours touch, and so do two 4-neighbours at
// a right angle), and it is no end.
bool skeletonSimple(unsigned bits)
{
    if (skeletonCount(bits) < 2)
        return false;
    int parent[8];
    for (int k = 0; k < 8; ++k)
        parent[k] = k;
    auto root = [&parent](int k) {
        while (parent[k] != k)
            k = parent[k];
        return k;
    };
    auto join = [&](int a, int b) {
        if ((bits >> a & 1) && (bits >> b & 1))
            parent[root(a)] = root(b);
    };
    for (int k = 0; k < 8; ++k) {
        join(k, (k + 1) & 7);
        if (!(k & 1))
            join(k, (k + 2) & 7);
    }
    int groups = 0;
    for (int k = 0; k < 8; ++k)
        if ((bits >> k & 1) && root(k) == k)
            ++groups;
    return groups == 1;
}

// Staircase corners that thinning leaves go, one at a time.
void skeletonTidy(skeletonMask &mask, std::vector<size_t> &pixels)
{
    size_t kept = 0;
    for (size_t p : pixels) {
        if (!mask.m[p])
            continue;
        // Only steps of a staircase: two 4-neighbours at a right angle,
        // which touch each other without the centre. A tip stays.
        const unsigned bits = mask.neighbours(p);
        const bool n = bits & 1, e = bits & 4, s = bits & 16, w = bits & 64;
        if (((n && e) || (e && s) || (s && w) || (w && n)) && skeletonSimple(bits)) {
            mask.m[p] = 0;
            continue;
        }
        pixels[kept++] = p;
    }
    pixels.resize(kept);
}

// How far the pixel lies inside its shape (chessboard distance to the
// nearest pixel outside), up to limit.
int skeletonDepth(const unsigned char *map, int width, int height, unsigned char index, int x, int y, int limit)
{
    for (int d = 1; d <= limit; ++d) {
        for (int j = -d; j <= d; ++j)
            for (int i = -d; i <= d; ++i) {
                if (std::abs(i) != d && std::abs(j) != d)
                    continue;
                const int xx = x + i, yy = y + j;
                if (xx < 0 || yy < 0 || xx >= width || yy >= height ||
                    map[size_t(yy) * size_t(width) + size_t(xx)] != index)
                    return d;
            }
    }
    return limit;
}

struct skeletonWalker {
    const skeletonMask &mask;
    int height;
    std::vector<unsigned char> visited;
    explicit skeletonWalker(const skeletonMask &m, int imageHeight)
        : mask(m), height(imageHeight), visited(m.m.size(), 0)
    {}
    int degree(size_t p) const { return skeletonCount(mask.neighbours(p)); }
    void centre(size_t p, double &x, double &y) const
    {
        const int px = int(p % size_t(mask.w)) - 1, py = int(p / size_t(mask.w)) - 1;
        x = px + 0.5;
        y = height - py - 0.5;
    }
};

// Smoothing keeps the path's ends (and, for a loop, its closure).
void centreSmooth(std::vector<double> &xs, std::vector<double> &ys, bool closed, int iterations)
{
    const size_t n = xs.size();
    if (n < 3)
        return;
    std::vector<double> nx(n), ny(n);
    for (int it = 0; it < iterations; ++it) {
        nx = xs;
        ny = ys;
        for (size_t i = 1; i + 1 < n; ++i) {
            nx[i] = (xs[i - 1] + 2 * xs[i] + xs[i + 1]) / 4;
            ny[i] = (ys[i - 1] + 2 * ys[i] + ys[i + 1]) / 4;
        }
        if (closed && n > 3) { // first and last are the same point
            nx[0] = nx[n - 1] = (xs[n - 2] + 2 * xs[0] + xs[1]) / 4;
            ny[0] = ny[n - 1] = (ys[n - 2] + 2 * ys[0] + ys[1]) / 4;
        }
        xs.swap(nx);
        ys.swap(ny);
    }
}

double centreSegDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Least-squares cubic through points i..j with fixed ends and end tangents
// (Schneider's method, chord-length parameters). Returns the worst
// distance and where it is.
double centreFitCubic(const std::vector<double> &xs, const std::vector<double> &ys, size_t i, size_t j, int surround,
                      double *ctrl, size_t &worstAt)
{
    const size_t n = j - i + 1;
    std::vector<double> u(n, 0);
    for (size_t k = 1; k < n; ++k)
        u[k] = u[k - 1] + std::hypot(xs[i + k] - xs[i + k - 1], ys[i + k] - ys[i + k - 1]);
    const double total = u[n - 1];
    worstAt = i + n / 2;
    if (!(total > 0))
        return 1e300;
    for (double &v : u)
        v /= total;
    const size_t s = std::min<size_t>(size_t(surround), n - 1);
    double t1x = xs[i + s] - xs[i], t1y = ys[i + s] - ys[i];
    double t2x = xs[j - s] - xs[j], t2y = ys[j - s] - ys[j];
    const double l1 = std::hypot(t1x, t1y), l2 = std::hypot(t2x, t2y);
    if (l1 > 0) {
        t1x /= l1;
        t1y /= l1;
    }
    if (l2 > 0) {
        t2x /= l2;
        t2y /= l2;
    }
    const double p0x = xs[i], p0y = ys[i], p3x = xs[j], p3y = ys[j];
    double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
    for (size_t k = 0; k < n; ++k) {
        const double t = u[k], mt = 1 - t;
        const double b0 = mt * mt * mt, b1 = 3 * t * mt * mt, b2 = 3 * t * t * mt, b3 = t * t * t;
        const double a1x = t1x * b1, a1y = t1y * b1, a2x = t2x * b2, a2y = t2y * b2;
        c00 += a1x * a1x + a1y * a1y;
        c01 += a1x * a2x + a1y * a2y;
        c11 += a2x * a2x + a2y * a2y;
        const double rx = xs[i + k] - (p0x * (b0 + b1) + p3x * (b2 + b3));
        const double ry = ys[i + k] - (p0y * (b0 + b1) + p3y * (b2 + b3));
        x0 += a1x * rx + a1y * ry;
        x1 += a2x * rx + a2y * ry;
    }
    const double det = c00 * c11 - c01 * c01;
    const double chord = std::hypot(p3x - p0x, p3y - p0y);
    double alpha1 = 0, alpha2 = 0;
    if (std::fabs(det) > 1e-12) {
        alpha1 = (x0 * c11 - x1 * c01) / det;
        alpha2 = (c00 * x1 - c01 * x0) / det;
    }
    if (!(alpha1 > 1e-6) || !(alpha2 > 1e-6) || alpha1 > 4 * total || alpha2 > 4 * total)
        alpha1 = alpha2 = chord / 3;
    ctrl[0] = p0x;
    ctrl[1] = p0y;
    ctrl[2] = p0x + t1x * alpha1;
    ctrl[3] = p0y + t1y * alpha1;
    ctrl[4] = p3x + t2x * alpha2;
    ctrl[5] = p3y + t2y * alpha2;
    ctrl[6] = p3x;
    ctrl[7] = p3y;
    double worst = 0;
    for (size_t k = 1; k + 1 < n; ++k) {
        const double t = u[k], mt = 1 - t;
        const double b0 = mt * mt * mt, b1 = 3 * t * mt * mt, b2 = 3 * t * t * mt, b3 = t * t * t;
        const double bx = b0 * ctrl[0] + b1 * ctrl[2] + b2 * ctrl[4] + b3 * ctrl[6];
        const double by = b0 * ctrl[1] + b1 * ctrl[3] + b2 * ctrl[5] + b3 * ctrl[7];
        const double d = std::hypot(xs[i + k] - bx, ys[i + k] - by);
        if (d > worst) {
            worst = d;
            worstAt = i + k;
        }
    }
    return worst;
}

void centreFit(std::vector<double> &xs, std::vector<double> &ys, bool closed, const tracer_options &options,
               std::vector<pathSplines> &out)
{
    centreSmooth(xs, ys, closed, options.filter_iterations);
    std::vector<tracer_spline> splines;
    const size_t last = xs.size() - 1;
    if (last == 0) { // a single pixel: a dot
        splines.push_back(lineSpline(xs[0], ys[0], xs[0], ys[0]));
        out.push_back(pathOf(splines, true));
        return;
    }
    const double lineTol = options.line_threshold, errorTol = options.error_threshold;
    // Ranges still to fit, the leftmost on top, so splines come out in
    // path order.
    std::vector<std::pair<size_t, size_t>> todo{{0, last}};
    while (!todo.empty()) {
        const auto [i, j] = todo.back();
        todo.pop_back();
        double worstLine = 0;
        size_t worstLineAt = i;
        for (size_t k = i + 1; k < j; ++k) {
            const double d = centreSegDistance(xs[k], ys[k], xs[i], ys[i], xs[j], ys[j]);
            if (d > worstLine) {
                worstLine = d;
                worstLineAt = k;
            }
        }
        if (j - i < 2 || worstLine <= lineTol) {
            splines.push_back(lineSpline(xs[i], ys[i], xs[j], ys[j]));
            continue;
        }
        double ctrl[8];
        size_t worstAt = worstLineAt;
        const double err = j - i >= 3 ? centreFitCubic(xs, ys, i, j, options.tangent_surround, ctrl, worstAt) : 1e300;
        if (err <= errorTol) {
            splines.push_back(curveSpline(ctrl));
            continue;
        }
        if (worstAt <= i || worstAt >= j)
            worstAt = worstLineAt;
        todo.push_back({worstAt, j});
        todo.push_back({i, worstAt});
    }
    out.push_back(pathOf(splines, true));
}

// Thinning wears a stroke's free ends back (a diagonal tip looks like a
// corner to it), and stops half a stroke width short of a round end. A
// free end is carried on along the path's last direction to the stroke's
// edge, less the stroke's half width there.
struct centreExtender {
    const unsigned char *map;
    int width, height;
    unsigned char index;
    int surround;
    bool inside(double x, double y) const
    {
        if (!(x >= 0) || !(y >= 0) || x >= width || y >= height)
            return false;
        const int c = int(x), r = height - 1 - int(y);
        return map[size_t(r) * size_t(width) + size_t(c)] == index;
    }
    // Near: on a pixel of the stroke or within 0.75 of one's centre, so
    // that a thin diagonal's staircase does not stop the walk.
    bool near(double x, double y) const
    {
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i) {
                const double cx = std::floor(x) + i + 0.5, cy = std::floor(y) + j + 0.5;
                if (std::hypot(x - cx, y - cy) <= 0.75 && inside(cx, cy))
                    return true;
            }
        return false;
    }
    double reach(double x, double y, double dx, double dy, bool loose) const
    {
        double d = 0;
        while (d < 64 && (loose ? near(x + dx * (d + 0.25), y + dy * (d + 0.25))
                                : inside(x + dx * (d + 0.25), y + dy * (d + 0.25))))
            d += 0.25;
        return d;
    }
    // Extends the path behind its last point.
    void extendBack(std::vector<double> &xs, std::vector<double> &ys) const
    {
        const size_t n = xs.size();
        if (n < 2)
            return;
        const size_t back = std::min<size_t>(size_t(surround) * 4, n - 1);
        double dx = xs[n - 1] - xs[n - 1 - back], dy = ys[n - 1] - ys[n - 1 - back];
        const double l = std::hypot(dx, dy);
        if (!(l > 0))
            return;
        dx /= l;
        dy /= l;
        const double x = xs[n - 1], y = ys[n - 1];
        const double halfWidth = (reach(x, y, -dy, dx, false) + reach(x, y, dy, -dx, false) + 0.5) / 2;
        const double more = reach(x, y, dx, dy, true) - halfWidth;
        if (more >= 0.5) {
            xs.push_back(x + dx * more);
            ys.push_back(y + dy * more);
        }
    }
    void extend(std::vector<double> &xs, std::vector<double> &ys, bool startFree, bool endFree) const
    {
        if (endFree)
            extendBack(xs, ys);
        if (startFree) {
            std::reverse(xs.begin(), xs.end());
            std::reverse(ys.begin(), ys.end());
            extendBack(xs, ys);
            std::reverse(xs.begin(), xs.end());
            std::reverse(ys.begin(), ys.end());
        }
    }
};

} // namespace

void traceCentrelines(const unsigned char *map, int width, int height, int colourIndex, const tracer_options &options,
                      std::vector<pathSplines> &out)
{
    const unsigned char index = static_cast<unsigned char>(colourIndex);
    skeletonMask mask(width, height);
    for (int y = 0; y < height; ++y) {
        const unsigned char *row = map + size_t(y) * size_t(width);
        unsigned char *dst = mask.m.data() + size_t(y + 1) * size_t(mask.w) + 1;
        for (int x = 0; x < width; ++x)
            dst[x] = row[x] == index;
    }
    skeletonThin(mask);
    std::vector<size_t> pixels;
    for (size_t p = 0; p < mask.m.size(); ++p)
        if (mask.m[p])
            pixels.push_back(p);
    skeletonTidy(mask, pixels);

    // Spurs: an end whose branch reaches a junction within the stroke's
    // half width there is a corner of the stroke's end, not a line.
    for (size_t p : pixels) {
        if (!mask.m[p] || skeletonCount(mask.neighbours(p)) != 1)
            continue;
        std::vector<size_t> branch{p};
        size_t prev = p, cur = p;
        bool junction = false;
        for (int steps = 0; steps < 64; ++steps) {
            size_t nextPixel = 0;
            int found = 0;
            for (int k = 0; k < 8; ++k) {
                const size_t q = size_t(long(cur) + mask.offs[k]);
                if (mask.m[q] && q != prev) {
                    nextPixel = q;
                    ++found;
                }
            }
            if (found != 1)
                break;
            if (skeletonCount(mask.neighbours(nextPixel)) >= 3) {
                junction = true;
                cur = nextPixel;
                break;
            }
            prev = cur;
            cur = nextPixel;
            branch.push_back(cur);
        }
        if (!junction)
            continue;
        const int jx = int(cur % size_t(mask.w)) - 1, jy = int(cur / size_t(mask.w)) - 1;
        const int depth = skeletonDepth(map, width, height, index, jx, jy, 64);
        if (int(branch.size()) <= depth)
            for (size_t q : branch)
                mask.m[q] = 0;
    }
    skeletonTidy(mask, pixels);

    skeletonWalker walker(mask, height);
    const centreExtender extender{map, width, height, index, options.tangent_surround};
    std::vector<double> xs, ys;
    auto addPixel = [&](size_t p) {
        double x, y;
        walker.centre(p, x, y);
        xs.push_back(x);
        ys.push_back(y);
    };
    // From ends and junctions along every branch not yet walked.
    for (size_t node : pixels) {
        const int deg = walker.degree(node);
        if (deg == 2)
            continue;
        if (deg == 0) {
            xs.clear();
            ys.clear();
            addPixel(node);
            centreFit(xs, ys, false, options, out);
            continue;
        }
        for (int k = 0; k < 8; ++k) {
            const size_t q = size_t(long(node) + mask.offs[k]);
            if (!mask.m[q])
                continue;
            if (walker.degree(q) != 2) {
                if (node < q) { // two nodes side by side: once
                    xs.clear();
                    ys.clear();
                    addPixel(node);
                    addPixel(q);
                    extender.extend(xs, ys, deg == 1, walker.degree(q) == 1);
                    centreFit(xs, ys, false, options, out);
                }
                continue;
            }
            if (walker.visited[q])
                continue;
            xs.clear();
            ys.clear();
            addPixel(node);
            bool endFree = false;
            size_t prev = node, cur = q;
            for (;;) {
                walker.visited[cur] = 1;
                addPixel(cur);
                size_t nextPixel = 0;
                bool found = false;
                for (int kk = 0; kk < 8 && !found; ++kk) {
                    const size_t r = size_t(long(cur) + mask.offs[kk]);
                    if (mask.m[r] && r != prev && r != node && walker.degree(r) != 2) {
                        nextPixel = r;
                        found = true;
                    }
                }
                for (int kk = 0; kk < 8 && !found; ++kk) {
                    const size_t r = size_t(long(cur) + mask.offs[kk]);
                    if (mask.m[r] && r != prev && !walker.visited[r] && walker.degree(r) == 2) {
                        nextPixel = r;
                        found = true;
                    }
                }
                if (!found) {
                    // Back at the start node (a loop through one node) or
                    // a dead end.
                    for (int kk = 0; kk < 8; ++kk)
                        if (size_t(long(cur) + mask.offs[kk]) == node && prev != node)
                            addPixel(node);
                    break;
                }
                if (walker.degree(nextPixel) != 2) {
                    addPixel(nextPixel);
                    endFree = walker.degree(nextPixel) == 1;
                    break;
                }
                prev = cur;
                cur = nextPixel;
            }
            extender.extend(xs, ys, deg == 1, endFree);
            centreFit(xs, ys, false, options, out);
        }
    }
    // Closed loops without ends or junctions.
    for (size_t start : pixels) {
        if (walker.visited[start] || walker.degree(start) != 2)
            continue;
        xs.clear();
        ys.clear();
        size_t prev = start, cur = start;
        for (;;) {
            walker.visited[cur] = 1;
            addPixel(cur);
            size_t nextPixel = 0;
            bool found = false;
            for (int k = 0; k < 8 && !found; ++k) {
                const size_t r = size_t(long(cur) + mask.offs[k]);
                if (mask.m[r] && r != prev && !walker.visited[r]) {
                    nextPixel = r;
                    found = true;
                }
            }
            if (!found)
                break;
            prev = cur;
            cur = nextPixel;
        }
        addPixel(start);
        centreFit(xs, ys, true, options, out);
    }
}

} // namespace tracerimpl
