// The program's dialogs worked by the wheel through the X server, each
// edition: the dialogs do not scroll, so the wheel over a spin field, a
// choice or a slider the user has not clicked changes nothing (no pen
// written, none appended, the project not marked changed, an import's
// settings as they were), whatever focus the program gave (the dialog
// opened, a tab chosen); a control the user clicked takes it; a pen box
// moves among the pens but never to "Append new pen...", which a key still
// chooses. The dialogs are found as a user finds them: every command of the
// menu bar and the tool bar given in a few situations, and every dialog it
// opens worked.
#include "guiEnvironment.h"
#include "wheelInput.h"

#include "support/toolkitMessages.h"

#include "app/shellImport.h"
#include "canvas/DrawCanvas.h"
#include "exchange/ui/DlgImportIMG.h"
#if QV_EDITION_TOOL
#include "edition/DlgPenSettings.h"
#include "edition/DlgProjectSettings.h"
#else
#include "app/DlgPenSettings.h"
#include "app/DlgProjectSettings.h"
#endif
#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/penData.h"
#include "model/resultCodes.h"
#include "model/textFields.h"
#include "model/vadoExternalIOLib.h"
#include "widgets/vadoPenComboBox.h"
#if !QV_EDITION_TOOL
#include "model/entitySliceGroup.h"
#include "model/meshBuilders.h"
#include "output/dataProcessing.h"
#include "output/deviceSetup.h"
#include "plugins/ioPluginInterface.h"
#endif

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/colordlg.h>
#include <wx/dir.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/fontdlg.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

const auto *environment = ::testing::AddGlobalTestEnvironment(new guiEnvironment);

// Every pen record as its bytes.
std::vector<std::vector<unsigned char>> penRecords()
{
    std::vector<std::vector<unsigned char>> records;
    for (const penData *pen : testProject()->pens) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(pen);
        records.emplace_back(bytes, bytes + sizeof(penData));
    }
    return records;
}

// The pages of the dialog's notebooks (none: the dialog itself once).
std::vector<std::pair<wxNotebook *, size_t>> pagesOf(wxWindow *dialog)
{
    std::vector<wxWindow *> books;
    collectControls(
        dialog, [](wxWindow *w) { return dynamic_cast<wxNotebook *>(w) != nullptr; }, books);
    std::vector<std::pair<wxNotebook *, size_t>> pages;
    for (wxWindow *w : books)
        for (size_t i = 0; i < static_cast<wxNotebook *>(w)->GetPageCount(); ++i)
            pages.emplace_back(static_cast<wxNotebook *>(w), i);
    if (pages.empty())
        pages.emplace_back(nullptr, 0);
    return pages;
}

wxPoint windowOrigin(void *widget);

// The dialog shown whole on the screen, in front, where it was moved to.
// The place is the X server's word, not wx's: wx has the new place at
// once, while the window may still stand where it was first shown, and a
// click aimed at a tab there lands beside it once the window moves.
void showWhole(wxDialog *dialog)
{
    if (!dialog->IsShown())
        dialog->Show();
    dialog->Move(40, 40);
    dialog->Raise();
    runToolkitEventsUntil(
        [&] {
            // Its client area: at the corner, or inside the frame a window
            // manager draws around it.
            const wxPoint at = windowOrigin(dialog->GetHandle());
            return dialog->IsShownOnScreen() && at.x >= 40 && at.x < 40 + 64 && at.y >= 40 && at.y < 40 + 128;
        },
        30);
    runToolkitEvents();
}

wxPoint middleOf(wxWindow *control)
{
    const wxSize size = control->GetSize();
    return control->ClientToScreen(wxPoint(size.x / 2, size.y / 2));
}

// What GTK has of a widget, asked of the toolkit itself.
struct toolkitAllocation {
    int x, y, width, height;
};

bool mappedNow(wxWindow *window)
{
    const auto mapped = gtkQuery::call<gtkQuery::widgetTest>("gtk_widget_get_mapped");
    return window && window->GetHandle() && mapped && mapped(window->GetHandle());
}

// Whether the keyboard focus of the control's window is in the control, as
// GTK has it (a choice's focus is on its button).
bool focusWithin(wxWindow *control)
{
    const auto toplevelOf = gtkQuery::call<void *(*)(void *)>("gtk_widget_get_toplevel");
    const auto focusOf = gtkQuery::call<void *(*)(void *)>("gtk_window_get_focus");
    const auto isAncestor = gtkQuery::call<int (*)(void *, void *)>("gtk_widget_is_ancestor");
    void *widget = control ? control->GetHandle() : nullptr;
    if (!toplevelOf || !focusOf || !isAncestor || !widget)
        return false;
    void *focus = focusOf(toplevelOf(widget));
    return focus && (focus == widget || isAncestor(focus, widget));
}

// The screen position of the origin of the GDK window GTK draws the widget
// in.
wxPoint windowOrigin(void *widget)
{
    const auto windowOf = gtkQuery::call<void *(*)(void *)>("gtk_widget_get_window");
    const auto origin = gtkQuery::call<int (*)(void *, int *, int *)>("gdk_window_get_origin");
    int x = 0, y = 0;
    if (windowOf && origin && widget && windowOf(widget))
        origin(windowOf(widget), &x, &y);
    return wxPoint(x, y);
}

// Where GTK has put the widget on the screen.
wxRect screenRect(void *widget)
{
    const auto allocated = gtkQuery::call<void (*)(void *, toolkitAllocation *)>("gtk_widget_get_allocation");
    const auto hasWindow = gtkQuery::call<gtkQuery::widgetTest>("gtk_widget_get_has_window");
    if (!allocated || !hasWindow || !widget)
        return wxRect();
    toolkitAllocation room{};
    allocated(widget, &room);
    const wxPoint origin = windowOrigin(widget);
    if (hasWindow(widget))
        return wxRect(origin.x, origin.y, room.width, room.height);
    return wxRect(origin.x + room.x, origin.y + room.y, room.width, room.height);
}

