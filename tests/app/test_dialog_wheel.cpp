// The program's dialogs worked by the wheel through the X server, each
// edition: the dialogs do not scroll, so the wheel over a spin field, a
// choice or a slider the user has not clicked changes nothing (no pen
// written, none appended, the project not marked changed, an import's
// settings as they were), whatever focus the program gave (the dialog
// opened, a tab chosen); a control the user clicked takes it; a pen box
// moves among the pens but never to "Append new pen...", which a key still
// chooses. The dialogs are found as a user finds them: every command of the
// menu bar and the tool bar given in a few situations, every dialog it
// opens worked, and every button of those dialogs clicked. The toolkit's
// own colour, font and file choosers that commands and buttons open are
// shown for real and worked alike, their GTK controls (no wxWidgets window
// stands for them) turned while they are modal: neither their controls nor
// what they have chosen change, nor, after Select, what the dialog that
// opened them keeps and the project stores.
#include "commandWalk.h"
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

#include <wx/bmpbuttn.h>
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
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace commandWalk;

const auto *environment = ::testing::AddGlobalTestEnvironment(new guiEnvironment);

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

wxPoint middleOf(wxWindow *control)
{
    const wxSize size = control->GetSize();
    return control->ClientToScreen(wxPoint(size.x / 2, size.y / 2));
}

// The GTK scale of a slider (the widget itself, or in it).
void *scaleIn(void *slider)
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
    return slider ? find(slider) : nullptr;
}

