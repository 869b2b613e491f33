// The element commands as model operations, without a display: grouping,
// ungrouping, duplicating, deleting, merging, splitting, optimising,
// reducing and the point edits, on the project's element tree.
#include "modelTestSupport.h"
#include "support/workGrowth.h"

#include "model/elementGeometry.h"
#include "model/elementOperations.h"
#include "model/entityAdditional.h"
#include "model/entityReferenceGroup.h"
#include "model/entitySplitGroup.h"
#include "model/resultCodes.h"
#include "model/walkLimits.h"

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Names come out in list order, and an element listed twice shows up twice, so one comparison
// checks order, membership and duplicates. The result holds copies, which stay usable after the
// elements themselves are deleted.
std::vector<std::string> namesOf(const entityGroup *group)
{
    std::vector<std::string> names;
    for (const entityBase *child : group->children)
        names.push_back(child->name.ToStdString());
    return names;
}

// Reads transformedPoints as they stand and recomputes nothing, so the geometry must be up to date
// before the call. The flags go in as a fourth number, which lets one comparison cover positions
// and stroke ends: a line from (0, 0) to (1, 2) gives {0, 0, 0, 0} and {1, 2, 0, J}.
std::vector<std::vector<double>> worldPoints(const entityBase *element)
{
    std::vector<std::vector<double>> out;
    for (uint32_t i = 0; i < element->pointCount; ++i) {
        const geometryPoint &p = element->transformedPoints[i];
        out.push_back({p.x, p.y, p.z, static_cast<double>(p.flags)});
    }
    return out;
}

// The same rows as worldPoints, but from the points before the matrix is applied. Tests of
// operations that rewrite the source array need this one, and it does not depend on the geometry
// having been recomputed.
std::vector<std::vector<double>> sourcePoints(const entityBase *element)
{
    std::vector<std::vector<double>> out;
    for (uint32_t i = 0; i < element->pointCount; ++i) {
        const geometryPoint &p = element->points[i];
        out.push_back({p.x, p.y, p.z, static_cast<double>(p.flags)});
    }
    return out;
}

// The largest world x of anything below the element (pieces included).
double largestX(const entityBase *element)
{
    // An element with no points and nothing below it reports this value, which loses against the
    // coordinates the tests use.
    double x = -1e9;
    // The array is tested as well as the count, because a group's pointCount is the sum over its
    // children and so does not show that the group has points of its own to read.
    for (uint32_t i = 0; element->transformedPoints && i < element->pointCount; ++i)
        x = std::max(x, element->transformedPoints[i].x);
    if (isGroupElement(element))
        for (const entityBase *child : static_cast<const entityGroup *>(element)->children)
            x = std::max(x, largestX(child));
    return x;
}

// J stands on the last point of a stroke: a plain point followed by one with J is a line, and a J
// point directly after another J is a stroke of a single point. C ends a contour set and is used
// here together with J on the same point.
constexpr unsigned char J = VADO_PT_JUMP, C = VADO_PT_CONTOUR_END;

} // namespace

// Builders for small trees below the project's root. What they make is owned by the tree, so a
// test does not delete it: the base fixture's TearDown empties the root. A pointer to an element
// that an operation has deleted or merged away may be compared afterwards, but not followed.
class elementOperationsTest : public modelTest {
protected:
    entityGroup *root() { return project.rootGroup; }
    // Gives one finished stroke of two points. makePrimary computes the geometry before the
    // element joins the list, so worldPoints can be read straight away unless the test changes the
    // matrix afterwards.
    entityPrimary *line(entityGroup *parent, const char *name, double x0, double y0, double x1, double y1)
    {
        entityPrimary *element = makePrimary(&project, parent, name, {{x0, y0, 0, 0}, {x1, y1, 0, J}});
        parent->addChild(element, nullptr, false, false);
        return element;
    }
    entityGroup *group(entityGroup *parent, const char *name)
    {
        auto *g = new entityGroup(&project, parent);
        g->name = name;
        parent->addChild(g, nullptr, false, false);
        return g;
    }
    // Hangs additional geometry on an element. The attachment names its owner as parent but stands
    // in the owner's attachments group, not in the list of the group that holds the owner, which
    // is why it does not appear in namesOf(root()). Unlike makePrimary, this does not call
    // updateGeometry itself.
    entityAdditional *attach(entityPrimary *owner, const char *name, std::initializer_list<testPoint> points)
    {
        // The attachments group is created on first use and then shared, so a second attachment
        // joins the first instead of replacing the group that holds it. It has no parent group of
        // its own.
        if (!owner->attachments)
            owner->attachments = new entityGroup(&project, nullptr);
        auto *extra = new entityAdditional(&project, owner);
        extra->name = name;
        setPoints(extra, points);
        owner->attachments->addChild(extra, nullptr, false, false);
        return extra;
    }
};

// ---------------------------------------------------------------------------
// Grouping

TEST_F(elementOperationsTest, GroupingKeepsSelectionOrderAndTheRealOwner)
{
    // One selection and the three lists it must leave behind. The order of pick matters twice: it
    // is the order inside the new group, and its first element decides which group receives the
    // new one.
    struct groupCase {
        const char *what;
        std::vector<std::string> pick; // names, in selection order
        bool grouped;
        std::vector<std::string> rootAfter; // root's list afterwards
        std::vector<std::string> innerAfter; // the list of group "G" afterwards
        std::vector<std::string> newGroupHolds; // the new group's list
    };
    // In the row that picks g2, C and A, the first pick lies in G, so the new group lands in G's
    // list although C and A come from the root. In the row that picks g1, G and A, g1 is dropped
    // because G already brings it along, and G keeps g1 and g2.
    const std::vector<groupCase> cases = {
        {"three top-level elements, C A B", {"C", "A", "B"}, true, {"G", "new"}, {"g1", "g2"}, {"C", "A", "B"}},
        {"a member of a group stays in that group", {"g1"}, true, {"A", "B", "C", "G"}, {"g2", "new"}, {"g1"}},
        {"a group and its member: the group goes whole",
         {"g1", "G", "A"},
         true,
         {"B", "C", "new"},
         {"g1", "g2"},
         {"G", "A"}},
        {"members of two groups go into the first one's",
         {"g2", "C", "A"},
         true,
         {"B", "G"},
         {"g1", "new"},
         {"g2", "C", "A"}},
        {"attachments only", {"extra"}, false, {"A", "B", "C", "G"}, {"g1", "g2"}, {}},
    };
    for (const groupCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Grouping moves elements between lists, so each row starts from a freshly built tree. The
        // pointers in byName are valid for one round only.
        root()->removeAll(true);
        std::map<std::string, entityBase *> byName;
        byName["A"] = line(root(), "A", 0, 0, 1, 1);
        byName["B"] = line(root(), "B", 2, 2, 3, 3);
        byName["C"] = line(root(), "C", 4, 4, 5, 5);
        entityGroup *g = group(root(), "G");
        byName["G"] = g;
        byName["g1"] = line(g, "g1", 6, 6, 7, 7);
        byName["g2"] = line(g, "g2", 8, 8, 9, 9);
        byName["extra"] = attach(static_cast<entityPrimary *>(byName["A"]), "extra", {{0, 0, 0, J}});
        std::vector<entityBase *> selection;
        for (const std::string &name : c.pick)
            selection.push_back(byName[name]);

        // The new group is made with the root as parent in every row, while two rows expect it in
        // G's list. The check of its parent at the end of the loop therefore fails if grouping
        // places the group without correcting that pointer.
        auto *made = new entityGroup(&project, root());
        made->name = "new";
        EXPECT_EQ(groupElements(&project, made, selection), c.grouped);
        // A refused grouping must leave the root's list as it was. The remaining checks look into
        // the new group, so the round ends here.
        if (!c.grouped) {
            EXPECT_EQ(namesOf(root()), (std::vector<std::string>{"A", "B", "C", "G"}));
            continue;
        }
        EXPECT_EQ(namesOf(root()), c.rootAfter);
        EXPECT_EQ(namesOf(g), c.innerAfter);
        EXPECT_EQ(namesOf(made), c.newGroupHolds);
        for (entityBase *child : made->children)
            EXPECT_EQ(child->parent, made);
        // The new group's parent is the group whose list holds it.
        ASSERT_TRUE(made->parent);
        // The cast relies on the parent being a group, and the assertion before it keeps a null
        // parent from being followed.
        EXPECT_TRUE(static_cast<entityGroup *>(made->parent)->contains(made));
    }
}

