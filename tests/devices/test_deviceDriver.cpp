// The device driver against the simulated card and motion controllers:
// opening and its failures, jobs that end only when their own device is
// idle again, stops, forwarding between the devices, refused blocks, and
// callbacks racing the driver's end. Every wait is bounded by a watchdog
// that stops the driver.

#include "devicesTestSupport.h"

#include "model/resultCodes.h"
#include "output/deviceBlocks.h"
#include "output/deviceSetup.h"

#include <future>
#include <memory>

using namespace std::chrono_literals;

namespace {

geometryPoint pointAt(double x, double y)
{
    geometryPoint p;
    std::memset(&p, 0, sizeof p);
    p.x = x;
    p.y = y;
    return p;
}

// A motion block as the motion plug-in builds it.
std::vector<uint8_t> motionBlock(int32_t position)
{
    void *block = tova_util_alloc_bin_data(BLOCK_TYPE_DEVICE, BLOCK_MOTION, 0, MOTION_BLOCK_SIZE - 32);
    uint8_t *b = static_cast<uint8_t *>(block);
    b[MOTION_OFFSET_FLAGS] = 1;
    storeU32(b + MOTION_OFFSET_POSITIONS, static_cast<uint32_t>(position));
    storeU32(b + MOTION_OFFSET_SPEEDS, 1000);
    std::vector<uint8_t> out(b, b + MOTION_BLOCK_SIZE);
    tova_util_release_bin_data(block);
    return out;
}

class driverTest : public deviceTest {
protected:
    void SetUp() override
    {
        deviceTest::SetUp();
        setPluginServices(&notices);
        loaded = std::make_unique<collectionsFrom>(DEVICES_FOLDER);
        card = libraryIn(cardLibs, DEVICES_FOLDER "/libsimcard.so");
        motion = libraryIn(motionLibs, DEVICES_FOLDER "/libsimmotion.so");
        motionB = libraryIn(motionLibs, DEVICES_FOLDER "/libmotionb.so");
        ASSERT_TRUE(card && motion && motionB);
        setPath(project.scannerCardPath, DEVICES_FOLDER "/libsimcard.so");
        pen = testPen();
    }
    void TearDown() override
    {
        driver.reset();
        loaded.reset();
        deviceTest::TearDown();
    }
    // Sets the devices up as the project names them and opens them.
    bool openDevices()
    {
        setupDevices(&project);
        // From here on the transcripts show what the driver did.
        for (ExternalIOLib *library : {card, motion, motionB})
            clearTranscript(library);
        driver = std::make_unique<dataProcessing>(&project, nullptr);
        return driver->open(nullptr);
    }
    // A marked run through the points.
    int sendRun(std::vector<geometryPoint> points, int startByte = 1)
    {
        vectorRun run;
        run.points = points.data();
        run.count = static_cast<uint32_t>(points.size());
        run.startByte = startByte;
        run.validBits = VECTOR_LASER_ON;
        run.pen = penFieldsOf(pen);
        return driver->sendVectorRun(run);
    }
    std::future<int> executeInBackground()
    {
        return std::async(std::launch::async, [this] { return driver->executeAndWait(); });
    }

    recordingPluginServices notices;
    std::unique_ptr<collectionsFrom> loaded;
    ExternalIOLib *card = nullptr;
    ExternalIOLib *motion = nullptr;
    ExternalIOLib *motionB = nullptr;
    projectData project;
    penData pen;
    std::unique_ptr<dataProcessing> driver;
};

} // namespace

