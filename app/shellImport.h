#pragma once

// The program's side of the import: the dialogs of exchange/ui on the main
// window, plus the canvas and tree selection, which only the shell knows.

#include "exchange/ui/guiImport.h"

#include <wx/string.h>

class DrawCanvasSwitcher;
class projectData;
struct rasterImportSettings;

class shellImportUi : public guiImportUi {
public:
    // imageSettings: the document's raster import settings; canvases: the
    // views of the window (null: none).
    shellImportUi(rasterImportSettings &imageSettings, DrawCanvasSwitcher *canvases);
    // DrawCanvasBase::SelectElement with no element on the canvas in front.
    void clearCanvasSelection() override;

private:
    DrawCanvasSwitcher *canvases;
    // Unselects everything in the element tree.
    void clearTreeSelection() override;
};

// Project > Import: imports the file at path (fileName: the name without
// directory) into the project with the program's dialogs and windows, and
// reports failures itself. The raster import starts from and keeps
// imageSettings (the document's). The selection of the canvases (when
// given) is cleared before the new elements come. Returns the result code,
// which the menu command need not look at.
int importFile(const wxString &fileName, const wxString &path, projectData *project,
               rasterImportSettings &imageSettings, DrawCanvasSwitcher *canvases = nullptr);
