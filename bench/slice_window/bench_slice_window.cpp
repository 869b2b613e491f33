// Slicing in the program's main window, as the user does it: a box 100 mm
// tall in a slice group (sliced at 1 mm), the group selected, its page in
// the notebook, and a slice distance typed into the page's field. For each
// layer count given (default 10000 and 100000) the distance is 100 mm
// divided by the count (above 100000 layers the box is 0.001 mm high per
// layer and sliced every 0.001 mm, the least distance). The slicing runs
// from the field losing focus (progress box, layers, element tree) until
// the window has handled its pending events and painted. Printed per
// count: the time and the time per layer, with the element tree's share
// (inserting the items, and laying them out once at the end while the
// progress box stands at its last step); the peak resident memory the
// slicing added, also per layer; the tree's items; then the time until
// the tree has shown every item's text (while the program's event loop
// runs idle, after the slicing) and the longest wait, meanwhile, of an
// event that another thread queued every 10 ms, from its sending until the
// program handled it (what a key or a click would have waited); and the
// time of slicing back to 1 mm (the many layers removed), also per layer
// removed.
//
// Needs a display: run under xvfb-run (or scripts/own-display.sh).
// Usage: slice_window [COUNT...]
// With QV_BENCH_WAITS set, every wait above 15 ms is told on the error
// stream as it happens, with the texts still waiting then.

#include "app/EntityPanel.h"
#include "bench/mainWindowBench.h"
#include "bench/processMemory.h"
#include "canvas/DrawCanvas.h"
#include "canvas/entitySliceGroupNotebookPage.h"
#include "model/entityGroup.h"
#include "model/entitySliceGroup.h"
#include "model/pluginServices.h"
#include "widgets/tovaFloatCtrl.h"

#include <wx/app.h>
#include <wx/evtloop.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// The program's host, timing the element tree's one layout after the
// layers went in (when its hold is released), and the share of the layers'
// insertion into it.
class timedHost : public guiHostServices {
public:
    double layoutSeconds = 0;
    double insertSeconds = 0;

    void holdTreeLayout(bool hold) override
    {
        const auto start = clockType::now();
        guiHostServices::holdTreeLayout(hold);
        if (!hold)
            layoutSeconds += secondsSince(start);
    }
    void addEntities(const std::vector<entityBase *> &elements) override
    {
        const auto start = clockType::now();
        guiHostServices::addEntities(elements);
        insertSeconds += secondsSince(start);
    }
};

void addTriangle(std::vector<geometryPoint> &mesh, const double *a, const double *b, const double *c)
{
    for (const double *v : {a, b, c, a}) {
        geometryPoint p{};
        p.x = v[0];
        p.y = v[1];
        p.z = v[2];
        mesh.push_back(p);
    }
    mesh.back().flags = VADO_PT_JUMP;
}

