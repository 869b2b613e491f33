#pragma once

// The import's dialogs: the readers' parameter dialogs, message boxes and the
// live pen boxes. The program's shell adds its canvas and tree selection and
// the entry point of Project > Import (app/shellImport.h), whose file dialog
// takes its wildcard from the table of formats (importWildcard).

#include "exchange/importFormats.h"
#include "exchange/importUi.h"

#include <wx/string.h>

#include <memory>

class penBoxGroup;
class wxWindow;

class wxProgressDialog;

class guiImportUi : public importUi {
public:
    // parent: the window the dialogs are modal on (the main window);
    // penBoxes: its live pen boxes (null: none).
    explicit guiImportUi(wxWindow *parent = nullptr, std::shared_ptr<penBoxGroup> penBoxes = nullptr)
        : parent(parent), penBoxes(std::move(penBoxes))
    {}
    // imageSettings: the raster import's (the document's), kept alive by the
    // caller.
    guiImportUi(wxWindow *parent, rasterImportSettings &imageSettings, std::shared_ptr<penBoxGroup> penBoxes = nullptr)
        : importUi(imageSettings), parent(parent), penBoxes(std::move(penBoxes))
    {}

    // DlgImportHPGL, DlgImportCSV and DlgImportDXF, modal on the parent,
    // with their translated import titles.
    void askHPGLImport(hpglImportSettings &settings) override;
    void askCSVImport(csvImportSettings &settings, bool xyz) override;
    void askDXFImport(dxfImportSettings &settings) override;
    // DlgImportSVG, modal on the parent.
    void askSVGImport(svgImportSettings &settings) override;
    // DlgImportSliceable, modal on the parent, titled "RWX Import
    // Parameters" (translated) for both mesh readers.
    void askSliceableImport(sliceableImportSettings &settings, bool threeD) override;
    // A modal box titled "Error" with an error icon.
    void showErrorText(const wxString &message) override;
    // Every live pen box of penBoxes lists the first firstIndex pens again, followed by
    // its entries that are not pens ("Append new pen...").
    void pensRemoved(int firstIndex) override;
    // The stock "file open" art, made once.
    wxBitmap *importedTreeIcon() override;
    // The built-in hatch image, made once.
    wxBitmap *hatchTreeIcon() override;
    // DlgImportIMG on imageSettings(), modal on the parent.
    bool askImageImport(projectData *project, const wxImage &image) override;
    // An application-modal progress dialog on the parent, hidden when it
    // reaches its maximum.
    void progressStart(const wxString &title, const wxString &message, int maximum) override;
    void progressUpdate(int value, const wxString &message) override;
    void progressEnd() override;
    ~guiImportUi() override;

private:
    wxWindow *parent;
    std::shared_ptr<penBoxGroup> penBoxes;
    wxProgressDialog *progress = nullptr;
};
