#pragma once

// The program's side of the import: the dialogs of exchange/ui on the main
// window, plus the canvas and tree selection, which only the shell knows.

#include "exchange/ui/guiImport.h"

#include <wx/string.h>

class MainWin;
class DrawCanvasSwitcher;
class projectData;
struct rasterImportSettings;

class shellImportUi : public guiImportUi {
public:
    // The dialogs over the window, whose tree and canvas selection it clears
    // (null: dialogs without a parent, no tree, no canvases); imageSettings: the document's raster
    // import settings.
    shellImportUi(MainWin *window, rasterImportSettings &imageSettings);
    // DrawCanvasBase::SelectElement with no element on the canvas in front.
    void clearCanvasSelection() override;

private:
    DrawCanvasSwitcher *canvases;
    // Unselects everything in the element tree.
    void clearTreeSelection() override;

private:
    MainWin *window;
};

// Project > Import: imports the file at path (fileName: the name without
// directory) into the project with the window's dialogs and widgets, and
// reports failures itself. The raster import starts from and keeps
// imageSettings (the document's). Returns the result code, which the menu command
// need not look at.
int importFile(MainWin *window, const wxString &fileName, const wxString &path, projectData *project,
               rasterImportSettings &imageSettings);
