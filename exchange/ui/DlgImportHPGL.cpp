/*
 * Edits the plotter unit size for HPGL import and export, with a custom dot choice for import.
 * Enter in the unit field and loss of its focus both reach OnButton under the field's id and
 * update unitSize at once. OK reads the field again, adds the check box and ends the dialog, after
 * which GetSettings copies the two members out.
 */
#include "exchange/ui/DlgImportHPGL.h"

#include "exchange/importSettings.h"
#include "widgets/toolkitLayout.h"
#include "widgets/tovaFloatCtrl.h"
#include "widgets/tovaResourceBundle.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {
constexpr double UNIT_MIN = 0.0001;
constexpr double UNIT_MAX = 100.0;
} // namespace

wxBEGIN_EVENT_TABLE(DlgImportHPGL, wxDialog) EVT_BUTTON(wxID_ANY, DlgImportHPGL::OnButton)
    EVT_CLOSE(DlgImportHPGL::OnClose) wxEND_EVENT_TABLE()

        DlgImportHPGL::DlgImportHPGL(wxWindow *parent, const wxString &title, bool importMode)
    : wxDialog(parent, wxID_ANY, title), unitSize(hpglImportSettings().unitSize), useCustomDot(false),
      unitField(nullptr), customDotBox(nullptr)
{
    // Only OK ends the dialog: Escape does nothing and the close box is
    // refused (OnClose).
    SetEscapeId(wxID_NONE);

    auto *grid = new wxFlexGridSizer(3, 5, 5);
    grid->Add(new wxStaticText(this, wxID_ANY, translate("HPGL Unit Size")), 0, wxALIGN_CENTER_VERTICAL);
    unitField =
        new tovaFloatCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER | wxTE_RIGHT, unitSize);
    grid->Add(unitField, 0, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, translate("mm")), 0, wxALIGN_CENTER_VERTICAL);
    // The grid has three columns, so the check box needs an empty cell on each side: the first
    // puts it under the unit field, the second completes the row.
    if (importMode) {
        grid->AddSpacer(0);
        customDotBox = new wxCheckBox(this, wxID_ANY, translate("Use Custom Dot Style"));
        grid->Add(customDotBox, 0);
        grid->AddSpacer(0);
    }
    unitField->Bind(wxEVT_TEXT_ENTER, &DlgImportHPGL::OnButton, this);
    unitField->Bind(wxEVT_KILL_FOCUS, &DlgImportHPGL::OnKillFocus, this);

    auto *top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL | wxEXPAND, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK), 0, wxALL | wxEXPAND, 10);
    SetSizerAndFit(top);
    // Fitted to its few controls, the dialog would be narrower than its
    // title ("HPGL Export Parameters").
    widenForTitle(this);
    Centre();
}

void DlgImportHPGL::OnButton(wxCommandEvent &event)
{
    const int id = event.GetId();
    if (id == unitField->GetId()) {
        unitSize = unitField->GetValue(UNIT_MIN, UNIT_MAX);
        return;
    }
    if (id != wxID_OK)
        return;
    // Read once more, so that the result does not hinge on an Enter or focus event having come
    // before OK.
    unitSize = unitField->GetValue(UNIT_MIN, UNIT_MAX);
    if (customDotBox)
        useCustomDot = customDotBox->GetValue();
    if (IsModal())
        EndModal(wxID_OK);
    else
        Show(false);
}

void DlgImportHPGL::OnKillFocus(wxFocusEvent &event)
{
    // Skipping lets the native control finish its own focus handling.
    event.Skip();
    if (IsBeingDeleted())
        return;
    // With the field's id the event takes the early return in OnButton, so losing focus stores the
    // value but cannot close the dialog.
    wxCommandEvent command(wxEVT_BUTTON, unitField->GetId());
    OnButton(command);
}

void DlgImportHPGL::GetSettings(hpglImportSettings &settings) const
{
    settings.unitSize = unitSize;
    settings.useCustomDot = useCustomDot;
}

void DlgImportHPGL::OnClose(wxCloseEvent &event)
{
    if (event.CanVeto())
        event.Veto();
    else
        event.Skip();
}
