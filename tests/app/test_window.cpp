// The main window, start-up and the shell's dialogs under Xvfb (laser
// edition).
#include "guiEnvironment.h"

#include "canvas/gtkNotebookSupport.h"

#include "foreignWorkingFolder.h"

#include "app/EntityPanel.h"
#include "app/aboutBox.h"
#include "app/splashScreen.h"
#include "canvas/DrawCanvasBase.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "exchange/importHelpers.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/entitySliceGroup.h"
#include "model/importedDescriptor.h"
#include "model/programFolder.h"
#include "model/projectForm.h"
#include "model/resultCodes.h"
#include "model/vadoExternalIOLib.h"
#include "model/vadoProject.h"
#include "output/ExternalIOLib.h"
#include "output/deviceCalls.h"
#include "plugins/pluginInterface.h"
#include "widgets/builtinImages.h"
#include "widgets/resultMessages.h"

#include <wx/dir.h>
#include <wx/display.h>
#include <wx/file.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/generic/aboutdlgg.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/splash.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/stockitem.h>
#include <wx/toolbar.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <thread>
#include <vector>

namespace {

const auto *environment = ::testing::AddGlobalTestEnvironment(new guiEnvironment);

wxString stock(wxWindowID id)
{
    return wxGetStockLabel(id, wxSTOCK_WITH_MNEMONIC);
}

// Whether a splash screen is on the screen now.
bool splashShown()
{
    for (wxWindow *top : wxTopLevelWindows)
        if (dynamic_cast<wxSplashScreen *>(top) && top->IsShown())
            return true;
    return false;
}

// Filled while the safety warning is open.
bool splashGoneAtWarning = false;
bool windowShownAtWarning = false;

void noteStartUpStateAtWarning()
{
    splashGoneAtWarning = !splashShown();
    windowShownAtWarning = testWindow() && testWindow()->IsShown();
}

bool splashGoneAtBox = false;
const splashScreen *boxSplash = nullptr;
void noteSplashAtBox()
{
    splashGoneAtBox = boxSplash && boxSplash->shown() == nullptr && !splashShown();
}

} // namespace

class StartUp : public guiTest {};

TEST_F(StartUp, BuildsTheWindowThenWarnsAfterTheSplashIsGone)
{
    messageRecord warning;
    {
        // Started from a folder with an OEM file and plug-ins of its own:
        // the program takes its own and nothing of that folder's.
        foreignWorkingFolder here;
        here.write("quor.oem", "Foreign Product\nhttp://foreign.invalid\n");
        here.copy(programFile("priplugins/librectangle.so").utf8_string(), "priplugins/libforeign.so");
        wxTEST_DIALOG(EXPECT_TRUE(runStartUp(wxString(), windowTestHost())),
                      recordedMessageBox(wxID_OK, &warning, noteStartUpStateAtWarning));
    }
    ASSERT_NE(primaryPluginLibs, nullptr);
    EXPECT_NE(primaryPluginLibs->findByPath("priplugins/librectangle.so"), nullptr);
    EXPECT_EQ(primaryPluginLibs->findByPath("priplugins/libforeign.so"), nullptr);
    EXPECT_EQ(warning.shown, 1);
    EXPECT_EQ(warning.caption, safetyWarningTitle);
    EXPECT_EQ(warning.message, safetyWarningText);
    EXPECT_TRUE(warning.style & wxICON_EXCLAMATION);
    EXPECT_TRUE(splashGoneAtWarning);
    EXPECT_TRUE(windowShownAtWarning);

    ASSERT_NE(testWindow(), nullptr);
    // The staged "quor.oem" brands the window.
    EXPECT_EQ(testWindow()->GetTitle(), "Quorvex Laser Marking");
    EXPECT_NE(windowTestHost().translations(), nullptr);
    EXPECT_NE(testWindow()->ColourDialog(), nullptr);
    ASSERT_NE(importedDescriptor(), nullptr);
    EXPECT_EQ(*importedDescriptor()->name, "Imported");
    ASSERT_NE(importedDescriptor()->treeIcon, nullptr);
    EXPECT_EQ(importedDescriptor()->treeIcon->GetSize(), wxSize(15, 15));
    EXPECT_TRUE(testProject()->projectEmpty);
    // The project record holds the defaults with the two built-in pens.
    EXPECT_EQ(testProject()->pens.size(), 2u);
    EXPECT_EQ(testProject()->workingAreaWidth, 100000);
}

