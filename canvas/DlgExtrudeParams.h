#pragma once

// Asks for the extrusion (laser edition): the axis and direction along which
// shifted copies of the outline are stacked, the distance between two
// copies and the total length. OK stores them in extrudeSettings, kept for
// the rest of the run; Cancel (and Escape) closes without storing, and the
// caller then extrudes nothing.

#include <wx/dialog.h>

#include <cstdint>

class tovaFloatCtrl;
class wxFocusEvent;
class wxRadioButton;

struct extrudeParams {
    double distance;    // mm, 0.0001 ... 100
    double length;      // mm, 0.0002 ... 1000
    uint8_t axis;       // 1 x, 2 y, 3 z
    uint8_t direction;  // 1 positive, 2 negative
};

// The values of the last OK (1 mm, 10 mm, z, negative at start).
extern extrudeParams extrudeSettings;

class DlgExtrudeParams : public wxDialog {
public:
    DlgExtrudeParams(wxWindow *parent, const wxString &title);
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
    wxDECLARE_EVENT_TABLE();
};
