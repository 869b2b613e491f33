// Stroke operations on point arrays: reduction, removal of marked vertices,
// joining of strokes and clipping to a box.
#include "vado_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

using namespace vado;

namespace {

constexpr unsigned char kStrokeEnd = VADO_PT_JUMP | VADO_PT_CONTOUR_END;
constexpr unsigned char kHatch = VADO_PT_HATCH_START | VADO_PT_HATCH_END;
constexpr double kStrokeRadToDeg = 57.295779513082320876798;

double distance(const geometryPoint &a, const geometryPoint &b)
{
    double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Both reductions walk the strokes once and compact in place. A stroke ends at
// a jump or at the end of a contour set; its first and last point, and every
// point that carries a hatch mark, always stay.
template <typename KeepInner>
geometryPoint *reduceStrokes(geometryPoint *arr, int *count, KeepInner keepInner)
{
    const int n = *count;
    int w = 0;
    bool strokeStart = true;
    for (int r = 0; r < n; ++r) {
        const geometryPoint p = arr[r];
        const bool strokeEnd = (p.flags & kStrokeEnd) != 0 || r == n - 1;
        if (strokeStart || strokeEnd || (p.flags & kHatch) || keepInner(arr[w - 1], p, arr[r + 1]))
            arr[w++] = p;
        strokeStart = strokeEnd;
    }
    *count = w;
    noteCount(arr, kPointMagic, w);
    return arr;
}

} // namespace

extern "C" geometryPoint *vado_geom_reduce(geometryPoint *arr, int *count, double minLength)
{
    if (!arr || !count || *count <= 2 || !(minLength > 0))
        return arr;
    return reduceStrokes(arr, count, [minLength](const geometryPoint &kept, const geometryPoint &p,
                                                 const geometryPoint &) {
        return distance(kept, p) >= minLength;
    });
}

extern "C" geometryPoint *vado_geom_reduce_by_angle(geometryPoint *arr, int *count, double minAngle)
{
    if (!arr || !count || *count <= 2 || !(minAngle > 0))
        return arr;
    return reduceStrokes(arr, count, [minAngle](const geometryPoint &kept, const geometryPoint &p,
                                                const geometryPoint &next) {
        // Direction change at p between the line from the last kept point and
        // the line to the next point; a point on top of either neighbour has no
        // direction of its own and goes.
        double ux = p.x - kept.x, uy = p.y - kept.y, uz = p.z - kept.z;
        double vx = next.x - p.x, vy = next.y - p.y, vz = next.z - p.z;
        if ((ux == 0 && uy == 0 && uz == 0) || (vx == 0 && vy == 0 && vz == 0))
            return false;
        double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
        double cross = std::sqrt(cx * cx + cy * cy + cz * cz);
        double dot = ux * vx + uy * vy + uz * vz;
        double angle = std::atan2(cross, dot) * kStrokeRadToDeg;
        return !(angle < minAngle);
    });
}

extern "C" geometryPoint *vado_line_rem_unused_vertices(geometryPoint *arr, int *count)
{
    if (!arr || !count || *count <= 0)
        return arr;
    const int n = *count;
    int w = 0;
    for (int r = 0; r < n; ++r)
        if (!(arr[r].flags & VADO_PT_UNUSED))
            arr[w++] = arr[r];
    *count = w;
    noteCount(arr, kPointMagic, w);
    return arr;
}

/* ---- merge_lines ----------------------------------------------------------- */

namespace {

constexpr double kJoinTolerance = 1e-4;
// Cells of 8 tolerances, centred on whole multiples, so that the tolerance box
// of a point mostly lies in one cell (always for coordinates like 0 or 1.5)
// and never spans more than two per axis.
constexpr double kCell = 8 * kJoinTolerance;
constexpr double kMaxJoinCoord = 1e12; // beyond this an end point is never joined

struct Stroke {
    int first, last; // point indices, inclusive
    int set;         // contour set
    bool joinable;
};

struct CellKey {
    int64_t x, y, z;
    int32_t set;
};

int64_t cellOf(double c)
{
    return int64_t(std::floor(c / kCell + 0.5));
}

// End points hashed by cell. Each cell keeps a doubly linked list of its end
// points in increasing id order (end point id = 2 * stroke + 0 start / 1 end).
// A slot holds only a 64-bit fingerprint of its cell: two cells that share
// one merely share a list, since every candidate is checked against the
// tolerance and its contour set anyway.
class EndIndex {
public:
    explicit EndIndex(size_t endCount)
        : next_(endCount, -1), prev_(endCount, -1), slotOf_(endCount, -1)
    {
        size_t cap = 16;
        while (cap < endCount + endCount / 2 + 16)
            cap *= 2;
        slots_.assign(cap, Slot{});
        mask_ = cap - 1;
    }

