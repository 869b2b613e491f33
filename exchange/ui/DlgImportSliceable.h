#pragma once

// The parameter dialog of the mesh imports (STL, RWX): the import scale
// (0.001 to 250, starting at 10), the slice distance (0.001 to 100 mm,
// starting at 1) and offset (0 to 100 mm, starting at 0.25), the direction
// ("Top To Bottom" or "Bottom To Top") and the mode ("Real 3D" or "Flat (Z
// externally driven)"). Without 3D output "Real 3D" cannot be chosen. It
// has an OK button only: every button event reaches OnButton, which closes
// the dialog on OK alone, so the close box and Escape leave it open. Every
// import starts from the same values; the results are written by OK.

#include <wx/dialog.h>

class tovaFloatCtrl;
class wxRadioButton;
struct sliceableImportSettings;

class DlgImportSliceable : public wxDialog {
public:
    // The mesh readers pass the translated "RWX Import Parameters".
    DlgImportSliceable(wxWindow *parent, const wxString &title, bool threeD = true);

    void OnButton(wxCommandEvent &event);
    // The close box: refused while it can be; Escape does nothing.
    void OnClose(wxCloseEvent &event);
    void OnKillFocus(wxFocusEvent &event);

    // The confirmed values (the start values until OK).
    void GetSettings(sliceableImportSettings &settings) const;

    double importScale;
    double sliceDistance;
    double sliceOffset;
    bool topToBottom;
    bool real3D;

    tovaFloatCtrl *scaleField;
    tovaFloatCtrl *distanceField;
    tovaFloatCtrl *offsetField;
    wxRadioButton *topToBottomButton;
    wxRadioButton *bottomToTopButton;
    wxRadioButton *real3DButton;
    wxRadioButton *flatButton;

private:
    wxDECLARE_EVENT_TABLE();
};
