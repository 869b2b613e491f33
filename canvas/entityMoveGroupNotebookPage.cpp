#include "canvas/entityMoveGroupNotebookPage.h"

#include "model/elementWalk.h"
#include "model/entityMoveGroup.h"
#include "model/hostServices.h"
#include "model/projectData.h"
#include "widgets/tovaFloatCtrl.h"

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/gbsizer.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>
#include <cstring>

wxSpinCtrl *entityMoveGroupNotebookPage::spin()
{
    // The toolkit's own size: a spin box narrower than its entry and
    // buttons is drawn cut off (and the toolkit complains).
    auto *control = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                   wxSP_ARROW_KEYS | wxTE_PROCESS_ENTER, 1, 200, 0);
    bindEdit(control, wxEVT_TEXT_ENTER, &motionGroupNotebookPage::OnCommand);
    bindEdit(control, wxEVT_SPINCTRL, &entityMoveGroupNotebookPage::OnSpin);
    bindEdit(control, wxEVT_KILL_FOCUS, &motionGroupNotebookPage::OnKillFocus);
    return control;
}

entityMoveGroupNotebookPage::entityMoveGroupNotebookPage(wxWindow *notebook) : elementNotebookPage(notebook)
{
    auto *grid = new wxGridBagSizer(2, 2);
    // A row whose controls are hidden (the tool edition's radial direction
    // and keystone) takes no room; the sizer would keep an empty cell's
    // height for it.
    grid->SetEmptyCellSize(wxSize(0, 0));
    std::vector<wxWindow *> &xControls = roleControls[ROLE_X], &yControls = roleControls[ROLE_Y],
                            &radialControls = roleControls[ROLE_RADIAL];
    const auto centred = wxALIGN_CENTER_VERTICAL;
    // A label, a value control and a unit in columns 1 to 3 of a row.
    auto row = [&](int at, const char *text, wxWindow *value, const char *unit, std::vector<wxWindow *> &group) {
        wxStaticText *name = label(text);
        grid->Add(name, wxGBPosition(at, 1), wxDefaultSpan, centred);
        grid->Add(value, wxGBPosition(at, 2), wxDefaultSpan, wxEXPAND);
        group.push_back(name);
        group.push_back(value);
        if (unit) {
            wxStaticText *units = plainLabel(unit);
            grid->Add(units, wxGBPosition(at, 3), wxDefaultSpan, centred);
            group.push_back(units);
        }
        return name;
    };

    moveX = checkbox("Move horizontal (X, planar)");
    grid->Add(moveX, wxGBPosition(0, 0), wxGBSpan(1, 4));
    grid->Add(plainLabel("     "), wxGBPosition(1, 0), wxDefaultSpan, centred);
    distanceX = number(4);
    row(1, "Move Distance", distanceX, "mm", xControls);
    stepsX = spin();
    row(2, "Move Steps", stepsX, nullptr, xControls);

    moveY = checkbox("Move vertical (Y, planar)");
    grid->Add(moveY, wxGBPosition(3, 0), wxGBSpan(1, 4));
    distanceY = number(4);
    row(4, "Move Distance", distanceY, "mm", yControls);
    stepsY = spin();
    row(5, "Move Steps", stepsY, nullptr, yControls);

    moveRadial = checkbox("Move radial");
    setModeBoxes(moveX, moveY, moveRadial);
    grid->Add(moveRadial, wxGBPosition(6, 0), wxGBSpan(1, 4));
    direction = choice({"Horizontal", "Vertical"});
    std::vector<wxWindow *> directionRow;
    row(7, "Direction", direction, nullptr, directionRow);
    diameter = number(4);
    row(8, "Diameter", diameter, "mm", radialControls);
    angle = number(4);
    row(9, "Move Angle", angle, "deg", radialControls);
    stepsRadial = spin();
    row(10, "Move Steps", stepsRadial, nullptr, radialControls);
    keystone = number(4);
    std::vector<wxWindow *> keystoneRows;
    row(11, "Keystone Correction", keystone, "%", keystoneRows);
    keystoneSide = choice({"Top/Left", "Bottom/Right"});
    grid->Add(keystoneSide, wxGBPosition(12, 2), wxDefaultSpan, wxEXPAND);
    keystoneRows.push_back(keystoneSide);
#if QV_EDITION_TOOL
    // The tool edition has no radial direction and corrects no keystone:
    // the controls exist but stay hidden and are never read.
    for (wxWindow *w : directionRow)
        keepHidden(w, grid);
    for (wxWindow *w : keystoneRows)
        keepHidden(w, grid);
#endif
    radialControls.insert(radialControls.end(), directionRow.begin(), directionRow.end());
    radialControls.insert(radialControls.end(), keystoneRows.begin(), keystoneRows.end());
    grid->Add(new wxStaticLine(this), wxGBPosition(13, 0), wxGBSpan(1, 4), wxEXPAND);

    // Order and speed, from the page's row 14 on.
    const int lineRow = orderAndSpeed(grid, 14, 4);
    xControls.push_back(order);
    yControls.push_back(vertical);
    grid->Add(new wxStaticLine(this), wxGBPosition(lineRow, 0), wxGBSpan(1, 4), wxEXPAND);

    // The axis of each move: a row of radio buttons per move, the first
    // controller's axes under "OUT2", the second's under "OUT3".
    auto *axisGrid = new wxGridBagSizer(2, 2);
    axisGrid->Add(label("OUT2"), wxGBPosition(0, 1), wxGBSpan(1, 3), wxALIGN_CENTER_HORIZONTAL);
    axisGrid->Add(label("OUT3"), wxGBPosition(0, 4), wxGBSpan(1, 3), wxALIGN_CENTER_HORIZONTAL);
    static const char *const rowNames[3] = {"X", "Y", "Rotation"};
    std::vector<wxWindow *> *columnControls[3] = {&xControls, &yControls, &radialControls};
    for (int c = 0; c < 3; ++c) {
        wxStaticText *head = label(rowNames[c]);
        axisGrid->Add(head, wxGBPosition(c + 1, 0), wxDefaultSpan, centred);
        columnControls[c]->push_back(head);
        wxRadioButton *buttons[6];
        makeAxisButtons(c, buttons);
        for (int s = 0; s < 6; ++s) {
            axisGrid->Add(buttons[s], wxGBPosition(c + 1, s + 1), wxDefaultSpan, wxEXPAND);
            axes[3 * s + c] = buttons[s];
            columnControls[c]->push_back(buttons[s]);
        }
    }
    for (int col = 1; col <= 6; ++col)
        axisGrid->AddGrowableCol(col);
    grid->Add(axisGrid, wxGBPosition(lineRow + 1, 0), wxGBSpan(1, 4), wxEXPAND);
    grid->AddGrowableCol(2);
    SetSizer(grid);
}

