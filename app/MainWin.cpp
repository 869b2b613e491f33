#include "app/MainWin.h"

#include "app/DlgPenSettings.h"
#include "app/DlgProjectSettings.h"
#include "app/EntityPanel.h"
#include "app/MainApp.h"
#include "app/aboutBox.h"
#include "app/guiDocumentUi.h"
#include "app/guiHostServices.h"
#include "app/oemTexts.h"
#include "canvas/DrawCanvas.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "canvas/entityMoveGroupNotebookPage.h"
#include "canvas/entitySplitGroupNotebookPage.h"
#include "model/penData.h"
#include "model/programFolder.h"
#include "widgets/builtinImages.h"
#include "widgets/resultMessages.h"
#include "widgets/tovaResourceBundle.h"
#include "widgets/tovaTextCtrl.h"
#if !QV_EDITION_TOOL
#include "canvas/entitySliceGroupNotebookPage.h"
#include "canvas/scannerBitmapNotebookPage.h"
#endif
#include "app/shellImport.h"
#include "document/projectDocument.h"
#include "exchange/exportCLI.h"
#include "exchange/exportCSV.h"
#include "exchange/exportHPGL.h"
#include "exchange/ui/DlgImportCSV.h"
#include "exchange/ui/DlgImportHPGL.h"
#include "model/entityGroup.h"
#include "model/projectData.h"
#include "model/vadoExternalIOLib.h"
#include "model/vadoProject.h"
#include "widgets/toolkitLayout.h"

#if QV_EDITION_TOOL
#include "edition/DlgPenSettings.h"
#include "edition/DlgProjectSettings.h"
#include "edition/dataProcessing.h"
#include "edition/processCommands.h"
#else
#include "output/ExternalIOLib.h"
#include "output/dataProcessing.h"
#include "output/jobCommands.h"
#include "output/ui/processCommands.h"
#endif

#include <wx/artprov.h>
#include <wx/colordlg.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/stockitem.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int startNotebookWidth = 314;
constexpr int startTreeWidth = 200;

wxString stockLabel(wxWindowID id)
{
    return wxGetStockLabel(id, wxSTOCK_WITH_MNEMONIC);
}

wxBitmap stockArt(const wxArtID &id)
{
    return wxArtProvider::GetBitmap(id, wxART_OTHER);
}

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(MainWin, wxFrame)
    EVT_MENU(wxID_EXIT, MainWin::OnMenu)
    EVT_MENU(wxID_PREFERENCES, MainWin::OnMenu)
    EVT_MENU(wxID_NEW, MainWin::OnMenu)
    EVT_MENU(wxID_OPEN, MainWin::OnMenu)
    EVT_MENU(ID_MENU_IMPORT, MainWin::OnMenu)
    EVT_MENU(ID_MENU_EXPORT_CSV, MainWin::OnMenu)
    EVT_MENU(ID_MENU_EXPORT_HPGL, MainWin::OnMenu)
    EVT_MENU(ID_MENU_GROUP, MainWin::OnMenu)
    EVT_MENU(ID_MENU_UNGROUP, MainWin::OnMenu)
    EVT_MENU(ID_MENU_GROUP_TO_SPLIT, MainWin::OnMenu)
    EVT_MENU(ID_MENU_GROUP_TO_MOVE, MainWin::OnMenu)
    EVT_MENU(ID_MENU_DUPLICATE, MainWin::OnMenu)
    EVT_MENU(ID_MENU_SPLIT, MainWin::OnMenu)
    EVT_MENU(ID_MENU_OPTIMISE, MainWin::OnMenu)
    EVT_MENU(ID_MENU_REDUCE, MainWin::OnMenu)
    EVT_MENU(ID_MENU_MERGE, MainWin::OnMenu)
    EVT_MENU(wxID_SAVE, MainWin::OnMenu)
    EVT_MENU(wxID_SAVEAS, MainWin::OnMenu)
    EVT_MENU(wxID_ABOUT, MainWin::OnMenu)
    EVT_MENU(ID_MENU_CREDITS, MainWin::OnMenu)
    EVT_MENU(ID_MENU_PEN_SETTINGS, MainWin::OnMenu)
    EVT_MENU(ID_MENU_SIMULATE, MainWin::OnMenu)
#if !QV_EDITION_TOOL
    EVT_MENU(ID_MENU_EXPORT_CLI, MainWin::OnMenu)
    EVT_MENU(ID_MENU_EXTRUDE, MainWin::OnMenu)
    EVT_MENU(ID_MENU_MARK, MainWin::OnMenu)
    EVT_MENU(ID_MENU_SAVE_DEFAULTS, MainWin::OnMenu)
    EVT_MENU(ID_MENU_LOAD_DEFAULTS, MainWin::OnMenu)
#endif
    EVT_MENU(ID_MENU_INCREMENT, MainWin::OnMenu)
    EVT_MENU(ID_MENU_DECREMENT, MainWin::OnMenu)
    EVT_MENU(ID_MENU_RESET, MainWin::OnMenu)
    EVT_MENU(ID_TOOL_ZOOM_IN, MainWin::OnToolbar)
    EVT_MENU(ID_TOOL_ZOOM_OUT, MainWin::OnToolbar)
    EVT_MENU(ID_TOOL_ZOOM_AREA, MainWin::OnToolbar)
    EVT_MENU(ID_TOOL_ZOOM_SELECTION, MainWin::OnToolbar)
    EVT_MENU(ID_TOOL_POINT_DRAG, MainWin::OnToolbar)
    EVT_SPLITTER_SASH_POS_CHANGED(wxID_ANY, MainWin::OnSplitterSashPosChanged)
    EVT_PAINT(MainWin::OnPaint)