// The middle of a slider's knob on the screen: a click there takes the
// knob and moves nothing.
wxPoint knobOf(void *slider)
{
    struct rectangle {
        int x, y, width, height;
    };
    const auto knobRange = gtkQuery::call<void (*)(void *, int *, int *)>("gtk_range_get_slider_range");
    const auto troughRect = gtkQuery::call<void (*)(void *, rectangle *)>("gtk_range_get_range_rect");
    const auto orientation = gtkQuery::call<int (*)(void *)>("gtk_orientable_get_orientation");
    void *scale = scaleIn(slider);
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

bool isChoice(wxWindow *w)
{
    return dynamic_cast<wxItemContainerImmutable *>(w) != nullptr;
}

// Clicks the control's widget as a user does where the click itself changes
// nothing: a spin field in its text, a choice on its button (the list it
// opens closed again by Escape), a slider on its knob. Returns what went
// wrong, empty once GTK has given the control the keyboard focus (or, for
// one the toolkit does not focus on a click, as the file chooser's type
// choice, once the click is taken).
std::string clickInto(void *widget, bool slider, bool choice)
{
    const auto focusOnClick = gtkQuery::call<gtkQuery::widgetTest>("gtk_widget_get_focus_on_click");
    if (!runToolkitEventsUntil([&] { return laidOut(widget); }, 10))
        return "GTK has not laid it out";
    const wxRect place = screenRect(widget);
    if (slider)
        clickScreenAt(knobOf(widget));
    else if (choice)
        clickScreenAt(centreOf(place));
    else
        // In its text, clear of the frame and of the buttons.
        clickScreenAt(wxPoint(place.x + place.width / 4, place.y + place.height / 2));
    if ((!focusOnClick || focusOnClick(widget)) && !runToolkitEventsUntil([&] { return focusWithin(widget); }, 10))
        return "the click did not give it the keyboard focus";
    if (choice) {
        if (!runToolkitEventsUntil([&] { return listOpen(widget); }, 10))
            return "the click did not open its list";
        wxUIActionSimulator keys;
        keys.Char(WXK_ESCAPE);
        if (!runToolkitEventsUntil([&] { return !listOpen(widget); }, 10))
            return "Escape did not close its list";
    }
    return std::string();
}

std::string clickInto(wxWindow *control)
{
    return clickInto(control->GetHandle(), dynamic_cast<wxSlider *>(control) != nullptr, isChoice(control));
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

// ---- The toolkit's own dialogs: the colour, font and file choosers, whose
// controls are GTK's alone (no wxWidgets window stands for them).

bool toolkitIs(void *instance, const char *type)
{
    const auto kindNamed = gtkQuery::call<unsigned long (*)(const char *)>("g_type_from_name");
    const auto isA = gtkQuery::call<int (*)(void *, unsigned long)>("g_type_check_instance_is_a");
    const unsigned long kind = kindNamed && instance ? kindNamed(type) : 0;
    return kind && isA && isA(instance, kind);
}

std::string toolkitName(void *instance)
{
    const auto typeName = gtkQuery::call<const char *(*)(void *)>("g_type_name_from_instance");
    const char *name = typeName && instance ? typeName(instance) : nullptr;
    return name ? name : "?";
}

// The GTK controls whose value the wheel may change: spin fields, choices,
// sliders, and text fields (the font chooser's preview turns the size).
bool wheelTurnsWidget(void *widget)
{
    return toolkitIs(widget, "GtkEntry") || toolkitIs(widget, "GtkComboBox") || toolkitIs(widget, "GtkScale");
}

// The shown, enabled ones below the widget, the toolkit's inner widgets
// included, as GTK has laid them out (a combo box with its entry as one).
void collectToolkitControls(void *widget, std::vector<void *> &out)
{
    const auto forAll = gtkQuery::call<void (*)(void *, void (*)(void *, void *), void *)>("gtk_container_forall");
    const auto mapped = gtkQuery::call<gtkQuery::widgetTest>("gtk_widget_get_mapped");
    const auto sensitive = gtkQuery::call<gtkQuery::widgetTest>("gtk_widget_is_sensitive");
    if (!forAll || !mapped || !sensitive || !widget || !mapped(widget))
        return;
    if (wheelTurnsWidget(widget)) {
        if (sensitive(widget) && laidOut(widget))
            out.push_back(widget);
        return;
    }
    if (toolkitIs(widget, "GtkContainer"))
        forAll(
            widget,
            [](void *child, void *list) { collectToolkitControls(child, *static_cast<std::vector<void *> *>(list)); },
            &out);
}

std::vector<void *> toolkitControls(void *window)
{
    std::vector<void *> controls;
    collectToolkitControls(window, controls);
    return controls;
}

// A GTK control's value: a spin field's or a slider's number, a choice's
// item (-1: none).
double toolkitNumber(void *widget)
{
    const auto spinValue = gtkQuery::call<double (*)(void *)>("gtk_spin_button_get_value");
    const auto active = gtkQuery::call<int (*)(void *)>("gtk_combo_box_get_active");
    const auto rangeValue = gtkQuery::call<double (*)(void *)>("gtk_range_get_value");
    if (!spinValue || !active || !rangeValue)
        return 0;
    if (toolkitIs(widget, "GtkSpinButton"))
        return spinValue(widget);
    if (toolkitIs(widget, "GtkComboBox"))
        return active(widget);
    return rangeValue(widget);
}

// Its value as text (a text field's text).
std::string toolkitValueOf(void *widget)
{
    const auto entryText = gtkQuery::call<const char *(*)(void *)>("gtk_entry_get_text");
    if (toolkitIs(widget, "GtkEntry") && !toolkitIs(widget, "GtkSpinButton"))
        return std::string("text ") + (entryText ? entryText(widget) : "?");
    char text[64];
    std::snprintf(text, sizeof text, toolkitIs(widget, "GtkComboBox") ? "item %.0f" : "%.6g", toolkitNumber(widget));
    return text;
}

// Its least and greatest value (a choice's first and last item).
std::pair<double, double> toolkitRange(void *widget)
{
    const auto spinRange = gtkQuery::call<void (*)(void *, double *, double *)>("gtk_spin_button_get_range");
    const auto model = gtkQuery::call<void *(*)(void *)>("gtk_combo_box_get_model");
    const auto rows = gtkQuery::call<int (*)(void *, void *)>("gtk_tree_model_iter_n_children");
    const auto adjustmentOf = gtkQuery::call<void *(*)(void *)>("gtk_range_get_adjustment");
    const auto lower = gtkQuery::call<double (*)(void *)>("gtk_adjustment_get_lower");
    const auto upper = gtkQuery::call<double (*)(void *)>("gtk_adjustment_get_upper");
    double least = 0, most = 0;
    if (!spinRange || !model || !rows || !adjustmentOf || !lower || !upper)
        return {least, most};
    if (toolkitIs(widget, "GtkSpinButton"))
        spinRange(widget, &least, &most);
    else if (toolkitIs(widget, "GtkComboBox"))
        most = model(widget) ? rows(model(widget), nullptr) - 1 : 0;
    else if (void *adjustment = adjustmentOf(widget)) {
        least = lower(adjustment);
        most = upper(adjustment);
    }
    return {least, most};
}

// As canMove and notchDownMoves, for a GTK control (a text field has no
// value a notch moves).
bool toolkitCanMove(void *widget)
{
    if (toolkitIs(widget, "GtkEntry") && !toolkitIs(widget, "GtkSpinButton"))
        return false;
    const auto [least, most] = toolkitRange(widget);
    return most > least && (!toolkitIs(widget, "GtkComboBox") || toolkitNumber(widget) >= 0);
}

bool toolkitNotchDownMoves(void *widget)
{
    const auto [least, most] = toolkitRange(widget);
    if (toolkitIs(widget, "GtkSpinButton"))
        return toolkitNumber(widget) >= most;
    return toolkitNumber(widget) <= least;
}

// What the chooser has chosen now: a colour, a font, a file type.
std::string chosenIn(void *chooser)
{
    struct toolkitColour {
        double red, green, blue, alpha;
    };
    const auto colourOf = gtkQuery::call<void (*)(void *, toolkitColour *)>("gtk_color_chooser_get_rgba");
    const auto selectionOf = gtkQuery::call<void *(*)(void *)>("gtk_color_selection_dialog_get_color_selection");
    const auto selectedColour =
        gtkQuery::call<void (*)(void *, toolkitColour *)>("gtk_color_selection_get_current_rgba");
    const auto fontOf = gtkQuery::call<char *(*)(void *)>("gtk_font_chooser_get_font");
    const auto filterOf = gtkQuery::call<void *(*)(void *)>("gtk_file_chooser_get_filter");
    const auto filterName = gtkQuery::call<const char *(*)(void *)>("gtk_file_filter_get_name");
    const auto freeText = gtkQuery::call<void (*)(void *)>("g_free");
    if (!colourOf || !selectionOf || !selectedColour || !fontOf || !filterOf || !filterName || !freeText)
        return "?";
    if (toolkitIs(chooser, "GtkColorChooser") || toolkitIs(chooser, "GtkColorSelectionDialog")) {
        toolkitColour colour{};
        if (toolkitIs(chooser, "GtkColorChooser"))
            colourOf(chooser, &colour);
        else
            selectedColour(selectionOf(chooser), &colour);
        char text[96];
        std::snprintf(text, sizeof text, "colour %.4f %.4f %.4f %.4f", colour.red, colour.green, colour.blue,
                      colour.alpha);
        return text;
    }
    if (toolkitIs(chooser, "GtkFontChooser")) {
        char *font = fontOf(chooser);
        const std::string name = font ? font : "(none)";
        freeText(font);
        return "font " + name;
    }
    if (toolkitIs(chooser, "GtkFileChooser")) {
        void *filter = filterOf(chooser);
        const char *name = filter ? filterName(filter) : nullptr;
        return std::string("file type ") + (name ? name : "(none)");
    }
    return std::string();
}

// The toolkit's dialog as the user works it while it is modal, the program
// waiting for its answer. Three notches (down, down, up) over every control
// the wheel turns, none clicked: nothing changes, neither the controls nor
// what the dialog has chosen. Then either its accepting button (Select,
// OK) is clicked, or each control is clicked in turn and takes the wheel (a
// notch moves it, a notch back returns it) before Cancel is clicked.
// Returns the response GTK was given; 0 when none came.
int workChooser(wxDialog *dialog, const std::string &what, bool accept)
{
    using signalConnect = unsigned long (*)(void *, const char *, void *, void *, void *, int);
    const auto connect = gtkQuery::call<signalConnect>("g_signal_connect_data");
    const auto disconnect = gtkQuery::call<void (*)(void *, unsigned long)>("g_signal_handler_disconnect");
    const auto buttonFor = gtkQuery::call<void *(*)(void *, int)>("gtk_dialog_get_widget_for_response");
    void *window = dialog->GetHandle();
    if (!connect || !disconnect || !buttonFor || !window) {
        ADD_FAILURE() << what << ": GTK is not loaded";
        return 0;
    }
    EXPECT_TRUE(runToolkitEventsUntil([&] { return laidOut(window); }, 10)) << what << ": not shown";
    // Where it was moved to, as the X server has it (the window manager
    // places a new window after it is shown): the pointer then goes where
    // GTK has the controls.
    if (const auto move = gtkQuery::call<void (*)(void *, int, int)>("gtk_window_move"))
        move(window, 40, 40);
    EXPECT_TRUE(runToolkitEventsUntil([&] { return standsAt(window, wxPoint(40, 40)); }, 30)) << what << ": not moved";
    runToolkitEvents();
    const std::vector<void *> controls = toolkitControls(window);
    std::map<void *, std::string> values;
    for (void *control : controls)
        values[control] = toolkitValueOf(control);
    const std::string chosen = chosenIn(window);
    const auto changed = [&] {
        std::string list;
        for (const auto &[control, value] : values)
            if (toolkitValueOf(control) != value)
                list += " " + toolkitName(control) + " " + value + " -> " + toolkitValueOf(control) + ";";
        if (chosenIn(window) != chosen)
            list += " " + chosen + " -> " + chosenIn(window) + ";";
        return list;
    };
    for (void *control : controls) {
        const std::string at =
            what + " / " + toolkitName(control) + (focusWithin(control) ? " (focus given by the toolkit)" : "");
        notchesChangeNothing(centreOf(screenRect(control)), at, changed);
    }
    int response = 0;
    const auto responded = [](void *, int given, void *to) { *static_cast<int *>(to) = given; };
    using respondedFn = void (*)(void *, int, void *);
    const unsigned long handler = connect(
        window, "response", reinterpret_cast<void *>(static_cast<respondedFn>(responded)), &response, nullptr, 0);
    enum { accepted = -3, ok = -5, cancelled = -6 };
    if (!accept) {
        for (void *control : controls) {
            if (!toolkitCanMove(control))
                continue;
            const std::string at = what + " / " + toolkitName(control);
            const std::string failed =
                clickInto(control, toolkitIs(control, "GtkScale"), toolkitIs(control, "GtkComboBox"));
            if (!failed.empty()) {
                ADD_FAILURE() << at << ": " << failed;
                continue;
            }
            // (The toolkit may round what the control shows as it takes
            // the focus: the value it turns from is the one it has now.)
            const std::string before = toolkitValueOf(control);
            const bool down = toolkitNotchDownMoves(control);
            EXPECT_TRUE(turnWheel(down));
            EXPECT_TRUE(runToolkitEventsUntil([&] { return toolkitValueOf(control) != before; }, 10))
                << at << ": the clicked control did not take the wheel";
            EXPECT_TRUE(turnWheel(!down));
            EXPECT_TRUE(runToolkitEventsUntil([&] { return toolkitValueOf(control) == before; }, 10))
                << at << ": the notch back did not return it";
        }
    }
    void *button = accept ? buttonFor(window, ok) : buttonFor(window, cancelled);
    if (accept && !button)
        button = buttonFor(window, accepted);
    EXPECT_NE(button, nullptr) << what << ": no button to answer it";
    if (button && runToolkitEventsUntil([&] { return laidOut(button); }, 10))
        clickScreenAt(centreOf(screenRect(button)));
    if (!runToolkitEventsUntil([&] { return response != 0; }, 10)) {
        ADD_FAILURE() << what << ": the click was not taken";
        // Answered all the same, so that the program goes on.
        if (const auto respond = gtkQuery::call<void (*)(void *, int)>("gtk_dialog_response"))
            respond(window, cancelled);
    }
    disconnect(window, handler);
    return response;
}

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
                notchesChangeNothing(centreOf(screenRect(control->GetHandle())), at, [&] {
                    return changedSince({{control, values.at(control)}});
                });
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
                const std::string before = wheelValueOf(control);
                if (notchesChangeNothing(middleOf(control), where, [&] { return changedSince({{control, before}}); }))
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
                              clickScreenAt(centreOf(screenRect(ok->GetHandle())));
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

// The walk over the program's dialogs as a user finds them, and over the
// dialogs their buttons open.
class DialogWalk : public DialogWheel {
protected:
    void SetUp() override
    {
        DialogWheel::SetUp();
        pensAtStart = penRecords();
        folder = wxFileName::CreateTempFileName("qv-dialog-walk");
        wxRemoveFile(folder);
        ASSERT_TRUE(wxFileName::Mkdir(folder));
        samples = sampleFiles();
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
        // The pen dialog's buttons give one pen's values to all, or work
        // out its delays: the next test starts with the pens this one had.
        if (testProject()->pens.size() == pensAtStart.size())
            for (size_t i = 0; i < pensAtStart.size(); ++i)
                std::memcpy(testProject()->pens[i], pensAtStart[i].data(), sizeof(penData));
        DialogWheel::TearDown();
    }
    DrawCanvas *canvas() const
    {
        return canvasSwitcher()->GetMainCanvas();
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
        entityBase *chosen = addLine();
#if !QV_EDITION_TOOL
        entitySliceGroup *slices = meshSliceGroup();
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
    // The dialog the walk came upon, unless one of its kind and title was
    // already: worked, if it has controls the wheel turns; then its
    // buttons.
    void workFound(wxDialog *dialog, const std::string &command)
    {
        const std::string what = controlName(dialog) + " " + dialog->GetTitle().utf8_string() + " (" + command + ")";
        const std::string kind = controlName(dialog) + dialog->GetTitle().utf8_string();
        if (!found.insert(kind).second)
            return;
        showWhole(dialog);
        if (hasWheelControls(dialog)) {
            const auto pens = penRecords();
            const bool saved = testProject()->projectSaved;
            const auto untouched = [&] {
                EXPECT_TRUE(penRecords() == pens) << what << ": the wheel changed a pen or appended one";
                EXPECT_EQ(testProject()->projectSaved, saved) << what << ": the wheel marked the project changed";
            };
            if (workEveryControl(dialog, what, untouched) > 0)
                worked.push_back(what);
        }
        workButtons(dialog, what);
    }
    // What opened the dialog now met: the command given, or the button
    // last clicked in a dialog.
    std::string opener() const
    {
        return openers.empty() ? commandGiven : openers.back();
    }
    // A toolkit's chooser met: shown for real and worked while it is modal
    // (see workChooser), once for each button (or command) that opens it
    // and way it is answered. Opened by a button of a dialog, a colour or
    // font is answered as the button's click asks (Select, or Cancel after
    // its controls were clicked and turned), a file or folder chooser with
    // Cancel; opened by a command, with Cancel too, and the command is
    // given again for the walk to go on.
    bool showChooser(wxDialog *dialog)
    {
        const bool files = dynamic_cast<wxFileDialog *>(dialog) || dynamic_cast<wxDirDialog *>(dialog);
        const bool accept = chooserAccepts && !openers.empty() && !files;
        const std::string what =
            controlName(dialog) + " \"" + dialog->GetTitle().utf8_string() + "\" (" + opener() + ")";
        if (!choosersWorked.insert(what + (accept ? " selected" : " cancelled")).second)
            return false;
        chooserShown = true;
        chooserAccepted = accept;
        if (openers.empty())
            commandAgain = true;
        wxTheApp->CallAfter([this, dialog, what, accept] {
            if (!dialogsShownForReal().count(dialog)) {
                ADD_FAILURE() << what << ": its modal loop never ran";
                return;
            }
            const int response = workChooser(dialog, what, accept);
            if (response != 0)
                worked.push_back(what);
            chooserKinds.insert(wxString(dialog->GetClassInfo()->GetClassName()).utf8_string());
        });
        return true;
    }
    // Whether the button may open a dialog: any button but those that
    // answer the dialog and the mark dialog's picture buttons, which start
    // and stop the device's work.
    static bool buttonToTry(wxWindow *w)
    {
        auto *button = dynamic_cast<wxButton *>(w);
        if (!button || dynamic_cast<wxBitmapButton *>(w))
            return false;
        const int id = button->GetId();
        return id != wxID_OK && id != wxID_CANCEL && id != wxID_APPLY && id != wxID_CLOSE && id != wxID_YES &&
               id != wxID_NO && id != wxID_HELP;
    }
    // What the dialog keeps, as the user sees it, every page: each
    // button's colour (the colours it stores), each text field's text and
    // each wheel control's value.
    static void collectKept(wxWindow *window, std::map<wxWindow *, std::string> &kept)
    {
        for (wxWindow *child : window->GetChildren()) {
            if (child->IsTopLevel())
                continue;
            if (dynamic_cast<wxButton *>(child))
                kept[child] = "colour " + child->GetBackgroundColour().GetAsString(wxC2S_HTML_SYNTAX).utf8_string();
            else if (auto *text = dynamic_cast<wxTextCtrl *>(child))
                kept[child] = "text " + text->GetValue().utf8_string();
            else if (wheelTurnsIt(child))
                kept[child] = wheelValueOf(child);
            collectKept(child, kept);
        }
    }
    static std::map<wxWindow *, std::string> keptIn(wxWindow *dialog)
    {
        std::map<wxWindow *, std::string> kept;
        collectKept(dialog, kept);
        return kept;
    }
    static std::string keptChanges(wxWindow *dialog, const std::map<wxWindow *, std::string> &before)
    {
        std::string changed;
        for (const auto &[control, now] : keptIn(dialog)) {
            const auto was = before.find(control);
            if (was != before.end() && was->second != now)
                changed += " " + controlName(control) + " " + was->second + " -> " + now + ";";
        }
        return changed;
    }
    // Every button of the dialog that may open one, each page, clicked as
    // the user clicks it; the dialog it opens is worked by the hook. A
    // colour or font chooser is opened twice: its controls under the wheel
    // unclicked, then Select; then its controls clicked and turned, then
    // Cancel. After each, the dialog keeps what it had (the chooser's
    // colour is the button's colour the dialog stores) and so do the pens.
    void workButtons(wxDialog *dialog, const std::string &what)
    {
        const pageTabs pages(dialog);
        std::set<wxWindow *> clicked;
        for (size_t page = 0; page < pages.count(); ++page) {
            const std::string where = what + pages.name(page);
            for (int index = 0;; ++index) {
                EXPECT_TRUE(pages.choose(page)) << where << ": the click on the tab did not choose it";
                std::vector<wxWindow *> buttons;
                collectControls(dialog, buttonToTry, buttons);
                const auto next = std::find_if(buttons.begin(), buttons.end(),
                                               [&](wxWindow *b) { return !clicked.count(b) && mappedNow(b); });
                if (next == buttons.end())
                    break;
                clicked.insert(*next);
                clickOpening(dialog, *next,
                             where + " / button " + std::to_string(index) + " \"" + (*next)->GetLabel().utf8_string() +
                                 "\"");
            }
        }
    }
    void clickOpening(wxDialog *dialog, wxWindow *button, const std::string &name)
    {
        for (const bool accept : {true, false}) {
            const auto kept = keptIn(dialog);
            const auto pens = penRecords();
            openers.push_back(name);
            chooserAccepts = accept;
            chooserShown = false;
            if (runToolkitEventsUntil([&] { return laidOut(button->GetHandle()); }, 10))
                clickScreenAt(centreOf(screenRect(button->GetHandle())));
            else
                ADD_FAILURE() << name << ": not laid out";
            openers.pop_back();
            if (!chooserShown)
                return;
            const std::string answered = chooserAccepted ? ": after Select," : ": after Cancel,";
            EXPECT_EQ(keptChanges(dialog, kept), "") << name << answered << " the dialog's values changed:";
            EXPECT_TRUE(penRecords() == pens) << name << answered << " a pen changed";
            if (!chooserAccepted)
                return;
        }
    }
    wxString folder;
    std::vector<wxString> samples;
    std::set<std::string> found;
    std::vector<std::string> worked;
    std::vector<std::vector<unsigned char>> pensAtStart;
    // The command being given, and the buttons whose clicks opened the
    // dialogs met now.
    std::string commandGiven;
    std::vector<std::string> openers;
    // How the next chooser a button opens is answered (Select or Cancel);
    // whether one was shown since and how it was answered; whether one the
    // command opened was shown, so that it is given again.
    bool chooserAccepts = false;
    bool chooserShown = false;
    bool chooserAccepted = false;
    bool commandAgain = false;
    std::set<std::string> choosersWorked;
    std::set<std::string> chooserKinds;
};

class EveryDialogFound : public DialogWalk, public ::testing::WithParamInterface<situation> {};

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
            workFound(dialog, !openers.empty() ? openers.back()
                              : answering->readAsked
                                  ? command + " with " + wxFileName(answering->fileToRead).GetFullName().utf8_string()
                                  : command);
            return wxID_CANCEL;
        },
        folder);
    answering = &dialogs;
    dialogs.showChooser = [this](wxDialog *dialog) { return showChooser(dialog); };
    for (const windowCommand &c : commands) {
        for (const wxString &sample : samples) {
            setUpSituation(s);
            if (!commandEnabled(c))
                break;
            command = c.name;
            commandGiven = command;
            dialogs.fileToRead = sample;
            dialogs.readAsked = false;
            give(c);
            commandWalk::workLeftOpen([&](wxDialog *dialog) { workFound(dialog, command); });
            // A chooser the command opened was worked and cancelled: the
            // command again, the chooser answered unseen this time.
            for (int again = 0; commandAgain && again < 3; ++again) {
                commandAgain = false;
                setUpSituation(s);
                dialogs.readAsked = false;
                give(c);
                commandWalk::workLeftOpen([&](wxDialog *dialog) { workFound(dialog, command); });
            }
            EXPECT_FALSE(commandAgain) << command << ": its choosers were shown every time";
            commandAgain = false;
            if (!dialogs.readAsked)
                break;
        }
    }
    leaveNothingUnderWay();
    EXPECT_FALSE(worked.empty()) << s.id << ": no dialog with a control the wheel turns was opened";
    // The toolkit's own: a colour chooser opened by a colour button, a
    // file chooser by a command.
    EXPECT_TRUE(chooserKinds.count("wxColourDialog")) << s.id << ": no colour chooser worked";
    EXPECT_TRUE(chooserKinds.count("wxFileDialog")) << s.id << ": no file chooser worked";
    std::string list;
    for (const std::string &w : worked)
        list += (list.empty() ? "" : "; ") + w;
    RecordProperty("dialogsWorked", list);
}

