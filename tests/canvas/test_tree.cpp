// The element tree of the real main window under Xvfb: the items mirror the
// model, tree and canvas selections follow each other, the Edit menu follows
// the tree, and the popup menu reorders elements and hands its commands to
// the main canvas.

#include "test_selection_support.h"

#include "model/entityReferenceGroup.h"

#include <chrono>
#include <memory>

namespace {

class treeTest : public selectionTest {
protected:
    entityGroup *addGroup(const char *name, std::initializer_list<entityPrimary *> members)
    {
        static entityDescriptor groupKind(0);
        *groupKind.name = "Group";
        auto *group = new entityGroup(testProject(), testProject()->rootGroup);
        group->name = name;
        for (entityPrimary *member : members) {
            member->removeTreeItem();
            testProject()->rootGroup->detachChild(member, false);
            group->addChild(member, nullptr, false, false);
            member->parent = group;
        }
        testProject()->rootGroup->addChild(group, group->descriptor, true, false);
        return group;
    }
};

TEST_F(treeTest, ItemsCarryTheirElementsAndShowInputFirst)
{
    static entityDescriptor inputKind(0), extraKind(0);
    *inputKind.name = "Input";
    *extraKind.name = "Extra";
    entityPrimary *a = addLine("a", 0, 0, 20, 0);
    a->attachments = new entityGroup(testProject(), nullptr);
    for (const char *name : {"extra 1", "extra 2"}) {
        auto *extra = new entityAdditional(testProject(), a);
        extra->name = name;
        a->attachments->addChild(extra, &extraKind, true, false);
    }
    auto *input = new entityInput(testProject(), a);
    input->name = "input";
    a->setInput(input, &inputKind, true, false);
    // A piece that an active group generated has no item.
    auto *hidden = new entityAdditional(testProject(), a);
    hidden->name = "hidden";
    hidden->flags |= ENTITY_FLAG_HIDDEN_IN_TREE;
    hidden->descriptor = &extraKind;
    a->attachments->addChild(hidden, nullptr, false, false);

    // Rebuilt from the model, as after a reorder.
    windowTree()->Clear();
    windowTree()->AddEntity(-1, a);
    EXPECT_EQ(treeNames(a->treeItem), std::vector<std::string>({"input", "extra 1", "extra 2"}));
    EXPECT_EQ(windowTree()->ElementOfItem(a->treeItem), a);
    EXPECT_EQ(windowTree()->ElementOfItem(input->treeItem), input);
    EXPECT_FALSE(hidden->treeItem.IsOk());
}

TEST_F(treeTest, SelectingInTheTreeSelectsOnTheCanvasInTreeOrder)
{
    entityPrimary *a = addLine("a", 0, 0, 20, 0);
    entityPrimary *b = addLine("b", 0, 30, 20, 30);
    entityPrimary *c = addLine("c", 0, 60, 20, 60);
    windowTree()->SelectEntityItem(c->treeItem);
    windowTree()->SelectEntityItem(a->treeItem);
    EXPECT_EQ(selected(), std::vector<entityBase *>({a, c}));
    EXPECT_FALSE(menuEnabled(ID_MENU_SPLIT));
    EXPECT_TRUE(menuEnabled(ID_MENU_GROUP));
    EXPECT_FALSE(menuEnabled(ID_MENU_DUPLICATE));
    (void)b;
}

TEST_F(treeTest, EditMenuFollowsTheTreeSelection)
{
    entityPrimary *a = addLine("a", 0, 0, 20, 0);
    entityPrimary *b = addLine("b", 0, 30, 20, 30);
    struct expectation {
        int id;
        bool onePrimary, oneGroup, none;
    };
    const std::vector<expectation> table = {
        {ID_MENU_GROUP, true, true, false},         {ID_MENU_UNGROUP, false, true, false},
        {ID_MENU_GROUP_TO_SPLIT, true, true, true}, {ID_MENU_GROUP_TO_MOVE, true, true, true},
        {ID_MENU_DUPLICATE, true, true, false},     {ID_MENU_MERGE, true, true, false},
        {ID_MENU_SPLIT, true, false, false},        {ID_MENU_OPTIMISE, true, false, false},
        {ID_MENU_REDUCE, true, true, false},        {ID_MENU_EXTRUDE, true, true, false},
    };
    windowTree()->SelectEntityItem(a->treeItem);
    for (const expectation &e : table)
        EXPECT_EQ(menuEnabled(e.id), e.onePrimary) << "one primary " << e.id;

    entityGroup *group = addGroup("g", {b});
    windowTree()->UnselectAll();
    windowTree()->SelectEntityItem(group->treeItem);
    for (const expectation &e : table)
        EXPECT_EQ(menuEnabled(e.id), e.oneGroup) << "one group " << e.id;

    windowTree()->UnselectAll();
    wxTreeEvent none;
    windowTree()->OnSelChanged(none);
    for (const expectation &e : table)
        EXPECT_EQ(menuEnabled(e.id), e.none) << "nothing " << e.id;
}

TEST_F(treeTest, UnGroupIsOffForAReferenceGroup)
{
    // A reference group owns none of its members, so ungrouping it could do
    // nothing: neither the Edit menu nor the tree's menu offer it.
    entityPrimary *a = addLine("a", 0, 0, 20, 0);
    auto *references = new entityReferenceGroup(testProject(), testProject()->rootGroup);
    references->name = "refs";
    references->addChild(a, nullptr, false, false);
    testProject()->rootGroup->addChild(references, references->descriptor, true, false);
    windowTree()->SelectEntityItem(references->treeItem);
    EXPECT_FALSE(menuEnabled(ID_MENU_UNGROUP));
    EXPECT_TRUE(menuEnabled(ID_MENU_DUPLICATE));
    std::unique_ptr<wxMenu> menu(windowTree()->BuildContextMenu());
    ASSERT_NE(menu->FindItem(TREE_CMD_UNGROUP), nullptr);
    EXPECT_FALSE(menu->IsEnabled(TREE_CMD_UNGROUP));

    // A plain group still offers it.
    entityGroup *group = addGroup("g", {addLine("b", 0, 30, 20, 30)});
    windowTree()->UnselectAll();
    windowTree()->SelectEntityItem(group->treeItem);
    EXPECT_TRUE(menuEnabled(ID_MENU_UNGROUP));
    menu.reset(windowTree()->BuildContextMenu());
    EXPECT_TRUE(menu->IsEnabled(TREE_CMD_UNGROUP));
    // The references go before what they refer to.
    canvas->SelectElement(nullptr, false);
    testProject()->rootGroup->removeChild(references, true);
}

TEST_F(treeTest, RemovingAnItemDoesNotSwallowTheNextSelection)
{
    entityPrimary *a = addLine("a", 0, 0, 20, 0);
    entityPrimary *b = addLine("b", 0, 30, 20, 30);
    canvas->SelectElement(a, true);
    windowTree()->RemoveEntity(b);
    EXPECT_EQ(selected(), std::vector<entityBase *>({a}));
    EXPECT_EQ(windowTree()->selectionPauses, 0);

    // The next change made by the user reaches the canvas.
    windowTree()->AddEntity(-1, b);
    windowTree()->SelectEntityItem(b->treeItem);
    EXPECT_EQ(selected(), std::vector<entityBase *>({b}));
}

TEST_F(treeTest, PopupMenuEnablesTheMovesByListPosition)
{
    entityPrimary *a = addLine("a", 0, 0, 20, 0);
    entityPrimary *b = addLine("b", 0, 30, 20, 30);
    auto enabledOf = [](const std::vector<int> &ids) {
        std::unique_ptr<wxMenu> menu(windowTree()->BuildContextMenu());
        std::vector<bool> out;
        for (int id : ids)
            out.push_back(menu->IsEnabled(id));
        return out;
    };
    const std::vector<int> moves = {TREE_CMD_MOVE_TO_TOP, TREE_CMD_MOVE_UP, TREE_CMD_MOVE_DOWN,
                                    TREE_CMD_MOVE_TO_BOTTOM};
    EXPECT_EQ(enabledOf(moves), std::vector<bool>({true, true, true, true})); // nothing selected
    windowTree()->SelectEntityItem(a->treeItem);
    EXPECT_EQ(enabledOf(moves), std::vector<bool>({false, false, true, true}));
    windowTree()->UnselectAll();
    windowTree()->SelectEntityItem(b->treeItem);
    EXPECT_EQ(enabledOf(moves), std::vector<bool>({true, true, false, false}));
    windowTree()->SelectEntityItem(a->treeItem);
    EXPECT_EQ(enabledOf(moves), std::vector<bool>({false, false, false, false})); // two selected
    EXPECT_EQ(enabledOf({TREE_CMD_GROUP, TREE_CMD_UNGROUP, TREE_CMD_DELETE, TREE_CMD_DUPLICATE}),
              std::vector<bool>({true, false, true, false}));

    // The menu is shown through the popup seam, its entry carried out.
    popups().answer = TREE_CMD_MOVE_TO_BOTTOM;
    windowTree()->UnselectAll();
    windowTree()->SelectEntityItem(a->treeItem);
    wxContextMenuEvent event(wxEVT_CONTEXT_MENU, windowTree()->GetId());
    windowTree()->OnContextMenu(event);
    EXPECT_EQ(popups().window, windowTree());
    EXPECT_EQ(rootNames(), std::vector<std::string>({"b", "a"}));
}

TEST_F(treeTest, ReorderingMovesTheElementAndKeepsItemStates)
{
    struct moveCase {
        int id;
        const char *moved;
        std::vector<std::string> order;
    };
    const std::vector<moveCase> table = {
        {TREE_CMD_MOVE_TO_TOP, "c", {"c", "a", "b", "g"}},    {TREE_CMD_MOVE_UP, "b", {"b", "a", "c", "g"}},
        {TREE_CMD_MOVE_DOWN, "a", {"b", "a", "c", "g"}},      {TREE_CMD_MOVE_TO_BOTTOM, "g", {"a", "b", "c", "g"}},
        {TREE_CMD_MOVE_TO_BOTTOM, "a", {"b", "c", "g", "a"}},
    };
    for (const moveCase &m : table) {
        SCOPED_TRACE(m.moved);
        windowSelection().clearList();
        testProject()->rootGroup->removeAll(true);
        windowTree()->Clear();
        addLine("a", 0, 0, 20, 0);
        addLine("b", 0, 30, 20, 30);
        addLine("c", 0, 60, 20, 60);
        entityGroup *group = addGroup("g", {addLine("member", 0, 90, 20, 90)});
        windowTree()->Expand(group->treeItem);
        testProject()->projectSaved = true;

        entityBase *moved = nullptr;
        for (entityBase *child : testProject()->rootGroup->children)
            if (child->name == m.moved)
                moved = child;
        ASSERT_NE(moved, nullptr);
        windowTree()->SelectEntityItem(moved->treeItem);
        windowTree()->RunMenuCommand(m.id);

        EXPECT_EQ(rootNames(), m.order);
        EXPECT_EQ(treeNames(windowTree()->rootItem), m.order);
        // The rebuilt tree keeps the moved element selected only when it
        // is the list's last (every later item's adding clears the tree's
        // selection); the canvas keeps it selected either way.
        EXPECT_EQ(treeSelected(moved), m.order.back() == m.moved);
        EXPECT_EQ(selected(), std::vector<entityBase *>({moved}));
        EXPECT_TRUE(windowTree()->IsExpanded(group->treeItem));
        EXPECT_EQ(treeNames(group->treeItem), std::vector<std::string>({"member"}));
        EXPECT_EQ(windowTree()->ElementOfItem(group->treeItem), group);
        if (m.order != std::vector<std::string>({"a", "b", "c", "g"})) {
            EXPECT_FALSE(testProject()->projectSaved);
        }
    }
}

TEST_F(treeTest, CommandsGoToTheMainCanvas)
{
    recordingMainCanvas *main = recordMainCanvas();
    entityPrimary *a = addLine("a", 0, 0, 20, 0);
    windowTree()->SelectEntityItem(a->treeItem);
    for (int id : {TREE_CMD_GROUP, TREE_CMD_UNGROUP, TREE_CMD_DUPLICATE})
        windowTree()->RunMenuCommand(id);
    windowTree()->RunMenuCommand(TREE_CMD_DELETE);
    EXPECT_EQ(main->commands, std::vector<int>({CANVAS_CMD_GROUP, CANVAS_CMD_UNGROUP, CANVAS_CMD_DUPLICATE,
                                                CANVAS_CMD_DELETE_ELEMENTS}));
    EXPECT_TRUE(windowTree()->SelectedItemsInOrder().empty());

    // With nothing selected the entries do nothing.
    windowTree()->RunMenuCommand(TREE_CMD_GROUP);
    EXPECT_EQ(main->commands.size(), 4u);
}

} // namespace

