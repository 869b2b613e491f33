#include "app/shellImport.h"

#include "app/EntityPanel.h"
#include "app/MainWin.h"
#include "canvas/DrawCanvasBase.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "exchange/importDriver.h"

shellImportUi::shellImportUi(MainWin *owner, rasterImportSettings &imageSettings)
    : guiImportUi(owner, imageSettings), window(owner)
{}

void shellImportUi::clearCanvasSelection()
{
    if (!canvasSwitcher)
        return;
    if (DrawCanvasBase *canvas = canvasSwitcher->GetCurrentCanvas())
        canvas->SelectElement(nullptr, false);
}

void shellImportUi::clearTreeSelection()
{
    if (EntityPanel *tree = window ? window->ElementTree() : nullptr)
        tree->UnselectAll();
}

int importFile(MainWin *window, const wxString &fileName, const wxString &path, projectData *project,
               rasterImportSettings &imageSettings)
{
    shellImportUi ui(window, imageSettings);
    return importFileWith(fileName, path, project, ui);
}
