// Selecting elements with the mouse on the real main window under Xvfb: the
// selecting click and its Ctrl/Shift forms, the tree, the tools and the Edit
// menu following the canvas, the side views, and the canvas context menu.

#include "selectionEditionTests.h"

#include <wx/grid.h>
#include <wx/panel.h>

#include <algorithm>
#include <memory>

namespace {

TEST_F(selectionTest, APressOnAViewIconKeepsTheSelection)
{
    entityPrimary *a = addLine("a", 0, 0, 20, 0);
    click(canvas, 10, 0, 0);
    // The pointer rests on the right-view icon of the strip (window 10, 70),
    // then presses.
    mouseAtPixel(canvas, wxEVT_MOTION, 10, canvas->ParentHeight() - 70);
    ASSERT_EQ(canvas->HoveredViewIcon(), VIEW_RIGHT);
    mouseAtPixel(canvas, wxEVT_LEFT_DOWN, 10, canvas->ParentHeight() - 70, true);
    EXPECT_EQ(selected(), std::vector<entityBase *>({a}));
}

TEST_F(selectionTest, TheToleranceGrowsToTenPixels)
{
    entityPrimary *a = addLine("a", 0, 0, 20, 0);
    click(canvas, 10, 9.0 / 4, 0); // 9 pixels off at 4 pixels per mm
    EXPECT_EQ(selected(), std::vector<entityBase *>({a}));
    click(canvas, 10, 12.0 / 4, 0);
    EXPECT_TRUE(selected().empty());
}

TEST_F(selectionTest, CtrlAndShiftClicksAddAndTakeOutOfTheCanvasSelectionOnly)
{
    entityPrimary *a = addLine("a", 0, 0, 20, 0);
    entityPrimary *b = addLine("b", 0, 30, 20, 30);
    entityPrimary *c = addLine("c", 0, 60, 20, 60);

    for (bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "Shift" : "Ctrl");
        click(canvas, 10, 0, 0);
        click(canvas, 10, 30, 0, !shift, shift);
        EXPECT_EQ(selected(), std::vector<entityBase *>({a, b}));
        EXPECT_TRUE(treeSelected(a));
        EXPECT_TRUE(treeSelected(b));
        EXPECT_FALSE(menuEnabled(ID_MENU_SPLIT)); // two elements
        const bool zoomTool = windowToolBar()->GetToolEnabled(ID_TOOL_ZOOM_SELECTION);

        // Taking one out changes the canvas selection alone: its tree item
        // stays selected, and the menus and tools stay as they were.
        click(canvas, 10, 0, 0, !shift, shift);
        EXPECT_EQ(selected(), std::vector<entityBase *>({b}));
        EXPECT_TRUE(treeSelected(a));
        EXPECT_TRUE(treeSelected(b));
        EXPECT_FALSE(menuEnabled(ID_MENU_SPLIT));
        EXPECT_EQ(windowToolBar()->GetToolEnabled(ID_TOOL_ZOOM_SELECTION), zoomTool);

        // Adding another one rebuilds the canvas selection from the tree's,
        // in tree order: the one taken out comes back with it.
        click(canvas, 10, 60, 0, !shift, shift);
        EXPECT_EQ(selected(), std::vector<entityBase *>({a, b, c}));
        EXPECT_TRUE(treeSelected(c));

        // Taking out every one leaves an empty canvas selection; a click on
        // empty canvas, Ctrl or Shift held, clears the tree as well.
        click(canvas, 10, 0, 0, !shift, shift);
        click(canvas, 10, 30, 0, !shift, shift);
        click(canvas, 10, 60, 0, !shift, shift);
        EXPECT_TRUE(selected().empty());
        click(canvas, 10, 90, 0, !shift, shift);
        EXPECT_TRUE(selected().empty());
        EXPECT_FALSE(treeSelected(a));
        EXPECT_FALSE(treeSelected(b));
        EXPECT_FALSE(treeSelected(c));
        EXPECT_FALSE(windowToolBar()->GetToolEnabled(ID_TOOL_ZOOM_SELECTION));
    }
}

