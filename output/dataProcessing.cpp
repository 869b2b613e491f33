#include "output/dataProcessing.h"

#include "model/hostServices.h"
#include "model/penData.h"
#include "model/projectData.h"
#include "model/resultCodes.h"
#include "model/textFields.h"
#include "output/ExternalIOLib.h"
#include "output/deviceCalls.h"
#include "output/ioPluginErrors.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>

dataProcessing *deviceDriver = nullptr;

namespace {

// The gate between the plug-ins' callbacks and the driver's life: callbacks
// hold it shared while they work on the driver, open and close hold it
// exclusively while they change the device slots. Only the driver that
// was opened last receives callbacks.
std::shared_mutex callbackGate;
dataProcessing *callbackTarget = nullptr;

int deviceForCallbackId(uint32_t id)
{
    switch (id) {
    case IO_CALLBACK_CARD:
        return DEVICE_CARD;
    case IO_CALLBACK_MOTION1:
        return DEVICE_MOTION1;
    case IO_CALLBACK_MOTION2:
        return DEVICE_MOTION2;
    default:
        return -1;
    }
}

void pulse(wxProgressDialog *progress)
{
    if (progress)
        host().pulseProgress(progress, wxString());
}

// Whether a library can take part in a job: it takes blocks and reports
// its busy state through the callback.
bool reportsState(ExternalIOLib *library)
{
    return (library->getCapabilities() & IO_CAP_CALLBACK) && library->tova_set_io_callback &&
           library->tova_get_digi_value;
}

// A stored configuration block as the plug-in's own copy: the call that
// passes it may outlive the project's block.
std::shared_ptr<std::vector<uint8_t>> copyOf(const storedConfigBlock &block)
{
    auto copy = std::make_shared<std::vector<uint8_t>>();
    if (block.length && block.data)
        copy->assign(block.data, block.data + block.length);
    return copy;
}

} // namespace

wxString deviceNameOf(ExternalIOLib *library)
{
    if (!library)
        return wxString();
    return library->displayName.empty() ? library->libraryPath : library->displayName;
}

bool askedInTime(ExternalIOLib *library, deviceAnswer answer, wxWindow *parent)
{
    if (answer == deviceAnswer::answered)
        return true;
    tellDeviceDoesNotAnswer(library, deviceNameOf(library), parent);
    return false;
}

void *createDeviceInstance(ExternalIOLib *library, uint32_t flags, wxWindow *parent)
{
    auto made = std::make_shared<void *>(nullptr);
    const deviceAnswer answer = callDevice(
        library, [library, made, flags] { *made = library->tova_create_instance2(flags); },
        // Made after the caller gave up: ended at once, never used.
        [library, made] {
            if (*made)
                library->tova_delete_instance(*made);
        });
    return askedInTime(library, answer, parent) ? *made : nullptr;
}

bool passStoredBlock(ExternalIOLib *library, void *instance, const storedConfigBlock &block, wxWindow *parent)
{
    if (!block.length || !library->tova_set_loaded_data)
        return true;
    auto copy = copyOf(block);
    return askedInTime(library,
                       callDevice(library,
                                  [library, instance, copy] {
                                      library->tova_set_loaded_data(instance, static_cast<uint32_t>(copy->size()),
                                                                    copy->data());
                                  }),
                       parent);
}

dataProcessing::dataProcessing(projectData *projectRecord, wxWindow *parentWindow)
    : cardLib(nullptr),
      cardInstance(nullptr), motionLib{nullptr, nullptr}, motionInstance{nullptr, nullptr}, lastPosition{0, 0, 0},
      currentPen(projectRecord ? defaultPenIndex(projectRecord) : 0), estimatedTime(0), project(projectRecord),
      parent(parentWindow), stopRequested(false), lastPenSent(-1),
      queueMutex(tova_thread_mutex_create()), forwardFlags{0, 0}, card3D(false), firstError(0), errorReported(false)
{}

dataProcessing::~dataProcessing()
{
    close();
    {
        // A callback may still be on its way out of the gate.
        std::unique_lock<std::shared_mutex> lock(callbackGate);
        if (callbackTarget == this)
            callbackTarget = nullptr;
    }
    tova_thread_mutex_release(queueMutex);
}

