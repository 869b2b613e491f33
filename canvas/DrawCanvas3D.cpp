#include "canvas/DrawCanvas3D.h"

#if !QV_EDITION_TOOL

#include "canvas/DrawCanvasSwitcher.h"
#include "canvas/elementPainter.h"
#include "canvas/elementPass.h"
#include "document/projectDocument.h"
#include "model/elementGeometry.h"
#include "model/elementWalk.h"
#include "model/entityGroup.h"
#include "model/entityImage.h"
#include "model/entityPrimary.h"
#include "model/penData.h"
#include "model/projectData.h"
#include "widgets/recordColours.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/event.h>
#include <wx/image.h>
#include <wx/pen.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// The marker floats this far above the centre of the working area (mm).
constexpr double MARKER_HEIGHT = 203.0;
constexpr int MARKER_SIZE = 15;

// The axes run from -200 to 200 mm through the model origin.
constexpr double AXIS_HALF_LENGTH = 200.0;

// The working area's fit needs this much of it in the view (mm).
constexpr double MIN_AREA_EXTENT = 10.0;

// The element's projected extent as one value, and back.
view3DExtent extentOf(const entityBase *element)
{
    view3DExtent e;
    e.minX = element->projectedMinX;
    e.minY = element->projectedMinY;
    e.maxX = element->projectedMaxX;
    e.maxY = element->projectedMaxY;
    return e;
}

void storeExtent(entityBase *element, const view3DExtent &e)
{
    element->projectedMinX = e.minX;
    element->projectedMinY = e.minY;
    element->projectedMaxX = e.maxX;
    element->projectedMaxY = e.maxY;
}

void resetExtent(entityBase *element)
{
    storeExtent(element, view3DExtent());
}

// Model millimetres plus a copy offset to pixels, widening a local extent
// that the caller stores once.
struct pointProjector {
    double m[8];
    double zoom;
    int offsetX, offsetY;
    view3DExtent extent;

    pointProjector(const view3DState &state, double dx, double dy, double dz) : zoom(state.zoom)
    {
        const double *s = state.matrix;
        for (int row = 0; row < 2; ++row) {
            const double *r = s + 4 * row;
            m[4 * row] = r[0];
            m[4 * row + 1] = r[1];
            m[4 * row + 2] = r[2];
            // The copy offset folded into the translation.
            m[4 * row + 3] = r[3] + r[0] * dx + r[1] * dy + r[2] * dz;
        }
        offsetX = state.offsetX;
        offsetY = state.offsetY;
    }

    wxPoint operator()(const geometryPoint &p)
    {
        const double qx = m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3];
        const double qy = m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7];
        extent.widen(qx, qy);
        return wxPoint(canvasMmToPixel(qx, zoom, offsetX), canvasMmToPixel(qy, zoom, offsetY));
    }

    // Whether the element's box (its eight corners) grown by margin pixels
    // is shown wholly outside the rectangle; the corners widen the extent.
    bool boxOutside(const entityBase *element, int margin, const wxRect &visible)
    {
        const geometryPoint &tl = element->topLeft;
        const geometryPoint &br = element->bottomRight;
        int u1 = 1 << 30, u2 = -(1 << 30), v1 = 1 << 30, v2 = -(1 << 30);
        for (double x : {tl.x, br.x})
            for (double y : {tl.y, br.y})
                for (double z : {tl.z, br.z}) {
                    geometryPoint corner{};
                    corner.x = x;
                    corner.y = y;
                    corner.z = z;
                    const wxPoint p = (*this)(corner);
                    u1 = std::min(u1, p.x);
                    u2 = std::max(u2, p.x);
                    v1 = std::min(v1, p.y);
                    v2 = std::max(v2, p.y);
                }
        return u2 + margin < visible.GetLeft() || u1 - margin > visible.GetRight() || v2 + margin < visible.GetTop() ||
               v1 - margin > visible.GetBottom();
    }
};

} // namespace

