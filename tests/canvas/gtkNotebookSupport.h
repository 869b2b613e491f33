#pragma once

// What the toolkit's own notebook shows, asked of GTK rather than of the
// wxWidgets objects: whether a page has a tab a user sees and is drawn when
// its tab is chosen (GTK gives a hidden child no tab while wxWidgets still
// lists it as a page). Also the toolkit's warnings, collected while a test
// runs.
//
// The GTK and GLib calls are looked up in the running process, which the
// toolkit loaded them into: the tests need no GTK headers.

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/window.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace gtkQuery {

template <typename F> F call(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

using widgetTest = int (*)(void *);
using logHandler = void (*)(const char *, int, const char *, void *);

constexpr int LOG_CRITICAL = 1 << 3;
constexpr int LOG_WARNING = 1 << 4;

} // namespace gtkQuery

inline void runToolkitEvents()
{
    const auto pending = gtkQuery::call<int (*)()>("gtk_events_pending");
    const auto iterate = gtkQuery::call<int (*)(int)>("gtk_main_iteration_do");
    // The X server answers a window's resize asynchronously: without a round
    // trip first, "nothing pending" may only mean its answer is on the way,
    // and a test would look at the window before it has its size.
    const auto display = gtkQuery::call<void *(*)()>("gdk_display_get_default");
    const auto sync = gtkQuery::call<void (*)(void *)>("gdk_display_sync");
    for (int i = 0; i < 5; ++i) {
        if (display && sync && display())
            sync(display());
        while (pending && iterate && pending())
            iterate(0);
        wxTheApp->ProcessIdle();
    }
}

// Runs the toolkit's events until the condition holds or the seconds have
// passed; returns whether it holds. GTK lays a resized window out at the
// next tick of its frame clock, a timer that "nothing pending" does not
// wait for: what depends on a new size is looked at once it is there, and
// a window that never gets there still fails. What is awaited comes from
// outside (the X server, the window manager, the frame clock): between two
// rounds the test pauses for a moment instead of asking again at once,
// which would keep a core and the X server busy for nothing, taken from
// the tests that run beside it.
inline bool runToolkitEventsUntil(const std::function<bool()> &condition, double seconds = 60)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        runToolkitEvents();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The page is in GTK's notebook, its tab is shown and mapped, and choosing
// the tab maps the page.
inline ::testing::AssertionResult notebookShowsPage(wxBookCtrlBase *notebook, wxWindow *page)
{
    using namespace gtkQuery;
    if (!notebook || !page)
        return ::testing::AssertionFailure() << "no notebook or no page";
    const auto pageNum = call<int (*)(void *, void *)>("gtk_notebook_page_num");
    const auto tabLabel = call<void *(*)(void *, void *)>("gtk_notebook_get_tab_label");
    const auto setCurrent = call<void (*)(void *, int)>("gtk_notebook_set_current_page");
    const auto current = call<int (*)(void *)>("gtk_notebook_get_current_page");
    const auto visible = call<widgetTest>("gtk_widget_get_visible");
    const auto mapped = call<widgetTest>("gtk_widget_get_mapped");
    if (!pageNum || !tabLabel || !setCurrent || !current || !visible || !mapped)
        return ::testing::AssertionFailure() << "GTK is not loaded";
    void *book = notebook->GetHandle();
    void *child = page->GetHandle();
    const int index = pageNum(book, child);
    if (index < 0)
        return ::testing::AssertionFailure() << "not a page of the GTK notebook";
    setCurrent(book, index);
    runToolkitEvents();
    void *tab = tabLabel(book, child);
    if (!tab || !visible(tab) || !mapped(tab))
        return ::testing::AssertionFailure() << "page " << index << " has no tab on screen";
    if (current(book) != index)
        return ::testing::AssertionFailure() << "its tab cannot be chosen";
    if (!visible(child) || !mapped(child))
        return ::testing::AssertionFailure() << "the page is not drawn when its tab is chosen";
    return ::testing::AssertionSuccess();
}

// Every control on the page that wxWidgets counts as enabled is one GTK
// lets the user use: sensitive as GTK itself shows it (a widget can be
// left insensitive in GTK while wxWidgets believes it enabled).
inline ::testing::AssertionResult controlsAnswer(wxWindow *page)
{
    const auto sensitive = gtkQuery::call<gtkQuery::widgetTest>("gtk_widget_is_sensitive");
    if (!page || !sensitive)
        return ::testing::AssertionFailure() << "no page, or GTK is not loaded";
    std::vector<std::string> dead;
    int enabled = 0;
    const std::function<void(wxWindow *)> check = [&](wxWindow *window) {
        if (window->IsEnabled()) {
            ++enabled;
            if (window->GetHandle() && !sensitive(window->GetHandle()))
                dead.push_back(wxString(window->GetClassInfo()->GetClassName()).utf8_string() + " \"" +
                               window->GetLabel().utf8_string() + "\"");
        }
        for (wxWindow *child : window->GetChildren())
            if (!child->IsTopLevel())
                check(child);
    };
    check(page);
    if (enabled < 2)
        return ::testing::AssertionFailure() << "the page has no enabled control";
    if (!dead.empty()) {
        ::testing::AssertionResult failure = ::testing::AssertionFailure();
        failure << dead.size() << " of " << enabled << " enabled windows insensitive in GTK:";
        for (const std::string &d : dead)
            failure << " " << d;
        return failure;
    }
    return ::testing::AssertionSuccess();
}

// Repaints the window there and then, as the status bar does each time its
// text changes (the pointer's position while the mouse moves): what the
// toolkit has not laid out yet is drawn as it is.
inline void repaintAtOnce(wxWindow *window)
{
    window->Refresh();
    window->Update();
}

// The warnings and criticals that GTK, GDK and GObject log while it lives.
class toolkitWarnings {
public:
    toolkitWarnings()
    {
        const auto setHandler =
            gtkQuery::call<unsigned (*)(const char *, int, gtkQuery::logHandler, void *)>("g_log_set_handler");
        if (!setHandler)
            return;
        for (const char *domain : {"Gtk", "Gdk", "GLib-GObject"})
            handlers.emplace_back(domain, setHandler(domain, gtkQuery::LOG_CRITICAL | gtkQuery::LOG_WARNING,
                                                     &toolkitWarnings::collect, this));
    }
    ~toolkitWarnings()
    {
        const auto removeHandler = gtkQuery::call<void (*)(const char *, unsigned)>("g_log_remove_handler");
        for (const auto &h : handlers)
            if (removeHandler)
                removeHandler(h.first, h.second);
    }
    toolkitWarnings(const toolkitWarnings &) = delete;
    toolkitWarnings &operator=(const toolkitWarnings &) = delete;

    std::vector<std::string> messages;

private:
    static void collect(const char *domain, int, const char *message, void *self)
    {
        static_cast<toolkitWarnings *>(self)->messages.push_back(std::string(domain ? domain : "") + ": " +
                                                                 (message ? message : ""));
    }
    std::vector<std::pair<const char *, unsigned>> handlers;
};