ExternalIOLib *dataProcessing::libOf(int device) const
{
    switch (device) {
    case DEVICE_CARD:
        return cardLib;
    case DEVICE_MOTION1:
        return motionLib[0];
    case DEVICE_MOTION2:
        return motionLib[1];
    default:
        return nullptr;
    }
}

void *dataProcessing::instanceOf(int device) const
{
    switch (device) {
    case DEVICE_CARD:
        return cardInstance;
    case DEVICE_MOTION1:
        return motionInstance[0];
    case DEVICE_MOTION2:
        return motionInstance[1];
    default:
        return nullptr;
    }
}

bool dataProcessing::isOpen(int device) const
{
    return libOf(device) && instanceOf(device);
}

void dataProcessing::setSlot(int device, ExternalIOLib *library, void *instance)
{
    std::unique_lock<std::shared_mutex> lock(callbackGate);
    if (device == DEVICE_CARD) {
        cardLib = library;
        cardInstance = instance;
    } else {
        motionLib[device - 1] = library;
        motionInstance[device - 1] = instance;
    }
    if (instance)
        callbackTarget = this;
}

// ---- opening and closing ----------------------------------------------------

bool dataProcessing::open(wxProgressDialog *progress)
{
    close(); // opening again starts from closed devices, never leaks them
    if (!project)
        return false;
    auto error = [this](const char *text) {
        host().showDeviceMessage(deviceMessageKind::error, host().translate(text), parent);
        return false;
    };
    if (project->cardConfig.deviceKind != DEVICE_KIND_SCANNER_CARD)
        return error("No scanner controller card configured, laser marking not possible!");
    ExternalIOLib *library =
        cardLibs ? cardLibs->findConfigured(utf16beToString(project->scannerCardPath, DEVICE_PATH_FIELD_SIZE))
                 : nullptr;
    if (!library)
        return error("Configured scanner controller card could not be found, laser marking not possible!");
    // A card that cannot tell when it is busy would keep every job waiting.
    if (!reportsState(library))
        return error("Scanner controller card does not report its state, laser marking not possible!");
    if (!library->tova_set_bin_value)
        return error("Scanner controller card could not be accessed, laser marking not possible!");
    void *instance = createDeviceInstance(library, IO_INSTANCE_DEVICE, parent);
    if (!instance)
        return deviceCallsPending(library)
                   ? false
                   : error("Scanner controller card could not be accessed, laser marking not possible!");

    forwardFlags[0] = project->motionConfig1.forwardFlags;
    forwardFlags[1] = project->motionConfig2.forwardFlags;
    card3D = project->cardConfig.dimensions == 3;
    setSlot(DEVICE_CARD, library, instance);
    int result = IO_OK;
    switch (startInstance(library, instance, IO_CALLBACK_CARD, project->cardBlock, progress, &result)) {
    case startStep::started:
        break;
    case startStep::noCallback:
        close();
        return error("Scanner controller card does not report its state, laser marking not possible!");
    case startStep::initFailed:
        showPluginError(result, library, instance, parent);
        close();
        return false;
    case startStep::noAnswer:
        close();
        return false;
    }

    for (int slot = 0; slot < 2; ++slot)
        openMotionController(slot, progress);
    return true;
}

bool dataProcessing::openMotionController(int slot, wxProgressDialog *progress)
{
    const deviceConfigInfo &record = slot == 0 ? project->motionConfig1 : project->motionConfig2;
    if (record.deviceKind == DEVICE_KIND_NONE)
        return false;
    pulse(progress);
    const uint8_t *path = slot == 0 ? project->motionController1Path : project->motionController2Path;
    ExternalIOLib *library =
        motionLibs ? motionLibs->findConfigured(utf16beToString(path, DEVICE_PATH_FIELD_SIZE)) : nullptr;
    if (!library)
        return false; // a missing library is passed over without a message
    auto warn = [this](const char *text) {
        host().showDeviceMessage(deviceMessageKind::warning, host().translate(text), parent);
        return false;
    };
    // A controller that cannot report when its move ended would keep the
    // job waiting after every move.
    if (!reportsState(library))
        return warn("Motion controller does not report its state, additional motions not possible!");
    if (!library->tova_set_bin_value)
        return warn("Motion controller could not be accessed, additional motions not possible!");
    void *instance = createDeviceInstance(library, IO_INSTANCE_DEVICE, parent);
    if (!instance)
        return deviceCallsPending(library)
                   ? false
                   : warn("Motion controller could not be accessed, additional motions not possible!");
    const int device = DEVICE_MOTION1 + slot;
    setSlot(device, library, instance);
    // Ended behind whatever call of it may still run.
    auto remove = [&] {
        setSlot(device, nullptr, nullptr);
        endInstance(library, instance);
    };
    int result = IO_OK;
    switch (startInstance(library, instance, slot == 0 ? IO_CALLBACK_MOTION1 : IO_CALLBACK_MOTION2,
                          slot == 0 ? project->motion1Block : project->motion2Block, nullptr, &result)) {
    case startStep::started:
        return true;
    case startStep::noCallback:
        remove();
        return warn("Motion controller does not report its state, additional motions not possible!");
    case startStep::initFailed:
        // Reported, then closed and removed: a controller that failed to
        // start is not used as if it were open.
        showPluginError(result, library, instance, parent);
        remove();
        return false;
    case startStep::noAnswer:
        remove();
        return false;
    }
    return false;
}

