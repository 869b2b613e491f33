#pragma once

// Asks for the geometry reduction: which of the two steps run (removing
// lines shorter than a length, removing points in angles smaller than an
// angle) and their thresholds. OK stores them in reduceSettings, which keeps
// them for the rest of the run; Cancel (and Escape) closes without storing,
// and the caller then reduces nothing.

#include <wx/dialog.h>

#include <cstdint>

class tovaFloatCtrl;
class wxCheckBox;
class wxFocusEvent;
class wxStaticText;

struct reduceParams {
    double minLineLength;  // mm, 0.0001 ... 100
    double minAngle;       // degrees, 0.0001 ... 45
    uint32_t flags;        // bit 0 remove short lines, bit 1 remove points in small angles
};

// The values of the last OK (0.01 mm, 0.01 degrees, both steps at start).
extern reduceParams reduceSettings;

class DlgReduceParams : public wxDialog {
public:
    DlgReduceParams(wxWindow *parent, const wxString &title);
    ~DlgReduceParams() override;

    // A field's Enter or focus loss tidies that field (clamps and rewrites
    // it); OK stores everything and closes with wxID_OK; Cancel closes with
    // wxID_CANCEL; a check box updates the enabling.
    void OnButton(wxCommandEvent &event);
    void OnKillFocus(wxFocusEvent &event);
    // Each field and its unit text are enabled while its box is checked.
    void UpdateEnables();

    tovaFloatCtrl *lineLengthField;
    tovaFloatCtrl *angleField;
    wxCheckBox *lineBox;
    wxCheckBox *angleBox;
    wxStaticText *lineUnit;
    wxStaticText *angleUnit;

private:
    wxDECLARE_EVENT_TABLE();
};
