// Slicing thousands of layers through the slice group's page in the main
// window: the element tree holds every layer under the group, in order, each
// item standing for its own layer with its own name; the group stays the
// selected element with its page shown; a layer chosen in the tree is the
// one the canvas selects; slicing coarser again leaves only the new layers
// in the tree. While the tree still names the layers, what the user does in
// it holds, and the naming changes nothing of the project.

#include "groupPageSupport.h"

#include "app/EntityPanel.h"
#include "app/MainWin.h"
#include "canvas/entitySliceGroupNotebookPage.h"
#include "model/entitySliceGroup.h"

#include <wx/notebook.h>

#include <vector>

namespace {

class SliceTree : public groupPageTest<sliceKind> {
protected:
    EntityPanel *tree() const { return testWindow()->ElementTree(); }

    // The items below the group's, in tree order.
    std::vector<wxTreeItemId> layerItems() const
    {
        std::vector<wxTreeItemId> items;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = tree()->GetFirstChild(group->treeItem, cookie); item.IsOk();
             item = tree()->GetNextChild(group->treeItem, cookie))
            items.push_back(item);
        return items;
    }

    // Every layer has one item under the group's, in the group's order,
    // standing for that layer and named "Slice" with its number.
    void expectTreeHoldsEveryLayerInOrder(size_t count) const
    {
        const std::vector<entityBase *> layers = group->layers();
        ASSERT_EQ(layers.size(), count);
        const std::vector<wxTreeItemId> items = layerItems();
        ASSERT_EQ(items.size(), count);
        size_t wrong = 0;
        for (size_t i = 0; i < count; ++i) {
            const bool right = tree()->ElementOfItem(items[i]) == layers[i] && layers[i]->treeItem == items[i] &&
                               tree()->GetItemText(items[i]) == wxString::Format("Slice %zu", i + 1) &&
                               !tree()->ItemHasChildren(items[i]);
            if (!right && ++wrong <= 3)
                ADD_FAILURE() << "layer " << i + 1 << " has not its own item in its place";
        }
        EXPECT_EQ(wrong, 0u);
    }

    // The group is the canvas's one selected element and its page the one
    // the notebook shows, showing the group.
    void expectGroupSelectedWithItsPage() const
    {
        ASSERT_EQ(windowSelection().getChildCount(), 1);
        EXPECT_EQ(windowSelection().getChild(true), group);
        EXPECT_EQ(group->page, page);
        EXPECT_EQ(page->entity, group);
        EXPECT_EQ(testWindow()->ParameterNotebook()->GetCurrentPage(), page);
    }

    // The program idle until the tree has named every item.
    void idleUntilNamed() const
    {
        for (int n = 0; n < 1000000 && tree()->ItemTextsPending() > 0; ++n)
            wxTheApp->ProcessIdle();
        ASSERT_EQ(tree()->ItemTextsPending(), 0u);
        wxTheApp->Yield(true);
    }

    // The tree scrolls far enough to the right for every layer's text.
    void expectScrolledForEveryText() const
    {
        for (entityBase *layer : group->layers()) {
            wxRect text;
            ASSERT_TRUE(tree()->GetBoundingRect(layer->treeItem, text, true));
            ASSERT_GE(text.width, tree()->GetTextExtent(layer->name).x) << layer->name;
            ASSERT_GE(tree()->GetVirtualSize().x, tree()->CalcUnscrolledPosition(text.GetTopRight()).x) << layer->name;
        }
    }
};

TEST_F(SliceTree, ThousandsOfLayersFillTheTreeInOrderThroughThePage)
{
    // The box is 10 mm high: 5000 layers.
    typeAndLeave(page->distance, "0.002");
    ASSERT_EQ(group->params.sliceDistance, 2);
    expectTreeHoldsEveryLayerInOrder(5000);
    EXPECT_TRUE(tree()->IsExpanded(group->treeItem)) << "the group shows its layers";
    expectGroupSelectedWithItsPage();
    EXPECT_EQ(page->slider->GetMax(), 5000);
    EXPECT_EQ(group->currentSlice, 1u);
    // Only the current slice is shown.
    size_t shown = 0;
    for (entityBase *layer : group->layers())
        shown += !(layer->flags & ENTITY_FLAG_NO_BOUNDS);
    EXPECT_EQ(shown, 1u);
    EXPECT_FALSE(group->layerAt(1)->flags & ENTITY_FLAG_NO_BOUNDS);

    // The items are laid out: the last layer's row lies below the first's
    // once the tree scrolled to it.
    tree()->EnsureVisible(group->layerAt(5000)->treeItem);
    wxTheApp->Yield(true);
    wxRect firstRow, lastRow;
    ASSERT_TRUE(tree()->GetBoundingRect(group->layerAt(5000)->treeItem, lastRow));
    ASSERT_TRUE(tree()->GetBoundingRect(group->layerAt(1)->treeItem, firstRow));
    EXPECT_GT(lastRow.y, firstRow.y);

    // A layer chosen in the tree is the one the canvas selects.
    entityBase *chosen = group->layerAt(4321);
    tree()->UnselectAll();
    tree()->SelectEntityItem(chosen->treeItem);
    ASSERT_EQ(windowSelection().getChildCount(), 1);
    EXPECT_EQ(windowSelection().getChild(true), chosen);
}

