#pragma once

// The pages of the active groups in the main window's parameter notebook:
// one fixture for every kind of group that has a page (split, move and
// slice groups), made as the user meets it: a group of the kind selected on
// the canvas, its page in the notebook. A kind names its group and page
// classes, its title and defaults, how a group of it is made, and what its
// page shows of a fresh group; the behaviour every kind shares is written
// once over all kinds (groupPageTests.h), each kind's own controls beside
// it with the same fixture.

#include "pluginToolsTestSupport.h"
#include "userEdits.h"

#include "canvas/entityMoveGroupNotebookPage.h"
#include "canvas/entitySliceGroupNotebookPage.h"
#include "canvas/entitySplitGroupNotebookPage.h"
#include "model/entityMoveGroup.h"
#include "model/entitySliceGroup.h"
#include "model/entitySplitGroup.h"
#include "model/hostServices.h"
#include "model/meshBuilders.h"
#include "widgets/tovaFloatCtrl.h"
#include "widgets/vadoPenComboBox.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/gbsizer.h>
#include <wx/msgdlg.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

inline double shownNumber(tovaFloatCtrl *field)
{
    return tovaFloatCtrl::ParseText(field->wxTextCtrl::GetValue());
}

// A slice group of the mesh in the root group, sliced bottom up (or from
// the top) at 1 mm.
inline entitySliceGroup *addMeshGroup(const std::vector<geometryPoint> &mesh, bool fromTop)
{
    auto *made = new entitySliceGroup(testProject(), testProject()->rootGroup);
    if (!mesh.empty()) {
        made->points = vado_geom_realloc(nullptr, static_cast<int>(mesh.size()));
        std::memcpy(made->points, mesh.data(), mesh.size() * sizeof(geometryPoint));
        made->pointCount = static_cast<uint32_t>(mesh.size());
    }
    made->params.sliceFlags = fromTop ? uint32_t(SLICE_FROM_TOP) : 0u;
    made->params.sliceDistance = 1000;
    made->params.sliceOffset = 0;
    made->params.displayFlags = 0;
    testProject()->rootGroup->addChild(made, made->descriptor, true, false);
    made->recalculate(true);
    return made;
}

// The first repetition of a move group's contents (what a rebuild
// replaces), if it has one.
inline entityBase *firstRepetition(const entityMoveGroup *group)
{
    for (entityBase *child : group->children)
        if (child->serial == group->serial)
            return child;
    return nullptr;
}

// Two lines "a" and "b" crossing in a box of the width and 10 mm high, as
// the contents of a group.
template <typename Fixture> std::vector<entityBase *> crossedLines(Fixture &test, double width)
{
    entityBase *a = test.line("a", 0, 0, width, 10);
    entityBase *b = test.line("b", 0, 10, width, 0);
    return {a, b};
}

// A message box that may appear, recorded when it does: around an action
// that must show none, a box that still comes is counted instead of
// waiting for an answer.
class optionalMessageBox : public wxExpectModalBase<wxMessageDialog, optionalMessageBox> {
public:
    explicit optionalMessageBox(messageRecord *record) : record(record) {}

protected:
    int OnInvoked(wxMessageDialog *dialog) const override
    {
        record->message = dialog->GetMessage();
        ++record->shown;
        return wxID_OK;
    }

private:
    messageRecord *record;
};

// The kinds. Each makes its group from elements the fixture draws.
struct splitKind {
    using group_type = entitySplitGroup;
    using page_type = entitySplitGroupNotebookPage;
    using params_type = splitParams;
    static constexpr const char *name = "split";
    // Why the edition has no such page (nullptr: it has).
    static constexpr const char *missing = nullptr;
    static params_type &defaults() { return *testProject()->splitDefaults; }
    template <typename Fixture> static group_type *make(Fixture &test)
    {
        testProject()->splitDefaults->mode = SPLIT_MODE_Y;
        // Contents within one piece: no motion is needed.
        return makeSplitGroup(testProject(), testProject()->rootGroup, crossedLines(test, 10));
    }
};

struct moveKind {
    using group_type = entityMoveGroup;
    using page_type = entityMoveGroupNotebookPage;
    using params_type = moveParams;
    static constexpr const char *name = "move";
    static constexpr const char *missing = nullptr;
    static params_type &defaults() { return *testProject()->moveDefaults; }
    template <typename Fixture> static group_type *make(Fixture &test)
    {
        return makeMoveGroup(testProject(), testProject()->rootGroup, crossedLines(test, 20));
    }
};

