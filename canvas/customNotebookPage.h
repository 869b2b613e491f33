#pragma once

// The base of the parameter pages of built-in elements (split, move and
// slice groups, scanner bitmaps): a window in the main window's parameter
// notebook, one per element class for the whole run, pointed at the
// selected element by SetEntity. It scrolls to what does not fit.

#include "widgets/toolkitLayout.h"

#include <cmath>
#include <cstdint>

class entityBase;

// What the pages write into their elements' parameter words: one bit set or
// cleared, and a value in thousandths rounded to the nearest.
inline void setBit(uint32_t &word, uint32_t bit, bool on)
{
    if (on)
        word |= bit;
    else
        word &= ~bit;
}

inline uint32_t thousandths(double value)
{
    return static_cast<uint32_t>(std::floor(value * 1000.0 + 0.5));
}

class customNotebookPage : public scrolledPage {
public:
    explicit customNotebookPage(wxWindow *notebook);
    // Shows the element's parameters; the base shows nothing.
    virtual void SetEntity(entityBase *element);
};
