// Stroke operations on point arrays: reduction, removal of marked vertices,
// joining of strokes and clipping to a box.
#include "vado_internal.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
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
template <typename KeepInner> geometryPoint *reduceStrokes(geometryPoint *arr, int *count, KeepInner keepInner)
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
    return reduceStrokes(arr, count,
                         [minLength](const geometryPoint &kept, const geometryPoint &p, const geometryPoint &) {
                             return distance(kept, p) >= minLength;
                         });
}

extern "C" geometryPoint *vado_geom_reduce_by_angle(geometryPoint *arr, int *count, double minAngle)
{
    if (!arr || !count || *count <= 2 || !(minAngle > 0))
        return arr;
    return reduceStrokes(arr, count,
                         [minAngle](const geometryPoint &kept, const geometryPoint &p, const geometryPoint &next) {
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
// Cells of 64 tolerances, centred on whole multiples, so that the tolerance
// box of a point mostly lies in one cell (always for coordinates like 0 or
// 1.5, and for all but 1 in 32 anywhere) and never spans more than two per axis.
constexpr double kCell = 64 * kJoinTolerance;
constexpr double kMaxJoinCoord = 1e12; // beyond this an end point is never joined
// Pairing end points compares every two in a cell; a cell with more than this
// many (a star of strokes through one point) goes to the hashed search.
constexpr size_t kMaxPairedCellEnds = 32;
// From this many strokes on, the table of end points (8 bytes each) outgrows
// the cache of one core and the chains are grown along runs walked ahead.
constexpr size_t kRunsFromStrokes = size_t(1) << 17;

// Memory of the library's own blocks for the length of a scope.
struct Scratch {
    void *data;
    explicit Scratch(size_t bytes) : data(takeScratch(bytes)) {}
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    ~Scratch() { releaseScratch(data); }
};

struct Stroke {
    int first, last; // point indices, inclusive
    int set; // contour set
    bool joinable;
};

// The box around the end points of the joinable strokes.
struct EndBounds {
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};

    void add(const geometryPoint &p)
    {
        const double c[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], c[a]);
            hi[a] = std::max(hi[a], c[a]);
        }
    }
};

struct CellKey {
    int64_t x, y, z;
    int32_t set;
};

constexpr double kCellsPerUnit = 1 / kCell;

// floor(t) for |t| < 2^63; joinable coordinates stay far below that.
int64_t floorToInt(double t)
{
    const int64_t i = int64_t(t);
    return i - int64_t(double(i) > t);
}

int64_t cellOf(double c)
{
    return floorToInt(c * kCellsPerUnit + 0.5);
}

uint64_t hashOf(const CellKey &k)
{
    uint64_t h = uint64_t(k.x) * 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 31)) + uint64_t(k.y) * 0xC2B2AE3D27D4EB4Full;
    h = (h ^ (h >> 29)) + uint64_t(k.z) * 0x165667B19E3779F9ull;
    h = (h ^ (h >> 32)) + uint64_t(uint32_t(k.set)) * 0x27D4EB2F165667C5ull;
    h ^= h >> 29;
    return h;
}

// The cell of a point and the cells that its tolerance box reaches, per
// axis. Every point within the tolerance lies in one of the latter: the cell
// of a coordinate never decreases as the coordinate grows.
struct CellBox {
    int64_t home[3], lo[3], hi[3];

    CellBox(double x, double y, double z)
    {
        const double c[3] = {x, y, z};
        for (int a = 0; a < 3; ++a) {
            const double t = c[a] * kCellsPerUnit + 0.5;
            home[a] = floorToInt(t);
            // The box reaches 1/64 of a cell to either side. Well inside the
            // cell (rounding moves t by far less than the margin below 2^40)
            // it reaches no other; near a border the ends of the box decide.
            const double inCell = t - double(home[a]);
            if (inCell > 0.025 && inCell < 0.975 && std::fabs(t) < 0x1p40) {
                lo[a] = hi[a] = home[a];
            } else {
                lo[a] = cellOf(c[a] - kJoinTolerance);
                hi[a] = cellOf(c[a] + kJoinTolerance);
            }
        }
    }

    bool single() const { return lo[0] == hi[0] && lo[1] == hi[1] && lo[2] == hi[2]; }

    template <typename Visit> void forEach(Visit visit) const
    {
        for (int64_t x = lo[0]; x <= hi[0]; ++x)
            for (int64_t y = lo[1]; y <= hi[1]; ++y)
                for (int64_t z = lo[2]; z <= hi[2]; ++z)
                    visit(x, y, z);
    }
};

bool withinTolerance(double ax, double ay, double az, double bx, double by, double bz)
{
    return std::fabs(ax - bx) <= kJoinTolerance && std::fabs(ay - by) <= kJoinTolerance &&
           std::fabs(az - bz) <= kJoinTolerance;
}

// The chains ask one question: of the end points (id = 2 * stroke + 0 start
// / 1 end) of joinable strokes not yet taken, in the contour set given,
// which has the smallest id within the tolerance of the end point tip? The
// tip is always an end of a taken stroke. Two indexes below answer it.

// An end point: where it is, its contour set (-1: not in the index) and the
// next end point of its cell's list.
struct End {
    double x = 0, y = 0, z = 0;
    int32_t set = -1;
    int32_t next = -1;
};

