#include "output/markSession.h"

#include "model/entityGroup.h"
#include "model/entityImage.h"
#include "model/entityPrimary.h"
#include "model/hostServices.h"
#include "model/penData.h"
#include "model/projectData.h"
#include "model/resultCodes.h"
#include "output/dataProcessing.h"
#include "output/jobCommands.h"
#include "output/pilotOutline.h"

#include <chrono>
#include <new>

markSession::observer::~observer() = default;

namespace {

constexpr unsigned POLL_MS = 2; // the mark thread's wait for the pass preparation
constexpr unsigned HANDOVER_MS = 25; // the pilot thread's wait for the mark job
constexpr unsigned CLOSE_STEP_MS = 25; // the GUI thread's steps while it waits for the threads

} // namespace

void keepUnanswered(std::unique_ptr<markSession> session)
{
    if (!session)
        return;
    session->forgetObserver();
    markSession *kept = session.release();
    // Counted as calls of its driver: the driver is not deleted under it.
    keepUntilEnded(
        kept->driver(), [kept] { return kept->shutDown(0); }, [kept] { delete kept; });
}

markSession::markSession(dataProcessing *driver, projectData *projectRecord, entityGroup *selectionGroup,
                         observer *stateWatcher)
    : pilotPen(0), alive(std::make_shared<lifeline>(lifeline{this})), device(driver), project(projectRecord),
      selection(selectionGroup), watcher(stateWatcher)
{
#if !QV_EDITION_TOOL
    pilotPen = project ? pilotPenIndex(project) : 0;
#endif
    // The job's thread reads the scanner bitmaps' prepared images; those a
    // project's reader left for later are made here, on the GUI thread.
    if (project)
        entityImage::prepareLeftImages(project->rootGroup);
    // The outline elements are made here, on the GUI thread; the pilot
    // thread only fills them.
    for (int source = 0; source < 2; ++source)
        for (int mode = 0; mode < 3; ++mode) {
            outlineBuilt[source][mode] = false;
            try {
                outlineCache[source][mode] = new entityPrimary(project, nullptr);
            } catch (const std::bad_alloc &) {
                outlineCache[source][mode] = nullptr;
            }
        }
}

markSession::~markSession()
{
    // An owner that did not shut the session down within a bound waits
    // here for the threads as long as they take.
    {
        std::lock_guard<std::mutex> lock(threadsMutex);
        closing.store(true);
    }
    if (device)
        stopDevice();
    // The pilot thread first: it may still start the mark thread, which is
    // then joined below. No thread starts once `closing` is set.
    tova_thread pilot, mark;
    {
        std::lock_guard<std::mutex> lock(threadsMutex);
        pilot = pilotHandle;
        pilotHandle = nullptr;
    }
    if (pilot)
        tova_thread_join(pilot);
    {
        std::lock_guard<std::mutex> lock(threadsMutex);
        mark = markHandle;
        markHandle = nullptr;
    }
    if (mark)
        tova_thread_join(mark);
    alive->owner = nullptr;
    for (auto &slots : outlineCache)
        for (entityBase *&outline : slots) {
            delete outline;
            outline = nullptr;
        }
}

// ---- GUI thread -------------------------------------------------------------------------------

void markSession::markPressed()
{
    if (!device)
        return;
    if (marking.load()) {
        requestStop();
        return;
    }
    // During the preview the pilot thread starts the mark job once its
    // round is done. The user's start clears an earlier stop; a Stop
    // pressed after it stands.
    StartMarking();
}

bool markSession::StartMarking()
{
    if (device && pilotRunning.load() && !marking.load()) {
        // Never beside the preview: it hands over once its round is done.
        if (!device->isStopped()) {
            markAfterPilot.store(true);
            return true;
        }
        // A stopped preview is not woken to hand over: its stop stands
        // until it has ended, which a thread outside the devices does
        // within milliseconds. One that a device holds refuses the job.
        if (!waitForThreads(answerBoundMs)) {
            refuseStart();
            return false;
        }
    }
    return startMarkThread(true);
}

bool markSession::startMarkThread(bool userStart)
{
    if (!device)
        return false;
    tova_thread previous = nullptr;
    bool askedToStop = false;
    {
        std::lock_guard<std::mutex> lock(threadsMutex);
        if (closing.load())
            return false;
        if (marking.exchange(true)) {
            // Already marking: the user's start asks for a stop instead
            // (made below, outside the lock).
            if (!userStart)
                return false;
            askedToStop = true;
        } else {
            previous = markHandle;
            markHandle = nullptr;
        }
    }
    if (askedToStop) {
        requestStop();
        return false;
    }
    // The previous mark thread has cleared `marking` as its last action.
    if (previous)
        tova_thread_join(previous);
    if (userStart && !device->beginJob()) {
        marking.store(false);
        refuseStart();
        return false;
    }
    auto hold = device->holdDevicesForJob();
    std::lock_guard<std::mutex> lock(threadsMutex);
    markThreadEnded.store(false);
    markHold = std::move(hold);
    markHandle = tova_thread_create(&markSession::MarkThread, this);
    if (!markHandle) {
        markHold.reset();
        markThreadEnded.store(true);
        marking.store(false);
        return false;
    }
    return true;
}

