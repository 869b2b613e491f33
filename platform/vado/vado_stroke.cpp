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

// An end point: where it is, its contour set (-1: not in the index) and the
// next end point of its cell's list.
struct End {
    double x = 0, y = 0, z = 0;
    int32_t set = -1;
    int32_t next = -1;
};

// End points hashed by cell. Each cell keeps a singly linked list of its end
// points in increasing id order (end point id = 2 * stroke + 0 start / 1 end).
// A slot holds only a fingerprint of its cell: two cells that share one
// merely share a list, since every candidate is checked against the
// tolerance and its contour set anyway. Each end point's coordinates, set
// and link lie in one 32-byte record, the two ends of a stroke side by side,
// so that following a chain through a large shuffled array reads one record
// per candidate. A taken stroke's ends stay linked until a search passes
// them, which unlinks them: each is passed over at most once, and taking a
// stroke touches neither the table nor its neighbours.
class EndIndex {
public:
    explicit EndIndex(size_t strokeCount) : ends_(strokeCount * 2), taken_(strokeCount, 0)
    {
        size_t cap = 16;
        const size_t endCount = strokeCount * 2;
        while (cap < endCount + endCount / 2 + 16)
            cap *= 2;
        slots_.assign(cap, Slot{});
        mask_ = cap - 1;
    }

    void setEnd(int id, const geometryPoint &p)
    {
        End &e = ends_[size_t(id)];
        e.x = p.x;
        e.y = p.y;
        e.z = p.z;
    }

    // Links both ends of the joinable strokes (set with setEnd) into their
    // contour set's cells, from the last id to the first so that every list
    // ends up ascending.
    template <typename SetOf>
    void insertAll(SetOf setOf)
    {
        // The slots, spread over a table larger than the caches, are fetched
        // a few inserts ahead.
        constexpr int ahead = 8;
        uint64_t hashes[ahead];
        int pending[ahead];
        int filled = 0, at = 0;
        const int strokeCount = int(taken_.size());
        for (int s = strokeCount - 1; s >= 0; --s) {
            const int32_t set = setOf(s);
            if (set < 0)
                continue;
            for (int id = 2 * s + 1; id >= 2 * s; --id) {
                End &e = ends_[size_t(id)];
                e.set = set;
                const uint64_t h = hashOf(keyOf(e));
                __builtin_prefetch(&slots_[size_t(h) & mask_], 1);
                if (filled == ahead)
                    insertFront(pending[at], hashes[at]);
                else
                    ++filled;
                hashes[at] = h;
                pending[at] = id;
                at = (at + 1) % ahead;
            }
        }
        for (int k = 0; k < filled; ++k) {
            const int oldest = (at + ahead - filled + k) % ahead;
            insertFront(pending[oldest], hashes[oldest]);
        }
    }

    void take(int stroke) { taken_[size_t(stroke)] = 1; }
    bool taken(int stroke) const { return taken_[size_t(stroke)] != 0; }

    geometryPoint pointAt(int id) const
    {
        const End &e = ends_[size_t(id)];
        geometryPoint p{};
        p.x = e.x;
        p.y = e.y;
        p.z = e.z;
        return p;
    }

    // Smallest live end point id within the tolerance of q in the given set, or -1.
    int find(const geometryPoint &q, int32_t set)
    {
        // Most chains of strokes in order go on with the smallest id left.
        while (first_ < ends_.size() && (ends_[first_].set < 0 || taken_[first_ / 2]))
            ++first_;
        if (first_ < ends_.size() && matches(int(first_), q, set))
            return int(first_);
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
                    int32_t *link = &slots_[size_t(s)].head;
                    while (*link >= 0 && (best < 0 || *link < best)) {
                        const int id = *link;
                        End &e = ends_[size_t(id)];
                        if (taken_[size_t(id / 2)]) {
                            *link = e.next; // taken since it was linked
                            continue;
                        }
                        if (matches(id, q, set)) {
                            best = id;
                            break;
                        }
                        link = &e.next;
                    }
                }
        return best;
    }