TEST_F(SliceTree, SlicingCoarserAgainLeavesOnlyTheNewLayersInTheTree)
{
    typeAndLeave(page->distance, "0.004");
    ASSERT_EQ(group->params.sliceDistance, 4);
    expectTreeHoldsEveryLayerInOrder(2500);
    typeAndLeave(page->distance, "2");
    ASSERT_EQ(group->params.sliceDistance, 2000);
    expectTreeHoldsEveryLayerInOrder(5);
    expectGroupSelectedWithItsPage();
    EXPECT_EQ(page->slider->GetMax(), 5);
    // The tree's selection, cleared for the new items, still follows the
    // user: the group chosen in the tree is what the canvas selects.
    tree()->SelectEntityItem(group->treeItem);
    ASSERT_EQ(windowSelection().getChildCount(), 1);
    EXPECT_EQ(windowSelection().getChild(true), group);
}

TEST_F(SliceTree, WhatIsDoneWhileTheLayersAreStillNamedHolds)
{
    enum action { CHOOSE_LAYER, SLICE_COARSER, COLLAPSE_GROUP, DELETE_GROUP };
    const struct {
        action what;
        const char *name;
        bool changesProject;
    } cases[] = {
        {CHOOSE_LAYER, "a layer chosen", false},
        {SLICE_COARSER, "sliced coarser", true}, // the page's edit: not told here
        {COLLAPSE_GROUP, "the group collapsed", false},
        {DELETE_GROUP, "the group deleted", true}, // last: the group goes
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The group chosen again, its page in front.
        select(group);
        page = dynamic_cast<entitySliceGroupNotebookPage *>(group->page);
        ASSERT_NE(page, nullptr);
        typeAndLeave(page->distance, "2");
        idleUntilNamed();
        // The box is 10 mm high: 5000 layers, the program not idle since.
        typeAndLeave(page->distance, "0.002");
        ASSERT_EQ(group->layers().size(), 5000u);
        ASSERT_GT(tree()->ItemTextsPending(), 0u) << "the tree names the layers while the program is idle";
        testProject()->projectSaved = true;
        entityBase *chosen = group->layerAt(4321);
        switch (c.what) {
        case CHOOSE_LAYER:
            tree()->UnselectAll();
            tree()->SelectEntityItem(chosen->treeItem);
            EXPECT_EQ(tree()->GetItemText(chosen->treeItem), "Slice 4321");
            break;
        case SLICE_COARSER:
            typeAndLeave(page->distance, "2");
            break;
        case COLLAPSE_GROUP:
            tree()->Collapse(group->treeItem);
            break;
        case DELETE_GROUP:
            tree()->UnselectAll();
            tree()->SelectEntityItem(group->treeItem);
            tree()->RunMenuCommand(TREE_CMD_DELETE);
            EXPECT_EQ(tree()->ItemTextsPending(), 0u) << "no text waits for an item that went";
            break;
        }
        idleUntilNamed();
        if (c.what != SLICE_COARSER) {
            EXPECT_EQ(testProject()->projectSaved, !c.changesProject);
        }
        switch (c.what) {
        case CHOOSE_LAYER:
            expectTreeHoldsEveryLayerInOrder(5000);
            EXPECT_EQ(tree()->SelectedItemsInOrder(), std::vector<wxTreeItemId>({chosen->treeItem}));
            ASSERT_EQ(windowSelection().getChildCount(), 1);
            EXPECT_EQ(windowSelection().getChild(true), chosen);
            expectScrolledForEveryText();
            break;
        case SLICE_COARSER:
            expectTreeHoldsEveryLayerInOrder(5);
            expectGroupSelectedWithItsPage();
            break;
        case COLLAPSE_GROUP:
            EXPECT_FALSE(tree()->IsExpanded(group->treeItem));
            tree()->Expand(group->treeItem);
            wxTheApp->Yield(true);
            expectTreeHoldsEveryLayerInOrder(5000);
            expectScrolledForEveryText();
            break;
        case DELETE_GROUP:
            EXPECT_EQ(tree()->GetChildrenCount(tree()->rootItem), 0u);
            EXPECT_EQ(windowSelection().getChildCount(), 0);
            group = nullptr;
            page = nullptr;
            break;
        }
    }
}

} // namespace