bool markSession::startPilot()
{
    if (!device)
        return false;
    tova_thread previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(threadsMutex);
        if (closing.load() || marking.load() || pilotRunning.load())
            return false;
        previous = pilotHandle;
        pilotHandle = nullptr;
    }
    if (previous)
        tova_thread_join(previous);
    if (!device->beginJob()) {
        refuseStart();
        return false;
    }
    markAfterPilot.store(false);
    pilotRunning.store(true);
    auto hold = device->holdDevicesForJob();
    std::lock_guard<std::mutex> lock(threadsMutex);
    pilotThreadEnded.store(false);
    pilotHold = std::move(hold);
    pilotHandle = tova_thread_create(&markSession::PilotThread, this);
    if (!pilotHandle) {
        pilotHold.reset();
        pilotThreadEnded.store(true);
        pilotRunning.store(false);
        return false;
    }
    notify();
    return true;
}

void markSession::requestStop()
{
    if (!device)
        return;
    // The stop's answer, then the threads' end, each within the bound.
    if (!stopDevice() || !waitForThreads(answerBoundMs))
        tellNoAnswer();
}

void markSession::previewModeChanged()
{
    // Only the preview ends: a running mark job, or one the user asked for
    // during the preview, goes on.
    if (device && pilotRunning.load() && !marking.load() && !markAfterPilot.load() && !stopDevice())
        tellNoAnswer();
}

bool markSession::shutDown(unsigned boundMs)
{
    {
        std::lock_guard<std::mutex> lock(threadsMutex);
        closing.store(true);
    }
    bool running;
    {
        std::lock_guard<std::mutex> lock(threadsMutex);
        running = markHandle || pilotHandle;
    }
    if (!running)
        return true;
    if (boundMs > 0 && device && !stopDevice()) {
        tellNoAnswer();
        return waitForThreads(boundMs);
    }
    if (waitForThreads(boundMs))
        return true;
    if (boundMs > 0)
        tellNoAnswer();
    return false;
}

bool markSession::stopDevice()
{
    if (!device)
        return true;
    dataProcessing *driver = device;
    return callDevice(
               driver, [driver] { driver->stop(); }, {}, answerBoundMs) == deviceAnswer::answered;
}

bool markSession::waitForThreads(unsigned boundMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    // A wait of 0 only looks; any other is decided by the judge when one is
    // installed.
    deviceWaitJudge *const judge = boundMs > 0 ? installedDeviceWaitJudge() : nullptr;
    const std::function<bool()> giveUp = judge ? judge->beginThreadsEnd() : nullptr;
    for (;;) {
        tova_thread pilot = nullptr, mark = nullptr;
        bool running = false;
        {
            std::lock_guard<std::mutex> lock(threadsMutex);
            // The pilot thread first: it may start the mark thread until it
            // has ended.
            if (pilotHandle && pilotThreadEnded.load()) {
                pilot = pilotHandle;
                pilotHandle = nullptr;
            }
            if (!pilotHandle && markHandle && markThreadEnded.load()) {
                mark = markHandle;
                markHandle = nullptr;
            }
            running = pilotHandle || markHandle;
        }
        if (pilot)
            tova_thread_join(pilot);
        if (mark)
            tova_thread_join(mark);
        if (!running)
            return true;
        // Only a thread that a device holds is left behind: one outside the
        // devices has seen the stop and ends within a few milliseconds, and
        // must not walk the project while the user edits it.
        const bool inDevice = device && device->jobInDevice();
        if (boundMs == 0 || (!giveUp && inDevice && std::chrono::steady_clock::now() >= until))
            return false;
        whileWaitingForDevice();
        // A judged wait runs the hook at least once, as a timed one does.
        if (giveUp && giveUp() && inDevice)
            return false;
        tova_util_sleep(CLOSE_STEP_MS);
    }
}

void markSession::tellNoAnswer()
{
    if (noAnswer.exchange(true))
        return; // once per session
    tellDeviceDoesNotAnswer(nullptr, wxString(), nullptr);
}

// ---- posting to the GUI thread -----------------------------------------------------------------

void markSession::post(void (markSession::*call)())
{
    std::shared_ptr<lifeline> line = alive;
    host().callOnGuiThread([line, call] {
        if (line->owner)
            (line->owner->*call)();
    });
}

void markSession::notify()
{
    std::shared_ptr<lifeline> line = alive;
    host().callOnGuiThread([line] {
        markSession *session = line->owner;
        if (session && session->watcher && !session->closing.load())
            session->watcher->markStateChanged();
    });
}

