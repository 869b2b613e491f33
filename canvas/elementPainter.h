#pragma once

// What the element drawing draws with, in window coordinates (u to the
// right, v downwards): solid pens by colour and width, a solid or
// transparent brush, lines, discs, single pixels, rectangle outlines and
// bitmaps. canvasDCPainter draws on a wxDC and is what keeps big projects
// fast: pens and brushes are made only when they change, consecutive lines
// are batched into polylines, segments that lie outside the window are
// skipped and long ones are clipped to it, and repeated points on the same
// pixel are dropped. Tests record the calls through their own painter.

#include "model/elementGeometry.h"

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

#include <cstdint>
#include <vector>

class wxDC;

class canvasPainter {
public:
    virtual ~canvasPainter();

    // A solid pen; colour 0x00BBGGRR, width in pixels (at least 1).
    virtual void setPen(uint32_t colour, int width) = 0;
    // A solid brush in the colour, or the transparent brush.
    virtual void setSolidBrush(uint32_t colour) = 0;
    virtual void setTransparentBrush() = 0;
    virtual void line(int u1, int v1, int u2, int v2) = 0;
    // The ellipse at (u - r, v - r) of size 2r x 2r.
    virtual void disc(int u, int v, int r) = 0;
    virtual void pixel(int u, int v) = 0;
    // Outline (transparent brush) or filled with the current brush.
    virtual void rectangle(int u, int v, int w, int h) = 0;
    virtual void bitmap(const wxBitmap &bitmap, int u, int v, bool useMask) = 0;
    // Draws what is still batched; called before anything else draws on the
    // same target.
    virtual void flush();

    // The visible window area; what lies outside may be skipped. Empty:
    // nothing is visible.
    wxRect visible;
};

class canvasDCPainter : public canvasPainter {
public:
    explicit canvasDCPainter(wxDC &dc);
    ~canvasDCPainter() override;

    void setPen(uint32_t colour, int width) override;
    void setSolidBrush(uint32_t colour) override;
    void setTransparentBrush() override;
    void line(int u1, int v1, int u2, int v2) override;
    void disc(int u, int v, int r) override;
    void pixel(int u, int v) override;
    void rectangle(int u, int v, int w, int h) override;
    void bitmap(const wxBitmap &bitmap, int u, int v, bool useMask) override;
    void flush() override;

    // Statistics of the last drawing (for the benchmark): segments handed
    // in, segments that reached the DC, DC calls for lines.
    uint64_t segmentsIn = 0;
    uint64_t segmentsDrawn = 0;
    uint64_t lineCalls = 0;

private:
    void applyPen();
    bool outside(int u1, int v1, int u2, int v2) const;

    wxDC &dc;
    uint32_t penColour = 0; // the pen asked for
    int penWidth = 1;
    bool penChosen = false;
    uint32_t appliedColour = 0; // the pen the DC holds
    int appliedWidth = 1;
    bool penApplied = false;
    std::vector<wxPoint> run; // the polyline being batched
};

// Draws what marking the points leaves (forEachMarkedPiece of the element
// geometry): strokes in the colour and width, lone points through dot(pixel).
// at(point) gives a point's window position; it is asked once per point.
template <typename Point, typename Project, typename Dot>
void drawMarkedPieces(canvasPainter &painter, const Point *points, uint32_t n, uint32_t colour, int strokeWidth,
                      Project &at, Dot dot)
{
    wxPoint previous;
    uint32_t previousIndex = UINT32_MAX;
    auto pixelOf = [&](uint32_t i) {
        if (i != previousIndex) {
            previous = at(points[i]);
            previousIndex = i;
        }
        return previous;
    };
    forEachMarkedPiece(
        points, n,
        [&](uint32_t from, uint32_t to) {
            const wxPoint p = pixelOf(from);
            const wxPoint q = pixelOf(to);
            painter.setPen(colour, strokeWidth);
            painter.line(p.x, p.y, q.x, q.y);
        },
        [&](uint32_t i) { dot(pixelOf(i)); });
}

// Clips the segment to the rectangle (Liang-Barsky on doubles); false when
// nothing of it lies inside. The end points that lie inside stay exact.
bool clipSegment(const wxRect &rect, double &u1, double &v1, double &u2, double &v2);

// 0x00BBGGRR to a wxColour and back.
wxColour colourFromRGB(uint32_t colour);
