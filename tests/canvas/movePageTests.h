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

namespace {

class MovePage : public groupPageTest<moveKind> {
protected:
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
    radio(page->axes[3 * 4 + 1]); // "B" under "OUT3" in the "Y" row
    EXPECT_EQ(group->params.axisY, 4);
    // X and Y rows: the X button of selector 4 is off.
    EXPECT_FALSE(page->axes[3 * 4 + 0]->GetValue());
    radio(page->axes[3 * 4 + 0]); // X onto the axis Y uses: refused
    EXPECT_EQ(group->params.axisX, 0);
    EXPECT_TRUE(page->axes[3 * 0 + 0]->GetValue());
    EXPECT_EQ(group->lastResult(), 0);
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

} // namespace
