#pragma once

// The start-up splash screen. It stays until start-up closes it, except that
// any modal dialog closes it first, so that a message at start-up is never
// hidden behind it.

#include <wx/string.h>

class wxSplashScreen;

// Shows the PNG image as a splash screen centred on the screen, without a
// parent or time-out, always on top. Null (and nothing shown) when the
// image does not load.
wxSplashScreen *openSplashScreen(const wxString &imagePath);
// Closes the splash screen if one is shown.
void closeSplashScreen();
// The splash screen shown now, or null.
wxSplashScreen *currentSplashScreen();
