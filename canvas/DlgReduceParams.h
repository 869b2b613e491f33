#pragma once

// Asks for the geometry reduction: which of the two steps run (removing
// lines shorter than a length, removing points in angles smaller than an
// angle) and their thresholds. OK stores them in the settings it was given
// (the document's reduceSettings, kept for the rest of the run); Cancel (and Escape) closes without storing,
// and the caller then reduces nothing.

#include "document/projectDocument.h"

#include <wx/dialog.h>

#include <cstdint>

class tovaFloatCtrl;
class wxCheckBox;
class wxFocusEvent;
class wxStaticText;

class DlgReduceParams : public wxDialog {
public:
    DlgReduceParams(wxWindow *parent, const wxString &title, reduceParams &settings);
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
    reduceParams &reduceSettings; // the document's, which outlives the dialog
    wxDECLARE_EVENT_TABLE();
};