TEST_F(driverTest, openExecuteWaitAndClose)
{
    storeConfig(card, project.cardBlock, {{"executionTime", "5"}});
    ASSERT_TRUE(openDevices());
    EXPECT_TRUE(driver->isOpen(DEVICE_CARD));
    EXPECT_FALSE(driver->isOpen(DEVICE_MOTION1));
    for (const char *step : {"create flags=0", "callback id=10", "loaded", "init"})
        EXPECT_EQ(linesWith(card, step).size(), 1u) << step;

    driver->beginJob();
    watchdog guard(driver.get(), 60.0);
    EXPECT_EQ(driver->sendLaserExtras(&pen), 0);
    EXPECT_EQ(sendRun({pointAt(1, 2), pointAt(3, 4), pointAt(5, 6)}), 0);
    EXPECT_EQ(sendRun({pointAt(5, 6)}, 0), 0);
    EXPECT_EQ(driver->executeAndWait(), 0);
    EXPECT_FALSE(guard.fired.load());
    // It returned once the card was idle again, after running every block.
    EXPECT_EQ(linesWith(card, "idle").size(), 1u);
    std::vector<std::string> events;
    for (const std::string &line : transcriptOf(card))
        if (line.find("block") != std::string::npos || line.find("busy") != std::string::npos ||
            line.find("idle") != std::string::npos || line.find("job") != std::string::npos)
            events.push_back(line.substr(line.find(' ') + 1));
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events[0].rfind("block extras len=116 version=1 -1 16909060 300 400", 0), 0u) << events[0];
    EXPECT_EQ(events[1],
              "block vector len=136 valid=0x1ff8 start=1 n=3 power=50000 frequency=20000 jumpSpeed=2000000 "
              "markSpeed=500000 laserOffDelay=110 laserOnDelay=120 jumpDelay=140 markDelay=150 polygonDelay=130 "
              "(1000,2000,0) (3000,4000,0) (5000,6000,0)");
    EXPECT_EQ(events[2].rfind("block vector len=112 valid=0x1ff8 start=0 n=1", 0), 0u) << events[2];
    EXPECT_EQ(events[3], "block execute len=36");
    EXPECT_EQ(events[4], "run job blocks=3");
    EXPECT_EQ(events[5], "busy");
    EXPECT_EQ(events[6], "job done");
    EXPECT_EQ(events[7], "idle");

    driver->close();
    EXPECT_FALSE(driver->isOpen(DEVICE_CARD));
    EXPECT_EQ(linesWith(card, "exit").size(), 1u);
    EXPECT_EQ(liveInstances(card), 0);
    EXPECT_TRUE(messages.take().empty());
}

TEST_F(driverTest, aStopEndsTheWaitAndTheJobIsNotDone)
{
    // The card's job lasts ten seconds (its longest): the stop ends the
    // wait long before.
    storeConfig(card, project.cardBlock, {{"executionTime", "10000"}});
    ASSERT_TRUE(openDevices());
    driver->beginJob();
    watchdog guard(driver.get(), 60.0);
    ASSERT_EQ(sendRun({pointAt(1, 1)}), 0);
    std::future<int> job = executeInBackground();
    ASSERT_TRUE(eventually([&] { return !linesWith(card, "busy").empty(); }));
    driver->stop();
    // A hang guard only.
    ASSERT_EQ(job.wait_for(60s), std::future_status::ready);
    // The wait ended at the stop, not at the end of the card's execution.
    EXPECT_TRUE(linesWith(card, "job done").empty());
    EXPECT_EQ(job.get(), dataProcessing::JOB_STOPPED);
    EXPECT_FALSE(guard.fired.load());
    EXPECT_TRUE(driver->isStopped());
    EXPECT_EQ(linesWith(card, "stop 0").size(), 1u);
    EXPECT_TRUE(eventually([&] { return !linesWith(card, "job stopped").empty(); }));
    EXPECT_EQ(driver->waitBusy(), dataProcessing::WAIT_STOPPED);
    EXPECT_EQ(driver->waitNotBusy(), dataProcessing::WAIT_STOPPED);
}

