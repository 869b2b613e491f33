// A move job on the simulated card and motion controller: every repetition
// is marked at the place of the contents, with a move of the workpiece
// between two repetitions, and the card waits for each move to end.

#include "job/jobTestSupport.h"

#include "model/entityMoveGroup.h"

namespace {

class moveJobTest : public jobTest {
protected:
    void SetUp() override
    {
        jobTest::SetUp();
        setPluginServices(&plugins);
        savedDefaults = *project.moveDefaults;
    }
    void TearDown() override
    {
        *project.moveDefaults = savedDefaults;
        jobTest::TearDown();
    }
    // One stroke 4 mm long, repeated three times 4 mm apart along X.
    entityMoveGroup *addMove()
    {
        auto *group = new entityMoveGroup(&project, root);
        group->params = *project.moveDefaults;
        group->params.mode = MOVE_MODE_X;
        group->params.options = MOVE_OPTION_LEFT_TO_RIGHT;
        group->params.stepsX = 3;
        group->params.distanceX = 0;
        root->addChild(group, nullptr, false, false);
        addElement(group, project, {pt(1, 2), pt(5, 2, true)}, penA);
        group->recalculate(true);
        return group;
    }
    motionStandIn plugins;
    moveParams savedDefaults{};
};

TEST_F(moveJobTest, RepetitionsAndMovesGoOutInTurn)
{
    ASSERT_TRUE(openDevices({}, true));
    entityMoveGroup *group = addMove();
    ASSERT_EQ(group->repetitionCount(), 3);
    ASSERT_EQ(group->motionCount(), 2);
    for (const auto &entry : plugins.pushed) {
        EXPECT_EQ(entry.second.position[0], 4000);
        EXPECT_EQ(entry.second.axisMask, 0x09u);
    }
    EXPECT_EQ(runJob(), RESULT_OK);
    // Each repetition runs the card once, at the place of the contents; the
    // contents themselves are never marked on their own.
    const std::vector<std::string> blocks = cardBlocks();
    std::vector<std::string> marks;
    size_t runs = 0;
    for (const std::string &b : blocks) {
        runs += b == "exec";
        if (b.rfind("mark", 0) == 0)
            marks.push_back(b);
    }
    EXPECT_EQ(runs, 3u);
    // The stroke goes as two blocks, from (1, 2) to (5, 2) mm, each time.
    ASSERT_EQ(marks.size(), 6u);
    for (size_t i = 0; i < marks.size(); i += 2) {
        EXPECT_EQ(marks[i].substr(marks[i].size() - 10), " 1000,2000") << marks[i];
        EXPECT_EQ(marks[i + 1], "mark s0 5000,2000");
    }
    std::vector<std::string> moves;
    for (const std::string &line : transcriptOf(motion))
        for (const char *event : {"block motion", "busy", "move done", "idle"})
            if (line.find(event) != std::string::npos)
                moves.push_back(event);
    EXPECT_EQ(moves, (std::vector<std::string>{"block motion", "busy", "move done", "idle", "block motion", "busy",
                                               "move done", "idle"}));
}

TEST_F(moveJobTest, WithoutMotionsTheGroupIsRefusedNotMarkedInOnePlace)
{
    plugins.available = false;
    ASSERT_TRUE(openDevices({}, true));
    entityMoveGroup *group = addMove();
    ASSERT_TRUE(group->motionMissing());
    EXPECT_NE(runJob(), RESULT_OK);
    for (const std::string &b : cardBlocks())
        EXPECT_EQ(b.rfind("mark", 0), std::string::npos) << b;
    EXPECT_TRUE(linesWith(motion, "block motion").empty());
}

} // namespace