dataProcessing::startStep dataProcessing::startInstance(ExternalIOLib *library, void *instance, uint32_t callbackId,
                                                        const storedConfigBlock &block, wxProgressDialog *progress,
                                                        int *initResult)
{
    // Every call bounded: a device that does not answer has been told
    // about, and what a call still running may touch stays alive.
    int registered = IO_ERR_DEVICE;
    if (!askedInTime(library,
                     askDevice(
                         library,
                         [library, instance, callbackId] {
                             return library->tova_set_io_callback(instance, &dataProcessing::ioCallback, callbackId);
                         },
                         &registered),
                     parent))
        return startStep::noAnswer;
    if (registered != IO_OK)
        return startStep::noCallback;
    if (!passStoredBlock(library, instance, block, parent))
        return startStep::noAnswer;
    pulse(progress);
    if (!library->tova_init)
        return startStep::started;
    if (!askedInTime(library,
                     askDevice(
                         library, [library, instance] { return library->tova_init(instance); }, initResult),
                     parent))
        return startStep::noAnswer;
    return *initResult == IO_OK ? startStep::started : startStep::initFailed;
}

void dataProcessing::endInstance(ExternalIOLib *library, void *instance)
{
    // tova_exit and tova_delete_instance on a helper, after every earlier
    // call of the plug-in: a device that does not answer is told about
    // (once) and the window goes on; the instance is ended when it answers.
    const deviceAnswer answer = callDevice(library, [library, instance] {
        if (library->tova_exit)
            library->tova_exit(instance);
        library->tova_delete_instance(instance);
    });
    if (answer == deviceAnswer::noAnswer)
        tellDeviceDoesNotAnswer(library, deviceNameOf(library), parent);
}

void dataProcessing::close()
{
    ExternalIOLib *libraries[DEVICE_COUNT];
    void *instances[DEVICE_COUNT];
    {
        // After this block no callback works on this driver any more; the
        // plug-ins are ended outside the gate, since ending one may wait for
        // its own thread, which may be on its way into the callback.
        std::unique_lock<std::shared_mutex> lock(callbackGate);
        for (int device = 0; device < DEVICE_COUNT; ++device) {
            libraries[device] = libOf(device);
            instances[device] = instanceOf(device);
        }
        cardLib = nullptr;
        cardInstance = nullptr;
        motionLib[0] = motionLib[1] = nullptr;
        motionInstance[0] = motionInstance[1] = nullptr;
        if (callbackTarget == this)
            callbackTarget = nullptr;
    }
    for (int device = 0; device < DEVICE_COUNT; ++device) {
        ExternalIOLib *library = libraries[device];
        if (library && instances[device])
            endInstance(library, instances[device]);
    }
}

void closeDeviceDriver()
{
    if (!deviceDriver)
        return;
    // What ended since the device answered again goes first.
    unansweredDeviceCalls();
    dataProcessing *driver = deviceDriver;
    deviceDriver = nullptr;
    // A stop or a job thread that waits on a plug-in still uses the driver:
    // it is closed and deleted once they have ended, not under them.
    if (deviceCallsPending(driver)) {
        driver->parent = nullptr;
        keepUntilEnded(
            nullptr, [driver] { return !deviceCallsPending(driver); }, [driver] { delete driver; });
        return;
    }
    driver->close();
    delete driver;
}

// ---- the IO callback ------------------------------------------------------------