TEST_F(driverTest, aMotionControllersIdleNeverEndsTheCardsWait)
{
    // The card's job outlasts the controller's move by far, also on a
    // loaded machine.
    storeConfig(card, project.cardBlock, {{"executionTime", "1500"}});
    setPath(project.motionController1Path, DEVICES_FOLDER "/libsimmotion.so");
    storeConfig(motion, project.motion1Block, {{"moveTime", "2"}});
    ASSERT_TRUE(openDevices());
    ASSERT_TRUE(driver->isOpen(DEVICE_MOTION1));
    driver->beginJob();
    watchdog guard(driver.get(), 60.0);
    ASSERT_EQ(sendRun({pointAt(1, 1)}), 0);
    std::future<int> job = executeInBackground();
    ASSERT_TRUE(eventually([&] { return !linesWith(card, "busy").empty(); }));
    const std::vector<uint8_t> move = motionBlock(5000);
    ASSERT_EQ(driver->sendBlock(DEVICE_MOTION1, move.data()), 0);
    ASSERT_TRUE(eventually([&] { return !linesWith(motion, "idle").empty(); }));
    // The controller is idle, the card is not: the job goes on.
    EXPECT_NE(job.wait_for(50ms), std::future_status::ready);
    EXPECT_TRUE(linesWith(card, "idle").empty());
    EXPECT_EQ(job.get(), 0);
    EXPECT_EQ(linesWith(card, "idle").size(), 1u);

    // The controller's own wait takes its own reports, not the stale ones.
    ASSERT_EQ(driver->sendToMotionAndWait(DEVICE_MOTION1, move.data()), 0);
    EXPECT_EQ(linesWith(motion, "move done").size(), 2u);
    EXPECT_FALSE(guard.fired.load());
}

TEST_F(driverTest, staleReportsOfTheCardDoNotEndAnExecution)
{
    storeConfig(card, project.cardBlock, {{"executionTime", "300"}});
    ASSERT_TRUE(openDevices());
    driver->beginJob();
    watchdog guard(driver.get(), 60.0);
    // Work the card did on its own (as a stream from an element plug-in
    // would make it): a busy and an idle report nobody waited for.
    void *execute = buildExecuteBlock();
    ASSERT_EQ(driver->sendBlock(DEVICE_CARD, execute), 0);
    std::free(execute);
    ASSERT_TRUE(eventually([&] { return linesWith(card, "idle").size() == 1; }));

    ASSERT_EQ(sendRun({pointAt(1, 1)}), 0);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(driver->executeAndWait(), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 250ms);
    EXPECT_EQ(linesWith(card, "job done").size(), 2u);
    EXPECT_FALSE(guard.fired.load());
}

TEST_F(driverTest, blocksArePassedOnBetweenTheDevices)
{
    storeConfig(card, project.cardBlock, {{"executionTime", "1"}});
    setPath(project.motionController1Path, DEVICES_FOLDER "/libsimmotion.so");
    storeConfig(motion, project.motion1Block, {{"moveTime", "1"}, {"forwardFromCard", "1"}, {"forwardToCard", "1"}});
    setPath(project.motionController2Path, DEVICES_FOLDER "/libmotionb.so");
    storeConfig(motionB, project.motion2Block, {{"moveTime", "1"}, {"forwardFromCard", "1"}});
    ASSERT_TRUE(openDevices());
    ASSERT_TRUE(driver->isOpen(DEVICE_MOTION1) && driver->isOpen(DEVICE_MOTION2));
    driver->beginJob();
    watchdog guard(driver.get(), 60.0);

    // A motion block in the card's job: the card passes it on, both
    // controllers take it from the card.
    const std::vector<uint8_t> move = motionBlock(-777);
    ASSERT_EQ(driver->sendBlock(DEVICE_CARD, move.data()), 0);
    ASSERT_EQ(sendRun({pointAt(0, 0)}), 0);
    ASSERT_EQ(driver->executeAndWait(), 0);
    EXPECT_EQ(linesWith(card, "pass on 7/5").size(), 1u);
    for (ExternalIOLib *controller : {motion, motionB}) {
        EXPECT_TRUE(eventually([&] { return !linesWith(controller, "move done").empty(); })) << controller->libraryPath;
        EXPECT_EQ(linesWith(controller, "block motion len=104 flags=0x1 pos=-777,0,").size(), 1u);
    }
    // Fetched once, released once: nothing is left on the card's output.
    void *left = nullptr;
    EXPECT_EQ(card->tova_get_bin_value(driver->cardInstance, 7, &left), IO_ERR_RECEIVE);

    // Controller 1 passes its other blocks on to the card; controller 2
    // (no forwarding to the card) keeps them to itself.
    clearTranscript(card);
    std::vector<void *> blocks;
    const geometryPoint p = pointAt(7, 8);
    vectorRun run;
    run.points = &p;
    run.count = 1;
    ASSERT_EQ(buildVectorBlocks(run, blocks), 0);
    ASSERT_EQ(driver->sendBlock(DEVICE_MOTION2, blocks[0]), 0);
    ASSERT_EQ(driver->sendBlock(DEVICE_MOTION1, blocks[0]), 0);
    tova_util_release_bin_data(blocks[0]);
    EXPECT_TRUE(eventually([&] { return !linesWith(card, "(7000,8000,0)").empty(); }));
    EXPECT_TRUE(eventually([&] { return !linesWith(motionB, "pass on 7/2").empty(); }));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(linesWith(card, "block vector").size(), 1u);
    EXPECT_FALSE(guard.fired.load());
}

