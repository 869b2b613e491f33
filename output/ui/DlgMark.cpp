#include "output/ui/DlgMark.h"

#include "model/entityGroup.h"
#include "model/hostServices.h"
#include "model/projectData.h"
#include "output/dataProcessing.h"
#include "output/pilotOutline.h"

#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/progdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cmath>
#include <memory>

namespace {

wxString translate(const char *text)
{
    return host().translate(text);
}

enum class picture { pilot, mark, stop };

// The three button images: a pilot-laser crosshair, a laser beam striking
// a spark, and a stop sign.
wxBitmap buttonImage(picture which, int width, int height)
{
    wxBitmap bitmap(width, height, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(40, 44, 52)));
    dc.Clear();
    const int cx = width / 2, cy = height / 2;
    switch (which) {
    case picture::pilot:
        dc.SetPen(wxPen(wxColour(255, 60, 60), 3));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawCircle(cx, cy, width / 3);
        dc.DrawLine(cx - width * 2 / 5, cy, cx + width * 2 / 5, cy);
        dc.DrawLine(cx, cy - height * 2 / 5, cx, cy + height * 2 / 5);
        dc.SetBrush(wxBrush(wxColour(255, 60, 60)));
        dc.DrawCircle(cx, cy, 6);
        break;
    case picture::mark: {
        dc.SetPen(wxPen(wxColour(255, 210, 40), 5));
        dc.DrawLine(cx, 8, cx, cy + 12);
        dc.SetPen(wxPen(wxColour(255, 140, 0), 2));
        for (int ray = 0; ray < 8; ++ray) {
            const double a = ray * 3.14159265358979 / 4;
            dc.DrawLine(cx, cy + 20, cx + static_cast<int>(18 * std::cos(a)),
                        cy + 20 + static_cast<int>(18 * std::sin(a)));
        }
        break;
    }
    case picture::stop: {
        wxPoint octagon[8];
        const int r = width * 2 / 5;
        for (int k = 0; k < 8; ++k) {
            const double a = (k + 0.5) * 3.14159265358979 / 4;
            octagon[k] = wxPoint(cx + static_cast<int>(r * std::cos(a)), cy + static_cast<int>(r * std::sin(a)));
        }
        dc.SetPen(wxPen(*wxWHITE, 2));
        dc.SetBrush(wxBrush(wxColour(200, 30, 30)));
        dc.DrawPolygon(8, octagon);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(cx - r / 2, cy - 6, r, 12);
        break;
    }
    }
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(DlgMark, wxDialog)
    EVT_BUTTON(wxID_ANY, DlgMark::OnButton)
    EVT_CHECKBOX(wxID_ANY, DlgMark::OnCheckBox)
    EVT_CLOSE(DlgMark::OnClose)
wxEND_EVENT_TABLE()
    // clang-format on

