// The mark dialog and the Simulate command, for real under Xvfb: the
// dialog is driven through its buttons, check boxes and choice; worker
// threads reach it only through calls posted to the GUI thread, which the
// tests pump with bounded waits. Message boxes are answered by the
// toolkit's test hooks.

#include "app/guiTestSupport.h"
#include "devices/devicesTestSupport.h"
#include "job/bitmapTestSupport.h"
#include "job/markDialogTestSupport.h"

#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/vadoProject.h"
#include "output/deviceSetup.h"
#include "output/jobCommands.h"
#include "output/scannerBitmapOutput.h"
#include "output/ui/DlgMark.h"
#include "output/ui/deviceWaitRepaint.h"
#include "output/ui/processCommands.h"

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <dlfcn.h>

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

namespace {

geometryPoint at(double x, double y)
{
    geometryPoint p;
    std::memset(&p, 0, sizeof p);
    p.x = x;
    p.y = y;
    return p;
}

} // namespace

class dlgMarkTest : public markDialogFixture<> {
protected:
    void SetUp() override
    {
        markDialogFixture::SetUp();
        pen = new penData(testPen());
        pen->penFlags = PEN_FLAG_DEFAULT;
        project.pens = {pen};
        project.pilotFactorX = project.pilotFactorY = 1000000;
        project.workingAreaWidth = project.workingAreaHeight = 100000;
        addElement(1, 1);
        addElement(2, 2);
    }
    void TearDown() override
    {
        markDialogFixture::TearDown();
        selection.clearList();
    }
    entityPrimary *addElement(double x, double y)
    {
        auto *element = new entityPrimary(&project, project.rootGroup);
        element->points = vado_geom_realloc(nullptr, 2);
        element->points[0] = at(x, y);
        element->points[1] = at(x + 1, y);
        element->pointCount = 2;
        element->updateGeometry(true);
        project.rootGroup->addChild(element, nullptr, false, false);
        return element;
    }
    void configureCard(const char *executionTime = "0.2")
    {
        setPath(project.scannerCardPath, TEST_FLOW_FOLDER "/libsimcard.so");
        storeConfig(card, project.cardBlock, {{"executionTime", executionTime}});
        setupDevices(&project);
        clearTranscript(card);
    }
    void openDialog() { markDialogFixture::openDialog(project, selection, markSettings); }
    bool idle()
    {
        markSession *job = dialog->session();
        return !job->marking.load() && !job->pilotRunning.load();
    }
    // Starts a job whose first block the card holds, stops it (the card
    // does not answer) and closes the dialog, the job's thread still in the
    // card; hang is the card's switch that lets the block go.
    void stopAJobTheCardHolds(void (*&hang)(int, int))
    {
        configureCard();
        hang = simSymbol<void (*)(int, int)>(card, "qv_simdev_hang");
        auto held = simSymbol<int (*)()>(card, "qv_simdev_held_calls");
        ASSERT_TRUE(hang && held);
        openDialog();
        hang(1, 0);
        click(dialog->markButton);
        ASSERT_TRUE(pumpUntil([&] { return held() == 1; }));
        click(dialog->stopButton);
        EXPECT_EQ(messages.texts(), std::vector<std::string>{"The device does not answer!"});
        click(cancelButton());
        flushPendingDeletes();
        ASSERT_EQ(dialog, nullptr);
    }

    projectData project;
    penData *pen = nullptr;
    entityGroup selection{nullptr, nullptr};
    markSettingsRecord markSettings; // the run's, as the document keeps them
};

TEST_F(dlgMarkTest, withoutDevicesOnlyCancelIsUsable)
{
    openDialog();
    EXPECT_EQ(deviceDriver, nullptr);
    EXPECT_EQ(messages.texts(),
              std::vector<std::string>{"No scanner controller card configured, laser marking not possible!"});
    for (wxWindow *control : std::initializer_list<wxWindow *>{
             dialog->markButton, dialog->pilotButton, dialog->stopButton, dialog->repeatBox, dialog->selectedBox,
             dialog->pilotChoice, dialog->pilotLabel, dialog->outlineButtons[0], dialog->outlineButtons[1],
             dialog->outlineButtons[2]})
        EXPECT_FALSE(control->IsEnabled()) << control->GetLabel();
    ASSERT_NE(cancelButton(), nullptr);
    EXPECT_TRUE(cancelButton()->IsEnabled());
    click(cancelButton());
    flushPendingDeletes();
    EXPECT_EQ(dialog, nullptr);
}

