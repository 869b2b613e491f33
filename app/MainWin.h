#pragma once

#include <wx/frame.h>

// The program's main window.
class MainWin : public wxFrame {
public:
    explicit MainWin(const wxString &title);
};
