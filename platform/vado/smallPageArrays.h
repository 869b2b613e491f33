#pragma once

// While one lives, the point arrays of 256 KiB or more that the thread makes
// or grows go on small pages of their own (vado_geom_small_pages): for code
// that fills them once, in order, from a file.

#include "vado.h"

class smallPageArrays {
public:
    smallPageArrays() : was(vado_geom_small_pages(1)) {}
    ~smallPageArrays() { vado_geom_small_pages(was); }
    smallPageArrays(const smallPageArrays &) = delete;
    smallPageArrays &operator=(const smallPageArrays &) = delete;

private:
    int was;
};
