// Test programs are built into their own folder, not into the run directory
// whose plug-in folders, icons, translations and OEM files they use: they
// name it as the program folder before anything is loaded.
#include "model/programFolder.h"

namespace {
const bool runDirectoryNamed = (setProgramFolder(QV_RUN_DIR), true);
} // namespace
