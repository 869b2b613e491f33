/*
 * Runs an import with its dialogs over the main window and clears the selections there through the
 * window's own widgets.
 */
#include "app/shellImport.h"

#include "app/EntityPanel.h"
#include "app/MainWin.h"
#include "canvas/DrawCanvasBase.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "exchange/importDriver.h"

// The canvas switcher is looked up once here, the element tree anew at each clearing. A null owner
// turns both clearings into no-ops.
shellImportUi::shellImportUi(MainWin *owner, rasterImportSettings &imageSettings)
    : guiImportUi(owner, imageSettings, owner ? owner->PenBoxes() : nullptr),
      canvases(owner ? owner->CanvasSwitcher() : nullptr), window(owner)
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
    if (EntityPanel *tree = window ? window->ElementTree() : nullptr)
        tree->UnselectAll();
}

int importFile(MainWin *window, const wxString &fileName, const wxString &path, projectData *project,
               rasterImportSettings &imageSettings)
{
    // Lives only until importFileWith returns.
    shellImportUi ui(window, imageSettings);
    return importFileWith(fileName, path, project, ui);
}
