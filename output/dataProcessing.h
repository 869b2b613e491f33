#pragma once

// The device driver of the laser edition: opens the scanner card and up to
// two motion controllers through their IO plug-ins, keeps them open between
// jobs, receives their reports through the IO callback, sends device blocks
// and waits until a device has started and finished its work.
//
// One opened object is the shared driver, `deviceDriver`; Simulate and the
// data-input commands use local objects that open nothing.
//
// Threads: open and close run on the GUI thread, never while a job runs;
// every plug-in call they make is bounded (deviceCalls.h): a device that
// does not answer is told about and left to its helper thread, and a driver
// that a stop or a job thread still uses is deleted only after them.
// Sending, the waits and stop may run on a job thread (stop also on the GUI
// thread). The plug-ins call ioCallback on threads of their own: the
// callback reaches only the driver that is open at that moment, under a
// gate that close takes before it ends the devices, so a callback never
// touches a closed or deleted driver. The state queue is guarded by the
// driver's mutex, which is never held while a plug-in is called or while
// waiting.

#include "model/elementWalk.h"
#include "output/deviceBlocks.h"
#include "output/deviceCalls.h"
#include "plugins/ioPluginInterface.h"
#include "tova.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class ExternalIOLib;
class entityBase;
class projectData;
class wxProgressDialog;
class wxString;
class wxWindow;
struct penData;
struct storedConfigBlock;

// The three devices, also the index of their slots.
enum deviceSlot : int { DEVICE_CARD = 0, DEVICE_MOTION1 = 1, DEVICE_MOTION2 = 2, DEVICE_COUNT = 3 };

class dataProcessing;

// A job's thread on the devices a driver has open: while one lives, no
// other job starts on them (dataProcessing::beginJob).
class deviceJobHold {
public:
    explicit deviceJobHold(const dataProcessing &driver);
    ~deviceJobHold();
    deviceJobHold(const deviceJobHold &) = delete;
    deviceJobHold &operator=(const deviceJobHold &) = delete;

private:
    ExternalIOLib *held[DEVICE_COUNT];
};

class dataProcessing {
public:
    dataProcessing(projectData *project, wxWindow *parent);
    // Closes whatever is still open, then releases the mutex and the queue.
    virtual ~dataProcessing();

    // Opens the card and then the configured motion controllers; true when
    // the card is open. On failure a box has said why and nothing is left
    // open. The card must report its state through the IO callback (it is
    // refused otherwise: every job would wait for it forever). A motion
    // controller that cannot be used is warned about and left out: its
    // slot stays closed, also when its tova_init failed. Devices that are
    // still open are closed first.
    bool open(wxProgressDialog *progress);
    // Ends and deletes every open instance (tova_exit, tova_delete_instance),
    // the card first. After it the plug-ins' callbacks reach nothing.
    void close();
    bool isOpen(int device) const;

    // The callback registered with every instance (id 10 card, 2 and 3
    // motion controllers 1 and 2). Each bit of `outputs` is handled on its
    // own: binary outputs first (output 7 is passed on to the devices that
    // the motion controllers' forwarding flags name; any other binary
    // output is fetched and released), then digital output 6, whose state
    // is queued with the reporting device.
    static void ioCallback(uint32_t outputs, uint32_t callbackId);

    // Stop request: the flag the waits and the job walk poll, and the card's
    // stop input (numeric input 6, 0.0).
    void stop();
    bool isStopped() const { return stopRequested.load(); }

    // ---- jobs ----------------------------------------------------------------
    //
    // A job is what the user starts with the Mark or the pilot button: its
    // passes, or its preview rounds and the mark job they hand over to. The
    // driver runs one job at a time, and a stop belongs to the job it
    // stopped: it stands until every thread of that job has left the
    // devices, and only then may the next job start with a stop request of
    // its own. So a device that holds a stopped job's block call keeps that
    // job stopped for as long as it holds the call (nothing can wake it to
    // send on), and no new job sends to the device meanwhile, through this
    // driver or through a fresh one opened on the same plug-in.
    //
    // The start of a job the user asked for: beginPass, and the stop request
    // of the job before no longer stands. False, changing nothing, while a
    // thread of an earlier job still runs on one of the driver's devices.
    bool beginJob();
    // Whether a job's thread runs on one of the driver's open devices.
    bool devicesHoldJob() const;
    // Held by each thread that runs a job on the driver's devices, from
    // before the thread starts until it has left them for good.
    std::unique_ptr<deviceJobHold> holdDevicesForJob() const;
    // The start of one pass of a job: no pen sent yet, no device error yet,
    // an empty state queue. A stop request stays in force: only the user
    // starting a job clears it (beginJob), so a Stop that arrives between
    // two passes is never lost.
    void beginPass();

