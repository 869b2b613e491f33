// Library-owned arrays of points and line pairs: allocation with a hidden
// capacity, appending, dots, translation.
#include "vado_internal.h"

#include "smallPageArrays.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace vado {

namespace {

// The least a new array holds. Most elements of a drawing are short (a line
// has two points, and every element keeps its points and their transformed
// copy), so room for eight cost a two-point element 512 bytes where 128 are
// used. With room for only two, their blocks (112 bytes) fall among the
// sizes the C library keeps apart without joining freed neighbours, and
// deleting many elements then costs a sweep over all of them at the next
// large request (measured: deleting 10^5 elements 60 % slower).
constexpr int64_t kMinCapacity = 4;

char *elements(BlockHeader *h)
{
    return reinterpret_cast<char *>(h) + sizeof(BlockHeader);
}

// The one released block kept for reuse (see releaseBlock), and the sizes
// of blocks worth keeping: below the lower bound the heap serves a request
// from memory it already has.
std::atomic<BlockHeader *> spareBlock{nullptr};
constexpr size_t kSpareMinBytes = size_t(4) << 20;
constexpr size_t kSpareMaxBytes = size_t(64) << 20;

size_t blockBytes(const BlockHeader *h)
{
    return sizeof(BlockHeader) + size_t(h->capacity) * h->elemSize;
}

// Blocks larger than the kept one are mapped by the library itself, on
// small pages, and grow by moving their pages, never by copying. Nothing
// keeps them once released, so every one is touched fresh, and the first
// touch of fresh huge pages (which the programs ask the C library for, for
// the sake of the many small objects of a drawing and of what is used
// again) can cost many times that of small ones: on a virtual machine whose
// host takes back the guest's free memory, 14 ms per MB against 0.4 ms (a
// 100 MB HPGL import took 24-26 s instead of 2.7 s). Where huge pages are
// cheap, small ones cost such a block about 0.3 ms per MB more. Smaller
// blocks stay with the C library: they are used again, and read at random
// (merging) they gain from the huge pages' reach.
constexpr size_t kMappedMinBytes = kSpareMaxBytes + 1;

// A reader filling arrays from a file writes each page once, in order, and
// gains nothing from huge pages while it does; on that host a 10 MB HPGL
// file took 2 s on fresh huge pages against 0.28 s on small ones, and a
// 1 MB one 0.2 s against 0.03 s, its arrays of a megabyte each lying in
// fresh huge pages of the heap. So while a thread says so
// (vado_geom_small_pages), the arrays it makes or grows go on small pages of
// their own from a quarter of a megabyte; smaller ones share the heap's
// pages with the elements.
thread_local bool smallPagesWanted = false;

size_t mappedMinBytes()
{
    return smallPagesWanted ? SMALL_PAGE_BLOCK_BYTES : kMappedMinBytes;
}

size_t mappedLength(size_t bytes)
{
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) & ~(page - 1);
}

// BlockHeader::reserved of a mapped block holds the length of its mapping
// (0 for a block of the C library's): a block kept for reuse may be taken by
// an array of another element size, whose capacity rounds down and no
// longer tells how many pages the block spans.
BlockHeader *mapBlock(size_t bytes)
{
    auto *h = static_cast<BlockHeader *>(mapSmallPages(bytes));
    if (h)
        h->reserved = int64_t(mappedLength(bytes));
    return h;
}

// A block of at least bytes, its header's reserved field set; null when
// memory is short.
BlockHeader *newBlock(size_t bytes)
{
    // When no mapping can be had (the process may be at its count of
    // mappings), the C library may still have the memory.
    if (bytes >= mappedMinBytes())
        if (BlockHeader *mapped = mapBlock(bytes))
            return mapped;
    auto *h = static_cast<BlockHeader *>(std::malloc(bytes));
    if (h)
        h->reserved = 0;
    return h;
}

void freeBlock(BlockHeader *h)
{
    if (!h)
        return;
    if (h->reserved > 0)
        munmap(h, size_t(h->reserved));
    else
        std::free(h);
}