// An IO plug-in whose name never comes while the window is built: it is
// named once in a box, left out, and the window appears with the safety
// warning after it.
TEST_F(StartUp, AnIOPluginThatDoesNotAnswerAtLoadIsReportedAndTheWindowAppears)
{
    // The staged plug-ins cannot be made to hang: the window starts from a
    // run folder like the staged one whose "flowplugins" hold test builds.
    struct testRunFolder {
        testRunFolder() { setProgramFolder(QV_RUN_DIR "/../tests/ioplugins/run"); }
        ~testRunFolder() { setProgramFolder(QV_RUN_DIR); }
    } runFromTestFolder;
    const wxString path = programFile("flowplugins/libsimcard.so");
    tova_dlib card = tova_dlib_load(path.fn_str());
    ASSERT_NE(card, nullptr);
    auto hang = reinterpret_cast<void (*)(unsigned)>(tova_dlib_get_symbol(card, "qv_simdev_hang_calls"));
    ASSERT_NE(hang, nullptr);
    judge.watch(heldCallsOfFile("flowplugins/libsimcard.so"));
    delete cardLibs;
    delete motionLibs;
    cardLibs = nullptr;
    motionLibs = nullptr;
    hang(128); // tova_get_name
    messageRecord noAnswer, warning;
    wxTEST_DIALOG(EXPECT_TRUE(runStartUp(wxString(), windowTestHost())), recordedMessageBox(wxID_OK, &noAnswer),
                  recordedMessageBox(wxID_OK, &warning));
    hang(0);
    EXPECT_EQ(noAnswer.message, "flowplugins/libsimcard.so:\nThe device does not answer!");
    EXPECT_EQ(noAnswer.shown, 1);
    EXPECT_EQ(warning.caption, safetyWarningTitle);
    ASSERT_NE(testWindow(), nullptr);
    EXPECT_TRUE(testWindow()->IsShown());
    ASSERT_TRUE(cardLibs && motionLibs);
    EXPECT_EQ(cardLibs->findConfigured("flowplugins/libsimcard.so"), nullptr);
    EXPECT_NE(motionLibs->findConfigured("flowplugins/libsimmotion.so"), nullptr);
    EXPECT_EQ(judge.guardsRunOut(), 0);
    // A guard against a hang only.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (unansweredDeviceCalls() != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    EXPECT_EQ(unansweredDeviceCalls(), 0u);
    tova_dlib_release(card);
}

TEST_F(StartUp, SplashScreenClosesBeforeAnyModalBox)
{
    splashScreen splash;
    EXPECT_EQ(splash.open("icons/no-such-image.png"), nullptr);
    EXPECT_EQ(splash.shown(), nullptr);

    messageRecord box;
    splashGoneAtBox = false;
    boxSplash = &splash;
    bool opened = false;
    bool shownBeforeBox = false;
    auto run = [&] {
        opened = splash.open("icons/splash.png") != nullptr;
        shownBeforeBox = splashShown();
        wxMessageBox("Something went wrong", "Error", wxOK | wxICON_ERROR);
    };
    wxTEST_DIALOG(run(), recordedMessageBox(wxID_OK, &box, noteSplashAtBox));
    boxSplash = nullptr;
    EXPECT_TRUE(opened);
    EXPECT_TRUE(shownBeforeBox);
    EXPECT_EQ(box.shown, 1);
    EXPECT_TRUE(splashGoneAtBox);
    EXPECT_EQ(splash.shown(), nullptr);
    // A start-up that gives up on the way leaves no splash behind.
    {
        splashScreen leaving;
        EXPECT_NE(leaving.open("icons/splash.png"), nullptr);
        EXPECT_TRUE(splashShown());
    }
    EXPECT_FALSE(splashShown());
    flushPendingDeletes();
}

class MainWindow : public guiTest {};

TEST_F(MainWindow, TitleIconAndStatusBar)
{
    MainWin *win = openMainWindow();
    EXPECT_EQ(win->GetTitle(), "Quorvex ");
    EXPECT_EQ(win->GetIcons().GetIconCount(), 1u); // "icons/quorvx_icon.png" is staged
    ASSERT_EQ(win->GetStatusBar(), windowStatusBar());
    EXPECT_EQ(windowStatusBar()->GetFieldsCount(), 3);
    EXPECT_EQ(win->GetSize(), wxSize(1000, 600));
}

