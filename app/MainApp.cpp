#include "app/MainApp.h"

#include "app/MainWin.h"
#include "app/guiHostServices.h"
#include "app/oemTexts.h"
#include "app/splashScreen.h"
#include "document/projectDocument.h"
#include "model/importedDescriptor.h"
#include "model/programFolder.h"
#include "model/projectData.h"
#include "model/vadoExternalIOLib.h"
#include "model/vadoProject.h"
#include "plugins/pluginInterface.h"
#include "widgets/builtinImages.h"
#include "widgets/tovaResourceBundle.h"
#if !QV_EDITION_TOOL
#include "output/scannerBitmapOutput.h"
#endif

#include <wx/artprov.h>
#include <wx/cmdline.h>
#include <wx/colordlg.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/socket.h>

#include <memory>
#include <new>

#if !QV_EDITION_TOOL
const char *const safetyWarningTitle = "Security Warning";
const char *const safetyWarningText =
    "Attention: This application is designed to control laser equipment which may effect a person's health or may "
    "otherwise cause damage. Prior to operation compliance with all relevant safety regulations including additional "
    "hardware-controlled safety measures has to be secured!";
#endif

MainApp::~MainApp()
{
    if (&host() == &programHost)
        setHostServices(nullptr);
}

bool MainApp::OnInit()
{
    // The base parses the command line (OnInitCmdLine, OnCmdLineParsed) and
    // reports a rejected one itself.
    if (!wxApp::OnInit())
        return false;
    if (!runStartUp(cmdLineProject, programHost))
        return false;
    SetTopWindow(programHost.window());
    return true;
}

int MainApp::OnExit()
{
    programHost.replaceTranslations(nullptr);
    return wxApp::OnExit();
}

void MainApp::OnInitCmdLine(wxCmdLineParser &parser)
{
    static const wxCmdLineEntryDesc description[] = {
        {wxCMD_LINE_PARAM, nullptr, nullptr, "project file", wxCMD_LINE_VAL_STRING,
         wxCMD_LINE_PARAM_OPTIONAL | wxCMD_LINE_PARAM_MULTIPLE},
        {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
    };
    parser.SetDesc(description);
    parser.SetSwitchChars("-");
}

bool MainApp::OnCmdLineParsed(wxCmdLineParser &parser)
{
    if (parser.GetParamCount() > 0)
        cmdLineProject = parser.GetParam(0);
    return true;
}

bool runStartUp(const wxString &projectFile, guiHostServices &programHost)
{
    wxLog::EnableLogging(false);
    wxInitAllImageHandlers();
#if !QV_EDITION_TOOL
    installScannerBitmapOutput();
#endif
    const oemTexts branding = readOemFile();
    // Shown until the window is up, closed at the latest on the way out.
    splashScreen splash;
    splash.open(branding.splashImagePath());

    wxSocketBase::Initialize();

    if (!programHost.translations()) {
        std::unique_ptr<tovaResourceBundle> table(new (std::nothrow)
                                                      tovaResourceBundle(programFile("translations/corvane")));
        if (!table)
            return false;
        table->load(programFile("translations/common"));
        programHost.replaceTranslations(std::move(table));
    }
    setHostServices(&programHost);

    // The record of the run comes with its empty pen list and its root
    // group; the document owns it.
    std::unique_ptr<projectData> record(new (std::nothrow) projectData());
    if (!record || !record->rootGroup)
        return false;
#if QV_EDITION_TOOL
    // Every project file written from now on names the product that wrote
    // it: the OEM title, or "Vardelo " without one.
    record->productTitle = branding.oemProductName;
#endif

#if !QV_EDITION_TOOL
    // The user's default configuration is part of every later
    // setProjectDefaults and load (the device setup after a load is the
    // host's).
    vadoProject::installUserDefaultsReader();
#endif

    // The document and the element plug-in registries, once for the run.
    std::unique_ptr<projectDocument> document(new (std::nothrow) projectDocument(std::move(record)));
    if (!document)
        return false;
    loadElementPlugins(document->project());
    MainWin *window = new MainWin(std::move(document), programHost, branding);
    // One colour dialog for the settings dialogs, so that the custom
    // colours last the run.
    window->AdoptColourDialog(new wxColourDialog(nullptr));

    // The shared description is named when first made, so only after the
    // translations are in.
    if (entityDescriptor *imported = importedDescriptor()) {
        // The tree shows icons of 15 x 15 pixels.
        if (!imported->treeIcon)
            imported->treeIcon = new wxBitmap(wxArtProvider::GetBitmap(wxART_FILE_OPEN, wxART_OTHER, wxSize(15, 15)));
    }
    // Hatches read back from a project file show as those a layer file
    // brings, also before any import.
    if (entityDescriptor *hatch = hatchDescriptor()) {
        if (!hatch->treeIcon)
            hatch->treeIcon = new wxBitmap(builtinBitmap(IMAGE_TREE_HATCH));
    }

    window->Show();
    window->ResetProjectOnCanvas();
    // The file named on the command line is loaded, not opened: it does not
    // become the window's project file.
    if (!projectFile.empty())
        window->LoadProjectOnCanvas(projectFile);

    splash.close();
#if !QV_EDITION_TOOL
    // The warning is shown in its original wording in every language.
    wxMessageBox(safetyWarningText, safetyWarningTitle, wxOK | wxICON_EXCLAMATION, window);
#endif
    return true;
}
