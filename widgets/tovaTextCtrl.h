#pragma once

// The program's plain one-line text field; the base of the number field.

#include <wx/textctrl.h>

class tovaTextCtrl : public wxTextCtrl {
public:
    tovaTextCtrl(wxWindow *parent, wxWindowID id, const wxString &value, const wxPoint &position, const wxSize &size,
                 long style);
};
