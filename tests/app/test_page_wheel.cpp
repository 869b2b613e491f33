// The main window's scrolled pages as a user works them with the mouse and
// the keyboard, through the X server (the same fake input the toolkit's UI
// simulator sends): the wheel over a field, a choice or a slider that has
// not the keyboard focus scrolls the page and changes nothing; a focused
// field takes it; a page scrolled sideways in a narrow window shows from its
// start when the window grows; and GTK says nothing while choices are
// opened and typed into, while the window is shrunk to its least size with
// each page in front, and while another element is chosen in the tree after
// a page was scrolled.
#include "guiEnvironment.h"
#include "wheelInput.h"
#include "windowTestSupport.h"

#include "canvas/gtkNotebookSupport.h"
#include "support/toolkitMessages.h"

#include "canvas/DrawCanvas.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "model/entityBase.h"
#include "model/entityGroup.h"
#include "model/resultCodes.h"
#include "model/vadoExternalIOLib.h"
#include "widgets/toolkitLayout.h"
#if !QV_EDITION_TOOL
#include "model/entityScannerBitmap.h"
#include "model/entitySliceGroup.h"
#endif

#include <wx/bmpcbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const auto *environment = ::testing::AddGlobalTestEnvironment(new guiEnvironment);

// The page's view start in pixels.
wxPoint viewStart(scrolledPage *page)
{
    int x = 0, y = 0, unitX = 0, unitY = 0;
    page->GetViewStart(&x, &y);
    page->GetScrollPixelsPerUnit(&unitX, &unitY);
    return wxPoint(x * unitX, y * unitY);
}

class PageWheel : public mainWindowTest {
protected:
    void SetUp() override
    {
        mainWindowTest::SetUp();
        ASSERT_TRUE(toolkitMessages::installed()) << "the toolkit's messages are not watched";
        ASSERT_NE(xDisplay(), nullptr);
    }
    // Only the selection cleared and the elements removed: the focus and
    // the pages stay as the test left them.
    void TearDown() override
    {
        if (canvasSwitcher())
            canvas()->SelectElement(nullptr, false);
        testProject()->rootGroup->removeAll(true);
        windowTest::TearDown();
    }
    // The elements whose pages want the most room: a plug-in element, the
    // groups of each kind (and in the laser edition a slice group and a
    // scanner bitmap), each with what it is called.
    std::vector<std::pair<entityBase *, std::string>> elementsWithPages()
    {
        std::vector<std::pair<entityBase *, std::string>> elements;
        entityBase *box = plugin(primaryPluginLibs, "librectangle.so")->createElement(nullptr, testProject(), false);
        elements.emplace_back(box, "rectangle");
        for (const auto &[command, what] : {std::pair{ID_MENU_GROUP, "group"},
                                            {ID_MENU_GROUP_TO_SPLIT, "split group"},
                                            {ID_MENU_GROUP_TO_MOVE, "move group"}}) {
            DrawCanvas *canvas = canvasSwitcher()->GetMainCanvas();
            canvas->SelectElement(nullptr, false);
            entityBase *ellipse =
                plugin(primaryPluginLibs, "libellipse.so")->createElement(nullptr, testProject(), false);
            canvas->SelectElement(ellipse, false);
            runMenu(command);
            elements.emplace_back(windowSelection().getChild(true), what);
        }
#if !QV_EDITION_TOOL
        entitySliceGroup *slices = addOneLayerSliceGroup();
        elements.emplace_back(slices, "slice group");
        elements.emplace_back(addScannerBitmap(), "scanner bitmap");
#endif
        windowTree()->Refresh();
        runToolkitEvents();
        return elements;
    }
    void select(entityBase *element)
    {
        DrawCanvas *canvas = canvasSwitcher()->GetMainCanvas();
        canvas->SelectElement(nullptr, false);
        canvas->SelectElement(element, false);
        canvas->UpdateElementPanel();
        runToolkitEvents();
    }
    void sizeTo(const wxSize &size)
    {
        window->SetSize(size);
        runToolkitEventsUntil([&] { return window->GetSize() == size || window->GetSize().x > size.x; }, 10);
        runToolkitEvents();
    }
    // Each page of the parameter notebook brought to the front in turn.
    void forEachPage(const std::function<void(scrolledPage *, const std::string &)> &visit)
    {
        wxNotebook *book = parameterNotebook();
        for (size_t i = 0; i < book->GetPageCount(); ++i) {
            book->SetSelection(i);
            runToolkitEvents();
            std::vector<wxWindow *> controls;
            collectControls(book->GetPage(i), wheelTurnsIt, controls);
            if (auto *page = dynamic_cast<scrolledPage *>(book->GetPage(i)))
                visit(page, book->GetPageText(i).utf8_string());
            else if (!controls.empty())
                ADD_FAILURE() << "the page \"" << book->GetPageText(i).utf8_string() << "\" does not scroll";
        }
        book->SetSelection(0);
        runToolkitEvents();
    }
};

} // namespace