// Whether GTK has shown the widget and given it its room (until then it
// has an allocation of one pixel).
bool laidOut(void *widget)
{
    const auto mapped = gtkQuery::call<gtkQuery::widgetTest>("gtk_widget_get_mapped");
    const wxRect rect = screenRect(widget);
    return mapped && mapped(widget) && rect.width > 1 && rect.height > 1;
}

wxPoint centreOf(const wxRect &rect)
{
    return wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2);
}

// A press and release of the left button where the pointer is, once GTK
// has the pointer there.
void clickAt(const wxPoint &screen)
{
    pointerTo(screen);
    wxUIActionSimulator simulator;
    simulator.MouseClick();
    runToolkitEvents();
}

// The GTK scale of a slider (the slider's own widget, or in it).
void *scaleOf(wxWindow *slider)
{
    const auto childrenOf = gtkQuery::call<void *(*)(void *)>("gtk_container_get_children");
    const auto freeList = gtkQuery::call<void (*)(void *)>("g_list_free");
    const auto kindNamed = gtkQuery::call<unsigned long (*)(const char *)>("g_type_from_name");
    const auto isA = gtkQuery::call<int (*)(void *, unsigned long)>("g_type_check_instance_is_a");
    if (!childrenOf || !freeList || !kindNamed || !isA)
        return nullptr;
    struct listLink {
        void *data;
        listLink *next, *previous;
    };
    const std::function<void *(void *)> find = [&](void *widget) -> void * {
        if (isA(widget, kindNamed("GtkScale")))
            return widget;
        if (!isA(widget, kindNamed("GtkContainer")))
            return nullptr;
        auto *children = static_cast<listLink *>(childrenOf(widget));
        void *found = nullptr;
        for (listLink *link = children; link && !found; link = link->next)
            found = find(link->data);
        freeList(children);
        return found;
    };
    return slider->GetHandle() ? find(slider->GetHandle()) : nullptr;
}

// The middle of a slider's knob on the screen: a click there takes the
// knob and moves nothing.
wxPoint knobOf(wxWindow *slider)
{
    struct rectangle {
        int x, y, width, height;
    };
    const auto knobRange = gtkQuery::call<void (*)(void *, int *, int *)>("gtk_range_get_slider_range");
    const auto troughRect = gtkQuery::call<void (*)(void *, rectangle *)>("gtk_range_get_range_rect");
    const auto orientation = gtkQuery::call<int (*)(void *)>("gtk_orientable_get_orientation");
    void *scale = scaleOf(slider);
    if (!knobRange || !troughRect || !orientation || !scale)
        return wxPoint();
    int start = 0, end = 0;
    knobRange(scale, &start, &end);
    rectangle trough{};
    troughRect(scale, &trough);
    const wxPoint origin = screenRect(scale).GetTopLeft();
    enum { horizontal = 0 };
    if (orientation(scale) == horizontal)
        return origin + wxPoint((start + end) / 2, trough.y + trough.height / 2);
    return origin + wxPoint(trough.x + trough.width / 2, (start + end) / 2);
}

// Whether a choice's list is open.
bool listOpen(wxWindow *choice)
{
    const auto property = gtkQuery::call<void (*)(void *, const char *, ...)>("g_object_get");
    int shown = 0;
    if (property && choice->GetHandle())
        property(choice->GetHandle(), "popup-shown", &shown, nullptr);
    return shown != 0;
}

bool isChoice(wxWindow *w)
{
    return dynamic_cast<wxItemContainerImmutable *>(w) != nullptr;
}

// Clicks the control as a user does where the click itself changes nothing:
// a spin field in its text, a choice on its button (the list it opens
// closed again by Escape), a slider on its knob. Returns what went wrong,
// empty once GTK has given the control the keyboard focus.
std::string clickInto(wxWindow *control)
{
    if (!runToolkitEventsUntil([&] { return laidOut(control->GetHandle()); }, 10))
        return "GTK has not laid it out";
    const wxRect place = screenRect(control->GetHandle());
    if (dynamic_cast<wxSlider *>(control))
        clickAt(knobOf(control));
    else if (isChoice(control))
        clickAt(centreOf(place));
    else
        // In its text, clear of the frame and of the buttons.
        clickAt(wxPoint(place.x + place.width / 4, place.y + place.height / 2));
    if (!runToolkitEventsUntil([&] { return focusWithin(control); }, 10))
        return "the click did not give it the keyboard focus";
    if (isChoice(control)) {
        if (!runToolkitEventsUntil([&] { return listOpen(control); }, 10))
            return "the click did not open its list";
        wxUIActionSimulator keys;
        keys.Char(WXK_ESCAPE);
        if (!runToolkitEventsUntil([&] { return !listOpen(control); }, 10))
            return "Escape did not close its list";
    }
    return std::string();
}

// Whether the control has another value a notch could move it to. GTK's
// wheel moves a choice only from the item it shows: one showing none (a
// motion controller's whose stored library is not listed) stays empty.
bool canMove(wxWindow *control)
{
    if (auto *spin = dynamic_cast<wxSpinCtrl *>(control))
        return spin->GetMax() > spin->GetMin();
    if (auto *spin = dynamic_cast<wxSpinCtrlDouble *>(control))
        return spin->GetMax() > spin->GetMin();
    if (auto *slider = dynamic_cast<wxSlider *>(control))
        return slider->GetMax() > slider->GetMin();
    if (auto *items = dynamic_cast<wxItemContainerImmutable *>(control))
        return items->GetCount() > 1 && items->GetSelection() >= 0;
    return false;
}

// The way of a notch that moves the control from its value: a field up
// unless at its top, a choice up unless at its first entry, a slider down
// from its least value (GTK's notch down raises a slider, inverted or not)
// and up elsewhere.
bool notchDownMoves(wxWindow *control)
{
    if (auto *spin = dynamic_cast<wxSpinCtrl *>(control))
        return spin->GetValue() >= spin->GetMax();
    if (auto *spin = dynamic_cast<wxSpinCtrlDouble *>(control))
        return spin->GetValue() >= spin->GetMax();
    if (auto *slider = dynamic_cast<wxSlider *>(control))
        return slider->GetValue() <= slider->GetMin();
    if (auto *items = dynamic_cast<wxItemContainerImmutable *>(control))
        return items->GetSelection() <= 0;
    return true;
}

