// The element commands through the real main window and main canvas under
// Xvfb (laser edition): the Edit menu, the canvas context menu and the
// element tree's menu send the canvas command ids; every dialog is answered
// through the toolkit's test hooks.
#include "commandsTestSupport.h"
#include "reduceCommandTests.h"

#include "app/EntityPanel.h"
#include "canvas/DlgExtrudeParams.h"
#include "canvas/DlgPointCoordinate.h"
#include "canvas/DlgReduceParams.h"
#include "model/entityAdditional.h"
#include "model/entityMoveGroup.h"
#include "model/entitySplitGroup.h"
#include "model/resultCodes.h"
#include "widgets/tovaFloatCtrl.h"

#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Lists the direct children in list order, so a comparison with the result checks order as well as
// membership. A nested group counts as one name; its members do not appear.
std::vector<std::string> namesOf(const entityGroup *group)
{
    std::vector<std::string> names;
    for (const entityBase *child : group->children)
        names.push_back(child->name.ToStdString());
    return names;
}

// Copies the selection into a vector of pointers. The copy keeps the selection order and does not
// follow later changes, so it has to be called again after each command.
std::vector<entityBase *> selected()
{
    return std::vector<entityBase *>(windowSelection().children.begin(), windowSelection().children.end());
}

// Answers a dialog of type T by running the function on it (typing into
// its fields, pressing its buttons) and returns the code the dialog ended
// with.
template <typename T> class answeredDialog : public wxExpectModalBase<T> {
public:
    explicit answeredDialog(std::function<void(T *)> act) : act(std::move(act)) {}

protected:
    int OnInvoked(T *dialog) const override
    {
        // The code is cleared first, so a function that never ends the dialog yields 0. That
        // matches neither wxID_OK nor wxID_CANCEL, and an earlier result cannot be mistaken for an
        // answer.
        dialog->SetReturnCode(0);
        act(dialog);
        return dialog->GetReturnCode();
    }

private:
    std::function<void(T *)> act;
};

// Hands the dialog a button event directly, so the handler for that id has run by the time this
// returns. The return code is whatever that handler sets; nothing is set here.
void press(wxDialog *dialog, int id)
{
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(dialog);
    dialog->ProcessWindowEvent(click);
}

// Enter in a field: the text event of that field.
void enterIn(wxDialog *dialog, wxTextCtrl *field, const wxString &text)
{
    // ChangeValue sends no text event, unlike SetValue. The Enter event built below is therefore
    // the only thing that can make the dialog react to the new text.
    field->ChangeValue(text);
    wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
    enter.SetEventObject(field);
    field->ProcessWindowEvent(enter);
}

// Plays the loss of focus without moving the real focus: the text is set silently, then the field
// gets a kill-focus event. The event is processed at once, so the tidied text can be read straight
// afterwards.
void leave(wxTextCtrl *field, const wxString &text)
{
    field->ChangeValue(text);
    wxFocusEvent lost(wxEVT_KILL_FOCUS, field->GetId());
    lost.SetEventObject(field);
    field->ProcessWindowEvent(lost);
}

// Returns the text on display, not the number behind it, so comparisons also pin the number of
// decimals, as in "0.0100".
wxString shown(const tovaFloatCtrl *field)
{
    return field->GetLineText(0);
}

// Carries the wanted menu id from contextCommand to choosePresetEntry. The popup hook receives
// just the window and the menu, so the id has to travel beside it.
int &chosenPopupEntry()
{
    static int id = wxID_NONE;
    return id;
}

// Answers the popup as a user could: an entry that is absent or greyed out gives wxID_NONE, the
// value for no choice. A test asking for a disabled command thus sees nothing happen instead of
// forcing it through.
int choosePresetEntry(wxWindow *, wxMenu &menu)
{
    const int id = chosenPopupEntry();
    wxMenuItem *item = menu.FindItem(id);
    return item && item->IsEnabled() ? id : wxID_NONE;
}

} // namespace

class ElementCommands : public windowCommandsTest {
protected:
    void SetUp() override
    {
        windowCommandsTest::SetUp();
        // Known starting values for both dialogs, set after the base class has prepared the
        // window. Reducing starts with line length 0.01, angle 0.01 and flags 3, which ticks both
        // boxes; extruding with distance 1, length 10, axis 3 (z) and direction 2 (negative).
        // Several tests below rely on these numbers.
        testWindow()->Document().reduceSettings() = {0.01, 0.01, 3};
        testWindow()->Document().extrudeSettings() = {1.0, 10.0, 3, 2};
    }
    void TearDown() override
    {
        // contextCommand removes the hook itself, but an exception thrown inside it would skip
        // that. Clearing it here keeps a leftover answer from reaching the next test.
        windowTestHost().popupAnswer = nullptr;
        windowCommandsTest::TearDown();
    }

