// The program, either edition, through what a new user opens first, with
// the toolkit's warnings collected from before start-up: every kind of
// element selected (the plug-ins' pages among them), every group page in
// each of its modes, the import dialogs, the settings dialogs, the slice
// range dialog and the devices' configuration dialogs, each shown at the
// size the window opens with. GTK must stay silent, every control it shows
// must get at least the room its text needs and lie where the user sees it
// (in its window, or in a scrolled page that scrolls to it), and the
// start-up view shows the whole working area. Run with QV_TEST_GERMAN=1
// (a second run, see the CMakeLists), the program is a German user's.
// Also projects whose images are far larger than anything the toolkit can
// draw at once, opened as a user opens them: GTK stays silent and the
// window is drawn.
#include "guiEnvironment.h"
#include "screenShown.h"
#include "windowTestSupport.h"

#include "canvas/gtkNotebookSupport.h"
#include "support/toolkitMessages.h"

#include "app/shellImport.h"
#include "canvas/DrawCanvas.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "exchange/importImage.h"
#include "model/elementOperations.h"
#include "model/entityGroup.h"
#include "model/entityImage.h"
#include "model/entityMoveGroup.h"
#include "model/entitySplitGroup.h"
#include "model/hostServices.h"
#include "model/projectData.h"
#include "model/resultCodes.h"
#include "model/vadoExternalIOLib.h"
#include "model/vadoProject.h"
#if !QV_EDITION_TOOL
#include "app/DlgProjectSettings.h"
#include "model/entityScannerBitmap.h"
#endif

#include "appTestSupport.h"

#include <gtest/gtest-spi.h>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/spinctrl.h>
#include <wx/splitter.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

const bool german = germanUserIfAsked();

const auto *environment = ::testing::AddGlobalTestEnvironment(new guiEnvironment);

// Where GTK has put a widget: its allocation in the coordinates of its
// top-level window.
struct shownRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(const shownRect &r) const
    {
        return r.x >= x && r.y >= y && r.x + r.width <= x + width && r.y + r.height <= y + height;
    }
    shownRect within(const shownRect &r) const
    {
        shownRect c;
        c.x = std::max(x, r.x);
        c.y = std::max(y, r.y);
        c.width = std::max(0, std::min(x + width, r.x + r.width) - c.x);
        c.height = std::max(0, std::min(y + height, r.y + r.height) - c.y);
        return c;
    }
    std::string text() const
    {
        return std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y);
    }
};

// The widget's rectangle and the part of its top-level window that every
// one of its ancestors leaves visible (GTK clips a child to its parent's
// allocation: a notebook's page to the notebook, a scrolled page's content
// to the page). False when GTK has not placed it in a top-level window.
bool placedRect(void *widget, shownRect &whole, shownRect &visible)
{
    struct allocation {
        int x, y, width, height;
    };
    const auto toplevel = gtkQuery::call<void *(*)(void *)>("gtk_widget_get_toplevel");
    const auto parentOf = gtkQuery::call<void *(*)(void *)>("gtk_widget_get_parent");
    const auto allocated = gtkQuery::call<void (*)(void *, allocation *)>("gtk_widget_get_allocation");
    const auto translate =
        gtkQuery::call<int (*)(void *, void *, int, int, int *, int *)>("gtk_widget_translate_coordinates");
    if (!widget || !toplevel || !parentOf || !allocated || !translate)
        return false;
    void *top = toplevel(widget);
    if (!top)
        return false;
    const auto rectOf = [&](void *w, shownRect &r) {
        allocation a{};
        allocated(w, &a);
        r.width = a.width;
        r.height = a.height;
        return translate(w, top, 0, 0, &r.x, &r.y) != 0;
    };
    if (!rectOf(widget, whole))
        return false;
    visible = whole;
    visible.width = visible.height = 1 << 20;
    visible.x = visible.y = -(1 << 19);
    for (void *a = parentOf(widget); a; a = parentOf(a)) {
        shownRect r;
        if (!rectOf(a, r))
            return false;
        visible = visible.within(r);
        if (a == top)
            break;
    }
    return true;
}

// The nearest scrolled window the control lies in, below its top-level one.
wxScrolledWindow *scrolledAround(wxWindow *control)
{
    for (wxWindow *w = control->GetParent(); w && !w->IsTopLevel(); w = w->GetParent())
        if (auto *scrolled = dynamic_cast<wxScrolledWindow *>(w))
            return scrolled;
    return nullptr;
}

// The control's position in the scrolled window's whole (unscrolled) area.
wxPoint positionInScrolled(wxWindow *control, wxScrolledWindow *scrolled)
{
    wxPoint at;
    for (wxWindow *w = control; w && w != scrolled; w = w->GetParent())
        at += w->GetPosition();
    return scrolled->CalcUnscrolledPosition(at);
}

// A control a user works with or reads: not a container.
bool isControl(wxWindow *window)
{
    return dynamic_cast<wxControl *>(window) && !dynamic_cast<wxBookCtrlBase *>(window) &&
           !dynamic_cast<wxStaticBox *>(window);
}

// A control scrolled to is shown whole, or, where it is wider or higher than
// the view (a field stretched across a page narrower than the page wants),
// it fills the view that way but for less than a scroll step. Scrolled in
// whole steps, only a control about as large as the view may stay cut by
// part of one; a smaller one (a unit at the page's edge) shows whole.
bool fillsTheView(const shownRect &whole, const shownRect &view, int step)
{
    if (view.contains(whole))
        return true;
    const shownRect shown = whole.within(view);
    const auto fits = [step](int shownSide, int wholeSide, int viewSide) {
        if (shownSide >= wholeSide)
            return true;
        return wholeSide + step > viewSide && shownSide >= std::min(wholeSide, viewSide) - step;
    };
    return fits(shown.width, whole.width, view.width) && fits(shown.height, whole.height, view.height);
}