// The dialog's pages, each chosen by a click on its tab as a user chooses
// it (the first as the dialog opens with it); a dialog without a notebook
// has the one page.
class pageTabs {
public:
    explicit pageTabs(wxDialog *dialog)
    {
        std::vector<wxWindow *> books;
        collectControls(
            dialog, [](wxWindow *w) { return dynamic_cast<wxNotebook *>(w) != nullptr; }, books);
        if (!books.empty())
            book = static_cast<wxNotebook *>(books.front());
    }
    size_t count() const { return book ? book->GetPageCount() : 1; }
    std::string name(size_t page) const { return book ? " / " + book->GetPageText(page).utf8_string() : ""; }
    // Clicks the tab; false when the page did not come.
    bool choose(size_t page) const
    {
        if (!book || static_cast<size_t>(book->GetSelection()) == page)
            return true;
        const auto tabOf = gtkQuery::call<void *(*)(void *, void *)>("gtk_notebook_get_tab_label");
        void *tab = tabOf ? tabOf(book->GetHandle(), book->GetPage(page)->GetHandle()) : nullptr;
        if (!tab)
            return false;
        // Where GTK has laid the tab out (a dialog just shown may not have
        // been yet).
        if (!runToolkitEventsUntil([&] { return laidOut(tab); }, 10))
            return false;
        clickAt(centreOf(screenRect(tab)));
        return runToolkitEventsUntil(
            [&] { return static_cast<size_t>(book->GetSelection()) == page && mappedNow(book->GetPage(page)); }, 10);
    }

private:
    wxNotebook *book = nullptr;
};

// Every value the dialog's wheel controls show, all pages.
std::map<wxWindow *, std::string> wheelValues(wxDialog *dialog)
{
    std::vector<wxWindow *> controls;
    collectControls(dialog, wheelTurnsIt, controls);
    std::map<wxWindow *, std::string> values;
    for (wxWindow *control : controls)
        values[control] = wheelValueOf(control);
    return values;
}

// The controls whose value is no longer the one recorded.
std::string changedSince(const std::map<wxWindow *, std::string> &values)
{
    std::string changed;
    for (const auto &[control, value] : values)
        if (wheelValueOf(control) != value)
            changed += " " + controlName(control) + " " + value + " -> " + wheelValueOf(control) + ";";
    return changed;
}

// The wheel controls GTK shows now.
std::vector<wxWindow *> shownWheelControls(wxDialog *dialog)
{
    std::vector<wxWindow *> controls;
    collectControls(dialog, wheelTurnsIt, controls);
    controls.erase(std::remove_if(controls.begin(), controls.end(), [](wxWindow *w) { return !mappedNow(w); }),
                   controls.end());
    return controls;
}

// A modal dialog of the program shown for real instead, worked by the test
// while it is, then answered.
class workedDialog : public wxExpectModalBase<wxDialog> {
public:
    workedDialog(std::function<int(wxDialog *)> work) : work(std::move(work)) {}

protected:
    int OnInvoked(wxDialog *dialog) const override
    {
        const int answer = work(dialog);
        if (dialog->IsShown())
            dialog->Hide();
        return answer;
    }
    wxString GetDefaultDescription() const override { return "a dialog worked for real"; }

private:
    std::function<int(wxDialog *)> work;
};

