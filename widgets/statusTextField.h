#pragma once

// The status bar's fields as the shell writes them: field 1 holds a default
// text that temporary texts (hovers, drags) cover for a while, field 2 the
// pointer position. Whoever owns the status bar owns one of these beside it.

#include <wx/string.h>

class wxStatusBar;

class statusTextField {
public:
    // The bar may be null (not made yet, or gone): then nothing is shown,
    // but the default is still kept.
    void attach(wxStatusBar *statusBar) { bar = statusBar; }

    // temporary false makes the text the field's default; temporary true
    // shows the text, or the default again when the text is empty.
    void show(const wxString &text, bool temporary);
    // Field 2, when the bar has one.
    void showPosition(const wxString &text);

private:
    wxStatusBar *bar = nullptr;
    wxString defaultText;
};