struct sliceKind {
    using group_type = entitySliceGroup;
    using page_type = entitySliceGroupNotebookPage;
    using params_type = sliceParams;
    static constexpr const char *name = "slice";
#if QV_EDITION_TOOL
    static constexpr const char *missing =
        "the tool edition has no slice groups: it imports no meshes and shows no slice page";
#else
    static constexpr const char *missing = nullptr;
#endif
    static params_type &defaults()
    {
        return *testProject()->sliceDefaults;
    }
    template <typename Fixture> static group_type *make(Fixture &)
    {
        return addMeshGroup(boxMesh(0, 0, 0, 20, 10, 10), false);
    }
};

// A fresh, shown main window with a group of the kind selected and its page
// in the notebook; the kind's defaults are restored afterwards. In an
// edition without the kind the test is skipped, saying why.
template <typename Kind> class groupPageTest : public addElementsTest {
public:
    entityPrimary *line(const char *name, double x0, double y0, double x1, double y1)
    {
        return addLine(name, x0, y0, x1, y1);
    }

    using group_type = typename Kind::group_type;
    using page_type = typename Kind::page_type;

protected:
    void SetUp() override
    {
        if (Kind::missing)
            GTEST_SKIP() << Kind::missing;
        addElementsTest::SetUp();
        madeWindow = true;
        savedDefaults = Kind::defaults();
        group = Kind::make(*this);
        ASSERT_NE(group, nullptr);
        select(group);
        page = dynamic_cast<page_type *>(group->page);
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override
    {
        if (!madeWindow)
            return;
        Kind::defaults() = savedDefaults;
        addElementsTest::TearDown();
    }
    void select(entityBase *element)
    {
        canvas->SelectElement(nullptr, false);
        canvas->SelectElement(element, false);
        canvas->UpdateElementPanel();
    }

public:
    // The kinds' rows type into the page and read the group.
    // Through the field's own handlers, as the user's focus loss comes.
    void typeAndLeave(tovaFloatCtrl *field, const wxString &text) { ::typeAndLeave(field, text); }

    // Each row changes one control of the page as a user does, after its
    // setting up (the group and the page made ready for that control, the
    // project saved): the group takes the change and the project is marked
    // changed.
    struct editRow {
        const char *name;
        std::function<void(groupPageTest &)> setUp;
        std::function<wxWindow *(page_type *)> control;
    };
    void expectEditsMarkTheProject(const std::vector<editRow> &rows)
    {
        for (const editRow &row : rows) {
            SCOPED_TRACE(row.name);
            if (row.setUp)
                row.setUp(*this);
            page->SetEntity(group);
            testProject()->projectSaved = true;
            const typename Kind::params_type before = group->params;
            changeAsUser(row.control(page));
            EXPECT_NE(std::memcmp(&before, &group->params, sizeof before), 0) << "the group took no change";
            EXPECT_FALSE(testProject()->projectSaved) << "the project still counts as saved";
        }
    }

    group_type *group = nullptr;
    page_type *page = nullptr;
    typename Kind::params_type savedDefaults{};

private:
    bool madeWindow = false;
};

// Where a control stands in the grid that holds it, and the text of the
// window at a cell of that grid.
inline wxGBPosition gridCell(wxWindow *control)
{
    auto *grid = dynamic_cast<wxGridBagSizer *>(control->GetContainingSizer());
    return grid ? grid->GetItemPosition(control) : wxGBPosition(-1, -1);
}
inline wxString textAt(wxWindow *control, int row, int column)
{
    auto *grid = dynamic_cast<wxGridBagSizer *>(control->GetContainingSizer());
    wxGBSizerItem *item = grid ? grid->FindItemAtPosition(wxGBPosition(row, column)) : nullptr;
    return item && item->GetWindow() ? item->GetWindow()->GetLabel() : wxString();
}

// The order and speed rows that the split and move pages share, in the
// page's columns: the name of the order beside its first choice, the second
// choice below the first, the speed between its name and its unit.
template <class Page> void expectOrderAndSpeedRows(Page *page)
{
    const wxGBPosition order = gridCell(page->order);
    EXPECT_EQ(order.GetCol(), 2);
    EXPECT_EQ(textAt(page->order, order.GetRow(), 0), host().translate("Process order"));
    EXPECT_EQ(gridCell(page->vertical), wxGBPosition(order.GetRow() + 1, 2));
    EXPECT_EQ(gridCell(page->speed), wxGBPosition(order.GetRow() + 2, 2));
    EXPECT_EQ(textAt(page->speed, order.GetRow() + 2, 0), host().translate("Motion Speed"));
    EXPECT_EQ(textAt(page->speed, order.GetRow() + 2, 3), "mm/sec");
}

} // namespace
