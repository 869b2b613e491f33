// A value typed into a cell of the coordinates grid and not yet ended by
// Enter, then the user goes elsewhere: a click on the other element in the
// tree or on empty canvas, Save by its key, its tool or its menu item,
// Simulate, Quit, the close box. Every way out takes the value into the
// point of the element it was typed for first, as leaving the cell does:
// that element holds it once, the element nobody touched keeps every point,
// the project counts as changed (so Quit asks), Save writes it and Simulate
// works on it. A commit that GTK's late focus-out brings after the grid
// showed another element gives that element nothing. Clicks and keys go
// through the X server as a user's do, on menus and tools too; each
// edition, at the size the window opens with and at its least size.
//
// A cell reads typed text as the number fields do: '.' or ',' as the
// decimal separator, whatever the language; a text that is no number
// either way (two separators, letters, nothing) changes nothing. Run with
// QV_TEST_GERMAN=1 the same table is typed by a German user.
#include "guiEnvironment.h"
#include "windowTestSupport.h"

#include "canvas/gtkNotebookSupport.h"

#include "canvas/DrawCanvas.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "canvas/coordinateGridTable.h"
#include "canvas/propertyPanel.h"
#include "model/entityBase.h"
#include "model/entityGroup.h"
#include "model/vadoExternalIOLib.h"
#include "widgets/toolkitLayout.h"
#include "widgets/tovaFloatCtrl.h"

#include "appTestSupport.h"

#include <wx/filedlg.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const bool germanUser = germanUserIfAsked();

const auto *environment = ::testing::AddGlobalTestEnvironment(new guiEnvironment);

// The top-level elements, in the root group's order: the rectangle typed
// into and the one nobody touches.
constexpr int EDITED = 0, OTHER = 1, ELEMENTS = 2;

enum class wayKind { treeClick, canvasClick, key, tool, menu, closeBox };

struct wayOut {
    const char *what;
    wayKind kind;
    int command; // the command of a key, a tool or a menu item
};

const std::vector<wayOut> &waysOut()
{
    static const std::vector<wayOut> ways = {
        {"a click on the other element in the tree", wayKind::treeClick, 0},
        {"a click on empty canvas", wayKind::canvasClick, 0},
        {"Save's key", wayKind::key, wxID_SAVE},
        {"the Save tool", wayKind::tool, wxID_SAVE},
        {"Project > Save", wayKind::menu, wxID_SAVE},
        {"Process > Simulate", wayKind::menu, ID_MENU_SIMULATE},
        {"Project > Quit", wayKind::menu, wxID_EXIT},
        {"the close box", wayKind::closeBox, 0},
    };
    return ways;
}

// What the way out does with the project: writes it, asks before it lets
// the project go (answered so that the project stays), or neither.
enum class outcome { stays, saved, asked };

outcome outcomeOf(const wayOut &way)
{
    if (way.command == wxID_SAVE)
        return outcome::saved;
    if (way.kind == wayKind::closeBox || way.command == wxID_EXIT)
        return outcome::asked;
    return outcome::stays;
}

using pointList = std::vector<geometryPoint>;

// Where a GTK widget's middle is on the screen; false while GTK has not
// mapped it.
bool widgetMiddle(void *widget, wxPoint &middle)
{
    using namespace gtkQuery;
    const auto mapped = call<widgetTest>("gtk_widget_get_mapped");
    const auto toplevel = call<void *(*)(void *)>("gtk_widget_get_toplevel");
    const auto translate = call<int (*)(void *, void *, int, int, int *, int *)>("gtk_widget_translate_coordinates");
    const auto width = call<int (*)(void *)>("gtk_widget_get_allocated_width");
    const auto height = call<int (*)(void *)>("gtk_widget_get_allocated_height");
    const auto window = call<void *(*)(void *)>("gtk_widget_get_window");
    const auto origin = call<int (*)(void *, int *, int *)>("gdk_window_get_origin");
    if (!widget || !mapped || !toplevel || !translate || !width || !height || !window || !origin || !mapped(widget))
        return false;
    void *top = toplevel(widget);
    int x = 0, y = 0;
    if (!top || !window(top) || !translate(widget, top, width(widget) / 2, height(widget) / 2, &x, &y))
        return false;
    int left = 0, up = 0;
    origin(window(top), &left, &up);
    middle = wxPoint(left + x, up + y);
    return true;
}

