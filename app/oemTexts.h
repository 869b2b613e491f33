#pragma once

// The five branding texts of the OEM file ("quor.oem", in the tool edition
// "vrd.oem", beside the program): product name, web address, splash and
// about-box image, window icon and rights notice. An empty text means "use
// the built-in value"; the fall-backs below say which. Start-up reads them
// once into one value and hands it to the windows that show them.

#include <wx/string.h>

struct oemTexts {
    wxString oemProductName;
    wxString oemWebAddress;
    wxString oemSplashImage;
    wxString oemWindowIcon;
    wxString oemRightsNotice;

    // Reads the named file into the five texts, line n into text n,
    // unchanged; a line the file does not have gives an empty text. When
    // the file cannot be opened the texts keep their values. Returns
    // whether it was read.
    bool read(const wxString &path);

    // The texts with the built-in values filled in.
    wxString productName() const; // "Quorvex " / "Vardelo " with the trailing blank
    wxString splashImagePath() const; // "icons/splash.png"
    wxString windowIconPath() const; // "icons/quorvx_icon.png" / "icons/vado_icon.png"
};

// The edition's OEM file name.
wxString oemFileName();

// The texts of the edition's OEM file beside the program; all empty when
// there is none.
oemTexts readOemFile();
