// The shared entry widgets and the element tree under Xvfb: the number
// field, the pen box with its live-box list, and the tree's items.
#include "guiEnvironment.h"

#include "app/EntityPanel.h"
#include "model/entityGroup.h"
#include "model/penData.h"
#include "model/textFields.h"
#include "widgets/tovaFloatCtrl.h"
#include "widgets/vadoPenComboBox.h"

#include <wx/frame.h>
#include <wx/valtext.h>

#include <memory>

namespace {

// A frame that holds the widgets of one test and goes with it.
class WidgetTest : public guiTest {
protected:
    // The base class prepares the project first, since the defaults are then loaded into it; they
    // bring the two pens, "Standard Pen" and "Pen 1", that the pen box tests count on.
    void SetUp() override
    {
        guiTest::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "widgets");
        setProjectDefaults(testProject());
    }
    void TearDown() override
    {
        // Destroy only queues a top-level window for deletion, so the flush is what really deletes
        // the frame and its child widgets, before the project's pens are reset.
        frame->Destroy();
        flushPendingDeletes();
        setProjectDefaults(testProject());
        guiTest::TearDown();
    }
    wxFrame *frame = nullptr;
};

// The box's texts in item order; a box without items gives an empty vector, which is how the tests
// recognise a disabled pen box.
std::vector<wxString> items(const wxBitmapComboBox *box)
{
    std::vector<wxString> texts;
    for (unsigned int i = 0; i < box->GetCount(); ++i)
        texts.push_back(box->GetString(i));
    return texts;
}

// Hands the key straight to the field's validator, without real keyboard input. A text validator
// skips the event to let a character through and leaves it unskipped to swallow it, so "not
// skipped" means refused. The field must have a validator.
bool refusesCharacter(tovaFloatCtrl *field, wxChar c)
{
    wxKeyEvent typed(wxEVT_CHAR);
    typed.SetEventObject(field);
    typed.m_uniChar = c;
    typed.m_keyCode = c;
    field->GetValidator()->ProcessEvent(typed);
    return !typed.GetSkipped();
}

} // namespace

class FloatField : public WidgetTest {};

TEST_F(FloatField, ShowsReadsAndClamps)
{
    auto *field = new tovaFloatCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER, 12.5);
    // The base class is named because the control's own GetValue takes a range and returns a
    // number; this one reads the raw text.
    EXPECT_EQ(field->wxTextCtrl::GetValue(), "12.5000");
    field->SetDigits(1);
    EXPECT_EQ(field->wxTextCtrl::GetValue(), "12.5000"); // unchanged until the next SetValue
    field->SetValue(12.26);
    EXPECT_EQ(field->wxTextCtrl::GetValue(), "12.3");
    field->SetDigits(0);
    field->SetValue(12.5);
    // Halves round away from zero: 12.5 without decimals gives 13, where rounding to even would
    // give 12.
    EXPECT_EQ(field->wxTextCtrl::GetValue(), "13");
    field->SetDigits(4);

    struct testCase {
        const char *text;
        double min, max;
        double value;
        const char *shownAfter;
    };
    // The text is rewritten only in some cases. "abc" counts as 0: within -10 to 10 it stays on
    // show, but with a minimum of 1 the result becomes 1 and replaces it. A comma is read as the
    // decimal point and kept. Empty text and "nan" become 0, and so does the overflowing "1e999",
    // which is not clamped to the maximum of 10.
    const std::vector<testCase> cases = {
        {"abc", -10, 10, 0.0, "abc"},       {"abc", 1, 10, 1.0, "1.0000"},     {"", -10, 10, 0.0, "0.0000"},
        {"250", 0, 100, 100.0, "100.0000"}, {"3,75", 0, 100, 3.75, "3,75"},    {"-5", 0, 100, 0.0, "0.0000"},
        {"nan", -10, 10, 0.0, "0.0000"},    {"1e999", -10, 10, 0.0, "0.0000"},
    };
    for (const testCase &c : cases) {
        SCOPED_TRACE(c.text);
        field->ChangeValue(c.text);
        EXPECT_DOUBLE_EQ(field->GetValue(c.min, c.max), c.value);
        EXPECT_EQ(field->wxTextCtrl::GetValue(), c.shownAfter);
    }
    field->ChangeValue("250");
    // ParseValue knows no range, so 250 comes back whole and the text stays as typed.
    EXPECT_DOUBLE_EQ(field->ParseValue(), 250.0);
    EXPECT_EQ(field->wxTextCtrl::GetValue(), "250");
}

