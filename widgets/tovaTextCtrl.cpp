#include "widgets/tovaTextCtrl.h"

#include <wx/grid.h>
#include <wx/spinctrl.h>

#include <dlfcn.h>

tovaTextCtrl::tovaTextCtrl(wxWindow *parent, wxWindowID id, const wxString &value, const wxPoint &position,
                           const wxSize &size, long style)
    : wxTextCtrl(parent, id, value, position, size, style)
{}

bool tovaTextCtrl::TryBefore(wxEvent &event)
{
    const wxEventType type = event.GetEventType();
    if ((type == wxEVT_TEXT_ENTER || type == wxEVT_KILL_FOCUS) && event.GetEventObject() == this)
        DiscardEdits();
    return wxTextCtrl::TryBefore(event);
}

namespace {

// The field in focus with typed text not yet applied; null for none. A
// text field's typed text is marked as no longer pending.
wxWindow *fieldWithPendingText()
{
    wxWindow *focus = wxWindow::FindFocus();
    if (!focus || !focus->IsEnabled())
        return nullptr;
    if (auto *text = dynamic_cast<wxTextCtrl *>(focus)) {
        // Only the user's typing marks a field modified; every value the
        // program shows clears it.
        if (!text->IsModified() || !text->IsEditable())
            return nullptr;
        text->DiscardEdits();
        return focus;
    }
    // A spin field reads its value from its text, so nothing tells typed
    // text from the value shown. The plug-ins' number fields (the only
    // ones with decimals) take a value only when it differs from the one
    // they show: they always get the event. (The whole-number ones are
    // brought up to date by GTK above, as some take even an unchanged value
    // for an edit.)
    if (dynamic_cast<wxSpinCtrlDouble *>(focus))
        return focus;
    return nullptr;
}

} // namespace

namespace {

// The grid whose cell editor holds the focus, open and enabled; null for
// none.
wxGrid *gridWithCellEdited(wxWindow *focus)
{
    for (wxWindow *w = focus; w && !w->IsTopLevel(); w = w->GetParent())
        if (auto *grid = dynamic_cast<wxGrid *>(w))
            return grid->IsCellEditControlEnabled() && grid->IsEnabled() ? grid : nullptr;
    return nullptr;
}

} // namespace

void applyFocusedEntry()
{
    // A grid cell being edited: the grid takes the editor's text as leaving
    // the cell does, now, while it still shows the element the value was
    // typed for, and closes the editor; the focus-out that GTK brings later
    // finds nothing left to take.
    if (wxGrid *grid = gridWithCellEdited(wxWindow::FindFocus())) {
        grid->DisableCellEditControl();
        return;
    }
    // A whole-number spin field: GTK takes its typed text into its value
    // as leaving it does, and only a changed value reaches the field's
    // handlers, as a spin.
    if (auto *whole = dynamic_cast<wxSpinCtrl *>(wxWindow::FindFocus()); whole && whole->IsEnabled()) {
        using takeText = void (*)(void *);
        if (const auto update = reinterpret_cast<takeText>(dlsym(RTLD_DEFAULT, "gtk_spin_button_update")))
            update(whole->GetHandle());
        return;
    }
    wxWindow *field = fieldWithPendingText();
    if (!field)
        return;
    wxFocusEvent leave(wxEVT_KILL_FOCUS, field->GetId());
    leave.SetEventObject(field);
    field->ProcessWindowEvent(leave);
}
