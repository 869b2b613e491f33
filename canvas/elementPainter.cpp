#include "canvas/elementPainter.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Coordinates within this distance of the window are handed to the DC as
// they are; farther ones are clipped first (the toolkit's rasteriser copes
// badly with huge coordinates, and a clipped segment costs it nothing).
constexpr int GUARD = 4096;

// Polylines longer than this are handed over in pieces, so that the
// rasteriser never holds one enormous path.
constexpr size_t MAX_RUN = 4096;

} // namespace

canvasPainter::~canvasPainter() = default;

void canvasPainter::flush() {}

wxColour colourFromRGB(uint32_t colour)
{
    return wxColour(static_cast<unsigned char>(colour & 0xFF), static_cast<unsigned char>((colour >> 8) & 0xFF),
                    static_cast<unsigned char>((colour >> 16) & 0xFF));
}

bool clipSegment(const wxRect &rect, double &u1, double &v1, double &u2, double &v2)
{
    if (rect.IsEmpty())
        return false;
    const double left = rect.GetLeft();
    const double top = rect.GetTop();
    const double right = rect.GetRight();
    const double bottom = rect.GetBottom();
    const double du = u2 - u1;
    const double dv = v2 - v1;
    double t0 = 0.0;
    double t1 = 1.0;
    const double p[4] = {-du, du, -dv, dv};
    const double q[4] = {u1 - left, right - u1, v1 - top, bottom - v1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            if (t > t1)
                return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0)
                return false;
            t1 = std::min(t1, t);
        }
    }
    const double su = u1;
    const double sv = v1;
    if (t1 < 1.0) {
        u2 = su + t1 * du;
        v2 = sv + t1 * dv;
    }
    if (t0 > 0.0) {
        u1 = su + t0 * du;
        v1 = sv + t0 * dv;
    }
    return true;
}

canvasDCPainter::canvasDCPainter(wxDC &target) : dc(target)
{
    const wxSize size = dc.GetSize();
    visible = wxRect(0, 0, size.GetWidth(), size.GetHeight());
    run.reserve(MAX_RUN + 1);
}

canvasDCPainter::~canvasDCPainter()
{
    flush();
}

void canvasDCPainter::setPen(uint32_t colour, int width)
{
    width = std::max(1, width);
    if (penChosen && colour == penColour && width == penWidth)
        return;
    // What is batched was drawn with the pen before.
    flush();
    penColour = colour;
    penWidth = width;
    penChosen = true;
}

void canvasDCPainter::applyPen()
{
    if (penApplied && appliedColour == penColour && appliedWidth == penWidth)
        return;
    dc.SetPen(wxPen(colourFromRGB(penColour), penWidth, wxPENSTYLE_SOLID));
    appliedColour = penColour;
    appliedWidth = penWidth;
    penApplied = true;
}

void canvasDCPainter::setSolidBrush(uint32_t colour)
{
    flush();
    dc.SetBrush(wxBrush(colourFromRGB(colour), wxBRUSHSTYLE_SOLID));
}

void canvasDCPainter::setTransparentBrush()
{
    flush();
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
}

bool canvasDCPainter::outside(int u1, int v1, int u2, int v2) const
{
    // Both ends beyond the same edge, by more than the pen reaches.
    const int reach = penWidth / 2 + 1;
    const int left = visible.GetLeft() - reach;
    const int right = visible.GetRight() + reach;
    const int top = visible.GetTop() - reach;
    const int bottom = visible.GetBottom() + reach;
    return (u1 < left && u2 < left) || (u1 > right && u2 > right) || (v1 < top && v2 < top) ||
           (v1 > bottom && v2 > bottom);
}

void canvasDCPainter::line(int u1, int v1, int u2, int v2)
{
    ++segmentsIn;
    if (outside(u1, v1, u2, v2))
        return;
    const wxRect guard = wxRect(visible).Inflate(GUARD);
    if (!guard.Contains(u1, v1) || !guard.Contains(u2, v2)) {
        double a = u1, b = v1, c = u2, d = v2;
        if (!clipSegment(guard, a, b, c, d))
            return;
        u1 = static_cast<int>(std::lround(a));
        v1 = static_cast<int>(std::lround(b));
        u2 = static_cast<int>(std::lround(c));
        v2 = static_cast<int>(std::lround(d));
    }
    ++segmentsDrawn;
    if (!run.empty() && run.back().x == u1 && run.back().y == v1 && run.size() < MAX_RUN) {
        // Continues the polyline; a segment that stays on its pixel adds
        // nothing to it.
        if (u2 != u1 || v2 != v1)
            run.emplace_back(u2, v2);
        return;
    }
    flush();
    run.emplace_back(u1, v1);
    run.emplace_back(u2, v2);
}

void canvasDCPainter::flush()
{
    if (run.empty())
        return;
    applyPen();
    if (run.size() == 2)
        dc.DrawLine(run[0], run[1]);
    else
        dc.DrawLines(static_cast<int>(run.size()), run.data());
    ++lineCalls;
    run.clear();
}

void canvasDCPainter::disc(int u, int v, int r)
{
    if (u + r < visible.GetLeft() - 1 || u - r > visible.GetRight() + 1 || v + r < visible.GetTop() - 1 ||
        v - r > visible.GetBottom() + 1)
        return;
    flush();
    applyPen();
    dc.DrawEllipse(u - r, v - r, 2 * r, 2 * r);
}

void canvasDCPainter::pixel(int u, int v)
{
    if (!visible.Contains(u, v))
        return;
    flush();
    applyPen();
    dc.DrawPoint(u, v);
}

void canvasDCPainter::rectangle(int u, int v, int w, int h)
{
    const wxRect box(u, v, std::max(0, w), std::max(0, h));
    if (!box.Intersects(wxRect(visible).Inflate(penWidth + 1)))
        return;
    flush();
    applyPen();
    // Rectangles that reach far outside are drawn as their visible part
    // plus a margin, so that the edges that show stay where they are.
    const wxRect guard = wxRect(visible).Inflate(GUARD);
    if (guard.Contains(box)) {
        dc.DrawRectangle(box);
        return;
    }
    const int left = std::max(box.GetLeft(), guard.GetLeft());
    const int top = std::max(box.GetTop(), guard.GetTop());
    const int right = std::min(box.GetLeft() + box.GetWidth(), guard.GetRight());
    const int bottom = std::min(box.GetTop() + box.GetHeight(), guard.GetBottom());
    if (right > left && bottom > top)
        dc.DrawRectangle(left, top, right - left, bottom - top);
}

void canvasDCPainter::bitmap(const wxBitmap &image, int u, int v, bool useMask)
{
    if (!image.IsOk())
        return;
    flush();
    dc.DrawBitmap(image, u, v, useMask);
}