wxEND_EVENT_TABLE()
    // clang-format on

    int canvasCommandForMenu(int menuId)
{
    switch (menuId) {
    case ID_MENU_GROUP:
        return 1002;
    case ID_MENU_UNGROUP:
        return 1003;
    case ID_MENU_MERGE:
        return 1004;
    case ID_MENU_SPLIT:
        return 1005;
    case ID_MENU_OPTIMISE:
        return 1006;
    case ID_MENU_REDUCE:
        return 1007;
    case ID_MENU_DUPLICATE:
        return 1008;
    case ID_MENU_GROUP_TO_SPLIT:
        return 1014;
    case ID_MENU_GROUP_TO_MOVE:
        return 1015;
#if !QV_EDITION_TOOL
    case ID_MENU_EXTRUDE:
        return 1016;
#endif
    default:
        return 0;
    }
}

MainWin::MainWin(std::unique_ptr<projectDocument> projectDoc, guiHostServices &host, const oemTexts &brandingTexts)
    : wxFrame(nullptr, wxID_ANY, wxString(), wxPoint(20, 10), wxSize(1000, 600), wxDEFAULT_FRAME_STYLE),
      menuBar(nullptr), canvasArea(nullptr), document(std::move(projectDoc)), shellHost(host), branding(brandingTexts)
{
    // The host reaches each widget as soon as it is made.
    shellHost.serve(this);
    Build();
}

void MainWin::Build()
{
    SetTitle(branding.productName());
#ifdef __WXGTK__
    // Shown at once, as without a window manager. Under one, wxGTK would
    // hold the first showing back until the manager has told the frame's
    // extents, and to realise the window meanwhile it gives it a 2 x 1
    // pixel allocation, which GTK then lays the toolbar and the notebook
    // out in when the window is shown: both complain of negative sizes at
    // every start. The frame's size is ours (1000 x 600);
    // the manager's extents still reach it when they come.
    m_deferShow = false;
#endif

    const wxString iconPath = programFile(branding.windowIconPath());
    wxImage iconImage;
    if (wxFileExists(iconPath) && iconImage.LoadFile(iconPath, wxBITMAP_TYPE_PNG)) {
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(iconImage));
        SetIcon(icon);
    }

    mainStatusBar = CreateStatusBar(3, wxST_SIZEGRIP | wxFULL_REPAINT_ON_RESIZE, 0);
    statusField.attach(mainStatusBar);

    CreateMenus();

    // The element plug-in libraries are loaded once for the run (start-up
    // loads them before the window; a window made on its own loads them
    // here).
    loadElementPlugins(document->project());
#if !QV_EDITION_TOOL
    // Likewise the IO plug-in collections from "flowplugins", before the
    // canvases and the settings dialogs that choose among them.
    createIOPluginCollections();
#endif

    CreateTools();
    CreateSplitters();
    Bind(wxEVT_SIZE, [this](wxSizeEvent &event) {
        event.Skip();
        // After the frame's own handler has sized the splitters.
        CallAfter(&MainWin::ApplyStartWidths);
    });
    // Below this size GTK cannot fit the toolbar, the notebook and the
    // coordinates grid into their room.
    SetMinSize(wxSize(leastFrameWidth, leastFrameHeight));

    setProjectDefaults(document->project());
}

void MainWin::CreateMenus()
{
    wxMenu *project = new wxMenu;
#if !QV_EDITION_TOOL
    // The laser edition's menu opens with a separator; the tool edition's
    // starts with New.
    project->AppendSeparator();
#endif
    project->Append(wxID_NEW, stockLabel(wxID_NEW));
    project->Append(wxID_OPEN, stockLabel(wxID_OPEN) + "\tCtrl-L");
    project->Append(ID_MENU_IMPORT, translate("Import") + "...");
    project->Append(wxID_SAVE, stockLabel(wxID_SAVE) + "\tCtrl-S");
    project->Append(wxID_SAVEAS, stockLabel(wxID_SAVEAS) + "\tCtrl-A");
    wxMenu *exportAs = new wxMenu;
    exportAs->Append(ID_MENU_EXPORT_CSV, "CSV");
    exportAs->Append(ID_MENU_EXPORT_HPGL, "HPGL");
#if !QV_EDITION_TOOL
    exportAs->Append(ID_MENU_EXPORT_CLI, "CLI");
#endif
    project->AppendSubMenu(exportAs, translate("Export as"));
    project->AppendSeparator();
    project->Append(wxID_PREFERENCES, translate("Project settings") + "...");
    project->Append(ID_MENU_PEN_SETTINGS, translate("Pen settings") + "...");
#if !QV_EDITION_TOOL
    project->Append(ID_MENU_SAVE_DEFAULTS, translate("Save as default configuration"));
    project->Append(ID_MENU_LOAD_DEFAULTS, translate("Load default configuration"));
#endif
    project->AppendSeparator();
    project->Append(wxID_EXIT, stockLabel(wxID_EXIT), translate("Quits the application"));

    wxMenu *edit = new wxMenu;
    wxMenu *keeping = new wxMenu;
    keeping->Append(ID_MENU_GROUP, translate("Group"));
    keeping->Append(ID_MENU_GROUP_TO_SPLIT, translate("Group to Active Split"));
    keeping->Append(ID_MENU_GROUP_TO_MOVE, translate("Group to Active Move"));
    keeping->Append(ID_MENU_UNGROUP, translate("UnGroup"));
    keeping->AppendSeparator();
    keeping->Append(ID_MENU_DUPLICATE, translate("Duplicate"));
    edit->AppendSubMenu(keeping, translate("Non-Desctructive"));
    wxMenu *replacing = new wxMenu;
    replacing->Append(ID_MENU_MERGE, translate("Merge"));
    replacing->Append(ID_MENU_SPLIT, translate("Split"));
    replacing->Append(ID_MENU_OPTIMISE, translate("Optimise"));
    replacing->Append(ID_MENU_REDUCE, translate("Reduce Geometry"));
#if !QV_EDITION_TOOL
    replacing->Append(ID_MENU_EXTRUDE, translate("Extrude"));
#endif
    edit->AppendSubMenu(replacing, translate("Desctructive"));

    wxMenu *process = new wxMenu;
    process->Append(ID_MENU_SIMULATE, translate("Simulate"));
#if !QV_EDITION_TOOL
    process->Append(ID_MENU_MARK, translate("Mark") + "\tF2");
#endif
    process->Append(ID_MENU_INCREMENT, translate("Increment"));
    process->Append(ID_MENU_DECREMENT, translate("Decrement"));
    process->Append(ID_MENU_RESET, translate("Reset"));

    wxMenu *help = new wxMenu;
    help->Append(wxID_ABOUT, translate("About"), translate("Displays the program information"));
    help->Append(ID_MENU_CREDITS, translate("Credits"));

    menuBar = new wxMenuBar;
    menuBar->Append(project, translate("&Project"));
    menuBar->Append(edit, translate("Edit"));
    for (int id : {
             ID_MENU_GROUP, ID_MENU_UNGROUP, ID_MENU_GROUP_TO_SPLIT, ID_MENU_GROUP_TO_MOVE, ID_MENU_DUPLICATE,
                 ID_MENU_MERGE, ID_MENU_SPLIT, ID_MENU_OPTIMISE, ID_MENU_REDUCE
#if !QV_EDITION_TOOL
                 ,
                 ID_MENU_EXTRUDE
#endif
         })
        menuBar->Enable(id, false);
    menuBar->Append(process, translate("Process"));
    menuBar->Append(help, translate("Help"));
    SetMenuBar(menuBar);
}

