#pragma once

// Asks for the extrusion (laser edition): the axis and direction along which
// shifted copies of the outline are stacked, the distance between two
// copies and the total length. OK stores them in the settings it was given
// (the document's extrudeSettings, kept for the rest of the run); Cancel (and Escape) closes without storing, and the
// caller then extrudes nothing.

#include "document/projectDocument.h"

#include <wx/dialog.h>

#include <cstdint>

class tovaFloatCtrl;
class wxFocusEvent;
class wxRadioButton;

class DlgExtrudeParams : public wxDialog {
public:
    DlgExtrudeParams(wxWindow *parent, const wxString &title, extrudeParams &settings);
    ~DlgExtrudeParams() override;

    // A field's Enter or focus loss tidies that field; OK stores and closes
    // with wxID_OK; Cancel closes with wxID_CANCEL.
    void OnButton(wxCommandEvent &event);
    void OnKillFocus(wxFocusEvent &event);

    tovaFloatCtrl *distanceField;
    tovaFloatCtrl *lengthField;
    wxRadioButton *xButton;
    wxRadioButton *yButton;
    wxRadioButton *zButton;
    wxRadioButton *positiveButton;
    wxRadioButton *negativeButton;

private:
    extrudeParams &extrudeSettings; // the document's, which outlives the dialog
    wxDECLARE_EVENT_TABLE();
};