class PendingCell : public mainWindowTest {
protected:
    void SetUp() override
    {
        mainWindowTest::SetUp();
        ASSERT_NE(plugin("librectangle.so"), nullptr);
        openedSize = window->GetSize();
        window->Document().setFile(wxString::FromUTF8(dir.path.string()), file());
    }

    wxString file() const
    {
#if QV_EDITION_TOOL
        return "cell.dare";
#else
        return "cell.zizer";
#endif
    }
    wxString path() const
    {
        return dir.wx(file().utf8_string());
    }

    wxGrid *grid() const
    {
        return coordinatesGrid();
    }

    void sizeTo(const wxSize &size)
    {
        window->SetSize(size);
        runToolkitEventsUntil([&] { return window->GetSize() == size || window->GetSize().x > size.x; }, 10);
        runToolkitEvents();
    }

    // Two rectangles; the project saved.
    void makeElements()
    {
        forgetElements();
        for (int n = 0; n < ELEMENTS; ++n)
            plugin("librectangle.so")->createElement(nullptr, testProject(), false);
        ASSERT_EQ(testProject()->rootGroup->getChildCount(), ELEMENTS);
        for (entityBase *child : testProject()->rootGroup->children)
            testProject()->rootGroup->updateGeometries(testProject(), child, false, nullptr);
        testProject()->projectEmpty = false;
        testProject()->projectSaved = true;
        windowTree()->Refresh();
        runToolkitEvents();
    }

    pointList pointsOf(int index) const
    {
        const entityBase *shown = element(index);
        if (!shown || !shown->transformedPoints)
            return {};
        return pointList(shown->transformedPoints, shown->transformedPoints + shown->pointCount);
    }

    // Differences between the points the element has and those it should
    // have; empty when they agree.
    std::string pointsDiffer(int index, const pointList &wanted) const
    {
        const pointList has = pointsOf(index);
        if (has.size() != wanted.size())
            return std::to_string(has.size()) + " points, not " + std::to_string(wanted.size());
        std::string differ;
        for (size_t i = 0; i < has.size(); ++i)
            if (std::fabs(has[i].x - wanted[i].x) > 1e-9 || std::fabs(has[i].y - wanted[i].y) > 1e-9 ||
                std::fabs(has[i].z - wanted[i].z) > 1e-9) {
                char line[160];
                std::snprintf(line, sizeof line, " point %zu is (%.4f, %.4f, %.4f), not (%.4f, %.4f, %.4f);", i,
                              has[i].x, has[i].y, has[i].z, wanted[i].x, wanted[i].y, wanted[i].z);
                differ += line;
            }
        return differ;
    }

    // Brings the geometry page to the front and scrolls the cell into view;
    // where its middle then is on the screen.
    bool cellInView(int row, int col, wxPoint &middle)
    {
        wxWindow *page = pageToFront(grid());
        if (!page)
            return false;
        scrollToControl(page, grid());
        grid()->MakeCellVisible(row, col);
        const wxRect view = page->GetScreenRect();
        return runToolkitEventsUntil(
            [&] {
                const wxRect cell = grid()->CellToRect(row, col);
                const wxPoint inside = grid()->CalcScrolledPosition(cell.GetPosition() + cell.GetSize() / 2);
                middle = grid()->GetGridWindow()->ClientToScreen(inside);
                return view.Contains(middle) && grid()->GetGridWindow()->GetScreenRect().Contains(middle);
            },
            10);
    }

    // The text control of the grid's open cell editor when it has the
    // focus; null otherwise.
    wxTextCtrl *focusedCellEditor() const
    {
        auto *text = dynamic_cast<wxTextCtrl *>(wxWindow::FindFocus());
        if (!text || !grid()->IsCellEditControlEnabled())
            return nullptr;
        for (wxWindow *up = text; up; up = up->GetParent())
            if (up == grid())
                return text;
        return nullptr;
    }