// The project settings opened from the menu, every button of every page
// clicked (the device configuration's too: the laser edition has the
// simulated card chosen) and every chooser they open worked as the walk
// works it, its controls under the wheel unclicked and then Select; each
// dialog then takes OK, clicked. The colours the project keeps are the ones
// it had, and the card's stored configuration is the one the same clicks
// store with every chooser cancelled unseen.
TEST_F(DialogWalk, ChoosersSelectedAfterTheWheelLeaveTheProjectAsItWas)
{
    setUpSituation({"AnElementSelected", selected::anElement});
    projectData *project = testProject();
    const uint32_t background = project->backgroundColour;
    const uint32_t border = project->borderColour;
    const auto settingsTakenWith = [&](bool choosersShown) {
        const std::string run = choosersShown ? "choosers shown" : "choosers cancelled unseen";
        int taken = 0;
        everyDialog dialogs(
            [&](wxDialog *dialog) {
                const std::string what =
                    controlName(dialog) + " " + dialog->GetTitle().utf8_string() + " (" + run + ")";
                showWhole(dialog);
                workButtons(dialog, what);
                wxWindow *ok = dialog->FindWindow(wxID_OK);
                EXPECT_NE(ok, nullptr) << what;
                // Either dialog marks the project changed as it takes OK.
                project->projectSaved = true;
                if (ok && runToolkitEventsUntil([&] { return laidOut(ok->GetHandle()); }, 10))
                    clickScreenAt(centreOf(screenRect(ok->GetHandle())));
                EXPECT_TRUE(runToolkitEventsUntil([&] { return !project->projectSaved; }, 10))
                    << what << ": the click on OK was not taken";
                ++taken;
                return wxID_OK;
            },
            folder);
        if (choosersShown)
            dialogs.showChooser = [this](wxDialog *dialog) { return showChooser(dialog); };
        commandGiven = "Project Settings";
        runMenu(wxID_PREFERENCES);
        return taken;
    };
#if !QV_EDITION_TOOL
    EXPECT_EQ(settingsTakenWith(false), 2) << "the settings and the card's configuration";
    const std::vector<uint8_t> unseen(project->cardBlock.data, project->cardBlock.data + project->cardBlock.length);
    EXPECT_FALSE(unseen.empty()) << "the card's configuration was not stored";
    EXPECT_EQ(settingsTakenWith(true), 2);
    const std::vector<uint8_t> shown(project->cardBlock.data, project->cardBlock.data + project->cardBlock.length);
    EXPECT_TRUE(shown == unseen) << "the card's stored configuration changed";
#else
    EXPECT_EQ(settingsTakenWith(true), 1);
#endif
    EXPECT_EQ(project->backgroundColour, background);
    EXPECT_EQ(project->borderColour, border);
    EXPECT_TRUE(chooserKinds.count("wxColourDialog")) << "no colour chooser worked";
}

INSTANTIATE_TEST_SUITE_P(MenusAndTools, EveryDialogFound,
                         ::testing::Values(situation{"AnElementSelected", selected::anElement}
#if !QV_EDITION_TOOL
                                           ,
                                           situation{"ASliceSelected", selected::aSlice}
#endif
                                           ),
                         situationName);
