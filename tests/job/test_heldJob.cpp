// A job the user stopped while a device held one of its block calls: the
// device does not answer, the dialog closes, and the user deletes, opens,
// starts anew, rebuilds a group or replaces the pens while the job's thread
// still waits inside the device. When the device gives the call back, the
// job ends without reading anything the edit freed (the sanitizer build
// reports any such read), and sends nothing more than stopping needs: no
// block of the job, no pilot switched on, only the pilot laser switched off
// after a round that had switched it on.
//
// Every block call of a job is held in turn: each element kind the walk
// sends, each block of its job, each edit that frees.

#include "app/guiTestSupport.h"
#include "job/bitmapTestSupport.h"
#include "job/jobTestSupport.h"
#include "job/markDialogTestSupport.h"

#include "document/projectDocument.h"
#include "model/entityMoveGroup.h"
#include "model/entitySplitGroup.h"
#include "model/vadoProject.h"
#include "output/scannerBitmapOutput.h"
#include "output/ui/DlgMark.h"

#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/filename.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Answers the document's questions with Yes.
class yesUi : public documentUi {
public:
    int ask(const wxString &, const wxString &, long) override { return wxYES; }
    bool chooseFile(const wxString &, const wxString &, const wxString &, const wxString &, bool, wxString *) override
    {
        return false;
    }
    void showError(const wxString &, const wxString &) override {}
};

// The motion stand-in with blocks owned as a plug-in owns them: the block
// handed out lives until it is released or the element's instance is
// deleted, whichever comes first.
class owningPlugins : public motionStandIn {
public:
    ~owningPlugins() override
    {
        for (auto &entry : lent)
            std::free(entry.second);
    }
    int getBinValue(entityBase *element, uint32_t *output, void **block) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++gets;
        const delivery &d = data.at(element);
        *output = d.receiver;
        *block = nullptr;
        if (!d.block.empty()) {
            void *copy = std::malloc(d.block.size());
            std::memcpy(copy, d.block.data(), d.block.size());
            std::free(lent[element]);
            lent[element] = copy;
            *block = copy;
        }
        return d.result;
    }
    void releaseBinData(entityBase *element, uint32_t output) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++releases;
        releasedWith.push_back(output);
        forget(element);
    }
    void deleteInstance(entityBase *element) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        forget(element);
        data.erase(element);
        pushed.erase(element);
    }

private:
    void forget(const entityBase *element)
    {
        auto found = lent.find(element);
        if (found == lent.end())
            return;
        std::free(found->second);
        lent.erase(found);
    }
    std::mutex mutex;
    std::map<const entityBase *, void *> lent;
};

class heldJobTest;

// An element kind the walk sends: builds it into the project and returns
// the active group a rebuild frees the generated children of, if any.
struct kindRow {
    const char *name;
    bool motion; // needs motion controller 1
    bool pilot; // a pilot round instead of a mark pass
    std::function<entityGroup *(heldJobTest &)> build;
};

// An edit that frees what the job may still hold.
struct editRow {
    const char *name;
    bool groupsOnly; // a rebuild has nothing to free without an active group
    std::function<void(heldJobTest &, entityGroup *)> apply;
};

class heldJobTest : public markDialogFixture<::testing::TestWithParam<size_t>> {
public:
    void SetUp() override
    {
        markDialogFixture::SetUp();
        setPluginServices(&plugins);
        installScannerBitmapOutput();
        document = std::make_unique<projectDocument>(&project);
        // The project that Open reads: one stroke of its own.
        otherFile = wxFileName(wxFileName::GetHomeDir(), "other.zizer").GetFullPath();
        projectData other;
        other.pens = {new penData(testPen())};
        other.pens[0]->penFlags = PEN_FLAG_DEFAULT;
        addElement(other.rootGroup, other, {pt(5, 5), pt(6, 6, true)}, other.pens[0]);
        vadoProject writer;
        ASSERT_EQ(writer.save(otherFile, &other, false), RESULT_OK);
    }
    void TearDown() override
    {
        closeDialogAndDevices();
        document->selection().clearList();
        project.rootGroup->removeAll(true);
        document.reset();
        markDialogFixture::TearDown();
        setScannerBitmapReader(nullptr);
        setPluginServices(nullptr);
    }

