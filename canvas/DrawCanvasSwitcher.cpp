/*
 * Shows either one canvas across the whole panel or up to four in quadrants, and passes zoom and
 * redraw calls on to whichever are showing. SetViewMode drives it: it hides the canvases, has
 * EnsureCanvas make those still needed, stores shownCanvas and viewMode, then sizes, shows and
 * redraws. Between calls a null shownCanvas goes with the split layout, and the forwarding methods
 * branch on IsSplitLayout. The main canvas exists from construction on, while the other three may
 * be null.
 */
#include "canvas/DrawCanvasSwitcher.h"

#include "canvas/DrawCanvas.h"
#include "canvas/canvasShellPort.h"
#include "document/projectDocument.h"
#include "model/hostCapabilities.h"
#include "model/hostServices.h"

#if !QV_EDITION_TOOL
#include "canvas/DrawCanvas3D.h"
#endif

// clang-format off
wxBEGIN_EVENT_TABLE(DrawCanvasSwitcher, wxPanel)
    EVT_SIZE(DrawCanvasSwitcher::OnSize)
wxEND_EVENT_TABLE()
    // clang-format on

    DrawCanvasSwitcher::DrawCanvasSwitcher(wxWindow *parent, projectDocument &projectDoc, hostServices *shellPort,
                                           wxBookCtrlBase *parameterNotebook, wxWindow *emptyParameterPage)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      project(projectDoc.project()), shownCanvas(nullptr), rightCanvas(nullptr), frontCanvas(nullptr),
      canvas3D(nullptr), mainCanvas(nullptr), viewMode(VIEW_TOP), document(&projectDoc), shell(shellPort),
      panelParts(parameterNotebook, emptyParameterPage)
{
    mainCanvas = new DrawCanvas(this, *document, VIEW_TOP);
    SetBackgroundColour(*wxBLACK);
    shownCanvas = mainCanvas;
}

// Members initialise in the order the class declares them. ownDocument stands before document
// there, so the pointer taken from it here is already valid; swapping the declarations would break
// this.
DrawCanvasSwitcher::DrawCanvasSwitcher(wxWindow *parent, projectData *projectRecord, hostServices *shellPort)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      project(projectRecord), shownCanvas(nullptr), rightCanvas(nullptr), frontCanvas(nullptr), canvas3D(nullptr),
      mainCanvas(nullptr), viewMode(VIEW_TOP), ownDocument(std::make_unique<projectDocument>(projectRecord)),
      document(ownDocument.get()), shell(shellPort)
{
    mainCanvas = new DrawCanvas(this, *document, VIEW_TOP);
    SetBackgroundColour(*wxBLACK);
    shownCanvas = mainCanvas;
}

hostServices &DrawCanvasSwitcher::Shell() const
{
    // A null shell is replaced here, so callers get a reference without testing for one.
    return shell ? *shell : silentHost();
}

DrawCanvasSwitcher::~DrawCanvasSwitcher()
{
    // The canvases go before the document they observe.
    DestroyChildren();
    // OnSize and UpdateMainPanel test this pointer, so a late call does nothing instead of
    // reaching a deleted canvas.
    mainCanvas = nullptr;
}

DrawCanvasSwitcher::canvas3DFactory DrawCanvasSwitcher::default3DCanvasFactory()
{
#if QV_EDITION_TOOL
    return nullptr;
#else
    // The laser edition's 3D view, shown in view mode 8 and in the split view.
    return DrawCanvas3D::Create;
#endif
}

void DrawCanvasSwitcher::set3DCanvasFactory(canvas3DFactory factory)
{
    make3DCanvas = factory;
}

bool DrawCanvasSwitcher::IsSplitLayout() const
{
    return viewMode == VIEW_SPLIT || (viewMode == VIEW_3D && !canvas3D);
}