TEST_F(driverTest, aCombinedReportWordLosesNeitherTheBlockNorTheIdleState)
{
    auto combine = simSymbol<void (*)(int)>(card, "qv_simdev_combine_reports");
    ASSERT_NE(combine, nullptr);
    combine(1);
    storeConfig(card, project.cardBlock, {{"executionTime", "1"}});
    setPath(project.motionController1Path, DEVICES_FOLDER "/libsimmotion.so");
    storeConfig(motion, project.motion1Block, {{"moveTime", "1"}, {"forwardFromCard", "1"}});
    ASSERT_TRUE(openDevices());
    driver->beginJob();
    watchdog guard(driver.get(), 60.0);
    const std::vector<uint8_t> move = motionBlock(42);
    ASSERT_EQ(driver->sendBlock(DEVICE_CARD, move.data()), 0);
    EXPECT_EQ(driver->executeAndWait(), 0);
    combine(0);
    EXPECT_FALSE(guard.fired.load());
    EXPECT_EQ(linesWith(card, "pass on 7/5 with idle").size(), 1u);
    EXPECT_TRUE(eventually([&] { return !linesWith(motion, "block motion").empty(); }));
}

TEST_F(driverTest, openingFailuresAreReportedWithTheirTexts)
{
    struct row {
        const char *what;
        std::function<void()> prepare;
        deviceMessageKind kind;
        std::string text;
    };
    const std::vector<row> rows = {
        {"no card", [&] { project.cardConfig.deviceKind = 0; }, deviceMessageKind::error,
         "No scanner controller card configured, laser marking not possible!"},
        {"missing card",
         [&] {
             project.cardConfig.deviceKind = 1;
             setPath(project.scannerCardPath, DEVICES_FOLDER "/libgone.so");
         },
         deviceMessageKind::error,
         "Configured scanner controller card could not be found, laser marking not possible!"},
        {"hidden card",
         [&] {
             project.cardConfig.deviceKind = 1;
             setPath(project.scannerCardPath, DEVICES_FOLDER "/libhidden.so");
         },
         deviceMessageKind::error,
         "Configured scanner controller card could not be found, laser marking not possible!"},
        {"card without reports",
         [&] {
             setPath(project.scannerCardPath, DEVICES_FOLDER "/libnocallback.so");
             setupDevices(&project);
         },
         deviceMessageKind::error, "Scanner controller card does not report its state, laser marking not possible!"},
        {"card refusing init",
         [&] {
             setPath(project.scannerCardPath, DEVICES_FOLDER "/librefuse.so");
             setupDevices(&project);
         },
         deviceMessageKind::error, "Simulated scanner card:\nCould not access required device!"},
        {"nameless card refusing init",
         [&] {
             setPath(project.scannerCardPath, DEVICES_FOLDER "/libnoname.so");
             setupDevices(&project);
         },
         deviceMessageKind::error, DEVICES_FOLDER "/libnoname.so:\nCould not access required device!"},
    };
    for (const row &r : rows) {
        setPath(project.scannerCardPath, DEVICES_FOLDER "/libsimcard.so");
        setupDevices(&project);
        r.prepare();
        for (ExternalIOLib *library : cardLibs->libs)
            clearTranscript(library);
        dataProcessing local(&project, nullptr);
        EXPECT_FALSE(local.open(nullptr)) << r.what;
        EXPECT_FALSE(local.isOpen(DEVICE_CARD)) << r.what;
        const std::vector<deviceMessageLog::message> shown = messages.take();
        ASSERT_EQ(shown.size(), 1u) << r.what;
        EXPECT_EQ(shown[0].kind, r.kind) << r.what;
        EXPECT_EQ(shown[0].text, r.text) << r.what;
        for (ExternalIOLib *library : cardLibs->libs)
            EXPECT_EQ(liveInstances(library), 0) << r.what << " " << library->libraryPath;
        // An instance is made only for a card that can report its state;
        // one whose init failed is ended and deleted again.
        size_t made = 0;
        for (ExternalIOLib *library : cardLibs->libs)
            made += linesWith(library, "create flags=0").size();
        EXPECT_EQ(made, r.text.find(":\n") != std::string::npos ? 1u : 0u) << r.what;
    }
}