    // A fresh project with one default pen and the devices set up.
    void startProject(const kindRow &kind)
    {
        document->selection().clearList();
        project.rootGroup->removeAll(true);
        discardPens(&project);
        pen = new penData(testPen());
        pen->penFlags = PEN_FLAG_DEFAULT;
        project.pens = {pen};
        project.projectEmpty = false;
        project.pilotPort = PORT_DIGITAL2_8;
        project.pilotBit = 0;
        project.pilotFactorX = project.pilotFactorY = 1000000;
        project.workingAreaWidth = project.workingAreaHeight = 100000;
        setPath(project.scannerCardPath, FLOW_FOLDER "/libsimcard.so");
        storeConfig(card, project.cardBlock, {{"executionTime", "0.2"}});
        std::memset(project.motionController1Path, 0, DEVICE_PATH_FIELD_SIZE);
        if (kind.motion) {
            setPath(project.motionController1Path, FLOW_FOLDER "/libsimmotion.so");
            storeConfig(motion, project.motion1Block, {{"moveTime", "3"}});
        }
        setupDevices(&project);
        clearTranscript(card);
        clearTranscript(motion);
    }

    void openDialog() { markDialogFixture::openDialog(project, document->selection(), markSettings); }
    // Mark, or the pilot preview in manual mode.
    void start(const kindRow &kind) { startJob(kind.pilot); }
    void startJob(bool pilot)
    {
        if (pilot) {
            dialog->pilotChoice->SetSelection(PILOT_MODE_MANUAL);
            send(dialog->pilotChoice, wxEVT_CHOICE);
            ASSERT_TRUE(dialog->pilotButton->IsEnabled());
            click(dialog->pilotButton);
        } else {
            click(dialog->markButton);
        }
    }

    // The blocks one job (or one pilot round) of the kind hands the card
    // and the motion controller, run through without a hold.
    void countBlocks(const kindRow &kind, size_t *cardCount, size_t *motionCount)
    {
        startProject(kind);
        kind.build(*this);
        openDialog();
        ASSERT_NE(deviceDriver, nullptr);
        start(kind);
        markSession *job = dialog->session();
        if (kind.pilot) {
            ASSERT_TRUE(pumpUntil([&] { return job->pilotRounds.load() >= 1; }));
            click(dialog->stopButton);
            ASSERT_TRUE(pumpUntil([&] { return !job->pilotRunning.load(); }));
        } else {
            ASSERT_TRUE(pumpUntil([&] { return !job->marking.load(); }));
            ASSERT_EQ(job->passesDone.load(), 1u) << std::hex << job->lastResult.load();
        }
        std::vector<std::string> blocks = blocksOf(card);
        if (kind.pilot) {
            // One round: up to and with its execute.
            auto end = std::find(blocks.begin(), blocks.end(), "exec");
            ASSERT_NE(end, blocks.end());
            blocks.erase(end + 1, blocks.end());
        }
        *cardCount = blocks.size();
        *motionCount = kind.pilot ? 0 : blocksOf(motion).size();
        click(cancelButton());
        flushPendingDeletes();
        ASSERT_EQ(dialog, nullptr);
        closeDeviceDriver();
        EXPECT_TRUE(messages.take().empty());
    }

    // A job the user stopped while a device held one of its block calls:
    // the device's controls and what the devices had received by then.
    struct heldJob {
        // A test that fails half-way leaves no call held.
        ~heldJob()
        {
            if (hold)
                hold(0);
        }
        std::shared_ptr<tova_dlib_s> controls;
        void (*hold)(int) = nullptr;
        int (*held)() = nullptr;
        ExternalIOLib *device = nullptr;
        size_t cardBefore = 0;
        size_t motionBefore = 0;
    };