    // Builds an element from triples of x, y and flags, with z left at 0. A point with
    // VADO_PT_JUMP ends its stroke, so (0,0), (10,0) with the jump, (0,5), (10,5) with the jump
    // make two strokes. addLine supplies an element already in the project, and only its points
    // are exchanged.
    entityPrimary *addStrokes(const char *name, std::initializer_list<std::array<double, 3>> points)
    {
        entityPrimary *element = addLine(name, 0, 0, 0, 0);
        // The element owns its point buffer, so the old one is released before the pointer is
        // overwritten. Both the release and the new allocation go through the geometry functions,
        // which keeps the buffer with one allocator.
        vado_geom_release(element->points);
        element->points = vado_geom_realloc(nullptr, static_cast<int>(points.size()));
        int i = 0;
        for (const auto &p : points) {
            // The new memory is not relied on to be zeroed. Assigning an empty point first gives z
            // and the remaining fields defined values.
            element->points[i] = geometryPoint{};
            element->points[i].x = p[0];
            element->points[i].y = p[1];
            // The flags travel as a double because the triple has one element type; the small bit
            // values survive the conversion exactly.
            element->points[i].flags = static_cast<unsigned char>(p[2]);
            ++i;
        }
        // The count has to match the new buffer before updateGeometry runs, since the transformed
        // points are worked out from the points and their count.
        element->pointCount = static_cast<uint32_t>(points.size());
        element->updateGeometry(true);
        return element;
    }

    // Selects the elements as clicks with Shift would, which the tree
    // mirrors.
    void select(std::initializer_list<entityBase *> elements)
    {
        // Emptying the selection first makes the result exactly the listed elements, in the listed
        // order. That order matters to merging and reducing, which treat the first one specially.
        canvas->SelectElement(nullptr, false);
        for (entityBase *element : elements)
            canvas->SelectElement(element, true);
    }

    // The number the root group gives the next element it names.
    std::string nextNumber() { return std::to_string(testProject()->rootGroup->nameCounter + 1); }

    bool menuEnabled(int id) { return testWindow()->GetMenuBar()->IsEnabled(id); }

    // A context-menu entry chosen on the main canvas.
    void contextCommand(int id, bool fromGrid = false)
    {
        // The id and the hook must both be in place before ShowContextMenu, which asks the hook
        // for its answer. The hook is removed right after, so a later popup cannot be answered
        // with this choice.
        chosenPopupEntry() = id;
        windowTestHost().popupAnswer = choosePresetEntry;
        canvas->ShowContextMenu(fromGrid);
        windowTestHost().popupAnswer = nullptr;
    }

    // Returns the element's own points, before its matrix is applied, with the flags as a fourth
    // number. Comparisons are exact, without a tolerance.
    std::vector<std::vector<double>> pointsOf(const entityBase *element)
    {
        std::vector<std::vector<double>> out;
        for (uint32_t i = 0; i < element->pointCount; ++i)
            out.push_back({element->points[i].x, element->points[i].y, element->points[i].z,
                           static_cast<double>(element->points[i].flags)});
        return out;
    }
};

TEST_F(ElementCommands, NothingSelectedDoesNothing)
{
    addLine("A", 0, 0, 10, 10);
    // Set to true so that a command that wrongly marks the project as changed is noticed at the
    // end. Other tests set it again before a command for the same reason.
    testProject()->projectSaved = true;
    for (int id : {CANVAS_CMD_GROUP, CANVAS_CMD_UNGROUP, CANVAS_CMD_MERGE, CANVAS_CMD_SPLIT, CANVAS_CMD_OPTIMISE,
                   CANVAS_CMD_REDUCE, CANVAS_CMD_DUPLICATE, CANVAS_CMD_DELETE_ELEMENTS, CANVAS_CMD_GROUP_TO_SPLIT,
                   CANVAS_CMD_EXTRUDE, CANVAS_CMD_EDIT_COORDINATES, CANVAS_CMD_DELETE_POINTS}) {
        // The handler is called directly, past any menu that might be greyed out, so each command
        // has to cope with an empty selection by itself.
        wxCommandEvent command(wxEVT_NULL, id);
        canvas->OnMenuCommand(command); // any dialog would fail the test
    }
    EXPECT_EQ(namesOf(testProject()->rootGroup), std::vector<std::string>{"A"});
    EXPECT_TRUE(testProject()->projectSaved);
}

