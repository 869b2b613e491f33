// Latency of mouse edits on the 2D canvas: a selection of 10^5 points (one
// element of 10^5 points, and 10^3 elements of 100 points selected
// together) dragged with each kind of handle. Every drag step goes through
// the canvas's mouse dispatch (OnMouseEvent) as a motion with the left
// button held, after a hover over the handle has chosen it. The release
// is the left button going up (the edit's recomputation).
//
// Per mode: milliseconds per drag step (median and maximum over all steps),
// the same for a step followed by one paint frame of the whole canvas into
// a 1000 x 1000 memory bitmap, and the release. Also the hover over the
// selection with no button held, which looks for the handle under the
// pointer.
//
// The canvas here is the bare 2D canvas without main window, switcher and
// coordinates grid, so refreshes are only queued and the grid is not
// refilled at the release.
//
// Needs a display: run under xvfb-run. Usage: drag_step [steps per round]

#include "app/startup/processHeap.h"
#include "bench/paint/benchDisplay.h"
#include "canvas/DrawCanvasBase.h"
#include "document/projectDocument.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/penData.h"
#include "model/projectData.h"

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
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
constexpr int POINTS = 100000;
constexpr int ROUNDS = 3;

using clockType = std::chrono::steady_clock;

double msSince(clockType::time_point start)
{
    return std::chrono::duration<double, std::milli>(clockType::now() - start).count();
}

// 100 rows of 1000 points 0.1 mm apart, a meander over the 100 mm area.
std::vector<geometryPoint> makeShape()
{
    std::vector<geometryPoint> points(POINTS);
    for (int i = 0; i < POINTS; ++i) {
        const int row = i / 1000;
        const int col = i % 1000;
        geometryPoint &p = points[i];
        p = geometryPoint{};
        p.x = (row % 2 == 0 ? col : 999 - col) * 0.1 - 50.0;
        p.y = 50.0 - row;
    }
    return points;
}

struct stats {
    double median = 0, max = 0;
};

stats summarise(std::vector<double> v)
{
    stats s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.median = v[v.size() / 2];
    s.max = v.back();
    return s;
}

void send(DrawCanvasBase *canvas, wxEventType type, int x, int y, bool held)
{
    wxMouseEvent event(type);
    event.m_x = x;
    event.m_y = y;
    event.m_leftDown = held;
    event.SetEventObject(canvas);
    canvas->OnMouseEvent(event);
}

struct modeCase {
    const char *name;
    int mode;
    bool pointDrag;
};

struct modeResult {
    stats step, stepFrame, release;
    bool skipped = false;
};

// Rounds of: press, steps along a small circle (so the geometry stays
// where it is on the whole), release.
modeResult runMode(DrawCanvasBase *canvas, wxMemoryDC &dc, const modeCase &c, int steps, entityBase *single)
{
    bool &pointDragMode = canvas->Document()->creation().pointDragMode;
    modeResult r;
    if (c.pointDrag && !single) {
        r.skipped = true; // point drag mode works on one selected element
        return r;
    }
    std::vector<double> step, stepFrame, release;
    // Where the hover finds the mode's handle: around the selection's box
    // (x -50 ... 49.9 mm, y -49 ... 50 mm), on point 500 of the single
    // element, or on empty canvas far from the box for the pan (that press
    // empties the selection, as it does for the user).
    const int left = canvas->MmToPixelX(-50.0), right = canvas->MmToPixelX(49.9);
    const int top = SIZE - canvas->MmToPixelY(50.0);
    int x0 = SIZE + 100, y0 = SIZE + 100;
    switch (c.mode) {
    case EDIT_MODE_MOVE:
        x0 = left + 10;
        y0 = top - 5;
        break;
    case EDIT_MODE_SCALE_TOP_RIGHT:
        x0 = right + 5;
        y0 = top - 5;
        break;
    case EDIT_MODE_ROTATE_TOP_VIEW:
        x0 = left - 5;
        y0 = top - 5;
        break;
    case EDIT_MODE_DRAG_DOTS:
        x0 = canvas->MmToPixelX(single->transformedPoints[500].x);
        y0 = SIZE - canvas->MmToPixelY(single->transformedPoints[500].y);
        break;
    default:
        break;
    }
    for (int round = 0; round < ROUNDS; ++round) {
        pointDragMode = c.pointDrag;
        send(canvas, wxEVT_MOTION, x0, y0, false);
        if (canvas->EditMode() != c.mode) {
            // A press elsewhere would select or pan instead: no figures.
            std::fprintf(stderr, "drag_step: the hover chose mode %d for %s\n", canvas->EditMode(), c.name);
            pointDragMode = false;
            r.skipped = true;
            return r;
        }
        send(canvas, wxEVT_LEFT_DOWN, x0, y0, true);
        // The first step must have done something, or the figures mean nothing.
        const entityBase *watched = c.mode == EDIT_MODE_NONE ? nullptr
                                    : single                 ? single
                                                             : canvas->Selection().getChild(true);
        // The point under the pointer is the first within the pick
        // tolerance, a neighbour of point 500 at this density.
        const uint32_t watchedIndex = c.pointDrag ? static_cast<uint32_t>(canvas->DragIndex())
                                      : watched   ? watched->pointCount / 2
                                                  : 0;
        const geometryPoint before = watched ? watched->transformedPoints[watchedIndex] : geometryPoint{};
        const int offsetBefore = canvas->GetViewState().offsetX + canvas->GetViewState().offsetY;
        for (int k = 1; k <= steps; ++k) {
            const double a = 2 * M_PI * k / 25;
            const int x = x0 + static_cast<int>(std::lround(20 * std::cos(a) - 20));
            const int y = y0 + static_cast<int>(std::lround(20 * std::sin(a)));
            auto t0 = clockType::now();
            send(canvas, wxEVT_MOTION, x, y, true);
            const double s = msSince(t0);
            t0 = clockType::now();
            canvas->PreparePaintDC(dc);
            canvas->Draw(dc);
            const double f = msSince(t0);
            if (k == 1 && round == 0) {
                const bool changed =
                    !watched ? canvas->GetViewState().offsetX + canvas->GetViewState().offsetY != offsetBefore
                             : watched->transformedPoints[watchedIndex].x != before.x ||
                                   watched->transformedPoints[watchedIndex].y != before.y;
                if (!changed)
                    std::fprintf(stderr, "drag_step: %s changed nothing\n", c.name);
            }
            step.push_back(s);
            stepFrame.push_back(s + f);
        }
        auto t0 = clockType::now();
        send(canvas, wxEVT_LEFT_UP, x0, y0, false);
        release.push_back(msSince(t0));
    }
    pointDragMode = false;
    send(canvas, wxEVT_MOTION, SIZE + 100, SIZE + 100, false); // off every handle
    r.step = summarise(step);
    r.stepFrame = summarise(stepFrame);
    r.release = summarise(release);
    return r;
}

} // namespace