TEST_F(driverTest, motionControllersThatFailAreLeftOutAndTheCardStillOpens)
{
    struct row {
        const char *path;
        uint32_t kind; // set after the setup: a controller the setup did not find
        std::vector<deviceMessageLog::message> shown;
    };
    const std::vector<row> rows = {
        {DEVICES_FOLDER "/librefusemotion.so",
         0,
         {{deviceMessageKind::error, "Simulated motion controller:\nCould not access required device!"}}},
        {DEVICES_FOLDER "/libnocallbackmotion.so",
         0,
         {{deviceMessageKind::warning,
           "Motion controller does not report its state, additional motions not possible!"}}},
        {DEVICES_FOLDER "/libgonemotion.so", 2, {}},
    };
    for (const row &r : rows) {
        setPath(project.motionController1Path, r.path);
        setupDevices(&project);
        if (r.kind)
            project.motionConfig1.deviceKind = r.kind;
        dataProcessing local(&project, nullptr);
        EXPECT_TRUE(local.open(nullptr)) << r.path;
        EXPECT_TRUE(local.isOpen(DEVICE_CARD));
        // A controller whose init failed is closed and removed, not kept.
        EXPECT_FALSE(local.isOpen(DEVICE_MOTION1)) << r.path;
        const std::vector<deviceMessageLog::message> shown = messages.take();
        ASSERT_EQ(shown.size(), r.shown.size()) << r.path;
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].kind, r.shown[i].kind);
            EXPECT_EQ(shown[i].text, r.shown[i].text);
        }
        for (ExternalIOLib *library : motionLibs->libs)
            EXPECT_EQ(liveInstances(library), 0) << library->libraryPath;
        local.close();
    }
}

TEST_F(driverTest, aRefusedBlockStopsTheJobAndShowsThePluginsError)
{
    ASSERT_TRUE(openDevices());
    auto refuse = simSymbol<void (*)(int, int, const char *)>(card, "qv_simdev_refuse_block");
    driver->beginJob();
    watchdog guard(driver.get(), 60.0);

    // On a job thread: the box waits for the GUI thread.
    refuse(1, IO_ERR_TRANSMIT, nullptr);
    std::vector<geometryPoint> points;
    for (int i = 0; i < 70000; ++i)
        points.push_back(pointAt(i * 0.001, 0));
    std::future<int> job = std::async(std::launch::async, [&] { return sendRun(points); });
    ASSERT_EQ(job.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(job.get(), dataProcessing::JOB_STOPPED);
    EXPECT_TRUE(driver->isStopped());
    EXPECT_EQ(driver->jobError(), IO_ERR_TRANSMIT);
    EXPECT_EQ(linesWith(card, "refused 14").size(), 1u);
    EXPECT_EQ(linesWith(card, "stop 0").size(), 1u);
    EXPECT_TRUE(messages.take().empty());
    EXPECT_EQ(runPendingGuiCalls(), 1u);
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{"Simulated scanner card:\nCould not transmit data, "
                                                          "transfer was interrupted or timeout occured!"}));
    // One box per job.
    refuse(0, IO_ERR_PLUGIN_OWN, "second");
    EXPECT_EQ(driver->sendLaserExtras(&pen), dataProcessing::JOB_STOPPED);
    EXPECT_TRUE(messages.take().empty());

    // The next job: the plug-in's own message; without one, the
    // undefined-error text.
    driver->beginJob();
    refuse(0, IO_ERR_PLUGIN_OWN, "Laser interlock open");
    EXPECT_EQ(driver->sendLaserExtras(&pen), dataProcessing::JOB_STOPPED);
    driver->beginJob();
    refuse(0, IO_ERR_PLUGIN_OWN, nullptr);
    EXPECT_EQ(driver->executeAndWait(), dataProcessing::JOB_STOPPED); // the execute block itself
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{"Simulated scanner card:\nLaser interlock open",
                                                          "Simulated scanner card:\nAn undefined error occurred"}));
    EXPECT_FALSE(guard.fired.load());
}