    // Ids must come in decreasing order so that every list ends up ascending.
    void insertFront(int id, const CellKey &k)
    {
        const size_t s = slotFor(k);
        Slot &slot = slots_[s];
        slotOf_[size_t(id)] = int(s);
        next_[size_t(id)] = slot.head;
        prev_[size_t(id)] = -1;
        if (slot.head >= 0)
            prev_[size_t(slot.head)] = id;
        slot.head = id;
    }

    void remove(int id)
    {
        const int s = slotOf_[size_t(id)];
        if (s < 0)
            return;
        const int p = prev_[size_t(id)], n = next_[size_t(id)];
        if (p >= 0)
            next_[size_t(p)] = n;
        else
            slots_[size_t(s)].head = n;
        if (n >= 0)
            prev_[size_t(n)] = p;
        slotOf_[size_t(id)] = -1;
    }

    // Smallest live end point id within the tolerance of q in the given set, or -1.
    template <typename PointOf, typename SetOf>
    int find(const geometryPoint &q, int32_t set, PointOf pointOf, SetOf setOf) const
    {
        const double c[3] = {q.x, q.y, q.z};
        int64_t lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            lo[a] = cellOf(c[a] - kJoinTolerance);
            hi[a] = cellOf(c[a] + kJoinTolerance);
        }
        int best = -1;
        for (int64_t x = lo[0]; x <= hi[0]; ++x)
            for (int64_t y = lo[1]; y <= hi[1]; ++y)
                for (int64_t z = lo[2]; z <= hi[2]; ++z) {
                    const int s = lookup(CellKey{x, y, z, set});
                    if (s < 0)
                        continue;
                    for (int id = slots_[size_t(s)].head; id >= 0 && (best < 0 || id < best); id = next_[size_t(id)]) {
                        const geometryPoint &p = pointOf(id);
                        if (std::fabs(p.x - q.x) <= kJoinTolerance && std::fabs(p.y - q.y) <= kJoinTolerance &&
                            std::fabs(p.z - q.z) <= kJoinTolerance && setOf(id) == set) {
                            best = id;
                            break;
                        }
                    }
                }
        return best;
    }

    static CellKey keyOf(const geometryPoint &p, int32_t set)
    {
        return CellKey{cellOf(p.x), cellOf(p.y), cellOf(p.z), set};
    }

private:
    struct Slot { // 16 bytes; fingerprint 0 marks an empty slot
        uint64_t fingerprint = 0;
        int32_t head = -1;
        int32_t unused = 0;
    };

    static uint64_t fingerprintOf(const CellKey &k)
    {
        uint64_t h = uint64_t(k.x) * 0x9E3779B97F4A7C15ull;
        h = (h ^ (h >> 31)) + uint64_t(k.y) * 0xC2B2AE3D27D4EB4Full;
        h = (h ^ (h >> 29)) + uint64_t(k.z) * 0x165667B19E3779F9ull;
        h = (h ^ (h >> 32)) + uint64_t(uint32_t(k.set)) * 0x27D4EB2F165667C5ull;
        h ^= h >> 29;
        return h | 1;
    }