    // Starts the kind's job in a new dialog with the nth block call of the
    // device held, stops it (the device does not answer) and, unless asked
    // to keep it, closes the dialog: the job's thread stays in the device.
    void startHoldAndStop(const kindRow &kind, ExternalIOLib *device, int nth, heldJob *job, bool keepDialog = false)
    {
        // The device's own controls, from the file the program loads.
        job->controls.reset(loadProgramLibrary(device->libraryPath), [](tova_dlib handle) {
            if (handle)
                tova_dlib_release(handle);
        });
        job->hold = reinterpret_cast<void (*)(int)>(tova_dlib_get_symbol(job->controls.get(), "qv_simdev_hold_block"));
        job->held = reinterpret_cast<int (*)()>(tova_dlib_get_symbol(job->controls.get(), "qv_simdev_held_calls"));
        job->device = device;
        ASSERT_TRUE(job->hold && job->held);
        openDialog();
        ASSERT_NE(deviceDriver, nullptr);
        job->hold(nth);
        start(kind);
        ASSERT_TRUE(pumpUntil([&] { return job->held() == 1; }));
        job->cardBefore = blocksOf(card).size();
        job->motionBefore = blocksOf(motion).size();
        click(dialog->stopButton);
        EXPECT_EQ(messages.texts(), std::vector<std::string>{"The device does not answer!"});
        if (keepDialog)
            return;
        click(cancelButton());
        flushPendingDeletes();
        ASSERT_EQ(dialog, nullptr);
        // The job's thread is still in the device.
        ASSERT_GE(unansweredDeviceCalls(), 1u);
    }

    // Once the held block was let go and the job ended: nothing went out
    // after it, or, after a pilot round that had switched the pilot laser
    // on, its switching off.
    void expectNothingSentAfter(const heldJob &job)
    {
        const std::vector<std::string> cardAfter = blocksOf(card);
        const std::vector<std::string> motionAfter = blocksOf(motion);
        const size_t heldOnCard = job.device == card ? 1 : 0;
        const size_t heldOnMotion = job.device == motion ? 1 : 0;
        ASSERT_GE(cardAfter.size(), job.cardBefore + heldOnCard);
        ASSERT_GE(motionAfter.size(), job.motionBefore + heldOnMotion);
        std::vector<std::string> sentAfter(cardAfter.begin() + long(job.cardBefore + heldOnCard), cardAfter.end());
        EXPECT_EQ(motionAfter.size(), job.motionBefore + heldOnMotion) << "a motion after the stop";
        // The card may have stopped anywhere in a round it ran: once a
        // round switched the pilot laser on, it is switched off at the end.
        bool lit = false;
        for (size_t i = 0; i < job.cardBefore + heldOnCard; ++i)
            lit = lit || cardAfter[i] == "pilot on";
        const std::vector<std::string> stopping =
            lit ? std::vector<std::string>{"pilot off", "exec"} : std::vector<std::string>{};
        EXPECT_EQ(sentAfter, stopping);
    }

    // One row of the table: the nth block call of the device is held.
    void stopHeldAndEdit(const kindRow &kind, ExternalIOLib *device, int nth, const editRow &edit)
    {
        startProject(kind);
        entityGroup *group = kind.build(*this);
        if (edit.groupsOnly && !group)
            return;
        heldJob job;
        ASSERT_NO_FATAL_FAILURE(startHoldAndStop(kind, device, nth, &job));

        edit.apply(*this, group);
        job.hold(0);
        // The job comes back, ends, and its session and driver go.
        closeDeviceDriver();
        EXPECT_TRUE(pumpUntil([] { return unansweredDeviceCalls() == 0; }));
        EXPECT_EQ(judge.guardsRunOut(), 0);
        expectNothingSentAfter(job);
        messages.take();
    }

