// A failed import in the tool edition: the project and its open pen
// settings dialog are as they were.
#include "failedImportTests.h"

static_assert(QV_EDITION_TOOL == 1, "tool edition tests");
