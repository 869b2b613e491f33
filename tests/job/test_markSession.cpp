// The mark and pilot threads behind the mark dialog, without windows: the
// tests serve the GUI-thread queue themselves, so they decide when a pass
// may start. Every wait is bounded.

#include "jobTestSupport.h"

#include "output/markSession.h"
#include "output/pilotOutline.h"

namespace {

class countingObserver : public markSession::observer {
public:
    std::atomic<int> changes{0};
    void markStateChanged() override { ++changes; }
};

} // namespace

class markSessionTest : public jobTest {
protected:
    void SetUp() override
    {
        jobTest::SetUp();
        setPluginServices(&scripted);
        project.workingAreaWidth = 100000;
        project.workingAreaHeight = 100000;
        project.workingAreaTop = 100000;
        project.pilotFactorX = 1000000;
        project.pilotFactorY = 1000000;
        project.pilotPort = PORT_DIGITAL1_8;
        project.pilotBit = 2;
        penB->penFlags = PEN_FLAG_PILOT;
        element = addElement(root, project, {pt(1, 1), pt(2, 2)});
        input = new entityInput(&project, element);
        element->input = input;
        scripted.inputs.insert(input);
    }
    void TearDown() override
    {
        if (session) {
            // Whatever a test left running ends here, without waiting for
            // the GUI thread (a wait for it would never end; the limit is
            // only a guard against that hang, not a measure of speed).
            const auto started = std::chrono::steady_clock::now();
            session.reset();
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(120));
        }
        jobTest::TearDown();
    }
    void startSession(entityGroup *selection = nullptr)
    {
        session = std::make_unique<markSession>(driver.get(), &project, selection, &observer);
    }
    bool serveUntil(const std::function<bool()> &condition) { return hostQueue.serveUntil(condition, 60.0); }
    int steps() { return scripted.steps[input]; }

    scriptedPlugins scripted;
    entityPrimary *element = nullptr;
    entityInput *input = nullptr;
    countingObserver observer;
    std::unique_ptr<markSession> session;
};

TEST_F(markSessionTest, markOnceStepsTheInputsOnTheGuiThreadFirst)
{
    ASSERT_TRUE(openDevices());
    startSession();
    session->markPressed();
    EXPECT_TRUE(session->marking.load());
    // Nothing goes to the card before the GUI thread stepped the inputs.
    tova_util_sleep(30);
    EXPECT_TRUE(cardBlocks().empty());
    EXPECT_EQ(steps(), 0);
    ASSERT_TRUE(serveUntil([&] { return !session->marking.load(); }));
    EXPECT_EQ(steps(), 1);
    EXPECT_EQ(session->passesDone.load(), 1u);
    EXPECT_EQ(session->lastResult.load(), RESULT_OK);
    EXPECT_EQ(cardBlocks(),
              (std::vector<std::string>{"extras", "mark s1 pen50000 1000,1000", "mark s0 2000,2000", "exec"}));
    hostQueue.serve();
    EXPECT_GE(observer.changes.load(), 2);
}

TEST_F(markSessionTest, repeatedMarkingEndsAfterThePassInWhichRepeatWasCleared)
{
    ASSERT_TRUE(openDevices());
    startSession();
    session->markRepeatedly.store(true);
    session->markPressed();
    // Let two passes run, then hold the third one's preparation.
    ASSERT_TRUE(serveUntil([&] { return session->passesDone.load() == 2 && session->passWaiting(); }));
    session->markRepeatedly.store(false);
    ASSERT_TRUE(serveUntil([&] { return !session->marking.load(); }));
    EXPECT_EQ(session->passesDone.load(), 3u);
    EXPECT_EQ(steps(), 3);
    EXPECT_EQ(linesWith(card, "job done").size(), 3u);
    EXPECT_EQ(session->inputSteps.load(), 3u);
}

TEST_F(markSessionTest, aStopBetweenPassesIsNotLostAndStepsNothing)
{
    ASSERT_TRUE(openDevices());
    startSession();
    session->markRepeatedly.store(true);
    session->markPressed();
    // The second pass waits for its preparation: stop now.
    ASSERT_TRUE(serveUntil([&] { return session->passesDone.load() == 1 && session->passWaiting(); }));
    session->requestStop();
    ASSERT_TRUE(serveUntil([&] { return !session->marking.load(); }));
    EXPECT_EQ(session->passesDone.load(), 1u);
    EXPECT_EQ(steps(), 1); // the abandoned pass stepped nothing
    EXPECT_TRUE(driver->isStopped());
    EXPECT_EQ(linesWith(card, "run job").size(), 1u);
}

