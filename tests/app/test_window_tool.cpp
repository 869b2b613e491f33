// The tool edition's shell: its own title, icon and OEM file, its own menus
// and toolbar without the laser-only commands, and no safety warning.
#include "guiEnvironment.h"

#include "canvas/gtkNotebookSupport.h"

#include "app/aboutBox.h"

#include "app/EntityPanel.h"
#include <cstdlib>

#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/splitter.h>
#include <wx/stockitem.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const auto *environment = ::testing::AddGlobalTestEnvironment(new guiEnvironment);

wxString stock(wxWindowID id)
{
    return wxGetStockLabel(id, wxSTOCK_WITH_MNEMONIC);
}

// A menu written out entry by entry: "-" for a separator, the label of an
// item with its id in brackets, and a submenu as its label followed by its
// entries in braces.
std::string describe(const wxMenu *menu)
{
    std::string out;
    for (const wxMenuItem *item : menu->GetMenuItems()) {
        if (!out.empty())
            out += " | ";
        if (item->IsSeparator()) {
            out += "-";
        } else if (item->IsSubMenu()) {
            out += item->GetItemLabel().utf8_string() + " { " + describe(item->GetSubMenu()) + " }";
        } else {
            out += item->GetItemLabel().utf8_string() + " [" + std::to_string(item->GetId()) + "]";
        }
    }
    return out;
}

} // namespace

class ToolEdition : public guiTest {};

TEST_F(ToolEdition, StartsWithoutSafetyWarning)
{
    // Any dialog (a warning) would fail the test through the last-resort hook.
    EXPECT_TRUE(runStartUp(wxString(), windowTestHost()));
    ASSERT_NE(testWindow(), nullptr);
    EXPECT_TRUE(testWindow()->IsShown());
    EXPECT_EQ(oemFileName(), "vrd.oem");
    EXPECT_EQ(testWindow()->GetTitle(), "Vardelo Tool Jobs");
    EXPECT_EQ(testWindow()->Branding().oemSplashImage, "icons/vardelo_splash.png");
    EXPECT_EQ(makeAboutInfo(testWindow()->Branding()).GetName(), "Vardelo Tool Jobs");
    EXPECT_EQ(makeAboutInfo(testWindow()->Branding()).GetWebSiteURL(), "https://vardelo.example.org");
    EXPECT_TRUE(testWindow()->Document().empty());
}

// The about box's built-in texts are the maker's own, not translated: a
// German user with the German tables in place reads the same as anyone.
TEST(ToolAboutBox, BuiltInTextsAreTheSameInEveryLanguage)
{
    const wxAboutDialogInfo before = makeAboutInfo(oemTexts());
    const char *keptLang = std::getenv("LANG");
    const std::string lang = keptLang ? keptLang : "";
    setenv("LANG", "de_DE.UTF-8", 1);
    installedTranslations german(loadedTranslations("de_DE", {"translations/corvane", "translations/common"}));
    const wxAboutDialogInfo info = makeAboutInfo(oemTexts());
    EXPECT_EQ(info.GetName(), "Vardelo ");
    EXPECT_EQ(info.GetDescription(), "CAD/CAM editor for jobs on tool-guided machines");
    EXPECT_EQ(info.GetCopyright(), "(c) The Quorvex and Vardelo authors");
    EXPECT_EQ(info.GetDescription(), before.GetDescription());
    // A reseller's notice stands above the same rights line.
    oemTexts acme;
    acme.oemRightsNotice = "Sold by Acme";
    EXPECT_EQ(makeAboutInfo(acme).GetCopyright(), "Sold by Acme\r\n(c) The Quorvex and Vardelo authors");
    EXPECT_TRUE(makeAboutInfo(acme).GetDescription().empty());
    if (keptLang)
        setenv("LANG", lang.c_str(), 1);
    else
        unsetenv("LANG");
}

TEST_F(ToolEdition, MenusLackTheLaserCommands)
{
    MainWin *win = openMainWindow();
    EXPECT_EQ(win->GetTitle(), "Vardelo ");
    EXPECT_EQ(win->Branding().windowIconPath(), "icons/vado_icon.png");
    EXPECT_EQ(win->GetIcons().GetIconCount(), 1u);
    wxMenuBar *bar = win->GetMenuBar();
    for (int id : std::initializer_list<int>{ID_MENU_EXPORT_CLI, ID_MENU_SAVE_DEFAULTS, ID_MENU_LOAD_DEFAULTS,
                                             ID_MENU_EXTRUDE, ID_MENU_MARK})
        EXPECT_EQ(bar->FindItem(id), nullptr) << id;
    // The tree enables Extrude in the laser edition only; here it is ignored.
    win->EnableMenuItem(ID_MENU_EXTRUDE, true);
    EXPECT_EQ(canvasCommandForMenu(ID_MENU_EXTRUDE), 0);
    EXPECT_EQ(makeAboutInfo(win->Branding()).GetName(), "Vardelo ");
    // No 3D or layer formats among the files to import.
    const wxString imports = MainWin::ImportWildcard();
    EXPECT_TRUE(imports.StartsWith("All files|*|Comma Separated Values CSV|*.csv;*.CSV|DXF|*.dxf;*.DXF|HPGL|"));
    EXPECT_TRUE(imports.EndsWith("|Scalable Vector Graphics (SVG)|*.svg;*.SVG|XYZ|*.xyz;*.XYZ"));
    for (const char *absent : {"cli", "CLI", "rwx", "RWX", "stl", "STL"})
        EXPECT_FALSE(imports.Contains(absent)) << absent;
    EXPECT_EQ(wxString(MainWin::ProjectExtension()), ".dare");
}

