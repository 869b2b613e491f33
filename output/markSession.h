#pragma once

// What the mark dialog runs behind its buttons, without any window: the
// mark thread that marks the project or the selection once or repeatedly,
// the pilot thread that traces the job's outline with the pilot laser, the
// hand-over between them, stop, and the outline cache.
//
// Threads. The GUI thread builds and destroys the session and calls its
// button operations. The mark thread and the pilot thread (libtova threads)
// never run jobs at the same time: the pilot thread starts the mark thread
// only after its own loop has left. Neither touches a window nor waits for
// the GUI thread to be free: what the dialog must show is posted to the GUI
// thread (hostServices::callOnGuiThread) and reaches the observer there,
// only while the session lives. Before each mark pass the data inputs are
// stepped and the geometry recomputed on the GUI thread; the mark thread
// asks for it and waits, and gives up when a stop comes or the session is
// closing. The destructor stops the driver and joins both threads.
//
// A device that does not answer. The GUI thread never waits on a plug-in
// without a bound: a stop is handed to the plug-in from a helper thread and
// waited for at most answerBoundMs, and so is the end of the job's threads
// after it while a device holds one of them in a block call (a thread
// outside the devices ends within milliseconds of the stop and is waited
// for). When either does not come, the user is told that the device does
// not answer (unanswered() turns true) and the window goes on; a session
// whose threads never ended is handed to keepUnanswered instead of being
// deleted, so that a late return of the plug-in finds it intact, and the
// job that comes back from the device to the stop reads nothing of the
// project again (dataProcessing::sendBlock).
//
// Stop. A stop request stays in force until the user starts a job again
// (the Mark button, the pilot button): a Stop that comes between two passes
// or while the pilot hands over to the mark job is never lost. A job starts
// only once every thread of the job before has ended (its stop is its own,
// dataProcessing::beginJob): a start while a device still holds a stopped
// job's call, in this session or in one of an earlier dialog, is refused
// with a message that says so.

#include "output/deviceCalls.h"
#include "tova.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class dataProcessing;
class deviceJobHold;
class entityBase;
class entityGroup;
class projectData;
class wxWindow;

enum : int { PILOT_MODE_OFF = 0, PILOT_MODE_MANUAL = 1, PILOT_MODE_AUTO = 2 };

// The mark dialog's settings for the rest of the run (not stored in the
// project): the project document keeps them and hands them to the dialog.
// GUI thread only.
struct markSettingsRecord {
    int pilotMode = PILOT_MODE_OFF;
    int outlineMode = 0; // OUTLINE_... of pilotOutline.h
    bool markRepeatedly = false;
    bool markSelected = false;
};

class markSession;
// Keeps a session whose threads did not end (shutDown returned false) for
// as long as they run (unansweredDeviceCalls deletes it then), and its
// driver with it. GUI thread.
void keepUnanswered(std::unique_ptr<markSession> session);

class markSession {
public:
    // Told on the GUI thread whenever the state changed (a thread started
    // or ended).
    class observer {
    public:
        virtual ~observer();
        virtual void markStateChanged() = 0;
        // The window the session's messages stand over; null: none.
        virtual wxWindow *messageParent() { return nullptr; }
    };

    // driver: the opened device driver, or null (then nothing can start).
    markSession(dataProcessing *driver, projectData *project, entityGroup *selection, observer *watcher);
    // Requests a stop, then waits for both threads (they end within a few
    // ms of a stop and never wait for the GUI thread while the session is
    // closing) and deletes the outlines.
    ~markSession();

    // ---- GUI thread ----
    // The Mark button: stops a running mark job (the button toggles); hands
    // over to the mark job when the pilot thread runs; else starts marking
    // (a stop of an earlier job no longer stands).
    void markPressed();
    // Starts the mark thread; when it runs already, requests a stop
    // instead; while the pilot thread runs, asks it to hand over after its
    // round, unless the preview was stopped: then the mark job starts anew
    // once the preview has ended. The user's start clears an earlier stop
    // first. False when nothing was started or handed over (a refused start
    // has told the user why).
    bool StartMarking();
    // The pilot button: starts the pilot thread unless a thread runs. A
    // refused start has told the user why.
    bool startPilot();
    // The Stop button: the bounded stop, then a bounded wait for the job's
    // threads; tells the user when the device does not answer.
    void requestStop();
    // Closing: no thread starts any more, the device is stopped and the
    // threads are waited for, each within boundMs. True when both threads
    // ended (and were joined); false when one still runs: the session must
    // then be kept alive (keepUnanswered), not deleted.
    bool shutDown(unsigned boundMs);
    // Whether a stop or a job of this session found the device not
    // answering.
    bool unanswered() const { return noAnswer.load(); }
    // No more state changes reach the observer (it is going away).
    void forgetObserver() { watcher = nullptr; }
    // The pilot mode or outline mode changed: ends a running pilot loop
    // (the next preview uses the new mode); a mark job goes on.
    void previewModeChanged();

