#pragma once

// Shared by the mark dialog's window tests: a host that posts the job
// threads' calls to the event loop as the program does, bounded waits that
// pump that loop, and the dialog's controls driven by their events.

#include "support/headlessHost.h"

#include "output/ui/deviceWaitRepaint.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/utils.h>

#include <chrono>
#include <functional>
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