// The block resized to bytes, its contents kept up to the smaller of the two
// sizes (as realloc does); null, with h untouched, when memory is short. The
// caller sets the capacity that bytes holds.
BlockHeader *reallocBlock(BlockHeader *h, size_t bytes)
{
    if (h->reserved > 0) {
        const size_t have = size_t(h->reserved), want = mappedLength(bytes);
        if (want == have)
            return h;
        void *p = mremap(h, have, want, MREMAP_MAYMOVE);
        if (p == MAP_FAILED)
            return nullptr;
        auto *moved = static_cast<BlockHeader *>(p);
        moved->reserved = int64_t(want);
        return moved;
    }
    if (bytes >= mappedMinBytes())
        if (BlockHeader *mapped = mapBlock(bytes)) {
            const int64_t length = mapped->reserved;
            std::memcpy(mapped, h, std::min(blockBytes(h), bytes));
            mapped->reserved = length;
            std::free(h);
            return mapped;
        }
    return static_cast<BlockHeader *>(std::realloc(h, bytes));
}

// Keeps h as the spare block when it is worth keeping, freeing the one it
// replaces; frees it otherwise.
void keepOrFree(BlockHeader *h)
{
    const size_t bytes = blockBytes(h);
    if (bytes >= kSpareMinBytes && bytes <= kSpareMaxBytes)
        h = spareBlock.exchange(h);
    freeBlock(h);
}

// The spare block when a request of bytes may have it, else null. A
// scratch request, given back soon, may have a spare block of any size.
BlockHeader *takeSpare(size_t bytes, bool scratch)
{
    if (bytes < kSpareMinBytes || bytes > kSpareMaxBytes)
        return nullptr;
    BlockHeader *h = spareBlock.exchange(nullptr);
    if (!h)
        return nullptr;
    const size_t have = blockBytes(h);
    if (have >= bytes && (scratch || have / 2 <= bytes))
        return h;
    keepOrFree(h);
    return nullptr;
}

BlockHeader *allocate(uint32_t magic, uint32_t elemSize, int64_t capacity, bool scratch = false)
{
    const size_t bytes = sizeof(BlockHeader) + size_t(capacity) * elemSize;
    BlockHeader *h = takeSpare(bytes, scratch);
    if (h) {
        // All of the spare block is the new one's capacity.
        capacity = int64_t((blockBytes(h) - sizeof(BlockHeader)) / elemSize);
    } else {
        h = newBlock(bytes);
        if (!h)
            return nullptr;
    }
    h->magic = magic;
    h->elemSize = elemSize;
    h->capacity = capacity;
    h->size = 0;
    return h;
}

// The elements a caller has just asked for, when they span megabytes, are
// made resident in one call instead of one page fault at a time as they are
// first written; spare capacity is left alone, so a block never holds more
// memory than its elements need. Failing to do so is harmless.
void prefault(char *from, size_t bytes)
{
    if (bytes < (size_t(4) << 20))
        return;
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t start = (reinterpret_cast<uintptr_t>(from) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(from) + bytes) & ~(page - 1);
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_POPULATE_WRITE);
}

} // namespace

BlockHeader *headerOf(void *data, uint32_t magic)
{
    if (!data)
        return nullptr;
    auto *h = reinterpret_cast<BlockHeader *>(static_cast<char *>(data) - sizeof(BlockHeader));
    return h->magic == magic ? h : nullptr;
}

void *resizeBlock(void *data, uint32_t magic, uint32_t elemSize, int64_t n, bool zeroNew, bool populate)
{
    const int64_t limit = maxCount(elemSize);
    if (n < 0 || n > limit)
        return nullptr;

    if (!data) {
        BlockHeader *h = allocate(magic, elemSize, std::max(n, kMinCapacity));
        if (!h)
            return nullptr;
        if (populate)
            prefault(elements(h), size_t(n) * elemSize);
        if (zeroNew)
            std::memset(elements(h), 0, size_t(n) * elemSize);
        h->size = n;
        return elements(h);
    }

    BlockHeader *h = headerOf(data, magic);
    if (!h || h->elemSize != elemSize)
        return nullptr;

    if (n > h->capacity) {
        // Geometric growth keeps one-at-a-time growth amortised O(1).
        int64_t want = std::min(std::max(n, h->capacity * 2), limit);
        // A large array grows in place, onto pages the system hands out; it
        // recycles those of a block just freed fastest, so a kept one goes
        // back to it rather than lie idle beside the growth.
        const size_t wantBytes = sizeof(BlockHeader) + size_t(want) * elemSize;
        if (wantBytes >= kSpareMinBytes)
            freeBlock(spareBlock.exchange(nullptr));
        BlockHeader *mem = reallocBlock(h, wantBytes);
        if (!mem && want > n) {
            want = n;
            mem = reallocBlock(h, sizeof(BlockHeader) + size_t(want) * elemSize);
        }
        if (!mem)
            return nullptr; // the old block is untouched
        h = mem;
        h->capacity = want;
    } else if (n < h->capacity / 4 && h->capacity > 1024) {
        // Give back most of a block that shrank a lot; failing to is harmless.
        int64_t want = std::max(n * 2, kMinCapacity);
        if (BlockHeader *mem = reallocBlock(h, sizeof(BlockHeader) + size_t(want) * elemSize)) {
            h = mem;
            h->capacity = want;
            h->size = std::min(h->size, want);
        }
    }

    if (n > h->size && populate)
        prefault(elements(h) + size_t(h->size) * elemSize, size_t(n - h->size) * elemSize);
    if (zeroNew && n > h->size)
        std::memset(elements(h) + size_t(h->size) * elemSize, 0, size_t(n - h->size) * elemSize);
    h->size = n;
    return elements(h);
}

