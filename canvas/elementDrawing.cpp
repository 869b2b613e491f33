// The 2D views' side of the element passes (canvas/elementPass.h): the
// projection onto the view's two axes, the images as bitmaps (top view) or
// edge-on lines (side views), the line pairs and point markers of the
// selection, and the box of a large element while an edit drag runs.

#include "canvas/DrawCanvasBase.h"

#include "canvas/elementPainter.h"
#include "canvas/elementPass.h"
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

namespace {

constexpr uint32_t OUTLINE_BLUE = 0xFF0000; // 0x00BBGGRR
constexpr uint32_t BLACK = 0x000000;

// Model millimetres to window positions of one canvas, with a copy offset.
struct projector {
    int view;
    double zoom;
    double offsetX, offsetY, offsetZ;
    int f;
    double dx, dy, dz;

    projector(const canvasViewState &state, int parentHeight, const walkOffset &copy)
        : view(state.view), zoom(state.zoom), offsetX(state.offsetX), offsetY(state.offsetY), offsetZ(state.offsetZ),
          f(parentHeight), dx(copy.x), dy(copy.y), dz(copy.z)
    {}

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
    bool boxOutside(const entityBase *element, int margin, const wxRect &visible) const
    {
        const geometryPoint &tl = element->topLeft;
        const geometryPoint &br = element->bottomRight;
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
        return u2 + margin < visible.GetLeft() || u1 - margin > visible.GetRight() || v2 + margin < visible.GetTop() ||
               v1 - margin > visible.GetBottom();
    }
};

// Up to this many pixels an image is scaled whole once per zoom, so that
// panning reuses it; larger ones are scaled only for their visible part.
constexpr int64_t WHOLE_IMAGE_PIXELS = 4 << 20;
// Nor may either side of a whole one be longer than this: the toolkit
// refuses bitmaps much longer (a thin strip of few pixels can be a million
// pixels long), fails the whole window's drawing on one, and the visible
// part of such a strip is all that is ever drawn of it.
constexpr int WHOLE_IMAGE_SIDE = 8192;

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

} // namespace

// What the element passes need of a 2D canvas.
class canvasPlaneView : public noExtents {
public:
    explicit canvasPlaneView(DrawCanvasBase &canvas) : canvas(canvas), state(canvas.GetViewState()) {}

    projector at(const walkOffset &copy) const { return projector(state, canvas.parentHeight, copy); }
    double zoom() const { return state.zoom; }
    int dotTolerance() const { return canvas.dotTolerance; }
    void setDotTolerance(int tolerance) { canvas.dotTolerance = tolerance; }
    bool layerVisible(int layer) const { return canvas.IsLayerVisible(layer); }

    // The top view shows the bitmap with its top-left corner at the first
    // corner, the side views a black line from the first to the second
    // corner at the first corner's height.
    void image(canvasPainter &painter, entityBase *element, const walkOffset &copy)
    {
        auto *image = static_cast<entityImage *>(element);
        const wxImage *display = image->displayImage;
        if (!display || !display->IsOk())
            return;
        const geometryPoint &p0 = element->transformedPoints[0];
        const geometryPoint &p1 = element->transformedPoints[1];
        const projector project = at(copy);
        if (state.view == VIEW_RIGHT || state.view == VIEW_FRONT) {
            geometryPoint q1 = p1;
            q1.z = p0.z;
            painter.setPen(BLACK, 1);
            const wxPoint a = project(p0);
            const wxPoint b = project(q1);
            painter.line(a.x, a.y, b.x, b.y);
            return;
        }
        if (state.view != VIEW_TOP)
            return;

        // Display-image pixels per millimetre along each side: the image's
        // resolution, unless the display image had to be made smaller. The
        // limits can squeeze one side more than the other (a long strip
        // keeps at least one pixel of height), so each side has its own.
        const int dw = display->GetWidth();
        const int dh = display->GetHeight();
        const auto pixelsPerMm = [&](double mm, int pixels) {
            const double resolution = image->resolution;
            if (resolution > 0 && std::trunc(mm * resolution) == pixels)
                return resolution;
            return mm > 0 ? pixels / mm : 0.0;
        };
        const double scaleX = pixelsPerMm(std::fabs(p1.x - p0.x), dw);
        const double scaleY = pixelsPerMm(std::fabs(p1.y - p0.y), dh);
        if (!(scaleX > 0) || !(scaleY > 0))
            return;
        const int bw = canvasTruncate(dw / scaleX * state.zoom);
        const int bh = canvasTruncate(dh / scaleY * state.zoom);
        if (bw <= 0 || bh <= 0)
            return;
        const wxPoint corner = project(p0);
        const wxRect full(corner.x, corner.y, bw, bh);
        const wxRect shown = full.Intersect(painter.visible);
        if (shown.IsEmpty())
            return;
        entityImage::viewBitmapKey key;
        key.display = display;
        key.displayW = dw;
        key.displayH = dh;
        key.fullW = bw;
        key.fullH = bh;
        if (int64_t(bw) * bh <= WHOLE_IMAGE_PIXELS && bw <= WHOLE_IMAGE_SIDE && bh <= WHOLE_IMAGE_SIDE)
            key.part = wxRect(0, 0, bw, bh);
        else
            key.part = wxRect(shown.x - corner.x, shown.y - corner.y, shown.width, shown.height);
        if (!image->viewBitmap.IsOk() || !(image->viewBitmapMadeFor == key)) {
            const wxImage scaled = scalePart(*display, bw, bh, key.part);
            if (!scaled.IsOk())
                return;
            image->viewBitmap = wxBitmap(scaled);
            image->viewBitmapMadeFor = key;
            element->topLeft.x = p0.x;
            element->topLeft.y = p0.y;
            element->bottomRight.x = p1.x;
            element->bottomRight.y = p1.y;
        }
        painter.bitmap(image->viewBitmap, corner.x + key.part.x, corner.y + key.part.y, false);
    }

