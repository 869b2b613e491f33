#pragma once

// Calls into IO plug-ins that the GUI thread makes, each within a bound.
//
// The GUI thread never waits on a plug-in without a bound: a call is run on
// a helper thread and waited for at most the bound. When it does not come
// back in time the caller goes on (and tells the user that the device does
// not answer); the helper finishes the call whenever the plug-in returns.
// So a call must own, by value or shared, everything it touches: never a
// local of the caller, never an object the caller may delete.
//
// Calls made with the same key (an IO plug-in library, a device driver) run
// one after another: a call waits on its helper until the earlier ones of
// its key have returned. Ending or deleting an instance behind a call that
// hangs therefore happens only after that call came back, never under it.
//
// What must outlive a call that did not come back (a mark session whose
// threads still run, a driver they use) is kept until it has ended
// (keepUntilEnded) and released then, when unansweredDeviceCalls looks
// (the mark dialog and closeDeviceDriver look first).

#include <wx/string.h>

#include <functional>
#include <memory>

class wxWindow;

// How long the GUI thread waits for a plug-in by default, in ms.
constexpr unsigned DEVICE_ANSWER_MS = 3000;
// How long it waits for the calls that load a plug-in at start-up (its
// capabilities, its name, the description of its device), in ms. Longer
// than the bound of the calls the user makes: a plug-in left out at
// start-up stays out until the program starts again, while a click that
// went unanswered can be made again; and the start-up runs while the
// machine is busiest (the program itself, the desktop starting it). A
// plug-in that truly hangs holds the start-up this long once, then it is
// left out.
constexpr unsigned DEVICE_LOAD_ANSWER_MS = 10000;
// The bound in force (tests make it small); GUI thread.
unsigned deviceAnswerBound();
void setDeviceAnswerBound(unsigned milliseconds);

// How a wait decides that a device does not answer. The program's judge is
// the clock: the bound has passed. A test installs its own, so that no
// verdict depends on the machine's speed: it gives up on exactly the
// calls it holds in its fixture plug-ins and waits for every other one as
// long as it takes (up to a generous guard against a hang of the test).
class deviceWaitJudge {
public:
    virtual ~deviceWaitJudge() = default;
    // A wait for a plug-in call begins, before the call is started. The
    // check returned is asked between the wait's steps whether to give up;
    // behindGivenUp: the call has not started because an earlier call of
    // its key was given up on and has not returned.
    virtual std::function<bool(bool behindGivenUp)> beginCall() = 0;
    // A wait for the threads of a job to end begins; its check as above.
    virtual std::function<bool()> beginThreadsEnd() = 0;
};
// Installs a judge for every wait (null: the clock again).
void setDeviceWaitJudge(deviceWaitJudge *judge);
deviceWaitJudge *installedDeviceWaitJudge();

enum class deviceAnswer {
    answered, // the call returned within the bound
    noAnswer, // it did not; it goes on on its helper
    stillWaiting // it did not even start: an earlier call of its key hangs
};

// Runs `call` after the earlier calls of `key` (null: none) and waits for it
// at most boundMs. When it did not return in time and `late` is given, the
// helper runs `late` once the call came back after all (to end what the
// call made), instead of the caller using its result.
deviceAnswer callDevice(const void *key, std::function<void()> call, std::function<void()> late = {},
                        unsigned boundMs = deviceAnswerBound());

// callDevice for a call with a result: *result is set only when answered.
template <typename R, typename F>
deviceAnswer askDevice(const void *key, F function, R *result, unsigned boundMs = deviceAnswerBound())
{
    auto out = std::make_shared<R>();
    const deviceAnswer answer = callDevice(
        key, [out, function] { *out = function(); }, {}, boundMs);
    if (answer == deviceAnswer::answered)
        *result = *out;
    return answer;
}

// What the GUI thread does between the steps of a wait for a plug-in
// that has not answered at once: the host's whileWaitingForDevice.
void whileWaitingForDevice();

// Whether calls of the key have not returned or something kept for it
// still runs.
bool deviceCallsPending(const void *key);

// Keeps something until `ended` says so, then calls `release` (from
// unansweredDeviceCalls, GUI thread). `key`: whose plug-in calls it may
// still make (deviceCallsPending counts it), or null.
void keepUntilEnded(const void *key, std::function<bool()> ended, std::function<void()> release);

// Calls that have not returned and kept things still running; releases the
// kept things that have ended meanwhile. GUI thread.
size_t unansweredDeviceCalls();

// Tells the user that the device does not answer ("<device>:\n" first when
// a name is given), once while the key's calls hang (null key: every time).
void tellDeviceDoesNotAnswer(const void *key, const wxString &device, wxWindow *parent);