TEST_F(dlgMarkTest, markOnceThroughTheButtonAndTheDriverStaysOpen)
{
    configureCard();
    openDialog();
    ASSERT_NE(deviceDriver, nullptr);
    EXPECT_TRUE(dialog->markButton->IsEnabled());
    EXPECT_FALSE(dialog->stopButton->IsEnabled());
    click(dialog->markButton);
    EXPECT_TRUE(dialog->stopButton->IsEnabled());
    ASSERT_TRUE(pumpUntil([&] { return idle() && dialog->session()->passesDone.load() == 1; }));
    ASSERT_TRUE(pumpUntil([&] { return !dialog->stopButton->IsEnabled(); }));
    EXPECT_EQ(linesWith(card, "block vector").size(), 4u);
    EXPECT_EQ(linesWith(card, "job done").size(), 1u);
    click(cancelButton());
    flushPendingDeletes();
    EXPECT_EQ(dialog, nullptr);
    EXPECT_NE(deviceDriver, nullptr); // later dialogs use it as it is
    EXPECT_TRUE(deviceDriver->isOpen(DEVICE_CARD));
}

// A laser must not start on a stray key: the dialog opens with the keyboard
// on Cancel, so Return, pressed as a user presses it, closes the dialog and
// sends nothing to the card.
TEST_F(dlgMarkTest, returnInAFreshDialogStartsNothing)
{
    configureCard();
    openDialog();
    ASSERT_NE(deviceDriver, nullptr);
    ASSERT_TRUE(dialog->markButton->IsEnabled());
    // What GTK itself takes as the focus and the default: Cancel.
    const auto focusOf = reinterpret_cast<void *(*)(void *)>(dlsym(RTLD_DEFAULT, "gtk_window_get_focus"));
    const auto defaultOf = reinterpret_cast<void *(*)(void *)>(dlsym(RTLD_DEFAULT, "gtk_window_get_default_widget"));
    ASSERT_TRUE(focusOf && defaultOf);
    EXPECT_EQ(focusOf(dialog->GetHandle()), cancelButton()->GetHandle());
    EXPECT_NE(defaultOf(dialog->GetHandle()), dialog->markButton->GetHandle());
    // Return pressed once the dialog is on the screen and has the keyboard.
    ASSERT_TRUE(pumpUntil([&] {
        wxYield();
        return dialog->IsShownOnScreen() && dialog->IsActive();
    }));
    wxUIActionSimulator keyboard;
    keyboard.Char(WXK_RETURN);
    ASSERT_TRUE(pumpUntil([&] {
        wxYield();
        return dialog == nullptr;
    })) << "Return did not reach Cancel";
    wxYield();
    EXPECT_TRUE(linesWith(card, "block vector").empty());
    EXPECT_TRUE(linesWith(card, "job done").empty());
}

// A scanner bitmap read from a project file and never drawn: the file's
// reader left its prepared image for later, and the job marks it from the
// image as it would have been prepared at once.
TEST_F(dlgMarkTest, aBitmapReadFromAFileIsMarkedFromItsPreparedImage)
{
    installScannerBitmapOutput();
    addGreyBitmap(&project, project.rootGroup, pen)->descriptor = new entityDescriptor(1);
    const wxString path = wxFileName::CreateTempFileName("qvmark");
    ASSERT_EQ(vadoProject().save(path, &project, false), RESULT_OK);
    project.rootGroup->removeAll(true);
    const uint64_t before = entityImage::preparedPixels();
    ASSERT_EQ(vadoProject().load(path, &project, false), PROJECT_LOAD_OK);
    wxRemoveFile(path);
    ASSERT_EQ(entityImage::preparedPixels(), before);

    configureCard();
    openDialog();
    click(dialog->markButton);
    ASSERT_TRUE(pumpUntil([&] { return idle() && dialog->session()->passesDone.load() == 1; }));
    EXPECT_EQ(linesWith(card, greyBitmapImageLine()).size(), 1u) << greyBitmapImageLine();
    EXPECT_EQ(linesWith(card, "job done").size(), 1u);
    setScannerBitmapReader(nullptr);
}