    owningPlugins plugins;
    projectData project;
    std::unique_ptr<projectDocument> document;
    yesUi ui;
    wxString otherFile;
    // A copy of the project as built, on the same devices: opening it keeps
    // the driver.
    wxString sameDevicesFile = wxFileName(wxFileName::GetHomeDir(), "same.zizer").GetFullPath();
    penData *pen = nullptr;
    markSettingsRecord markSettings;
};

entityPrimary *stroke(heldJobTest &t, entityGroup *parent, double y)
{
    return addElement(parent, t.project, {pt(0, y), pt(1, y, true)}, t.pen);
}

// An element whose plug-in delivers a device block.
entityPrimary *delivering(heldJobTest &t, uint32_t interfaceBits, scriptedPlugins::delivery d)
{
    entityPrimary *element = addElement(t.project.rootGroup, t.project, {pt(0, 0)}, t.pen);
    t.plugins.bindPlugin(element, "priplugins/libaxisdrive.so");
    element->descriptor = descriptorWith(DESCRIPTOR_FLAG_NO_GEOMETRY, interfaceBits);
    t.plugins.data[element] = std::move(d);
    return element;
}

const std::vector<kindRow> &kinds()
{
    static const std::vector<kindRow> rows = {
        {"a vector with two runs", false, false,
         [](heldJobTest &t) -> entityGroup * {
             addElement(t.project.rootGroup, t.project, {pt(0, 0), pt(1, 0, true), pt(2, 0), pt(3, 0, true)}, t.pen);
             stroke(t, t.project.rootGroup, 1);
             return nullptr;
         }},
        {"an attachment with copies", false, false,
         [](heldJobTest &t) -> entityGroup * {
             entityPrimary *owner = stroke(t, t.project.rootGroup, 0);
             entityAdditional *extra = addAttachment(owner, t.project, {pt(0, 1), pt(1, 1, true)});
             extra->pen = t.pen;
             extra->copiesX = 2;
             extra->copyDistanceX = 20000;
             stroke(t, t.project.rootGroup, 3);
             return nullptr;
         }},
        {"hatch lines", false, false,
         [](heldJobTest &t) -> entityGroup * {
             entityPrimary *owner = addElement(t.project.rootGroup, t.project,
                                               {pt(0, 0), pt(2, 0), pt(2, 2), pt(0, 2), pt(0, 0, true)}, t.pen);
             entityAdditional *hatch =
                 addAttachment(owner, t.project,
                               {pt(0, 0.5), pt(2, 0.5, true), pt(0, 1), pt(2, 1, true), pt(0, 1.5), pt(2, 1.5, true)});
             hatch->pen = t.pen;
             return nullptr;
         }},
        {"a scanner bitmap", false, false,
         [](heldJobTest &t) -> entityGroup * {
             entityScannerBitmap *bitmap = addGreyBitmap(&t.project, t.project.rootGroup, t.pen);
             bitmap->descriptor = new entityDescriptor(1);
             EXPECT_EQ(bitmap->updateGeometry(true), RESULT_OK);
             stroke(t, t.project.rootGroup, 1);
             return nullptr;
         }},
        {"an axis-motion element", true, false,
         [](heldJobTest &t) -> entityGroup * {
             stroke(t, t.project.rootGroup, 0);
             delivering(t, DESCRIPTOR_IF_DEVICE_DATA, {0, BIN_OUTPUT_MOTION1, motionBlockOf(5000, 1000)});
             stroke(t, t.project.rootGroup, 1);
             return nullptr;
         }},
        {"a card-stream element", false, false,
         [](heldJobTest &t) -> entityGroup * {
             stroke(t, t.project.rootGroup, 0);
             delivering(t, DESCRIPTOR_IF_CARD_STREAM, {0, BIN_OUTPUT_CARD, deviceBlock(7, 8, 24)});
             stroke(t, t.project.rootGroup, 1);
             return nullptr;
         }},
        {"a split group", true, false,
         [](heldJobTest &t) -> entityGroup * {
             auto *group = new entitySplitGroup(&t.project, t.project.rootGroup);
             group->params = *t.project.splitDefaults;
             t.project.rootGroup->addChild(group, nullptr, false, false);
             stroke(t, group, 30);
             stroke(t, group, 0);
             group->recalculate(true);
             EXPECT_EQ(group->motionCount(), 1);
             return group;
         }},
        {"a move group", true, false,
         [](heldJobTest &t) -> entityGroup * {
             auto *group = new entityMoveGroup(&t.project, t.project.rootGroup);
             group->params = *t.project.moveDefaults;
             group->params.mode = MOVE_MODE_X;
             group->params.options = MOVE_OPTION_LEFT_TO_RIGHT;
             group->params.stepsX = 3;
             group->params.distanceX = 0;
             t.project.rootGroup->addChild(group, nullptr, false, false);
             addElement(group, t.project, {pt(1, 2), pt(5, 2, true)}, t.pen);
             group->recalculate(true);
             EXPECT_EQ(group->motionCount(), 2);
             return group;
         }},
        {"a pilot round", false, true,
         [](heldJobTest &t) -> entityGroup * {
             addElement(t.project.rootGroup, t.project, {pt(0, 0), pt(1, 0, true), pt(2, 0), pt(3, 0, true)}, t.pen);
             stroke(t, t.project.rootGroup, 2);
             return nullptr;
         }},
    };
    return rows;
}

