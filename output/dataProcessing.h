#pragma once

// The device driver of the laser edition: opens the scanner card and up to
// two motion controllers through their IO plug-ins, keeps them open between
// jobs, receives their reports through the IO callback, sends device blocks
// and waits until a device has started and finished its work.
//
// One opened object is the shared driver, `deviceDriver`; Simulate and the
// data-input commands use local objects that open nothing.
//
// Threads: open and close run on the GUI thread, never while a job runs.
// Sending, the waits and stop may run on a job thread (stop also on the GUI
// thread). The plug-ins call ioCallback on threads of their own: the
// callback reaches only the driver that is open at that moment, under a
// gate that close takes before it ends the devices, so a callback never
// touches a closed or deleted driver. The state queue is guarded by the
// driver's mutex, which is never held while a plug-in is called or while
// waiting.

#include "output/deviceBlocks.h"
#include "plugins/ioPluginInterface.h"
#include "tova.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

class ExternalIOLib;
class projectData;
class wxProgressDialog;
class wxWindow;
struct penData;

// The three devices, also the index of their slots.
enum deviceSlot : int {
    DEVICE_CARD = 0,
    DEVICE_MOTION1 = 1,
    DEVICE_MOTION2 = 2,
    DEVICE_COUNT = 3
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

    // The start of a job: no pen sent yet, no stop, an empty state queue.
    void beginJob();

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

    // Hands one block to a device's binary input 7. 0 when it took it.
    // A device that refuses it stops the job: the box with the plug-in's
    // error is posted to the GUI thread (once per job) and the result is
    // JOB_STOPPED. JOB_STOPPED also for a device that is not open.
    int sendBlock(int device, const void *block);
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
    // when it was not sent (no such output, no memory, refused).
    bool sendOutputState(bool on);
    // The bitmap-parameter block and then the 8-bit image block.
    int sendBitmap(double left, double top, const penData *pen, uint32_t modeFlags, const uint8_t *rgb,
                   uint32_t width, uint32_t height);
    // fillPenFields of deviceBlocks.h, under the driver's name.
    static void fillPenFields(void *vectorBlock, const penData *pen);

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
    double lastPosition[3];  // mm
    int currentPen;          // pen index the next vector block carries
    double estimatedTime;    // seconds, with output off
    projectData *project;
    wxWindow *parent;        // of the boxes that open shows
    std::atomic<bool> stopRequested;
    int lastPenSent;         // -1: none

    dataProcessing(const dataProcessing &) = delete;
    dataProcessing &operator=(const dataProcessing &) = delete;

private:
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
    uint32_t forwardFlags[2];  // of motion controllers 1 and 2, taken when opened
    bool card3D;
    std::atomic<int> firstError;
    std::atomic<bool> errorReported;
};

// The shared, opened driver; null while none exists.
extern dataProcessing *deviceDriver;
// Closes and deletes the shared driver, leaving null (New project, device
// setup, the main window's destructor).
void closeDeviceDriver();