void markSession::refuseStart()
{
    host().showDeviceMessage(deviceMessageKind::warning,
                             host().translate("The device still holds the job that was stopped. A new job can "
                                              "start once the device has answered."),
                             watcher ? watcher->messageParent() : nullptr);
}

void markSession::reportError(int code)
{
    std::shared_ptr<lifeline> line = alive;
    host().callOnGuiThread([line, code] {
        if (line->owner && !line->owner->closing.load())
            host().showError(code, wxString());
    });
}

// ---- the mark thread ---------------------------------------------------------------------------

void markSession::MarkThread(void *session)
{
    auto *self = static_cast<markSession *>(session);
    self->markLoop();
    self->markThreadEnded.store(true);
}

void markSession::markLoop()
{
    notify();
    for (;;) {
        if (!preparePass())
            break;
        // The check boxes are read at every pass: clearing "Mark
        // repeatedly" ends the job after the current pass, "Mark selected
        // elements" counts from the next pass on.
        entityBase *target = project ? project->rootGroup : nullptr;
        if (markSelected.load() && selection && selection->getChildCount() > 0)
            target = selection;
        const int result = device->process(target, project, nullptr, true, -1);
        lastResult.store(result);
        if (result != RESULT_OK)
            break;
        passesDone.fetch_add(1);
        if (!markRepeatedly.load() || device->isStopped() || closing.load())
            break;
    }
    // Out of the devices for good: the next job may start once `marking`
    // is clear.
    markHold.reset();
    marking.store(false);
    notify();
}

bool markSession::preparePass()
{
    const uint64_t ticket = ++nextTicket;
    pendingTicket.store(ticket);
    std::shared_ptr<lifeline> line = alive;
    host().callOnGuiThread([line, ticket] {
        if (line->owner)
            line->owner->prepareOnGui(ticket);
    });
    while (prepared.load() < ticket) {
        if (closing.load() || device->isStopped()) {
            uint64_t expected = ticket;
            if (pendingTicket.compare_exchange_strong(expected, 0))
                return false; // given up before the GUI thread took it: nothing was stepped
            // The GUI thread has taken it and finishes at once.
        }
        tova_util_sleep(POLL_MS);
    }
    return true;
}

void markSession::prepareOnGui(uint64_t ticket)
{
    uint64_t expected = ticket;
    if (!pendingTicket.compare_exchange_strong(expected, 0))
        return; // the mark thread gave this pass up
    if (!closing.load() && !device->isStopped()) {
        stepDataInputs(project, +1);
        inputSteps.fetch_add(1);
    }
    prepared.store(ticket);
}

// ---- the pilot thread --------------------------------------------------------------------------

void markSession::PilotThread(void *session)
{
    auto *self = static_cast<markSession *>(session);
    self->pilotLoop();
    self->pilotThreadEnded.store(true);
}

entityBase *markSession::outlineFor(int mode, int *result)
{
    if (mode < 0 || mode > 2)
        mode = 0;
    const bool selected = markSelected.load() && selection && selection->getChildCount() > 0;
    const int source = selected ? 0 : 1;
    entityBase *outline = outlineCache[source][mode];
    *result = RESULT_OK;
    if (!outline) {
        *result = RESULT_NO_MEMORY;
        return nullptr;
    }
    if (!outlineBuilt[source][mode]) {
        entityBase *what = selected ? static_cast<entityBase *>(selection) : project->rootGroup;
        *result = buildPilotOutline(outline, what, mode, project);
        if (*result != RESULT_OK)
            return nullptr;
        outlineBuilt[source][mode] = true;
    }
    return outline;
}

void markSession::pilotLoop()
{
    for (;;) {
        const int mode = outlineMode.load();
        notify();
        bool failed = false;
        for (;;) {
            int built = RESULT_OK;
            entityBase *outline = project ? outlineFor(mode, &built) : nullptr;
            if (!outline) {
                reportError(project ? built : RESULT_NO_MEMORY);
                failed = true;
                break;
            }
            // An empty outline (nothing the job would mark) is a round like
            // any other: the card runs an empty job and reports it done.
            if (device->process(outline, project, nullptr, true, pilotPen) == RESULT_OK)
                pilotRounds.fetch_add(1);
            if (markAfterPilot.load() || device->isStopped() || closing.load())
                break;
        }
        if (markAfterPilot.exchange(false) && !device->isStopped() && !closing.load()) {
            if (startMarkThread(false))
                while (marking.load())
                    tova_util_sleep(HANDOVER_MS);
        }
        // Auto mode comes back after every mark job until a stop.
        if (!failed && pilotMode.load() == PILOT_MODE_AUTO && !device->isStopped() && !closing.load())
            continue;
        break;
    }
    pilotHold.reset();
    pilotRunning.store(false);
    // A Mark pressed while the loop was ending is not lost.
    if (markAfterPilot.exchange(false) && !device->isStopped() && !closing.load())
        startMarkThread(false);
    notify();
}
