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

class heldJobTest : public ::testing::TestWithParam<size_t> {
public:
    void SetUp() override
    {
        setHostServices(&hostPosting);
        setPluginServices(&plugins);
        installScannerBitmapOutput();
        closeDeviceDriver();
        loaded = std::make_unique<collectionsFrom>(FLOW_FOLDER);
        card = libraryIn(cardLibs, FLOW_FOLDER "/libsimcard.so");
        motion = libraryIn(motionLibs, FLOW_FOLDER "/libsimmotion.so");
        ASSERT_TRUE(card && motion);
        judge.watch(heldCallsOf(card));
        judge.watch(heldCallsOf(motion));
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
        if (dialog)
            dialog->Destroy();
        flushPendingDeletes();
        wxTheApp->ProcessPendingEvents();
        closeDeviceDriver();
        pumpUntil([] { return unansweredDeviceCalls() == 0; });
        document->selection().clearList();
        project.rootGroup->removeAll(true);
        document.reset();
        loaded.reset();
        setScannerBitmapReader(nullptr);
        setPluginServices(nullptr);
        setHostServices(nullptr);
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

    void openDialog()
    {
        dialog = new DlgMark(nullptr, &document->selection(), &project, markSettings);
        dialog->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent &event) {
            if (event.GetEventObject() == dialog)
                dialog = nullptr;
            event.Skip();
        });
        dialog->Show();
    }
    // Mark, or the pilot preview in manual mode.
    void start(const kindRow &kind)
    {
        if (kind.pilot) {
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
        click(dialog->FindWindow(wxID_CANCEL));
        flushPendingDeletes();
        ASSERT_EQ(dialog, nullptr);
        closeDeviceDriver();
        EXPECT_TRUE(messages.take().empty());
    }

    // One row of the table: the nth block call of the device is held.
    void stopHeldAndEdit(const kindRow &kind, ExternalIOLib *device, int nth, const editRow &edit)
    {
        startProject(kind);
        entityGroup *group = kind.build(*this);
        if (edit.groupsOnly && !group)
            return;
        // The device's own controls, from the file the program loads.
        std::shared_ptr<tova_dlib_s> controls(loadProgramLibrary(device->libraryPath), [](tova_dlib handle) {
            if (handle)
                tova_dlib_release(handle);
        });
        auto hold = reinterpret_cast<void (*)(int)>(tova_dlib_get_symbol(controls.get(), "qv_simdev_hold_block"));
        auto held = reinterpret_cast<int (*)()>(tova_dlib_get_symbol(controls.get(), "qv_simdev_held_calls"));
        ASSERT_TRUE(hold && held);
        openDialog();
        ASSERT_NE(deviceDriver, nullptr);
        hold(nth);
        start(kind);
        ASSERT_TRUE(pumpUntil([&] { return held() == 1; }));
        const size_t cardBefore = blocksOf(card).size();
        const size_t motionBefore = blocksOf(motion).size();
        click(dialog->stopButton);
        EXPECT_EQ(messages.texts(), std::vector<std::string>{"The device does not answer!"});
        click(dialog->FindWindow(wxID_CANCEL));
        flushPendingDeletes();
        ASSERT_EQ(dialog, nullptr);
        // The job's thread is still in the device.
        ASSERT_GE(unansweredDeviceCalls(), 1u);

        edit.apply(*this, group);
        hold(0);
        // The job comes back, ends, and its session and driver go.
        closeDeviceDriver();
        EXPECT_TRUE(pumpUntil([] { return unansweredDeviceCalls() == 0; }));
        EXPECT_EQ(judge.guardsRunOut(), 0);

        // What went out after the held block: nothing, or, after a pilot
        // round that had switched the pilot laser on, its switching off.
        const std::vector<std::string> cardAfter = blocksOf(card);
        const std::vector<std::string> motionAfter = blocksOf(motion);
        const size_t heldOnCard = device == card ? 1 : 0;
        const size_t heldOnMotion = device == motion ? 1 : 0;
        ASSERT_GE(cardAfter.size(), cardBefore + heldOnCard);
        ASSERT_GE(motionAfter.size(), motionBefore + heldOnMotion);
        std::vector<std::string> sentAfter(cardAfter.begin() + long(cardBefore + heldOnCard), cardAfter.end());
        EXPECT_EQ(motionAfter.size(), motionBefore + heldOnMotion) << "a motion after the stop";
        // The card may have stopped anywhere in a round it ran: once a
        // round switched the pilot laser on, it is switched off at the end.
        bool lit = false;
        for (size_t i = 0; i < cardBefore + heldOnCard; ++i)
            lit = lit || cardAfter[i] == "pilot on";
        const std::vector<std::string> stopping =
            lit ? std::vector<std::string>{"pilot off", "exec"} : std::vector<std::string>{};
        EXPECT_EQ(sentAfter, stopping);
        messages.take();
    }

    postingHost hostPosting;
    deviceMessageLog &messages = hostPosting.deviceMessages;
    owningPlugins plugins;
    std::unique_ptr<collectionsFrom> loaded;
    ExternalIOLib *card = nullptr;
    ExternalIOLib *motion = nullptr;
    // Waits for a device end when the test holds one of its calls, never
    // because the machine is slow.
    heldCallsJudge judge;
    projectData project;
    std::unique_ptr<projectDocument> document;
    yesUi ui;
    wxString otherFile;
    penData *pen = nullptr;
    markSettingsRecord markSettings;
    DlgMark *dialog = nullptr;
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
