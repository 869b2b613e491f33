// Device setup: a project that names the simulated devices gets their
// records, the card's field becomes the working area, and the element
// plug-ins receive prepared copies of the records.

#include "devicesTestSupport.h"

#include "model/hostCapabilities.h"
#include "model/pluginHost.h"
#include "model/vadoExternalIOLib.h"
#include "model/vadoProject.h"
#include "output/deviceSetup.h"

#include <wx/filename.h>

#include <cstdlib>
#include <memory>

namespace {

class deviceSetup : public deviceTest {
protected:
    void SetUp() override
    {
        deviceTest::SetUp();
        setPluginServices(&notices);
        loaded = std::make_unique<collectionsFrom>(DEVICES_FOLDER);
        card = libraryIn(cardLibs, DEVICES_FOLDER "/libsimcard.so");
        motion = libraryIn(motionLibs, DEVICES_FOLDER "/libsimmotion.so");
        ASSERT_TRUE(card && motion);
        project.workingAreaWidth = 1234;
        project.workingAreaHeight = 5678;
        project.workingAreaLeft = 11;
        project.workingAreaTop = 22;
    }
    void TearDown() override
    {
        closeDeviceDriver();
        loaded.reset();
        deviceTest::TearDown();
    }
    // The simulated card set up, then the working area put back to the
    // values the tests expect to stay.
    bool setUpCardKeepingTheArea()
    {
        setPath(project.scannerCardPath, DEVICES_FOLDER "/libsimcard.so");
        const bool setUp = setupScannerCard(&project);
        project.workingAreaWidth = 1234;
        project.workingAreaHeight = 5678;
        project.workingAreaLeft = 11;
        project.workingAreaTop = 22;
        return setUp;
    }
    void expectWorkingAreaUnchanged()
    {
        EXPECT_EQ(project.workingAreaWidth, 1234);
        EXPECT_EQ(project.workingAreaHeight, 5678);
        EXPECT_EQ(project.workingAreaLeft, 11);
        EXPECT_EQ(project.workingAreaTop, 22);
    }
    recordingPluginServices notices;
    std::unique_ptr<collectionsFrom> loaded;
    ExternalIOLib *card = nullptr;
    ExternalIOLib *motion = nullptr;
    projectData project;
};

} // namespace

TEST_F(deviceSetup, theCardsFieldBecomesTheWorkingArea)
{
    struct row {
        const char *size, *x, *y, *marking;
        int32_t width, left, top;
        uint32_t capabilities;
    };
    const row rows[] = {
        {"100", "-50", "50", "1", 100000, -50000, 50000, 1},
        {"250", "10", "260", "2", 250000, 10000, 260000, 3},
        {"2000", "-100000", "100000", "1", 2000000, -100000000, 100000000, 1},
    };
    for (const row &r : rows) {
        storeConfig(card, project.cardBlock,
                    {{"fieldSize", r.size}, {"originX", r.x}, {"originY", r.y}, {"dimensions", r.marking}});
        setPath(project.scannerCardPath, DEVICES_FOLDER "/libsimcard.so");
        notices.notices.clear();
        ASSERT_TRUE(setupScannerCard(&project)) << r.size;
        EXPECT_EQ(project.workingAreaWidth, r.width);
        EXPECT_EQ(project.workingAreaHeight, r.width);
        EXPECT_EQ(project.workingAreaLeft, r.left);
        EXPECT_EQ(project.workingAreaTop, r.top);
        EXPECT_EQ(project.cardConfig.deviceKind, 1u);
        EXPECT_EQ(getHostCapabilities(&project), r.capabilities);
        EXPECT_EQ(is3DAvailable(&project), r.capabilities == 3);
        ASSERT_EQ(notices.notices.size(), 1u);
        EXPECT_EQ(notices.notices[0].callbackId, 10);
        EXPECT_EQ(std::memcmp(&notices.notices[0].record, &project.cardConfig, sizeof(deviceConfigInfo)), 0);
    }
    // The temporary instances are gone; the plug-in saw its stored block.
    EXPECT_EQ(liveInstances(card), 0);
    EXPECT_FALSE(linesWith(card, "loaded").empty());
}

