/*
 * Answers the import's questions and shows its reports with wxWidgets windows: parameter dialogs,
 * a progress window, error boxes, and updates of the canvas, the tree and the pen boxes.
 * importFile makes one guiImportUi and passes it to importFileWith for the import itself. An
 * object has at most one progress window at a time, and its destructor closes one that is still
 * open.
 */
#include "exchange/guiImport.h"

#include "app/EntityPanel.h"
#include "app/MainWin.h"
#include "app/tovaResourceBundle.h"
#include "app/vadoPenComboBox.h"
#include "canvas/DrawCanvasBase.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "exchange/DlgImportCSV.h"
#include "exchange/DlgImportDXF.h"
#include "exchange/DlgImportHPGL.h"
#include "exchange/DlgImportIMG.h"
#include "exchange/DlgImportSVG.h"
#include "exchange/importDriver.h"

#include <wx/artprov.h>
#include <wx/bitmap.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>

void guiImportUi::askHPGLImport(hpglImportSettings &settings)
{
    DlgImportHPGL dialog(mainWindow, translate("HPGL Import Parameters"), true);
    // The result of ShowModal is not used: the settings are read however the dialog was closed,
    // while it still exists on the stack. The CSV, DXF and SVG questions work the same way.
    dialog.ShowModal();
    dialog.GetSettings(settings);
}

void guiImportUi::askCSVImport(csvImportSettings &settings, bool xyz)
{
    DlgImportCSV dialog(mainWindow, translate("CSV Import Parameters"), true, xyz);
    dialog.ShowModal();
    dialog.GetSettings(settings);
}

void guiImportUi::askDXFImport(dxfImportSettings &settings)
{
    DlgImportDXF dialog(mainWindow, translate("DXF Import Parameters"), true);
    dialog.ShowModal();
    dialog.GetSettings(settings);
}

void guiImportUi::askSVGImport(svgImportSettings &settings)
{
    DlgImportSVG dialog(mainWindow, translate("SVG Import Parameters"), true);
    dialog.ShowModal();
    dialog.GetSettings(settings);
}

bool guiImportUi::askImageImport(projectData *project, const wxImage &image)
{
    DlgImportIMG dialog(nullptr, translate("Image Import Parameters"), project, &image);
    dialog.ShowModal();
    // Here the caller does learn of a cancel, through the dialog's own flag.
    return !dialog.cancelled;
}

void guiImportUi::progressStart(const wxString &title, const wxString &message, int maximum)
{
    // An earlier window has to go before its pointer is overwritten; being application modal, it
    // would otherwise keep the other windows disabled with nothing left to delete it.
    progressEnd();
    progress = new wxProgressDialog(title, message, maximum, mainWindow, wxPD_APP_MODAL | wxPD_AUTO_HIDE);
}

void guiImportUi::progressUpdate(int value, const wxString &message)
{
    if (progress)
        progress->Update(value, message);
}

void guiImportUi::progressEnd()
{
    delete progress;
    progress = nullptr;
}

guiImportUi::~guiImportUi() { progressEnd(); }

void guiImportUi::showErrorText(const wxString &message)
{
    wxMessageBox(message, translate("Error"), wxOK | wxICON_ERROR, nullptr);
}

void guiImportUi::clearCanvasSelection()
{
    if (!canvasSwitcher)
        return;
    if (DrawCanvasBase *canvas = canvasSwitcher->GetCurrentCanvas())
        canvas->SelectElement(nullptr, false);
}

void guiImportUi::clearTreeSelection()
{
    if (elementTree)
        elementTree->UnselectAll();
}

void guiImportUi::pensRemoved(int firstIndex)
{
    if (firstIndex < 0)
        return;
    // Entries are deleted from the end, so the indexes before them stay valid. With firstIndex 3,
    // a box of five entries loses 4, then 3, and keeps 0 to 2.
    for (vadoPenComboBox *box : vadoPenComboBox::LiveBoxes())
        while (box->GetCount() > static_cast<unsigned>(firstIndex))
            box->Delete(box->GetCount() - 1);
}

wxBitmap *guiImportUi::importedTreeIcon()
{
    // Made at the first call and shared by later ones, so callers must not delete it.
    static wxBitmap *icon = nullptr;
    if (!icon)
        icon = new wxBitmap(wxArtProvider::GetBitmap(wxART_FILE_OPEN, wxART_OTHER));
    return icon;
}

int importFile(const wxString &fileName, const wxString &path, projectData *project)
{
    guiImportUi ui;
    return importFileWith(fileName, path, project, ui);
}