// The wheel over every spin field, choice and slider of every page, none of
// them focused, in a window small enough that the pages scroll: the page
// scrolls (where it can) and the control keeps its value.
TEST_F(PageWheel, OverAControlWithoutFocusTheWheelScrollsThePageAndChangesNothing)
{
    const auto elements = elementsWithPages();
    sizeTo(wxSize(650, 380));
    int turned = 0, scrolled = 0;
    for (const auto &[element, what] : elements) {
        select(element);
        forEachPage([&](scrolledPage *page, const std::string &title) {
            std::vector<wxWindow *> controls;
            collectControls(page, wheelTurnsIt, controls);
            for (wxWindow *control : controls) {
                const std::string where = what + " / " + title + " / " + controlName(control);
                wxPoint middle;
                if (!scrolledIntoView(page, control, middle)) {
                    ADD_FAILURE() << where << ": the page does not scroll to it";
                    continue;
                }
                windowTree()->SetFocus();
                runToolkitEvents();
                pointerTo(middle);
                const std::string before = wheelValueOf(control);
                const wxPoint start = viewStart(page);
                int lastX = 0, lastY = 0;
                page->GetVirtualSize(&lastX, &lastY);
                const bool canGoDown = lastY > start.y + page->GetClientSize().y;
                const bool canScroll = canGoDown || start.y > 0;
                ASSERT_TRUE(turnWheel(canGoDown));
                ++turned;
                if (canScroll) {
                    EXPECT_TRUE(runToolkitEventsUntil([&] { return viewStart(page) != start; }, 10))
                        << where << ": the page did not scroll";
                    ++scrolled;
                }
                runToolkitEvents();
                EXPECT_EQ(wheelValueOf(control), before) << where << ": the wheel changed it";
                if (wheelValueOf(control) != before)
                    return;
            }
        });
    }
    // The pages have such controls, and most of them scroll at this size.
    EXPECT_GE(turned, 10);
    EXPECT_GE(scrolled, turned / 2);
}

// A spin field with the keyboard focus takes the wheel as GTK's field does,
// and its page stays where it is.
TEST_F(PageWheel, AFocusedFieldTakesTheWheel)
{
    const auto elements = elementsWithPages();
    sizeTo(wxSize(650, 380));
    // The move group's (or the split group's) page: its spin fields.
    select(elements[3].first);
    scrolledPage *page = nullptr;
    wxSpinCtrl *field = nullptr;
    forEachPage([&](scrolledPage *p, const std::string &) {
        std::vector<wxWindow *> spins;
        collectControls(
            p, [](wxWindow *w) { return dynamic_cast<wxSpinCtrl *>(w) != nullptr; }, spins);
        if (!field && !spins.empty()) {
            page = p;
            field = static_cast<wxSpinCtrl *>(spins.front());
        }
    });
    ASSERT_NE(field, nullptr) << "no spin field on the move group's pages";
    wxNotebook *book = parameterNotebook();
    book->SetSelection(static_cast<size_t>(book->FindPage(page)));
    runToolkitEvents();
    wxPoint middle;
    ASSERT_TRUE(scrolledIntoView(page, field, middle));
    field->SetFocus();
    runToolkitEvents();
    pointerTo(middle);
    const int before = field->GetValue();
    const bool up = before < field->GetMax();
    const wxPoint start = viewStart(page);
    ASSERT_TRUE(turnWheel(!up));
    EXPECT_TRUE(runToolkitEventsUntil([&] { return field->GetValue() != before; }, 10))
        << "the focused field did not take the wheel";
    // The wheel scrolls a page down; GTK may still be bringing the focused
    // field into view across.
    EXPECT_EQ(viewStart(page).y, start.y);
}

