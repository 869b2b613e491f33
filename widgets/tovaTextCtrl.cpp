#include "widgets/tovaTextCtrl.h"

#include <wx/grid.h>
#include <wx/spinctrl.h>

#include <wx/weakref.h>

#include <dlfcn.h>

#include <memory>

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

namespace {

wxString textOf(wxWindow *field)
{
    if (auto *spin = dynamic_cast<wxSpinCtrlDouble *>(field))
        return spin->GetTextValue();
    if (auto *spin = dynamic_cast<wxSpinCtrl *>(field))
        return spin->GetTextValue();
    if (auto *text = dynamic_cast<wxTextCtrl *>(field))
        return text->GetValue();
    return wxString();
}

// What a field showed and for what, shared by the handlers bindLeave binds.
struct shownEntry {
    wxWeakRef<wxWindow> field;
    shownSubject subject;
    bool known = false; // the field had the focus, or the program filled it
    wxString text; // the text it showed: typed text differs from it
    std::vector<const void *> shownFor; // what the page showed then

    std::vector<const void *> current() const { return subject ? subject() : std::vector<const void *>(); }
    // The field's text is shown, or taken: leaving with it takes nothing.
    void take()
    {
        if (!field)
            return;
        known = true;
        text = textOf(field);
        shownFor = current();
    }
    bool leaveTakes() const
    {
        if (!field)
            return false;
        if (!known)
            return true;
        return textOf(field) != text && current() == shownFor;
    }
};

} // namespace

void bindLeave(wxWindow *field, const shownSubject &subject, const std::function<void(wxFocusEvent &)> &onLeave)
{
    auto entry = std::make_shared<shownEntry>();
    entry->field = field;
    entry->subject = subject;
    field->Bind(wxEVT_SET_FOCUS, [entry](wxFocusEvent &event) {
        entry->take();
        event.Skip();
    });
    field->Bind(wxEVT_TEXT, [entry, field](wxCommandEvent &event) {
        if (event.GetEventObject() == field) {
            auto *text = dynamic_cast<wxTextCtrl *>(field);
            if (text && !text->IsModified())
                // The program shows a value.
                entry->take();
            else
                // Typed while the page shows this.
                entry->shownFor = entry->current();
        }
        event.Skip();
    });
    const auto taken = [entry, field](wxEvent &event) {
        if (event.GetEventObject() == field)
            entry->take();
        event.Skip();
    };
    field->Bind(wxEVT_TEXT_ENTER, taken);
    field->Bind(wxEVT_SPINCTRL, taken);
    field->Bind(wxEVT_SPINCTRLDOUBLE, taken);
    field->Bind(wxEVT_KILL_FOCUS, [entry, onLeave](wxFocusEvent &event) {
        if (!entry->leaveTakes()) {
            event.Skip();
            return;
        }
        onLeave(event);
        entry->take();
    });
}