TEST_F(selectionTest, TakingOneOutKeepsThePageAndTheGridFollowsTheOneLeft)
{
    entityPrimary *a = addLine("a", 0, 0, 20, 0);
    entityPrimary *b = addLine("b", 0, 30, 20, 30);
    b->points[1].y = 31;
    addLine("c", 0, 60, 20, 60);
    b->updateGeometry(true);
    // Pages of the notebook's, destroyed with it; the elements only show them.
    a->page = new wxPanel(parameterNotebook());
    a->page->Hide();
    click(canvas, 10, 0, 0);
    EXPECT_EQ(parameterNotebook()->GetPage(0), a->page);
    wxGrid *grid = coordinatesGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCellValue(1, 1), "0.000000"); // a's second point
    click(canvas, 10, 30, 0, true);
    EXPECT_EQ(parameterNotebook()->GetPage(0), emptyParameterPage());
    // a out: the "None" page stays, but the grid shows b's points, the ones
    // its point commands would change.
    click(canvas, 10, 0, 0, true);
    EXPECT_EQ(selected(), std::vector<entityBase *>({b}));
    EXPECT_EQ(parameterNotebook()->GetPage(0), emptyParameterPage());
    EXPECT_EQ(grid->GetCellValue(1, 1), "31.000000");
    // The page of a stays in front when a alone is taken out.
    click(canvas, 10, 0, 0);
    EXPECT_EQ(parameterNotebook()->GetPage(0), a->page);
    click(canvas, 10, 0, 0, true);
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(parameterNotebook()->GetPage(0), a->page);
    EXPECT_EQ(parameterNotebook()->GetPageCount(), 4u);
    click(canvas, 10, 90, 0);
    EXPECT_EQ(parameterNotebook()->GetPage(0), emptyParameterPage());
    a->page = nullptr;
}

TEST_F(selectionTest, SelectingManyAtOnceEndsAsSelectingThemOneByOne)
{
    // What the tree's selection of many items does on the canvas: the
    // selection, its box, the parameter page in front, the tools and the
    // export item end as after SelectElement for each element in turn, the
    // elements that are selected already, or lie below a selected one,
    // left out.
    entityPrimary *a = addLine("a", 0, 0, 20, 0);
    entityPrimary *b = addLine("b", 0, 30, 20, 30);
    entityPrimary *c = addLine("c", 0, 60, 20, 60);
    static entityDescriptor groupKind(0);
    *groupKind.name = "Group";
    auto *group = new entityGroup(testProject(), testProject()->rootGroup);
    group->name = "g";
    entityPrimary *member = addLine("m", 0, 90, 20, 90);
    member->removeTreeItem();
    testProject()->rootGroup->detachChild(member, false);
    group->addChild(member, nullptr, false, false);
    member->parent = group;
    testProject()->rootGroup->addChild(group, &groupKind, true, false);
    // Pages of the notebook's, destroyed with it; the elements only show them.
    a->page = new wxPanel(parameterNotebook());
    a->page->Hide();

    struct state {
        std::vector<entityBase *> selection;
        wxWindow *page;
        double box[4];
        uint32_t points;
        bool zoomTool, dragTool, exportItem;
        bool operator==(const state &o) const
        {
            return selection == o.selection && page == o.page && std::equal(box, box + 4, o.box) &&
                   points == o.points && zoomTool == o.zoomTool && dragTool == o.dragTool && exportItem == o.exportItem;
        }
    };
    auto now = [&] {
        const entityGroup &s = windowSelection();
        return state{selected(),
                     parameterNotebook()->GetPage(0),
                     {s.topLeft.x, s.topLeft.y, s.bottomRight.x, s.bottomRight.y},
                     s.pointCount,
                     windowToolBar()->GetToolEnabled(ID_TOOL_ZOOM_SELECTION),
                     windowToolBar()->GetToolEnabled(ID_TOOL_POINT_DRAG),
                     menuEnabled(ID_MENU_EXPORT_CLI)};
    };
    const struct {
        const char *name;
        std::vector<entityBase *> before, added;
    } cases[] = {
        {"into nothing, with a repeat", {}, {b, c, b}},
        {"the one with a page alone", {}, {a}},
        {"the one with a page first", {}, {a, b}},
        {"a member after its group", {}, {group, member, c}},
        {"a member of a selected group", {group}, {member}},
        {"after a selection", {c}, {a, c, b}},
        {"nothing new", {a, b}, {b, a}},
        {"nulls", {}, {nullptr, c, nullptr}},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.name);
        auto start = [&] {
            canvas->SelectElement(nullptr, false);
            for (entityBase *element : t.before)
                canvas->SelectElement(element, false);
        };
        start();
        for (entityBase *element : t.added)
            if (element)
                canvas->SelectElement(element, false);
        const state oneByOne = now();
        start();
        canvas->SelectElements(t.added);
        EXPECT_TRUE(now() == oneByOne);
        EXPECT_EQ(selected(), oneByOne.selection);
        EXPECT_EQ(parameterNotebook()->GetPage(0), oneByOne.page);
    }
    canvas->SelectElement(nullptr, false);
    a->page = nullptr;
}