TEST_F(ElementCommands, EditMenuGroupsUngroupsAndDuplicates)
{
    entityPrimary *a = addLine("A", 0, 0, 10, 10);
    entityPrimary *b = addLine("B", 20, 0, 30, 10);
    entityPrimary *c = addLine("C", 40, 0, 50, 10);
    testProject()->projectSaved = true;
    select({a, b});
    EXPECT_TRUE(menuEnabled(ID_MENU_GROUP));
    EXPECT_FALSE(menuEnabled(ID_MENU_UNGROUP));

    // The name has to be worked out before the command runs, because naming the group advances the
    // counter. With the counter at 3 the group becomes "Group 4".
    const std::string groupName = "Group " + nextNumber();
    runMenu(ID_MENU_GROUP);
    // The two members leave the root list and the new group goes to its end, so A, B, C turns into
    // C and the group.
    ASSERT_EQ(namesOf(testProject()->rootGroup), (std::vector<std::string>{"C", groupName}));
    auto *group = static_cast<entityGroup *>(testProject()->rootGroup->children.back());
    EXPECT_EQ(namesOf(group), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(selected(), std::vector<entityBase *>{group});
    ASSERT_TRUE(group->treeItem.IsOk());
    // The false argument counts direct children only, so nested items cannot hide a missing or
    // doubled one.
    EXPECT_EQ(windowTree()->GetChildrenCount(group->treeItem, false), 2u);
    EXPECT_EQ(windowTree()->ElementOfItem(a->treeItem), a);
    EXPECT_FALSE(testProject()->projectSaved);
    EXPECT_TRUE(menuEnabled(ID_MENU_UNGROUP));

    testProject()->projectSaved = true;
    runMenu(ID_MENU_DUPLICATE);
    ASSERT_EQ(testProject()->rootGroup->getChildCount(), 3);
    auto *copy = static_cast<entityGroup *>(testProject()->rootGroup->children.back());
    EXPECT_EQ(copy->name, "Copy of " + groupName);
    EXPECT_EQ(copy->getChildCount(), 2);
    EXPECT_FALSE(testProject()->projectSaved);

    select({group});
    runMenu(ID_MENU_UNGROUP);
    // The members take the place of their group instead of going to the end: C, group, copy
    // becomes C, A, B, copy.
    EXPECT_EQ(namesOf(testProject()->rootGroup), (std::vector<std::string>{"C", "A", "B", "Copy of " + groupName}));
    EXPECT_TRUE(selected().empty());
    // The tree lists the four top-level elements and no group any more.
    EXPECT_EQ(windowTree()->GetChildrenCount(windowTree()->GetRootItem(), false), 4u);
    EXPECT_EQ(windowTree()->ElementOfItem(a->treeItem), a);

    // A primary element's copy lies 10 mm further in x and y.
    select({c});
    runMenu(ID_MENU_DUPLICATE);
    entityBase *cCopy = testProject()->rootGroup->children.back();
    EXPECT_EQ(cCopy->name, "Copy of C");
    // The source starts at (40, 0), so the copy starts at (50, 10). The transformed points are
    // checked, which holds whether the shift sits in the points or in the matrix.
    EXPECT_EQ(cCopy->transformedPoints[0].x, 50);
    EXPECT_EQ(cCopy->transformedPoints[0].y, 10);
}

// Half of 200 elements grouped, ungrouped and deleted from the Edit menu
// and the context menu: the tree follows every step in the lists' order.
TEST_F(ElementCommands, ManyElementsGroupUngroupAndDeleteWithTheTreeInStep)
{
    const int count = 200;
    std::vector<entityPrimary *> all, picked;
    for (int i = 0; i < count; ++i) {
        const std::string name = "e" + std::to_string(i);
        all.push_back(addLine(name.c_str(), i, 0, i + 0.5, 1));
        // The odd ones are picked, so selected and unselected elements alternate and a command has
        // to take 100 separate items out of the list.
        if (i % 2)
            picked.push_back(all.back());
    }
    canvas->SelectElement(nullptr, false);
    for (entityPrimary *element : picked)
        canvas->SelectElement(element, true);
    // Walks the direct children of a tree item and maps each back to its element. The cookie holds
    // the position of the walk, so it must be the same variable for the first and the following
    // calls.
    auto treeOrder = [&](const wxTreeItemId &parent) {
        std::vector<entityBase *> order;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = windowTree()->GetFirstChild(parent, cookie); item.IsOk();
             item = windowTree()->GetNextChild(parent, cookie))
            order.push_back(windowTree()->ElementOfItem(item));
        return order;
    };

    runMenu(ID_MENU_GROUP);
    auto *group = static_cast<entityGroup *>(testProject()->rootGroup->children.back());
    ASSERT_EQ(group->getChildCount(), count / 2);
    ASSERT_TRUE(group->treeItem.IsOk());
    EXPECT_EQ(treeOrder(group->treeItem), std::vector<entityBase *>(picked.begin(), picked.end()));
    // 100 elements were left at the top level and the group adds one, so 101 items are expected.
    EXPECT_EQ(windowTree()->GetChildrenCount(windowTree()->GetRootItem(), false), size_t(count / 2 + 1));

    select({group});
    runMenu(ID_MENU_UNGROUP);
    // The group was the last top-level element, so its members land behind the rest: e0, e2 up to
    // e198, then e1, e3 up to e199.
    std::vector<entityBase *> expected;
    for (int i = 0; i < count; i += 2)
        expected.push_back(all[size_t(i)]);
    expected.insert(expected.end(), picked.begin(), picked.end());
    EXPECT_EQ(treeOrder(windowTree()->GetRootItem()),
              std::vector<entityBase *>(testProject()->rootGroup->children.begin(),
                                        testProject()->rootGroup->children.end()));
    EXPECT_EQ(
        std::vector<entityBase *>(testProject()->rootGroup->children.begin(), testProject()->rootGroup->children.end()),
        expected);

    canvas->SelectElement(nullptr, false);
    for (entityPrimary *element : picked)
        canvas->SelectElement(element, true);
    contextCommand(CANVAS_CMD_DELETE_ELEMENTS);
    // The deleted elements are the second half of the expected list, so cutting it to 100 entries
    // leaves the even ones. From here on the pointers in picked must not be followed.
    expected.resize(size_t(count / 2));
    EXPECT_EQ(treeOrder(windowTree()->GetRootItem()), expected);
    EXPECT_EQ(
        std::vector<entityBase *>(testProject()->rootGroup->children.begin(), testProject()->rootGroup->children.end()),
        expected);
    EXPECT_TRUE(selected().empty());
}