void DrawCanvasSwitcher::LayoutSplit()
{
    const wxSize size = GetSize();
    const int w = size.GetWidth() / 2;
    const int h = size.GetHeight() / 2;
    // Only the size is set, so the main canvas keeps its position. A panel of 801 x 601 gives
    // quadrants of 400 x 300, with the right column at x 401 and the lower row at y 301.
    mainCanvas->SetSize(w, h);
    if (rightCanvas)
        rightCanvas->SetSize(w + 1, 0, w, h);
    if (frontCanvas)
        frontCanvas->SetSize(0, h + 1, w, h);
    if (canvas3D)
        canvas3D->SetSize(w + 1, h + 1, w, h);
}

void DrawCanvasSwitcher::OnSize(wxSizeEvent &)
{
    if (!mainCanvas)
        return;
    if (!IsSplitLayout()) {
        if (shownCanvas) {
            const wxSize size = GetSize();
            shownCanvas->SetSize(size.GetWidth(), size.GetHeight());
        }
        return;
    }
    LayoutSplit();
}

void DrawCanvasSwitcher::Refresh(bool eraseBackground, const wxRect *rect)
{
    if (IsSplitLayout()) {
        DrawCanvasBase *all[4] = {mainCanvas, rightCanvas, frontCanvas, canvas3D};
        for (DrawCanvasBase *canvas : all) {
            if (canvas)
                canvas->Refresh(eraseBackground, rect);
        }
        return;
    }
    if (shownCanvas)
        shownCanvas->Refresh(eraseBackground, rect);
}

void DrawCanvasSwitcher::ZoomToWorkingArea()
{
    if (IsSplitLayout()) {
        DrawCanvasBase *all[4] = {mainCanvas, rightCanvas, frontCanvas, canvas3D};
        for (DrawCanvasBase *canvas : all) {
            if (canvas)
                canvas->ZoomToWorkingArea();
        }
        return;
    }
    if (shownCanvas)
        shownCanvas->ZoomToWorkingArea();
}

bool DrawCanvasSwitcher::ZoomToSelection()
{
    if (IsSplitLayout()) {
        // Each answer overwrites the one before, so array order decides: canvas3D has the last
        // word, or frontCanvas when there is no 3D canvas.
        bool result = true;
        DrawCanvasBase *all[4] = {mainCanvas, rightCanvas, frontCanvas, canvas3D};
        for (DrawCanvasBase *canvas : all) {
            if (canvas)
                result = canvas->ZoomToSelection();
        }
        return result;
    }
    return shownCanvas ? shownCanvas->ZoomToSelection() : true;
}

void DrawCanvasSwitcher::Zoom(float factor)
{
    if (IsSplitLayout()) {
        DrawCanvasBase *all[4] = {mainCanvas, rightCanvas, frontCanvas, canvas3D};
        for (DrawCanvasBase *canvas : all) {
            if (canvas)
                canvas->Zoom(factor);
        }
        return;
    }
    if (shownCanvas)
        shownCanvas->Zoom(factor);
}

DrawCanvasBase *DrawCanvasSwitcher::EnsureCanvas(int view, bool &created)
{
    // Every view other than right and front lands in the 3D slot, so VIEW_TOP must not be passed:
    // it would yield canvas3D, not the main canvas.
    DrawCanvasBase **slot = view == VIEW_RIGHT ? &rightCanvas : view == VIEW_FRONT ? &frontCanvas : &canvas3D;
    if (*slot)
        return *slot;
    if (view == VIEW_3D) {
        if (!make3DCanvas)
            return nullptr;
        *slot = make3DCanvas(this, *document);
    } else {
        *slot = new DrawCanvasBase(this, *document, view);
    }
    // Set but never cleared, so SetViewMode can pass one flag through several calls and learn
    // whether any made a canvas. A factory that returns null leaves the slot empty and is tried
    // again next time.
    if (*slot)
        created = true;
    return *slot;
}

