// What every kind of group does alike, in the laser edition: the active
// groups' pages and the commands that make active groups.
#include "groupCommandTests.h"
#include "groupPageTests.h"
