#include "app/shellImport.h"

#include "app/EntityPanel.h"
#include "app/MainWin.h"
#include "canvas/DrawCanvasBase.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "exchange/importDriver.h"

shellImportUi::shellImportUi(rasterImportSettings &imageSettings) : guiImportUi(mainWindow, imageSettings) {}

void shellImportUi::clearCanvasSelection()
{
    if (!canvasSwitcher)
        return;
    if (DrawCanvasBase *canvas = canvasSwitcher->GetCurrentCanvas())
        canvas->SelectElement(nullptr, false);
}

void shellImportUi::clearTreeSelection()
{
    if (elementTree)
        elementTree->UnselectAll();
}

int importFile(const wxString &fileName, const wxString &path, projectData *project,
               rasterImportSettings &imageSettings)
{
    shellImportUi ui(imageSettings);
    return importFileWith(fileName, path, project, ui);
}
