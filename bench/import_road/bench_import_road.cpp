// The whole road of Project > Import in the program against the import
// itself, on the file given as argument (test files from `import --generate`).
//
// "reader": the import driver alone (importFileWith without windows, the
// readers' default settings) into a project of its own, as bench/import
// measures it.
// "road": the program's import (importFile, as the menu command calls it
// after its file dialog) into the real main window's project, with every
// dialog answered OK at once, then the pending events handled and the main
// window painted: the elements reach the project, the element tree, the
// property panel and the canvas's first paint. The road is printed in
// parts: the import (with the element tree's share of it, wall clock and
// processor time: inserting the items, and their first layout, which
// measures the text of every item below expanded groups), the first paint
// (the tree's, with the canvas's drawn in the same pass on GTK 3), and the
// other pending events and paints; "after OK" is the part of the road after
// the reader's parameter dialog returned. After the road the tree and the
// canvas are each repainted once more on their own, which tells whose the
// first paint's time is.
//
// The tree gives the items outside the view their texts while the program
// is idle, after the road: the time until every text is shown (the idle
// slices run back to back, the user's events in between left out) is
// printed after the road as "rest of the texts", not part of it.
//
// Each run starts from an empty project; the figures of every run and the
// median are printed, with the ratio of the road to the reader.
//
// A large SVG of many groups: `import --generate svg 10 groups.svg` writes
// about 10 MB of layers of four groups of eight shapes each, which the
// program shows as 49,680 tree items, every group expanded.
//
// Needs a display: run under xvfb-run. Usage: import_road [--repeat N] FILE

#include "app/EntityPanel.h"
#include "app/MainApp.h"
#include "app/MainWin.h"
#include "app/guiHostServices.h"
#include "app/shellImport.h"
#include "bench/windowBenchStart.h"
#include "canvas/DrawCanvas.h"
#include "canvas/DrawCanvasBase.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "document/projectDocument.h"
#include "exchange/importDriver.h"
#include "exchange/importUi.h"
#include "model/entityGroup.h"
#include "model/importedDescriptor.h"
#include "model/projectData.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/modalhook.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

using clockType = std::chrono::steady_clock;

