#pragma once

// The 2D drawing canvas: a panel that shows the project's working area and
// elements in one of three orthographic views (top, from the right, front)
// and lets the user edit them with the mouse. The main canvas (DrawCanvas),
// the side views and the 3D canvas all derive from it; the canvas switcher
// creates them and shows one of them or all four in a 2 x 2 split.
//
// Coordinates: a model millimetre becomes a view pixel as
// trunc(mm x zoom + offset), one offset per model axis; the window's
// vertical coordinate is parentHeight minus the view pixel, so the model
// axes grow to the right and upwards on screen. The conversions saturate at
// the 32-bit range instead of overflowing, and the zoom stays within
// [CANVAS_MIN_ZOOM, CANVAS_MAX_ZOOM] (canvas/canvasView.h).
//
// Everything here runs on the GUI thread.

#include "canvas/canvasView.h"
#include "canvas/editMaths.h"
#include "tova.h"

#include <wx/bitmap.h>
#include <wx/cursor.h>
#include <wx/panel.h>

#include <cstdint>
#include <memory>

struct geometryPoint;
class DrawCanvasSwitcher;
class canvasPainter;
class canvasPanelParts;
class hostServices;
class entityBase;
class entityGroup;
enum class elementPassKind : int;
class projectData;
class projectDocument;
class vadoExternalIOLib;
class wxCheckBox;
class wxDC;
class wxGrid;
class wxMenu;
class wxMouseEvent;
class wxPaintEvent;
class wxSizeEvent;

// The view kinds (VIEW_TOP, ...) and their axes are in canvas/viewAxes.h,
// the edit modes (EDIT_MODE_*) in canvas/editMaths.h.

// Number of view icons in the strip of the top-left corner.
constexpr int VIEW_ICON_COUNT = 5;

// What the canvases of one switcher share while they run: the parent's
// client size at the last size event (the size change that moves the
// views) and the view kind of the canvas that saw the latest mouse event
// (0 before the first one). The switcher holds it for its canvases; a
// canvas without a switcher keeps its own.
struct canvasSharedState {
    int parentW = 0;
    int parentH = 0;
    int lastMouseView = 0;
};

class DrawCanvasBase : public wxPanel {
public:
    // A canvas of the given view kind as a child of parent, showing the
    // document's project and selection (the document outlives the canvas).
    // A canvas whose parent is a canvas switcher belongs to it and shares
    // its panel parts; another one reads the parts given (which outlive it)
    // or keeps empty ones of its own. Gives selectionGroup the project and
    // creates selectionLock.
    DrawCanvasBase(wxWindow *parent, projectDocument &document, int view, canvasPanelParts *parts = nullptr);
    // Deletes the view icons, unlinks (never deletes) every member of
    // selectionGroup and releases selectionLock.
    ~DrawCanvasBase() override;

    // The shell around the canvas (through the canvas switcher that holds
    // it; a silent one for a canvas outside a switcher) and the document it
    // shows (never null).
    hostServices &Shell() const;
    projectDocument *Document() const;
    // The switcher that holds the canvas; null for a canvas on its own.
    DrawCanvasSwitcher *Switcher() const { return switcher; }
    // The parameter notebook and the property panel's parts that the
    // canvas reads (never null).
    canvasPanelParts &PanelParts() const { return *panelParts; }
    // The document's selection, shared by every canvas of the document.
    entityGroup &Selection() const { return selectionGroup; }

    // Virtual operations, in slot order.

    // Scales the view by factor about the centre of the window; a result
    // strictly between 0.9 and 1.1 snaps to 1.0. Only the two offsets of
    // the view's window axes change.
    virtual void Zoom(float factor);
    // Fits the working area into the view (the side views fit the width).
    // An empty working area changes nothing but the refresh.
    virtual void ZoomToWorkingArea();
    // Fits the selection's box; true when it changed nothing (empty
    // selection, no geometry, or a zero-sized extent in both view axes).
    virtual bool ZoomToSelection();
    // The mouse editing (selection, handles, dragging, panning). Called by
    // OnMouseEvent for every mouse event that the view icons did not take.
    // Interactive creation first (HandleCreationMouse); then a left press
    // selects (no handle active) and records the drag start, a drag
    // performs the hovered handle's edit or pans, a release brings the
    // edited geometry up to date, a hover looks for handles, and a right
    // release opens the context menu. The 3D view has its own.
    virtual void OnMouse(wxMouseEvent &event);
    // Paints grid, axes, working area, elements and the selection.
    virtual void Draw(wxDC &dc);

