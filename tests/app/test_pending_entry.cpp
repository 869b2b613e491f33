// A value typed into a field and not yet ended by Enter or Tab, then the
// user goes elsewhere: a click on another element in the tree or on empty
// canvas, Save by its key or its tool, Quit, the close box, New, Open. Every
// way out takes the value into the element the field belongs to first, as
// leaving the field does: the element keeps it, the project counts as
// changed (so Quit and New ask), and Save writes it. Typing, clicks and keys
// go through the X server as a user's do; each edition.
#include "guiEnvironment.h"
#include "windowTestSupport.h"

#include "canvas/gtkNotebookSupport.h"

#include "canvas/DrawCanvas.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "canvas/entityMoveGroupNotebookPage.h"
#include "canvas/entitySplitGroupNotebookPage.h"
#include "canvas/motionGroupNotebookPage.h"
#include "canvas/propertyPanel.h"
#include "model/entityBase.h"
#include "model/entityGroup.h"
#include "model/vadoExternalIOLib.h"
#include "widgets/toolkitLayout.h"
#include "widgets/tovaFloatCtrl.h"

#include "appTestSupport.h"

#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

const auto *environment = ::testing::AddGlobalTestEnvironment(new guiEnvironment);

// The top-level elements the cases use, in the root group's order.
constexpr int EDITED = 0, OTHER = 1, SPLIT = 2, MOVE = 3, RECTANGLE = 4, ELEMENTS = 5;

// A field of a page, for the element it belongs to shown.
struct fieldRow {
    const char *what;
    int element; // EDITED, SPLIT, MOVE or RECTANGLE
    std::function<wxWindow *()> field;
    // What the user types, and what the field shows once it is taken; the
    // second when the field shows the first already (a plug-in makes its
    // new elements as it made the last one).
    const char *typed[2];
};

const propertyPanel &panel()
{
    return canvasSwitcher()->GetMainCanvas()->Panel();
}

motionGroupNotebookPage *motionPage(sharedPageKind kind)
{
    return dynamic_cast<motionGroupNotebookPage *>(testWindow()->SharedPage(kind));
}

const std::vector<fieldRow> &fieldRows()
{
    static const std::vector<fieldRow> rows = {
        {"Element page, Distance X", EDITED, [] { return panel().distanceFields[0]; }, {"3", "4"}},
        {"Element page, Name", EDITED, [] { return panel().nameText; }, {"Zed", "Yod"}},
        {"Geometry page, Top Left X", EDITED, [] { return panel().topLeftFields[0]; }, {"-40", "-35"}},
        {"split page, Overlap",
         SPLIT,
         [] {
             auto *page = dynamic_cast<entitySplitGroupNotebookPage *>(motionPage(sharedPageKind::splitGroup));
             return page ? page->overlap : nullptr;
         },
         {"5", "6"}},
        {"split page, Split Distance",
         SPLIT,
         [] {
             auto *page = motionPage(sharedPageKind::splitGroup);
             return page ? page->distanceX : nullptr;
         },
         {"30", "28"}},
        {"move page, Move Distance",
         MOVE,
         [] {
             auto *page = motionPage(sharedPageKind::moveGroup);
             return page ? page->distanceX : nullptr;
         },
         {"12", "14"}},
        {"move page, Move Steps X",
         MOVE,
         [] {
             auto *page = dynamic_cast<entityMoveGroupNotebookPage *>(motionPage(sharedPageKind::moveGroup));
             return page ? page->stepsX : nullptr;
         },
         {"7", "9"}},
        {"rectangle page, Width",
         RECTANGLE,
         [] { return wxWindow::FindWindowByName("width", parameterNotebook()); },
         {"33", "31"}},
    };
    return rows;
}

wxString fieldText(wxWindow *field)
{
    if (auto *spin = dynamic_cast<wxSpinCtrlDouble *>(field))
        return spin->GetTextValue();
    if (auto *spin = dynamic_cast<wxSpinCtrl *>(field))
        return spin->GetTextValue();
    if (auto *text = dynamic_cast<wxTextCtrl *>(field))
        return text->GetValue();
    return "<no field>";
}

// The same value: the same number, however many decimals show, or the same
// text.
bool sameValue(const wxString &shown, const wxString &typed)
{
    bool shownNumber = false, typedNumber = false;
    const double a = tovaFloatCtrl::ParseText(shown, &shownNumber);
    const double b = tovaFloatCtrl::ParseText(typed, &typedNumber);
    return shownNumber && typedNumber ? std::abs(a - b) < 1e-6 : shown == typed;
}

enum class wayKind { treeClick, canvasClick, accelerator, tool, closeBox };

