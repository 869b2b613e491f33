#include "app/MainApp.h"
#include "app/MainWin.h"

bool MainApp::OnInit()
{
    wxLog::EnableLogging(false);
#if QV_EDITION_TOOL
    const wxString title = "Vardelo";
#else
    const wxString title = "Quorvex";
#endif
    auto *win = new MainWin(title);
    win->Show();
    SetTopWindow(win);
    return true;
}
