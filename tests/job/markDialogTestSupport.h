#pragma once

// Shared by the mark dialog's window tests: a host that posts the job
// threads' calls to the event loop as the program does, bounded waits that
// pump that loop, the dialog's controls driven by their events, and the
// fixture that loads the simulated devices and opens the dialog.

#include "app/guiTestSupport.h"
#include "devices/devicesTestSupport.h"
#include "support/headlessHost.h"

#include "output/dataProcessing.h"
#include "output/ui/DlgMark.h"
#include "output/ui/deviceWaitRepaint.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/utils.h>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

// Posts calls from other threads to the event loop, as the application does.
class postingHost : public headlessHost {
public:
    void callOnGuiThread(std::function<void()> call) override
    {
        if (wxIsMainThread())
            call();
        else
            wxTheApp->CallAfter(std::move(call));
    }
    // As the program's host does, when the test asks for it.
    void whileWaitingForDevice() override
    {
        if (repaintWhileWaiting)
            repaintWindowsWhileWaiting();
    }
    bool repaintWhileWaiting = false;
};

// Pumps the event loop until the condition holds; the time is a guard
// against a hang only.
inline bool pumpUntil(const std::function<bool()> &condition, double seconds = 60.0)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return condition();
        wxTheApp->ProcessPendingEvents();
        wxMilliSleep(2);
    }
    wxTheApp->ProcessPendingEvents();
    return true;
}

inline void send(wxWindow *control, wxEventType type)
{
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    if (type == wxEVT_CHECKBOX)
        event.SetInt(static_cast<wxCheckBox *>(control)->GetValue());
    if (type == wxEVT_CHOICE)
        event.SetInt(static_cast<wxChoice *>(control)->GetSelection());
    control->GetEventHandler()->ProcessEvent(event);
}

inline void click(wxWindow *button)
{
    send(button, wxEVT_BUTTON);
}

// The set-up of the mark dialog's window tests: the posting host, the
// simulated card and motion controller of the test folder, a judge that
// gives up on a device wait exactly when the test holds one of their calls,
// and the dialog, followed until it is destroyed. What a test leaves goes at
// its end: the dialog, the driver, and the libraries once the devices have
// given back every call.
template <class base = ::testing::Test> class markDialogFixture : public base {
protected:
    void SetUp() override
    {
        setHostServices(&hostPosting);
        closeDeviceDriver();
        loaded = std::make_unique<collectionsFrom>(TEST_FLOW_FOLDER);
        card = libraryIn(cardLibs, TEST_FLOW_FOLDER "/libsimcard.so");
        motion = libraryIn(motionLibs, TEST_FLOW_FOLDER "/libsimmotion.so");
        ASSERT_TRUE(card && motion);
        judge.watch(heldCallsOf(card));
        judge.watch(heldCallsOf(motion));
    }
    void TearDown() override
    {
        closeDialogAndDevices();
        loaded.reset();
        setHostServices(nullptr);
    }
    // The dialog and the driver go, and the devices give back every call.
    void closeDialogAndDevices()
    {
        if (dialog)
            dialog->Destroy();
        flushPendingDeletes();
        wxTheApp->ProcessPendingEvents();
        closeDeviceDriver();
        EXPECT_TRUE(pumpUntil([] { return unansweredDeviceCalls() == 0; }));
    }

    // A new mark dialog over the project and the selection; it opens the
    // shared driver when none is open.
    void openDialog(projectData &project, entityGroup &selection, markSettingsRecord &settings)
    {
        dialog = new DlgMark(nullptr, &selection, &project, settings);
        EXPECT_TRUE(dialog->IsShown()); // it shows itself, then opens the devices
        dialog->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent &event) {
            if (event.GetEventObject() == dialog)
                dialog = nullptr;
            event.Skip();
        });
        dialog->Show();
    }
    wxWindow *cancelButton() { return dialog->FindWindow(wxID_CANCEL); }

    postingHost hostPosting;
    deviceMessageLog &messages = hostPosting.deviceMessages;
    std::unique_ptr<collectionsFrom> loaded;
    ExternalIOLib *card = nullptr;
    ExternalIOLib *motion = nullptr;
    // Every wait for a device is given up on exactly when the test holds
    // one of its calls, never because the machine is slow.
    heldCallsJudge judge;
    DlgMark *dialog = nullptr;
};