TEST_F(dlgMarkTest, cancelWhileMarkingStopsAndASecondCancelCloses)
{
    for (int i = 0; i < 100; ++i)
        addElement(i * 0.1, 5);
    configureCard("5");
    openDialog();
    dialog->repeatBox->SetValue(true);
    send(dialog->repeatBox, wxEVT_CHECKBOX);
    click(dialog->markButton);
    ASSERT_TRUE(pumpUntil([&] { return !linesWith(card, "busy").empty(); }));
    click(cancelButton());
    EXPECT_NE(dialog, nullptr); // still open
    ASSERT_TRUE(pumpUntil([&] { return idle(); }));
    EXPECT_EQ(dialog->session()->passesDone.load(), 0u);
    EXPECT_EQ(linesWith(card, "job stopped").size(), 1u);
    // The close box behaves as Cancel.
    dialog->Close();
    flushPendingDeletes();
    EXPECT_EQ(dialog, nullptr);
    EXPECT_TRUE(markSettings.markRepeatedly); // kept for the next dialog
}

// A device whose block call never returns, or whose stop never returns as
// well: Stop comes back within the bound and says that the device does not
// answer, Cancel then closes the dialog, and the session is kept until the
// device returns.
TEST_F(dlgMarkTest, aDeviceThatDoesNotAnswerNeverHoldsTheWindow)
{
    configureCard();
    auto hang = simSymbol<void (*)(int, int)>(card, "qv_simdev_hang");
    auto held = simSymbol<int (*)()>(card, "qv_simdev_held_calls");
    ASSERT_NE(hang, nullptr);
    ASSERT_NE(held, nullptr);
    const struct {
        const char *name;
        int stops;
    } cases[] = {{"block call", 0}, {"block and stop calls", 1}};
    for (const auto &c : cases) {
        openDialog();
        hang(1, c.stops);
        click(dialog->markButton);
        ASSERT_TRUE(pumpUntil([&] { return held() == 1; })) << c.name;

        click(dialog->stopButton);
        EXPECT_EQ(judge.guardsRunOut(), 0) << c.name;
        EXPECT_EQ(messages.texts(), std::vector<std::string>{"The device does not answer!"}) << c.name;
        EXPECT_TRUE(dialog->session()->unanswered()) << c.name;

        click(cancelButton());
        flushPendingDeletes();
        EXPECT_EQ(dialog, nullptr) << c.name;
        EXPECT_GE(unansweredDeviceCalls(), 1u) << c.name;
        EXPECT_TRUE(messages.texts().empty()) << c.name; // told once

        // The device answers again: what waited on it ends and goes.
        hang(0, 0);
        EXPECT_TRUE(pumpUntil([&] { return unansweredDeviceCalls() == 0; })) << c.name;
        messages.take();
    }
}

// Opening the devices when the card's plug-in does not answer (it makes
// no instance, its init never returns, or it fails and then never gives
// its error text): the dialog comes up within the bound, says which device
// does not answer, offers only Cancel, and the plug-in's instance is ended
// once it answers again.
TEST_F(dlgMarkTest, aCardThatDoesNotAnswerWhileOpeningLeavesOnlyCancel)
{
    configureCard();
    auto hang = simSymbol<void (*)(unsigned)>(card, "qv_simdev_hang_calls");
    auto held = simSymbol<int (*)()>(card, "qv_simdev_held_calls");
    auto refuseInit = simSymbol<void (*)(int, const char *)>(card, "qv_simdev_refuse_init");
    ASSERT_TRUE(hang && held && refuseInit);
    const struct {
        const char *name;
        unsigned calls;
        bool initFails; // and the card's own error text is asked for
    } cases[] = {{"create", 4, false}, {"init", 8, false}, {"error text", 64, true}};
    for (const auto &c : cases) {
        if (c.initFails)
            refuseInit(IO_ERR_PLUGIN_OWN, "Interlock open");
        hang(c.calls);
        openDialog();
        EXPECT_EQ(judge.guardsRunOut(), 0) << c.name;
        EXPECT_EQ(messages.texts(), std::vector<std::string>{"Simulated scanner card:\nThe device does not answer!"})
            << c.name;
        EXPECT_EQ(deviceDriver, nullptr) << c.name;
        EXPECT_FALSE(dialog->markButton->IsEnabled()) << c.name;
        EXPECT_FALSE(dialog->pilotButton->IsEnabled()) << c.name;
        EXPECT_TRUE(cancelButton()->IsEnabled()) << c.name;
        EXPECT_EQ(held(), 1) << c.name;
        click(cancelButton());
        flushPendingDeletes();
        EXPECT_EQ(dialog, nullptr) << c.name;

        hang(0);
        EXPECT_TRUE(pumpUntil([&] { return unansweredDeviceCalls() == 0; })) << c.name;
        EXPECT_EQ(liveInstances(card), 0) << c.name;
        EXPECT_TRUE(messages.take().empty()) << c.name;
    }
}

