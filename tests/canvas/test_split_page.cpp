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

#include <cstring>
#include <memory>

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

TEST_F(SplitPage, ADistanceTooSmallForTheContentsIsRefusedInWordsAndTheUsedOneShown)
{
    // Contents 90 mm high in one piece (no motion needed): the smallest
    // distance, 0.001 mm, would cut them into 90001 pieces.
    testProject()->splitDefaults->distanceY = 100000;
    entitySplitGroup *tall = makeSplitGroup(testProject(), testProject()->rootGroup, {line("tall", 0, 0, 5, 90)});
    ASSERT_NE(tall, nullptr);
    select(tall);
    ASSERT_EQ(dynamic_cast<entitySplitGroupNotebookPage *>(tall->page), page);
    ASSERT_EQ(tall->params.mode, uint32_t(SPLIT_MODE_Y));
    ASSERT_EQ(tall->lastResult(), 0);
    const splitParams before = tall->params;
    const int pieces = tall->pieceCount();
    ASSERT_EQ(pieces, 1);

    struct refusal {
        bool german;
        const char *typed;
        const char *says;
    };
    const refusal cases[] = {
        {false, "0",
         "Splitting the contents every 0.001 mm along Y would make 90001 pieces, but at most 10000 are possible. "
         "Choose a larger split distance."},
        {false, "0.005", "every 0.005 mm along Y would make 18001 pieces"},
        {true, "0",
         "Das Teilen des Inhalts alle 0.001 mm entlang Y ergäbe 90001 Teilstücke, möglich sind aber höchstens "
         "10000. Wählen Sie einen größeren Teilungsabstand."},
    };
    for (const refusal &c : cases) {
        SCOPED_TRACE(c.typed);
        const auto tables = germanTablesIf(c.german);
        messageRecord box;
        wxTEST_DIALOG(typeAndLeave(page->distanceY, c.typed), recordedMessageBox(wxID_OK, &box));
        EXPECT_EQ(box.shown, 1);
        EXPECT_NE(box.message.Find(wxString::FromUTF8(c.says)), wxNOT_FOUND) << box.message;
        EXPECT_EQ(box.caption, c.german ? "Warnung" : "Warning");
        // Nothing changed, and the field shows the distance the group uses.
        EXPECT_EQ(std::memcmp(&tall->params, &before, sizeof before), 0);
        EXPECT_EQ(tall->pieceCount(), pieces);
        EXPECT_EQ(tall->lastResult(), 0);
        EXPECT_DOUBLE_EQ(shownNumber(page->distanceY), before.distanceY * 0.001);
    }

    // A distance within the limit is taken.
    typeAndLeave(page->distanceY, "95");
    EXPECT_EQ(tall->params.distanceY, 95000u);
    EXPECT_EQ(tall->lastResult(), 0);
    EXPECT_EQ(tall->pieceCount(), 1);
    EXPECT_DOUBLE_EQ(shownNumber(page->distanceY), 95);
}

} // namespace
