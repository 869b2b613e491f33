#include "model/pointOperations.h"

#include <algorithm>
#include <cmath>
#include <new>

double strokeStartScore(const geometryPoint &current, const geometryPoint &reference,
                        const geometryPoint &p, bool use3D)
{
    const double dx = p.x - current.x, dy = p.y - current.y, dz = use3D ? p.z - current.z : 0.0;
    const double rx = p.x - reference.x, ry = p.y - reference.y, rz = use3D ? p.z - reference.z : 0.0;
    return std::sqrt(dx * dx + dy * dy + dz * dz) + 0.05 * std::sqrt(rx * rx + ry * ry + rz * rz);
}

namespace {

// Stroke starts bucketed in a square grid over x and y. The grid only
// narrows the search: a cell ring r steps away from the current cell holds
// no start closer than (r - 1) cell sizes, and the score is at least that
// distance (z and the reference term only add), so once that bound passes
// the best score found no farther ring can win or tie.
class startGrid {
public:
    startGrid(const geometryPoint *points, const std::vector<uint32_t> &starts)
        : points_(points)
    {
        double minX = points[starts[0]].x, maxX = minX, minY = points[starts[0]].y, maxY = minY;
        for (uint32_t s : starts) {
            minX = std::min(minX, points[s].x);
            maxX = std::max(maxX, points[s].x);
            minY = std::min(minY, points[s].y);
            maxY = std::max(maxY, points[s].y);
        }
        const double w = maxX - minX, h = maxY - minY;
        const double side = std::sqrt(static_cast<double>(starts.size()));
        const double extent = std::max(w, h);
        cell_ = extent > 0 ? extent / std::max(1.0, side) : 1.0;
        if (!(cell_ > 0) || !std::isfinite(cell_))
            cell_ = 1.0;
        minX_ = minX;
        minY_ = minY;
        nx_ = std::clamp(static_cast<long>(w / cell_) + 1, 1L, 4096L);
        ny_ = std::clamp(static_cast<long>(h / cell_) + 1, 1L, 4096L);
        cells_.resize(static_cast<size_t>(nx_ * ny_));
        slot_.resize(starts.size());
        cellOf_.resize(starts.size());
        for (size_t k = 0; k < starts.size(); ++k) {
            const size_t c = cellIndex(points[starts[k]]);
            cellOf_[k] = static_cast<uint32_t>(c);
            slot_[k] = static_cast<uint32_t>(cells_[c].size());
            cells_[c].push_back(static_cast<uint32_t>(k));
        }
        starts_ = &starts;
    }

    // The start (index into starts) of lowest score, earlier start on a
    // tie; false when none is left.
    bool nearest(const geometryPoint &current, const geometryPoint &reference, bool use3D, uint32_t &best)
    {
        const long cx = cellX(current.x), cy = cellY(current.y);
        double bestScore = 0;
        bool found = false;
        const long maxRing = std::max(nx_, ny_) + std::max(std::labs(cx), std::labs(cy)) + 1;
        for (long r = 0; r <= maxRing; ++r) {
            if (found && r >= 1) {
                // Distances from the current position (possibly off-grid) to a
                // cell r rings away are at least (r - 1) cells; a tiny margin
                // keeps rounding from cutting a tie short.
                const double bound = static_cast<double>(r - 1) * cell_;
                if (bound > bestScore * (1 + 1e-12) + 1e-12)
                    break;
            }
            const long x0 = cx - r, x1 = cx + r, y0 = cy - r, y1 = cy + r;
            if (x1 < 0 && y1 < 0 && x0 >= nx_ && y0 >= ny_)
                continue;
            for (long y = std::max(y0, 0L); y <= std::min(y1, ny_ - 1); ++y) {
                const bool edgeRow = (y == y0 || y == y1);
                if (edgeRow) {
                    for (long x = std::max(x0, 0L); x <= std::min(x1, nx_ - 1); ++x)
                        scanCell(x, y, current, reference, use3D, found, bestScore, best);
                } else {
                    if (x0 >= 0 && x0 < nx_)
                        scanCell(x0, y, current, reference, use3D, found, bestScore, best);
                    if (x1 != x0 && x1 >= 0 && x1 < nx_)
                        scanCell(x1, y, current, reference, use3D, found, bestScore, best);
                }
            }
        }
        return found;
    }

    void remove(uint32_t k)
    {
        std::vector<uint32_t> &cell = cells_[cellOf_[k]];
        const uint32_t at = slot_[k];
        const uint32_t moved = cell.back();
        cell[at] = moved;
        slot_[moved] = at;
        cell.pop_back();
    }

private:
    long cellX(double x) const
    {
        const double c = std::floor((x - minX_) / cell_);
        return static_cast<long>(std::clamp(c, -1e9, 1e9));
    }
    long cellY(double y) const
    {
        const double c = std::floor((y - minY_) / cell_);
        return static_cast<long>(std::clamp(c, -1e9, 1e9));
    }
    size_t cellIndex(const geometryPoint &p) const
    {
        const long x = std::clamp(cellX(p.x), 0L, nx_ - 1), y = std::clamp(cellY(p.y), 0L, ny_ - 1);
        return static_cast<size_t>(y * nx_ + x);
    }
    void scanCell(long x, long y, const geometryPoint &current, const geometryPoint &reference, bool use3D,
                  bool &found, double &bestScore, uint32_t &best) const
    {
        for (uint32_t k : cells_[static_cast<size_t>(y * nx_ + x)]) {
            const double s = strokeStartScore(current, reference, points_[(*starts_)[k]], use3D);
            if (!found || s < bestScore || (s == bestScore && k < best)) {
                found = true;
                bestScore = s;
                best = k;
            }
        }
    }