// End points hashed by cell, searched as the chains grow. Each cell keeps a
// singly linked list of its end points in increasing id order.
// A slot holds only a fingerprint of its cell: two cells that share one
// merely share a list, since every candidate is checked against the
// tolerance and its contour set anyway. Each end point's coordinates, set
// and link lie in one 32-byte record, the two ends of a stroke side by side.
// A taken stroke's ends stay linked until a search passes them, which
// unlinks them: each is passed over at most once, and taking a stroke
// touches neither the table nor its neighbours. Any number of end points in
// one place costs no more than a few, but once the table outgrows the caches
// every step of a chain waits for memory several times over.
class EndIndex {
public:
    EndIndex(const std::vector<Stroke> &strokes, const geometryPoint *arr, const std::vector<char> &taken)
        : ends_(strokes.size() * 2), taken_(taken)
    {
        size_t cap = 16;
        const size_t endCount = ends_.size();
        while (cap < endCount + endCount / 2 + 16)
            cap *= 2;
        slots_.assign(cap, Slot{});
        mask_ = cap - 1;
        for (size_t s = 0; s < strokes.size(); ++s) {
            setEnd(2 * s, arr[strokes[s].first]);
            setEnd(2 * s + 1, arr[strokes[s].last]);
        }
        insertAll([&](int s) { return strokes[size_t(s)].joinable ? strokes[size_t(s)].set : -1; });
    }

    int find(int tip, int32_t set)
    {
        const End &q = ends_[size_t(tip)];
        int best = -1;
        CellBox(q.x, q.y, q.z).forEach([&](int64_t x, int64_t y, int64_t z) {
            const int s = lookup(CellKey{x, y, z, set});
            if (s < 0)
                return;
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
        });
        return best;
    }

private:
    // 8 bytes: the upper half of the cell's hash (never 0; 0 marks an empty
    // slot) and the head of its list.
    struct Slot {
        uint32_t fingerprint = 0;
        int32_t head = -1;
    };

    void setEnd(size_t id, const geometryPoint &p)
    {
        End &e = ends_[id];
        e.x = p.x;
        e.y = p.y;
        e.z = p.z;
    }

    // Links both ends of the joinable strokes into their contour set's
    // cells, from the last id to the first so that every list ends up
    // ascending.
    template <typename SetOf> void insertAll(SetOf setOf)
    {
        // The slots, spread over a table larger than the caches, are fetched
        // a few inserts ahead.
        constexpr int ahead = 8;
        uint64_t hashes[ahead];
        int pending[ahead];
        int filled = 0, at = 0;
        const int strokeCount = int(ends_.size() / 2);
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

    bool matches(int id, const End &q, int32_t set) const
    {
        const End &p = ends_[size_t(id)];
        return withinTolerance(p.x, p.y, p.z, q.x, q.y, q.z) && p.set == set;
    }

    static CellKey keyOf(const End &e) { return CellKey{cellOf(e.x), cellOf(e.y), cellOf(e.z), e.set}; }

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
    const std::vector<char> &taken_;
    std::vector<Slot> slots_;
    size_t mask_ = 0;
};

// End points paired once for all, so that growing a chain reads one small
// entry per step instead of searching a table far larger than the caches.
// The box around all end points is cut into tiles of 2^k cells per axis,
// about as many as there are buckets of a few thousand end points. In one
// pass every end point goes to the bucket of its tile, and to that of each
// other tile its tolerance box reaches (rare: only near a tile's border);
// each bucket is then matched cell by cell inside the cache. What is left is
// one 8-byte entry per end point, by id, so that the two ends of a stroke
// share a cache line: the index of its point and its partners, the other end
// points within the tolerance, as the only one's id (the common case: two
// strokes meet) or a list in increasing id order. A step of a chain reads
// the line of the stroke it meets: where that stroke's points lie and where
// the chain goes on from its other end.
class PairedEnds {
public:
    explicit PairedEnds(const std::vector<char> &taken) : taken_(taken) {}

    // Pairs the end points of the joinable strokes. False when a cell of one
    // contour set holds more than maxCellEnds end points, or when there are
    // too many contour sets to tag.
    bool pair(const std::vector<Stroke> &strokes, const geometryPoint *arr, const EndBounds &bounds,
              size_t maxCellEnds);

    // The index of the point of end point id.
    int pointOf(int id) const { return ends_[size_t(id)].point; }

    // The partner of end point id when it has exactly one, taken or not,
    // else -1; where the walk goes on from there is fetched meanwhile.
    int onlyPartner(int id) const
    {
        const int32_t p = ends_[size_t(id)].partner;
        if (p < 0)
            return -1;
        __builtin_prefetch(&ends_[size_t(p)]);
        return p;
    }

    void prefetch(int id) const { __builtin_prefetch(&ends_[size_t(id)]); }

    // A step of a run: the end point met and the indices of its point and of
    // its stroke's other end's point.
    struct RunStep {
        int32_t met, from, to;
    };

    // Walks ahead, from both ends of every kRunSpacing-th joinable stroke, as
    // far as each end point has one partner only, up to the next such stroke:
    // those runs are what growing a chain from there finds step by step as
    // long as the strokes met are not taken. Many runs are walked at once, so
    // that their reads of the table, all over the memory, overlap instead of
    // waiting one after the other. Runs are kept in memory of the library's
    // own until releaseRuns.
    void walkRuns(const std::vector<Stroke> &strokes);
    void releaseRuns()
    {
        runs_.reset();
        runAt_ = std::vector<Run>();
    }

