#pragma once

// Lets the user type the coordinates of one point (the caller's three
// doubles x, y, z in mm, the point as the views show it). OK writes the
// fields the user changed, clamped to the edition's reach, into the
// caller's coordinates and closes with wxID_OK; a field left as it was
// keeps the caller's exact value. Cancel closes with wxID_CANCEL and writes
// nothing. The tool edition has no Z field.

#include <wx/dialog.h>

class tovaFloatCtrl;
class wxFocusEvent;

class DlgPointCoordinate : public wxDialog {
public:
    // zEditable: the 3D features are available; without them the Z field
    // is disabled (it still shows z).
    DlgPointCoordinate(wxWindow *parent, const wxString &title, double *coordinates, bool zEditable = true);
    ~DlgPointCoordinate() override;

    // The largest coordinate magnitude (mm) the dialog accepts: the laser
    // edition's field reaches +-2000 mm, the tool edition's working area,
    // with its corner anywhere in +-2000 mm and a side of up to 2000 mm,
    // +-4000 mm.
    static double CoordinateLimit();
    // Whether the edition has a Z field.
    static bool zAxisShown();

    // Enter or leaving a field tidies that field (clamping and rewriting it
    // when the user changed it); OK and Cancel as above.
    void OnButton(wxCommandEvent &event);
    void OnKillFocus(wxFocusEvent &event);

    tovaFloatCtrl *xField;
    tovaFloatCtrl *yField;
    double *coordinates;
    tovaFloatCtrl *zField; // null in the tool edition

private:
    // Whether the field's text differs from what the dialog showed.
    bool Touched(int axis) const;
    tovaFloatCtrl *Field(int axis) const;

    wxString shownText[3];

    wxDECLARE_EVENT_TABLE();
};