TEST_F(driverTest, valuesThatDoNotFitStopTheJobBeforeAnythingIsSent)
{
    ASSERT_TRUE(openDevices());
    driver->beginJob();
    clearTranscript(card);
    EXPECT_EQ(sendRun({pointAt(1, 1), pointAt(3e6, 1)}), dataProcessing::JOB_STOPPED);
    EXPECT_TRUE(driver->isStopped());
    EXPECT_EQ(hostRecorder.errors, (std::vector<int>{RESULT_INVALID_DATA}));
    EXPECT_TRUE(linesWith(card, "block").empty());

    // The pilot output: a bit the port does not have is never sent.
    driver->beginJob();
    project.pilotPort = PORT_DIGITAL1_8;
    project.pilotBit = 8;
    EXPECT_FALSE(driver->sendOutputState(true));
    project.pilotBit = 40;
    EXPECT_FALSE(driver->sendOutputState(true));
    EXPECT_TRUE(linesWith(card, "block").empty());
    project.pilotBit = 3;
    project.pilotInvert = 0;
    EXPECT_TRUE(driver->sendOutputState(true));
    EXPECT_TRUE(driver->sendOutputState(false));
    EXPECT_EQ(linesWith(card, "block port len=80 id=0x2000 value=0x8 mask=0x8").size(), 1u);
    EXPECT_EQ(linesWith(card, "block port len=80 id=0x2000 value=0x0 mask=0x8").size(), 1u);

    // A bitmap and its image.
    const uint8_t rgb[] = {9, 0, 0, 8, 0, 0};
    EXPECT_EQ(driver->sendBitmap(-1.5, 2.5, &pen, 0x13, rgb, 2, 1), 0);
    EXPECT_EQ(linesWith(card, "block bitmap len=60 x=-1500 y=2500 pitch=250,250 mode=0x13").size(), 1u);
    EXPECT_EQ(linesWith(card, "block image len=34 2x1 bpp=8").size(), 1u);
}

TEST_F(driverTest, longRunsReachTheCardInSeveralBlocks)
{
    ASSERT_TRUE(openDevices());
    driver->beginJob();
    std::vector<geometryPoint> points;
    for (int i = 0; i < 70000; ++i)
        points.push_back(pointAt(i * 0.001, 0));
    EXPECT_EQ(sendRun(points), 0);
    const std::vector<std::string> blocks = linesWith(card, "block vector");
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_NE(blocks[0].find("valid=0x1ff8 start=1 n=65535"), std::string::npos) << blocks[0];
    EXPECT_NE(blocks[0].find("... (65534,0,0)"), std::string::npos) << blocks[0];
    EXPECT_NE(blocks[1].find("valid=0x8 start=0 n=4465 (65535,0,0)"), std::string::npos) << blocks[1];
}

TEST_F(driverTest, callbacksNeverReachADriverThatIsGone)
{
    storeConfig(card, project.cardBlock, {{"executionTime", "0"}});
    setPath(project.motionController1Path, DEVICES_FOLDER "/libsimmotion.so");
    storeConfig(motion, project.motion1Block, {{"moveTime", "0"}, {"forwardFromCard", "1"}});
    setupDevices(&project);
    std::atomic<bool> done{false};
    // Reports from everywhere, all the time: every id, every kind of word.
    std::thread chatter([&] {
        const uint32_t words[] = {0x40, 0x80000000u, 0x80000040u, 0x01000000u, 0xFFFFFFFFu, 0};
        const uint32_t ids[] = {10, 2, 3, 7};
        while (!done.load()) {
            for (uint32_t word : words)
                for (uint32_t id : ids)
                    dataProcessing::ioCallback(word, id);
            std::this_thread::yield();
        }
    });
    const std::vector<uint8_t> move = motionBlock(1);
    for (int round = 0; round < 20; ++round) {
        auto local = std::make_unique<dataProcessing>(&project, nullptr);
        ASSERT_TRUE(local->open(nullptr));
        local->beginJob();
        // The chatter's busy and idle words race the card's own, so how
        // long a round waits depends on the machine's load: the watchdog
        // only bounds it. What is checked is that no report reaches a
        // driver after it is gone (the sanitizers see such a call) and that
        // every instance is released.
        watchdog guard(local.get(), 60.0);
        local->sendBlock(DEVICE_CARD, move.data());
        local->executeAndWait();
        if (round % 2)
            local->close();
        local.reset(); // the destructor closes what is still open
    }
    done.store(true);
    chatter.join();
    dataProcessing::ioCallback(0x80000040u, 10);
    EXPECT_EQ(liveInstances(card), 0);
    EXPECT_EQ(liveInstances(motion), 0);
}

