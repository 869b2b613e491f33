/*
 * Builds the CSV parameter dialog and turns its controls into plain result members. The
 * constructor sets start values and fills the controls from them, OnButton copies the controls
 * back, and GetSettings hands the members to a csvImportSettings. Leaving the scale field also
 * ends up in OnButton, through an event that OnKillFocus makes. Choice entries get their meaning
 * from their index alone, so the label tables and the values behind them must keep the same order.
 */
#include "exchange/ui/DlgImportCSV.h"

#include "exchange/importSettings.h"
#include "widgets/toolkitLayout.h"
#include "widgets/tovaFloatCtrl.h"
#include "widgets/tovaResourceBundle.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {
constexpr double SCALE_MIN = 0.001;
constexpr double SCALE_MAX = 500.0;

// An entry's index is stored as the format itself, so the order has to follow the CSV_FORMAT_
// values. Export offers only the first two entries, which therefore have to stay the ones with pen
// parameters.
const char *const FORMAT_LABELS[CSV_FORMAT_COUNT] = {
    "X, Y and Parameters", "X, Y, Z and Parameters", "XY Pointcloud", "XYZ Pointcloud", "XY Geometry", "XYZ Geometry"};
const char *const SEPARATOR_LABELS[] = {"Tabulator", "Comma (,)", "Semicolon (;)", "Colon (:)", "Space ( )"};
// Parallel to SEPARATOR_LABELS: selection 2 shows "Semicolon (;)" and yields ';'. Moving an entry
// means changing both tables and the two index constants below.
const char SEPARATORS[] = {'\t', ',', ';', ':', ' '};
constexpr int SEPARATOR_SEMICOLON = 2;
constexpr int SEPARATOR_SPACE = 4;
} // namespace

wxBEGIN_EVENT_TABLE(DlgImportCSV, wxDialog) EVT_BUTTON(wxID_ANY, DlgImportCSV::OnButton)
    EVT_CLOSE(DlgImportCSV::OnClose) wxEND_EVENT_TABLE()

        char DlgImportCSV::SeparatorOf(int selection)
{
    // wxChoice reports wxNOT_FOUND (-1) when nothing is selected, which ends here as a semicolon.
    // The sizeof counts entries because a char is one byte.
    if (selection < 0 || selection >= static_cast<int>(sizeof SEPARATORS))
        return ';';
    return SEPARATORS[selection];
}

DlgImportCSV::DlgImportCSV(wxWindow *parent, const wxString &title, bool importMode, bool xyz)
    : wxDialog(parent, wxID_ANY, title), separator(';'), format(CSV_FORMAT_XY_PARAMETERS), useCustomDot(false),
      scaleFactor(1.0), formatChoice(nullptr), separatorChoice(nullptr), customDotBox(nullptr), scaleField(nullptr)
{
    // Only OK ends the dialog: Escape does nothing and the close box is
    // refused (OnClose).
    SetEscapeId(wxID_NONE);

    const csvImportSettings start = csvImportSettings::defaults(importMode && xyz);
    format = start.format;
    separator = start.separator;

    auto *grid = new wxFlexGridSizer(2, 5, 5);
    grid->Add(new wxStaticText(this, wxID_ANY, translate(importMode ? "Input Format" : "Output Format")), 0,
              wxALIGN_CENTER_VERTICAL);
    formatChoice = new wxChoice(this, wxID_ANY);
    const int formats = importMode ? CSV_FORMAT_COUNT : 2;
    for (int i = 0; i < formats; ++i)
        formatChoice->Append(translate(FORMAT_LABELS[i]));
    formatChoice->SetSelection(format);
    grid->Add(formatChoice, 0, wxEXPAND);

    grid->Add(new wxStaticText(this, wxID_ANY, translate("Column Separator")), 0, wxALIGN_CENTER_VERTICAL);
    separatorChoice = new wxChoice(this, wxID_ANY);
    for (const char *label : SEPARATOR_LABELS)
        separatorChoice->Append(translate(label));
    separatorChoice->SetSelection(separator == ' ' ? SEPARATOR_SPACE : SEPARATOR_SEMICOLON);
    grid->Add(separatorChoice, 0, wxEXPAND);

    if (importMode) {
        grid->AddSpacer(0);
        customDotBox = new wxCheckBox(this, wxID_ANY, translate("Use Custom Dot Style"));
        grid->Add(customDotBox, 0);
        grid->Add(new wxStaticText(this, wxID_ANY, translate("Import Scale Factor")), 0, wxALIGN_CENTER_VERTICAL);
        scaleField = new tovaFloatCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxTE_PROCESS_ENTER | wxTE_RIGHT, scaleFactor);
        grid->Add(scaleField, 0, wxEXPAND);
        scaleField->Bind(wxEVT_TEXT_ENTER, &DlgImportCSV::OnButton, this);
        scaleField->Bind(wxEVT_KILL_FOCUS, &DlgImportCSV::OnKillFocus, this);
    }

    auto *top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL | wxEXPAND, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK), 0, wxALL | wxEXPAND, 10);
    SetSizerAndFit(top);
    // Fitted to its few controls, the dialog would be narrower than its
    // title ("HPGL Export Parameters").
    widenForTitle(this);
    Centre();
}

void DlgImportCSV::OnButton(wxCommandEvent &event)
{
    // Read ahead of the id test, so Enter in the field and leaving it update the scale factor too,
    // while the other results wait for OK.
    if (scaleField)
        scaleFactor = scaleField->GetValue(SCALE_MIN, SCALE_MAX);
    if (event.GetId() != wxID_OK)
        return;
    separator = SeparatorOf(separatorChoice->GetSelection());
    const int selected = formatChoice->GetSelection();
    if (selected >= 0 && selected < CSV_FORMAT_COUNT)
        format = selected;
    if (customDotBox)
        useCustomDot = customDotBox->GetValue();
    // EndModal is valid only while the dialog runs modally; a modeless one is just hidden, so its
    // members stay readable.
    if (IsModal())
        EndModal(wxID_OK);
    else
        Show(false);
}

void DlgImportCSV::OnKillFocus(wxFocusEvent &event)
{
    event.Skip();
    if (IsBeingDeleted() || !scaleField)
        return;
    // The event bears the field's id rather than wxID_OK, so OnButton takes the scale and returns
    // without closing.
    wxCommandEvent command(wxEVT_BUTTON, scaleField->GetId());
    OnButton(command);
}

void DlgImportCSV::GetSettings(csvImportSettings &settings) const
{
    settings.format = format;
    settings.separator = separator;
    settings.useCustomDot = useCustomDot;
    settings.scaleFactor = scaleFactor;
}

void DlgImportCSV::OnClose(wxCloseEvent &event)
{
    // A forced close cannot be vetoed; skipping it lets wxDialog's own handling run.
    if (event.CanVeto())
        event.Veto();
    else
        event.Skip();
}
