// Group, ungroup, delete and merge of many elements as the user meets them:
// through the real main window, whose element tree shows every element and
// whose canvas holds the selection. For each size, a fresh project gets
// that many two-point elements in its root group (each with its tree item);
// then, each timed with the pending events and paints that follow:
//   select: the tree selects every item at once (a shift-click from the
//           first to the last item) and the canvas follows its selection;
//   group, ungroup: the Edit menu's commands on that selection, then on the
//           new group;
//   delete: everything selected once more, then deleted;
//   merge: a fresh set, selected, merged (the name dialog answered OK);
//   open: a fresh set saved to a file, then opened.
// Prints milliseconds and ns per element of each step (flat when the road
// is linear).
//
// Needs a display: run under xvfb-run. Usage: edit_road [COUNT...]
// (default 1000 10000 100000).

#include "app/EntityPanel.h"
#include "app/startup/processHeap.h"
#include "bench/mainWindowBench.h"
#include "canvas/DrawCanvas.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/importedDescriptor.h"
#include "model/projectData.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// count two-point elements at the end of the root group, with tree items.
void addStrokeElements(MainWin *window, int count, std::mt19937 &rng)
{
    projectData *project = window->Document().project();
    std::uniform_real_distribution<double> coord(0, 100), step(-2, 2);
    EntityPanel *tree = window->ElementTree();
    tree->Freeze();
    for (int e = 0; e < count; ++e) {
        auto *element = new entityPrimary(project, project->rootGroup);
        element->points = vado_geom_realloc(nullptr, 2);
        element->points[0] = geometryPoint{};
        element->points[0].x = coord(rng);
        element->points[0].y = coord(rng);
        element->points[1] = element->points[0];
        element->points[1].x += step(rng);
        element->points[1].y += step(rng);
        element->points[1].flags = VADO_PT_JUMP | VADO_PT_CONTOUR_END;
        element->pointCount = 2;
        element->name = wxString::Format("Line %d", e + 1);
        element->updateGeometry(true);
        project->rootGroup->addChild(element, importedDescriptor(), true, false);
    }
    tree->Thaw();
    project->projectEmpty = false;
}

// Events and paints that the step left pending.
void settle(MainWin *window)
{
    wxTheApp->Yield(true);
    window->Update();
}

template <typename step> double timed(MainWin *window, step run)
{
    const auto start = clockType::now();
    run();
    settle(window);
    return std::chrono::duration<double>(clockType::now() - start).count();
}

// Clicks an item of the tree (scrolled into view first), with shift held
// when asked.
void clickItem(MainWin *window, const wxTreeItemId &item, bool shift)
{
    EntityPanel *tree = window->ElementTree();
    tree->EnsureVisible(item);
    settle(window);
    wxRect rect;
    tree->GetBoundingRect(item, rect, true);
    wxUIActionSimulator simulator;
    simulator.MouseMove(tree->ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2)));
    settle(window);
    if (shift)
        simulator.KeyDown(WXK_SHIFT);
    simulator.MouseClick();
    if (shift)
        simulator.KeyUp(WXK_SHIFT);
}

// The user's way to select every top-level element: a click on the first
// item, then (timed) a shift-click on the last one.
double selectEverything(MainWin *window)
{
    EntityPanel *tree = window->ElementTree();
    wxTreeItemIdValue cookie;
    const wxTreeItemId first = tree->GetFirstChild(tree->rootItem, cookie);
    const wxTreeItemId last = tree->GetLastChild(tree->rootItem);
    clickItem(window, first, false);
    settle(window);
    tree->EnsureVisible(last);
    settle(window);
    return timed(window, [&] { clickItem(window, last, true); });
}

void command(MainWin *window, int id)
{
    wxCommandEvent event(wxEVT_NULL, id);
    window->MainCanvas()->OnMenuCommand(event);
}

void print(const char *step, int count, double seconds)
{
    std::printf("  %-8s %9.1f ms %9.0f ns per element\n", step, seconds * 1e3, seconds * 1e9 / count);
}

} // namespace

int main(int argc, char **argv)
{
    preferHugePageHeap(argv);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {1000, 10000, 100000};

    if (!startWindowBench("edit_road", argv[0]))
        return 2;
    guiHostServices host;
    setHostServices(&host);
    // Every modal dialog (the merge's name) is answered OK without being
    // shown.
    answerOk hook;
    hook.Register();

    MainWin *window = openMainWindow(host);

    std::mt19937 rng(42);
    for (int count : counts) {
        if (count <= 0)
            continue;
        std::printf("%d elements\n", count);
        window->Document().setSaved(true);
        window->ResetProjectOnCanvas();
        addStrokeElements(window, count, rng);
        settle(window);
        print("select", count, selectEverything(window));
        print("group", count, timed(window, [&] { command(window, CANVAS_CMD_GROUP); }));
        print("ungroup", count, timed(window, [&] { command(window, CANVAS_CMD_UNGROUP); }));
        print("select", count, selectEverything(window));
        print("delete", count, timed(window, [&] { command(window, CANVAS_CMD_DELETE_ELEMENTS); }));
        addStrokeElements(window, count, rng);
        settle(window);
        print("select", count, selectEverything(window));
        print("merge", count, timed(window, [&] { command(window, CANVAS_CMD_MERGE); }));
        // A project of that many elements saved, then opened.
        window->Document().setSaved(true);
        window->ResetProjectOnCanvas();
        addStrokeElements(window, count, rng);
        settle(window);
        const wxString path = wxFileName::CreateTempFileName("edit_road");
        if (!path.empty() && window->Document().save(path, false)) {
            window->Document().setSaved(true);
            window->ResetProjectOnCanvas();
            settle(window);
            print("open", count, timed(window, [&] { window->LoadProjectOnCanvas(path); }));
        }
        if (!path.empty())
            wxRemoveFile(path);
        std::fflush(stdout);
    }

    window->Document().setSaved(true);
    window->Destroy();
    wxTheApp->Yield(true);
    hook.Unregister();
    wxEntryCleanup();
    return 0;
}