    // Clicks the cell and types the text, as a user does, without Enter;
    // false when GTK did not take it. The cursor starts on another cell:
    // a click on the cell that has it opens the cell's editor on the
    // button's release, which could come after the typing began. The click
    // gives the focus to the grid (or its cell area).
    bool typeIntoCell(int row, int col, const wxString &text)
    {
        grid()->SetGridCursor(row + 1 < grid()->GetNumberRows() ? row + 1 : row - 1, col);
        wxPoint middle;
        if (!cellInView(row, col, middle))
            return false;
        clickAt(middle);
        if (!runToolkitEventsUntil(
                [&] {
                    const wxWindow *focus = wxWindow::FindFocus();
                    return (focus == grid() || focus == grid()->GetGridWindow()) &&
                           !grid()->IsCellEditControlEnabled() && grid()->GetGridCursorRow() == row &&
                           grid()->GetGridCursorCol() == col;
                },
                10))
            return false;
        // The first key opens the editor over what the cell shows.
        simulator.Text(text.utf8_string().c_str());
        return runToolkitEventsUntil(
            [&] {
                wxTextCtrl *editor = focusedCellEditor();
                return editor && editor->GetValue() == text;
            },
            10);
    }

    // Opens the menu that holds the command from the menu bar and clicks
    // the command's item, both through the X server.
    void chooseMenuItem(int command)
    {
        wxMenu *menu = nullptr;
        wxMenuItem *item = window->GetMenuBar()->FindItem(command, &menu);
        ASSERT_NE(item, nullptr);
        ASSERT_NE(menu, nullptr);
        wxPoint at;
        ASSERT_TRUE(runToolkitEventsUntil([&] { return widgetMiddle(menu->m_owner, at); }, 10))
            << "the menu's title is not on the screen";
        clickAt(at);
        ASSERT_TRUE(runToolkitEventsUntil([&] { return widgetMiddle(item->GetMenuItem(), at); }, 10))
            << "the menu did not open";
        clickAt(at);
    }

    // Clicks the tool through the X server.
    void clickTool(int command)
    {
        using namespace gtkQuery;
        wxToolBar *bar = window->ToolBar();
        ASSERT_NE(bar, nullptr);
        const int position = bar->GetToolPos(command);
        ASSERT_GE(position, 0);
        const auto nthItem = call<void *(*)(void *, int)>("gtk_toolbar_get_nth_item");
        const auto toolbarType = call<size_t (*)()>("gtk_toolbar_get_type");
        const auto isA = call<int (*)(void *, size_t)>("g_type_check_instance_is_a");
        const auto child = call<void *(*)(void *)>("gtk_bin_get_child");
        ASSERT_TRUE(nthItem && toolbarType && isA && child);
        void *toolbar = bar->GetHandle();
        if (!isA(toolbar, toolbarType()))
            toolbar = child(toolbar);
        ASSERT_TRUE(toolbar && isA(toolbar, toolbarType())) << "no GTK tool bar";
        wxPoint at;
        ASSERT_TRUE(runToolkitEventsUntil([&] { return widgetMiddle(nthItem(toolbar, position), at); }, 10))
            << "the tool is not on the screen";
        ASSERT_TRUE(window->GetScreenRect().Contains(at)) << "the tool lies outside the window";
        clickAt(at);
    }

    // Simulate's estimate as its box shows it, the project as it is.
    wxString estimate()
    {
        messageRecord shown;
        wxTEST_DIALOG(runMenu(ID_MENU_SIMULATE), recordedMessageBox(wxID_OK, &shown));
        return shown.message;
    }