class DialogWheel : public guiTest {
protected:
    void SetUp() override
    {
        guiTest::SetUp();
        ASSERT_TRUE(toolkitMessages::installed()) << "the toolkit's messages are not watched";
#if !QV_EDITION_TOOL
        defaultsWithoutDevices(testProject());
#endif
        // The element plug-ins as start-up loads them: their tools are on
        // the tool bar.
        loadElementPlugins(testProject());
        MainWin *window = openMainWindow();
        runToolkitEventsUntil([&] { return window->IsShownOnScreen() && window->GetClientSize().x > 0; }, 30);
        ASSERT_NE(xDisplay(), nullptr);
    }
    void TearDown() override
    {
        if (windowPenDialog())
            testWindow()->ClosePenSettingsDialog();
        flushPendingDeletes();
        // The elements (an import's) go before the window does: the
        // project outlives it, and the next test's window starts empty.
        if (canvasSwitcher()) {
            canvasSwitcher()->GetMainCanvas()->SelectElement(nullptr, false);
            canvasSwitcher()->GetMainCanvas()->UpdateElementPanel();
            testProject()->rootGroup->removeAll(true);
            runToolkitEvents();
        }
        guiTest::TearDown();
    }
    wxDialog *openPenDialog()
    {
        wxCommandEvent command(wxEVT_MENU, ID_MENU_PEN_SETTINGS);
        testWindow()->OnMenu(command);
        wxDialog *dialog = windowPenDialog();
        if (dialog)
            showWhole(dialog);
        return dialog;
    }
    std::unique_ptr<DlgProjectSettings> openProjectSettings()
    {
        auto dialog = std::make_unique<DlgProjectSettings>(testWindow(), "Project Settings", testProject(),
                                                           testWindow()->ColourDialog());
        showWhole(dialog.get());
        return dialog;
    }
    // The table of the dialog's controls, as a user meets them. First three
    // notches (down, down, up) over every wheel control of every page, no
    // control clicked: the keyboard focus is where the program put it (the
    // dialog opened, a tab clicked), and every value stays. Then each
    // control clicked in turn: a notch moves it, a notch back returns it.
    // untouched checks what must hold while nobody has clicked a control;
    // it runs once the click that ends that is handled, and so every notch
    // before it (GTK handles them in order). Counts the controls worked.
    int workEveryControl(wxDialog *dialog, const std::string &what, const std::function<void()> &untouched)
    {
        showWhole(dialog);
        const wxRect screen = wxDisplay(0u).GetGeometry();
        // The pages not chosen are hidden: their controls are recorded as
        // they come.
        auto values = wheelValues(dialog);
        const pageTabs pages(dialog);
        std::set<wxWindow *> notched;
        for (size_t page = 0; page < pages.count(); ++page) {
            const std::string where = what + pages.name(page);
            EXPECT_TRUE(pages.choose(page)) << where << ": the click on the tab did not choose it";
            for (wxWindow *control : shownWheelControls(dialog)) {
                if (!notched.insert(control).second)
                    continue;
                values.emplace(control, wheelValueOf(control));
                const std::string at = where + " / " + controlName(control) +
                                       (focusWithin(control) ? " (focus given by the program)" : "");
                EXPECT_TRUE(runToolkitEventsUntil([&] { return laidOut(control->GetHandle()); }, 10))
                    << at << ": not laid out";
                const wxPoint middle = centreOf(screenRect(control->GetHandle()));
                if (!screen.Contains(middle)) {
                    ADD_FAILURE() << at << ": off the screen";
                    continue;
                }
                pointerTo(middle);
                for (const bool down : {true, true, false}) {
                    EXPECT_TRUE(turnWheel(down));
                    EXPECT_EQ(wheelValueOf(control), values.at(control)) << at << ": the wheel changed it";
                }
            }
        }
        EXPECT_FALSE(values.empty()) << what << ": no control the wheel turns";
        bool clicked = false;
        int worked = 0;
        for (size_t page = 0; page < pages.count(); ++page) {
            const std::string where = what + pages.name(page);
            EXPECT_TRUE(pages.choose(page)) << where << ": the click on the tab did not choose it";
            for (wxWindow *control : shownWheelControls(dialog)) {
                // (An empty choice, which GTK does not even focus.)
                if (!canMove(control))
                    continue;
                const std::string at = where + " / " + controlName(control);
                const std::string failed = clickInto(control);
                if (!clicked) {
                    clicked = true;
                    EXPECT_EQ(changedSince(values), "") << what << ": the wheel changed controls nobody clicked";
                    untouched();
                }
                if (!failed.empty()) {
                    ADD_FAILURE() << at << ": " << failed;
                    continue;
                }
                EXPECT_EQ(changedSince(values), "") << at << ": the click changed";
                const std::string before = wheelValueOf(control);
                const bool down = notchDownMoves(control);
                EXPECT_TRUE(turnWheel(down));
                EXPECT_TRUE(runToolkitEventsUntil([&] { return wheelValueOf(control) != before; }, 10))
                    << at << ": the clicked control did not take the wheel";
                EXPECT_TRUE(turnWheel(!down));
                EXPECT_TRUE(runToolkitEventsUntil([&] { return changedSince(values).empty(); }, 10))
                    << at << ": the notch back did not return every value:" << changedSince(values);
                ++worked;
            }
        }
        EXPECT_TRUE(clicked) << what << ": no control clicked";
        return worked;
    }
    // Three notches (down, down, up) over every control of every page of
    // the dialog, the keyboard focus on its OK button: each control keeps
    // its value. Counts the controls worked.
    int wheelOverEveryControl(wxDialog *dialog, const std::string &what)
    {
        int turned = 0;
        auto *ok = dialog->FindWindow(wxID_OK);
        EXPECT_NE(ok, nullptr) << what;
        const wxRect screen = wxDisplay(0u).GetGeometry();
        for (const auto &[book, page] : pagesOf(dialog)) {
            if (book) {
                book->SetSelection(page);
                runToolkitEvents();
            }
            std::vector<wxWindow *> controls;
            collectControls(dialog, wheelTurnsIt, controls);
            for (wxWindow *control : controls) {
                const std::string where =
                    what + (book ? " / " + book->GetPageText(page).utf8_string() : "") + " / " + controlName(control);
                if (ok) {
                    ok->SetFocus();
                    runToolkitEvents();
                }
                EXPECT_NE(wxWindow::FindFocus(), control) << where;
                const wxPoint middle = middleOf(control);
                if (!screen.Contains(middle)) {
                    ADD_FAILURE() << where << ": off the screen";
                    continue;
                }
                pointerTo(middle);
                const std::string before = wheelValueOf(control);
                for (const bool down : {true, true, false}) {
                    EXPECT_TRUE(turnWheel(down));
                    EXPECT_EQ(wheelValueOf(control), before) << where << ": the wheel changed it";
                }
                ++turned;
            }
        }
        return turned;
    }
};

// One dialog of the table: opened as the user opens it, through the
// program.
struct wheelDialog {
    // The test's name for it.
    const char *id;
    // The sample file imported, whose reader's dialog it is; none for the
    // settings dialogs, which the menu opens.
    const char *sample;
    int menu;
};

void PrintTo(const wheelDialog &dialog, std::ostream *out)
{
    *out << dialog.id;
}

class DialogWheelTable : public DialogWheel, public ::testing::WithParamInterface<wheelDialog> {};

std::string dialogName(const ::testing::TestParamInfo<wheelDialog> &info)
{
    return info.param.id;
}

void runMenu(int id)
{
    wxCommandEvent command(wxEVT_MENU, id);
    testWindow()->OnMenu(command);
}

// Whether the dialog has taken its OK: it is hidden, or the image import
// has its values.
bool okTaken(wxDialog *dialog)
{
    if (auto *image = dynamic_cast<DlgImportIMG *>(dialog))
        return !image->cancelled;
    return !dialog->IsShown();
}

} // namespace

// Every spin field, choice, slider and the pen box of the pen dialog, none
// of them focused: no pen is written, none appended, and the project stays
// saved.
TEST_F(DialogWheel, ThePenDialogsControlsWithoutFocusKeepEveryPen)
{
    wxDialog *dialog = openPenDialog();
    ASSERT_NE(dialog, nullptr);
    const auto pens = penRecords();
    ASSERT_FALSE(pens.empty());
    const int turned = wheelOverEveryControl(dialog, "pen settings");
    EXPECT_EQ(testProject()->pens.size(), pens.size()) << "the wheel appended pens";
    EXPECT_TRUE(penRecords() == pens) << "the wheel changed a pen";
    EXPECT_TRUE(testProject()->projectSaved) << "the project is marked changed";
    // The pen box and the dialog's sliders and fields at least.
    EXPECT_GE(turned, 3);
}

