// A split job on the simulated card and motion controller: the pieces go
// out in order with a move of the workpiece between them, and the card
// waits for each move to end before it marks the next piece.

#include "job/jobTestSupport.h"

#include "model/entitySplitGroup.h"

namespace {

class splitJobTest : public jobTest {
protected:
    void SetUp() override
    {
        jobTest::SetUp();
        setPluginServices(&plugins);
    }
    // Two short strokes 30 mm apart along Y, split every 24 mm from the top.
    entitySplitGroup *addSplit()
    {
        auto *group = new entitySplitGroup(&project, root);
        group->params = *project.splitDefaults;
        root->addChild(group, nullptr, false, false);
        addElement(group, project, {pt(0, 30), pt(1, 30, true)}, penA);
        addElement(group, project, {pt(0, 0), pt(1, 0, true)}, penA);
        group->recalculate(true);
        return group;
    }
    motionStandIn plugins;
};

TEST_F(splitJobTest, piecesAndMovesGoOutInOrderAndTheCardWaitsForEachMove)
{
    ASSERT_TRUE(openDevices({}, true));
    entitySplitGroup *group = addSplit();
    ASSERT_EQ(group->pieceCount(), 2);
    ASSERT_EQ(group->motionCount(), 1);
    EXPECT_EQ(plugins.pushed.begin()->second.position[1], -24000);
    EXPECT_EQ(runJob(), RESULT_OK);
    // Each piece is marked at the centre of the field (y 0 on the card):
    // one run of the card per piece, the contents themselves never.
    const std::vector<std::string> blocks = cardBlocks();
    ASSERT_FALSE(blocks.empty());
    size_t runs = 0;
    for (const std::string &b : blocks)
        runs += b == "exec";
    EXPECT_EQ(runs, 2u);
    EXPECT_EQ(linesWith(card, "run job").size(), 2u);
    std::vector<std::string> moves;
    for (const std::string &line : transcriptOf(motion))
        for (const char *event : {"block motion", "busy", "move done", "idle"})
            if (line.find(event) != std::string::npos)
                moves.push_back(event);
    EXPECT_EQ(moves, (std::vector<std::string>{"block motion", "busy", "move done", "idle"}));
    // Each stroke is marked relative to its piece's centre: 30 - 18 mm in
    // the first piece, 0 - (-6) mm in the second, after the move.
    std::vector<std::string> marks;
    for (const std::string &b : blocks)
        if (b.rfind("mark", 0) == 0)
            marks.push_back(b);
    ASSERT_EQ(marks.size(), 4u);
    EXPECT_NE(marks[0].find(" 0,12000"), std::string::npos) << marks[0];
    EXPECT_NE(marks[2].find(" 0,6000"), std::string::npos) << marks[2];
}

TEST_F(splitJobTest, withoutMotionsTheGroupIsRefusedNotMarkedInOnePlace)
{
    plugins.available = false;
    ASSERT_TRUE(openDevices({}, true));
    entitySplitGroup *group = addSplit();
    ASSERT_TRUE(group->motionMissing());
    EXPECT_NE(runJob(), RESULT_OK);
    for (const std::string &b : cardBlocks())
        EXPECT_EQ(b.rfind("mark", 0), std::string::npos) << b;
    EXPECT_TRUE(linesWith(motion, "block motion").empty());
}

} // namespace