    // Takes the way out; fails the test when it did not happen. Simulate's
    // box goes to `shown`, a question to `question`.
    void takeWayOut(const wayOut &way, messageRecord &question, messageRecord &shown)
    {
        switch (way.kind) {
        case wayKind::treeClick: {
            // The row scrolled into the tree's view (a low window shows
            // few rows).
            windowTree()->EnsureVisible(element(OTHER)->treeItem);
            wxPoint middle;
            wxRect row;
            ASSERT_TRUE(runToolkitEventsUntil(
                [&] {
                    if (!windowTree()->GetBoundingRect(element(OTHER)->treeItem, row, true))
                        return false;
                    // The middle of what the narrow tree shows of the row.
                    middle = wxPoint((row.x + std::min(row.GetRight(), windowTree()->GetClientSize().x - 1)) / 2,
                                     row.y + row.height / 2);
                    return wxRect(windowTree()->GetClientSize()).Contains(middle);
                },
                10))
                << "the other element's row (" << row.x << ", " << row.y << ", " << row.width << " x " << row.height
                << ") is not in the tree's view (" << windowTree()->GetClientSize().x << " x "
                << windowTree()->GetClientSize().y << "), window " << window->GetSize().x << " x "
                << window->GetSize().y;
            clickAt(windowTree()->ClientToScreen(middle));
            ASSERT_TRUE(runToolkitEventsUntil(
                [&] {
                    return windowSelection().getChildCount() == 1 && windowSelection().getChild(true) == element(OTHER);
                },
                10));
            break;
        }
        case wayKind::canvasClick:
            clickOnEmptyCanvas();
            break;
        case wayKind::key:
            pressAccelerator(way.command);
            break;
        case wayKind::tool:
            clickTool(way.command);
            break;
        case wayKind::menu:
            if (way.command == wxID_SAVE) {
                chooseMenuItem(way.command);
            } else if (way.command == ID_MENU_SIMULATE) {
                const auto choose = [&] {
                    chooseMenuItem(way.command);
                    runToolkitEventsUntil([&] { return shown.shown > 0; }, 30);
                };
                wxTEST_DIALOG(choose(), recordedMessageBox(wxID_OK, &shown));
            } else {
                // Quit's question dismissed keeps the program.
                const auto choose = [&] {
                    chooseMenuItem(way.command);
                    runToolkitEventsUntil([&] { return question.shown > 0; }, 10);
                };
                wxTEST_DIALOG(choose(), recordedMessageBox(wxID_CANCEL, &question));
            }
            break;
        case wayKind::closeBox: {
            // What the window manager's close box sends: GTK's delete event.
            const auto close = gtkQuery::call<void (*)(void *)>("gtk_window_close");
            ASSERT_NE(close, nullptr);
            const auto press = [&] {
                close(window->GetHandle());
                runToolkitEventsUntil([&] { return question.shown > 0; }, 10);
            };
            wxTEST_DIALOG(press(), recordedMessageBox(wxID_CANCEL, &question));
            break;
        }
        }
        if (outcomeOf(way) == outcome::saved) {
            EXPECT_TRUE(
                runToolkitEventsUntil([&] { return std::filesystem::exists(dir.file(file().utf8_string())); }, 10))
                << "nothing was saved";
        }
        runToolkitEvents();
    }

    // Until GTK has told the cell editor it was left (late, after the
    // click's or the command's handling) and the grid has taken or refused
    // what it held: the editor closed and without the focus, the grid
    // showing the element selected now.
    bool editorSettled()
    {
        return runToolkitEventsUntil(
            [&] {
                if (grid()->IsCellEditControlEnabled() || focusedCellEditor())
                    return false;
                const coordinateGridTable *table = canvas()->Panel().gridTable;
                return windowSelection().getChildCount() != 1 ||
                       table->shownElement() == windowSelection().getChild(true);
            },
            10);
    }

    // The first cell as the grid shows it for the element.
    double firstCellShown(int index)
    {
        show(index);
        double value = NAN;
        if (!grid()->GetCellValue(0, 0).ToCDouble(&value))
            return NAN;
        return value;
    }

    scratchDir dir{"pendingCell"};
    wxSize openedSize;
};

} // namespace