// The same over the project settings, every page: every control keeps its
// value, so OK would store what was there.
TEST_F(DialogWheel, TheProjectSettingsControlsWithoutFocusKeepTheirValues)
{
    auto dialog = openProjectSettings();
    const auto pens = penRecords();
    const int turned = wheelOverEveryControl(dialog.get(), "project settings");
    EXPECT_GE(turned, 2);
    EXPECT_TRUE(penRecords() == pens);
    EXPECT_TRUE(testProject()->projectSaved) << "the project is marked changed";
}

// The pen box clicked by the user, on the last pen: a notch down would
// reach "Append new pen...", and stays where it is; a notch up chooses the
// pen before, as GTK's box does; the Down key then reaches the command,
// which appends a pen.
TEST_F(DialogWheel, AFocusedPenBoxNeverRunsItsCommandFromTheWheel)
{
    wxDialog *dialog = openPenDialog();
    ASSERT_NE(dialog, nullptr);
    std::vector<wxWindow *> boxes;
    collectControls(
        dialog, [](wxWindow *w) { return dynamic_cast<vadoPenComboBox *>(w) != nullptr; }, boxes);
    ASSERT_EQ(boxes.size(), 1u);
    auto *box = static_cast<vadoPenComboBox *>(boxes.front());
    const int penCount = static_cast<int>(testProject()->pens.size());
    ASSERT_GE(penCount, 2);
    ASSERT_EQ(static_cast<int>(box->GetCount()), penCount + 1);
    // The last pen chosen, as a click would.
    box->SetSelection(penCount - 1);
    wxCommandEvent chosen(wxEVT_COMBOBOX, box->GetId());
    chosen.SetEventObject(box);
    chosen.SetInt(penCount - 1);
    box->ProcessWindowEvent(chosen);
    // Clicked as a user does (its list closed again): the box is the
    // user's.
    ASSERT_EQ(clickInto(box), "");
    ASSERT_EQ(box->GetSelection(), penCount - 1);
    pointerTo(middleOf(box));
    const auto pens = penRecords();
    // Each notch is waited for by what it does, so the notches that must do
    // nothing are known to have been handled once a later one has: GTK
    // handles them in order.
    ASSERT_TRUE(turnWheel(false));
    EXPECT_TRUE(runToolkitEventsUntil([&] { return box->GetSelection() == penCount - 2; }))
        << "the focused box did not take the wheel";
    ASSERT_TRUE(turnWheel(true));
    EXPECT_TRUE(runToolkitEventsUntil([&] { return box->GetSelection() == penCount - 1; }))
        << "the focused box did not take the wheel back to the last pen";
    for (int notch = 0; notch < 3; ++notch)
        ASSERT_TRUE(turnWheel(true));
    ASSERT_TRUE(turnWheel(false));
    EXPECT_TRUE(runToolkitEventsUntil([&] { return box->GetSelection() == penCount - 2; }))
        << "the notch after those that would reach the command was not taken";
    EXPECT_EQ(static_cast<int>(testProject()->pens.size()), penCount) << "the wheel appended a pen";
    EXPECT_TRUE(penRecords() == pens);
    ASSERT_TRUE(turnWheel(true));
    ASSERT_TRUE(runToolkitEventsUntil([&] { return box->GetSelection() == penCount - 1; }));
    // The keys still reach the command.
    wxUIActionSimulator keys;
    keys.Char(WXK_DOWN);
    EXPECT_TRUE(runToolkitEventsUntil([&] { return static_cast<int>(testProject()->pens.size()) == penCount + 1; }))
        << "the Down key did not append a pen";
}

// A spin field the user clicked takes the wheel as GTK's field does.
TEST_F(DialogWheel, AFocusedFieldTakesTheWheel)
{
    auto settings = openProjectSettings();
    wxSpinCtrl *field = nullptr;
    wxDialog *dialog = nullptr;
    for (wxDialog *candidate : {static_cast<wxDialog *>(settings.get()), openPenDialog()}) {
        if (!candidate)
            continue;
        showWhole(candidate);
        for (const auto &[book, page] : pagesOf(candidate)) {
            if (book) {
                book->SetSelection(page);
                runToolkitEvents();
            }
            std::vector<wxWindow *> spins;
            collectControls(
                candidate, [](wxWindow *w) { return dynamic_cast<wxSpinCtrl *>(w) != nullptr; }, spins);
            if (!spins.empty()) {
                field = static_cast<wxSpinCtrl *>(spins.front());
                break;
            }
        }
        if (field) {
            dialog = candidate;
            break;
        }
    }
    ASSERT_NE(field, nullptr) << "no spin field in the dialogs";
    ASSERT_EQ(clickInto(field), "") << controlName(field);
    pointerTo(middleOf(field));
    const int before = field->GetValue();
    const bool up = before < field->GetMax();
    ASSERT_TRUE(turnWheel(!up));
    EXPECT_TRUE(runToolkitEventsUntil([&] { return field->GetValue() != before; }, 10))
        << controlName(field) << " in " << dialog->GetTitle().utf8_string() << " did not take the wheel";
}