DrawCanvas3D::DrawCanvas3D(wxWindow *parent, projectDocument &projectDoc, int viewKind, canvasPanelParts *parts)
    : DrawCanvasBase(parent, projectDoc, viewKind, parts), viewMatrix(vado_matrix_create()), rotationCentre{},
      markerBitmap(nullptr), workingAreaExtent(nullptr)
{
    if (!viewMatrix)
        throw std::bad_alloc();
    if (project) {
        const canvasArea area{project->workingAreaWidth * 0.001, project->workingAreaHeight * 0.001,
                              project->workingAreaLeft * 0.001, project->workingAreaTop * 0.001};
        rotationCentre = view3DAreaCentre(area);
    }
    view3DState state = GetView3DState();
    view3DInitial(state, rotationCentre);
    SetView3DState(state);
    const wxImage marker = MakeMarkerImage();
    markerBitmap = new wxBitmap(marker);
    workingAreaExtent = new entityBase(project, nullptr);
}

DrawCanvas3D::~DrawCanvas3D()
{
    vado_matrix_release(viewMatrix);
    delete markerBitmap;
    delete workingAreaExtent;
}

DrawCanvasBase *DrawCanvas3D::Create(wxWindow *parent, projectDocument &projectDoc)
{
    return new DrawCanvas3D(parent, projectDoc, VIEW_3D);
}

wxImage DrawCanvas3D::MakeMarkerImage()
{
    // The star's colours fade from pure red at the centre: c[i] has green
    // and blue 30 i.
    unsigned char fade[8];
    for (int i = 0; i < 8; ++i)
        fade[i] = static_cast<unsigned char>(30 * i);
    // Black is not a colour of the star, so it serves as the mask.
    wxImage image(MARKER_SIZE, MARKER_SIZE, true);
    image.SetMaskColour(0, 0, 0);
    const int c = MARKER_SIZE / 2;
    auto put = [&](int dx, int dy, int shade) { image.SetRGB(c + dx, c + dy, 255, fade[shade], fade[shade]); };
    for (int d = -c; d <= c; ++d) {
        put(d, 0, std::abs(d));
        put(0, d, std::abs(d));
    }
    // Diagonals, and the two rings between them and the axes.
    const int diagonal[4] = {3, 4, 6, 7};
    for (int d = 1; d <= 4; ++d)
        for (int sx : {-1, 1})
            for (int sy : {-1, 1})
                put(sx * d, sy * d, diagonal[d - 1]);
    for (int sx : {-1, 1})
        for (int sy : {-1, 1}) {
            put(sx * 1, sy * 2, 5);
            put(sx * 2, sy * 1, 5);
            put(sx * 2, sy * 3, 7);
            put(sx * 3, sy * 2, 7);
        }
    return image;
}

view3DState DrawCanvas3D::GetView3DState() const
{
    view3DState state;
    std::copy(viewMatrix, viewMatrix + 16, state.matrix);
    state.zoom = zoom;
    state.offsetX = offsetX;
    state.offsetY = offsetY;
    return state;
}

void DrawCanvas3D::SetView3DState(const view3DState &state)
{
    vado_matrix_copy(viewMatrix, state.matrix);
    offsetX = state.offsetX;
    offsetY = state.offsetY;
}

wxPoint DrawCanvas3D::Project(entityBase *extent, double x, double y, double z) const
{
    double qx, qy;
    view3DToView(viewMatrix, x, y, z, qx, qy);
    if (extent) {
        view3DExtent e = extentOf(extent);
        e.widen(qx, qy);
        storeExtent(extent, e);
    }
    return wxPoint(canvasMmToPixel(qx, zoom, offsetX), canvasMmToPixel(qy, zoom, offsetY));
}

// ---------------------------------------------------------------------------
// View operations

void DrawCanvas3D::Zoom(float factor)
{
    view3DState state = GetView3DState();
    view3DZoom(state, factor);
    SetView3DState(state);
    if (Switcher())
        Switcher()->Refresh(true, nullptr);
    else
        Refresh(true, nullptr);
}

void DrawCanvas3D::ZoomToWorkingArea()
{
    const view3DExtent area = extentOf(workingAreaExtent);
    // Never drawn (empty), or too small to fit a view to.
    if (!(area.maxX - area.minX >= MIN_AREA_EXTENT) || !(area.maxY - area.minY >= MIN_AREA_EXTENT))
        return;
    const wxSize size = GetSize();
    view3DState state = GetView3DState();
    if (!view3DFit(state, area, size.GetWidth(), size.GetHeight()))
        return;
    SetView3DState(state);
    if (Switcher())
        Switcher()->Refresh(true, nullptr);
    Refresh(true, nullptr);
}