// Scrolled sideways in a narrow window, then the window made large again:
// the page fits and shows from its start, every control in its view.
TEST_F(PageWheel, APageThatFitsAgainShowsFromItsStart)
{
    const auto elements = elementsWithPages();
    for (const auto &[element, what] : elements) {
        if (what != "move group" && what != "split group")
            continue;
        select(element);
        forEachPage([&](scrolledPage *page, const std::string &title) {
            const std::string where = what + " / " + title;
            sizeTo(wxSize(650, 380));
            int unitX = 0, unitY = 0;
            page->GetScrollPixelsPerUnit(&unitX, &unitY);
            // As the user drags the scroll bars to their ends: GTK moves
            // them, and the page follows.
            const auto adjustmentOf = gtkQuery::call<void *(*)(void *)>("gtk_scrolled_window_get_hadjustment");
            const auto verticalOf = gtkQuery::call<void *(*)(void *)>("gtk_scrolled_window_get_vadjustment");
            const auto upper = gtkQuery::call<double (*)(void *)>("gtk_adjustment_get_upper");
            const auto setValue = gtkQuery::call<void (*)(void *, double)>("gtk_adjustment_set_value");
            ASSERT_TRUE(adjustmentOf && verticalOf && upper && setValue);
            for (void *adjustment : {adjustmentOf(page->GetHandle()), verticalOf(page->GetHandle())})
                if (adjustment)
                    setValue(adjustment, upper(adjustment));
            runToolkitEvents();
            sizeTo(wxSize(1000, 600));
            const auto fits = [&] {
                const wxSize whole = page->GetVirtualSize(), room = page->GetClientSize();
                return whole.x <= room.x;
            };
            if (!runToolkitEventsUntil(fits, 10))
                return; // still wider than the room: it may stay scrolled
            EXPECT_EQ(viewStart(page).x, 0) << where;
            // What GTK shows: the page's controls begin at its left edge.
            wxWindow *content = page->content() ? page->content() : page;
            EXPECT_TRUE(runToolkitEventsUntil(
                [&] { return content->GetScreenPosition().x <= page->GetScreenPosition().x + 1; }, 10))
                << where << ": its controls start " << content->GetScreenPosition().x - page->GetScreenPosition().x
                << " pixels from its left edge";
            std::vector<wxWindow *> controls;
            collectControls(
                page, [](wxWindow *w) { return dynamic_cast<wxControl *>(w) != nullptr; }, controls);
            const wxRect view = page->GetScreenRect();
            for (wxWindow *control : controls)
                if (control->GetScreenRect().GetRight() < view.GetLeft())
                    ADD_FAILURE() << where << ": " << controlName(control) << " lies left of the view";
        });
    }
}