    // Results of the waits.
    enum { WAIT_BUSY = 1, WAIT_IDLE = 0, WAIT_STOPPED = 9 };
    // Waits for the device's next busy report (WAIT_BUSY) or for a stop
    // (WAIT_STOPPED). Idle reports taken meanwhile are dropped; reports of
    // other devices stay queued for their own waits.
    int waitBusy(int device = DEVICE_CARD);
    // The same for the next idle report (WAIT_IDLE).
    int waitNotBusy(int device = DEVICE_CARD);
    // Drops the queued reports of one device.
    void clearStates(int device);

    // Result of a job that was stopped, or whose block a device refused.
    static constexpr int JOB_STOPPED = 0x1FFF;

    // Sends the execute block to the card and waits until the card
    // reported busy and then idle. Reports the card queued earlier are
    // dropped first, so only this execution ends the wait. 0 once the card
    // is idle again; JOB_STOPPED when the job was stopped during the waits,
    // the card refused the block or is not open; RESULT_NO_MEMORY.
    int executeAndWait();

    // Hands one block of the job to a device's binary input 7. 0 when it
    // took it and no stop stands. A device that refuses it stops the job:
    // the box with the plug-in's error is posted to the GUI thread (once per
    // job) and the result is JOB_STOPPED. JOB_STOPPED also for a device that
    // is not open, and whenever a stop stands once the device gives the call
    // back, whatever it did with the block.
    //
    // This is the one rule that keeps a stopped job off what the user
    // deletes: a device may hold the call until long after the user stopped
    // the job and closed the dialog (it does not answer), and meanwhile the
    // user may delete elements, open a project or replace the pens. Every
    // block the job hands to a device is its own (built by the driver, or a
    // copy of an element plug-in's), and a job thread that comes back from a
    // device to a stop leaves without reading the project again: no level of
    // the walk goes on after a failure.
    int sendBlock(int device, const void *block);
    // Whether the job's thread is inside a device's plug-in right now (a
    // block call). Only such a thread may be left behind when a device does
    // not answer; one outside sees the stop within a few milliseconds.
    bool jobInDevice() const { return callsInDevice.load() > 0; }
    // Data for a motion controller (slot DEVICE_MOTION1 or DEVICE_MOTION2):
    // drops the device's old reports, sends the block and waits for the
    // device's busy and then idle report. 0, or JOB_STOPPED.
    int sendToMotionAndWait(int device, const void *block);

    // Block senders for the job walk; each builds, sends to the card and
    // releases. A value that does not fit its block (RESULT_INVALID_DATA)
    // stops the job as well, with the message of that result code, so that
    // a job with a missing part never ends as done.
    // The vector blocks of a run (split beyond 65,535 points).
    int sendVectorRun(const vectorRun &run);
    // The laser-extras block of a pen: 0, RESULT_NO_MEMORY, JOB_STOPPED.
    int sendLaserExtras(const penData *pen);
    // The output-port block for the project's pilot-laser output; false
    // when it was not sent (no such output, no memory, refused; "on" after a
    // stop). "Off" goes out after a stop as well: that is what stopping
    // needs.
    bool sendOutputState(bool on);
    // The bitmap-parameter block and then the 8-bit image block.
    int sendBitmap(double left, double top, const penData *pen, uint32_t modeFlags, const uint8_t *rgb, uint32_t width,
                   uint32_t height);
    // fillPenFields of deviceBlocks.h, under the driver's name.
    static void fillPenFields(void *vectorBlock, const penData *pen);

