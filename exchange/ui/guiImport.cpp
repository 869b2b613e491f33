/*
 * Answers the import's questions with modal wxWidgets dialogs. The askers of reader parameters
 * build a dialog on the stack, run it and copy its values into the caller's settings; the image
 * dialog instead works on the shared imageSettings() and reports whether to go on. The object owns
 * at most one progress dialog, while the tree icons are shared by all instances.
 */
#include "exchange/ui/guiImport.h"

#include "exchange/ui/DlgImportCSV.h"
#include "exchange/ui/DlgImportDXF.h"
#include "exchange/ui/DlgImportHPGL.h"
#include "exchange/ui/DlgImportIMG.h"
#include "exchange/ui/DlgImportSVG.h"
#include "exchange/ui/DlgImportSliceable.h"
#include "widgets/builtinImages.h"
#include "widgets/tovaResourceBundle.h"
#include "widgets/vadoPenComboBox.h"

#include <wx/artprov.h>
#include <wx/bitmap.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>

void guiImportUi::askHPGLImport(hpglImportSettings &settings)
{
    DlgImportHPGL dialog(parent, translate("HPGL Import Parameters"), true);
    dialog.ShowModal();
    dialog.GetSettings(settings);
}

void guiImportUi::askCSVImport(csvImportSettings &settings, bool xyz)
{
    DlgImportCSV dialog(parent, translate("CSV Import Parameters"), true, xyz);
    dialog.ShowModal();
    dialog.GetSettings(settings);
}

void guiImportUi::askDXFImport(dxfImportSettings &settings)
{
    DlgImportDXF dialog(parent, translate("DXF Import Parameters"), true);
    dialog.ShowModal();
    dialog.GetSettings(settings);
}

void guiImportUi::askSVGImport(svgImportSettings &settings)
{
    // The result of ShowModal is not needed, since OK is the only button and the close box is
    // vetoed.
    DlgImportSVG dialog(parent, translate("SVG Import Parameters"), true);
    dialog.ShowModal();
    dialog.GetSettings(settings);
}

void guiImportUi::askSliceableImport(sliceableImportSettings &settings, bool threeD)
{
    DlgImportSliceable dialog(parent, translate("RWX Import Parameters"), threeD);
    dialog.ShowModal();
    dialog.GetSettings(settings);
}

bool guiImportUi::askImageImport(projectData *project, const wxImage &image)
{
    DlgImportIMG dialog(parent, translate("Image Import Parameters"), project, &image, imageSettings(), penBoxes);
    dialog.ShowModal();
    return !dialog.cancelled;
}

void guiImportUi::progressStart(const wxString &title, const wxString &message, int maximum)
{
    // Ends a progress dialog still open, which would otherwise leak when the pointer is replaced.
    progressEnd();
    progress = new wxProgressDialog(title, message, maximum, parent, wxPD_APP_MODAL | wxPD_AUTO_HIDE);
}

void guiImportUi::progressUpdate(int value, const wxString &message)
{
    // Updates outside a start and end pair are ignored.
    if (progress)
        progress->Update(value, message);
}

void guiImportUi::progressEnd()
{
    // Deleting null does nothing and the pointer is cleared, so repeated calls are harmless,
    // including the one from the destructor.
    delete progress;
    progress = nullptr;
}

guiImportUi::~guiImportUi()
{
    // Closes the progress dialog if an import stopped without ending it.
    progressEnd();
}

void guiImportUi::showErrorText(const wxString &message)
{
    wxMessageBox(message, translate("Error"), wxOK | wxICON_ERROR, nullptr);
}

void guiImportUi::pensRemoved(int firstIndex)
{
    if (penBoxes)
        penBoxes->RemovePensFromLiveBoxes(firstIndex);
}

wxBitmap *guiImportUi::importedTreeIcon()
{
    // Every call returns the same bitmap, so callers must not delete it.
    static wxBitmap *icon = nullptr;
    if (!icon)
        icon = new wxBitmap(wxArtProvider::GetBitmap(wxART_FILE_OPEN, wxART_OTHER));
    return icon;
}

wxBitmap *guiImportUi::hatchTreeIcon()
{
    static wxBitmap *icon = nullptr;
    if (!icon)
        icon = new wxBitmap(builtinBitmap(IMAGE_TREE_HATCH));
    return icon;
}
