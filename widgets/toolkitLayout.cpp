#include "widgets/toolkitLayout.h"

#include <wx/bookctrl.h>
#include <wx/dialog.h>
#include <wx/module.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// GTK's headers are not a build dependency: its few functions needed here are
// taken from the toolkit that wxWidgets has loaded into the process (looked
// up on each call: a page changes seldom). Under another toolkit they are
// missing and nothing is done.
struct toolkitSize {
    int width, height;
};
struct toolkitRectangle {
    int x, y, width, height;
};

template <typename F> F toolkitFunction(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

// Whether the widget is of the GTK class named (or derived from it).
bool toolkitKindOf(void *widget, const char *className)
{
    using typeFromName = unsigned long (*)(const char *);
    using instanceIs = int (*)(void *, unsigned long);
    const auto typeNamed = toolkitFunction<typeFromName>("g_type_from_name");
    const auto isA = toolkitFunction<instanceIs>("g_type_check_instance_is_a");
    if (!typeNamed || !isA || !widget)
        return false;
    const unsigned long type = typeNamed(className);
    return type != 0 && isA(widget, type) != 0;
}

// The widgets that GTK lets the wheel change the value of, wherever the
// pointer is over them: spin fields, choices and combo boxes, sliders (not
// scroll bars, which are ranges too).
bool wheelChangesValue(void *widget)
{
    return toolkitKindOf(widget, "GtkSpinButton") || toolkitKindOf(widget, "GtkComboBox") ||
           toolkitKindOf(widget, "GtkScale");
}

// A wheel event at a control that would change its value (GTK hands it to
// the widget under the pointer, then up its parents), before the control's
// own handler. Without the keyboard focus, the control does not see it: it
// goes on to the page, as it does from a label, and the page scrolls. A
// control with the focus takes it as GTK has it.
int wheelAtControl(void *control, void *event, void *data)
{
    using widgetOf = void *(*)(void *);
    using ancestry = int (*)(void *, void *);
    using propagate = void (*)(void *, void *);
    const auto toplevelOf = toolkitFunction<widgetOf>("gtk_widget_get_toplevel");
    const auto focusOf = toolkitFunction<widgetOf>("gtk_window_get_focus");
    const auto isAncestor = toolkitFunction<ancestry>("gtk_widget_is_ancestor");
    const auto bubble = toolkitFunction<propagate>("gtk_propagate_event");
    auto *page = static_cast<wxWindow *>(data);
    if (!toplevelOf || !focusOf || !isAncestor || !bubble || !page || !page->m_wxwindow)
        return 0;
    void *toplevel = toplevelOf(control);
    void *focus = toplevel && toolkitKindOf(toplevel, "GtkWindow") ? focusOf(toplevel) : nullptr;
    if (focus && (focus == control || isAncestor(focus, control)))
        return 0;
    bubble(page->m_wxwindow, event);
    return 1;
}

constexpr const char *wheelWatched = "qv-wheel-watched";

// A wheel handler given to every control below a widget whose value the
// wheel changes, once: the controls are marked with the key.
struct wheelHook {
    void *handler;
    const char *key;
    void *data;
};

void hookWheelBelow(void *widget, void *hookData)
{
    using forAll = void (*)(void *, void (*)(void *, void *), void *);
    using getData = void *(*)(void *, const char *);
    using setData = void (*)(void *, const char *, void *);
    using signalConnect = unsigned long (*)(void *, const char *, void *, void *, void *, int);
    const auto children = toolkitFunction<forAll>("gtk_container_forall");
    const auto marked = toolkitFunction<getData>("g_object_get_data");
    const auto mark = toolkitFunction<setData>("g_object_set_data");
    const auto connect = toolkitFunction<signalConnect>("g_signal_connect_data");
    const auto *hook = static_cast<const wheelHook *>(hookData);
    if (!children || !marked || !mark || !connect || !widget)
        return;
    if (wheelChangesValue(widget) && !marked(widget, hook->key)) {
        connect(widget, "scroll-event", hook->handler, hook->data, nullptr, 0);
        mark(widget, hook->key, hook->data ? hook->data : widget);
    }
    if (toolkitKindOf(widget, "GtkContainer"))
        children(widget, &hookWheelBelow, hookData);
}

// Every control below the widget whose value the wheel changes gets the
// handler above, once.
void watchWheelBelow(void *widget, void *page)
{
    wheelHook hook{reinterpret_cast<void *>(&wheelAtControl), wheelWatched, page};
    hookWheelBelow(widget, &hook);
}

// GTK's scrolled window forgets its overlay scroll bars when it is taken off
// the screen (a page taken out of its notebook, as another element's pages
// come), but not the handler that shows them when the scroll position
// changes: a change then (the toolkit clamping a scrolled page to a new
// size) has GTK complain critically of the scroll bar that is gone, again
// at each step of the bar's fade. So the overlay bars are turned off before
// the window leaves the screen, and on again as it comes back, where GTK
// makes them anew.
constexpr const char *overlayTurnedOff = "qv-overlay-turned-off";

void leavingScreen(void *widget, void *)
{
    using overlayOf = int (*)(void *);
    using setOverlay = void (*)(void *, int);
    using setData = void (*)(void *, const char *, void *);
    const auto overlay = toolkitFunction<overlayOf>("gtk_scrolled_window_get_overlay_scrolling");
    const auto set = toolkitFunction<setOverlay>("gtk_scrolled_window_set_overlay_scrolling");
    const auto mark = toolkitFunction<setData>("g_object_set_data");
    if (!overlay || !set || !mark || !overlay(widget))
        return;
    set(widget, 0);
    mark(widget, overlayTurnedOff, widget);
}

void comingToScreen(void *widget, void *)
{
    using setOverlay = void (*)(void *, int);
    using getData = void *(*)(void *, const char *);
    using setData = void (*)(void *, const char *, void *);
    const auto set = toolkitFunction<setOverlay>("gtk_scrolled_window_set_overlay_scrolling");
    const auto marked = toolkitFunction<getData>("g_object_get_data");
    const auto mark = toolkitFunction<setData>("g_object_set_data");
    if (!set || !marked || !mark || !marked(widget, overlayTurnedOff))
        return;
    mark(widget, overlayTurnedOff, nullptr);
    set(widget, 1);
}

// The theme gives a scroll bar's slider a least length (some forty
// pixels), and GTK complains critically when the bar gets less room than
// that: a page of a window made as small as it goes can be lower (or
// narrower) than that. The page's bars are let shrink to what there is.
void letScrollBarsShrink(void *scrolledWindow)
{
    using barOf = void *(*)(void *);
    using newProvider = void *(*)();
    using loadData = int (*)(void *, const char *, long, void **);
    using contextOf = void *(*)(void *);
    using addProvider = void (*)(void *, void *, unsigned);
    const auto hbar = toolkitFunction<barOf>("gtk_scrolled_window_get_hscrollbar");
    const auto vbar = toolkitFunction<barOf>("gtk_scrolled_window_get_vscrollbar");
    const auto makeProvider = toolkitFunction<newProvider>("gtk_css_provider_new");
    const auto load = toolkitFunction<loadData>("gtk_css_provider_load_from_data");
    const auto context = toolkitFunction<contextOf>("gtk_widget_get_style_context");
    const auto add = toolkitFunction<addProvider>("gtk_style_context_add_provider");
    if (!hbar || !vbar || !makeProvider || !load || !context || !add ||
        !toolkitKindOf(scrolledWindow, "GtkScrolledWindow"))
        return;
    // One for every page, kept for the run.
    static void *provider = [&]() -> void * {
        void *made = makeProvider();
        if (made && !load(made,
                          "scrollbar.vertical slider { min-height: 0; }\n"
                          "scrollbar.horizontal slider { min-width: 0; }\n",
                          -1, nullptr))
            return nullptr;
        return made;
    }();
    if (!provider)
        return;
    constexpr unsigned applicationPriority = 600;
    for (void *bar : {hbar(scrolledWindow), vbar(scrolledWindow)})
        if (bar)
            add(context(bar), provider, applicationPriority);
}

} // namespace

