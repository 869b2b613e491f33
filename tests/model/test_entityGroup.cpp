/*
 * Tests how a group keeps its child list and what it derives from that list: order, box, point
 * count, spot size, matrix, bounds flag and insertion count. One fixture hangs an empty group
 * under the project's root, and the tests add small elements to it and read the results back.
 * Batch operations are judged by building two equal groups, changing one call by call and the
 * other in one pass, and comparing them. Tree and plug-in traffic goes to recorders, so tests
 * count calls instead of needing a window. Ownership matters throughout: a destroyed child goes
 * with its group, a detached one is the test's to delete.
 */
#include "modelTestSupport.h"

#include "model/entityAdditional.h"
#include "model/entityInput.h"
#include "model/entityPostproc.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Fixture with one group under the project's root, plus helpers to fill and compare groups.
// Elements go in without tree items unless a test asks for them, so the tree recorder holds just
// what that test causes.
class groupTest : public modelTest {
protected:
    // Held by project.rootGroup once SetUp has run. A test that destroys it through the root must
    // not use this pointer afterwards.
    entityGroup *group = nullptr;

    void SetUp() override
    {
        // The base part comes first, because the group is built on the project that the base
        // fixture provides.
        modelTest::SetUp();
        group = new entityGroup(&project, project.rootGroup);
        project.rootGroup->addChild(group, nullptr, false, false);
    }

    // Appends a new element to the given group, or to the fixture's group when none is named. The
    // target takes ownership; the returned pointer is for looking at the element. Matrix or flag
    // changes made after this call come too late for what addChild has already worked out, so
    // tests that need them there build the element with makePrimary first.
    entityPrimary *add(const char *name, std::initializer_list<testPoint> pointList, entityGroup *to = nullptr)
    {
        entityGroup *target = to ? to : group;
        entityPrimary *e = makePrimary(&project, target, name, pointList);
        target->addChild(e, nullptr, false, false);
        return e;
    }

    // Joins the child names with commas, as in "a,x,b". An unnamed child after a named one shows
    // as an empty place, so two of them at the end give ",,"; one at the very front leaves no
    // trace, because the separator depends on the text gathered so far.
    static std::string order(entityGroup *g)
    {
        std::string names;
        // An iterator of its own leaves the group's built-in cursor where the test had it.
        entityGroup::iterator it;
        for (entityBase *e = g->getChild(true, &it); e; e = g->getChild(false, &it))
            names += (names.empty() ? "" : ",") + e->name.ToStdString();
        return names;
    }