// A selection that stands in one group's list in that list's order is
// placed by a walk of the list instead of a table of it; what grouping and
// deleting it do is what they do for any other selection, in lists a
// damaged file may have left too.
TEST_F(elementOperationsTest, SelectionsInTheListsOrderAreGroupedAndDeletedAsAnyOther)
{
    // One selection, run through grouping and through deleting on the same starting tree. The
    // damage step changes that tree after it is built, so a row can describe lists and parent
    // pointers that disagree with each other.
    struct orderCase {
        const char *what;
        std::vector<std::string> pick;
        std::function<void(std::map<std::string, entityBase *> &)> damage;
        std::vector<std::string> rootAfterGroup, newGroupHolds, innerAfterGroup;
        int deleted; // -1: grouping only
        std::vector<std::string> rootAfterDelete;
    };
    const auto none = [](std::map<std::string, entityBase *> &) {};
    // With A pushed a second time, the root lists A, B, C, D, G, A. Grouping A and B must take out
    // both entries of A, yet the new group holds A once. Where A's parent is set to G, which does
    // not list it, A must still leave the root's list.
    const std::vector<orderCase> cases = {
        {"everything at the top, in order",
         {"A", "B", "C", "D", "G"},
         none,
         {"new"},
         {"A", "B", "C", "D", "G"},
         {"g1", "g2"},
         5,
         {}},
        {"a run in order with others between",
         {"A", "C", "D"},
         none,
         {"B", "G", "new"},
         {"A", "C", "D"},
         {"g1", "g2"},
         3,
         {"B", "G"}},
        {"members in their group's order",
         {"g1", "g2"},
         none,
         {"A", "B", "C", "D", "G"},
         {"g1", "g2"},
         {"new"},
         2,
         {"A", "B", "C", "D", "G"}},
        {"the list holds a picked element twice",
         {"A", "B"},
         [this](std::map<std::string, entityBase *> &e) { root()->children.push_back(e["A"]); },
         {"C", "D", "G", "new"},
         {"A", "B"},
         {"g1", "g2"},
         2,
         {"C", "D", "G"}},
        {"a picked element names a group as parent that does not list it",
         {"A", "B"},
         [](std::map<std::string, entityBase *> &e) { e["A"]->parent = e["G"]; },
         {"C", "D", "G", "new"},
         {"A", "B"},
         {"g1", "g2"},
         2,
         {"C", "D", "G"}},
        // Deleting an element two lists hold would leave the other list
        // pointing at it; only grouping is asked of this tree.
        {"a later picked element is also listed by a group, its parent",
         {"A", "B"},
         [](std::map<std::string, entityBase *> &e) {
             // G now lists g1, g2 and B, while the root still lists B too. Grouping takes B out of
             // the list of its parent G, which returns to g1, g2. The root's stale entry stays,
             // hence B, C, D, G, new.
             static_cast<entityGroup *>(e["G"])->children.push_back(e["B"]);
             e["B"]->parent = e["G"];
         },
         {"B", "C", "D", "G", "new"},
         {"A", "B"},
         {"g1", "g2"},
         -1,
         {}},
        {"an element at the top, then a member",
         {"A", "g1"},
         none,
         {"B", "C", "D", "G", "new"},
         {"A", "g1"},
         {"g2"},
         2,
         {"B", "C", "D", "G"}},
        {"against the list's order",
         {"D", "C", "B", "A"},
         none,
         {"G", "new"},
         {"D", "C", "B", "A"},
         {"g1", "g2"},
         4,
         {"G"}},
    };
    for (const orderCase &c : cases) {
        for (bool grouping : {true, false}) {
            // A negative count marks a tree on which deleting must not be tried, so that row runs
            // its grouping round only.
            if (!grouping && c.deleted < 0)
                continue;
            SCOPED_TRACE(std::string(c.what) + (grouping ? ": grouping" : ": deleting"));
            root()->removeAll(true);
            std::map<std::string, entityBase *> byName;
            for (const char *name : {"A", "B", "C", "D"})
                byName[name] = line(root(), name, 0, 0, 1, 1);
            entityGroup *g = group(root(), "G");
            byName["G"] = g;
            byName["g1"] = line(g, "g1", 6, 6, 7, 7);
            byName["g2"] = line(g, "g2", 8, 8, 9, 9);
            // The damage goes in after the whole tree stands, because it needs the elements by
            // name, and before the operation under test runs.
            c.damage(byName);
            std::vector<entityBase *> selection;
            for (const std::string &name : c.pick)
                selection.push_back(byName[name]);
            if (grouping) {
                auto *made = new entityGroup(&project, root());
                made->name = "new";
                ASSERT_TRUE(groupElements(&project, made, selection));
                EXPECT_EQ(namesOf(root()), c.rootAfterGroup);
                EXPECT_EQ(namesOf(made), c.newGroupHolds);
                EXPECT_EQ(namesOf(g), c.innerAfterGroup);
                for (entityBase *child : made->children)
                    EXPECT_EQ(child->parent, made);
                // An element a damaged list still holds, though another
                // group owns it, leaves that list, so that the tree can be
                // taken down.
                root()->children.remove_if([this](const entityBase *child) { return child->parent != root(); });
            } else {
                EXPECT_EQ(deleteElements(&project, selection), c.deleted);
                EXPECT_EQ(namesOf(root()), c.rootAfterDelete);
            }
        }
    }
}

// The members go in where the group stood, not at the end of the list: A, G, B with g1 and g2 in G
// becomes A, g1, g2, B. Each member's parent must follow, or the tree would name a dissolved group
// as owner.
TEST_F(elementOperationsTest, UngroupingPutsTheMembersInTheGroupsPlace)
{
    line(root(), "A", 0, 0, 1, 1);
    entityGroup *g = group(root(), "G");
    line(g, "g1", 2, 2, 3, 3);
    line(g, "g2", 4, 4, 5, 5);
    line(root(), "B", 6, 6, 7, 7);
    EXPECT_TRUE(ungroupElement(&project, g));
    EXPECT_EQ(namesOf(root()), (std::vector<std::string>{"A", "g1", "g2", "B"}));
    for (entityBase *child : root()->children)
        EXPECT_EQ(child->parent, root());
}

