#pragma once

// The program's plain one-line text field; the base of the number field.

#include <wx/textctrl.h>

class tovaTextCtrl : public wxTextCtrl {
public:
    tovaTextCtrl(wxWindow *parent, wxWindowID id, const wxString &value, const wxPoint &position, const wxSize &size,
                 long style);

protected:
    // Enter and leaving the field take what was typed: nothing of it is
    // pending afterwards (see applyFocusedEntry).
    bool TryBefore(wxEvent &event) override;
};

// A value typed into a field counts once the field is left (or Enter ends
// it). GTK tells a field it was left only after a click elsewhere has been
// handled, and not at all for a menu command, an accelerator or the close
// box; so whatever changes the selection or runs a command calls this
// first. When the focused window is a text field holding text the user
// typed that was not taken yet, or a number field with decimals (the
// plug-ins'), the field gets the focus-loss event leaving it raises,
// handled by the field's own handlers, with the same checks and the same
// result as leaving it. Anything else (no field focused, nothing typed) is
// left alone.
void applyFocusedEntry();
