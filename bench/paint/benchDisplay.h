#pragma once

// Start-up shared by the canvas benchmarks: wxWidgets with a display (they
// draw into memory bitmaps and create windows), no logging, and no fit of
// the views on the first paint.

#include "canvas/DrawCanvasBase.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>

class benchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// False (after saying why) when there is no display.
inline bool startBenchDisplay(const char *name, char *argv0)
{
    wxApp::SetInstance(new benchApp);
    int wxArgc = 1;
    char *wxArgv[] = {argv0, nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        std::fprintf(stderr, "%s: cannot initialise wxWidgets (no display? run under xvfb-run)\n", name);
        return false;
    }
    wxTheApp->CallOnInit();
    wxLog::EnableLogging(false);
    initialFitPending = false;
    return true;
}
