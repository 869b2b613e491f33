#pragma once

// The application object of both programs and the objects that start-up
// creates for the whole run.

#include <wx/app.h>

class hostServices;
class projectData;
class wxColourDialog;

class MainApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser &parser) override;
    bool OnCmdLineParsed(wxCmdLineParser &parser) override;

    // The project file named first on the command line; empty when none.
    wxString cmdLineProject;
};

// Start-up after the command line: logging off, image handlers, OEM texts
// (in the tool edition the OEM title also becomes the title that project
// files carry in their annotation), splash screen, colour dialog, sockets, translations, the project record,
// the main window, the shared "Imported" description (importedDescriptor(),
// given its tree icon here); then the window is shown,
// the project reset, the named project (if any) loaded, the splash screen
// closed and, in the laser edition, the safety warning shown. The project
// document and the element plug-in registries are made here, once, and
// handed to the main window. False when the translation table, the project
// record or its document cannot be created. The program's host is installed
// for the run before anything of the project is made (the program passes
// guiServices()).
bool runStartUp(const wxString &projectFile, hostServices &programHost);

#if !QV_EDITION_TOOL
// The title and text of the laser edition's safety warning.
extern const char *const safetyWarningTitle;
extern const char *const safetyWarningText;
#endif

extern wxColourDialog *sharedColourDialog;
