#pragma once

// The parameter dialog of the CSV and XYZ import and of the CSV export: the
// format (import: all six; export: the two with pen parameters), the column
// separator and, for the import only, "Use Custom Dot Style" and the scale
// factor (0.001 to 500). It has an OK button only: every button event
// reaches OnButton, which closes the dialog on OK alone, so the close box
// and Escape leave it open. The results hold the values the dialog starts
// from until OK, whatever ends the dialog.

#include <wx/dialog.h>

class tovaFloatCtrl;
class wxCheckBox;
class wxChoice;
struct csvImportSettings;

class DlgImportCSV : public wxDialog {
public:
    // The import passes the translated title "CSV Import Parameters", true
    // and whether the file is an ".xyz" file (then "XYZ Geometry" and the
    // blank separator are preselected); the export "CSV Export Parameters",
    // false and false.
    DlgImportCSV(wxWindow *parent, const wxString &title, bool importMode, bool xyz);

    void OnButton(wxCommandEvent &event);
    // The close box: refused while it can be; Escape does nothing.
    void OnClose(wxCloseEvent &event);
    void OnKillFocus(wxFocusEvent &event);

    // The confirmed values as import settings.
    void GetSettings(csvImportSettings &settings) const;

    // The separator character of an entry of the separator choice: tab,
    // ',', ';', ':' or blank.
    static char SeparatorOf(int selection);

    char separator;
    int format;
    bool useCustomDot;
    double scaleFactor;
    wxChoice *formatChoice;
    wxChoice *separatorChoice;
    wxCheckBox *customDotBox; // null in export mode
    tovaFloatCtrl *scaleField; // null in export mode

private:
    wxDECLARE_EVENT_TABLE();
};
