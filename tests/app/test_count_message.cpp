// One action, one message box: the copy counts of a hatched rectangle in a
// group split along X, typed with Enter through the X server. A count that
// the split group cannot build from shows its box once, for that Enter, and
// leaves the rectangle and the group as they were; the next selection in
// the tree shows nothing. Each edition.
#include "guiEnvironment.h"
#include "windowTestSupport.h"

#include "canvas/gtkNotebookSupport.h"

#include "canvas/DrawCanvas.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "canvas/canvasShellPort.h"
#include "canvas/propertyPanel.h"
#include "model/entityBase.h"
#include "model/entityGroup.h"
#include "model/entitySplitGroup.h"
#include "model/resultCodes.h"
#include "model/vadoExternalIOLib.h"
#include "widgets/resultMessages.h"
#include "widgets/toolkitLayout.h"

#include "appTestSupport.h"

#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const auto *environment = ::testing::AddGlobalTestEnvironment(new guiEnvironment);

// Every modal dialog shown while it lives, answered OK: what each said.
class shownBoxes : public wxModalDialogHook {
public:
    shownBoxes() { Register(); }
    ~shownBoxes() override { Unregister(); }
    std::vector<wxString> texts;

protected:
    int Enter(wxDialog *dialog) override
    {
        auto *box = dynamic_cast<wxMessageDialog *>(dialog);
        texts.push_back(box ? box->GetMessage() : dialog->GetTitle());
        return wxID_OK;
    }
    void Exit(wxDialog *) override {}
};

class CountMessage : public mainWindowTest {
protected:
    const propertyPanel &panel() const { return canvas()->Panel(); }

    // Clicks into the count, types over what it shows and presses Enter,
    // as a user does; waits until the element holds the value or the
    // field shows the old one again.
    void typeCountAndEnter(wxSpinCtrl *field, int typed)
    {
        // Left of the spin box's buttons, on its text.
        wxPoint at;
        ASSERT_TRUE(
            fieldInView(field, at, [](const wxSize &size) { return wxPoint(std::min(size.x / 4, 12), size.y / 2); }));
        clickAt(at);
        ASSERT_TRUE(runToolkitEventsUntil([&] { return wxWindow::FindFocus() == field; }, 10));
        field->SetSelection(-1, -1);
        runToolkitEvents();
        const wxString text = wxString() << typed;
        simulator.Text(text.utf8_string().c_str());
        ASSERT_TRUE(runToolkitEventsUntil([&] { return field->GetTextValue() == text; }, 10));
        simulator.Char(WXK_RETURN);
        // GTK takes the text at Enter: the value changes, the canvas applies
        // it (and may put the old one back).
        runToolkitEventsUntil([&] { return field->GetValue() == typed; }, 10);
        runToolkitEvents();
    }

    void clickInTree(entityBase *element)
    {
        wxRect row;
        ASSERT_TRUE(windowTree()->GetBoundingRect(element->treeItem, row, true));
        clickAt(windowTree()->ClientToScreen(wxPoint(row.x + row.width / 2, row.y + row.height / 2)));
        ASSERT_TRUE(runToolkitEventsUntil(
            [&] { return windowSelection().getChildCount() == 1 && windowSelection().getChild(true) == element; }, 10));
        runToolkitEvents();
    }
};

} // namespace

TEST_F(CountMessage, ACountTheSplitGroupCannotBuildFromShowsOneBoxAndIsRefused)
{
    // The ellipse first, so that its tree row is at the top whatever the
    // group shows below it.
    entityBase *other = plugin(primaryPluginLibs, "libellipse.so")->createElement(nullptr, testProject(), false);
    ASSERT_NE(other, nullptr);
    entityBase *rectangle = plugin(primaryPluginLibs, "librectangle.so")->createElement(nullptr, testProject(), false);
    ASSERT_NE(rectangle, nullptr);
    vadoExternalIOLib *hatch = plugin(additionalPluginLibs, "libhatch.so");
    ASSERT_NE(hatch, nullptr);

    shownBoxes boxes;
    // The hatch by its tool, with the rectangle selected; then the rectangle
    // into a split group, split along X every 5 mm.
    canvas()->SelectElement(nullptr, false);
    canvas()->SelectElement(rectangle, false);
    window->ToolBar()->OnLeftClick(hatch->toolId, false);
    runToolkitEvents();
    canvas()->SelectElement(nullptr, false);
    canvas()->SelectElement(rectangle, false);
    wxCommandEvent group(wxEVT_MENU, ID_MENU_GROUP_TO_SPLIT);
    window->OnMenu(group);
    runToolkitEvents();
    ASSERT_TRUE(rectangle->parent && rectangle->parent->type == ENTITY_TYPE_SPLIT_GROUP);
    auto *split = static_cast<entitySplitGroup *>(rectangle->parent);
    split->params.mode = (split->params.mode & ~7u) | SPLIT_MODE_X;
    split->params.distanceX = 5000;
    split->recalculate(true);
    ASSERT_EQ(split->lastResult(), RESULT_OK);
    const int pieces = split->pieceCount();
    ASSERT_GT(pieces, 1);
    ASSERT_TRUE(boxes.texts.empty()) << boxes.texts.front().utf8_string();

    canvas()->SelectElement(nullptr, false);
    canvas()->SelectElement(rectangle, false);
    canvas()->UpdateElementPanel();
    runToolkitEvents();
    testProject()->projectSaved = true;

    // 100 along X: the group builds.
    typeCountAndEnter(panel().countSpins[0], 100);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front().utf8_string();
    EXPECT_EQ(rectangle->copiesX, 100u);
    EXPECT_FALSE(testProject()->projectSaved);
    EXPECT_EQ(split->lastResult(), RESULT_OK);
    const int piecesAlongX = split->pieceCount();

    // 100 along Y as well: the hatch would be cut into more copies than the
    // group makes. One box, and the count is refused.
    testProject()->projectSaved = true;
    boxes.texts.clear();
    typeCountAndEnter(panel().countSpins[1], 100);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(boxes.texts.size(), 1u) << "one box for one Enter";
    EXPECT_EQ(boxes.texts[0], resultMessage(RESULT_INVALID_DATA, wxString()));
    EXPECT_EQ(rectangle->copiesY, 1u) << "the refused count was kept";
    EXPECT_EQ(panel().countSpins[1]->GetValue(), 1);
    EXPECT_EQ(rectangle->copiesX, 100u);
    EXPECT_EQ(split->lastResult(), RESULT_OK) << "the group was left without its pieces";
    EXPECT_EQ(split->pieceCount(), piecesAlongX);
    EXPECT_TRUE(testProject()->projectSaved) << "nothing changed, yet the project counts as changed";

    // The next selection (the focus leaving the count): nothing to show,
    // and the ellipse nobody touched keeps its counts.
    boxes.texts.clear();
    clickInTree(other);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front().utf8_string();
    EXPECT_EQ(rectangle->copiesX, 100u);
    EXPECT_EQ(rectangle->copiesY, 1u);
    EXPECT_EQ(other->copiesX, 1u);
    EXPECT_EQ(other->copiesY, 1u);
    EXPECT_EQ(split->lastResult(), RESULT_OK);
    EXPECT_EQ(split->pieceCount(), piecesAlongX);
}