    // The run walked from end point tip, or null.
    const RunStep *runFrom(int tip, int &length) const
    {
        const size_t stroke = size_t(tip / 2);
        if (runAt_.empty() || stroke % kRunSpacing != 0)
            return nullptr;
        const Run &r = runAt_[2 * (stroke / kRunSpacing) + size_t(tip & 1)];
        length = r.length;
        return r.length > 0 ? static_cast<const RunStep *>(runs_->data) + r.begin : nullptr;
    }
    bool hasRuns() const { return !runAt_.empty(); }

    // The partner of end point id with the smallest id whose stroke is not
    // taken, or -1.
    int find(int id)
    {
        const int32_t p = ends_[size_t(id)].partner;
        if (p >= 0) {
            // Where the chain goes on from here, fetched while this step ends.
            __builtin_prefetch(&ends_[size_t(p)]);
            return taken_[size_t(p / 2)] ? -1 : p;
        }
        if (p == kNone)
            return -1;
        // Taken ends at the front of a list never come back: skip them for good.
        List &l = lists_[size_t(kFirstList - p)];
        while (l.begin < l.end && taken_[size_t(listEnds_[size_t(l.begin)] / 2)])
            ++l.begin;
        return l.begin < l.end ? listEnds_[size_t(l.begin)] : -1;
    }

private:
    static constexpr int32_t kNone = -1;
    static constexpr int32_t kSeveral = -2; // while pairing: already in overflow_
    static constexpr int32_t kFirstList = -3; // from here down: list kFirstList - entry

    // A record's tag: its contour set, whether its tolerance box stays in its
    // own cell, and which tile it is matched in, as the offset (dx, dy, dz)
    // from its own tile, each -1, 0 or 1, coded 9 (dx + 1) + 3 (dy + 1) + dz + 1.
    static constexpr uint32_t kOwnTile = 13;
    static constexpr uint32_t kReachMask = 31;
    static constexpr uint32_t kSingleCell = 32;
    static constexpr int kSetShift = 6;

    // An end point, in its own tile or in a neighbouring one. Its z lies
    // beside the records, and only where the end points do not all share one
    // z (drawings mostly lie in a plane): 24 bytes a record instead of 32.
    struct Record {
        double x, y;
        int32_t id;
        uint32_t tag;
    };

    struct End {
        int32_t partner; // the only partner's id, kNone, or a list
        int32_t point; // index of the end point in the array
    };

    struct Cell {
        uint64_t key;
        int32_t head; // last end point of the cell; the others follow through next_
        uint32_t stamp; // the bucket that filled the slot
    };

    struct List {
        int32_t begin, end;
    };

    struct Pairing {
        int32_t id, partner;
        bool operator<(const Pairing &o) const { return id != o.id ? id < o.id : partner < o.partner; }
    };

    int64_t tileOf(int axis, int64_t cell) const { return (cell - origin_[axis]) >> shift_; }

    size_t bucketOf(int64_t x, int64_t y, int64_t z) const { return size_t(x + tiles_[0] * (y + tiles_[1] * z)); }

    // Calls emit(bucket, id, point, tag) for every record: both ends of a
    // stroke one after the other, each followed by its neighbouring tiles.
    template <typename Emit>
    void forEachRecord(const std::vector<Stroke> &strokes, const geometryPoint *arr, Emit emit) const
    {
        const int strokeCount = int(strokes.size());
        for (int s = 0; s < strokeCount; ++s) {
            const Stroke &st = strokes[size_t(s)];
            if (!st.joinable)
                continue;
            const uint32_t setTag = uint32_t(st.set) << kSetShift;
            for (int side = 0; side < 2; ++side) {
                const geometryPoint &p = arr[side ? st.last : st.first];
                const int id = 2 * s + side;
                const CellBox box(p.x, p.y, p.z);
                const int64_t tile[3] = {tileOf(0, box.home[0]), tileOf(1, box.home[1]), tileOf(2, box.home[2])};
                const bool single = box.single();
                emit(bucketOf(tile[0], tile[1], tile[2]), id, p, setTag | kOwnTile | (single ? kSingleCell : 0));
                if (single)
                    continue;
                for (int64_t x = tileOf(0, box.lo[0]); x <= tileOf(0, box.hi[0]); ++x)
                    for (int64_t y = tileOf(1, box.lo[1]); y <= tileOf(1, box.hi[1]); ++y)
                        for (int64_t z = tileOf(2, box.lo[2]); z <= tileOf(2, box.hi[2]); ++z) {
                            const uint32_t reach =
                                uint32_t(9 * (x - tile[0] + 1) + 3 * (y - tile[1] + 1) + (z - tile[2] + 1));
                            if (reach != kOwnTile)
                                emit(bucketOf(x, y, z), id, p, setTag | reach);
                        }
            }
        }
    }

    // Adds partner to the partners of end point id, whose entry is p.
    void addPair(int32_t &p, int32_t id, int32_t partner)
    {
        if (p == kNone) {
            p = partner;
            return;
        }
        if (p >= 0) {
            overflow_.push_back({id, p});
            p = kSeveral;
        }
        overflow_.push_back({id, partner});
    }

