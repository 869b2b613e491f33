#pragma once

// Help > About and Help > Credits.

#include <wx/aboutdlg.h>
#include <wx/string.h>

struct oemTexts;

// The about information: the OEM texts with the built-in fall-backs. The
// built-in description and rights line are not translated: the same text
// for every user.
wxAboutDialogInfo makeAboutInfo(const oemTexts &branding);
// The modal about box; returns when the user closes it.
void showAboutBox(const oemTexts &branding);
// The text of the credits box.
wxString creditsText();
// The modal credits box.
void showCredits();