struct wayOut {
    const char *what;
    wayKind kind;
    int command; // the menu command of an accelerator or a tool
};

const std::vector<wayOut> &waysOut()
{
    static const std::vector<wayOut> ways = {
        {"a click on another element in the tree", wayKind::treeClick, 0},
        {"a click on empty canvas", wayKind::canvasClick, 0},
        {"Save's key", wayKind::accelerator, wxID_SAVE},
        {"the Save tool", wayKind::tool, wxID_SAVE},
        {"the Quit tool", wayKind::tool, wxID_EXIT},
        {"the close box", wayKind::closeBox, 0},
        {"the New tool", wayKind::tool, wxID_NEW},
        {"Open's key", wayKind::accelerator, wxID_OPEN},
    };
    return ways;
}

// What the way out does with the project: writes it, or asks before it
// lets the project go (answered so that the project stays), or neither.
enum class outcome { stays, saved, asked };

outcome outcomeOf(const wayOut &way)
{
    if (way.command == wxID_SAVE)
        return outcome::saved;
    if (way.kind == wayKind::closeBox || way.command == wxID_EXIT || way.command == wxID_NEW ||
        way.command == wxID_OPEN)
        return outcome::asked;
    return outcome::stays;
}

// What an edit can change of an element and of everything in it: name,
// points, matrix, reference copies, layer and flags. Not the box: it
// follows from the points and the matrix, and the box of an element no
// edit has touched yet (one a plug-in has just made) is filled in by the
// first drawing of the canvas, whenever GTK gets to it, typed or not.
std::string stateOf(const entityBase *element)
{
    wxString state = element->name;
    for (uint32_t i = 0; element->points && i < element->pointCount; ++i)
        state += wxString::Format(" (%.6f %.6f %.6f %u)", element->points[i].x, element->points[i].y,
                                  element->points[i].z, static_cast<unsigned>(element->points[i].flags));
    for (double cell : element->matrixCells)
        state += wxString::Format(" %.6f", cell);
    state += wxString::Format(" copies %u %u %u at %d %d %d, layer %d, flags %u, %u points", element->copiesX,
                              element->copiesY, element->copiesZ, element->copyDistanceX, element->copyDistanceY,
                              element->copyDistanceZ, element->layer, element->flags, element->pointCount);
    if (auto *group = dynamic_cast<const entityGroup *>(element))
        for (const entityBase *child : group->children)
            state += " [" + stateOf(child) + "]";
    return state.utf8_string();
}

class PendingEntry : public mainWindowTest {
protected:
    void SetUp() override
    {
        mainWindowTest::SetUp();
        ASSERT_NE(plugin("libellipse.so"), nullptr);
        ASSERT_NE(plugin("librectangle.so"), nullptr);
        window->Document().setFile(wxString::FromUTF8(dir.path.string()), file());
    }

    wxString file() const
    {
#if QV_EDITION_TOOL
        return "entry.dare";
#else
        return "entry.zizer";
#endif
    }
    wxString path() const
    {
        return dir.wx(file().utf8_string());
    }

    // Moves the element along X as the Geometry page does.
    void moveAlongX(entityBase *element, double dx)
    {
        canvas()->SelectElement(nullptr, false);
        canvas()->SelectElement(element, false);
        canvas()->Selection().translate(dx, 0, 0, true);
        testProject()->rootGroup->updateGeometries(testProject(), element, true, nullptr);
        testProject()->rootGroup->recalculate(true);
        canvas()->SelectElement(nullptr, false);
    }

    // Two ellipses, a split and a move group (of an ellipse each) and a
    // rectangle, in that order; the project saved. Every element's left
    // edge is at the same place. Apart, each group holds two rectangles
    // instead, side by side, and the lone rectangle stands 48.12 mm right
    // of the groups' left edge.
    void makeElements(bool apart = false)
    {
        forgetElements();
        for (int n = 0; n < 2; ++n)
            plugin("libellipse.so")->createElement(nullptr, testProject(), false);
        for (int command : {ID_MENU_GROUP_TO_SPLIT, ID_MENU_GROUP_TO_MOVE}) {
            canvas()->SelectElement(nullptr, false);
            std::vector<entityBase *> members;
            for (int n = 0; n < (apart ? 2 : 1); ++n)
                members.push_back(
                    plugin(apart ? "librectangle.so" : "libellipse.so")->createElement(nullptr, testProject(), false));
            if (apart)
                moveAlongX(members.back(), 20);
            canvas()->SelectElements(members);
            runMenu(command);
        }
        entityBase *rectangle = plugin("librectangle.so")->createElement(nullptr, testProject(), false);
        if (apart)
            moveAlongX(rectangle, 48.12 - rectangle->topLeft.x);
        ASSERT_EQ(testProject()->rootGroup->getChildCount(), ELEMENTS);
        testProject()->projectEmpty = false;
        testProject()->projectSaved = true;
        windowTree()->Refresh();
        runToolkitEvents();
    }

