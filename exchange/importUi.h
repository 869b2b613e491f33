#pragma once

// What the import driver and the readers need of the windows: the readers'
// parameter dialogs, an error box, the canvas and tree selection, the live
// pen boxes and the image loader of the raster attempt. The program passes
// shellImportUi (app/shellImport.h: the dialogs of exchange/ui/guiImport.h
// plus the shell's selection); this base answers without a display:
// every dialog keeps the settings it is given (the dialogs' start values),
// messages go to the standard error stream and the windows are left alone.
// Tests derive from it to record what was asked.

#include "exchange/importSettings.h"

#include <wx/string.h>

#include <memory>

class wxBitmap;
class wxImage;
class projectData;
struct rasterImportSettings;
struct svgImportSettings;

class importUi {
public:
    // The raster import works on settings of its own, starting from the
    // built-in ones.
    importUi();
    // The raster import works on imageSettings (the document's, which last
    // the run), which the caller keeps alive.
    explicit importUi(rasterImportSettings &imageSettings);
    virtual ~importUi();
    importUi(const importUi &) = delete;
    importUi &operator=(const importUi &) = delete;

    // The raster import's settings: the dialog starts from them and writes
    // them, the conversion reads them.
    rasterImportSettings &imageSettings() const { return *rasterSettings; }

    // The parameter dialogs. They have an OK button only, so they never
    // cancel: the settings hold what the user confirmed.
    virtual void askHPGLImport(hpglImportSettings &settings);
    virtual void askCSVImport(csvImportSettings &settings, bool xyz);
    virtual void askDXFImport(dxfImportSettings &settings);
    virtual void askSVGImport(svgImportSettings &settings);
    // The mesh readers' dialog (STL, RWX). threeD: whether the layers can
    // keep their height; without it "Real 3D" cannot be chosen.
    virtual void askSliceableImport(sliceableImportSettings &settings, bool threeD);

    // A modal box titled "Error" (translated) showing the message as it is.
    virtual void showErrorText(const wxString &message);
    // A reader's failure told to the user by the reader itself, in the box
    // of showErrorText: the driver then adds no second message for it.
    void reportFailure(const wxString &message);
    // Whether reportFailure was called since the last call of this.
    bool takeReportedFailure();

    // Nothing selected on the canvas in front (before the new elements are
    // added), and nothing selected in the element tree (after).
    virtual void clearCanvasSelection();
    virtual void clearTreeSelection();

    // The project holds its first firstIndex pens only (a failed import
    // took back those it added): the live pen boxes drop the entries of
    // the pens that are gone and keep the rest.
    virtual void pensRemoved(int firstIndex);

    // The tree icon of the "Imported %d" members of an import group; shared,
    // never deleted by an element. Null: no icon.
    virtual wxBitmap *importedTreeIcon();
    // The tree icon of the hatches of a CLI import (15 x 15); shared, never
    // deleted by an element. Null: no icon.
    virtual wxBitmap *hatchTreeIcon();

    // The raster attempt: true when the file loads as a valid image with
    // one of the registered image handlers (the image is filled then). The
    // base asks the handlers that are registered, quietly, after the
    // picture's declared size passed (exchange/rasterImageLoader.h).
    virtual bool loadRasterImage(const wxString &path, wxImage &image);

    // The raster import dialog on the image (which it never changes); it
    // writes imageSettings(). False when the user cancelled. The base
    // confirms the settings as they are.
    virtual bool askImageImport(projectData *project, const wxImage &image);
    // The raster import's progress: a dialog with a title, a message and a
    // maximum; updates with a value and a new message (empty: the message
    // stays); and its end, after which it is gone. The base shows nothing.
    virtual void progressStart(const wxString &title, const wxString &message, int maximum);
    virtual void progressUpdate(int value, const wxString &message);
    virtual void progressEnd();

private:
    bool failureReported = false;
    std::unique_ptr<rasterImportSettings> ownRasterSettings;
    rasterImportSettings *rasterSettings;
};
