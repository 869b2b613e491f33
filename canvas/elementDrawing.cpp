// The element passes of the 2D canvases: images, off-movements (jumps) and
// marked geometry, each walking the element tree through the element walk
// (model/elementWalk.h) with the reference copies of every element and,
// for jumps and geometry, the additional geometry of primary elements and
// groups. Beyond the walk's limits the drawing clamps: it always ends and
// shows what it can.

#include "canvas/DrawCanvasBase.h"

#include "canvas/elementPainter.h"
#include "model/elementGeometry.h"
#include "model/elementWalk.h"
#include "model/entityGroup.h"
#include "model/entityImage.h"
#include "model/penData.h"
#include "model/projectData.h"

#include <wx/dc.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// Off-movement state shared by all canvases: the off colour of the element
// drawn last by the pass, the window position of its last point and
// whether its pen draws off-movements.
uint32_t lastJumpColour = 0;
wxPoint lastJumpPoint(0, 0);
bool jumpPenDown = false;

// Elements with more points than this are shown by their box (or not at
// all) while an edit drag runs.
constexpr uint32_t DRAG_DETAIL_LIMIT = 10000;

// Widths and radii beyond this many pixels look the same on any screen.
constexpr double MAX_PEN_PIXELS = 1 << 15;

constexpr uint32_t OUTLINE_BLUE = 0xFF0000;  // 0x00BBGGRR
constexpr uint32_t BLACK = 0x000000;

// The spot (laser) or tool diameter of a pen, 0.0001 mm.
double spotSizeOf(const penData *pen)
{
#if QV_EDITION_TOOL
    return pen->toolSize;
#else
    return pen->spotSize;
#endif
}

bool hasJump(const geometryPoint &p)
{
    return (p.flags & VADO_PT_JUMP) != 0;
}

// Model millimetres to window positions of one canvas, with a copy offset.
struct projector {
    int view;
    double zoom;
    double offsetX, offsetY, offsetZ;
    int f;
    double dx, dy, dz;

    projector(const DrawCanvasBase &canvas, double copyX, double copyY, double copyZ)
        : view(canvas.view), zoom(canvas.zoom), offsetX(canvas.offsetX), offsetY(canvas.offsetY),
          offsetZ(canvas.offsetZ), f(canvas.parentHeight), dx(copyX), dy(copyY), dz(copyZ)
    {
    }

    int px(double x) const { return canvasTruncate((x + dx) * zoom + offsetX); }
    int py(double y) const { return canvasTruncate((y + dy) * zoom + offsetY); }
    int pz(double z) const { return canvasTruncate((z + dz) * zoom + offsetZ); }

    wxPoint operator()(const geometryPoint &p) const
    {
        switch (view) {
        case VIEW_RIGHT:
            return wxPoint(py(p.y), f - pz(p.z));
        case VIEW_FRONT:
            return wxPoint(px(p.x), f - pz(p.z));
        default:
            return wxPoint(px(p.x), f - py(p.y));
        }
    }

    // Whether the box (bounding-box convention) grown by margin pixels
    // lies wholly outside the rectangle.
    bool boxOutside(const geometryPoint &tl, const geometryPoint &br, int margin, const wxRect &visible) const
    {
        int u1, u2, v1, v2;
        switch (view) {
        case VIEW_RIGHT:
            u1 = py(br.y);
            u2 = py(tl.y);
            v1 = f - pz(tl.z);
            v2 = f - pz(br.z);
            break;
        case VIEW_FRONT:
            u1 = px(tl.x);
            u2 = px(br.x);
            v1 = f - pz(tl.z);
            v2 = f - pz(br.z);
            break;
        default:
            u1 = px(tl.x);
            u2 = px(br.x);
            v1 = f - py(tl.y);
            v2 = f - py(br.y);
            break;
        }
        return u2 + margin < visible.GetLeft() || u1 - margin > visible.GetRight() ||
               v2 + margin < visible.GetTop() || v1 - margin > visible.GetBottom();
    }
};

bool boxValid(const entityBase *element)
{
    return element->geometryValid && element->topLeft.x <= element->bottomRight.x &&
           element->bottomRight.y <= element->topLeft.y && element->bottomRight.z <= element->topLeft.z;
}

// What an image's view bitmap was made for: the display image, the full
// size it is drawn at and the part of that which the bitmap holds.
struct imageCacheKey {
    const wxImage *display = nullptr;
    int displayW = 0, displayH = 0;
    int fullW = 0, fullH = 0;
    wxRect part;

