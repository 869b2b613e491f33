#include "app/splashScreen.h"

#include "model/programFolder.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/evtloop.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/splash.h>
#include <wx/utils.h>

splashScreen::splashScreen() : hook(*this) {}

splashScreen::~splashScreen()
{
    close();
}

void splashScreen::onPaint(wxPaintEvent &event)
{
    painted = true;
    event.Skip();
}

wxSplashScreen *splashScreen::open(const wxString &imagePath)
{
    close();
    wxImage image;
    const wxString file = programFile(imagePath);
    if (file.empty() || !wxFileExists(file) || !image.LoadFile(file, wxBITMAP_TYPE_PNG))
        return nullptr;
    splash = new wxSplashScreen(wxBitmap(image), wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_NO_TIMEOUT, 0, nullptr, wxID_ANY,
                                wxDefaultPosition, wxDefaultSize, wxSIMPLE_BORDER | wxSTAY_ON_TOP);
    if (!hookRegistered) {
        hook.Register();
        hookRegistered = true;
    }
    // Let it appear before the rest of start-up keeps the program busy:
    // the window is mapped and painted by the event loop, which does not
    // run yet, so a temporary one runs until the first paint (briefly).
    painted = false;
    splash->GetSplashWindow()->Bind(wxEVT_PAINT, &splashScreen::onPaint, this);
    {
        wxEventLoopGuarantor loop;
        for (int i = 0; i < 100 && !painted && splash; ++i) {
            if (wxEventLoopBase *active = wxEventLoopBase::GetActive())
                active->YieldFor(wxEVT_CATEGORY_UI);
            if (!painted)
                wxMilliSleep(5);
        }
    }
    if (splash)
        splash->GetSplashWindow()->Unbind(wxEVT_PAINT, &splashScreen::onPaint, this);
    return splash;
}

void splashScreen::close()
{
    if (hookRegistered) {
        hook.Unregister();
        hookRegistered = false;
    }
    if (!splash)
        return;
    wxSplashScreen *closing = splash;
    splash = nullptr;
    closing->Hide();
    closing->Destroy();
}
