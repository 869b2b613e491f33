// Shared internals of libvado: the hidden block header in front of every
// library-owned array.
#ifndef VADO_INTERNAL_H
#define VADO_INTERNAL_H

#include "vado.h"

#include <cstddef>
#include <cstdint>

namespace vado {

// 32 bytes in front of the first element, so the elements stay 16-aligned.
struct BlockHeader {
    uint32_t magic;
    uint32_t elemSize;
    int64_t capacity; // elements the block can hold
    int64_t size; // count last set through the library
    int64_t reserved; // length of the mapping of a block mapped on its own, else 0
};
static_assert(sizeof(BlockHeader) == 32, "block header must keep 32-byte steps");

constexpr uint32_t kPointMagic = 0x56504f54u; // "VPOT"
constexpr uint32_t kPairMagic = 0x56504152u; // "VPAR"

// No single array may exceed this many bytes (well below what a caller could
// ever need, and above it a request is treated as a fault, not tried).
constexpr size_t kMaxArrayBytes = size_t(1) << 32;

inline int64_t maxCount(uint32_t elemSize)
{
    return int64_t((kMaxArrayBytes - sizeof(BlockHeader)) / elemSize);
}

// Header of a library array, or null when data is null or not one of ours.
BlockHeader *headerOf(void *data, uint32_t magic);

// Resizes a library array (or makes a new one when data is null) so that it
// holds n usable elements. Elements past the previous size are zeroed unless
// zeroNew is false: callers that overwrite every new element at once pass
// false and skip touching the memory twice. Capacity beyond n is never zeroed.
// Returns null on failure and leaves data as it was.
// zeroNew clears the elements behind the old size; populate makes large
// runs of them resident in one call. A caller that writes the new elements
// at once, in order, asks for neither: each page is then touched once, by
// its first write, while the writer's data is in the cache.
void *resizeBlock(void *data, uint32_t magic, uint32_t elemSize, int64_t n, bool zeroNew = true, bool populate = true);

// Records the count the caller now has after an in-place change, so that a
// later growth zeroes the elements behind it.
void noteCount(void *data, uint32_t magic, int64_t n);

// Frees a library array. One large block (megabytes, up to 64 MiB) is kept
// instead and handed to the next large request it fits without wasting more
// than half of it: such a block comes from a fresh mapping, whose every page
// faults and is cleared on its first write, and callers that release one
// large array and make another (a joined copy replacing its source, one
// operation run again) would otherwise pay that on every call. The programs'
// heap keeps as much free memory at its top. An array growing to megabytes
// frees the kept block first, so that the system recycles its pages for the
// growth.
void releaseBlock(void *data, uint32_t magic);

// Unset memory of at least bytes for a library call's own use, from the same
// blocks as the arrays, so that a large one, given back, is what the call's
// next large array reuses; null when there is none. releaseScratch gives it
// back (null is fine).
void *takeScratch(size_t bytes);
void releaseScratch(void *data);

// How merge_lines finds the end points that meet. Automatic pairs them all
// before joining (and, for large drawings, walks runs of strokes ahead along
// the pairs) and searches a hash table only when many end points crowd one
// place; Paired (always with runs) and Hashed each take one way for every
// input. All three join the same strokes in the same order.
enum class JoinSearch { Automatic, Paired, Hashed };

// vado_geom_merge_lines, by the given way.
geometryPoint *mergeLines(int *outCount, const geometryPoint *arr, int count, JoinSearch search);

} // namespace vado

#endif
