#pragma once

// The start-up splash screen. It stays until start-up closes it, except that
// any modal dialog closes it first, so that a message at start-up is never
// hidden behind it.

#include <wx/modalhook.h>
#include <wx/string.h>

class wxPaintEvent;
class wxSplashScreen;

// One splash screen and its hook; start-up holds it for as long as it runs.
// Closed at the latest when the object goes.
class splashScreen {
public:
    splashScreen();
    ~splashScreen();
    splashScreen(const splashScreen &) = delete;
    splashScreen &operator=(const splashScreen &) = delete;

    // Shows the PNG image as a splash screen centred on the screen, without
    // a parent or time-out, always on top (closing the one shown before).
    // Null (and nothing shown) when the image does not load.
    wxSplashScreen *open(const wxString &imagePath);
    // Closes the splash screen if one is shown.
    void close();
    // The splash screen shown now, or null.
    wxSplashScreen *shown() const { return splash; }

private:
    // Closes the splash screen before any modal dialog is shown.
    class closer : public wxModalDialogHook {
    public:
        explicit closer(splashScreen &owner) : owner(owner) {}

    protected:
        int Enter(wxDialog *) override
        {
            owner.close();
            return wxID_NONE;
        }
        void Exit(wxDialog *) override {}

    private:
        splashScreen &owner;
    };

    void onPaint(wxPaintEvent &event);

    wxSplashScreen *splash = nullptr;
    closer hook;
    bool hookRegistered = false;
    bool painted = false;
};