void dataProcessing::ioCallback(uint32_t outputs, uint32_t callbackId)
{
    const int source = deviceForCallbackId(callbackId);
    if (source < 0)
        return;
    std::shared_lock<std::shared_mutex> lock(callbackGate);
    if (callbackTarget)
        callbackTarget->handleOutputs(source, outputs);
}

void dataProcessing::handleOutputs(int source, uint32_t outputs)
{
    ExternalIOLib *library = libOf(source);
    void *instance = instanceOf(source);
    if (!library || !instance)
        return;
    // Every bit on its own: a word that announces a block and a new busy
    // state at once loses neither.
    for (uint32_t output = 0; output < 8; ++output)
        if (outputs & IO_OUTPUT_BINARY(output))
            passOn(source, output);
    if ((outputs & IO_OUTPUT_DIGITAL(IO_DIGITAL_BUSY)) && library->tova_get_digi_value) {
        uint8_t value = 0;
        if (library->tova_get_digi_value(instance, IO_DIGITAL_BUSY, &value) == IO_OK)
            pushState(source, value != 0 ? 1 : 0);
    }
}

void dataProcessing::passOn(int source, uint32_t output)
{
    ExternalIOLib *library = libOf(source);
    void *instance = instanceOf(source);
    if (!library->tova_get_bin_value || !library->tova_release_bin_data)
        return;
    std::lock_guard<std::recursive_mutex> announcing(announceMutex[source]);
    void *block = nullptr;
    if (library->tova_get_bin_value(instance, output, &block) != IO_OK)
        return;
    if (output == IO_BINARY_BLOCKS && block) {
        int targets[2];
        int count = 0;
        if (source == DEVICE_CARD) {
            for (int slot = 0; slot < 2; ++slot)
                if (forwardFlags[slot] & FORWARD_FROM_CARD)
                    targets[count++] = DEVICE_MOTION1 + slot;
        } else if (forwardFlags[source - 1] & FORWARD_TO_CARD) {
            targets[count++] = DEVICE_CARD;
        }
        for (int i = 0; i < count; ++i) {
            ExternalIOLib *target = libOf(targets[i]);
            void *targetInstance = instanceOf(targets[i]);
            if (!target || !targetInstance || !target->tova_set_bin_value)
                continue;
            const int result = target->tova_set_bin_value(targetInstance, IO_BINARY_BLOCKS, block);
            if (result != IO_OK)
                refused(targets[i], result);
        }
    }
    // Fetched blocks go back to their plug-in, forwarded or not; a block on
    // another output is thereby dropped.
    library->tova_release_bin_data(instance, output);
}

// ---- the state queue and the waits ----------------------------------------------

void dataProcessing::pushState(int device, uint8_t busy)
{
    tova_thread_mutex_lock(queueMutex);
    try {
        stateQueue[device].push_back(busy);
    } catch (const std::bad_alloc &) {
        // A lost report: the waits still end on a stop.
    }
    tova_thread_mutex_unlock(queueMutex);
}

int dataProcessing::takeState(int device)
{
    int state = -1;
    tova_thread_mutex_lock(queueMutex);
    if (!stateQueue[device].empty()) {
        state = stateQueue[device].front();
        stateQueue[device].pop_front();
    }
    tova_thread_mutex_unlock(queueMutex);
    return state;
}

void dataProcessing::clearStates(int device)
{
    tova_thread_mutex_lock(queueMutex);
    stateQueue[device].clear();
    tova_thread_mutex_unlock(queueMutex);
}

int dataProcessing::waitBusy(int device)
{
    for (;;) {
        const int state = takeState(device);
        if (state == 1)
            return WAIT_BUSY;
        if (stopRequested.load())
            return WAIT_STOPPED;
        // Empty, or an idle report dropped: the next look in 10 ms.
        tova_util_sleep(10);
    }
}

int dataProcessing::waitNotBusy(int device)
{
    for (;;) {
        const int state = takeState(device);
        if (state == 0)
            return WAIT_IDLE;
        if (stopRequested.load())
            return WAIT_STOPPED;
        // Empty, or a busy report dropped: the next look in 10 ms.
        tova_util_sleep(10);
    }
}

bool dataProcessing::devicesHoldJob() const
{
    for (int device = 0; device < DEVICE_COUNT; ++device)
        if (ExternalIOLib *library = libOf(device); library && instanceOf(device) && library->jobThreads.load() > 0)
            return true;
    return false;
}