TEST_F(deviceSetup, aCardThatCannotBeSetUpLeavesTheRecordAndTheAreaAlone)
{
    ASSERT_TRUE(setUpCardKeepingTheArea());
    const deviceConfigInfo before = project.cardConfig;
    for (const char *path : {"ab", "", DEVICES_FOLDER "/libhidden.so", DEVICES_FOLDER "/libmissing.so",
                             DEVICES_FOLDER "/libsimmotion.so"}) {
        // Every setup deletes the device driver, whatever follows.
        deviceDriver = new dataProcessing(&project, nullptr);
        setPath(project.scannerCardPath, path);
        notices.notices.clear();
        EXPECT_FALSE(setupScannerCard(&project)) << path;
        EXPECT_EQ(deviceDriver, nullptr);
        EXPECT_EQ(std::memcmp(&before, &project.cardConfig, sizeof before), 0) << path;
        expectWorkingAreaUnchanged();
        EXPECT_TRUE(notices.notices.empty());
    }
}

TEST_F(deviceSetup, aFieldTooLargeForTheWorkingAreaMakesTheCardUnusable)
{
    setPath(project.scannerCardPath, DEVICES_FOLDER "/libsimcard.so");
    storeConfig(card, project.cardBlock, {{"fieldSize", "3000000"}}); // 3 km: not in 32-bit micrometres
    EXPECT_FALSE(setupScannerCard(&project));
    EXPECT_EQ(project.cardConfig.deviceKind, 0u);
    expectWorkingAreaUnchanged();
    EXPECT_TRUE(notices.notices.empty());
    EXPECT_TRUE(is3DAvailable(&project));
    EXPECT_EQ(getHostCapabilities(&project), 3u);
}

TEST_F(deviceSetup, motionControllersAreSetUpSlotBySlot)
{
    // Only controller 2 is named; the search passes the other controllers.
    setPath(project.motionController2Path, DEVICES_FOLDER "/libsimmotion.so");
    storeConfig(motion, project.motion2Block, {{"axisC", "1"}, {"maxSpeedC", "75"}, {"forwardToCard", "1"}});
    project.motionConfig1.deviceKind = 0;
    project.motionConfig1.maxAxisSpeeds[0] = 99;
    setupMotionControllers(&project);
    EXPECT_EQ(project.motionConfig2.deviceKind, 2u);
    EXPECT_EQ(project.motionConfig2.dimensions, 0x7);
    EXPECT_EQ(project.motionConfig2.maxAxisSpeeds[2], 75);
    EXPECT_EQ(project.motionConfig2.forwardFlags, static_cast<uint32_t>(FORWARD_TO_CARD));
    EXPECT_EQ(project.motionConfig1.maxAxisSpeeds[0], 99);
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(notices.notices[0].callbackId, 3);
    expectWorkingAreaUnchanged();

    // Both named: card first, then controllers 1 and 2.
    setPath(project.scannerCardPath, DEVICES_FOLDER "/libsimcard.so");
    setPath(project.motionController1Path, DEVICES_FOLDER "/libmotionb.so");
    notices.notices.clear();
    EXPECT_TRUE(setupDevices(&project));
    ASSERT_EQ(notices.notices.size(), 3u);
    EXPECT_EQ(notices.notices[0].callbackId, 10);
    EXPECT_EQ(notices.notices[1].callbackId, 2);
    EXPECT_EQ(notices.notices[2].callbackId, 3);
    EXPECT_EQ(project.motionConfig1.deviceKind, 2u);
}

TEST_F(deviceSetup, afterALoadItRunsWithoutADriverOrForOtherDevices)
{
    setPath(project.scannerCardPath, DEVICES_FOLDER "/libsimcard.so");
    deviceSetupAfterLoad(&project, false); // no driver: set up
    EXPECT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(project.workingAreaWidth, 100000);

    deviceDriver = new dataProcessing(&project, nullptr);
    notices.notices.clear();
    deviceSetupAfterLoad(&project, false); // same devices, driver kept
    EXPECT_NE(deviceDriver, nullptr);
    EXPECT_TRUE(notices.notices.empty());
    deviceSetupAfterLoad(&project, true); // other devices
    EXPECT_EQ(deviceDriver, nullptr);
    EXPECT_EQ(notices.notices.size(), 1u);
}