// A dialog of no program's making, which does nothing about the wheel: its
// spin field made after the dialog is shown, and one made hidden and shown
// later, follow the wheel no more than the others without the focus.
TEST_F(DialogWheel, ControlsMadeOrShownLaterAreGuardedToo)
{
    wxDialog dialog(testWindow(), wxID_ANY, "later");
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    auto *ok = new wxButton(&dialog, wxID_OK);
    auto *hidden =
        new wxSpinCtrl(&dialog, wxID_ANY, wxString(), wxDefaultPosition, wxSize(160, -1), wxSP_ARROW_KEYS, 0, 100, 50);
    hidden->Hide();
    sizer->Add(ok, 0, wxALL, 5);
    sizer->Add(hidden, 0, wxALL, 5);
    dialog.SetSizer(sizer);
    showWhole(&dialog);
    auto *made =
        new wxSpinCtrl(&dialog, wxID_ANY, wxString(), wxDefaultPosition, wxSize(160, -1), wxSP_ARROW_KEYS, 0, 100, 50);
    sizer->Add(made, 0, wxALL, 5);
    hidden->Show();
    dialog.SetSize(wxSize(300, 300));
    dialog.Layout();
    runToolkitEventsUntil([&] { return made->IsShownOnScreen() && hidden->IsShownOnScreen(); }, 10);
    runToolkitEvents();
    for (wxSpinCtrl *field : {made, hidden}) {
        ok->SetFocus();
        runToolkitEvents();
        pointerTo(middleOf(field));
        for (const bool down : {true, false, false})
            ASSERT_TRUE(turnWheel(down));
        EXPECT_EQ(field->GetValue(), 50) << (field == made ? "made later" : "shown later");
    }
}

// Every dialog of the edition that has controls the wheel turns, each
// worked through its table: no value changes under the wheel until the
// user clicks the control, whatever focus the program gave; no pen is
// written and the project stays saved meanwhile; the clicked control takes
// the wheel. An import then takes OK, clicked, and imports the file.
TEST_P(DialogWheelTable, TheWheelChangesOnlyAControlTheUserClicked)
{
    const wheelDialog &table = GetParam();
    const auto pens = penRecords();
    const auto untouched = [&] {
        EXPECT_TRUE(penRecords() == pens) << table.id << ": the wheel changed a pen or appended one";
        EXPECT_TRUE(testProject()->projectSaved) << table.id << ": the project is marked changed";
    };
    int worked = 0;
    if (!table.sample && table.menu == ID_MENU_PEN_SETTINGS) {
        wxDialog *dialog = openPenDialog();
        ASSERT_NE(dialog, nullptr);
        worked = workEveryControl(dialog, table.id, untouched);
    } else if (!table.sample) {
        wxTEST_DIALOG(runMenu(table.menu), workedDialog([&](wxDialog *dialog) {
                          worked = workEveryControl(dialog, table.id, untouched);
                          return wxID_CANCEL;
                      }));
    } else {
        const size_t before = testProject()->rootGroup->children.size();
        const wxString path = wxString(QV_SOURCE_DIR) + "/samples/" + table.sample;
        int result = -1;
        bool taken = false;
        wxTEST_DIALOG(result = importFile(testWindow(), table.sample, path, testProject(),
                                          testWindow()->Document().imageImportSettings()),
                      workedDialog([&](wxDialog *dialog) {
                          worked = workEveryControl(dialog, table.id, untouched);
                          wxWindow *ok = dialog->FindWindow(wxID_OK);
                          EXPECT_NE(ok, nullptr);
                          if (ok && runToolkitEventsUntil([&] { return laidOut(ok->GetHandle()); }, 10))
                              clickAt(centreOf(screenRect(ok->GetHandle())));
                          taken = runToolkitEventsUntil([&] { return okTaken(dialog); }, 10);
                          return wxID_OK;
                      }));
        EXPECT_TRUE(taken) << table.id << ": the click on OK was not taken";
        EXPECT_EQ(result, RESULT_OK) << table.id;
        EXPECT_GT(testProject()->rootGroup->children.size(), before) << table.id << ": nothing imported";
    }
    EXPECT_GE(worked, 1) << table.id;
}

INSTANTIATE_TEST_SUITE_P(EveryDialog, DialogWheelTable,
                         ::testing::Values(wheelDialog{"PenSettings", nullptr, ID_MENU_PEN_SETTINGS},
                                           wheelDialog{"ProjectSettings", nullptr, wxID_PREFERENCES},
                                           wheelDialog{"DxfImport", "plate.dxf", 0},
                                           wheelDialog{"CsvImport", "square.csv", 0},
                                           wheelDialog{"SvgImport", "shapes.svg", 0},
                                           wheelDialog{"ImageImport", "logo.png", 0}),
                         dialogName);