// A closed box of 12 triangles, 20 x 20 mm and the height high.
std::vector<geometryPoint> box(double h)
{
    const double c[8][3] = {{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0},
                            {0, 0, h}, {20, 0, h}, {20, 20, h}, {0, 20, h}};
    const int faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                              {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    std::vector<geometryPoint> mesh;
    for (const auto &f : faces)
        addTriangle(mesh, c[f[0]], c[f[1]], c[f[2]]);
    return mesh;
}

// Types the text into the field and leaves it, as the user does; the page
// slices again. The seconds until the window has handled and painted it.
double typeAndLeave(MainWin *window, entitySliceGroupNotebookPage *page, const wxString &text)
{
    const auto start = clockType::now();
    page->distance->ChangeValue(text);
    wxFocusEvent focus(wxEVT_KILL_FOCUS, page->distance->GetId());
    page->OnKillFocus(focus);
    wxTheApp->Yield(true);
    window->Update();
    return secondsSince(start);
}

// What the user meets while the element tree names its items: the
// program's own event loop runs until the tree has named them all, while
// another thread queues an event every 10 ms, stamped with its sending.
struct namingWaits {
    double seconds = 0; // until the last item had its text
    double longestWait = 0; // from an event's sending to its handling
    size_t events = 0;
};

namingWaits nameItemsAnswering(EntityPanel *tree)
{
    namingWaits result;
    const auto start = clockType::now();
    if (tree->ItemTextsPending() == 0)
        return result;
    wxGUIEventLoop loop;
    wxEvtHandler probe;
    bool named = false;
    clockType::time_point namedAt;
    probe.Bind(wxEVT_THREAD, [&](wxThreadEvent &event) {
        const auto now = clockType::now();
        const clockType::time_point sentAt{clockType::duration(event.GetExtraLong())};
        result.longestWait = std::max(result.longestWait, std::chrono::duration<double>(now - sentAt).count());
        ++result.events;
        if (std::getenv("QV_BENCH_WAITS") && now - sentAt > std::chrono::milliseconds(15))
            std::fprintf(stderr, "waited %.1f ms, %.3f s into the naming, %zu texts still waiting\n",
                         std::chrono::duration<double>(now - sentAt).count() * 1e3,
                         std::chrono::duration<double>(now - start).count(), tree->ItemTextsPending());
        if (!named && tree->ItemTextsPending() == 0) {
            named = true;
            namedAt = now;
            result.seconds = std::chrono::duration<double>(now - start).count();
        } else if (named && sentAt > namedAt && loop.IsRunning()) {
            // Sent after the last text: its wait takes in the tree's
            // layout that follows the naming.
            loop.Exit();
        }
    });
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        while (!stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            auto *event = new wxThreadEvent;
            event->SetExtraLong(static_cast<long>(clockType::now().time_since_epoch().count()));
            wxQueueEvent(&probe, event);
        }
    });
    loop.Run();
    stop = true;
    sender.join();
    probe.DeletePendingEvents();
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<long> counts;
    for (int i = 1; i < argc; ++i) {
        const long count = std::atol(argv[i]);
        if (count < 1 || count > static_cast<long>(SLICE_MAX_LAYERS)) {
            std::fprintf(stderr, "usage: slice_window [COUNT...]  (1 to %u layers each; needs a display)\n",
                         SLICE_MAX_LAYERS);
            return 2;
        }
        counts.push_back(count);
    }
    if (counts.empty())
        counts = {10000, 100000};

    if (!startWindowBench("slice_window", argv[0]))
        return 2;
    timedHost host;
    setHostServices(&host);
    // Message boxes (a refused slicing) are answered at once and counted.
    answerOk hook;
    hook.Register();

    MainWin *mainWindow = openMainWindow(host);
    EntityPanel *elementTree = mainWindow->ElementTree();

    double firstPerLayer = 0;
    for (long count : counts) {
        // The slice distance goes down to 0.001 mm: more than 100000
        // layers need a taller box.
        const double height = std::max(100.0, static_cast<double>(count) * 0.001);
        const std::vector<geometryPoint> mesh = box(height);
        mainWindow->ResetProjectOnCanvas();
        wxTheApp->Yield(true);
        projectData *project = mainWindow->Document().project();
        auto *group = new entitySliceGroup(project, project->rootGroup);
        group->points = vado_geom_realloc(nullptr, static_cast<int>(mesh.size()));
        std::memcpy(group->points, mesh.data(), mesh.size() * sizeof(geometryPoint));
        group->pointCount = static_cast<uint32_t>(mesh.size());
        group->params.sliceFlags = 0;
        group->params.sliceDistance = 1000;
        group->params.sliceOffset = 0;
        group->params.displayFlags = 0;
        project->rootGroup->addChild(group, group->descriptor, true, false);
        group->recalculate(true);
        DrawCanvas *canvas = mainWindow->MainCanvas();
        canvas->SelectElement(nullptr, false);
        canvas->SelectElement(group, false);
        canvas->UpdateElementPanel();
        auto *page = dynamic_cast<entitySliceGroupNotebookPage *>(group->page);
        if (!page) {
            std::fprintf(stderr, "slice_window: the slice group's page is not shown\n");
            return 1;
        }
        wxTheApp->Yield(true);
        mainWindow->Update();
        while (elementTree->ItemTextsPending() > 0)
            wxTheApp->ProcessIdle();

        const wxString distance = wxString::Format("%.6f", height / static_cast<double>(count));
        hook.answers = 0;
        double seconds = 0, megabytes = 0;
        host.layoutSeconds = host.insertSeconds = 0;
        {
            const peakMemory peak;
            seconds = typeAndLeave(mainWindow, page, distance);
            megabytes = peak.addedMegabytes();
        }
        const double treeInsert = host.insertSeconds, treeLayout = host.layoutSeconds;
        const size_t layers = group->layers().size();
        const size_t items = elementTree->GetChildrenCount(group->treeItem, false);
        const namingWaits naming = nameItemsAnswering(elementTree);
        wxTheApp->Yield(true);

        const double back = typeAndLeave(mainWindow, page, "1");
        const double perLayer = layers ? seconds / static_cast<double>(layers) : 0.0;
        if (firstPerLayer == 0)
            firstPerLayer = perLayer;
        std::printf("%ld layers (box %.0f mm high, distance %s mm): %zu layers, %zu tree items; slicing %.3f s, %.2f "
                    "us per layer "
                    "(%.2fx the first count's; the tree's share: inserting %.3f s, its one layout %.3f s); peak memory "
                    "+%.1f MB, %.0f bytes per layer; then idle: rest of the "
                    "texts %.3f s, the longest wait of %zu events sent meanwhile %.1f ms; slicing back to 1 mm %.3f s, "
                    "%.2f us per layer removed; %d boxes answered; "
                    "resident peak since this count began %.1f MB\n",
                    count, height, static_cast<const char *>(distance.utf8_str()), layers, items, seconds,
                    perLayer * 1e6, firstPerLayer > 0 ? perLayer / firstPerLayer : 0.0, treeInsert, treeLayout,
                    megabytes, layers ? megabytes * 1048576.0 / static_cast<double>(layers) : 0.0, naming.seconds,
                    naming.events, naming.longestWait * 1e3, back,
                    layers ? back / static_cast<double>(layers) * 1e6 : 0.0, hook.answers,
                    static_cast<double>(statusKilobytes("VmHWM:")) / 1024.0);
        std::fflush(stdout);
    }

    mainWindow->Document().setSaved(true);
    mainWindow->Destroy();
    wxTheApp->Yield(true);
    hook.Unregister();
    wxEntryCleanup();
    return 0;
}