bool dataProcessing::beginJob()
{
    // Clearing the stop while a thread of the job before still runs would
    // wake that job: a device giving back a block call it held since the
    // user stopped the job would find no stop, and the job would mark on
    // (or walk elements the user deleted meanwhile).
    if (devicesHoldJob())
        return false;
    stopRequested.store(false);
    beginPass();
    return true;
}

deviceJobHold::deviceJobHold(const dataProcessing &driver) : held{}
{
    for (int device = 0; device < DEVICE_COUNT; ++device)
        if (ExternalIOLib *library = driver.libOf(device); library && driver.instanceOf(device)) {
            library->jobThreads.fetch_add(1);
            held[device] = library;
        }
}

deviceJobHold::~deviceJobHold()
{
    for (ExternalIOLib *library : held)
        if (library)
            library->jobThreads.fetch_sub(1);
}

std::unique_ptr<deviceJobHold> dataProcessing::holdDevicesForJob() const
{
    return std::make_unique<deviceJobHold>(*this);
}

void dataProcessing::beginPass()
{
    lastPenSent = -1;
    pilotSwitchedOn = false;
    firstError.store(0);
    errorReported.store(false);
    tova_thread_mutex_lock(queueMutex);
    for (std::deque<uint8_t> &queue : stateQueue)
        queue.clear();
    tova_thread_mutex_unlock(queueMutex);
}

void dataProcessing::stop()
{
    stopRequested.store(true);
    if (cardLib && cardInstance && cardLib->tova_set_num_value)
        cardLib->tova_set_num_value(cardInstance, IO_NUMERIC_STOP, 0.0);
}

// ---- sending ------------------------------------------------------------------------

void dataProcessing::refused(int device, int code)
{
    int none = 0;
    firstError.compare_exchange_strong(none, code);
    stop();
    // One box per job: the blocks after the first refusal are not sent, but
    // a forwarded block may be refused on a plug-in thread meanwhile.
    if (!errorReported.exchange(true))
        showPluginErrorLater(code, libOf(device), instanceOf(device));
}

int dataProcessing::failJob(int code)
{
    if (code == RESULT_OK || code == JOB_STOPPED)
        return code;
    stop();
    if (!errorReported.exchange(true))
        host().callOnGuiThread([code] { host().showError(code, wxString()); });
    return code;
}

void dataProcessing::invalidData()
{
    stop();
    if (!errorReported.exchange(true))
        host().callOnGuiThread([] { host().showError(RESULT_INVALID_DATA, wxString()); });
}

int dataProcessing::deliver(int device, const void *block)
{
    if (discardBlocks && block) {
        uint32_t length;
        std::memcpy(&length, static_cast<const uint8_t *>(block) + 4, 4);
        blocksSent.fetch_add(1, std::memory_order_relaxed);
        bytesSent.fetch_add(length, std::memory_order_relaxed);
        return RESULT_OK;
    }
    ExternalIOLib *library = libOf(device);
    void *instance = instanceOf(device);
    if (!library || !instance || !library->tova_set_bin_value || !block)
        return JOB_STOPPED;
    callsInDevice.fetch_add(1);
    const int result = library->tova_set_bin_value(instance, IO_BINARY_BLOCKS, block);
    callsInDevice.fetch_sub(1);
    if (result != IO_OK) {
        refused(device, result);
        return JOB_STOPPED;
    }
    uint32_t length;
    std::memcpy(&length, static_cast<const uint8_t *>(block) + 4, 4);
    blocksSent.fetch_add(1, std::memory_order_relaxed);
    bytesSent.fetch_add(length, std::memory_order_relaxed);
    return RESULT_OK;
}

int dataProcessing::sendBlock(int device, const void *block)
{
    const int result = deliver(device, block);
    // The device may have held the call long after the user stopped the
    // job, closed the dialog and went on to delete, open or rebuild what
    // the job was walking: a job that comes back from a device to a stop
    // ends there, and the walk reads nothing more after a failure.
    if (result == RESULT_OK && stopRequested.load())
        return JOB_STOPPED;
    return result;
}