    bool pairBucket(const Record *recs, const double *zs, size_t count, size_t maxCellEnds);
    void makeLists();

    const std::vector<char> &taken_;
    int64_t origin_[3] = {0, 0, 0}; // the first cell of the first tile
    int64_t tiles_[3] = {1, 1, 1};
    int shift_ = 0;
    double flatZ_ = 0; // the z of every end point, where they share one
    std::unique_ptr<End[]> ends_; // per end point id
    // Runs: per end of every kRunSpacing-th stroke, where its run lies.
    static constexpr size_t kRunSpacing = 32;
    static constexpr int32_t kMaxRun = 8 * int32_t(kRunSpacing);
    struct Run {
        int32_t begin = 0, length = 0;
    };
    std::unique_ptr<Scratch> runs_;
    std::vector<Run> runAt_;
    std::vector<List> lists_;
    std::vector<int32_t> listEnds_;
    std::vector<Pairing> overflow_;
    // Per bucket, reused.
    std::vector<Cell> cells_;
    std::vector<int32_t> next_;
    std::vector<uint64_t> keys_;
    std::vector<int32_t> mate_; // the bucket's own end points' partner entries
    std::vector<Pairing> late_; // partners found in a neighbouring tile's bucket
    uint32_t stamp_ = 0;
};

bool PairedEnds::pair(const std::vector<Stroke> &strokes, const geometryPoint *arr, const EndBounds &bounds,
                      size_t maxCellEnds)
{
    if (!strokes.empty() && strokes.back().set >= (1 << (32 - kSetShift)))
        return false;
    const size_t endCount = strokes.size() * 2;
    // Buckets of a few thousand records: with their cell table they fit in
    // the cache of one core.
    const size_t wanted = std::max<size_t>(1, std::min<size_t>(4096, endCount / 4096));
    if (!(bounds.lo[0] <= bounds.hi[0]))
        return false; // nothing to pair
    int64_t span[3];
    for (int a = 0; a < 3; ++a) {
        origin_[a] = cellOf(bounds.lo[a] - kJoinTolerance);
        span[a] = cellOf(bounds.hi[a] + kJoinTolerance) - origin_[a];
    }
    for (;; ++shift_) {
        for (int a = 0; a < 3; ++a)
            tiles_[a] = (span[a] >> shift_) + 1;
        if (size_t(tiles_[0]) <= wanted && size_t(tiles_[1]) <= wanted && size_t(tiles_[2]) <= wanted &&
            size_t(tiles_[0]) * size_t(tiles_[1]) * size_t(tiles_[2]) <= wanted)
            break;
    }
    const size_t bucketCount = size_t(tiles_[0] * tiles_[1] * tiles_[2]);

    std::vector<size_t> start(bucketCount + 1, 0);
    forEachRecord(strokes, arr, [&](size_t b, int, const geometryPoint &, uint32_t) { ++start[b + 1]; });
    for (size_t b = 0; b < bucketCount; ++b)
        start[b + 1] += start[b];
    const size_t recordCount = start[bucketCount];
    if (recordCount > size_t(INT32_MAX))
        return false;
    // Left unset: the pass below writes every record once, and the point of
    // every end point of a joinable stroke; each bucket then writes the
    // partners of its own end points. No other entry is ever read. The
    // records live only while pairing, in a block of the library's, so that
    // the result, taken once the chains are grown, reuses its pages.
    Scratch scratch(recordCount * sizeof(Record));
    std::unique_ptr<Record[]> ownRecs;
    Record *recs = static_cast<Record *>(scratch.data);
    if (!recs) {
        ownRecs.reset(new Record[recordCount]);
        recs = ownRecs.get();
    }
    std::unique_ptr<double[]> zs;
    if (bounds.lo[2] == bounds.hi[2])
        flatZ_ = bounds.lo[2];
    else
        zs.reset(new double[recordCount]);
    ends_.reset(new End[endCount]);
    {
        std::vector<size_t> at(start.begin(), start.end() - 1);
        forEachRecord(strokes, arr, [&](size_t b, int id, const geometryPoint &p, uint32_t tag) {
            const size_t k = at[b]++;
            new (&recs[k]) Record{p.x, p.y, id, tag};
            if (zs)
                zs[k] = p.z;
            if ((tag & kReachMask) == kOwnTile)
                ends_[size_t(id)].point = int32_t(&p - arr);
        });
    }
    for (size_t b = 0; b < bucketCount; ++b)
        if (!pairBucket(recs + start[b], zs ? zs.get() + start[b] : nullptr, start[b + 1] - start[b], maxCellEnds))
            return false;
    for (const Pairing &l : late_)
        addPair(ends_[size_t(l.id)].partner, l.id, l.partner);
    late_ = std::vector<Pairing>();
    makeLists();
    return true;
}

bool PairedEnds::pairBucket(const Record *recs, const double *zs, size_t count, size_t maxCellEnds)
{
    auto zOf = [&](size_t i) { return zs ? zs[i] : flatZ_; };
    size_t cap = 16;
    while (cap < 2 * count)
        cap *= 2;
    const size_t mask = cap - 1;
    // One table for all buckets: a slot another bucket used is empty here.
    if (cells_.size() < cap)
        cells_.assign(cap, Cell{0, -1, 0});
    const uint32_t stamp = ++stamp_;
    next_.resize(count);
    // Partners are collected by record, in the cache, and only then written
    // to the entries by id, which lie all over the table.
    mate_.assign(count, kNone);
    auto keyOf = [](int64_t x, int64_t y, int64_t z, uint32_t tag) {
        return hashOf(CellKey{x, y, z, int32_t(tag >> kSetShift)});
    };
    auto find = [&](uint64_t key) -> Cell & {
        size_t s = size_t(key) & mask;
        while (cells_[s].stamp == stamp && cells_[s].key != key)
            s = (s + 1) & mask;
        return cells_[s];
    };
    auto meets = [&](size_t j, size_t i) {
        const Record &f = recs[j], &r = recs[i];
        return (f.tag >> kSetShift) == (r.tag >> kSetShift) && withinTolerance(f.x, f.y, zOf(j), r.x, r.y, zOf(i));
    };

    // The cells' keys first, so that the slots of those a few records on are
    // fetched while these are matched.
    keys_.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const Record &r = recs[i];
        keys_[i] = keyOf(cellOf(r.x), cellOf(r.y), cellOf(zOf(i)), r.tag);
    }
    constexpr size_t ahead = 8;

