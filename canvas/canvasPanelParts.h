#pragma once

// What the canvases of one window share of the main window's left pane:
// the parameter notebook and its "None" page (made by the main window; null
// for canvases without one), the element page last put at position 0 of
// the notebook, and the property panel's geometry page, coordinates grid and
// layer visibility boxes (made by the main canvas; null until then), and the
// group of live pen boxes of the window (the property panel's, the slice
// page's, the dialogs' the main window opens). The
// canvas switcher holds one for its canvases; a canvas made on its own is
// given one or keeps an empty one.
//
// The windows belong to the notebook, which may go before the canvases: a
// window that goes takes its pointers here with it (the notebook: the
// notebook, its "None" page and the shown page; the geometry page: the page
// and the grid; the layer page: the boxes).
//
// Everything here runs on the GUI thread.

#include <memory>

class penBoxGroup;
class wxBookCtrlBase;
class wxCheckBox;
class wxGrid;
class wxWindow;
class wxWindowDestroyEvent;

constexpr int LAYER_COUNT = 10;

class canvasPanelParts {
public:
    // The notebook and its "None" page (both may be null).
    explicit canvasPanelParts(wxBookCtrlBase *notebook = nullptr, wxWindow *emptyPage = nullptr);
    ~canvasPanelParts();
    canvasPanelParts(const canvasPanelParts &) = delete;
    canvasPanelParts &operator=(const canvasPanelParts &) = delete;

    // The property panel's pages once the main canvas has built them: the
    // geometry page with the grid, and the layer page with the ten boxes.
    void setPropertyPanel(wxWindow *geometry, wxGrid *grid, wxWindow *layers, wxCheckBox *const (&boxes)[LAYER_COUNT]);

    // Whether an element on that layer is drawn: layers 0 to 9 follow their
    // visibility box (visible while the boxes do not exist), any other value
    // counts as visible.
    bool isLayerVisible(int layer) const;

    wxBookCtrlBase *parameterNotebook;
    wxWindow *emptyParameterPage;
    // The element parameter page last put at position 0 of the notebook.
    wxWindow *shownParameterPage = nullptr;
    wxWindow *geometryPage = nullptr;
    wxGrid *coordinatesGrid = nullptr;
    wxCheckBox *layerVisibleBoxes[LAYER_COUNT] = {};
    // Never null.
    std::shared_ptr<penBoxGroup> penBoxes;

private:
    wxWindow *layerPage = nullptr;

    void watch(wxWindow *window);
    void forget(wxWindow *window);
    void onWindowDestroyed(wxWindowDestroyEvent &event);
};
