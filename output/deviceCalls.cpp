#include "output/deviceCalls.h"

#include "model/hostServices.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

namespace {

std::atomic<unsigned> answerBound{DEVICE_ANSWER_MS};
std::atomic<deviceWaitJudge *> judge{nullptr};
// How long a wait goes between two runs of the hook, in ms: a call that
// answers within this never runs it.
constexpr unsigned WAIT_STEP_MS = 40;

struct pendingCall {
    std::mutex mutex;
    std::condition_variable done;
    bool returned = false;
    bool abandoned = false; // the caller stopped waiting
};

struct kept {
    uint64_t id;
    const void *key;
    std::function<bool()> ended;
    std::function<void()> release;
};

// Guards the chains, the count, the keys already told about and the kept
// things. Allocated once and never freed: helpers may finish after exit
// began.
struct registry {
    std::mutex mutex;
    std::map<const void *, std::shared_ptr<pendingCall>> lastCall; // the newest call of each key
    std::map<const void *, size_t> running; // calls not returned, per key
    size_t inFlight = 0;
    std::set<const void *> told;
    std::vector<kept> keptThings;
    uint64_t nextId = 1;
};

registry &calls()
{
    static auto *r = new registry();
    return *r;
}

void finished(const void *key)
{
    registry &r = calls();
    std::lock_guard<std::mutex> lock(r.mutex);
    --r.inFlight;
    if (!key)
        return;
    if (--r.running[key] == 0) {
        r.running.erase(key);
        r.lastCall.erase(key);
        r.told.erase(key); // it answered again: a new hang is told anew
    }
}

// Whether the call before has been given up on and has not returned.
bool givenUpBefore(const std::shared_ptr<pendingCall> &before)
{
    if (!before)
        return false;
    std::lock_guard<std::mutex> lock(before->mutex);
    return before->abandoned && !before->returned;
}

// Waits (under the call's lock) until the call returned or the bound has
// passed (or the installed judge gives up); the wait hook runs between the
// steps, without the lock.
bool waitForReturn(std::unique_lock<std::mutex> &lock, pendingCall &state, unsigned boundMs,
                   const std::function<bool(bool)> &giveUp, const std::shared_ptr<pendingCall> &before)
{
    using clock = std::chrono::steady_clock;
    const clock::time_point until = clock::now() + std::chrono::milliseconds(boundMs);
    for (;;) {
        const clock::time_point step = giveUp ? clock::now() + std::chrono::milliseconds(WAIT_STEP_MS)
                                              : std::min(until, clock::now() + std::chrono::milliseconds(WAIT_STEP_MS));
        if (state.done.wait_until(lock, step, [&] { return state.returned; }))
            return true;
        if (!giveUp && clock::now() >= until)
            return false;
        lock.unlock();
        whileWaitingForDevice();
        // A judged wait runs the hook at least once, as a timed one does.
        const bool over = giveUp && giveUp(givenUpBefore(before));
        lock.lock();
        if (state.returned)
            return true;
        if (over)
            return false;
    }
}

} // namespace

void whileWaitingForDevice()
{
    host().whileWaitingForDevice();
}

unsigned deviceAnswerBound()
{
    return answerBound.load();
}
void setDeviceAnswerBound(unsigned milliseconds)
{
    answerBound.store(milliseconds);
}

void setDeviceWaitJudge(deviceWaitJudge *installed)
{
    judge.store(installed);
}
deviceWaitJudge *installedDeviceWaitJudge()
{
    return judge.load();
}

deviceAnswer callDevice(const void *key, std::function<void()> call, std::function<void()> late, unsigned boundMs)
{
    auto state = std::make_shared<pendingCall>();
    std::shared_ptr<pendingCall> before;
    registry &r = calls();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        if (key) {
            auto found = r.lastCall.find(key);
            if (found != r.lastCall.end())
                before = found->second;
            r.lastCall[key] = state;
            ++r.running[key];
        }
        ++r.inFlight;
    }
    auto run = [state, before, key, call = std::move(call), late = std::move(late)] {
        if (before) {
            std::unique_lock<std::mutex> lock(before->mutex);
            before->done.wait(lock, [&] { return before->returned; });
        }
        call();
        {
            // Decided under the call's lock: either the caller takes the
            // result, or it has given up and `late` ends what was made.
            std::unique_lock<std::mutex> lock(state->mutex);
            if (!state->abandoned) {
                finished(key);
                state->returned = true;
                lock.unlock();
                state->done.notify_all();
                return;
            }
        }
        if (late)
            late();
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            finished(key);
            state->returned = true;
        }
        state->done.notify_all();
    };
    // Asked before the call starts, so that the judge sees all it does.
    deviceWaitJudge *const deciding = judge.load();
    const std::function<bool(bool)> giveUp = deciding ? deciding->beginCall() : nullptr;
    try {
        std::thread(run).detach();
    } catch (const std::system_error &) {
        // No thread to be had: the call is made right here.
        run();
        return deviceAnswer::answered;
    }
    std::unique_lock<std::mutex> lock(state->mutex);
    if (waitForReturn(lock, *state, boundMs, giveUp, before))
        return deviceAnswer::answered;
    state->abandoned = true;
    if (before) {
        std::lock_guard<std::mutex> beforeLock(before->mutex);
        if (!before->returned)
            return deviceAnswer::stillWaiting;
    }
    return deviceAnswer::noAnswer;
}

bool deviceCallsPending(const void *key)
{
    registry &r = calls();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.running.count(key))
        return true;
    for (const kept &k : r.keptThings)
        if (k.key == key)
            return true;
    return false;
}

void keepUntilEnded(const void *key, std::function<bool()> ended, std::function<void()> release)
{
    registry &r = calls();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.keptThings.push_back({r.nextId++, key, std::move(ended), std::move(release)});
}

size_t unansweredDeviceCalls()
{
    registry &r = calls();
    // Asked and released outside the lock: both may look at the registry
    // or make device calls themselves.
    for (size_t i = 0;;) {
        std::function<bool()> ended;
        uint64_t id;
        {
            std::lock_guard<std::mutex> lock(r.mutex);
            if (i >= r.keptThings.size())
                break;
            ended = r.keptThings[i].ended;
            id = r.keptThings[i].id;
        }
        if (!ended()) {
            ++i;
            continue;
        }
        std::function<void()> release;
        {
            std::lock_guard<std::mutex> lock(r.mutex);
            for (size_t k = 0; k < r.keptThings.size(); ++k)
                if (r.keptThings[k].id == id) {
                    release = std::move(r.keptThings[k].release);
                    r.keptThings.erase(r.keptThings.begin() + static_cast<std::ptrdiff_t>(k));
                    break;
                }
        }
        if (release)
            release();
        i = 0; // what was released may have let another end
    }
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.keptThings.size() + r.inFlight;
}

void tellDeviceDoesNotAnswer(const void *key, const wxString &device, wxWindow *parent)
{
    if (key) {
        registry &r = calls();
        std::lock_guard<std::mutex> lock(r.mutex);
        if (!r.told.insert(key).second)
            return;
    }
    const wxString text = host().translate("The device does not answer!");
    host().showDeviceMessage(deviceMessageKind::error, device.empty() ? text : device + ":\n" + text, parent);
}