// A device whose plug-in stops answering while the driver opens or closes
// it (also when asked for its error text after its init failed): the call
// comes back within the bound, the user is told once which device does not
// answer, a card that did not open leaves the driver closed, a motion
// controller is left out, and what the plug-in made is ended only once it
// answers again.
TEST_F(driverTest, aDeviceThatDoesNotAnswerNeverHoldsOpeningOrClosing)
{
    judge.watch(heldCallsOf(card));
    judge.watch(heldCallsOf(motion));
    setPath(project.motionController1Path, DEVICES_FOLDER "/libsimmotion.so");
    enum : unsigned { CREATE = 4, INIT = 8, EXIT = 16, ERROR_TEXT = 64 };
    struct row {
        const char *what;
        ExternalIOLib *library;
        unsigned calls;
        bool initFails; // with the plug-in's own error, whose text is asked for
        bool cardOpens;
        bool motionOpens;
        bool whileClosing;
        const char *shown;
    };
    const row rows[] = {
        {"card create", card, CREATE, false, false, false, false,
         "Simulated scanner card:\nThe device does not answer!"},
        {"card init", card, INIT, false, false, false, false, "Simulated scanner card:\nThe device does not answer!"},
        {"card error text", card, ERROR_TEXT, true, false, false, false,
         "Simulated scanner card:\nThe device does not answer!"},
        {"motion init", motion, INIT, false, true, false, false,
         "Simulated motion controller:\nThe device does not answer!"},
        {"motion error text", motion, ERROR_TEXT, true, true, false, false,
         "Simulated motion controller:\nThe device does not answer!"},
        {"card exit", card, EXIT, false, true, true, true, "Simulated scanner card:\nThe device does not answer!"},
    };
    for (const row &r : rows) {
        auto hang = simSymbol<void (*)(unsigned)>(r.library, "qv_simdev_hang_calls");
        auto held = simSymbol<int (*)()>(r.library, "qv_simdev_held_calls");
        auto refuseInit = simSymbol<void (*)(int, const char *)>(r.library, "qv_simdev_refuse_init");
        ASSERT_TRUE(hang && held && refuseInit) << r.what;
        if (r.initFails)
            refuseInit(IO_ERR_PLUGIN_OWN, "Interlock open");
        setupDevices(&project);
        driver = std::make_unique<dataProcessing>(&project, nullptr);
        if (!r.whileClosing)
            hang(r.calls);
        EXPECT_EQ(driver->open(nullptr), r.cardOpens) << r.what;
        EXPECT_EQ(driver->isOpen(DEVICE_CARD), r.cardOpens) << r.what;
        EXPECT_EQ(driver->isOpen(DEVICE_MOTION1), r.motionOpens) << r.what;
        if (r.whileClosing)
            hang(r.calls);
        driver->close();
        driver.reset();
        // Given up on the held call, never waited for until the guard.
        EXPECT_EQ(judge.guardsRunOut(), 0) << r.what;
        EXPECT_EQ(messages.texts(), std::vector<std::string>{r.shown}) << r.what;
        EXPECT_EQ(held(), 1) << r.what;
        EXPECT_GE(unansweredDeviceCalls(), 1u) << r.what;

        // It answers again: what it made is ended, nothing is told twice.
        hang(0);
        EXPECT_TRUE(eventually([&] { return unansweredDeviceCalls() == 0; })) << r.what;
        EXPECT_EQ(liveInstances(r.library), 0) << r.what;
        EXPECT_TRUE(messages.take().empty()) << r.what;
    }
}
