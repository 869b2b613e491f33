#include "canvas/entitySplitGroupNotebookPage.h"

#include "model/entitySplitGroup.h"
#include "model/hostServices.h"
#include "model/projectData.h"
#include "model/resultCodes.h"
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

wxStaticText *entitySplitGroupNotebookPage::label(const wxString &text)
{
    return new wxStaticText(this, wxID_ANY, host().translate(text));
}

wxStaticText *entitySplitGroupNotebookPage::plainLabel(const wxString &text)
{
    return new wxStaticText(this, wxID_ANY, text);
}

tovaFloatCtrl *entitySplitGroupNotebookPage::number()
{
    auto *field = new tovaFloatCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(90, -1), wxTE_PROCESS_ENTER, 0.0);
    field->SetDigits(3);
    field->Bind(wxEVT_TEXT_ENTER, &entitySplitGroupNotebookPage::OnCommand, this);
    field->Bind(wxEVT_KILL_FOCUS, &entitySplitGroupNotebookPage::OnKillFocus, this);
    return field;
}

wxComboBox *entitySplitGroupNotebookPage::choice(std::initializer_list<const char *> entries)
{
    wxArrayString texts;
    for (const char *entry : entries)
        texts.Add(host().translate(entry));
    auto *box = new wxComboBox(this, wxID_ANY, texts[0], wxDefaultPosition, wxDefaultSize, texts, wxCB_READONLY);
    box->SetSelection(0);
    box->Bind(wxEVT_COMBOBOX, &entitySplitGroupNotebookPage::OnCommand, this);
    return box;
}