    int lookup(const CellKey &k) const
    {
        const uint64_t f = fingerprintOf(k);
        for (size_t s = size_t(f >> 7) & mask_; slots_[s].fingerprint != 0; s = (s + 1) & mask_)
            if (slots_[s].fingerprint == f)
                return int(s);
        return -1;
    }

    size_t slotFor(const CellKey &k)
    {
        const uint64_t f = fingerprintOf(k);
        size_t s = size_t(f >> 7) & mask_;
        while (slots_[s].fingerprint != 0 && slots_[s].fingerprint != f)
            s = (s + 1) & mask_;
        slots_[s].fingerprint = f;
        return s;
    }

    std::vector<int> next_, prev_, slotOf_;
    std::vector<Slot> slots_;
    size_t mask_ = 0;
};

struct ChainItem {
    int stroke;
    bool reversed;
};

bool hashable(const geometryPoint &p)
{
    return std::fabs(p.x) <= kMaxJoinCoord && std::fabs(p.y) <= kMaxJoinCoord && std::fabs(p.z) <= kMaxJoinCoord;
}

unsigned char innerFlags(unsigned char f, bool reversed)
{
    f &= static_cast<unsigned char>(~kStrokeEnd);
    if (reversed && (f & kHatch) && (f & kHatch) != kHatch)
        f ^= kHatch; // a reversed hatch line starts where it ended
    return f;
}

geometryPoint *mergeLines(int *outCount, const geometryPoint *arr, int n)
{
    // 1. Strokes and contour sets.
    std::vector<Stroke> strokes;
    std::vector<int> setEnd; // per set: index of its last point
    {
        size_t ends = 1;
        for (int i = 0; i < n; ++i)
            ends += (arr[i].flags & kStrokeEnd) ? 1 : 0;
        strokes.reserve(ends);
        int first = 0, set = 0;
        for (int i = 0; i < n; ++i) {
            const unsigned char f = arr[i].flags;
            if ((f & kStrokeEnd) || i == n - 1) {
                Stroke s{first, i, set, false};
                s.joinable = s.last > s.first && hashable(arr[s.first]) && hashable(arr[s.last]);
                strokes.push_back(s);
                first = i + 1;
                if ((f & VADO_PT_CONTOUR_END) || i == n - 1) {
                    setEnd.push_back(i);
                    ++set;
                }
            }
        }
    }
    const int strokeCount = int(strokes.size());

    // 2. Index the end points of every joinable stroke.
    EndIndex index(size_t(strokeCount) * 2);
    auto pointOf = [&](int id) -> const geometryPoint & {
        const Stroke &s = strokes[size_t(id / 2)];
        return arr[(id & 1) ? s.last : s.first];
    };
    auto setOf = [&](int id) { return strokes[size_t(id / 2)].set; };
    for (int s = strokeCount - 1; s >= 0; --s) {
        if (!strokes[size_t(s)].joinable)
            continue;
        for (int e = 1; e >= 0; --e) {
            int id = 2 * s + e;
            index.insertFront(id, EndIndex::keyOf(pointOf(id), strokes[size_t(s)].set));
        }
    }

    // 3. Grow a chain from every stroke not yet taken, in array order: forwards
    //    from its end, then backwards from its start.
    std::vector<int> chainStart(size_t(strokeCount), -1), chainLength(size_t(strokeCount), 0);
    std::vector<char> taken(size_t(strokeCount), 0);
    std::vector<ChainItem> items, backward;
    items.reserve(size_t(strokeCount)); // every stroke ends up in exactly one chain
    int joins = 0;
    auto take = [&](int s) {
        taken[size_t(s)] = 1;
        index.remove(2 * s);
        index.remove(2 * s + 1);
    };
    for (int s = 0; s < strokeCount; ++s) {
        if (taken[size_t(s)])
            continue;
        const Stroke &st = strokes[size_t(s)];
        take(s);
        backward.clear();
        const size_t at = items.size();
        items.push_back({s, false});
        if (st.joinable) {
            geometryPoint tip = arr[st.last];
            for (int id; (id = index.find(tip, st.set, pointOf, setOf)) >= 0;) {
                int t = id / 2;
                bool reversed = (id & 1) != 0; // met at its end: walk it backwards
                take(t);
                items.push_back({t, reversed});
                tip = arr[reversed ? strokes[size_t(t)].first : strokes[size_t(t)].last];
            }
            geometryPoint tail = arr[st.first];
            for (int id; (id = index.find(tail, st.set, pointOf, setOf)) >= 0;) {
                int t = id / 2;
                bool reversed = (id & 1) == 0; // met at its start: it comes in backwards
                take(t);
                backward.push_back({t, reversed});
                tail = arr[reversed ? strokes[size_t(t)].last : strokes[size_t(t)].first];
            }
        }
        items.insert(items.begin() + std::ptrdiff_t(at), backward.rbegin(), backward.rend());
        chainStart[size_t(s)] = int(at);
        chainLength[size_t(s)] = int(items.size() - at);
        joins += chainLength[size_t(s)] - 1;
    }
    if (joins == 0)
        return nullptr;

    // 4. Write the chains where their first stroke stood. Every joint keeps one
    //    point; every chain ends with a jump; the last point of each contour
    //    set keeps the set's original end flags.
    const int total = n - joins;
    auto *out = static_cast<geometryPoint *>(resizeBlock(nullptr, kPointMagic, sizeof(geometryPoint), total));
    if (!out)
        return nullptr;
    int w = 0;
    for (int s = 0; s < strokeCount; ++s) {
        if (chainStart[size_t(s)] < 0)
            continue;
        const ChainItem *chain = items.data() + chainStart[size_t(s)];
        for (int c = 0; c < chainLength[size_t(s)]; ++c) {
            const Stroke &st = strokes[size_t(chain[c].stroke)];
            const bool rev = chain[c].reversed;
            const int len = st.last - st.first + 1;
            for (int k = 0; k < len; ++k) {
                const geometryPoint &src = arr[rev ? st.last - k : st.first + k];
                if (k == 0 && c > 0) {
                    out[w - 1].flags |= innerFlags(src.flags, rev);
                    continue;
                }
                out[w] = src;
                out[w].flags = innerFlags(src.flags, rev);
                ++w;
            }
        }
        out[w - 1].flags |= VADO_PT_JUMP;
        // The set ends once all its strokes are written: the next stroke (in
        // array order) that starts a chain belongs to a later set, or none is left.
        int nextHead = s + 1;
        while (nextHead < strokeCount && chainStart[size_t(nextHead)] < 0)
            ++nextHead;
        const int set = strokes[size_t(s)].set;
        if (nextHead == strokeCount || strokes[size_t(nextHead)].set != set) {
            const unsigned char endFlags = arr[setEnd[size_t(set)]].flags & kStrokeEnd;
            out[w - 1].flags = static_cast<unsigned char>((out[w - 1].flags & ~kStrokeEnd) | endFlags);
        }
    }
    *outCount = w;
    return out;
}

} // namespace