// The shown, enabled controls below the window (on the pages GTK shows
// now) that the user cannot see whole: outside what their top-level window
// shows, and in no scrolled window that brings them into view when
// scrolled to them (which is tried).
void collectUnreachable(wxWindow *window, std::vector<std::string> &out)
{
    const auto mapped = gtkQuery::call<gtkQuery::widgetTest>("gtk_widget_get_mapped");
    for (wxWindow *child : window->GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel())
            continue;
        if (isControl(child) && child->IsEnabled() && mapped && child->GetHandle() && mapped(child->GetHandle())) {
            shownRect whole, visible;
            const std::string name = wxString(child->GetClassInfo()->GetClassName()).utf8_string() + " \"" +
                                     child->GetLabel().utf8_string() + "\"";
            bool seen = placedRect(child->GetHandle(), whole, visible) && visible.contains(whole);
            std::string how = " at " + whole.text() + ", shown " + visible.text();
            if (!seen) {
                if (wxScrolledWindow *scrolled = scrolledAround(child)) {
                    int unitX = 0, unitY = 0;
                    scrolled->GetScrollPixelsPerUnit(&unitX, &unitY);
                    const wxPoint at = positionInScrolled(child, scrolled);
                    int startX = 0, startY = 0;
                    scrolled->GetViewStart(&startX, &startY);
                    // GTK moves the children at its next layout, and takes
                    // the scrolled area's new extent at its own: scrolled
                    // to it again with each look, as a user scrolls on
                    // until the control is in view.
                    seen = runToolkitEventsUntil([&] {
                        scrolled->Scroll(unitX > 0 ? at.x / unitX : startX, unitY > 0 ? at.y / unitY : startY);
                        return placedRect(child->GetHandle(), whole, visible) &&
                               fillsTheView(whole, visible, std::max(unitX, unitY));
                    });
                    how += "; scrolled to it: at " + whole.text() + ", shown " + visible.text();
                    scrolled->Scroll(0, 0);
                    runToolkitEvents();
                }
            }
            if (!seen)
                out.push_back(name + how);
        }
        // A notebook's pages are looked at as each is chosen (visitPages).
        if (!dynamic_cast<wxBookCtrlBase *>(child))
            collectUnreachable(child, out);
    }
}

// Turns the mouse wheel one notch down over the widget, as the X server
// reports it: GTK hands the event to the window under the pointer, and on
// up its parents until one takes it. False when GTK could not be asked.
bool wheelDownOver(wxWindow *control)
{
    struct scrollEvent {
        int type;
        void *window;
        int8_t sendEvent;
        uint32_t time;
        double x, y;
        unsigned state;
        int direction;
        void *device;
        double xRoot, yRoot, deltaX, deltaY;
        unsigned isStop : 1;
    };
    struct allocation {
        int x, y, width, height;
    };
    constexpr int GDK_SCROLL = 31, GDK_SCROLL_DOWN = 1;
    const auto eventNew = gtkQuery::call<void *(*)(int)>("gdk_event_new");
    const auto eventFree = gtkQuery::call<void (*)(void *)>("gdk_event_free");
    const auto setDevice = gtkQuery::call<void (*)(void *, void *)>("gdk_event_set_device");
    const auto direction = gtkQuery::call<int (*)(const void *, int *)>("gdk_event_get_scroll_direction");
    const auto display = gtkQuery::call<void *(*)()>("gdk_display_get_default");
    const auto seat = gtkQuery::call<void *(*)(void *)>("gdk_display_get_default_seat");
    const auto pointer = gtkQuery::call<void *(*)(void *)>("gdk_seat_get_pointer");
    const auto windowOf = gtkQuery::call<void *(*)(void *)>("gtk_widget_get_window");
    const auto allocated = gtkQuery::call<void (*)(void *, allocation *)>("gtk_widget_get_allocation");
    const auto ref = gtkQuery::call<void *(*)(void *)>("g_object_ref");
    const auto dispatch = gtkQuery::call<void (*)(void *)>("gtk_main_do_event");
    if (!eventNew || !eventFree || !setDevice || !direction || !display || !seat || !pointer || !windowOf ||
        !allocated || !ref || !dispatch || !control->GetHandle())
        return false;
    void *window = windowOf(control->GetHandle());
    if (!window)
        return false;
    allocation a{};
    allocated(control->GetHandle(), &a);
    auto *event = static_cast<scrollEvent *>(eventNew(GDK_SCROLL));
    event->window = ref(window);
    event->sendEvent = 1;
    event->x = a.x + a.width / 2.0;
    event->y = a.y + a.height / 2.0;
    event->direction = GDK_SCROLL_DOWN;
    setDevice(event, pointer(seat(display())));
    int read = -1;
    const bool wellFormed = direction(event, &read) && read == GDK_SCROLL_DOWN;
    if (wellFormed)
        dispatch(event);
    eventFree(event);
    return wellFormed;
}

