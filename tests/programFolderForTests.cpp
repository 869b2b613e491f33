// Test programs are built into their own folder, not into the run directory
// whose plug-in folders, icons, translations and OEM files they use: they
// name it as the program folder before anything is loaded. A test program
// that uses the test hooks of our element plug-ins names the tests' run
// directory instead (QV_TEST_PROGRAM_FOLDER, set by
// qv_uses_plugin_test_copies): the same files, but the tests' copies of the
// plug-ins, which have the hooks.
#include "model/programFolder.h"

#ifndef QV_TEST_PROGRAM_FOLDER
#define QV_TEST_PROGRAM_FOLDER QV_RUN_DIR
#endif

namespace {
const bool runDirectoryNamed = (setProgramFolder(QV_TEST_PROGRAM_FOLDER), true);
} // namespace
