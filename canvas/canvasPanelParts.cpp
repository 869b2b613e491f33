/*
 * Keeps plain pointers to windows owned elsewhere from dangling. The notebook, geometry page and
 * layer page are each bound to onWindowDestroyed, which clears the pointers that depend on the
 * window that went. The destructor and setPropertyPanel unbind first, so no window keeps a handler
 * into a record that has let go of it.
 */
#include "canvas/canvasPanelParts.h"

#include "widgets/vadoPenComboBox.h"

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/window.h>

canvasPanelParts::canvasPanelParts(wxBookCtrlBase *notebook, wxWindow *emptyPage)
    : parameterNotebook(notebook), emptyParameterPage(emptyPage), penBoxes(std::make_shared<penBoxGroup>())
{
    watch(parameterNotebook);
}

canvasPanelParts::~canvasPanelParts()
{
    // The windows that are still there must not report to a record that is
    // gone.
    forget(parameterNotebook);
    forget(geometryPage);
    forget(layerPage);
}

void canvasPanelParts::setPropertyPanel(wxWindow *geometry, wxGrid *grid, wxWindow *layers,
                                        wxCheckBox *const (&boxes)[LAYER_COUNT])
{
    // The old pages are unbound while their pointers are still known; this also prevents a double
    // binding when the same pages are set again.
    forget(geometryPage);
    forget(layerPage);
    geometryPage = geometry;
    coordinatesGrid = grid;
    layerPage = layers;
    for (int layer = 0; layer < LAYER_COUNT; ++layer)
        layerVisibleBoxes[layer] = boxes[layer];
    watch(geometryPage);
    watch(layerPage);
}

bool canvasPanelParts::isLayerVisible(int layer) const
{
    // Keeps the index inside the array: 9 reads the last box, while -1 and 10 count as visible.
    if (layer < 0 || layer >= LAYER_COUNT)
        return true;
    const wxCheckBox *box = layerVisibleBoxes[layer];
    return !box || box->GetValue();
}

void canvasPanelParts::watch(wxWindow *window)
{
    if (window)
        window->Bind(wxEVT_DESTROY, &canvasPanelParts::onWindowDestroyed, this);
}

void canvasPanelParts::forget(wxWindow *window)
{
    if (window)
        window->Unbind(wxEVT_DESTROY, &canvasPanelParts::onWindowDestroyed, this);
}

void canvasPanelParts::onWindowDestroyed(wxWindowDestroyEvent &event)
{
    // Children report their own destruction through their parents too:
    // only the watched window itself counts.
    wxObject *gone = event.GetEventObject();
    // The null test matters because an unset pointer here would otherwise equal a null event
    // object.
    if (gone && gone == parameterNotebook) {
        parameterNotebook = nullptr;
        emptyParameterPage = nullptr;
        shownParameterPage = nullptr;
    } else if (gone && gone == geometryPage) {
        geometryPage = nullptr;
        coordinatesGrid = nullptr;
    } else if (gone && gone == layerPage) {
        layerPage = nullptr;
        for (wxCheckBox *&box : layerVisibleBoxes)
            box = nullptr;
    }
    // Lets other handlers of the destruction run too.
    event.Skip();
}
