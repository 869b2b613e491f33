#pragma once

// The five branding texts of the OEM file ("quor.oem", in the tool edition
// "vrd.oem", in the working directory): product name, web address, splash
// and about-box image, window icon and rights notice. An empty text means
// "use the built-in value"; the fall-backs below say which.

#include <wx/string.h>

extern wxString oemProductName;
extern wxString oemWebAddress;
extern wxString oemSplashImage;
extern wxString oemWindowIcon;
extern wxString oemRightsNotice;

// The edition's OEM file name.
wxString oemFileName();

// Reads the edition's OEM file from the working directory.
void readOemFile();
// Reads the named file into the five texts, line n into text n, unchanged;
// a line the file does not have gives an empty text. When the file cannot
// be opened the texts keep their values. Returns whether it was read.
bool readOemFile(const wxString &path);

// The texts with the built-in values filled in.
wxString productName(); // "Quorvex " / "Vardelo " with the trailing blank
wxString splashImagePath(); // "icons/splash.png"
wxString windowIconPath(); // "icons/quorvx_icon.png" / "icons/vado_icon.png"
