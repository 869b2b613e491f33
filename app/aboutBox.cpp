#include "app/aboutBox.h"

#include "app/oemTexts.h"
#include "model/programFolder.h"
#include "widgets/tovaResourceBundle.h"

#include <wx/filefn.h>
#include <wx/generic/aboutdlgg.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/msgdlg.h>

namespace {

// The maker's texts of the box, in each language the program speaks. Like
// the OEM texts they are shown as written, not through the translation
// table; the user's locale picks the language.
struct builtinTexts {
    const char *description;
    const char *rights;
};

#if QV_EDITION_TOOL
const builtinTexts englishTexts = {"CAD/CAM editor for jobs on tool-guided machines",
                                   "(c) The Quorvex and Vardelo authors"};
const builtinTexts germanTexts = {"CAD/CAM-Editor für Aufträge auf werkzeuggeführten Maschinen",
                                  "(c) Die Autoren von Quorvex und Vardelo"};
#else
const builtinTexts englishTexts = {"CAD/CAM editor for laser marking jobs", "(c) The Quorvex and Vardelo authors"};
const builtinTexts germanTexts = {"CAD/CAM-Editor für Laserbeschriftungsaufträge",
                                  "(c) Die Autoren von Quorvex und Vardelo"};
#endif
const char *const builtinWebAddress = "https://quorvex.example.org";
const char *const versionText = "1.0";

const builtinTexts &builtinFor(const wxString &localeName)
{
    return localeName == "de" || localeName.StartsWith("de_") ? germanTexts : englishTexts;
}

} // namespace

wxAboutDialogInfo makeAboutInfo(const oemTexts &branding, const wxString &localeName)
{
    const builtinTexts &builtin = builtinFor(localeName);
    wxAboutDialogInfo info;
    info.SetName(branding.productName());
    info.SetVersion(versionText);
    if (!branding.oemRightsNotice.empty()) {
        info.SetCopyright(branding.oemRightsNotice + "\r\n" + wxString::FromUTF8(builtin.rights));
    } else {
        info.SetCopyright(wxString::FromUTF8(builtin.rights));
        info.SetDescription(wxString::FromUTF8(builtin.description));
    }
    const wxString web = branding.oemWebAddress.empty() ? wxString(builtinWebAddress) : branding.oemWebAddress;
    info.SetWebSite(web, web);
    const wxString imagePath = programFile(branding.splashImagePath());
    wxImage image;
    if (wxFileExists(imagePath) && image.LoadFile(imagePath, wxBITMAP_TYPE_PNG)) {
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(image));
        info.SetIcon(icon);
    }
    return info;
}

wxAboutDialogInfo makeAboutInfo(const oemTexts &branding)
{
    return makeAboutInfo(branding, tovaResourceBundle::systemLocaleName());
}

// The toolkit's about boxes are modeless under GTK (the native one and the
// generic one as the toolkit shows it); the generic dialog is run modally
// here, so the call returns when the user has closed the box.
void showAboutBox(const oemTexts &branding)
{
    wxGenericAboutDialog dialog(makeAboutInfo(branding));
    dialog.ShowModal();
}

wxString creditsText()
{
    return "Credits go to:\n"
           "* The wxWidgets development team for their excellent toolkit\n"
           "* The FreeType Project for portions of this software, copyright (c) 2011 The FreeType Project "
           "(www.freetype.org). All rights reserved.";
}

void showCredits()
{
    wxMessageBox(creditsText(), "Credits", wxOK | wxICON_INFORMATION, nullptr);
}