wxIMPLEMENT_APP_NO_MAIN(windowBenchApp);

int main(int argc, char **argv)
{
    preferHugePageHeap(argv);
    const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    if (!startBenchDisplay("drag_step", argv[0]))
        return 1;

    const modeCase modes[] = {
        {"move handle", EDIT_MODE_MOVE, false},
        {"free scale corner", EDIT_MODE_SCALE_TOP_RIGHT, false},
        {"rotate", EDIT_MODE_ROTATE_TOP_VIEW, false},
        {"point drag", EDIT_MODE_DRAG_DOTS, true},
        {"pan", EDIT_MODE_NONE, false},
    };
    const std::vector<geometryPoint> shape = makeShape();
    auto *frame = new wxFrame(nullptr, wxID_ANY, "drag", wxDefaultPosition, wxSize(SIZE + 50, SIZE + 50));
    std::printf("%d steps x %d rounds per mode; ms\n", steps, ROUNDS);
    std::printf("layout            mode                step med  step max  +frame med  +frame max  release med  "
                "release max\n");
    for (int layout = 0; layout < 2; ++layout) {
        auto *project = new projectData();
        setProjectDefaults(project);
        std::vector<entityBase *> made;
        if (layout == 0) {
            made.push_back(makeElement(project, shape.data(), POINTS));
        } else {
            for (int e = 0; e < 1000; ++e)
                made.push_back(makeElement(project, shape.data() + e * 100, 100));
        }
        project->rootGroup->updateBoundingBox(nullptr);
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

        canvas->SelectElement(nullptr, false);
        for (entityBase *e : made)
            canvas->SelectElement(e, false);
        entityBase *single = made.size() == 1 ? made[0] : nullptr;
        const char *layoutName = layout == 0 ? "1 x 10^5 points" : "10^3 x 100 points";

        // The hover: every motion without a button looks for a handle.
        std::vector<double> hover;
        for (int k = 0; k < steps; ++k) {
            auto t0 = clockType::now();
            send(canvas, wxEVT_MOTION, SIZE / 2 + k % 7, SIZE / 2 + k % 5, false);
            hover.push_back(msSince(t0));
        }
        const stats h = summarise(hover);
        std::printf("%-17s %-18s %9.2f %9.2f\n", layoutName, "hover", h.median, h.max);

        for (const modeCase &c : modes) {
            const modeResult r = runMode(canvas, dc, c, steps, single);
            if (r.skipped) {
                std::printf("%-17s %-18s   %s\n", layoutName, c.name,
                            c.pointDrag && !single ? "(one element only)" : "(no handle there)");
                continue;
            }
            std::printf("%-17s %-18s %9.2f %9.2f %11.2f %11.2f %12.2f %12.2f\n", layoutName, c.name, r.step.median,
                        r.step.max, r.stepFrame.median, r.stepFrame.max, r.release.median, r.release.max);
            std::fflush(stdout);
        }
        dc.SelectObject(wxNullBitmap);
        canvas->SelectElement(nullptr, false);
        canvas->Destroy();
        delete document;
        delete project;
    }
    frame->Destroy();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