// Each choice of the property panel and of the pages opened with a click,
// closed with Escape, then typed into: GTK says nothing (the test fails on
// any GTK or GLib line).
TEST_F(PageWheel, KeysInEveryChoiceLeaveGtkQuiet)
{
    const auto elements = elementsWithPages();
    sizeTo(wxSize(1000, 700));
    int typed = 0;
    for (const auto &[element, what] : elements) {
        select(element);
        forEachPage([&](scrolledPage *page, const std::string &title) {
            std::vector<wxWindow *> choices;
            collectControls(
                page,
                [](wxWindow *w) {
                    return dynamic_cast<wxChoice *>(w) || dynamic_cast<wxComboBox *>(w) ||
                           dynamic_cast<wxBitmapComboBox *>(w);
                },
                choices);
            for (wxWindow *choice : choices) {
                SCOPED_TRACE(what + " / " + title + " / " + controlName(choice));
                wxPoint middle;
                if (!scrolledIntoView(page, choice, middle))
                    continue;
                pointerTo(middle);
                simulator.MouseClick();
                runToolkitEvents();
                simulator.Char(WXK_ESCAPE);
                runToolkitEvents();
                simulator.Char('x');
                simulator.Char(WXK_SHIFT);
                runToolkitEvents();
                ++typed;
            }
        });
    }
    EXPECT_GE(typed, 5);
}

namespace {

struct toolkitBox {
    int x, y, width, height;
};

// Every room the scrolled windows among a window's descendants (the
// element tree) are given while they are watched, against the least room
// their scroll bars need: GTK complains critically of a bar laid out in
// less than its least length. Each bar's least length (as GTK measures it)
// beside the other bar's thickness, so that both bars fit however many
// show. Both the sizes their parent sets (GTK lays a window out in the one
// it has at the next tick of its frame clock, which may come before a size
// set a moment later: whether it does depends on the machine's load) and
// the rooms GTK allocates.
class scrolledRooms {
public:
    explicit scrolledRooms(wxWindow *under)
    {
        struct requisition {
            int width, height;
        };
        const auto isA = gtkQuery::call<int (*)(void *, unsigned long)>("g_type_check_instance_is_a");
        const auto scrolledType = gtkQuery::call<unsigned long (*)()>("gtk_scrolled_window_get_type");
        const auto hbarOf = gtkQuery::call<void *(*)(void *)>("gtk_scrolled_window_get_hscrollbar");
        const auto vbarOf = gtkQuery::call<void *(*)(void *)>("gtk_scrolled_window_get_vscrollbar");
        const auto measure =
            gtkQuery::call<void (*)(void *, requisition *, requisition *)>("gtk_widget_get_preferred_size");
        const auto connect = gtkQuery::call<unsigned long (*)(void *, const char *, void (*)(), void *, void *, int)>(
            "g_signal_connect_data");
        if (!isA || !scrolledType || !hbarOf || !vbarOf || !measure || !connect)
            return;
        const std::function<void(wxWindow *)> walk = [&](wxWindow *w) {
            void *widget = w->GetHandle();
            if (widget && isA(widget, scrolledType()) && hbarOf(widget) && vbarOf(widget)) {
                requisition h{}, v{};
                measure(hbarOf(widget), &h, nullptr);
                measure(vbarOf(widget), &v, nullptr);
                auto pane = std::make_unique<watched>();
                pane->owner = this;
                pane->widget = widget;
                pane->name = wxString(w->GetClassInfo()->GetClassName()).utf8_string();
                pane->least = wxSize(h.width + v.width, v.height + h.height);
                pane->window = w;
                pane->handler =
                    connect(widget, "size-allocate", reinterpret_cast<void (*)()>(&scrolledRooms::onAllocate),
                            pane.get(), nullptr, 0);
                w->Bind(wxEVT_SIZE, &scrolledRooms::sized, this);
                panes.push_back(std::move(pane));
            }
            for (wxWindow *child : w->GetChildren())
                if (!child->IsTopLevel())
                    walk(child);
        };
        walk(under);
    }
    ~scrolledRooms()
    {
        const auto disconnect = gtkQuery::call<void (*)(void *, unsigned long)>("g_signal_handler_disconnect");
        for (const auto &pane : panes) {
            if (disconnect && pane->handler)
                disconnect(pane->widget, pane->handler);
            pane->window->Unbind(wxEVT_SIZE, &scrolledRooms::sized, this);
        }
    }
    scrolledRooms(const scrolledRooms &) = delete;
    scrolledRooms &operator=(const scrolledRooms &) = delete;