    bool operator==(const imageCacheKey &o) const
    {
        return display == o.display && displayW == o.displayW && displayH == o.displayH && fullW == o.fullW &&
               fullH == o.fullH && part == o.part;
    }
};
std::unordered_map<const entityBase *, imageCacheKey> imageCache;

// Up to this many pixels an image is scaled whole once per zoom, so that
// panning reuses it; larger ones are scaled only for their visible part.
constexpr int64_t WHOLE_IMAGE_PIXELS = 4 << 20;

// The part (x, y, w, h) of an image shown at fullW x fullH, made from the
// display image by nearest neighbour, as scaling the whole image would.
wxImage scalePart(const wxImage &display, int fullW, int fullH, const wxRect &part)
{
    const int sw = display.GetWidth();
    const int sh = display.GetHeight();
    if (part.x == 0 && part.y == 0 && part.width == fullW && part.height == fullH)
        return display.Scale(fullW, fullH, wxIMAGE_QUALITY_NORMAL);
    wxImage out(part.width, part.height, false);
    if (!out.IsOk())
        return out;
    const unsigned char *src = display.GetData();
    unsigned char *dst = out.GetData();
    std::vector<int> columns(part.width);
    for (int x = 0; x < part.width; ++x)
        columns[x] = static_cast<int>(std::min<int64_t>(sw - 1, (int64_t(part.x) + x) * sw / fullW));
    for (int y = 0; y < part.height; ++y) {
        const int64_t sy = std::min<int64_t>(sh - 1, (int64_t(part.y) + y) * sh / fullH);
        const unsigned char *row = src + sy * sw * 3;
        for (int x = 0; x < part.width; ++x) {
            const unsigned char *s = row + columns[x] * 3;
            *dst++ = s[0];
            *dst++ = s[1];
            *dst++ = s[2];
        }
    }
    return out;
}

// Brought up to date before the element is drawn; a member of the
// selection also updates the selection's box.
void updateStaleGeometry(projectData *project, entityGroup &selection, entityBase *element)
{
    if (!element->geometryValid && project && project->rootGroup) {
        project->rootGroup->updateGeometriesAndRefresh(project, element, true, nullptr);
        if (selection.contains(element))
            selection.updateBoundingBox(nullptr);
    }
}

// What the geometry pass does for every element it meets, groups included:
// the spot radius of its pen (also setting the canvas's dot tolerance) and,
// for the one selected element, its line pairs without copy offset.
// Returns the spot radius in pixels.
double drawGeometryHead(DrawCanvasBase &canvas, canvasPainter &painter, entityBase *element)
{
    double r = 1.0;
    if (element->pen) {
        r = std::min(spotSizeOf(element->pen) * 0.00005 * canvas.zoom, MAX_PEN_PIXELS);
        if (!(r >= 0.5))
            r = 0.5;
        canvas.dotTolerance = canvasTruncate(2 * r + 3);
    }

    // The line pairs of the one selected element, without copy offset.
    entityGroup &selection = canvas.Selection();
    if (!pointDragMode && selection.getChildCount() == 1 && canvasIs2DView(canvas.view) &&
        element->pairCount > 0 && element->pairs && selection.getChild(true) == element) {
        painter.setPen(OUTLINE_BLUE, 1);
        painter.setTransparentBrush();
        for (uint32_t i = 0; i < element->pairCount; ++i) {
            const geometryPair &pair = element->pairs[i];
            switch (pair.kind) {
            case 1:
                canvas.DrawProjectedLine(painter, canvas.MmToPixelX(pair.x0), canvas.MmToPixelY(pair.y0),
                                         canvas.MmToPixelZ(pair.z0), canvas.MmToPixelX(pair.x1),
                                         canvas.MmToPixelY(pair.y1), canvas.MmToPixelZ(pair.z1));
                break;
            case 2:
            case 3: {
                const int x = canvas.MmToPixelX(pair.x0), y = canvas.MmToPixelY(pair.y0),
                          z = canvas.MmToPixelZ(pair.z0);
                canvas.DrawProjectedRectangle(painter, x, y, z, canvas.MmToPixelX(pair.x1) - x,
                                              y - canvas.MmToPixelY(pair.y1), z - canvas.MmToPixelZ(pair.z1));
                break;
            }
            case 4: {
                geometryPoint c{};
                c.x = pair.x0;
                c.y = pair.y0;
                c.z = pair.z0;
                if ((pair.index & 0x10) && element->matrix) {
                    geometryPoint t{};
                    vado_matrix_multiply_point(element->matrix, &c, &t);
                    c = t;
                }
                const int m = canvas.dotTolerance;
                const int x = canvas.MmToPixelX(c.x), y = canvas.MmToPixelY(c.y), z = canvas.MmToPixelZ(c.z);
                canvas.DrawProjectedLine(painter, x - m, y - m, z - m, x + m + 1, y + m + 1, z + m + 1);
                canvas.DrawProjectedLine(painter, x - m, y + m, z + m, x + m + 1, y - m - 1, z - m - 1);
                break;
            }
            default:
                break;
            }
        }
    }

    return r;
}

}  // namespace

