#include "app/splashScreen.h"

#include "model/programFolder.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/evtloop.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/splash.h>
#include <wx/utils.h>

namespace {

wxSplashScreen *splash = nullptr;

// Closes the splash screen before any modal dialog is shown.
class splashCloser : public wxModalDialogHook {
protected:
    int Enter(wxDialog *) override
    {
        closeSplashScreen();
        return wxID_NONE;
    }
    void Exit(wxDialog *) override {}
};

splashCloser closer;
bool closerRegistered = false;
bool splashPainted = false;

void onSplashPaint(wxPaintEvent &event)
{
    splashPainted = true;
    event.Skip();
}

} // namespace

wxSplashScreen *openSplashScreen(const wxString &imagePath)
{
    closeSplashScreen();
    wxImage image;
    const wxString file = programFile(imagePath);
    if (file.empty() || !wxFileExists(file) || !image.LoadFile(file, wxBITMAP_TYPE_PNG))
        return nullptr;
    splash = new wxSplashScreen(wxBitmap(image), wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_NO_TIMEOUT, 0, nullptr, wxID_ANY,
                                wxDefaultPosition, wxDefaultSize, wxSIMPLE_BORDER | wxSTAY_ON_TOP);
    if (!closerRegistered) {
        closer.Register();
        closerRegistered = true;
    }
    // Let it appear before the rest of start-up keeps the program busy:
    // the window is mapped and painted by the event loop, which does not
    // run yet, so a temporary one runs until the first paint (briefly).
    splashPainted = false;
    splash->GetSplashWindow()->Bind(wxEVT_PAINT, onSplashPaint);
    {
        wxEventLoopGuarantor loop;
        for (int i = 0; i < 100 && !splashPainted && splash; ++i) {
            if (wxEventLoopBase *active = wxEventLoopBase::GetActive())
                active->YieldFor(wxEVT_CATEGORY_UI);
            if (!splashPainted)
                wxMilliSleep(5);
        }
    }
    if (splash)
        splash->GetSplashWindow()->Unbind(wxEVT_PAINT, onSplashPaint);
    return splash;
}

void closeSplashScreen()
{
    if (closerRegistered) {
        closer.Unregister();
        closerRegistered = false;
    }
    if (!splash)
        return;
    wxSplashScreen *closing = splash;
    splash = nullptr;
    closing->Hide();
    closing->Destroy();
}

wxSplashScreen *currentSplashScreen()
{
    return splash;
}