void MainWin::CreateTools()
{
    wxToolBar *toolbar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_DEFAULT_STYLE);
    mainToolBar = toolbar;
    toolbar->AddTool(wxID_NEW, wxString(), stockArt(wxART_NEW), translate("New project"));
    toolbar->AddTool(wxID_OPEN, wxString(), stockArt(wxART_FILE_OPEN), translate("Load project"));
    toolbar->AddTool(wxID_SAVE, wxString(), stockArt(wxART_FILE_SAVE), translate("Save project"));
    toolbar->AddTool(wxID_SAVEAS, wxString(), stockArt(wxART_FILE_SAVE_AS), translate("Save project as"));
    toolbar->AddTool(wxID_EXIT, wxString(), stockArt(wxART_QUIT), translate("Quit application"));
    toolbar->AddSeparator();
    toolbar->AddTool(ID_TOOL_ZOOM_IN, wxString(), builtinBitmap(IMAGE_ZOOM_IN), translate("Zoom into view"));
    toolbar->AddTool(ID_TOOL_ZOOM_OUT, wxString(), builtinBitmap(IMAGE_ZOOM_OUT), translate("Zoom out of view"));
    toolbar->AddTool(ID_TOOL_ZOOM_AREA, wxString(), builtinBitmap(IMAGE_ZOOM_AREA),
                     translate("Show full working area"));
    toolbar->AddTool(ID_TOOL_ZOOM_SELECTION, wxString(), builtinBitmap(IMAGE_ZOOM_SELECTION),
                     translate("Zoom selected entity"));
    toolbar->AddCheckTool(ID_TOOL_POINT_DRAG, translate("Point drag mode"), builtinBitmap(IMAGE_POINT_DRAG));
    AddPluginTools(toolbar);
    toolbar->Realize();
    SetToolBar(toolbar);
    toolbar->EnableTool(ID_TOOL_ZOOM_SELECTION, false);
}

void MainWin::AddPluginTools(wxToolBar *toolbar)
{
    vadoExternalIOLibs *lists[] = {primaryPluginLibs, additionalPluginLibs, postprocPluginLibs, inputPluginLibs};
    for (vadoExternalIOLibs *list : lists) {
        toolbar->AddSeparator();
        if (!list)
            continue;
        const bool primary = list == primaryPluginLibs;
        for (vadoExternalIOLib *library : list->libs) {
            if (!library)
                continue;
            wxToolBarToolBase *tool = nullptr;
            if (primary && !(library->descriptor.flags & DESCRIPTOR_FLAG_NO_GEOMETRY))
                tool = library->addCheckTool(toolbar);
            else
                tool = library->addTool(toolbar);
            if (!tool)
                continue;
            Bind(wxEVT_MENU, &MainWin::OnToolbar, this, tool->GetId());
            if (!primary)
                tool->Enable(false);
            pluginTools.push_back(tool);
        }
    }
}