TEST_F(ElementCommands, NoActiveGroupIsMadeAroundAnotherAndEditsStayQuiet)
{
    // Edit > Group of a split group and a rectangle: the plain group holds
    // an active group, so it cannot become an active move group.
    entityPrimary *a = addLine("A", 0, 0, 10, 10);
    select({a});
    runMenu(ID_MENU_GROUP_TO_SPLIT);
    // The checked cast proves that the command made a split group and not a plain one; the
    // assertion below stops the test before a null pointer is used.
    auto *split = dynamic_cast<entitySplitGroup *>(testProject()->rootGroup->children.front());
    ASSERT_NE(split, nullptr);
    entityPrimary *rectangle = addLine("R", 20, 0, 30, 10);
    select({split, rectangle});
    runMenu(ID_MENU_GROUP);
    ASSERT_EQ(elementCount(), 1);
    auto *plain = static_cast<entityGroup *>(testProject()->rootGroup->children.front());
    ASSERT_EQ(plain->type, uint32_t(ENTITY_TYPE_GROUP));
    select({plain});
    EXPECT_FALSE(menuEnabled(ID_MENU_GROUP_TO_MOVE));
    EXPECT_FALSE(menuEnabled(ID_MENU_GROUP_TO_SPLIT));
    // The command itself, however it comes, is refused once, with a box.
    messageRecord box;
    // runMenu sends the command although the entry is greyed out, so this reaches the refusal
    // inside the command. The macro fails the test if the announced box does not appear.
    wxTEST_DIALOG(runMenu(ID_MENU_GROUP_TO_MOVE), recordedMessageBox(wxID_OK, &box));
    EXPECT_EQ(box.shown, 1);
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.message, "Invalid or corrupt data, operation can't be executed with this geometry!");
    ASSERT_EQ(elementCount(), 1);
    // A refusal must leave the structure as it was: the same plain group at the top, still the
    // parent of the split group, which reports no error.
    EXPECT_EQ(testProject()->rootGroup->children.front(), plain);
    EXPECT_EQ(split->parent, plain);
    EXPECT_EQ(split->lastResult(), RESULT_OK);
    // Ordinary edits afterwards show no box (an unexpected one fails the
    // test): duplicating, grouping and ungrouping recalculate the groups.
    select({rectangle});
    runMenu(ID_MENU_DUPLICATE);
    select({plain});
    runMenu(ID_MENU_DUPLICATE);
    // The copy of the rectangle went into the plain group beside its source, so the top level
    // gained just the copy of the plain group: 1 + 1 = 2.
    EXPECT_EQ(elementCount(), 2);
    // Edit > Group of an element of the split group (which would receive
    // the new group) and another split group is refused as well.
    auto *plainCopy = static_cast<entityGroup *>(testProject()->rootGroup->children.back());
    ASSERT_EQ(plainCopy->type, uint32_t(ENTITY_TYPE_GROUP));
    auto *other = dynamic_cast<entitySplitGroup *>(plainCopy->children.front());
    ASSERT_NE(other, nullptr);
    // These two have different parents: A sits in the first split group, the other split group in
    // the copied plain group.
    select({a, other});
    messageRecord refused;
    wxTEST_DIALOG(runMenu(ID_MENU_GROUP), recordedMessageBox(wxID_OK, &refused));
    EXPECT_EQ(refused.shown, 1);
    EXPECT_EQ(refused.caption, "Error");
    EXPECT_EQ(a->parent, split);
    EXPECT_EQ(elementCount(), 2);
}

TEST_F(ElementCommands, DeletingFromTheContextMenuNeverTouchesAFreedElement)
{
    struct deleteCase {
        const char *what;
        // The choice is a function because the elements are built anew for each case; it picks
        // from them once they exist.
        std::function<std::vector<entityBase *>(ElementCommands *, entityGroup *, entityPrimary *)> pick;
        std::vector<std::string> rootAfter;
    };
    // In the first case the group also holds A2, which must go with it although it was not
    // selected, so B alone remains. In the last case G and B both stay, since an attachment is not
    // a child of the root.
    const std::vector<deleteCase> cases = {
        {"a member, then its group",
         [](ElementCommands *, entityGroup *g, entityPrimary *) {
             return std::vector<entityBase *>{g->children.front(), g};
         },
         {"B"}},
        {"an attachment, then its element",
         [](ElementCommands *, entityGroup *, entityPrimary *b) {
             return std::vector<entityBase *>{b->attachments->children.front(), b};
         },
         {"G"}},
        {"an attachment alone",
         [](ElementCommands *, entityGroup *, entityPrimary *b) {
             return std::vector<entityBase *>{b->attachments->children.front()};
         },
         {"G", "B"}},
    };
    for (const deleteCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The selection is emptied before the project is reset, so it holds no element of the
        // previous case.
        canvas->SelectElement(nullptr, false);
        testWindow()->ResetProjectOnCanvas();
        entityPrimary *a = addLine("A", 0, 0, 10, 10);
        entityPrimary *a2 = addLine("A2", 0, 5, 10, 15);
        select({a, a2});
        runMenu(ID_MENU_GROUP);
        auto *g = static_cast<entityGroup *>(testProject()->rootGroup->children.back());
        // A fixed name keeps the expected lists independent of the group counter.
        g->name = "G";
        entityPrimary *b = addLine("B", 20, 0, 30, 10);
        // Attachments live in a group of their own beside the children, so namesOf on the root
        // does not list them.
        b->attachments = new entityGroup(testProject(), nullptr);
        auto *extra = new entityAdditional(testProject(), b);
        extra->name = "extra";
        b->attachments->addChild(extra, nullptr, false, false);

        // The canvas takes a member before its group only when the member
        // is selected first.
        canvas->SelectElement(nullptr, false);
        for (entityBase *element : c.pick(this, g, b))
            canvas->SelectElement(element, false);
        testProject()->projectSaved = true;
        contextCommand(CANVAS_CMD_DELETE_ELEMENTS);
        EXPECT_EQ(namesOf(testProject()->rootGroup), c.rootAfter);
        EXPECT_TRUE(selected().empty());
        EXPECT_FALSE(testProject()->projectSaved);
    }
}

