#pragma once

// The move group's parameter page: every change is written into the shown
// group's parameters, copied into the defaults of new move groups and
// followed by a rebuild of the group. A change that leaves every value as
// it was rebuilds nothing. The tool edition's page has no radial direction
// and no keystone correction and never touches their values.

#include "canvas/motionGroupNotebookPage.h"

class entityMoveGroup;
class wxSpinCtrl;

class entityMoveGroupNotebookPage
    : public elementNotebookPage<entityMoveGroup, ENTITY_TYPE_MOVE_GROUP, motionGroupNotebookPage> {
public:
    explicit entityMoveGroupNotebookPage(wxWindow *notebook);

    void SetEntity(entityBase *element) override;
    // Checkboxes, choices, enable states and the axis rows in line with the
    // shown group.
    void UpdateControlStates();
    void ApplyChange(int id) override;

    void OnSpin(wxCommandEvent &event);

    wxCheckBox *moveX, *moveY, *moveRadial;
    wxSpinCtrl *stepsX, *stepsY, *stepsRadial;
    // The button of selector s (row) in column c (X, Y, radial) is 3 * s + c.
    wxRadioButton *axes[18];

private:
    wxRadioButton *axisButton(int role, int selector) const override { return axes[3 * selector + role]; }
    wxSpinCtrl *spin();
};

// Makes the page in the host's parameter notebook (none headless); the move
// group asks the host, whose main window makes it once.
wxWindow *makeMoveGroupPage();