TEST_F(markSessionTest, aStopInTheMiddleOfAPassEndsTheJob)
{
    // Long enough per block that the pass cannot end on a loaded machine
    // before the stop arrives; the stop wakes the card at once.
    ASSERT_TRUE(openDevices({{"executionTime", "50"}}));
    for (int i = 0; i < 100; ++i)
        addElement(root, project, {pt(i * 0.1, 0)});
    startSession();
    session->markRepeatedly.store(true);
    session->markPressed();
    ASSERT_TRUE(serveUntil([&] { return !linesWith(card, "busy").empty(); }));
    session->requestStop();
    ASSERT_TRUE(serveUntil([&] { return !session->marking.load(); }));
    EXPECT_EQ(session->passesDone.load(), 0u);
    EXPECT_EQ(session->lastResult.load(), dataProcessing::JOB_STOPPED);
    EXPECT_EQ(linesWith(card, "job stopped").size(), 1u);
}

TEST_F(markSessionTest, markPressedWhileMarkingStopsAndAgainStartsAFreshJob)
{
    ASSERT_TRUE(openDevices());
    startSession();
    session->markRepeatedly.store(true);
    session->markPressed();
    ASSERT_TRUE(serveUntil([&] { return session->passesDone.load() >= 1; }));
    session->markPressed(); // the button toggles: stop
    ASSERT_TRUE(serveUntil([&] { return !session->marking.load(); }));
    const int stepsBefore = steps();
    const unsigned passesBefore = session->passesDone.load();
    session->markRepeatedly.store(false);
    session->markPressed(); // a new job: the stop no longer stands
    ASSERT_TRUE(serveUntil([&] { return !session->marking.load(); }));
    EXPECT_EQ(session->passesDone.load(), passesBefore + 1);
    EXPECT_EQ(steps(), stepsBefore + 1);
}

TEST_F(markSessionTest, theSelectionIsMarkedOnlyWhenAskedAndNotEmpty)
{
    ASSERT_TRUE(openDevices());
    entityGroup selection(nullptr, nullptr);
    startSession(&selection);
    session->markSelected.store(true); // checked, but nothing selected: the whole project
    session->markPressed();
    ASSERT_TRUE(serveUntil([&] { return !session->marking.load(); }));
    EXPECT_EQ(cardBlocks().size(), 4u);

    entityPrimary *other = addElement(root, project, {pt(5, 5)});
    selection.addChild(other, nullptr, false, false);
    clearTranscript(card);
    session->markPressed();
    ASSERT_TRUE(serveUntil([&] { return !session->marking.load(); }));
    EXPECT_EQ(cardBlocks(),
              (std::vector<std::string>{"extras", "mark s1 pen50000 5000,5000", "mark s0 5000,5000", "exec"}));
    session.reset();
    selection.clearList();
}

TEST_F(markSessionTest, manualPilotHandsOverToTheMarkJobAndDoesNotComeBack)
{
    ASSERT_TRUE(openDevices());
    startSession();
    session->pilotMode.store(PILOT_MODE_MANUAL);
    session->outlineMode.store(OUTLINE_TOTAL);
    ASSERT_TRUE(session->startPilot());
    ASSERT_TRUE(serveUntil([&] { return session->pilotRounds.load() >= 2; }));
    EXPECT_FALSE(session->startPilot()); // one preview at a time
    session->markPressed();
    ASSERT_TRUE(serveUntil([&] { return !session->pilotRunning.load() && !session->marking.load(); }));
    EXPECT_EQ(session->passesDone.load(), 1u);
    EXPECT_EQ(steps(), 1);
    const unsigned rounds = session->pilotRounds.load();
    tova_util_sleep(50);
    EXPECT_EQ(session->pilotRounds.load(), rounds);
    // The rounds traced the total outline with the pilot pen's pace; then
    // came the mark job.
    const std::vector<std::string> blocks = cardBlocks();
    ASSERT_GE(blocks.size(), 5u);
    EXPECT_EQ(blocks[0], "move s0 pace250000 1000,2000");
    EXPECT_EQ(blocks[1], "pilot on");
    EXPECT_EQ(blocks[2], "move s0 1000,2000 2000,2000 2000,1000 1000,1000 1000,2000");
    EXPECT_EQ(blocks[3], "pilot off");
    EXPECT_EQ(blocks[4], "exec");
    EXPECT_EQ(std::vector<std::string>(blocks.end() - 4, blocks.end()),
              (std::vector<std::string>{"extras", "mark s1 pen50000 1000,1000", "mark s0 2000,2000", "exec"}));
}

