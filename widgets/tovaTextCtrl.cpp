#include "widgets/tovaTextCtrl.h"

tovaTextCtrl::tovaTextCtrl(wxWindow *parent, wxWindowID id, const wxString &value, const wxPoint &position,
                           const wxSize &size, long style)
    : wxTextCtrl(parent, id, value, position, size, style)
{}
