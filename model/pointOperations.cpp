#include "model/pointOperations.h"

#include <algorithm>
#include <cmath>
#include <new>

double strokeStartScore(const geometryPoint &current, const geometryPoint &reference, const geometryPoint &p,
                        bool use3D)
{
    const double dx = p.x - current.x, dy = p.y - current.y, dz = use3D ? p.z - current.z : 0.0;
    const double rx = p.x - reference.x, ry = p.y - reference.y, rz = use3D ? p.z - reference.z : 0.0;
    return std::sqrt(dx * dx + dy * dy + dz * dz) + 0.05 * std::sqrt(rx * rx + ry * ry + rz * rz);
}

namespace {

// Stroke starts in a k-d tree with a live count per node, so that used
// starts drop out of the search at once and late searches among few
// scattered starts stay short. The tree only narrows the search: a node is
// skipped when a lower bound of every score inside its box (distance from
// the current position to the box plus 0.05 times the distance from the
// reference to the box) exceeds the best score found, so the result is the
// one a scan of every start would give, ties to the earlier start
// included.
class startTree {
public:
    startTree(const geometryPoint *points, const std::vector<uint32_t> &starts, bool use3D)
        : points_(points), starts_(starts), dims_(use3D ? 3 : 2), alive_(starts.size(), 1), leafOf_(starts.size(), 0)
    {
        order_.resize(starts.size());
        for (uint32_t k = 0; k < order_.size(); ++k)
            order_[k] = k;
        nodes_.reserve(2 * (starts.size() / LEAF_SIZE + 1) + 1);
        build(0, static_cast<uint32_t>(order_.size()), -1);
    }

    bool nearest(const geometryPoint &current, const geometryPoint &reference, uint32_t &best)
    {
        if (nodes_.empty() || nodes_[0].alive == 0)
            return false;
        const double c[3] = {current.x, current.y, current.z};
        const double r[3] = {reference.x, reference.y, reference.z};
        bool found = false;
        double bestScore = 0;
        stack_.clear();
        stack_.push_back(0);
        while (!stack_.empty()) {
            const int id = stack_.back();
            stack_.pop_back();
            const node &n = nodes_[static_cast<size_t>(id)];
            if (n.alive == 0)
                continue;
            if (found) {
                const double bound = boxDistance(n, c) + 0.05 * boxDistance(n, r);
                // A small margin keeps rounding in the bound from cutting a
                // tie short.
                if (bound > bestScore * (1 + 1e-12) + 1e-12)
                    continue;
            }
            if (n.left < 0) {
                for (uint32_t at = n.lo; at < n.hi; ++at) {
                    const uint32_t k = order_[at];
                    if (!alive_[k])
                        continue;
                    const double s = strokeStartScore(current, reference, points_[starts_[k]], dims_ == 3);
                    if (!found || s < bestScore || (s == bestScore && k < best)) {
                        found = true;
                        bestScore = s;
                        best = k;
                    }
                }
                continue;
            }
            // The nearer child is searched first (pushed last).
            const node &a = nodes_[static_cast<size_t>(n.left)];
            const node &b = nodes_[static_cast<size_t>(n.right)];
            const double da = boxDistance(a, c) + 0.05 * boxDistance(a, r);
            const double db = boxDistance(b, c) + 0.05 * boxDistance(b, r);
            if (da <= db) {
                stack_.push_back(n.right);
                stack_.push_back(n.left);
            } else {
                stack_.push_back(n.left);
                stack_.push_back(n.right);
            }
        }
        return found;
    }

    void remove(uint32_t k)
    {
        if (!alive_[k])
            return;
        alive_[k] = 0;
        for (int id = leafOf_[k]; id >= 0; id = nodes_[static_cast<size_t>(id)].parent)
            --nodes_[static_cast<size_t>(id)].alive;
    }

private:
    static constexpr uint32_t LEAF_SIZE = 8;

    struct node {
        double lo3[3], hi3[3];
        uint32_t lo, hi, alive;
        int left, right, parent;
    };

