#pragma once

// The application object of both programs and the objects that start-up
// creates for the whole run.

#include "app/guiHostServices.h"

#include <wx/app.h>

class projectData;

class MainApp : public wxApp {
public:
    ~MainApp() override;
    bool OnInit() override;
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser &parser) override;
    bool OnCmdLineParsed(wxCmdLineParser &parser) override;

    // The project file named first on the command line; empty when none.
    wxString cmdLineProject;

private:
    // The program's host for the whole run: it owns the translation table
    // and serves the main window.
    guiHostServices programHost;
};

// Start-up after the command line: logging off, image handlers, OEM texts
// (handed to the main window; in the tool edition the OEM title also
// becomes the title that the record's project files carry in their
// annotation), splash screen, sockets, translations (kept by the host), the
// project record, the main window with its shared colour dialog, the shared
// "Imported" description (importedDescriptor(), given its tree icon here);
// then the window is shown,
// the project reset, the named project (if any) loaded by the main canvas
// (only loaded: it has no file name, so the title stays the program's, the
// window keeps its size and the first Save asks for a name; a file that
// cannot be read is reported and the program starts empty), the splash
// screen closed and, in the laser edition, the safety warning shown. The project
// document and the element plug-in registries are made here, once, and
// handed to the main window. False when the translation table, the project
// record or its document cannot be created. The program's host is installed
// for the run before anything of the project is made (the program passes the
// application object's); the main window serves it.
bool runStartUp(const wxString &projectFile, guiHostServices &programHost);

#if !QV_EDITION_TOOL
// The title and text of the laser edition's safety warning, shown as they
// are (not translated).
extern const char *const safetyWarningTitle;
extern const char *const safetyWarningText;
#endif
