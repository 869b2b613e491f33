/*
 * Shows the slicing parameters of a mesh import, starting from a default sliceableImportSettings.
 * Enter or a lost focus only makes a number field correct its own text; the members change
 * together when OnButton handles OK. GetSettings copies the members, so it belongs after
 * ShowModal. Without 3D output the mode is held at flat, both in the start values and in the
 * controls.
 */
#include "exchange/ui/DlgImportSliceable.h"

#include "exchange/importSettings.h"
#include "model/entitySliceGroup.h"
#include "widgets/tovaFloatCtrl.h"
#include "widgets/tovaResourceBundle.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

namespace {
constexpr double SLICEABLE_SCALE_MIN = 0.001;
constexpr double SLICEABLE_SCALE_MAX = 250.0;
// The slice group's own limits, in millimetres: what is typed here is what
// a project keeps and reads back.
constexpr double SLICEABLE_DISTANCE_MIN = SLICE_DISTANCE_MIN * 0.001;
// The factor 0.001 brings the slice group's limits to the millimetres of the fields: a limit of
// 100000 there would be 100 here.
constexpr double SLICEABLE_DISTANCE_MAX = SLICE_DISTANCE_MAX * 0.001;
constexpr double SLICEABLE_OFFSET_MIN = 0.0;
constexpr double SLICEABLE_OFFSET_MAX = SLICE_OFFSET_MAX * 0.001;
} // namespace

