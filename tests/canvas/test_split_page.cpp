// The split group's page in the main window's parameter notebook: shown in
// front when a split group is selected, and every change goes into the
// group, into the defaults of new groups and into a rebuild.
#include "commandsTestSupport.h"

#include "app/widgets/tovaFloatCtrl.h"
#include "canvas/entitySplitGroupNotebookPage.h"
#include "model/entitySplitGroup.h"

#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>

namespace {

double shownNumber(tovaFloatCtrl *field) { return tovaFloatCtrl::ParseText(field->wxTextCtrl::GetValue()); }

class SplitPage : public windowCommandsTest {
protected:
    void SetUp() override
    {
        windowCommandsTest::SetUp();
        savedDefaults = *testProject()->splitDefaults;
        testProject()->splitDefaults->mode = SPLIT_MODE_Y;
        // Contents within one piece: no motion is needed.
        entityPrimary *a = addLine("a", 0, 0, 10, 10);
        entityPrimary *b = addLine("b", 0, 10, 10, 0);
        group = makeSplitGroup(testProject(), testProject()->rootGroup, {a, b});
        ASSERT_NE(group, nullptr);
        canvas->SelectElement(nullptr, false);
        canvas->SelectElement(group, false);
        canvas->UpdateElementPanel();
        page = dynamic_cast<entitySplitGroupNotebookPage *>(group->page);
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override
    {
        *testProject()->splitDefaults = savedDefaults;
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
    void typeAndLeave(tovaFloatCtrl *field, const wxString &text)
    {
        field->ChangeValue(text);
        wxFocusEvent focus(wxEVT_KILL_FOCUS, field->GetId());
        page->OnKillFocus(focus);
    }
    entitySplitGroup *group = nullptr;
    entitySplitGroupNotebookPage *page = nullptr;
    splitParams savedDefaults{};
};

TEST_F(SplitPage, SelectingAGroupShowsItsPageInFront)
{
    ASSERT_NE(parameterNotebook, nullptr);
    EXPECT_EQ(parameterNotebook->GetPage(0), page);
    EXPECT_EQ(parameterNotebook->GetPageText(0), "Active Splits");
    EXPECT_EQ(page->entity, group);
    EXPECT_DOUBLE_EQ(shownNumber(page->distanceY), 24.0);
    EXPECT_DOUBLE_EQ(shownNumber(page->diameter), 120.0);
    EXPECT_TRUE(page->splitY->GetValue());
    EXPECT_FALSE(page->splitX->GetValue());
    EXPECT_TRUE(page->distanceY->IsEnabled());
    EXPECT_FALSE(page->distanceX->IsEnabled());
    EXPECT_FALSE(page->diameter->IsEnabled());
    EXPECT_TRUE(page->axes[0][0]->GetValue());
    EXPECT_TRUE(page->axes[1][1]->GetValue());
    EXPECT_TRUE(page->axes[2][2]->GetValue());
    EXPECT_EQ(group->pieceCount(), 1);
}

TEST_F(SplitPage, CheckingXLeavesRadialAndGivesTheGrid)
{
    click(page->splitRadial, true);
    EXPECT_EQ(group->params.mode, 4u);
    EXPECT_FALSE(page->splitY->GetValue()) << "radial unchecks the planar kinds on the update";
    click(page->splitX, true);
    EXPECT_FALSE(page->splitRadial->GetValue());
    EXPECT_EQ(group->params.mode, 1u);
    click(page->splitY, true);
    EXPECT_EQ(group->params.mode, 3u);
    EXPECT_FALSE(page->gaps->IsEnabled()) << "no gap search for the grid";
    // A new group starts with the last settings applied.
    entitySplitGroup fresh(testProject(), nullptr);
    EXPECT_EQ(fresh.params.mode, 3u);
}

TEST_F(SplitPage, NumbersAreClampedAndStoredInThousandths)
{
    // 1 um over 10 mm asks for more pieces than allowed: refused and shown.
    wxTEST_DIALOG(typeAndLeave(page->distanceY, "0"), wxExpectModal<wxMessageDialog>(wxID_OK));
    EXPECT_EQ(group->params.distanceY, 1u);
    EXPECT_EQ(group->lastResult(), 0x1003);
    EXPECT_EQ(group->pieceCount(), 0);
    EXPECT_DOUBLE_EQ(shownNumber(page->distanceY), 0.001);
    typeAndLeave(page->distanceY, "12.3456");
    EXPECT_EQ(group->params.distanceY, 12346u);
    typeAndLeave(page->keystone, "300");
#if !QV_EDITION_TOOL
    EXPECT_EQ(group->params.keystone, 200000u);
    EXPECT_DOUBLE_EQ(shownNumber(page->keystone), 200.0);
#endif
    typeAndLeave(page->speed, "5000");
    EXPECT_EQ(group->params.speed, 1000000u) << "no controller reports a limit: 1000 mm/s";
    EXPECT_EQ(testProject()->splitDefaults->distanceY, 12346u);
}

TEST_F(SplitPage, LeavingAFieldUnchangedDoesNotRebuild)
{
    entityBase *pieceBefore = group->children.back();
    ASSERT_EQ(pieceBefore->serial, group->serial);
    typeAndLeave(page->distanceY, "24");
    EXPECT_EQ(group->children.back(), pieceBefore);
    typeAndLeave(page->distanceY, "25");
    EXPECT_EQ(group->params.distanceY, 25000u);
    EXPECT_EQ(group->pieceCount(), 1);
}

TEST_F(SplitPage, OneAxisForXAndYIsRefused)
{
    click(page->splitX, true);
    ASSERT_EQ(group->params.mode, 3u);
    radio(page->axes[1][0]);  // Y onto axis A of OUT2, which X uses
    EXPECT_EQ(group->params.axisY, 1);
    EXPECT_TRUE(page->axes[1][1]->GetValue());
    radio(page->axes[1][3]);  // Y onto OUT3 A: accepted
    EXPECT_EQ(group->params.axisY, 3);
    EXPECT_EQ(group->lastResult(), 0);
}

} // namespace
