#include "canvas/entitySplitGroupNotebookPage.h"

#include "model/entitySplitGroup.h"
#include "model/hostServices.h"
#include "model/projectData.h"
#include "widgets/tovaFloatCtrl.h"

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <cmath>
#include <cstring>

// A row of label, number and unit in columns 1-3; the label and unit are
// handed back for enabling.
tovaFloatCtrl *entitySplitGroupNotebookPage::numberRow(wxGridBagSizer *grid, int row, const char *text,
                                                       const char *unit, wxStaticText **labelOut,
                                                       wxStaticText **unitOut)
{
    wxStaticText *name = label(text);
    tovaFloatCtrl *field = number(3);
    wxStaticText *units = plainLabel(unit);
    grid->Add(name, wxGBPosition(row, 1), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    grid->Add(field, wxGBPosition(row, 2));
    grid->Add(units, wxGBPosition(row, 3), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    *labelOut = name;
    *unitOut = units;
    return field;
}

entitySplitGroupNotebookPage::entitySplitGroupNotebookPage(wxWindow *notebook) : elementNotebookPage(notebook)
{
    auto *grid = new wxGridBagSizer(2, 2);
    // A row whose controls are hidden (the tool edition's radial direction
    // and keystone) takes no room; the sizer would keep an empty cell's
    // height for it.
    grid->SetEmptyCellSize(wxSize(0, 0));
    splitX = checkbox("Split horizontal (X, planar)");
    grid->Add(splitX, wxGBPosition(0, 0), wxGBSpan(1, 4));
    grid->Add(plainLabel("     "), wxGBPosition(1, 0));
    wxStaticText *xLabel, *xUnit;
    distanceX = numberRow(grid, 1, "Split Distance", "mm", &xLabel, &xUnit);
    splitY = checkbox("Split vertical (Y, planar)");
    grid->Add(splitY, wxGBPosition(2, 0), wxGBSpan(1, 4));
    wxStaticText *yLabel, *yUnit;
    distanceY = numberRow(grid, 3, "Split Distance", "mm", &yLabel, &yUnit);
    splitRadial = checkbox("Split radial");
    setModeBoxes(splitX, splitY, splitRadial);
    grid->Add(splitRadial, wxGBPosition(4, 0), wxGBSpan(1, 4));
    wxStaticText *directionLabel = label("Direction");
    direction = choice({"Horizontal", "Vertical"});
    grid->Add(directionLabel, wxGBPosition(5, 1), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    grid->Add(direction, wxGBPosition(5, 2));
    wxStaticText *diameterLabel, *diameterUnit, *angleLabel, *angleUnit;
    diameter = numberRow(grid, 6, "Diameter", "mm", &diameterLabel, &diameterUnit);
    angle = numberRow(grid, 7, "Split Angle", "deg", &angleLabel, &angleUnit);
    wxStaticText *keystoneLabel, *keystoneUnit;
    keystone = numberRow(grid, 8, "Keystone Correction", "%", &keystoneLabel, &keystoneUnit);
    keystoneSide = choice({"Top/Left", "Bottom/Right"});
#if QV_EDITION_TOOL
    // The tool edition corrects no keystone: the controls exist but stay
    // hidden, so the page's logic is the same in both editions.
    for (wxWindow *w : std::initializer_list<wxWindow *>{keystoneLabel, keystone, keystoneUnit})
        keepHidden(w, grid);
    keepHidden(keystoneSide, nullptr);
#else
    grid->Add(keystoneSide, wxGBPosition(9, 2));
#endif
    invert = checkbox("Invert motion direction");
    grid->Add(invert, wxGBPosition(10, 1), wxGBSpan(1, 3));
    grid->Add(new wxStaticLine(this), wxGBPosition(11, 0), wxGBSpan(1, 4), wxEXPAND);

    // Order, speed, overlap and gaps, from the page's row 12 on.
    const int overlapRow = orderAndSpeed(grid, 12, 3);
    overlap = number(3);
    const int gapsRow = namedValue(grid, overlapRow, "Overlap Splits", overlap, "%");
    gaps = checkbox("Try split between pieces");
    grid->Add(gaps, wxGBPosition(gapsRow, 0), wxGBSpan(1, 4), wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxStaticLine(this), wxGBPosition(gapsRow + 1, 0), wxGBSpan(1, 4), wxEXPAND);

    // The axis of each motion role: one column of radio buttons per role.
    auto *axisGrid = new wxGridBagSizer(2, 2);
    wxStaticText *headX = label("X");
    wxStaticText *headY = label("Y");
    wxStaticText *headRotation = label("Rotation");
    axisGrid->Add(headX, wxGBPosition(0, 1));
    axisGrid->Add(headY, wxGBPosition(0, 2));
    axisGrid->Add(headRotation, wxGBPosition(0, 3));
    axisGrid->Add(label("OUT2"), wxGBPosition(1, 0), wxGBSpan(3, 1), wxALIGN_CENTER_VERTICAL);
    axisGrid->Add(label("OUT3"), wxGBPosition(4, 0), wxGBSpan(3, 1), wxALIGN_CENTER_VERTICAL);
    for (int role = 0; role < ROLES; ++role) {
        makeAxisButtons(role, axes[role]);
        for (int s = 0; s < 6; ++s)
            axisGrid->Add(axes[role][s], wxGBPosition(s + 1, role + 1));
    }
    grid->Add(axisGrid, wxGBPosition(gapsRow + 2, 0), wxGBSpan(1, 4), wxEXPAND);
    if (grid->GetCols() > 2)
        grid->AddGrowableCol(2);
    SetSizer(grid);

    // Each role's controls, enabled while the role is active; the
    // direction of the radial motion can be inverted only for it.
    roleControls[ROLE_X] = {xLabel, distanceX, xUnit, order, headX};
    roleControls[ROLE_Y] = {yLabel, distanceY, yUnit, vertical, headY};
    roleControls[ROLE_RADIAL] = {directionLabel, direction,    diameterLabel, diameter,      diameterUnit,
                                 angleLabel,     angle,        angleUnit,     keystoneLabel, keystone,
                                 keystoneUnit,   keystoneSide, headRotation,  invert};
    for (int role = 0; role < ROLES; ++role)
        roleControls[role].insert(roleControls[role].end(), axes[role], axes[role] + 6);
}

void entitySplitGroupNotebookPage::SetEntity(entityBase *element)
{
    if (!takeShown(element))
        return;
    const splitParams &p = entity->params;
    showShared(p);
    overlap->SetValue(p.overlap * 0.001);
    UpdateControls();
    Layout();
}

void entitySplitGroupNotebookPage::UpdateControls()
{
    if (!entity)
        return;
    const splitParams &p = entity->params;
    bool active[ROLES];
    showModeAndChoices(p.mode, p.options, active);
    invert->SetValue(p.options & SPLIT_OPTION_INVERT);
    gaps->SetValue(p.options & SPLIT_OPTION_GAPS);
    enableRoles(active);
    gaps->Enable(active[ROLE_X] != active[ROLE_Y] || active[ROLE_RADIAL]);
    // One axis cannot move for two roles: while X is split, a row selected
    // in one column is cleared in the others.
    const bool lookedAt[ROLES] = {active[ROLE_X], active[ROLE_X], active[ROLE_X]};
    clearAxesTakenBy(lookedAt);
}

void entitySplitGroupNotebookPage::ApplyChange(int id)
{
    if (!entity)
        return;
    splitParams &p = entity->params;
    const splitParams before = p;
    takeMode(p.mode);
    setBit(p.options, SPLIT_OPTION_INVERT, invert->GetValue());
    setBit(p.options, SPLIT_OPTION_GAPS, gaps->GetValue());
    projectData *project = entity->project;
    takeSizes(p, project, 90.0);
#if !QV_EDITION_TOOL
    p.keystone = thousandths(keystone->GetValue(25.0, 200.0));
#endif
    takeOrder(p.options);
    setBit(p.options, SPLIT_OPTION_RADIAL_HORIZONTAL, direction->GetSelection() == 0);
    setBit(p.options, SPLIT_OPTION_KEYSTONE_TOP_LEFT, keystoneSide->GetSelection() == 0);
    uint8_t *const selectors[ROLES] = {&p.axisX, &p.axisY, &p.axisRadial};
    takeAxis(id, selectors);
    p.speed = thousandths(speed->GetValue(0.1, splitMotionSpeedLimit(project, p)));
    p.overlap = thousandths(overlap->GetValue(0.0, 25.0));
    if (std::memcmp(&before, &p, sizeof p) == 0)
        return;
    // A grid on one axis for X and Y, or distances that would cut the
    // contents into more pieces than a group makes, are refused in words,
    // before anything changes: the group keeps its settings and pieces, and
    // the page shows them again.
    if (refuseSharedGridAxis(p.mode, p.axisX, p.axisY)) {
        p = before;
        SetEntity(entity);
        return;
    }
    const wxString refusal = entity->splittingRefusal(p);
    if (!refusal.empty()) {
        p = before;
        SetEntity(entity);
        host().showWarning(refusal);
        return;
    }
    if (entity->project)
        *entity->project->splitDefaults = p;
    UpdateControls();
    entity->recalculate(true);
    host().refreshCanvas();
}

wxWindow *makeSplitGroupPage()
{
    wxBookCtrlBase *notebook = host().parameterNotebook();
    return notebook ? new entitySplitGroupNotebookPage(notebook) : nullptr;
}