void DrawCanvasBase::DrawElements(canvasPainter &painter)
{
    if (!project || !project->rootGroup)
        return;
    DrawImages(painter, project->rootGroup, 0, 0, 0);
    DrawOffMovements(painter, project->rootGroup, true, 0, 0, 0);
    DrawGeometry(painter, project->rootGroup, 0, 0, 0);
}

void DrawCanvasBase::DrawImages(wxDC &dc, entityBase *element, double dx, double dy, double dz)
{
    canvasDCPainter painter(dc);
    DrawImages(painter, element, dx, dy, dz);
}

void DrawCanvasBase::DrawOffMovements(wxDC &dc, entityBase *element, bool first, double dx, double dy, double dz)
{
    canvasDCPainter painter(dc);
    DrawOffMovements(painter, element, first, dx, dy, dz);
}

void DrawCanvasBase::DrawGeometry(wxDC &dc, entityBase *element, double dx, double dy, double dz)
{
    canvasDCPainter painter(dc);
    DrawGeometry(painter, element, dx, dy, dz);
}

void DrawCanvasBase::DrawElementGeometry(wxDC &dc, entityBase *element, double dx, double dy, double dz, double r)
{
    canvasDCPainter painter(dc);
    DrawElementGeometry(painter, element, dx, dy, dz, r);
}

void DrawCanvasBase::DrawImages(canvasPainter &painter, entityBase *element, double dx, double dy, double dz)
{
    if (!element)
        return;
    if (isGroupElement(element)) {
        struct imageVisitor : elementVisitor {
            DrawCanvasBase &canvas;
            canvasPainter &painter;
            imageVisitor(DrawCanvasBase &canvas, canvasPainter &painter) : canvas(canvas), painter(painter) {}
            int element(entityBase *element, const walkOffset &at)
            {
                canvas.DrawImages(painter, element, at.x, at.y, at.z);
                return RESULT_OK;
            }
        } visitor(*this, painter);
        walkElements(element, walkRules::images(), visitor, walkOffset{dx, dy, dz});
        return;
    }
    if (!isLayerVisible(element->layer) ||
        (element->type != ENTITY_TYPE_IMAGE && element->type != ENTITY_TYPE_SCANNER_BITMAP))
        return;
    if (!element->geometryValid && project && project->rootGroup)
        project->rootGroup->updateGeometriesAndRefresh(project, element, true, nullptr);
    auto *image = static_cast<entityImage *>(element);
    const wxImage *display = image->displayImage;
    if (!display || !display->IsOk() || !element->transformedPoints || element->pointCount < 2)
        return;
    const geometryPoint &p0 = element->transformedPoints[0];
    const geometryPoint &p1 = element->transformedPoints[1];
    const projector at(*this, dx, dy, dz);
    if (view == VIEW_RIGHT || view == VIEW_FRONT) {
        // Edge-on: a black line from the first to the second corner, at the
        // first corner's height.
        geometryPoint q1 = p1;
        q1.z = p0.z;
        painter.setPen(BLACK, 1);
        const wxPoint a = at(p0);
        const wxPoint b = at(q1);
        painter.line(a.x, a.y, b.x, b.y);
        return;
    }
    if (view != VIEW_TOP)
        return;

    // Display-image pixels per millimetre: the image's resolution, unless
    // the display image had to be made smaller.
    const int dw = display->GetWidth();
    const int dh = display->GetHeight();
    const double widthMm = std::fabs(p1.x - p0.x);
    double scale = image->resolution;
    if (!(scale > 0) || std::trunc(widthMm * scale) != dw)
        scale = widthMm > 0 ? dw / widthMm : 0;
    if (!(scale > 0))
        return;
    const int bw = canvasTruncate(dw / scale * zoom);
    const int bh = canvasTruncate(dh / scale * zoom);
    if (bw <= 0 || bh <= 0)
        return;
    const wxPoint corner = at(p0);
    const wxRect full(corner.x, corner.y, bw, bh);
    const wxRect shown = full.Intersect(painter.visible);
    if (shown.IsEmpty())
        return;
    imageCacheKey key;
    key.display = display;
    key.displayW = dw;
    key.displayH = dh;
    key.fullW = bw;
    key.fullH = bh;
    if (int64_t(bw) * bh <= WHOLE_IMAGE_PIXELS)
        key.part = wxRect(0, 0, bw, bh);
    else
        key.part = wxRect(shown.x - corner.x, shown.y - corner.y, shown.width, shown.height);
    auto cached = imageCache.find(element);
    if (!image->viewBitmap.IsOk() || cached == imageCache.end() || !(cached->second == key)) {
        const wxImage scaled = scalePart(*display, bw, bh, key.part);
        if (!scaled.IsOk())
            return;
        image->viewBitmap = wxBitmap(scaled);
        imageCache[element] = key;
        element->topLeft.x = p0.x;
        element->topLeft.y = p0.y;
        element->bottomRight.x = p1.x;
        element->bottomRight.y = p1.y;
    }
    painter.bitmap(image->viewBitmap, corner.x + key.part.x, corner.y + key.part.y, false);
}

