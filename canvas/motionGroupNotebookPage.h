#pragma once

// What the parameter pages of the split and move groups share: the controls
// both groups have (distances, radial diameter and angle, keystone, order,
// speed, the axis of each motion role), how those are made and bound, and
// how they are shown and taken. Where the two groups differ (layout,
// limits, the checks of a change, what a change rebuilds) the pages
// themselves decide.

#include "canvas/customNotebookPage.h"
#include "widgets/tovaFloatCtrl.h"

#include <wx/event.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

class projectData;
class wxCheckBox;
class wxGridBagSizer;
class wxComboBox;
class wxRadioButton;
class wxStaticText;

class motionGroupNotebookPage : public customNotebookPage {
public:
    explicit motionGroupNotebookPage(wxWindow *notebook);

    // Takes the controls into the group; the control id says which changed.
    virtual void ApplyChange(int id) = 0;

    void OnCommand(wxCommandEvent &event);
    void OnKillFocus(wxFocusEvent &event);

    tovaFloatCtrl *distanceX = nullptr, *distanceY = nullptr, *diameter = nullptr, *angle = nullptr,
                  *keystone = nullptr, *speed = nullptr;
    wxComboBox *direction = nullptr, *keystoneSide = nullptr, *order = nullptr, *vertical = nullptr;

protected:
    // The motion roles: X, Y and the radial rotation.
    enum { ROLE_X, ROLE_Y, ROLE_RADIAL, ROLES };

    // The radio button of selector s (0 to 5: A to C of OUT2, then of
    // OUT3) for a role.
    virtual wxRadioButton *axisButton(int role, int selector) const = 0;

    wxStaticText *label(const wxString &text);
    // Units and spacers are shown as they stand.
    wxStaticText *plainLabel(const wxString &text);
    tovaFloatCtrl *number(int digits);
    wxComboBox *choice(std::initializer_list<const char *> entries);
    wxCheckBox *checkbox(const char *text);
    // Makes a role's six radio buttons, one group, bound to the page; none
    // of them is on.
    void makeAxisButtons(int role, wxRadioButton *made[6]);
    // Rows of the page's grid from `row` on, in its columns (0 and 1 a
    // name, 2 the value, 3 the unit): the process order's name and its two
    // choices one above the other, then the motion speed (a field of the
    // digits given) with its name and unit. Side by side the choices would
    // make the page wider than the notebook at the size the main window
    // opens with. Gives the row after them.
    int orderAndSpeed(wxGridBagSizer *grid, int row, int digits);
    // A name over columns 0 and 1 of row `row` of the page's grid, its field
    // in column 2 and its unit in column 3; gives the row after them.
    int namedValue(wxGridBagSizer *grid, int row, const char *text, wxWindow *value, const char *unit);

    // The mode's planar and radial check boxes, which exclude each other.
    void setModeBoxes(wxCheckBox *x, wxCheckBox *y, wxCheckBox *radial);

    // What the two groups' parameters name alike, with the same bits.
    template <typename Params> void showShared(const Params &p);
    // Checks the mode boxes and the choices; tells which roles are active.
    void showModeAndChoices(uint32_t mode, uint32_t options, bool active[ROLES]);
    // Enables each role's controls and the order's label.
    void enableRoles(const bool active[ROLES]);
    // An axis chosen for one of the roles looked at is shown as chosen for
    // no other role; the stored selectors stay as they are.
    void clearAxesTakenBy(const bool lookedAt[ROLES]);

    void takeMode(uint32_t &mode) const;
    // The process order, from the two order choices.
    void takeOrder(uint32_t &options) const;
    // Diameter and distances; the distances are bounded by the working area.
    template <typename Params> void takeSizes(Params &p, const projectData *project, double largestAngle) const;
    // The selector of the role whose button has the id.
    void takeAxis(int id, uint8_t *const selectors[ROLES]) const;
    void showAxis(int role, uint8_t selector);
    // Shows none of a role's six buttons as chosen.
    void showNoAxis(int role);
    // A grid's X and Y motions on one axis would move the workpiece twice
    // (in the other modes the unused role's axis does not matter): true,
    // after telling the user, when the mode and selectors make one.
    bool refuseSharedGridAxis(uint32_t mode, uint8_t axisX, uint8_t axisY) const;

    std::vector<wxWindow *> roleControls[ROLES];
    wxStaticText *orderLabel = nullptr;

private:
    wxCheckBox *modeBoxes[ROLES] = {nullptr, nullptr, nullptr};
    // Each role's radio group holds a seventh, hidden button: GTK cannot
    // turn a radio button off, only another one of its group on.
    wxRadioButton *noAxis[ROLES] = {nullptr, nullptr, nullptr};
};

template <typename Params> void motionGroupNotebookPage::showShared(const Params &p)
{
    distanceX->SetValue(p.distanceX * 0.001);
    distanceY->SetValue(p.distanceY * 0.001);
    diameter->SetValue(p.diameter * 0.001);
    angle->SetValue(p.angle * 0.001);
    speed->SetValue(p.speed * 0.001);
    keystone->SetValue(p.keystone * 0.001);
    const uint8_t selectors[ROLES] = {p.axisX, p.axisY, p.axisRadial};
    for (int role = 0; role < ROLES; ++role)
        showAxis(role, selectors[role]);
}

// The working area's width or height in mm (2000 without a project), the
// largest distance the pages take.
double workingAreaSide(const projectData *project, bool height);

template <typename Params>
void motionGroupNotebookPage::takeSizes(Params &p, const projectData *project, double largestAngle) const
{
    p.diameter = thousandths(diameter->GetValue(0.001, 2000.0));
    p.angle = thousandths(angle->GetValue(0.001, largestAngle));
    using distance = decltype(p.distanceX);
    p.distanceX = static_cast<distance>(thousandths(distanceX->GetValue(0.001, workingAreaSide(project, false))));
    p.distanceY = static_cast<distance>(thousandths(distanceY->GetValue(0.001, workingAreaSide(project, true))));
}
