#pragma once

// Modal dialogs in the window tests: wxTEST_DIALOG answers them, failures go
// to GoogleTest, and a dialog that no expectation takes is dismissed instead
// of blocking the run.

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

class gtestModalHook : public wxTestingModalHook {
public:
    gtestModalHook(const char *file = nullptr, int line = 0, const char *func = nullptr)
        : wxTestingModalHook(file, line, func)
    {}

protected:
    int Enter(wxDialog *dialog) override
    {
        const int answer = wxTestingModalHook::Enter(dialog);
        return answer == wxID_NONE ? wxID_CANCEL : answer;
    }
    void ReportFailure(const wxString &message) override { ADD_FAILURE() << message.utf8_string(); }
};

#undef wxTEST_DIALOG_HOOK_CLASS
#define wxTEST_DIALOG_HOOK_CLASS gtestModalHook

// What a message box showed.
struct messageRecord {
    wxString message;
    wxString caption;
    long style = 0;
    int shown = 0;
};

// A message box expectation that records the box in a messageRecord and
// answers it; an optional check runs while the box is "open".
class recordedMessageBox : public wxExpectModalBase<wxMessageDialog> {
public:
    recordedMessageBox(int answer, messageRecord *record, void (*whileOpen)() = nullptr)
        : answer(answer), record(record), whileOpen(whileOpen)
    {}

protected:
    int OnInvoked(wxMessageDialog *dialog) const override
    {
        record->message = dialog->GetMessage();
        record->caption = dialog->GetTitle();
        record->style = dialog->GetMessageDialogStyle();
        ++record->shown;
        if (whileOpen)
            whileOpen();
        return answer;
    }

private:
    int answer;
    messageRecord *record;
    void (*whileOpen)();
};

// Runs idle processing so that windows destroyed with Destroy() go.
inline void flushPendingDeletes()
{
    for (int i = 0; i < 3; ++i)
        wxTheApp->ProcessIdle();
}