// A scrolled page that does not show all it holds scrolls by the mouse
// wheel turned over one of its labels.
void checkWheel(wxWindow *page, const std::string &where, std::vector<std::string> &out)
{
    auto *scrolled = dynamic_cast<wxScrolledWindow *>(page);
    if (!scrolled)
        return;
    const wxSize client = scrolled->GetClientSize(), whole = scrolled->GetVirtualSize();
    if (whole.y <= client.y)
        return;
    scrolled->Scroll(0, 0);
    runToolkitEvents();
    const auto mapped = gtkQuery::call<gtkQuery::widgetTest>("gtk_widget_get_mapped");
    // A label on the page, or on the panel that holds the page's controls;
    // on a page without labels, a check box.
    wxWindow *over = nullptr;
    const std::function<void(wxWindow *, bool)> find = [&](wxWindow *window, bool label) {
        for (wxWindow *child : window->GetChildren()) {
            if (over || !child->IsShown() || dynamic_cast<wxScrolledWindow *>(child))
                continue;
            const bool kind =
                label ? dynamic_cast<wxStaticText *>(child) != nullptr : dynamic_cast<wxCheckBox *>(child) != nullptr;
            if (kind && mapped && mapped(child->GetHandle()))
                over = child;
            else
                find(child, label);
        }
    };
    find(scrolled, true);
    if (!over)
        find(scrolled, false);
    if (!over) {
        out.push_back(where + ": no label or check box to turn the mouse wheel over");
        return;
    }
    if (!wheelDownOver(over)) {
        out.push_back(where + ": GTK cannot be handed a wheel event");
        return;
    }
    runToolkitEvents();
    int x = 0, y = 0;
    scrolled->GetViewStart(&x, &y);
    if (y <= 0)
        out.push_back(where + ": the mouse wheel does not scroll the page");
    scrolled->Scroll(0, 0);
    runToolkitEvents();
}

// The shown controls below the window whose toolkit widget got less room
// than their text asks for (a label, a choice or a spin box drawn cut off).
void collectCutOff(wxWindow *window, std::vector<std::string> &cut)
{
    for (wxWindow *child : window->GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel())
            continue;
        const bool measured = dynamic_cast<wxStaticText *>(child) || dynamic_cast<wxCheckBox *>(child) ||
                              dynamic_cast<wxRadioButton *>(child) || dynamic_cast<wxButton *>(child) ||
                              dynamic_cast<wxChoice *>(child) || dynamic_cast<wxComboBox *>(child) ||
                              dynamic_cast<wxSpinCtrl *>(child) || dynamic_cast<wxSpinCtrlDouble *>(child);
        if (measured && !(dynamic_cast<wxButton *>(child) && child->GetLabel().empty())) {
            const wxSize has = child->GetSize(), needs = child->GetBestSize();
            if (has.x < needs.x || has.y < needs.y)
                cut.push_back(wxString(child->GetClassInfo()->GetClassName()).utf8_string() + " \"" +
                              child->GetLabel().utf8_string() + "\" " + std::to_string(has.x) + "x" +
                              std::to_string(has.y) + " < " + std::to_string(needs.x) + "x" + std::to_string(needs.y));
        }
        collectCutOff(child, cut);
    }
}

// Every page of every book control below the window, chosen in turn, with
// the toolkit's events run; what is cut off on each is collected.
void visitPages(wxWindow *window, const std::string &where, std::vector<std::string> &cut)
{
    runToolkitEvents();
    if (auto *book = dynamic_cast<wxBookCtrlBase *>(window)) {
        for (size_t i = 0; i < book->GetPageCount(); ++i) {
            book->SetSelection(i);
            runToolkitEvents();
            std::vector<std::string> found;
            collectCutOff(book->GetPage(i), found);
            collectUnreachable(book->GetPage(i), found);
            checkWheel(book->GetPage(i), "the page", found);
            for (const std::string &f : found)
                cut.push_back(where + " / " + book->GetPageText(i).utf8_string() + ": " + f);
        }
        return;
    }
    for (wxWindow *child : window->GetChildren())
        if (!child->IsTopLevel())
            visitPages(child, where, cut);
}

std::vector<std::string> cutOff;

// What the program was doing when the toolkit spoke.
std::string stage;

// A modal dialog shown for real (not modally), every notebook page visited,
// then answered.
class shownDialog : public wxExpectModalBase<wxDialog> {
public:
    explicit shownDialog(int answer, std::function<void(wxDialog *)> inside = nullptr)
        : answer(answer), inside(std::move(inside))
    {}

protected:
    int OnInvoked(wxDialog *dialog) const override
    {
        dialog->Show();
        runToolkitEvents();
        std::vector<std::string> found;
        collectCutOff(dialog, found);
        // What lies outside the dialog's notebooks now; the pages' controls
        // as each page is chosen.
        collectUnreachable(dialog, found);
        visitPages(dialog, dialog->GetTitle().utf8_string(), found);
        for (const std::string &f : found)
            cutOff.push_back(dialog->GetTitle().utf8_string() + ": " + f);
        if (inside)
            inside(dialog);
        // Confirmed as the user confirms it: the dialog's own OK handling
        // takes its values.
        if (wxWindow *ok = answer == wxID_OK ? dialog->FindWindow(wxID_OK) : nullptr) {
            wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
            click.SetEventObject(ok);
            ok->ProcessWindowEvent(click);
        }
        dialog->Hide();
        return answer;
    }
    wxString GetDefaultDescription() const override { return "a dialog shown for real"; }

private:
    int answer;
    std::function<void(wxDialog *)> inside;
};

// Where the working area's corners lie on the main canvas now, and whether
// the whole area is shown there, fitted (it spans most of the view).
bool workingAreaFitted(std::string &seen)
{
    DrawCanvas *canvas = canvasSwitcher()->GetMainCanvas();
    const projectData *project = testProject();
    const double left = project->workingAreaLeft * 0.001, top = project->workingAreaTop * 0.001;
    const double right = left + project->workingAreaWidth * 0.001;
    const double bottom = top - project->workingAreaHeight * 0.001;
    const wxSize size = canvas->GetClientSize();
    const wxPoint corners[2] = {canvas->ProjectToWindow(canvas->MmToPixelX(left), canvas->MmToPixelY(top), 0),
                                canvas->ProjectToWindow(canvas->MmToPixelX(right), canvas->MmToPixelY(bottom), 0)};
    seen = "canvas " + std::to_string(size.x) + "x" + std::to_string(size.y) + ", area from (" +
           std::to_string(corners[0].x) + ", " + std::to_string(corners[0].y) + ") to (" +
           std::to_string(corners[1].x) + ", " + std::to_string(corners[1].y) + ")";
    for (const wxPoint &c : corners)
        if (c.x < 0 || c.y < 0 || c.x >= size.x || c.y >= size.y)
            return false;
    return corners[1].x - corners[0].x >= size.x / 2 || corners[1].y - corners[0].y >= size.y / 2;
}

