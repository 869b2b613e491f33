/*
 * Shows the SVG import's parameters and turns what is entered into import values. The members hold
 * the values taken so far: the constructor fills them from a default svgImportSettings, Enter or a
 * lost focus updates the member of one number field, and OK reads all controls before the modal
 * loop ends. OnButton serves all three and tells them apart by window id. GetSettings copies the
 * members, not the controls, so it belongs after ShowModal.
 */
#include "exchange/ui/DlgImportSVG.h"

#include "exchange/importSVG.h"
#include "widgets/tovaFloatCtrl.h"
#include "widgets/tovaResourceBundle.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

namespace {
constexpr double SVG_SCALE_MIN = 0.0001;
constexpr double SVG_SCALE_MAX = 250.0;
constexpr double RESOLUTION_MIN = 3.0;
constexpr double RESOLUTION_MAX = 1000.0;
// The field counts segments per 300 mm; the import wants them per mm.
constexpr double PER_MILLIMETRE = 0.0033333333333333335;
constexpr int SEGMENTS_MIN = 10;
constexpr int SEGMENTS_MAX = 1000;
} // namespace

// OnButton does not skip the event, so wxDialog's own handling of OK never runs and OnButton has
// to end the dialog itself.
wxBEGIN_EVENT_TABLE(DlgImportSVG, wxDialog) EVT_BUTTON(wxID_ANY, DlgImportSVG::OnButton)
    EVT_CLOSE(DlgImportSVG::OnClose) wxEND_EVENT_TABLE()

        DlgImportSVG::DlgImportSVG(wxWindow *parent, const wxString &title, bool withOptions)
    : wxDialog(parent, wxID_ANY, title), scaleFactor(svgImportSettings().scaleFactor),
      curveResolution(svgImportSettings().curveResolution), maxSegments(svgImportSettings().maxSegments),
      separateByColour(svgImportSettings().separateByColour), hierarchyToGroups(svgImportSettings().hierarchyToGroups),
      scaleField(nullptr), resolutionField(nullptr), segmentSpin(nullptr), separateBox(nullptr), hierarchyBox(nullptr)
{
    // Only OK ends the dialog: Escape does nothing and the close box is
    // refused (OnClose).
    SetEscapeId(wxID_NONE);

    // Three columns: label, control, unit. Cells fill in the order they are added, so a row
    // without a unit needs a spacer, or everything after it moves one column.
    auto *grid = new wxFlexGridSizer(3, 5, 5);
    auto label = [&](const char *text) {
        grid->Add(new wxStaticText(this, wxID_ANY, translate(text)), 0, wxALIGN_CENTER_VERTICAL);
    };
    label("Import Scale Factor");
    scaleField = new tovaFloatCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER | wxTE_RIGHT,
                                   scaleFactor);
    scaleField->SetDigits(4);
    scaleField->SetValue(scaleFactor);
    grid->Add(scaleField, 0, wxEXPAND);
    grid->AddSpacer(0);

    label("Curve Resolution");
    // The field counts per 300 mm and curveResolution per mm, so the member is not shown as it
    // stands. An untouched 100 is read as 100 / 300 = 0.333.
    resolutionField =
        new tovaFloatCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER | wxTE_RIGHT, 100.0);
    resolutionField->SetDigits(4);
    resolutionField->SetValue(100.0);
    grid->Add(resolutionField, 0, wxEXPAND);
    label("segments/300 mm");

    label("Max Segments");
    segmentSpin = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                 SEGMENTS_MIN, SEGMENTS_MAX, maxSegments);
    grid->Add(segmentSpin, 0, wxEXPAND);
    grid->AddSpacer(0);

    auto *top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL | wxEXPAND, 10);
    if (withOptions) {
        separateBox = new wxCheckBox(this, wxID_ANY, translate("Separate elements by colour"));
        separateBox->SetValue(separateByColour);
        top->Add(separateBox, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
        hierarchyBox = new wxCheckBox(this, wxID_ANY, translate("SVG-hierarchy to grouped elements"));
        hierarchyBox->SetValue(hierarchyToGroups);
        top->Add(hierarchyBox, 0, wxLEFT | wxRIGHT, 10);
    }
    // Focus events do not travel up to the dialog, so they are bound on the fields themselves.
    // Enter arrives in OnButton with the field's id.
    for (tovaFloatCtrl *field : {scaleField, resolutionField}) {
        field->Bind(wxEVT_TEXT_ENTER, &DlgImportSVG::OnButton, this);
        field->Bind(wxEVT_KILL_FOCUS, &DlgImportSVG::OnKillFocus, this);
    }
    top->Add(CreateStdDialogButtonSizer(wxOK), 0, wxALL | wxEXPAND, 10);
    SetSizerAndFit(top);
    Centre();
}

void DlgImportSVG::OnButton(wxCommandEvent &event)
{
    const int id = event.GetId();
    if (id == scaleField->GetId()) {
        scaleFactor = scaleField->GetValue(SVG_SCALE_MIN, SVG_SCALE_MAX);
        return;
    }
    if (id == resolutionField->GetId()) {
        curveResolution = resolutionField->GetValue(RESOLUTION_MIN, RESOLUTION_MAX) * PER_MILLIMETRE;
        return;
    }
    if (id != wxID_OK)
        return;
    // Everything is read again here, so OK does not depend on a focus event having come first. A
    // resolution of 5000 is clamped to 1000 and stored as 3.33.
    scaleFactor = scaleField->GetValue(SVG_SCALE_MIN, SVG_SCALE_MAX);
    curveResolution = resolutionField->GetValue(RESOLUTION_MIN, RESOLUTION_MAX) * PER_MILLIMETRE;
    maxSegments = segmentSpin->GetValue();
    if (separateBox)
        separateByColour = separateBox->GetValue();
    if (hierarchyBox)
        hierarchyToGroups = hierarchyBox->GetValue();
    // EndModal is valid only in a modal loop; a dialog shown modeless is just hidden.
    if (IsModal())
        EndModal(wxID_OK);
    else
        Show(false);
}

// Takes the field's value by calling OnButton directly with a made-up event that carries the
// field's id. Skipping lets the native control finish its own focus handling, and nothing is read
// while the dialog is being destroyed.
void DlgImportSVG::OnKillFocus(wxFocusEvent &event)
{
    event.Skip();
    if (IsBeingDeleted())
        return;
    wxCommandEvent command(wxEVT_BUTTON, event.GetId());
    OnButton(command);
}

void DlgImportSVG::GetSettings(svgImportSettings &settings) const
{
    settings.scaleFactor = scaleFactor;
    settings.curveResolution = curveResolution;
    settings.maxSegments = maxSegments;
    settings.separateByColour = separateByColour;
    settings.hierarchyToGroups = hierarchyToGroups;
}

void DlgImportSVG::OnClose(wxCloseEvent &event)
{
    // A forced close cannot be vetoed; skipping passes it on to the default handling.
    if (event.CanVeto())
        event.Veto();
    else
        event.Skip();
}