extern "C" geometryPoint *vado_geom_merge_lines(int *outCount, const geometryPoint *arr, int count)
{
    if (!outCount || !arr || count < 2)
        return nullptr;
    try {
        return mergeLines(outCount, arr, count);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

/* ---- get_inner_part -------------------------------------------------------- */

namespace {

struct PieceWriter {
    geometryPoint *arr = nullptr;
    int count = 0;
    bool open = false; // the last point written may still be continued
    bool failed = false;

    void push(double x, double y, double z)
    {
        if (failed)
            return;
        auto *grown = static_cast<geometryPoint *>(resizeBlock(arr, kPointMagic, sizeof(geometryPoint), count + 1));
        if (!grown) {
            failed = true;
            return;
        }
        arr = grown;
        arr[count] = geometryPoint{};
        arr[count].x = x;
        arr[count].y = y;
        arr[count].z = z;
        ++count;
    }

    void close()
    {
        if (open && count > 0)
            arr[count - 1].flags |= VADO_PT_JUMP;
        open = false;
    }
};

bool finite3(const geometryPoint &p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Liang-Barsky: the parameter range [t0, t1] of a + t (b - a) inside the box.
bool clipSegment(double ax, double ay, double bx, double by, double minX, double minY, double maxX,
                 double maxY, double &t0, double &t1)
{
    const double dx = bx - ax, dy = by - ay;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - minX, maxX - ax, ay - minY, maxY - ay};
    t0 = 0;
    t1 = 1;
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0) {
            if (r > t1)
                return false;
            if (r > t0)
                t0 = r;
        } else {
            if (r < t0)
                return false;
            if (r < t1)
                t1 = r;
        }
    }
    return true;
}

} // namespace

