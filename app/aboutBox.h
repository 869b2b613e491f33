#pragma once

// Help > About and Help > Credits.

#include <wx/aboutdlg.h>
#include <wx/string.h>

struct oemTexts;

// The about information: the OEM texts with the built-in fall-backs, whose
// description and rights line are in the language of the locale named
// ("de_DE" or "de": German; any other, or none: English).
wxAboutDialogInfo makeAboutInfo(const oemTexts &branding, const wxString &localeName);
// The same for the user's locale.
wxAboutDialogInfo makeAboutInfo(const oemTexts &branding);
// The modal about box; returns when the user closes it.
void showAboutBox(const oemTexts &branding);
// The text of the credits box.
wxString creditsText();
// The modal credits box.
void showCredits();
