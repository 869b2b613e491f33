#pragma once

// What the benchmarks that drive the real main window share: the toolkit
// started without a main loop of its own, logging off, the image handlers
// in. They need a display: run them under xvfb-run.

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>

class windowBenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// False, after saying so on the error stream under the benchmark's name,
// when the toolkit cannot start.
inline bool startWindowBench(const char *name, char *program)
{
    wxApp::SetInstance(new windowBenchApp);
    // The toolkit keeps what it is given for the whole run.
    static int argc = 1;
    static char *argv[] = {program, nullptr};
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "%s: cannot initialise wxWidgets (no display? run under xvfb-run)\n", name);
        return false;
    }
    wxTheApp->CallOnInit();
    wxLog::EnableLogging(false);
    wxInitAllImageHandlers();
    return true;
}