void layOutAtOnce(wxWindow *window)
{
    using widgetTest = int (*)(void *);
    using preferredSize = void (*)(void *, void *, void *);
    using allocation = void (*)(void *, toolkitRectangle *);
    const auto mapped = toolkitFunction<widgetTest>("gtk_widget_get_mapped");
    const auto measure = toolkitFunction<preferredSize>("gtk_widget_get_preferred_size");
    const auto current = toolkitFunction<allocation>("gtk_widget_get_allocation");
    const auto allocate = toolkitFunction<allocation>("gtk_widget_size_allocate");
    if (!window || !mapped || !measure || !current || !allocate)
        return;
    void *widget = window->GetHandle();
    // A widget off the screen is not drawn before its layout.
    if (!widget || !mapped(widget))
        return;
    // GTK allocates only what it has measured; the room is the one the
    // parent gave the widget, which the next layout gives it again.
    toolkitSize least{};
    measure(widget, &least, nullptr);
    toolkitRectangle room{};
    current(widget, &room);
    allocate(widget, &room);
}

scrolledPage::scrolledPage(wxWindow *parent, const wxString &name)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL, name)
{
    // Scroll bars only where the page does not fit; a wheel step moves a
    // few rows of controls.
    SetScrollRate(10, 10);
    using signalConnect = unsigned long (*)(void *, const char *, void *, void *, void *, int);
    if (const auto connect = toolkitFunction<signalConnect>("g_signal_connect_data"))
        if (void *widget = GetHandle()) {
            letScrollBarsShrink(widget);
            // The controls a page shows get their wheel handler as the page
            // comes on the screen, or is laid out with new ones.
            connect(widget, "map", reinterpret_cast<void *>(&watchWheelBelow), static_cast<wxWindow *>(this), nullptr,
                    0);
            // Before GTK's own handlers of the two.
            connect(widget, "unrealize", reinterpret_cast<void *>(&leavingScreen), nullptr, nullptr, 0);
            connect(widget, "realize", reinterpret_cast<void *>(&comingToScreen), nullptr, nullptr, 0);
        }
}

