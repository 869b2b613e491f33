#include "widgets/tovaTextCtrl.h"

#include "widgets/tovaFloatCtrl.h"

#include <wx/spinctrl.h>

#include <cmath>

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

// Whether the spin field's text is other than the value it holds: GTK takes
// typed text into the value only when the field is left or Enter is pressed.
bool spinTextPending(const wxString &text, double value, double resolution)
{
    bool valid = false;
    const double typed = tovaFloatCtrl::ParseText(text, &valid);
    return !valid || std::abs(typed - value) >= resolution / 2;
}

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
    if (auto *spin = dynamic_cast<wxSpinCtrl *>(focus))
        return spinTextPending(spin->GetTextValue(), spin->GetValue(), 1.0) ? focus : nullptr;
    if (auto *spin = dynamic_cast<wxSpinCtrlDouble *>(focus))
        return spinTextPending(spin->GetTextValue(), spin->GetValue(), std::pow(10.0, -double(spin->GetDigits())))
                   ? focus
                   : nullptr;
    return nullptr;
}

} // namespace

void applyFocusedEntry()
{
    wxWindow *field = fieldWithPendingText();
    if (!field)
        return;
    wxFocusEvent leave(wxEVT_KILL_FOCUS, field->GetId());
    leave.SetEventObject(field);
    field->ProcessWindowEvent(leave);
}