    // The line pairs of the one selected element, without copy offset.
    void linePairs(canvasPainter &painter, entityBase *element)
    {
        if (!canvasIs2DView(state.view))
            return;
        DrawCanvasBase &c = canvas;
        painter.setPen(OUTLINE_BLUE, 1);
        painter.setTransparentBrush();
        for (uint32_t i = 0; i < element->pairCount; ++i) {
            const geometryPair &pair = element->pairs[i];
            switch (pair.kind) {
            case 1:
                c.DrawProjectedLine(painter, c.MmToPixelX(pair.x0), c.MmToPixelY(pair.y0), c.MmToPixelZ(pair.z0),
                                    c.MmToPixelX(pair.x1), c.MmToPixelY(pair.y1), c.MmToPixelZ(pair.z1));
                break;
            case 2:
            case 3: {
                const int x = c.MmToPixelX(pair.x0), y = c.MmToPixelY(pair.y0), z = c.MmToPixelZ(pair.z0);
                c.DrawProjectedRectangle(painter, x, y, z, c.MmToPixelX(pair.x1) - x, y - c.MmToPixelY(pair.y1),
                                         z - c.MmToPixelZ(pair.z1));
                break;
            }
            case 4: {
                geometryPoint p{};
                p.x = pair.x0;
                p.y = pair.y0;
                p.z = pair.z0;
                if ((pair.index & 0x10) && element->matrix) {
                    geometryPoint t{};
                    vado_matrix_multiply_point(element->matrix, &p, &t);
                    p = t;
                }
                const int m = c.dotTolerance;
                const int x = c.MmToPixelX(p.x), y = c.MmToPixelY(p.y), z = c.MmToPixelZ(p.z);
                c.DrawProjectedLine(painter, x - m, y - m, z - m, x + m + 1, y + m + 1, z + m + 1);
                c.DrawProjectedLine(painter, x - m, y + m, z + m, x + m + 1, y - m - 1, z - m - 1);
                break;
            }
            default:
                break;
            }
        }
    }

    // The element's box, shifted by the copy offset.
    void largeBox(canvasPainter &painter, entityBase *element, const walkOffset &copy)
    {
        DrawCanvasBase &c = canvas;
        const geometryPoint &tl = element->topLeft;
        const geometryPoint &br = element->bottomRight;
        const projector project = at(copy);
        const int w = c.MmToPixelX(br.x) - c.MmToPixelX(tl.x);
        const int h = canvasTruncate(std::fabs(br.y - tl.y) * state.zoom);
        const int d = canvasTruncate(std::fabs(br.z - tl.z) * state.zoom);
        int y = project.py(tl.y);
        if (state.view == VIEW_RIGHT)
            y -= h;
        c.DrawProjectedRectangle(painter, project.px(tl.x), y, project.pz(tl.z), w + 1, h + 1, d + 1);
    }

    // A square of side 2 x the dot tolerance (pixels) around every point.
    void pointMarkers(canvasPainter &painter, entityBase *element, const walkOffset &copy)
    {
        const int m = canvas.dotTolerance;
        const projector project = at(copy);
        for (uint32_t i = 0; i < element->pointCount; ++i) {
            const wxPoint p = project(element->transformedPoints[i]);
            painter.rectangle(p.x - m, p.y - m, 2 * m, 2 * m);
        }
    }

private:
    DrawCanvasBase &canvas;
    const canvasViewState state;
};

void DrawCanvasBase::DrawElements(canvasPainter &painter)
{
    if (project && project->rootGroup)
        DrawPass(painter, elementPassKind::all, project->rootGroup, 0, 0, 0, 0);
}

void DrawCanvasBase::DrawPass(canvasPainter &painter, elementPassKind kind, entityBase *element, double dx, double dy,
                              double dz, double r)
{
    canvasPlaneView plane(*this);
    drawElementPass(plane, painter, project, selectionGroup, pointDragMode, dragging, kind, element,
                    walkOffset{dx, dy, dz}, r);
}
