#pragma once

// Helpers of the tests that drive the main window: a plug-in library found by
// its file name, and a menu command run as the menu bar runs it, with what
// GTK does after it.

#include "guiEnvironment.h"

#include "canvas/gtkNotebookSupport.h"

#include "model/vadoExternalIOLib.h"

#include <wx/event.h>
#include <wx/string.h>

// The loaded library of the list whose file is named so; null when none is.
inline vadoExternalIOLib *plugin(vadoExternalIOLibs *list, const char *file)
{
    if (list)
        for (vadoExternalIOLib *lib : list->libs)
            if (lib->path.EndsWith(wxString("/") + file))
                return lib;
    return nullptr;
}

// The loaded primary element plug-in whose file is named so.
inline vadoExternalIOLib *plugin(const char *file)
{
    return plugin(primaryPluginLibs, file);
}

// Runs the menu command in the test's main window, then the toolkit's events
// it leaves behind.
inline void runMenu(int id)
{
    wxCommandEvent command(wxEVT_MENU, id);
    testWindow()->OnMenu(command);
    runToolkitEvents();
}
