// Selecting with the mouse, written once for both editions and run by both
// editions' programs: the selecting click with the tree, the tools and the
// Edit menu following it (the tool edition's menu has no Extrude), and the
// canvas context menu of every view reaching the main canvas, one table
// over the views (the tool edition shows only the top view and skips the
// others, saying why).
#pragma once

#include "tableTestSupport.h"
#include "test_selection_support.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

TEST_F(selectionTest, APlainClickSelectsTheElementAndItsTreeItem)
{
    entityPrimary *a = addLine("a", 0, 0, 20, 0);
    entityPrimary *b = addLine("b", 0, 30, 20, 30);

    click(canvas, 10, 0.2, 0);
    EXPECT_EQ(selected(), std::vector<entityBase *>({a}));
    EXPECT_TRUE(treeSelected(a));
    EXPECT_FALSE(treeSelected(b));
    EXPECT_TRUE(menuEnabled(ID_MENU_SPLIT));
    EXPECT_TRUE(menuEnabled(ID_MENU_DUPLICATE));
    EXPECT_FALSE(menuEnabled(ID_MENU_UNGROUP));
    EXPECT_TRUE(windowToolBar()->GetToolEnabled(ID_TOOL_ZOOM_SELECTION));
    EXPECT_TRUE(windowToolBar()->GetToolEnabled(ID_TOOL_POINT_DRAG));
#if QV_EDITION_TOOL
    EXPECT_EQ(testWindow()->GetMenuBar()->FindItem(ID_MENU_EXTRUDE), nullptr);
#endif

    // A plain click on the other element replaces the selection.
    click(canvas, 5, 30, 0);
    EXPECT_EQ(selected(), std::vector<entityBase *>({b}));
    EXPECT_FALSE(treeSelected(a));
    EXPECT_TRUE(treeSelected(b));

    // On empty canvas: nothing is selected anywhere.
    click(canvas, 10, 15, 0);
    EXPECT_TRUE(selected().empty());
    EXPECT_FALSE(treeSelected(b));
    for (int id : {
             ID_MENU_GROUP, ID_MENU_UNGROUP, ID_MENU_DUPLICATE, ID_MENU_MERGE, ID_MENU_SPLIT, ID_MENU_OPTIMISE,
                 ID_MENU_REDUCE, ID_MENU_GROUP_TO_SPLIT, ID_MENU_GROUP_TO_MOVE
#if !QV_EDITION_TOOL
                 ,
                 ID_MENU_EXTRUDE
#endif
         })
        EXPECT_FALSE(menuEnabled(id)) << id;
    EXPECT_FALSE(windowToolBar()->GetToolEnabled(ID_TOOL_ZOOM_SELECTION));
    EXPECT_FALSE(windowToolBar()->GetToolEnabled(ID_TOOL_POINT_DRAG));
}

struct contextMenuRow {
    const char *name;
    int view;
    // The entry chosen. 1001 (deleting points) is also the main window's
    // "Pen settings": opening that dialog here would be an unexpected modal
    // dialog and fail the test.
    int answer;
};

inline void PrintTo(const contextMenuRow &row, std::ostream *out)
{
    *out << row.name;
}

const contextMenuRow contextMenuRows[] = {
    {"top", VIEW_TOP, CANVAS_CMD_DELETE_POINTS},
    {"right", VIEW_RIGHT, CANVAS_CMD_DELETE_POINTS},
    {"front", VIEW_FRONT, CANVAS_CMD_DELETE_ELEMENTS},
};

class contextMenuOfEachView : public viewTableTest<selectionTest, contextMenuRow> {};

INSTANTIATE_TEST_SUITE_P(Views, contextMenuOfEachView, ::testing::ValuesIn(contextMenuRows), rowName());

TEST_P(contextMenuOfEachView, ReachesTheMainCanvasNotTheWindow)
{
    const contextMenuRow &row = GetParam();
    recordingMainCanvas *main = recordMainCanvas();
    DrawCanvasBase *view = canvas;
#if !QV_EDITION_TOOL
    if (row.view != VIEW_TOP) {
        canvasSwitcher()->SetViewMode(row.view);
        view = canvasSwitcher()->GetCurrentCanvas();
    }
#endif
    ASSERT_NE(view, nullptr);
    popups().answer = row.answer;
    rightClick(view);
    EXPECT_EQ(main->commands, std::vector<int>({row.answer}));
#if QV_EDITION_TOOL
    EXPECT_EQ(popups().ids.size(), 9u);
#endif

    // A dismissed menu does nothing.
    popups().answer = wxID_NONE;
    rightClick(view);
    EXPECT_EQ(main->commands.size(), 1u);
}

} // namespace