// While Stop waits for a device that does not answer, the windows are
// repainted: the dialog, invalidated before Stop, is painted inside Stop's
// wait, before any event is handled after it, and no handler of the dialog
// runs meanwhile.
TEST_F(dlgMarkTest, windowsArePaintedWhileADeviceIsWaitedFor)
{
    hostPosting.repaintWhileWaiting = true;
    configureCard();
    auto hang = simSymbol<void (*)(int, int)>(card, "qv_simdev_hang");
    auto held = simSymbol<int (*)()>(card, "qv_simdev_held_calls");
    ASSERT_TRUE(hang && held);
    openDialog();
    int paints = 0;
    dialog->Bind(wxEVT_PAINT, [&](wxPaintEvent &event) {
        wxPaintDC dc(dialog);
        ++paints;
        event.Skip();
    });
    int closes = 0;
    dialog->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent &event) {
        ++closes;
        event.Skip();
    });
    // On screen: painted once.
    ASSERT_TRUE(pumpUntil([&] {
        wxYield();
        return paints > 0;
    }));
    hang(1, 0);
    click(dialog->markButton);
    ASSERT_TRUE(pumpUntil([&] { return held() == 1; }));

    paints = 0;
    dialog->Refresh();
    // A close request waits for the end of the wait, as every other event.
    wxCloseEvent request(wxEVT_CLOSE_WINDOW, dialog->GetId());
    request.SetEventObject(dialog);
    request.SetCanVeto(true);
    dialog->GetEventHandler()->AddPendingEvent(request);
    click(dialog->stopButton);
    EXPECT_GE(paints, 1);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(messages.texts(), std::vector<std::string>{"The device does not answer!"});

    hang(0, 0);
    EXPECT_TRUE(pumpUntil([&] { return unansweredDeviceCalls() == 0 && closes == 1; }));
    flushPendingDeletes();
    EXPECT_EQ(dialog, nullptr);
    messages.take();
}

// A new project (closeDeviceDriver) while a mark job still waits on the
// card's block call: it comes back at once, and the driver with its card
// instance is ended and deleted only after the job's thread has left the
// plug-in, never under it.
TEST_F(dlgMarkTest, aDriverAStuckJobStillUsesIsDeletedOnlyAfterIt)
{
    void (*hang)(int, int) = nullptr;
    ASSERT_NO_FATAL_FAILURE(stopAJobTheCardHolds(hang));

    closeDeviceDriver();
    EXPECT_EQ(judge.guardsRunOut(), 0);
    EXPECT_EQ(deviceDriver, nullptr);
    EXPECT_EQ(liveInstances(card), 1); // still open under the held call
    EXPECT_GE(unansweredDeviceCalls(), 1u);

    hang(0, 0);
    EXPECT_TRUE(pumpUntil([&] { return unansweredDeviceCalls() == 0; }));
    EXPECT_EQ(liveInstances(card), 0);
    EXPECT_EQ(linesWith(card, "exit").size(), 1u);
    EXPECT_TRUE(messages.take().empty());
}

// The user stops a job whose block the card holds, closes the dialog and
// edits the project: the pens are replaced or the elements deleted. When
// the card gives the block back at last, the job ends without reading what
// was deleted (the sanitizer build reports any read of it).
TEST_F(dlgMarkTest, whatTheUserDeletesAfterStoppingAHeldJobIsNotReadWhenTheBlockComesBack)
{
    const std::vector<std::pair<const char *, std::function<void(projectData &)>>> edits = {
        // As opening a project or the default configuration replaces them.
        {"pens replaced",
         [](projectData &edited) {
             discardPens(&edited);
             edited.pens.push_back(new penData(testPen()));
         }},
        {"elements deleted", [](projectData &edited) { edited.rootGroup->removeAll(true); }},
    };
    for (const auto &[what, edit] : edits) {
        SCOPED_TRACE(what);
        if (project.rootGroup->getChildCount() == 0) {
            addElement(1, 1);
            addElement(2, 2);
        }
        void (*hang)(int, int) = nullptr;
        ASSERT_NO_FATAL_FAILURE(stopAJobTheCardHolds(hang));

        edit(project);
        pen = project.pens[0];
        closeDeviceDriver();
        hang(0, 0);
        // The driver goes only once the job's thread has left it.
        EXPECT_TRUE(pumpUntil([&] { return unansweredDeviceCalls() == 0 && liveInstances(card) == 0; }));
        messages.take();
    }
}