double secondsBetween(clockType::time_point from, clockType::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Every modal dialog (the reader's parameters, message boxes) is answered
// OK without being shown; the moment of the last answer is the user's OK.
class answerOk : public wxModalDialogHook {
public:
    clockType::time_point answered;
    int answers = 0;

protected:
    int Enter(wxDialog *) override
    {
        ++answers;
        answered = clockType::now();
        return wxID_OK;
    }
    void Exit(wxDialog *) override {}
};

// The program's host, timing what the element tree does for the import:
// inserting the items, and their layout apart. The tree lays its items out
// when it is thawed after adding them; frozen once more around the call, it
// does so at the Thaw below instead, the same work timed on its own.
class timedHost : public guiHostServices {
public:
    struct share {
        double seconds = 0;
        double cpuSeconds = 0;
    };
    share items, layout;
    int calls = 0;

    void addEntity(int position, entityBase *element) override
    {
        ++calls;
        EntityPanel *elementTree = window() ? window()->ElementTree() : nullptr;
        if (elementTree)
            elementTree->Freeze();
        timed(items, [&] { guiHostServices::addEntity(position, element); });
        if (elementTree)
            timed(layout, [elementTree] { elementTree->Thaw(); });
    }
    void reset()
    {
        items = layout = share();
        calls = 0;
    }

private:
    template <typename work> static void timed(share &into, work run)
    {
        const auto start = clockType::now();
        const std::clock_t cpu = std::clock();
        run();
        into.seconds += secondsBetween(start, clockType::now());
        into.cpuSeconds += double(std::clock() - cpu) / CLOCKS_PER_SEC;
    }
};

// Processor time of one full repaint of the window, forced and drawn at once.
double repaintCpuSeconds(wxWindow *window)
{
    if (!window)
        return 0;
    const std::clock_t cpu = std::clock();
    window->Refresh();
    window->Update();
    return double(std::clock() - cpu) / CLOCKS_PER_SEC;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

int countTreeItems(const wxTreeCtrl &tree, const wxTreeItemId &item)
{
    return static_cast<int>(tree.GetChildrenCount(item, true));
}

} // namespace

int main(int argc, char **argv)
{
    int repeat = 3;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--repeat") == 0) {
        repeat = std::max(1, std::atoi(argv[2]));
        first = 3;
    }
    if (argc != first + 1) {
        std::fprintf(stderr, "usage: import_road [--repeat N] FILE   (needs a display: run under xvfb-run)\n");
        return 2;
    }
    const wxString path = wxString::FromUTF8(argv[first]);
    const wxString name = wxFileName(path).GetFullName();

    if (!startWindowBench("import_road", argv[0]))
        return 2;
    timedHost host;
    setHostServices(&host);
    answerOk hook;
    hook.Register();

    // The main window as start-up makes it, with the tree's icon of imports.
    MainWin *mainWindow = new MainWin(std::make_unique<projectDocument>(std::make_unique<projectData>()), host);
    EntityPanel *elementTree = mainWindow->ElementTree();
    if (entityDescriptor *imported = importedDescriptor())
        if (!imported->treeIcon)
            imported->treeIcon = new wxBitmap(wxArtProvider::GetBitmap(wxART_FILE_OPEN, wxART_OTHER, wxSize(15, 15)));
    mainWindow->SetSize(1280, 1000);
    mainWindow->Show();
    mainWindow->ResetProjectOnCanvas();
    wxTheApp->Yield(true);
    mainWindow->Update();

    std::vector<double> readerTimes, roadTimes, afterOkTimes;
    for (int run = 0; run < repeat; ++run) {
        double readerSeconds = 0;
        int readerResult = 0;
        {
            // Without the program's host the elements reach no window.
            hostServices plainHost;
            setHostServices(&plainHost);
            projectData project;
            setProjectDefaults(&project);
            importUi plain;
            const auto start = clockType::now();
            readerResult = importFileWith(name, path, &project, plain);
            readerSeconds = secondsBetween(start, clockType::now());
            setHostServices(&host);
        }

        mainWindow->ResetProjectOnCanvas();
        wxTheApp->Yield(true);
        mainWindow->Update();
        hook.answers = 0;
        host.reset();
        const auto start = clockType::now();
        const int result = importFile(mainWindow, name, path, mainWindow->Document().project(),
                                      mainWindow->Document().imageImportSettings());
        const auto imported = clockType::now();
        // The tree's first paint (GTK 3 draws the window's other invalid
        // parts, the canvas among them, in the same pass), then everything
        // else pending.
        const std::clock_t paintCpu = std::clock();
        if (elementTree)
            elementTree->Update();
        const auto treePainted = clockType::now();
        const double treePaintCpu = double(std::clock() - paintCpu) / CLOCKS_PER_SEC;
        wxTheApp->Yield(true);
        mainWindow->Update();
        const auto painted = clockType::now();
        // To tell whose the first paint's time is, the tree and the canvas
        // are drawn again, each on its own, outside the road.
        const double treeRepaint = repaintCpuSeconds(elementTree);
        const double canvasRepaint = repaintCpuSeconds(mainWindow->MainCanvas());
        const auto idleStart = clockType::now();
        while (elementTree && elementTree->ItemTextsPending() > 0)
            wxTheApp->ProcessIdle();
        wxTheApp->Yield(true);
        const double restOfTexts = secondsBetween(idleStart, clockType::now());
        const clockType::time_point ok = hook.answers > 0 ? hook.answered : start;
        const double road = secondsBetween(start, painted);
        const double afterOk = secondsBetween(ok, painted);
        std::printf("%s: reader %.3f s (0x%04X); road %.3f s (0x%04X): import %.3f s (tree items %.3f s, cpu %.3f s; "
                    "their layout %.3f s, cpu %.3f s; calls %d), first paint %.3f s (cpu %.3f s), "
                    "other events and paints %.3f s, after OK %.3f s; %d tree items; road / reader %.2f; "
                    "a repaint afterwards: tree cpu %.3f s, canvas cpu %.3f s; then idle: rest of the texts %.3f s\n",
                    argv[first], readerSeconds, readerResult, road, result, secondsBetween(start, imported),
                    host.items.seconds, host.items.cpuSeconds, host.layout.seconds, host.layout.cpuSeconds, host.calls,
                    secondsBetween(imported, treePainted), treePaintCpu, secondsBetween(treePainted, painted), afterOk,
                    elementTree ? countTreeItems(*elementTree, elementTree->rootItem) : 0,
                    readerSeconds > 0 ? road / readerSeconds : 0.0, treeRepaint, canvasRepaint, restOfTexts);
        std::fflush(stdout);
        readerTimes.push_back(readerSeconds);
        roadTimes.push_back(road);
        afterOkTimes.push_back(afterOk);
    }
    const double reader = median(readerTimes);
    const double road = median(roadTimes);
    std::printf("median of %d: reader %.3f s, road %.3f s, after OK %.3f s, road / reader %.2f\n", repeat, reader, road,
                median(afterOkTimes), reader > 0 ? road / reader : 0.0);

    mainWindow->Document().setSaved(true);
    mainWindow->Destroy();
    wxTheApp->Yield(true);
    hook.Unregister();
    wxEntryCleanup();
    return 0;
}