bool scrolledPage::Layout()
{
    // Setting the scrolled area lays the page out again (the sizer places
    // the controls in it); that inner call only places them.
    if (GetSizer() && !fitting) {
        fitting = true;
        // What the content panel's controls want now, not what they
        // wanted when it was last measured.
        if (contentPanel)
            contentPanel->InvalidateBestSize();
        FitInside();
        fitting = false;
    }
    const bool laidOut = wxScrolledWindow::Layout();
    releaseSizeRequest();
    watchWheelBelow(GetHandle(), static_cast<wxWindow *>(this));
    return laidOut;
}

void scrolledPage::DoSetVirtualSize(int width, int height)
{
    // The toolkit clamps the scroll position to a smaller area by itself,
    // but leaves the controls where the old position had moved them.
    int unitX = 0, unitY = 0, startX = 0, startY = 0;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    GetViewStart(&startX, &startY);
    const wxSize room = GetClientSize();
    const auto lastStart = [](int whole, int shown, int unit) {
        return unit <= 0 || whole <= shown ? 0 : (whole - shown + unit - 1) / unit;
    };
    const int x = std::min(startX, lastStart(width, room.x, unitX));
    const int y = std::min(startY, lastStart(height, room.y, unitY));
    if (x != startX || y != startY) {
        Scroll(x, y);
        allocateChildrenAgain();
    }
    wxScrolledWindow::DoSetVirtualSize(width, height);
}

void scrolledPage::allocateChildrenAgain()
{
    using widgetTest = int (*)(void *);
    using preferredSize = void (*)(void *, void *, void *);
    using allocation = void (*)(void *, toolkitRectangle *);
    using queue = void (*)(void *);
    const auto visible = toolkitFunction<widgetTest>("gtk_widget_get_visible");
    const auto measure = toolkitFunction<preferredSize>("gtk_widget_get_preferred_size");
    const auto current = toolkitFunction<allocation>("gtk_widget_get_allocation");
    const auto allocate = toolkitFunction<allocation>("gtk_widget_size_allocate");
    const auto queueAllocate = toolkitFunction<queue>("gtk_widget_queue_allocate");
    if (!visible || !measure || !current || !allocate || !queueAllocate)
        return;
    for (wxWindow *child : GetChildren()) {
        void *widget = child->GetHandle();
        if (!widget || child->IsTopLevel() || !visible(widget))
            continue;
        // The room the scroll moved the child to, given again in full: its
        // own widgets follow it.
        toolkitSize least{};
        measure(widget, &least, nullptr);
        toolkitRectangle room{};
        current(widget, &room);
        queueAllocate(widget);
        allocate(widget, &room);
    }
}