// What the tree hears when a group is dissolved: every member leaves its
// item before the group's item goes (which takes the items below it along),
// and comes back afterwards; the box of the receiving group is its children's.
// Also for a group that lists a member twice, which gives it up once.
TEST_F(elementOperationsTest, UngroupingTellsTheTreeTheMembersLeaveBeforeTheirGroupAndComeBack)
{
    // Also when the first member has no item (the items of the others then
    // leave one by one instead of together).
    for (int variant = 0; variant < 3; ++variant) {
        // Variant 0 is the plain case, 1 lists the middle member twice, and 2 takes the tree item
        // away from the first member.
        const bool listedTwice = variant == 1, firstWithoutItem = variant == 2;
        SCOPED_TRACE(listedTwice ? "a member listed twice"
                                 : (firstWithoutItem ? "the first member without an item" : "each member once"));
        root()->removeAll(true);
        // Cleared after the old tree is removed, so that removals recorded while emptying it do
        // not mix with this round's calls.
        hostCalls.tree.clear();
        line(root(), "A", 0, 0, 1, 1);
        entityGroup *g = group(root(), "G");
        // Tree items are plain non-zero ids here. An item counts as present when its id is not
        // null, so itemOf(0) would look like a missing one.
        g->treeItem = itemOf(1);
        std::vector<entityBase *> members;
        for (int i = 0; i < 3; ++i) {
            const std::string name = "g" + std::to_string(i);
            entityPrimary *member = line(g, name.c_str(), 10.0 * i, -5.0 * i, 10.0 * i + 2, 7);
            member->treeItem = itemOf(10 + uintptr_t(i));
            members.push_back(member);
        }
        if (listedTwice)
            g->children.push_back(members[1]);
        if (firstWithoutItem)
            members[0]->treeItem = wxTreeItemId();
        line(root(), "B", 100, 100, 101, 101);
        root()->updateBoundingBox(nullptr);

        ASSERT_TRUE(ungroupElement(&project, g));
        EXPECT_EQ(namesOf(root()), (std::vector<std::string>{"A", "g0", "g1", "g2", "B"}));
        // Gives the position of the first matching call, or -1 if there was none. Comparing two
        // positions shows which call came first.
        auto indexOf = [&](const std::string &what, const std::string &name) {
            for (size_t i = 0; i < hostCalls.tree.size(); ++i)
                if (hostCalls.tree[i].what == what && hostCalls.tree[i].name == name)
                    return static_cast<int>(i);
            return -1;
        };
        const int groupGone = indexOf("remove", "G");
        ASSERT_GE(groupGone, 0);
        for (entityBase *member : members) {
            const std::string name = member->name.ToStdString();
            SCOPED_TRACE(name);
            const int left = indexOf("remove", name), back = indexOf("add", name);
            ASSERT_GE(back, 0);
            // A member without an item has nothing to take out of the tree, so no removal is
            // expected for it. It still gets an item on the way back, as the checks after this
            // branch require.
            if (firstWithoutItem && member == members[0]) {
                EXPECT_EQ(left, -1);
            } else {
                ASSERT_GE(left, 0);
                EXPECT_LT(left, groupGone);
                EXPECT_GT(back, left);
            }
            EXPECT_TRUE(member->treeItem.IsOk());
            EXPECT_EQ(member->parent, root());
        }
        // Three members and the group make four removals, or three when the first member has no
        // item. A repeated removal for the member listed twice would make five. Each member comes
        // back once, so there are three additions in every variant.
        EXPECT_EQ(hostCalls.count("remove"), firstWithoutItem ? 3 : 4);
        EXPECT_EQ(hostCalls.count("add"), 3);
        // The top is the largest y and the bottom the smallest. A starts at x = 0 and B ends at
        // (101, 101), which gives three of the values. The bottom comes from g2, whose start is
        // (10 * 2, -5 * 2) = (20, -10). Five lines of two points make the count of 10.
        EXPECT_DOUBLE_EQ(root()->topLeft.x, 0);
        EXPECT_DOUBLE_EQ(root()->topLeft.y, 101);
        EXPECT_DOUBLE_EQ(root()->bottomRight.x, 101);
        EXPECT_DOUBLE_EQ(root()->bottomRight.y, -10);
        EXPECT_EQ(root()->pointCount, 10u);
    }
}

// Grouping and deleting a selection in the list's order tell the tree that
// every element with an item leaves it, once, before the group comes (or
// the elements go), whether the first element has an item or not.
TEST_F(elementOperationsTest, GroupingAndDeletingTellTheTreeEveryItemLeavesOnce)
{
    // Deleting and grouping each run with and without an item on the first picked element, four
    // rounds in all.
    for (bool deleting : {false, true})
        for (bool firstWithoutItem : {false, true}) {
            SCOPED_TRACE(std::string(deleting ? "delete" : "group") +
                         (firstWithoutItem ? ", the first without an item" : ", every one with an item"));
            root()->removeAll(true);
            std::vector<entityBase *> selection;
            for (int i = 0; i < 4; ++i) {
                const std::string name = "e" + std::to_string(i);
                entityPrimary *element = line(root(), name.c_str(), i, 0, i + 1, 1);
                element->treeItem = itemOf(20 + uintptr_t(i));
                // e0 is left out of the selection, so the last check can show that an element
                // nobody picked keeps its item.
                if (i > 0)
                    selection.push_back(element);
            }
            if (firstWithoutItem)
                selection.front()->treeItem = wxTreeItemId();
            // The expected calls are written down before the operation runs, since deleting
            // destroys the elements whose names are needed. An element without an item contributes
            // no line.
            std::vector<std::string> expected;
            for (entityBase *element : selection)
                if (!firstWithoutItem || element != selection.front())
                    expected.push_back("remove " + element->name.ToStdString());
            hostCalls.tree.clear();
            if (deleting)
                EXPECT_EQ(deleteElements(&project, selection), 3);
            else
                ASSERT_TRUE(groupElements(&project, new entityGroup(&project, root()), selection));
            std::vector<std::string> calls;
            for (const auto &call : hostCalls.tree)
                calls.push_back(call.what + " " + call.name);
            // The group is appended last, so it is the root's last child, and its addition must
            // come after all the removals. The grouped elements themselves are not added again at
            // this point.
            if (!deleting)
                expected.push_back("add " + root()->children.back()->name.ToStdString());
            EXPECT_EQ(calls, expected);
            // Only grouping leaves the selected elements alive. After deleting, these pointers
            // must not be followed.
            if (!deleting) {
                for (entityBase *element : selection)
                    EXPECT_FALSE(element->treeItem.IsOk());
            }
            EXPECT_TRUE(root()->children.front()->treeItem.IsOk()) << "e0 stays";
        }
}

TEST_F(elementOperationsTest, UngroupingAReferenceGroupGivesNoElementASecondOwner)
{
    entityPrimary *a = line(root(), "A", 0, 0, 1, 1);
    auto *refs = new entityReferenceGroup(&project, root());
    refs->name = "refs";
    root()->addChild(refs, nullptr, false, false);
    // A now stands in two lists, the root's and this one, but the root remains its parent. Moving
    // the listed elements out, as for an ordinary group, would put A into the root's list a second
    // time, so the call has to refuse.
    refs->addChild(a, nullptr, false, false);
    EXPECT_FALSE(ungroupElement(&project, refs));
    EXPECT_EQ(namesOf(root()), (std::vector<std::string>{"A", "refs"}));
    EXPECT_EQ(a->parent, root());
    // Tearing down frees A once (the address sanitizer would see a second).
}

TEST_F(elementOperationsTest, UngroupingASplitGroupLeavesOnlyWhatTheUserPutIn)
{
    entityPrimary *a = line(root(), "A", 0, 0, 300, 200);
    entityPrimary *b = line(root(), "B", 0, 200, 300, 0);
    entitySplitGroup *split = makeSplitGroup(&project, root(), {a, b});
    ASSERT_NE(split, nullptr);
    EXPECT_TRUE(ungroupElement(&project, split));
    EXPECT_EQ(namesOf(root()), (std::vector<std::string>{"A", "B"}));
    // Both flags must be cleared on the way out of the split group, so that A and B are ordinary
    // children of the root again. The list check before this shows that none of the pieces came
    // along.
    for (entityBase *child : root()->children)
        EXPECT_EQ(child->flags & (ENTITY_FLAG_OUTPUT_BY_GROUP | ENTITY_FLAG_NO_BOUNDS), 0u);
}

