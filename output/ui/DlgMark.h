#pragma once

// The mark dialog: marks the project or the selection, once or repeatedly,
// stops, and runs the pilot-laser preview (manual, or automatic between
// mark jobs). The threads and their hand-over are the markSession's; the
// dialog turns button clicks into its operations and shows its state.
//
// The dialog opens the shared device driver when none is open; if that
// fails only Cancel is usable. It leaves the driver open when it closes.
// Cancel while marking only stops the job; a second Cancel closes. The
// destructor ends and joins the threads before any window goes.

#include "output/markSession.h"

#include <wx/dialog.h>

#include <memory>

class entityGroup;
class projectData;
class wxBitmapButton;
class wxCheckBox;
class wxChoice;
class wxCloseEvent;
class wxRadioButton;
class wxStaticText;

class DlgMark : public wxDialog, public markSession::observer {
public:
    enum {
        ID_PILOT = wxID_HIGHEST + 1,
        ID_MARK,
        ID_STOP,
        ID_REPEAT,
        ID_SELECTED,
        ID_PILOT_MODE,
        ID_OUTLINE_TOTAL,
        ID_OUTLINE_ELEMENTS,
        ID_OUTLINE_SHAPES
    };

    // selection: the shared selection group; project: the project record.
    // settings: what the dialog starts from and keeps for the next one (the
    // document's).
    DlgMark(wxWindow *parent, entityGroup *selection, projectData *project, markSettingsRecord &settings);
    ~DlgMark() override;

    // Every button, the pilot-mode choice and the outline radio buttons.
    void OnButton(wxCommandEvent &event);
    // "Mark repeatedly" and "Mark selected elements": the threads read the
    // new values at their next pass or round.
    void OnCheckBox(wxCommandEvent &event);
    // The close box: like Cancel.
    void OnClose(wxCloseEvent &event);
    // Enables the controls from the current state.
    void UpdateControls();
    // Starts the mark thread (or stops a running job).
    bool StartMarking();

    markSession *session() const { return job.get(); }

    wxBitmapButton *pilotButton;
    wxBitmapButton *markButton;
    wxBitmapButton *stopButton;
    wxCheckBox *repeatBox;
    wxCheckBox *selectedBox;
    wxStaticText *pilotLabel;
    wxChoice *pilotChoice;
    wxRadioButton *outlineButtons[3];

private:
    void markStateChanged() override;
    wxWindow *messageParent() override { return this; }
    void cancel();
    void close();
    void storeSettings();

    projectData *project;
    entityGroup *selection;
    markSettingsRecord &settings;
    std::unique_ptr<markSession> job;

    wxDECLARE_EVENT_TABLE();
};