TEST_F(PendingCell, EveryWayOutOfACellTakesWhatWasTypedFirst)
{
    const wxSize sizes[] = {openedSize, wxSize(MainWin::leastFrameWidth, MainWin::leastFrameHeight)};
    for (const wxSize &size : sizes)
        for (const wayOut &way : waysOut()) {
            SCOPED_TRACE(std::string("window ") + std::to_string(size.x) + "x" + std::to_string(size.y) +
                         ", typed into a cell, then " + way.what);
            sizeTo(size);
            makeElements();
            std::filesystem::remove(dir.file(file().utf8_string()));
            const pointList before[ELEMENTS] = {pointsOf(EDITED), pointsOf(OTHER)};
            ASSERT_FALSE(before[EDITED].empty());
            ASSERT_FALSE(before[OTHER].empty());
            const wxString untouchedEstimate = estimate();
            testProject()->projectSaved = true;

            // X of the rectangle's first point, a value neither element has
            // there.
            const double value = std::round(before[EDITED][0].x) + 7.25;
            ASSERT_NE(value, before[OTHER][0].x);
            wxString typed;
            typed.Printf("%.2f", value);
            pointList wanted[ELEMENTS] = {before[EDITED], before[OTHER]};
            wanted[EDITED][0].x = value;

            show(EDITED);
            ASSERT_TRUE(typeIntoCell(0, 0, typed)) << "GTK did not take the typing";
            ASSERT_TRUE(testProject()->projectSaved) << "typing alone changed the project";

            messageRecord question, shown;
            takeWayOut(way, question, shown);
            if (HasFatalFailure())
                return;
            ASSERT_EQ(testWindow(), window) << "the window went";
            EXPECT_TRUE(editorSettled()) << "the cell editor is still open";
            EXPECT_EQ(pointsDiffer(EDITED, wanted[EDITED]), "") << "the element typed into";
            EXPECT_EQ(pointsDiffer(OTHER, wanted[OTHER]), "") << "the element nobody touched";
            switch (outcomeOf(way)) {
            case outcome::stays:
                EXPECT_FALSE(testProject()->projectSaved) << "the change is not marked";
                EXPECT_EQ(question.shown, 0);
                break;
            case outcome::saved:
                // Written with the value, and nothing landed afterwards.
                EXPECT_TRUE(testProject()->projectSaved) << "changed after the save";
                EXPECT_EQ(question.shown, 0);
                break;
            case outcome::asked:
                EXPECT_EQ(question.shown, 1) << "no question: the change was not marked";
                EXPECT_FALSE(testProject()->projectSaved);
                break;
            }
            if (way.command == ID_MENU_SIMULATE) {
                EXPECT_EQ(shown.shown, 1);
                EXPECT_NE(shown.message, untouchedEstimate) << "Simulate worked on the points as they were";
                EXPECT_EQ(shown.message, estimate()) << "Simulate worked on other points than the element has";
            }

            // Nothing of the typing is left to land later.
            windowTree()->SetFocus();
            runToolkitEventsUntil([&] { return wxWindow::FindFocus() == windowTree(); }, 10);
            const bool savedNow = testProject()->projectSaved;
            runToolkitEvents();
            EXPECT_EQ(testProject()->projectSaved, savedNow) << "a late commit marked the project";
            EXPECT_EQ(pointsDiffer(OTHER, wanted[OTHER]), "") << "the element nobody touched, later";

            // What the grid shows for each element.
            EXPECT_NEAR(firstCellShown(EDITED), value, 1e-9);
            EXPECT_NEAR(firstCellShown(OTHER), before[OTHER][0].x, 1e-9);

            // The file holds it: saved (unless the way out did) and opened
            // again.
            if (outcomeOf(way) != outcome::saved) {
                runMenu(wxID_SAVE);
                EXPECT_TRUE(testProject()->projectSaved);
            }
            testProject()->projectSaved = true;
            wxTEST_DIALOG(runMenu(wxID_OPEN), wxExpectModal<wxFileDialog>(path()));
            ASSERT_EQ(testProject()->rootGroup->getChildCount(), ELEMENTS);
            EXPECT_EQ(pointsDiffer(EDITED, wanted[EDITED]), "") << "the file's element typed into";
            EXPECT_EQ(pointsDiffer(OTHER, wanted[OTHER]), "") << "the file's element nobody touched";
            testProject()->projectSaved = true;
        }
}