int dataProcessing::sendToMotionAndWait(int device, const void *block)
{
    if (device != DEVICE_MOTION1 && device != DEVICE_MOTION2)
        return JOB_STOPPED;
    clearStates(device);
    const int result = sendBlock(device, block);
    if (result != RESULT_OK)
        return result;
    // A stopped device reports idle too: the job is done only when no stop
    // came first.
    if (waitBusy(device) != WAIT_BUSY || waitNotBusy(device) != WAIT_IDLE || stopRequested.load())
        return JOB_STOPPED;
    return RESULT_OK;
}

int dataProcessing::executeAndWait()
{
    if (discardBlocks) {
        void *block = buildExecuteBlock();
        if (!block)
            return RESULT_NO_MEMORY;
        sendBlock(DEVICE_CARD, block);
        std::free(block);
        return stopRequested.load() ? JOB_STOPPED : RESULT_OK;
    }
    if (!isOpen(DEVICE_CARD))
        return JOB_STOPPED;
    void *block = buildExecuteBlock();
    if (!block)
        return RESULT_NO_MEMORY;
    // Reports from earlier work of the card (a stream an element plug-in
    // sent, a stopped job) must not end this wait.
    clearStates(DEVICE_CARD);
    const int result = sendBlock(DEVICE_CARD, block);
    std::free(block);
    if (result != RESULT_OK)
        return result;
    if (waitBusy(DEVICE_CARD) != WAIT_BUSY || waitNotBusy(DEVICE_CARD) != WAIT_IDLE || stopRequested.load())
        return JOB_STOPPED;
    return RESULT_OK;
}

int dataProcessing::sendVectorRun(const vectorRun &run)
{
    std::vector<void *> blocks;
    const int built = buildVectorBlocks(run, blocks);
    if (built == RESULT_INVALID_DATA) {
        invalidData();
        return JOB_STOPPED;
    }
    if (built != RESULT_OK)
        return built;
    int result = RESULT_OK;
    for (void *block : blocks) {
        if (result == RESULT_OK && stopRequested.load())
            result = JOB_STOPPED;
        if (result == RESULT_OK)
            result = sendBlock(DEVICE_CARD, block);
        tova_util_release_bin_data(block);
    }
    return result;
}

int dataProcessing::sendLaserExtras(const penData *pen)
{
    if (!pen)
        return RESULT_INVALID_DATA;
    void *block = nullptr;
    const int built = buildLaserExtrasBlock(*pen, &block);
    if (built != RESULT_OK)
        return built;
    const int result = sendBlock(DEVICE_CARD, block);
    tova_util_release_bin_data(block);
    return result;
}

bool dataProcessing::sendOutputState(bool on)
{
    // After a stop the pilot laser may only go off.
    if (on && stopRequested.load())
        return false;
    // The output that was switched on is the one switched off, whatever
    // the project says by now: after a stop the user may have opened
    // another one.
    if (!pilotSwitchedOn) {
        if (!project)
            return false;
        litOutput = {project->pilotPort, project->pilotBit, project->pilotInvert};
    }
    void *block = nullptr;
    if (buildOutputPortBlock(litOutput.port, litOutput.bit, litOutput.invert, on, &block) != RESULT_OK)
        return false;
    // Delivered whatever stop stands: switching off is what a stop needs.
    const int result = deliver(DEVICE_CARD, block);
    tova_util_release_bin_data(block);
    if (result == RESULT_OK && on)
        pilotSwitchedOn = true;
    return result == RESULT_OK;
}

int dataProcessing::sendBitmap(double left, double top, const penData *pen, uint32_t modeFlags, const uint8_t *rgb,
                               uint32_t width, uint32_t height)
{
    if (!pen)
        return RESULT_INVALID_DATA;
    void *params = nullptr;
    int built = buildBitmapParamsBlock(left, top, pen->spotSize, modeFlags, &params);
    if (built == RESULT_OK) {
        void *image = nullptr;
        built = buildImageBlock(rgb, width, height, &image);
        if (built == RESULT_OK) {
            int result = sendBlock(DEVICE_CARD, params);
            if (result == RESULT_OK)
                result = sendBlock(DEVICE_CARD, image);
            tova_util_release_bin_data(params);
            tova_util_release_bin_data(image);
            return result;
        }
        tova_util_release_bin_data(params);
    }
    if (built == RESULT_INVALID_DATA) {
        invalidData();
        return JOB_STOPPED;
    }
    return built;
}

void dataProcessing::fillPenFields(void *vectorBlock, const penData *pen)
{
    if (vectorBlock && pen)
        ::fillPenFields(vectorBlock, *pen);
}