void DrawCanvasSwitcher::SetViewMode(int mode)
{
#if QV_EDITION_TOOL
    if (mode != VIEW_TOP)
        return;
#else
    if (mode != VIEW_TOP && !is3DAvailable(project))
        return;
#endif
    if (mode != VIEW_TOP && mode != VIEW_RIGHT && mode != VIEW_FRONT && mode != VIEW_3D && mode != VIEW_SPLIT)
        return;

    // Unknown and unavailable modes have returned by now, so a rejected request leaves the display
    // as it was. All canvases are hidden first because the new mode may use fewer than the old
    // one.
    mainCanvas->Show(false);
    if (rightCanvas)
        rightCanvas->Show(false);
    if (frontCanvas)
        frontCanvas->Show(false);
    if (canvas3D)
        canvas3D->Show(false);

    bool created = false;
    DrawCanvasBase *shown = nullptr;
    switch (mode) {
    case VIEW_TOP:
        shown = mainCanvas;
        break;
    case VIEW_RIGHT:
    case VIEW_FRONT:
        shown = EnsureCanvas(mode, created);
        break;
    case VIEW_3D:
        // Without a 3D canvas the three 2D views stand in, split.
        shown = EnsureCanvas(VIEW_3D, created);
        if (!shown) {
            EnsureCanvas(VIEW_RIGHT, created);
            EnsureCanvas(VIEW_FRONT, created);
        }
        break;
    case VIEW_SPLIT:
        EnsureCanvas(VIEW_RIGHT, created);
        EnsureCanvas(VIEW_FRONT, created);
        EnsureCanvas(VIEW_3D, created);
        break;
    }

    // Both are stored before the zoom and redraw below, which pick their canvases through
    // IsSplitLayout.
    shownCanvas = shown;
    viewMode = mode;
    if (shownCanvas) {
        const wxSize size = GetSize();
        shownCanvas->SetSize(0, 0, size.GetWidth(), size.GetHeight());
        shownCanvas->Show(true);
    } else {
        LayoutSplit();
        DrawCanvasBase *all[4] = {mainCanvas, rightCanvas, frontCanvas, canvas3D};
        for (DrawCanvasBase *canvas : all) {
            if (canvas)
                canvas->Show(true);
        }
    }

    // A first visit to mode 2 makes the right canvas and fits it; a second makes nothing and keeps
    // the zoom. Going on to mode 15 makes the front canvas, so all visible views are refitted, the
    // main one included. The fit waits until the canvases have been sized.
    if (created && !(mode == VIEW_3D && canvas3D))
        ZoomToWorkingArea();
    Refresh(true, nullptr);
    UpdateMainPanel();
    // Runs on every accepted call, so choosing the current mode again also cancels element
    // creation.
    mainCanvas->CancelElementCreation();
}

int DrawCanvasSwitcher::GetViewMode() const
{
    return viewMode;
}

DrawCanvasBase *DrawCanvasSwitcher::GetCurrentCanvas()
{
    if (shownCanvas)
        return shownCanvas;
    // Reached only while no single canvas is shown. A view whose canvas does not exist falls
    // through to the main canvas, as VIEW_TOP does.
    switch (sharedState.lastMouseView) {
    case VIEW_RIGHT:
        if (rightCanvas)
            return rightCanvas;
        break;
    case VIEW_FRONT:
        if (frontCanvas)
            return frontCanvas;
        break;
    case VIEW_3D:
        if (canvas3D)
            return canvas3D;
        break;
    default:
        break;
    }
    return mainCanvas;
}

DrawCanvas *DrawCanvasSwitcher::GetMainCanvas()
{
    return mainCanvas;
}

DrawCanvasBase *DrawCanvasSwitcher::GetRightCanvas()
{
    return rightCanvas;
}

DrawCanvasBase *DrawCanvasSwitcher::GetFrontCanvas()
{
    return frontCanvas;
}

DrawCanvasBase *DrawCanvasSwitcher::Get3DCanvas()
{
    return canvas3D;
}

void DrawCanvasSwitcher::UpdateMainPanel()
{
    if (mainCanvas)
        mainCanvas->UpdateElementPanel();
}
