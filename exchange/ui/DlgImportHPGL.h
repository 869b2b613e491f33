#pragma once

// The parameter dialog of the HPGL import and export: the unit size in
// millimetres per plotter unit (0.0001 to 100, starting at 0.01) and, for
// the import only, "Use Custom Dot Style". It has an OK button only: every
// button event reaches OnButton, which closes the dialog on OK alone, so the
// close box and Escape leave it open. The results hold their start values
// until OK, whatever ends the dialog.

#include <wx/dialog.h>

class tovaFloatCtrl;
class wxCheckBox;
struct hpglImportSettings;

class DlgImportHPGL : public wxDialog {
public:
    // The import passes the translated title "HPGL Import Parameters" and
    // true; the export "HPGL Export Parameters" and false.
    DlgImportHPGL(wxWindow *parent, const wxString &title, bool importMode);

    void OnButton(wxCommandEvent &event);
    // The close box: refused while it can be; Escape does nothing.
    void OnClose(wxCloseEvent &event);
    void OnKillFocus(wxFocusEvent &event);

    // The confirmed values as import settings.
    void GetSettings(hpglImportSettings &settings) const;

    double unitSize;
    bool useCustomDot;
    tovaFloatCtrl *unitField;
    wxCheckBox *customDotBox; // null in export mode

private:
    wxDECLARE_EVENT_TABLE();
};