void MainWin::CreateSplitters()
{
    mainSplitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D, "splitter");
    mainSplitter->SetSashGravity(0.0);
    mainSplitter->SetMinimumPaneSize(10);
    canvasSplitter =
        new wxSplitterWindow(mainSplitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D, "splitter");
    canvasSplitter->SetSashGravity(1.0);
    canvasSplitter->SetMinimumPaneSize(10);

    parameterNotebook = new wxNotebook(mainSplitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_MULTILINE);
    // The pages follow the notebook's size at once, before the toolkit lays
    // the notebook out in it: whatever makes it narrower (a sash dragged or
    // set, a splitter clamping its sash into a smaller window), pages still
    // as wide as before would not fit it.
    parameterNotebook->Bind(wxEVT_SIZE, [this](wxSizeEvent &event) {
        event.Skip();
        FitParameterPages(event.GetSize());
    });
    wxPanel *empty = new wxPanel(parameterNotebook, wxID_ANY);
    wxBoxSizer *sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(empty, wxID_ANY, wxString()), 1, wxALL | wxEXPAND, 20);
    sizer->Add(new wxStaticText(empty, wxID_ANY, translate("No element parameters"), wxDefaultPosition, wxDefaultSize,
                                wxALIGN_CENTRE),
               1, wxALL | wxEXPAND, 20);
    empty->SetSizer(sizer);
    emptyParameterPage = empty;
    parameterNotebook->AddPage(empty, translate("None"), false, -1);

    canvasArea = CreateCanvasSwitcher(canvasSplitter);
    elementTree = new EntityPanel(canvasSplitter, document->project(), canvasSwitcher);

    mainSplitter->SplitVertically(parameterNotebook, canvasSplitter, 314);
    canvasSplitter->SplitVertically(canvasArea, elementTree, -200);
    KeepPanesToLeastWidths();
    for (wxSplitterWindow *splitter : {mainSplitter, canvasSplitter}) {
        splitter->Bind(wxEVT_SIZE, [this, splitter](wxSizeEvent &event) {
            event.Skip();
            (splitter == mainSplitter ? mainSplitterSized : canvasSplitterSized) = event.GetSize();
            CallAfter(&MainWin::ApplyStartWidths);
        });
        // Only a drag by the user announces the sash's move beforehand
        // (each step, the last one at the release): from then on the
        // widths the user drags to are the ones held.
        splitter->Bind(wxEVT_SPLITTER_SASH_POS_CHANGING, [this, splitter](wxSplitterEvent &event) {
            event.Skip();
            startWidthsHeld = false;
            TakeDraggedWidth(splitter, event.GetSashPosition());
        });
    }
}

MainWin::~MainWin()
{
#if !QV_EDITION_TOOL
    closeDeviceDriver();
    // A stopped job that a device still holds keeps a thread of ours in the
    // plug-in: the program ends without waiting for it, and before anything
    // it may reach when the call comes back is destroyed.
    if (unansweredDeviceCalls() > 0)
        host().exitProcessLeavingPluginThreads(0);
    else
#endif
        host().exitProcess(0);

    // Only reached when the host returns (tests): the windows go with the
    // frame, so nothing may point to them any more.
    if (shellHost.window() == this)
        shellHost.serve(nullptr);
    statusField.attach(nullptr);
    mainStatusBar = nullptr;
    mainToolBar = nullptr;
    mainSplitter = nullptr;
    canvasSplitter = nullptr;
    parameterNotebook = nullptr;
    emptyParameterPage = nullptr;
    elementTree = nullptr;
    canvasSwitcher = nullptr;
    penSettingsDialog = nullptr;
    delete colourDialog;
    colourDialog = nullptr;
    // The canvases observe the document, which goes with this window's
    // members: they go first.
    DestroyChildren();
}

wxWindow *MainWin::SharedPage(sharedPageKind kind)
{
    wxWindow *&page = sharedPages[static_cast<int>(kind)];
    if (page)
        return page;
    switch (kind) {
    case sharedPageKind::splitGroup:
        page = makeSplitGroupPage();
        break;
    case sharedPageKind::moveGroup:
        page = makeMoveGroupPage();
        break;
#if !QV_EDITION_TOOL
    case sharedPageKind::sliceGroup:
        page = makeSliceGroupPage(canvasSwitcher);
        break;
    case sharedPageKind::scannerBitmap:
        page = makeScannerBitmapPage();
        break;
#else
    default:
        break;
#endif
    }
    return page;
}

bool MainWin::Destroy()
{
    // Quit, the close box: a typed value counts as unsaved work.
    applyFocusedEntry();
    if (document->holdsUnsavedWork()) {
        const int answer = wxMessageBox(translate("Current changes have not been saved!\nSave project before exiting?"),
                                        translate("Question"), wxYES_NO | wxICON_QUESTION, this);
        // Unsaved work is never lost on the way out: when the save was
        // cancelled or failed, the window stays. Only No lets the changes
        // go; Escape or closing the box (which the toolkit answers as
        // Cancel) takes the user back to the project as it is.
        if (answer == wxYES ? !SaveProjectFile() : answer != wxNO)
            return false;
    }
    return wxFrame::Destroy();
}

bool MainWin::Enable(bool enable)
{
    const bool changed = wxFrame::Enable(enable);
    if (!changed || !enable || !parameterNotebook)
        return changed;
    // Every page is a child of the notebook, in it or not; a control the
    // page disabled itself stays disabled (toggling passes over it).
    for (wxWindow *page : parameterNotebook->GetChildren())
        if (page->IsThisEnabled()) {
            page->Disable();
            page->Enable();
        }
    return changed;
}

void MainWin::EnableMenuItem(int id, bool enable)
{
    if (menuBar && menuBar->FindItem(id))
        menuBar->Enable(id, enable);
}