void DrawCanvasBase::DrawOffMovements(canvasPainter &painter, entityBase *element, bool first, double dx, double dy,
                                      double dz)
{
    if (!element)
        return;
    if (first)
        jumpPenDown = false;
    if (isGroupElement(element)) {
        // Every element of the walk, groups included, is brought up to date
        // before its jumps are drawn (a group before its children).
        struct jumpVisitor : elementVisitor {
            DrawCanvasBase &canvas;
            canvasPainter &painter;
            jumpVisitor(DrawCanvasBase &canvas, canvasPainter &painter) : canvas(canvas), painter(painter) {}
            int enterGroup(entityBase *group, const walkOffset &)
            {
                updateStaleGeometry(canvas.project, canvas.Selection(), group);
                return RESULT_OK;
            }
            int element(entityBase *element, const walkOffset &at)
            {
                canvas.DrawOffMovements(painter, element, false, at.x, at.y, at.z);
                return RESULT_OK;
            }
        } visitor(*this, painter);
        walkElements(element, walkRules::drawing(false), visitor, walkOffset{dx, dy, dz});
        return;
    }
    updateStaleGeometry(project, selectionGroup, element);
    if ((element->flags & ENTITY_FLAG_NO_BOUNDS) || element->type == ENTITY_TYPE_IMAGE ||
        element->type == ENTITY_TYPE_SCANNER_BITMAP || !isLayerVisible(element->layer) ||
        !element->transformedPoints || element->pointCount == 0 ||
        (element->pointCount > DRAG_DETAIL_LIMIT && dragging))
        return;

    const geometryPoint *points = element->transformedPoints;
    const uint32_t n = element->pointCount;
    const projector at(*this, dx, dy, dz);
    const uint32_t offColour = element->pen ? element->pen->offColour : 0;
    const bool drawsJumps = element->pen && (element->pen->penFlags & PEN_FLAG_OFF_MOVES);

    // The jump from the element drawn before into this one.
    const wxPoint start = at(points[0]);
    if (jumpPenDown) {
        painter.setPen(lastJumpColour, 1);
        painter.line(lastJumpPoint.x, lastJumpPoint.y, start.x, start.y);
    }
    lastJumpColour = offColour;
    lastJumpPoint = start;
    jumpPenDown = drawsJumps;

    // The jumps inside the element follow every point with the jump flag;
    // they lie within its box, so an element out of sight has none to show.
    const bool hidden = !pointDragMode && boxValid(element) &&
                        at.boxOutside(element->topLeft, element->bottomRight, 2, painter.visible);
    if (!drawsJumps || hidden) {
        lastJumpPoint = n > 1 ? at(points[n - 1]) : start;
        return;
    }
    painter.setPen(offColour, 1);
    wxPoint previous = start;
    for (uint32_t i = 1; i < n; ++i) {
        const wxPoint p = at(points[i]);
        if (hasJump(points[i - 1]))
            painter.line(previous.x, previous.y, p.x, p.y);
        previous = p;
    }
    lastJumpPoint = previous;
}

