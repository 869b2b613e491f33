#pragma once

// The set-up shared by the window tests: a project record, the GUI host
// services, a C locale for the translation choice, a process-exit hook that
// records instead of ending the run, and a last-resort hook that dismisses
// any dialog no test expected.

#include "guiTestSupport.h"

#include "app/MainApp.h"
#include "app/MainWin.h"
#include "app/guiHostServices.h"
#include "app/oemTexts.h"
#include "app/widgets/tovaResourceBundle.h"
#include "document/projectDocument.h"
#include "model/projectData.h"

#include <wx/image.h>
#include <wx/modalhook.h>

#include <cstdlib>
#include <cstring>

struct exitRecord {
    int calls = 0;
    int code = -1;
};

inline exitRecord &recordedExit()
{
    static exitRecord record;
    return record;
}

inline void recordExit(int code)
{
    ++recordedExit().calls;
    recordedExit().code = code;
}

class unexpectedDialogHook : public wxModalDialogHook {
protected:
    int Enter(wxDialog *dialog) override
    {
        ADD_FAILURE() << "unexpected modal dialog \"" << dialog->GetTitle().utf8_string() << "\"";
        return wxID_CANCEL;
    }
    void Exit(wxDialog *) override {}
};

// A failed toolkit assertion fails the test instead of opening a box.
inline void reportAssertion(const wxString &file, int line, const wxString &function, const wxString &condition,
                            const wxString &message)
{
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "wx assertion " << condition.utf8_string() << " in " << function.utf8_string() << ": "
        << message.utf8_string();
}

class guiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        wxSetAssertHandler(reportAssertion);
        setenv("LC_ALL", "C", 1);
        wxInitAllImageHandlers();
        lastResort.Register();
        MainWin::SetProcessExitHook(recordExit);
        setHostServices(&guiServices());
        mainProject = new projectData();
    }
    void TearDown() override
    {
        setHostServices(nullptr);
        lastResort.Unregister();
    }

private:
    unexpectedDialogHook lastResort;
};

#if !QV_EDITION_TOOL
// No device chosen and no stored device configuration: the device choices
// survive the project defaults, so a test that depends on them starts
// without.
inline void forgetDeviceChoices(projectData *project)
{
    for (uint8_t *path : {project->scannerCardPath, project->motionController1Path, project->motionController2Path})
        std::memset(path, 0, DEVICE_PATH_FIELD_SIZE);
    project->cardBlock.clear();
    project->motion1Block.clear();
    project->motion2Block.clear();
}
#endif

// The selection of the main window's document.
inline entityGroup &windowSelection() { return mainWindow->Document().selection(); }

inline void clearOemTexts() { oemProductName = oemWebAddress = oemSplashImage = oemWindowIcon = oemRightsNotice = ""; }

// Each test starts from a saved, empty project, English texts and no OEM
// branding.
class guiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mainProject->projectSaved = true;
        mainProject->projectEmpty = true;
        tovaResourceBundle::clearTable();
        clearOemTexts();
        recordedExit() = exitRecord();
    }
    void TearDown() override
    {
        if (mainWindow) {
            mainProject->projectSaved = true;
            mainWindow->Destroy();
            flushPendingDeletes();
        }
        tovaResourceBundle::clearTable();
    }
    // A main window as start-up builds it, shown.
    MainWin *openMainWindow()
    {
        mainWindow = new MainWin();
        mainWindow->Show();
        return mainWindow;
    }
};
