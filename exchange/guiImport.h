#pragma once

// The program's side of the import: the readers' parameter dialogs, message
// boxes, the canvas and tree selection and the live pen boxes, and the
// import entry point of the main window's Project > Import command, whose
// file dialog takes its wildcard from the table of formats (importWildcard).

#include "exchange/importFormats.h"
#include "exchange/importUi.h"

#include <wx/string.h>

class projectData;
class wxProgressDialog;

class guiImportUi : public importUi {
public:
    // DlgImportHPGL, DlgImportCSV and DlgImportDXF, modal on the main
    // window, with their translated import titles.
    void askHPGLImport(hpglImportSettings &settings) override;
    void askCSVImport(csvImportSettings &settings, bool xyz) override;
    void askDXFImport(dxfImportSettings &settings) override;
    // DlgImportSVG, modal on the main window.
    void askSVGImport(svgImportSettings &settings) override;
    // A modal box titled "Error" with an error icon.
    void showErrorText(const wxString &message) override;
    // DrawCanvasBase::SelectElement with no element on the canvas in front.
    void clearCanvasSelection() override;
    // Unselects everything in the element tree.
    void clearTreeSelection() override;
    // Drops the entries from firstIndex on in every live pen box.
    void pensRemoved(int firstIndex) override;
    // The stock "file open" art, made once.
    wxBitmap *importedTreeIcon() override;
    // DlgImportIMG, modal, without parent window.
    bool askImageImport(projectData *project, const wxImage &image) override;
    // An application-modal progress dialog on the main window, hidden when
    // it reaches its maximum.
    void progressStart(const wxString &title, const wxString &message, int maximum) override;
    void progressUpdate(int value, const wxString &message) override;
    void progressEnd() override;
    ~guiImportUi() override;

private:
    wxProgressDialog *progress = nullptr;
};

// Project > Import: imports the file at path (fileName: the name without
// directory) into the project with the program's dialogs and windows, and
// reports failures itself. Returns the result code, which the menu command
// need not look at.
int importFile(const wxString &fileName, const wxString &path, projectData *project);
