#pragma once

// The panel in the main window that holds the drawing canvases and decides
// which of them the user sees: the main top-view canvas alone, the view
// from the right, the front view, the 3D view, or all four in a 2 x 2
// split. The main window makes it and hands it to whoever needs the
// canvases: element commands and the property panel go to GetMainCanvas,
// view requests to GetCurrentCanvas, every redraw to Refresh. Its canvases
// know it as their parent and share its panel parts (the parameter
// notebook and the property panel's grid and layer boxes).
//
// The side views and the 3D view exist only while 3D is available for the
// project; they are created when first needed and then only hidden. The
// tool edition holds the main canvas alone (view mode always 1).
//
// The laser edition makes its 3D canvas (DrawCanvas3D) through the factory
// (set3DCanvasFactory, the edition's by default); without one, the 3D and split modes show the three
// 2D views in the split layout with an empty bottom-right quadrant.

#include "canvas/DrawCanvasBase.h"
#include "canvas/canvasPanelParts.h"

#include <wx/panel.h>

#include <memory>

class DrawCanvas;
class hostServices;
class projectData;
class projectDocument;
class wxBookCtrlBase;
class wxSizeEvent;

class DrawCanvasSwitcher : public wxPanel {
public:
    // Creates the panel (black background) and the main canvas (view 1);
    // view mode 1. The canvases show the document's project and reach the
    // shell through the host (null: a silent one); both outlive the panel.
    // The main canvas puts the property panel into the parameter notebook
    // when there is one; element pages are shown in it, emptyPage (its
    // "None" page) while none is.
    DrawCanvasSwitcher(wxWindow *parent, projectDocument &document, hostServices *shell,
                       wxBookCtrlBase *parameterNotebook = nullptr, wxWindow *emptyParameterPage = nullptr);
    // The same for a project record: the panel keeps a document of its own
    // over the record.
    DrawCanvasSwitcher(wxWindow *parent, projectData *project, hostServices *shell = nullptr);
    ~DrawCanvasSwitcher() override;

    // Lays the canvases out: the shown canvas fills the panel; in the split
    // layout four quadrants of (W/2) x (H/2) at x 0 and W/2 + 1, y 0 and
    // H/2 + 1.
    void OnSize(wxSizeEvent &event);
    // Refreshes the visible canvases (all four in split view), never the
    // panel itself.
    void Refresh(bool eraseBackground = true, const wxRect *rect = nullptr) override;

    // Forwarded to the shown canvas, or to every canvas in split view.
    void ZoomToWorkingArea();
    // The result of the last canvas called: true when it found nothing to
    // zoom to.
    bool ZoomToSelection();
    void Zoom(float factor);

    // Switches to view mode 1, 2, 4, 8 or 15. Without 3D (is3DAvailable)
    // every mode but 1 is ignored. Creating a canvas fits the views to the
    // working area (not for mode 8).
    void SetViewMode(int mode);
    int GetViewMode() const;
    // The canvas view commands address: the shown one, or in split view
    // the one the mouse was last over (the main canvas before any).
    DrawCanvasBase *GetCurrentCanvas();
    DrawCanvas *GetMainCanvas();
    // The canvases of the other views; null until first needed.
    DrawCanvasBase *GetRightCanvas();
    DrawCanvasBase *GetFrontCanvas();
    DrawCanvasBase *Get3DCanvas();
    // Whether the panel currently shows the split layout (mode 15, or mode
    // 8 while there is no 3D canvas).
    bool IsSplitLayout() const;
    // DrawCanvas::UpdateElementPanel of the main canvas.
    void UpdateMainPanel();

    // How this panel makes its 3D canvas when first needed: the edition's
    // (DrawCanvas3D in the laser edition) unless another is set before; null
    // (the tool edition's) leaves the 3D quadrant empty.
    using canvas3DFactory = DrawCanvasBase *(*)(wxWindow *parent, projectDocument &document);
    void set3DCanvasFactory(canvas3DFactory factory);
    static canvas3DFactory default3DCanvasFactory();

    // The document the canvases show and the shell they report to.
    projectDocument &Document() const { return *document; }
    hostServices &Shell() const;
    // What the canvases share of the parameter notebook and the property
    // panel.
    canvasPanelParts &PanelParts() { return panelParts; }
    // What the canvases of this panel share of their run (the size they
    // last saw, the view the mouse was last over).
    canvasSharedState &SharedState() { return sharedState; }

    projectData *project;
    DrawCanvasBase *shownCanvas; // null in the split layout
    DrawCanvasBase *rightCanvas;
    DrawCanvasBase *frontCanvas;
    DrawCanvasBase *canvas3D;
    DrawCanvas *mainCanvas;
    int viewMode;

private:
    std::unique_ptr<projectDocument> ownDocument;
    projectDocument *document;
    hostServices *shell;
    canvasPanelParts panelParts;
    canvasSharedState sharedState;
    canvas3DFactory make3DCanvas = default3DCanvasFactory();

    // Positions and sizes of the split layout.
    void LayoutSplit();
    // The canvas of a view kind, made when it does not exist yet; sets
    // created when it made one.
    DrawCanvasBase *EnsureCanvas(int view, bool &created);

    wxDECLARE_EVENT_TABLE();
};