namespace {

// Whether the window has, now or on a notebook page not chosen, a shown and
// enabled control the wheel turns.
bool hasWheelControls(wxWindow *window)
{
    const bool book = dynamic_cast<wxBookCtrlBase *>(window) != nullptr;
    for (wxWindow *child : window->GetChildren()) {
        if (child->IsTopLevel())
            continue;
        if (!child->IsShown() && !book)
            continue;
        if (wheelTurnsIt(child) ? child->IsEnabled() : hasWheelControls(child))
            return true;
    }
    return false;
}

// A command of the main window as the user gives it: an entry of the menu
// bar or a tool of the tool bar.
struct windowCommand {
    int id;
    std::string name;
    bool tool;
    bool check;
};

void menuCommands(wxMenu *menu, const std::string &path, std::vector<windowCommand> &out)
{
    for (wxMenuItem *item : menu->GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        const std::string name = path + " > " + wxMenuItem::GetLabelText(item->GetItemLabel()).utf8_string();
        if (item->IsSubMenu())
            menuCommands(item->GetSubMenu(), name, out);
        else
            out.push_back({item->GetId(), name, false, item->IsCheckable()});
    }
}

// Every command of the window, each once (a tool that repeats a menu entry
// is the entry), but Quit, which ends the program.
std::vector<windowCommand> windowCommands()
{
    std::vector<windowCommand> commands;
    wxMenuBar *bar = testWindow()->GetMenuBar();
    for (size_t i = 0; bar && i < bar->GetMenuCount(); ++i)
        menuCommands(bar->GetMenu(i), wxMenuItem::GetLabelText(bar->GetMenuLabel(i)).utf8_string(), commands);
    wxToolBar *tools = windowToolBar();
    for (size_t i = 0; tools && i < tools->GetToolsCount(); ++i) {
        const wxToolBarToolBase *tool = tools->GetToolByPos(static_cast<int>(i));
        if (!tool || tool->IsSeparator() || tool->IsControl())
            continue;
        const int id = tool->GetId();
        if (std::any_of(commands.begin(), commands.end(), [&](const windowCommand &c) { return c.id == id; }))
            continue;
        commands.push_back({id, "tool \"" + tool->GetShortHelp().utf8_string() + "\"", true, tool->CanBeToggled()});
    }
    commands.erase(
        std::remove_if(commands.begin(), commands.end(), [](const windowCommand &c) { return c.id == wxID_EXIT; }),
        commands.end());
    return commands;
}

bool commandEnabled(const windowCommand &command)
{
    if (command.tool)
        return windowToolBar()->GetToolEnabled(command.id);
    wxMenuBar *bar = testWindow()->GetMenuBar();
    return bar && bar->IsEnabled(command.id);
}

// The command given as the menu bar or the tool bar gives it: a check tool
// pressed or released.
void give(const windowCommand &command, bool pressed = true)
{
    wxCommandEvent event(wxEVT_MENU, command.id);
    if (command.tool && command.check) {
        windowToolBar()->ToggleTool(command.id, pressed);
        event.SetInt(pressed ? 1 : 0);
    }
    event.SetEventObject(command.tool ? static_cast<wxObject *>(windowToolBar()) : testWindow());
    testWindow()->GetEventHandler()->ProcessEvent(event);
    runToolkitEvents();
}

// Every modal dialog opened while it lives: the program's own dialogs are
// worked (once each, by their kind and title) and cancelled; a file dialog
// is answered with a file (one to be written in a folder of the test's, or
// the one to be read that the walk gives), a message box with Yes or OK, so
// that what comes after it comes too; the toolkit's choosers are cancelled.
class everyDialog : public wxModalDialogHook {
public:
    everyDialog(std::function<void(wxDialog *)> work, wxString folder)
        : work(std::move(work)), folder(std::move(folder))
    {
        Register();
    }
    ~everyDialog() override { Unregister(); }
    everyDialog(const everyDialog &) = delete;
    everyDialog &operator=(const everyDialog &) = delete;
    // The file a dialog asking for one to read is answered with, and
    // whether one has asked since this was last cleared.
    wxString fileToRead;
    bool readAsked = false;

protected:
    int Enter(wxDialog *dialog) override
    {
        if (auto *files = dynamic_cast<wxFileDialog *>(dialog)) {
            if (files->GetWindowStyle() & wxFD_SAVE) {
                const wxString pattern = files->GetWildcard().AfterFirst('|').BeforeFirst('|').BeforeFirst(';');
                files->SetPath(folder + "/written" + pattern.AfterLast('*'));
                return wxID_OK;
            }
            readAsked = true;
            if (fileToRead.empty())
                return wxID_CANCEL;
            files->SetPath(fileToRead);
            return wxID_OK;
        }
        if (auto *box = dynamic_cast<wxMessageDialogBase *>(dialog))
            return box->GetMessageDialogStyle() & wxYES_NO ? wxID_YES : wxID_OK;
        if (dynamic_cast<wxColourDialog *>(dialog) || dynamic_cast<wxDirDialog *>(dialog) ||
            dynamic_cast<wxFontDialog *>(dialog))
            return wxID_CANCEL;
        work(dialog);
        if (dialog->IsShown())
            dialog->Hide();
        return wxID_CANCEL;
    }
    void Exit(wxDialog *) override {}

private:
    std::function<void(wxDialog *)> work;
    wxString folder;
};

// What is selected when the commands are given.
enum class selected { anElement, aSlice };

struct situation {
    const char *id;
    selected what;
};

void PrintTo(const situation &s, std::ostream *out)
{
    *out << s.id;
}

std::string situationName(const ::testing::TestParamInfo<situation> &info)
{
    return info.param.id;
}

class EveryDialogFound : public DialogWheel, public ::testing::WithParamInterface<situation> {
protected:
    void SetUp() override
    {
        DialogWheel::SetUp();
        folder = wxFileName::CreateTempFileName("qv-dialog-walk");
        wxRemoveFile(folder);
        ASSERT_TRUE(wxFileName::Mkdir(folder));
        wxArrayString files;
        wxDir::GetAllFiles(wxString(QV_SOURCE_DIR) + "/samples", &files, wxString(), wxDIR_FILES);
        files.Sort();
        samples.assign(files.begin(), files.end());
        ASSERT_FALSE(samples.empty());
    }
    void TearDown() override
    {
        if (testWindow()) {
            leaveNothingUnderWay();
#if !QV_EDITION_TOOL
            closeDeviceDriver();
            forgetDeviceChoices(testProject());
#endif
        }
        wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
        DialogWheel::TearDown();
    }
    DrawCanvas *canvas() const
    {
        return canvasSwitcher()->GetMainCanvas();
    }
    // No tool pressed, no element being made, no point being dragged.
    void leaveNothingUnderWay()
    {
        wxToolBar *tools = windowToolBar();
        for (size_t i = 0; tools && i < tools->GetToolsCount(); ++i) {
            const wxToolBarToolBase *tool = tools->GetToolByPos(static_cast<int>(i));
            if (tool && tool->CanBeToggled() && tool->IsToggled())
                give({tool->GetId(), std::string(), true, true}, false);
        }
        windowCreation().interactivePlugin = nullptr;
        windowCreation().creationPending = false;
        windowCreation().interactiveElement = nullptr;
        windowCreation().pointDragMode = false;
    }
    void forgetElements()
    {
        canvas()->SelectElement(nullptr, false);
        canvas()->UpdateElementPanel();
        testProject()->rootGroup->removeAll(true);
        runToolkitEvents();
    }
    // The situation afresh, whatever the last command did: a line, in the
    // laser edition a slice group beside it and the card chosen with a
    // pilot laser on one of its ports; the element or a slice selected;
    // the project saved.
    void setUpSituation(const situation &s)
    {
        leaveNothingUnderWay();
        forgetElements();
        static entityDescriptor lineKind(0);
        *lineKind.name = "Line";
        auto *line = new entityPrimary(testProject(), testProject()->rootGroup);
        line->pen = testProject()->pens.empty() ? nullptr : testProject()->pens[0];
        appendPoint(line, 0, 0, 0, true);
        appendPoint(line, 10, 5, 0, true);
        line->updateGeometry(true);
        testProject()->rootGroup->addChild(line, &lineKind, true, false);
        entityBase *chosen = line;
#if !QV_EDITION_TOOL
        auto *slices = new entitySliceGroup(testProject(), testProject()->rootGroup);
        const std::vector<geometryPoint> mesh = boxMesh(0, 0, 0, 20, 10, 10);
        slices->points = vado_geom_realloc(nullptr, static_cast<int>(mesh.size()));
        std::memcpy(slices->points, mesh.data(), mesh.size() * sizeof(geometryPoint));
        slices->pointCount = static_cast<uint32_t>(mesh.size());
        slices->params.sliceFlags = 0;
        slices->params.sliceDistance = 1000;
        slices->params.sliceOffset = 0;
        slices->params.displayFlags = 0;
        testProject()->rootGroup->addChild(slices, slices->descriptor, true, false);
        slices->recalculate(true);
        if (s.what == selected::aSlice) {
            chosen = slices->layerAt(2);
            EXPECT_NE(chosen, nullptr) << "the box was not sliced";
        }
        uint8_t card[DEVICE_PATH_FIELD_SIZE] = {};
        EXPECT_TRUE(stringToUtf16be("flowplugins/libsimcard.so", card, sizeof card));
        if (std::memcmp(card, testProject()->scannerCardPath, sizeof card) != 0 ||
            testProject()->pilotPort != PORT_DIGITAL2_8 || testProject()->pilotBit != 0) {
            closeDeviceDriver();
            std::memcpy(testProject()->scannerCardPath, card, sizeof card);
            testProject()->pilotPort = PORT_DIGITAL2_8;
            testProject()->pilotBit = 0;
            EXPECT_TRUE(setupDevices(testProject())) << "the simulated card did not open";
        }
#else
        (void)s;
#endif
        // As a click on it selects it.
        canvas()->SelectElement(chosen, true);
        canvas()->UpdateElementPanel();
        testProject()->projectSaved = true;
        runToolkitEvents();
    }
    // The dialog the walk came upon: worked, if it has controls the wheel
    // turns, unless one of its kind and title was already.
    void workFound(wxDialog *dialog, const std::string &command)
    {
        const std::string what = controlName(dialog) + " " + dialog->GetTitle().utf8_string() + " (" + command + ")";
        const std::string kind = controlName(dialog) + dialog->GetTitle().utf8_string();
        if (!found.insert(kind).second)
            return;
        showWhole(dialog);
        if (!hasWheelControls(dialog))
            return;
        const auto pens = penRecords();
        const bool saved = testProject()->projectSaved;
        const auto untouched = [&] {
            EXPECT_TRUE(penRecords() == pens) << what << ": the wheel changed a pen or appended one";
            EXPECT_EQ(testProject()->projectSaved, saved) << what << ": the wheel marked the project changed";
        };
        if (workEveryControl(dialog, what, untouched) > 0)
            worked.push_back(what);
    }
    // A dialog the command left open beside the window (the pen settings):
    // worked, then closed.
    void workLeftOpen(const std::string &command)
    {
        std::vector<wxDialog *> open;
        for (wxWindow *window : wxTopLevelWindows)
            if (auto *dialog = dynamic_cast<wxDialog *>(window); dialog && dialog->IsShown())
                open.push_back(dialog);
        for (wxDialog *dialog : open) {
            workFound(dialog, command);
            if (dialog == windowPenDialog())
                testWindow()->ClosePenSettingsDialog();
            else
                dialog->Hide();
            flushPendingDeletes();
        }
    }