TEST_F(MainWindow, MenusIdsLabelsAndStatesAtStart)
{
    MainWin *win = openMainWindow();
    wxMenuBar *bar = win->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetMenuCount(), 4u);
    EXPECT_EQ(bar->GetMenuLabel(0), "&Project");
    EXPECT_EQ(bar->GetMenuLabel(1), "Edit");
    EXPECT_EQ(bar->GetMenuLabel(2), "Process");
    EXPECT_EQ(bar->GetMenuLabel(3), "Help");

    wxMenu *project = bar->GetMenu(0);
    ASSERT_GE(project->GetMenuItemCount(), 2u);
    EXPECT_TRUE(project->FindItemByPosition(0)->IsSeparator());
    EXPECT_EQ(project->FindItemByPosition(1)->GetId(), wxID_NEW);

    struct item {
        int id;
        wxString label; // with accelerator or "..."
        bool enabled;
    };
    // The project, import, export, settings and process commands are on at
    // start; the Edit commands wait for a selection.
    const std::vector<item> items = {
        {wxID_NEW, stock(wxID_NEW), true},
        {wxID_OPEN, stock(wxID_OPEN) + "\tCtrl-L", true},
        {ID_MENU_IMPORT, "Import...", true},
        {wxID_SAVE, stock(wxID_SAVE) + "\tCtrl-S", true},
        {wxID_SAVEAS, stock(wxID_SAVEAS) + "\tCtrl-A", true},
        {ID_MENU_EXPORT_CSV, "CSV", true},
        {ID_MENU_EXPORT_HPGL, "HPGL", true},
        {ID_MENU_EXPORT_CLI, "CLI", true},
        {wxID_PREFERENCES, "Project settings...", true},
        {ID_MENU_PEN_SETTINGS, "Pen settings...", true},
        {ID_MENU_SAVE_DEFAULTS, "Save as default configuration", true},
        {ID_MENU_LOAD_DEFAULTS, "Load default configuration", true},
        {wxID_EXIT, stock(wxID_EXIT), true},
        {ID_MENU_GROUP, "Group", false},
        {ID_MENU_GROUP_TO_SPLIT, "Group to Active Split", false},
        {ID_MENU_GROUP_TO_MOVE, "Group to Active Move", false},
        {ID_MENU_UNGROUP, "UnGroup", false},
        {ID_MENU_DUPLICATE, "Duplicate", false},
        {ID_MENU_MERGE, "Merge", false},
        {ID_MENU_SPLIT, "Split", false},
        {ID_MENU_OPTIMISE, "Optimise", false},
        {ID_MENU_REDUCE, "Reduce Geometry", false},
        {ID_MENU_EXTRUDE, "Extrude", false},
        {ID_MENU_SIMULATE, "Simulate", true},
        {ID_MENU_MARK, "Mark\tF2", true},
        {ID_MENU_INCREMENT, "Increment", true},
        {ID_MENU_DECREMENT, "Decrement", true},
        {ID_MENU_RESET, "Reset", true},
        {wxID_ABOUT, "About", true},
        {ID_MENU_CREDITS, "Credits", true},
    };
    for (const item &i : items) {
        SCOPED_TRACE(i.id);
        wxMenuItem *menuItem = bar->FindItem(i.id);
        ASSERT_NE(menuItem, nullptr);
        EXPECT_EQ(menuItem->GetItemLabel(), i.label);
        EXPECT_EQ(bar->IsEnabled(i.id), i.enabled);
    }
    EXPECT_EQ(bar->GetHelpString(wxID_EXIT), "Quits the application");
    EXPECT_EQ(bar->GetHelpString(wxID_ABOUT), "Displays the program information");

    // The submenus and their spelling.
    wxMenu *edit = bar->GetMenu(1);
    ASSERT_EQ(edit->GetMenuItemCount(), 2u);
    EXPECT_EQ(edit->FindItemByPosition(0)->GetItemLabel(), "Non-Desctructive");
    EXPECT_EQ(edit->FindItemByPosition(1)->GetItemLabel(), "Desctructive");
    wxMenuItem *exportAs = project->FindItemByPosition(6);
    ASSERT_TRUE(exportAs->IsSubMenu());
    EXPECT_EQ(exportAs->GetItemLabel(), "Export as");

    // The tree and the canvas switch the Edit items; other ids are ignored.
    win->EnableMenuItem(ID_MENU_GROUP, true);
    EXPECT_TRUE(bar->IsEnabled(ID_MENU_GROUP));
    win->EnableMenuItem(4711, true);
}

TEST_F(MainWindow, TranslatedLabelsComeFromTheShippedGermanFiles)
{
    installedTranslations german(loadedTranslations("de_DE", {"translations/corvane", "translations/common"}));
    MainWin *win = openMainWindow();
    wxMenuBar *bar = win->GetMenuBar();
    EXPECT_EQ(bar->GetMenuLabel(0), "&Projekt");
    EXPECT_EQ(bar->FindItem(ID_MENU_IMPORT)->GetItemLabel(), "Importieren...");
    EXPECT_EQ(bar->FindItem(ID_MENU_MARK)->GetItemLabel(), "Markieren\tF2");
    EXPECT_EQ(bar->FindItem(ID_MENU_EXPORT_CSV)->GetItemLabel(), "CSV"); // not translated
    EXPECT_EQ(win->GetToolBar()->GetToolShortHelp(wxID_NEW), "Neues Projekt");
    EXPECT_EQ(parameterNotebook()->GetPageText(0), "Keine");
    // The pens of the defaults carry translated names.
    EXPECT_EQ(wxString::FromUTF8("Standardstift"), translate("Standard Pen"));
}