TEST_F(FloatField, NegativeValuesKeepTheirSignAsPrintfShowsThem)
{
    auto *field = new tovaFloatCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER, 0.0);
    // The sign survives rounding to zero: -0.00004 shows as "-0.0000", while -0.00005 is rounded
    // away from zero to "-0.0001".
    const std::vector<std::pair<double, const char *>> shown = {
        {-0.0, "-0.0000"}, {-0.00004, "-0.0000"}, {-0.00005, "-0.0001"}, {0.00004, "0.0000"}, {-1.5, "-1.5000"}};
    for (const auto &[value, text] : shown) {
        field->SetValue(value);
        EXPECT_EQ(field->wxTextCtrl::GetValue(), text) << value;
    }
    EXPECT_EQ(tovaFloatCtrl::FormatValue(-1e-9, 6), "-0.000000");
    // A whole number has no negative zero.
    EXPECT_EQ(tovaFloatCtrl::FormatValue(-0.4, 0), "0");
}

TEST_F(FloatField, SetValueEmitsTheTextEvent)
{
    auto *field = new tovaFloatCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, 0.0);
    int updates = 0;
    // Bound after construction, so that only the SetValue below is counted and not the initial
    // value.
    field->Bind(wxEVT_TEXT, [&updates](wxCommandEvent &) { ++updates; });
    field->SetValue(1.0);
    EXPECT_EQ(updates, 1);
}

TEST_F(FloatField, FilterAcceptsOnlyNumberCharacters)
{
    auto *field = new tovaFloatCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, 0.0);
    // refusesCharacter uses the validator without checking it, so its presence is asserted first.
    ASSERT_NE(dynamic_cast<wxTextValidator *>(field->GetValidator()), nullptr);
    for (wxChar c : {'x', 'a', 'Q', ' '})
        EXPECT_TRUE(refusesCharacter(field, c)) << char(c);
    // Both decimal signs pass, as do the signs and exponent letters needed to type something like
    // "-1.5e+3".
    for (wxChar c : {'0', '9', '.', ',', 'e', 'E', '+', '-'})
        EXPECT_FALSE(refusesCharacter(field, c)) << char(c);
}

class PenBox : public WidgetTest {};

TEST_F(PenBox, BoxesFollowThePenList)
{
    // Boxes of the main window's group: a new pen reaches them through the
    // window the host serves.
    const std::shared_ptr<penBoxGroup> boxes = openMainWindow()->PenBoxes();
    ASSERT_NE(boxes, nullptr);
    // The window may already have boxes in this group, so later counts are taken relative to this
    // number.
    const size_t windowBoxes = boxes->LiveBoxes().size();
    auto *first = new vadoPenComboBox(frame, wxID_ANY, wxCB_READONLY, testProject(), boxes);
    auto *second = new vadoPenComboBox(frame, wxID_ANY, wxCB_READONLY, testProject(), boxes);
    // A box of a group of its own (another window's) is not reached.
    auto *apart = new vadoPenComboBox(frame, wxID_ANY, wxCB_READONLY, testProject(), nullptr);
    const std::vector<wxString> pens = {"Standard Pen", "Pen 1"};
    EXPECT_EQ(items(first), pens);
    EXPECT_EQ(items(second), pens);
    EXPECT_EQ(first->GetSize().GetWidth(), 70);

    // Disabling empties the box and enabling fills it again from the project's pens, but the
    // selection does not come back.
    first->Enable(false);
    EXPECT_TRUE(items(first).empty());
    first->Enable(true);
    EXPECT_EQ(items(first), pens);
    EXPECT_EQ(first->GetSelection(), wxNOT_FOUND);

    // A new pen reaches every box that holds items; an empty one stays empty.
    second->Disable();
    wxString name;
    ASSERT_TRUE(addPen(name, testProject()));
    EXPECT_EQ(name, "Pen 2");
    EXPECT_EQ(items(first), (std::vector<wxString>{"Standard Pen", "Pen 1", "Pen 2"}));
    EXPECT_TRUE(items(second).empty());
    EXPECT_EQ(items(apart), pens);
    // The refill reads the project's current list, so the pen missed while disabled appears now.
    second->Enable();
    EXPECT_EQ(items(second), items(first));

    // Setting an item's text renames it in every box; a missing index is
    // ignored.
    second->SetString(1, "Pilot");
    EXPECT_EQ(first->GetString(1), "Pilot");
    EXPECT_EQ(second->GetString(1), "Pilot");
    // The box holds indices 0 to 2, so 5 matches nothing and must not add an item either.
    first->RenamePenInAll(5, "Nothing");
    EXPECT_EQ(first->GetCount(), 3u);

    // AppendPen to all boxes returns the index in the last box; a destroyed
    // box is no longer reached.
    EXPECT_EQ(first->AppendPen("Extra", 0x0000FF, true), 3);
    EXPECT_EQ(second->GetCount(), 4u);
    // Deleted directly because Destroy on the frame comes only at the end; the destructor takes
    // the box off the live list at once, leaving the window's own boxes and the first one.
    delete second;
    EXPECT_EQ(boxes->LiveBoxes().size(), windowBoxes + 1);
    EXPECT_EQ(boxes->LiveBoxes().back(), first);
    EXPECT_EQ(first->AppendPen("More", 0x00FF00, true), 4);
    EXPECT_EQ(first->GetCount(), 5u);
}