TEST_F(selectionTest, CtrlClickOnEmptyCanvasClears)
{
    addLine("a", 0, 0, 20, 0);
    click(canvas, 10, 0, 0);
    click(canvas, 10, 15, 0, true);
    EXPECT_TRUE(selected().empty());
    EXPECT_TRUE(windowTree()->SelectedItemsInOrder().empty());
}

TEST_F(selectionTest, AClickOnAMemberSelectsItsTopLevelGroup)
{
    static entityDescriptor groupKind(0);
    *groupKind.name = "Group";
    auto *group = new entityGroup(testProject(), testProject()->rootGroup);
    auto *member = new entityPrimary(testProject(), group);
    member->pen = testProject()->pens[0];
    member->points = vado_geom_realloc(nullptr, 2);
    member->points[0] = geometryPoint{};
    member->points[1] = geometryPoint{};
    member->points[1].x = 10;
    member->pointCount = 2;
    member->updateGeometry(true);
    group->addChild(member, nullptr, false, false);
    member->parent = group;
    testProject()->rootGroup->addChild(group, group->descriptor, true, false);

    click(canvas, 5, 0, 0);
    EXPECT_EQ(selected(), std::vector<entityBase *>({group}));
    EXPECT_TRUE(treeSelected(group));
    EXPECT_TRUE(menuEnabled(ID_MENU_UNGROUP));
}

TEST_F(selectionTest, PointDragModeEndsWithAnySelectionChange)
{
    entityPrimary *a = addLine("a", 0, 0, 20, 0);
    click(canvas, 10, 0, 0);
    windowCreation().pointDragMode = true;
    windowToolBar()->ToggleTool(ID_TOOL_POINT_DRAG, true);
    canvas->SelectElement(a, false); // already selected: still ends it
    EXPECT_FALSE(windowCreation().pointDragMode);
    EXPECT_FALSE(windowToolBar()->GetToolState(ID_TOOL_POINT_DRAG));
}

// Side views find single points and dots by their own axes.
TEST_F(selectionTest, SideViewsHitDotsByTheirOwnAxes)
{
    ASSERT_TRUE(is3DAvailable(testProject()));
    entityPrimary *dot = addDot("dot", 3, 4, 5);
    struct sideCase {
        int mode;
        double x, y, z;
    };
    for (const sideCase &c : {sideCase{VIEW_RIGHT, 0, 4, 5}, sideCase{VIEW_FRONT, 3, 0, 5}}) {
        canvasSwitcher()->SetViewMode(c.mode);
        DrawCanvasBase *view = canvasSwitcher()->GetCurrentCanvas();
        ASSERT_EQ(view->ViewKind(), c.mode);
        placeView(view);
        click(view, c.x, c.y, c.z);
        EXPECT_EQ(selected(), std::vector<entityBase *>({dot})) << c.mode;
        EXPECT_TRUE(treeSelected(dot));
        click(view, c.x, c.y, c.z + 20);
        EXPECT_TRUE(selected().empty()) << c.mode;
    }
    canvasSwitcher()->SetViewMode(VIEW_TOP);
}

// The canvas context menu.