// A project with nothing the job would mark: every preview round is an
// empty job, executed and awaited like any other, until a stop.
TEST_F(markSessionTest, aPreviewOfNothingRunsEmptyRoundsUntilStopped)
{
    element->flags |= ENTITY_FLAG_NOT_PROCESSED;
    ASSERT_TRUE(openDevices());
    startSession();
    session->pilotMode.store(PILOT_MODE_MANUAL);
    session->outlineMode.store(OUTLINE_TOTAL);
    ASSERT_TRUE(session->startPilot());
    ASSERT_TRUE(serveUntil([&] { return session->pilotRounds.load() >= 2; }));
    session->requestStop();
    ASSERT_TRUE(serveUntil([&] { return !session->pilotRunning.load(); }));
    // Nothing traced, nothing lit; the stop switches the pilot output off
    // for safety all the same.
    const std::vector<std::string> blocks = cardBlocks();
    EXPECT_GE(std::count(blocks.begin(), blocks.end(), "exec"), 2);
    for (const std::string &block : blocks)
        EXPECT_TRUE(block == "exec" || block == "pilot off") << block;
}

TEST_F(markSessionTest, autoPilotComesBackAfterTheMarkJobUntilStopped)
{
    ASSERT_TRUE(openDevices());
    startSession();
    session->pilotMode.store(PILOT_MODE_AUTO);
    session->outlineMode.store(OUTLINE_SHAPES);
    ASSERT_TRUE(session->startPilot());
    ASSERT_TRUE(serveUntil([&] { return session->pilotRounds.load() >= 1; }));
    session->markPressed();
    ASSERT_TRUE(serveUntil([&] { return session->passesDone.load() == 1; }));
    const unsigned rounds = session->pilotRounds.load();
    ASSERT_TRUE(serveUntil([&] { return session->pilotRounds.load() > rounds; })); // the preview is back
    EXPECT_TRUE(session->pilotRunning.load());
    session->requestStop();
    ASSERT_TRUE(serveUntil([&] { return !session->pilotRunning.load() && !session->marking.load(); }));
    EXPECT_EQ(session->passesDone.load(), 1u);
}

TEST_F(markSessionTest, aStopDuringTheHandOverEndsBoth)
{
    ASSERT_TRUE(openDevices());
    startSession();
    session->pilotMode.store(PILOT_MODE_AUTO);
    ASSERT_TRUE(session->startPilot());
    ASSERT_TRUE(serveUntil([&] { return session->pilotRounds.load() >= 1; }));
    session->markPressed(); // hand over after the round...
    session->requestStop(); // ...but the user stops first
    ASSERT_TRUE(serveUntil([&] { return !session->pilotRunning.load() && !session->marking.load(); }));
    EXPECT_EQ(session->passesDone.load(), 0u);
    EXPECT_EQ(steps(), 0);
}

TEST_F(markSessionTest, changingThePreviewModeEndsThePreviewButNotTheMarkJob)
{
    ASSERT_TRUE(openDevices());
    startSession();
    session->pilotMode.store(PILOT_MODE_MANUAL);
    ASSERT_TRUE(session->startPilot());
    ASSERT_TRUE(serveUntil([&] { return session->pilotRounds.load() >= 1; }));
    session->outlineMode.store(OUTLINE_ELEMENTS);
    session->previewModeChanged();
    ASSERT_TRUE(serveUntil([&] { return !session->pilotRunning.load(); }));

    session->markRepeatedly.store(true);
    session->markPressed();
    ASSERT_TRUE(serveUntil([&] { return session->passesDone.load() >= 1; }));
    session->previewModeChanged();
    ASSERT_TRUE(serveUntil([&] { return session->passesDone.load() >= 2; }));
    EXPECT_TRUE(session->marking.load());
    session->requestStop();
    ASSERT_TRUE(serveUntil([&] { return !session->marking.load(); }));
}

TEST_F(markSessionTest, closingWhileTheThreadsRunJoinsThemWithoutTheGuiThread)
{
    ASSERT_TRUE(openDevices());
    startSession();
    session->markRepeatedly.store(true);
    session->markPressed();
    // The mark thread now waits for a preparation nobody serves.
    ASSERT_TRUE(serveUntil([&] { return session->passesDone.load() >= 1 && session->passWaiting(); }));
    const auto started = std::chrono::steady_clock::now();
    session.reset();
    // A guard against a hang only, not a measure of speed.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(120));
    const int before = steps();
    hostQueue.serve(); // late calls find the session gone
    EXPECT_EQ(steps(), before);
}

TEST_F(markSessionTest, withoutADriverNothingStarts)
{
    session = std::make_unique<markSession>(nullptr, &project, nullptr, &observer);
    session->markPressed();
    EXPECT_FALSE(session->StartMarking());
    EXPECT_FALSE(session->startPilot());
    EXPECT_FALSE(session->marking.load());
}
