// The move group's page in the laser edition.
#include "movePageTests.h"