TEST_F(selectionTest, ContextMenuEntriesFollowTheSelection)
{
    rightClick(canvas);
    ASSERT_EQ(popups().shown, 1);
    EXPECT_EQ(popups().ids,
              std::vector<int>({CANVAS_CMD_GROUP, CANVAS_CMD_UNGROUP, CANVAS_CMD_DUPLICATE, CANVAS_CMD_DELETE_ELEMENTS,
                                CANVAS_CMD_DELETE_POINTS, CANVAS_CMD_DELETE_LINES, CANVAS_CMD_INSERT_POINT_BEFORE,
                                CANVAS_CMD_INSERT_POINT_AFTER, CANVAS_CMD_EDIT_COORDINATES}));
    EXPECT_EQ(popups().enabled, std::vector<bool>(9, false));
    EXPECT_EQ(popups().labels[0], "Group Elements");
    EXPECT_EQ(popups().labels[8], "Edit Coordinates");

    entityPrimary *a = addLine("a", 0, 0, 20, 0);
    entityPrimary *b = addLine("b", 0, 30, 20, 30);
    canvas->SelectElement(a, true);
    rightClick(canvas);
    // Group off (one element), UnGroup off (not a group), Duplicate and
    // Delete on.
    EXPECT_EQ(std::vector<bool>(popups().enabled.begin(), popups().enabled.begin() + 4),
              std::vector<bool>({false, false, true, true}));

    canvas->SelectElement(b, true);
    rightClick(canvas);
    EXPECT_EQ(std::vector<bool>(popups().enabled.begin(), popups().enabled.begin() + 4),
              std::vector<bool>({true, false, false, true}));

    // Point drag mode: Duplicate off, Edit Coordinates on.
    canvas->ClearSelection();
    canvas->SelectElement(a, false);
    windowCreation().pointDragMode = true;
    rightClick(canvas);
    EXPECT_FALSE(popups().enabled[2]);
    EXPECT_TRUE(popups().enabled[8]);
    windowCreation().pointDragMode = false;
}

TEST_F(selectionTest, FromTheGridOnlyThePointEntries)
{
    std::unique_ptr<wxMenu> menu(canvas->BuildContextMenu(true));
    std::vector<int> ids;
    for (wxMenuItem *item : menu->GetMenuItems())
        ids.push_back(item->GetId());
    EXPECT_EQ(ids, std::vector<int>({CANVAS_CMD_DELETE_POINTS, CANVAS_CMD_DELETE_LINES, CANVAS_CMD_INSERT_POINT_BEFORE,
                                     CANVAS_CMD_INSERT_POINT_AFTER, CANVAS_CMD_EDIT_COORDINATES}));
}

TEST_F(selectionTest, PointEntriesFollowTheGridRows)
{
    entityPrimary *a = addLine("a", 0, 0, 20, 0);
    canvas->SelectElement(a, true);
    ASSERT_NE(coordinatesGrid(), nullptr);
    ASSERT_EQ(coordinatesGrid()->GetNumberRows(), 2);
    struct rowCase {
        std::vector<int> rows;
        // delete points, delete lines, insert before, insert after
        std::vector<bool> enabled;
    };
    const std::vector<rowCase> table = {
        {{}, {false, false, false, false}},
        {{0}, {true, false, false, true}},
        {{1}, {true, false, true, false}},
        {{0, 1}, {true, true, true, true}},
    };
    for (const rowCase &c : table) {
        coordinatesGrid()->ClearSelection();
        for (int row : c.rows)
            coordinatesGrid()->SelectRow(row, true);
        EXPECT_EQ(canvas->CountSelectedGridRows(), static_cast<int>(c.rows.size()));
        std::unique_ptr<wxMenu> menu(canvas->BuildContextMenu(true));
        std::vector<bool> enabled;
        for (int id : {CANVAS_CMD_DELETE_POINTS, CANVAS_CMD_DELETE_LINES, CANVAS_CMD_INSERT_POINT_BEFORE,
                       CANVAS_CMD_INSERT_POINT_AFTER})
            enabled.push_back(menu->IsEnabled(id));
        EXPECT_EQ(enabled, c.enabled) << c.rows.size();
    }
    // In point drag mode no point entry is enabled.
    windowCreation().pointDragMode = true;
    std::unique_ptr<wxMenu> menu(canvas->BuildContextMenu(true));
    EXPECT_FALSE(menu->IsEnabled(CANVAS_CMD_DELETE_POINTS));
    EXPECT_FALSE(menu->IsEnabled(CANVAS_CMD_INSERT_POINT_AFTER));
    windowCreation().pointDragMode = false;
}

TEST_F(selectionTest, NoMenuWhileAPluginCreatesItsElement)
{
    windowCreation().interactivePlugin = reinterpret_cast<vadoExternalIOLib *>(&popups()); // only compared with null
    rightClick(canvas);
    windowCreation().interactivePlugin = nullptr;
    EXPECT_EQ(popups().shown, 0);
}

} // namespace