    // What the paint handler does to its buffer before Draw: no smoothing,
    // cleared to the project's background colour, transparent brush.
    void PreparePaintDC(wxDC &dc);

    // Event handlers (static event table).
    void OnPaint(wxPaintEvent &event);
    void OnMouseEvent(wxMouseEvent &event);
    void OnSize(wxSizeEvent &event);

    // Model millimetres <-> view pixels on this canvas's zoom and offsets.
    int MmToPixelX(double x) const { return canvasMmToPixel(x, zoom, offsetX); }
    int MmToPixelY(double y) const { return canvasMmToPixel(y, zoom, offsetY); }
    int MmToPixelZ(double z) const { return canvasMmToPixel(z, zoom, offsetZ); }

    // Window position (u right, v down) of a view pixel triple.
    wxPoint ProjectToWindow(int x, int y, int z) const;

    // Element drawing: images, jumps and geometry from the project's root
    // group (canvas/elementPass.h; the 3D view projects the same passes
    // through its camera).
    void DrawElements(canvasPainter &painter);
    // The view-icon strip in the top-left corner, after Draw.
    void DrawViewIcons(wxDC &dc);
    // Whether the icon strip is shown on this canvas, and whether the icon
    // with that code is shown (and can be hit).
    bool IsIconStripShown() const;
    bool IsViewIconShown(int code) const;
    // Code of the shown icon at that window position, 0 when none.
    int ViewIconAt(int x, int y) const;
    // The view kind of the canvas that saw the most recent mouse event
    // among the canvases that share this one's state (0 before the first
    // one).
    int GetLastMouseView() const { return shared->lastMouseView; }
    // The first member of selectionGroup that is a slice group, or null.
    entityBase *GetSelectedSliceGroup();
    // Sizes the coordinates grid to the height of the panel that holds it.
    void LayoutCoordinateGrid();

    // Selection (shared selectionGroup, guarded by this canvas's lock).
    // Empties selectionGroup under the lock; nothing else is updated.
    void ClearSelection();
    // ClearSelection, then the element alone, then refreshes this canvas.
    void SelectOnly(entityBase *element);
    // Null clears the selection; otherwise adds the element unless it is
    // already selected (also as a member of a selected group).
    void SelectElement(entityBase *element, bool selectInTree);
    // SelectElement(element, false) for each element in turn, null ones
    // left out, with the same outcome, in one pass over the selection and
    // the elements: what the tree's selection of many items costs.
    void SelectElements(const std::vector<entityBase *> &elements);
    // Takes the element out of the selection (Shift/Ctrl click on a
    // selected element) under the lock. The tree, the menus, the tools, the
    // parameter page and the views are left as they are (the tree still
    // selects the element: a later click that adds one rebuilds the
    // selection from the tree's); a coordinates grid that showed another
    // element than the one left shows that one's points.
    void DeselectElement(entityBase *element);

    // Hit tests in model millimetres (canvas/hitTest.h). axisMask: bit 0
    // x, bit 1 y, bit 2 z; FindElementAt uses this canvas's view axes and
    // the layer visibility boxes and returns top-level elements only.
    entityBase *FindElementAt(double x, double y, double z, double tolerance, bool includeBitmaps);
    // The element and point commands at the pointer (right button released
    // over a canvas, or from the coordinates grid: only the point
    // entries). Nothing while an element plug-in creates its element. The
    // chosen command goes to the main canvas's OnMenuCommand, whichever
    // view showed the menu.
    void ShowContextMenu(bool fromGrid);
    // The menu ShowContextMenu shows, built from the current selection, the
    // grid's selection and point drag mode.
    wxMenu *BuildContextMenu(bool fromGrid);
    // Rows of the coordinates grid whose first cell is selected.
    int CountSelectedGridRows() const;

    // Moves transformed point index of the element and sets its source
    // point through the inverse matrix; false (nothing changed) when the
    // index is out of range or the matrix cannot be inverted.
    bool MoveDot(entityBase *element, double dx, double dy, double dz, int index);
    // Forgets the remembered parent client size (OnSize) of the canvases
    // that share this one's state: the next size event only records it.
    void ResetSizeMemory();
    // The user zoomed or panned: the start-up fit no longer follows the
    // window's size.
    void UserMovesView();

    // The view fields as one value for the view maths.
    canvasViewState GetViewState() const;
    void SetViewState(const canvasViewState &state);