TEST_F(dlgMarkTest, anEmptySelectionDisablesItsBoxAndTheProjectIsMarked)
{
    markSettings.markSelected = true;
    configureCard();
    openDialog();
    EXPECT_TRUE(dialog->selectedBox->GetValue());
    EXPECT_FALSE(dialog->selectedBox->IsEnabled());
    click(dialog->markButton);
    ASSERT_TRUE(pumpUntil([&] { return idle() && dialog->session()->passesDone.load() == 1; }));
    EXPECT_EQ(linesWith(card, "block vector").size(), 4u);
}

TEST_F(dlgMarkTest, pilotPreviewThenMark)
{
    project.pilotPort = PORT_DIGITAL2_8;
    project.pilotBit = 0; // bit 0 counts as configured
    configureCard();
    openDialog();
    EXPECT_TRUE(dialog->pilotChoice->IsEnabled());
    EXPECT_FALSE(dialog->pilotButton->IsEnabled()); // pilot mode Off
    EXPECT_FALSE(dialog->outlineButtons[0]->IsEnabled());
    dialog->pilotChoice->SetSelection(PILOT_MODE_MANUAL);
    send(dialog->pilotChoice, wxEVT_CHOICE);
    EXPECT_TRUE(dialog->pilotButton->IsEnabled());
    EXPECT_TRUE(dialog->outlineButtons[2]->IsEnabled());
    dialog->outlineButtons[1]->SetValue(true);
    send(dialog->outlineButtons[1], wxEVT_RADIOBUTTON);
    EXPECT_EQ(dialog->session()->outlineMode.load(), 1);

    click(dialog->pilotButton);
    ASSERT_TRUE(pumpUntil([&] { return dialog->session()->pilotRounds.load() >= 1; }));
    // Manual mode: the button stays enabled while the preview runs, and a
    // click on it starts no second one.
    EXPECT_TRUE(dialog->pilotButton->IsEnabled());
    click(dialog->pilotButton);
    EXPECT_TRUE(dialog->session()->pilotRunning.load());
    EXPECT_TRUE(dialog->stopButton->IsEnabled());
    click(dialog->markButton);
    ASSERT_TRUE(pumpUntil([&] { return idle() && dialog->session()->passesDone.load() == 1; }));
    ASSERT_TRUE(pumpUntil([&] { return dialog->pilotButton->IsEnabled() && !dialog->stopButton->IsEnabled(); }));
    EXPECT_GE(linesWith(card, "block port").size(), 2u);

    click(cancelButton());
    flushPendingDeletes();
    EXPECT_EQ(markSettings.pilotMode, PILOT_MODE_MANUAL);
    EXPECT_EQ(markSettings.outlineMode, 1);
}

TEST_F(dlgMarkTest, theModalDialogClosesThroughItsCancelButton)
{
    configureCard();
    wxTimer guard; // never hang: end the dialog if Cancel did not
    bool forced = false;
    guard.Bind(wxEVT_TIMER, [&](wxTimerEvent &) {
        for (wxWindow *window : wxTopLevelWindows)
            if (auto *open = dynamic_cast<DlgMark *>(window))
                if (open->IsModal()) {
                    forced = true;
                    open->EndModal(wxID_CANCEL);
                }
    });
    guard.StartOnce(60000);
    wxTheApp->CallAfter([] {
        for (wxWindow *window : wxTopLevelWindows)
            if (auto *open = dynamic_cast<DlgMark *>(window))
                click(open->FindWindow(wxID_CANCEL));
    });
    showMarkDialog(nullptr, &selection, &project, markSettings);
    EXPECT_FALSE(forced);
    EXPECT_NE(deviceDriver, nullptr);
}

TEST_F(dlgMarkTest, simulateShowsTheEstimate)
{
    messageRecord shown;
    wxTEST_DIALOG(simulateProcess(&project, nullptr), recordedMessageBox(wxID_OK, &shown));
    EXPECT_EQ(shown.shown, 1);
    // Two 1 mm lines at 500 mm/s, a lead-in of 2^0.5 mm from the origin and
    // one of 1 mm between them at 2000 mm/s, two laser-off delays of 110 us.
    EXPECT_EQ(shown.message, "Estimated total process time: 0.005427 sec");
    EXPECT_EQ(shown.caption, "Information");
}