TEST_F(MainWindow, ToolbarToolsInOrder)
{
    MainWin *win = openMainWindow();
    wxToolBar *bar = win->GetToolBar();
    ASSERT_EQ(bar, windowToolBar());

    // The expected ids; 0 stands for a separator.
    std::vector<int> expected = {wxID_NEW, wxID_OPEN, wxID_SAVE, wxID_SAVEAS, wxID_EXIT, 0, 1, 2, 3, 4, 5};
    std::vector<vadoExternalIOLib *> libraries;
    for (vadoExternalIOLibs *list : {primaryPluginLibs, additionalPluginLibs, postprocPluginLibs, inputPluginLibs}) {
        expected.push_back(0);
        if (!list)
            continue;
        for (vadoExternalIOLib *library : list->libs) {
            expected.push_back(library->toolId);
            libraries.push_back(library);
        }
    }
    // The element plug-ins staged beside the tests do appear.
    if (wxDir::Exists("priplugins") && wxDir("priplugins").HasFiles("*.so")) {
        ASSERT_NE(primaryPluginLibs, nullptr);
        EXPECT_FALSE(primaryPluginLibs->libs.empty());
    }
    ASSERT_EQ(bar->GetToolsCount(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const wxToolBarToolBase *tool = bar->GetToolByPos(static_cast<int>(i));
        if (expected[i] == 0)
            EXPECT_TRUE(tool->IsSeparator());
        else
            EXPECT_EQ(tool->GetId(), expected[i]);
    }

    const std::vector<std::pair<int, const char *>> tips = {
        {wxID_NEW, "New project"},        {wxID_OPEN, "Load project"},     {wxID_SAVE, "Save project"},
        {wxID_SAVEAS, "Save project as"}, {wxID_EXIT, "Quit application"}, {1, "Zoom into view"},
        {2, "Zoom out of view"},          {3, "Show full working area"},   {4, "Zoom selected entity"},
    };
    for (const auto &tip : tips) {
        EXPECT_EQ(bar->GetToolShortHelp(tip.first), tip.second);
        EXPECT_TRUE(bar->FindById(tip.first)->GetLabel().empty());
    }
    EXPECT_FALSE(bar->GetToolEnabled(ID_TOOL_ZOOM_SELECTION));
    EXPECT_TRUE(bar->GetToolEnabled(ID_TOOL_ZOOM_IN));
    const wxToolBarToolBase *drag = bar->FindById(ID_TOOL_POINT_DRAG);
    EXPECT_EQ(drag->GetKind(), wxITEM_CHECK);
    EXPECT_EQ(drag->GetLabel(), "Point drag mode");
    EXPECT_EQ(bar->FindById(ID_TOOL_ZOOM_IN)->GetNormalBitmap().GetSize(), wxSize(23, 23));
    EXPECT_EQ(drag->GetNormalBitmap().GetSize(), wxSize(25, 25));

    // One tool per element plug-in: primary tools enabled (a push tool for a
    // library without geometry of its own), the others disabled.
    ASSERT_EQ(win->pluginTools.size(), libraries.size());
    for (vadoExternalIOLib *library : libraries) {
        SCOPED_TRACE(library->path.utf8_string());
        const wxToolBarToolBase *tool = bar->FindById(library->toolId);
        ASSERT_NE(tool, nullptr);
        const bool primary = library->kind == PLUGIN_KIND_PRIMARY;
        EXPECT_EQ(bar->GetToolEnabled(library->toolId), primary);
        const bool push = !primary || (library->descriptor.flags & DESCRIPTOR_FLAG_NO_GEOMETRY);
        EXPECT_EQ(tool->GetKind(), push ? wxITEM_NORMAL : wxITEM_CHECK);
        EXPECT_EQ(tool->GetLabel(), translate(*library->descriptor.name));
    }
}

TEST_F(MainWindow, ToolClickSetsTheStatusText)
{
    MainWin *win = openMainWindow();
    wxCommandEvent click(wxEVT_MENU, ID_TOOL_POINT_DRAG);
    click.SetInt(1);
    win->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(windowStatusBar()->GetStatusText(1), "Point drag mode");
    // A drawing tool that is switched on keeps its label in the status bar
    // while it waits for the canvas press; switching it off clears it again.
    for (wxToolBarToolBase *tool : win->pluginTools) {
        if (tool->GetKind() != wxITEM_CHECK)
            continue;
        wxCommandEvent pluginClick(wxEVT_MENU, tool->GetId());
        pluginClick.SetInt(1);
        win->GetEventHandler()->ProcessEvent(pluginClick);
        EXPECT_EQ(windowStatusBar()->GetStatusText(1), tool->GetLabel());
        pluginClick.SetInt(0);
        win->GetEventHandler()->ProcessEvent(pluginClick);
        EXPECT_EQ(windowStatusBar()->GetStatusText(1), "");
    }
}

TEST_F(MainWindow, StatusTextKeepsItsDefault)
{
    openMainWindow();
    testWindow()->ShowStatusText("Circle", false);
    EXPECT_EQ(windowStatusBar()->GetStatusText(1), "Circle");
    testWindow()->ShowStatusText("Drag to resize", true);
    EXPECT_EQ(windowStatusBar()->GetStatusText(1), "Drag to resize");
    testWindow()->ShowStatusText("", true);
    EXPECT_EQ(windowStatusBar()->GetStatusText(1), "Circle");
    testWindow()->ShowStatusText("", false);
    testWindow()->ShowStatusText("", true);
    EXPECT_EQ(windowStatusBar()->GetStatusText(1), "");
}

// The host reaches the widgets of the window it serves, and nothing once
// that window is gone; a new window starts with a status field of its own.
TEST_F(MainWindow, TheHostServesTheWindowWhileItLives)
{
    MainWin *win = openMainWindow();
    EXPECT_EQ(windowTestHost().window(), win);
    EXPECT_EQ(host().dialogParent(), win);
    host().setStatusText("Circle", false);
    host().setPositionText("Pos: 1 x 2 mm");
    EXPECT_EQ(win->StatusBar()->GetStatusText(1), "Circle");
    EXPECT_EQ(win->StatusBar()->GetStatusText(2), "Pos: 1 x 2 mm");
    host().enableTool(wxID_SAVE, false);
    EXPECT_FALSE(win->ToolBar()->GetToolEnabled(wxID_SAVE));
    EXPECT_EQ(host().parameterPageWidth(), win->MainSplitter()->GetSashPosition() - 7);

    win->Destroy();
    flushPendingDeletes();
    EXPECT_EQ(windowTestHost().window(), nullptr);
    EXPECT_EQ(host().dialogParent(), nullptr);
    EXPECT_EQ(host().parameterPageWidth(), 0);
    host().setStatusText("Nobody", false);
    host().enableTool(wxID_SAVE, true);
    host().clearTree();

    MainWin *next = openMainWindow();
    host().setStatusText("", true);
    EXPECT_EQ(next->StatusBar()->GetStatusText(1), "");
    EXPECT_TRUE(next->ToolBar()->GetToolEnabled(wxID_SAVE));
}

TEST_F(MainWindow, SplittersNotebookAndPageLayout)
{
    MainWin *win = openMainWindow();
    ASSERT_NE(testWindow()->MainSplitter(), nullptr);
    EXPECT_EQ(testWindow()->MainSplitter()->GetWindow1(), parameterNotebook());
    EXPECT_EQ(testWindow()->MainSplitter()->GetWindow2(), testWindow()->CanvasSplitter());
    EXPECT_EQ(testWindow()->CanvasSplitter()->GetWindow2(), windowTree());
    EXPECT_EQ(testWindow()->MainSplitter()->GetSashGravity(), 0.0);
    EXPECT_EQ(testWindow()->CanvasSplitter()->GetSashGravity(), 1.0);
    // The "None" page, then the main canvas's property pages.
    ASSERT_EQ(parameterNotebook()->GetPageCount(), 4u);
    EXPECT_EQ(parameterNotebook()->GetPage(0), emptyParameterPage());
    EXPECT_EQ(parameterNotebook()->GetPageText(0), "None");
    EXPECT_EQ(testWindow()->CanvasSplitter()->GetWindow1(), canvasSwitcher());

    // Under a window manager the window gets its size some time after it
    // is shown: the layout is looked at once it is there.
    EXPECT_TRUE(
        runToolkitEventsUntil([] { return testWindow()->MainSplitter()->GetClientSize().GetHeight() > 100; }, 20));
    testWindow()->MainSplitter()->SetSashPosition(300);
    wxSplitterEvent moved(wxEVT_SPLITTER_SASH_POS_CHANGED, testWindow()->CanvasSplitter());
    win->OnSplitterSashPosChanged(moved);
    // As tall as the room below the notebook's tabs, no taller: GTK never
    // makes a page smaller than the size it was given.
    const int tabs = parameterNotebook()->CalcSizeFromPage(wxSize(0, 0)).GetHeight();
    EXPECT_EQ(emptyParameterPage()->GetSize(), wxSize(testWindow()->MainSplitter()->GetSashPosition() - 7,
                                                      parameterNotebook()->GetSize().GetHeight() - tabs));
}

TEST_F(MainWindow, StoredGeometryIsKeptOnTheDisplay)
{
    const wxRect area = wxDisplay(0u).GetClientArea();
    struct testCase {
        const char *what;
        wxRect stored;
    };
    const std::vector<testCase> cases = {
        {"inside", wxRect(area.x + 10, area.y + 20, 600, 400)},
        {"far right and below", wxRect(area.x + 50000, area.y + 40000, 600, 400)},
        {"far left and above", wxRect(area.x - 50000, area.y - 40000, 600, 400)},
        {"below the least size in the far corner", wxRect(area.GetRight() - 10, area.GetBottom() - 10, 300, 200)},
        {"larger than the display", wxRect(area.x, area.y, area.width * 3, area.height * 3)},
        {"zero and negative size", wxRect(area.x, area.y, 0, -5)},
        {"extreme values", wxRect(INT_MIN, INT_MAX, INT_MAX, INT_MIN)},
    };
    for (const testCase &c : cases) {
        SCOPED_TRACE(c.what);
        const wxRect r = MainWin::ClampToDisplay(c.stored);
        EXPECT_TRUE(area.Contains(r)) << r.x << "," << r.y << " " << r.width << "x" << r.height;
        // No smaller than the window can be made.
        EXPECT_GE(r.width, MainWin::leastFrameWidth);
        EXPECT_GE(r.height, MainWin::leastFrameHeight);
    }
    EXPECT_EQ(MainWin::ClampToDisplay(cases[0].stored), cases[0].stored);

    MainWin *win = openMainWindow();
    testProject()->windowX = -100000;
    testProject()->windowY = 100000;
    testProject()->windowWidth = 640;
    testProject()->windowHeight = 480;
    win->ApplyWindowGeometry();
    EXPECT_EQ(win->GetSize(), wxSize(640, 480));
    win->StoreWindowGeometry();
    EXPECT_EQ(testProject()->windowWidth, 640);
    EXPECT_EQ(testProject()->windowHeight, 480);
}

TEST_F(MainWindow, ClosingAsksOnlyForUnsavedWork)
{
    // Saved: no question, and the destructor ends the process.
    openMainWindow();
    testWindow()->Close(); // any dialog fails the test
    flushPendingDeletes();
    EXPECT_EQ(testWindow(), nullptr);
    EXPECT_EQ(recordedExit().calls, 1);
    EXPECT_EQ(recordedExit().code, 0);

    // Changed and not empty: the question, and No still closes.
    openMainWindow();
    testProject()->projectEmpty = false;
    markProjectChanged(testProject());
    messageRecord question;
    wxTEST_DIALOG(testWindow()->Close(), recordedMessageBox(wxID_NO, &question));
    EXPECT_EQ(question.shown, 1);
    EXPECT_EQ(question.caption, "Question");
    EXPECT_EQ(question.message, "Current changes have not been saved!\nSave project before exiting?");
    EXPECT_TRUE(question.style & wxYES_NO);
    flushPendingDeletes();
    EXPECT_EQ(testWindow(), nullptr);
    EXPECT_EQ(recordedExit().calls, 2);
}

// Only Yes and No answer the exit question: Escape or the box's close
// button (which the toolkit reports as Cancel) leave the program running
// with the changes as they are.
TEST_F(MainWindow, DismissingTheExitQuestionKeepsTheProgramAndItsChanges)
{
    openMainWindow();
    testProject()->projectEmpty = false;
    markProjectChanged(testProject());
    auto *element = new entityPrimary(testProject(), testProject()->rootGroup);
    testProject()->rootGroup->addChild(element, nullptr, false, false);
    // Twice: the question comes again at the next try.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        messageRecord question;
        wxTEST_DIALOG(testWindow()->Close(), recordedMessageBox(wxID_CANCEL, &question));
        EXPECT_EQ(question.shown, 1);
        flushPendingDeletes();
        ASSERT_NE(testWindow(), nullptr);
        EXPECT_TRUE(testWindow()->IsShown());
        EXPECT_EQ(recordedExit().calls, 0);
        EXPECT_FALSE(testProject()->projectSaved);
        EXPECT_EQ(testProject()->rootGroup->getChildCount(), 1);
    }
    testProject()->rootGroup->removeAll(true);
}

