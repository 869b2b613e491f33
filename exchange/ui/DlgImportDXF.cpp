/*
 * Asks for the arc segment count and, on request, the custom dot choice of a DXF import. The
 * constructor takes its start count from a default-built dxfImportSettings, OnButton moves the
 * control values into the members on OK, and GetSettings copies those members out.
 */
#include "exchange/ui/DlgImportDXF.h"

#include "exchange/importSettings.h"
#include "widgets/tovaResourceBundle.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

wxBEGIN_EVENT_TABLE(DlgImportDXF, wxDialog) EVT_BUTTON(wxID_ANY, DlgImportDXF::OnButton)
    EVT_CLOSE(DlgImportDXF::OnClose) wxEND_EVENT_TABLE()

        DlgImportDXF::DlgImportDXF(wxWindow *parent, const wxString &title, bool offerCustomDot)
    : wxDialog(parent, wxID_ANY, title), segmentCount(dxfImportSettings().segmentCount), useCustomDot(false),
      segmentSpin(nullptr), customDotBox(nullptr)
{
    // Only OK ends the dialog: Escape does nothing and the close box is
    // refused (OnClose).
    SetEscapeId(wxID_NONE);

    auto *grid = new wxFlexGridSizer(2, 5, 5);
    grid->Add(new wxStaticText(this, wxID_ANY, translate("Arc Segment Num")), 0, wxALIGN_CENTER_VERTICAL);
    // The spin control keeps the count within 3 to 100; three segments are the fewest that still
    // enclose an area.
    segmentSpin = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 3,
                                 100, segmentCount);
    grid->Add(segmentSpin, 0, wxEXPAND);
    auto *top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL | wxEXPAND, 10);
    if (offerCustomDot) {
        customDotBox = new wxCheckBox(this, wxID_ANY, translate("Use Custom Dot Style"));
        top->Add(customDotBox, 0, wxLEFT | wxRIGHT, 10);
    }
    top->Add(CreateStdDialogButtonSizer(wxOK), 0, wxALL | wxEXPAND, 10);
    SetSizerAndFit(top);
    CentreOnParent();
}

void DlgImportDXF::OnButton(wxCommandEvent &event)
{
    if (event.GetId() != wxID_OK)
        return;
    segmentCount = segmentSpin->GetValue();
    // Without the check box the short-circuit yields false and the null pointer is not used.
    useCustomDot = customDotBox && customDotBox->GetValue();
    if (IsModal())
        EndModal(wxID_OK);
    else
        Show(false);
}

void DlgImportDXF::GetSettings(dxfImportSettings &settings) const
{
    settings.segmentCount = segmentCount;
    settings.useCustomDot = useCustomDot;
}

void DlgImportDXF::OnClose(wxCloseEvent &event)
{
    // The veto keeps the dialog open; a close that cannot be vetoed goes on to wxDialog.
    if (event.CanVeto())
        event.Veto();
    else
        event.Skip();
}
