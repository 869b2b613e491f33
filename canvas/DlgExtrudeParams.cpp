/*
 * Shows the extrusion settings in radio buttons and number fields and copies them back on
 * confirmation. The constructor fills the controls from extrudeSettings, a reference to the
 * caller's object, which must therefore outlive the dialog. After that, Enter, focus loss and
 * button clicks all meet in OnButton, which tells them apart by the event's id. The settings
 * change in its wxID_OK branch and nowhere else here.
 */
#include "canvas/DlgExtrudeParams.h"

#include "canvas/editDialogFrame.h"
#include "widgets/tovaFloatCtrl.h"
#include "widgets/tovaResourceBundle.h"

#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

namespace {
// The constructor does not apply these limits; a stored value meets them when its field is tidied
// or OK is pressed.
constexpr double EXTRUDE_DISTANCE_MIN = 0.0001, EXTRUDE_DISTANCE_MAX = 100, EXTRUDE_LENGTH_MIN = 0.0002,
                 EXTRUDE_LENGTH_MAX = 1000;
}

// clang-format off
wxBEGIN_EVENT_TABLE(DlgExtrudeParams, wxDialog)
    EVT_BUTTON(wxID_ANY, DlgExtrudeParams::OnButton)
wxEND_EVENT_TABLE()
    // clang-format on

    DlgExtrudeParams::DlgExtrudeParams(wxWindow *parent, const wxString &title, extrudeParams &settings)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      extrudeSettings(settings)
{
    wxGridBagSizer *grid = nullptr;
    wxPanel *panel = buildEditDialogFrame(this, wxOK | wxCANCEL, &grid);
    auto label = [&](int r, int c, const wxString &text) {
        grid->Add(new wxStaticText(panel, wxID_ANY, text), wxGBPosition(r, c), wxGBSpan(1, 1), wxALIGN_CENTER_VERTICAL);
    };
    auto radio = [&](int r, const char *text, long style) {
        auto *button = new wxRadioButton(panel, wxID_ANY, translate(text), wxDefaultPosition, wxDefaultSize, style);
        grid->Add(button, wxGBPosition(r, 2), wxGBSpan(1, 1), wxEXPAND);
        return button;
    };
    auto field = [&](int r, double value) {
        auto *f = new tovaFloatCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER, 0);
        f->SetDigits(4);
        f->SetValue(value);
        // Focus events do not travel up to the parent window, so an entry in the dialog's event
        // table would miss them; each field is bound by itself.
        f->Bind(wxEVT_KILL_FOCUS, &DlgExtrudeParams::OnKillFocus, this);
        f->Bind(wxEVT_TEXT_ENTER, &DlgExtrudeParams::OnButton, this);
        grid->Add(f, wxGBPosition(r, 2), wxGBSpan(1, 1), wxEXPAND);
        return f;
    };

    label(0, 0, translate("Extrusion axis"));
    // wxRB_GROUP opens a set that runs until the next button with that flag, so X, Y and Z exclude
    // each other and creation order matters.
    xButton = radio(0, "X", wxRB_GROUP);
    yButton = radio(1, "Y", 0);
    zButton = radio(2, "Z", 0);
    xButton->SetValue(extrudeSettings.axis == 1);
    yButton->SetValue(extrudeSettings.axis == 2);
    zButton->SetValue(extrudeSettings.axis == 3);
    label(3, 0, translate("Extrusion direction"));
    // A second wxRB_GROUP starts a separate set; without it, choosing a direction would clear the
    // chosen axis.
    positiveButton = radio(3, "Positive (right/up/out)", wxRB_GROUP);
    negativeButton = radio(4, "Negative (left/down/in)", 0);
    positiveButton->SetValue(extrudeSettings.direction == 1);
    negativeButton->SetValue(extrudeSettings.direction == 2);
    label(5, 0, translate("Distance"));
    distanceField = field(5, extrudeSettings.distance);
    label(5, 3, "mm");
    label(6, 0, translate("Extrusion length"));
    lengthField = field(6, extrudeSettings.length);
    label(6, 3, "mm");

    Layout();
    GetSizer()->Fit(this);
}

DlgExtrudeParams::~DlgExtrudeParams() = default;

void DlgExtrudeParams::OnKillFocus(wxFocusEvent &event)
{
    // The field is tidied here and the focus event goes no further; the
    // toolkit's own widget moves the focus on regardless.
    if (IsBeingDeleted())
        return;
    // OnButton looks at the id alone, so a wxEVT_NULL event with the field's id is enough to reach
    // that field's branch.
    wxCommandEvent tidy(wxEVT_NULL, event.GetId());
    OnButton(tidy);
}

void DlgExtrudeParams::OnButton(wxCommandEvent &event)
{
    const int id = event.GetId();
    if (id == distanceField->GetId()) {
        distanceField->GetValue(EXTRUDE_DISTANCE_MIN, EXTRUDE_DISTANCE_MAX);
    } else if (id == lengthField->GetId()) {
        lengthField->GetValue(EXTRUDE_LENGTH_MIN, EXTRUDE_LENGTH_MAX);
    } else if (id == wxID_OK) {
        // Both fields are read through their limits again, so a typed distance of 250 is stored as
        // 100.
        extrudeSettings.distance = distanceField->GetValue(EXTRUDE_DISTANCE_MIN, EXTRUDE_DISTANCE_MAX);
        extrudeSettings.length = lengthField->GetValue(EXTRUDE_LENGTH_MIN, EXTRUDE_LENGTH_MAX);
        // The codes must match those the constructor tests: 1, 2, 3 for X, Y, Z. With no button
        // set, the old code stays.
        if (xButton->GetValue())
            extrudeSettings.axis = 1;
        else if (yButton->GetValue())
            extrudeSettings.axis = 2;
        else if (zButton->GetValue())
            extrudeSettings.axis = 3;
        if (positiveButton->GetValue())
            extrudeSettings.direction = 1;
        else if (negativeButton->GetValue())
            extrudeSettings.direction = 2;
        endEditDialog(this, wxID_OK);
    } else if (id == wxID_CANCEL) {
        endEditDialog(this, wxID_CANCEL);
    }
}