const std::vector<editRow> &edits()
{
    static const std::vector<editRow> rows = {
        {"delete", false, [](heldJobTest &t, entityGroup *) { t.project.rootGroup->removeAll(true); }},
        {"Open", false,
         [](heldJobTest &t, entityGroup *) {
             ASSERT_TRUE(t.document->load(t.otherFile, t.ui));
             ASSERT_EQ(t.project.rootGroup->getChildCount(), 1u);
         }},
        {"New", false,
         [](heldJobTest &t, entityGroup *) { ASSERT_TRUE(t.document->newProject(t.ui, [] { closeDeviceDriver(); })); }},
        {"group rebuild", true, [](heldJobTest &, entityGroup *group) { group->recalculate(true); }},
        {"pens replaced", false,
         [](heldJobTest &t, entityGroup *) {
             // As opening a project or the default configuration does.
             discardPens(&t.project);
             t.project.pens.push_back(new penData(testPen()));
             t.project.pens[0]->penFlags = PEN_FLAG_DEFAULT;
         }},
    };
    return rows;
}

} // namespace

TEST_P(heldJobTest, whatTheUserFreesAfterStoppingAHeldJobIsNeverReadAndNothingMoreGoesOut)
{
    const kindRow &kind = kinds()[GetParam()];
    size_t cardBlocks = 0, motionBlocks = 0;
    ASSERT_NO_FATAL_FAILURE(countBlocks(kind, &cardBlocks, &motionBlocks));
    ASSERT_GT(cardBlocks, 0u);
    EXPECT_EQ(motionBlocks > 0, kind.motion);
    for (ExternalIOLib *device : {card, motion}) {
        const size_t count = device == card ? cardBlocks : motionBlocks;
        for (size_t nth = 1; nth <= count; ++nth)
            for (const editRow &edit : edits()) {
                SCOPED_TRACE(std::string(device == card ? "card" : "motion controller") + " block " +
                             std::to_string(nth) + " of " + std::to_string(count) + ", " + edit.name);
                ASSERT_NO_FATAL_FAILURE(stopHeldAndEdit(kind, device, int(nth), edit));
            }
    }
}