TEST_F(ElementCommands, MergeAndSplitThroughTheEditMenu)
{
    entityPrimary *a = addStrokes("A", {{0, 0, 0}, {10, 0, VADO_PT_JUMP}, {0, 5, 0}, {10, 5, VADO_PT_JUMP}});
    entityPrimary *b = addLine("B", 40, 0, 50, 10);
    // Only A gets layer 3, so the checks below show that the merged element takes its layer from
    // the first selected one and hands it on to the pieces.
    a->layer = 3;
    select({a, b});
    EXPECT_TRUE(menuEnabled(ID_MENU_MERGE));
    const std::string mergedName = "Merged " + nextNumber();
    runMenu(ID_MENU_MERGE);
    ASSERT_EQ(testProject()->rootGroup->getChildCount(), 1);
    entityBase *merged = testProject()->rootGroup->children.front();
    EXPECT_EQ(merged->name, mergedName);
    EXPECT_EQ(merged->layer, 3);
    // Four points of A and two of B. They form three strokes, which is why splitting gives three
    // pieces.
    EXPECT_EQ(merged->pointCount, 6u);
    ASSERT_TRUE(merged->treeItem.IsOk());
    EXPECT_EQ(windowTree()->ElementOfItem(merged->treeItem), merged);

    select({merged});
    EXPECT_TRUE(menuEnabled(ID_MENU_SPLIT));
    runMenu(ID_MENU_SPLIT);
    ASSERT_EQ(testProject()->rootGroup->getChildCount(), 1);
    // Splitting puts a group in place of the merged element. The group takes over its name and the
    // pieces are named inside it.
    auto *pieces = static_cast<entityGroup *>(testProject()->rootGroup->children.front());
    EXPECT_EQ(pieces->name, mergedName);
    EXPECT_EQ(namesOf(pieces), (std::vector<std::string>{"Splitted 1", "Splitted 2", "Splitted 3"}));
    for (entityBase *piece : pieces->children)
        EXPECT_EQ(piece->layer, 3);

    // One stroke: the merged element stays, named after "Unsplittable".
    select({pieces->children.front()});
    // The piece lies in the group, so the group's own counter supplies the number and nextNumber,
    // which reads the root's, would not fit.
    const std::string unsplittable = "Unsplittable " + std::to_string(pieces->nameCounter + 1);
    runMenu(ID_MENU_SPLIT);
    EXPECT_EQ(namesOf(pieces), (std::vector<std::string>{"Splitted 2", "Splitted 3", unsplittable}));
}

TEST_F(ElementCommands, OptimiseReordersTheStrokes)
{
    entityPrimary *a = addStrokes("A", {{50, 0, 0}, {60, 0, VADO_PT_JUMP}, {0, 10, 0}, {5, 10, VADO_PT_JUMP}});
    select({a});
    EXPECT_TRUE(menuEnabled(ID_MENU_OPTIMISE));
    const std::string name = "A " + nextNumber();
    runMenu(ID_MENU_OPTIMISE);
    ASSERT_EQ(testProject()->rootGroup->getChildCount(), 1);
    entityBase *optimised = testProject()->rootGroup->children.front();
    EXPECT_EQ(optimised->name, name);
    // The stroke starting at (0, 10), 10 away from the origin, now precedes the one starting at
    // (50, 0), 50 away. Points keep their order within a stroke, and the jump flag stays on its
    // last point.
    EXPECT_EQ(pointsOf(optimised),
              (std::vector<std::vector<double>>{
                  {0, 10, 0, 0}, {5, 10, 0, VADO_PT_JUMP}, {50, 0, 0, 0}, {60, 0, 0, VADO_PT_JUMP}}));
}

TEST_F(ElementCommands, ReduceAsksStoresItsSettingsOnOkAndReducesTheFirstSelected)
{
    // The second point lies 0.001 from the first, well under the line length of 0.5 entered below,
    // so exactly one point can be dropped.
    entityPrimary *a = addStrokes("A", {{0, 0, 0}, {0.001, 0, 0}, {10, 0, VADO_PT_JUMP}});
    entityPrimary *b = addStrokes("B", {{0, 5, 0}, {0.001, 5, 0}, {10, 5, VADO_PT_JUMP}});
    select({a, b});
    EXPECT_TRUE(menuEnabled(ID_MENU_REDUCE));

    // Escape (the cancel request) runs nothing and stores nothing.
    wxTEST_DIALOG(runMenu(ID_MENU_REDUCE), answeredDialog<DlgReduceParams>([](DlgReduceParams *dialog) {
                      dialog->lineLengthField->ChangeValue("0.5");
                      press(dialog, wxID_CANCEL);
                  }));
    EXPECT_EQ(a->pointCount, 3u);
    EXPECT_EQ(testWindow()->Document().reduceSettings().minLineLength, 0.01);

    testProject()->projectSaved = true;
    wxTEST_DIALOG(runMenu(ID_MENU_REDUCE), answeredDialog<DlgReduceParams>([](DlgReduceParams *dialog) {
                      dialog->lineLengthField->ChangeValue("0.5");
                      dialog->angleBox->SetValue(false);
                      press(dialog, wxID_OK);
                  }));
    EXPECT_EQ(testWindow()->Document().reduceSettings().minLineLength, 0.5);
    // Bit 1 stands for the line length box and bit 2 for the angle box: with the angle box
    // cleared, 3 becomes 1.
    EXPECT_EQ(testWindow()->Document().reduceSettings().flags, 1u);
    EXPECT_EQ(a->pointCount, 2u);
    // B has the same short line and was selected too, so its unchanged count shows that the
    // command works on the first selected element alone.
    EXPECT_EQ(b->pointCount, 3u);
    EXPECT_FALSE(testProject()->projectSaved);
}

