#include "app/aboutBox.h"

#include "app/oemTexts.h"
#include "model/programFolder.h"

#include <wx/filefn.h>
#include <wx/generic/aboutdlgg.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/msgdlg.h>

namespace {

// The maker's texts of the box. Like the OEM texts they are shown as
// written, not through the translation table: the same in every language.
#if QV_EDITION_TOOL
const char *const builtinDescription = "CAD/CAM editor for jobs on tool-guided machines";
#else
const char *const builtinDescription = "CAD/CAM editor for laser marking jobs";
#endif
const char *const builtinRights = "(c) The Quorvex and Vardelo authors";
const char *const builtinWebAddress = "https://quorvex.example.org";
const char *const versionText = "1.0";

} // namespace

wxAboutDialogInfo makeAboutInfo(const oemTexts &branding)
{
    wxAboutDialogInfo info;
    info.SetName(branding.productName());
    info.SetVersion(versionText);
    if (!branding.oemRightsNotice.empty()) {
        info.SetCopyright(branding.oemRightsNotice + "\r\n" + wxString(builtinRights));
    } else {
        info.SetCopyright(wxString(builtinRights));
        info.SetDescription(wxString(builtinDescription));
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