void DrawCanvasBase::DrawGeometry(canvasPainter &painter, entityBase *element, double dx, double dy, double dz)
{
    if (!element)
        return;
    if (!isGroupElement(element)) {
        DrawElementGeometry(painter, element, dx, dy, dz, drawGeometryHead(*this, painter, element));
        return;
    }
    struct geometryVisitor : elementVisitor {
        DrawCanvasBase &canvas;
        canvasPainter &painter;
        geometryVisitor(DrawCanvasBase &canvas, canvasPainter &painter) : canvas(canvas), painter(painter) {}
        int enterGroup(entityBase *group, const walkOffset &at)
        {
            const double r = drawGeometryHead(canvas, painter, group);
            // A slice group draws its own geometry (its layers) first.
            if (group->type == ENTITY_TYPE_SLICE_GROUP)
                canvas.DrawElementGeometry(painter, group, at.x, at.y, at.z, r);
            return RESULT_OK;
        }
        int element(entityBase *element, const walkOffset &at)
        {
            canvas.DrawGeometry(painter, element, at.x, at.y, at.z);
            return RESULT_OK;
        }
    } visitor(*this, painter);
    walkElements(element, walkRules::drawing(true), visitor, walkOffset{dx, dy, dz});
}

void DrawCanvasBase::DrawElementGeometry(canvasPainter &painter, entityBase *element, double dx, double dy,
                                         double dz, double r)
{
    if (!element || (element->flags & ENTITY_FLAG_NO_BOUNDS) || element->type == ENTITY_TYPE_IMAGE ||
        element->type == ENTITY_TYPE_SCANNER_BITMAP || !isLayerVisible(element->layer))
        return;
    const bool large = element->pointCount > DRAG_DETAIL_LIMIT && dragging;
    if (large && selectionGroup.contains(element))
        return;
    if (!(r >= 0.5))
        r = 0.5;
    r = std::min(r, MAX_PEN_PIXELS);
    const projector at(*this, dx, dy, dz);
    const geometryPoint *points = element->transformedPoints;
    const uint32_t n = element->pointCount;
    const uint32_t onColour = element->pen ? element->pen->onColour : 0;

    if (points && n > 0) {
        const geometryPoint &tl = element->topLeft;
        const geometryPoint &br = element->bottomRight;
        painter.setPen(onColour, 1);
        if (large) {
            const int w = MmToPixelX(br.x) - MmToPixelX(tl.x);
            const int h = canvasTruncate(std::fabs(br.y - tl.y) * zoom);
            const int d = canvasTruncate(std::fabs(br.z - tl.z) * zoom);
            painter.setTransparentBrush();
            int y = at.py(tl.y);
            if (view == VIEW_RIGHT)
                y -= h;
            DrawProjectedRectangle(painter, at.px(tl.x), y, at.pz(tl.z), w + 1, h + 1, d + 1);
            return;
        }
        const int radius = static_cast<int>(r);
        const int strokeWidth = static_cast<int>(2 * r);
        // An element wholly out of sight draws nothing; while points are
        // dragged its box may be stale, so it is drawn then.
        const bool hidden = !pointDragMode && boxValid(element) &&
                            at.boxOutside(tl, br, radius + strokeWidth + 2, painter.visible);
        if (!hidden) {
            painter.setSolidBrush(onColour);
            auto dot = [&](const wxPoint &p) {
                if (r >= 1) {
                    painter.setPen(onColour, 1);
                    painter.disc(p.x, p.y, radius);
                } else {
                    painter.pixel(p.x, p.y);
                }
            };
            // Strokes and lone dots as the job marks them: also the last
            // point that a jump leads to after a stroke is a dot.
            drawMarkedPieces(painter, points, n, onColour, strokeWidth, at, dot);
        }
    }

    if (pointDragMode && element->type != ENTITY_TYPE_SCANNER_BITMAP && points && selectionGroup.contains(element)) {
        const int m = dotTolerance;
        painter.setPen(OUTLINE_BLUE, 1);
        painter.setTransparentBrush();
        for (uint32_t i = 0; i < n; ++i) {
            const wxPoint p = at(points[i]);
            painter.rectangle(p.x - m, p.y - m, 2 * m, 2 * m);
        }
    }
}