// The element selected on the canvas as a click selects it, its pages in
// the notebook chosen one by one; what GTK does not let the user reach on
// them (a narrow notebook scrolls its pages sideways, a low one down) is
// collected.
void visitSelected(entityBase *element, const std::string &what)
{
    DrawCanvas *canvas = canvasSwitcher()->GetMainCanvas();
    canvas->SelectElement(nullptr, false);
    if (element) {
        canvas->SelectElement(element, false);
        // The page's tab can be drawn before any event runs: moving the
        // mouse over the canvas writes its position to the status bar, which
        // repaints the window there and then. (Not at start: a window just
        // shown waits for its first size from the X server.)
        repaintAtOnce(parameterNotebook());
    }
    canvas->UpdateElementPanel();
    runToolkitEvents();
    std::vector<std::string> found;
    visitPages(parameterNotebook(), what, found);
    cutOff.insert(cutOff.end(), found.begin(), found.end());
    parameterNotebook()->SetSelection(0);
    runToolkitEvents();
}

// As visitSelected, and every tab of the notebook is on the screen at once,
// none behind the notebook's arrows.
void showSelected(entityBase *element, const std::string &what)
{
    stage = "selected " + what;
    visitSelected(element, what);
    runToolkitEvents();
    const auto tabLabel = gtkQuery::call<void *(*)(void *, void *)>("gtk_notebook_get_tab_label");
    const auto mapped = gtkQuery::call<gtkQuery::widgetTest>("gtk_widget_get_mapped");
    ASSERT_TRUE(tabLabel && mapped);
    // The notebook gets its width at start once the window has its size.
    runToolkitEventsUntil([&] {
        for (size_t i = 0; i < parameterNotebook()->GetPageCount(); ++i) {
            void *tab = tabLabel(parameterNotebook()->GetHandle(), parameterNotebook()->GetPage(i)->GetHandle());
            if (!tab || !mapped(tab))
                return false;
        }
        return true;
    });
    for (size_t i = 0; i < parameterNotebook()->GetPageCount(); ++i) {
        void *tab = tabLabel(parameterNotebook()->GetHandle(), parameterNotebook()->GetPage(i)->GetHandle());
        if (!tab || !mapped(tab))
            cutOff.push_back(what + ": the tab \"" + parameterNotebook()->GetPageText(i).utf8_string() +
                             "\" is not on the screen");
    }
}

// Imports one of the sample files through the window, its dialog shown.
entityBase *importSample(const char *file)
{
    stage = std::string("import ") + file;
    const size_t before = testProject()->rootGroup->children.size();
    const wxString path = wxString(QV_SOURCE_DIR) + "/samples/" + file;
    wxTEST_DIALOG(importFile(testWindow(), file, path, testProject(), testWindow()->Document().imageImportSettings()),
                  shownDialog(wxID_OK));
    runToolkitEvents();
    EXPECT_GT(testProject()->rootGroup->children.size(), before) << file;
    return testProject()->rootGroup->children.empty() ? nullptr : testProject()->rootGroup->children.back();
}

} // namespace

// Every warning and critical the toolkit logs fails the test (the window
// tests' main sees to it, from before start-up on); here each names the
// stage it came in.
class ToolkitQuiet : public guiTest {
protected:
    void SetUp() override
    {
        guiTest::SetUp();
        ASSERT_TRUE(toolkitMessages::installed()) << "the toolkit's messages are not watched";
        stage.clear();
        toolkitMessages::describeWith([] { return stage; });
    }
    void TearDown() override
    {
        toolkitMessages::describeWith(nullptr);
        guiTest::TearDown();
    }
};