void MainWin::OnMenu(wxCommandEvent &event)
{
    // Every command (menu, accelerator, tool) works on the project with
    // the value typed into the focused field.
    applyFocusedEntry();
    const int id = event.GetId();
    if (const int canvasCommand = canvasCommandForMenu(id)) {
        ForwardElementCommand(canvasCommand);
        return;
    }
    switch (id) {
    case wxID_NEW:
        NewProject();
        break;
    case wxID_OPEN:
        OpenProject();
        break;
    case wxID_SAVE:
        SaveProjectFile();
        break;
    case wxID_SAVEAS:
        SaveProjectAs();
        break;
    case wxID_EXIT:
        Close(false);
        break;
    case wxID_ABOUT:
        showAboutBox(branding);
        break;
    case ID_MENU_CREDITS:
        showCredits();
        break;
#if QV_EDITION_TOOL
    case wxID_PREFERENCES:
        showProjectSettings(this, *document, colourDialog);
        AfterProjectSettings();
        break;
#endif
    case ID_MENU_PEN_SETTINGS:
        TogglePenSettingsDialog(defaultPenIndex(document->project()));
        break;
#if !QV_EDITION_TOOL
    case wxID_PREFERENCES:
        showProjectSettings(this, *document, colourDialog);
        AfterProjectSettings();
        break;
#endif
#if !QV_EDITION_TOOL
    case ID_MENU_SAVE_DEFAULTS:
        SaveDefaultConfiguration();
        break;
    case ID_MENU_LOAD_DEFAULTS:
        LoadDefaultConfiguration();
        break;
#endif
    case ID_MENU_IMPORT:
        ImportFile();
        break;
    case ID_MENU_SIMULATE:
        simulateProcess(document->project(), this);
        break;
    case ID_MENU_INCREMENT:
        stepDataInputs(document->project(), 1);
        RefreshCanvas();
        break;
    case ID_MENU_DECREMENT:
        stepDataInputs(document->project(), -1);
        RefreshCanvas();
        break;
    case ID_MENU_RESET:
        stepDataInputs(document->project(), 0);
        RefreshCanvas();
        break;
#if !QV_EDITION_TOOL
    case ID_MENU_MARK:
        if (DrawCanvas *canvas = MainCanvas())
            canvas->OpenMarkDialog();
        RefreshCanvas();
        break;
#endif
    case ID_MENU_EXPORT_CSV:
    case ID_MENU_EXPORT_HPGL:
        ExportFile(id);
        break;
#if !QV_EDITION_TOOL
    case ID_MENU_EXPORT_CLI:
        ExportCLI();
        break;
#endif
    default:
        break;
    }
}

namespace {

// The name an export's file dialog offers: the last export's name, as
// chosen. Only where it carries another export format's extension is that
// swapped for this format's: GTK selects only the stem of the offered name,
// so a user who types a new name would otherwise send this format's data
// into a file named as another's.
wxString offeredExportName(const wxString &lastName, const char *extension)
{
    const wxFileName name(lastName);
    if (!name.HasExt())
        return lastName;
    const wxString own = wxString(extension).Mid(1);
    const wxString ext = name.GetExt();
    if (ext.IsSameAs(own, false))
        return lastName;
    for (const char *other : {"csv", "plt", "cli"}) {
        if (ext.IsSameAs(other, false))
            return lastName.Left(lastName.length() - ext.length()) + own;
    }
    return lastName;
}

// GTK's save dialog, as the toolkit builds it, adds the first filter's
// extension to an offered name that has none ("expA" showed as "expA.csv").
// The name is put into the dialog's field once more, exactly as offered;
// what the user then types or picks there is taken as the dialog gives it.
void showOfferedName(wxFileDialog &dialog, const wxString &offered)
{
    dialog.SetFilename(offered);
}

} // namespace

void MainWin::ImportFile()
{
    wxFileDialog dialog(this, translate("Import vector data"), importDir, importFileName, ImportWildcard(), wxFD_OPEN);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString path = chosenFilePath(dialog);
    importDir = wxPathOnly(path);
    importFileName = wxFileNameFromPath(path);
    // The driver adds the elements, marks the project changed and reports
    // its own failures.
    importFile(this, importFileName, path, document->project(), document->imageImportSettings());
}

