/*
 * Edits a point in two or three number fields and writes back just the coordinates that changed.
 * The constructor keeps the text each field starts with in shownText, and Touched compares against
 * it later. Enter, focus loss and buttons all end in OnButton, which looks for a matching field
 * first and for OK or Cancel after that. Loops there cover three axes in both editions, because
 * Field gives null for a missing Z and Touched treats null as unchanged.
 */
#include "canvas/DlgPointCoordinate.h"

#include "canvas/editDialogFrame.h"
#include "widgets/tovaFloatCtrl.h"
#include "widgets/tovaResourceBundle.h"

#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/stattext.h>

// clang-format off
wxBEGIN_EVENT_TABLE(DlgPointCoordinate, wxDialog)
    EVT_BUTTON(wxID_ANY, DlgPointCoordinate::OnButton)
    EVT_TEXT_ENTER(wxID_ANY, DlgPointCoordinate::OnButton)
wxEND_EVENT_TABLE()
    // clang-format on

    double DlgPointCoordinate::CoordinateLimit()
{
#if QV_EDITION_TOOL
    return 4000.0;
#else
    return 2000.0;
#endif
}

DlgPointCoordinate::DlgPointCoordinate(wxWindow *parent, const wxString &title, double *coordinates, bool zEditable)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE), xField(nullptr),
      yField(nullptr), coordinates(coordinates), zField(nullptr)
{
    wxGridBagSizer *grid = nullptr;
    wxPanel *panel = buildEditDialogFrame(this, wxOK | wxCANCEL, &grid);
    auto label = [&](int r, int c, const wxString &text) {
        grid->Add(new wxStaticText(panel, wxID_ANY, text), wxGBPosition(r, c), wxGBSpan(1, 1), wxALIGN_CENTER);
    };
    label(0, 1, "X");
    label(0, 2, "Y");
#if !QV_EDITION_TOOL
    label(0, 3, "Z");
#endif
    label(1, 0, translate("Coordinates") + ":");
    const int axes = zAxisShown() ? 3 : 2;
    for (int axis = 0; axis < axes; ++axis) {
        auto *field = new tovaFloatCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER, 0);
        field->SetDigits(4);
        // Without a coordinates array the fields start at 0, and OK later closes the dialog
        // without storing anything.
        field->SetValue(coordinates ? coordinates[axis] : 0.0);
        // Read back from the control after SetValue, so that Touched compares like with like: the
        // control's own formatting of the number, not the double.
        shownText[axis] = field->GetLineText(0);
        grid->Add(field, wxGBPosition(1, axis + 1), wxGBSpan(1, 1), wxEXPAND);
        field->Bind(wxEVT_KILL_FOCUS, &DlgPointCoordinate::OnKillFocus, this);
        (axis == 0 ? xField : axis == 1 ? yField : zField) = field;
    }
    // A disabled field cannot be typed into, so its text stays as shown and OK leaves the caller's
    // z alone.
    if (zField && !zEditable)
        zField->Disable();
    // The columns of the fields take the width (the tool edition has no Z
    // column).
    for (int column = 1; column <= axes; ++column)
        if (!grid->IsColGrowable(column))
            grid->AddGrowableCol(column, 0);
    Layout();
    SetSize(400, 120);
    Centre(wxBOTH);
}

DlgPointCoordinate::~DlgPointCoordinate() = default;

bool DlgPointCoordinate::zAxisShown()
{
#if QV_EDITION_TOOL
    return false;
#else
    return true;
#endif
}

tovaFloatCtrl *DlgPointCoordinate::Field(int axis) const
{
    return axis == 0 ? xField : axis == 1 ? yField : zField;
}

bool DlgPointCoordinate::Touched(int axis) const
{
    // The comparison is by text: typing something else and then restoring the same characters
    // counts as unchanged.
    const tovaFloatCtrl *field = Field(axis);
    return field && field->GetLineText(0) != shownText[axis];
}

void DlgPointCoordinate::OnKillFocus(wxFocusEvent &event)
{
    // The field is tidied here and the focus event goes no further; the
    // toolkit's own widget moves the focus on regardless.
    if (IsBeingDeleted())
        return;
    wxCommandEvent tidy(wxEVT_NULL, event.GetId());
    OnButton(tidy);
}

void DlgPointCoordinate::OnButton(wxCommandEvent &event)
{
    const int id = event.GetId();
    const double limit = CoordinateLimit();
    for (int axis = 0; axis < 3; ++axis) {
        tovaFloatCtrl *field = Field(axis);
        if (field && id == field->GetId()) {
            // A field the user left as it was is not rewritten.
            if (Touched(axis))
                field->GetValue(-limit, limit);
            return;
        }
    }
    if (id == wxID_OK) {
        double typed[3] = {0, 0, 0};
        bool changed[3] = {false, false, false};
        for (int axis = 0; axis < 3; ++axis)
            if (Touched(axis)) {
                // The flag is set before GetValue, which can rewrite the text that Touched looks
                // at. With a limit of 2000, a typed 2500 gives 2000 in typed.
                changed[axis] = true;
                typed[axis] = Field(axis)->GetValue(-limit, limit);
            }
        // Storing waits until the fields have been read, and skips unchanged axes, whose entries
        // in typed are merely 0.
        if (coordinates)
            for (int axis = 0; axis < 3; ++axis)
                if (changed[axis])
                    coordinates[axis] = typed[axis];
        endEditDialog(this, wxID_OK);
    } else if (id == wxID_CANCEL) {
        endEditDialog(this, wxID_CANCEL);
    }
}
