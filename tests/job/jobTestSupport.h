#pragma once

// Shared by the job tests: small projects built by hand, the simulated
// card and motion controller opened through the device driver, the card's
// transcript reduced to one short line per block, a scripted stand-in for
// element plug-ins that deliver device data or take data-input steps, and
// a GUI-call queue the tests serve themselves.

#include "devices/devicesTestSupport.h"
#include "model/scriptedPlugins.h"

#include "model/entityAdditional.h"
#include "model/entityGroup.h"
#include "model/entityInput.h"
#include "model/entityPrimary.h"
#include "model/resultCodes.h"
#include "output/dataProcessing.h"
#include "output/deviceBlocks.h"
#include "output/deviceSetup.h"
#include "output/jobCommands.h"

#include <cinttypes>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <set>

// Test builds of the staged simulated devices, with their controls.
#define FLOW_FOLDER TEST_FLOW_FOLDER

inline geometryPoint pt(double x, double y, bool jump = false, double z = 0)
{
    geometryPoint p;
    std::memset(&p, 0, sizeof p);
    p.x = x;
    p.y = y;
    p.z = z;
    p.flags = jump ? VADO_PT_JUMP : 0;
    return p;
}

// Gives an element its points (identity matrix) and its transformed
// geometry, as the model's geometry update leaves them.
inline void setPoints(entityBase *element, const std::vector<geometryPoint> &points)
{
    if (element->points)
        vado_geom_release(element->points);
    element->points = vado_geom_realloc(nullptr, static_cast<int>(points.size()));
    ASSERT_TRUE(element->points || points.empty());
    for (size_t i = 0; i < points.size(); ++i)
        element->points[i] = points[i];
    element->pointCount = static_cast<uint32_t>(points.size());
    element->updateGeometry(true);
}

// A primary element with the points, appended to the group.
inline entityPrimary *addElement(entityGroup *parent, projectData &project, const std::vector<geometryPoint> &points,
                                 penData *pen = nullptr)
{
    auto *element = new entityPrimary(&project, parent);
    setPoints(element, points);
    if (pen)
        element->pen = pen;
    parent->addChild(element, nullptr, false, false);
    return element;
}

inline entityGroup *addGroup(entityGroup *parent, projectData &project)
{
    auto *group = new entityGroup(&project, parent);
    parent->addChild(group, nullptr, false, false);
    return group;
}

// Additional geometry attached to a primary element or a group.
inline entityAdditional *addAttachment(entityBase *owner, projectData &project,
                                       const std::vector<geometryPoint> &points)
{
    auto *primary = static_cast<entityPrimary *>(owner);
    if (!primary->attachments)
        primary->attachments = new entityGroup(&project, nullptr);
    auto *attachment = new entityAdditional(&project, owner);
    setPoints(attachment, points);
    primary->attachments->addChild(attachment, nullptr, false, false);
    attachment->parent = owner;
    return attachment;
}

// One card block per entry, short: "mark s1 pen50000 0,0 1000,0" (laser on,
// start byte, the pen's power when pen values go along, points in um),
// "move s0 pace500000 ..." (laser off; the pilot road's jump pace),
// "extras", "exec", "pilot on", "pilot off", "motion", "bitmap x,y",
// "image WxH", "other t/s".
inline std::string summarize(const std::string &block)
{
    char out[512];
    unsigned length = 0, valid = 0, start = 0, count = 0;
    if (std::sscanf(block.c_str(), "vector len=%u valid=0x%x start=%u n=%u", &length, &valid, &start, &count) == 4) {
        std::string text = (valid & VECTOR_LASER_ON) ? "mark" : "move";
        if (valid & VECTOR_HAS_Z)
            text += "3d";
        text += " s" + std::to_string(start);
        const size_t power = block.find("power=");
        const size_t pace = block.find("jumpSpeed=");
        if (power != std::string::npos)
            text += " pen" + std::to_string(std::atoi(block.c_str() + power + 6));
        else if (pace != std::string::npos)
            text += " pace" + std::to_string(std::atoi(block.c_str() + pace + 10));
        size_t at = 0;
        while ((at = block.find('(', at)) != std::string::npos) {
            int x, y, z;
            if (std::sscanf(block.c_str() + at, "(%d,%d,%d)", &x, &y, &z) == 3) {
                std::snprintf(out, sizeof out, z ? " %d,%d,%d" : " %d,%d", x, y, z);
                text += out;
            }
            ++at;
        }
        return text;
    }
    if (block.rfind("extras", 0) == 0)
        return "extras";
    if (block.rfind("execute", 0) == 0)
        return "exec";
    if (block.rfind("port", 0) == 0) {
        const size_t value = block.find("value=0x");
        return value != std::string::npos && std::strtoul(block.c_str() + value + 8, nullptr, 16) != 0 ? "pilot on"
                                                                                                       : "pilot off";
    }
    if (block.rfind("motion", 0) == 0)
        return "motion";
    int x, y;
    if (std::sscanf(block.c_str(), "bitmap len=%u x=%d y=%d", &length, &x, &y) == 3)
        return "bitmap " + std::to_string(x) + "," + std::to_string(y);
    unsigned width, height;
    if (std::sscanf(block.c_str(), "image len=%u %ux%u", &length, &width, &height) == 3)
        return "image " + std::to_string(width) + "x" + std::to_string(height);
    unsigned type, subtype;
    if (std::sscanf(block.c_str(), "block %u/%u", &type, &subtype) == 2)
        return "other " + std::to_string(type) + "/" + std::to_string(subtype);
    return block;
}

