// Painting speed of the 2D canvas: a project of 10^6 segments (as one
// element and as 10^4 elements of 100 segments) drawn into a 1000 x 1000
// memory bitmap at several zooms, in milliseconds per frame, against the
// floor of drawing the same segments straight onto the same DC (window
// coordinates computed beforehand, one pen): once as one DrawLine call per
// segment and once as one DrawLines call per stroke.
//
// The canvas frame is what the paint handler does: PreparePaintDC (which
// also switches smoothing off, for the floors as well since they share the
// DC) and Draw, with grid, axes and working area. "walk ms" is the part of
// it spent walking, projecting and clipping the elements without drawing.
//
// A second table times selecting: SelectElement of the 10^6-point element
// (or of the last of the 10^4), a frame without and with the selection, and
// FindElementAt for a click that misses everything (the three passes of the
// selecting click) and for one on the far end of the geometry.
//
// A third table compares the 3D view with the top view on the same
// project, in milliseconds per frame: the 3D view straight from above at the
// top view's scale, and the 3D view at its initial angle fitted to the
// working area (as its first drawing does) and then zoomed about the area's
// centre by the same factors as the top view.
//
// Needs a display: run under xvfb-run. Usage: paint [frames]

#include "app/startup/processHeap.h"
#include "bench/paint/benchDisplay.h"
#include "canvas/DrawCanvas3D.h"
#include "canvas/DrawCanvasBase.h"
#include "canvas/elementPainter.h"
#include "document/projectDocument.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/penData.h"
#include "model/projectData.h"

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int SIZE = 1000;
constexpr int SEGMENTS = 1000000;

using clockType = std::chrono::steady_clock;

double msSince(clockType::time_point start)
{
    return std::chrono::duration<double, std::milli>(clockType::now() - start).count();
}

// The points of a shape of SEGMENTS segments inside the 100 mm area.
std::vector<geometryPoint> makeShape(bool meander)
{
    std::vector<geometryPoint> points(SEGMENTS + 1);
    for (int i = 0; i <= SEGMENTS; ++i) {
        geometryPoint &p = points[i];
        p = geometryPoint{};
        if (meander) {
            // 1000 rows of 1000 segments of 0.1 mm, joined end to end.
            const int row = std::min(i / 1000, 999);
            const int col = i - row * 1000;
            const double x = (row % 2 == 0 ? col : 1000 - col) * 0.1 - 50.0;
            p.x = x;
            p.y = 50.0 - row * 0.1;
        } else {
            // A Lissajous figure: long crossing segments all over the area.
            const double t = 2 * M_PI * i / SEGMENTS;
            p.x = 49.0 * std::sin(1001 * t);
            p.y = 49.0 * std::sin(1000 * t + 0.3);
        }
    }
    return points;
}

// A painter that draws nothing: what the walk, projection and clipping of
// the element passes cost on their own.
class nullPainter : public canvasPainter {
public:
    void setPen(uint32_t, int) override {}
    void setSolidBrush(uint32_t) override {}
    void setTransparentBrush() override {}
    void line(int u1, int, int u2, int) override { sink += u1 ^ u2; }
    void disc(int, int, int) override {}
    void pixel(int, int) override {}
    void rectangle(int, int, int, int) override {}
    void bitmap(const wxBitmap &, int, int, bool) override {}
    long sink = 0;
};