// ---------------------------------------------------------------------------
// Duplication and deletion

TEST_F(elementOperationsTest, DuplicationPlacesCopiesByKind)
{
    // A plain element's copy is shifted by 10 in x and y: (0, 0) becomes (10, 10) and (1, 2)
    // becomes (11, 12). A group's copy keeps its members' coordinates, but the members must be new
    // elements.
    entityPrimary *a = line(root(), "A", 0, 0, 1, 2);
    entityGroup *g = group(root(), "G");
    line(g, "g1", 5, 5, 6, 6);
    entityBase *copy = nullptr;

    ASSERT_EQ(duplicateElement(&project, a, root(), &copy), RESULT_OK);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "Copy of A");
    EXPECT_EQ(root()->children.back(), copy);
    EXPECT_EQ(worldPoints(copy), (std::vector<std::vector<double>>{{10, 10, 0, 0}, {11, 12, 0, J}}));

    ASSERT_EQ(duplicateElement(&project, g, root(), &copy), RESULT_OK);
    ASSERT_NE(copy, nullptr);
    auto *groupCopy = static_cast<entityGroup *>(copy);
    ASSERT_EQ(groupCopy->getChildCount(), 1);
    EXPECT_EQ(worldPoints(groupCopy->children.front()), worldPoints(g->children.front()));
    EXPECT_NE(groupCopy->children.front(), g->children.front());

    // Duplicating an attachment this way succeeds without making anything. The copy pointer still
    // holds the group's copy from the step before, so the null check also proves that the call
    // resets it.
    entityAdditional *extra = attach(a, "extra", {{0, 0, 0, J}});
    const int before = root()->getChildCount();
    EXPECT_EQ(duplicateElement(&project, extra, root(), &copy), RESULT_OK);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(root()->getChildCount(), before);
}

TEST_F(elementOperationsTest, DuplicatingASplitGroupCopiesItsContentsNotItsPieces)
{
    entityPrimary *a = line(root(), "A", 0, 0, 300, 200);
    entitySplitGroup *split = makeSplitGroup(&project, root(), {a});
    ASSERT_NE(split, nullptr);
    entityBase *copy = nullptr;
    ASSERT_EQ(duplicateElement(&project, split, root(), &copy), RESULT_OK);
    ASSERT_NE(copy, nullptr);
    auto *splitCopy = static_cast<entitySplitGroup *>(copy);
    EXPECT_EQ(splitCopy->params.distanceX, split->params.distanceX);
    int contents = 0;
    // Pieces carry the serial of their split group, and that is how they are told from the
    // contents here. One content element is expected, since one line was put in, and it must be a
    // fresh copy and not A itself.
    for (entityBase *child : splitCopy->children)
        if (child->serial != splitCopy->serial) {
            ++contents;
            EXPECT_NE(child, a);
        }
    EXPECT_EQ(contents, 1);
}

// What withoutDescendants must give, the plain way: each element at its
// first place, unless an element listed anywhere lies above it.
std::vector<entityBase *> topmostByHand(const std::vector<entityBase *> &list)
{
    // The whole list goes into the set before anything is judged, because an ancestor may be
    // listed after its member. For g1, G, g1 the answer is G alone: g1 lies below a listed group,
    // and its second entry has been seen already.
    const std::set<entityBase *> listed(list.begin(), list.end());
    std::set<entityBase *> seen;
    std::vector<entityBase *> kept;
    for (entityBase *element : list) {
        // Nulls are dropped, and of a repeated element only the first entry goes on.
        if (!element || !seen.insert(element).second)
            continue;
        bool below = false;
        // Climbs the parents up to the root, so a listed group is found however far above the
        // element it lies. The element itself is not tested, or every one would count as lying
        // below itself.
        for (const entityBase *at = element->parent; at; at = at->parent)
            below = below || listed.count(const_cast<entityBase *>(at)) > 0;
        if (!below)
            kept.push_back(element);
    }
    return kept;
}

// Long lists are told apart with a filter and exact checks of what it
// cannot rule out; whichever way each list takes, the answer is the plain
// one.
TEST_F(elementOperationsTest, LongSelectionsKeepEachTopmostElementOnceAtItsFirstPlace)
{
    // The elements share one name on purpose or not at no cost: the comparison at the end is by
    // pointer, so only identity and order count.
    std::vector<entityBase *> loose; // 3000 elements in the root
    for (int i = 0; i < 3000; ++i)
        loose.push_back(line(root(), "e", i, 0, i + 1, 1));
    std::vector<entityGroup *> groups; // 300 groups of 4
    std::vector<entityBase *> members;
    for (int g = 0; g < 300; ++g) {
        groups.push_back(group(root(), "G"));
        for (int m = 0; m < 4; ++m)
            members.push_back(line(groups.back(), "m", g, m, g + 1, m + 1));
    }
    // A fixed seed gives the same order on each run with the same standard library, so a failing
    // row can be repeated.
    std::mt19937 rng(7);
    auto shuffled = [&](std::vector<entityBase *> list) {
        std::shuffle(list.begin(), list.end(), rng);
        return list;
    };
    auto every = [](const std::vector<entityBase *> &list, int times) {
        std::vector<entityBase *> out;
        for (int t = 0; t < times; ++t)
            out.insert(out.end(), list.begin(), list.end());
        return out;
    };
    std::vector<entityBase *> someAgain = loose;
    // Repeats 31 of the 3000 elements, numbers 0, 97, 194 and so on up to 2910. They start out at
    // the end of the list, and the shuffle then spreads them.
    for (size_t i = 0; i < loose.size(); i += 97)
        someAgain.push_back(loose[i]);
    std::vector<entityBase *> groupsAndMembers(groups.begin(), groups.end());
    groupsAndMembers.insert(groupsAndMembers.end(), members.begin(), members.end());
    std::vector<entityBase *> fewGroupsWithMembers = members;
    // Lists groups 0, 50, 100, 150 and 200. Their 20 members must go, while the other 1180 stay
    // because their groups are not listed: 1185 elements in the answer.
    for (size_t g = 0; g < 5; ++g)
        fewGroupsWithMembers.push_back(groups[g * 50]);
    std::vector<entityBase *> withNulls = loose;
    withNulls.insert(withNulls.begin() + 10, nullptr);
    withNulls.push_back(nullptr);

    // The rows range from nothing dropped to nearly everything dropped. With the root in the list
    // just the root remains, since the loose elements lie below it; with all groups and members
    // listed, the 300 groups remain.
    const struct {
        const char *what;
        std::vector<entityBase *> list;
    } cases[] = {
        {"each element once", shuffled(loose)},
        {"a few listed again far from their first place", shuffled(someAgain)},
        {"every element three times", every(loose, 3)},
        {"members of groups that are not listed", shuffled(members)},
        {"every group and every member", shuffled(groupsAndMembers)},
        {"members, and a few of their groups", shuffled(fewGroupsWithMembers)},
        {"the root among the elements", shuffled([&] {
             std::vector<entityBase *> list = loose;
             list.push_back(root());
             return list;
         }())},
        {"nulls among them", withNulls},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(withoutDescendants(c.list), topmostByHand(c.list));
    }
}