TEST_F(ToolEdition, MenusInOrderWithIdsAndLabels)
{
    MainWin *win = openMainWindow();
    wxMenuBar *bar = win->GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), 4u);
    EXPECT_EQ(bar->GetMenuLabel(0), "&Project");
    EXPECT_EQ(bar->GetMenuLabel(1), "Edit");
    EXPECT_EQ(bar->GetMenuLabel(2), "Process");
    EXPECT_EQ(bar->GetMenuLabel(3), "Help");

    // The Project menu starts with New (the laser edition's opens with a
    // separator) and has no default-configuration entries.
    const std::string project = stock(wxID_NEW).utf8_string() + " [5002] | " + stock(wxID_OPEN).utf8_string() +
                                "\tCtrl-L [5000] | Import... [1002] | " + stock(wxID_SAVE).utf8_string() +
                                "\tCtrl-S [5003] | " + stock(wxID_SAVEAS).utf8_string() +
                                "\tCtrl-A [5004] | Export as { CSV [1003] | HPGL [1004] } | - | "
                                "Project settings... [5022] | Pen settings... [1001] | - | " +
                                stock(wxID_EXIT).utf8_string() + " [5006]";
    EXPECT_EQ(describe(bar->GetMenu(0)), project);
    EXPECT_EQ(describe(bar->GetMenu(1)),
              "Non-Desctructive { Group [1005] | Group to Active Split [1018] | Group to Active Move [1019] | "
              "UnGroup [1006] | - | Duplicate [1008] } | "
              "Desctructive { Merge [1007] | Split [1009] | Optimise [1010] | Reduce Geometry [1015] }");
    EXPECT_EQ(describe(bar->GetMenu(2)), "Simulate [1011] | Increment [1012] | Decrement [1013] | Reset [1014]");
    EXPECT_EQ(describe(bar->GetMenu(3)), "About [5014] | Credits [1000]");
    EXPECT_EQ(bar->GetHelpString(wxID_EXIT), "Quits the application");
    EXPECT_EQ(bar->GetHelpString(wxID_ABOUT), "Displays the program information");
}

TEST_F(ToolEdition, MenuStatesAtStart)
{
    MainWin *win = openMainWindow();
    wxMenuBar *bar = win->GetMenuBar();
    // The project, import, export, settings and process commands and Help
    // work at once; the nine Edit commands wait for a selection.
    const std::vector<int> enabled = {wxID_NEW,           wxID_OPEN,           wxID_SAVE,         wxID_SAVEAS,
                                      wxID_EXIT,          wxID_ABOUT,          ID_MENU_CREDITS,   ID_MENU_IMPORT,
                                      ID_MENU_EXPORT_CSV, ID_MENU_EXPORT_HPGL, wxID_PREFERENCES,  ID_MENU_PEN_SETTINGS,
                                      ID_MENU_SIMULATE,   ID_MENU_INCREMENT,   ID_MENU_DECREMENT, ID_MENU_RESET};
    const std::vector<int> selectionCommands = {ID_MENU_GROUP,   ID_MENU_GROUP_TO_SPLIT, ID_MENU_GROUP_TO_MOVE,
                                                ID_MENU_UNGROUP, ID_MENU_DUPLICATE,      ID_MENU_MERGE,
                                                ID_MENU_SPLIT,   ID_MENU_OPTIMISE,       ID_MENU_REDUCE};
    for (int id : enabled)
        EXPECT_TRUE(bar->IsEnabled(id)) << id;
    for (int id : selectionCommands)
        EXPECT_FALSE(bar->IsEnabled(id)) << id;

    // The tree and the canvas switch the Edit commands.
    for (int id : selectionCommands) {
        win->EnableMenuItem(id, true);
        EXPECT_TRUE(bar->IsEnabled(id)) << id;
        EXPECT_NE(canvasCommandForMenu(id), 0) << id;
    }
}

TEST_F(ToolEdition, LaserCommandIdsAreNotHandled)
{
    MainWin *win = openMainWindow();
    // Mark, the default configuration, CLI export and Extrude are not in the
    // tool edition's event table: such an event finds no handler.
    for (int id : std::initializer_list<int>{ID_MENU_MARK, ID_MENU_SAVE_DEFAULTS, ID_MENU_LOAD_DEFAULTS,
                                             ID_MENU_EXPORT_CLI, ID_MENU_EXTRUDE}) {
        wxCommandEvent command(wxEVT_MENU, id);
        EXPECT_FALSE(win->ProcessWindowEvent(command)) << id;
    }
    // Credits is, and shows its box.
    messageRecord credits;
    wxCommandEvent command(wxEVT_MENU, ID_MENU_CREDITS);
    wxTEST_DIALOG(EXPECT_TRUE(win->ProcessWindowEvent(command)), recordedMessageBox(wxID_OK, &credits));
    EXPECT_EQ(credits.caption, "Credits");
}

