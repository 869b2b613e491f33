#include "modelTestSupport.h"

#include "model/childNodePool.h"
#include "model/elementOperations.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class childNodeTest : public modelTest {
protected:
    std::vector<entityBase *> addElements(entityGroup *to, int count, const std::string &prefix = "e")
    {
        std::vector<entityBase *> made;
        for (int i = 0; i < count; ++i) {
            const std::string name = prefix + std::to_string(i);
            entityPrimary *e = makePrimary(to->project, to, name.c_str(), {{double(i), 0, 0, 0}, {double(i), 1, 0, 0}});
            to->addChild(e, nullptr, false, false);
            made.push_back(e);
        }
        return made;
    }

    static std::string names(const entityGroup::childList &list)
    {
        std::string out;
        for (entityBase *e : list)
            out += (out.empty() ? "" : ",") + e->name.ToStdString();
        return out;
    }

    size_t inUse() const { return project.childNodes->nodesInUse(); }
};

TEST_F(childNodeTest, ChildrenAddedInTurnLieSideBySideInTheProjectsPool)
{
    const size_t before = inUse();
    const std::vector<entityBase *> made = addElements(project.rootGroup, 100);
    EXPECT_EQ(inUse(), before + 100);
    // A walk over the list reads the nodes in the order they lie in memory.
    std::vector<const char *> nodes;
    for (auto it = project.rootGroup->children.begin(); it != project.rootGroup->children.end(); ++it)
        nodes.push_back(reinterpret_cast<const char *>(&*it));
    size_t adjacent = 0;
    for (size_t i = 1; i < nodes.size(); ++i)
        adjacent += nodes[i] > nodes[i - 1] && nodes[i] - nodes[i - 1] <= 64;
    EXPECT_GE(adjacent, nodes.size() - 3); // a new block now and then
    EXPECT_EQ(std::vector<entityBase *>(project.rootGroup->children.begin(), project.rootGroup->children.end()), made);
}

TEST_F(childNodeTest, RemovedChildrenGiveTheirNodesBackAndKeptPlacesStayValid)
{
    entityGroup *root = project.rootGroup;
    const size_t before = inUse();
    const std::vector<entityBase *> made = addElements(root, 6);
    auto kept = std::next(root->children.begin(), 4); // e4, as childPositions keeps places
    childPositions positions(root->children);
    root->removeChildren({made[1], made[3]}, true, false, &positions);
    EXPECT_EQ(inUse(), before + 4);
    // New children take the freed slots; the other nodes and places stay.
    addElements(root, 2, "n");
    EXPECT_EQ(inUse(), before + 6);
    EXPECT_EQ(*kept, made[4]);
    EXPECT_EQ(names(root->children), "e0,e2,e4,e5,n0,n1");
    EXPECT_TRUE(positions.holds(made[5]));
    root->removeChildren({made[5]}, true, false, &positions);
    EXPECT_EQ(names(root->children), "e0,e2,e4,n0,n1");
    root->removeAll(true);
    EXPECT_EQ(inUse(), before);
}

TEST_F(childNodeTest, NodesSpliceBetweenGroupsAndProjectsAndOutliveTheirProject)
{
    auto other = std::make_unique<projectData>();
    setProjectDefaults(other.get());
    addElements(other->rootGroup, 3, "o");
    addElements(project.rootGroup, 2, "p");
    // The other project's nodes move into this project's group and back.
    auto *group = new entityGroup(&project, project.rootGroup);
    project.rootGroup->addChild(group, nullptr, false, false);
    group->children.splice(group->children.end(), other->rootGroup->children);
    group->children.splice(group->children.begin(), project.rootGroup->children, project.rootGroup->children.begin());
    EXPECT_EQ(names(group->children), "p0,o0,o1,o2");
    ASSERT_EQ(project.rootGroup->getChildCount(), 2);
    EXPECT_EQ(project.rootGroup->children.front()->name, "p1");
    EXPECT_EQ(other->childNodes->nodesInUse(), 3u);
    for (entityBase *e : group->children)
        e->parent = group;
    // The other project goes; its nodes stay where they are linked now.
    other.reset();
    EXPECT_EQ(names(group->children), "p0,o0,o1,o2");
    entityGroup::childList outliving;
    outliving.splice(outliving.end(), group->children);
    std::vector<entityBase *> held(outliving.begin(), outliving.end());
    outliving.erase(std::next(outliving.begin()));
    EXPECT_EQ(names(outliving), "p0,o1,o2");
    // A list of no group outlives this project as well; nothing leaks.
    auto mine = std::make_unique<projectData>();
    setProjectDefaults(mine.get());
    addElements(mine->rootGroup, 2, "m");
    outliving.splice(outliving.end(), mine->rootGroup->children);
    mine.reset();
    EXPECT_EQ(names(outliving), "p0,o1,o2,m0,m1");
    for (entityBase *e : outliving)
        delete e;
    delete held[1];
}