// The notebook and the tree keep the widths they want where the canvas
// keeps a third of the width beside them; in narrower splitters the tree
// gives way first, then both in proportion, never below their least width.
TEST(PaneWidths, TheCanvasKeepsAThird)
{
    struct row {
        int total, notebook, tree, sashes;
        int wantNotebook, wantTree;
    } rows[] = {
        {1200, 450, 200, 10, 450, 200}, // room to spare
        {1000, 450, 200, 10, 450, 200}, // exactly: 1000 - 10 - 334 = 656
        {980, 450, 200, 10, 450, 193}, // a little short: the tree gives way
        {1000, 480, 200, 10, 480, 176}, // the notebook keeps what its tabs want
        {900, 480, 200, 10, 416, 174}, // the tree at its least: both give way
        {652, 450, 200, 10, 293, 131}, // a project's stored 656 x 600
        {690, 450, 200, 10, 311, 139},
        {300, 450, 200, 10, 131, 59},
        {90, 450, 200, 10, MainWin::leastPaneWidth, MainWin::leastPaneWidth},
        {1000, 0, 0, 10, 1, 1}, // nothing wanted
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.total);
        const MainWin::paneWidths widths = MainWin::FitPaneWidths(r.total, r.notebook, r.tree, r.sashes);
        EXPECT_EQ(widths.notebook, r.wantNotebook);
        EXPECT_EQ(widths.tree, r.wantTree);
        if (r.total >= 300) {
            EXPECT_GE(r.total - r.sashes - widths.notebook - widths.tree, (r.total + 2) / 3);
        }
    }
}