    double coord(uint32_t k, int d) const
    {
        const geometryPoint &p = points_[starts_[k]];
        return d == 0 ? p.x : d == 1 ? p.y : p.z;
    }

    double boxDistance(const node &n, const double *q) const
    {
        double sum = 0;
        for (int d = 0; d < dims_; ++d) {
            double e = 0;
            if (q[d] < n.lo3[d])
                e = n.lo3[d] - q[d];
            else if (q[d] > n.hi3[d])
                e = q[d] - n.hi3[d];
            sum += e * e;
        }
        return std::sqrt(sum);
    }

    int build(uint32_t lo, uint32_t hi, int parent)
    {
        const int id = static_cast<int>(nodes_.size());
        nodes_.push_back(node{});
        node n{};
        n.lo = lo;
        n.hi = hi;
        n.alive = hi - lo;
        n.parent = parent;
        n.left = n.right = -1;
        for (int d = 0; d < 3; ++d) {
            n.lo3[d] = INFINITY;
            n.hi3[d] = -INFINITY;
        }
        for (uint32_t at = lo; at < hi; ++at)
            for (int d = 0; d < dims_; ++d) {
                const double v = coord(order_[at], d);
                n.lo3[d] = std::min(n.lo3[d], v);
                n.hi3[d] = std::max(n.hi3[d], v);
            }
        if (hi - lo <= LEAF_SIZE) {
            for (uint32_t at = lo; at < hi; ++at)
                leafOf_[order_[at]] = id;
            nodes_[static_cast<size_t>(id)] = n;
            return id;
        }
        int axis = 0;
        double widest = -1;
        for (int d = 0; d < dims_; ++d)
            if (n.hi3[d] - n.lo3[d] > widest) {
                widest = n.hi3[d] - n.lo3[d];
                axis = d;
            }
        const uint32_t mid = lo + (hi - lo) / 2;
        std::nth_element(order_.begin() + lo, order_.begin() + mid, order_.begin() + hi,
                         [&](uint32_t a, uint32_t b) { return coord(a, axis) < coord(b, axis); });
        nodes_[static_cast<size_t>(id)] = n;
        const int left = build(lo, mid, id);
        const int right = build(mid, hi, id);
        nodes_[static_cast<size_t>(id)].left = left;
        nodes_[static_cast<size_t>(id)].right = right;
        return id;
    }

    const geometryPoint *points_;
    const std::vector<uint32_t> &starts_;
    int dims_;
    std::vector<uint8_t> alive_;
    std::vector<int> leafOf_;
    std::vector<uint32_t> order_;
    std::vector<node> nodes_;
    std::vector<int> stack_;
};

} // namespace

bool optimiseStrokeOrder(const geometryPoint *points, uint32_t count, bool use3D, std::vector<geometryPoint> &out,
                         const std::function<void()> &pulse)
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
        startTree tree(points, starts, use3D);
        geometryPoint current = corner;
        uint32_t k = 0;
        uint64_t passes = 0;
        while (true) {
            if (++passes % 50 == 0 && pulse)
                pulse();
            if (!tree.nearest(current, corner, k))
                break;
            tree.remove(k);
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
    // Back to front: a removed point hands its end bits to the survivor
    // before it (through any removed points between them), so that a stroke
    // whose end goes still ends there and is not joined to the next one.
    unsigned char pending = 0;
    for (uint32_t i = count; i-- > 0;) {
        if (removed(i)) {
            pending |= points[i].flags & carried;
            continue;
        }
        if (pending) {
            points[i].flags |= pending;
            pending = 0;
        }
    }
    // Only the selected points go: a survivor left alone between jumps
    // stays, as a dot.
    uint32_t w = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (!removed(i))
            points[w++] = points[i];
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

int extrudePoints(geometryPoint *&points, uint32_t &count, double distance, double length, unsigned char axis,
                  unsigned char direction)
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
        geometryPoint *next =
            vado_geom_append(work, grown, work, n, axis == 1 ? off : 0.0, axis == 2 ? off : 0.0, axis == 3 ? off : 0.0);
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
