// Rebuilding split and move groups with motion elements in the program's
// main window, with the real motion plug-in (priplugins/libaxisdrive.so of
// the run directory): every motion element gets its instance from the
// plug-in, its panel a page of the parameter notebook while it is made.
//
// For each count given (default 1000, 3000 and 10000):
//  - a split group along Y whose contents (one line across every piece) are
//    cut into that many pieces, with a motion element between each two;
//  - a move group of about that many repetitions (a grid of at most 200
//    along each axis, as its page takes them), with a motion element
//    between each two.
// The group is selected, its page in the notebook, and the motion speed is
// typed into the page's field and left, as the user does: the group is
// rebuilt. Printed per group and count: the pieces (repetitions) and motion
// elements, the median and the least of the rebuilds' times (from the
// field losing focus until the window has handled its pending events and
// painted), the time per piece, and the share of the rebuild itself
// (recalculate alone, without the page and the repaint).
//
// Needs a display: run under xvfb-run (or scripts/own-display.sh).
// Usage: motion_window [--runs N] [COUNT...]

#include "bench/mainWindowBench.h"
#include "canvas/DrawCanvas.h"
#include "canvas/entityMoveGroupNotebookPage.h"
#include "canvas/entitySplitGroupNotebookPage.h"
#include "model/entityMoveGroup.h"
#include "model/entityPrimary.h"
#include "model/entitySplitGroup.h"
#include "model/importedDescriptor.h"
#include "model/programFolder.h"
#include "model/vadoExternalIOLib.h"
#include "widgets/tovaFloatCtrl.h"

#include <wx/app.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

entityPrimary *addLine(projectData *project, double x0, double y0, double x1, double y1)
{
    auto *element = new entityPrimary(project, project->rootGroup);
    element->pen = project->pens.empty() ? nullptr : project->pens[0];
    element->points = vado_geom_realloc(nullptr, 2);
    element->points[0] = geometryPoint{};
    element->points[1] = geometryPoint{};
    element->points[0].x = x0;
    element->points[0].y = y0;
    element->points[1].x = x1;
    element->points[1].y = y1;
    element->points[1].flags = VADO_PT_JUMP | VADO_PT_CONTOUR_END;
    element->pointCount = 2;
    element->name = "Line";
    element->updateGeometry(true);
    project->rootGroup->addChild(element, importedDescriptor(), true, false);
    project->projectEmpty = false;
    return element;
}

void select(DrawCanvas *canvas, entityBase *element)
{
    canvas->SelectElement(nullptr, false);
    canvas->SelectElement(element, false);
    canvas->UpdateElementPanel();
}

// Types the text into the field and leaves it, as the user does: the page
// rebuilds its group. The seconds until the window has handled that and
// painted.
double typeAndLeave(MainWin *window, tovaFloatCtrl *field, const wxString &text)
{
    const auto start = clockType::now();
    field->ChangeValue(text);
    wxFocusEvent focus(wxEVT_KILL_FOCUS, field->GetId());
    field->GetEventHandler()->ProcessEvent(focus);
    wxTheApp->Yield(true);
    window->Update();
    return secondsSince(start);
}