bool DrawCanvas3D::ZoomToSelection()
{
    if (selectionGroup.getChildCount() == 0)
        return true;
    view3DExtent all;
    for (entityBase *child : selectionGroup.children)
        all.widen(extentOf(child));
    const wxSize size = GetSize();
    view3DState state = GetView3DState();
    // Nothing drawn yet for the selection, or a single point: no factor.
    if (!view3DFit(state, all, size.GetWidth(), size.GetHeight()))
        return true;
    SetView3DState(state);
    if (Switcher())
        Switcher()->Refresh(true, nullptr);
    Refresh(true, nullptr);
    return false;
}

void DrawCanvas3D::OnMouse(wxMouseEvent &event)
{
    view3DState state = GetView3DState();
    double now[2];
    view3DPointerMm(state, parentHeight, event.GetX(), event.GetY(), now[0], now[1]);
    if (event.GetEventType() == wxEVT_MOTION && event.ButtonIsDown(wxMOUSE_BTN_ANY)) {
        const double previous[2] = {pointerMm[0], pointerMm[1]};
        view3DDrag(state, rotationCentre, previous, now, event.ButtonIsDown(wxMOUSE_BTN_RIGHT));
        SetView3DState(state);
        Refresh(true, nullptr);
    }
    pointerMm[0] = now[0];
    pointerMm[1] = now[1];
}

// ---------------------------------------------------------------------------
// Primitives

void DrawCanvas3D::DrawLine3D(entityBase *extent, canvasPainter &painter, double x1, double y1, double z1, double x2,
                              double y2, double z2)
{
    const wxPoint a = Project(extent, x1, y1, z1);
    const wxPoint b = Project(extent, x2, y2, z2);
    painter.line(a.x, a.y, b.x, b.y);
}

void DrawCanvas3D::DrawRectangle3D(entityBase *extent, canvasPainter &painter, double x, double y, double z,
                                   double width, double height)
{
    const wxPoint a = Project(extent, x, y, z);
    const wxPoint b = Project(extent, x + width, y, z);
    const wxPoint c = Project(extent, x + width, y - height, z);
    const wxPoint d = Project(extent, x, y - height, z);
    painter.line(a.x, a.y, b.x, b.y);
    painter.line(b.x, b.y, c.x, c.y);
    painter.line(c.x, c.y, d.x, d.y);
    painter.line(d.x, d.y, a.x, a.y);
}

void DrawCanvas3D::DrawCrossedRectangle3D(entityBase *extent, canvasPainter &painter, double x1, double y1, double z,
                                          double x2, double y2)
{
    painter.setPen(colourToRecord(*wxBLACK), 1);
    const wxPoint a = Project(extent, x1, y1, z);
    const wxPoint b = Project(extent, x2, y1, z);
    const wxPoint c = Project(extent, x2, y2, z);
    const wxPoint d = Project(extent, x1, y2, z);
    painter.line(a.x, a.y, b.x, b.y);
    painter.line(b.x, b.y, c.x, c.y);
    painter.line(c.x, c.y, d.x, d.y);
    painter.line(d.x, d.y, a.x, a.y);
    painter.line(a.x, a.y, c.x, c.y);
    painter.line(b.x, b.y, d.x, d.y);
}

// ---------------------------------------------------------------------------
// Drawing

void DrawCanvas3D::Draw(wxDC &dc)
{
    {
        canvasDCPainter painter(dc);
        DrawScene(painter);
    }
    DrawSelectionBox(dc);

    if (document->firstFit().initial3DFitPending && GetClientSize().GetWidth() > 50) {
        document->firstFit().initial3DFitPending = false;
        if (Switcher())
            Switcher()->ZoomToWorkingArea();
        else
            ZoomToWorkingArea();
    }
}