    // Brings the page that holds the field to the front and scrolls the
    // field into view; where the click then goes on the screen: the field's
    // middle, or a quarter into a spin field, on its entry (its buttons sit
    // at its right end).
    static bool entryInView(wxWindow *field, wxPoint &middle)
    {
        const bool spin = dynamic_cast<wxSpinCtrl *>(field) || dynamic_cast<wxSpinCtrlDouble *>(field);
        return fieldInView(field, middle,
                           [spin](const wxSize &size) { return wxPoint(spin ? size.x / 4 : size.x / 2, size.y / 2); });
    }

    // Clicks into the field and types the text over what it shows, as a
    // user does; false when GTK did not take it.
    bool typeInto(wxWindow *field, const wxString &text)
    {
        wxPoint middle;
        if (!entryInView(field, middle))
            return false;
        clickAt(middle);
        if (!runToolkitEventsUntil([&] { return wxWindow::FindFocus() == field; }, 10))
            return false;
        if (auto *spin = dynamic_cast<wxSpinCtrlDouble *>(field))
            spin->SetSelection(-1, -1);
        else if (auto *whole = dynamic_cast<wxSpinCtrl *>(field))
            whole->SetSelection(-1, -1);
        else if (auto *entry = dynamic_cast<wxTextCtrl *>(field))
            entry->SelectAll();
        runToolkitEvents();
        simulator.Text(text.utf8_string().c_str());
        return runToolkitEventsUntil([&] { return fieldText(field) == text; }, 10);
    }

    // Takes the way out; fails the test when it did not happen.
    void takeWayOut(const wayOut &way, messageRecord &question)
    {
        switch (way.kind) {
        case wayKind::treeClick:
            clickInTree(OTHER);
            break;
        case wayKind::canvasClick:
            clickOnEmptyCanvas();
            break;
        case wayKind::accelerator:
            if (way.command == wxID_SAVE) {
                pressAccelerator(way.command);
                ASSERT_TRUE(
                    runToolkitEventsUntil([&] { return std::filesystem::exists(dir.file(file().utf8_string())); }, 10));
            } else {
                // The question (Open's), answered No: the project stays.
                const auto press = [&] {
                    pressAccelerator(way.command);
                    runToolkitEventsUntil([&] { return question.shown > 0; }, 10);
                };
                wxTEST_DIALOG(press(), recordedMessageBox(wxID_NO, &question));
            }
            break;
        case wayKind::tool:
            if (way.command == wxID_SAVE) {
                window->ToolBar()->OnLeftClick(way.command, false);
                runToolkitEvents();
            } else {
                // Quit's question dismissed keeps the program; New's
                // answered No keeps the project.
                const int answer = way.command == wxID_EXIT ? wxID_CANCEL : wxID_NO;
                wxTEST_DIALOG(window->ToolBar()->OnLeftClick(way.command, false),
                              recordedMessageBox(answer, &question));
            }
            break;
        case wayKind::closeBox:
            // What GTK's delete event from the window manager leads to.
            wxTEST_DIALOG(window->Close(), recordedMessageBox(wxID_CANCEL, &question));
            break;
        }
        runToolkitEvents();
    }

    // A distance along X counts once the group splits or moves along X: the
    // box ticked as a user does. The project counts as saved again.
    void enable(int index, wxWindow *field)
    {
        if (field->IsEnabled() || (index != SPLIT && index != MOVE))
            return;
        auto *split = dynamic_cast<entitySplitGroupNotebookPage *>(motionPage(sharedPageKind::splitGroup));
        auto *move = dynamic_cast<entityMoveGroupNotebookPage *>(motionPage(sharedPageKind::moveGroup));
        wxCheckBox *box = index == SPLIT ? split->splitX : move->moveX;
        box->SetValue(true);
        wxCommandEvent tick(wxEVT_CHECKBOX, box->GetId());
        tick.SetEventObject(box);
        tick.SetInt(1);
        box->ProcessWindowEvent(tick);
        runToolkitEvents();
        testProject()->projectSaved = true;
    }