void noteCount(void *data, uint32_t magic, int64_t n)
{
    if (BlockHeader *h = headerOf(data, magic))
        if (n >= 0 && n <= h->capacity)
            h->size = n;
}

void releaseBlock(void *data, uint32_t magic)
{
    BlockHeader *h = headerOf(data, magic);
    if (!h)
        return;
    h->magic = 0; // a second release of the same block is then refused
    keepOrFree(h);
}

void *takeScratch(size_t bytes)
{
    const size_t points = (bytes + sizeof(geometryPoint) - 1) / sizeof(geometryPoint);
    if (points > size_t(maxCount(sizeof(geometryPoint))))
        return nullptr;
    BlockHeader *h = allocate(kPointMagic, sizeof(geometryPoint), std::max(int64_t(points), kMinCapacity), true);
    return h ? elements(h) : nullptr;
}

void releaseScratch(void *data)
{
    releaseBlock(data, kPointMagic);
}

} // namespace vado

void *mapSmallPages(size_t bytes)
{
    const size_t length = vado::mappedLength(bytes);
    void *p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    madvise(p, length, MADV_NOHUGEPAGE); // only a hint; failing is harmless
    return p;
}

void unmapSmallPages(void *block, size_t bytes)
{
    if (block)
        munmap(block, vado::mappedLength(bytes));
}

using namespace vado;

extern "C" geometryPoint *vado_geom_realloc(geometryPoint *arr, int count)
{
    return static_cast<geometryPoint *>(resizeBlock(arr, kPointMagic, sizeof(geometryPoint), count));
}

extern "C" geometryPoint *vado_geom_realloc_unset(geometryPoint *arr, int count)
{
    return static_cast<geometryPoint *>(resizeBlock(arr, kPointMagic, sizeof(geometryPoint), count, false, false));
}

extern "C" int vado_geom_small_pages(int on)
{
    const int was = smallPagesWanted ? 1 : 0;
    smallPagesWanted = on != 0;
    return was;
}

extern "C" void vado_geom_release(geometryPoint *arr)
{
    releaseBlock(arr, kPointMagic);
}

extern "C" geometryPoint *vado_geom_append(geometryPoint *arr, int count, const geometryPoint *src, int srcCount,
                                           double dx, double dy, double dz)
{
    if (count < 0 || srcCount < 0 || (srcCount > 0 && !src) || (count > 0 && !arr))
        return nullptr;
    if (arr) {
        BlockHeader *h = headerOf(arr, kPointMagic);
        if (!h || count > h->capacity)
            return nullptr;
    }
    if (srcCount == 0 && arr)
        return arr;
    const int64_t total = int64_t(count) + srcCount;
    if (total > INT32_MAX)
        return nullptr;

    // The source may be points of the array itself; growing can move them.
    int64_t srcOffset = -1;
    BlockHeader *before = headerOf(arr, kPointMagic);
    if (before && src) {
        auto a = reinterpret_cast<uintptr_t>(arr);
        auto s = reinterpret_cast<uintptr_t>(src);
        auto bytes = static_cast<uintptr_t>(before->capacity) * sizeof(geometryPoint);
        if (s >= a && s < a + bytes) {
            if ((s - a) % sizeof(geometryPoint) != 0)
                return nullptr;
            srcOffset = int64_t((s - a) / sizeof(geometryPoint));
            if (srcOffset + srcCount > count)
                return nullptr; // only the array's own valid points may be the source
        }
    }

    // The caller's count is what is valid now; everything behind it is new.
    const int64_t oldSize = before ? before->size : 0;
    if (before)
        before->size = count;
    // Every new point is written below, so the growth need not zero them.
    auto *out = static_cast<geometryPoint *>(resizeBlock(arr, kPointMagic, sizeof(geometryPoint), total, false));
    if (!out) {
        if (before)
            before->size = oldSize;
        return nullptr;
    }
    const geometryPoint *from = srcOffset >= 0 ? out + srcOffset : src;
    for (int i = 0; i < srcCount; ++i) {
        geometryPoint p = from[i];
        p.x += dx;
        p.y += dy;
        p.z += dz;
        out[count + i] = p;
    }
    return out;
}

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMinDotEdges = 3;
constexpr int kMaxDotEdges = 360;
// A spiral never gets more segments than this, whatever the settings say; a
// slope too small for it is widened so the spiral still ends at its radius.
constexpr int kMaxSpiralSegments = 65536;