    // Read by the threads at each pass or round; the dialog writes them.
    std::atomic<bool> markRepeatedly{false};
    std::atomic<bool> markSelected{false};
    std::atomic<int> pilotMode{PILOT_MODE_OFF};
    std::atomic<int> outlineMode{0};
    int pilotPen; // index of the pilot pen, taken when the session is made

    // State, shared with the threads.
    std::atomic<bool> marking{false};
    std::atomic<bool> pilotRunning{false};
    std::atomic<bool> markAfterPilot{false};
    std::atomic<bool> closing{false};
    // Passes that ran to their end, the result of the last pass, pilot
    // rounds traced, and data-input steps made for this session.
    std::atomic<unsigned> passesDone{0};
    std::atomic<int> lastResult{0};
    std::atomic<unsigned> pilotRounds{0};
    std::atomic<unsigned> inputSteps{0};
    // How long the GUI thread waits for the device's plug-in and for the
    // threads after a stop.
    unsigned answerBoundMs = deviceAnswerBound();

    // Whether the mark thread waits for the GUI thread to prepare a pass.
    bool passWaiting() const { return pendingTicket.load() != 0; }
    dataProcessing *driver() const { return device; }
    bool canRun() const { return device != nullptr; }

    markSession(const markSession &) = delete;
    markSession &operator=(const markSession &) = delete;

private:
    static void MarkThread(void *session);
    static void PilotThread(void *session);
    void markLoop();
    void pilotLoop();
    bool startMarkThread(bool userStart);
    bool preparePass();
    void prepareOnGui(uint64_t ticket);
    void notify();
    void post(void (markSession::*call)());
    void reportError(int code);
    // A job the user asked for cannot start yet (beginJob refused): says why.
    void refuseStart();
    entityBase *outlineFor(int mode, int *result);
    // The driver's stop from a helper thread; false when the plug-in has not
    // returned within the bound.
    bool stopDevice();
    // Waits (in steps of 25 ms) for both threads to end and joins those
    // that did; true when none runs. Past the bound it gives up only while
    // a device holds the job's thread; a bound of 0 only looks.
    bool waitForThreads(unsigned boundMs);
    void tellNoAnswer();

    struct lifeline {
        markSession *owner; // null once the session is gone; GUI thread only
    };
    std::shared_ptr<lifeline> alive;

    dataProcessing *device;
    projectData *project;
    entityGroup *selection;
    observer *watcher;

    std::mutex threadsMutex; // the two handles and the decision to start a thread
    tova_thread markHandle = nullptr;
    tova_thread pilotHandle = nullptr;
    // What each thread holds of the devices while it runs
    // (dataProcessing::holdDevicesForJob); released by the thread when it
    // has left them for good, before it clears `marking` or `pilotRunning`.
    std::unique_ptr<deviceJobHold> markHold;
    std::unique_ptr<deviceJobHold> pilotHold;
    // Set by a thread as the very last thing it does: then it can be
    // joined without waiting on anything.
    std::atomic<bool> markThreadEnded{true};
    std::atomic<bool> pilotThreadEnded{true};
    std::atomic<bool> noAnswer{false};

    // The pass preparation asked of the GUI thread: the mark thread posts
    // ticket n and waits for prepared == n; whichever side takes the
    // pending ticket first (the GUI thread to step the inputs, the mark
    // thread to give up) decides, so a pass that is given up never steps.
    std::atomic<uint64_t> pendingTicket{0};
    std::atomic<uint64_t> prepared{0};
    uint64_t nextTicket = 0; // mark thread only

    // [0] the selection's, [1] the whole project's, for each outline mode;
    // made on the GUI thread, filled and used by the pilot thread only.
    entityBase *outlineCache[2][3];
    bool outlineBuilt[2][3];
};