void scrolledPage::DoSetSize(int x, int y, int width, int height, int sizeFlags)
{
    wxScrolledWindow::DoSetSize(x, y, width, height, sizeFlags);
    releaseSizeRequest();
}

void scrolledPage::DoMoveWindow(int x, int y, int width, int height)
{
    wxScrolledWindow::DoMoveWindow(x, y, width, height);
    releaseSizeRequest();
}

void scrolledPage::releaseSizeRequest()
{
    if (!dynamic_cast<wxBookCtrlBase *>(GetParent()))
        return;
    using sizeRequest = void (*)(void *, int, int);
    if (const auto request = toolkitFunction<sizeRequest>("gtk_widget_set_size_request"))
        if (void *widget = GetHandle())
            request(widget, -1, -1);
}

void scrolledPage::keepHidden(wxWindow *control, wxSizer *sizer)
{
    if (!control)
        return;
    if (sizer)
        sizer->Detach(control);
    control->Hide();
    if (!hiddenHolder)
        hiddenHolder = new wxWindow(this, wxID_ANY, wxPoint(0, 0), wxSize(0, 0));
    control->Reparent(hiddenHolder);
}

wxWindow *scrolledPage::makeContent()
{
    if (!contentPanel) {
        contentPanel = new wxWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
        auto *sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(contentPanel, 1, wxEXPAND);
        SetSizer(sizer);
    }
    return contentPanel;
}

wxSize scrollBarsLeastRoom(wxWindow *scrolled)
{
    using barOf = void *(*)(void *);
    using preferredSize = void (*)(void *, toolkitSize *, toolkitSize *);
    const auto hbarOf = toolkitFunction<barOf>("gtk_scrolled_window_get_hscrollbar");
    const auto vbarOf = toolkitFunction<barOf>("gtk_scrolled_window_get_vscrollbar");
    const auto measure = toolkitFunction<preferredSize>("gtk_widget_get_preferred_size");
    if (!scrolled || !hbarOf || !vbarOf || !measure || !scrolled->GetHandle() ||
        !toolkitKindOf(scrolled->GetHandle(), "GtkScrolledWindow"))
        return wxSize(0, 0);
    // Not the window's own least size: wxWidgets asks GTK for the size it
    // last set. Each bar's least length beside the other bar's thickness:
    // both fit whether the theme lays them over the content or beside it.
    void *widget = scrolled->GetHandle();
    toolkitSize across{}, down{};
    if (void *bar = hbarOf(widget))
        measure(bar, &across, nullptr);
    if (void *bar = vbarOf(widget))
        measure(bar, &down, nullptr);
    return wxSize(across.width + down.width, down.height + across.height);
}

int notebookTabPadding(wxWindow *notebook)
{
    using tabOf = void *(*)(void *, void *);
    using test = int (*)(void *);
    using allocation = void (*)(void *, toolkitRectangle *);
    const auto tabLabel = toolkitFunction<tabOf>("gtk_notebook_get_tab_label");
    const auto mapped = toolkitFunction<test>("gtk_widget_get_mapped");
    const auto allocated = toolkitFunction<allocation>("gtk_widget_get_allocation");
    auto *book = dynamic_cast<wxBookCtrlBase *>(notebook);
    if (!book || !tabLabel || !mapped || !allocated || !book->GetHandle())
        return 0;
    // Between one tab's text and the next one's: the first text's width
    // and the padding of both tabs.
    int padding = 0;
    toolkitRectangle previous{};
    bool havePrevious = false;
    for (size_t i = 0; i < book->GetPageCount(); ++i) {
        void *label = tabLabel(book->GetHandle(), book->GetPage(i)->GetHandle());
        if (!label || !mapped(label)) {
            havePrevious = false;
            continue;
        }
        toolkitRectangle now{};
        allocated(label, &now);
        if (havePrevious && now.x > previous.x + previous.width)
            padding = std::max(padding, now.x - previous.x - previous.width);
        previous = now;
        havePrevious = true;
    }
    return padding;
}

