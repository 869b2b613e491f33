/*
 * Lets the user switch two reduction steps on or off and set a threshold for each. The constructor
 * builds one row per step from reduceSettings, and UpdateEnables then greys out the rows whose box
 * is clear. Field, check box and button events share OnButton, which sorts them by id; its wxID_OK
 * branch is the one place here that changes the settings.
 */
#include "canvas/DlgReduceParams.h"

#include "canvas/editDialogFrame.h"
#include "widgets/tovaFloatCtrl.h"
#include "widgets/tovaResourceBundle.h"

#include <wx/checkbox.h>
#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/stattext.h>

namespace {
constexpr double REDUCE_LENGTH_MIN = 0.0001, REDUCE_LENGTH_MAX = 100, REDUCE_ANGLE_MIN = 0.0001, REDUCE_ANGLE_MAX = 45;
}

// clang-format off
wxBEGIN_EVENT_TABLE(DlgReduceParams, wxDialog)
    EVT_BUTTON(wxID_ANY, DlgReduceParams::OnButton)
wxEND_EVENT_TABLE()
    // clang-format on

    DlgReduceParams::DlgReduceParams(wxWindow *parent, const wxString &title, reduceParams &settings)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      reduceSettings(settings)
{
    wxGridBagSizer *grid = nullptr;
    wxPanel *panel = buildEditDialogFrame(this, wxOK | wxCANCEL, &grid);

    // The last three parameters are references to the member pointers, so each call both creates a
    // row's controls and stores them in the dialog.
    auto row = [&](int r, const char *label, bool checked, double value, const char *unit, wxCheckBox *&box,
                   tovaFloatCtrl *&field, wxStaticText *&unitText) {
        box = new wxCheckBox(panel, wxID_ANY, translate(label));
        // The box's id matches no field and neither OK nor Cancel, so a click lands in the last
        // branch of OnButton.
        box->Bind(wxEVT_CHECKBOX, &DlgReduceParams::OnButton, this);
        grid->Add(box, wxGBPosition(r, 0), wxGBSpan(1, 1), wxALIGN_CENTER_VERTICAL);
        box->SetValue(checked);
        field = new tovaFloatCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER, 0);
        field->SetDigits(4);
        field->SetValue(value);
        field->Bind(wxEVT_KILL_FOCUS, &DlgReduceParams::OnKillFocus, this);
        field->Bind(wxEVT_TEXT_ENTER, &DlgReduceParams::OnButton, this);
        grid->Add(field, wxGBPosition(r, 1), wxGBSpan(1, 1), wxEXPAND);
        unitText = new wxStaticText(panel, wxID_ANY, translate(unit));
        grid->Add(unitText, wxGBPosition(r, 2), wxGBSpan(1, 1), wxALIGN_CENTER_VERTICAL);
    };
    // Bit 1 of flags stands for the line step and bit 2 for the angle step: flags of 2 checks the
    // second box alone.
    row(0, "Remove lines smaller than", reduceSettings.flags & 1, reduceSettings.minLineLength, "mm", lineBox,
        lineLengthField, lineUnit);
    row(1, "Remove points in angles smaller than", reduceSettings.flags & 2, reduceSettings.minAngle, "deg", angleBox,
        angleField, angleUnit);

    Layout();
    GetSizer()->Fit(this);
    // Setting a box from code sends no check box event, so the first enabling is done by hand,
    // once both rows exist.
    UpdateEnables();
}

DlgReduceParams::~DlgReduceParams() = default;

void DlgReduceParams::UpdateEnables()
{
    const bool lines = lineBox->GetValue(), angles = angleBox->GetValue();
    lineLengthField->Enable(lines);
    lineUnit->Enable(lines);
    angleField->Enable(angles);
    angleUnit->Enable(angles);
}

void DlgReduceParams::OnKillFocus(wxFocusEvent &event)
{
    // The field is tidied here and the focus event goes no further; the
    // toolkit's own widget moves the focus on regardless.
    if (IsBeingDeleted())
        return;
    wxCommandEvent tidy(wxEVT_NULL, event.GetId());
    OnButton(tidy);
}

void DlgReduceParams::OnButton(wxCommandEvent &event)
{
    const int id = event.GetId();
    if (id == lineLengthField->GetId()) {
        lineLengthField->GetValue(REDUCE_LENGTH_MIN, REDUCE_LENGTH_MAX);
        UpdateEnables();
    } else if (id == angleField->GetId()) {
        angleField->GetValue(REDUCE_ANGLE_MIN, REDUCE_ANGLE_MAX);
        UpdateEnables();
    } else if (id == wxID_OK) {
        // Both thresholds are stored even when their box is clear, so a switched-off step keeps
        // its number for the next time.
        reduceSettings.minLineLength = lineLengthField->GetValue(REDUCE_LENGTH_MIN, REDUCE_LENGTH_MAX);
        reduceSettings.minAngle = angleField->GetValue(REDUCE_ANGLE_MIN, REDUCE_ANGLE_MAX);
        // Only the two low bits are replaced and higher ones survive: flags of 6 with just the
        // line box checked becomes 4 | 1 = 5.
        reduceSettings.flags =
            (reduceSettings.flags & ~3u) | (lineBox->GetValue() ? 1u : 0u) | (angleBox->GetValue() ? 2u : 0u);
        endEditDialog(this, wxID_OK);
    } else if (id == wxID_CANCEL) {
        endEditDialog(this, wxID_CANCEL);
    } else {
        UpdateEnables();
    }
}
