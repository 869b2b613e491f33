#pragma once

// Whether a window shows every control it holds whole, as the user sees it
// at the size it has: each shown control lies inside the client area of
// every window around it (or below it, in the part a scrolled window
// scrolls down to), and each control that shows a text got the room the toolkit asks
// for it. Every page of a notebook is chosen in turn and looked at.

#include "canvas/gtkNotebookSupport.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <string>
#include <vector>

namespace wholeControls {

inline std::string describe(wxWindow *window)
{
    const wxRect r = window->GetScreenRect();
    return wxString(window->GetClassInfo()->GetClassName()).utf8_string() + " \"" + window->GetLabel().utf8_string() +
           "\" at " + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

// The part of the screen in which the window is seen: the client areas of
// the windows around it, up to its top-level window. A scrolled window lets
// it lie anywhere below in what it scrolls over, but not beside: a page
// that must be scrolled sideways shows its controls cut at its right edge
// to whoever does not know there is more (GTK's scroll bars show only under
// the pointer), and a row is read across, not scrolled through.
inline wxRect visibleArea(wxWindow *window)
{
    wxRect area(wxPoint(-1000000, -1000000), wxSize(2000000, 2000000));
    for (wxWindow *parent = window->GetParent(); parent; parent = parent->GetParent()) {
        wxRect client(parent->ClientToScreen(wxPoint(0, 0)), parent->GetClientSize());
        if (auto *scrolled = dynamic_cast<wxScrollHelper *>(parent)) {
            const wxPoint origin = parent->ClientToScreen(scrolled->CalcScrolledPosition(wxPoint(0, 0)));
            client.SetTop(origin.y);
            client.SetHeight(std::max(parent->GetVirtualSize().y, parent->GetClientSize().y));
            // The scrolled window itself is looked at as a child of its
            // own parent.
            area.Intersect(client);
            break;
        }
        area.Intersect(client);
        if (parent->IsTopLevel())
            break;
    }
    return area;
}

// A control that shows a text and must get the room it asks for.
inline bool showsText(wxWindow *window)
{
    if (auto *button = dynamic_cast<wxButton *>(window))
        return !button->GetLabel().empty();
    return dynamic_cast<wxStaticText *>(window) || dynamic_cast<wxCheckBox *>(window) ||
           dynamic_cast<wxRadioButton *>(window) || dynamic_cast<wxChoice *>(window) ||
           dynamic_cast<wxComboBox *>(window) || dynamic_cast<wxSpinCtrl *>(window) ||
           dynamic_cast<wxSpinCtrlDouble *>(window);
}

inline void collect(wxWindow *window, const std::string &where, std::vector<std::string> &found)
{
    for (wxWindow *child : window->GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel())
            continue;
        if (auto *book = dynamic_cast<wxBookCtrlBase *>(child)) {
            const int chosen = book->GetSelection();
            for (size_t i = 0; i < book->GetPageCount(); ++i) {
                book->SetSelection(i);
                runToolkitEvents();
                collect(book->GetPage(i), where + " / " + book->GetPageText(i).utf8_string(), found);
            }
            if (chosen >= 0)
                book->SetSelection(static_cast<size_t>(chosen));
            runToolkitEvents();
            continue;
        }
        const wxRect rect = child->GetScreenRect();
        // A window of no size shows nothing (a holder of hidden controls).
        if (!rect.IsEmpty() && !visibleArea(child).Contains(rect))
            found.push_back(where + ": " + describe(child) + " lies outside the visible area");
        if (showsText(child)) {
            const wxSize has = child->GetSize(), needs = child->GetBestSize();
            if (has.x < needs.x || has.y < needs.y)
                found.push_back(where + ": " + describe(child) + " is cut, it needs " + std::to_string(needs.x) + "x" +
                                std::to_string(needs.y));
        }
        collect(child, where, found);
    }
}

} // namespace wholeControls

// Shows the top-level window (a modal dialog the test's hook holds, or any
// other) as the user gets it and waits until the toolkit has placed it.
inline void showAndPlace(wxTopLevelWindow *window)
{
    window->Show();
    const auto mapped = gtkQuery::call<gtkQuery::widgetTest>("gtk_widget_get_mapped");
    runToolkitEventsUntil([&] {
        return window->IsShownOnScreen() && mapped && window->GetHandle() && mapped(window->GetHandle()) &&
               window->GetClientSize().x > 0;
    });
    runToolkitEvents();
}

// What the window cuts off or hides at the size it has, as lines to report;
// empty when every control is whole.
inline std::vector<std::string> controlsNotWhole(wxWindow *window)
{
    std::vector<std::string> found;
    wholeControls::collect(window, window->GetLabel().utf8_string(), found);
    return found;
}
