#pragma once

// Asks for a range of whole numbers, a start and an end between a minimum
// and a maximum: the slices that receive a copy of an element placed into a
// sliced 3D mesh. OK writes both values into the caller's integers; the
// button that closed the dialog stays in lastButtonId.

#include <wx/dialog.h>

class wxSpinCtrl;

class DlgRange : public wxDialog {
public:
    // The start field shows *start (within the bounds), the end field the
    // maximum.
    DlgRange(wxWindow *parent, const wxString &title, int *start, int *end, int minimum, int maximum);
    ~DlgRange() override;

    // OK writes both values as chosen (a start after the end included: the
    // caller treats that range as empty) and closes; Cancel closes; every
    // button's id is kept.
    void OnButton(wxCommandEvent &event);

    // Cancel until a button closes the dialog, so that a dialog closed any
    // other way never counts as confirmed.
    int lastButtonId;
    wxSpinCtrl *startCtrl;
    wxSpinCtrl *endCtrl;

private:
    int *startValue;
    int *endValue;

    wxDECLARE_EVENT_TABLE();
};

// The range dialog as the slice group asks for it: modal, with the main
// window as parent; true when confirmed with OK.
bool askSliceRange(const wxString &title, int *start, int *end, int minimum, int maximum);