void entityMoveGroupNotebookPage::SetEntity(entityBase *element)
{
    if (!takeShown(element))
        return;
    const moveParams &p = entity->params;
    showShared(p);
    // The spin controls show what their range allows.
    stepsX->SetValue(static_cast<int>(std::min<uint32_t>(p.stepsX, 200)));
    stepsY->SetValue(static_cast<int>(std::min<uint32_t>(p.stepsY, 200)));
    stepsRadial->SetValue(static_cast<int>(std::min<uint32_t>(p.stepsRadial, 200)));
    UpdateControlStates();
    Layout();
}

void entityMoveGroupNotebookPage::UpdateControlStates()
{
    if (!entity)
        return;
    bool active[ROLES];
    showModeAndChoices(entity->params.mode, entity->params.options, active);
    enableRoles(active);
    clearAxesTakenBy(active);
}

void entityMoveGroupNotebookPage::ApplyChange(int id)
{
    if (!entity)
        return;
    moveParams &p = entity->params;
    const moveParams before = p;
    takeMode(p.mode);
    projectData *project = entity->project;
    takeSizes(p, project, 360.0);
    p.stepsX = static_cast<uint32_t>(std::max(1, stepsX->GetValue()));
    p.stepsY = static_cast<uint32_t>(std::max(1, stepsY->GetValue()));
    p.stepsRadial = static_cast<uint32_t>(std::max(1, stepsRadial->GetValue()));
#if !QV_EDITION_TOOL
    p.keystone = thousandths(keystone->GetValue(25.0, 200.0));
#endif
    takeOrder(p.options);
#if !QV_EDITION_TOOL
    setBit(p.options, MOVE_OPTION_RADIAL_HORIZONTAL, direction->GetSelection() == 0);
    setBit(p.options, MOVE_OPTION_KEYSTONE_TOP_LEFT, keystoneSide->GetSelection() == 0);
#endif
    uint8_t *const selectors[ROLES] = {&p.axisX, &p.axisY, &p.axisRadial};
    takeAxis(id, selectors);
    p.speed = thousandths(speed->GetValue(0.1, moveMotionSpeedLimit(project, p)));
    if (std::memcmp(&before, &p, sizeof p) == 0)
        return;
    // A grid on one axis for X and Y is refused in words before anything
    // changes; the page shows the group's settings again.
    if (refuseSharedGridAxis(p.mode, p.axisX, p.axisY)) {
        p = before;
        SetEntity(entity);
        return;
    }
    const entityBase *root = project ? project->rootGroup : nullptr;
    const uint64_t copiesBefore = walkNestedCopies(root);
    UpdateControlStates();
    entity->recalculate(true);
    // Repetitions of contents that carry copies of their own multiply
    // them: past the walk's bound the change is refused and undone.
    if (refuseNestedCopies(root, copiesBefore)) {
        p = before;
        entity->recalculate(true);
        SetEntity(entity);
    } else if (project) {
        *project->moveDefaults = p;
    }
    host().refreshCanvas();
}

void entityMoveGroupNotebookPage::OnSpin(wxCommandEvent &event)
{
    ApplyChange(event.GetId());
}

wxWindow *makeMoveGroupPage()
{
    wxBookCtrlBase *notebook = host().parameterNotebook();
    return notebook ? new entityMoveGroupNotebookPage(notebook) : nullptr;
}
