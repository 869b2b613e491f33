#include "canvas/DrawCanvasBase.h"

#include "canvas/DrawCanvas.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "canvas/canvasPanelParts.h"
#include "canvas/canvasShellPort.h"
#include "canvas/customNotebookPage.h"
#include "canvas/elementPainter.h"
#include "canvas/hitTest.h"
#include "document/projectDocument.h"
#include "model/elementGeometry.h"
#include "model/entityGroup.h"
#include "model/hostCapabilities.h"
#include "model/hostServices.h"
#include "model/penData.h"
#include "model/pluginHost.h"
#include "model/pluginServices.h"
#include "model/pointerSet.h"
#include "model/projectData.h"
#include "model/vadoExternalIOLib.h"
#include "widgets/builtinImages.h"
#include "widgets/toolkitLayout.h"
#include "widgets/tovaResourceBundle.h"
#include "widgets/tovaTextCtrl.h"

#include <wx/checkbox.h>
#include <wx/dcbuffer.h>
#include <wx/graphics.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

namespace {

struct viewIconInfo {
    int code;
    int top;
    int highlightTop;
    builtinImageId image;
    const char *status;
};

// In hit-test order.
constexpr viewIconInfo VIEW_ICONS[VIEW_ICON_COUNT] = {
    {VIEW_TOP, 3, 1, IMAGE_VIEW_TOP, "Switch to top view (standard)"},
    {VIEW_RIGHT, 63, 61, IMAGE_VIEW_RIGHT, "Switch to view from right"},
    {VIEW_FRONT, 33, 31, IMAGE_VIEW_FRONT, "Switch to front view"},
    {VIEW_3D, 93, 91, IMAGE_VIEW_3D, "Switch to 3D view"},
    {VIEW_SPLIT, 123, 121, IMAGE_VIEW_SPLIT, "Switch to splitted view"},
};

constexpr int ICON_LEFT = 3;
constexpr int ICON_SIZE = 27;

uint32_t rgbOf(const wxColour &colour)
{
    return penColour(colour.Red(), colour.Green(), colour.Blue());
}

constexpr uint32_t BLUE = 0xFF0000; // 0x00BBGGRR

bool splitLayoutShown(const DrawCanvasSwitcher *switcher)
{
    return switcher && switcher->IsSplitLayout();
}

// The switcher's view mode, 1 for a canvas on its own.
int viewModeOf(const DrawCanvasSwitcher *switcher)
{
    return switcher ? switcher->GetViewMode() : VIEW_TOP;
}

void appendFixed(wxString &text, double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    text.append(buffer, result.ec == std::errc() ? result.ptr - buffer : 0);
}

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(DrawCanvasBase, wxPanel)
    EVT_PAINT(DrawCanvasBase::OnPaint)
    EVT_LEFT_DOWN(DrawCanvasBase::OnMouseEvent)
    EVT_LEFT_UP(DrawCanvasBase::OnMouseEvent)
    EVT_MIDDLE_DOWN(DrawCanvasBase::OnMouseEvent)
    EVT_MIDDLE_UP(DrawCanvasBase::OnMouseEvent)
    EVT_RIGHT_DOWN(DrawCanvasBase::OnMouseEvent)
    EVT_RIGHT_UP(DrawCanvasBase::OnMouseEvent)
    EVT_MOTION(DrawCanvasBase::OnMouseEvent)
    EVT_LEFT_DCLICK(DrawCanvasBase::OnMouseEvent)
    EVT_MIDDLE_DCLICK(DrawCanvasBase::OnMouseEvent)
    EVT_RIGHT_DCLICK(DrawCanvasBase::OnMouseEvent)
    EVT_LEAVE_WINDOW(DrawCanvasBase::OnMouseEvent)
    EVT_ENTER_WINDOW(DrawCanvasBase::OnMouseEvent)
    EVT_MOUSEWHEEL(DrawCanvasBase::OnMouseEvent)
    EVT_SIZE(DrawCanvasBase::OnSize)
wxEND_EVENT_TABLE()
    // clang-format on