TEST_F(ElementCommands, ExtrudeStacksCopiesWithACeilingCount)
{
    entityPrimary *a = addStrokes("A", {{0, 0, 0}, {10, 0, 0}, {10, 10, VADO_PT_JUMP}});
    select({a});
    wxTEST_DIALOG(runMenu(ID_MENU_EXTRUDE),
                  answeredDialog<DlgExtrudeParams>([](DlgExtrudeParams *dialog) { press(dialog, wxID_CANCEL); }));
    EXPECT_EQ(namesOf(testProject()->rootGroup), std::vector<std::string>{"A"});

    const std::string name = "Extruded " + nextNumber();
    wxTEST_DIALOG(runMenu(ID_MENU_EXTRUDE), answeredDialog<DlgExtrudeParams>([](DlgExtrudeParams *dialog) {
                      dialog->distanceField->ChangeValue("1");
                      dialog->lengthField->ChangeValue("10");
                      press(dialog, wxID_OK);
                  }));
    ASSERT_EQ(testProject()->rootGroup->getChildCount(), 1);
    entityBase *extruded = testProject()->rootGroup->children.front();
    EXPECT_EQ(extruded->name, name);
    // The outline and ten copies at z -1 ... -10, each ending a contour set.
    ASSERT_EQ(extruded->pointCount, 33u);
    EXPECT_EQ(extruded->transformedPoints[32].z, -10);
    int contourEnds = 0;
    for (uint32_t i = 0; i < extruded->pointCount; ++i)
        contourEnds += (extruded->points[i].flags & VADO_PT_CONTOUR_END) ? 1 : 0;
    EXPECT_EQ(contourEnds, 11);
}

TEST_F(ElementCommands, ExtrudeBeyondTheCopyLimitSaysWhyAndChangesNothing)
{
    entityPrimary *a = addStrokes("A", {{0, 0, 0}, {10, 0, 0}, {10, 10, VADO_PT_JUMP}});
    entityPrimary *b = addStrokes("B", {{20, 0, 0}, {30, 0, VADO_PT_JUMP}});
    select({a, b});
    const auto before = pointsOf(a);
    messageRecord box;
    // The two answers are used in order: first the parameter dialog, then the message box. 100 /
    // 0.001 asks for 100000 copies, over the limit of 10000, so the refusal comes after OK and not
    // from the dialog's own ranges.
    wxTEST_DIALOG(runMenu(ID_MENU_EXTRUDE), answeredDialog<DlgExtrudeParams>([](DlgExtrudeParams *dialog) {
                      dialog->distanceField->ChangeValue("0.001");
                      dialog->lengthField->ChangeValue("100");
                      press(dialog, wxID_OK);
                  }),
                  recordedMessageBox(wxID_OK, &box));
    EXPECT_EQ(box.shown, 1);
    EXPECT_TRUE(box.message.Contains("100000 copies")) << box.message;
    EXPECT_TRUE(box.message.Contains("10000 are possible")) << box.message;
    EXPECT_FALSE(box.message.Contains("undefined")) << box.message;
    // Nothing merged, nothing moved, the selection kept.
    EXPECT_EQ(namesOf(testProject()->rootGroup), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(pointsOf(a), before);
    EXPECT_EQ(selected(), (std::vector<entityBase *>{a, b}));
}

TEST_F(ElementCommands, PointCommandsFollowTheGridSelection)
{
    entityPrimary *a = addStrokes("A", {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, VADO_PT_JUMP}});
    select({a});
    ASSERT_NE(coordinatesGrid(), nullptr);
    ASSERT_EQ(coordinatesGrid()->GetNumberRows(), 4);

    coordinatesGrid()->SelectRow(1);
    // The second argument adds the row to the selection; without it row 1 would be dropped.
    coordinatesGrid()->SelectRow(2, true);
    contextCommand(CANVAS_CMD_INSERT_POINT_BEFORE, true);
    // Each selected row gets a new point halfway to its predecessor: (0 + 10) / 2 = 5 and (10 +
    // 20) / 2 = 15. The midpoint for row 2 uses the old neighbour at 10, not the inserted one at
    // 5.
    EXPECT_EQ(pointsOf(a),
              (std::vector<std::vector<double>>{
                  {0, 0, 0, 0}, {5, 0, 0, 0}, {10, 0, 0, 0}, {15, 0, 0, 0}, {20, 0, 0, 0}, {30, 0, 0, VADO_PT_JUMP}}));
    EXPECT_EQ(coordinatesGrid()->GetNumberRows(), 6);
    // The row numbers have shifted, so a selection kept from before would point at other points.
    EXPECT_FALSE(coordinatesGrid()->IsSelection());

    // Lines between rows 4 and 5 become a jump; both points stay.
    coordinatesGrid()->SelectRow(4);
    coordinatesGrid()->SelectRow(5, true);
    contextCommand(CANVAS_CMD_DELETE_LINES, true);
    EXPECT_EQ(a->pointCount, 6u);
    EXPECT_TRUE(a->points[4].flags & VADO_PT_JUMP);

    // Deleting the last point of a stroke moves its end to the point before.
    coordinatesGrid()->ClearSelection();
    coordinatesGrid()->SelectRow(5);
    contextCommand(CANVAS_CMD_DELETE_POINTS, true);
    EXPECT_EQ(a->pointCount, 5u);
    EXPECT_TRUE(a->points[a->pointCount - 1].flags & VADO_PT_JUMP);
    // Only the selected points go: the one left of the stroke stays, a dot.
    coordinatesGrid()->ClearSelection();
    coordinatesGrid()->SelectRow(0);
    coordinatesGrid()->SelectRow(1, true);
    coordinatesGrid()->SelectRow(2, true);
    coordinatesGrid()->SelectRow(3, true);
    contextCommand(CANVAS_CMD_DELETE_POINTS, true);
    // Rows 0 to 3 were the points at x 0, 5, 10 and 15. The one at 20 keeps its jump flag, so the
    // element still ends its stroke properly.
    EXPECT_EQ(pointsOf(a), (std::vector<std::vector<double>>{{20, 0, 0, VADO_PT_JUMP}}));
}