    // The selection frame, box, point markers and handles (step of Draw).
    // False when it stopped early: a single element without geometry of
    // its own and no extent across the view, or a single post-processing
    // tool or data input (after its outer frame).
    void DrawSelection(wxDC &dc);
    bool DrawSelection(canvasPainter &painter);
    // Grid dots of the top view inside the area of side `side` pixels whose
    // top-left view pixel is (x0, y0); only the visible ones are made.
    void DrawGrid(canvasPainter &painter, int x0, int y0, int side);

    // The view kind (VIEW_TOP, ...) of the canvas.
    int ViewKind() const { return view; }
    // The window height the view's vertical axis is measured from: the
    // parent's client height at the last paint; set for drawing off screen.
    int ParentHeight() const { return parentHeight; }
    void SetParentHeight(int height) { parentHeight = height; }
    // The pointer at the last mouse event: model mm along axis 0, 1, 2, and
    // window pixels (x, parent height - y) along axis 0, 1.
    double PointerMm(int axis) const { return pointerMm[axis]; }
    int PointerPx(int axis) const { return pointerPx[axis]; }

    // The mouse editing's state as the last mouse event left it: the edit
    // mode the hover chose (EDIT_MODE_*) and its cursor, the line pair it
    // found (-1: none), the point a drag moves in point drag mode, the pick
    // tolerance the last paint set and the view icon under the pointer.
    int EditMode() const { return editMode; }
    wxStockCursor CursorKind() const { return cursorKind; }
    int PairIndex() const { return pairIndex; }
    entityBase *DragElement() const { return dragElement; }
    int DragIndex() const { return dragIndex; }
    int HoveredViewIcon() const { return hoveredViewIcon; }
    // Half size of point markers and pick tolerance in pixels, set by every
    // paint from the pen of the element drawn (0 before the first paint).
    int DotTolerance() const { return dotTolerance; }

protected:
    // What a paint sets (the element passes, the selection's markers).
    void SetDotTolerance(int tolerance) { dotTolerance = tolerance; }
    // Whether an element on that layer is drawn (the layer boxes).
    bool IsLayerVisible(int layer) const;
    // The coordinates grid of the window; null while there is none.
    wxGrid *CoordinatesGrid() const;

    // Interactive creation with the armed primary plug-in tool: the left
    // press creates the element, then every event goes to the plug-in until
    // it finishes or abandons the element. True when the event was taken.
    bool HandleCreationMouse(wxMouseEvent &event);

    // Projections of view pixel values onto the window with the DC's
    // current pen and brush; the 3D view kind draws nothing. A box given by
    // its corner with the largest y and z and its pixel extents is drawn
    // with its top-left window corner at that corner in all three views.
    void DrawProjectedLine(wxDC &dc, int x1, int y1, int z1, int x2, int y2, int z2);
    void DrawProjectedRectangle(wxDC &dc, int x, int y, int z, int w, int h, int d);
    // The same through a painter (its current pen and brush).
    void DrawProjectedLine(canvasPainter &painter, int x1, int y1, int z1, int x2, int y2, int z2);
    void DrawProjectedRectangle(canvasPainter &painter, int x, int y, int z, int w, int h, int d);

    // One drawing of an element pass through this view's projection, from
    // the element at the accumulated copy offset dx, dy, dz (mm); r: spot
    // radius in pixels (elementGeometry only).
    virtual void DrawPass(canvasPainter &painter, elementPassKind kind, entityBase *element, double dx, double dy,
                          double dz, double r);

    // The status-bar position text, "Pos: %f x %f x %f mm".
    static wxString FormatPositionText(double x, double y, double z);

    // Ends point drag mode: recomputes the first selected element's bounds,
    // clears pointDragMode and untoggles toolbar tool 5.
    void EndPointEdit();
    // The selecting left click at the current pointer position (no edit
    // mode, no interactive creation): a plain click selects the element
    // under the pointer alone or clears the selection; additive (Shift or
    // Ctrl) toggles it. Tolerances of 2, 5 and 10 pixels, bitmaps last.
    void SelectAtPointer(bool additive);