TEST_F(elementOperationsTest, DeletionNeverTouchesAnElementTwice)
{
    // The count is of elements deleted in their own right: what goes along with its group or owner
    // is not counted. Picking g1 and G therefore gives 1, as does picking the attachment together
    // with A.
    struct deleteCase {
        const char *what;
        std::vector<std::string> pick;
        int deleted;
        std::vector<std::string> rootAfter;
    };
    const std::vector<deleteCase> cases = {
        {"a group and its member", {"g1", "G"}, 1, {"A", "B"}},
        {"an element and its attachment", {"extra", "A"}, 1, {"B", "G"}},
        {"an attachment alone", {"extra"}, 1, {"A", "B", "G"}},
        {"the same element twice", {"B", "B"}, 1, {"A", "G"}},
        {"a member alone", {"g2"}, 1, {"A", "B", "G"}},
    };
    for (const deleteCase &c : cases) {
        SCOPED_TRACE(c.what);
        root()->removeAll(true);
        std::map<std::string, entityBase *> byName;
        byName["A"] = line(root(), "A", 0, 0, 1, 1);
        byName["B"] = line(root(), "B", 2, 2, 3, 3);
        entityGroup *g = group(root(), "G");
        byName["G"] = g;
        byName["g1"] = line(g, "g1", 6, 6, 7, 7);
        byName["g2"] = line(g, "g2", 8, 8, 9, 9);
        byName["extra"] = attach(static_cast<entityPrimary *>(byName["A"]), "extra", {{0, 0, 0, J}});
        std::vector<entityBase *> selection;
        for (const std::string &name : c.pick)
            selection.push_back(byName[name]);
        EXPECT_EQ(deleteElements(&project, selection), c.deleted);
        EXPECT_EQ(namesOf(root()), c.rootAfter);
        // In this row A survives, so its pointer can be followed to see that the attachment really
        // left. In the row that deletes A it could not. The same holds for G in the check after
        // this one.
        if (c.pick == std::vector<std::string>{"extra"}) {
            EXPECT_EQ(static_cast<entityPrimary *>(byName["A"])->attachments->getChildCount(), 0);
        }
        if (c.pick == std::vector<std::string>{"g2"}) {
            EXPECT_EQ(namesOf(g), std::vector<std::string>{"g1"});
        }
    }
}

// Half of 20000 elements grouped, ungrouped, deleted and merged: each takes
// its elements in one pass over the lists (one by one, every element
// rescanned the whole list and recomputed its box: minutes here), and the
// lists end as the element-by-element operations leave them. Four times
// the elements take about four times the work, not sixteen.
TEST_F(elementOperationsTest, ManyElementsAreGroupedUngroupedDeletedAndMergedInOnePass)
{
    // Takes the number of elements so that the same work can be measured at two sizes. The number
    // must be even for the halves to come out. An ASSERT in here leaves only this function, not
    // the whole test.
    auto groupUngroupDeleteMerge = [&](size_t elements) {
        const int count = static_cast<int>(elements);
        auto rebuild = [&](std::vector<entityBase *> &picked, std::vector<std::string> &all) {
            root()->removeAll(true);
            picked.clear();
            all.clear();
            for (int i = 0; i < count; ++i) {
                const std::string name = "e" + std::to_string(i);
                // Element i runs from x = i to i + 0.5, so the box shows which elements are left,
                // and two points each make the point counts easy to foresee.
                entityPrimary *e = line(root(), name.c_str(), i, 0, i + 0.5, 1);
                all.push_back(name);
                // Picks every second element, so the selection is spread over the whole list and
                // never forms one block that could be moved as a piece.
                if (i % 2)
                    picked.push_back(e);
            }
        };
        auto namesOfPicked = [](const std::vector<entityBase *> &picked) {
            std::vector<std::string> names;
            for (const entityBase *e : picked)
                names.push_back(e->name.ToStdString());
            return names;
        };
        std::vector<entityBase *> picked;
        std::vector<std::string> all;

        rebuild(picked, all);
        auto *made = new entityGroup(&project, root());
        made->name = "new";
        ASSERT_TRUE(groupElements(&project, made, picked));
        EXPECT_EQ(namesOf(made), namesOfPicked(picked));
        ASSERT_EQ(root()->getChildCount(), count / 2 + 1);
        EXPECT_EQ(root()->children.back(), made);
        EXPECT_EQ(made->pointCount, static_cast<uint32_t>(count)); // two points each
        ASSERT_TRUE(ungroupElement(&project, made));
        // The new group stood at the end, so ungrouping leaves the even-numbered elements first
        // and the picked ones after them. For six elements that is e0, e2, e4, e1, e3, e5.
        std::vector<std::string> expected;
        for (int i = 0; i < count; i += 2)
            expected.push_back(all[size_t(i)]);
        const std::vector<std::string> pickedNames = namesOfPicked(picked);
        expected.insert(expected.end(), pickedNames.begin(), pickedNames.end());
        EXPECT_EQ(namesOf(root()), expected);

        EXPECT_EQ(deleteElements(&project, picked), count / 2);
        // The picked names form the second half of the expected list, so cutting it to half its
        // length gives what remains after they are deleted.
        expected.resize(size_t(count / 2));
        EXPECT_EQ(namesOf(root()), expected);
        EXPECT_EQ(root()->pointCount, static_cast<uint32_t>(count));
        // The last element left is number count - 2, which ends at count - 2 + 0.5: with 5000
        // elements the right edge lies at 4998.5. The box must have shrunk from 4999.5.
        EXPECT_DOUBLE_EQ(root()->bottomRight.x, count - 2 + 0.5);

        // The picked elements were deleted above, so their pointers are stale and merging needs a
        // new tree.
        rebuild(picked, all);
        entityPrimary *merged = mergeElements(&project, picked, "Merged");
        ASSERT_TRUE(merged);
        EXPECT_EQ(merged->pointCount, static_cast<uint32_t>(count));
        EXPECT_EQ(root()->getChildCount(), count / 2 + 1);
    };
    // Measured in CPU time of this thread, so that waiting for other processes does not count as
    // growth.
    const double growth = workGrowth::fromNToFourN(5000, groupUngroupDeleteMerge, CLOCK_THREAD_CPUTIME_ID, 2);
    EXPECT_LT(growth, workGrowth::linearBound);
}

TEST_F(elementOperationsTest, DeletingAMemberOfASplitGroupRebuildsIt)
{
    entityPrimary *a = line(root(), "A", 0, 0, 300, 200);
    entityPrimary *b = line(root(), "B", 500, 0, 800, 200);
    entitySplitGroup *split = makeSplitGroup(&project, root(), {a, b});
    ASSERT_NE(split, nullptr);
    // A ends at x = 300 and B at x = 800. The two bounds, 700 and 400, lie between those ends, so
    // the check tells whether B's geometry is present without depending on the exact cuts.
    EXPECT_GT(largestX(split), 700);
    EXPECT_EQ(deleteElements(&project, {b}), 1);
    // The pieces that held B's geometry went with the rebuild.
    EXPECT_LT(largestX(split), 400);
    for (entityBase *child : split->children)
        EXPECT_NE(child, b);
}

// ---------------------------------------------------------------------------
// Merging and splitting

