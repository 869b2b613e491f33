// The split group's page in the main window's parameter notebook: its own
// controls (the kinds of split, the axes), every change going into the
// group, into the defaults of new groups and into a rebuild. What every
// group's page does alike is in groupPageTests.h.
#include "groupPageSupport.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/testing.h>

namespace {

class SplitPage : public groupPageTest<splitKind> {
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
};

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

TEST_F(SplitPage, OneAxisForXAndYIsRefused)
{
    click(page->splitX, true);
    ASSERT_EQ(group->params.mode, 3u);
    radio(page->axes[1][0]); // Y onto axis A of OUT2, which X uses
    EXPECT_EQ(group->params.axisY, 1);
    EXPECT_TRUE(page->axes[1][1]->GetValue());
    radio(page->axes[1][3]); // Y onto OUT3 A: accepted
    EXPECT_EQ(group->params.axisY, 3);
    EXPECT_EQ(group->lastResult(), 0);
}

} // namespace