geometryPoint pointAt(const geometryPoint &c, double r, double angle)
{
    geometryPoint q{};
    q.x = c.x + r * std::cos(angle);
    q.y = c.y + r * std::sin(angle);
    q.z = c.z;
    return q;
}

} // namespace

extern "C" geometryPoint *vado_geom_append_dot(geometryPoint *arr, int *count, const geometryPoint *p, int useCustomDot,
                                               const vado_dot_settings *settings)
{
    if (!count || !p || *count < 0 || (*count > 0 && !arr))
        return nullptr;
    const int base = *count;

    int edges = 0; // > 0: a custom dot with this many segments per turn
    int segments = 0; // segments in total
    double rStart = 0, rEnd = 0;
    if (useCustomDot && settings) {
        edges = std::clamp(settings->dotEdges, kMinDotEdges, kMaxDotEdges);
        const double outer = settings->dotOuterRadius / 1000.0; // settings are µm
        double inner = std::max(settings->dotInnerRadius, 0) / 1000.0;
        const double slope = settings->dotSlope / 1000.0;
        if (outer <= 0) {
            edges = 0; // no radius: the plain dot
        } else if (settings->dotStyle == 1 && slope > 0 && inner != outer) {
            double lo = std::min(inner, outer), hi = std::max(inner, outer);
            double turns = (hi - lo) / slope;
            double segs = std::ceil(turns * edges - 1e-9);
            segments = int(std::clamp(segs, 1.0, double(kMaxSpiralSegments)));
            bool insideOut = (settings->dotFlags & VADO_DOT_INSIDE_OUT) != 0;
            rStart = insideOut ? lo : hi;
            rEnd = insideOut ? hi : lo;
        } else {
            // The polygon, and a spiral that cannot wind (no slope, or equal
            // radii): one closed turn at the outer radius.
            segments = edges;
            rStart = rEnd = outer;
        }
    }

    const int added = edges > 0 ? segments + 1 : 1;
    if (int64_t(base) + added > INT32_MAX)
        return nullptr;
    BlockHeader *h = headerOf(arr, kPointMagic);
    if (arr && (!h || base > h->capacity))
        return nullptr;
    const geometryPoint centre = *p; // p may point into arr
    const int64_t oldSize = h ? h->size : 0;
    if (h)
        h->size = base;
    auto *out = static_cast<geometryPoint *>(
        resizeBlock(arr, kPointMagic, sizeof(geometryPoint), int64_t(base) + added, false));
    if (!out) {
        if (h)
            h->size = oldSize;
        return nullptr;
    }

    geometryPoint *d = out + base;
    if (edges == 0) {
        d[0] = geometryPoint{};
        d[0].x = centre.x;
        d[0].y = centre.y;
        d[0].z = centre.z;
    } else {
        const double dir = (settings->dotFlags & VADO_DOT_CCW) ? 1.0 : -1.0;
        const double step = dir * 2.0 * kPi / edges;
        for (int k = 0; k <= segments; ++k) {
            double r = rStart + (rEnd - rStart) * double(k) / segments;
            d[k] = pointAt(centre, r, step * (k % edges));
        }
        if (rStart == rEnd)
            d[segments] = d[0]; // a closed polygon ends exactly where it began
    }
    d[added - 1].flags = VADO_PT_JUMP;
    *count = base + added;
    return out;
}

extern "C" void vado_geom_translate(geometryPoint *arr, int count, double dx, double dy, double dz)
{
    if (!arr || count <= 0)
        return;
    for (int i = 0; i < count; ++i) {
        arr[i].x += dx;
        arr[i].y += dy;
        arr[i].z += dz;
    }
}

extern "C" geometryPair *vado_geom_pair_realloc(geometryPair *arr, int count)
{
    return static_cast<geometryPair *>(resizeBlock(arr, kPairMagic, sizeof(geometryPair), count));
}

extern "C" void vado_geom_pair_release(geometryPair *arr)
{
    releaseBlock(arr, kPairMagic);
}