void DrawCanvas3D::DrawScene(canvasPainter &painter)
{
    if (!project)
        return;
    const double w = project->workingAreaWidth * 0.001;
    const double h = project->workingAreaHeight * 0.001;
    const double x0 = project->workingAreaLeft * 0.001;
    const double y0 = project->workingAreaTop * 0.001;

    // The marker's centre pixel on the point above the area's centre.
    const wxPoint marker = Project(nullptr, x0 + w / 2, y0 - h / 2, MARKER_HEIGHT);
    if (markerBitmap && markerBitmap->IsOk())
        painter.bitmap(*markerBitmap, marker.x - MARKER_SIZE / 2, marker.y - MARKER_SIZE / 2, true);

    painter.setPen(colourToRecord(wxLIGHT_GREY_PEN->GetColour()), 1);
    DrawLine3D(nullptr, painter, -AXIS_HALF_LENGTH, 0, 0, AXIS_HALF_LENGTH, 0, 0);
    DrawLine3D(nullptr, painter, 0, -AXIS_HALF_LENGTH, 0, 0, AXIS_HALF_LENGTH, 0);
    DrawLine3D(nullptr, painter, 0, 0, -AXIS_HALF_LENGTH, 0, 0, AXIS_HALF_LENGTH);

    // The whole working area: its width along x and its height along y.
    painter.setPen(project->borderColour, 1);
    resetExtent(workingAreaExtent);
    DrawRectangle3D(workingAreaExtent, painter, x0, y0, 0, w, h);

    DrawElements(painter);
    painter.flush();
}

void DrawCanvas3D::DrawSelectionBox(wxDC &dc)
{
    if (selectionGroup.getChildCount() == 0 || (selectionGroup.flags & ENTITY_FLAG_NO_BOUNDS))
        return;
    selectionGroup.updateBoundingBox(nullptr);
    const geometryPoint &tl = selectionGroup.topLeft;
    const geometryPoint &br = selectionGroup.bottomRight;
    dc.SetPen(wxPen(*wxBLUE, 1, wxPENSTYLE_LONG_DASH));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    auto line = [&](double x1, double y1, double z1, double x2, double y2, double z2) {
        const wxPoint a = Project(nullptr, x1, y1, z1);
        const wxPoint b = Project(nullptr, x2, y2, z2);
        double u1 = a.x, v1 = a.y, u2 = b.x, v2 = b.y;
        // The toolkit copes badly with coordinates far outside the DC.
        const wxSize size = dc.GetSize();
        if (clipSegment(wxRect(0, 0, size.GetWidth(), size.GetHeight()).Inflate(4096), u1, v1, u2, v2))
            dc.DrawLine(static_cast<int>(std::lround(u1)), static_cast<int>(std::lround(v1)),
                        static_cast<int>(std::lround(u2)), static_cast<int>(std::lround(v2)));
    };
    // Top and bottom faces, then the four vertical edges.
    for (double z : {tl.z, br.z}) {
        line(tl.x, tl.y, z, br.x, tl.y, z);
        line(br.x, tl.y, z, br.x, br.y, z);
        line(br.x, br.y, z, tl.x, br.y, z);
        line(tl.x, br.y, z, tl.x, tl.y, z);
    }
    for (double x : {tl.x, br.x})
        for (double y : {br.y, tl.y})
            line(x, y, tl.z, x, y, br.z);
}

// What the element passes need of the 3D view: its camera, images as
// crossed frames, point markers in the model, and the extent of what it drew
// for every element, which zoom to selection reads.
class canvasCameraView {
public:
    explicit canvasCameraView(DrawCanvas3D &canvas) : canvas(canvas), state(canvas.GetView3DState()) {}

    pointProjector at(const walkOffset &copy) const { return pointProjector(state, copy.x, copy.y, copy.z); }
    double zoom() const { return state.zoom; }
    int dotTolerance() const { return canvas.DotTolerance(); }
    void setDotTolerance(int tolerance) { canvas.SetDotTolerance(tolerance); }
    bool layerVisible(int layer) const { return canvas.IsLayerVisible(layer); }

    // Only the frame of an image shows here, so the view bitmap that the 2D
    // views keep at their zoom is left alone: rebuilding it for the 3D view
    // would cost a scaling on every paint of either view.
    void image(canvasPainter &painter, entityBase *element, const walkOffset &copy)
    {
        if (!static_cast<const entityImage *>(element)->displayImage)
            return;
        const geometryPoint p0 = element->transformedPoints[0];
        const geometryPoint p1 = element->transformedPoints[1];
        canvas.DrawCrossedRectangle3D(element, painter, p0.x + copy.x, p0.y + copy.y, p0.z + copy.z, p1.x + copy.x,
                                      p1.y + copy.y);
    }