    size_t watchedCount() const { return panes.size(); }
    // How many sizes were set and rooms allocated, and those too small,
    // described.
    int set = 0, allocated = 0;
    std::vector<std::string> tooSmall;

private:
    struct watched {
        scrolledRooms *owner = nullptr;
        wxWindow *window = nullptr;
        void *widget = nullptr;
        std::string name;
        wxSize least;
        unsigned long handler = 0;
    };
    void check(const watched &pane, const char *how, const wxSize &room)
    {
        if (room.x < pane.least.x || room.y < pane.least.y)
            tooSmall.push_back(pane.name + " " + how + " " + std::to_string(room.x) + "x" + std::to_string(room.y) +
                               ", its scroll bars need " + std::to_string(pane.least.x) + "x" +
                               std::to_string(pane.least.y));
    }
    void sized(wxSizeEvent &event)
    {
        event.Skip();
        for (const auto &pane : panes)
            if (pane->window == event.GetEventObject()) {
                ++set;
                check(*pane, "set to", event.GetSize());
            }
    }
    static void onAllocate(void *, toolkitBox *room, void *data)
    {
        const auto *pane = static_cast<watched *>(data);
        ++pane->owner->allocated;
        pane->owner->check(*pane, "allocated", wxSize(room->width, room->height));
    }
    std::vector<std::unique_ptr<watched>> panes;
};

} // namespace

// The window shrunk to its least size and grown again with each page of
// each element in front: at once (as a window manager's command does) and
// a few pixels at a time (as the size grip does). The element tree beside
// the canvas is never given less room than its scroll bars need, and GTK
// says nothing. A splitter keeps its sash where it was while the window
// shrinks under it, and gives the tree what is left.
TEST_F(PageWheel, ShrinkingToTheLeastSizeWithEachPageInFrontLeavesGtkQuiet)
{
    const auto elements = elementsWithPages();
    for (const auto &[element, what] : elements) {
        select(element);
        forEachPage([&](scrolledPage *, const std::string &title) {
            SCOPED_TRACE(what + " / " + title);
            sizeTo(wxSize(900, 600));
            scrolledRooms rooms(windowTree()->GetParent());
            ASSERT_EQ(rooms.watchedCount(), 1u) << "the element tree is not a scrolled window of GTK";
            sizeTo(wxSize(300, 200));
            EXPECT_GE(window->GetSize().x, MainWin::leastFrameWidth);
            sizeTo(wxSize(650, 380));
            // Finer with the split group, whose pages GTK once found too
            // small for their scroll bars at one of these sizes.
            const int steps = what == "split group" ? 12 : 6;
            for (int step = 0; step <= steps; ++step)
                sizeTo(wxSize(650 - step * 180 / steps, 380 - step * 24 / steps));
            sizeTo(wxSize(300, 200));
            // GTK lays the tree out in its last room at the next tick of
            // its frame clock.
            runToolkitEventsUntil(
                [&] {
                    const auto allocated = gtkQuery::call<void (*)(void *, toolkitBox *)>("gtk_widget_get_allocation");
                    toolkitBox room{};
                    allocated(windowTree()->GetHandle(), &room);
                    return room.width == windowTree()->GetSize().x && room.height == windowTree()->GetSize().y;
                },
                10);
            EXPECT_GT(rooms.set, 0);
            EXPECT_GT(rooms.allocated, 0);
            for (const std::string &room : rooms.tooSmall)
                ADD_FAILURE() << room;
        });
    }
    sizeTo(wxSize(900, 600));
}