// The page goes on to another element in a way that does not take the
// typed value first (the program's own selection), and GTK's focus-out
// reaches the cell editor only afterwards: the commit it brings gives the
// element shown now nothing, nor the one the page showed before it, and
// the project stays unchanged. Also when the page is back at the element
// typed for by then.
TEST_F(PendingCell, ALateCommitAfterTheGridShowedAnotherElementGivesNothing)
{
    for (const bool back : {false, true}) {
        SCOPED_TRACE(back ? "shown again before the focus-out" : "another element shown");
        makeElements();
        const pointList before[ELEMENTS] = {pointsOf(EDITED), pointsOf(OTHER)};
        ASSERT_FALSE(before[EDITED].empty());
        wxString typed;
        typed.Printf("%.2f", std::round(before[EDITED][0].x) - 11.5);

        show(EDITED);
        ASSERT_TRUE(typeIntoCell(0, 0, typed)) << "GTK did not take the typing";
        show(OTHER);
        if (back)
            show(EDITED);
        // Leaving the cell (when the grid's refill did not close its editor
        // already) by a click into a field of the page, which selects
        // nothing.
        if (auto *page = dynamic_cast<scrolledPage *>(geometryPage()))
            page->Scroll(0, 0);
        wxWindow *field = canvas()->Panel().topLeftFields[0];
        wxPoint middle;
        ASSERT_TRUE(runToolkitEventsUntil(
            [&] {
                middle = field->ClientToScreen(wxPoint(field->GetSize().x / 2, field->GetSize().y / 2));
                return geometryPage()->GetScreenRect().Contains(middle);
            },
            10));
        clickAt(middle);
        ASSERT_TRUE(runToolkitEventsUntil([&] { return wxWindow::FindFocus() == field; }, 10)) << "the focus stayed";
        EXPECT_TRUE(editorSettled()) << "the cell editor is still open";
        EXPECT_EQ(pointsDiffer(EDITED, before[EDITED]), "") << "the element typed into";
        EXPECT_EQ(pointsDiffer(OTHER, before[OTHER]), "") << "the element shown";
        EXPECT_TRUE(testProject()->projectSaved) << "the project was marked";
    }
}

namespace {

// A text typed into a cell and what it stands for: a value, or nothing.
struct cellText {
    const char *typed;
    bool reads;
    double value;
};

const cellText cellTexts[] = {
    {"7,25", true, 7.25},  {"7.25", true, 7.25},    {"-3,5", true, -3.5},    {",5", true, 0.5},
    {"1,5e1", true, 15.0}, {"1.234,5", false, 0.0}, {"1,234.5", false, 0.0}, {"7,2,5", false, 0.0},
    {"7e", false, 0.0},    {"e", false, 0.0},       {"", false, 0.0},
};

// The window as the user of the run gets it: for a German user built with
// the program's German texts.
class CellText : public PendingCell {
protected:
    void SetUp() override
    {
        PendingCell::SetUp();
        if (!germanUser || HasFatalFailure())
            return;
        // The shared environment pins LC_ALL to "C".
        unsetenv("LC_ALL");
        tables = germanTablesIf(true);
        window->Destroy();
        flushPendingDeletes();
        window = openMainWindow();
        ASSERT_TRUE(
            runToolkitEventsUntil([&] { return window->IsShownOnScreen() && window->GetClientSize().x > 0; }, 30));
        window->Document().setFile(wxString::FromUTF8(dir.path.string()), file());
        ASSERT_EQ(window->GetMenuBar()->GetMenuLabelText(0), "Projekt") << "the program is not German";
    }
    void TearDown() override
    {
        PendingCell::TearDown();
        tables.reset();
        if (germanUser)
            setenv("LC_ALL", "C", 1);
    }