    // The 3D view has no editing, so no line pairs.
    void linePairs(canvasPainter &, entityBase *) {}

    // The twelve edges of the element's box.
    void largeBox(canvasPainter &painter, entityBase *element, const walkOffset &copy)
    {
        const geometryPoint &tl = element->topLeft;
        const geometryPoint &br = element->bottomRight;
        const double x[2] = {tl.x + copy.x, br.x + copy.x};
        const double y[2] = {tl.y + copy.y, br.y + copy.y};
        const double z[2] = {tl.z + copy.z, br.z + copy.z};
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) {
                canvas.DrawLine3D(element, painter, x[0], y[i], z[j], x[1], y[i], z[j]);
                canvas.DrawLine3D(element, painter, x[i], y[0], z[j], x[i], y[1], z[j]);
                canvas.DrawLine3D(element, painter, x[i], y[j], z[0], x[i], y[j], z[1]);
            }
    }

    // A square of side 2s centred on every point in x and y, in the plane s
    // above it, s being the dot tolerance taken as millimetres.
    void pointMarkers(canvasPainter &painter, entityBase *element, const walkOffset &copy)
    {
        const double s = canvas.DotTolerance();
        for (uint32_t i = 0; i < element->pointCount; ++i) {
            const geometryPoint &p = element->transformedPoints[i];
            canvas.DrawRectangle3D(element, painter, p.x + copy.x - s, p.y + copy.y + s, p.z + copy.z + s, 2 * s,
                                   2 * s);
        }
    }

    // The extents. The walk visits an element's copies one after the other
    // (with the copies of its attachments between them), and its extent is
    // that of all of them. A group's entry ends the runs, so that each copy
    // of a group shows its members anew; a group's extent is the union of
    // what was drawn for its members (and, for a slice group, its own
    // geometry) at all its copies, so that zoom to selection finds selected
    // groups too.
    void endRuns()
    {
        extentOwner = nullptr;
        attachmentOwner = nullptr;
    }
    // Starts the extent of the element at its first copy of a run.
    void beginElement(entityBase *element)
    {
        const bool attachment = element->type == ENTITY_TYPE_ADDITIONAL;
        const entityBase *&owner = attachment ? attachmentOwner : extentOwner;
        if (element == owner)
            return;
        resetExtent(element);
        owner = element;
        if (!attachment)
            attachmentOwner = nullptr;
    }
    void elementDrawn(entityBase *element, const pointProjector &drawn)
    {
        view3DExtent e = extentOf(element);
        e.widen(drawn.extent);
        storeExtent(element, e);
    }
    // A group entered right after it was left (its next copy) goes on with
    // the extent it has.
    void enteringGroup(entityBase *group)
    {
        again = group == lastLeft;
        endRuns();
        if (again)
            extentOwner = group;
    }
    void enteredGroup(entityBase *group)
    {
        if (group->type != ENTITY_TYPE_SLICE_GROUP && !again && canvas.IsLayerVisible(group->layer))
            resetExtent(group);
        endRuns();
        open.push_back({group, extentOf(group)});
    }
    void leftGroup(entityBase *group)
    {
        const view3DExtent members = open.back().members;
        open.pop_back();
        if (canvas.IsLayerVisible(group->layer))
            storeExtent(group, members);
        memberDrawn(group);
        lastLeft = group;
        endRuns();
    }
    void memberDrawn(const entityBase *member)
    {
        if (!open.empty())
            open.back().members.widen(extentOf(member));
    }

private:
    DrawCanvas3D &canvas;
    const view3DState state;
    const entityBase *extentOwner = nullptr; // a group's child
    const entityBase *attachmentOwner = nullptr; // an attachment of that child
    struct frame {
        entityBase *group;
        view3DExtent members;
    };
    std::vector<frame> open;
    const entityBase *lastLeft = nullptr;
    bool again = false;
};

void DrawCanvas3D::DrawPass(canvasPainter &painter, elementPassKind kind, entityBase *element, double dx, double dy,
                            double dz, double r)
{
    canvasCameraView camera(*this);
    drawElementPass(camera, painter, project, selectionGroup, pointDragMode, dragging, kind, element,
                    walkOffset{dx, dy, dz}, r);
}

#endif // !QV_EDITION_TOOL