    DlgMark::DlgMark(wxWindow *parent, entityGroup *selectionGroup, projectData *projectRecord,
                     markSettingsRecord &runSettings)
    : wxDialog(parent, wxID_ANY, translate("Mark"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      project(projectRecord), selection(selectionGroup), settings(runSettings)
{
    auto *top = new wxBoxSizer(wxVERTICAL);
    auto *buttons = new wxBoxSizer(wxHORIZONTAL);
    pilotButton = new wxBitmapButton(this, ID_PILOT, buttonImage(picture::pilot, 113, 113));
    markButton = new wxBitmapButton(this, ID_MARK, buttonImage(picture::mark, 113, 100));
    stopButton = new wxBitmapButton(this, ID_STOP, buttonImage(picture::stop, 113, 113));
    stopButton->Disable();
    for (wxBitmapButton *button : {pilotButton, markButton, stopButton})
        buttons->Add(button, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);

    repeatBox = new wxCheckBox(this, ID_REPEAT, translate("Mark repeatedly"));
    repeatBox->SetValue(settings.markRepeatedly);
    top->Add(repeatBox, 0, wxALL, 5);
    selectedBox = new wxCheckBox(this, ID_SELECTED, translate("Mark selected elements"));
    selectedBox->SetValue(settings.markSelected);
    top->Add(selectedBox, 0, wxALL, 5);

    auto *pilotRow = new wxBoxSizer(wxHORIZONTAL);
    pilotLabel = new wxStaticText(this, wxID_ANY, translate("Pilot laser") + ":");
    wxString modes[3] = {translate("Off"), translate("Manual"), translate("Auto")};
    pilotChoice = new wxChoice(this, ID_PILOT_MODE, wxDefaultPosition, wxDefaultSize, 3, modes);
    pilotChoice->SetSelection(settings.pilotMode >= 0 && settings.pilotMode <= 2 ? settings.pilotMode : 0);
    pilotRow->Add(pilotLabel, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    pilotRow->Add(pilotChoice, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    top->Add(pilotRow, 0, wxEXPAND);

    const char *outlineTexts[3] = {"Use total projects outline", "Use individual element outlines",
                                   "Use real element shapes"};
    for (int mode = 0; mode < 3; ++mode) {
        outlineButtons[mode] = new wxRadioButton(this, ID_OUTLINE_TOTAL + mode, translate(outlineTexts[mode]),
                                                 wxDefaultPosition, wxDefaultSize, mode == 0 ? wxRB_GROUP : 0);
        top->Add(outlineButtons[mode], 0, wxALL, 5);
    }
    top->Add(CreateStdDialogButtonSizer(wxCANCEL), 0, wxALL | wxEXPAND, 5);
    // The choice and the radio buttons share the buttons' handler.
    Bind(wxEVT_CHOICE, &DlgMark::OnButton, this, ID_PILOT_MODE);
    Bind(wxEVT_RADIOBUTTON, &DlgMark::OnButton, this, ID_OUTLINE_TOTAL, ID_OUTLINE_SHAPES);
    SetSizerAndFit(top);
    Centre();
    // Shown before the devices open, so that the progress of opening and
    // its messages stand over the dialog they belong to.
    Show();

    // Sessions and drivers kept for a device that did not answer go once
    // it has answered.
    unansweredDeviceCalls();
    if (!deviceDriver) {
        deviceDriver = new dataProcessing(project, this);
        std::unique_ptr<wxProgressDialog> progress;
        if (wxTheApp)
            progress = std::make_unique<wxProgressDialog>(translate("Mark"), translate("Opening devices") + "...", 100,
                                                          this, wxPD_APP_MODAL);
        if (!deviceDriver->open(progress.get()))
            closeDeviceDriver();
        else
            deviceDriver->parent = nullptr; // the dialog goes; the driver stays
        if (progress)
            progress->Pulse();
    }
    job = std::make_unique<markSession>(deviceDriver, project, selection, this);
    job->markRepeatedly.store(repeatBox->GetValue());
    job->markSelected.store(selectedBox->GetValue());
    job->pilotMode.store(pilotChoice->GetSelection());
    job->outlineMode.store(settings.outlineMode >= 0 && settings.outlineMode <= 2 ? settings.outlineMode : 0);
    UpdateControls();

    // The laser must not start on a stray key: the dialog opens with the
    // keyboard on Cancel, which is also what Return activates, so Return
    // (or Space) in a fresh dialog closes it. Marking takes a deliberate
    // click, or Tab to the Mark button first.
    if (wxWindow *cancelButton = FindWindow(wxID_CANCEL)) {
        SetDefaultItem(cancelButton);
        cancelButton->SetFocus();
    }
}

DlgMark::~DlgMark()
{
    // The threads end before any window of the dialog goes. A device that
    // does not let them end within the bound has been reported; its session
    // is kept (not deleted under its threads) and the window goes on.
    if (job && !job->shutDown(job->answerBoundMs))
        keepUnanswered(std::move(job));
    job.reset();
}

void DlgMark::markStateChanged()
{
    UpdateControls();
}

bool DlgMark::StartMarking()
{
    return job && job->StartMarking();
}

void DlgMark::UpdateControls()
{
    const bool driver = job && job->canRun();
    const bool pilotConfigured = project && project->pilotPort != 0 && project->pilotBit >= 0;
    const int pilotMode = pilotChoice->GetSelection();
    const bool marking = job && job->marking.load();
    const bool pilotRunning = job && job->pilotRunning.load();

    markButton->Enable(driver);
    repeatBox->Enable(driver);
    pilotLabel->Enable(driver && pilotConfigured);
    pilotChoice->Enable(driver && pilotConfigured);
    selectedBox->Enable(driver && selection && selection->getChildCount() > 0);
    for (wxRadioButton *button : outlineButtons)
        button->Enable(pilotMode != PILOT_MODE_OFF && driver && pilotConfigured);
    // A click while a thread runs does nothing (OnButton); in Manual mode
    // the button stays enabled all the same, in Auto mode only while no
    // preview runs.
    pilotButton->Enable(pilotMode == PILOT_MODE_MANUAL ? driver && pilotConfigured
                        : pilotMode == PILOT_MODE_AUTO ? driver && pilotConfigured && !pilotRunning
                                                       : false);
    stopButton->Enable(marking || pilotRunning);
    const int outlineMode = job ? job->outlineMode.load() : 0;
    for (int mode = 0; mode < 3; ++mode)
        outlineButtons[mode]->SetValue(mode == outlineMode);
}

void DlgMark::OnButton(wxCommandEvent &event)
{
    switch (event.GetId()) {
    case ID_STOP:
        job->requestStop();
        break;
    case ID_PILOT:
        if (!job->marking.load() && !job->pilotRunning.load())
            job->startPilot();
        break;
    case ID_MARK:
        job->markPressed();
        break;
    case ID_OUTLINE_TOTAL:
    case ID_OUTLINE_ELEMENTS:
    case ID_OUTLINE_SHAPES:
        job->outlineMode.store(event.GetId() - ID_OUTLINE_TOTAL);
        settings.outlineMode = event.GetId() - ID_OUTLINE_TOTAL;
        job->previewModeChanged();
        break;
    case ID_PILOT_MODE:
        job->pilotMode.store(pilotChoice->GetSelection());
        job->previewModeChanged();
        break;
    case wxID_CANCEL:
        cancel();
        return;
    default:
        event.Skip();
        return;
    }
    UpdateControls();
}

void DlgMark::OnCheckBox(wxCommandEvent &event)
{
    if (event.GetId() == ID_REPEAT)
        job->markRepeatedly.store(repeatBox->GetValue());
    else if (event.GetId() == ID_SELECTED)
        job->markSelected.store(selectedBox->GetValue());
    else
        event.Skip();
}

void DlgMark::OnClose(wxCloseEvent &event)
{
    if (job && job->marking.load() && !job->unanswered() && event.CanVeto()) {
        event.Veto();
        job->requestStop();
        // A device that does not answer does not hold the dialog.
        if (job->unanswered())
            close();
        return;
    }
    close();
}

void DlgMark::cancel()
{
    if (job && job->marking.load() && !job->unanswered()) {
        // Cancel during a job stops it; the dialog stays open, unless the
        // device does not answer.
        job->requestStop();
        if (!job->unanswered())
            return;
    }
    close();
}

void DlgMark::close()
{
    // The destructor stops whatever still runs and waits for it.
    storeSettings();
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Destroy();
}

void DlgMark::storeSettings()
{
    settings.pilotMode = pilotChoice->GetSelection();
    settings.markRepeatedly = repeatBox->GetValue();
    settings.markSelected = selectedBox->GetValue();
    if (job)
        settings.outlineMode = job->outlineMode.load();
}