TEST_F(elementOperationsTest, MergingCollectsWorldGeometryWithCopiesAndAttachments)
{
    entityPrimary *a = line(root(), "A", 0, 0, 1, 0);
    // The count includes the element itself: three copies at 10 mm put the line at x = 0, 10 and
    // 20. That makes six points, followed by two of B and two of its attachment.
    a->copiesX = 3;
    a->copyDistanceX = 100000; // 10 mm
    entityPrimary *b = line(root(), "B", 0, 5, 1, 5);
    attach(b, "extra", {{7, 7, 0, 0}, {8, 8, 0, J}});
    b->pen = nullptr;
    // B differs from A in its layer, and it has no pen, so a merged element that took its settings
    // from the last contributor would be noticed.
    b->layer = 4;
    a->layer = 2;
    entityPrimary *merged = mergeElements(&project, {a, b}, "Merged");
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->layer, 2); // the first contributor's
    EXPECT_EQ(merged->pen, project.pens.empty() ? nullptr : project.pens[0]);
    EXPECT_EQ(namesOf(root()), std::vector<std::string>{"Merged 3"});
    EXPECT_EQ(worldPoints(merged), (std::vector<std::vector<double>>{{0, 0, 0, 0},
                                                                     {1, 0, 0, J},
                                                                     {10, 0, 0, 0},
                                                                     {11, 0, 0, J},
                                                                     {20, 0, 0, 0},
                                                                     {21, 0, 0, J},
                                                                     {0, 5, 0, 0},
                                                                     {1, 5, 0, J},
                                                                     {7, 7, 0, 0},
                                                                     {8, 8, 0, J}}));
}

TEST_F(elementOperationsTest, MergingKeepsWhatContributedNothing)
{
    entityPrimary *a = line(root(), "A", 0, 0, 300, 200);
    entitySplitGroup *split = makeSplitGroup(&project, root(), {a});
    ASSERT_NE(split, nullptr);
    entityPrimary *b = line(root(), "B", 0, 5, 1, 5);
    // Only the split group: nothing to merge, nothing goes.
    EXPECT_EQ(mergeElements(&project, {split}, "Merged"), nullptr);
    EXPECT_EQ(root()->getChildCount(), 2);
    // With a contributor: the split group stays, B becomes the merged element.
    entityPrimary *merged = mergeElements(&project, {split, b}, "Merged");
    ASSERT_NE(merged, nullptr);
    EXPECT_TRUE(root()->contains(split));
    // B was deleted by the merge, and the merged element may have been allocated at the same
    // address. The second condition keeps that chance from looking like B still being in the list.
    EXPECT_FALSE(root()->contains(b) && b != merged);
    EXPECT_EQ(root()->getChildCount(), 2);
}

// Copies towards negative coordinates are merged where the canvas draws
// them, an element's and its additional geometry's alike.
TEST_F(elementOperationsTest, MergingPutsCopiesAtNegativeDistancesWhereTheyAreDrawn)
{
    entityPrimary *a = line(root(), "A", 0, 0, 1, 0);
    a->copiesX = 2;
    a->copyDistanceX = -100000; // -10 mm
    entityAdditional *extra = attach(a, "extra", {{0, 3, 0, 0}, {1, 3, 0, J}});
    // The attachment has copies of its own, and they repeat with each copy of its owner: 2 * (1 +
    // 2) = 6 strokes. In y they lie at 3 and 3 - 5 = -2, and the owner's second copy shifts all
    // three strokes to x = -10.
    extra->copiesY = 2;
    extra->copyDistanceY = -50000; // -5 mm
    entityPrimary *merged = mergeElements(&project, {a}, "Merged");
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(worldPoints(merged), (std::vector<std::vector<double>>{{0, 0, 0, 0},
                                                                     {1, 0, 0, J},
                                                                     {0, 3, 0, 0},
                                                                     {1, 3, 0, J},
                                                                     {0, -2, 0, 0},
                                                                     {1, -2, 0, J},
                                                                     {-10, 0, 0, 0},
                                                                     {-9, 0, 0, J},
                                                                     {-10, 3, 0, 0},
                                                                     {-9, 3, 0, J},
                                                                     {-10, -2, 0, 0},
                                                                     {-9, -2, 0, J}}));
}

// A tree nested deeper than any pass follows (a damaged file can hold
// one): merging it would leave the deepest strokes out and then delete
// them with the rest, so the merge is refused and nothing changes.
TEST_F(elementOperationsTest, MergingATreeBeyondTheWalksLimitsIsRefusedAndChangesNothing)
{
    entityGroup *top = group(root(), "Top");
    // Near lies within reach and Deep does not, so a merge that simply took what it could find
    // would succeed here and lose Deep.
    line(top, "Near", 0, 0, 1, 0);
    entityGroup *g = top;
    for (int i = 0; i < WALK_MAX_DEPTH; ++i)
        g = group(g, "g");
    line(g, "Deep", 5, 5, 6, 5);
    // Starts as success so that the check shows the refusal was written. The null pointer alone
    // would not tell a refusal from a selection that has nothing to merge.
    int result = RESULT_OK;
    EXPECT_EQ(mergeElements(&project, {top}, "Merged", &result), nullptr);
    EXPECT_EQ(result, RESULT_INVALID_DATA);
    EXPECT_EQ(namesOf(root()), std::vector<std::string>{"Top"});
    EXPECT_EQ(namesOf(top), (std::vector<std::string>{"Near", "g"}));

    // Copies beyond the limits are refused likewise.
    entityPrimary *wide = line(root(), "Wide", 0, 0, 1, 0);
    // One more than the limit, the smallest count that has to be refused.
    wide->copiesX = WALK_MAX_COPIES_PER_AXIS + 1;
    result = RESULT_OK;
    EXPECT_EQ(mergeElements(&project, {wide}, "Merged", &result), nullptr);
    EXPECT_EQ(result, RESULT_INVALID_DATA);
    EXPECT_EQ(namesOf(root()), (std::vector<std::string>{"Top", "Wide"}));
}

TEST_F(elementOperationsTest, MergingReadsTransformedPointsThatAreUpToDate)
{
    entityPrimary *a = line(root(), "A", 0, 0, 1, 0);
    // Only the matrix changes here; the transformed points still hold x = 0 and 1 from when the
    // line was made. The merge has to recompute them to arrive at 5 and 6.
    vado_matrix_translate(a->matrix, 5, 0, 0);
    a->geometryValid = 0; // moved, not yet recomputed
    entityPrimary *merged = mergeElements(&project, {a}, "Merged");
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(worldPoints(merged), (std::vector<std::vector<double>>{{5, 0, 0, 0}, {6, 0, 0, J}}));
}