namespace {

// The tree below an item as text: each item's name, "+" when it is
// expanded, its children in brackets.
std::string treeShape(const wxTreeItemId &parent)
{
    std::string shape;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = windowTree()->GetFirstChild(parent, cookie); item.IsOk();
         item = windowTree()->GetNextChild(parent, cookie)) {
        shape += windowTree()->GetItemText(item).utf8_string();
        if (windowTree()->ItemHasChildren(item))
            shape += (windowTree()->IsExpanded(item) ? "+(" : "(") + treeShape(item) + ")";
        shape += ' ';
    }
    return shape;
}

TEST_F(treeTest, ItemsLeavingTogetherEndAsLeavingOneByOne)
{
    // The children of an item that all go leave in one step; the outcome is
    // that of RemoveEntity and forgetTreeItems for each element in turn:
    // the items left, which elements still have an item, and the expanded
    // state each removed element keeps for when it comes back.
    entityPrimary *a = addLine("a", 0, 0, 20, 0);
    entityPrimary *m1 = addLine("m1", 0, 10, 20, 10);
    entityPrimary *m2 = addLine("m2", 0, 20, 20, 20);
    entityPrimary *m3 = addLine("m3", 0, 30, 20, 30);
    entityGroup *open = addGroup("open", {m1, m2});
    entityGroup *shut = addGroup("shut", {m3});
    entityPrimary *b = addLine("b", 0, 40, 20, 40);
    const std::vector<entityBase *> top = {a, open, shut, b};
    const std::vector<entityBase *> all = {a, open, shut, b, m1, m2, m3};

    // Every element back in the tree, "open" expanded and "shut" not; what
    // the elements note of their items is then unknown (2) until a removal
    // notes it.
    auto rebuild = [&] {
        windowTree()->Clear();
        for (entityBase *element : all)
            element->treeExpanded = 0;
        open->treeExpanded = 1;
        windowTree()->AddEntities(top);
        for (entityBase *element : all)
            element->treeExpanded = 2;
    };
    struct outcome {
        std::string shape;
        std::vector<bool> withItem;
        std::vector<int> expanded;
        bool operator==(const outcome &other) const
        {
            return shape == other.shape && withItem == other.withItem && expanded == other.expanded;
        }
    };
    auto result = [&] {
        outcome o{treeShape(windowTree()->rootItem), {}, {}};
        for (entityBase *element : all) {
            o.withItem.push_back(element->treeItem.IsOk());
            o.expanded.push_back(element->treeExpanded);
        }
        return o;
    };
    const struct {
        const char *name;
        std::vector<entityBase *> batch;
    } cases[] = {
        {"every top-level element", {a, open, shut, b}},
        {"every member of a group", {m1, m2}},
        {"some of the top level", {b, a}},
        {"all but one of the top level", {a, open, b}},
        {"all but one of the top level, then the last", {shut, open, b, a}},
        {"the members, then their group", {m1, m2, open, b}},
        {"a group, then one of its members", {open, m1, shut}},
        {"repeats and nulls", {m3, nullptr, m3, shut, a, nullptr}},
        {"a lone member", {m3}},
        {"nothing", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        rebuild();
        ASSERT_EQ(treeShape(windowTree()->rootItem), "a open+(m1 m2 ) shut(m3 ) b ");
        for (entityBase *element : c.batch) {
            if (element && element->treeItem.IsOk()) {
                windowTree()->RemoveEntity(element);
                element->forgetTreeItems();
            }
        }
        const outcome oneByOne = result();
        rebuild();
        windowTree()->RemoveEntities(c.batch);
        EXPECT_TRUE(result() == oneByOne) << result().shape << " against " << oneByOne.shape;
        EXPECT_EQ(windowTree()->selectionPauses, 0);
    }
    // The model is untouched: the elements still stand where they stood.
    EXPECT_EQ(
        std::vector<entityBase *>(testProject()->rootGroup->children.begin(), testProject()->rootGroup->children.end()),
        top);
}

TEST_F(treeTest, AddingElementsOneAfterAnotherLeavesNothingSelected)
{
    // A new item is never selected, and adding clears the tree's selection;
    // a selection made between two additions is cleared by the second.
    entityPrimary *a = addLine("a", 0, 0, 20, 0);
    windowTree()->SelectEntityItem(a->treeItem);
    ASSERT_TRUE(treeSelected(a));
    entityPrimary *b = addLine("b", 0, 10, 20, 10);
    EXPECT_FALSE(treeSelected(a));
    entityPrimary *c = addLine("c", 0, 20, 20, 20);
    // The user's own selection reaches the tree's handler.
    windowTree()->SelectItem(c->treeItem, true);
    ASSERT_TRUE(treeSelected(c));
    entityPrimary *d = addLine("d", 0, 30, 20, 30);
    EXPECT_FALSE(treeSelected(c));
    windowTree()->SelectEntityItem(b->treeItem);
    windowTree()->RemoveEntity(d);
    d->forgetTreeItems();
    windowTree()->AddEntities({d});
    EXPECT_TRUE(windowTree()->SelectedItemsInOrder().empty());
    EXPECT_EQ(treeShape(windowTree()->rootItem), "a b c d ");
}

TEST_F(treeTest, ClearingTheTreeLeavesNoStaleItemsInTheElements)
{
    entityPrimary *a = addLine("a", 0, 0, 20, 0);
    entityGroup *group = addGroup("g", {addLine("member", 0, 90, 20, 90)});
    windowTree()->Clear();
    EXPECT_FALSE(a->treeItem.IsOk());
    EXPECT_FALSE(group->treeItem.IsOk());
    EXPECT_FALSE(group->children.front()->treeItem.IsOk());
    // Destroying them afterwards touches no deleted item.
    testProject()->rootGroup->removeAll(true);
    EXPECT_EQ(windowTree()->GetChildrenCount(windowTree()->rootItem), 0u);
}

} // namespace

