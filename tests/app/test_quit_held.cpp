// Quitting while a device holds the block call of a job the user stopped:
// the program ends at once, and the device letting the block go during
// the quit finds nothing freed and keeps no exit waiting. The quit is
// carried out for real, in a process of its own: its end is the program's.

#include "windowTestSupport.h"

#include "devices/devicesTestSupport.h"

#include "document/projectDocument.h"
#include "model/programFolder.h"
#include "model/textFields.h"
#include "output/deviceSetup.h"
#include "output/ui/DlgMark.h"

#include <wx/bmpbuttn.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <cstring>

namespace {

void press(wxWindow *button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

} // namespace

class quitHeldTest : public mainWindowTest {
protected:
    // Marks one stroke on the simulated card, which holds the job's first
    // block; Stop (the card does not answer), Cancel, and Quit, the device
    // letting the block go as the program ends. Returns only on a failure.
    void quitWithAHeldJob()
    {
        // The staged card cannot be made to hold a block: the collections
        // come from a run folder like the staged one whose "flowplugins"
        // hold test builds.
        closeDeviceDriver();
        setProgramFolder(QV_RUN_DIR "/../tests/ioplugins/run");
        delete cardLibs;
        delete motionLibs;
        cardLibs = nullptr;
        motionLibs = nullptr;
        createIOPluginCollections();
        projectData *project = testProject();
        auto *stroke = new entityPrimary(project, project->rootGroup);
        stroke->points = vado_geom_realloc(nullptr, 2);
        std::memset(stroke->points, 0, 2 * sizeof(geometryPoint));
        stroke->points[1].x = 10;
        stroke->pointCount = 2;
        stroke->updateGeometry(true);
        project->rootGroup->addChild(stroke, nullptr, false, false);
        ASSERT_TRUE(stringToUtf16be("flowplugins/libsimcard.so", project->scannerCardPath, DEVICE_PATH_FIELD_SIZE));
        ASSERT_TRUE(setupDevices(project));
        ExternalIOLib *card = cardLibs ? cardLibs->findConfigured("flowplugins/libsimcard.so") : nullptr;
        ASSERT_NE(card, nullptr);
        judge.watch(heldCallsOf(card));
        const auto hold = simSymbol<void (*)(int)>(card, "qv_simdev_hold_block");
        const auto held = simSymbol<int (*)()>(card, "qv_simdev_held_calls");
        ASSERT_TRUE(hold && held);

        projectDocument &document = testWindow()->Document();
        auto *dialog = new DlgMark(testWindow(), &document.selection(), project, document.markSettings());
        dialog->Show();
        ASSERT_TRUE(dialog->markButton->IsEnabled());
        hold(1);
        press(dialog->markButton);
        ASSERT_TRUE(runToolkitEventsUntil([&] { return held() == 1; }, 60));
        wxTEST_DIALOG(press(dialog->stopButton), wxExpectModal<wxMessageDialog>(wxID_OK));
        press(dialog->FindWindow(wxID_CANCEL));
        flushPendingDeletes();
        ASSERT_GE(unansweredDeviceCalls(), 1u);
        if (HasFailure())
            return;

        windowTestHost().ending = [hold](int code, bool leavingThreads) {
            hold(0); // during the quit
            hostServices &program = windowTestHost();
            if (leavingThreads)
                program.hostServices::exitProcessLeavingPluginThreads(code);
            else
                program.hostServices::exitProcess(code);
        };
        project->projectSaved = true;
        runMenu(wxID_EXIT);
        flushPendingDeletes();
        ADD_FAILURE() << "the program did not end";
    }
};

TEST_F(quitHeldTest, quitEndsTheProgramAtOnceWhileADeviceHoldsAStoppedJob)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(quitWithAHeldJob(), ::testing::ExitedWithCode(0), "");
}