struct caseResult {
    double walkMs;
    double canvasMs;
    double floorLineMs;
    double floorLinesMs;
    uint64_t drawn;
    uint64_t calls;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The project of a layout: the shape as one element (layout 0) or as 10^4
// elements of 100 segments, each starting where the one before ended. last:
// the element made last.
projectData *makeProject(const std::vector<geometryPoint> &shape, int layout, entityBase **last = nullptr)
{
    auto *project = new projectData();
    setProjectDefaults(project);
    entityBase *made = nullptr;
    if (layout == 0) {
        made = makeElement(project, shape.data(), SEGMENTS + 1);
    } else {
        for (int e = 0; e < 10000; ++e)
            made = makeElement(project, shape.data() + e * 100, 101);
    }
    project->rootGroup->updateBoundingBox(nullptr);
    if (last)
        *last = made;
    return project;
}

// Calls run(document, meander, layout) for the documents of the four
// projects of the tables (meander and Lissajous, one element and 10^4), each
// deleted afterwards.
template <typename Run> void forEachProject(Run run)
{
    for (int geometry = 0; geometry < 2; ++geometry) {
        const bool meander = geometry == 0;
        const std::vector<geometryPoint> shape = makeShape(meander);
        for (int layout = 0; layout < 2; ++layout) {
            projectData *project = makeProject(shape, layout);
            {
                projectDocument document(project);
                // The bench sets the views' scale itself.
                document.firstFit().initialFitPending = false;
                document.firstFit().initial3DFitPending = false;
                run(document, meander, layout);
            }
            delete project;
        }
    }
}

const char *layoutName(int layout)
{
    return layout == 0 ? "1 element" : "10^4 elements";
}

// The top view at factor times the zoom that fits the 100 mm area, with
// the area's centre in the window's centre.
void zoomTopView(DrawCanvasBase *canvas, double factor)
{
    canvasViewState state = canvas->GetViewState();
    state.zoom = 0.975 * SIZE / 100.0 * factor;
    state.offsetX = SIZE / 2;
    state.offsetY = SIZE / 2;
    canvas->SetViewState(state);
}

caseResult runCase(DrawCanvasBase *canvas, projectData *project, wxMemoryDC &dc, int frames)
{
    // The window points of every element, as the canvas computes them.
    std::vector<std::vector<wxPoint>> strokes;
    int penWidth = 1;
    for (entityBase *e : project->rootGroup->children) {
        std::vector<wxPoint> stroke;
        stroke.reserve(e->pointCount);
        for (uint32_t i = 0; i < e->pointCount; ++i) {
            const geometryPoint &p = e->transformedPoints[i];
            stroke.push_back(canvas->ProjectToWindow(canvas->MmToPixelX(p.x), canvas->MmToPixelY(p.y), 0));
        }
        strokes.push_back(std::move(stroke));
        double r = e->pen->spotSize * 0.00005 * canvas->GetViewState().zoom;
        penWidth = static_cast<int>(2 * std::max(r, 0.5));
    }
    const wxColour on = colourFromRGB(project->pens[0]->onColour);

    std::vector<double> canvasTimes, lineTimes, linesTimes, walkTimes;
    uint64_t drawn = 0;
    uint64_t calls = 0;
    for (int f = 0; f < frames; ++f) {
        auto start = clockType::now();
        canvas->PreparePaintDC(dc);
        canvas->Draw(dc);
        canvasTimes.push_back(msSince(start));

        nullPainter none;
        none.visible = wxRect(0, 0, SIZE, SIZE);
        start = clockType::now();
        canvas->DrawElements(none);
        walkTimes.push_back(msSince(start));

        dc.Clear();
        start = clockType::now();
        dc.SetPen(wxPen(on, penWidth));
        for (const auto &stroke : strokes)
            for (size_t i = 1; i < stroke.size(); ++i)
                dc.DrawLine(stroke[i - 1], stroke[i]);
        lineTimes.push_back(msSince(start));

        dc.Clear();
        start = clockType::now();
        dc.SetPen(wxPen(on, penWidth));
        for (const auto &stroke : strokes) {
            for (size_t first = 0; first + 1 < stroke.size(); first += 4095) {
                const size_t n = std::min<size_t>(4096, stroke.size() - first);
                dc.DrawLines(static_cast<int>(n), &stroke[first]);
            }
        }
        linesTimes.push_back(msSince(start));
    }
    // Segments that reached the DC in one canvas frame.
    {
        canvasDCPainter counter(dc);
        canvas->DrawElements(counter);
        counter.flush();
        drawn = counter.segmentsDrawn;
        calls = counter.lineCalls;
    }
    return {median(walkTimes), median(canvasTimes), median(lineTimes), median(linesTimes), drawn, calls};
}

// The median time of a frame as the paint handler draws it.
double frameMs(DrawCanvasBase *canvas, wxMemoryDC &dc, int frames)
{
    std::vector<double> times;
    for (int f = 0; f < frames; ++f) {
        const auto start = clockType::now();
        canvas->PreparePaintDC(dc);
        canvas->Draw(dc);
        times.push_back(msSince(start));
    }
    return median(times);
}

// The 3D view against the top view on the projects of the first table:
// once straight from above at the top view's scale (the same picture, so
// the same work), once at its initial angle fitted like the top view and
// zoomed by the same factors. The tilted view squeezes the area vertically,
// so at a zoom above 1 it shows (and draws) more of the geometry than the
// top view; the segment counts say how much.
void run3DTable(wxFrame *frame, int frames)
{
    // The fit is made below, from the extent of a first drawing (the
    // projects' documents make none of their own).
    std::printf("\nlayout         geometry   zoom    top view ms  3D above ms  ratio  3D tilted ms  ratio  3D walk ms  "
                "segments top  segments tilted\n");
    forEachProject([&](projectDocument &document, bool meander, int layout) {
        auto *top = new DrawCanvasBase(frame, document, VIEW_TOP);
        top->SetSize(0, 0, SIZE, SIZE);
        top->SetParentHeight(SIZE);
        auto *view = new DrawCanvas3D(frame, document, VIEW_3D);
        view->SetSize(0, 0, SIZE, SIZE);
        view->SetParentHeight(SIZE);
        wxBitmap target(SIZE, SIZE);
        wxMemoryDC dc(target);
        // The first drawing records the working area's extent; then fit.
        view->PreparePaintDC(dc);
        view->Draw(dc);
        view->ZoomToWorkingArea();
        const view3DState fitted = view->GetView3DState();
        for (double factor : {1.0, 4.0, 32.0}) {
            zoomTopView(top, factor);
            view3DState s = fitted;
            view3DZoom(s, factor);
            // The area's centre in the window's centre.
            double qx, qy;
            view3DToView(s.matrix, 0, 0, 0, qx, qy);
            s.offsetX = canvasTruncate(SIZE / 2 - qx * s.zoom);
            s.offsetY = canvasTruncate(SIZE / 2 - qy * s.zoom);
            // Straight from above, at the top view's scale: the same picture.
            view3DState above;
            const double k = top->GetViewState().zoom / above.zoom;
            for (int i = 0; i < 3; ++i)
                above.matrix[5 * i] = i == 1 ? -k : k;
            above.offsetX = SIZE / 2;
            above.offsetY = SIZE / 2;
            view->SetView3DState(above);
            const double aboveMs = frameMs(view, dc, frames);
            view->SetView3DState(s);
            const double topMs = frameMs(top, dc, frames);
            const double viewMs = frameMs(view, dc, frames);
            canvasDCPainter topCount(dc), viewCount(dc);
            top->DrawElements(topCount);
            view->DrawScene(viewCount);
            std::vector<double> walk;
            for (int f = 0; f < frames; ++f) {
                nullPainter none;
                none.visible = wxRect(0, 0, SIZE, SIZE);
                const auto start = clockType::now();
                view->DrawScene(none);
                walk.push_back(msSince(start));
            }
            std::printf("%-13s  %-9s  %4.0fx  %11.1f  %11.1f  %5.2f  %12.1f  %5.2f  %10.1f  %12llu  %15llu\n",
                        layoutName(layout), meander ? "meander" : "lissajous", factor, topMs, aboveMs, aboveMs / topMs,
                        viewMs, viewMs / topMs, median(walk), static_cast<unsigned long long>(topCount.segmentsDrawn),
                        static_cast<unsigned long long>(viewCount.segmentsDrawn));
            std::fflush(stdout);
        }
        dc.SelectObject(wxNullBitmap);
        top->Destroy();
        view->Destroy();
    });
}

} // namespace

