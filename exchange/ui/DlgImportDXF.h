#pragma once

// The parameter dialog of the DXF import: "Arc Segment Num" (segments of a
// full circle, 3 to 100, starting at 24) and, when offered, "Use Custom Dot
// Style". It has an OK button only: every button event reaches OnButton,
// which closes the dialog on OK alone, so the close box and Escape leave it
// open. The results hold their start values until OK, whatever ends the
// dialog.

#include <wx/dialog.h>

class wxCheckBox;
class wxSpinCtrl;
struct dxfImportSettings;

class DlgImportDXF : public wxDialog {
public:
    // The import passes the translated title "DXF Import Parameters" and
    // true.
    DlgImportDXF(wxWindow *parent, const wxString &title, bool offerCustomDot);

    void OnButton(wxCommandEvent &event);
    // The close box: refused while it can be; Escape does nothing.
    void OnClose(wxCloseEvent &event);

    // The confirmed values as import settings.
    void GetSettings(dxfImportSettings &settings) const;

    int segmentCount;
    bool useCustomDot;
    wxSpinCtrl *segmentSpin;
    wxCheckBox *customDotBox; // null when not offered

private:
    wxDECLARE_EVENT_TABLE();
};