// A page scrolled by the wheel in a narrow window, then another element
// clicked in the tree (its pages take the notebook): GTK says nothing.
TEST_F(PageWheel, ChoosingAnotherElementAfterScrollingAPageLeavesGtkQuiet)
{
    const auto elements = elementsWithPages();
    for (size_t n = 0; n < elements.size(); ++n) {
        const auto &[element, what] = elements[n];
        select(element);
        sizeTo(wxSize(520, 300));
        sizeTo(wxSize(650, 380));
        forEachPage([&](scrolledPage *page, const std::string &title) {
            SCOPED_TRACE(what + " / " + title);
            std::vector<wxWindow *> labels;
            collectControls(
                page, [](wxWindow *w) { return dynamic_cast<wxStaticText *>(w) != nullptr; }, labels);
            if (labels.empty())
                return;
            wxPoint middle;
            if (!scrolledIntoView(page, labels.front(), middle))
                return;
            page->Scroll(0, 0);
            runToolkitEvents();
            pointerTo(middle);
            turnWheel(true);
            turnWheel(true);
            // Straight to the tree, as a user's pointer goes, while the
            // page's scroll bar still shows.
            entityBase *next = elements[(n + 1) % elements.size()].first;
            wxRect row;
            if (next->treeItem.IsOk() && windowTree()->GetBoundingRect(next->treeItem, row, true)) {
                pointerTo(windowTree()->ClientToScreen(wxPoint(row.x + row.width / 2, row.y + row.height / 2)));
                simulator.MouseClick();
                runToolkitEvents();
            } else {
                select(next);
            }
            // Back to the element, for its next page.
            select(element);
        });
    }
}

namespace {

// A frame with a notebook of one scrolled page that holds more than it
// shows.
struct pageInFrame {
    wxFrame *frame = nullptr;
    wxNotebook *book = nullptr;
    scrolledPage *page = nullptr;
    pageInFrame()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "pages", wxDefaultPosition, wxSize(400, 300));
        book = new wxNotebook(frame, wxID_ANY);
        page = new scrolledPage(book);
        wxWindow *content = page->makeContent();
        auto *grid = new wxFlexGridSizer(2, 4, 4);
        for (int row = 0; row < 30; ++row) {
            grid->Add(new wxStaticText(content, wxID_ANY, "A row with a long label " + std::to_string(row)));
            grid->Add(new wxSpinCtrl(content, wxID_ANY, wxString(), wxDefaultPosition, wxSize(400, -1)));
        }
        content->SetSizer(grid);
        book->AddPage(page, "page");
        frame->Show();
        runToolkitEventsUntil([&] { return frame->IsShownOnScreen() && page->GetClientSize().y > 0; }, 30);
        page->Layout();
        runToolkitEvents();
    }
    ~pageInFrame()
    {
        frame->Destroy();
        flushPendingDeletes();
    }
};

} // namespace

// A scrolled page taken out of its notebook (as another element's pages
// take the notebook) and changed there, its scroll position among it, then
// put back and scrolled: GTK says nothing, and the page's overlay scroll
// bars come back with it.
TEST(ScrolledPage, APageTakenOffTheScreenScrollsQuietlyAndKeepsItsOverlayBars)
{
    ASSERT_TRUE(toolkitMessages::installed());
    pageInFrame shown;
    const auto overlay = gtkQuery::call<int (*)(void *)>("gtk_scrolled_window_get_overlay_scrolling");
    ASSERT_NE(overlay, nullptr);
    const bool overlayAtStart = overlay(shown.page->GetHandle()) != 0;
    shown.page->Scroll(5, 20);
    runToolkitEvents();
    ASSERT_GT(viewStart(shown.page).y, 0);
    shown.book->RemovePage(0);
    runToolkitEvents();
    shown.page->Scroll(0, 3);
    shown.page->SetSize(wxSize(2000, 3000));
    shown.page->Layout();
    runToolkitEvents();
    shown.book->AddPage(shown.page, "page", true);
    shown.frame->SendSizeEvent();
    runToolkitEventsUntil([&] { return shown.page->IsShownOnScreen() && shown.page->GetClientSize().y < 1000; }, 10);
    shown.page->Scroll(0, 10);
    runToolkitEvents();
    EXPECT_EQ(overlay(shown.page->GetHandle()) != 0, overlayAtStart);
}
