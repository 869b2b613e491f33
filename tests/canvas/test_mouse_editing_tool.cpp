// Editing the selection with the mouse in the tool edition's main window
// (top view only, no view icons): hovering over the handles, dragging them,
// panning and dragging points, written once for both editions
// (mouseEditingTables.h).

#include "mouseEditingTables.h"

static_assert(QV_EDITION_TOOL == 1, "tool edition tests");