struct figures {
    int pieces = 0, motions = 0;
    std::vector<double> through; // page, rebuild, events and paint
    std::vector<double> rebuild; // recalculate alone
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double least(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

void print(const char *kind, long count, const figures &f)
{
    const double perPiece = f.pieces ? median(f.through) / f.pieces : 0;
    std::printf("%-6s %6ld %7d %8d %12.3f %10.3f %12.4f %14.3f\n", kind, count, f.pieces, f.motions, median(f.through),
                least(f.through), perPiece * 1e3, median(f.rebuild));
    std::fflush(stdout);
}

// The runs' rebuilds of the group just made, its page shown: another speed
// typed into the page's field each time (none the default: the page
// rebuilds only on a change), then recalculate alone. False, after saying
// so, where the group was not made or its page is not shown.
template <class Page, class Group>
bool timeRebuilds(MainWin *window, Group *group, const char *kind, int runs, figures &f)
{
    if (!group) {
        std::fprintf(stderr, "motion_window: no %s group made\n", kind);
        return false;
    }
    select(window->MainCanvas(), group);
    auto *page = dynamic_cast<Page *>(group->page);
    if (!page) {
        std::fprintf(stderr, "motion_window: the %s group's page is not shown\n", kind);
        return false;
    }
    wxTheApp->Yield(true);
    window->Update();
    for (int r = 0; r < runs; ++r) {
        f.through.push_back(typeAndLeave(window, page->speed, wxString::Format("%d", 30 + (r % 2))));
        const auto start = clockType::now();
        group->recalculate(true);
        f.rebuild.push_back(secondsSince(start));
        wxTheApp->Yield(true);
    }
    f.motions = group->motionCount();
    return true;
}

// A split group along Y of the count's pieces, 0.1 mm each: one vertical
// line crosses them all.
figures splitRebuilds(MainWin *window, long count, int runs)
{
    figures f;
    window->ResetProjectOnCanvas();
    wxTheApp->Yield(true);
    projectData *project = window->Document().project();
    const double distance = 0.1;
    entityPrimary *line = addLine(project, 10, 0, 10, distance * (static_cast<double>(count) - 0.5));
    splitParams &defaults = *project->splitDefaults;
    const splitParams kept = defaults;
    defaults.mode = SPLIT_MODE_Y;
    defaults.options = SPLIT_OPTION_LEFT_TO_RIGHT | SPLIT_OPTION_TOP_TO_BOTTOM;
    defaults.distanceY = static_cast<uint32_t>(distance * 1000);
    defaults.overlap = 0;
    defaults.speed = 20000;
    entitySplitGroup *group = makeSplitGroup(project, project->rootGroup, {line});
    defaults = kept;
    if (timeRebuilds<entitySplitGroupNotebookPage>(window, group, "split", runs, f))
        f.pieces = group->pieceCount();
    return f;
}

// A move group of about the count's repetitions of a short line, as a grid
// (the page takes at most 200 steps along each axis) whose X and Y
// motions share one motion element per step.
figures moveRebuilds(MainWin *window, long count, int runs)
{
    figures f;
    window->ResetProjectOnCanvas();
    wxTheApp->Yield(true);
    projectData *project = window->Document().project();
    entityPrimary *line = addLine(project, 10, 10, 20, 10.5);
    moveParams &defaults = *project->moveDefaults;
    const moveParams kept = defaults;
    const long across = std::min(200L, static_cast<long>(std::ceil(std::sqrt(static_cast<double>(count)))));
    defaults.mode = MOVE_MODE_GRID;
    defaults.options = MOVE_OPTION_ZIGZAG_LEFT | MOVE_OPTION_TOP_TO_BOTTOM;
    defaults.distanceX = defaults.distanceY = 100; // 0.1 mm
    defaults.axisX = 0;
    defaults.axisY = 1;
    defaults.speed = 20000;
    defaults.stepsX = static_cast<uint32_t>(across);
    defaults.stepsY = static_cast<uint32_t>((count + across - 1) / across);
    entityMoveGroup *group = makeMoveGroup(project, project->rootGroup, {line});
    defaults = kept;
    if (timeRebuilds<entityMoveGroupNotebookPage>(window, group, "move", runs, f))
        f.pieces = static_cast<int>(group->params.stepsX * group->params.stepsY);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<long> counts;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
            continue;
        }
        const long count = std::atol(argv[i]);
        if (count < 2 || count > SPLIT_MAX_PIECES_PER_AXIS) {
            std::fprintf(stderr, "usage: motion_window [--runs N] [COUNT...]  (2 to %lld pieces; needs a display)\n",
                         static_cast<long long>(SPLIT_MAX_PIECES_PER_AXIS));
            return 2;
        }
        counts.push_back(count);
    }
    if (counts.empty())
        counts = {1000, 3000, 10000};

    // The benchmark is not in the run directory; the plug-ins are.
    setProgramFolder(QV_RUN_DIR);
    if (!startWindowBench("motion_window", argv[0]))
        return 2;
    guiHostServices host;
    setHostServices(&host);
    // Message boxes (a refused build, a missing plug-in) are answered at
    // once and counted.
    answerOk hook;
    hook.Register();

    MainWin *window = openMainWindow(host);
    if (!primaryPluginLibs || !primaryPluginLibs->findByPath("priplugins/libaxisdrive.so")) {
        std::fprintf(stderr, "motion_window: the motion plug-in is not in %s/priplugins\n", QV_RUN_DIR);
        return 1;
    }

    std::printf("%d runs each; times in seconds: the rebuild from the page's field to the painted window, and "
                "recalculate alone\n",
                runs);
    std::printf("%-6s %6s %7s %8s %12s %10s %12s %14s\n", "group", "count", "pieces", "motions", "median s", "least s",
                "ms/piece", "recalculate s");
    for (long count : counts)
        print("split", count, splitRebuilds(window, count, runs));
    for (long count : counts)
        print("move", count, moveRebuilds(window, count, runs));
    if (hook.answers)
        std::printf("message boxes answered: %d\n", hook.answers);

    window->Document().setSaved(true);
    window->Destroy();
    wxTheApp->Yield(true);
    hook.Unregister();
    wxEntryCleanup();
    return 0;
}