TEST_F(ToolkitQuiet, StartUpElementsPagesAndDialogsAtTheDefaultSize)
{
    cutOff.clear();
    stage = "start-up";
    // The shared environment pins LC_ALL to "C"; a German run is a German
    // user's.
    if (german)
        unsetenv("LC_ALL");
#if QV_EDITION_TOOL
    EXPECT_TRUE(runStartUp(wxString(), windowTestHost()));
#else
    wxTEST_DIALOG(EXPECT_TRUE(runStartUp(wxString(), windowTestHost())), wxExpectModal<wxMessageDialog>(wxID_OK));
#endif
    ASSERT_NE(testWindow(), nullptr);
    runToolkitEvents();
    if (german) {
        EXPECT_EQ(testWindow()->GetMenuBar()->GetMenuLabelText(0), "Projekt") << "the program is not German";
    }

    // The start-up view shows the whole working area, once the window has
    // its size from the window manager and the notebook its start width
    // (in whichever order they come).
    {
        stage = "start-up view";
        std::string seen;
        const auto wholeAreaShown = [&] { return workingAreaFitted(seen); };
        // Settled: the notebook's tabs are on the screen (showSelected
        // waits for the same) and the window's size stays.
        EXPECT_TRUE(runToolkitEventsUntil(wholeAreaShown, 20)) << seen;
    }
    // The notebook's own pages at start (element, geometry, layers).
    showSelected(nullptr, "start");

    // Plug-in elements: a rectangle with a hatch, a path order and a serial
    // number.
    vadoExternalIOLib *rectangle = plugin(primaryPluginLibs, "librectangle.so");
    ASSERT_NE(rectangle, nullptr);
    entityBase *box = rectangle->createElement(nullptr, testProject(), false);
    ASSERT_NE(box, nullptr);
    showSelected(box, "rectangle");
    for (const auto &[list, file] : {std::pair{additionalPluginLibs, "libhatch.so"},
                                     {postprocPluginLibs, "libpathorder.so"},
                                     {inputPluginLibs, "libserial.so"}}) {
        vadoExternalIOLib *library = plugin(list, file);
        ASSERT_NE(library, nullptr) << file;
        entityBase *made = library->createElement(box, testProject(), false);
        ASSERT_NE(made, nullptr) << file;
        showSelected(made, file);
    }
    entityBase *ellipse = plugin(primaryPluginLibs, "libellipse.so")->createElement(nullptr, testProject(), false);
    showSelected(ellipse, "ellipse");

    // Imported elements of every format, each import dialog shown.
    std::vector<const char *> samples = {"plate.dxf", "star.plt", "square.csv", "cloud.xyz", "shapes.svg"};
#if !QV_EDITION_TOOL
    samples.insert(samples.end(), {"pyramid.stl", "box.rwx"});
#endif
    for (const char *file : samples)
        showSelected(importSample(file), file);
    rasterImportSettings &raster = testWindow()->Document().imageImportSettings();
    for (uint32_t mode : {
             IMAGE_MODE_LIGHT_TABLE, IMAGE_MODE_DITHER, IMAGE_MODE_VECTORISE
#if !QV_EDITION_TOOL
                 ,
                 IMAGE_MODE_SCANNER_BITMAP
#endif
         }) {
        raster.flags = (raster.flags & ~IMAGE_MODE_MASK) | mode;
        SCOPED_TRACE(mode);
        showSelected(importSample("logo.png"), "logo.png");
    }

    // The groups made from a selection, through the Edit menu; the split
    // and move groups in each of their modes, which enable other rows.
    for (int command : {ID_MENU_GROUP, ID_MENU_GROUP_TO_SPLIT, ID_MENU_GROUP_TO_MOVE}) {
        DrawCanvas *canvas = canvasSwitcher()->GetMainCanvas();
        canvas->SelectElement(nullptr, false);
        ellipse = plugin(primaryPluginLibs, "libellipse.so")->createElement(nullptr, testProject(), false);
        canvas->SelectElement(ellipse, false);
        stage = "grouping " + std::to_string(command);
        runMenu(command);
        ASSERT_EQ(windowSelection().getChildCount(), 1) << command;
        ellipse = windowSelection().getChild(true);
        stage = "grouped " + std::to_string(command);
        showSelected(ellipse, "group " + std::to_string(command));
        for (const auto &[mode, name] : {std::pair{uint32_t(MOVE_MODE_X), "X"},
                                         {uint32_t(MOVE_MODE_Y), "Y"},
                                         {uint32_t(MOVE_MODE_GRID), "X and Y"},
                                         {uint32_t(MOVE_MODE_RADIAL), "radial"}}) {
            if (ellipse->type == ENTITY_TYPE_SPLIT_GROUP)
                static_cast<entitySplitGroup *>(ellipse)->params.mode = mode;
            else if (ellipse->type == ENTITY_TYPE_MOVE_GROUP)
                static_cast<entityMoveGroup *>(ellipse)->params.mode = mode;
            else
                break;
            stage = "group " + std::to_string(command) + " mode " + name;
            showSelected(ellipse, stage);
        }
    }

    // The settings dialogs.
    stage = "project settings";
#if QV_EDITION_TOOL
    wxTEST_DIALOG(runMenu(wxID_PREFERENCES), shownDialog(wxID_CANCEL));
#else
    // With the simulated card and motion controller chosen on the hardware
    // page, as the README's first steps have it, each one's configuration
    // dialog opened by its "Configure" button, every page of it shown.
    const auto chooseAndConfigure = [](wxChoice *choice, wxButton *configure, const char *device) {
        const int at = choice->FindString(host().translate(device));
        ASSERT_NE(at, wxNOT_FOUND) << device;
        choice->SetSelection(at);
        wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
        chosen.SetEventObject(choice);
        chosen.SetInt(at);
        choice->ProcessWindowEvent(chosen);
        runToolkitEvents();
        ASSERT_TRUE(configure->IsEnabled()) << device;
        wxCommandEvent click(wxEVT_BUTTON, configure->GetId());
        click.SetEventObject(configure);
        configure->ProcessWindowEvent(click);
        runToolkitEvents();
    };
    wxTEST_DIALOG(runMenu(wxID_PREFERENCES),
                  shownDialog(wxID_CANCEL,
                              [&](wxDialog *dialog) {
                                  auto *settings = dynamic_cast<DlgProjectSettings *>(dialog);
                                  ASSERT_NE(settings, nullptr);
                                  stage = "card configuration";
                                  chooseAndConfigure(settings->cardChoice, settings->cardConfigure,
                                                     "Simulated scanner card");
                                  stage = "motion controller configuration";
                                  chooseAndConfigure(settings->motionChoice[0], settings->motionConfigure[0],
                                                     "Simulated motion controller");
                              }),
                  shownDialog(wxID_CANCEL), shownDialog(wxID_CANCEL));
#endif
    // The range of slices an element is added to.
    stage = "slice range";
    {
        int start = 1, end = 12;
        wxTEST_DIALOG(host().askSliceRange(host().translate("Add element to slices"), &start, &end, 1, 12),
                      shownDialog(wxID_CANCEL));
    }
    stage = "pen settings";
    runMenu(ID_MENU_PEN_SETTINGS);
    ASSERT_NE(windowPenDialog(), nullptr);
    {
        std::vector<std::string> found;
        collectCutOff(windowPenDialog(), found);
        visitPages(windowPenDialog(), "pen settings", found);
        cutOff.insert(cutOff.end(), found.begin(), found.end());
    }
    testWindow()->ClosePenSettingsDialog();
    runToolkitEvents();

    for (const std::string &control : cutOff)
        ADD_FAILURE() << "cut off: " << control;
    canvasSwitcher()->GetMainCanvas()->SelectElement(nullptr, false);
    testProject()->rootGroup->removeAll(true);
    if (german)
        setenv("LC_ALL", "C", 1);
}