// A group refused already (the hatch added under counts the group can build
// from, its one box shown then): a further count it cannot build from shows
// one box for its Enter, not one for each rebuild, and is refused as any
// such count is: the element keeps its count, the field shows it, and the
// project stays as it was.
TEST_F(CountMessage, ACountUnderAGroupRefusedAlreadyShowsOneBoxAndIsRefused)
{
    entityBase *other = plugin(primaryPluginLibs, "libellipse.so")->createElement(nullptr, testProject(), false);
    ASSERT_NE(other, nullptr);
    entityBase *rectangle = plugin(primaryPluginLibs, "librectangle.so")->createElement(nullptr, testProject(), false);
    ASSERT_NE(rectangle, nullptr);
    vadoExternalIOLib *hatch = plugin(additionalPluginLibs, "libhatch.so");
    ASSERT_NE(hatch, nullptr);

    shownBoxes boxes;
    canvas()->SelectElement(nullptr, false);
    canvas()->SelectElement(rectangle, false);
    wxCommandEvent group(wxEVT_MENU, ID_MENU_GROUP_TO_SPLIT);
    window->OnMenu(group);
    runToolkitEvents();
    ASSERT_TRUE(rectangle->parent && rectangle->parent->type == ENTITY_TYPE_SPLIT_GROUP);
    auto *split = static_cast<entitySplitGroup *>(rectangle->parent);
    split->params.mode = (split->params.mode & ~7u) | SPLIT_MODE_X;
    split->params.distanceX = 5000;
    split->recalculate(true);
    ASSERT_EQ(split->lastResult(), RESULT_OK);
    canvas()->SelectElement(nullptr, false);
    canvas()->SelectElement(rectangle, false);
    canvas()->UpdateElementPanel();
    runToolkitEvents();

    // 100 along X and Y: the group builds.
    for (int axis : {0, 1}) {
        typeCountAndEnter(panel().countSpins[axis], 100);
        if (HasFatalFailure())
            return;
    }
    ASSERT_TRUE(boxes.texts.empty()) << boxes.texts.front().utf8_string();
    ASSERT_EQ(rectangle->copiesX, 100u);
    ASSERT_EQ(rectangle->copiesY, 100u);
    ASSERT_EQ(split->lastResult(), RESULT_OK);

    // The hatch by its tool: the group cannot build, and says so once.
    canvas()->SelectElement(nullptr, false);
    canvas()->SelectElement(rectangle, false);
    window->ToolBar()->OnLeftClick(hatch->toolId, false);
    runToolkitEvents();
    ASSERT_EQ(boxes.texts.size(), 1u) << "one box for the hatch";
    ASSERT_NE(split->lastResult(), RESULT_OK);

    canvas()->SelectElement(nullptr, false);
    canvas()->SelectElement(rectangle, false);
    canvas()->UpdateElementPanel();
    runToolkitEvents();
    testProject()->projectSaved = true;
    boxes.texts.clear();
    typeCountAndEnter(panel().countSpins[0], 99);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(boxes.texts.size(), 1u) << "one box for one Enter";
    EXPECT_EQ(boxes.texts[0], resultMessage(RESULT_INVALID_DATA, wxString()));
    EXPECT_EQ(rectangle->copiesX, 100u) << "the refused count was kept";
    EXPECT_EQ(panel().countSpins[0]->GetValue(), 100);
    EXPECT_EQ(rectangle->copiesY, 100u);
    EXPECT_TRUE(testProject()->projectSaved) << "nothing changed, yet the project counts as changed";

    // The focus leaving the count: nothing more to show; the ellipse
    // nobody touched keeps its counts.
    boxes.texts.clear();
    clickInTree(other);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front().utf8_string();
    EXPECT_EQ(rectangle->copiesX, 100u);
    EXPECT_EQ(other->copiesX, 1u);
    EXPECT_EQ(other->copiesY, 1u);
}
