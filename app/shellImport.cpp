#include "app/shellImport.h"

#include "app/EntityPanel.h"
#include "app/MainWin.h"
#include "canvas/DrawCanvasBase.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "exchange/importDriver.h"

shellImportUi::shellImportUi(rasterImportSettings &imageSettings, DrawCanvasSwitcher *views)
    : guiImportUi(mainWindow, imageSettings), canvases(views)
{}

void shellImportUi::clearCanvasSelection()
{
    if (!canvases)
        return;
    if (DrawCanvasBase *canvas = canvases->GetCurrentCanvas())
        canvas->SelectElement(nullptr, false);
}

void shellImportUi::clearTreeSelection()
{
    if (elementTree)
        elementTree->UnselectAll();
}

int importFile(const wxString &fileName, const wxString &path, projectData *project,
               rasterImportSettings &imageSettings, DrawCanvasSwitcher *canvases)
{
    shellImportUi ui(imageSettings, canvases);
    return importFileWith(fileName, path, project, ui);
}
