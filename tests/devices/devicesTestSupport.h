#pragma once

// Shared by the device tests: a message sink and host that record what the
// user would have been shown, the IO plug-in collections loaded from a test
// folder, the transcripts of our simulated devices, stored configuration
// blocks made through a plug-in's own entry points, and bounded waiting.

#include <gtest/gtest.h>

#include "model/hostServices.h"
#include "model/penData.h"
#include "model/pluginServices.h"
#include "model/programFolder.h"
#include "model/projectData.h"
#include "model/textFields.h"
#include "output/ExternalIOLib.h"
#include "output/dataProcessing.h"
#include "support/headlessHost.h"
#include "support/heldCallsJudge.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The folder of the test-only plug-in variants, relative to the run folder
// the tests start in (short enough for the project's 74-character path
// fields).
#define DEVICES_FOLDER "../tests/ioplugins/devices"
#define BROKEN_FOLDER "../tests/ioplugins/broken"
// A run folder like the staged one whose "flowplugins" hold test builds of
// the two simulated devices, with their controls (the staged plug-ins have
// none); its plug-in folder relative to the run folder.
#define TEST_RUN_FOLDER QV_RUN_DIR "/../tests/ioplugins/run"
#define TEST_FLOW_FOLDER "../tests/ioplugins/run/flowplugins"

// Records the device records handed on to the element plug-ins.
class recordingPluginServices : public pluginServices {
public:
    struct notice {
        deviceConfigInfo record;
        int callbackId;
    };
    std::vector<notice> notices;
    void notifyDeviceConfig(projectData *, const deviceConfigInfo &record, int callbackId) override
    {
        notices.push_back({record, callbackId});
    }
};

// Installs the recorders for one test and removes them after it.
class deviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setHostServices(&hostRecorder);
        runPendingGuiCalls();
    }
    void TearDown() override
    {
        setDeviceAnswerBound(DEVICE_ANSWER_MS);
        closeDeviceDriver();
        runPendingGuiCalls();
        setHostServices(nullptr);
        setPluginServices(nullptr);
    }
    headlessHost hostRecorder;
    deviceMessageLog &messages = hostRecorder.deviceMessages;
    // Every wait for a device is decided by what the test holds, never by
    // the machine's speed; a test watches the plug-ins it holds calls in.
    heldCallsJudge judge;
};

// cardLibs and motionLibs loaded from a folder for the life of the object.
struct collectionsFrom {
    explicit collectionsFrom(const char *folder)
    {
        cardLibs = new ExternalIOLibs(folder, DEVICE_KIND_SCANNER_CARD);
        motionLibs = new ExternalIOLibs(folder, DEVICE_KIND_MOTION_CONTROLLER);
    }
    ~collectionsFrom()
    {
        delete cardLibs;
        delete motionLibs;
        cardLibs = nullptr;
        motionLibs = nullptr;
    }
    collectionsFrom(const collectionsFrom &) = delete;
    collectionsFrom &operator=(const collectionsFrom &) = delete;
};

inline ExternalIOLib *libraryIn(ExternalIOLibs *collection, const std::string &path)
{
    if (collection)
        for (ExternalIOLib *library : collection->libs)
            if (library->libraryPath == wxString(path))
                return library;
    return nullptr;
}

template <typename T> T simSymbol(ExternalIOLib *library, const char *name)
{
    return library ? reinterpret_cast<T>(tova_dlib_get_symbol(library->handle, name)) : nullptr;
}

// A fixture plug-in for the judge to watch.
inline heldCallsJudge::watched heldCallsOf(ExternalIOLib *library)
{
    return heldCallsOfFile(library->libraryPath);
}

// The simulated device's transcript, one event per entry.
inline std::vector<std::string> transcriptOf(ExternalIOLib *library)
{
    std::vector<std::string> lines;
    auto get = simSymbol<size_t (*)(char *, size_t)>(library, "qv_simdev_transcript");
    if (!get)
        return lines;
    std::string text(get(nullptr, 0) + 1, '\0');
    get(&text[0], text.size());
    text.resize(std::strlen(text.c_str()));
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

inline void clearTranscript(ExternalIOLib *library)
{
    if (auto clear = simSymbol<void (*)()>(library, "qv_simdev_clear_transcript"))
        clear();
}

// Lines of the transcript that contain the text.
inline std::vector<std::string> linesWith(ExternalIOLib *library, const std::string &part)
{
    std::vector<std::string> out;
    for (const std::string &line : transcriptOf(library))
        if (line.find(part) != std::string::npos)
            out.push_back(line);
    return out;
}

inline int liveInstances(ExternalIOLib *library)
{
    auto live = simSymbol<int (*)()>(library, "qv_simdev_live_instances");
    return live ? live() : -1;
}

// Polls until the condition holds or the time is up; the condition's last
// answer.
inline bool eventually(const std::function<bool()> &condition, double seconds = 60.0)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Stops the driver when a test's wait takes longer than it may, so that no
// test hangs; `fired` tells the test that it had to.
class watchdog {
public:
    watchdog(dataProcessing *driver, double seconds)
        : thread([this, driver, seconds] {
              const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
              while (!done.load()) {
                  if (std::chrono::steady_clock::now() > until) {
                      fired.store(true);
                      driver->stop();
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          })
    {}
    ~watchdog()
    {
        done.store(true);
        thread.join();
    }
    std::atomic<bool> fired{false};

private:
    std::atomic<bool> done{false};
    std::thread thread;
};

// A stored configuration block made by the plug-in itself from key/value
// pairs, as its configuration dialog would.
inline void storeConfig(ExternalIOLib *library, storedConfigBlock &block,
                        std::initializer_list<std::pair<const char *, const char *>> values)
{
    ASSERT_NE(library, nullptr);
    void *instance = library->tova_create_instance2(IO_INSTANCE_CONFIG);
    ASSERT_NE(instance, nullptr);
    for (const auto &value : values)
        EXPECT_EQ(library->tova_set_config_data(instance, value.first, value.second), IO_OK) << value.first;
    uint32_t size = 0;
    const void *data = library->tova_get_save_data(instance, &size);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(block.assign(data, size));
    library->tova_delete_instance(instance);
}

inline void setPath(uint8_t *field, const std::string &path)
{
    std::memset(field, 0, DEVICE_PATH_FIELD_SIZE);
    ASSERT_TRUE(stringToUtf16be(wxString(path), field, DEVICE_PATH_FIELD_SIZE)) << path;
}

// A pen with distinct values in every field the blocks carry.
inline penData testPen()
{
    penData pen;
    std::memset(&pen, 0, sizeof pen);
    pen.power = 50000;
    pen.frequency = 20000;
    pen.jumpSpeed = 2000000;
    pen.markSpeed = 500000;
    pen.laserOffDelay = 110;
    pen.laserOnDelay = 120;
    pen.inPolygonDelay = 130;
    pen.spotSize = 250;
    pen.jumpDelay = 140;
    pen.markDelay = 150;
    pen.laserExtra1 = -1;
    pen.laserExtra2 = 0x01020304;
    pen.laserExtra3 = 77;
    pen.wobbleAmplitude = 300;
    pen.wobbleFrequency = 400;
    pen.pulseLength = 5;
    pen.firstPulse = 6;
    pen.halfPeriod = 7;
    pen.standbyPulseWidth = 8;
    pen.standbyFrequency = 9;
    pen.waveform = 3;
    return pen;
}