namespace {

// Whether the picture is drawn: not all of one colour (the black of a
// window the toolkit failed to draw, or an empty background).
bool drawn(const wxImage &image)
{
    if (!image.IsOk())
        return false;
    const unsigned char *p = image.GetData();
    const size_t n = size_t(image.GetWidth()) * image.GetHeight();
    for (size_t i = 1; i < n; ++i)
        if (p[3 * i] != p[0] || p[3 * i + 1] != p[1] || p[3 * i + 2] != p[2])
            return true;
    return false;
}

// A project with one image element, a picture of 40 x 30 red pixels whose
// corners stretch it to the size in millimetres, its top-left corner 10 mm
// inside the working area's (of the side given, unless 0), written as the
// program writes it.
void writeImageProject(const wxString &path, bool scannerBitmap, double widthMm, double heightMm, double workingAreaMm)
{
    projectData project;
#if !QV_EDITION_TOOL
    defaultsWithoutDevices(&project);
#else
    setProjectDefaults(&project);
#endif
    if (workingAreaMm > 0) {
        project.workingAreaLeft = static_cast<int32_t>(-workingAreaMm * 500);
        project.workingAreaTop = static_cast<int32_t>(workingAreaMm * 500);
        project.workingAreaWidth = project.workingAreaHeight = static_cast<int32_t>(workingAreaMm * 1000);
    }
    entityImage *image = nullptr;
#if !QV_EDITION_TOOL
    if (scannerBitmap) {
        auto *bitmap = new entityScannerBitmap(&project, project.rootGroup);
        // Made here only to be written: the warning of a bitmap too large
        // belongs to the Open below.
        bitmap->tellSizeRefusal = false;
        image = bitmap;
    }
#endif
    if (!image)
        image = new entityImage(&project, project.rootGroup);
    auto *picture = new wxImage(40, 30);
    picture->SetRGB(wxRect(0, 0, 40, 30), 255, 0, 0);
    ASSERT_EQ(image->setImage(picture), RESULT_OK);
    image->descriptor = new entityDescriptor(1);
    image->pen = project.pens.empty() ? nullptr : project.pens[0];
    const double left = project.workingAreaLeft * 0.001 + 10, top = project.workingAreaTop * 0.001 - 10;
    // The size is the corners' (the file's matrix entries stay within a few
    // thousand).
    image->points[1].x = widthMm;
    image->points[1].y = -heightMm;
    vado_matrix_translate(image->matrix, left, top, 0);
    image->updateGeometry(true);
    project.rootGroup->addChild(image, nullptr, false, false);
    // Saved from a window of a common size (Open takes the window's size
    // from the file).
    project.windowX = 0;
    project.windowY = 0;
    project.windowWidth = 1200;
    project.windowHeight = 900;
    ASSERT_EQ(vadoProject().save(path, &project, false), RESULT_OK);
    project.rootGroup->removeAll(true);
}

} // namespace

