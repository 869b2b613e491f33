// What every kind of group does alike, in the tool edition, which has no
// slice groups: the active groups' pages and the commands that make active
// groups.
#include "groupCommandTests.h"
#include "groupPageTests.h"

static_assert(QV_EDITION_TOOL == 1, "tool edition tests");
