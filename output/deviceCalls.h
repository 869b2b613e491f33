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
// The bound in force (tests make it small); GUI thread.
unsigned deviceAnswerBound();
void setDeviceAnswerBound(unsigned milliseconds);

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