void MainWin::ExportFile(int id)
{
    const bool csv = id == ID_MENU_EXPORT_CSV;
    const wxString offered = offeredExportName(exportFileName, csv ? ".csv" : ".plt");
    wxFileDialog dialog(this, translate(csv ? "Export as CSV data" : "Export as HPGL data"), exportDir, offered,
                        csv ? "CSV|*.csv;*.CSV|All files|*" : "HPGL|*.plt;*.PLT|All files|*",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    showOfferedName(dialog, offered);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Written under the name as typed, which the dialog asked about
    // replacing: no extension is added.
    const wxString path = chosenFilePath(dialog);
    exportDir = wxPathOnly(path);
    exportFileName = wxFileNameFromPath(path);
    int result;
    if (csv) {
        DlgImportCSV parameters(this, translate("CSV Export Parameters"), false, false);
        parameters.ShowModal();
        result = exportCSV(path.utf8_string().c_str(), parameters.format, parameters.separator, document->project());
    } else {
        DlgImportHPGL parameters(this, translate("HPGL Export Parameters"), false);
        parameters.ShowModal();
        result = exportHPGL(path.utf8_string().c_str(), static_cast<float>(parameters.unitSize), document->project());
    }
    if (result != 0)
        showError(result, path);
}

#if !QV_EDITION_TOOL
void MainWin::ExportCLI()
{
    const wxString offered = offeredExportName(exportFileName, ".cli");
    wxFileDialog dialog(this, translate("Export as CLI model"), exportDir, offered,
                        "Common Layer Interface CLI|*.cli;*.CLI|All files|*", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    showOfferedName(dialog, offered);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString path = chosenFilePath(dialog);
    exportDir = wxPathOnly(path);
    exportFileName = wxFileNameFromPath(path);
    DrawCanvas *canvas = MainCanvas();
    entityBase *group = canvas ? canvas->GetSelectedSliceGroup() : nullptr;
    const int result = exportCLI(path.utf8_string().c_str(), group, document->project());
    if (result != 0)
        showError(result, path);
}
#endif

const char *MainWin::ProjectExtension()
{
    return projectDocument::projectExtension();
}

const char *MainWin::ImportWildcard()
{
    // Derived from the table of import formats of this edition.
    return importWildcard().c_str();
}

wxString MainWin::ProjectTitle(const wxString &fileName) const
{
    if (branding.oemProductName.empty())
        return branding.productName() + fileName;
    return branding.oemProductName + " " + fileName;
}

DrawCanvas *MainWin::MainCanvas() const
{
    return canvasSwitcher ? canvasSwitcher->GetMainCanvas() : nullptr;
}

void MainWin::ForgetPenSettingsDialog(const wxDialog *dialog)
{
    if (penSettingsDialog == dialog)
        penSettingsDialog = nullptr;
}

void MainWin::AdoptColourDialog(wxColourDialog *dialog)
{
    if (dialog == colourDialog)
        return;
    delete colourDialog;
    colourDialog = dialog;
}

void MainWin::ClosePenSettingsDialog()
{
    if (penSettingsDialog) {
        penSettingsDialog->Destroy();
        penSettingsDialog = nullptr;
    }
}

void MainWin::TogglePenSettingsDialog(int pen, wxWindow *parent)
{
    if (penSettingsDialog) {
        ClosePenSettingsDialog();
        return;
    }
    if (projectData *project = document->project()) {
        penSettingsDialog = makePenSettingsDialog(*this, parent ? parent : this, project, pen);
        penSettingsDialog->Show();
    }
}

bool MainWin::NewProject()
{
    guiDocumentUi ui(this);
    const bool replaced = document->newProject(ui, [this] {
        SetTitle(branding.productName());
#if !QV_EDITION_TOOL
        closeDeviceDriver();
#endif
        ClosePenSettingsDialog();
    });
    if (!replaced)
        return false;
    if (canvasSwitcher)
        canvasSwitcher->ZoomToWorkingArea();
    return true;
}

void MainWin::ShowLoadedProject()
{
    SetTitle(ProjectTitle(document->fileName()));
    ApplyWindowGeometry();
    if (DrawCanvas *canvas = MainCanvas())
        canvas->UpdateLayerChoice();
    if (canvasSwitcher)
        canvasSwitcher->ZoomToWorkingArea();
}

bool MainWin::OpenProject()
{
    ClosePenSettingsDialog();
    guiDocumentUi ui(MainCanvas() ? static_cast<wxWindow *>(MainCanvas()) : this);
    // A failed load has been reported and left the project as it was.
    if (!document->open(ui))
        return false;
    ShowLoadedProject();
    return true;
}

bool MainWin::SaveProjectFile()
{
    StoreWindowGeometry();
    guiDocumentUi ui(this);
    if (document->fileName().empty())
        return SaveProjectAs();
    // The document may ask for a name first (a project read with damage is
    // not written back over its file): the title follows the file written.
    if (!document->saveFile(ui))
        return false;
    SetTitle(ProjectTitle(document->fileName()));
    return true;
}

bool MainWin::SaveProjectAs()
{
    StoreWindowGeometry();
    guiDocumentUi ui(this);
    if (!document->saveAs(ui))
        return false;
    SetTitle(ProjectTitle(document->fileName()));
    return true;
}

#if !QV_EDITION_TOOL
bool MainWin::SaveDefaultConfiguration()
{
    return document->saveDefaultConfiguration();
}

bool MainWin::LoadDefaultConfiguration()
{
    // The settings and pens are merged in; the views are not redrawn and
    // the project's saved and empty flags stay as they are.
    guiDocumentUi ui(this);
    return document->loadDefaultConfiguration(ui);
}
#endif

void MainWin::OnToolbar(wxCommandEvent &event)
{
    applyFocusedEntry();
    const int id = event.GetId();
    if (mainToolBar) {
        if (wxToolBarToolBase *tool = mainToolBar->FindById(id))
            ShowStatusText(tool->GetLabel(), false);
    }
    if (!HandToolToCanvas(event) || !mainToolBar)
        return;
    // The element plug-in tools behave like one radio group.
    for (wxToolBarToolBase *tool : pluginTools)
        if (tool->GetId() != id)
            mainToolBar->ToggleTool(tool->GetId(), false);
    if (event.IsChecked())
        mainToolBar->ToggleTool(id, true);
    // A drawing tool that shows unchecked is not armed: the next click on
    // the canvas must not create its element.
    if (document->creation().interactivePlugin &&
        !mainToolBar->GetToolState(document->creation().interactivePlugin->toolId))
        if (DrawCanvas *canvas = MainCanvas()) {
            canvas->CancelElementCreation();
            if (wxToolBarToolBase *tool = mainToolBar->FindById(id))
                ShowStatusText(tool->GetLabel(), false);
        }
}

void MainWin::OnPaint(wxPaintEvent &event)
{
    if (!pagesLaidOut) {
        wxSplitterEvent none;
        OnSplitterSashPosChanged(none);
        OnSplitterSashPosChanged(none);
        pagesLaidOut = true;
    }
    event.Skip();
}

int MainWin::ParameterPagesWidth() const
{
    // The pages scroll where the notebook is narrower than they want, so
    // the notebook's own best size no longer tells their width: that is
    // what their sizers need.
    int widest = parameterNotebook->GetBestSize().GetWidth();
    const int frame = parameterNotebook->CalcSizeFromPage(wxSize(0, 0)).GetWidth();
    for (size_t i = 0; i < parameterNotebook->GetPageCount(); ++i)
        if (wxSizer *sizer = parameterNotebook->GetPage(i)->GetSizer())
            widest = std::max(widest, sizer->CalcMin().GetWidth() + frame);
    return widest;
}

int MainWin::ParameterTabsWidth() const
{
    // The tab of an element's page comes before the fixed pages' tabs; the
    // toolkit hides tabs that do not fit behind arrows. The widest title an
    // element can bring: a built-in page's or a plug-in's.
    std::vector<wxString> titles = {translate("Active Splits"), translate("Active Move Group")};
#if !QV_EDITION_TOOL
    titles.push_back(translate("Sliced 3D Mesh"));
    titles.push_back(translate("Scanner Bitmap"));
#endif
    for (vadoExternalIOLibs *list : {primaryPluginLibs, additionalPluginLibs, postprocPluginLibs, inputPluginLibs})
        if (list)
            for (const vadoExternalIOLib *library : list->libs)
                if (library->descriptor.name)
                    titles.push_back(translate(*library->descriptor.name));
    int widest = 0;
    for (const wxString &title : titles)
        widest = std::max(widest, parameterNotebook->GetTextExtent(title).GetWidth());
    // Each tab is its text and the theme's padding (as the toolkit says
    // when it can be asked); the fixed pages follow the first ("None",
    // which an element's page replaces).
    constexpr int tabsMargin = 16;
    const int tabPadding = std::max(32, notebookTabPadding(parameterNotebook));
    int width = widest + tabPadding + tabsMargin;
    for (size_t i = 1; i < parameterNotebook->GetPageCount(); ++i)
        width += parameterNotebook->GetTextExtent(parameterNotebook->GetPageText(i)).GetWidth() + tabPadding;
    return width;
}

int MainWin::LeastTreeWidth() const
{
    return std::max(leastPaneWidth, elementTree ? scrollBarsLeastRoom(elementTree).GetWidth() : 0);
}

void MainWin::KeepPanesToLeastWidths()
{
    if (!mainSplitter || !canvasSplitter || !parameterNotebook || !canvasArea || !elementTree)
        return;
    // A splitter keeps its sash where each pane gets at least its least
    // width, the second pane's before the first's; the tree's splitter
    // holds the canvas and the tree. The frame's least size leaves room for
    // them all (and its least height for the tree's bars).
    parameterNotebook->SetMinSize(wxSize(leastPaneWidth, -1));
    canvasArea->SetMinSize(wxSize(leastPaneWidth, -1));
    elementTree->SetMinSize(wxSize(LeastTreeWidth(), -1));
    canvasSplitter->SetMinSize(wxSize(leastPaneWidth + canvasSplitter->GetSashSize() + LeastTreeWidth(), -1));
}

MainWin::paneWidths MainWin::FitPaneWidths(int total, int notebook, int tree, int sashes, int leastTree)
{
    // The canvas keeps at least a third of the splitters' width. The tree
    // gives way first, down to a width that still shows names, so that the
    // notebook keeps its tabs in view; what is still missing is taken from
    // both in proportion to what they want.
    const int canvas = (total + 2) / 3;
    const int room = std::max(0, total - sashes - canvas);
    notebook = std::max(1, notebook);
    tree = std::max(1, tree);
    if (notebook + tree <= room)
        return {notebook, tree};
    if (notebook + std::min(tree, treeGivesWayTo) <= room)
        return {notebook, room - notebook};
    const int fittedNotebook = static_cast<int>(static_cast<long long>(room) * notebook / (notebook + tree));
    const int fittedTree = std::max(leastTree, room - fittedNotebook);
    return {std::max(leastPaneWidth, std::min(fittedNotebook, room - fittedTree)), fittedTree};
}

void MainWin::TakeDraggedWidth(wxSplitterWindow *splitter, int sashPosition)
{
    if (sashPosition <= 0)
        return;
    if (splitter == mainSplitter)
        heldNotebookWidth = sashPosition;
    else if (splitter == canvasSplitter)
        heldTreeWidth =
            std::max(1, canvasSplitter->GetClientSize().GetWidth() - sashPosition - canvasSplitter->GetSashSize());
}

void MainWin::ApplyStartWidths()
{
    if (!mainSplitter || !canvasSplitter || !parameterNotebook)
        return;
    // A splitter moves its sash by the change of its size since its last
    // size event (the tree's splitter keeps the tree's width that way), so
    // a sash is set only once its splitter has been told the size it has
    // now; the later size events call here again.
    if (mainSplitterSized != mainSplitter->GetSize())
        return;
    // The pages' fields are not clipped where there is room: the notebook
    // wants to be as wide as its pages and tabs want.
    if (heldNotebookWidth <= 0)
        heldNotebookWidth = std::max({startNotebookWidth, ParameterPagesWidth(), ParameterTabsWidth()});
    if (heldTreeWidth <= 0)
        heldTreeWidth = startTreeWidth;
    const int total = mainSplitter->GetClientSize().GetWidth();
    if (total <= 0)
        return;
    const int sashes = mainSplitter->GetSashSize() + canvasSplitter->GetSashSize();
    const paneWidths widths = FitPaneWidths(total, heldNotebookWidth, heldTreeWidth, sashes, LeastTreeWidth());
    bool moved = false;
    if (mainSplitter->GetSashPosition() != widths.notebook) {
        mainSplitter->SetSashPosition(widths.notebook);
        moved = true;
    }
    // The tree's splitter gets its new size from the main one's layout;
    // its sash is set once it has been told that size.
    if (canvasSplitterSized == canvasSplitter->GetSize()) {
        const int right = canvasSplitter->GetClientSize().GetWidth();
        const int tree = right - widths.tree - canvasSplitter->GetSashSize();
        if (tree > 0 && canvasSplitter->GetSashPosition() != tree) {
            canvasSplitter->SetSashPosition(tree);
            moved = true;
        }
    }
    if (moved) {
        wxSplitterEvent none;
        OnSplitterSashPosChanged(none);
    }
}

void MainWin::OnSplitterSashPosChanged(wxSplitterEvent &)
{
    if (!mainSplitter || !parameterNotebook)
        return;
    FitParameterPages(wxSize(mainSplitter->GetSashPosition(), parameterNotebook->GetSize().GetHeight()));
}

void MainWin::FitParameterPages(const wxSize &notebookSize)
{
    if (!parameterNotebook)
        return;
    // No wider or taller than the room the notebook leaves inside its
    // border and below its tabs (as the toolkit draws them): a page is
    // never less than the size given here, and a notebook made to hold a
    // larger one complains. The pages that scroll are not given a size:
    // the toolkit gives them the notebook's room (and wants no more for
    // them), and they lay themselves out in it.
    const int width = std::max(1, notebookSize.GetWidth() - 7);
    const int height =
        std::max(1, notebookSize.GetHeight() - parameterNotebook->CalcSizeFromPage(wxSize(0, 0)).GetHeight());
    for (size_t i = 0; i < parameterNotebook->GetPageCount(); ++i) {
        wxWindow *page = parameterNotebook->GetPage(i);
        if (!dynamic_cast<scrolledPage *>(page) && page->GetSize() != wxSize(width, height))
            page->SetSize(width, height);
        page->Layout();
    }
    LayoutCanvasCoordinateGrid();
}

void MainWin::StoreWindowGeometry()
{
    projectData *project = document->project();
    if (!project)
        return;
    const wxPoint position = GetPosition();
    const wxSize size = GetSize();
    project->windowX = position.x;
    project->windowY = position.y;
    project->windowWidth = size.GetWidth();
    project->windowHeight = size.GetHeight();
}

wxRect MainWin::ClampToDisplay(const wxRect &stored)
{
    // No smaller than the window can be made: a smaller stored size would
    // be kept on the display, and the window, grown to its least size at
    // that place, would then reach past the display's edge.
    constexpr int minWidth = leastFrameWidth;
    constexpr int minHeight = leastFrameHeight;
    // 64-bit arithmetic: the stored values come from a file.
    const long long cx = static_cast<long long>(stored.x) + stored.width / 2;
    const long long cy = static_cast<long long>(stored.y) + stored.height / 2;
    int index = wxNOT_FOUND;
    if (cx >= INT32_MIN && cx <= INT32_MAX && cy >= INT32_MIN && cy <= INT32_MAX)
        index = wxDisplay::GetFromPoint(wxPoint(static_cast<int>(cx), static_cast<int>(cy)));
    if (index == wxNOT_FOUND)
        index = 0;
    wxRect area = wxDisplay(static_cast<unsigned>(index)).GetClientArea();
    if (area.IsEmpty())
        area = wxRect(0, 0, 1024, 768);

    wxRect result;
    result.width = std::clamp(stored.width, std::min(minWidth, area.width), area.width);
    result.height = std::clamp(stored.height, std::min(minHeight, area.height), area.height);
    result.x = std::clamp(stored.x, area.x, area.x + area.width - result.width);
    result.y = std::clamp(stored.y, area.y, area.y + area.height - result.height);
    return result;
}

void MainWin::ApplyWindowGeometry()
{
    const projectData *project = document->project();
    if (!project)
        return;
    const wxRect rect =
        ClampToDisplay(wxRect(project->windowX, project->windowY, project->windowWidth, project->windowHeight));
    Move(rect.GetPosition());
    SetSize(rect.GetSize());
}

bool MainWin::FrameExtentsKnown() const
{
#ifdef __WXGTK__
    return m_decorSize.left || m_decorSize.right || m_decorSize.top || m_decorSize.bottom;
#else
    return true;
#endif
}

wxWindow *MainWin::CreateCanvasSwitcher(wxWindow *parent)
{
    canvasSwitcher = new DrawCanvasSwitcher(parent, *document, &host(), parameterNotebook, emptyParameterPage);
    penBoxes = canvasSwitcher->PanelParts().penBoxes;
    return canvasSwitcher;
}

void MainWin::FillCanvasCoordinateGrid(bool force)
{
    if (DrawCanvas *canvas = MainCanvas())
        canvas->FillCoordinateGrid(force);
}

void MainWin::AfterProjectSettings()
{
#if !QV_EDITION_TOOL
    // The settings may have changed what the host offers (3D): back to the
    // top view alone. The tool edition has no other view.
    if (canvasSwitcher)
        canvasSwitcher->SetViewMode(VIEW_TOP);
#endif
    // The selected element's plug-in is told the capabilities, and the
    // views show the new settings; the zoom stays as the user left it.
    if (DrawCanvas *canvas = MainCanvas())
        canvas->NotifySelectionPlugin();
    RefreshCanvas();
}

void MainWin::RefreshCanvas()
{
    if (canvasSwitcher)
        canvasSwitcher->Refresh(true, nullptr);
}

void MainWin::LayoutCanvasCoordinateGrid()
{
    if (DrawCanvas *canvas = MainCanvas())
        canvas->LayoutCoordinateGrid();
}

void MainWin::ForwardElementCommand(int canvasCommand)
{
    DrawCanvas *canvas = MainCanvas();
    if (!canvas)
        return;
    // Handed over directly, not posted: an event of no type with the
    // canvas command's id.
    wxCommandEvent command(wxEVT_NULL, canvasCommand);
    canvas->OnMenuCommand(command);
}

bool MainWin::HandToolToCanvas(wxCommandEvent &event)
{
    DrawCanvas *canvas = MainCanvas();
    return canvas && canvas->AddElement(event);
}

void MainWin::ResetProjectOnCanvas()
{
    document->reset();
}

bool MainWin::LoadProjectOnCanvas(const wxString &path)
{
    // The main canvas reads the file and reports a failure itself. Nothing
    // of the window follows the file: the title, the project's file name
    // (the first Save asks for one) and the window's place and size stay
    // as they are.
    if (DrawCanvas *canvas = MainCanvas())
        return canvas->LoadProject(path, document->project());
    guiDocumentUi ui(this);
    return document->load(path, ui);
}