    // Each end point meets those before it in its own cell, both ways, and
    // joins the cell's list. Its own stroke is always taken when a chain
    // searches from it, so its other end is never a partner.
    for (size_t i = 0; i < count; ++i) {
        if (i + ahead < count)
            __builtin_prefetch(&cells_[size_t(keys_[i + ahead]) & mask]);
        const Record &r = recs[i];
        if ((r.tag & kReachMask) != kOwnTile)
            continue;
        const uint64_t key = keys_[i];
        Cell &c = find(key);
        if (c.stamp != stamp)
            c = Cell{key, -1, stamp};
        size_t n = 1;
        for (int32_t j = c.head; j >= 0; j = next_[size_t(j)], ++n) {
            const Record &f = recs[j];
            if ((f.id ^ r.id) > 1 && meets(size_t(j), i)) {
                addPair(mate_[i], r.id, f.id);
                addPair(mate_[size_t(j)], f.id, r.id);
            }
        }
        if (n > maxCellEnds)
            return false;
        next_[i] = c.head;
        c.head = int32_t(i);
    }

    // An end point near a cell border, from this tile or a neighbouring one,
    // meets those of the other cells of this tile that its tolerance box
    // reaches. Each such end point is near the border too, so it finds the
    // first one the same way.
    for (size_t i = 0; i < count; ++i) {
        const Record &r = recs[i];
        if (r.tag & kSingleCell)
            continue;
        const uint32_t reach = r.tag & kReachMask;
        const bool own = reach == kOwnTile;
        const CellBox box(r.x, r.y, zOf(i));
        const int64_t tile[3] = {tileOf(0, box.home[0]) + int64_t(reach / 9) - 1,
                                 tileOf(1, box.home[1]) + int64_t(reach / 3 % 3) - 1,
                                 tileOf(2, box.home[2]) + int64_t(reach % 3) - 1};
        box.forEach([&](int64_t x, int64_t y, int64_t z) {
            if (x == box.home[0] && y == box.home[1] && z == box.home[2])
                return; // its own cell: met above, or in its own tile
            if (tileOf(0, x) != tile[0] || tileOf(1, y) != tile[1] || tileOf(2, z) != tile[2])
                return; // met in the bucket of that tile
            const Cell &c = find(keyOf(x, y, z, r.tag));
            if (c.stamp != stamp)
                return;
            for (int32_t j = c.head; j >= 0; j = next_[size_t(j)]) {
                const Record &f = recs[j];
                if ((f.id ^ r.id) > 1 && meets(size_t(j), i)) {
                    if (own)
                        addPair(mate_[i], r.id, f.id);
                    else
                        late_.push_back({r.id, f.id});
                }
            }
        });
    }
    // The entries by id lie all over the table: those a few records on are
    // fetched while these are written.
    constexpr size_t writeAhead = 16;
    for (size_t i = 0; i < count; ++i) {
        if (i + writeAhead < count)
            __builtin_prefetch(&ends_[size_t(recs[i + writeAhead].id)], 1);
        if ((recs[i].tag & kReachMask) == kOwnTile)
            ends_[size_t(recs[i].id)].partner = mate_[i];
    }
    return true;
}

