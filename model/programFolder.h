#pragma once

// The program's own files (the plug-in folders, "icons", "translations" and
// the OEM file) lie in the folder of the program itself, the folder of
// /proc/self/exe, and are found there whatever the working directory is:
// starting the program from a folder that holds a "priplugins" of its own
// must load nothing from it.

#include "tova.h"

#include <wx/string.h>

// The folder of the running program, without a trailing "/"; empty when it
// cannot be told (then programFile leaves names as they are).
wxString programFolder();

// Programs that are not in the run directory themselves (tests, benchmarks)
// name it here before they load anything; an empty folder returns to the
// program's own.
void setProgramFolder(const wxString &folder);

// A file or folder of the program's own: a relative name is taken from the
// program folder, an absolute one stays as it is.
wxString programFile(const wxString &name);

// Loads a plug-in library of the program's own (programFile), its name in
// the file system's encoding and not cut to a fixed field, so that a long or
// non-ASCII path loads as it is; null when it cannot be loaded.
tova_dlib loadProgramLibrary(const wxString &name);

// The loaded library's function of that name as a pointer of type T; null
// when the library has none.
template <typename T> T librarySymbol(tova_dlib library, const char *name)
{
    return reinterpret_cast<T>(tova_dlib_get_symbol(library, name));
}