TEST_F(ToolEdition, ToolbarStartsWithTheProjectAndCanvasTools)
{
    MainWin *win = openMainWindow();
    wxToolBar *bar = win->GetToolBar();
    ASSERT_EQ(bar, windowToolBar());
    const int expected[] = {wxID_NEW, wxID_OPEN, wxID_SAVE, wxID_SAVEAS, wxID_EXIT, 0, 1, 2, 3, 4, 5};
    ASSERT_GE(bar->GetToolsCount(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const wxToolBarToolBase *tool = bar->GetToolByPos(static_cast<int>(i));
        if (expected[i] == 0)
            EXPECT_TRUE(tool->IsSeparator());
        else
            EXPECT_EQ(tool->GetId(), expected[i]);
    }
    const std::pair<int, const char *> tips[] = {
        {wxID_NEW, "New project"},        {wxID_OPEN, "Load project"},     {wxID_SAVE, "Save project"},
        {wxID_SAVEAS, "Save project as"}, {wxID_EXIT, "Quit application"}, {1, "Zoom into view"},
        {2, "Zoom out of view"},          {3, "Show full working area"},   {4, "Zoom selected entity"},
    };
    for (const auto &tip : tips)
        EXPECT_EQ(bar->GetToolShortHelp(tip.first), tip.second) << tip.first;
    EXPECT_EQ(bar->FindById(ID_TOOL_POINT_DRAG)->GetKind(), wxITEM_CHECK);
    EXPECT_EQ(bar->FindById(ID_TOOL_POINT_DRAG)->GetLabel(), "Point drag mode");
    // Then the four plug-in lists, each after a separator.
    EXPECT_TRUE(bar->GetToolByPos(static_cast<int>(std::size(expected)))->IsSeparator());
}

// A window manager may map the frame small and enlarge it afterwards: the
// element tree and the notebook still get usable widths.
TEST_F(ToolEdition, TreeAndNotebookKeepUsableWidthsWhenTheFrameGrowsLate)
{
    EXPECT_TRUE(runStartUp(wxString(), windowTestHost()));
    ASSERT_NE(testWindow(), nullptr);
    wxSplitterWindow *panes = testWindow()->MainSplitter();
    // Under a window manager a resize is answered some time later: each
    // size is waited for (the splitters follow the frame's size event).
    // Never below the frame's minimum size, which GTK tells the manager:
    // smaller, the toolkit could not lay the window out.
    auto resize = [&](int width, int height) {
        const wxSize least = testWindow()->GetMinSize();
        width = std::max(width, least.GetWidth());
        height = std::max(height, least.GetHeight());
        testWindow()->SetSize(width, height);
        const bool small = width < 1000;
        return runToolkitEventsUntil(
            [&] {
                const int now = testWindow()->GetSize().GetWidth();
                return small ? now < std::max(500, width + 100)
                             : now >= width && panes->GetClientSize().GetWidth() > width - 200;
            },
            20);
    };
    // The splitters take their widths from the size events that follow,
    // which a window manager delivers in its own time.
    auto usableWidths = [&] {
        runToolkitEventsUntil(
            [&] {
                return windowTree()->GetSize().GetWidth() >= 190 &&
                       panes->GetSashPosition() >= parameterNotebook()->GetBestSize().GetWidth();
            },
            20);
        EXPECT_GE(windowTree()->GetSize().GetWidth(), 190);
        EXPECT_GE(panes->GetSashPosition(), parameterNotebook()->GetBestSize().GetWidth());
        EXPECT_GE(panes->GetSashPosition(), 314);
    };
    {
        SCOPED_TRACE("mapped small, grown late");
        EXPECT_TRUE(resize(120, 100));
        EXPECT_TRUE(resize(1200, 800));
        usableWidths();
    }
    {
        // As a window manager may tell a small size after the large one:
        // the panes are clamped into it, and come back.
        SCOPED_TRACE("a small size told after the widths were set");
        EXPECT_TRUE(resize(216, 100));
        EXPECT_TRUE(resize(1200, 800));
        usableWidths();
    }

    // Once the user drags a sash, the user's widths are left alone. A drag
    // announces each step before the sash moves, as here.
    const int before = panes->GetSashPosition();
    wxSplitterEvent dragging(wxEVT_SPLITTER_SASH_POS_CHANGING, panes);
    dragging.SetSashPosition(before - 30);
    panes->ProcessWindowEvent(dragging);
    panes->SetSashPosition(before - 30);
    EXPECT_EQ(panes->GetSashPosition(), before - 30);
    EXPECT_TRUE(resize(1100, 800));
    runToolkitEvents();
    EXPECT_EQ(panes->GetSashPosition(), before - 30);
}
