#pragma once

// While one lives, the point arrays of 256 KiB or more that the thread makes
// or grows go on small pages of their own (vado_geom_small_pages): for code
// that fills them once, in order, from a file.

#include "vado.h"

#include <cstddef>

// From this size on, what is filled once, in order, from a file goes on
// small pages of its own: the arrays under a smallPageArrays, and the text
// of a file.
constexpr size_t SMALL_PAGE_BLOCK_BYTES = size_t(256) << 10;

// A mapping of its own of at least bytes, kept off huge pages (a hint only);
// null when none can be had. unmapSmallPages gives it back, with the same
// bytes.
void *mapSmallPages(size_t bytes);
void unmapSmallPages(void *block, size_t bytes);

class smallPageArrays {
public:
    smallPageArrays() : was(vado_geom_small_pages(1)) {}
    ~smallPageArrays() { vado_geom_small_pages(was); }
    smallPageArrays(const smallPageArrays &) = delete;
    smallPageArrays &operator=(const smallPageArrays &) = delete;

private:
    int was;
};
