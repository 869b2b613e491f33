// Edit > "Group to Active Split" and "Group to Active Move" through the
// main window, one table over the kinds of active group, run by the
// programs of both editions: the selection becomes one group of the kind in
// the root group, which is then selected alone, counts as a change and,
// being active, cannot go into another active group.
#pragma once

#include "commandsTestSupport.h"
#include "tableTestSupport.h"

#include "app/EntityPanel.h"
#include "model/entityMoveGroup.h"
#include "model/entitySplitGroup.h"

#include <wx/menu.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct drawnLine {
    const char *name;
    double x0, y0, x1, y1;
};

struct activeGroupRow {
    const char *name;
    int command;
    // What is drawn and selected before the command.
    std::vector<drawnLine> lines;
    // The group is of the kind; what the kind's group holds at once.
    void (*expectKind)(entityBase *group);
};

const activeGroupRow activeGroupRows[] = {
    {"split",
     ID_MENU_GROUP_TO_SPLIT,
     // Contents within one piece: no motion is needed.
     {{"A", 0, 0, 10, 10}},
     [](entityBase *group) {
         auto *split = dynamic_cast<entitySplitGroup *>(group);
         ASSERT_NE(split, nullptr);
         EXPECT_GT(split->pieceCount(), 0) << "its pieces are built at once";
     }},
    {"move",
     ID_MENU_GROUP_TO_MOVE,
     {{"A", 0, 0, 10, 10}, {"B", 20, 0, 30, 10}},
     [](entityBase *group) { ASSERT_NE(dynamic_cast<entityMoveGroup *>(group), nullptr); }},
};

// A row in the test's messages: its name.
inline void PrintTo(const activeGroupRow &row, std::ostream *out)
{
    *out << row.name;
}

class GroupToActive : public windowCommandsTest, public ::testing::WithParamInterface<activeGroupRow> {
protected:
    bool menuEnabled(int id) { return testWindow()->GetMenuBar()->IsEnabled(id); }
};

INSTANTIATE_TEST_SUITE_P(Kinds, GroupToActive, ::testing::ValuesIn(activeGroupRows), rowName());

TEST_P(GroupToActive, TheSelectionBecomesOneActiveGroupSelectedAlone)
{
    const activeGroupRow &row = GetParam();
    std::vector<entityBase *> drawn;
    for (const drawnLine &l : row.lines)
        drawn.push_back(addLine(l.name, l.x0, l.y0, l.x1, l.y1));
    // Selected as clicks with Shift would, which the tree mirrors.
    canvas->SelectElement(nullptr, false);
    for (entityBase *element : drawn)
        canvas->SelectElement(element, true);
    testProject()->projectSaved = true;

    EXPECT_TRUE(menuEnabled(row.command));
    runMenu(row.command);
    ASSERT_EQ(testProject()->rootGroup->getChildCount(), 1);
    entityBase *group = testProject()->rootGroup->children.front();
    ASSERT_NO_FATAL_FAILURE(row.expectKind(group));
    for (entityBase *element : drawn)
        EXPECT_EQ(element->parent, group) << element->name;
    EXPECT_EQ(std::vector<entityBase *>(windowSelection().children.begin(), windowSelection().children.end()),
              std::vector<entityBase *>{group});
    EXPECT_FALSE(testProject()->projectSaved);
    // An active group cannot go into another one.
    EXPECT_FALSE(menuEnabled(row.command));
}

} // namespace
