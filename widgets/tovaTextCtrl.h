#pragma once

// The program's plain one-line text field; the base of the number field.
// A character its validator refuses changes nothing when typed: the text and
// the selection stay as they were.

#include <wx/textctrl.h>

#include <functional>
#include <vector>

class tovaTextCtrl : public wxTextCtrl {
public:
    tovaTextCtrl(wxWindow *parent, wxWindowID id, const wxString &value, const wxPoint &position, const wxSize &size,
                 long style);

protected:
    // Enter and leaving the field take what was typed: nothing of it is
    // pending afterwards (see applyFocusedEntry).
    bool TryBefore(wxEvent &event) override;
#ifdef __WXGTK__
    // A typed key as GTK's input method takes it (see tovaTextCtrl.cpp).
    int GTKIMFilterKeypress(GdkEventKey *event) const override;
#endif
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

// What a page's fields stand for at the moment: the element it shows, or
// the elements of the selection it edits (their addresses, in order). A
// page whose fields belong to no element passes an empty function.
using shownSubject = std::function<std::vector<const void *>()>;

// Binds onLeave to the field's focus loss (a text, number or spin field).
// Leaving takes what the user typed, once, for what the page showed when it
// was typed: onLeave runs only when the field holds text other than the one
// it showed (filled in by the program, found on entering, or taken by Enter,
// a spin or an earlier leave) and the page still shows the same subject.
// GTK reports the leave late (after a click elsewhere was handled, or when
// the new selection's page disables the field), so by then the text may
// have been taken already or the page may show another element: such a
// leave takes nothing. A leave the program sends without the field ever
// having had the focus takes the text as it stands. Bind it after the
// field's Enter and spin handlers: the handlers bound last run first, and
// it must see those events.
void bindLeave(wxWindow *field, const shownSubject &subject, const std::function<void(wxFocusEvent &)> &onLeave);
