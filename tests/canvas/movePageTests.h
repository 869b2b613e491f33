// The move group's page in the main window's parameter notebook, the same
// tests in both editions: shown in front when a move group is selected, and
// every change goes into the group, into the defaults of new groups and
// into a rebuild; a change that changes nothing rebuilds nothing.
#pragma once

#include "commandsTestSupport.h"

#include "app/widgets/tovaFloatCtrl.h"
#include "canvas/entityMoveGroupNotebookPage.h"
#include "model/entityMoveGroup.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>

namespace {

double shownNumber(tovaFloatCtrl *field) { return tovaFloatCtrl::ParseText(field->wxTextCtrl::GetValue()); }

class MovePage : public windowCommandsTest {
protected:
    void SetUp() override
    {
        windowCommandsTest::SetUp();
        savedDefaults = *testProject()->moveDefaults;
        entityPrimary *a = addLine("a", 0, 0, 20, 10);
        entityPrimary *b = addLine("b", 0, 10, 20, 0);
        group = makeMoveGroup(testProject(), testProject()->rootGroup, {a, b});
        ASSERT_NE(group, nullptr);
        canvas->SelectElement(nullptr, false);
        canvas->SelectElement(group, false);
        canvas->UpdateElementPanel();
        page = dynamic_cast<entityMoveGroupNotebookPage *>(group->page);
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override
    {
        *testProject()->moveDefaults = savedDefaults;
        windowCommandsTest::TearDown();
    }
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
    void typeAndLeave(tovaFloatCtrl *field, const wxString &text)
    {
        field->ChangeValue(text);
        wxFocusEvent focus(wxEVT_KILL_FOCUS, field->GetId());
        page->OnKillFocus(focus);
    }
    void spinTo(wxSpinCtrl *control, int value)
    {
        control->SetValue(value);
        wxSpinEvent event(wxEVT_SPINCTRL, control->GetId());
        event.SetEventObject(control);
        event.SetPosition(value);
        page->OnSpin(event);
    }
    entityBase *firstRepetition() const
    {
        for (entityBase *child : group->children)
            if (child->serial == group->serial)
                return child;
        return nullptr;
    }
    entityMoveGroup *group = nullptr;
    entityMoveGroupNotebookPage *page = nullptr;
    moveParams savedDefaults{};
};

TEST_F(MovePage, SelectingAGroupShowsItsPageInFront)
{
    ASSERT_NE(parameterNotebook, nullptr);
    EXPECT_EQ(parameterNotebook->GetPage(0), page);
    EXPECT_EQ(parameterNotebook->GetPageText(0), "Active Move Group");
    EXPECT_EQ(page->entity, group);
    // The default group steps along Y by the height of the contents.
    EXPECT_DOUBLE_EQ(shownNumber(page->distanceY), 10.0);
    EXPECT_DOUBLE_EQ(shownNumber(page->diameter), 120.0);
    EXPECT_EQ(page->stepsY->GetValue(), 3);
    EXPECT_TRUE(page->moveY->GetValue());
    EXPECT_FALSE(page->moveX->GetValue());
    EXPECT_FALSE(page->moveRadial->GetValue());
    EXPECT_TRUE(page->distanceY->IsEnabled());
    EXPECT_TRUE(page->stepsY->IsEnabled());
    EXPECT_FALSE(page->distanceX->IsEnabled());
    EXPECT_FALSE(page->diameter->IsEnabled());
    EXPECT_TRUE(page->speed->IsEnabled());
    EXPECT_EQ(page->vertical->GetSelection(), 0);
    EXPECT_TRUE(page->axes[3 * 1 + 1]->GetValue());
    EXPECT_EQ(group->repetitionCount(), 3);
    EXPECT_EQ(group->motionCount(), 2) << "the motion plug-in of the run directory is bound";
}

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

TEST_F(MovePage, NumbersAreClampedAndStoredInThousandths)
{
    typeAndLeave(page->diameter, "5000");
    EXPECT_EQ(group->params.diameter, 2000000u);
    EXPECT_DOUBLE_EQ(shownNumber(page->diameter), 2000.0);
    typeAndLeave(page->distanceY, "0");
    EXPECT_EQ(group->params.distanceY, 1);
    typeAndLeave(page->distanceY, "12.3456");
    EXPECT_EQ(group->params.distanceY, 12346);
    typeAndLeave(page->angle, "400");
    EXPECT_EQ(group->params.angle, 360000u);
    typeAndLeave(page->speed, "5000");
    EXPECT_EQ(group->params.speed, 1000000u) << "no controller reports a limit: 1000 mm/s";
    EXPECT_EQ(testProject()->moveDefaults->distanceY, 12346);
    spinTo(page->stepsY, 2);
    EXPECT_EQ(group->params.stepsY, 2u);
    EXPECT_EQ(group->repetitionCount(), 2);
}

TEST_F(MovePage, LeavingAFieldUnchangedDoesNotRebuild)
{
    entityBase *before = firstRepetition();
    ASSERT_NE(before, nullptr);
    testProject()->moveDefaults->speed = 1;
    typeAndLeave(page->distanceY, "10");
    EXPECT_EQ(firstRepetition(), before);
    EXPECT_EQ(testProject()->moveDefaults->speed, 1u) << "the defaults are not touched either";
    typeAndLeave(page->distanceY, "11");
    EXPECT_NE(firstRepetition(), before);
    EXPECT_EQ(group->params.distanceY, 11000);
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
    radio(page->axes[3 * 4 + 1]);  // "B" under "OUT3" in the "Y" row
    EXPECT_EQ(group->params.axisY, 4);
    // X and Y rows: the X button of selector 4 is off.
    EXPECT_FALSE(page->axes[3 * 4 + 0]->GetValue());
    radio(page->axes[3 * 4 + 0]);  // X onto the axis Y uses: refused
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