inline long countOf(const std::vector<std::string> &lines, const std::string &line)
{
    return std::count(lines.begin(), lines.end(), line);
}

// The blocks a simulated device received, summarized, in order.
inline std::vector<std::string> blocksOf(ExternalIOLib *library)
{
    std::vector<std::string> out;
    for (const std::string &line : transcriptOf(library)) {
        const size_t at = line.find(" block ");
        if (at != std::string::npos)
            out.push_back(summarize(line.substr(at + 7)));
    }
    return out;
}

// ---- scripted element plug-ins ---------------------------------------------------------------

// A device block of type/subtype with a payload of the given length.
inline std::vector<uint8_t> deviceBlock(uint8_t type, uint8_t subtype, size_t payload)
{
    void *block = tova_util_alloc_bin_data(type, subtype, 0, payload);
    std::vector<uint8_t> out(static_cast<uint8_t *>(block), static_cast<uint8_t *>(block) + 32 + payload);
    tova_util_release_bin_data(block);
    return out;
}

// A motion block that counts in the estimate: axis 0 at position / speed.
inline std::vector<uint8_t> motionBlockOf(int32_t position, int32_t speed, int32_t position2 = 0, int32_t speed2 = 0)
{
    std::vector<uint8_t> block = deviceBlock(BLOCK_TYPE_DEVICE, BLOCK_MOTION, MOTION_BLOCK_SIZE - 32);
    block[32] = 1;
    block[MOTION_OFFSET_FLAGS] = 1;
    block[34] = 1;
    storeU32(&block[MOTION_OFFSET_POSITIONS], static_cast<uint32_t>(position));
    storeU32(&block[MOTION_OFFSET_SPEEDS], static_cast<uint32_t>(speed));
    storeU32(&block[MOTION_OFFSET_POSITIONS + 4], static_cast<uint32_t>(position2));
    storeU32(&block[MOTION_OFFSET_SPEEDS + 4], static_cast<uint32_t>(speed2));
    return block;
}

// An element description with interface bits and flags, not owned.
inline entityDescriptor *descriptorWith(uint32_t flags, uint32_t interfaceBits)
{
    static std::deque<entityDescriptor> kept;
    kept.emplace_back();
    entityDescriptor &d = kept.back();
    d.flags = flags;
    d.interfaceBits = interfaceBits;
    return &d;
}

// ---- the GUI-call queue ----------------------------------------------------------------------

// A host whose calls for the GUI thread wait in a queue that the test
// serves (serve, serveUntil), so a test decides when the pass preparation
// and the state notices run. Errors shown are recorded.
class queueingHost : public headlessHost {
public:
    void callOnGuiThread(std::function<void()> call) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(std::move(call));
    }
    size_t pending()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls.size();
    }
    // Runs the queued calls (those queued meanwhile too); how many ran.
    size_t serve()
    {
        size_t ran = 0;
        for (;;) {
            std::function<void()> call;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (calls.empty())
                    return ran;
                call = std::move(calls.front());
                calls.pop_front();
            }
            call();
            ++ran;
        }
    }
    // Serves the queue one call at a time until the condition holds; false
    // when the time ran out. The condition is checked under the queue's
    // lock right before each call is taken, so a call queued after the
    // condition came true is never served: a test can hold a mark thread
    // between two passes.
    bool serveUntil(const std::function<bool()> &condition, double seconds = 60.0)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            std::function<void()> call;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (condition())
                    return true;
                if (!calls.empty()) {
                    call = std::move(calls.front());
                    calls.pop_front();
                }
            }
            if (call) {
                call();
                continue;
            }
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

