#include "model/meshSlicer.h"

#include "model/resultCodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace {

constexpr double START_MARGIN = 1e-7; // the first plane lies this far inside the mesh
constexpr double RESOLUTION_STEPS = 10000.0; // steps of 0.0001 mm

struct planes {
    double z0;
    double step;
    bool fromTop;
    double at(int64_t k) const
    {
        const double d = static_cast<double>(k) * step;
        return fromTop ? z0 - d : z0 + d;
    }
};

bool finitePoint(const geometryPoint &p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Rounded to the coordinate resolution, so that two points closer than it
// count as one.
int64_t resolutionStep(double v)
{
    return static_cast<int64_t>(std::llround(v * RESOLUTION_STEPS));
}

bool samePlace(const geometryPoint &a, const geometryPoint &b)
{
    return resolutionStep(a.x) == resolutionStep(b.x) && resolutionStep(a.y) == resolutionStep(b.y);
}

// Where the edge a-b crosses plane z; the caller knows that exactly one end
// lies below (z < plane). Computed from the lower end, and a vertex on the
// plane is taken as it is.
geometryPoint crossing(const geometryPoint &a, const geometryPoint &b, double z)
{
    const geometryPoint &lo = a.z < b.z ? a : b;
    const geometryPoint &hi = a.z < b.z ? b : a;
    geometryPoint p{};
    if (hi.z == z) {
        p.x = hi.x;
        p.y = hi.y;
    } else {
        const double t = (z - lo.z) / (hi.z - lo.z);
        p.x = lo.x + t * (hi.x - lo.x);
        p.y = lo.y + t * (hi.y - lo.y);
    }
    p.z = z;
    p.flags = 0;
    return p;
}

int64_t clampIndex(double v, int64_t lo, int64_t hi)
{
    if (!(v > static_cast<double>(lo)))
        return lo;
    if (!(v < static_cast<double>(hi)))
        return hi;
    return static_cast<int64_t>(v);
}

bool computePlanes(const geometryPoint *mesh, uint32_t count, const meshSliceSettings &settings, planes &out,
                   int64_t &layerCount, double &zmin, double &zmax, int64_t *estimated = nullptr)
{
    if (!mesh || count == 0 || !(settings.distance > 0) || !std::isfinite(settings.distance) ||
        !(settings.offset >= 0) || !std::isfinite(settings.offset))
        return false;
    zmin = std::numeric_limits<double>::infinity();
    zmax = -zmin;
    for (uint32_t i = 0; i < count; ++i) {
        if (!finitePoint(mesh[i]))
            return false;
        zmin = std::min(zmin, mesh[i].z);
        zmax = std::max(zmax, mesh[i].z);
    }
    out.step = settings.distance;
    out.fromTop = settings.fromTop;
    out.z0 = settings.fromTop ? zmax - START_MARGIN - settings.offset : zmin + settings.offset + START_MARGIN;
    const double span = settings.fromTop ? out.z0 - zmin : zmax - out.z0;
    if (!(span >= 0))
        return false;
    const double estimate = std::floor(span / out.step);
    if (!(estimate <= static_cast<double>(settings.maxLayers)))
        return false;
    auto inside = [&](int64_t k) {
        const double z = out.at(k);
        return settings.fromTop ? z >= zmin : z <= zmax;
    };
    int64_t n = static_cast<int64_t>(estimate) + 1;
    while (n > 0 && !inside(n - 1))
        --n;
    while (inside(n) && n <= static_cast<int64_t>(settings.maxLayers))
        ++n;
    if (n == 0 || n > static_cast<int64_t>(settings.maxLayers))
        return false;
    layerCount = n;
    if (estimated)
        *estimated = static_cast<int64_t>(estimate);
    return true;
}

// One segment of a layer: its two ends in the plane.
struct segment {
    double x0, y0, x1, y1;
};

// Pairs the crossings of one facet into segments and appends them to the
// layer's list. Two crossings make one segment; a facet that is not convex
// (or not a triangle) may give more, paired along the cut line; an odd last
// one (a run that is not closed) is left out.
void addSegments(std::vector<geometryPoint> &found, std::vector<segment> &segments)
{
    if (found.size() % 2)
        found.pop_back();
    if (found.size() > 2) {
        double minX = found[0].x, maxX = minX, minY = found[0].y, maxY = minY;
        for (const geometryPoint &p : found) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        const bool alongX = maxX - minX >= maxY - minY;
        std::sort(found.begin(), found.end(), [alongX](const geometryPoint &a, const geometryPoint &b) {
            return alongX ? (a.x < b.x || (a.x == b.x && a.y < b.y)) : (a.y < b.y || (a.y == b.y && a.x < b.x));
        });
    }
    for (size_t i = 0; i + 1 < found.size(); i += 2) {
        if (samePlace(found[i], found[i + 1]))
            continue;
        segments.push_back({found[i].x, found[i].y, found[i + 1].x, found[i + 1].y});
    }
}

// Joins the segments of one plane into polylines.
bool buildOutline(const std::vector<segment> &segments, bool real3D, meshSliceLayer &layer)
{
    if (segments.empty())
        return true;
    if (segments.size() > static_cast<size_t>(std::numeric_limits<int>::max() / 4))
        return false;
    int count = static_cast<int>(2 * segments.size());
    geometryPoint *points = vado_geom_realloc(nullptr, count);
    if (!points)
        return false;
    const double z = real3D ? layer.z : 0.0;
    geometryPoint *out = points;
    for (const segment &s : segments) {
        out[0].x = s.x0;
        out[0].y = s.y0;
        out[0].z = z;
        out[0].flags = 0;
        out[1].x = s.x1;
        out[1].y = s.y1;
        out[1].z = z;
        out[1].flags = VADO_PT_JUMP;
        out += 2;
    }
    int joinedCount = 0;
    if (geometryPoint *joined = vado_geom_merge_lines(&joinedCount, points, count)) {
        vado_geom_release(points);
        points = joined;
        count = joinedCount;
    }
    points = vado_geom_reduce_by_angle(points, &count, 0.001);
    layer.points = points;
    layer.count = count;
    return true;
}

} // namespace