    // ---- the job walk (jobWalk.cpp) ----------------------------------------
    //
    // One pass of a job over an element tree (process) turns it into device
    // blocks in the order the card must run them; with output off nothing
    // is sent and the process time is estimated instead (estimatedTime).
    // penIndex -1 marks with each element's own pen; any other value traces
    // the pilot-laser outline with that pen (the pilot road).
    //
    // Results: 0 only when the whole pass was sent and, with output on, the
    // card ran it and reported idle again without a stop. JOB_STOPPED after
    // a stop or a device error (whose box is already on its way to the GUI
    // thread); RESULT_NO_MEMORY or RESULT_INVALID_DATA when a block could
    // not be made (the job is stopped and the code shown once);
    // RESULT_NOT_FOUND for no element; PILOT_SWITCH_FAILED when the pilot
    // output could not be switched. A failure anywhere ends the pass: no
    // level of the walk turns a failed part into success.
    enum { PILOT_SWITCH_FAILED = 0xB };
    // Limits of the walk: reference copies per axis and per element, those
    // of the element walk (model/elementWalk.h), which also limits the
    // nesting (WALK_MAX_DEPTH). A project beyond them is refused
    // (RESULT_INVALID_DATA) rather than marked with fewer copies than it
    // holds.
    static constexpr uint32_t MAX_COPIES_PER_AXIS = WALK_MAX_COPIES_PER_AXIS;
    static constexpr uint64_t MAX_COPIES_PER_ELEMENT = WALK_MAX_COPIES_PER_ELEMENT;

    int process(entityBase *element, projectData *project, wxProgressDialog *progress, bool output, int penIndex);
    // The vector blocks of one element and, with output off, its time.
    int sendEntityVectors(entityBase *element, projectData *project, bool output, int penIndex, double dx, double dy,
                          double dz);
    // Steps every data-input element below the element once (+1, -1, or 0
    // for reset), an input reached twice (through a reference group) only
    // once; the primary elements whose input was stepped are appended to
    // `stepped`. Returns how many were stepped. The caller recomputes their
    // geometry on the GUI thread (stepDataInputs, jobCommands.h).
    int triggerInputs(entityBase *element, int step, std::vector<entityBase *> *stepped = nullptr);
    double getEstimatedTime() const { return estimatedTime; }
    // The pen the walk uses for an element: its own pen's index in the
    // project's list (by identity, else by equal values), else the default
    // pen; -1 only when the project has no pens at all.
    int penIndexFor(const entityBase *element) const;
    // Stops the job because of a failure of its own (no block, a value that
    // does not fit), shows the code once per job on the GUI thread, and
    // returns the code. JOB_STOPPED passes through unreported.
    int failJob(int code);

    // Counters of what sendBlock handed over (or dropped with
    // discardBlocks), for the benchmark and the tests.
    std::atomic<uint64_t> blocksSent{0};
    std::atomic<uint64_t> bytesSent{0};
    // Build every block and drop it instead of handing it to a device, and
    // let the card's execution count as done at once: measures building
    // alone. Set only while no job runs.
    bool discardBlocks = false;

    // Whether the open card works in three dimensions (its record's
    // dimensions byte is 3): vector blocks then set VECTOR_HAS_Z.
    bool cardIs3D() const { return card3D; }
    // The first IO error number a device returned during this job (a
    // refused block), 0 for none.
    int jobError() const { return firstError.load(); }

    // The devices; null while closed.
    ExternalIOLib *cardLib;
    void *cardInstance;
    ExternalIOLib *motionLib[2];
    void *motionInstance[2];

    // What the job walk keeps.
    double lastPosition[3]; // mm
    int currentPen; // pen index the next vector block carries
    double estimatedTime; // seconds, with output off
    projectData *project;
    wxWindow *parent; // of the boxes that open shows
    std::atomic<bool> stopRequested;
    int lastPenSent; // -1: none