// A row of label, number and unit in columns 1-3; the label and unit are
// handed back for enabling.
tovaFloatCtrl *entitySplitGroupNotebookPage::numberRow(wxGridBagSizer *grid, int row, const char *text,
                                                       const char *unit, wxStaticText **labelOut,
                                                       wxStaticText **unitOut)
{
    wxStaticText *name = label(text);
    tovaFloatCtrl *field = number();
    wxStaticText *units = plainLabel(unit);
    grid->Add(name, wxGBPosition(row, 1), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    grid->Add(field, wxGBPosition(row, 2));
    grid->Add(units, wxGBPosition(row, 3), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    *labelOut = name;
    *unitOut = units;
    return field;
}

entitySplitGroupNotebookPage::entitySplitGroupNotebookPage(wxWindow *notebook)
    : customNotebookPage(notebook), entity(nullptr)
{
    auto *grid = new wxGridBagSizer(2, 2);
    auto checkbox = [this](const char *text) {
        auto *box = new wxCheckBox(this, wxID_ANY, host().translate(text));
        box->Bind(wxEVT_CHECKBOX, &entitySplitGroupNotebookPage::OnCommand, this);
        return box;
    };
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
    for (wxWindow *w : std::initializer_list<wxWindow *>{keystoneLabel, keystone, keystoneUnit, keystoneSide})
        w->Hide();
#endif
    grid->Add(keystoneSide, wxGBPosition(9, 2));
    invert = checkbox("Invert motion direction");
    grid->Add(invert, wxGBPosition(10, 1), wxGBSpan(1, 3));
    grid->Add(new wxStaticLine(this), wxGBPosition(11, 0), wxGBSpan(1, 4), wxEXPAND);

    // Order, speed, overlap and gaps: their own grid in the page's row 12.
    auto *orderGrid = new wxGridBagSizer(2, 2);
    orderLabel = label("Process order");
    order = choice({"Left to right", "Right to left", "Zig-zag from left", "Zig-zag from right"});
    vertical = choice({"Top to bottom", "Bottom to top"});
    orderGrid->Add(orderLabel, wxGBPosition(0, 0), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    orderGrid->Add(order, wxGBPosition(0, 1));
    orderGrid->Add(vertical, wxGBPosition(0, 2));
    speed = number();
    orderGrid->Add(label("Motion Speed"), wxGBPosition(1, 0), wxGBSpan(1, 2), wxALIGN_CENTER_VERTICAL);
    orderGrid->Add(speed, wxGBPosition(1, 2));
    orderGrid->Add(plainLabel("mm/sec"), wxGBPosition(1, 3), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    overlap = number();
    orderGrid->Add(label("Overlap Splits"), wxGBPosition(2, 0), wxGBSpan(1, 2), wxALIGN_CENTER_VERTICAL);
    orderGrid->Add(overlap, wxGBPosition(2, 2));
    orderGrid->Add(plainLabel("%"), wxGBPosition(2, 3), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    gaps = checkbox("Try split between pieces");
    orderGrid->Add(gaps, wxGBPosition(3, 0), wxGBSpan(1, 4));
    grid->Add(orderGrid, wxGBPosition(12, 0), wxGBSpan(1, 4), wxEXPAND);
    grid->Add(new wxStaticLine(this), wxGBPosition(13, 0), wxGBSpan(1, 4), wxEXPAND);

    // The axis of each motion role: one column of radio buttons per role.
    auto *axisGrid = new wxGridBagSizer(2, 2);
    headX = label("X");
    headY = label("Y");
    headRotation = label("Rotation");
    axisGrid->Add(headX, wxGBPosition(0, 1));
    axisGrid->Add(headY, wxGBPosition(0, 2));
    axisGrid->Add(headRotation, wxGBPosition(0, 3));
    axisGrid->Add(label("OUT2"), wxGBPosition(1, 0), wxGBSpan(3, 1), wxALIGN_CENTER_VERTICAL);
    axisGrid->Add(label("OUT3"), wxGBPosition(4, 0), wxGBSpan(3, 1), wxALIGN_CENTER_VERTICAL);
    static const char *const names[6] = {"A", "B", "C", "A", "B", "C"};
    for (int role = 0; role < 3; ++role)
        for (int s = 0; s < 6; ++s) {
            axes[role][s] =
                new wxRadioButton(this, wxID_ANY, names[s], wxDefaultPosition, wxDefaultSize, s == 0 ? wxRB_GROUP : 0);
            axes[role][s]->SetValue(false);
            axes[role][s]->Bind(wxEVT_RADIOBUTTON, &entitySplitGroupNotebookPage::OnCommand, this);
            axisGrid->Add(axes[role][s], wxGBPosition(s + 1, role + 1));
        }
    grid->Add(axisGrid, wxGBPosition(14, 0), wxGBSpan(1, 4), wxEXPAND);
    if (grid->GetCols() > 2)
        grid->AddGrowableCol(2);
    SetSizer(grid);

    xControls[0] = xLabel;
    xControls[1] = distanceX;
    xControls[2] = xUnit;
    xControls[3] = order;
    yControls[0] = yLabel;
    yControls[1] = distanceY;
    yControls[2] = yUnit;
    yControls[3] = vertical;
    wxWindow *radial[12] = {directionLabel, direction, diameterLabel, diameter, diameterUnit, angleLabel,
                            angle,          angleUnit, keystoneLabel, keystone, keystoneUnit, keystoneSide};
    std::memcpy(radialControls, radial, sizeof radial);
}

void entitySplitGroupNotebookPage::SetEntity(entityBase *element)
{
    entity = element && element->type == ENTITY_TYPE_SPLIT_GROUP ? static_cast<entitySplitGroup *>(element) : nullptr;
    if (!entity)
        return;
    const splitParams &p = entity->params;
    distanceX->SetValue(p.distanceX * 0.001);
    distanceY->SetValue(p.distanceY * 0.001);
    diameter->SetValue(p.diameter * 0.001);
    angle->SetValue(p.angle * 0.001);
    speed->SetValue(p.speed * 0.001);
    overlap->SetValue(p.overlap * 0.001);
    keystone->SetValue(p.keystone * 0.001);
    const uint8_t selectors[3] = {p.axisX, p.axisY, p.axisRadial};
    for (int role = 0; role < 3; ++role)
        axes[role][selectors[role] > 5 ? 5 : selectors[role]]->SetValue(true);
    UpdateControls();
    Layout();
}

void entitySplitGroupNotebookPage::UpdateControls()
{
    if (!entity)
        return;
    const splitParams &p = entity->params;
    const bool radial = (p.mode & 4) != 0;
    const bool x = !radial && (p.mode & 1);
    const bool y = !radial && (p.mode & 2);
    splitX->SetValue(x);
    splitY->SetValue(y);
    splitRadial->SetValue(radial);
    invert->SetValue(p.options & SPLIT_OPTION_INVERT);
    gaps->SetValue(p.options & SPLIT_OPTION_GAPS);
    order->SetSelection((p.options & SPLIT_OPTION_LEFT_TO_RIGHT)   ? 0
                        : (p.options & SPLIT_OPTION_RIGHT_TO_LEFT) ? 1
                        : (p.options & SPLIT_OPTION_ZIGZAG_LEFT)   ? 2
                                                                   : 3);
    vertical->SetSelection((p.options & SPLIT_OPTION_TOP_TO_BOTTOM) ? 0 : 1);
    direction->SetSelection((p.options & SPLIT_OPTION_RADIAL_HORIZONTAL) ? 0 : 1);
    keystoneSide->SetSelection((p.options & SPLIT_OPTION_KEYSTONE_TOP_LEFT) ? 0 : 1);

    for (wxWindow *w : xControls)
        w->Enable(x);
    for (wxWindow *w : yControls)
        w->Enable(y);
    for (wxWindow *w : radialControls)
        w->Enable(radial);
    headX->Enable(x);
    headY->Enable(y);
    headRotation->Enable(radial);
    invert->Enable(radial);
    orderLabel->Enable(x || y);
    gaps->Enable(x != y || radial);
    const bool enabled[3] = {x, y, radial};
    for (int role = 0; role < 3; ++role)
        for (int s = 0; s < 6; ++s)
            axes[role][s]->Enable(enabled[role]);
    // One axis cannot move for two roles: a row selected in one column is
    // cleared in the others.
    if (x)
        for (int s = 0; s < 6; ++s)
            for (int role = 0; role < 3; ++role)
                if (axes[role][s]->GetValue())
                    for (int other = 0; other < 3; ++other)
                        if (other != role && axes[other][s]->GetValue())
                            axes[other][s]->SetValue(false);
}

void entitySplitGroupNotebookPage::ApplyChange(int id)
{
    if (!entity)
        return;
    splitParams &p = entity->params;
    const splitParams before = p;
    if (splitRadial->GetValue()) {
        p.mode = (p.mode & ~3u) | 4u;
    } else {
        p.mode &= ~4u;
        setBit(p.mode, 1, splitX->GetValue());
        setBit(p.mode, 2, splitY->GetValue());
    }
    setBit(p.options, SPLIT_OPTION_INVERT, invert->GetValue());
    setBit(p.options, SPLIT_OPTION_GAPS, gaps->GetValue());
    projectData *project = entity->project;
    const double areaWidth = project ? project->workingAreaWidth * 0.001 : 2000.0;
    const double areaHeight = project ? project->workingAreaHeight * 0.001 : 2000.0;
    p.diameter = thousandths(diameter->GetValue(0.001, 2000.0));
    p.angle = thousandths(angle->GetValue(0.001, 90.0));
    p.distanceX = thousandths(distanceX->GetValue(0.001, std::max(areaWidth, 0.001)));
    p.distanceY = thousandths(distanceY->GetValue(0.001, std::max(areaHeight, 0.001)));
#if !QV_EDITION_TOOL
    p.keystone = thousandths(keystone->GetValue(25.0, 200.0));
#endif
    p.options &= ~(SPLIT_OPTION_LEFT_TO_RIGHT | SPLIT_OPTION_RIGHT_TO_LEFT | SPLIT_OPTION_ZIGZAG_LEFT |
                   SPLIT_OPTION_ZIGZAG_RIGHT);
    static const uint32_t orders[4] = {SPLIT_OPTION_LEFT_TO_RIGHT, SPLIT_OPTION_RIGHT_TO_LEFT, SPLIT_OPTION_ZIGZAG_LEFT,
                                       SPLIT_OPTION_ZIGZAG_RIGHT};
    p.options |= orders[std::max(0, std::min(3, order->GetSelection()))];
    setBit(p.options, SPLIT_OPTION_TOP_TO_BOTTOM, vertical->GetSelection() == 0);
    setBit(p.options, SPLIT_OPTION_RADIAL_HORIZONTAL, direction->GetSelection() == 0);
    setBit(p.options, SPLIT_OPTION_KEYSTONE_TOP_LEFT, keystoneSide->GetSelection() == 0);
    uint8_t *selectors[3] = {&p.axisX, &p.axisY, &p.axisRadial};
    for (int role = 0; role < 3; ++role)
        for (int s = 0; s < 6; ++s)
            if (axes[role][s]->GetId() == id)
                *selectors[role] = static_cast<uint8_t>(s);
    // X and Y motions on one axis would move the workpiece twice: the
    // choice is refused and the buttons show the stored selectors again.
    if (entitySplitGroup::checkParams(p) == RESULT_INVALID_DATA && p.axisX == p.axisY) {
        p.axisX = before.axisX;
        p.axisY = before.axisY;
        axes[0][p.axisX > 5 ? 5 : p.axisX]->SetValue(true);
        axes[1][p.axisY > 5 ? 5 : p.axisY]->SetValue(true);
    }
    p.speed = thousandths(speed->GetValue(0.1, splitMotionSpeedLimit(project, p)));
    p.overlap = thousandths(overlap->GetValue(0.0, 25.0));
    if (std::memcmp(&before, &p, sizeof p) == 0)
        return;
    if (entity->project)
        *entity->project->splitDefaults = p;
    UpdateControls();
    entity->recalculate(true);
    host().refreshCanvas();
}

void entitySplitGroupNotebookPage::OnCommand(wxCommandEvent &event)
{
    if (!entity)
        return;
    if ((event.GetEventObject() == splitX || event.GetEventObject() == splitY) && event.IsChecked())
        splitRadial->SetValue(false);
    ApplyChange(event.GetId());
}

void entitySplitGroupNotebookPage::OnKillFocus(wxFocusEvent &event)
{
    event.Skip();
    ApplyChange(event.GetId());
}

wxWindow *makeSplitGroupPage()
{
    wxBookCtrlBase *notebook = host().parameterNotebook();
    return notebook ? new entitySplitGroupNotebookPage(notebook) : nullptr;
}