// An image far larger than the toolkit can take as one bitmap, opened
// through Project > Open: the canvas shows its visible part, the element
// tree and the parameter notebook are drawn, and GTK says nothing. Also an
// image drawn at a zoom that makes it that large.
TEST_F(ToolkitQuiet, HugeImagesOpenAndTheWindowIsDrawn)
{
    struct imageCase {
        const char *what;
        bool scannerBitmap;
        double widthMm, heightMm;
        double workingAreaMm; // its side; 0: the built-in one
        double zoom; // 0: as the window opens (the working area fitted in)
        bool pictureShown; // false: too large to prepare for marking, so
                           // only its frame is drawn, over the white background
    };
    const std::vector<imageCase> cases = {
        {"a light-table image 200,000 mm wide", false, 200000, 50, 0, 0, true},
        {"a light-table image 200,000 mm wide in a large working area", false, 200000, 20, 600, 0, true},
        {"a light-table strip 200,000 mm wide", false, 200000, 0.5, 0, 0, true},
        {"a strip zoomed in far", false, 40, 0.05, 0, 1000, true},
#if !QV_EDITION_TOOL
        {"a scanner bitmap 200,000 mm wide", true, 200000, 50, 0, 0, false},
        {"a scanner bitmap strip zoomed in far", true, 100, 0.15, 0, 400, true},
#endif
    };
    scratchDir folder("huge-images");
    for (const imageCase &c : cases) {
        SCOPED_TRACE(c.what);
        stage = c.what;
        const wxString path = folder.wx(std::string("huge") + projectDocument::projectExtension());
        writeImageProject(path, c.scannerBitmap, c.widthMm, c.heightMm, c.workingAreaMm);
        if (HasFatalFailure())
            return;
        testProject()->projectSaved = true;
#if !QV_EDITION_TOOL
        defaultsWithoutDevices(testProject());
#endif
        MainWin *window = openMainWindow();
        runToolkitEventsUntil([&] { return window->IsShownOnScreen() && window->GetClientSize().x > 0; }, 30);
        if (c.scannerBitmap && !c.pictureShown) {
            // A bitmap too large to prepare says why, once, as it is opened.
            wxTEST_DIALOG(runMenu(wxID_OPEN), wxExpectModal<wxFileDialog>(path),
                          wxExpectModal<wxMessageDialog>(wxID_OK));
        } else {
            wxTEST_DIALOG(runMenu(wxID_OPEN), wxExpectModal<wxFileDialog>(path));
        }
        ASSERT_EQ(testProject()->rootGroup->getChildCount(), 1);
        entityBase *image = testProject()->rootGroup->children.front();
        EXPECT_NEAR(image->transformedPoints[1].x - image->transformedPoints[0].x, c.widthMm, 1e-3);
        DrawCanvas *canvas = canvasSwitcher()->GetMainCanvas();
        if (c.zoom > 0) {
            // The image's top-left corner at (100, 100) of the canvas.
            canvasViewState view = canvas->GetViewState();
            view.zoom = c.zoom;
            view.offsetX = static_cast<int>(100 - image->transformedPoints[0].x * c.zoom);
            view.offsetY = static_cast<int>(canvas->ParentHeight() - 100 - image->transformedPoints[0].y * c.zoom);
            // After the first drawing's fit of the working area, which
            // would otherwise take the place of this zoom; and as the
            // user's zoom: the window's later sizes no longer fit the
            // working area in.
            runToolkitEventsUntil([&] { return !canvas->Document()->firstFit().initialFitPending; }, 30);
            canvas->UserMovesView();
            canvas->SetViewState(view);
            canvas->Refresh();
        }
        // The element chosen in the tree, as a user looks at it.
        canvas->SelectElement(image, true);
        canvas->UpdateElementPanel();
        runToolkitEvents();
        EXPECT_EQ(windowTree()->GetCount(), 1u);
        EXPECT_TRUE(notebookShowsPage(parameterNotebook(), parameterNotebook()->GetCurrentPage()));

        // Where the image is, the canvas shows its red; the tree and the
        // notebook are drawn.
        // Where the picture lies on the canvas now: the view may still
        // follow the window's last size (the first fit holds until the
        // user zooms or pans), so it is taken anew with each look.
        const geometryPoint &p0 = image->transformedPoints[0], &p1 = image->transformedPoints[1];
        wxRect onCanvas;
        wxPoint inside;
        // The red rows of the column through the middle: the picture's
        // height on the screen.
        int redRows = 0;
        auto canvasDrawn = [&] {
            onCanvas = wxRect(canvas->ProjectToWindow(canvas->MmToPixelX(p0.x), canvas->MmToPixelY(p0.y), 0),
                              canvas->ProjectToWindow(canvas->MmToPixelX(p1.x) - 1, canvas->MmToPixelY(p1.y) + 1, 0))
                           .Intersect(wxRect(canvas->GetClientSize()));
            if (onCanvas.IsEmpty())
                return false;
            inside = wxPoint(onCanvas.x + onCanvas.width / 2, onCanvas.y + onCanvas.height / 2);
            // Drawn now in the view just measured, then read from the
            // screen.
            canvas->Refresh();
            canvas->Update();
            const wxImage screen = shownOnScreen(canvas);
            if (!drawn(screen))
                return false;
            auto red = [&](int y) {
                return screen.GetRed(inside.x, y) == 255 && screen.GetGreen(inside.x, y) == 0 &&
                       screen.GetBlue(inside.x, y) == 0;
            };
            redRows = 0;
            for (int y = 0; y < screen.GetHeight(); ++y)
                redRows += red(y) ? 1 : 0;
            // Its own height, not stretched (the picture covers whole
            // pixels of its own, which can be less than its corners).
            // (Where a picture shrunk to a few pixels of height lies within
            // its corners depends on how its pixels are rounded: the rows
            // are counted, not where they start.)
            if (c.pictureShown)
                return redRows <= onCanvas.height + 2 && redRows >= std::max(1, onCanvas.height / 2);
            // Not the black a failed drawing leaves (the background is
            // white).
            return screen.GetRed(inside.x, inside.y) + screen.GetGreen(inside.x, inside.y) +
                       screen.GetBlue(inside.x, inside.y) >
                   0;
        };
        // Generous bounds: they only guard against a hang.
        EXPECT_TRUE(runToolkitEventsUntil(canvasDrawn, 30))
            << "the canvas does not show what is at " << inside.x << "," << inside.y << ": " << redRows
            << " red rows where the picture is " << onCanvas.height << " high";
        EXPECT_TRUE(runToolkitEventsUntil([&] { return drawn(shownOnScreen(windowTree())); }, 30))
            << "the element tree is not drawn";
        EXPECT_TRUE(runToolkitEventsUntil([&] { return drawn(shownOnScreen(parameterNotebook())); }, 30))
            << "the parameter notebook is not drawn";
        canvas->SelectElement(nullptr, false);
        testProject()->rootGroup->removeAll(true);
        window->Destroy();
        flushPendingDeletes();
    }
}

namespace {

// Complaints provoked the way a program provokes them: a GTK, GDK and
// GObject call given no object, and a warning logged in GTK's domain.
void gtkCritical()
{
    gtkQuery::call<void *(*)(void *)>("gtk_widget_get_parent")(nullptr);
}
void gdkCritical()
{
    gtkQuery::call<int (*)(void *)>("gdk_window_get_width")(nullptr);
}
void objectCritical()
{
    gtkQuery::call<void *(*)(void *)>("g_object_ref")(nullptr);
}
void gtkWarning()
{
    gtkQuery::call<void (*)(const char *, int, const char *, ...)>("g_log")("Gtk", gtkQuery::LOG_WARNING, "%s",
                                                                            "a warning the test logs");
}

// The width GTK gives the widget on the screen (0 when it is not placed).
int shownWidth(wxWindow *window)
{
    shownRect whole, visible;
    if (!placedRect(window->GetHandle(), whole, visible))
        return 0;
    return visible.width;
}

} // namespace