    // A click on the element's row of the tree; fails the test unless the
    // element is then the one selected.
    void clickInTree(int index)
    {
        wxRect row;
        ASSERT_TRUE(windowTree()->GetBoundingRect(element(index)->treeItem, row, true));
        clickAt(windowTree()->ClientToScreen(wxPoint(row.x + row.width / 2, row.y + row.height / 2)));
        ASSERT_TRUE(runToolkitEventsUntil(
            [&] {
                return windowSelection().getChildCount() == 1 && windowSelection().getChild(true) == element(index);
            },
            10));
    }

    wxString shownFor(const fieldRow &row)
    {
        show(row.element);
        wxWindow *field = row.field();
        return field ? fieldText(field) : wxString("<no field>");
    }

    scratchDir dir{"pendingEntry"};
};

} // namespace

TEST_F(PendingEntry, EveryWayOutOfAFieldTakesWhatWasTypedFirst)
{
    for (const fieldRow &row : fieldRows())
        for (const wayOut &way : waysOut()) {
            SCOPED_TRACE(std::string(row.what) + ", then " + way.what);
            makeElements();
            std::filesystem::remove(dir.file(file().utf8_string()));
            show(row.element);
            wxWindow *field = row.field();
            ASSERT_NE(field, nullptr);
            enable(row.element, field);
            ASSERT_TRUE(field->IsEnabled());
            const char *typed = sameValue(fieldText(field), row.typed[0]) ? row.typed[1] : row.typed[0];
            ASSERT_FALSE(sameValue(fieldText(field), typed)) << "the field shows the value already";
            ASSERT_TRUE(typeInto(field, typed)) << "GTK did not take the typing";
            ASSERT_TRUE(testProject()->projectSaved) << "typing alone changed the project";

            messageRecord question;
            takeWayOut(way, question);
            if (HasFatalFailure())
                return;
            ASSERT_EQ(testWindow(), window) << "the window went";
            switch (outcomeOf(way)) {
            case outcome::stays:
                EXPECT_FALSE(testProject()->projectSaved) << "the change is not marked";
                EXPECT_EQ(question.shown, 0);
                break;
            case outcome::saved:
                EXPECT_TRUE(testProject()->projectSaved);
                EXPECT_EQ(question.shown, 0);
                break;
            case outcome::asked:
                EXPECT_EQ(question.shown, 1) << "no question: the change was not marked";
                EXPECT_FALSE(testProject()->projectSaved);
                break;
            }
            EXPECT_TRUE(sameValue(shownFor(row), typed))
                << "the element holds " << shownFor(row).utf8_string() << ", typed " << typed;

            if (outcomeOf(way) == outcome::saved) {
                // The file holds it: opened again, the element shows it.
                // (Leaving the field now takes its value once more.)
                windowTree()->SetFocus();
                runToolkitEvents();
                testProject()->projectSaved = true;
                wxTEST_DIALOG(runMenu(wxID_OPEN), wxExpectModal<wxFileDialog>(path()));
                ASSERT_EQ(testProject()->rootGroup->getChildCount(), ELEMENTS);
                EXPECT_TRUE(sameValue(shownFor(row), typed))
                    << "the file holds " << shownFor(row).utf8_string() << ", typed " << typed;
            }
            testProject()->projectSaved = true;
        }
}

namespace {

// A field of the pages of one element, left for an element of another kind.
struct leftRow {
    const char *what;
    int element; // whose pages show the field
    std::function<wxWindow *()> field;
    // What the user types; the second when the field shows the first
    // already (a group is made as the last one was).
    const char *typed[2];
    // What the field then shows for the element when not what was typed:
    // the greatest value the field takes.
    const char *largest;
    std::vector<int> next; // the elements clicked in the tree after
    // The rectangle stands apart from the groups, each of two members
    // (makeElements).
    bool apart = false;
};

const std::vector<leftRow> &leftRows()
{
    static const std::vector<leftRow> rows = {
        {"Geometry page, Top Left X",
         RECTANGLE,
         [] { return panel().topLeftFields[0]; },
         {"10", "12"},
         nullptr,
         {SPLIT, MOVE}},
        {"Geometry page, Top Left X, the rectangle apart from the groups",
         RECTANGLE,
         [] { return panel().topLeftFields[0]; },
         {"10", "12"},
         nullptr,
         {SPLIT, MOVE},
         true},
        {"Element page, Count X",
         RECTANGLE,
         [] { return panel().countSpins[0]; },
         {"500", "500"},
         "100",
         {SPLIT, MOVE}},
        {"Element page, Distance X",
         RECTANGLE,
         [] { return panel().distanceFields[0]; },
         {"3", "4"},
         nullptr,
         {SPLIT, MOVE}},
        {"Element page, Name", RECTANGLE, [] { return panel().nameText; }, {"Zed", "Yod"}, nullptr, {SPLIT, MOVE}},
        {"rectangle page, Width",
         RECTANGLE,
         [] { return wxWindow::FindWindowByName("width", parameterNotebook()); },
         {"33", "31"},
         nullptr,
         {SPLIT, EDITED}},
        {"split page, Split Distance",
         SPLIT,
         [] {
             auto *page = motionPage(sharedPageKind::splitGroup);
             return page ? page->distanceX : nullptr;
         },
         {"30", "28"},
         nullptr,
         {MOVE, RECTANGLE}},
        {"move page, Move Steps X",
         MOVE,
         [] {
             auto *page = dynamic_cast<entityMoveGroupNotebookPage *>(motionPage(sharedPageKind::moveGroup));
             return page ? page->stepsX : nullptr;
         },
         {"7", "9"},
         nullptr,
         {SPLIT, RECTANGLE}},
    };
    return rows;
}

} // namespace