void widenForTitle(wxTopLevelWindow *window)
{
    if (!window)
        return;
    // The window's icon, its close, minimise and maximise buttons and
    // the gaps between them.
    constexpr int titleBarButtons = 4 * 24 + 24;
    const wxFont bold = window->GetFont().Bold();
    int textWidth = 0;
    window->GetTextExtent(window->GetTitle(), &textWidth, nullptr, nullptr, nullptr, &bold);
    const int wanted = textWidth + textWidth / 8 + titleBarButtons;
    const wxSize size = window->GetSize();
    if (size.GetWidth() >= wanted)
        return;
    window->SetMinSize(wxSize(wanted, window->GetMinSize().GetHeight()));
    window->SetSize(wxSize(wanted, size.GetHeight()));
}

namespace {

constexpr const char *commandEntries = "qv-command-entries";

// The index the wheel's notch would move a combo box to (GTK moves it one
// item up or down, none without an item chosen); -1 when it moves nowhere.
int wheelTarget(void *comboBox, void *event)
{
    using activeOf = int (*)(void *);
    using direction = int (*)(void *, int *);
    using deltas = int (*)(void *, double *, double *);
    const auto active = toolkitFunction<activeOf>("gtk_combo_box_get_active");
    const auto scrollDirection = toolkitFunction<direction>("gdk_event_get_scroll_direction");
    const auto scrollDeltas = toolkitFunction<deltas>("gdk_event_get_scroll_deltas");
    if (!active || !scrollDirection || !scrollDeltas)
        return -1;
    const int now = active(comboBox);
    if (now < 0)
        return -1;
    enum { up, down, left, right };
    int way = 0;
    double x = 0, y = 0;
    if (scrollDirection(event, &way))
        return way == up || way == left ? now - 1 : now + 1;
    if (scrollDeltas(event, &x, &y) && y != 0)
        return y < 0 ? now - 1 : now + 1;
    return -1;
}

// Whether the notch would select one of the combo box's command entries.
bool wheelReachesCommand(void *comboBox, void *event)
{
    using getData = void *(*)(void *, const char *);
    using modelOf = void *(*)(void *);
    using childCount = int (*)(void *, void *);
    const auto marked = toolkitFunction<getData>("g_object_get_data");
    const auto model = toolkitFunction<modelOf>("gtk_combo_box_get_model");
    const auto count = toolkitFunction<childCount>("gtk_tree_model_iter_n_children");
    if (!marked || !model || !count)
        return false;
    const auto commands = static_cast<int>(reinterpret_cast<intptr_t>(marked(comboBox, commandEntries)));
    void *items = model(comboBox);
    if (commands <= 0 || !items)
        return false;
    const int total = count(items, nullptr);
    const int target = wheelTarget(comboBox, event);
    return target >= total - commands && target < total;
}

// The controls of a dialog that see the wheel only once the user chose
// them: those whose value GTK's wheel changes (spin fields, choices and
// combo boxes, sliders but not scroll bars) and every text field, which a
// dialog may have turn a value by the wheel too (the font chooser's
// preview turns the size). Taking the wheel from a field that does nothing
// with it changes nothing: it goes on to the parents all the same.
bool wheelWaitsForClick(void *widget)
{
    return toolkitKindOf(widget, "GtkEntry") || toolkitKindOf(widget, "GtkComboBox") ||
           toolkitKindOf(widget, "GtkScale");
}

// The control the widget is or is part of (a choice's button, a combo
// box's entry, a spin field: the outermost); none outside one.
void *valueControlOf(void *widget)
{
    using widgetOf = void *(*)(void *);
    const auto parentOf = toolkitFunction<widgetOf>("gtk_widget_get_parent");
    if (!parentOf)
        return nullptr;
    void *control = nullptr;
    for (void *w = widget; w; w = parentOf(w))
        if (wheelWaitsForClick(w))
            control = w;
    return control;
}

// Whether the widget stands in a dialog: one of the program's (a wxDialog)
// or one the toolkit opens of its own (the colour, font and file choosers,
// which wxWidgets never makes a window of its own for). The main window and
// the toolkit's pop-ups (a choice's list) are none.
bool inDialog(void *widget)
{
    using widgetOf = void *(*)(void *);
    using hintOf = int (*)(void *);
    const auto toplevelOf = toolkitFunction<widgetOf>("gtk_widget_get_toplevel");
    const auto typeHint = toolkitFunction<hintOf>("gtk_window_get_type_hint");
    void *toplevel = toplevelOf && widget ? toplevelOf(widget) : nullptr;
    if (!toplevel || !typeHint || !toolkitKindOf(toplevel, "GtkWindow"))
        return false;
    for (const wxWindow *window : wxTopLevelWindows)
        if (window->GetHandle() == toplevel)
            return dynamic_cast<const wxDialog *>(window) != nullptr;
    constexpr int dialogHint = 1;
    return toolkitKindOf(toplevel, "GtkDialog") || typeHint(toplevel) == dialogHint;
}

// The control of a dialog the user chose last, by a click or a key in it,
// as long as it stays chosen: not once the keyboard focus moves out of it
// (whoever moves it), another place of the window is clicked, or the
// window leaves the screen (shown again, the program gives it the focus).
// Held weakly, one for each window: a control destroyed is chosen no more.
struct chosenControl {
    void *control = nullptr;
};

constexpr const char *chosenKey = "qv-wheel-chosen";

void letGo(chosenControl *chosen)
{
    using weakPointer = void (*)(void *, void **);
    const auto unwatch = toolkitFunction<weakPointer>("g_object_remove_weak_pointer");
    if (chosen->control && unwatch)
        unwatch(chosen->control, &chosen->control);
    chosen->control = nullptr;
}

void windowGone(void *chosen)
{
    letGo(static_cast<chosenControl *>(chosen));
    delete static_cast<chosenControl *>(chosen);
}

void chooseIn(void *window, void *control);

// The keyboard focus about to move in the window (before GTK moves it).
void focusMoving(void *window, void *newFocus, void *)
{
    using getData = void *(*)(void *, const char *);
    using ancestry = int (*)(void *, void *);
    const auto marked = toolkitFunction<getData>("g_object_get_data");
    const auto isAncestor = toolkitFunction<ancestry>("gtk_widget_is_ancestor");
    const auto *chosen = marked ? static_cast<const chosenControl *>(marked(window, chosenKey)) : nullptr;
    if (!chosen || !chosen->control || !isAncestor)
        return;
    if (!newFocus || (newFocus != chosen->control && !isAncestor(newFocus, chosen->control)))
        chooseIn(window, nullptr);
}

void windowLeaving(void *window, void *)
{
    chooseIn(window, nullptr);
}

// The control (none: nothing) chosen in the window from now on. The window
// tells from the first choice on when the focus moves and when it leaves
// the screen.
void chooseIn(void *window, void *control)
{
    using getData = void *(*)(void *, const char *);
    using setFullData = void (*)(void *, const char *, void *, void (*)(void *));
    using signalConnect = unsigned long (*)(void *, const char *, void *, void *, void *, int);
    using weakPointer = void (*)(void *, void **);
    const auto marked = toolkitFunction<getData>("g_object_get_data");
    const auto mark = toolkitFunction<setFullData>("g_object_set_data_full");
    const auto connect = toolkitFunction<signalConnect>("g_signal_connect_data");
    const auto watch = toolkitFunction<weakPointer>("g_object_add_weak_pointer");
    if (!marked || !mark || !connect || !watch || !window)
        return;
    auto *chosen = static_cast<chosenControl *>(marked(window, chosenKey));
    if (!chosen && control) {
        chosen = new chosenControl;
        mark(window, chosenKey, chosen, &windowGone);
        // Before GTK's own handler, which moves the focus.
        connect(window, "set-focus", reinterpret_cast<void *>(&focusMoving), nullptr, nullptr, 0);
        connect(window, "unmap", reinterpret_cast<void *>(&windowLeaving), nullptr, nullptr, 0);
    }
    if (!chosen || chosen->control == control)
        return;
    letGo(chosen);
    chosen->control = control;
    if (control)
        watch(control, &chosen->control);
}

// Whether the control is the one chosen in its window.
bool isChosen(void *control)
{
    using widgetOf = void *(*)(void *);
    using getData = void *(*)(void *, const char *);
    const auto toplevelOf = toolkitFunction<widgetOf>("gtk_widget_get_toplevel");
    const auto marked = toolkitFunction<getData>("g_object_get_data");
    void *window = toplevelOf && marked ? toplevelOf(control) : nullptr;
    const auto *chosen = window ? static_cast<const chosenControl *>(marked(window, chosenKey)) : nullptr;
    return chosen && chosen->control == control;
}

// A GLib value as GLib lays it out: a signal's instance and arguments.
struct toolkitValue {
    unsigned long type;
    union {
        long long whole;
        double real;
        void *pointer;
    } data[2];
};

// The toolkit's calls the rule makes at every event of its controls and at
// every widget after every event: looked up once, as the rule is put in
// place (none before, when no event comes to it).
struct wheelRuleCalls {
    int (*eventType)(void *) = nullptr;
    void *(*objectIn)(const toolkitValue *) = nullptr;
    void *(*boxedIn)(const toolkitValue *) = nullptr;
    void *(*toplevelOf)(void *) = nullptr;
    void *(*eventWidget)(void *) = nullptr;
    void *(*parentOf)(void *) = nullptr;
    void (*propagate)(void *, void *) = nullptr;
    void (*chainUp)(void *, ...) = nullptr;
};

wheelRuleCalls wheelRule;

// Every event that reached any widget of the program, after GTK has
// handled it there. In a dialog, a button pressed on a control (at the
// widget the press came to) chooses it, on any other place lets the chosen
// one go; a key pressed in a control chooses it. Focus that comes without
// them (the dialog shown, a tab chosen, the program's own) chooses nothing.
int eventAfterAnywhere(void *, unsigned count, const toolkitValue *values, void *)
{
    enum { buttonPress = 4, keyPress = 8 };
    const wheelRuleCalls &calls = wheelRule;
    void *event = count >= 2 ? calls.boxedIn(&values[1]) : nullptr;
    const int type = event ? calls.eventType(event) : 0;
    if (type != buttonPress && type != keyPress)
        return 1;
    void *widget = calls.objectIn(&values[0]);
    if (type == buttonPress) {
        // Once for each press, where it came, not again as it goes up.
        if (!widget || widget != calls.eventWidget(event) || !inDialog(widget))
            return 1;
        chooseIn(calls.toplevelOf(widget), valueControlOf(widget));
    } else if (void *control = valueControlOf(widget); control && inDialog(control)) {
        chooseIn(calls.toplevelOf(control), control);
    }
    return 1;
}

// Every event at a control of the kinds above, wherever the control stands,
// before its own handlers of the event's kind (which are not told of an
// event this takes): those of the toolkit's classes and those a dialog
// connects, as the font chooser's preview does. A wheel event at a control
// of a dialog (the program's and the toolkit's alike, and those yet to be
// made): unless the user chose the control (see chooseIn), the control
// does not see it and keeps its value; it goes on to the control's parents
// as from a label (a scrolled page of the dialog scrolls, nothing else
// takes it). The control the user works takes it as GTK has it, but a
// choice is never moved to a command entry. Every other event, and every
// event elsewhere (the main window, whose pages keep their own rule), goes
// on as GTK has it.
int eventAtControl(void *widget, void *event, void *)
{
    enum { scroll = 31 };
    const wheelRuleCalls &calls = wheelRule;
    if (event && calls.eventType(event) == scroll && inDialog(widget)) {
        void *control = valueControlOf(widget);
        if (!control || !isChosen(control)) {
            if (void *parent = control ? calls.parentOf(control) : nullptr)
                calls.propagate(parent, event);
            return 1;
        }
        if (widget == control && toolkitKindOf(control, "GtkComboBox") && wheelReachesCommand(control, event))
            return 1;
    }
    int handled = 0;
    calls.chainUp(widget, event, &handled);
    return handled;
}

// Puts the rule in the toolkit itself, once for the process, as the
// program starts (GTK is up then, no window is): the class handler of
// every event for every text field, choice and slider, and a watch of
// every widget after every event.
void installWheelRule()
{
    using typeOf = unsigned long (*)();
    using classRef = void *(*)(unsigned long);
    using lookup = unsigned (*)(const char *, unsigned long);
    using override = void (*)(const char *, unsigned long, void *);
    using addHook = unsigned long (*)(unsigned, unsigned, void *, void *, void *);
    const auto widgetType = toolkitFunction<typeOf>("gtk_widget_get_type");
    const auto ref = toolkitFunction<classRef>("g_type_class_ref");
    const auto signalNamed = toolkitFunction<lookup>("g_signal_lookup");
    const auto overrideHandler = toolkitFunction<override>("g_signal_override_class_handler");
    const auto hook = toolkitFunction<addHook>("g_signal_add_emission_hook");
    if (wheelRule.chainUp || !widgetType || !ref || !signalNamed || !overrideHandler || !hook)
        return;
    wheelRuleCalls calls;
    calls.eventType = toolkitFunction<decltype(calls.eventType)>("gdk_event_get_event_type");
    calls.objectIn = toolkitFunction<decltype(calls.objectIn)>("g_value_get_object");
    calls.boxedIn = toolkitFunction<decltype(calls.boxedIn)>("g_value_get_boxed");
    calls.toplevelOf = toolkitFunction<decltype(calls.toplevelOf)>("gtk_widget_get_toplevel");
    calls.eventWidget = toolkitFunction<decltype(calls.eventWidget)>("gtk_get_event_widget");
    calls.parentOf = toolkitFunction<decltype(calls.parentOf)>("gtk_widget_get_parent");
    calls.propagate = toolkitFunction<decltype(calls.propagate)>("gtk_propagate_event");
    calls.chainUp = toolkitFunction<decltype(calls.chainUp)>("g_signal_chain_from_overridden_handler");
    // The classes are kept for the run: their signals are looked up by
    // name, and the handlers stay.
    std::vector<unsigned long> kinds;
    for (const char *kind : {"gtk_entry_get_type", "gtk_combo_box_get_type", "gtk_scale_get_type"})
        if (const auto type = toolkitFunction<typeOf>(kind)) {
            kinds.push_back(type());
            ref(kinds.back());
        }
    ref(widgetType());
    const unsigned after = signalNamed("event-after", widgetType());
    if (!calls.eventType || !calls.objectIn || !calls.boxedIn || !calls.toplevelOf || !calls.eventWidget ||
        !calls.parentOf || !calls.propagate || !calls.chainUp || kinds.size() != 3 || !after)
        return;
    wheelRule = calls;
    for (unsigned long kind : kinds)
        overrideHandler("event", kind, reinterpret_cast<void *>(&eventAtControl));
    hook(after, 0, reinterpret_cast<void *>(&eventAfterAnywhere), nullptr, nullptr);
}

// The rule is in place before any window exists, for every dialog any
// program of ours opens, with no call in the dialog.
class wheelRuleInDialogs : public wxModule {
public:
    bool OnInit() override
    {
        installWheelRule();
        return true;
    }
    void OnExit() override {}

private:
    wxDECLARE_DYNAMIC_CLASS(wheelRuleInDialogs);
};

wxIMPLEMENT_DYNAMIC_CLASS(wheelRuleInDialogs, wxModule);

} // namespace

void markCommandEntries(wxWindow *choice, unsigned count)
{
    using setData = void (*)(void *, const char *, void *);
    const auto mark = toolkitFunction<setData>("g_object_set_data");
    void *widget = choice ? choice->GetHandle() : nullptr;
    if (!mark || !toolkitKindOf(widget, "GtkComboBox"))
        return;
    mark(widget, commandEntries, reinterpret_cast<void *>(static_cast<intptr_t>(count)));
}