TEST_F(childNodeTest, CopiesAndOtherThreadsTakeTheirNodesFromTheHeap)
{
    addElements(project.rootGroup, 4);
    const size_t before = inUse();
    entityGroup::childList copy = project.rootGroup->children;
    EXPECT_EQ(copy.size(), 4u);
    EXPECT_EQ(inUse(), before);
    entityGroup::childList assigned;
    assigned = project.rootGroup->children;
    EXPECT_EQ(inUse(), before);
    // A list the pool serves gets heap nodes on another thread, and a pool
    // node freed there is not handed out again.
    entityGroup::childList &children = project.rootGroup->children;
    const void *freedThere = &children.front();
    std::thread([&] {
        entityGroup::childList foreign(children.get_allocator());
        foreign.push_back(nullptr);
        children.push_back(nullptr);
        children.pop_front();
    }).join();
    EXPECT_EQ(inUse(), before - 1);
    children.pop_back();
    EXPECT_EQ(inUse(), before - 1);
    children.push_front(copy.front());
    EXPECT_EQ(inUse(), before);
    EXPECT_NE(static_cast<const void *>(&children.front()), freedThere);
    EXPECT_EQ(names(children), names(copy));
}

TEST_F(childNodeTest, GroupingUngroupingAndDeletingKeepOrderAndNodes)
{
    const size_t before = inUse();
    const std::vector<entityBase *> made = addElements(project.rootGroup, 50);
    auto *group = new entityGroup(&project, nullptr);
    ASSERT_TRUE(groupElements(&project, group, std::vector<entityBase *>(made.begin() + 10, made.begin() + 40)));
    EXPECT_EQ(group->getChildCount(), 30);
    EXPECT_EQ(group->children.front(), made[10]);
    EXPECT_EQ(group->children.back(), made[39]);
    EXPECT_EQ(inUse(), before + 51);
    ASSERT_TRUE(ungroupElement(&project, group));
    // The members take the group's place, at the end.
    std::vector<entityBase *> expected(made.begin(), made.begin() + 10);
    expected.insert(expected.end(), made.begin() + 40, made.end());
    expected.insert(expected.end(), made.begin() + 10, made.begin() + 40);
    EXPECT_EQ(std::vector<entityBase *>(project.rootGroup->children.begin(), project.rootGroup->children.end()),
              expected);
    EXPECT_EQ(inUse(), before + 50);
    EXPECT_EQ(deleteElements(&project, std::vector<entityBase *>(made.begin(), made.begin() + 25)), 25);
    EXPECT_EQ(project.rootGroup->children.front(), made[40]);
    EXPECT_EQ(inUse(), before + 25);
}

} // namespace

// The pool goes once its last holder and its last node are gone, whichever
// thread lets go last: the release on one thread, frees on the pool's own
// and on another thread, started together again and again so that every
// order of the last steps comes up. A pool deleted twice, touched after it
// went or never deleted is what the sanitizers of the test builds report.
TEST(childNodePoolThreads, TheLastOfReleaseAndFreesOnAnyThreadDeletesThePoolOnce)
{
    constexpr int ROUNDS = 2000;
    constexpr int NODES = 4;
    childNodePool *pool = nullptr;
    std::vector<void *> nodes(2 * NODES);
    std::atomic<int> started{-1};
    std::atomic<int> finished{0};
    auto waitFor = [](const std::atomic<int> &value, int wanted) {
        while (value.load() < wanted)
            std::this_thread::yield();
    };
    std::thread releasing([&] {
        for (int round = 0; round < ROUNDS; ++round) {
            waitFor(started, round);
            pool->release();
            finished.fetch_add(1);
        }
    });
    std::thread freeing([&] {
        for (int round = 0; round < ROUNDS; ++round) {
            waitFor(started, round);
            for (int i = 0; i < NODES; ++i)
                childNodePool::give(nodes[i]);
            finished.fetch_add(1);
        }
    });
    for (int round = 0; round < ROUNDS; ++round) {
        pool = childNodePool::create();
        for (void *&node : nodes)
            node = childNodePool::take(pool, childNodePool::NODE_BYTES);
        EXPECT_EQ(pool->nodesInUse(), size_t(2 * NODES));
        started.store(round);
        for (int i = NODES; i < 2 * NODES; ++i)
            childNodePool::give(nodes[i]);
        waitFor(finished, 2 * (round + 1));
    }
    releasing.join();
    freeing.join();
}

// While a holder is left the count of nodes in use follows takes and frees
// on every thread.
TEST(childNodePoolThreads, NodesInUseCountFreesOnEveryThread)
{
    childNodePool *pool = childNodePool::create();
    void *here = childNodePool::take(pool, childNodePool::NODE_BYTES);
    void *there = childNodePool::take(pool, childNodePool::NODE_BYTES);
    EXPECT_EQ(pool->nodesInUse(), 2u);
    std::thread([&] { childNodePool::give(there); }).join();
    EXPECT_EQ(pool->nodesInUse(), 1u);
    childNodePool::give(here);
    EXPECT_EQ(pool->nodesInUse(), 0u);
    // A node freed on another thread is not handed out again; the next comes
    // from further on.
    void *next = childNodePool::take(pool, childNodePool::NODE_BYTES);
    EXPECT_NE(next, there);
    EXPECT_EQ(pool->nodesInUse(), 1u);
    childNodePool::give(next);
    pool->release();
}