    // Carries out a canvas command id on the main canvas (this canvas when
    // there is no switcher and it is the main canvas kind); other ids are
    // ignored. True when a canvas took it.
    bool RunCanvasCommand(int id);
    // Hover tests under the pointer, in window pixels of this view
    // (canvas/editHandles.cpp; the handle geometry is canvas/editMaths.h).
    // Whether a point of e selected in the coordinates grid is under it.
    bool IsSelectedDotUnderPointer(entityBase *e) const;
    // Point drag mode: the first point under the pointer of e, its members
    // (groups) or its attachments; sets dragElement, dragIndex and the
    // drag-dots mode.
    bool FindDotUnderPointer(entityBase *e);
    // The line pairs of e under the pointer (point pairs, then lines that
    // may move); sets the pair modes and pairIndex.
    void FindPairUnderPointer(entityBase *e);
    // The whole hover step: the handle under the pointer, or none.
    void FindEditHandle();
    // What the handle tests read: this view, the selection's box and the
    // pointer.
    handleQuery HandleQuery(entityBase *single) const;
    // Shows a found handle: editMode, cursor and (when given) the status
    // text. False when nothing was found.
    bool TakeHandle(const handleHit &found);
    bool TakeHandle(int mode, handleCursor cursor, const char *status);
    // No handle under the pointer: the arrow, and a drag pans.
    void ShowNoHandle();

    // One drag step's edits (canvas/editTransform.cpp; the maths is
    // canvas/editMaths.h). The steps apply the change between lastPointer*
    // and pointer*; a step that would turn the box over, collapse it or
    // scale by an infinite factor changes nothing.
    dragDelta PointerDelta() const;
    // The step of a group mode (move, scale, resize, rotate) on the group.
    void EditSelection(entityGroup *group, int mode);
    // The slant of a slant mode on the element.
    void SlantElement(entityBase *e, int mode);
    // MoveDot by the step's delta for every point selected in the grid.
    void MoveSelectedDots(entityBase *element);
    // The drag step of the current editMode (or the pan without one).
    void DragStep(entityBase *single);
    // The current pointer becomes the previous one (press, drag step).
    void RememberPointer()
    {
        lastPointerPx[0] = pointerPx[0];
        lastPointerPx[1] = pointerPx[1];
        for (int i = 0; i < 3; ++i)
            lastPointerMm[i] = pointerMm[i];
    }
    // The release after a drag: geometry, active groups, grid, views.
    void FinishEdit();
    // The selected elements' transformed points and the selection's box
    // follow their matrices now, so that the next step reads the real box.
    void FollowSelectionGeometry();

    // The window size used for fits and zooms.
    void GetViewSize(int &w, int &h) const;

    bool dragging; // an edit drag or plug-in interaction runs
    entityBase *dragElement; // point drag mode: the point being dragged
    int dragIndex;
    int editMode; // EDIT_MODE_*
    int pairIndex; // -1: none
    wxStockCursor cursorKind; // the cursor the hover set last
    int hoveredViewIcon; // code of the icon under the pointer, 0 none
    projectData *project;
    projectDocument *document;
    entityGroup &selectionGroup; // the document's selection
    bool &pointDragMode; // the document's point drag tool
    double pointerMm[3]; // pointer in model mm at the last mouse event
    int pointerPx[2]; // window x, parentHeight - window y
    tova_mutex selectionLock = nullptr; // taken around changes and walks of selectionGroup
    int parentHeight; // parent's client height at the last paint
    double zoom; // pixels per millimetre
    int offsetX, offsetY, offsetZ;
    int view; // VIEW_TOP, VIEW_RIGHT, VIEW_FRONT or VIEW_3D

private:
    // What a call of SelectElement that added the element sets: the zoom
    // and point tools for the element.
    void EnableSelectionCommands(const entityBase *element);
    // The element's parameter page in front when it is the only element
    // selected and has one, otherwise the "None" page.
    void ShowParameterPageOf(entityBase *element);
    // What the element passes of the 2D views read of the canvas.
    friend class canvasPlaneView;

    DrawCanvasSwitcher *switcher; // the parent when it is a switcher
    canvasSharedState ownShared; // a canvas on its own
    canvasSharedState *shared; // the switcher's, or ownShared
    std::unique_ptr<canvasPanelParts> ownParts; // a canvas on its own without parts given
    canvasPanelParts *panelParts;
    int dotTolerance = 0;
    double lastPointerMm[3] = {0, 0, 0}; // the one before
    int lastPointerPx[2] = {0, 0};
    // The button held now went down for an interactive creation (or on a
    // view icon): its drag neither edits nor pans, even when the creation
    // has ended meanwhile.
    bool creationGesture = false;
    wxBitmap *viewIcons[VIEW_ICON_COUNT] = {}; // owned; null in the tool edition

    wxDECLARE_EVENT_TABLE();
};
