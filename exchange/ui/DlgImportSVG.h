#pragma once

// The parameter dialog of the SVG import: the scale in millimetres per SVG
// user unit (0.0001 to 250, starting at 0.2), the curve resolution in
// segments per 300 mm (3 to 1000, starting at 100), the most points of one
// flattened curve (10 to 1000, starting at 10) and, with options, "Separate
// elements by colour" and "SVG-hierarchy to grouped elements" (both
// checked). It has an OK button only: every button event reaches OnButton,
// which closes the dialog on OK alone, so the close box and Escape leave it
// open. Enter in a number field, or leaving it, takes its value (clamped
// and written back); the rest is taken by OK.

#include <wx/dialog.h>

class tovaFloatCtrl;
class wxCheckBox;
class wxSpinCtrl;
struct svgImportSettings;

class DlgImportSVG : public wxDialog {
public:
    // The import passes the translated title "SVG Import Parameters" and
    // true; without options the check boxes are not made and OK leaves
    // separateByColour and hierarchyToGroups as they are.
    DlgImportSVG(wxWindow *parent, const wxString &title, bool withOptions);

    void OnButton(wxCommandEvent &event);
    // The close box: refused while it can be; Escape does nothing.
    void OnClose(wxCloseEvent &event);
    void OnKillFocus(wxFocusEvent &event);

    // The confirmed values as import settings.
    void GetSettings(svgImportSettings &settings) const;

    double scaleFactor;
    double curveResolution; // segments per mm: the field's value / 300
    int maxSegments;
    bool separateByColour;
    bool hierarchyToGroups;
    tovaFloatCtrl *scaleField;
    tovaFloatCtrl *resolutionField;
    wxSpinCtrl *segmentSpin;
    wxCheckBox *separateBox; // null without options
    wxCheckBox *hierarchyBox; // null without options

private:
    wxDECLARE_EVENT_TABLE();
};