wxIMPLEMENT_APP_NO_MAIN(windowBenchApp);

int main(int argc, char **argv)
{
    preferHugePageHeap(argv);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    if (!startBenchDisplay("paint", argv[0]))
        return 1;

    auto *frame = new wxFrame(nullptr, wxID_ANY, "paint", wxDefaultPosition, wxSize(SIZE + 50, SIZE + 50));
    std::printf("layout         geometry   zoom    canvas ms  (walk ms)  floor DrawLine ms  ratio  floor DrawLines ms  "
                "ratio  segments drawn  DC line calls\n");
    forEachProject([&](projectDocument &document, bool meander, int layout) {
        projectData *project = document.project();
        auto *canvas = new DrawCanvasBase(frame, document, VIEW_TOP);
        canvas->SetSize(0, 0, SIZE, SIZE);
        canvas->SetParentHeight(SIZE);
        wxBitmap target(SIZE, SIZE);
        wxMemoryDC dc(target);
        for (double factor : {1.0, 4.0, 32.0}) {
            zoomTopView(canvas, factor);
            const caseResult r = runCase(canvas, project, dc, frames);
            std::printf("%-13s  %-9s  %4.0fx  %9.1f  %9.1f  %17.1f  %5.2f  %18.1f  %5.2f  %14llu  %13llu\n",
                        layoutName(layout), meander ? "meander" : "lissajous", factor, r.canvasMs, r.walkMs,
                        r.floorLineMs, r.canvasMs / r.floorLineMs, r.floorLinesMs, r.canvasMs / r.floorLinesMs,
                        static_cast<unsigned long long>(r.drawn), static_cast<unsigned long long>(r.calls));
            std::fflush(stdout);
        }
        dc.SelectObject(wxNullBitmap);
        canvas->Destroy();
    });
    // Selection: selecting the element of 10^6 points, a frame with it
    // selected, and the hit test of a click (a miss, which walks every
    // segment, and a hit on the far end of the geometry) at the three
    // tolerances of the selecting click, at the fitted zoom.
    std::printf("\nlayout         select ms  frame ms  frame selected ms  hit miss ms (2/5/10 px)  hit far end ms\n");
    {
        const std::vector<geometryPoint> shape = makeShape(true);
        for (int layout = 0; layout < 2; ++layout) {
            entityBase *target = nullptr;
            projectData *project = makeProject(shape, layout, &target);
            auto *document = new projectDocument(project);
            document->firstFit().initialFitPending = false;
            auto *canvas = new DrawCanvasBase(frame, *document, VIEW_TOP);
            canvas->SetSize(0, 0, SIZE, SIZE);
            canvas->SetParentHeight(SIZE);
            canvasViewState state = canvas->GetViewState();
            state.zoom = 0.975 * SIZE / 100.0;
            state.offsetX = SIZE / 2;
            state.offsetY = SIZE / 2;
            canvas->SetViewState(state);
            wxBitmap bitmap(SIZE, SIZE);
            wxMemoryDC dc(bitmap);

            std::vector<double> select, plain, selected, miss, far;
            const geometryPoint &last = shape[SEGMENTS];
            for (int f = 0; f < frames; ++f) {
                canvas->SelectElement(nullptr, false);
                auto t0 = clockType::now();
                canvas->PreparePaintDC(dc);
                canvas->Draw(dc);
                plain.push_back(msSince(t0));

                t0 = clockType::now();
                canvas->SelectElement(target, false);
                select.push_back(msSince(t0));

                t0 = clockType::now();
                canvas->PreparePaintDC(dc);
                canvas->Draw(dc);
                selected.push_back(msSince(t0));

                // Outside the geometry (below the meander's last row) but
                // inside the working area: every pass walks everything.
                t0 = clockType::now();
                entityBase *none = nullptr;
                for (double px : {2.0, 5.0, 10.0})
                    none = none ? none
                                : canvas->FindElementAt(0, -49.9 - 1 - px / state.zoom, 0, px / state.zoom, px == 10.0);
                miss.push_back(msSince(t0));
                if (none)
                    std::fprintf(stderr, "paint: unexpected hit\n");

                t0 = clockType::now();
                entityBase *hit = canvas->FindElementAt(last.x, last.y, 0, 2 / state.zoom, false);
                far.push_back(msSince(t0));
                if (!hit)
                    std::fprintf(stderr, "paint: the far end was not hit\n");
            }
            std::printf("%-13s  %9.1f  %8.1f  %17.1f  %23.1f  %14.1f\n", layout == 0 ? "1 element" : "10^4 elements",
                        median(select), median(plain), median(selected), median(miss), median(far));
            std::fflush(stdout);
            dc.SelectObject(wxNullBitmap);
            canvas->SelectElement(nullptr, false);
            canvas->Destroy();
            delete document;
            delete project;
        }
    }

    run3DTable(frame, frames);

    frame->Destroy();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