TEST_F(deviceSetup, loadingAProjectThatNamesTheDevicesSetsThemUp)
{
    projectData written;
    setPath(written.scannerCardPath, DEVICES_FOLDER "/libsimcard.so");
    storeConfig(card, written.cardBlock, {{"fieldSize", "300"}, {"originX", "-150"}, {"originY", "150"}});
    const wxString file = wxFileName::CreateTempFileName("qvdevices");
    ASSERT_EQ(vadoProject().save(file, &written, true), 0);

    hostRecorder.deviceSetup = deviceSetupAfterLoad;
    vadoProject reader;
    const int result = reader.load(file, &project, false);
    wxRemoveFile(file);
    ASSERT_EQ(result, PROJECT_LOAD_OK);
    EXPECT_EQ(project.cardConfig.deviceKind, 1u);
    EXPECT_EQ(project.cardConfig.fieldSize, 300);
    EXPECT_EQ(project.workingAreaWidth, 300000);
    EXPECT_EQ(project.workingAreaLeft, -150000);
    EXPECT_EQ(project.workingAreaTop, 150000);
    EXPECT_EQ(notices.notices.size(), 1u);
}

TEST_F(deviceSetup, theElementPluginsReceivePreparedCopies)
{
    // The real element plug-in host with the motion plug-in, which records
    // the records it is given.
    setenv("QV_PLUGIN_CALL_LOG", "1", 1);
    static projectData *pluginProject = new projectData();
    loadElementPlugins(pluginProject); // once per program
    setPluginServices(&elementPluginHost());
    vadoExternalIOLib *axisdrive =
        primaryPluginLibs ? primaryPluginLibs->findByPath("priplugins/libaxisdrive.so") : nullptr;
    if (!axisdrive)
        GTEST_SKIP() << "the motion plug-in is not staged";
    auto log =
        reinterpret_cast<size_t (*)(char *, size_t)>(tova_dlib_get_symbol(axisdrive->handle, "qv_plugin_call_log"));
    auto clear = reinterpret_cast<void (*)()>(tova_dlib_get_symbol(axisdrive->handle, "qv_plugin_clear_call_log"));
    ASSERT_TRUE(log && clear);
    clear();

    setPath(project.scannerCardPath, DEVICES_FOLDER "/libsimcard.so");
    setPath(project.motionController1Path, DEVICES_FOLDER "/libsimmotion.so");
    project.pilotPort = 0x2000;
    project.pilotBit = 3;
    ASSERT_TRUE(setupDevices(&project));
    std::string text(log(nullptr, 0) + 1, '\0');
    log(&text[0], text.size());
    // The card's copy carries the pilot bit on the port the card shares
    // (mask 0x01 | 0x08) and 0 at 0x0E; the controller's copy its id.
    EXPECT_NE(text.find("set_config_info(1,0,1:ff,2000:9,0:0,0:0,0)"), std::string::npos) << text;
    EXPECT_NE(text.find("set_config_info(2,2,"), std::string::npos) << text;
    EXPECT_EQ(project.cardConfig.portMasks[1], 0x01u); // the project's own record keeps its mask
    EXPECT_EQ(project.motionConfig1.callbackId, 0);
}

// A card whose plug-in does not answer while its record is asked for: the
// setup comes back within the bound, tells which device does not answer,
// and leaves the record and the working area as they were; the temporary
// instance is deleted once the plug-in answers again.
TEST_F(deviceSetup, aCardThatDoesNotAnswerLeavesTheRecordAndTheAreaAlone)
{
    ASSERT_TRUE(setUpCardKeepingTheArea());
    const deviceConfigInfo before = project.cardConfig;
    auto hang = simSymbol<void (*)(unsigned)>(card, "qv_simdev_hang_calls");
    ASSERT_NE(hang, nullptr);
    storeConfig(card, project.cardBlock, {{"fieldSize", "250"}});
    notices.notices.clear();
    judge.watch(heldCallsOf(card));
    hang(32); // tova_get_config_info_data
    EXPECT_FALSE(setupScannerCard(&project));
    EXPECT_EQ(std::memcmp(&before, &project.cardConfig, sizeof before), 0);
    expectWorkingAreaUnchanged();
    EXPECT_TRUE(notices.notices.empty());
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"Simulated scanner card:\nThe device does not answer!"});
    // Asked again while it still hangs: not told twice.
    EXPECT_FALSE(setupScannerCard(&project));
    EXPECT_TRUE(messages.take().empty());
    // The project's block may go meanwhile: the plug-in reads its own copy.
    project.cardBlock.clear();

    hang(0);
    EXPECT_TRUE(eventually([] { return unansweredDeviceCalls() == 0; }));
    EXPECT_EQ(liveInstances(card), 0);
    expectWorkingAreaUnchanged();
}