extern "C" geometryPoint *vado_geom_get_inner_part(const geometryPoint *arr, int count,
                                                   double minX, double minY, double maxX, double maxY,
                                                   double ox, double oy, double oz, int *outCount)
{
    if (outCount)
        *outCount = 0;
    if (!arr || !outCount || count <= 0)
        return nullptr;
    if (minX > maxX)
        std::swap(minX, maxX);
    if (minY > maxY)
        std::swap(minY, maxY);
    if (!(minX <= maxX) || !(minY <= maxY))
        return nullptr; // NaN box

    PieceWriter out;
    auto shifted = [&](int i) {
        geometryPoint p = arr[i];
        p.x += ox;
        p.y += oy;
        p.z += oz;
        return p;
    };
    for (int i = 0; i < count && !out.failed; ++i) {
        const geometryPoint a = shifted(i);
        const bool jumpAfter = (arr[i].flags & VADO_PT_JUMP) != 0;
        const bool isDot = (i == 0 || (arr[i - 1].flags & VADO_PT_JUMP)) && (jumpAfter || i == count - 1);
        if (isDot) {
            out.close();
            if (finite3(a) && a.x >= minX && a.x <= maxX && a.y >= minY && a.y <= maxY) {
                out.push(a.x, a.y, a.z);
                out.open = true;
                out.close();
            }
            continue;
        }
        if (jumpAfter || i == count - 1) {
            out.close(); // a stroke ends here; nothing is drawn to the next point
            continue;
        }
        const geometryPoint b = shifted(i + 1);
        double t0, t1;
        if (!finite3(a) || !finite3(b) ||
            !clipSegment(a.x, a.y, b.x, b.y, minX, minY, maxX, maxY, t0, t1) ||
            (t0 >= t1 && (a.x != b.x || a.y != b.y))) { // only touching the box
            out.close();
            continue;
        }
        auto at = [&](double t, double &x, double &y, double &z) {
            if (t <= 0) {
                x = a.x, y = a.y, z = a.z;
            } else if (t >= 1) {
                x = b.x, y = b.y, z = b.z;
            } else {
                x = a.x + t * (b.x - a.x);
                y = a.y + t * (b.y - a.y);
                z = a.z + t * (b.z - a.z);
            }
        };
        double x, y, z;
        if (!(out.open && t0 <= 0)) {
            out.close();
            at(t0, x, y, z);
            out.push(x, y, z);
        }
        at(t1, x, y, z);
        out.push(x, y, z);
        out.open = true;
        if (t1 < 1)
            out.close(); // the segment leaves the box
    }
    out.close();
    if (out.failed || out.count == 0) {
        vado_geom_release(out.arr);
        return nullptr;
    }
    *outCount = out.count;
    return out.arr;
}
