// The move group's page in the tool edition: no radial direction, no
// keystone correction, and their values kept.
#include "movePageTests.h"