    // Compares exactly, without a tolerance: the matrices compared are expected to come from the
    // same arithmetic or to be plain copies, so a rounding difference would already mean another
    // path was taken.
    static bool sameMatrix(const double *a, const double *b)
    {
        for (int i = 0; i < 16; ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }

    static bool isIdentity(const double *m)
    {
        // In a 4 x 4 matrix stored as 16 values the diagonal sits at indices 0, 5, 10 and 15,
        // which are the multiples of 5.
        for (int i = 0; i < 16; ++i)
            if (m[i] != (i % 5 == 0 ? 1.0 : 0.0))
                return false;
        return true;
    }

    // The two groups hold the same children in the same order and ended with
    // the same box, point count, spot size and matrix.
    static void expectSameGroup(entityGroup *made, entityGroup *reference)
    {
        // Names stand for the children here, since the two groups hold different objects built
        // alike. The coordinates are compared exactly for the same reason as the matrices.
        EXPECT_EQ(order(made), order(reference));
        EXPECT_EQ(made->pointCount, reference->pointCount);
        EXPECT_EQ(made->maxSpotSize, reference->maxSpotSize);
        EXPECT_EQ(made->topLeft.x, reference->topLeft.x);
        EXPECT_EQ(made->topLeft.y, reference->topLeft.y);
        EXPECT_EQ(made->topLeft.z, reference->topLeft.z);
        EXPECT_EQ(made->bottomRight.x, reference->bottomRight.x);
        EXPECT_EQ(made->bottomRight.y, reference->bottomRight.y);
        EXPECT_EQ(made->bottomRight.z, reference->bottomRight.z);
        EXPECT_EQ(made->centre.x, reference->centre.x);
        EXPECT_EQ(made->centre.y, reference->centre.y);
        EXPECT_TRUE(sameMatrix(made->matrix, reference->matrix));
    }
};

// Index 3 equals the number of children, so it appends just as 7 (beyond the end) and -1 do. An
// append reaches the tree as position -1, while 0 and 1 are passed on unchanged.
TEST_F(groupTest, InsertionPutsTheChildAtTheGivenIndex)
{
    struct insertion {
        int position;
        const char *expected;
    };
    const insertion cases[] = {
        {0, "x,a,b,c"}, {1, "a,x,b,c"}, {3, "a,b,c,x"}, {7, "a,b,c,x"}, {-1, "a,b,c,x"},
    };
    // Declared outside the loop because x keeps a pointer to it until the next removeAll.
    entityDescriptor kind;
    for (const auto &c : cases) {
        group->removeAll(true);
        add("a", {{0, 0, 0, 0}});
        add("b", {{0, 0, 0, 0}});
        add("c", {{0, 0, 0, 0}});
        auto *x = makePrimary(&project, group, "x", {{0, 0, 0, 0}});
        // Drops the removal recorded when the previous round's x, which had a tree item, was
        // destroyed. Without this the count of one below would hold in the first round alone.
        hostCalls.tree.clear();
        group->insertChild(c.position, x, &kind, true, false);
        EXPECT_EQ(order(group), c.expected) << c.position;
        // The tree item goes to the same place; an appended child's at the end.
        ASSERT_EQ(hostCalls.tree.size(), 1u);
        EXPECT_EQ(hostCalls.tree[0].position, c.position >= 3 ? -1 : c.position) << c.position;
        EXPECT_EQ(group->getChildCount(), 4);
        EXPECT_TRUE(group->contains(x));
    }
    // The group outlives this function, but the descriptor on the stack does not, so the children
    // pointing at it have to go first.
    group->removeAll(true);
}

// Each insertion counts, whether or not it gives a name: "first" is 1, the unnamed child without
// descriptor is 2, so the third becomes "Gruppe 3" although it is the first to be named. The
// hidden one brings the counter to 4.
TEST_F(groupTest, UnnamedChildrenAreNumberedByTheInsertionCount)
{
    // The generated name uses the translation of the descriptor's name, so a translation that
    // differs from the original shows that it was looked up.
    hostCalls.translations["Group"] = "Gruppe";
    entityDescriptor kind;
    *kind.name = "Group";

    group->addChild(makePrimary(&project, group, "first", {{0, 0, 0, 0}}), &kind, true, false);
    group->addChild(makePrimary(&project, group, "", {{0, 0, 0, 0}}), nullptr, true, false);
    auto *third = makePrimary(&project, group, "", {{0, 0, 0, 0}});
    group->insertChild(0, third, &kind, true, true);
    auto *hidden = makePrimary(&project, group, "", {{0, 0, 0, 0}});
    group->addChild(hidden, &kind, false, false);

    EXPECT_EQ(third->name, "Gruppe 3");
    EXPECT_EQ(third->descriptor, &kind);
    EXPECT_TRUE(third->treeItem.IsOk());
    EXPECT_EQ(group->getChild(true)->name, "Gruppe 3");
    // A named child keeps its name; without tree or without descriptor
    // nothing is named or described.
    EXPECT_EQ(order(group), "Gruppe 3,first,,");
    EXPECT_EQ(hidden->descriptor, nullptr);
    EXPECT_EQ(group->nameCounter, 4u);

    // Two of the four children reach the tree: the second had no descriptor and the fourth was
    // added with the tree switched off. The appended one is reported at -1, the inserted one at
    // its index 0.
    ASSERT_EQ(hostCalls.count("add"), 2);
    EXPECT_EQ(hostCalls.tree[0].position, -1);
    EXPECT_EQ(hostCalls.tree[1].position, 0);
    EXPECT_EQ(hostCalls.tree[1].name, "Gruppe 3");
    EXPECT_EQ(hostCalls.count("select"), 1);
    group->removeAll(true);
}

// Two kinds of descriptor meet here: one allocated for the child, which the child has to free, and
// one on the stack shared by reference, which it must leave alone.
TEST_F(groupTest, ADescriptionTheChildOwnedIsFreedWhenReplaced)
{
    // The sanitizers' leak check catches the owned description if it is lost.
    entityDescriptor shared;
    *shared.name = "Shared";
    auto *child = makePrimary(&project, group, "own", {{0, 0, 0, 0}});
    child->descriptor = new entityDescriptor(1);
    group->addChild(child, &shared, true, false);
    EXPECT_EQ(child->descriptor, &shared);

    // Its own description handed in again stays with it.
    auto *keeper = makePrimary(&project, group, "keeper", {{0, 0, 0, 0}});
    // Replacing must notice that old and new are the same object. Freeing the old one first would
    // leave the child pointing at released memory, and the later removeAll would free it again.
    auto *own = new entityDescriptor(1);
    keeper->descriptor = own;
    group->addChild(keeper, own, true, false);
    EXPECT_EQ(keeper->descriptor, own);
    group->removeAll(true);
}

// With a single child the group carries that child's matrix; with two differing ones it falls back
// to the identity. Removing one brings back the matrix of the child that is left, and an empty
// group has the identity.
TEST_F(groupTest, TheGroupMatrixFollowsItsChildren)
{
    auto *a = makePrimary(&project, group, "a", {{0, 0, 0, 0}});
    vado_matrix_translate(a->matrix, 3, 4, 5);
    group->addChild(a, nullptr, false, false);
    EXPECT_TRUE(sameMatrix(group->matrix, a->matrix));

    auto *b = makePrimary(&project, group, "b", {{0, 0, 0, 0}});
    vado_matrix_scale(b->matrix, 2, 2, 2);
    group->addChild(b, nullptr, false, false);
    EXPECT_TRUE(isIdentity(group->matrix));

    group->removeChild(a, true);
    EXPECT_TRUE(sameMatrix(group->matrix, b->matrix));

    // A copy, not a reference: the box is compared after the group has changed.
    const geometryPoint boxBefore = group->topLeft;
    group->detachChild(b, false);
    EXPECT_TRUE(isIdentity(group->matrix));
    // Removing the last child keeps the box.
    EXPECT_DOUBLE_EQ(group->topLeft.x, boxBefore.x);
    EXPECT_DOUBLE_EQ(group->topLeft.y, boxBefore.y);
    // Detached above, so no group frees it any more.
    delete b;
}

// Removing many children in one pass ends exactly as the calls one by one:
// order of the rest, box (also the box an emptied group keeps), point
// count and matrix; with and without destroying; walking the list or at the
// positions read from it (detached nodes kept or let go).
TEST_F(groupTest, RemovingManyChildrenAtOnceEndsAsRemovingThemOneByOne)
{
    // Selects the arguments of removeChildren: no position index at all, an index built from the
    // list beforehand, or that index plus a list which receives the detached nodes.
    enum way { walking, atPositions, atPositionsKeepingNodes };
    struct removal {
        const char *what;
        std::vector<int> removed; // indices into the five children, in order
    };
    // The fifth case names child 1 twice, so the batch must cope with a repeat, also when the
    // first mention has destroyed the element. The last case passes an empty batch, which has to
    // change nothing.
    const removal cases[] = {
        {"some", {3, 1}},
        {"all but one", {0, 1, 2, 4}},
        {"all", {2, 0, 4, 1, 3}},
        {"all, last first", {4, 3, 2, 1, 0}},
        {"the only one it had last", {1, 1, 0, 2, 3, 4}},
        {"none of them", {}},
    };
    for (const removal &c : cases)
        for (bool destroy : {false, true})
            for (way how : {walking, atPositions, atPositionsKeepingNodes}) {
                SCOPED_TRACE(std::string(c.what) + (destroy ? ", destroyed" : ", detached") + ", way " +
                             std::to_string(int(how)));
                // Index 0 is the reference changed one call at a time, index 1 the group changed
                // in one pass. Both are built afresh for each combination, since removal uses them
                // up.
                entityGroup *pair[2];
                std::vector<entityBase *> made[2];
                for (int g = 0; g < 2; ++g) {
                    pair[g] = new entityGroup(&project, project.rootGroup);
                    for (int i = 0; i < 5; ++i) {
                        // The children spread over both axes and each gets a different shift, so
                        // box and matrix tell which ones remain. After "all but one", for example,
                        // e3 is left, with its source points starting at (30, 27) and a matrix
                        // that moves by 3 in x.
                        const double x = i * 10.0, y = i * i * 3.0;
                        const std::string name = "e" + std::to_string(i);
                        auto *e = add(name.c_str(), {{x, y, 0, 0}, {x + 1 + i, y - 2, i * 1.0, VADO_PT_JUMP}}, pair[g]);
                        vado_matrix_translate(e->matrix, i, 0, 0);
                        made[g].push_back(e);
                    }
                }
                std::vector<entityBase *> batch;
                for (int i : c.removed)
                    batch.push_back(made[1][size_t(i)]);
                // The reference: detachChild or removeChild per element, each
                // element once, in the same order.
                std::vector<bool> gone(5, false);
                // The single calls need the repeat filtered out: with destroy set, a second
                // removeChild for element 1 would be handed a freed pointer. The batch above keeps
                // the repeat on purpose.
                for (int i : c.removed) {
                    if (gone[size_t(i)])
                        continue;
                    gone[size_t(i)] = true;
                    if (destroy)
                        pair[0]->removeChild(made[0][size_t(i)], true);
                    else
                        pair[0]->detachChild(made[0][size_t(i)], false);
                }
                // Has to be built while the list is still complete, because it records where each
                // child stands.
                childPositions positions(pair[1]->children);
                entityGroup::childList kept;
                pair[1]->removeChildren(batch, destroy, false, how == walking ? nullptr : &positions,
                                        how == atPositionsKeepingNodes ? &kept : nullptr);
                // The index is kept in step with the list: removed children must be gone from it
                // and the others still present, so that it can serve a further removal.
                if (how != walking) {
                    for (int i = 0; i < 5; ++i)
                        EXPECT_EQ(positions.holds(made[1][size_t(i)]), !gone[size_t(i)]) << i;
                }
                // Kept nodes hold each detached element once, in the order given.
                std::vector<entityBase *> keptExpected;
                // Destroyed elements leave nothing to hand over, so the list of kept nodes is
                // expected to be empty in that case.
                if (how == atPositionsKeepingNodes && !destroy)
                    for (int i : c.removed)
                        if (std::find(keptExpected.begin(), keptExpected.end(), made[1][size_t(i)]) ==
                            keptExpected.end())
                            keptExpected.push_back(made[1][size_t(i)]);
                EXPECT_EQ(std::vector<entityBase *>(kept.begin(), kept.end()), keptExpected);

                expectSameGroup(pair[1], pair[0]);
                for (int g = 0; g < 2; ++g) {
                    // Detached elements belong to the test. Looping over the indices 0 to 4, not
                    // over c.removed, deletes each of them once even where the case lists an index
                    // twice.
                    if (!destroy)
                        for (int i = 0; i < 5; ++i)
                            if (std::find(c.removed.begin(), c.removed.end(), i) != c.removed.end())
                                delete made[g][size_t(i)];
                    delete pair[g];
                }
            }
}

// Appending many children at once ends exactly as addChild one by one:
// order, bit 2, insertion count, box, point count, spot size and matrix,
// into an empty group and one that holds children already; the nodes move
// over, and prepare sees each child once, in order, before it is counted.
TEST_F(groupTest, AppendingManyChildrenAtOnceEndsAsAddingThemOneByOne)
{
    struct appending {
        const char *what;
        int alreadyHeld; // children the groups hold before
        std::vector<bool> noBounds; // bit 2 of each appended child
    };
    // The group's bit is set when each child has it, so "all without bounds" must end with it set
    // and a single ordinary child must clear it. The cases with children already held check that
    // their state takes part in the result.
    const appending cases[] = {
        {"into an empty group, all without bounds", 0, {true, true}},
        {"into an empty group, first without bounds", 0, {true, false, true}},
        {"into an empty group, one child", 0, {false}},
        {"after children, all without bounds", 2, {true, true}},
        {"after children, mixed", 1, {false, true}},
    };
    for (const appending &c : cases) {
        SCOPED_TRACE(c.what);
        entityGroup *pair[2];
        std::vector<entityBase *> appended[2];
        for (int g = 0; g < 2; ++g) {
            pair[g] = new entityGroup(&project, project.rootGroup);
            for (int i = 0; i < c.alreadyHeld; ++i) {
                auto *e = add(("held" + std::to_string(i)).c_str(), {{i * 1.0, 2, 0, 0}}, pair[g]);
                e->flags |= ENTITY_FLAG_NO_BOUNDS;
                // add() counted the child before its flag was set, so the box is taken again to
                // leave it out.
                pair[g]->updateBoundingBox(nullptr);
            }
            // For the same reason the group's own bit was cleared when the still unflagged child
            // went in. It is set by hand to give the state that flagged children would have
            // produced.
            if (c.alreadyHeld)
                pair[g]->flags |= ENTITY_FLAG_NO_BOUNDS;
            for (size_t i = 0; i < c.noBounds.size(); ++i) {
                const double x = 10.0 + i * 7, y = -3.0 * i;
                auto *e = makePrimary(&project, nullptr, ("new" + std::to_string(i)).c_str(),
                                      {{x, y, 0, 0}, {x + 2, y + 5, 1.0 * i, VADO_PT_JUMP}});
                vado_matrix_translate(e->matrix, 1.0 + i, 0, 0);
                if (c.noBounds[i])
                    e->flags |= ENTITY_FLAG_NO_BOUNDS;
                appended[g].push_back(e);
            }
        }
        // This pen's spot is smaller than that of the pen elements start with (1000 against 1200
        // in the box test below), so the children differ in spot size and the group's maximum has
        // something to choose from.
        appended[0].front()->pen = project.pens[1];
        appended[1].front()->pen = project.pens[1];
        // The reference sets the parent before each addChild; the batch does the same step inside
        // its callback.
        for (entityBase *e : appended[0]) {
            e->parent = pair[0];
            pair[0]->addChild(e, e->descriptor, false, false);
        }
        // Holds the same elements in the same order as the vector passed with it. The two have to
        // agree, as the nodes are what ends up in the group.
        entityGroup::childList nodes(appended[1].begin(), appended[1].end());
        // Address of the stored pointer inside the list node, not of the element. Splicing a list
        // moves nodes without reallocating them, so finding the same address in the group
        // afterwards proves that the node itself was taken over.
        const entityBase *const *firstNode = &nodes.front();
        std::vector<entityBase *> prepared;
        pair[1]->appendChildren(appended[1], nodes, [&](entityBase *e) {
            // At the callback for the n-th new child the counter still stands at the children held
            // before plus the n - 1 already appended, which shows that the child is prepared
            // before it is counted.
            EXPECT_EQ(pair[1]->nameCounter, static_cast<uint32_t>(c.alreadyHeld + prepared.size()));
            e->parent = pair[1];
            prepared.push_back(e);
        });

        EXPECT_TRUE(nodes.empty());
        EXPECT_EQ(prepared, appended[1]);
        // The first appended node is the one that was linked in nodes.
        auto first = pair[1]->children.begin();
        // Skips the children that were there before, to reach the first appended node.
        std::advance(first, c.alreadyHeld);
        EXPECT_EQ(&*first, firstNode);
        expectSameGroup(pair[1], pair[0]);
        EXPECT_EQ(pair[1]->flags & ENTITY_FLAG_NO_BOUNDS, pair[0]->flags & ENTITY_FLAG_NO_BOUNDS);
        EXPECT_EQ(pair[1]->nameCounter, pair[0]->nameCounter);
        delete pair[0];
        delete pair[1];
    }
}

// Ungrouping's list work ends exactly as inserting the group's children in
// its place and removing it: order, box (nested groups recomputed, children
// without bounds left out), point count, matrix, the group destroyed once;
// a list left empty keeps its box.
TEST_F(groupTest, ReplacingAGroupByItsChildrenEndsAsInsertingThemAndRemovingIt)
{
    struct replacement {
        const char *what;
        std::vector<std::string> before, after; // children beside the group
        int members; // children of the group
        bool listedTwice; // the group stands twice in the list
    };
    const replacement cases[] = {
        {"between others", {"a"}, {"z"}, 3, false},
        {"first of several", {}, {"y", "z"}, 2, false},
        {"one member, alone", {}, {}, 1, false},
        {"no member, alone", {}, {}, 0, false},
        {"no member, between others", {"a"}, {"z"}, 0, false},
        {"the group listed twice", {"a"}, {"z"}, 2, true},
    };
    for (const replacement &c : cases) {
        SCOPED_TRACE(c.what);
        entityGroup *pair[2];
        entityGroup *replaced[2];
        std::vector<entityBase *> members[2];
        for (int g = 0; g < 2; ++g) {
            pair[g] = new entityGroup(&project, project.rootGroup);
            double x = 0;
            // Braced initialisers are evaluated from left to right, so the second value already
            // sees the increased x: the first child stands at (3, -3). Those after the group use
            // (x, x), for instance (6, 6).
            for (const std::string &name : c.before)
                add(name.c_str(), {{x += 3, -x, 0, 0}}, pair[g]);
            replaced[g] = new entityGroup(&project, pair[g]);
            pair[g]->addChild(replaced[g], nullptr, false, false);
            for (const std::string &name : c.after)
                add(name.c_str(), {{x += 3, x, 0, 0}}, pair[g]);
            // Pushed straight into the list, past addChild, so the group appears twice without
            // being counted twice. The replacement must drop both entries yet destroy the group
            // once.
            if (c.listedTwice)
                pair[g]->children.push_back(replaced[g]);
            for (int i = 0; i < c.members; ++i) {
                entityBase *member = nullptr;
                if (i == 1) {
                    // A nested group whose box is stale until recomputed.
                    auto *nested = new entityGroup(&project, replaced[g]);
                    nested->name = "nested";
                    add("deep", {{50, 60, 2, 0}, {55, 40, 0, VADO_PT_JUMP}}, nested);
                    nested->resetBounds();
                    member = nested;
                } else {
                    member = makePrimary(&project, replaced[g], ("m" + std::to_string(i)).c_str(),
                                         {{-10.0 * i, 5, 0, 0}, {7, -8.0 * i, 3, VADO_PT_JUMP}});
                    // The third member is left out of the box, so its points at x = -20 and y =
                    // -16 must not widen the parent.
                    if (i == 2)
                        member->flags |= ENTITY_FLAG_NO_BOUNDS;
                }
                vado_matrix_translate(member->matrix, i + 1.0, 2, 0);
                replaced[g]->addChild(member, nullptr, false, false);
                members[g].push_back(member);
            }
            pair[g]->updateBoundingBox(nullptr);
            // A value that no child has. If the replacement kept the parent's old matrix instead
            // of working it out again from the children, it would show up against the reference.
            vado_matrix_translate(pair[g]->matrix, 4, 4, 4);
        }
        // The reference: the members detached, inserted in the group's place,
        // the group removed.
        replaced[0]->removeChildren(members[0], false, false);
        for (entityBase *member : members[0])
            member->parent = pair[0];
        pair[0]->insertChildrenBefore(replaced[0], members[0], false);
        pair[0]->removeChild(replaced[0], true);

        entityGroup::childList nodes;
        // Empties the old group by moving its nodes out, so destroying it inside replaceChild
        // cannot reach the members.
        nodes.splice(nodes.end(), replaced[1]->children);
        // Finds the first entry, which is where the members belong when the group is listed twice.
        const auto at = std::find(pair[1]->children.begin(), pair[1]->children.end(), replaced[1]);
        int prepared = 0;
        pair[1]->replaceChild(at, members[1], nodes, [&](entityBase *member) {
            member->parent = pair[1];
            ++prepared;
        });
        EXPECT_EQ(prepared, c.members);

        expectSameGroup(pair[1], pair[0]);
        // Member 1 is the nested group and exists from two members on. Its own box must have been
        // recomputed the same way on both sides.
        if (c.members > 1) {
            EXPECT_EQ(members[1][1]->topLeft.x, members[0][1]->topLeft.x);
            EXPECT_EQ(members[1][1]->bottomRight.y, members[0][1]->bottomRight.y);
        }
        delete pair[0];
        delete pair[1];
    }
}

// Adding c, which lacks the bit, clears it for the group, and d cannot bring it back. Even when c
// is removed and just flagged children remain, the bit stays clear, as removal does not work it
// out again.
TEST_F(groupTest, BitTwoIsTheAndOfTheChildren)
{
    auto flagged = [&](const char *name, bool bit) {
        auto *e = makePrimary(&project, group, name, {{0, 0, 0, 0}});
        // Set before addChild, because that is the moment the child's bit is combined with the
        // group's.
        if (bit)
            e->flags |= ENTITY_FLAG_NO_BOUNDS;
        group->addChild(e, nullptr, false, false);
        return e;
    };
    flagged("a", true);
    EXPECT_TRUE(group->flags & ENTITY_FLAG_NO_BOUNDS);
    flagged("b", true);
    EXPECT_TRUE(group->flags & ENTITY_FLAG_NO_BOUNDS);
    entityPrimary *c = flagged("c", false);
    EXPECT_FALSE(group->flags & ENTITY_FLAG_NO_BOUNDS);
    flagged("d", true);
    EXPECT_FALSE(group->flags & ENTITY_FLAG_NO_BOUNDS);
    // Removal leaves the bit alone.
    group->removeChild(c, true);
    EXPECT_FALSE(group->flags & ENTITY_FLAG_NO_BOUNDS);
}

// Two kinds of children must not count: one flagged as without bounds and one whose plug-in's
// descriptor says it has no geometry. Both get far-off points and a huge spot, so counting either
// would be visible in the box or the maximum.
TEST_F(groupTest, TheBoxCountsOnlyChildrenWithGeometryOfTheirOwn)
{
    entityDescriptor motionKind;
    motionKind.flags = DESCRIPTOR_FLAG_NO_GEOMETRY;
    pluginCalls.descriptors[fakeLibrary(1)] = &motionKind;

    auto *a = add("a", {{0, 0, 0, 0}, {10, 5, 1, VADO_PT_JUMP}});
    auto *pilot = add("b", {{-4, -2, 0, 0}, {2, 2, 0, VADO_PT_JUMP}});
    pilot->pen = project.pens[1]; // spot size 1000
    penData wideSpot{};
    wideSpot.spotSize = 99999;
    auto *excluded = makePrimary(&project, group, "excluded", {{100, 100, 0, 0}, {-100, -100, 0, 0}});
    excluded->flags |= ENTITY_FLAG_NO_BOUNDS;
    excluded->pen = &wideSpot;
    group->addChild(excluded, nullptr, false, false);
    auto *motion = makePrimary(&project, group, "motion", {{500, 500, 0, 0}});
    motion->pen = &wideSpot;
    motion->plugin = fakeLibrary(1);
    group->addChild(motion, nullptr, false, false);

    // First round: everything is recomputed in one call. Second round: the box is reset and
    // widened child by child, here in reverse order, and must come out the same. The reset has to
    // clear the point count too, or the second round would end at 8.
    for (entityBase *onlyChild : {static_cast<entityBase *>(nullptr), static_cast<entityBase *>(a)}) {
        if (onlyChild) {
            group->resetBounds();
            group->updateBoundingBox(pilot);
            group->updateBoundingBox(a);
        } else {
            group->updateBoundingBox(nullptr);
        }
        // The top left corner holds the smallest x but the largest y and z, the bottom right the
        // opposite. From a (0..10, 0..5, 0..1) and b (-4..2, -2..2, 0) come -4, 5, 1 and 10, -2,
        // 0, with the centre at (3, 1.5). Two points each make 4.
        EXPECT_DOUBLE_EQ(group->topLeft.x, -4);
        EXPECT_DOUBLE_EQ(group->topLeft.y, 5);
        EXPECT_DOUBLE_EQ(group->topLeft.z, 1);
        EXPECT_DOUBLE_EQ(group->bottomRight.x, 10);
        EXPECT_DOUBLE_EQ(group->bottomRight.y, -2);
        EXPECT_DOUBLE_EQ(group->bottomRight.z, 0);
        EXPECT_DOUBLE_EQ(group->centre.x, 3);
        EXPECT_DOUBLE_EQ(group->centre.y, 1.5);
        EXPECT_EQ(group->pointCount, 4u);
        EXPECT_DOUBLE_EQ(group->maxSpotSize, 1200);
    }
}

TEST_F(groupTest, NestedGroupsRecomputeTheirOwnBoxFirst)
{
    auto *inner = new entityGroup(&project, group);
    group->addChild(inner, nullptr, false, false);
    auto *e = add("e", {{1, 1, 0, 0}}, inner);
    vado_matrix_translate(e->matrix, 20, 0, 0);
    // Updates e alone; the box of inner is still the old one. The call on the outer group has to
    // go down into inner first, or it would merge the stale x of 1 instead of 21.
    e->updateGeometry(true);
    group->updateBoundingBox(nullptr);
    EXPECT_DOUBLE_EQ(inner->topLeft.x, 21);
    EXPECT_DOUBLE_EQ(group->bottomRight.x, 21);
}

// The tool has no points of its own, so the attachments group takes box and point count from the
// owner: x from 2, lowest y 3, two points.
TEST_F(groupTest, APostProcessingToolStandsForTheElementItWorksOn)
{
    auto *owner = add("owner", {{2, 3, 0, 0}, {6, 9, 0, VADO_PT_JUMP}});
    owner->attachments = new entityGroup(&project, nullptr);
    auto *tool = new entityPostproc(&project, owner);
    owner->attachments->addChild(tool, nullptr, false, false);
    EXPECT_DOUBLE_EQ(owner->attachments->topLeft.x, 2);
    EXPECT_DOUBLE_EQ(owner->attachments->bottomRight.y, 3);
    EXPECT_EQ(owner->attachments->pointCount, 2u);
}

TEST_F(groupTest, RotationTurnsElementsAboutTheGroupAndNestedGroupsAboutThemselves)
{
    auto *p = add("p", {{0, 0, 0, 0}, {10, 0, 0, VADO_PT_JUMP}});
    auto *nested = new entityGroup(&project, group);
    auto *q = add("q", {{20, 0, 0, 0}, {30, 0, 0, VADO_PT_JUMP}}, nested);
    group->addChild(nested, nullptr, false, false);
    auto *image = new entityBase(&project, group);
    image->type = ENTITY_TYPE_IMAGE;
    group->addChild(image, nullptr, false, false);
    // Set after the image was added, hence the recomputation: the centre must come from the
    // strokes alone, which span x from 0 to 30.
    image->flags |= ENTITY_FLAG_NO_BOUNDS;
    group->updateBoundingBox(nullptr);
    ASSERT_DOUBLE_EQ(group->centre.x, 15);
    ASSERT_DOUBLE_EQ(nested->centre.x, 25);

    // A quarter turn clockwise in the top view: (1, 0) goes to (0, -1).
    group->rotate(0, 0, 90);
    EXPECT_EQ(p->geometryValid, 0);
    EXPECT_EQ(q->geometryValid, 0);
    p->updateGeometry(true);
    q->updateGeometry(true);
    // p turns about the group's centre (15, 0): its first point lies 15 to the left and ends 15
    // above, at (15, 15). q turns about its own group's centre (25, 0), so (20, 0) goes to (25, 5)
    // and (30, 0) to (25, -5). The image is left unturned.
    EXPECT_DOUBLE_EQ(p->transformedPoints[0].x, 15);
    EXPECT_DOUBLE_EQ(p->transformedPoints[0].y, 15);
    EXPECT_DOUBLE_EQ(p->transformedPoints[1].y, 5);
    EXPECT_DOUBLE_EQ(q->transformedPoints[0].x, 25);
    EXPECT_DOUBLE_EQ(q->transformedPoints[0].y, 5);
    EXPECT_DOUBLE_EQ(q->transformedPoints[1].y, -5);
    EXPECT_TRUE(isIdentity(image->matrix));

    // The box follows once the bounds are taken again.
    group->updateGeometry(false);
    // Now x runs from 15 (p) to 25 (q) and y from 15 down to -5, which puts the centre at (20, 5).
    EXPECT_DOUBLE_EQ(group->topLeft.x, 15);
    EXPECT_DOUBLE_EQ(group->topLeft.y, 15);
    EXPECT_DOUBLE_EQ(group->bottomRight.x, 25);
    EXPECT_DOUBLE_EQ(group->bottomRight.y, -5);
    EXPECT_DOUBLE_EQ(group->centre.x, 20);
    EXPECT_DOUBLE_EQ(group->centre.y, 5);
    EXPECT_DOUBLE_EQ(nested->topLeft.x, 25);
}

// Unlike rotation, scaling does reach images: the factors appear on the diagonal of the matrix, x
// at index 0 and y at index 5, and the image is marked for an update.
TEST_F(groupTest, ScalingScalesImagesToo)
{
    auto *p = add("p", {{1, 1, 1, 0}});
    auto *image = new entityBase(&project, group);
    image->type = ENTITY_TYPE_SCANNER_BITMAP;
    group->addChild(image, nullptr, false, false);
    group->scale(2, 3, 1);
    p->updateGeometry(true);
    EXPECT_DOUBLE_EQ(p->transformedPoints[0].x, 2);
    EXPECT_DOUBLE_EQ(p->transformedPoints[0].y, 3);
    EXPECT_DOUBLE_EQ(image->matrix[0], 2);
    EXPECT_DOUBLE_EQ(image->matrix[5], 3);
    EXPECT_EQ(image->geometryValid, 0);
}

TEST_F(groupTest, TranslationMovesMatricesOrSourcePointsAndMarksAdditionsStale)
{
    auto *p = add("p", {{1, 2, 3, 0}});
    p->attachments = new entityGroup(&project, nullptr);
    auto *extra = new entityAdditional(&project, p);
    p->attachments->addChild(extra, nullptr, false, false);
    // Makes sure the addition starts out current, so that the 0 checked after the move was caused
    // by the move.
    ASSERT_EQ(extra->upToDate, 1);

    // With the last argument false the source points move (x from 1 to 6) and the matrix stays the
    // identity. With true, further down, the matrix moves and the source y stays 2, while the
    // transformed y becomes 3. Both moves add up in the transformed point (6, 3).
    group->translate(5, 0, 0, false);
    EXPECT_TRUE(isIdentity(p->matrix));
    EXPECT_DOUBLE_EQ(p->points[0].x, 6);
    EXPECT_EQ(p->geometryValid, 0);
    EXPECT_EQ(extra->upToDate, 0);

    group->translate(0, 1, 0, true);
    EXPECT_DOUBLE_EQ(p->points[0].y, 2);
    p->updateGeometry(true);
    EXPECT_DOUBLE_EQ(p->transformedPoints[0].x, 6);
    EXPECT_DOUBLE_EQ(p->transformedPoints[0].y, 3);
}

// Nested loops over the same group work because each passes its own iterator; with one shared
// cursor the inner loop would run the outer one to its end after the first pass. An empty group
// yields null for both the first and the next child.
TEST_F(groupTest, IterationKeepsOneCursorPerLoop)
{
    EXPECT_EQ(group->getChild(true), nullptr);
    entityGroup::iterator unused;
    EXPECT_EQ(group->getChild(false, &unused), nullptr);
    add("a", {{0, 0, 0, 0}});
    add("b", {{0, 0, 0, 0}});
    std::string pairs;
    entityGroup::iterator outer, inner;
    for (entityBase *x = group->getChild(true, &outer); x; x = group->getChild(false, &outer))
        for (entityBase *y = group->getChild(true, &inner); y; y = group->getChild(false, &inner))
            pairs += x->name.ToStdString() + y->name.ToStdString() + " ";
    EXPECT_EQ(pairs, "aa ab ba bb ");
    // Past the end it stays at the end.
    EXPECT_EQ(group->getChild(false, &outer), nullptr);
    EXPECT_EQ(group->getChild(false), group->getChild(true));
}

TEST_F(groupTest, InsertBeforeNeedsAChildToStandBefore)
{
    auto *a = add("a", {{0, 0, 0, 0}});
    auto *b = add("b", {{0, 0, 0, 0}});
    auto *x = makePrimary(&project, group, "x", {{0, 0, 0, 0}});
    // Never enters a list, so the test itself has to free it.
    std::unique_ptr<entityPrimary> stranger(makePrimary(&project, nullptr, "stranger", {{0, 0, 0, 0}}));
    const uint32_t counter = group->nameCounter;
    // With an unknown reference child nothing happens: no insertion and no tree call. That leaves
    // x unlisted, and the next call can still place it.
    group->insertChildBefore(stranger.get(), x, true, false);
    EXPECT_EQ(order(group), "a,b");
    EXPECT_EQ(hostCalls.count("add"), 0);
    group->insertChildBefore(b, x, true, true);
    EXPECT_EQ(order(group), "a,x,b");
    // Unlike insertChild, this way of inserting does not advance the insertion count, so later
    // generated names are unaffected.
    EXPECT_EQ(group->nameCounter, counter);
    EXPECT_EQ(hostCalls.count("add"), 1);
    EXPECT_EQ(hostCalls.tree[0].position, -1);
    EXPECT_EQ(hostCalls.count("select"), 1);
    (void)a;
}

// A selection lists elements that belong to another group. Clearing it must empty the list and
// reset the box to the empty one (1e9 on the left) while the element lives on in its owner.
TEST_F(groupTest, ClearListUnlinksWithoutDestroying)
{
    auto *a = add("a", {{5, 5, 0, 0}});
    entityGroup selection(nullptr, nullptr);
    selection.setProject(&project);
    selection.addChild(a, nullptr, false, false);
    EXPECT_DOUBLE_EQ(selection.topLeft.x, 5);
    selection.clearList();
    EXPECT_EQ(selection.getChildCount(), 0);
    EXPECT_DOUBLE_EQ(selection.topLeft.x, 1e9);
    EXPECT_TRUE(group->contains(a));
    EXPECT_EQ(a->name, "a");
}

// An element owns its attachments and its data input, so destroying it must delete the plug-in
// instance of each of the three once. The created marks are set by hand because no instance is
// made here, and without them no deletion would be recorded.
TEST_F(groupTest, RemovingWithDestroyDeletesTheChildAndEverythingItOwns)
{
    auto *p = add("p", {{0, 0, 0, 0}});
    p->plugin = fakeLibrary(1);
    p->pluginInstanceCreated = 1;
    p->attachments = new entityGroup(&project, nullptr);
    auto *extra = new entityAdditional(&project, p);
    extra->name = "extra";
    extra->plugin = fakeLibrary(2);
    extra->pluginInstanceCreated = 1;
    p->attachments->addChild(extra, nullptr, false, false);
    auto *in = new entityInput(&project, p);
    in->name = "in";
    in->plugin = fakeLibrary(3);
    in->pluginInstanceCreated = 1;
    p->setInput(in, nullptr, false, false);

    group->removeChild(p, true);
    EXPECT_EQ(group->getChildCount(), 0);
    EXPECT_EQ(pluginCalls.count("delete:p"), 1);
    EXPECT_EQ(pluginCalls.count("delete:extra"), 1);
    EXPECT_EQ(pluginCalls.count("delete:in"), 1);
}

// Having a library is not enough: the deletion depends on the mark that an instance was created,
// since there is nothing to delete after a refusal.
TEST_F(groupTest, APlugInInstanceIsDeletedOnlyWhenItWasCreated)
{
    auto *refused = add("refused", {{0, 0, 0, 0}});
    refused->plugin = fakeLibrary(1); // the library refused the instance
    auto *made = add("made", {{0, 0, 0, 0}});
    made->plugin = fakeLibrary(1);
    made->pluginInstanceCreated = 1;
    group->removeAll(true);
    EXPECT_EQ(pluginCalls.count("delete:refused"), 0);
    EXPECT_EQ(pluginCalls.count("delete:made"), 1);
}

TEST_F(groupTest, TheTreeItemGoesBeforeTheElementIsFreed)
{
    // Every way an element can be destroyed removes its item first; the
    // recording host reads the element while the item goes.
    auto *direct = add("direct", {{0, 0, 0, 0}});
    direct->treeItem = itemOf(1);
    delete group->getChild(true);
    // The element was deleted behind the group's back. Its entry has to go before anything walks
    // the list again and follows the dead pointer.
    group->children.clear();
    ASSERT_EQ(hostCalls.count("remove"), 1);
    EXPECT_EQ(hostCalls.tree.back().name, "direct");

    auto *removed = add("removed", {{0, 0, 0, 0}});
    removed->treeItem = itemOf(2);
    group->removeChild(removed, true);
    EXPECT_EQ(hostCalls.count("remove"), 2);
    EXPECT_EQ(hostCalls.tree.back().name, "removed");

    auto *all = add("all", {{0, 0, 0, 0}});
    all->treeItem = itemOf(3);
    group->removeAll(true);
    EXPECT_EQ(hostCalls.count("remove"), 3);
    EXPECT_EQ(hostCalls.tree.back().name, "all");

    // No item, no call.
    add("none", {{0, 0, 0, 0}});
    group->removeAll(true);
    EXPECT_EQ(hostCalls.count("remove"), 3);
}

TEST_F(groupTest, DestroyingAGroupRemovesOneItemForEverythingBelowIt)
{
    group->name = "outer";
    group->treeItem = itemOf(10);
    auto *inner = new entityGroup(&project, group);
    inner->name = "inner";
    inner->treeItem = itemOf(11);
    group->addChild(inner, nullptr, false, false);
    auto *e = add("e", {{0, 0, 0, 0}}, inner);
    e->treeItem = itemOf(12);
    e->attachments = new entityGroup(&project, nullptr);
    auto *extra = new entityAdditional(&project, e);
    extra->treeItem = itemOf(13);
    e->attachments->addChild(extra, nullptr, false, false);

    // Removing the outer item takes the whole branch below it out of the tree. Separate calls for
    // the inner items would name items that are already gone, so one recorded removal is the right
    // count for four elements with items.
    project.rootGroup->removeChild(group, true);
    // The fixture's pointer now refers to a destroyed group.
    group = nullptr;
    ASSERT_EQ(hostCalls.count("remove"), 1);
    EXPECT_EQ(hostCalls.tree.back().name, "outer");
}

TEST_F(groupTest, ForgettingTreeItemsReachesEverythingBelowWithoutTheTree)
{
    group->treeItem = itemOf(20);
    auto *e = add("e", {{0, 0, 0, 0}});
    e->treeItem = itemOf(21);
    auto *input = new entityInput(&project, e);
    input->treeItem = itemOf(22);
    e->setInput(input, nullptr, false, false);
    // For a tree that is going away or being rebuilt by other means, the ids are dropped without a
    // single call to the host, down to the data input of a child.
    group->forgetTreeItems();
    EXPECT_FALSE(group->treeItem.IsOk());
    EXPECT_FALSE(e->treeItem.IsOk());
    EXPECT_FALSE(input->treeItem.IsOk());
    EXPECT_TRUE(hostCalls.tree.empty());
}

// The second argument decides whether the tree item goes along: with true the host removes it and
// the element's id becomes invalid. In either case the element stays alive and the box shrinks to
// what is left, here from x = 9.
TEST_F(groupTest, DetachingKeepsTheChildAndCanTakeItsItem)
{
    auto *a = add("a", {{0, 0, 0, 0}});
    auto *b = add("b", {{9, 9, 0, 0}});
    a->treeItem = itemOf(5);
    group->detachChild(a, true);
    EXPECT_FALSE(a->treeItem.IsOk());
    EXPECT_EQ(hostCalls.count("remove"), 1);
    EXPECT_EQ(order(group), "b");
    EXPECT_DOUBLE_EQ(group->topLeft.x, 9);
    group->detachChild(b, false);
    EXPECT_EQ(hostCalls.count("remove"), 1);
    delete a;
    delete b;
}

// The double entry would lead to a double delete if removal simply walked the list. Afterwards the
// group is as good as new: empty box, no points, identity matrix. This differs from removing the
// last child singly, which keeps the box.
TEST_F(groupTest, RemoveAllDestroysEveryChildOnceAndResetsTheGroup)
{
    auto *a = add("a", {{1, 1, 0, 0}});
    add("b", {{2, 2, 0, 0}});
    group->children.push_back(a); // the same element listed twice
    group->removeAll(true);
    EXPECT_EQ(group->getChildCount(), 0);
    EXPECT_DOUBLE_EQ(group->topLeft.x, 1e9);
    EXPECT_EQ(group->pointCount, 0u);
    EXPECT_TRUE(isIdentity(group->matrix));
}

// Adds a small hierarchy in which each element has a tree item: a, b, c and nested in the group,
// one element inside nested, and on that element an attachment and a data input. The tests start
// from the project's root and have to find their way down by item.
class reorderTest : public groupTest {
protected:
    entityPrimary *a, *b, *c, *withInput;
    entityGroup *nested;
    entityAdditional *extra;
    entityInput *input;