private:
    std::mutex mutex;
    std::deque<std::function<void()>> calls;
};

// ---- the fixture -------------------------------------------------------------------------------

// A project with two pens and the staged simulated card (and motion
// controller, when asked) opened through a driver. Jobs run under a
// watchdog, so none can hang.
class jobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setHostServices(&hostQueue);
        loaded = std::make_unique<collectionsFrom>(FLOW_FOLDER);
        card = libraryIn(cardLibs, FLOW_FOLDER "/libsimcard.so");
        motion = libraryIn(motionLibs, FLOW_FOLDER "/libsimmotion.so");
        ASSERT_TRUE(card && motion);
        judge.watch(heldCallsOf(card));
        judge.watch(heldCallsOf(motion));
        setPath(project.scannerCardPath, FLOW_FOLDER "/libsimcard.so");
        penA = new penData(testPen());
        penA->penFlags = PEN_FLAG_DEFAULT;
        penB = new penData(testPen());
        penB->power = 70000;
        penB->markSpeed = 250000;
        project.pens = {penA, penB};
        root = project.rootGroup;
    }
    void TearDown() override
    {
        driver.reset();
        hostQueue.serve();
        loaded.reset();
        setHostServices(nullptr);
        setPluginServices(nullptr);
    }
    // Card configuration values and an optional motion controller 1.
    bool openDevices(std::initializer_list<std::pair<const char *, const char *>> cardValues = {},
                     bool withMotion = false)
    {
        std::vector<std::pair<const char *, const char *>> values = {{"executionTime", "0.2"}};
        values.insert(values.end(), cardValues.begin(), cardValues.end());
        storeConfigList(card, project.cardBlock, values);
        if (withMotion) {
            setPath(project.motionController1Path, FLOW_FOLDER "/libsimmotion.so");
            storeConfigList(motion, project.motion1Block, {{"moveTime", "3"}});
        }
        setupDevices(&project);
        clearTranscript(card);
        clearTranscript(motion);
        driver = std::make_unique<dataProcessing>(&project, nullptr);
        return driver->open(nullptr);
    }
    static void storeConfigList(ExternalIOLib *library, storedConfigBlock &block,
                                const std::vector<std::pair<const char *, const char *>> &values)
    {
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
    // One job the user started, on the element (or the root group), with
    // each element's own pen or a pilot pen.
    int runJob(entityBase *element = nullptr, int penIndex = -1, double seconds = 60.0)
    {
        watchdog guard(driver.get(), seconds);
        driver->beginJob();
        const int result = driver->process(element ? element : root, &project, nullptr, true, penIndex);
        EXPECT_FALSE(guard.fired.load()) << "the job did not end by itself";
        return result;
    }
    std::vector<std::string> cardBlocks() { return blocksOf(card); }

    queueingHost hostQueue;
    deviceMessageLog &messages = hostQueue.deviceMessages;
    std::unique_ptr<collectionsFrom> loaded;
    ExternalIOLib *card = nullptr;
    ExternalIOLib *motion = nullptr;
    // Waits for the devices end when they answer or when the test holds
    // one of their calls, never because the machine is slow.
    heldCallsJudge judge;
    projectData project;
    penData *penA = nullptr;
    penData *penB = nullptr;
    entityGroup *root = nullptr;
    std::unique_ptr<dataProcessing> driver;
};

// The motion plug-in as split and move groups see it: binding succeeds, and the
// last block pushed becomes the element's device data.
class motionStandIn : public scriptedPlugins {
public:
    bool available = true;
    int bindPlugin(entityBase *element, const wxString &) override
    {
        if (!available)
            return RESULT_NOT_FOUND;
        element->plugin = reinterpret_cast<vadoExternalIOLib *>(uintptr_t(0x5000));
        element->pluginInstanceCreated = 1;
        element->descriptor = descriptorWith(DESCRIPTOR_FLAG_NO_GEOMETRY, DESCRIPTOR_IF_DEVICE_DATA);
        return 0;
    }
    int setMotionParameters(entityBase *element, const motionParams &params) override
    {
        pushed[element] = params;
        data[element] = {0, params.output == 1 ? uint32_t(BIN_OUTPUT_MOTION1) : uint32_t(BIN_OUTPUT_MOTION2),
                         motionBlockOf(params.position[0], params.speed[0], params.position[1], params.speed[1])};
        return 0;
    }
    std::map<const entityBase *, motionParams> pushed;
};
