// The split group's page in the main window's parameter notebook: its own
// controls (the kinds of split, the axes), every change going into the
// group, into the defaults of new groups and into a rebuild. What every
// group's page does alike is in groupPageTests.h.
#include "groupPageSupport.h"
#include "gtkNotebookSupport.h"
#include "wholeControls.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <cstring>

namespace {

class SplitPage : public groupPageTest<splitKind> {
public:
    enum { ROLE_X, ROLE_Y, ROLE_RADIAL };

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

// Only the grid moves along X and Y: with one planar kind the unused
// role's selector does not matter, and any button of the column in use can
// be chosen. The group takes it and builds, no box is shown, and while X
// is split the row's buttons of the other columns are shown off.
TEST_F(SplitPage, OutsideTheGridAnyAxisCanBeChosen)
{
    const struct {
        const char *name;
        bool x, y; // the planar kinds checked
        int role, selector; // the button clicked
        uint8_t axisX, axisY, axisRadial; // stored afterwards
    } rows[] = {
        {"X alone, X onto Y's B", true, false, ROLE_X, 1, 1, 1, 2},
        {"X alone, X onto the rotation's C", true, false, ROLE_X, 2, 2, 1, 2},
        {"Y alone, Y onto X's A", false, true, ROLE_Y, 0, 0, 0, 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        group->params.axisX = 0;
        group->params.axisY = 1;
        group->params.axisRadial = 2;
        page->SetEntity(group);
        click(page->splitX, row.x);
        click(page->splitY, row.y);
        ASSERT_EQ(group->params.mode, (row.x ? 1u : 0u) | (row.y ? 2u : 0u));
        messageRecord box;
        wxTEST_DIALOG(radio(page->axes[row.role][row.selector]), optionalMessageBox(&box).Optional());
        EXPECT_EQ(box.shown, 0) << box.message;
        EXPECT_EQ(group->params.axisX, row.axisX);
        EXPECT_EQ(group->params.axisY, row.axisY);
        EXPECT_EQ(group->params.axisRadial, row.axisRadial);
        EXPECT_EQ(testProject()->splitDefaults->axisX, row.axisX) << "new groups start with it";
        EXPECT_EQ(group->lastResult(), 0);
        EXPECT_EQ(group->pieceCount(), 1);
        EXPECT_TRUE(page->axes[row.role][row.selector]->GetValue());
        for (int other = 0; other < 3; ++other)
            if (other != row.role) {
                EXPECT_EQ(page->axes[other][row.selector]->GetValue(), !row.x && other != ROLE_RADIAL)
                    << "column " << other;
            }
    }
    // X and Y on one axis, then split radially: taken and built.
    click(page->splitRadial, true);
    EXPECT_EQ(group->params.mode, 4u);
    EXPECT_EQ(group->lastResult(), 0);
    EXPECT_EQ(group->pieceCount(), 1);
}

// In a grid one axis for X and Y would move the workpiece twice: whichever
// change would make one is refused in words, and the group and the page
// keep what they had.
TEST_F(SplitPage, AGridOnOneAxisIsRefusedInWords)
{
    const struct {
        const char *name;
        void (*prepare)(SplitPage &); // leaves X on axis B
        void (*change)(SplitPage &);
        uint32_t mode;
    } roads[] = {
        {"Y onto X's axis in a grid",
         [](SplitPage &t) {
             t.click(t.page->splitX, true);
             t.radio(t.page->axes[ROLE_Y][4]);
             t.radio(t.page->axes[ROLE_X][1]);
         },
         [](SplitPage &t) { t.radio(t.page->axes[ROLE_Y][1]); }, 3},
        {"the grid made with one axis for X and Y",
         [](SplitPage &t) {
             t.click(t.page->splitX, true);
             t.click(t.page->splitY, false);
             t.radio(t.page->axes[ROLE_X][1]);
         },
         [](SplitPage &t) { t.click(t.page->splitY, true); }, 1},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        click(page->splitY, true);
        click(page->splitX, false);
        group->params.axisX = 0;
        group->params.axisY = 1;
        page->SetEntity(group);
        road.prepare(*this);
        ASSERT_EQ(group->params.axisX, 1);
        ASSERT_EQ(group->params.mode, road.mode);
        const splitParams before = group->params;
        messageRecord box;
        wxTEST_DIALOG(road.change(*this), recordedMessageBox(wxID_OK, &box));
        EXPECT_TRUE(box.message.StartsWith("When X and Y are both used, they cannot move on the same axis"))
            << box.message;
        EXPECT_EQ(0, std::memcmp(&group->params, &before, sizeof before));
        EXPECT_EQ(testProject()->splitDefaults->mode, road.mode) << "new groups do not start with it";
        EXPECT_EQ(group->lastResult(), 0);
        EXPECT_EQ(group->pieceCount(), 1);
        EXPECT_EQ(page->splitY->GetValue(), road.mode == 3);
        EXPECT_TRUE(page->axes[ROLE_X][1]->GetValue());
    }
}

// The order, speed and overlap rows: the two order choices beside and
// below their name, each number between its name and its unit, the gap search below.
TEST_F(SplitPage, OrderSpeedAndOverlapStandInTheirRows)
{
    expectOrderAndSpeedRows(page);
    const int row = gridCell(page->speed).GetRow() + 1;
    EXPECT_EQ(textAt(page->overlap, row, 0), host().translate("Overlap Splits"));
    EXPECT_EQ(gridCell(page->overlap), wxGBPosition(row, 2));
    EXPECT_EQ(textAt(page->overlap, row, 3), "%");
    EXPECT_EQ(gridCell(page->gaps), wxGBPosition(row + 1, 0));
}

// Every control of the page that edits the group marks the project
// changed, in both editions: a user's change of each, the group made ready
// for it first (the control enabled, a radio button to choose that is off).
TEST_F(SplitPage, EveryEditMarksTheProjectChanged)
{
    auto mode = [](uint32_t m) { return [m](groupPageTest<splitKind> &t) { t.group->params.mode = m; }; };
    // A role's axis button that is off: the one after the stored selector.
    auto otherAxis = [](int role) {
        return [role](entitySplitGroupNotebookPage *p) {
            const uint8_t stored[3] = {p->entity->params.axisX, p->entity->params.axisY, p->entity->params.axisRadial};
            for (int s = 1; s <= 6; ++s)
                if (!p->axes[role][(stored[role] + s) % 6]->GetValue())
                    return static_cast<wxWindow *>(p->axes[role][(stored[role] + s) % 6]);
            return static_cast<wxWindow *>(nullptr);
        };
    };
    using P = entitySplitGroupNotebookPage *;
    std::vector<editRow> rows = {
        {"Split horizontal", mode(SPLIT_MODE_Y), [](P p) { return p->splitX; }},
        {"Split vertical", mode(SPLIT_MODE_X), [](P p) { return p->splitY; }},
        {"Split radial", mode(SPLIT_MODE_X), [](P p) { return p->splitRadial; }},
        {"first Split Distance", mode(SPLIT_MODE_X), [](P p) { return p->distanceX; }},
        {"second Split Distance", mode(SPLIT_MODE_Y), [](P p) { return p->distanceY; }},
        {"Direction", mode(SPLIT_MODE_RADIAL), [](P p) { return p->direction; }},
        {"Diameter", mode(SPLIT_MODE_RADIAL), [](P p) { return p->diameter; }},
        {"Split Angle", mode(SPLIT_MODE_RADIAL), [](P p) { return p->angle; }},
        {"Invert motion direction", mode(SPLIT_MODE_RADIAL), [](P p) { return p->invert; }},
        {"Process order", mode(SPLIT_MODE_X), [](P p) { return p->order; }},
        {"vertical order", mode(SPLIT_MODE_Y), [](P p) { return p->vertical; }},
        {"Motion Speed", mode(SPLIT_MODE_X), [](P p) { return p->speed; }},
        {"Overlap Splits", mode(SPLIT_MODE_X), [](P p) { return p->overlap; }},
        {"Try split between pieces", mode(SPLIT_MODE_X), [](P p) { return p->gaps; }},
        {"axis of X", mode(SPLIT_MODE_X), otherAxis(ROLE_X)},
        {"axis of Y", mode(SPLIT_MODE_Y), otherAxis(ROLE_Y)},
        {"axis of the rotation", mode(SPLIT_MODE_RADIAL), otherAxis(ROLE_RADIAL)},
    };
#if !QV_EDITION_TOOL
    rows.push_back({"Keystone Correction", mode(SPLIT_MODE_RADIAL), [](P p) { return p->keystone; }});
    rows.push_back({"keystone side", mode(SPLIT_MODE_RADIAL), [](P p) { return p->keystoneSide; }});
#endif
    expectEditsMarkTheProject(rows);

    // Leaving a field as it was is no edit; a typed value the group stores
    // rounded is shown as stored.
    testProject()->projectSaved = true;
    leaveField(page->distanceX);
    EXPECT_TRUE(testProject()->projectSaved);
    page->distanceX->SetFocus();
    typeAndLeave(page->distanceX, "12.34567");
    EXPECT_EQ(group->params.distanceX, 12346u);
    EXPECT_EQ(page->distanceX->wxTextCtrl::GetValue(), "12.346");
    EXPECT_FALSE(testProject()->projectSaved);
}

// The user's road of the report: a project with a split group saved, the
// group selected, 15 typed into the first Split Distance, Tab, then Quit:
// the window asks before the changes go.
TEST_F(SplitPage, QuitAsksAfterAnEditOnThePage)
{
    group->params.mode = SPLIT_MODE_X;
    page->SetEntity(group);
    testProject()->projectSaved = true;
    page->distanceX->SetFocus();
    runToolkitEvents();
    page->distanceX->ChangeValue("15");
    // The Tab key moves the focus on, which the field hears as its focus
    // loss.
    page->distanceY->SetFocus();
    runToolkitEvents();
    if (page->distanceX->HasFocus() || group->params.distanceX != 15000)
        leaveField(page->distanceX); // without a window manager the focus may not move
    ASSERT_EQ(group->params.distanceX, 15000u);
    messageRecord question;
    wxTEST_DIALOG(runMenu(wxID_EXIT), recordedMessageBox(wxID_CANCEL, &question));
    flushPendingDeletes();
    EXPECT_EQ(question.shown, 1);
    EXPECT_EQ(question.message, "Current changes have not been saved!\nSave project before exiting?");
    ASSERT_NE(testWindow(), nullptr) << "the window stays for the project";
    EXPECT_EQ(recordedExit().calls, 0);
}

} // namespace