TEST_F(ElementCommands, EditCoordinatesWritesOnlyWhatWasTypedAndCancelWritesNothingButMarksTheProject)
{
    // More decimals than the field displays, so a value written back from the text would come out
    // rounded and fail the exact comparison.
    entityPrimary *a = addStrokes("A", {{1.234567891, 2.345678912, 0}, {10, 0, VADO_PT_JUMP}});
    // The dialog works in transformed coordinates while the points are stored before the matrix. A
    // shift of 5 in x keeps the two apart.
    vado_matrix_translate(a->matrix, 5, 0, 0);
    a->updateGeometry(true);
    select({a});
    windowCreation().pointDragMode = true;
    // The edit command takes its point from what the mouse last found, so the pointer has to pass
    // over the point first, with point dragging switched on.
    mouseOn(canvas, wxEVT_MOTION, a->transformedPoints[0].x, a->transformedPoints[0].y);
    ASSERT_EQ(canvas->DragElement(), a);
    ASSERT_EQ(canvas->DragIndex(), 0);

    // Cancel writes nothing back, yet the command marks the project changed.
    testProject()->projectSaved = true;
    wxTEST_DIALOG(contextCommand(CANVAS_CMD_EDIT_COORDINATES),
                  answeredDialog<DlgPointCoordinate>([](DlgPointCoordinate *dialog) {
                      dialog->xField->ChangeValue("99");
                      press(dialog, wxID_CANCEL);
                  }));
    EXPECT_EQ(a->points[0].x, 1.234567891);
    EXPECT_FALSE(testProject()->projectSaved);

    testProject()->projectSaved = true;
    wxTEST_DIALOG(contextCommand(CANVAS_CMD_EDIT_COORDINATES),
                  answeredDialog<DlgPointCoordinate>([](DlgPointCoordinate *dialog) {
                      // Leaving the untouched Y field does not rewrite it.
                      leave(dialog->yField, shown(dialog->yField));
                      dialog->xField->ChangeValue("2500");
                      press(dialog, wxID_OK);
                  }));
    // 2500 is cut to the limit of 2000 in transformed coordinates. Taking the shift of 5 back out
    // stores 1995 in the element.
    EXPECT_EQ(a->transformedPoints[0].x, 2000);
    EXPECT_EQ(a->points[0].x, 1995);
    EXPECT_EQ(a->points[0].y, 2.345678912);
    EXPECT_FALSE(testProject()->projectSaved);
    windowCreation().pointDragMode = false;
}

TEST_F(ElementCommands, TheTreeMenuSendsItsCommandsToTheCanvas)
{
    entityPrimary *a = addLine("A", 0, 0, 10, 10);
    addLine("B", 20, 0, 30, 10);
    select({a});
    wxCommandEvent duplicate(wxEVT_MENU, 1008);
    windowTree()->OnMenu(duplicate);
    EXPECT_EQ(namesOf(testProject()->rootGroup), (std::vector<std::string>{"A", "B", "Copy of A"}));
    // Selected again so that the deletion is sure to hit the original and not the copy just made.
    select({a});
    wxCommandEvent remove(wxEVT_MENU, 1005);
    windowTree()->OnMenu(remove);
    EXPECT_EQ(namesOf(testProject()->rootGroup), (std::vector<std::string>{"B", "Copy of A"}));
}

// ---------------------------------------------------------------------------
// The dialogs on their own