private:
    // 8 bytes: the upper half of the cell's hash (never 0; 0 marks an empty
    // slot) and the head of its list.
    struct Slot {
        uint32_t fingerprint = 0;
        int32_t head = -1;
    };

    bool matches(int id, const geometryPoint &q, int32_t set) const
    {
        const End &p = ends_[size_t(id)];
        return std::fabs(p.x - q.x) <= kJoinTolerance && std::fabs(p.y - q.y) <= kJoinTolerance &&
               std::fabs(p.z - q.z) <= kJoinTolerance && p.set == set;
    }

    static CellKey keyOf(const End &e) { return CellKey{cellOf(e.x), cellOf(e.y), cellOf(e.z), e.set}; }

    static uint64_t hashOf(const CellKey &k)
    {
        uint64_t h = uint64_t(k.x) * 0x9E3779B97F4A7C15ull;
        h = (h ^ (h >> 31)) + uint64_t(k.y) * 0xC2B2AE3D27D4EB4Full;
        h = (h ^ (h >> 29)) + uint64_t(k.z) * 0x165667B19E3779F9ull;
        h = (h ^ (h >> 32)) + uint64_t(uint32_t(k.set)) * 0x27D4EB2F165667C5ull;
        h ^= h >> 29;
        return h;
    }

    static uint32_t fingerprintOf(uint64_t h) { return uint32_t(h >> 32) | 1; }

    void insertFront(int id, uint64_t h)
    {
        const uint32_t f = fingerprintOf(h);
        size_t s = size_t(h) & mask_;
        while (slots_[s].fingerprint != 0 && slots_[s].fingerprint != f)
            s = (s + 1) & mask_;
        Slot &slot = slots_[s];
        slot.fingerprint = f;
        ends_[size_t(id)].next = slot.head;
        slot.head = id;
    }

    int lookup(const CellKey &k) const
    {
        const uint64_t h = hashOf(k);
        const uint32_t f = fingerprintOf(h);
        for (size_t s = size_t(h) & mask_; slots_[s].fingerprint != 0; s = (s + 1) & mask_)
            if (slots_[s].fingerprint == f)
                return int(s);
        return -1;
    }

    std::vector<End> ends_;
    std::vector<char> taken_;
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t first_ = 0;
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
    EndIndex index{size_t(strokeCount)};
    for (int s = 0; s < strokeCount; ++s) {
        const Stroke &st = strokes[size_t(s)];
        index.setEnd(2 * s, arr[st.first]);
        index.setEnd(2 * s + 1, arr[st.last]);
    }
    index.insertAll([&](int s) { return strokes[size_t(s)].joinable ? strokes[size_t(s)].set : -1; });

    // 3. Grow a chain from every stroke not yet taken, in array order: forwards
    //    from its end, then backwards from its start.
    std::vector<int> chainStart(size_t(strokeCount), -1), chainLength(size_t(strokeCount), 0);
    std::vector<ChainItem> items, backward;
    items.reserve(size_t(strokeCount)); // every stroke ends up in exactly one chain
    int joins = 0;
    auto take = [&](int s) { index.take(s); };
    auto pointAt = [&](int id) { return index.pointAt(id); };
    for (int s = 0; s < strokeCount; ++s) {
        if (index.taken(s))
            continue;
        const Stroke &st = strokes[size_t(s)];
        take(s);
        backward.clear();
        const size_t at = items.size();
        items.push_back({s, false});
        if (st.joinable) {
            // The ends of the strokes as indexed (the other end of the stroke
            // just taken is where the chain goes on).
            geometryPoint tip = pointAt(2 * s + 1);
            for (int id; (id = index.find(tip, st.set)) >= 0;) {
                int t = id / 2;
                bool reversed = (id & 1) != 0; // met at its end: walk it backwards
                take(t);
                items.push_back({t, reversed});
                tip = pointAt(reversed ? 2 * t : 2 * t + 1);
            }
            geometryPoint tail = pointAt(2 * s);
            for (int id; (id = index.find(tail, st.set)) >= 0;) {
                int t = id / 2;
                bool reversed = (id & 1) == 0; // met at its start: it comes in backwards
                take(t);
                backward.push_back({t, reversed});
                tail = pointAt(reversed ? 2 * t + 1 : 2 * t);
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
            // The chains lie in items in the order written: the strokes and
            // points a few items on are fetched while these are copied.
            const size_t k = size_t(chainStart[size_t(s)] + c);
            if (k + 16 < items.size())
                __builtin_prefetch(&strokes[size_t(items[k + 16].stroke)]);
            if (k + 8 < items.size())
                __builtin_prefetch(&arr[strokes[size_t(items[k + 8].stroke)].first]);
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
