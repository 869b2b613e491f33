#pragma once

// The move group's parameter page: every change is written into the shown
// group's parameters, copied into the defaults of new move groups and
// followed by a rebuild of the group. A change that leaves every value as
// it was rebuilds nothing. The tool edition's page has no radial direction
// and no keystone correction and never touches their values.

#include "canvas/customNotebookPage.h"

#include <wx/event.h>

#include <initializer_list>
#include <vector>

class entityMoveGroup;
class tovaFloatCtrl;
class wxCheckBox;
class wxComboBox;
class wxRadioButton;
class wxSpinCtrl;
class wxStaticText;

class entityMoveGroupNotebookPage : public customNotebookPage {
public:
    explicit entityMoveGroupNotebookPage(wxWindow *notebook);

    void SetEntity(entityBase *element) override;
    // Checkboxes, choices, enable states and the axis rows in line with the
    // shown group.
    void UpdateControlStates();
    // Takes the controls into the group; the control id says which changed.
    void ApplyChange(int id);

    void OnCommand(wxCommandEvent &event);
    void OnKillFocus(wxFocusEvent &event);
    void OnSpin(wxCommandEvent &event);

    entityMoveGroup *entity;

    wxCheckBox *moveX, *moveY, *moveRadial;
    tovaFloatCtrl *distanceX, *distanceY, *diameter, *angle, *keystone, *speed;
    wxSpinCtrl *stepsX, *stepsY, *stepsRadial;
    wxComboBox *direction, *keystoneSide, *order, *vertical;
    // The button of selector s (row) in column c (X, Y, radial) is 3 * s + c.
    wxRadioButton *axes[18];

private:
    wxStaticText *label(const wxString &text);
    // Units and spacers are shown as they stand.
    wxStaticText *plainLabel(const wxString &text);
    tovaFloatCtrl *number();
    wxSpinCtrl *spin();
    wxComboBox *choice(std::initializer_list<const char *> entries);

    std::vector<wxWindow *> xControls, yControls, radialControls;
    wxStaticText *orderLabel;
};

// Makes the page in the host's parameter notebook (none headless); the move
// group asks the host, whose main window makes it once.
wxWindow *makeMoveGroupPage();