// The watch the window tests run under: a complaint fails the test it comes
// in, with the toolkit's line; one held on purpose fails nothing.
TEST(ToolkitMessages, EveryWarningOrCriticalFailsTheTestItCameIn)
{
    ASSERT_TRUE(toolkitMessages::installed());
    EXPECT_NONFATAL_FAILURE(gtkCritical(), "Gtk-CRITICAL: gtk_widget_get_parent: assertion");
    EXPECT_NONFATAL_FAILURE(gdkCritical(), "Gdk-CRITICAL: gdk_window_get_width: assertion");
    EXPECT_NONFATAL_FAILURE(objectCritical(), "GLib-GObject-CRITICAL: g_object_ref: assertion");
    EXPECT_NONFATAL_FAILURE(gtkWarning(), "Gtk-WARNING: a warning the test logs");

    heldToolkitMessages held;
    gtkCritical();
    gtkWarning();
    ASSERT_EQ(held.messages.size(), 2u);
    EXPECT_NE(held.messages[0].find("Gtk-CRITICAL: gtk_widget_get_parent"), std::string::npos) << held.messages[0];
    EXPECT_EQ(held.messages[1], "Gtk-WARNING: a warning the test logs");
}

// Narrow and low windows, as a window manager gives them, a project's stored
// size among them: the canvas keeps a usable share of the width and shows
// the working area, the notebook and the tree give way, every control of
// every page stays reachable (the pages scroll), and GTK says nothing, down
// to the least size the frame allows.
TEST_F(ToolkitQuiet, TheCanvasKeepsItsShareInNarrowWindows)
{
    cutOff.clear();
    const auto tables = germanTablesIf(german);
#if !QV_EDITION_TOOL
    defaultsWithoutDevices(testProject());
#endif
    MainWin *window = openMainWindow();
    runToolkitEventsUntil([&] { return window->IsShownOnScreen() && window->GetClientSize().x > 0; }, 30);
    // A plug-in element, a split group and a move group: the pages that
    // want the most room.
    stage = "elements";
    entityBase *box = plugin(primaryPluginLibs, "librectangle.so")->createElement(nullptr, testProject(), false);
    ASSERT_NE(box, nullptr);
    std::vector<std::pair<entityBase *, std::string>> elements = {{nullptr, "nothing selected"}, {box, "rectangle"}};
    for (const auto &[command, what] :
         {std::pair{ID_MENU_GROUP_TO_SPLIT, "split group"}, {ID_MENU_GROUP_TO_MOVE, "move group"}}) {
        DrawCanvas *canvas = canvasSwitcher()->GetMainCanvas();
        canvas->SelectElement(nullptr, false);
        entityBase *ellipse = plugin(primaryPluginLibs, "libellipse.so")->createElement(nullptr, testProject(), false);
        canvas->SelectElement(ellipse, false);
        runMenu(command);
        ASSERT_EQ(windowSelection().getChildCount(), 1) << what;
        elements.emplace_back(windowSelection().getChild(true), what);
    }

    struct frameSize {
        int width, height;
        bool stored; // taken from the project, as Open takes it
    };
    for (const frameSize size : {frameSize{656, 600, true}, {700, 450, false}, {1000, 600, false}}) {
        stage = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(stage);
        if (size.stored) {
            testProject()->windowX = 0;
            testProject()->windowY = 0;
            testProject()->windowWidth = size.width;
            testProject()->windowHeight = size.height;
            window->ApplyWindowGeometry();
        } else {
            window->SetSize(size.width, size.height);
        }
        wxSplitterWindow *panes = window->MainSplitter();
        std::string seen;
        // Settled: the size reached the splitters (a window manager may
        // take a little from it for its frame) and the canvas shows the
        // working area fitted in.
        const auto settled = [&] {
            const int frame = window->GetSize().x;
            // At least a third of the frame's width, give or take the
            // frame's borders.
            const int canvasWidth = shownWidth(canvasSwitcher());
            return frame <= size.width && frame >= size.width - 40 && panes->GetClientSize().x >= frame - 40 &&
                   canvasWidth * 3 >= frame - 12 && workingAreaFitted(seen);
        };
        EXPECT_TRUE(runToolkitEventsUntil(settled, 20))
            << "frame " << window->GetSize().x << "x" << window->GetSize().y << ", splitters "
            << panes->GetClientSize().x << ", notebook " << shownWidth(parameterNotebook()) << ", canvas on screen "
            << shownWidth(canvasSwitcher()) << ", tree " << shownWidth(windowTree()) << "; " << seen;
        // The notebook and the tree give way, but stay usable.
        EXPECT_GE(shownWidth(parameterNotebook()), 150);
        EXPECT_GE(shownWidth(windowTree()), 60);
        for (const auto &[element, what] : elements)
            visitSelected(element, stage + " " + what);
    }

    // Made smaller step by step, as the size grip does, down to what the
    // frame allows: GTK stays silent.
    for (const wxSize size : {wxSize(650, 380), wxSize(520, 300), wxSize(300, 200), wxSize(900, 600)}) {
        stage = "resized to " + std::to_string(size.x) + "x" + std::to_string(size.y);
        window->SetSize(size);
        runToolkitEventsUntil([&] { return window->GetSize() == size || window->GetSize().x > size.x; }, 10);
        visitSelected(elements[1].first, stage);
        EXPECT_GE(window->GetSize().x, MainWin::leastFrameWidth) << stage;
        EXPECT_GE(window->GetSize().y, MainWin::leastFrameHeight) << stage;
    }

    for (const std::string &control : cutOff)
        ADD_FAILURE() << "not reachable: " << control;
    canvasSwitcher()->GetMainCanvas()->SelectElement(nullptr, false);
    testProject()->rootGroup->removeAll(true);
}
