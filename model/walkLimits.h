#pragma once

// How deep and how wide any pass over an element tree goes: nesting below
// the start element (WALK_MAX_DEPTH and vado_beyond_walk_depth of the
// plug-in interface, which the plug-ins that walk groups share), reference
// copies along one axis and in all for one element. The element model never builds trees beyond them; a damaged file
// or a reference group that refers to its own ancestor would, and every
// pass must end. The element walk (model/elementWalk.h) says what a pass
// does beyond them; the passes that are no walk of copies (the project
// reader, the hit test, the data-input steps, the element operations) stop
// their recursion at the same depth.

#include "plugins/pluginInterface.h"

#include <cstdint>

constexpr uint32_t WALK_MAX_COPIES_PER_AXIS = 10000;
constexpr uint64_t WALK_MAX_COPIES_PER_ELEMENT = 1000000;
// Copies multiply through nesting (a group of 1000 x 1000 copies around
// one of 1000 x 1000): one pass visits at most this many copies beyond each
// element's first, in all, as many as one element may have.
constexpr uint64_t WALK_MAX_COPIES_PER_PASS = WALK_MAX_COPIES_PER_ELEMENT;
