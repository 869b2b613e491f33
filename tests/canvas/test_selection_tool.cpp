// Selection in the tool edition's main window under Xvfb: the selecting
// click with the tree and the Edit menu (which has no Extrude), scanner
// bitmaps (which the edition does not have) never found, and the context
// menu reaching the main canvas.

#include "test_selection_support.h"

namespace {

TEST_F(selectionTest, ToolEditionClickSelectsWithTreeAndMenus)
{
    entityPrimary *a = addLine("a", 0, 0, 20, 0);
    click(canvas, 10, 0, 0);
    EXPECT_EQ(selected(), std::vector<entityBase *>({a}));
    EXPECT_TRUE(treeSelected(a));
    EXPECT_TRUE(menuEnabled(ID_MENU_SPLIT));
    EXPECT_EQ(mainWindow->GetMenuBar()->FindItem(ID_MENU_EXTRUDE), nullptr);

    click(canvas, 10, 20, 0);
    EXPECT_TRUE(selected().empty());
    EXPECT_FALSE(menuEnabled(ID_MENU_SPLIT));
    EXPECT_FALSE(menuEnabled(ID_MENU_GROUP));
}

TEST_F(selectionTest, ToolEditionFindsNoBitmapBoxes)
{
    entityPrimary *a = addLine("a", 0, 0, 20, 20);
    a->type = ENTITY_TYPE_SCANNER_BITMAP;
    EXPECT_EQ(canvas->FindElementAt(15, 5, 0, 1, true), nullptr);
    a->type = ENTITY_TYPE_PRIMARY;
    EXPECT_EQ(canvas->FindElementAt(10, 10, 0, 1, true), a);
}

TEST_F(selectionTest, ToolEditionContextMenuReachesTheMainCanvas)
{
    recordingMainCanvas *main = recordMainCanvas();
    popups().answer = CANVAS_CMD_DELETE_POINTS;  // also the window's "Pen settings"
    rightClick(canvas);
    EXPECT_EQ(main->commands, std::vector<int>({CANVAS_CMD_DELETE_POINTS}));
    EXPECT_EQ(popups().ids.size(), 9u);
}

} // namespace
