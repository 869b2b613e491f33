/*
 * Asks for a start and an end in two spin controls that share the same bounds. askSliceRange
 * builds the dialog, runs it modally and judges the outcome by lastButtonId, which OnButton sets.
 * The results travel through the caller's pointers, written on OK and otherwise left alone.
 */
#include "canvas/DlgRange.h"

#include "canvas/editDialogFrame.h"
#include "model/hostServices.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <algorithm>

// clang-format off
wxBEGIN_EVENT_TABLE(DlgRange, wxDialog)
    EVT_BUTTON(wxID_ANY, DlgRange::OnButton)
wxEND_EVENT_TABLE()
    // clang-format on

    DlgRange::DlgRange(wxWindow *parent, const wxString &title, int *start, int *end, int minimum, int maximum)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      lastButtonId(wxID_CANCEL), startCtrl(nullptr), endCtrl(nullptr), startValue(start), endValue(end)
{
    // std::clamp below needs its lower bound not to exceed the upper one. Reversed bounds such as
    // 5 and 3 shrink to the single value 5.
    if (maximum < minimum)
        maximum = minimum;
    // A null start falls back to the minimum; with bounds 0 to 9, a *start of 12 is shown as 9.
    const int first = std::clamp(start ? *start : minimum, minimum, maximum);

    wxGridBagSizer *grid = nullptr;
    wxPanel *panel = buildEditDialogFrame(this, wxOK | wxCANCEL, &grid);
    grid->Add(new wxStaticText(panel, wxID_ANY, "Start"), wxGBPosition(0, 1), wxDefaultSpan, wxALIGN_CENTER);
    grid->Add(new wxStaticText(panel, wxID_ANY, "End"), wxGBPosition(0, 2), wxDefaultSpan, wxALIGN_CENTER);
    grid->Add(new wxStaticText(panel, wxID_ANY, host().translate("Range") + ":"), wxGBPosition(1, 0), wxDefaultSpan,
              wxALIGN_CENTER);
    startCtrl = new wxSpinCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                               minimum, maximum, first, "wxSpinCtrl");
    endCtrl = new wxSpinCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, minimum,
                             maximum, maximum, "wxSpinCtrl");
    grid->Add(startCtrl, wxGBPosition(1, 1), wxDefaultSpan, wxEXPAND);
    grid->Add(endCtrl, wxGBPosition(1, 2), wxDefaultSpan, wxEXPAND);
    grid->AddGrowableCol(1, 0);
    grid->AddGrowableCol(2, 0);
    Layout();
    // 400 x 120 pixels, grown to what the controls ask for: their height
    // depends on the theme and the font, and a cut dialog would hide its
    // buttons.
    const wxSize fits = GetSizer()->Fit(this);
    // Width and height are raised separately: a fitted size of 310 x 150 becomes 400 x 150.
    SetSize(wxSize(std::max(fits.x, 400), std::max(fits.y, 120)));
    Centre(wxBOTH);
}

DlgRange::~DlgRange() = default;

void DlgRange::OnButton(wxCommandEvent &event)
{
    const int id = event.GetId();
    lastButtonId = id;
    if (id == wxID_OK) {
        if (startValue)
            *startValue = startCtrl->GetValue();
        if (endValue)
            *endValue = endCtrl->GetValue();
    } else if (id != wxID_CANCEL) {
        // Buttons other than OK and Cancel leave the dialog open, though their id has already been
        // kept.
        return;
    }
    // EndModal is valid only while a modal loop runs; a dialog opened with Show is hidden instead.
    if (IsModal())
        EndModal(id);
    else
        Hide();
}

bool askSliceRange(const wxString &title, int *start, int *end, int minimum, int maximum)
{
    wxWindow *parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    DlgRange dialog(parent, title, start, end, minimum, maximum);
    dialog.ShowModal();
    return dialog.lastButtonId == wxID_OK;
}