    DrawCanvasBase::DrawCanvasBase(wxWindow *parent, projectDocument &projectDoc, int viewKind, canvasPanelParts *parts)
    : wxPanel(parent, wxID_ANY, wxPoint(0, 0), wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER), dragging(false),
      dragElement(nullptr), dragIndex(0), editMode(0), pairIndex(-1), cursorKind(wxCURSOR_ARROW), hoveredViewIcon(0),
      project(projectDoc.project()), document(&projectDoc), selectionGroup(projectDoc.selection()),
      pointDragMode(projectDoc.creation().pointDragMode), pointerMm{0, 0, 0}, pointerPx{0, 0}, parentHeight(0),
      zoom(4.0), offsetX(250), offsetY(0), offsetZ(250), view(viewKind),
      switcher(dynamic_cast<DrawCanvasSwitcher *>(parent)), shared(switcher ? &switcher->SharedState() : &ownShared),
      panelParts(parts)
{
    if (!panelParts && switcher)
        panelParts = &switcher->PanelParts();
    if (!panelParts) {
        ownParts = std::make_unique<canvasPanelParts>();
        panelParts = ownParts.get();
    }
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    selectionGroup.setProject(project);
#if !QV_EDITION_TOOL
    for (int i = 0; i < VIEW_ICON_COUNT; ++i)
        viewIcons[i] = new wxBitmap(builtinBitmap(VIEW_ICONS[i].image));
#endif
    selectionLock = tova_thread_mutex_create();
}

hostServices &DrawCanvasBase::Shell() const
{
    return switcher ? switcher->Shell() : silentHost();
}

projectDocument *DrawCanvasBase::Document() const
{
    return document;
}

bool DrawCanvasBase::IsLayerVisible(int layer) const
{
    return panelParts->isLayerVisible(layer);
}

wxGrid *DrawCanvasBase::CoordinatesGrid() const
{
    return panelParts->coordinatesGrid;
}

DrawCanvasBase::~DrawCanvasBase()
{
    for (wxBitmap *&icon : viewIcons) {
        delete icon;
        icon = nullptr;
    }
    selectionGroup.clearList();
    if (selectionLock)
        tova_thread_mutex_release(selectionLock);
    selectionLock = nullptr;
}

canvasViewState DrawCanvasBase::GetViewState() const
{
    canvasViewState state;
    state.zoom = zoom;
    state.offsetX = offsetX;
    state.offsetY = offsetY;
    state.offsetZ = offsetZ;
    state.view = view;
    return state;
}

void DrawCanvasBase::SetViewState(const canvasViewState &state)
{
    zoom = canvasClampZoom(state.zoom);
    offsetX = state.offsetX;
    offsetY = state.offsetY;
    offsetZ = state.offsetZ;
}

void DrawCanvasBase::GetViewSize(int &w, int &h) const
{
    GetClientSize(&w, &h);
}

void DrawCanvasBase::ResetSizeMemory()
{
    shared->parentW = 0;
    shared->parentH = 0;
}

// ---------------------------------------------------------------------------
// View operations

void DrawCanvasBase::Zoom(float factor)
{
    UserMovesView();
    int w = 0, h = 0;
    GetViewSize(w, h);
    canvasViewState state = GetViewState();
    if (canvasZoom(state, factor, w, h))
        SetViewState(state);
    Refresh(true, nullptr);
}

void DrawCanvasBase::UserMovesView()
{
    document->firstFit().initialFitHolds = false;
}

void DrawCanvasBase::ZoomToWorkingArea()
{
    if (project && canvasIs2DView(view)) {
        int w = 0, h = 0;
        GetViewSize(w, h);
        const canvasArea area{project->workingAreaWidth * 0.001, project->workingAreaHeight * 0.001,
                              project->workingAreaLeft * 0.001, project->workingAreaTop * 0.001};
        canvasViewState state = GetViewState();
        if (canvasFitWorkingArea(state, area, w, h, splitLayoutShown(switcher)))
            SetViewState(state);
    }
    Refresh(true, nullptr);
}

bool DrawCanvasBase::ZoomToSelection()
{
    if (selectionGroup.getChildCount() == 0)
        return true;
    int w = 0, h = 0;
    DrawCanvasBase *current = switcher ? switcher->GetCurrentCanvas() : nullptr;
    if (current)
        current->GetViewSize(w, h);
    else
        GetViewSize(w, h);
    // The selection's box and its largest pen spot, as the group keeps them.
    tova_thread_mutex_lock(selectionLock);
    selectionGroup.updateBoundingBox(nullptr);
    const geometryPoint &tl = selectionGroup.topLeft;
    const geometryPoint &br = selectionGroup.bottomRight;
    const canvasBox box{tl.x, tl.y, tl.z, br.x, br.y, br.z};
    const double margin = selectionGroup.maxSpotSize * 0.0002;
    tova_thread_mutex_unlock(selectionLock);
    canvasViewState state = GetViewState();
    if (canvasFitBox(state, box, margin, w, h, splitLayoutShown(switcher)))
        return true;
    UserMovesView();
    SetViewState(state);
    Refresh(true, nullptr);
    return false;
}

void DrawCanvasBase::OnSize(wxSizeEvent &)
{
    wxWindow *parent = GetParent();
    if (!parent || !IsShown())
        return;
    int w = 0, h = 0;
    parent->GetClientSize(&w, &h);
    int &lastParentW = shared->parentW;
    int &lastParentH = shared->parentH;
    if (document->firstFit().initialFitHolds && canvasIs2DView(view)) {
        // The window is still settling and the user has not moved the view:
        // the working area is fitted to the new size, not shifted.
        lastParentW = w;
        lastParentH = h;
        if (GetClientSize().GetWidth() > 50) {
            if (switcher)
                switcher->ZoomToWorkingArea();
            else
                ZoomToWorkingArea();
        }
        LayoutCoordinateGrid();
        return;
    }
    if (lastParentW > 20 && lastParentH > 20) {
        canvasViewState state = GetViewState();
        canvasApplySizeChange(state, lastParentW, lastParentH, w, h);
        SetViewState(state);
        if (view != VIEW_TOP && view != VIEW_RIGHT && view != VIEW_FRONT && view != VIEW_3D)
            return;
        lastParentW = w;
        lastParentH = h;
        LayoutCoordinateGrid();
        if (switcher)
            switcher->Refresh(true, nullptr);
        else
            Refresh(true, nullptr);
    } else {
        lastParentW = w;
        lastParentH = h;
    }
}

// ---------------------------------------------------------------------------
// Projections

wxPoint DrawCanvasBase::ProjectToWindow(int x, int y, int z) const
{
    const int f = parentHeight;
    switch (view) {
    case VIEW_RIGHT:
        return wxPoint(y, f - z);
    case VIEW_FRONT:
        return wxPoint(x, f - z);
    default:
        return wxPoint(x, f - y);
    }
}

namespace {

// Lines and rectangles handed straight to a DC: clipped first when they
// reach far outside it, as the painter does.
void dcLine(wxDC &dc, wxPoint a, wxPoint b)
{
    const wxSize size = dc.GetSize();
    const wxRect guard = wxRect(0, 0, size.GetWidth(), size.GetHeight()).Inflate(4096);
    if (guard.Contains(a) && guard.Contains(b)) {
        dc.DrawLine(a, b);
        return;
    }
    double u1 = a.x, v1 = a.y, u2 = b.x, v2 = b.y;
    if (clipSegment(guard, u1, v1, u2, v2))
        dc.DrawLine(static_cast<int>(std::lround(u1)), static_cast<int>(std::lround(v1)),
                    static_cast<int>(std::lround(u2)), static_cast<int>(std::lround(v2)));
}

void dcRectangle(wxDC &dc, int u, int v, int w, int h)
{
    const wxSize size = dc.GetSize();
    const wxRect guard = wxRect(0, 0, size.GetWidth(), size.GetHeight()).Inflate(4096);
    const wxRect box(u, v, std::max(0, w), std::max(0, h));
    if (guard.Contains(box)) {
        dc.DrawRectangle(box);
        return;
    }
    const wxRect part = box.Intersect(guard);
    if (!part.IsEmpty())
        dc.DrawRectangle(part);
}

} // namespace

void DrawCanvasBase::DrawProjectedLine(wxDC &dc, int x1, int y1, int z1, int x2, int y2, int z2)
{
    if (!canvasIs2DView(view))
        return;
    dcLine(dc, ProjectToWindow(x1, y1, z1), ProjectToWindow(x2, y2, z2));
}

void DrawCanvasBase::DrawProjectedRectangle(wxDC &dc, int x, int y, int z, int w, int h, int d)
{
    const int f = parentHeight;
    switch (view) {
    case VIEW_TOP:
        dcRectangle(dc, x, f - y, w, h);
        break;
    case VIEW_RIGHT:
        dcRectangle(dc, y, f - z, h, d);
        break;
    case VIEW_FRONT:
        dcRectangle(dc, x, f - z, w, d);
        break;
    default:
        break;
    }
}

void DrawCanvasBase::DrawProjectedLine(canvasPainter &painter, int x1, int y1, int z1, int x2, int y2, int z2)
{
    if (!canvasIs2DView(view))
        return;
    const wxPoint a = ProjectToWindow(x1, y1, z1);
    const wxPoint b = ProjectToWindow(x2, y2, z2);
    painter.line(a.x, a.y, b.x, b.y);
}

void DrawCanvasBase::DrawProjectedRectangle(canvasPainter &painter, int x, int y, int z, int w, int h, int d)
{
    const int f = parentHeight;
    switch (view) {
    case VIEW_TOP:
        painter.rectangle(x, f - y, w, h);
        break;
    case VIEW_RIGHT:
        painter.rectangle(y, f - z, h, d);
        break;
    case VIEW_FRONT:
        painter.rectangle(x, f - z, w, d);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Painting

void DrawCanvasBase::OnPaint(wxPaintEvent &)
{
    wxBufferedPaintDC dc(this, wxBUFFER_CLIENT_AREA);
    wxWindow *parent = GetParent();
    if (!parent || !IsShown())
        return;
    int parentW = 0;
    parent->GetClientSize(&parentW, &parentHeight);
    PreparePaintDC(dc);
    Draw(dc);
    DrawViewIcons(dc);
}

void DrawCanvasBase::PreparePaintDC(wxDC &dc)
{
    // Everything is drawn on whole pixels; smoothing would only blur the
    // one-pixel lines and costs the rasteriser most of its time.
    if (wxGraphicsContext *context = dc.GetGraphicsContext())
        context->SetAntialiasMode(wxANTIALIAS_NONE);
    const uint32_t background = project ? project->backgroundColour : 0xFFFFFF;
    dc.SetBackground(wxBrush(colourFromRGB(background), wxBRUSHSTYLE_SOLID));
    dc.Clear();
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
}

void DrawCanvasBase::DrawGrid(canvasPainter &painter, int x0, int y0, int side)
{
    if (!project)
        return;
    const int gx = canvasTruncate(project->gridX * zoom * 0.001);
    const int gy = canvasTruncate(project->gridY * zoom * 0.001);
    if (gx <= 1 || gy <= 1 || side <= 0)
        return;
    // Dots at (x0 + i gx, y0 - j gy), i, j >= 1, strictly inside the area;
    // only those inside the window are made. Window row of the view pixel
    // y is F - y.
    const wxRect &visible = painter.visible;
    if (visible.IsEmpty())
        return;
    const int64_t f = parentHeight;
    const int64_t uMin = visible.GetLeft();
    const int64_t uMax = visible.GetRight();
    const int64_t vMin = visible.GetTop();
    const int64_t vMax = visible.GetBottom();
    // i range: x0 + i gx in [uMin, uMax] and i gx < side.
    auto ceilDiv = [](int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); };
    auto floorDiv = [](int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    const int64_t iFirst = std::max<int64_t>(1, ceilDiv(uMin - x0, gx));
    const int64_t iLast = std::min<int64_t>((static_cast<int64_t>(side) - 1) / gx, floorDiv(uMax - x0, gx));
    // j range: v = F - (y0 - j gy) = F - y0 + j gy in [vMin, vMax], j gy < side.
    const int64_t jFirst = std::max<int64_t>(1, ceilDiv(vMin - (f - y0), gy));
    const int64_t jLast = std::min<int64_t>((static_cast<int64_t>(side) - 1) / gy, floorDiv(vMax - (f - y0), gy));
    if (iFirst > iLast || jFirst > jLast)
        return;
    // One masked row of dots, drawn once per grid row: the toolkit then
    // makes a few hundred calls instead of one per dot.
    const int64_t uStart = x0 + iFirst * gx;
    const int width = static_cast<int>(x0 + iLast * gx - uStart + 1);
    wxImage row(width, 1, true);
    row.InitAlpha();
    unsigned char *alpha = row.GetAlpha();
    unsigned char *rgb = row.GetData();
    std::fill(alpha, alpha + width, 0);
    const wxColour grey = wxLIGHT_GREY_PEN->GetColour();
    for (int64_t u = 0; u < width; u += gx) {
        alpha[u] = 255;
        rgb[3 * u] = grey.Red();
        rgb[3 * u + 1] = grey.Green();
        rgb[3 * u + 2] = grey.Blue();
    }
    const wxBitmap rowBitmap(row);
    for (int64_t j = jFirst; j <= jLast; ++j)
        painter.bitmap(rowBitmap, static_cast<int>(uStart), static_cast<int>(f - y0 + j * gy), false);
}

void DrawCanvasBase::Draw(wxDC &dc)
{
    if (!canvasIs2DView(view) || !project)
        return;
    canvasDCPainter painter(dc);
    const int side = canvasTruncate(project->workingAreaWidth * zoom * 0.001);
    const int x0 = MmToPixelX(project->workingAreaLeft * 0.001);
    const int y0 = MmToPixelY(project->workingAreaTop * 0.001);

    if (view == VIEW_TOP)
        DrawGrid(painter, x0, y0, side);

#if !QV_EDITION_TOOL
    if (is3DAvailable(project)) {
        const uint32_t grey = rgbOf(wxLIGHT_GREY_PEN->GetColour());
        painter.setPen(grey, 1);
        const int ox = MmToPixelX(0), oy = MmToPixelY(0), oz = MmToPixelZ(0);
        DrawProjectedLine(painter, MmToPixelX(-200), oy, oz, MmToPixelX(200), oy, oz);
        DrawProjectedLine(painter, ox, MmToPixelY(-200), oz, ox, MmToPixelY(200), oz);
        DrawProjectedLine(painter, ox, oy, MmToPixelZ(-200), ox, oy, MmToPixelZ(200));
        painter.flush();
        static const char *const LEGEND[3][3] = {{"Z", "Y", "X"}, {"X", "Z", "Y"}, {"Y", "Z", "X"}};
        const int row = view == VIEW_TOP ? 0 : view == VIEW_RIGHT ? 1 : 2;
        const int f = parentHeight;
        dc.SetTextBackground(*wxWHITE);
        dc.SetTextForeground(colourFromRGB(project->borderColour));
        dc.DrawText(LEGEND[row][0], 2, f - 20);
        dc.DrawText(LEGEND[row][1], 2, f - 34);
        dc.DrawText(LEGEND[row][2], 18, f - 20);
    }
#endif

    painter.setPen(project->borderColour, 1);
    painter.setTransparentBrush();
    DrawProjectedRectangle(painter, x0, view == VIEW_RIGHT ? y0 - side : y0, MmToPixelZ(0), side, side, 1);

    DrawElements(painter);
    // A selection step that stops early (an element without geometry, a
    // post-processing tool or a data input alone) leaves the first fit to
    // a later paint.
    const bool selectionDone = DrawSelection(painter);
    painter.flush();

    if (selectionDone && document->firstFit().initialFitPending && GetClientSize().GetWidth() > 50) {
        document->firstFit().initialFitPending = false;
        document->firstFit().initialFitHolds = true;
        if (switcher)
            switcher->ZoomToWorkingArea();
        else
            ZoomToWorkingArea();
    }
}

void DrawCanvasBase::DrawSelection(wxDC &dc)
{
    canvasDCPainter painter(dc);
    DrawSelection(painter);
}

bool DrawCanvasBase::DrawSelection(canvasPainter &painter)
{
    if (selectionGroup.getChildCount() == 0 || pointDragMode || !canvasIs2DView(view) ||
        (selectionGroup.flags & ENTITY_FLAG_NO_BOUNDS))
        return true;
    selectionGroup.updateBoundingBox(nullptr);
    tova_thread_mutex_lock(selectionLock);
    entityBase *single = selectionGroup.getChildCount() == 1 ? selectionGroup.getChild(true) : nullptr;
    double r = selectionGroup.maxSpotSize * 0.00005 * zoom;
    if (r < 0.5)
        r = 0.5;
    const geometryPoint &tl = selectionGroup.topLeft;
    const geometryPoint &br = selectionGroup.bottomRight;
    const int f = parentHeight;
    const int sx = MmToPixelX(tl.x);
    const int sy = MmToPixelY(tl.y);
    const int sz = MmToPixelZ(tl.z);
    int w = 0, h = 0, d = 0;
    if (view == VIEW_TOP || view == VIEW_FRONT)
        w = MmToPixelX(br.x) - sx;
    if (view == VIEW_TOP || view == VIEW_RIGHT)
        h = sy - MmToPixelY(br.y);
    if (view == VIEW_RIGHT || view == VIEW_FRONT)
        d = sz - MmToPixelZ(br.z);
    int left = 0, right = 0, top = 0, bottom = 0;
    if (view == VIEW_RIGHT) {
        left = sy - h;
        right = sy;
    } else {
        left = sx;
        right = sx + w;
    }
    if (view == VIEW_TOP) {
        top = f - sy;
        bottom = f - sy + h;
    } else {
        top = f - sz;
        bottom = f - sz + d;
    }
    const int boxW = right - left;
    const int boxH = bottom - top;

    const bool noOwnGeometry =
        single && single->descriptor && (single->descriptor->flags & DESCRIPTOR_FLAG_NO_GEOMETRY);
    const bool emptyAcross = view == VIEW_TOP ? (w == 0 && h == 0) : view == VIEW_RIGHT ? h == 0 : w == 0;
    if (noOwnGeometry && emptyAcross) {
        tova_thread_mutex_unlock(selectionLock);
        return false;
    }

    painter.setPen(BLUE, 1);
    painter.setTransparentBrush();

    wxGrid *const coordinatesGrid = CoordinatesGrid();
    if (single && coordinatesGrid && coordinatesGrid->IsSelection() && single->type != ENTITY_TYPE_SCANNER_BITMAP &&
        single->transformedPoints) {
        const int m = canvasTruncate(2 * r + 3);
        dotTolerance = m;
        const int rows = coordinatesGrid->GetNumberRows();
        for (int i = 0; i < rows && static_cast<uint32_t>(i) < single->pointCount; ++i) {
            if (!coordinatesGrid->IsInSelection(i, 0))
                continue;
            const geometryPoint &p = single->transformedPoints[i];
            const wxPoint at = ProjectToWindow(MmToPixelX(p.x), MmToPixelY(p.y), MmToPixelZ(p.z));
            painter.rectangle(at.x - m, at.y - m, 2 * m, 2 * m);
        }
    }

    painter.rectangle(left - 9, top - 9, boxW + 19, boxH + 19);
    if (single && (single->type == ENTITY_TYPE_POSTPROC || single->type == ENTITY_TYPE_INPUT)) {
        tova_thread_mutex_unlock(selectionLock);
        return false;
    }
    painter.rectangle(left, top, boxW + 1, boxH + 1);

    auto handle = [&](const wxColour &colour, int u, int v) {
        painter.setSolidBrush(rgbOf(colour));
        painter.rectangle(u, v, 10, 10);
    };
    if (selectionGroup.pointCount > 1) {
        const bool singleNonImage =
            single && single->type != ENTITY_TYPE_IMAGE && single->type != ENTITY_TYPE_SCANNER_BITMAP;
        if (singleNonImage || viewModeOf(switcher) == VIEW_TOP) {
            if (singleNonImage)
                handle(wxRED_BRUSH->GetColour(), left - 9, top - 9);
            handle(wxMEDIUM_GREY_BRUSH->GetColour(), right, bottom);
            handle(wxLIGHT_GREY_BRUSH->GetColour(), right, top - 9);
            handle(wxLIGHT_GREY_BRUSH->GetColour(), left - 9, bottom);
            handle(wxGREY_BRUSH->GetColour(), right, top + boxH / 2 - 5);
            handle(wxGREY_BRUSH->GetColour(), left + boxW / 2 - 5, bottom);
        }
    }
    if (single && !isGroupElement(single) && single->pointCount > 2) {
        handle(wxCYAN_BRUSH->GetColour(), left - 9, top + boxH / 2 - 5);
        handle(wxCYAN_BRUSH->GetColour(), left + boxW / 2 - 5, top - 9);
    }
    painter.setTransparentBrush();
    tova_thread_mutex_unlock(selectionLock);
    return true;
}

// ---------------------------------------------------------------------------
// View icons and mouse dispatch

bool DrawCanvasBase::IsIconStripShown() const
{
#if QV_EDITION_TOOL
    return false;
#else
    if (!project || !is3DAvailable(project))
        return false;
    return view == VIEW_TOP || viewModeOf(switcher) != VIEW_SPLIT;
#endif
}

bool DrawCanvasBase::IsViewIconShown(int code) const
{
    if (!IsIconStripShown())
        return false;
    switch (code) {
    case VIEW_TOP:
        return viewModeOf(switcher) != VIEW_TOP;
    case VIEW_SPLIT:
        return viewModeOf(switcher) != VIEW_SPLIT;
    case VIEW_RIGHT:
    case VIEW_FRONT:
    case VIEW_3D:
        return view != code;
    default:
        return false;
    }
}

int DrawCanvasBase::ViewIconAt(int x, int y) const
{
    if (!IsIconStripShown())
        return 0;
    for (const viewIconInfo &icon : VIEW_ICONS) {
        if (!IsViewIconShown(icon.code))
            continue;
        if (x >= ICON_LEFT && x <= ICON_LEFT + ICON_SIZE && y >= icon.top && y <= icon.top + ICON_SIZE)
            return icon.code;
    }
    return 0;
}

void DrawCanvasBase::DrawViewIcons(wxDC &dc)
{
    if (!IsIconStripShown())
        return;
    for (int i = 0; i < VIEW_ICON_COUNT; ++i) {
        if (viewIcons[i] && viewIcons[i]->IsOk() && IsViewIconShown(VIEW_ICONS[i].code))
            dc.DrawBitmap(*viewIcons[i], ICON_LEFT, VIEW_ICONS[i].top, true);
    }
    // The icon under the pointer is framed, also one that the view switch
    // its click made has taken away, until the pointer moves.
    for (const viewIconInfo &icon : VIEW_ICONS) {
        if (icon.code != hoveredViewIcon)
            continue;
        dc.SetPen(wxPen(*wxBLUE, 1, wxPENSTYLE_SOLID));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(1, icon.highlightTop, 31, 31);
    }
}

wxString DrawCanvasBase::FormatPositionText(double x, double y, double z)
{
    wxString text = "Pos: ";
    appendFixed(text, x);
    text += " x ";
    appendFixed(text, y);
    text += " x ";
    appendFixed(text, z);
    text += " mm";
    return text;
}

void DrawCanvasBase::OnMouseEvent(wxMouseEvent &event)
{
    // A press may select, create or edit: what was typed into a field of the
    // element shown goes to that element first.
    if (event.ButtonDown() || event.ButtonDClick())
        applyFocusedEntry();
    shared->lastMouseView = view;
    const int ex = event.GetX();
    const int ey = event.GetY();
    const int f = parentHeight;
    pointerPx[0] = ex;
    pointerPx[1] = f - ey;

    if (view == VIEW_3D)
        Shell().setPositionText(wxString());
    else
        Shell().setPositionText(FormatPositionText(pointerMm[0], pointerMm[1], pointerMm[2]));

    // The 3D view keeps the last 2D position.
    canvasPointerToMm(GetViewState(), pointerPx[0], pointerPx[1], pointerMm);

#if !QV_EDITION_TOOL
    if (event.GetEventType() == wxEVT_MOTION && !event.ButtonIsDown(wxMOUSE_BTN_ANY)) {
        if (IsIconStripShown()) {
            // Where the strip is shown, every hover repaints the canvas with
            // the highlight (or without one).
            const int code = ViewIconAt(ex, ey);
            if (code) {
                for (const viewIconInfo &icon : VIEW_ICONS) {
                    if (icon.code == code)
                        Shell().setStatusText(translate(icon.status), true);
                }
                hoveredViewIcon = code;
                Refresh(true, nullptr);
                return;
            }
            Shell().setStatusText(wxString(), true);
            hoveredViewIcon = 0;
            Refresh(true, nullptr);
        } else {
            hoveredViewIcon = 0;
            Shell().setStatusText(wxString(), true);
        }
    } else if (event.GetEventType() == wxEVT_LEFT_UP && hoveredViewIcon != 0) {
        const int mode = hoveredViewIcon;
        if (switcher)
            switcher->SetViewMode(mode);
        return;
    }
#endif

    OnMouse(event);
}

bool DrawCanvasBase::HandleCreationMouse(wxMouseEvent &event)
{
    const wxEventType type = event.GetEventType();
    interactiveCreationState &creation = document->creation();
    if (!creation.interactivePlugin || !canvasIs2DView(view))
        return false;
    // A press on a view icon is the icon's (its release switches the
    // view); it neither creates an element nor reaches the plug-in.
    if (type == wxEVT_LEFT_DOWN && hoveredViewIcon != 0)
        return true;
    if (creation.creationPending) {
        // Armed: only the left press creates; the buttons and moves are
        // the creation's, the rest takes its ordinary way.
        if (type != wxEVT_LEFT_DOWN)
            return type == wxEVT_LEFT_UP || type == wxEVT_RIGHT_DOWN || type == wxEVT_RIGHT_UP || type == wxEVT_MOTION;
        ClearSelection();
        Shell().unselectAllInTree();
        entityBase *element = creation.interactivePlugin->createElement(nullptr, project, false);
        creation.interactiveElement = element;
        // A refused instance leaves the canvas armed for the next press.
        if (!element)
            return true;
        creation.interactiveSerial = element->serial;
        SelectElement(element, true);
        creation.creationPending = false;
        if (DrawCanvas *main = switcher ? switcher->GetMainCanvas() : nullptr)
            main->UpdateElementPanel();
    }
    if (!creation.interactiveElement)
        return false;
    // The half-made element may have been deleted meanwhile (tree, menu):
    // the creation is over then, and nothing may reach the element.
    if (!hasPluginInstance(creation.interactiveElement) ||
        creation.interactiveElement->serial != creation.interactiveSerial ||
        creation.interactiveElement->plugin != creation.interactivePlugin) {
        vadoExternalIOLib *lib = creation.interactivePlugin;
        creation.interactiveElement = nullptr;
        creation.interactivePlugin = nullptr;
        creation.creationPending = false;
        Shell().setStatusText(wxString(), false);
        Shell().toggleTool(lib->toolId, false);
        return false;
    }

    // Every event of a running creation reaches the plug-in (those it has
    // no bit for with the view's bits alone).
    int pluginView = PLUGIN_VIEW_TOP;
    if (view == VIEW_RIGHT)
        pluginView = PLUGIN_VIEW_RIGHT;
    else if (view == VIEW_FRONT)
        pluginView = PLUGIN_VIEW_FRONT;
    vadoExternalIOLib *lib = creation.interactivePlugin;
    entityBase *element = creation.interactiveElement;
    dragging = true;
    const uint32_t result =
        lib->forwardMouseEvent(element, event, pointerMm[0], pointerMm[1], pointerMm[2], pluginView);
    entityGroup *root = project ? project->rootGroup : nullptr;

    if (result == 0x1FFF) {
        // Abandoned: nothing may stay selected that is about to be destroyed.
        Shell().setStatusText(wxString(), false);
        SelectElement(nullptr, false);
        creation.interactiveElement = nullptr;
        creation.interactivePlugin = nullptr;
        creation.creationPending = false;
        if (root && root->contains(element))
            root->removeChild(element, true);
        Shell().toggleTool(lib->toolId, false);
        if (DrawCanvas *main = switcher ? switcher->GetMainCanvas() : nullptr)
            main->UpdateElementPanel();
        if (switcher)
            switcher->Refresh(true, nullptr);
        else
            Refresh(true, nullptr);
        return true;
    }
    if (root)
        root->updateGeometriesAndRefresh(project, element, false, nullptr);
    if (result == 1) {
        dragging = false;
        Shell().setStatusText(wxString(), false);
        if (wxGrid *coordinatesGrid = CoordinatesGrid())
            coordinatesGrid->ClearSelection();
        creation.interactiveElement = nullptr;
        creation.interactivePlugin = nullptr;
        creation.creationPending = false;
        Shell().toggleTool(lib->toolId, false);
        if (DrawCanvas *main = switcher ? switcher->GetMainCanvas() : nullptr) {
            main->UpdateElementPanel();
            // The finished element's page shows its final values, not
            // those of the press that created it.
            main->NotifySelectionPlugin();
        }
        project->projectEmpty = false;
        markProjectChanged(project);
    }
    if (switcher)
        switcher->Refresh(true, nullptr);
    else
        Refresh(true, nullptr);
    return true;
}

void DrawCanvasBase::OnMouse(wxMouseEvent &event)
{
    dragging = false;
    const wxEventType type = event.GetEventType();
    const bool press = type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN;
    // Interactive creation of a plug-in element takes its events first.
    if (HandleCreationMouse(event)) {
        // Whatever the button held then does belongs to the creation.
        if (press || (type == wxEVT_MOTION && event.ButtonIsDown(wxMOUSE_BTN_ANY)))
            creationGesture = true;
        return;
    }
    const bool release = type == wxEVT_LEFT_UP || type == wxEVT_RIGHT_UP || type == wxEVT_MIDDLE_UP;
    if (press || release || (type == wxEVT_MOTION && !event.ButtonIsDown(wxMOUSE_BTN_ANY)))
        creationGesture = false;
    if (!canvasIs2DView(view)) {
        event.Skip();
        return;
    }
    if (type == wxEVT_LEFT_DOWN) {
        // A press on a view icon belongs to the icon (switched on release).
        if (hoveredViewIcon != 0)
            return;
        RememberPointer();
        if (!Document()->creation().interactivePlugin && editMode == EDIT_MODE_NONE)
            SelectAtPointer(event.ShiftDown() || event.ControlDown());
    } else if (type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN) {
        // A drag with these buttons edits like a left drag: it starts here,
        // not wherever the last left press or drag step was.
        RememberPointer();
    } else if (type == wxEVT_LEFT_UP) {
        FinishEdit();
    } else if (type == wxEVT_MOTION && event.ButtonIsDown(wxMOUSE_BTN_ANY)) {
        // A drag that began as a creation (the element may be finished by
        // now) neither edits nor pans: its start is not a drag start.
        if (Document()->creation().interactivePlugin || creationGesture) {
            RememberPointer();
        } else {
            DragStep(selectionGroup.getChildCount() == 1 ? selectionGroup.getChild(true) : nullptr);
        }
    } else if (type == wxEVT_MOTION) {
        FindEditHandle();
    } else if (type == wxEVT_RIGHT_UP) {
        ShowContextMenu(false);
    }
    event.Skip();
}

// ---------------------------------------------------------------------------
// Services

entityBase *DrawCanvasBase::GetSelectedSliceGroup()
{
    if (selectionGroup.getChildCount() == 0)
        return nullptr;
    for (entityBase *child : selectionGroup.children) {
        if (child->type == ENTITY_TYPE_SLICE_GROUP)
            return child;
    }
    return nullptr;
}

void DrawCanvasBase::LayoutCoordinateGrid()
{
    wxGrid *const coordinatesGrid = CoordinatesGrid();
    if (!coordinatesGrid || !coordinatesGrid->GetParent())
        return;
    int parentW = 0, parentH = 0;
    coordinatesGrid->GetParent()->GetClientSize(&parentW, &parentH);
    const wxPoint at = coordinatesGrid->GetPosition();
    const int width = coordinatesGrid->GetSize().GetWidth();
    // Never lower than the grid's least height: GTK cannot fit the grid's
    // scroll bars into a few pixels (and says so). The page it is on
    // scrolls to the rest.
    const int h = std::max(parentH - at.y - 14, coordinatesGrid->GetMinSize().GetHeight());
    if (h > 0)
        coordinatesGrid->SetSize(at.x, at.y, width, h);
}

// ---------------------------------------------------------------------------
// Selection

void DrawCanvasBase::ClearSelection()
{
    tova_thread_mutex_lock(selectionLock);
    selectionGroup.clearList();
    tova_thread_mutex_unlock(selectionLock);
}

void DrawCanvasBase::SelectOnly(entityBase *element)
{
    ClearSelection();
    if (element)
        selectionGroup.addChild(element, element->descriptor, false, false);
    Refresh(true, nullptr);
}

void DrawCanvasBase::EndPointEdit()
{
    if (!pointDragMode)
        return;
    if (entityBase *first = selectionGroup.getChild(true))
        first->computeBounds();
    pointDragMode = false;
    Shell().toggleTool(ID_TOOL_POINT_DRAG, false);
}

void DrawCanvasBase::SelectElement(entityBase *element, bool selectInTree)
{
    EndPointEdit();
    if (!element) {
        Shell().enableMenuItem(ID_MENU_EXPORT_CLI, false);
        ClearSelection();
        Shell().unselectAllInTree();
        Shell().enableTool(ID_TOOL_ZOOM_SELECTION, false);
        Shell().enableTool(ID_TOOL_POINT_DRAG, false);
    } else {
        // The CLI export follows the element asked for, selected already or
        // not.
        Shell().enableMenuItem(ID_MENU_EXPORT_CLI, element->type == ENTITY_TYPE_SLICE_GROUP);
        if (element->treeItem.IsOk() && selectionGroup.findByTreeItem(element->treeItem))
            return;
        if (selectionGroup.contains(element))
            return;
        tova_thread_mutex_lock(selectionLock);
        selectionGroup.addChild(element, nullptr, false, false);
        tova_thread_mutex_unlock(selectionLock);
        EnableSelectionCommands(element);
    }
    if (wxGrid *coordinatesGrid = CoordinatesGrid())
        coordinatesGrid->ClearSelection();
    ShowParameterPageOf(element);
    if (element && selectInTree)
        Shell().selectEntityItem(element->treeItem);
    if (switcher) {
        switcher->UpdateMainPanel();
        switcher->Refresh(true, nullptr);
    } else {
        Refresh(true, nullptr);
    }
}

void DrawCanvasBase::SelectElements(const std::vector<entityBase *> &elements)
{
    // Which of them one call after another would add: none already
    // selected, none that findByTreeItem finds below a selected element
    // (which the selection searches by tree item), each once. What each
    // added element makes searchable is noted as it is added, so that these
    // checks cost one pass over the selection and the new elements, not a
    // search of the whole selection per element.
    EndPointEdit();
    pointerSet searchedItems, held(selectionGroup.children.size() + elements.size());
    auto noteSearched = [&searchedItems](entityBase *searched) {
        if (searched->treeItem.IsOk())
            searchedItems.insert(searched->treeItem.GetID());
    };
    selectionGroup.visitSearched(noteSearched);
    for (entityBase *element : selectionGroup.children)
        held.insert(element);
    std::vector<entityBase *> added;
    // The CLI export as the last call sets it, whether that call added its
    // element or found it selected already.
    for (auto last = elements.rbegin(); last != elements.rend(); ++last)
        if (*last) {
            Shell().enableMenuItem(ID_MENU_EXPORT_CLI, (*last)->type == ENTITY_TYPE_SLICE_GROUP);
            break;
        }
    for (entityBase *element : elements) {
        if (!element || (element->treeItem.IsOk() && searchedItems.contains(element->treeItem.GetID())) ||
            !held.insert(element))
            continue;
        added.push_back(element);
        entityGroup::visitSearchedFrom(element, noteSearched);
    }
    if (added.empty())
        return;

    // The calls' effects: the selection in their order; the page of the
    // first one while it is the only element selected, as its own call
    // shows it, then the page that the last call leaves; the commands as
    // the last call enables them; the panel and the views once.
    auto append = [this](std::vector<entityBase *>::const_iterator from, std::vector<entityBase *>::const_iterator to) {
        const std::vector<entityBase *> run(from, to);
        entityGroup::childList nodes(selectionGroup.children.get_allocator());
        for (entityBase *element : run)
            nodes.push_back(element);
        tova_thread_mutex_lock(selectionLock);
        selectionGroup.appendChildren(run, nodes, nullptr);
        tova_thread_mutex_unlock(selectionLock);
    };
    auto next = added.cbegin();
    if (selectionGroup.children.empty()) {
        append(next, next + 1);
        ++next;
        ShowParameterPageOf(added.front());
    }
    if (next != added.cend()) {
        append(next, added.cend());
        ShowParameterPageOf(added.back());
    }
    EnableSelectionCommands(added.back());
    if (wxGrid *coordinatesGrid = CoordinatesGrid())
        coordinatesGrid->ClearSelection();
    if (switcher) {
        switcher->UpdateMainPanel();
        switcher->Refresh(true, nullptr);
    } else {
        Refresh(true, nullptr);
    }
}

void DrawCanvasBase::EnableSelectionCommands(const entityBase *element)
{
    const uint32_t t = element->type;
    Shell().enableTool(ID_TOOL_ZOOM_SELECTION, t == ENTITY_TYPE_PRIMARY || isGroupElement(element) ||
                                                   t == ENTITY_TYPE_IMAGE || t == ENTITY_TYPE_SCANNER_BITMAP);
    Shell().enableTool(ID_TOOL_POINT_DRAG, t == ENTITY_TYPE_PRIMARY || t == ENTITY_TYPE_ADDITIONAL);
}

void DrawCanvasBase::ShowParameterPageOf(entityBase *element)
{
    // The element's parameter page in front, or the "None" page. The pages
    // shared by all split, move and slice groups and by all scanner bitmaps
    // (which are handed the element) come with those element kinds.
    wxBookCtrlBase *parameterNotebook = panelParts->parameterNotebook;
    wxWindow *emptyParameterPage = panelParts->emptyParameterPage;
    wxWindow *&shownParameterPage = panelParts->shownParameterPage;
    if (!parameterNotebook)
        return;
    const bool onePage = element && selectionGroup.getChildCount() == 1 && element->page;
    if (onePage) {
        wxWindow *page = element->page;
        bool inserted = false;
        // The page takes the room of the page it replaces before the
        // toolkit measures its controls: laid out in a page of no size, spin
        // boxes and check boxes would be squeezed below their least size.
        wxSize area =
            shownParameterPage && shownParameterPage != page ? shownParameterPage->GetSize() : page->GetSize();
        if (const int width = Shell().parameterPageWidth())
            area.SetWidth(width);
        if (page != shownParameterPage) {
            const wxString title =
                element->descriptor && element->descriptor->name ? translate(*element->descriptor->name) : wxString();
            page->SetSize(area);
            // A hidden child gets no tab from the toolkit's notebook.
            page->Show();
            parameterNotebook->InsertPage(0, page, title, parameterNotebook->GetSelection() == 0);
            shownParameterPage = page;
            inserted = true;
        }
        if (element->plugin)
            plugins().select(element, 1);
        else if (auto *custom = dynamic_cast<customNotebookPage *>(page))
            custom->SetEntity(element);
        page->SetSize(area);
        page->Layout();
        if (inserted && parameterNotebook->GetPageCount() > 1)
            parameterNotebook->RemovePage(1);
        // The pointer's position in the status bar repaints the window at
        // once, before the toolkit's next layout: the new tab needs its size.
        if (inserted)
            layOutAtOnce(parameterNotebook);
#if !QV_EDITION_TOOL
        // The one page of all scanner bitmaps, already in place, is brought
        // to the front for the bitmap now selected.
        if (!inserted && element->type == ENTITY_TYPE_SCANNER_BITMAP)
            parameterNotebook->SetSelection(0);
#endif
    } else if (shownParameterPage != emptyParameterPage && shownParameterPage != nullptr && emptyParameterPage) {
        parameterNotebook->InsertPage(0, emptyParameterPage, translate("None"), parameterNotebook->GetSelection() == 0);
        shownParameterPage = emptyParameterPage;
        if (parameterNotebook->GetPageCount() > 1)
            parameterNotebook->RemovePage(1);
        layOutAtOnce(parameterNotebook);
    }
}

void DrawCanvasBase::DeselectElement(entityBase *element)
{
    if (!element || !selectionGroup.contains(element))
        return;
    tova_thread_mutex_lock(selectionLock);
    selectionGroup.removeChild(element, false);
    tova_thread_mutex_unlock(selectionLock);
    // The tree, the menus, the tools, the parameter page and the views stay
    // as they are; only a coordinates grid that would go on showing another
    // element's points beside the one element left follows it.
    DrawCanvas *main = switcher ? switcher->GetMainCanvas() : dynamic_cast<DrawCanvas *>(this);
    if (main)
        main->FollowGridToSelection();
}

// ---------------------------------------------------------------------------
// Hit tests

entityBase *DrawCanvasBase::FindElementAt(double x, double y, double z, double tolerance, bool includeBitmaps)
{
    if (!project)
        return nullptr;
    const double p[3] = {x, y, z};
    return findElementIn(project->rootGroup, p, tolerance, hitAxisMaskForView(view), includeBitmaps,
                         [this](int layer) { return IsLayerVisible(layer); });
}

void DrawCanvasBase::SelectAtPointer(bool additive)
{
    if (!additive) {
        SelectElement(nullptr, false);
        Shell().unselectAllInTree();
    }
    const double z = zoom > 0 ? zoom : 1.0;
    entityBase *hit = FindElementAt(pointerMm[0], pointerMm[1], pointerMm[2], 2 / z, false);
    if (!hit)
        hit = FindElementAt(pointerMm[0], pointerMm[1], pointerMm[2], 5 / z, false);
    if (!hit)
        hit = FindElementAt(pointerMm[0], pointerMm[1], pointerMm[2], 10 / z, true);

    if (!additive) {
        SelectElement(hit, true);
        if (!hit) {
            for (int id : {
                     ID_MENU_GROUP, ID_MENU_UNGROUP, ID_MENU_GROUP_TO_SPLIT, ID_MENU_GROUP_TO_MOVE, ID_MENU_DUPLICATE,
                         ID_MENU_MERGE, ID_MENU_SPLIT, ID_MENU_OPTIMISE, ID_MENU_REDUCE
#if !QV_EDITION_TOOL
                         ,
                         ID_MENU_EXTRUDE
#endif
                 })
                Shell().enableMenuItem(id, false);
        }
        return;
    }
    if (hit && selectionGroup.contains(hit))
        DeselectElement(hit);
    else
        SelectElement(hit, true);
}

// ---------------------------------------------------------------------------
// Context menu

int DrawCanvasBase::CountSelectedGridRows() const
{
    wxGrid *const coordinatesGrid = CoordinatesGrid();
    if (!coordinatesGrid || !coordinatesGrid->IsSelection())
        return 0;
    int count = 0;
    const int rows = coordinatesGrid->GetNumberRows();
    for (int row = 0; row < rows; ++row)
        if (coordinatesGrid->IsInSelection(row, 0))
            ++count;
    return count;
}

wxMenu *DrawCanvasBase::BuildContextMenu(bool fromGrid)
{
    auto *menu = new wxMenu();
    const int count = selectionGroup.getChildCount();
    entityBase *single = count == 1 ? selectionGroup.getChild(true) : nullptr;
    auto add = [menu](int id, const char *label, bool enable) {
        menu->Append(id, translate(label), wxString(), wxITEM_NORMAL);
        menu->Enable(id, enable);
    };
    if (!fromGrid) {
        add(CANVAS_CMD_GROUP, "Group Elements", count > 1);
        add(CANVAS_CMD_UNGROUP, "UnGroup Elements", single && single->type == ENTITY_TYPE_GROUP);
        add(CANVAS_CMD_DUPLICATE, "Duplicate",
            single && (single->type == ENTITY_TYPE_PRIMARY || isGroupElement(single)) && !pointDragMode);
        add(CANVAS_CMD_DELETE_ELEMENTS, "Delete Element(s)", count > 0);
    }
    wxGrid *const coordinatesGrid = CoordinatesGrid();
    const bool gridSelection = coordinatesGrid && coordinatesGrid->IsSelection();
    const int rows = gridSelection ? CountSelectedGridRows() : 0;
    const int lastRow = coordinatesGrid ? coordinatesGrid->GetNumberRows() - 1 : -1;
    const bool pointsEditable = gridSelection && !pointDragMode;
    add(CANVAS_CMD_DELETE_POINTS, "Delete Selected Point(s)", pointsEditable);
    add(CANVAS_CMD_DELETE_LINES, "Delete Selected Line(s)", pointsEditable && rows >= 2);
    add(CANVAS_CMD_INSERT_POINT_BEFORE, "Insert Point Before",
        pointsEditable && (rows >= 2 || !coordinatesGrid->IsInSelection(0, 0)));
    add(CANVAS_CMD_INSERT_POINT_AFTER, "Insert Point After",
        pointsEditable && (rows >= 2 || lastRow < 0 || !coordinatesGrid->IsInSelection(lastRow, 0)));
    add(CANVAS_CMD_EDIT_COORDINATES, "Edit Coordinates",
        pointDragMode && !(count != 1 && selectionGroup.pointCount == 0));
    return menu;
}

bool DrawCanvasBase::RunCanvasCommand(int id)
{
    if (id < CANVAS_CMD_DELETE_POINTS || id > CANVAS_CMD_EXTRUDE)
        return false;
    DrawCanvas *target = switcher ? switcher->GetMainCanvas() : dynamic_cast<DrawCanvas *>(this);
    if (!target)
        return false;
    // Point edits from a side view act on the point that view found under
    // the pointer.
    if (target != this && id == CANVAS_CMD_EDIT_COORDINATES) {
        target->dragElement = dragElement;
        target->dragIndex = dragIndex;
    }
    wxCommandEvent command(wxEVT_NULL, id);
    command.SetEventObject(this);
    target->OnMenuCommand(command);
    return true;
}

void DrawCanvasBase::ShowContextMenu(bool fromGrid)
{
    if (Document()->creation().interactivePlugin)
        return;
    std::unique_ptr<wxMenu> menu(BuildContextMenu(fromGrid));
    const int id = Shell().choosePopupEntry(this, *menu);
    menu.reset();
    if (id != wxID_NONE)
        RunCanvasCommand(id);
}
