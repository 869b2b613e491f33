// The move group's page in the main window's parameter notebook, the same
// tests in both editions: its own controls (the kinds of move, the order,
// the axes, the laser edition's radial direction and keystone), every
// change going into the group, into the defaults of new groups and into a
// rebuild. What every group's page does alike is in groupPageTests.h.
#pragma once

#include "groupPageSupport.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/testing.h>

#include <cstring>

namespace {

class MovePage : public groupPageTest<moveKind> {
public:
    enum { ROLE_X, ROLE_Y, ROLE_RADIAL };
    // The radio button of a selector (0 to 5) in a move's row.
    wxRadioButton *axis(int role, int selector) const { return page->axes[3 * selector + role]; }

    void click(wxCheckBox *box, bool checked)
    {
        box->SetValue(checked);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(checked ? 1 : 0);
        page->OnCommand(event);
    }
    void radio(wxRadioButton *button)
    {
        button->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, button->GetId());
        event.SetEventObject(button);
        page->OnCommand(event);
    }
    void select(wxComboBox *box, int entry)
    {
        box->SetSelection(entry);
        wxCommandEvent event(wxEVT_COMBOBOX, box->GetId());
        event.SetEventObject(box);
        page->OnCommand(event);
    }
    entityBase *firstRepetition() const { return ::firstRepetition(group); }
};

TEST_F(MovePage, CheckboxesChooseTheModeAndRadialExcludesThePlanarMoves)
{
    click(page->moveX, true);
    EXPECT_EQ(group->params.mode, 3u);
    click(page->moveRadial, true);
    EXPECT_EQ(group->params.mode, 4u);
    EXPECT_FALSE(page->moveX->GetValue());
    EXPECT_FALSE(page->moveY->GetValue());
    EXPECT_TRUE(page->stepsRadial->IsEnabled());
    EXPECT_FALSE(page->stepsX->IsEnabled());
    EXPECT_FALSE(page->distanceY->IsEnabled());
    click(page->moveX, true);
    EXPECT_FALSE(page->moveRadial->GetValue());
    EXPECT_EQ(group->params.mode, 1u);
    click(page->moveX, false);
    EXPECT_EQ(group->params.mode, 0u);
    EXPECT_EQ(firstRepetition(), nullptr) << "mode 0 holds only the contents";
    // A new group starts with the last settings applied.
    entityMoveGroup fresh(testProject(), nullptr);
    EXPECT_EQ(fresh.params.mode, 0u);
}

// Repetitions of contents that carry copies of their own multiply them:
// a step count that takes the copies past what one pass may visit is
// refused, the user is told the count and the limit, and the group keeps
// its steps, its field and its repetitions.
TEST_F(MovePage, StepsThatMultiplyCopiesPastThePassBoundAreRefused)
{
    click(page->moveX, true);
    for (entityBase *child : group->children)
        if (child->serial != group->serial)
            child->copiesX = child->copiesY = 100;
    group->recalculate(true);
    const uint32_t steps = group->params.stepsX;
    const size_t children = group->children.size();
    page->stepsX->SetValue(200);
    messageRecord warning;
    wxSpinEvent spin(wxEVT_SPINCTRL, page->stepsX->GetId());
    wxTEST_DIALOG(page->OnSpin(spin), recordedMessageBox(wxID_OK, &warning));
    EXPECT_TRUE(warning.message.StartsWith("The copies would multiply through nested groups to "));
    EXPECT_TRUE(warning.message.EndsWith("more than the limit of 1,000,000: the change is refused."));
    EXPECT_EQ(group->params.stepsX, steps);
    EXPECT_EQ(page->stepsX->GetValue(), static_cast<int>(steps));
    EXPECT_EQ(group->children.size(), children);
    EXPECT_EQ(testProject()->moveDefaults->stepsX, steps) << "new groups do not start with the refused steps";
}

TEST_F(MovePage, OrderChoicesSetExactlyOneOrderBit)
{
    select(page->order, 3);
    EXPECT_EQ(group->params.options & 0x1E0, 0x100u);
    EXPECT_EQ(testProject()->moveDefaults->options & 0x1E0, 0x100u);
    select(page->vertical, 1);
    EXPECT_EQ(group->params.options & 0x200, 0u);
    select(page->order, 1);
    EXPECT_EQ(group->params.options & 0x1E0, 0x40u);
}

TEST_F(MovePage, AxisRadioButtonsChooseTheSelectors)
{
    click(page->moveX, true);
    ASSERT_EQ(group->params.mode, 3u);
    radio(axis(ROLE_Y, 4)); // "B" under "OUT3" in the "Y" row
    EXPECT_EQ(group->params.axisY, 4);
    EXPECT_TRUE(axis(ROLE_Y, 4)->GetValue());
    EXPECT_FALSE(axis(ROLE_Y, 1)->GetValue());
    EXPECT_EQ(testProject()->moveDefaults->axisY, 4) << "new groups start with it";
    EXPECT_EQ(group->lastResult(), 0);
}