    dataProcessing(const dataProcessing &) = delete;
    dataProcessing &operator=(const dataProcessing &) = delete;

private:
    friend class deviceJobHold;
    // The hand-over of sendBlock without its stop rule: 0 when the device
    // took the block. Only for what a stop itself needs sent.
    int deliver(int device, const void *block);
    // Takes the device's first queued report: 1 busy, 0 idle, -1 none.
    int takeState(int device);
    void pushState(int device, uint8_t busy);
    ExternalIOLib *libOf(int device) const;
    void *instanceOf(int device) const;
    // The callback's work for one source, under the gate.
    void handleOutputs(int source, uint32_t outputs);
    void passOn(int source, uint32_t output);
    // A device refused a block (IO error number): stop and report.
    void refused(int device, int code);
    // A value did not fit its block: stop and report.
    void invalidData();
    bool openMotionController(int slot, wxProgressDialog *progress);
    // Starts an instance just made: registers the callback, passes the
    // stored block and calls tova_init (its result in *initResult), each
    // within the bound; pulses the progress before the init.
    enum class startStep { started, noAnswer, noCallback, initFailed };
    startStep startInstance(ExternalIOLib *library, void *instance, uint32_t callbackId, const storedConfigBlock &block,
                            wxProgressDialog *progress, int *initResult);
    // Ends and deletes an instance (tova_exit, tova_delete_instance) within
    // the bound of the plug-in's calls.
    void endInstance(ExternalIOLib *library, void *instance);
    // The walk's parts (jobWalk.cpp).
    int walk(entityBase *element, wxProgressDialog *progress, bool output, int penIndex, double dx, double dy,
             double dz);
    // A primary or additional-geometry element: its device data, then its
    // vectors; WALK_SKIP_ATTACHMENTS for one without geometry of its own.
    int walkElement(entityBase *element, wxProgressDialog *progress, bool output, int penIndex, double dx, double dy,
                    double dz);
    int deviceData(entityBase *element, bool output, bool exchange);
    int sendBitmapElement(entityBase *element, bool output, double dx, double dy);
    int sendMarkRuns(entityBase *element, const geometryPoint *p, uint32_t n, double dx, double dy, double dz);
    int sendPilotRuns(entityBase *element, const geometryPoint *p, uint32_t n, int penIndex);
    int switchPilot(bool on);
    int sendExecuteOnly();
    void addElementTime(const geometryPoint *p, uint32_t n, const penData *pen, double dx, double dy, double dz);
    void pulseProgress(wxProgressDialog *progress, const wxString &name);
    const penData *penAt(int index) const;
    void setSlot(int device, ExternalIOLib *library, void *instance);

    // One announcement of a device at a time: fetching, passing on and
    // releasing its block never interleave with another callback of the
    // same device (recursive: a plug-in may announce from inside the
    // entry point the driver is calling).
    std::recursive_mutex announceMutex[DEVICE_COUNT];
    tova_mutex queueMutex;
    // The reported states (1 busy, 0 idle) in the order they came, one
    // queue per reporting device, so a wait takes only its own device's.
    std::deque<uint8_t> stateQueue[DEVICE_COUNT];
    uint32_t forwardFlags[2]; // of motion controllers 1 and 2, taken when opened
    bool card3D;
    std::atomic<int> firstError;
    std::atomic<bool> errorReported;
    // Block calls of the job's thread under way.
    std::atomic<int> callsInDevice{0};
    // A pilot-on block went out in this pass (the card may have stopped
    // anywhere in the round it ran), and which output it switched.
    bool pilotSwitchedOn = false;
    struct {
        uint32_t port;
        int32_t bit;
        uint32_t invert;
    } litOutput{0, -1, 0};
};

// What the walk needs of a scanner bitmap: its display image (RGB bytes,
// rows from the top without gaps) and its mode-and-flags word. The scanner
// bitmap element installs the reader; until one is installed a scanner
// bitmap in a job fails the job (RESULT_INVALID_DATA) instead of being
// left out.
struct scannerBitmapImage {
    const uint8_t *rgb = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t modeFlags = 0;
};
using scannerBitmapReader = bool (*)(entityBase *element, scannerBitmapImage *image);
void setScannerBitmapReader(scannerBitmapReader reader);

// Calls of the GUI thread into a device's plug-in, each within the bound of
// deviceCalls.h, keyed by the library; a device that does not answer is
// told about once by its name (the plug-in's, else its path).
wxString deviceNameOf(ExternalIOLib *library);
// True when answered; otherwise tells the user and returns false.
bool askedInTime(ExternalIOLib *library, deviceAnswer answer, wxWindow *parent);
// tova_create_instance2(flags), bounded; null when none was made in time.
void *createDeviceInstance(ExternalIOLib *library, uint32_t flags, wxWindow *parent);
// Passes a stored configuration block (a copy of it) with
// tova_set_loaded_data, bounded; true when there was none or it answered.
bool passStoredBlock(ExternalIOLib *library, void *instance, const storedConfigBlock &block, wxWindow *parent);

// The shared, opened driver; null while none exists.
extern dataProcessing *deviceDriver;
// Closes and deletes the shared driver, leaving null (New project, device
// setup, the main window's destructor). A driver that a stop or a kept mark
// session still uses is kept until they have ended, then deleted.
void closeDeviceDriver();