void PairedEnds::walkRuns(const std::vector<Stroke> &strokes)
{
    const size_t strokeCount = strokes.size();
    const size_t starts = 2 * ((strokeCount + kRunSpacing - 1) / kRunSpacing);
    // Every stroke lies on at most two runs where partners pair up both
    // ways; where they do not, runs may share strokes, and the walks stop
    // once the steps fill this much.
    const size_t capacity = 2 * strokeCount + 2 * size_t(kMaxRun);
    runs_ = std::make_unique<Scratch>(capacity * sizeof(RunStep));
    if (!runs_->data) {
        runs_.reset();
        return;
    }
    RunStep *steps = static_cast<RunStep *>(runs_->data);
    runAt_.assign(starts, Run{});
    size_t used = 0;
    // The walks in flight. A walk's next end point met was fetched on its
    // last turn; each turn reads it and fetches the one after.
    constexpr int kWalks = 32;
    struct Walk {
        size_t start; // index in runAt_
        int32_t met;
        int32_t length;
        RunStep *buffer;
    };
    std::vector<RunStep> buffers(size_t(kWalks) * size_t(kMaxRun));
    Walk walks[kWalks];
    for (int k = 0; k < kWalks; ++k)
        walks[k].buffer = buffers.data() + size_t(k) * size_t(kMaxRun);
    int active = 0;
    size_t nextStart = 0;
    // Starts a walk from the next run start that has a partner.
    auto begin = [&](Walk &w) {
        for (; nextStart < starts; ++nextStart) {
            const size_t stroke = nextStart / 2 * kRunSpacing;
            if (!strokes[stroke].joinable)
                continue;
            const int32_t p = ends_[2 * stroke + (nextStart & 1)].partner;
            if (p < 0)
                continue;
            __builtin_prefetch(&ends_[size_t(p)]);
            w = Walk{nextStart++, p, 0, w.buffer};
            return true;
        }
        return false;
    };
    while (active < kWalks && begin(walks[active]))
        ++active;
    while (active > 0) {
        for (int k = 0; k < active;) {
            Walk &w = walks[k];
            const End &e = ends_[size_t(w.met)], &other = ends_[size_t(w.met ^ 1)];
            w.buffer[w.length++] = RunStep{w.met, e.point, other.point};
            const int32_t p = other.partner;
            if (p >= 0 && size_t(w.met / 2) % kRunSpacing != 0 && w.length < kMaxRun) {
                __builtin_prefetch(&ends_[size_t(p)]);
                w.met = p;
                ++k;
                continue;
            }
            // The run ends: at the next run start, where the partners do not
            // pair up, or at its longest.
            if (used + size_t(w.length) > capacity)
                return; // the runs found so far stay
            std::memcpy(steps + used, w.buffer, sizeof(RunStep) * size_t(w.length));
            runAt_[w.start] = Run{int32_t(used), w.length};
            used += size_t(w.length);
            if (!begin(w)) {
                std::swap(walks[k], walks[active - 1]);
                --active;
            }
        }
    }
}

void PairedEnds::makeLists()
{
    if (overflow_.empty())
        return;
    std::sort(overflow_.begin(), overflow_.end());
    listEnds_.reserve(overflow_.size());
    for (size_t k = 0; k < overflow_.size();) {
        const int32_t id = overflow_[k].id;
        ends_[size_t(id)].partner = kFirstList - int32_t(lists_.size());
        List l{int32_t(listEnds_.size()), 0};
        for (; k < overflow_.size() && overflow_[k].id == id; ++k)
            listEnds_.push_back(overflow_[k].partner);
        l.end = int32_t(listEnds_.size());
        lists_.push_back(l);
    }
    overflow_.clear();
    overflow_.shrink_to_fit();
}

// What the chains search with. Chains of strokes in order go on with the
// smallest end point id left and need no index; the first search that does
// not builds one: end points paired up front, or, where many crowd one
// place, hashed by cell.
class JoinFinder {
public:
    JoinFinder(const std::vector<Stroke> &strokes, const geometryPoint *arr, const EndBounds &bounds, JoinSearch search)
        : strokes_(strokes), arr_(arr), bounds_(bounds), search_(search), taken_(strokes.size(), 0)
    {}

    void take(int stroke) { taken_[size_t(stroke)] = 1; }

    // The index of the point of end point id of a joinable stroke; from the
    // pairing, where it lies next to the partners just read.
    int pointOf(int id) const { return paired_ ? paired_->pointOf(id) : pointIndexOf(size_t(id)); }
    bool taken(int stroke) const { return taken_[size_t(stroke)] != 0; }

    // Where the pairing gives end point id exactly one partner: that
    // partner, taken or not, which is then all that find asks of it. Else -1.
    int onlyPartner(int id) const { return paired_ ? paired_->onlyPartner(id) : -1; }
    void prefetch(int id) const
    {
        if (paired_)
            paired_->prefetch(id);
    }

    // The run walked ahead from end point tip, or null (see PairedEnds).
    const PairedEnds::RunStep *runFrom(int tip, int &length) const
    {
        return paired_ ? paired_->runFrom(tip, length) : nullptr;
    }
    bool hasRuns() const { return paired_ && paired_->hasRuns(); }
    // Gives back the memory of the runs once the chains are grown.
    void releaseRuns()
    {
        if (paired_)
            paired_->releaseRuns();
    }

    // Of the end points of joinable strokes not yet taken, in contour set
    // set, the one with the smallest id within the tolerance of end point
    // tip, or -1.
    int find(int tip, int32_t set)
    {
        if (!paired_ && !hashed_) {
            const size_t endCount = taken_.size() * 2;
            while (first_ < endCount && (!strokes_[first_ / 2].joinable || taken_[first_ / 2]))
                ++first_;
            if (first_ == endCount)
                return -1;
            const geometryPoint &p = arr_[pointIndexOf(first_)], &q = arr_[pointIndexOf(size_t(tip))];
            if (strokes_[first_ / 2].set == set && withinTolerance(p.x, p.y, p.z, q.x, q.y, q.z))
                return int(first_);
            buildIndex();
        }
        if (hashed_)
            return hashed_->find(tip, set);
        return paired_->find(tip);
    }

private:
    int pointIndexOf(size_t id) const
    {
        const Stroke &st = strokes_[id / 2];
        return (id & 1) ? st.last : st.first;
    }

