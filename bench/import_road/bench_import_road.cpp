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
// processor time), the tree's first layout and paint, and the other pending
// events and paints (the canvas's among them); "after OK" is the part of the
// road after the reader's parameter dialog returned.
//
// Each run starts from an empty project; the figures of every run and the
// median are printed, with the ratio of the road to the reader.
//
// Needs a display: run under xvfb-run. Usage: import_road [--repeat N] FILE

#include "app/EntityPanel.h"
#include "app/MainApp.h"
#include "app/MainWin.h"
#include "app/guiHostServices.h"
#include "app/shellImport.h"
#include "canvas/DrawCanvasBase.h"
#include "document/projectDocument.h"
#include "exchange/importDriver.h"
#include "exchange/importUi.h"
#include "model/entityGroup.h"
#include "model/importedDescriptor.h"
#include "model/processHeap.h"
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

class benchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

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

// The program's host, timing what the element tree does for the import.
class timedHost : public guiHostServices {
public:
    double treeSeconds = 0;
    double treeCpuSeconds = 0;
    void addEntity(int position, entityBase *element) override
    {
        const auto start = clockType::now();
        const std::clock_t cpu = std::clock();
        guiHostServices::addEntity(position, element);
        treeSeconds += secondsBetween(start, clockType::now());
        treeCpuSeconds += double(std::clock() - cpu) / CLOCKS_PER_SEC;
    }
};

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
    // As the programs run: the heap on huge pages where the system has them.
    preferHugePageHeap(argv);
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

    wxApp::SetInstance(new benchApp);
    int wxArgc = 1;
    char *wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        std::fprintf(stderr, "import_road: cannot initialise wxWidgets (no display? run under xvfb-run)\n");
        return 2;
    }
    wxTheApp->CallOnInit();
    wxLog::EnableLogging(false);
    wxInitAllImageHandlers();
    timedHost host;
    setHostServices(&host);
    answerOk hook;
    hook.Register();

    // The main window as start-up makes it, with the tree's icon of imports.
    mainWindow = new MainWin(std::make_unique<projectDocument>(std::make_unique<projectData>()));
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
        host.treeSeconds = 0;
        host.treeCpuSeconds = 0;
        const auto start = clockType::now();
        const int result = importFile(name, path, mainWindow->Document().project());
        const auto imported = clockType::now();
        // The tree's layout and paint, then everything else pending (the
        // canvas's first paint among it).
        if (elementTree)
            elementTree->Update();
        const auto treePainted = clockType::now();
        wxTheApp->Yield(true);
        mainWindow->Update();
        const auto painted = clockType::now();
        const clockType::time_point ok = hook.answers > 0 ? hook.answered : start;
        const double road = secondsBetween(start, painted);
        const double afterOk = secondsBetween(ok, painted);
        std::printf("%s: reader %.3f s (0x%04X); road %.3f s (0x%04X): import %.3f s (tree %.3f s, cpu %.3f s), "
                    "tree paint %.3f s, other events and paints %.3f s, after OK %.3f s; %d tree items; "
                    "road / reader %.2f\n",
                    argv[first], readerSeconds, readerResult, road, result, secondsBetween(start, imported),
                    host.treeSeconds, host.treeCpuSeconds, secondsBetween(imported, treePainted),
                    secondsBetween(treePainted, painted), afterOk,
                    elementTree ? countTreeItems(*elementTree, elementTree->rootItem) : 0,
                    readerSeconds > 0 ? road / readerSeconds : 0.0);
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