    const geometryPoint *points_;
    const std::vector<uint32_t> *starts_ = nullptr;
    double cell_ = 1, minX_ = 0, minY_ = 0;
    long nx_ = 1, ny_ = 1;
    std::vector<std::vector<uint32_t>> cells_;
    std::vector<uint32_t> slot_, cellOf_;
};

}  // namespace

bool optimiseStrokeOrder(const geometryPoint *points, uint32_t count, bool use3D, std::vector<geometryPoint> &out)
{
    try {
        std::vector<geometryPoint> result;
        result.reserve(count);
        if (count == 0) {
            out.swap(result);
            return true;
        }
        std::vector<uint32_t> starts;
        geometryPoint corner = points[0];
        for (uint32_t i = 0; i < count; ++i) {
            if (i == 0 || (points[i - 1].flags & VADO_PT_JUMP))
                starts.push_back(i);
            corner.x = std::min(corner.x, points[i].x);
            corner.y = std::max(corner.y, points[i].y);
            corner.z = std::max(corner.z, points[i].z);
        }
        startGrid grid(points, starts);
        geometryPoint current = corner;
        uint32_t k = 0;
        while (grid.nearest(current, corner, use3D, k)) {
            grid.remove(k);
            for (uint32_t i = starts[k]; i < count; ++i) {
                result.push_back(points[i]);
                if (points[i].flags & VADO_PT_JUMP) {
                    current = points[i];
                    break;
                }
            }
        }
        out.swap(result);
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

uint32_t deleteSelectedPoints(geometryPoint *points, uint32_t count, const std::vector<bool> &remove)
{
    const unsigned char carried = VADO_PT_JUMP | VADO_PT_CONTOUR_END;
    auto removed = [&](uint32_t i) { return i < remove.size() && remove[i]; };
    std::vector<bool> drop(count, false);
    std::vector<bool> hadLines(count, false);  // per point: its stroke had more than one point
    for (uint32_t i = 0, s = 0; i < count; ++i) {
        if (i + 1 == count || (points[i].flags & VADO_PT_JUMP)) {
            for (uint32_t j = s; j <= i; ++j)
                hadLines[j] = i > s;
            s = i + 1;
        }
    }
    for (uint32_t i = 0; i < count; ++i)
        drop[i] = removed(i);
    // Back to front: a removed point hands its end bits to the survivor
    // before it (through any removed points between them).
    unsigned char pending = 0;
    for (uint32_t i = count; i-- > 0;) {
        if (drop[i]) {
            // The bits travel down to the nearest survivor; a survivor that
            // already ends a stroke keeps its own bits and takes the contour
            // end only.
            pending |= points[i].flags & carried;
            continue;
        }
        if (pending) {
            points[i].flags |= pending;
            pending = 0;
        }
    }
    uint32_t w = 0;
    uint32_t strokeBegin = 0;  // in output indices
    bool strokeHadLines = false;
    for (uint32_t i = 0; i < count; ++i) {
        if (drop[i])
            continue;
        if (w == strokeBegin)
            strokeHadLines = hadLines[i];
        points[w++] = points[i];
        if ((points[w - 1].flags & VADO_PT_JUMP) || i + 1 == count) {
            if (w - strokeBegin == 1 && strokeHadLines) {
                // A lone survivor of deleted lines: drop it, keeping a
                // contour-set end for the point before.
                const unsigned char bits = points[w - 1].flags & VADO_PT_CONTOUR_END;
                --w;
                if (w > 0)
                    points[w - 1].flags |= bits;
            }
            strokeBegin = w;
        }
    }
    return w;
}

long extrudeCopyCount(double distance, double length, long maxCopies)
{
    if (!(distance > 0) || !std::isfinite(distance) || std::isnan(length))
        return -1;
    if (length <= 0)
        return 0;
    const double ratio = length / distance;
    if (!(ratio <= static_cast<double>(maxCopies) + 1))
        return -1;
    // A ratio within rounding of a whole number is that number: 10 / 1 and
    // 1 / 0.1 both give 10 copies.
    double n = std::ceil(ratio - 1e-9 * std::max(1.0, ratio));
    if (n < 1)
        n = 1;
    if (n > static_cast<double>(maxCopies))
        return -1;
    return static_cast<long>(n);
}

int extrudePoints(geometryPoint *&points, uint32_t &count, double distance, double length,
                  unsigned char axis, unsigned char direction)
{
    if (count == 0 || !points)
        return 0;
    points[count - 1].flags |= VADO_PT_CONTOUR_END;
    if (length <= 0)
        return 0;
    if (axis < 1 || axis > 3)
        return 0x1FFF;
    const long copies = extrudeCopyCount(distance, length, EXTRUDE_MAX_COPIES);
    if (copies < 0)
        return 0x1FFF;
    const uint64_t total = static_cast<uint64_t>(count) * static_cast<uint64_t>(copies + 1);
    if (total > (1u << 27))
        return 0x1002;
    const double step = direction == 1 ? distance : -distance;
    const int n = static_cast<int>(count);
    int grown = n;
    geometryPoint *work = points;
    for (long k = 1; k <= copies; ++k) {
        const double off = step * static_cast<double>(k);
        // Appending from the array's own first n points is allowed, so no
        // working copy is needed.
        geometryPoint *next = vado_geom_append(work, grown, work, n, axis == 1 ? off : 0.0, axis == 2 ? off : 0.0,
                                               axis == 3 ? off : 0.0);
        if (!next) {
            // Keep the outline: the element never ends without points.
            geometryPoint *shrunk = vado_geom_realloc(work, n);
            points = shrunk ? shrunk : work;
            count = static_cast<uint32_t>(n);
            return 0x1002;
        }
        work = next;
        grown += n;
    }
    points = work;
    count = static_cast<uint32_t>(grown);
    return 0;
}