    // Types the text into the cell and ends it with Enter, through the X
    // server; an empty text is a typed digit taken back.
    void typeAndEnter(int row, int col, const wxString &text)
    {
        if (text.empty()) {
            ASSERT_TRUE(typeIntoCell(row, col, "5")) << "GTK did not take the typing";
            simulator.Char(WXK_BACK);
            ASSERT_TRUE(runToolkitEventsUntil(
                [&] {
                    wxTextCtrl *editor = focusedCellEditor();
                    return editor && editor->GetValue().empty();
                },
                10))
                << "the digit stayed";
        } else if (!typeIntoCell(row, col, text)) {
            // What the cell made of the keys is ended all the same: the
            // checks tell what it did with it.
            wxTextCtrl *editor = focusedCellEditor();
            ASSERT_NE(editor, nullptr) << "GTK did not take the typing";
            ADD_FAILURE() << "the cell holds \"" << editor->GetValue().utf8_string() << "\"";
        }
        ASSERT_TRUE(testProject()->projectSaved) << "typing alone changed the project";
        simulator.Char(WXK_RETURN);
        ASSERT_TRUE(editorSettled()) << "the cell editor is still open";
    }

    std::unique_ptr<installedTranslations> tables;
};

double &coordinate(geometryPoint &point, int col)
{
    return col == 0 ? point.x : col == 1 ? point.y : point.z;
}

} // namespace

// Each text typed into each column of a point's row and ended with Enter:
// a number with either separator moves the point to it and marks the
// project changed; any other text leaves both elements, the cell and the
// mark as they were. The grid shows it, and the file holds it.
TEST_F(CellText, ACellReadsEitherSeparatorAndNothingElse)
{
    const int columns = grid()->GetNumberCols();
    ASSERT_EQ(columns, QV_EDITION_TOOL ? 2 : 3);
    int cases = 0;
    for (int col = 0; col < columns; ++col)
        for (const cellText &text : cellTexts) {
            // Rows 1 and 2 in turn: two clicks on one spot in quick
            // succession would be a double click.
            const int row = 1 + cases++ % 2;
            SCOPED_TRACE(std::string(germanUser ? "German" : "English") + ", row " + std::to_string(row) + ", column " +
                         std::to_string(col) + ", typed \"" + text.typed + "\"");
            makeElements();
            std::filesystem::remove(dir.file(file().utf8_string()));
            const pointList before[ELEMENTS] = {pointsOf(EDITED), pointsOf(OTHER)};
            ASSERT_GT(before[EDITED].size(), static_cast<size_t>(row));
            pointList wanted[ELEMENTS] = {before[EDITED], before[OTHER]};
            if (text.reads) {
                ASSERT_NE(coordinate(wanted[EDITED][row], col), text.value) << "the point is there already";
                coordinate(wanted[EDITED][row], col) = text.value;
            }

            show(EDITED);
            const wxString shownBefore = grid()->GetCellValue(row, col);
            typeAndEnter(row, col, wxString::FromUTF8(text.typed));
            if (HasFatalFailure())
                return;

            EXPECT_EQ(pointsDiffer(EDITED, wanted[EDITED]), "") << "the element typed into";
            EXPECT_EQ(pointsDiffer(OTHER, wanted[OTHER]), "") << "the element nobody touched";
            EXPECT_EQ(testProject()->projectSaved, !text.reads) << "the changed mark";
            // The cell shows the point's coordinate (a column the element
            // has no text for stays empty).
            const wxString shown = grid()->GetCellValue(row, col);
            if (shownBefore.empty()) {
                EXPECT_EQ(shown, "");
            } else {
                double value = NAN;
                EXPECT_TRUE(shown.ToCDouble(&value)) << "the cell shows \"" << shown.utf8_string() << "\"";
                EXPECT_NEAR(value, coordinate(wanted[EDITED][row], col), 1e-6)
                    << "the cell shows \"" << shown.utf8_string() << "\"";
            }

            // Saved and opened again.
            runMenu(wxID_SAVE);
            ASSERT_TRUE(testProject()->projectSaved) << "not saved";
            wxTEST_DIALOG(runMenu(wxID_OPEN), wxExpectModal<wxFileDialog>(path()));
            ASSERT_EQ(testProject()->rootGroup->getChildCount(), ELEMENTS);
            EXPECT_EQ(pointsDiffer(EDITED, wanted[EDITED]), "") << "the file's element typed into";
            EXPECT_EQ(pointsDiffer(OTHER, wanted[OTHER]), "") << "the file's element nobody touched";
        }
}