    void SetUp() override
    {
        groupTest::SetUp();
        a = add("a", {{0, 0, 0, 0}});
        b = add("b", {{0, 0, 0, 0}});
        c = add("c", {{0, 0, 0, 0}});
        nested = new entityGroup(&project, group);
        nested->name = "nested";
        group->addChild(nested, nullptr, false, false);
        withInput = add("only", {{0, 0, 0, 0}}, nested);
        withInput->attachments = new entityGroup(&project, nullptr);
        extra = new entityAdditional(&project, withInput);
        extra->name = "extra";
        withInput->attachments->addChild(extra, nullptr, false, false);
        input = new entityInput(&project, withInput);
        input->name = "input";
        withInput->setInput(input, nullptr, false, false);
        uintptr_t id = 1;
        // The ids follow this order: a, b, c are 1 to 3, nested is 4, its element 5, the
        // attachment 6 and the data input 7. The fixture's group gets none, and 99 is used as an
        // unknown item.
        for (entityBase *e : std::initializer_list<entityBase *>{a, b, c, nested, withInput, extra, input})
            e->treeItem = itemOf(id++);
    }
};

TEST_F(reorderTest, ListPositionsAreFirstAndLastBits)
{
    struct position {
        uintptr_t item;
        int expected;
    };
    // Item 2 is in the middle of its list and has neither bit, so 0 is a valid position and an
    // unknown item needs a value of its own. Each item is placed within the list that directly
    // holds it, not within the whole tree.
    const position cases[] = {
        {1, LIST_POSITION_FIRST},
        {2, 0},
        {4, LIST_POSITION_LAST},
        {5, LIST_POSITION_FIRST | LIST_POSITION_LAST}, // the only element of its list
        {6, LIST_POSITION_FIRST | LIST_POSITION_LAST}, // the only attachment
        {7, 3}, // a data-input member
        {99, LIST_POSITION_NOT_FOUND},
    };
    for (const auto &c : cases)
        EXPECT_EQ(project.rootGroup->getListPosition(itemOf(c.item)), c.expected) << c.item;
}

TEST_F(reorderTest, FindByTreeItemSearchesAttachmentsInputsAndNestedGroups)
{
    EXPECT_EQ(project.rootGroup->findByTreeItem(itemOf(5)), withInput);
    EXPECT_EQ(project.rootGroup->findByTreeItem(itemOf(6)), extra);
    EXPECT_EQ(project.rootGroup->findByTreeItem(itemOf(7)), input);
    EXPECT_EQ(project.rootGroup->findByTreeItem(itemOf(99)), nullptr);
    // The fixture's group has an invalid id as well, so comparing ids without first checking the
    // one asked for would wrongly return that group.
    EXPECT_EQ(project.rootGroup->findByTreeItem(wxTreeItemId()), nullptr);
}

TEST_F(reorderTest, MovingSwapsNeighboursWithinTheirOwnList)
{
    // The calls build on one another. Moving reports false and leaves the order alone at the
    // edges: a is already first, and nested is last when it is asked to go down.
    EXPECT_FALSE(project.rootGroup->moveUp(itemOf(1)));
    EXPECT_EQ(order(group), "a,b,c,nested");
    EXPECT_TRUE(project.rootGroup->moveUp(itemOf(3)));
    EXPECT_EQ(order(group), "a,c,b,nested");
    EXPECT_TRUE(project.rootGroup->moveDown(itemOf(1)));
    EXPECT_EQ(order(group), "c,a,b,nested");
    EXPECT_FALSE(project.rootGroup->moveDown(itemOf(4)));
    EXPECT_EQ(order(group), "c,a,b,nested");
    // The second argument picks the end: 2 sends a to the back, 1 brings nested to the front. The
    // other children keep their order among themselves.
    EXPECT_TRUE(project.rootGroup->moveToEnd(itemOf(1), 2));
    EXPECT_EQ(order(group), "c,b,nested,a");
    EXPECT_TRUE(project.rootGroup->moveToEnd(itemOf(4), 1));
    EXPECT_EQ(order(group), "nested,c,b,a");
    // A data input is a single member and stands in no list, so there is nowhere to move it; an
    // unknown item fails in the same way.
    EXPECT_FALSE(project.rootGroup->moveToEnd(itemOf(7), 1));
    EXPECT_FALSE(project.rootGroup->moveUp(itemOf(99)));
    EXPECT_EQ(order(nested), "only");
}

} // namespace
