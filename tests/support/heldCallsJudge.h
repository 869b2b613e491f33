#pragma once

// The tests' judge of device waits: the code under test gives up on a
// plug-in call exactly when the test holds it, never because the machine
// is slow. A wait for a call gives up when one of the watched fixture
// plug-ins has held a call since the wait began (the call waited for is
// the one held) or when the call queues behind one already given up on; a
// wait for a job's threads gives up when a watched plug-in holds a call
// now (the threads are held in it). Every other wait lasts as long as the
// call takes, up to the guard, which only keeps a broken test from hanging.

#include "model/programFolder.h"
#include "output/deviceCalls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class heldCallsJudge : public deviceWaitJudge {
public:
    // A watched plug-in: how many calls it has held so far
    // (qv_simdev_held_ever) and how many it holds now (qv_simdev_held_calls).
    struct watched {
        std::function<int()> heldEver;
        std::function<int()> heldNow;
    };

    explicit heldCallsJudge(std::vector<watched> plugins = {}, double guardSeconds = 120)
        : plugins(std::move(plugins)), guard(guardSeconds)
    {
        setDeviceWaitJudge(this);
    }
    ~heldCallsJudge() override { setDeviceWaitJudge(nullptr); }
    heldCallsJudge(const heldCallsJudge &) = delete;
    heldCallsJudge &operator=(const heldCallsJudge &) = delete;

    void watch(watched plugin) { plugins.push_back(std::move(plugin)); }

    std::function<bool(bool)> beginCall() override
    {
        const int before = heldSoFar();
        const auto until = deadline();
        return [this, before, until](bool behindGivenUp) {
            return behindGivenUp || heldSoFar() > before || timedOut(until);
        };
    }
    std::function<bool()> beginThreadsEnd() override
    {
        const auto until = deadline();
        return [this, until] { return heldNowTotal() > 0 || timedOut(until); };
    }

    // Waits the guard ended: each one is a test that would have hung.
    int guardsRunOut() const { return runOut.load(); }

private:
    using clock = std::chrono::steady_clock;
    clock::time_point deadline() const
    {
        return clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(guard));
    }
    bool timedOut(clock::time_point until)
    {
        if (clock::now() < until)
            return false;
        ++runOut;
        return true;
    }
    int heldSoFar() const
    {
        int sum = 0;
        for (const watched &p : plugins)
            sum += p.heldEver();
        return sum;
    }
    int heldNowTotal() const
    {
        int sum = 0;
        for (const watched &p : plugins)
            sum += p.heldNow();
        return sum;
    }

    std::vector<watched> plugins;
    double guard;
    std::atomic<int> runOut{0};
};

// A fixture plug-in (one of our simulated devices) for the judge to watch,
// named as the program names it; kept loaded while it is watched (the
// collection that loaded it may go first).
inline heldCallsJudge::watched heldCallsOfFile(const wxString &path)
{
    auto loaded = std::shared_ptr<tova_dlib_s>(loadProgramLibrary(path), [](tova_dlib handle) {
        if (handle)
            tova_dlib_release(handle);
    });
    auto ever = reinterpret_cast<int (*)()>(tova_dlib_get_symbol(loaded.get(), "qv_simdev_held_ever"));
    auto now = reinterpret_cast<int (*)()>(tova_dlib_get_symbol(loaded.get(), "qv_simdev_held_calls"));
    EXPECT_TRUE(ever && now) << path;
    return {[loaded, ever] { return ever ? ever() : 0; }, [loaded, now] { return now ? now() : 0; }};
}