// Only the grid moves along X and Y: with one planar move, or a radial
// one, the unused moves' selectors do not matter, and any button of the
// move in use can be chosen. The group takes it and builds, no box is
// shown, and an axis that a move in use takes is shown as chosen for no
// other move.
TEST_F(MovePage, OutsideTheGridAnyAxisCanBeChosen)
{
    const struct {
        const char *name;
        bool x, y, radial; // the moves checked
        int role, selector; // the button clicked
        uint8_t axisX, axisY, axisRadial; // stored afterwards
    } rows[] = {
        {"X alone, X onto Y's B", true, false, false, ROLE_X, 1, 1, 1, 2},
        {"X alone, X onto the rotation's C", true, false, false, ROLE_X, 2, 2, 1, 2},
        {"Y alone, Y onto X's A", false, true, false, ROLE_Y, 0, 0, 0, 2},
        {"radial, the rotation onto X's A", false, false, true, ROLE_RADIAL, 0, 0, 1, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        group->params.axisX = 0;
        group->params.axisY = 1;
        group->params.axisRadial = 2;
        page->SetEntity(group);
        click(page->moveRadial, row.radial);
        click(page->moveX, row.x);
        click(page->moveY, row.y);
        ASSERT_EQ(group->params.mode, (row.x ? 1u : 0u) | (row.y ? 2u : 0u) | (row.radial ? 4u : 0u));
        messageRecord box;
        wxTEST_DIALOG(radio(axis(row.role, row.selector)), optionalMessageBox(&box).Optional());
        EXPECT_EQ(box.shown, 0) << box.message;
        EXPECT_EQ(group->params.axisX, row.axisX);
        EXPECT_EQ(group->params.axisY, row.axisY);
        EXPECT_EQ(group->params.axisRadial, row.axisRadial);
        EXPECT_EQ(testProject()->moveDefaults->axisX, row.axisX) << "new groups start with it";
        EXPECT_EQ(group->lastResult(), 0);
        EXPECT_EQ(group->repetitionCount(), 3);
        EXPECT_TRUE(axis(row.role, row.selector)->GetValue());
        for (int other = 0; other < 3; ++other)
            if (other != row.role) {
                EXPECT_FALSE(axis(other, row.selector)->GetValue()) << "row " << other;
            }
    }
}

// In a grid one axis for X and Y would move the workpiece twice: whichever
// change would make one is refused in words, and the group and the page
// keep what they had.
TEST_F(MovePage, AGridOnOneAxisIsRefusedInWords)
{
    const struct {
        const char *name;
        void (*prepare)(MovePage &); // leaves X on axis B
        void (*change)(MovePage &);
        uint32_t mode;
    } roads[] = {
        {"Y onto X's axis in a grid",
         [](MovePage &t) {
             t.click(t.page->moveX, true);
             t.radio(t.axis(ROLE_Y, 4));
             t.radio(t.axis(ROLE_X, 1));
         },
         [](MovePage &t) { t.radio(t.axis(ROLE_Y, 1)); }, 3},
        {"the grid made with one axis for X and Y",
         [](MovePage &t) {
             t.click(t.page->moveX, true);
             t.click(t.page->moveY, false);
             t.radio(t.axis(ROLE_X, 1));
         },
         [](MovePage &t) { t.click(t.page->moveY, true); }, 1},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        click(page->moveY, true);
        click(page->moveX, false);
        group->params.axisX = 0;
        group->params.axisY = 1;
        page->SetEntity(group);
        road.prepare(*this);
        ASSERT_EQ(group->params.axisX, 1);
        ASSERT_EQ(group->params.mode, road.mode);
        const moveParams before = group->params;
        // Told by a mark: a repetition made again does not carry it.
        entityBase *built = firstRepetition();
        ASSERT_NE(built, nullptr);
        built->name = "seen by the test";
        messageRecord box;
        wxTEST_DIALOG(road.change(*this), recordedMessageBox(wxID_OK, &box));
        EXPECT_TRUE(box.message.StartsWith("When X and Y are both used, they cannot move on the same axis"))
            << box.message;
        EXPECT_EQ(0, std::memcmp(&group->params, &before, sizeof before));
        EXPECT_EQ(testProject()->moveDefaults->mode, road.mode) << "new groups do not start with it";
        ASSERT_NE(firstRepetition(), nullptr);
        EXPECT_EQ(firstRepetition()->name, "seen by the test") << "nothing is rebuilt";
        EXPECT_EQ(group->lastResult(), 0);
        EXPECT_EQ(page->moveY->GetValue(), road.mode == 3);
        EXPECT_TRUE(axis(ROLE_X, 1)->GetValue());
    }
}

TEST_F(MovePage, TheRadialDirectionAndKeystoneBelongToTheLaserEdition)
{
    group->params.options |= MOVE_OPTION_KEYSTONE_TOP_LEFT | MOVE_OPTION_RADIAL_HORIZONTAL;
    group->params.keystone = 123000;
    page->SetEntity(group);
    click(page->moveRadial, true);
    select(page->direction, 1);
    select(page->keystoneSide, 1);
    typeAndLeave(page->keystone, "150");
#if QV_EDITION_TOOL
    EXPECT_FALSE(page->direction->IsShown());
    EXPECT_FALSE(page->keystone->IsShown());
    EXPECT_EQ(group->params.options & 0x2800, 0x2800u);
    EXPECT_EQ(group->params.keystone, 123000u);
#else
    EXPECT_TRUE(page->direction->IsShown());
    EXPECT_EQ(group->params.options & 0x2800, 0u);
    EXPECT_EQ(group->params.keystone, 150000u);
#endif
}

// The order and speed rows: the two order choices beside their name, the
// speed between its name and its unit.
TEST_F(MovePage, OrderAndSpeedStandInTheirRows)
{
    expectOrderAndSpeedRows(page);
}

// Every control of the page that edits the group marks the project
// changed, in both editions: a user's change of each, the group made ready
// for it first (the control enabled, a radio button to choose that is off).
TEST_F(MovePage, EveryEditMarksTheProjectChanged)
{
    auto mode = [](uint32_t m) { return [m](groupPageTest<moveKind> &t) { t.group->params.mode = m; }; };
    // A move's axis button that is off: the one after the stored selector.
    auto otherAxis = [](int role) {
        return [role](entityMoveGroupNotebookPage *p) {
            const uint8_t stored[3] = {p->entity->params.axisX, p->entity->params.axisY, p->entity->params.axisRadial};
            for (int s = 1; s <= 6; ++s)
                if (!p->axes[3 * ((stored[role] + s) % 6) + role]->GetValue())
                    return static_cast<wxWindow *>(p->axes[3 * ((stored[role] + s) % 6) + role]);
            return static_cast<wxWindow *>(nullptr);
        };
    };
    using P = entityMoveGroupNotebookPage *;
    std::vector<editRow> rows = {
        {"Move horizontal", mode(MOVE_MODE_Y), [](P p) { return p->moveX; }},
        {"Move vertical", mode(MOVE_MODE_X), [](P p) { return p->moveY; }},
        {"Move radial", mode(MOVE_MODE_X), [](P p) { return p->moveRadial; }},
        {"first Move Distance", mode(MOVE_MODE_X), [](P p) { return p->distanceX; }},
        {"first Move Steps", mode(MOVE_MODE_X), [](P p) { return p->stepsX; }},
        {"second Move Distance", mode(MOVE_MODE_Y), [](P p) { return p->distanceY; }},
        {"second Move Steps", mode(MOVE_MODE_Y), [](P p) { return p->stepsY; }},
        {"Diameter", mode(MOVE_MODE_RADIAL), [](P p) { return p->diameter; }},
        {"Move Angle", mode(MOVE_MODE_RADIAL), [](P p) { return p->angle; }},
        {"radial Move Steps", mode(MOVE_MODE_RADIAL), [](P p) { return p->stepsRadial; }},
        {"Process order", mode(MOVE_MODE_X), [](P p) { return p->order; }},
        {"vertical order", mode(MOVE_MODE_Y), [](P p) { return p->vertical; }},
        {"Motion Speed", mode(MOVE_MODE_X), [](P p) { return p->speed; }},
        {"axis of X", mode(MOVE_MODE_X), otherAxis(ROLE_X)},
        {"axis of Y", mode(MOVE_MODE_Y), otherAxis(ROLE_Y)},
        {"axis of the rotation", mode(MOVE_MODE_RADIAL), otherAxis(ROLE_RADIAL)},
    };
#if !QV_EDITION_TOOL
    rows.push_back({"Direction", mode(MOVE_MODE_RADIAL), [](P p) { return p->direction; }});
    rows.push_back({"Keystone Correction", mode(MOVE_MODE_RADIAL), [](P p) { return p->keystone; }});
    rows.push_back({"keystone side", mode(MOVE_MODE_RADIAL), [](P p) { return p->keystoneSide; }});
#endif
    expectEditsMarkTheProject(rows);

    // Move Steps 3 to 5 as the report has it, typed and left: stored,
    // shown, and the project changed.
    group->params.mode = MOVE_MODE_X;
    group->params.stepsX = 3;
    page->SetEntity(group);
    testProject()->projectSaved = true;
    page->stepsX->SetValue(5);
    leaveField(page->stepsX);
    EXPECT_EQ(group->params.stepsX, 5u);
    EXPECT_FALSE(testProject()->projectSaved);
}

} // namespace