// A project read with damage is saved under another name at its first
// Save: the window's title names the file written, not the damaged one.
TEST_F(MainWindow, TheTitleFollowsTheFirstSaveAfterADamagedOpen)
{
    MainWin *win = openMainWindow();
    char pattern[] = "/tmp/qv-damaged-title-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const wxString folder = wxString::FromUTF8(pattern);
    const wxString damaged = folder + "/damaged" + MainWin::ProjectExtension();
    const wxString rescued = folder + "/rescued" + MainWin::ProjectExtension();
    {
        projectData project;
        defaultsWithoutDevices(&project);
        auto *element = new entityPrimary(&project, project.rootGroup);
        project.rootGroup->addChild(element, nullptr, false, false);
        ASSERT_EQ(vadoProject().save(damaged, &project, false), RESULT_OK);
        project.rootGroup->removeAll(true);
    }
    // The first pen's chunk says it is empty.
    wxFile file(damaged, wxFile::read_write);
    ASSERT_TRUE(file.IsOpened());
    std::vector<unsigned char> bytes(static_cast<size_t>(file.Length()));
    ASSERT_EQ(file.Read(bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    const auto u32 = [&](size_t at) {
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    size_t pen = 0;
    for (size_t at = 12; at + 8 <= bytes.size() && !pen; at += 8 + u32(at + 4))
        if (std::memcmp(bytes.data() + at, projectForm::penChunkId(), 4) == 0)
            pen = at;
    ASSERT_GT(pen, 0u);
    std::memset(bytes.data() + pen + 4, 0, 4);
    file.Seek(0);
    ASSERT_TRUE(file.Write(bytes.data(), bytes.size()));
    file.Close();

    wxCommandEvent open(wxEVT_MENU, wxID_OPEN);
    messageRecord warning;
    wxTEST_DIALOG(win->OnMenu(open), wxExpectModal<wxFileDialog>(damaged), recordedMessageBox(wxID_OK, &warning));
    EXPECT_EQ(warning.shown, 1);
    EXPECT_EQ(win->GetTitle(), win->ProjectTitle("damaged" + wxString(MainWin::ProjectExtension())));

    wxCommandEvent save(wxEVT_MENU, wxID_SAVE);
    wxTEST_DIALOG(win->OnMenu(save), wxExpectModal<wxFileDialog>(rescued));
    EXPECT_TRUE(wxFileExists(rescued));
    EXPECT_EQ(win->GetTitle(), win->ProjectTitle("rescued" + wxString(MainWin::ProjectExtension())));
    testProject()->rootGroup->removeAll(true);
    wxRemoveFile(damaged);
    wxRemoveFile(rescued);
    wxRmdir(folder);
}

TEST_F(MainWindow, HelpCommands)
{
    MainWin *win = openMainWindow();
    messageRecord credits;
    wxCommandEvent creditsCommand(wxEVT_MENU, ID_MENU_CREDITS);
    wxTEST_DIALOG(win->OnMenu(creditsCommand), recordedMessageBox(wxID_OK, &credits));
    EXPECT_EQ(credits.caption, "Credits");
    EXPECT_EQ(credits.message, creditsText());
    EXPECT_TRUE(credits.message.StartsWith("Credits go to:\n* The wxWidgets development team"));
    EXPECT_TRUE(credits.style & wxICON_INFORMATION);

    // The about box is modal: the command returns once it is closed, and
    // nothing of it stays beside the window.
    class aboutShown : public wxExpectModalBase<wxGenericAboutDialog> {
    public:
        explicit aboutShown(wxString *title) : title(title) {}

    protected:
        int OnInvoked(wxGenericAboutDialog *dialog) const override
        {
            *title = dialog->GetTitle();
            return wxID_OK;
        }

    private:
        wxString *title;
    };
    wxString title;
    wxCommandEvent aboutCommand(wxEVT_MENU, wxID_ABOUT);
    wxTEST_DIALOG(win->OnMenu(aboutCommand), aboutShown(&title));
    EXPECT_TRUE(title.Contains("Quorvex")) << title;
    flushPendingDeletes();
    for (wxWindow *window : wxTopLevelWindows)
        EXPECT_EQ(dynamic_cast<wxGenericAboutDialog *>(window), nullptr);
}

TEST(AboutBox, OemTextsAndFallBacks)
{
    wxAboutDialogInfo plain = makeAboutInfo(oemTexts());
    EXPECT_EQ(plain.GetName(), "Quorvex ");
    EXPECT_FALSE(plain.GetDescription().empty());
    EXPECT_FALSE(plain.GetCopyright().empty());
    EXPECT_FALSE(plain.GetWebSiteURL().empty());
    EXPECT_EQ(plain.GetWebSiteURL(), plain.GetWebSiteDescription());
    EXPECT_TRUE(plain.GetIcon().IsOk()); // the staged "icons/splash.png"

    oemTexts acme;
    acme.oemProductName = "Acme Marker";
    acme.oemWebAddress = "https://acme.test";
    acme.oemSplashImage = "icons/missing.png";
    acme.oemRightsNotice = "Sold by Acme";
    wxAboutDialogInfo branded = makeAboutInfo(acme);
    EXPECT_EQ(branded.GetName(), "Acme Marker");
    EXPECT_EQ(branded.GetWebSiteURL(), "https://acme.test");
    EXPECT_TRUE(branded.GetCopyright().StartsWith("Sold by Acme\r\n"));
    EXPECT_EQ(branded.GetCopyright(), "Sold by Acme\r\n" + plain.GetCopyright());
    EXPECT_TRUE(branded.GetDescription().empty());
    EXPECT_FALSE(branded.GetIcon().IsOk());
}

class ErrorBox : public guiTest {};

TEST_F(ErrorBox, ShowsOneTranslatedBoxPerCode)
{
    // Success shows nothing (any dialog fails the test).
    showError(RESULT_OK, "x");

    // A cancel passed here, and codes without a text of their own, get the
    // undefined-error text; the name is not put in front.
    messageRecord box;
    for (int code : {RESULT_CANCELLED, 0x100C, RESULT_NOT_FOUND}) {
        wxTEST_DIALOG(showError(code, "x"), recordedMessageBox(wxID_OK, &box));
        EXPECT_EQ(box.message, "An undefined error occurred, operation could not be finished!") << code;
    }
    wxTEST_DIALOG(showError(RESULT_UNKNOWN_FORMAT, "/jobs/plate.dxf"), recordedMessageBox(wxID_OK, &box));
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.message, "/jobs/plate.dxf:\nCould not recognize file format, loading failed!");
    EXPECT_TRUE(box.style & wxICON_ERROR);
    EXPECT_TRUE(box.style & wxOK);

    installedTranslations german(loadedTranslations("de_DE", {"translations/common"}));
    wxTEST_DIALOG(showError(RESULT_NO_MEMORY, "ignored"), recordedMessageBox(wxID_OK, &box));
    tovaResourceBundle::clearTable();
    EXPECT_EQ(box.caption, "Fehler");
    EXPECT_EQ(box.message, wxString::FromUTF8("Nicht genügend Speicher für den Vorgang!"));

    // Through the model's services as well.
    wxTEST_DIALOG(host().showError(RESULT_NOT_FOUND, "n"), recordedMessageBox(wxID_OK, &box));
    EXPECT_EQ(box.message, "An undefined error occurred, operation could not be finished!");
    // A message of the model's own (a missing plug-in named, a ring too
    // small) in a box titled "Error" with the error icon, shown as it is.
    wxTEST_DIALOG(host().showErrorMessage("Could not load external Plug-In!\npriplugins/libaxisdrive.so"),
                  recordedMessageBox(wxID_OK, &box));
    EXPECT_EQ(box.caption, "Error");
    EXPECT_TRUE(box.style & wxICON_ERROR);
    EXPECT_EQ(box.message, "Could not load external Plug-In!\npriplugins/libaxisdrive.so");
}

TEST(GuiThread, CallsFromOtherThreadsRunOnTheGuiThread)
{
    guiHostServices programHost;
    bool ran = false;
    bool onGui = false;
    std::thread worker([&] {
        EXPECT_FALSE(programHost.onGuiThread());
        programHost.callOnGuiThread([&] {
            ran = true;
            onGui = wxIsMainThread();
        });
    });
    worker.join();
    EXPECT_FALSE(ran);
    wxTheApp->ProcessPendingEvents();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(onGui);

    bool direct = false;
    programHost.callOnGuiThread([&] { direct = true; });
    EXPECT_TRUE(direct);
}

TEST(BuiltinImages, SizesAndTransparentFrameCorners)
{
    for (builtinImageId id : {IMAGE_ZOOM_IN, IMAGE_ZOOM_OUT, IMAGE_ZOOM_AREA, IMAGE_ZOOM_SELECTION})
        EXPECT_EQ(builtinBitmap(id).GetSize(), wxSize(23, 23));
    EXPECT_EQ(builtinBitmap(IMAGE_POINT_DRAG).GetSize(), wxSize(25, 25));
    for (builtinImageId id : {IMAGE_VIEW_TOP, IMAGE_VIEW_RIGHT, IMAGE_VIEW_FRONT, IMAGE_VIEW_3D, IMAGE_VIEW_SPLIT}) {
        const wxImage image = builtinBitmap(id).ConvertToImage();
        ASSERT_EQ(image.GetSize(), wxSize(27, 27));
        EXPECT_TRUE(image.IsTransparent(0, 0));
        EXPECT_TRUE(image.IsTransparent(26, 26));
        EXPECT_FALSE(image.IsTransparent(1, 0));
        EXPECT_EQ(wxColour(image.GetRed(1, 0), image.GetGreen(1, 0), image.GetBlue(1, 0)), wxColour(0xA0, 0xA0, 0xF0));
    }
}

// "Export as" > "CLI": the file dialog, then the first selected slice group
// is written; without one the failure is shown and no file is made.
TEST_F(MainWindow, ExportCliWritesTheSelectedSliceGroup)
{
    MainWin *win = openMainWindow();
    char pattern[] = "/tmp/qv-export-cli-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const wxString path = wxString::FromUTF8(pattern) + "/layers.cli";
    wxCommandEvent command(wxEVT_MENU, ID_MENU_EXPORT_CLI);

    messageRecord error;
    wxTEST_DIALOG(win->OnMenu(command), wxExpectModal<wxFileDialog>(path), recordedMessageBox(wxID_OK, &error));
    EXPECT_EQ(error.shown, 1);
    EXPECT_EQ(error.message, "An undefined error occurred, operation could not be finished!");
    EXPECT_FALSE(wxFileExists(path));

    windowSelection().addChild(addOneLayerSliceGroup(), nullptr, false, false);
    wxTEST_DIALOG(win->OnMenu(command), wxExpectModal<wxFileDialog>(path));
    windowSelection().clearList();
    ASSERT_TRUE(wxFileExists(path));
    std::FILE *in = std::fopen(path.utf8_string().c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::string text(256, '\0');
    text.resize(std::fread(&text[0], 1, text.size(), in));
    std::fclose(in);
    EXPECT_EQ(text.rfind("// Quorvex //\r\n$$HEADERSTART\r\n$$BINARY\r\n$$UNITS/", 0), 0u);
    EXPECT_NE(text.find("$$LAYERS/1,\r\n$$HEADEREND"), std::string::npos);
    testProject()->rootGroup->removeAll(true);
    wxRemoveFile(path);
    wxRmdir(wxString::FromUTF8(pattern));
}
