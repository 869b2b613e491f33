/*
 * Derives axis masks and axis-to-view lookups from the shared table.
 */
#include "canvas/viewAxes.h"

int viewAxisMask(int view)
{
    const viewAxes *axes = viewAxesOf(view);
    return axes ? (1 << axes->horizontal) | (1 << axes->vertical) : 0;
}

int viewAlongAxis(int axis)
{
    // Each depth occurs in one row, so row order is irrelevant.
    for (const viewAxes &axes : VIEW_AXES)
        if (axes.depth == axis)
            return axes.view;
    return 0;
}