// A field clicked into, typed into or not, then another element clicked in
// the tree: GTK tells the field it was left only after the tree has selected
// the other element, whose pages may have disabled or refilled the field by
// then. The field's text reaches the element it was typed for, once, and no
// other element changes; a field left without typing changes nothing.
TEST_F(PendingEntry, ALeftFieldTakesNothingIntoTheNextSelection)
{
    for (const leftRow &row : leftRows())
        for (bool typing : {false, true})
            for (int next : row.next) {
                SCOPED_TRACE(std::string(row.what) + (typing ? ", typed into" : ", not typed into") +
                             ", then the element " + std::to_string(next) + " clicked in the tree");
                makeElements(row.apart);
                // Every box as the elements make it (what the canvas's first
                // drawing would compute for those it has not drawn yet), and
                // the groups rebuilt from them, before anything is compared.
                entityGroup::completeGeometry(testProject()->rootGroup);
                testProject()->rootGroup->recalculate(true);
                if (row.apart) {
                    // The field then shows another left edge than the
                    // groups have.
                    ASSERT_NEAR(element(RECTANGLE)->topLeft.x, 48.12, 1e-9);
                    // Each group spans its two members, side by side.
                    for (int group : {SPLIT, MOVE}) {
                        ASSERT_NEAR(element(group)->topLeft.x, 0, 1e-9);
                        ASSERT_GT(element(group)->bottomRight.x, 30);
                    }
                }
                show(row.element);
                wxWindow *field = row.field();
                ASSERT_NE(field, nullptr);
                enable(row.element, field);
                ASSERT_TRUE(field->IsEnabled());
                const wxString shown = fieldText(field);
                const char *typed = sameValue(shown, row.typed[0]) ? row.typed[1] : row.typed[0];
                ASSERT_FALSE(sameValue(shown, typed)) << "the field shows the value already";
                std::vector<std::string> before;
                for (int index = 0; index < ELEMENTS; ++index)
                    before.push_back(stateOf(element(index)));

                if (typing) {
                    ASSERT_TRUE(typeInto(field, typed)) << "GTK did not take the typing";
                } else {
                    wxPoint middle;
                    ASSERT_TRUE(entryInView(field, middle));
                    clickAt(middle);
                    ASSERT_TRUE(runToolkitEventsUntil([&] { return wxWindow::FindFocus() == field; }, 10));
                    ASSERT_EQ(fieldText(field), shown);
                }
                ASSERT_TRUE(testProject()->projectSaved) << "a click or typing alone changed the project";
                clickInTree(next);
                if (HasFatalFailure())
                    return;
                // GTK's focus-out, then what the pages do after it.
                ASSERT_TRUE(runToolkitEventsUntil([&] { return wxWindow::FindFocus() != field; }, 10));
                runToolkitEvents();

                for (int index = 0; index < ELEMENTS; ++index)
                    if (!typing || index != row.element) {
                        EXPECT_EQ(stateOf(element(index)), before[index]) << "the element " << index << " changed";
                    }
                if (typing) {
                    EXPECT_FALSE(testProject()->projectSaved) << "the change is not marked";
                    show(row.element);
                    const wxString held = fieldText(row.field());
                    EXPECT_TRUE(sameValue(held, row.largest ? row.largest : typed))
                        << "the element holds " << held.utf8_string() << ", typed " << typed;
                    if (row.apart) {
                        EXPECT_NEAR(element(row.element)->topLeft.x, std::atof(typed), 1e-9)
                            << "the rectangle's left edge is not where it was typed";
                    }
                } else {
                    EXPECT_TRUE(testProject()->projectSaved) << "a field left untouched marked the project changed";
                }
            }
}