    wxString folder;
    std::vector<wxString> samples;
    std::set<std::string> found;
    std::vector<std::string> worked;
};

} // namespace

// Every command of the menu bar and the tool bar, given in the situation
// (a command that asks for a file to read given once with each sample
// file): every dialog it opens, the program's and those of the plug-ins,
// is worked as the table above works one, every page, no control changed
// by the wheel until the user clicks it, and a clicked control takes the
// wheel.
TEST_P(EveryDialogFound, TheWheelChangesOnlyAControlTheUserClickedInEveryDialogOpened)
{
    const situation &s = GetParam();
    setUpSituation(s);
    const std::vector<windowCommand> commands = windowCommands();
    ASSERT_FALSE(commands.empty());
    std::string command;
    everyDialog *answering = nullptr;
    everyDialog dialogs(
        [&](wxDialog *dialog) {
            workFound(dialog, answering->readAsked
                                  ? command + " with " + wxFileName(answering->fileToRead).GetFullName().utf8_string()
                                  : command);
        },
        folder);
    answering = &dialogs;
    for (const windowCommand &c : commands) {
        for (const wxString &sample : samples) {
            setUpSituation(s);
            if (!commandEnabled(c))
                break;
            command = c.name;
            dialogs.fileToRead = sample;
            dialogs.readAsked = false;
            give(c);
            workLeftOpen(command);
            if (!dialogs.readAsked)
                break;
        }
    }
    leaveNothingUnderWay();
    EXPECT_FALSE(worked.empty()) << s.id << ": no dialog with a control the wheel turns was opened";
    std::string list;
    for (const std::string &w : worked)
        list += (list.empty() ? "" : "; ") + w;
    RecordProperty("dialogsWorked", list);
}

INSTANTIATE_TEST_SUITE_P(MenusAndTools, EveryDialogFound,
                         ::testing::Values(situation{"AnElementSelected", selected::anElement}
#if !QV_EDITION_TOOL
                                           ,
                                           situation{"ASliceSelected", selected::aSlice}
#endif
                                           ),
                         situationName);
