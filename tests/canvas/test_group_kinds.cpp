// What every kind of group does alike, in the laser edition: the active
// groups' pages.
#include "groupPageTests.h"