TEST_F(elementOperationsTest, ExtrusionIsCheckedBeforeTheSelectionChanges)
{
    entityPrimary *a = line(root(), "A", 0, 0, 10, 0);
    entityPrimary *b = line(root(), "B", 0, 5, 10, 5);
    // A dense polyline: 7000 points times 10001 outlines pass the point limit.
    entityPrimary *dense = line(root(), "dense", 0, 0, 0, 0);
    // The points belong to the geometry library, so the old array is released with its function
    // before the pointer is replaced. The count is set once the new array is filled, and only then
    // is the geometry computed.
    vado_geom_release(dense->points);
    dense->points = vado_geom_realloc(nullptr, 7000);
    for (int i = 0; i < 7000; ++i) {
        // The new array is not assumed to be zeroed: each point is cleared first, since only x and
        // y are set below and the flags must be 0.
        dense->points[i] = geometryPoint{};
        dense->points[i].x = i * 0.01;
        dense->points[i].y = (i % 2) * 0.01 + 20;
    }
    dense->pointCount = 7000;
    dense->updateGeometry(true);

    struct refused {
        const char *what;
        std::vector<entityBase *> selection;
        double distance, length;
        unsigned char axis;
        int result;
        std::vector<const char *> said; // the refusal names the count and the limit
    };
    const std::vector<refused> table = {
        {"too many copies", {a, b}, 0.001, 100, 3, RESULT_OK, {"100000 copies", "10000"}},
        {"too many points", {dense}, 0.01, 100, 3, RESULT_OK, {"70007000 points", "67108864"}},
        {"no such axis", {a, b}, 1, 10, 4, RESULT_NOT_FOUND, {}},
    };
    const auto before = worldPoints(a);
    for (const refused &r : table) {
        SCOPED_TRACE(r.what);
        // Not a value any row expects, so the comparison shows that the call set it.
        int result = -1;
        wxString refusal;
        EXPECT_EQ(
            extrudeSelection(&project, r.selection, "Extruded", r.distance, r.length, r.axis, 2, &result, &refusal),
            nullptr);
        EXPECT_EQ(result, r.result);
        EXPECT_EQ(refusal.empty(), r.said.empty()) << refusal;
        for (const char *text : r.said)
            EXPECT_TRUE(refusal.Contains(text)) << refusal;
        EXPECT_EQ(namesOf(root()), (std::vector<std::string>{"A", "B", "dense"}));
        EXPECT_EQ(worldPoints(a), before);
        EXPECT_EQ(dense->pointCount, 7000u);
    }

    // Within the limits: the merged outline and ten copies below it.
    entityPrimary *extruded = extrudeSelection(&project, {a, b}, "Extruded", 1, 10, 3, 2);
    ASSERT_NE(extruded, nullptr);
    EXPECT_EQ(namesOf(root()), (std::vector<std::string>{"dense", extruded->name.ToStdString()}));
    // The two lines have four points, and the outline plus 10 / 1 = 10 copies makes eleven sets:
    // 44 points. The copies go towards negative z, so the last point lies at -10, and each set
    // closes with one contour end.
    ASSERT_EQ(extruded->pointCount, 44u);
    EXPECT_EQ(extruded->transformedPoints[43].z, -10);
    int contourEnds = 0;
    for (uint32_t i = 0; i < extruded->pointCount; ++i)
        contourEnds += (extruded->points[i].flags & VADO_PT_CONTOUR_END) ? 1 : 0;
    EXPECT_EQ(contourEnds, 11);
}

TEST_F(elementOperationsTest, SplittingCutsAtContourEndsOrStrokeEndsAndKeepsTheRest)
{
    // One point list and the sizes of the pieces it must fall into. Only x and the flags of the
    // points are used.
    struct splitCase {
        const char *what;
        std::vector<testPoint> points;
        std::vector<int> pieceSizes; // empty: nothing to cut
    };
    // In the first row contour ends at points 1, 3 and 5 give 2, 2, 2, and the stroke ends at 0, 2
    // and 4 are ignored. In the second there is just one contour end, so the stroke ends at 1, 2,
    // 3 and 4 cut instead: 2, 1, 1, 1.
    const std::vector<splitCase> cases = {
        {"three contour sets; stroke ends inside do not cut",
         {{0, 0, 0, J}, {1, 0, 0, J | C}, {2, 0, 0, J}, {3, 0, 0, J | C}, {4, 0, 0, 0}, {5, 0, 0, J | C}},
         {2, 2, 2}},
        {"one contour end: the stroke ends cut",
         {{0, 0, 0, 0}, {1, 0, 0, J}, {2, 0, 0, J}, {3, 0, 0, J}, {4, 0, 0, J | C}},
         {2, 1, 1, 1}},
        {"points after the last stroke end form the last piece",
         {{0, 0, 0, J}, {1, 0, 0, J}, {2, 0, 0, 0}, {3, 0, 0, 0}},
         {1, 1, 2}},
        {"a single stroke is not cut", {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, J}}, {}},
    };
    for (const splitCase &c : cases) {
        SCOPED_TRACE(c.what);
        root()->removeAll(true);
        auto *element = new entityPrimary(&project, root());
        element->name = "E";
        element->layer = 7;
        // Filled by hand because setPoints takes an initializer list and the table holds vectors.
        // Each point is cleared first, as only x and the flags are copied.
        element->points = vado_geom_realloc(nullptr, static_cast<int>(c.points.size()));
        for (size_t i = 0; i < c.points.size(); ++i) {
            element->points[i] = geometryPoint{};
            element->points[i].x = c.points[i].x;
            element->points[i].flags = c.points[i].flags;
        }
        element->pointCount = static_cast<uint32_t>(c.points.size());
        element->updateGeometry(true);
        root()->addChild(element, nullptr, false, false);

        entityGroup *pieces = splitElement(&project, element, "E");
        if (c.pieceSizes.empty()) {
            EXPECT_EQ(pieces, nullptr);
            EXPECT_EQ(namesOf(root()), std::vector<std::string>{"E"});
            continue;
        }
        ASSERT_NE(pieces, nullptr);
        // The list looks the same as before by name, but the entry is now the group of pieces,
        // standing in the element's place and carrying the name that was passed in.
        EXPECT_EQ(namesOf(root()), std::vector<std::string>{"E"});
        EXPECT_EQ(root()->children.front(), pieces);
        std::vector<int> sizes;
        int total = 0, number = 1;
        for (entityBase *piece : pieces->children) {
            sizes.push_back(static_cast<int>(piece->pointCount));
            total += static_cast<int>(piece->pointCount);
            // Pieces are numbered from 1 in the order of the points, and each inherits the layer
            // of the element that was cut.
            EXPECT_EQ(piece->name, wxString::Format("Splitted %d", number++));
            EXPECT_EQ(piece->layer, 7);
        }
        EXPECT_EQ(sizes, c.pieceSizes);
        // Together the pieces hold as many points as the element had, so neither a cut nor the
        // open end after the last stroke lost one.
        EXPECT_EQ(total, static_cast<int>(c.points.size()));
    }
}

// ---------------------------------------------------------------------------
// Optimising and reducing

TEST_F(elementOperationsTest, OptimisingReordersStrokesFromTheTopLeftCorner)
{
    // The far stroke first in the array; the near one starts at the corner.
    entityPrimary *e = makePrimary(&project, root(), "E", {{50, 0, 0, 0}, {60, 0, 0, J}, {0, 10, 0, 0}, {5, 10, 0, J}});
    root()->addChild(e, nullptr, false, false);
    ASSERT_EQ(optimiseElementStrokes(e, false), RESULT_OK);
    // The top left corner of the box is (0, 10). The second stroke starts there and so comes
    // first, ahead of the one starting at (50, 0). Strokes move whole, with the J still on their
    // last points.
    EXPECT_EQ(sourcePoints(e),
              (std::vector<std::vector<double>>{{0, 10, 0, 0}, {5, 10, 0, J}, {50, 0, 0, 0}, {60, 0, 0, J}}));
    // A single stroke stays as it is.
    entityPrimary *single = makePrimary(&project, root(), "S", {{9, 0, 0, 0}, {0, 9, 0, J}});
    root()->addChild(single, nullptr, false, false);
    ASSERT_EQ(optimiseElementStrokes(single, false), RESULT_OK);
    EXPECT_EQ(sourcePoints(single), (std::vector<std::vector<double>>{{9, 0, 0, 0}, {0, 9, 0, J}}));
    // Strokes count by their ends: a far stroke ended and a near one left
    // open at the end of the points make one stroke end, and nothing moves.
    entityPrimary *unended =
        makePrimary(&project, root(), "O", {{50, 0, 0, 0}, {60, 0, 0, J}, {0, 10, 0, 0}, {5, 10, 0, 0}});
    root()->addChild(unended, nullptr, false, false);
    ASSERT_EQ(optimiseElementStrokes(unended, false), RESULT_OK);
    EXPECT_EQ(sourcePoints(unended),
              (std::vector<std::vector<double>>{{50, 0, 0, 0}, {60, 0, 0, J}, {0, 10, 0, 0}, {5, 10, 0, 0}}));
}

