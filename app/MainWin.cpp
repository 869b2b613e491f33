#include "app/MainWin.h"

MainWin::MainWin(const wxString &title)
    : wxFrame(nullptr, wxID_ANY, title, wxPoint(50, 50), wxSize(656, 600))
{
    CreateStatusBar(3);
}