INSTANTIATE_TEST_SUITE_P(everyKind, heldJobTest, ::testing::Range<size_t>(0, kinds().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             std::string name;
                             for (const char *c = kinds()[info.param].name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

// ---- a second job while the device still holds the stopped one -------------------------------

namespace {

const char *const stillHeld =
    "The device still holds the job that was stopped. A new job can start once the device has answered.";

// How the user starts the second job: Mark or the pilot preview in a new
// mark dialog, or Mark in the dialog of the stopped preview.
struct secondStartRow {
    const char *name;
    bool pilot;
    bool sameDialog;
};

// What the user does in between, the device still holding the stopped job.
struct betweenRow {
    const char *name;
    bool keepsDriver; // the next dialog uses the driver that holds the job
    std::function<void(heldJobTest &)> apply;
};

struct secondJobCase {
    size_t kind; // of kinds(): the first job
    secondStartRow start;
    betweenRow between;
};

const std::vector<secondJobCase> &secondJobCases()
{
    static const std::vector<secondJobCase> rows = [] {
        const std::vector<secondStartRow> starts = {
            {"Mark in a new dialog", false, false},
            {"the pilot preview in a new dialog", true, false},
            {"Mark in the same dialog", false, true},
        };
        const std::vector<betweenRow> betweens = {
            {"nothing", true, [](heldJobTest &) {}},
            {"the elements deleted", true, [](heldJobTest &t) { t.project.rootGroup->removeAll(true); }},
            {"Open of a project on the same devices", true,
             [](heldJobTest &t) { ASSERT_TRUE(t.document->load(t.sameDevicesFile, t.ui)); }},
            {"New", false,
             [](heldJobTest &t) {
                 ASSERT_TRUE(t.document->newProject(t.ui, [] { closeDeviceDriver(); }));
                 // The devices kept set up again, as the program's host
                 // does after New, and the pilot output chosen again, as on
                 // the hardware page.
                 ASSERT_TRUE(setupDevices(&t.project));
                 t.project.pilotPort = PORT_DIGITAL2_8;
                 t.project.pilotBit = 0;
             }},
        };
        std::vector<secondJobCase> out;
        for (size_t kind = 0; kind < kinds().size(); ++kind) {
            const std::string name = kinds()[kind].name;
            if (name != "a vector with two runs" && name != "a pilot round")
                continue;
            for (const secondStartRow &start : starts)
                for (const betweenRow &between : betweens) {
                    // Only a stopped preview leaves its dialog open under a
                    // held call (Cancel stops a mark job and closes), and
                    // nothing can be edited behind that dialog.
                    if (start.sameDialog && (!kinds()[kind].pilot || std::string(between.name) != "nothing"))
                        continue;
                    out.push_back({kind, start, between});
                }
        }
        return out;
    }();
    return rows;
}

} // namespace

class secondJobTest : public heldJobTest {
public:
    // The user's start of the second job.
    void startSecond(const secondStartRow &row) { startJob(row.pilot); }
    // The first job held at its nth card block and stopped, then the user's
    // steps, then the block let go.
    void secondWhileHeld(const secondJobCase &row, int nth)
    {
        const kindRow &kind = kinds()[row.kind];
        startProject(kind);
        kind.build(*this);
        vadoProject writer;
        ASSERT_EQ(writer.save(sameDevicesFile, &project, false), RESULT_OK);
        heldJob job;
        // The preview stopped in the same dialog leaves it open.
        ASSERT_NO_FATAL_FAILURE(startHoldAndStop(kind, card, nth, &job, row.start.sameDialog));
        if (row.start.sameDialog) {
            ASSERT_NE(dialog, nullptr);
        }
        dataProcessing *heldDriver = deviceDriver;
        ASSERT_NO_FATAL_FAILURE(row.between.apply(*this));
        if (row.between.keepsDriver) {
            EXPECT_EQ(deviceDriver, heldDriver);
        }
        if (!row.start.sameDialog) {
            openDialog();
            ASSERT_NE(deviceDriver, nullptr);
            EXPECT_TRUE(messages.texts().empty());
        }

        // Refused, with the reason, and nothing sent.
        ASSERT_NO_FATAL_FAILURE(startSecond(row.start));
        EXPECT_EQ(messages.texts(), std::vector<std::string>{stillHeld});
        markSession *second = dialog->session();
        if (!row.start.sameDialog) {
            EXPECT_FALSE(second->marking.load() || second->pilotRunning.load());
        }
        EXPECT_EQ(blocksOf(card).size(), job.cardBefore);

        // The device lets the block go: the stopped job ends with nothing
        // more than stopping needs.
        job.hold(0);
        EXPECT_TRUE(pumpUntil(
            [&] { return unansweredDeviceCalls() == 0 && !second->marking.load() && !second->pilotRunning.load(); }));
        EXPECT_EQ(judge.guardsRunOut(), 0);
        expectNothingSentAfter(job);
        EXPECT_TRUE(messages.texts().empty());

        // The same start again: it runs, on its own, to its end.
        const size_t before = blocksOf(card).size();
        ASSERT_NO_FATAL_FAILURE(startSecond(row.start));
        if (row.start.pilot) {
            ASSERT_TRUE(pumpUntil([&] { return second->pilotRounds.load() >= 1; }));
            click(dialog->stopButton);
            ASSERT_TRUE(pumpUntil([&] { return !second->pilotRunning.load(); }));
        } else {
            ASSERT_TRUE(pumpUntil([&] { return second->passesDone.load() == 1 && !second->marking.load(); }));
            EXPECT_EQ(second->lastResult.load(), RESULT_OK);
        }
        const std::vector<std::string> after = blocksOf(card);
        ASSERT_GT(after.size(), before);
        const std::vector<std::string> sent(after.begin() + long(before), after.end());
        if (row.start.pilot) {
            // A round ran to its end; the Stop lands anywhere in a later
            // one (before its first "pilot on" nothing follows the move),
            // and the pilot laser is left off.
            EXPECT_NE(std::find(sent.begin(), sent.end(), "exec"), sent.end());
            const auto lastSwitch = std::find_if(sent.rbegin(), sent.rend(), [](const std::string &block) {
                return block == "pilot on" || block == "pilot off";
            });
            EXPECT_TRUE(lastSwitch == sent.rend() || *lastSwitch == "pilot off") << "the pilot laser left lit";
        } else {
            EXPECT_EQ(sent.back(), "exec");
        }
        EXPECT_TRUE(messages.texts().empty());
        click(cancelButton());
        flushPendingDeletes();
        EXPECT_EQ(dialog, nullptr);
        closeDeviceDriver();
        EXPECT_TRUE(pumpUntil([] { return unansweredDeviceCalls() == 0; }));
    }
};

TEST_P(secondJobTest, aSecondJobNeverWakesTheStoppedOneTheDeviceStillHolds)
{
    const secondJobCase &row = secondJobCases()[GetParam()];
    size_t cardBlocks = 0, motionBlocks = 0;
    ASSERT_NO_FATAL_FAILURE(countBlocks(kinds()[row.kind], &cardBlocks, &motionBlocks));
    ASSERT_GT(cardBlocks, 0u);
    for (size_t nth = 1; nth <= cardBlocks; ++nth) {
        SCOPED_TRACE("card block " + std::to_string(nth) + " of " + std::to_string(cardBlocks));
        ASSERT_NO_FATAL_FAILURE(secondWhileHeld(row, int(nth)));
    }
}

INSTANTIATE_TEST_SUITE_P(everyStart, secondJobTest, ::testing::Range<size_t>(0, secondJobCases().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             const secondJobCase &row = secondJobCases()[info.param];
                             std::string name;
                             const std::string words = std::string(kinds()[row.kind].name) + " held, " +
                                                       row.between.name + ", then " + row.start.name;
                             bool upper = false;
                             for (char c : words) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     upper = true;
                                     continue;
                                 }
                                 name += upper ? char(std::toupper(static_cast<unsigned char>(c))) : c;
                                 upper = false;
                             }
                             return name;
                         });