int64_t meshSliceLayerCount(const geometryPoint *mesh, uint32_t count, const meshSliceSettings &settings, double *zmin,
                            double *zmax, int64_t *estimate)
{
    planes p{};
    int64_t n = 0;
    double lo = 0, hi = 0;
    if (!computePlanes(mesh, count, settings, p, n, lo, hi, estimate))
        return -1;
    if (zmin)
        *zmin = lo;
    if (zmax)
        *zmax = hi;
    return n;
}

void releaseMeshSliceLayers(std::vector<meshSliceLayer> &layers)
{
    for (meshSliceLayer &layer : layers)
        if (layer.points)
            vado_geom_release(layer.points);
    layers.clear();
}

int sliceMeshLayers(const geometryPoint *mesh, uint32_t count, const meshSliceSettings &settings,
                    std::vector<meshSliceLayer> &layers)
{
    releaseMeshSliceLayers(layers);
    planes p{};
    int64_t n = 0;
    double zmin = 0, zmax = 0;
    if (!computePlanes(mesh, count, settings, p, n, zmin, zmax))
        return RESULT_NOT_FOUND;
    try {
        // Calls cut(start, end, k, z) for every run start..end (its edges are
        // its consecutive pairs) and every plane k at height z that it
        // crosses: lo < z <= hi. The index range is widened by one on each
        // side and every candidate is tested with the exact plane height.
        auto forEachCut = [&](auto cut) {
            uint32_t start = 0;
            while (start < count) {
                uint32_t end = start;
                while (end + 1 < count && !(mesh[end].flags & VADO_PT_JUMP))
                    ++end;
                if (end > start) {
                    double lo = mesh[start].z, hi = lo;
                    for (uint32_t i = start + 1; i <= end; ++i) {
                        lo = std::min(lo, mesh[i].z);
                        hi = std::max(hi, mesh[i].z);
                    }
                    double first, last;
                    if (p.fromTop) {
                        first = std::floor((p.z0 - hi) / p.step) - 1;
                        last = std::ceil((p.z0 - lo) / p.step) + 1;
                    } else {
                        first = std::floor((lo - p.z0) / p.step) - 1;
                        last = std::ceil((hi - p.z0) / p.step) + 1;
                    }
                    const int64_t k0 = clampIndex(first, 0, n - 1);
                    const int64_t k1 = clampIndex(last, 0, n - 1);
                    for (int64_t k = k0; k <= k1; ++k) {
                        const double z = p.at(k);
                        if (lo < z && z <= hi)
                            cut(start, end, k, z);
                    }
                }
                start = end + 1;
            }
        };
        // A first pass counts the facets per plane, so that every plane's
        // list is allocated once.
        std::vector<uint32_t> cuts(static_cast<size_t>(n), 0);
        forEachCut([&](uint32_t, uint32_t, int64_t k, double) { ++cuts[static_cast<size_t>(k)]; });
        std::vector<std::vector<segment>> buckets(static_cast<size_t>(n));
        for (size_t k = 0; k < buckets.size(); ++k)
            buckets[k].reserve(cuts[k]);
        std::vector<uint32_t>().swap(cuts);
        std::vector<geometryPoint> found;
        forEachCut([&](uint32_t start, uint32_t end, int64_t k, double z) {
            found.clear();
            for (uint32_t i = start; i < end; ++i) {
                const bool aboveA = mesh[i].z >= z;
                const bool aboveB = mesh[i + 1].z >= z;
                if (aboveA != aboveB)
                    found.push_back(crossing(mesh[i], mesh[i + 1], z));
            }
            addSegments(found, buckets[static_cast<size_t>(k)]);
        });
        layers.resize(static_cast<size_t>(n));
        for (int64_t k = 0; k < n; ++k) {
            meshSliceLayer &layer = layers[static_cast<size_t>(k)];
            layer.z = p.at(k);
            std::vector<segment> &segments = buckets[static_cast<size_t>(k)];
            if (!buildOutline(segments, settings.real3D, layer)) {
                releaseMeshSliceLayers(layers);
                return RESULT_NO_MEMORY;
            }
            std::vector<segment>().swap(segments);
        }
    } catch (const std::bad_alloc &) {
        releaseMeshSliceLayers(layers);
        return RESULT_NO_MEMORY;
    } catch (const std::length_error &) {
        releaseMeshSliceLayers(layers);
        return RESULT_NO_MEMORY;
    }
    return RESULT_OK;
}