namespace {

// A group of many members, added to the tree at once as an import adds its
// group; the last member's name is far longer than the others.
class largeTreeTest : public treeTest {
protected:
    // The frame on the screen with its tree drawn once, as the user has it
    // before an import.
    void SetUp() override
    {
        treeTest::SetUp();
        windowTree()->Bind(wxEVT_PAINT, [this](wxPaintEvent &event) {
            ++treePaints;
            event.Skip();
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (treePaints == 0 && std::chrono::steady_clock::now() < until) {
            windowTree()->Refresh();
            wxYield();
        }
        ASSERT_GT(treePaints, 0) << "the tree was never drawn";
    }

    entityGroup *addLargeGroup(int members)
    {
        static entityDescriptor lineKind(0);
        *lineKind.name = "Line";
        auto *group = new entityGroup(testProject(), testProject()->rootGroup);
        group->name = "many";
        for (int n = 0; n < members; ++n) {
            auto *member = new entityPrimary(testProject(), group);
            member->name = n + 1 < members ? wxString::Format("member %d", n) : wxString('W', 150);
            member->descriptor = &lineKind;
            group->addChild(member, nullptr, false, false);
        }
        testProject()->rootGroup->addChild(group, group->descriptor, true, false);
        return group;
    }

    // Where the tree shows the item's text, in the tree's client
    // coordinates.
    static wxRect textRect(const entityBase *element)
    {
        wxRect rect;
        EXPECT_TRUE(windowTree()->GetBoundingRect(element->treeItem, rect, true));
        return rect;
    }

    static std::vector<std::string> memberNames(const entityGroup *group)
    {
        std::vector<std::string> names;
        for (const entityBase *member : group->children)
            names.push_back(member->name.ToStdString());
        return names;
    }

    int treePaints = 0;

    // The program idle until the tree has every text shown.
    static void idleUntilTextsShown()
    {
        for (int n = 0; n < 100000 && windowTree()->ItemTextsPending() > 0; ++n)
            wxTheApp->ProcessIdle();
        EXPECT_EQ(windowTree()->ItemTextsPending(), 0u);
    }
};

TEST_F(largeTreeTest, EveryItemShowsItsTextAndTheTreeEndsLaidOutForTheLongest)
{
    entityGroup *group = addLargeGroup(1500);
    ASSERT_TRUE(windowTree()->IsExpanded(group->treeItem));
    const int paints = treePaints;
    windowTree()->Update();
    ASSERT_GT(treePaints, paints);

    // What the tree answers, in view or not, is every member's name.
    EXPECT_EQ(treeNames(group->treeItem), memberNames(group));
    // The rows in view were painted with their texts measured; those below
    // wait for the program to be idle.
    const entityBase *first = group->children.front();
    ASSERT_LT(textRect(first).y, windowTree()->GetClientSize().y);
    EXPECT_GE(textRect(first).width, windowTree()->GetTextExtent(first->name).x);
    EXPECT_GT(windowTree()->ItemTextsPending(), 0u);

    // Once idle, every item is as wide as its text, and the tree scrolls
    // far enough to the right to show the longest one, at the very bottom.
    idleUntilTextsShown();
    for (const entityBase *member : group->children) {
        SCOPED_TRACE(member->name.ToStdString());
        ASSERT_GE(textRect(member).width, windowTree()->GetTextExtent(member->name).x);
    }
    const entityBase *longest = group->children.back();
    const wxPoint right = windowTree()->CalcUnscrolledPosition(textRect(longest).GetTopRight());
    EXPECT_GT(right.x, windowTree()->GetClientSize().x);
    EXPECT_GE(windowTree()->GetVirtualSize().x, right.x);
    EXPECT_EQ(treeNames(group->treeItem), memberNames(group));
    // Exactly as far as laying every row out afresh makes it.
    const wxSize named = windowTree()->GetVirtualSize();
    windowTree()->Freeze();
    windowTree()->SetIndent(windowTree()->GetIndent());
    windowTree()->Thaw();
    wxTheApp->ProcessIdle();
    EXPECT_EQ(windowTree()->GetVirtualSize(), named);
    EXPECT_EQ(windowTree()->CalcUnscrolledPosition(textRect(longest).GetTopRight()), right);
}

TEST_F(largeTreeTest, ItemsChangedBeforeTheyWereShownKeepWhatWasDone)
{
    enum change { RENAMED, REMOVED, CLEARED };
    for (change what : {RENAMED, REMOVED, CLEARED}) {
        SCOPED_TRACE(static_cast<int>(what));
        windowSelection().clearList();
        testProject()->rootGroup->removeAll(true);
        windowTree()->Clear();
        entityGroup *group = addLargeGroup(400);
        entityBase *last = group->children.back();
        ASSERT_GT(windowTree()->ItemTextsPending(), 0u);
        switch (what) {
        case RENAMED:
            last->name = "renamed";
            windowTree()->UpdateEntity(last, false);
            EXPECT_EQ(windowTree()->GetItemText(last->treeItem), "renamed");
            break;
        case REMOVED:
            group->removeTreeItem(); // as the element code takes it out
            EXPECT_EQ(windowTree()->ItemTextsPending(), 0u);
            break;
        case CLEARED:
            windowTree()->Clear();
            EXPECT_EQ(windowTree()->ItemTextsPending(), 0u);
            break;
        }
        idleUntilTextsShown();
        windowTree()->Update();
        if (what == RENAMED) {
            EXPECT_EQ(windowTree()->GetItemText(last->treeItem), "renamed");
            EXPECT_EQ(treeNames(group->treeItem), memberNames(group));
            EXPECT_GE(textRect(last).width, windowTree()->GetTextExtent("renamed").x);
        } else {
            EXPECT_EQ(windowTree()->GetChildrenCount(windowTree()->rootItem), 0u);
        }
    }
    // The window closes (at the end of the test) while texts still wait.
    addLargeGroup(400);
    EXPECT_GT(windowTree()->ItemTextsPending(), 0u);
}

} // namespace