TEST_F(PenBox, SwatchesAndLongNames)
{
    penData *pen = testProject()->pens[0];
    // Colour and name are set before the box is built, because it fills its items on construction.
    pen->onColour = penColour(255, 0, 0);
    const wxString longName(wxUniChar('N'), 80);
    stringToUtf16be(longName, pen->penName, PEN_NAME_TEXT_SIZE);

    auto *box = new vadoPenComboBox(frame, wxID_ANY, wxCB_READONLY, testProject(), nullptr);
    EXPECT_EQ(box->GetString(0), wxString(wxUniChar('N'), 63)); // 128 bytes hold 63 units and the terminator
    const wxImage swatch = box->GetItemBitmap(0).ConvertToImage();
    // Asserted before any pixel is read, as the coordinates below are valid only in an image of
    // this size.
    ASSERT_EQ(swatch.GetSize(), wxSize(20, 15));
    EXPECT_EQ(wxColour(swatch.GetRed(5, 5), swatch.GetGreen(5, 5), swatch.GetBlue(5, 5)), *wxRED);

    box->SetPenColourInAll(1, penColour(0, 0, 255));
    const wxImage blue = box->GetItemBitmap(1).ConvertToImage();
    EXPECT_EQ(wxColour(blue.GetRed(5, 5), blue.GetGreen(5, 5), blue.GetBlue(5, 5)), *wxBLUE);
    box->SetPenColourInAll(9, penColour(0, 0, 255)); // no such item: ignored
}

class ElementTree : public guiTest {};

TEST_F(ElementTree, MirrorsGroupsAndRemembersExpansion)
{
    openMainWindow();
    ASSERT_NE(windowTree(), nullptr);
    entityGroup *root = testProject()->rootGroup;
    // Lives on the stack while the elements keep pointers to it, so it has to outlast them; the
    // root group is emptied before the test returns.
    entityDescriptor kind(0);
    *kind.name = "Shape";

    auto *group = new entityGroup(testProject(), root);
    auto *a = new entityPrimary(testProject(), group);
    auto *b = new entityPrimary(testProject(), group);
    a->parent = group;
    b->parent = group;
    group->addChild(a, &kind, false, false);
    group->addChild(b, &kind, false, false);
    auto *hidden = new entityPrimary(testProject(), group);
    hidden->parent = group;
    hidden->flags |= ENTITY_FLAG_HIDDEN_IN_TREE;
    group->addChild(hidden, &kind, false, false);
    a->name = "A";
    b->name = "B";
    a->descriptor = b->descriptor = hidden->descriptor = &kind;
    group->parent = root;
    // The branch enters the tree here, so parents, names, descriptors and the hidden flag are all
    // set beforehand.
    root->addChild(group, group->descriptor, true, false);

    ASSERT_TRUE(group->treeItem.IsOk());
    EXPECT_EQ(windowTree()->GetItemParent(group->treeItem), windowTree()->rootItem);
    // Counts direct children only: the group has three, and the hidden one gets no item.
    EXPECT_EQ(windowTree()->GetChildrenCount(group->treeItem, false), 2u);
    EXPECT_EQ(windowTree()->GetItemText(a->treeItem), "A");
    EXPECT_EQ(windowTree()->GetItemParent(b->treeItem), group->treeItem);
    EXPECT_FALSE(hidden->treeItem.IsOk());
    EXPECT_TRUE(windowTree()->IsExpanded(group->treeItem));

    a->name = "Renamed";
    windowTree()->UpdateEntity(a, false);
    EXPECT_EQ(windowTree()->GetItemText(a->treeItem), "Renamed");

    // A collapsed group comes back collapsed.
    windowTree()->Collapse(group->treeItem);
    // Removing the branch stores its collapsed state in treeExpanded, which AddEntity uses when it
    // builds the items anew.
    windowTree()->RemoveEntity(group);
    EXPECT_EQ(group->treeExpanded, 0);
    // The item ids still held belong to deleted tree items and are dropped before new ones are
    // made.
    group->forgetTreeItems();
    windowTree()->AddEntity(-1, group);
    EXPECT_FALSE(windowTree()->IsExpanded(group->treeItem));

    // Emptying the root group must clear the tree as well, with no separate call to RemoveEntity.
    root->removeAll(true);
    EXPECT_EQ(windowTree()->GetChildrenCount(windowTree()->rootItem, false), 0u);
}
