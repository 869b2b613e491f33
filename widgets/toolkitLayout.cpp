#include "widgets/toolkitLayout.h"

#include <wx/bookctrl.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <dlfcn.h>

#include <algorithm>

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
    return laidOut;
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