// The handler takes every button id and does not skip, so wxDialog's own OK handling stays out and
// OnButton must close the dialog.
wxBEGIN_EVENT_TABLE(DlgImportSliceable, wxDialog) EVT_BUTTON(wxID_ANY, DlgImportSliceable::OnButton)
    EVT_CLOSE(DlgImportSliceable::OnClose) wxEND_EVENT_TABLE()

        DlgImportSliceable::DlgImportSliceable(wxWindow *parent, const wxString &title, bool threeD)
    : wxDialog(parent, wxID_ANY, title)
{
    const sliceableImportSettings start;
    importScale = start.importScale;
    sliceDistance = start.sliceDistance;
    sliceOffset = start.sliceOffset;
    topToBottom = start.topToBottom;
    // Also masked here, so that GetSettings cannot report Real 3D without 3D output even if OK was
    // never pressed.
    real3D = start.real3D && threeD;
    // Only OK ends the dialog: Escape does nothing and the close box is
    // refused (OnClose).
    SetEscapeId(wxID_NONE);

    // Cells fill row by row, three to a row. Each row must add exactly three, with spacers for the
    // empty ones, or the rows below it shift.
    auto *grid = new wxFlexGridSizer(3, 4, 4);
    grid->AddGrowableCol(1);
    auto label = [&](const char *text) {
        grid->Add(new wxStaticText(this, wxID_ANY, translate(text)), 0, wxALIGN_CENTER_VERTICAL);
    };
    // Makes the middle cell of a row and connects its events; the caller adds the label before it
    // and the unit or a spacer after it. Focus events do not propagate to the dialog, hence the
    // binding on each control.
    auto field = [&](double value, int digits) {
        auto *ctrl =
            new tovaFloatCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER | wxTE_RIGHT, value);
        ctrl->SetDigits(digits);
        ctrl->SetValue(value);
        grid->Add(ctrl, 0, wxEXPAND);
        ctrl->Bind(wxEVT_TEXT_ENTER, &DlgImportSliceable::OnButton, this);
        ctrl->Bind(wxEVT_KILL_FOCUS, &DlgImportSliceable::OnKillFocus, this);
        return ctrl;
    };
    label("Import Scale Factor");
    scaleField = field(importScale, 4);
    grid->AddSpacer(0);

    grid->AddSpacer(0);
    grid->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    grid->AddSpacer(0);

    label("Slice Distance");
    distanceField = field(sliceDistance, 3);
    label("mm");
    label("Slice Offset");
    offsetField = field(sliceOffset, 3);
    label("mm");

    label("Slice Direction");
    topToBottomButton =
        new wxRadioButton(this, wxID_ANY, translate("Top To Bottom"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    grid->Add(topToBottomButton, 0);
    grid->AddSpacer(0);
    grid->AddSpacer(0);
    bottomToTopButton = new wxRadioButton(this, wxID_ANY, translate("Bottom To Top"));
    grid->Add(bottomToTopButton, 0);
    grid->AddSpacer(0);
    topToBottomButton->SetValue(true);

    label("Slice Mode");
    // wxRB_GROUP starts a second radio group. Without it these two buttons would join the
    // direction pair, and choosing a mode would clear the direction.
    real3DButton =
        new wxRadioButton(this, wxID_ANY, translate("Real 3D"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    grid->Add(real3DButton, 0);
    grid->AddSpacer(0);
    grid->AddSpacer(0);
    flatButton = new wxRadioButton(this, wxID_ANY, translate("Flat (Z externally driven)"));
    grid->Add(flatButton, 0);
    grid->AddSpacer(0);
    // Flat is selected as well as Real 3D disabled, so the group never shows a disabled button as
    // its choice.
    if (threeD) {
        real3DButton->SetValue(true);
    } else {
        flatButton->SetValue(true);
        real3DButton->Enable(false);
    }

    auto *top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL | wxEXPAND, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK), 0, wxALL | wxEXPAND, 5);
    SetSizerAndFit(top);
    Centre();
}

// For a number field GetValue is called only for its effect of clamping and rewriting the text,
// and the result is dropped: a scale of 300 turns into 250 on screen while importScale keeps its
// value until OK.
void DlgImportSliceable::OnButton(wxCommandEvent &event)
{
    const int id = event.GetId();
    if (id == scaleField->GetId()) {
        scaleField->GetValue(SLICEABLE_SCALE_MIN, SLICEABLE_SCALE_MAX);
        return;
    }
    if (id == distanceField->GetId()) {
        distanceField->GetValue(SLICEABLE_DISTANCE_MIN, SLICEABLE_DISTANCE_MAX);
        return;
    }
    if (id == offsetField->GetId()) {
        offsetField->GetValue(SLICEABLE_OFFSET_MIN, SLICEABLE_OFFSET_MAX);
        return;
    }
    if (id != wxID_OK)
        return;
    importScale = scaleField->GetValue(SLICEABLE_SCALE_MIN, SLICEABLE_SCALE_MAX);
    sliceDistance = distanceField->GetValue(SLICEABLE_DISTANCE_MIN, SLICEABLE_DISTANCE_MAX);
    sliceOffset = offsetField->GetValue(SLICEABLE_OFFSET_MIN, SLICEABLE_OFFSET_MAX);
    topToBottom = topToBottomButton->GetValue();
    // A disabled Real 3D button counts as not chosen, whatever its state.
    real3D = real3DButton->IsEnabled() && real3DButton->GetValue();
    // EndModal may be called only while the modal loop runs.
    if (IsModal())
        EndModal(wxID_OK);
    else
        Show(false);
}

// Sends the field through the same branch of OnButton as Enter does, using its id. The event is
// skipped so that the native control still sees the focus loss; during destruction the fields are
// left alone.
void DlgImportSliceable::OnKillFocus(wxFocusEvent &event)
{
    event.Skip();
    if (IsBeingDeleted())
        return;
    wxCommandEvent command(wxEVT_BUTTON, event.GetId());
    OnButton(command);
}

void DlgImportSliceable::GetSettings(sliceableImportSettings &settings) const
{
    settings.importScale = importScale;
    settings.sliceDistance = sliceDistance;
    settings.sliceOffset = sliceOffset;
    settings.topToBottom = topToBottom;
    settings.real3D = real3D;
}

void DlgImportSliceable::OnClose(wxCloseEvent &event)
{
    // Only a close that cannot be refused gets through to the default handling.
    if (event.CanVeto())
        event.Veto();
    else
        event.Skip();
}
