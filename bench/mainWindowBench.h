#pragma once

// What the benchmarks that time the real main window share beyond starting
// the toolkit (windowBenchStart.h): the clock, the answer to every modal
// dialog, and the main window as start-up opens it.

#include "app/MainWin.h"
#include "app/guiHostServices.h"
#include "bench/windowBenchStart.h"
#include "document/projectDocument.h"
#include "model/projectData.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>

#include <chrono>
#include <memory>

using clockType = std::chrono::steady_clock;

inline double secondsSince(clockType::time_point from)
{
    return std::chrono::duration<double>(clockType::now() - from).count();
}

// Every modal dialog (a message box, a name asked for) is answered OK at
// once, without being shown, and counted.
class answerOk : public wxModalDialogHook {
public:
    int answers = 0;

protected:
    int Enter(wxDialog *) override
    {
        ++answers;
        return wxID_OK;
    }
    void Exit(wxDialog *) override {}
};

// The main window as start-up makes it, 1280 x 1000, shown with an empty
// project, its pending events handled and painted.
inline MainWin *openMainWindow(guiHostServices &host)
{
    auto *window = new MainWin(std::make_unique<projectDocument>(std::make_unique<projectData>()), host);
    window->SetSize(1280, 1000);
    window->Show();
    window->ResetProjectOnCanvas();
    wxTheApp->Yield(true);
    window->Update();
    return window;
}