    void buildIndex()
    {
        if (search_ != JoinSearch::Hashed) {
            auto paired = std::make_unique<PairedEnds>(taken_);
            const size_t limit = search_ == JoinSearch::Paired ? SIZE_MAX : kMaxPairedCellEnds;
            if (paired->pair(strokes_, arr_, bounds_, limit)) {
                // Runs pay where the table of end points outgrows the cache
                // of one core (always walked when asked for the pairing).
                if (search_ == JoinSearch::Paired || strokes_.size() >= kRunsFromStrokes)
                    paired->walkRuns(strokes_);
                paired_ = std::move(paired);
                return;
            }
        }
        hashed_ = std::make_unique<EndIndex>(strokes_, arr_, taken_);
    }

    const std::vector<Stroke> &strokes_;
    const geometryPoint *arr_;
    const EndBounds &bounds_;
    const JoinSearch search_;
    std::vector<char> taken_;
    size_t first_ = 0;
    std::unique_ptr<PairedEnds> paired_;
    std::unique_ptr<EndIndex> hashed_;
};

// A stroke of a chain: the indices of its first and last point as written,
// so that writing the chains reads no stroke again. Joinable strokes have
// two points or more, so from > to marks one walked backwards.
struct ChainItem {
    int from, to;

    bool reversed() const { return from > to; }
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

// Every stroke ends up in exactly one chain, so one array of one item per
// stroke holds them all, written once and never moved: the strokes met
// ahead of a chain's first stroke grow from the bottom, those met behind it
// from the top down, which leaves them in the order they are written. A
// chain is its piece behind, read upwards, then its piece ahead; both lie
// next to those of the chain before.
struct Chain {
    int head; // the stroke it was grown from
    int behind, ahead; // items in each piece, the head being the first ahead
};

struct Chains {
    std::unique_ptr<ChainItem[]> items; // per stroke, each written once
    std::vector<Chain> list; // in the order of their heads
    std::vector<int> behind; // the ends met behind a chain, read ahead
    int joins = 0;
};

// Grows a chain from every stroke not yet taken, in array order: forwards
// from its end, then backwards from its start.
void growChains(const std::vector<Stroke> &strokes, JoinFinder &ends, Chains &chains)
{
    const int strokeCount = int(strokes.size());
    chains.items.reset(new ChainItem[size_t(strokeCount)]);
    ChainItem *items = chains.items.get();
    int bottom = 0, top = strokeCount;
    // Takes the strokes of a run up to the first one taken, handing each
    // step to put. False when it met one taken (the chain ends there), else
    // true with met the last end point met, from whose stroke it goes on.
    auto takeRun = [&ends](const PairedEnds::RunStep *run, int length, int &met, auto put) {
        for (int r = 0; r < length; ++r) {
            if (ends.taken(run[r].met / 2))
                return false;
            ends.take(run[r].met / 2);
            put(run[r]);
        }
        met = run[length - 1].met;
        return true;
    };
    for (int s = 0; s < strokeCount; ++s) {
        if (ends.taken(s))
            continue;
        const Stroke &st = strokes[size_t(s)];
        ends.take(s);
        const int aheadFrom = bottom, behindFrom = top;
        items[bottom++] = ChainItem{st.first, st.last};
        if (st.joinable) {
            // Each step of a chain waits for the entry of the stroke it
            // meets. While the chain grows forwards, the ends that it would
            // meet behind are read as well, as far as each has one partner
            // only: the search then just tells whether that partner is taken,
            // and the steps behind no longer wait on one another.
            std::vector<int> &behind = chains.behind;
            behind.clear();
            int scout = 2 * s;
            // The other end of the stroke just taken is where the chain goes on.
            // A stroke met is walked from the end met to its other end.
            // Along a run, the strokes met are known ahead: the chain takes
            // them up to the first one taken, where it ends, or on to the
            // run's end, from where it goes on searching. The steps behind
            // then follow runs too and need no scout.
            if (ends.hasRuns())
                scout = -1;
            for (int tip = 2 * s + 1, met;; tip = met ^ 1) {
                int length = 0;
                if (const PairedEnds::RunStep *run = ends.runFrom(tip, length)) {
                    if (!takeRun(run, length, met, [&](const PairedEnds::RunStep &r) {
                            items[bottom++] = ChainItem{r.from, r.to};
                        }))
                        break;
                    continue;
                }
                if ((met = ends.find(tip, st.set)) < 0)
                    break;
                ends.take(met / 2);
                items[bottom++] = ChainItem{ends.pointOf(met), ends.pointOf(met ^ 1)};
                if (scout >= 0 && (scout = ends.onlyPartner(scout)) >= 0) {
                    behind.push_back(scout);
                    scout ^= 1;
                }
            }
            // Met behind the chain: it comes in from its other end.
            constexpr size_t fetchAhead = 8;
            size_t k = 0;
            for (int tail = 2 * s, met;; tail = met ^ 1, ++k) {
                int length = 0;
                const PairedEnds::RunStep *run = k < behind.size() ? nullptr : ends.runFrom(tail, length);
                if (run) {
                    if (!takeRun(run, length, met, [&](const PairedEnds::RunStep &r) {
                            items[--top] = ChainItem{r.to, r.from};
                        }))
                        break;
                    continue;
                }
                if (k < behind.size()) {
                    if (k + fetchAhead < behind.size())
                        ends.prefetch(behind[k + fetchAhead]);
                    met = ends.taken(behind[k] / 2) ? -1 : behind[k];
                } else {
                    met = ends.find(tail, st.set);
                }
                if (met < 0)
                    break;
                ends.take(met / 2);
                items[--top] = ChainItem{ends.pointOf(met ^ 1), ends.pointOf(met)};
            }
        }
        const Chain c{s, behindFrom - top, bottom - aheadFrom};
        chains.list.push_back(c);
        chains.joins += c.behind + c.ahead - 1;
    }
}

geometryPoint *mergeStrokes(int *outCount, const geometryPoint *arr, int n, JoinSearch search)
{
    // 1. Strokes and contour sets.
    std::vector<Stroke> strokes;
    std::vector<int> setEnd; // per set: index of its last point
    EndBounds bounds;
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
                if (s.joinable) {
                    bounds.add(arr[s.first]);
                    bounds.add(arr[s.last]);
                }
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

    // 2. Find which end points meet and grow the chains.
    Chains chains;
    JoinFinder ends(strokes, arr, bounds, search);
    growChains(strokes, ends, chains);
    ends.releaseRuns();
    if (chains.joins == 0)
        return nullptr;

    // 4. Write the chains where their first stroke stood. Every joint keeps one
    //    point; every chain ends with a jump; the last point of each contour
    //    set keeps the set's original end flags.
    const int total = n - chains.joins;
    // Every point of the result is written below, in order, exactly once:
    // neither cleared nor made resident ahead of the writes. Taken at its
    // size only now, it reuses the memory the pairing has just given back
    // instead of faulting in a fresh block on every call.
    auto *out =
        static_cast<geometryPoint *>(resizeBlock(nullptr, kPointMagic, sizeof(geometryPoint), total, false, false));
    if (!out)
        return nullptr;
    int w = 0;
    // Copies the strokes of one piece of a chain; first tells whether the
    // piece starts the chain.
    auto writePiece = [&](const ChainItem *piece, int count, bool first) {
        constexpr int kAhead = 24;
        for (int c = 0; c < count; ++c) {
            // A piece lies in the order written: the points a few items on
            // are fetched while these are copied, both ends (a short stroke
            // may straddle two lines).
            if (c + kAhead < count) {
                __builtin_prefetch(&arr[piece[c + kAhead].from]);
                __builtin_prefetch(&arr[piece[c + kAhead].to]);
            }
            const ChainItem &it = piece[c];
            const bool rev = it.reversed();
            const int len = (rev ? it.from - it.to : it.to - it.from) + 1;
            for (int k = 0; k < len; ++k) {
                const geometryPoint &src = arr[rev ? it.from - k : it.from + k];
                if (k == 0 && (c > 0 || !first)) {
                    out[w - 1].flags |= innerFlags(src.flags, rev);
                    continue;
                }
                out[w] = src;
                out[w].flags = innerFlags(src.flags, rev);
                ++w;
            }
        }
    };
    const ChainItem *items = chains.items.get();
    int ahead = 0, behind = strokeCount;
    for (size_t k = 0; k < chains.list.size(); ++k) {
        const Chain &chain = chains.list[k];
        behind -= chain.behind;
        writePiece(items + behind, chain.behind, true);
        writePiece(items + ahead, chain.ahead, chain.behind == 0);
        ahead += chain.ahead;
        out[w - 1].flags |= VADO_PT_JUMP;
        // The set ends once all its strokes are written: the next chain
        // belongs to a later set, or none is left.
        const int set = strokes[size_t(chain.head)].set;
        if (k + 1 == chains.list.size() || strokes[size_t(chains.list[k + 1].head)].set != set) {
            const unsigned char endFlags = arr[setEnd[size_t(set)]].flags & kStrokeEnd;
            out[w - 1].flags = static_cast<unsigned char>((out[w - 1].flags & ~kStrokeEnd) | endFlags);
        }
    }
    *outCount = w;
    return out;
}

} // namespace

geometryPoint *vado::mergeLines(int *outCount, const geometryPoint *arr, int count, JoinSearch search)
{
    if (!outCount || !arr || count < 2)
        return nullptr;
    try {
        return mergeStrokes(outCount, arr, count, search);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

extern "C" geometryPoint *vado_geom_merge_lines(int *outCount, const geometryPoint *arr, int count)
{
    return mergeLines(outCount, arr, count, JoinSearch::Automatic);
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
bool clipSegment(double ax, double ay, double bx, double by, double minX, double minY, double maxX, double maxY,
                 double &t0, double &t1)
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

extern "C" geometryPoint *vado_geom_get_inner_part(const geometryPoint *arr, int count, double minX, double minY,
                                                   double maxX, double maxY, double ox, double oy, double oz,
                                                   int *outCount)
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
        if (!finite3(a) || !finite3(b) || !clipSegment(a.x, a.y, b.x, b.y, minX, minY, maxX, maxY, t0, t1) ||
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