TEST_F(elementOperationsTest, NaiveNearestStartFollowsTheScoreAndTies)
{
    // A stroke starts at point 0 and after each J, so the starts are 0, 2 and 4; the last is a
    // stroke of a single point.
    const geometryPoint pts[] = {
        {4, 0, 0, 0, {}}, {5, 0, 0, J, {}}, {-4, 0, 0, 0, {}}, {-5, 0, 0, J, {}}, {0, 4, 0, J, {}}};
    geometryPoint current{}, reference{};
    reference.x = -10;
    double score = 0;
    // Out of range for five points, so the check shows that the call wrote the index.
    uint32_t index = 99;
    // Starts 0, 2 and 4 lie 4 mm from the current position; start 2 is
    // nearest to the reference.
    ASSERT_TRUE(findNearestStart(pts, 5, {}, current, reference, false, &score, &index));
    // From the reference at (-10, 0) start 2 is 6 away, start 4 about 10.8 and start 0 is 14,
    // which settles the tie in distance from the current position.
    EXPECT_EQ(index, 2u);
    // With the reference at the current position the scores tie: the
    // earlier start wins.
    ASSERT_TRUE(findNearestStart(pts, 5, {}, current, current, false, &score, &index));
    EXPECT_EQ(index, 0u);
    // The flags mark points already used, and an empty list marks none. With all three starts
    // marked nothing is left to find, and the call says so instead of giving an index.
    EXPECT_FALSE(findNearestStart(pts, 5, {true, false, true, false, true}, current, current, false, &score, &index));
}

TEST_F(elementOperationsTest, ReducingWalksGroupsAndShortensAttachmentsByLength)
{
    entityGroup *g = group(root(), "G");
    entityPrimary *inner =
        makePrimary(&project, g, "inner", {{0, 0, 0, 0}, {0.001, 0, 0, 0}, {10, 0, 0, 0}, {20, 0.0001, 0, J}});
    g->addChild(inner, nullptr, false, false);
    entityAdditional *extra = attach(inner, "extra", {{0, 0, 0, 0}, {0.001, 0, 0, 0}, {10, 0, 0, J}});
    // Only the angle step: the inner element loses its flat corner, the
    // attachment still loses its short line.
    EXPECT_GE(reduceElementGeometry(g, 0.01, 0.01, 2), 1);
    // The attachment goes from three points to two: the line from 0 to 0.001 is shorter than 0.01.
    // It is reached through the inner element although only the group was passed in.
    EXPECT_EQ(extra->pointCount, 2u);
    EXPECT_LT(inner->pointCount, 4u);
    // Whatever is dropped in between, the first and last points of the stroke must stay where they
    // were.
    EXPECT_EQ(inner->points[0].x, 0);
    EXPECT_EQ(inner->points[inner->pointCount - 1].x, 20);
}

TEST_F(elementOperationsTest, ReducingAReferenceGroupReducesWhatItListsOnce)
{
    entityPrimary *member = makePrimary(&project, root(), "member", {{0, 0, 0, 0}, {0.001, 0, 0, 0}, {10, 0, 0, J}});
    root()->addChild(member, nullptr, false, false);
    // Lives on the stack and lists the member twice without owning it. It is destroyed at the end
    // of the test, before TearDown empties the root, which still has the member to delete.
    entityReferenceGroup references(&project, nullptr);
    references.addChild(member, nullptr, false, false);
    references.addChild(member, nullptr, false, false);
    // The result counts the member once although the list names it twice.
    EXPECT_EQ(reduceElementGeometry(&references, 0.01, 0.01, 1), 1);
    EXPECT_EQ(member->pointCount, 2u);
    EXPECT_EQ(member->points[1].x, 10);
}

// ---------------------------------------------------------------------------
// Point edits

TEST_F(elementOperationsTest, PointInsertionAndLineDeletionFollowTheSelectedRows)
{
    // One flag per point row, a command, and the points expected afterwards, given as x and flags
    // only because the line lies along y = 0.
    struct pointCase {
        const char *what;
        int command; // 0 insert before, 1 insert after, 2 delete lines
        std::vector<bool> rows;
        std::vector<std::vector<double>> after; // x and flags
    };
    // New points are midpoints of the old neighbours: before rows 1 and 2 that is (0 + 10) / 2 = 5
    // and (10 + 20) / 2 = 15. An edge row without a neighbour on that side adds nothing. Deleting
    // a line keeps both points and sets J on the first, so point 20 becomes a stroke end. It takes
    // both ends of a line to be selected.
    const std::vector<pointCase> cases = {
        {"before the first row inserts nothing", 0, {true, false, false, false}, {{0, 0}, {10, 0}, {20, 0}, {30, J}}},
        {"before rows 1 and 2: midpoints of the old points",
         0,
         {false, true, true, false},
         {{0, 0}, {5, 0}, {10, 0}, {15, 0}, {20, 0}, {30, J}}},
        {"after the last row inserts nothing", 1, {false, false, false, true}, {{0, 0}, {10, 0}, {20, 0}, {30, J}}},
        {"after row 0", 1, {true, false, false, false}, {{0, 0}, {5, 0}, {10, 0}, {20, 0}, {30, J}}},
        {"lines between rows 2 and 3", 2, {false, false, true, true}, {{0, 0}, {10, 0}, {20, J}, {30, J}}},
        {"one row deletes no line", 2, {false, false, true, false}, {{0, 0}, {10, 0}, {20, 0}, {30, J}}},
    };
    for (const pointCase &c : cases) {
        SCOPED_TRACE(c.what);
        root()->removeAll(true);
        entityPrimary *e =
            makePrimary(&project, root(), "E", {{0, 0, 0, 0}, {10, 0, 0, 0}, {20, 0, 0, 0}, {30, 0, 0, J}});
        root()->addChild(e, nullptr, false, false);
        if (c.command == 2)
            deleteLines(e, c.rows);
        else
            EXPECT_EQ(insertPoints(e, c.rows, c.command == 1), RESULT_OK);
        std::vector<std::vector<double>> got;
        for (uint32_t i = 0; i < e->pointCount; ++i)
            got.push_back({e->points[i].x, static_cast<double>(e->points[i].flags)});
        EXPECT_EQ(got, c.after);
    }
}

TEST_F(elementOperationsTest, ATypedWorldPointGoesBackThroughTheMatrix)
{
    entityPrimary *e = makePrimary(&project, root(), "E", {{0, 0, 0, 0}, {10, 0, 0, J}});
    root()->addChild(e, nullptr, false, false);
    vado_matrix_translate(e->matrix, 5, 7, 0);
    e->geometryValid = 0;
    const double xyz[3] = {1, 2, 3};
    ASSERT_TRUE(setPointFromWorld(e, 1, xyz));
    // The translation is undone: 1 - 5 = -4, 2 - 7 = -5, and z stays 3. The point keeps its J, so
    // an edited coordinate does not join or break strokes.
    EXPECT_EQ(sourcePoints(e)[1], (std::vector<double>{-4, -5, 3, J}));
    // The element has two points, so index 2 is the first one past the end. It is refused, as is a
    // negative index.
    EXPECT_FALSE(setPointFromWorld(e, 2, xyz));
    EXPECT_FALSE(setPointFromWorld(e, -1, xyz));
    // A scale of 0 in x maps all x to one value, so there is no way back from world to source
    // coordinates. The call must refuse and leave the point as it was.
    vado_matrix_scale(e->matrix, 0, 1, 1); // singular
    EXPECT_FALSE(setPointFromWorld(e, 0, xyz));
    EXPECT_EQ(sourcePoints(e)[0], (std::vector<double>{0, 0, 0, 0}));
}