TEST_F(ElementCommands, ReduceDialogShowsTidiesAndStoresOnlyOnOk)
{
    // The dialog is created but never shown modally, so its handlers can be driven directly and
    // the same object used again after Cancel.
    DlgReduceParams first(testWindow(), "Reduce", testWindow()->Document().reduceSettings());
    EXPECT_EQ(shown(first.lineLengthField), "0.0100");
    EXPECT_EQ(shown(first.angleField), "0.0100");
    EXPECT_TRUE(first.lineBox->GetValue());
    EXPECT_TRUE(first.angleBox->GetValue());
    // The angle is capped at 45, so 60 is replaced as soon as Enter is pressed. The line length
    // has a floor instead: 0 becomes 0.0001 on leaving the field.
    enterIn(&first, first.angleField, "60");
    EXPECT_EQ(shown(first.angleField), "45.0000");
    leave(first.lineLengthField, "0");
    EXPECT_EQ(shown(first.lineLengthField), "0.0001");
    first.angleBox->SetValue(false);
    // SetValue on a checkbox sends no event, so the click is sent by hand to run the handler that
    // disables the angle field.
    wxCommandEvent click(wxEVT_CHECKBOX, first.angleBox->GetId());
    first.angleBox->ProcessWindowEvent(click);
    EXPECT_FALSE(first.angleField->IsEnabled());
    press(&first, wxID_CANCEL);
    EXPECT_EQ(first.GetReturnCode(), wxID_CANCEL);
    EXPECT_EQ(testWindow()->Document().reduceSettings().flags, 3u);
    EXPECT_EQ(testWindow()->Document().reduceSettings().minAngle, 0.01);

    first.lineLengthField->ChangeValue("0.5");
    first.angleField->ChangeValue("10");
    press(&first, wxID_OK);
    EXPECT_EQ(first.GetReturnCode(), wxID_OK);
    EXPECT_EQ(testWindow()->Document().reduceSettings().minLineLength, 0.5);
    // The angle is stored although its box is off, so the next dialog can show 10 again in a
    // disabled field; only the flag says whether it applies.
    EXPECT_EQ(testWindow()->Document().reduceSettings().minAngle, 10);
    EXPECT_EQ(testWindow()->Document().reduceSettings().flags, 1u);

    DlgReduceParams second(testWindow(), "Reduce", testWindow()->Document().reduceSettings());
    EXPECT_EQ(shown(second.lineLengthField), "0.5000");
    EXPECT_EQ(shown(second.angleField), "10.0000");
    EXPECT_FALSE(second.angleBox->GetValue());
    EXPECT_FALSE(second.angleField->IsEnabled());
    EXPECT_FALSE(second.angleUnit->IsEnabled());
}

TEST_F(ElementCommands, ExtrudeDialogShowsTidiesAndStoresOnlyOnOk)
{
    DlgExtrudeParams dialog(testWindow(), "Extrude", testWindow()->Document().extrudeSettings());
    EXPECT_TRUE(dialog.zButton->GetValue());
    EXPECT_TRUE(dialog.negativeButton->GetValue());
    EXPECT_EQ(shown(dialog.distanceField), "1.0000");
    EXPECT_EQ(shown(dialog.lengthField), "10.0000");
    enterIn(&dialog, dialog.distanceField, "150");
    EXPECT_EQ(shown(dialog.distanceField), "100.0000");
    leave(dialog.lengthField, "0.0001");
    EXPECT_EQ(shown(dialog.lengthField), "0.0002");
    press(&dialog, wxID_CANCEL);
    EXPECT_EQ(testWindow()->Document().extrudeSettings().distance, 1.0);

    dialog.yButton->SetValue(true);
    dialog.positiveButton->SetValue(true);
    // Set without Enter or a change of focus, so nothing has tidied it yet. OK must do that
    // itself: 2000 becomes 1000 both in the field and in the stored settings.
    dialog.lengthField->ChangeValue("2000");
    press(&dialog, wxID_OK);
    EXPECT_EQ(shown(dialog.lengthField), "1000.0000");
    EXPECT_EQ(testWindow()->Document().extrudeSettings().length, 1000);
    EXPECT_EQ(testWindow()->Document().extrudeSettings().axis, 2);
    EXPECT_EQ(testWindow()->Document().extrudeSettings().direction, 1);

    DlgExtrudeParams again(testWindow(), "Extrude", testWindow()->Document().extrudeSettings());
    EXPECT_TRUE(again.yButton->GetValue());
    EXPECT_TRUE(again.positiveButton->GetValue());
}

TEST_F(ElementCommands, PointDialogClampsTypedFieldsToTheEditionsReach)
{
    // The dialog writes to this array on OK. The third value has five decimals, one more than the
    // field displays, so a rewrite from the text would be noticed.
    double xyz[3] = {12.5, -3.25, 1.00005};
    DlgPointCoordinate dialog(testWindow(), "Coordinates", xyz, false);
    EXPECT_EQ(shown(dialog.xField), "12.5000");
    EXPECT_FALSE(dialog.zField->IsEnabled());
    enterIn(&dialog, dialog.xField, "2500");
    EXPECT_EQ(shown(dialog.xField), "2000.0000");
    // Enter corrects the field only; the caller's array keeps 12.5 until OK. Y then goes in
    // without Enter, so OK has to clamp -3000 to -2000 by itself.
    EXPECT_EQ(xyz[0], 12.5);
    dialog.yField->ChangeValue("-3000");
    press(&dialog, wxID_OK);
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    EXPECT_EQ(xyz[0], 2000);
    EXPECT_EQ(xyz[1], -2000);
    EXPECT_EQ(xyz[2], 1.00005); // untouched: not rounded to the field's decimals
    EXPECT_EQ(DlgPointCoordinate::CoordinateLimit(), 2000);
}
