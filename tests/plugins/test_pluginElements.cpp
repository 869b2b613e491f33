// Elements of the element plug-ins: binding, creation, the calling order,
// the capability word, the refresh callback, motion elements, save data,
// copies, mouse creation and what our plug-ins make of their elements.

#include "pluginTestSupport.h"

#include "model/elementWalk.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/pluginHost.h"
#include "model/pluginServices.h"
#include "model/resultCodes.h"

#include <wx/event.h>

#include <cmath>
#include <cstring>
#include <thread>

namespace {

// Gives each test a new project and a new recording host, while the plug-in libraries stay loaded
// for the whole program. State kept inside a library, such as its transcript or a hook that was
// switched on, therefore outlives a test and has to be cleared here. Tests act through plugins(),
// a library pointer or an element, then compare the transcript, the recorder and projectSaved.
class pluginElements : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadStagedPlugins();
        setHostServices(&recorder);
        // Starting as saved lets a test detect a change by this flag turning false.
        project->projectSaved = true;
        project->projectEmpty = true;
        // Checking the paths before the members are filled stops the test with the name of a
        // missing library. Clearing the transcripts drops calls left by an earlier test.
        for (const char *path : {"priplugins/librectangle.so", "priplugins/libellipse.so", "priplugins/libpolyline.so",
                                 "priplugins/libnumber.so", "priplugins/libaxisdrive.so", "addplugins/libhatch.so",
                                 "postplugins/libpathorder.so", "inputplugins/libserial.so"}) {
            vadoExternalIOLib *library = stagedLibrary(path);
            ASSERT_NE(library, nullptr) << path;
            clearTranscript(library);
        }
        rectangle = stagedLibrary("priplugins/librectangle.so");
        ellipse = stagedLibrary("priplugins/libellipse.so");
        polyline = stagedLibrary("priplugins/libpolyline.so");
        number = stagedLibrary("priplugins/libnumber.so");
        axis = stagedLibrary("priplugins/libaxisdrive.so");
        hatch = stagedLibrary("addplugins/libhatch.so");
        pathOrder = stagedLibrary("postplugins/libpathorder.so");
        serial = stagedLibrary("inputplugins/libserial.so");
    }
    void TearDown() override
    {
        // The project goes first, while the host services are still installed and its elements can
        // still reach their plug-ins. The queued calls are then run so that none is left over for
        // the next test. The hook is switched off last because it lives in the library, not in the
        // fixture.
        project.reset();
        runPendingGuiCalls();
        setHostServices(nullptr);
        pluginHook(rectangle, "qv_plugin_refresh_from_select", 0);
    }

    // A primary element bound to a staged library, owned by the test.
    std::unique_ptr<entityPrimary> bound(const char *path)
    {
        // The element is given the root group but not added to it with addChild, so the returned
        // pointer stays its only owner. A failed bind is recorded without stopping the test, and
        // the element is returned all the same.
        auto element = std::make_unique<entityPrimary>(project.get(), project->rootGroup);
        EXPECT_EQ(element->bindPlugin(path), RESULT_OK) << path;
        return element;
    }

    // Returns a copy of the bytes, so that two states can be compared without depending on how
    // long the plug-in's pointer stays valid. A null pointer gives an empty vector.
    std::vector<uint8_t> saveData(entityBase *element)
    {
        uint32_t length = 0;
        const void *data = plugins().getSaveData(element, &length);
        if (!data)
            return {};
        return std::vector<uint8_t>(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + length);
    }

    // Declared before project and therefore destroyed after it.
    headlessHost recorder;
    std::unique_ptr<projectData> project = std::make_unique<projectData>();
    vadoExternalIOLib *rectangle = nullptr, *ellipse = nullptr, *polyline = nullptr, *number = nullptr, *axis = nullptr,
                      *hatch = nullptr, *pathOrder = nullptr, *serial = nullptr;
};

// Each byte is widened before the shift, which keeps a top byte of 0x80 or more out of signed
// arithmetic. The bytes FF FF CF 2C give 0xFFFFCF2C, which the motion test casts to int32_t and
// reads as -12500.
uint32_t bigEndian(const uint8_t *at)
{
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | uint32_t(at[3]);
}

// The jump flag sits on the last point of a stroke, so counting the flags counts the strokes. A
// last stroke without the flag would not be counted.
int strokeCount(const entityBase *element)
{
    int count = 0;
    for (uint32_t i = 0; i < element->pointCount; ++i)
        count += (element->points[i].flags & VADO_PT_JUMP) != 0;
    return count;
}

} // namespace

TEST_F(pluginElements, bindsByTheExactStoredPath)
{
    struct bindCase {
        const char *path;
        int result;
    };
    // Backslashes and a .dll ending in either letter case are accepted in place of the platform's
    // own form. The rest of the path has to match letter by letter, so a leading ./ or a second
    // ending finds nothing.
    const bindCase cases[] = {
        {"priplugins/librectangle.so", RESULT_OK},
        {"priplugins\\librectangle.dll", RESULT_OK}, // a path stored by another platform
        {"priplugins/LIBRECTANGLE.so", RESULT_NOT_FOUND}, // letter case counts
        {"priplugins\\librectangle.DLL", RESULT_OK},
        {"priplugins/librectangle.so.dll", RESULT_NOT_FOUND},
        {"./priplugins/librectangle.so", RESULT_NOT_FOUND},
        {"addplugins/libhatch.so", RESULT_NOT_FOUND}, // not a primary library
        {"", RESULT_NOT_FOUND},
    };
    for (const bindCase &c : cases) {
        // The element of the previous round is destroyed at the end of that round and leaves its
        // delete call in the transcript.
        clearTranscript(rectangle);
        auto element = std::make_unique<entityPrimary>(project.get(), project->rootGroup);
        EXPECT_EQ(element->bindPlugin(c.path), c.result) << c.path;
        if (c.result == RESULT_OK) {
            EXPECT_EQ(element->plugin, rectangle);
            EXPECT_EQ(element->descriptor, &rectangle->descriptor);
            EXPECT_TRUE(element->pluginInstanceCreated);
            // Binding makes exactly two calls, and the instance has to exist before it is given
            // the refresh callback.
            EXPECT_EQ(transcript(rectangle), (std::vector<std::string>{call("create_instance", element.get()),
                                                                       call("set_refresh_callback", element.get())}));
            // The outline is there right after the bind, without an update requested by the test.
            EXPECT_EQ(element->pointCount, 5u);
        } else {
            EXPECT_EQ(element->plugin, nullptr) << c.path;
            EXPECT_EQ(element->descriptor, nullptr);
            EXPECT_TRUE(transcript(rectangle).empty());
        }
    }
}

TEST_F(pluginElements, attachmentsBindAmongTheLibrariesOfTheirKind)
{
    entityAdditional additional(project.get(), nullptr);
    EXPECT_EQ(additional.bindPlugin("addplugins\\libhatch.dll"), RESULT_OK);
    EXPECT_EQ(additional.plugin, hatch);
    entityInput input(project.get(), nullptr);
    // Each kind searches its own list, so the path of a primary library is unknown to an input.
    // The failed bind leaves the object usable: the next line binds it to another library.
    EXPECT_EQ(input.bindPlugin("priplugins/libnumber.so"), RESULT_NOT_FOUND);
    EXPECT_EQ(input.bindPlugin("inputplugins/libserial.so"), RESULT_OK);
    // A library reports its path in the stored form with the folder, which is the form bindPlugin
    // takes.
    EXPECT_EQ(plugins().libraryPath(input.plugin), "inputplugins/libserial.so");
}

TEST_F(pluginElements, aRefusedInstanceNeverHearsFromTheHostAgain)
{
    auto element = std::make_unique<entityPrimary>(project.get(), project->rootGroup);
    // The hook makes the next creation in this library return the given code.
    pluginHook(rectangle, "qv_plugin_fail_next_create", RESULT_NO_MEMORY);
    EXPECT_EQ(element->bindPlugin("priplugins/librectangle.so"), RESULT_NO_MEMORY);
    EXPECT_EQ(element->plugin, rectangle); // the library stays named
    EXPECT_EQ(element->descriptor, nullptr);
    EXPECT_FALSE(element->pluginInstanceCreated);

    plugins().select(element.get(), SELECT_REASON_REFRESH);
    // Starts at a value other than 0, so that the check below proves that the length is written
    // even when there are no data.
    uint32_t length = 99;
    EXPECT_EQ(plugins().getSaveData(element.get(), &length), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(plugins().setLoadedData(element.get(), "x", 1), RESULT_NOT_FOUND);
    // The callback has to notice that the element has no instance. Otherwise it would send a
    // select and mark the project as changed, which the checks at the end would show.
    elementChangedCallback(project.get(), element.get());
    element.reset();
    // No refresh callback, no select, no delete: only the refused create.
    const std::vector<std::string> calls = transcript(rectangle);
    // Stops here on a wrong count, because calls[0] is read next.
    ASSERT_EQ(calls.size(), 1u);
    // A search from the end that starts at position 0 can match only at the beginning, so this
    // tests for a prefix. The element is gone by now, and its serial can no longer be read for a
    // full comparison.
    EXPECT_EQ(calls[0].rfind("create_instance(", 0), 0u);
    EXPECT_TRUE(project->projectSaved);
}

TEST_F(pluginElements, deletingAnElementDeletesItsInstanceOnce)
{
    auto element = bound("priplugins/libellipse.so");
    entityBase *raw = element.get();
    EXPECT_TRUE(hasPluginInstance(raw));
    // Built before the reset, because call() reads the serial from the element.
    const std::string deleted = call("delete_instance", raw);
    element.reset();
    // The pointer no longer leads to an object and serves only as the address to look up, so the
    // lookup must not read through it.
    EXPECT_FALSE(hasPluginInstance(raw));
    const std::vector<std::string> calls = transcript(ellipse);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), deleted), 1);
}

TEST_F(pluginElements, createsAndAttachesEveryKind)
{
    // A primary element goes to the end of the root group and into the tree.
    entityBase *shape = rectangle->createElement(nullptr, project.get(), false);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->type, ENTITY_TYPE_PRIMARY);
    EXPECT_EQ(project->rootGroup->children.back(), shape);
    EXPECT_EQ(shape->descriptor, &rectangle->descriptor);
    EXPECT_EQ(shape->name, "Rectangle 1");
    // The new element is added to the tree without being selected.
    EXPECT_EQ(recorder.treeLog(), std::vector<std::string>{"add Rectangle 1"});
    // Creating through the library leads to the same two calls as binding a path by hand.
    EXPECT_EQ(transcript(rectangle),
              (std::vector<std::string>{call("create_instance", shape), call("set_refresh_callback", shape)}));

    // Additional geometry joins the owner's attachments and takes its pen.
    entityBase *lines = hatch->createElement(shape, project.get(), false);
    ASSERT_NE(lines, nullptr);
    auto *owner = static_cast<entityPrimary *>(shape);
    ASSERT_NE(owner->attachments, nullptr);
    EXPECT_EQ(owner->attachments->children.back(), lines);
    EXPECT_EQ(lines->parent, shape);
    EXPECT_EQ(lines->pen, shape->pen);
    EXPECT_EQ(lines->type, ENTITY_TYPE_ADDITIONAL);

    entityBase *order = pathOrder->createElement(shape, project.get(), true);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->type, ENTITY_TYPE_POSTPROC);
    // The path order lands behind the hatch, in the same attachments group of the rectangle.
    EXPECT_EQ(owner->attachments->children.back(), order);

    // A data input becomes the input of its primary element and is reset;
    // the element then reads the value the input holds now.
    entityBase *digits = number->createElement(nullptr, project.get(), false);
    ASSERT_NE(digits, nullptr);
    // Drops the entry for the number element, so that the log below shows only what creating the
    // input adds.
    recorder.tree.clear();
    entityBase *counter = serial->createElement(digits, project.get(), false);
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(static_cast<entityPrimary *>(digits)->input, counter);
    EXPECT_EQ(counter->type, ENTITY_TYPE_INPUT);
    EXPECT_EQ(recorder.treeLog(), (std::vector<std::string>{"add Serial number", "select"}));
    // The ",0" is the reset. It has to come before get_char_output, or the number would read the
    // value from before the reset.
    EXPECT_EQ(transcript(serial),
              (std::vector<std::string>{call("create_instance", counter), call("set_refresh_callback", counter),
                                        call("trigger_input", counter, ",0"), call("get_char_output", counter)}));

    // Owners that cannot take the element: nothing is made.
    clearTranscript(serial);
    // Both transcripts are emptied so that the checks below can show that a refused owner is
    // noticed before the plug-in is asked for an instance.
    clearTranscript(hatch);
    entityGroup *group = new entityGroup(project.get(), project->rootGroup);
    // From here on the group belongs to the root group; the test does not delete it.
    project->rootGroup->addChild(group, nullptr, false, false);
    EXPECT_EQ(serial->createElement(group, project.get(), false), nullptr); // inputs need a primary element
    // The counter is an input element, and unlike a primary element or a group it does not accept
    // a hatch.
    EXPECT_EQ(hatch->createElement(counter, project.get(), false), nullptr);
    EXPECT_TRUE(transcript(serial).empty());
    EXPECT_TRUE(transcript(hatch).empty());
    // A group keeps attachments too.
    EXPECT_NE(hatch->createElement(group, project.get(), false), nullptr);
}

TEST_F(pluginElements, aRefusedCreationLeavesNothingBehind)
{
    // The size is compared later to show that the element was not left in the root group after the
    // refusal.
    const size_t before = project->rootGroup->children.size();
    pluginHook(ellipse, "qv_plugin_fail_next_create", RESULT_INVALID_DATA);
    EXPECT_EQ(ellipse->createElement(nullptr, project.get(), true), nullptr);
    EXPECT_EQ(project->rootGroup->children.size(), before);
    EXPECT_TRUE(recorder.tree.empty());
    // The caller learns of the refusal from the null result alone. This differs from a failed
    // clone, which reports the same code to the host.
    EXPECT_TRUE(recorder.errors.empty());
    const std::vector<std::string> calls = transcript(ellipse);
    ASSERT_EQ(calls.size(), 1u); // the create, and no delete for what was not created
    EXPECT_EQ(calls[0].rfind("create_instance(", 0), 0u);
}

TEST_F(pluginElements, capabilityWordAndReasonsReachThePlugin)
{
    auto element = bound("priplugins/librectangle.so");
    // Reading the save data leaves calls of its own in the transcript, so this is done before the
    // transcript is cleared.
    const std::vector<uint8_t> data = saveData(element.get());
    clearTranscript(rectangle);

    // Data is handed over after a select with reason 0.
    EXPECT_EQ(plugins().setLoadedData(element.get(), data.data(), static_cast<uint32_t>(data.size())), RESULT_OK);
    // The select carries the capability word 3 and the reason 0. The set_parameters entry carries
    // the length and a fromFile of 1, which marks the data as loaded.
    EXPECT_EQ(transcript(rectangle), (std::vector<std::string>{call("select", element.get(), ",3,0"),
                                                               call("set_parameters", element.get(),
                                                                    "," + std::to_string(data.size()) + ",1")}));

    // A flat card takes the 3D bit away; selection is reason 1.
    project->cardConfig.deviceKind = DEVICE_KIND_SCANNER_CARD;
    // With two dimensions the capability word drops from 3 to 1, so the bit that is taken away is
    // 2.
    project->cardConfig.dimensions = 2;
    clearTranscript(rectangle);
    plugins().select(element.get(), SELECT_REASON_REFRESH);
    EXPECT_EQ(transcript(rectangle), std::vector<std::string>{call("select", element.get(), ",1,1")});
}

TEST_F(pluginElements, theRefreshCallbackUpdatesAndMarksTheProjectChanged)
{
    entityBase *digits = number->createElement(nullptr, project.get(), false);
    entityBase *counter = serial->createElement(digits, project.get(), false);
    ASSERT_NE(counter, nullptr);
    project->rootGroup->updateGeometries(project.get(), digits, false, nullptr);
    EXPECT_EQ(digits->pointCount, 18u); // "0001": three zeros of five points, a one of three

    // The two steps take the counter from 0001 to 0003. They do not mark the project as changed by
    // themselves, as the assertion on projectSaved below shows; only the notification does.
    plugins().triggerInput(counter, +1);
    plugins().triggerInput(counter, +1);
    clearTranscript(number);
    clearTranscript(serial);
    ASSERT_TRUE(project->projectSaved);

    // The input reports its change: the number is written anew from its text.
    notifyFromPlugin(serial, counter);
    EXPECT_FALSE(project->projectSaved);
    EXPECT_EQ(digits->pointCount, 15u + 6u); // "0003": 0, 0, 0 and a 3 in two strokes (4 + 2 points)
    // Three zeros of one stroke each and a 3 of two strokes make five.
    EXPECT_EQ(strokeCount(digits), 5);
    EXPECT_TRUE(digits->geometryValid);
    const std::vector<std::string> numberCalls = transcript(number);
    // The text is searched for anywhere in the transcript, because the refresh may make other
    // calls to the number as well. For the serial number the position matters: the select with
    // reason 1 has to be its last call.
    EXPECT_NE(std::find(numberCalls.begin(), numberCalls.end(), call("set_char_input", digits, ",0003")),
              numberCalls.end());
    const std::vector<std::string> serialCalls = transcript(serial);
    ASSERT_FALSE(serialCalls.empty());
    EXPECT_EQ(serialCalls.back(), call("select", counter, ",3,1"));
}

TEST_F(pluginElements, aRefreshFromInsideTheRefreshIsIgnored)
{
    entityBase *shape = rectangle->createElement(nullptr, project.get(), false);
    ASSERT_NE(shape, nullptr);
    clearTranscript(rectangle);
    // With the hook on, the plug-in reports a change from inside its own select, so the refresh is
    // entered a second time while it is still running. Following that second report would lead to
    // another select, another report and so on. A single select with reason 1 shows that the inner
    // report was dropped.
    pluginHook(rectangle, "qv_plugin_refresh_from_select", 1);
    notifyFromPlugin(rectangle, shape);
    pluginHook(rectangle, "qv_plugin_refresh_from_select", 0);
    const std::vector<std::string> calls = transcript(rectangle);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), call("select", shape, ",3,1")), 1);
    // The outer refresh still does its work and marks the project as changed.
    EXPECT_FALSE(project->projectSaved);
}

TEST_F(pluginElements, aRefreshFromAnotherThreadRunsOnTheGuiThread)
{
    entityBase *shape = rectangle->createElement(nullptr, project.get(), false);
    ASSERT_NE(shape, nullptr);
    clearTranscript(rectangle);
    projectData *record = project.get();
    // The thread receives plain pointers and is joined before anything is checked. The callback
    // has then returned for certain, and the checks do not depend on timing.
    std::thread worker([record, shape] { elementChangedCallback(record, shape); });
    worker.join();
    // Nothing has reached the plug-in or the project yet, because the callback only queued a call.
    EXPECT_TRUE(transcript(rectangle).empty());
    EXPECT_TRUE(project->projectSaved);

    // The result is the number of calls that were run, so 1 shows that the callback queued exactly
    // one.
    EXPECT_EQ(runPendingGuiCalls(), 1u);
    EXPECT_EQ(transcript(rectangle), std::vector<std::string>{call("select", shape, ",3,1")});
    EXPECT_FALSE(project->projectSaved);

    // An element deleted before the call arrives is left alone.
    project->projectSaved = true;
    entityBase *other = rectangle->createElement(nullptr, project.get(), false);
    std::thread late([record, other] { elementChangedCallback(record, other); });
    late.join();
    // Deletes the element while its call is still waiting in the queue. The deletion writes to the
    // transcript itself, which is why the transcript is cleared afterwards.
    project->rootGroup->removeChild(other, true);
    clearTranscript(rectangle);
    // The queued call is still run and counted, but it finds that its element is gone and does
    // nothing.
    EXPECT_EQ(runPendingGuiCalls(), 1u);
    EXPECT_TRUE(transcript(rectangle).empty());
    EXPECT_TRUE(project->projectSaved);

    // So is an element the host never made an instance for.
    entityPrimary stranger(project.get(), project->rootGroup);
    // This is called on the test's own thread, where the callback acts at once, so no queue has to
    // be run before the check.
    elementChangedCallback(record, &stranger);
    EXPECT_TRUE(project->projectSaved);
}

TEST_F(pluginElements, motionElementsDeliverTheirBlock)
{
    auto motion = bound("priplugins\\libaxisdrive.dll");
    // Stops here if the path found another library, since the checks below read the descriptor.
    ASSERT_EQ(motion->plugin, axis);
    EXPECT_EQ(motion->descriptor->flags & 0x0F, 0x0Fu);
    EXPECT_EQ(motion->descriptor->interfaceBits, uint32_t(DESCRIPTOR_IF_DEVICE_DATA));
    // A motion element has no outline; its effect lies in the block that it delivers.
    EXPECT_EQ(motion->pointCount, 0u);

    // Selector 4, a step of -12.5 mm at 20 mm/s.
    motionParams params{};
    params.axisMask = MOTION_MASK_AXIS_B;
    params.output = 2;
    // Lengths are given in thousandths of a millimetre, so -12500 is -12.5 mm and a speed of 20000
    // is 20 mm/s. Index 1 belongs to axis B.
    params.position[1] = -12500;
    params.speed[1] = 20000;
    clearTranscript(axis);
    EXPECT_EQ(plugins().setMotionParameters(motion.get(), params), RESULT_OK);
    // The block is 40 bytes long and fromFile is 0, since the values come from the host and not
    // from saved data. No select goes before it, unlike with setLoadedData.
    EXPECT_EQ(transcript(axis), std::vector<std::string>{call("set_parameters", motion.get(), ",40,0")});

    ASSERT_TRUE(plugins().exportsBinData(motion.get()));
    EXPECT_FALSE(plugins().continuousStream(motion.get()));
    uint32_t output = 0;
    void *block = nullptr;
    ASSERT_EQ(plugins().getBinValue(motion.get(), &output, &block), RESULT_OK);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(output, uint32_t(BIN_OUTPUT_MOTION2));
    const auto *bytes = static_cast<const uint8_t *>(block);
    const auto *header = static_cast<const tova_bin_header *>(block);
    EXPECT_EQ(header->type, 7);
    EXPECT_EQ(header->subtype, 5);
    EXPECT_EQ(header->totalLength, 104u);
    EXPECT_EQ(bytes[32], 0x12);
    EXPECT_EQ(bytes[33], 1);
    EXPECT_EQ(bytes[34], 2);
    // The positions are eight big-endian words from byte 40 and the speeds eight more from byte
    // 72. The first table ends at 40 + 8 * 4 = 72 and the second at 72 + 8 * 4 = 104, the total
    // length checked above. Axis 1 is found at bytes 44 and 76, and the other axes have to be
    // zero.
    for (int axisIndex = 0; axisIndex < 8; ++axisIndex) {
        EXPECT_EQ(static_cast<int32_t>(bigEndian(bytes + 40 + 4 * axisIndex)), axisIndex == 1 ? -12500 : 0);
        EXPECT_EQ(static_cast<int32_t>(bigEndian(bytes + 72 + 4 * axisIndex)), axisIndex == 1 ? 20000 : 0);
    }
    // Each block that was fetched is given back with the output number that came with it.
    plugins().releaseBinData(motion.get(), output);

    // The motion is saved as ten big-endian words and read back by a copy.
    const std::vector<uint8_t> saved = saveData(motion.get());
    ASSERT_EQ(saved.size(), 40u);
    // Byte 4 starts the word that repeats the 0x12 from byte 32 of the block. Byte 8 starts the
    // output chosen in params, and byte 16 the position of axis 1.
    EXPECT_EQ(bigEndian(&saved[4]), 0x12u);
    EXPECT_EQ(bigEndian(&saved[8]), 2u);
    EXPECT_EQ(static_cast<int32_t>(bigEndian(&saved[16])), -12500);
    auto copy = bound("priplugins/libaxisdrive.so");
    EXPECT_EQ(plugins().setLoadedData(copy.get(), saved.data(), 40), RESULT_OK);
    EXPECT_EQ(saveData(copy.get()), saved);

    // A block that moves nothing is not delivered; the release is harmless.
    auto idle = bound("priplugins/libaxisdrive.so");
    // Both variables still hold the results of the first call, so the null pointer below shows
    // that a refusal overwrites the old block pointer.
    EXPECT_EQ(plugins().getBinValue(idle.get(), &output, &block), RESULT_NOT_FOUND);
    EXPECT_EQ(block, nullptr);
    plugins().releaseBinData(idle.get(), output);
}

TEST_F(pluginElements, motionSpeedsRespectTheControllersMaxima)
{
    deviceConfigInfo controller{};
    controller.deviceKind = DEVICE_KIND_MOTION_CONTROLLER;
    // For this kind of device the field is used as a set of bits, one for each axis that reports a
    // maximum.
    controller.dimensions = 0x1; // axis 0 has a maximum
    controller.maxAxisSpeeds[0] = 10; // mm/s
    // The notification names no element: the maxima are kept for the library and apply to the
    // element that is bound afterwards.
    plugins().notifyDeviceConfig(project.get(), controller, 2);

    auto motion = bound("priplugins/libaxisdrive.so");
    motionParams params{};
    params.axisMask = MOTION_MASK_AXIS_A | MOTION_MASK_AXIS_B;
    params.output = 1;
    params.position[0] = 48000;
    params.position[1] = 1000;
    // Both axes ask for 20 mm/s. Axis 0 is held to its 10 mm/s, which is 10000 in the block's
    // unit, and axis 1 keeps its 20000.
    params.speed[0] = params.speed[1] = 20000;
    plugins().setMotionParameters(motion.get(), params);
    uint32_t output = 0;
    void *block = nullptr;
    ASSERT_EQ(plugins().getBinValue(motion.get(), &output, &block), RESULT_OK);
    EXPECT_EQ(output, uint32_t(BIN_OUTPUT_MOTION1));
    const auto *bytes = static_cast<const uint8_t *>(block);
    EXPECT_EQ(bigEndian(bytes + 72), 10000u); // limited
    EXPECT_EQ(bigEndian(bytes + 76), 20000u); // no maximum reported
    plugins().releaseBinData(motion.get(), output);

    // The library stays loaded after this test, so the maximum is withdrawn again. Otherwise it
    // would go on limiting axis 0 in later tests.
    controller.dimensions = 0;
    plugins().notifyDeviceConfig(project.get(), controller, 2);
}

TEST_F(pluginElements, everyPluginRestoresWhatItSaved)
{
    // Each element is given a state other than its start state first.
    auto shape = bound("priplugins/librectangle.so");
    // One press is enough to move a rectangle away from its start position.
    rectangle->forwardMouseMask(shape.get(), MOUSE_MASK_LEFT_DOWN, 5, 7, 0);
    auto oval = bound("priplugins/libellipse.so");
    ellipse->forwardMouseMask(oval.get(), MOUSE_MASK_LEFT_DOWN, 1, 1, 0);
    ellipse->forwardMouseMask(oval.get(), MOUSE_MASK_LEFT_UP, 4, 3, 0);
    auto line = bound("priplugins/libpolyline.so");
    for (double x : {0.0, 10.0, 10.0})
        polyline->forwardMouseMask(line.get(), MOUSE_MASK_LEFT_DOWN, x, x > 0 ? 2 : 0, 0);
    // The loop above pressed at (0, 0) and twice at (10, 2). The right button, pressed and
    // released, finishes the line.
    polyline->forwardMouseMask(line.get(), MOUSE_MASK_RIGHT_DOWN, 0, 0, 0);
    polyline->forwardMouseMask(line.get(), MOUSE_MASK_RIGHT_UP, 0, 0, 0);
    auto digits = bound("priplugins/libnumber.so");
    number->forwardMouseMask(digits.get(), MOUSE_MASK_LEFT_DOWN, -3, 4, 0);
    entityAdditional lines(project.get(), shape.get());
    ASSERT_EQ(lines.bindPlugin("addplugins/libhatch.so"), RESULT_OK);
    entityPostproc order(project.get(), shape.get());
    ASSERT_EQ(order.bindPlugin("postplugins/libpathorder.so"), RESULT_OK);
    entityInput counter(project.get(), digits.get());
    ASSERT_EQ(counter.bindPlugin("inputplugins/libserial.so"), RESULT_OK);
    // One step makes the counter's data differ from those of a newly bound one.
    plugins().triggerInput(&counter, +1);
    // The hatch's and the path order's forms, written by hand: tag, version,
    // then spacing and angle as big-endian doubles, or the reverse switch.
    const uint8_t hatchData[] = {'H', 'T', 'C', 'H', 0,    0,    0, 1, 0x40, 0x04, 0, 0,
                                 0,   0,   0,   0,   0x40, 0x3E, 0, 0, 0,    0,    0, 0}; // 2.5 mm, 30 degrees
    // The bytes 0x40 0x04 begin the double 1.25 * 2 = 2.5, and 0x40 0x3E begin 1.875 * 16 = 30.
    // Reading the data back below has to give the same bytes, so no rounding or reordering is
    // allowed.
    ASSERT_EQ(plugins().setLoadedData(&lines, hatchData, sizeof hatchData), RESULT_OK);
    EXPECT_EQ(saveData(&lines), std::vector<uint8_t>(hatchData, hatchData + sizeof hatchData));
    const uint8_t orderData[] = {'P', 'O', 'R', 'D', 0, 0, 0, 1, 0, 0, 0, 0}; // no reversing
    ASSERT_EQ(plugins().setLoadedData(&order, orderData, sizeof orderData), RESULT_OK);
    EXPECT_EQ(saveData(&order), std::vector<uint8_t>(orderData, orderData + sizeof orderData));

    const std::vector<std::pair<entityBase *, const char *>> cases = {
        {shape.get(), "priplugins/librectangle.so"}, {oval.get(), "priplugins/libellipse.so"},
        {line.get(), "priplugins/libpolyline.so"},   {digits.get(), "priplugins/libnumber.so"},
        {&lines, "addplugins/libhatch.so"},          {&order, "postplugins/libpathorder.so"},
        {&counter, "inputplugins/libserial.so"},
    };
    for (const auto &c : cases) {
        const std::vector<uint8_t> saved = saveData(c.first);
        ASSERT_FALSE(saved.empty()) << c.second;
        // A new object of the same kind is needed for each case, because each kind binds only
        // among its own libraries. The attachments and the input get the same owners as their
        // originals.
        std::unique_ptr<entityBase> fresh;
        if (c.first->type == ENTITY_TYPE_PRIMARY)
            fresh = std::make_unique<entityPrimary>(project.get(), project->rootGroup);
        else if (c.first->type == ENTITY_TYPE_ADDITIONAL)
            fresh = std::make_unique<entityAdditional>(project.get(), shape.get());
        else if (c.first->type == ENTITY_TYPE_POSTPROC)
            fresh = std::make_unique<entityPostproc>(project.get(), shape.get());
        else
            fresh = std::make_unique<entityInput>(project.get(), digits.get());
        ASSERT_EQ(fresh->bindPlugin(c.second), RESULT_OK);
        // Without this check, a load that did nothing could still pass the comparison below.
        EXPECT_NE(saveData(fresh.get()), saved) << c.second << ": the start state must differ";
        EXPECT_EQ(plugins().setLoadedData(fresh.get(), saved.data(), static_cast<uint32_t>(saved.size())), RESULT_OK)
            << c.second;
        EXPECT_EQ(saveData(fresh.get()), saved) << c.second;
        if (c.first->type == ENTITY_TYPE_PRIMARY) {
            // Stops on a different count, because the memcmp below reads that many points from
            // both arrays.
            ASSERT_EQ(fresh->pointCount, c.first->pointCount) << c.second;
            // Loading also has to rebuild the outline, and the points are compared byte for byte,
            // without a tolerance.
            EXPECT_EQ(std::memcmp(fresh->points, c.first->points, sizeof(geometryPoint) * fresh->pointCount), 0);
        }
    }
}

TEST_F(pluginElements, hostileSaveDataChangesNothing)
{
    auto shape = bound("priplugins/librectangle.so"); // vado_set_parameters: result not examined
    auto oval = bound("priplugins/libellipse.so"); // vado_set_loaded_data: 0x1003
    auto line = bound("priplugins/libpolyline.so");
    auto digits = bound("priplugins/libnumber.so");
    entityInput counter(project.get(), digits.get());
    ASSERT_EQ(counter.bindPlugin("inputplugins/libserial.so"), RESULT_OK);

    // The casts give the list one common element type, which the compiler cannot deduce from
    // pointers to different classes.
    for (entityBase *element : {static_cast<entityBase *>(shape.get()), static_cast<entityBase *>(oval.get()),
                                static_cast<entityBase *>(line.get()), static_cast<entityBase *>(digits.get()),
                                static_cast<entityBase *>(&counter)}) {
        const std::vector<uint8_t> good = saveData(element);
        // A library with vado_set_loaded_data passes on its verdict. For one with
        // vado_set_parameters the host answers RESULT_OK even when the plug-in rejected the data.
        // For those, the unchanged save data are the only sign of the refusal.
        const bool reportsResult = element->plugin->vado_set_loaded_data != nullptr;
        std::vector<std::vector<uint8_t>> hostile;
        hostile.push_back(std::vector<uint8_t>(good.begin(), good.end() - 1)); // cut short
        hostile.push_back(good);
        hostile.back().push_back(0); // trailing byte
        hostile.push_back(good);
        // Flips one bit of the first tag letter, which turns a capital into the small letter: 'P'
        // becomes 'p'.
        hostile.back()[0] ^= 0x20; // another tag
        hostile.push_back(good);
        // Byte 7 is the low byte of the big-endian version word that follows the four tag letters,
        // so version 1 becomes 2.
        hostile.back()[7] = 2; // unknown version
        hostile.push_back(good);
        // Overwrites bytes 8 to 15, so the good data have to be at least 16 bytes long. Eight
        // bytes of 0xFF read as a double are a NaN.
        std::memset(&hostile.back()[8], 0xFF, 8); // a NaN, or an absurd count
        // The empty block is passed as a null pointer with length 0.
        hostile.push_back({});
        for (const std::vector<uint8_t> &data : hostile) {
            const int result = plugins().setLoadedData(element, data.empty() ? nullptr : data.data(),
                                                       static_cast<uint32_t>(data.size()));
            EXPECT_EQ(result, reportsResult ? RESULT_INVALID_DATA : RESULT_OK);
            // Checked after each block, so that damage done by one cannot be hidden by the next.
            EXPECT_EQ(saveData(element), good);
        }
    }
    // A polyline that claims more vertices than any it would store.
    std::vector<uint8_t> huge = {'P', 'L', 'I', 'N', 0, 0, 0, 1, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    const std::vector<uint8_t> before = saveData(line.get());
    // The last four bytes claim 0xFFFFFFFF vertices, yet the block ends right there. The plug-in
    // has to refuse the count before it reserves memory or reads on, and the old line has to
    // remain.
    plugins().setLoadedData(line.get(), huge.data(), static_cast<uint32_t>(huge.size()));
    EXPECT_EQ(saveData(line.get()), before);
}

TEST_F(pluginElements, aCopyGetsItsOwnInstanceWithTheSourcesData)
{
    entityBase *shape = rectangle->createElement(nullptr, project.get(), false);
    rectangle->forwardMouseMask(shape, MOUSE_MASK_LEFT_DOWN, 5, 7, 0);
    clearTranscript(rectangle);
    // The clone belongs to the caller, so the test takes it into a unique_ptr.
    std::unique_ptr<entityBase> copy(shape->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(saveData(copy.get()), saveData(shape));
    EXPECT_TRUE(copy->pluginInstanceCreated);
    const std::vector<std::string> calls = transcript(rectangle);
    // The saveData calls above add entries of their own behind those of the clone, so only the
    // first six are compared.
    ASSERT_GE(calls.size(), 6u);
    const std::string length = std::to_string(saveData(shape).size());
    // The source is read completely before the copy's instance is made. The copy then goes through
    // the same steps as an element loaded from a file: creation, callback, select with reason 0
    // and data with fromFile 1.
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 6),
              (std::vector<std::string>{call("select", shape, ",3,0"), call("get_save_data", shape),
                                        call("create_instance", copy.get()), call("set_refresh_callback", copy.get()),
                                        call("select", copy.get(), ",3,0"),
                                        call("set_parameters", copy.get(), "," + length + ",1")}));
}

TEST_F(pluginElements, aFailedCopyIsReportedUnlessCancelled)
{
    entityBase *oval = ellipse->createElement(nullptr, project.get(), false);
    ASSERT_NE(oval, nullptr);
    // Each case makes one step of the copy fail, either creating the instance or loading the data
    // into it, and tells whether the host is to show the code.
    struct failCase {
        const char *hook;
        int code;
        bool shown;
    };
    const failCase cases[] = {
        {"qv_plugin_fail_next_create", RESULT_NO_MEMORY, true},
        {"qv_plugin_fail_next_create", RESULT_CANCELLED, false},
        {"qv_plugin_fail_next_create", RESULT_NOT_FOUND, false},
        {"qv_plugin_fail_next_load", RESULT_INVALID_DATA, true},
    };
    for (const failCase &c : cases) {
        recorder.clearErrors();
        clearTranscript(ellipse);
        pluginHook(ellipse, c.hook, c.code);
        EXPECT_EQ(oval->clone(), nullptr) << c.hook << " " << c.code;
        if (c.shown) {
            EXPECT_EQ(recorder.errors, std::vector<int>{c.code});
            // The error is shown with the name of the kind, without a number such as the one in
            // "Rectangle 1".
            EXPECT_EQ(recorder.errorNames, std::vector<std::string>{"Ellipse"});
        } else {
            EXPECT_TRUE(recorder.errors.empty());
        }
        // An instance that was made is deleted with the abandoned copy, one
        // that was refused is not.
        const std::vector<std::string> calls = transcript(ellipse);
        const long deletes = std::count_if(calls.begin(), calls.end(),
                                           [](const std::string &l) { return l.rfind("delete_instance", 0) == 0; });
        // Only a failed load happens after the instance was made, so only that case needs a delete
        // to balance the create.
        EXPECT_EQ(deletes, std::string(c.hook) == "qv_plugin_fail_next_load" ? 1 : 0);
    }
}

TEST_F(pluginElements, mouseEventsBecomeTheirMask)
{
    struct maskCase {
        wxEventType type;
        bool leftHeld;
        int view;
        uint32_t mask;
    };
    // The low byte gives the event and the bits above it the view: a left press is 0x02 from the
    // top, 0x102 from the front and 0x202 from the right. Motion gives 0x01, or 0x08 while the
    // left button is held.
    const maskCase cases[] = {
        {wxEVT_LEFT_DOWN, false, PLUGIN_VIEW_TOP, 0x02},    {wxEVT_LEFT_UP, false, PLUGIN_VIEW_TOP, 0x04},
        {wxEVT_RIGHT_DOWN, false, PLUGIN_VIEW_TOP, 0x10},   {wxEVT_RIGHT_UP, false, PLUGIN_VIEW_TOP, 0x20},
        {wxEVT_MOTION, false, PLUGIN_VIEW_TOP, 0x01},       {wxEVT_MOTION, true, PLUGIN_VIEW_TOP, 0x08},
        {wxEVT_LEFT_DOWN, false, PLUGIN_VIEW_FRONT, 0x102}, {wxEVT_LEFT_DOWN, false, PLUGIN_VIEW_RIGHT, 0x202},
    };
    for (const maskCase &c : cases) {
        wxMouseEvent event(c.type);
        event.SetLeftDown(c.leftHeld);
        EXPECT_EQ(vadoExternalIOLib::mouseMask(event, c.view), c.mask);
    }

    // The press that creates a rectangle also places and finishes it.
    entityBase *shape = rectangle->createElement(nullptr, project.get(), false);
    clearTranscript(rectangle);
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    EXPECT_EQ(rectangle->forwardMouseEvent(shape, press, 3, 4, 0, PLUGIN_VIEW_TOP), uint32_t(MOUSE_RESULT_FINISHED));
    EXPECT_EQ(transcript(rectangle), std::vector<std::string>{call("mouse_event", shape, ",0x2")});
    // The press puts the lower-left corner at (3, 4). The start height is 10, so the opposite
    // corner, point 2, has y = 14.
    EXPECT_DOUBLE_EQ(shape->points[0].x, 3);
    EXPECT_DOUBLE_EQ(shape->points[2].y, 14);
    // Without an element there is nothing to forward to, and the result is 0.
    EXPECT_EQ(rectangle->forwardMouseEvent(nullptr, press, 0, 0, 0, PLUGIN_VIEW_TOP), 0u);
}

// The rectangle's top-right corner is a handle: dragging it sets width and
// height within the plug-in's limits, and the release snaps the handle back
// onto the corner and updates the element's geometry.
TEST_F(pluginElements, theRectanglesCornerHandleResizesIt)
{
    entityBase *shape = rectangle->createElement(nullptr, project.get(), false);
    ASSERT_NE(shape, nullptr);
    rectangle->forwardMouseMask(shape, MOUSE_MASK_LEFT_DOWN, 5, 7, 0); // 20 x 10 at (5, 7)
    ASSERT_EQ(shape->pairCount, 1u);
    ASSERT_NE(shape->pairs, nullptr);
    EXPECT_EQ(shape->pairs[0].kind, 4);
    EXPECT_EQ(shape->pairs[0].index, 0x13);
    // The handle starts on the corner: 5 + 20 = 25 and 7 + 10 = 17.
    EXPECT_DOUBLE_EQ(shape->pairs[0].x0, 25);
    EXPECT_DOUBLE_EQ(shape->pairs[0].y0, 17);

    struct dragCase {
        double x, y; // where the canvas left the handle
        double width, height; // what the rectangle makes of it
    };
    const double nan = std::nan("");
    // The sizes follow from the handle minus the fixed corner at (5, 7), kept between 0.01 and
    // 10000: (35, 27) gives 30 x 20. The order of the rows matters, because the NaN row keeps the
    // width 10000 that the row before it has set, while its height becomes 12 - 7 = 5.
    const dragCase cases[] = {
        {35, 27, 30, 20},      {5.5, 7.25, 0.5, 0.25},
        {4, -100, 0.01, 0.01}, // past the lower-left corner: the smallest rectangle
        {50000, 9, 10000, 2}, // beyond the largest width
        {nan, 12, 10000, 5}, // a broken coordinate keeps its side
    };
    for (const dragCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        project->projectSaved = true;
        clearTranscript(rectangle);
        // The reference is used only before the plug-in is called. The later checks read
        // shape->pairs again, so they stay right even if the array is replaced.
        geometryPair &corner = shape->pairs[0];
        corner.x0 = corner.x1 = c.x;
        corner.y0 = corner.y1 = c.y;

        // While dragging the outline follows (its geometry too, so that the
        // canvas shows it) and the handle stays under the pointer.
        plugins().doInteraction(shape, 0);
        ASSERT_EQ(shape->pointCount, 5u);
        EXPECT_DOUBLE_EQ(shape->points[2].x, 5 + c.width);
        EXPECT_DOUBLE_EQ(shape->points[2].y, 7 + c.height);
        ASSERT_NE(shape->transformedPoints, nullptr);
        EXPECT_NEAR(shape->transformedPoints[2].x, 5 + c.width, 1e-6);
        // A NaN is not equal to itself, so this case is compared by its kind and the value only
        // when it is a number.
        EXPECT_EQ(std::isnan(shape->pairs[0].x0), std::isnan(c.x));
        if (!std::isnan(c.x)) {
            EXPECT_DOUBLE_EQ(shape->pairs[0].x0, c.x);
        }
        EXPECT_EQ(transcript(rectangle),
                  (std::vector<std::string>{call("do_interaction", shape, ",0"), call("select", shape, ",3,1")}));

        clearTranscript(rectangle);
        project->projectSaved = true;
        plugins().finishInteraction(shape, 0);
        // A handle dragged to (4, -100) returns to (5.01, 7.01) here, the corner of the smallest
        // rectangle.
        EXPECT_DOUBLE_EQ(shape->pairs[0].x0, 5 + c.width);
        EXPECT_DOUBLE_EQ(shape->pairs[0].y0, 7 + c.height);
        EXPECT_NEAR(shape->transformedPoints[2].x, 5 + c.width, 1e-6);
        EXPECT_NEAR(shape->transformedPoints[2].y, 7 + c.height, 1e-6);
        EXPECT_FALSE(project->projectSaved);
        // The panel shows the new size.
        EXPECT_EQ(transcript(rectangle),
                  (std::vector<std::string>{call("finish_interaction", shape, ",0"), call("select", shape, ",3,1")}));
    }

    // Other handles and elements the plug-in does not know change nothing.
    const std::vector<geometryPoint> before(shape->points, shape->points + shape->pointCount);
    // The handle is moved away from its corner, so that an index accepted by mistake would change
    // the outline and show up below.
    shape->pairs[0].x0 = shape->pairs[0].x1 = 80;
    // Index 1 is the first one past the single handle; the others lie below and well above the
    // range.
    for (int index : {1, -1, 7}) {
        project->projectSaved = true;
        plugins().doInteraction(shape, index);
        plugins().finishInteraction(shape, index);
        EXPECT_EQ(std::memcmp(shape->points, before.data(), sizeof(geometryPoint) * before.size()), 0) << index;
        EXPECT_TRUE(project->projectSaved) << index;
    }
    // The handle was not snapped back either, so the calls were ignored as a whole.
    EXPECT_DOUBLE_EQ(shape->pairs[0].x0, 80);
    entityPrimary stranger(project.get(), project->rootGroup);
    stranger.pairs = vado_geom_pair_realloc(nullptr, 1);
    ASSERT_NE(stranger.pairs, nullptr);
    stranger.pairCount = 1;
    stranger.pairs[0].x0 = 40;
    // Called through the library's own pointers, past the host's checks, so that it is the plug-in
    // that has to notice an element it made no instance for. The handle gives it something it
    // could act on by mistake.
    rectangle->vado_do_interaction(&stranger, 0);
    rectangle->vado_finish_interaction(&stranger, 0);
    EXPECT_EQ(stranger.pointCount, 0u);
    EXPECT_DOUBLE_EQ(stranger.pairs[0].x0, 40);
}

// The handle is not saved: loading and copying make it anew from the size.
TEST_F(pluginElements, theRectanglesHandleComesBackWithItsData)
{
    entityBase *shape = rectangle->createElement(nullptr, project.get(), false);
    rectangle->forwardMouseMask(shape, MOUSE_MASK_LEFT_DOWN, -2, 3, 0);
    // With the fixed corner at (-2, 3), a handle at (8, 4) gives a width of 10 and a height of 1.
    shape->pairs[0].x0 = shape->pairs[0].x1 = 8;
    shape->pairs[0].y0 = shape->pairs[0].y1 = 4;
    plugins().finishInteraction(shape, 0); // 10 x 1

    auto fresh = bound("priplugins/librectangle.so");
    const std::vector<uint8_t> saved = saveData(shape);
    ASSERT_EQ(plugins().setLoadedData(fresh.get(), saved.data(), static_cast<uint32_t>(saved.size())), RESULT_OK);
    std::unique_ptr<entityBase> copy(shape->clone());
    ASSERT_NE(copy, nullptr);
    const entityBase *const remade[] = {fresh.get(), copy.get()};
    for (const entityBase *made : remade) {
        ASSERT_EQ(made->pairCount, 1u);
        // Each element needs an array of its own; the next line then compares the contents.
        ASSERT_NE(made->pairs, shape->pairs);
        EXPECT_EQ(std::memcmp(made->pairs, shape->pairs, sizeof(geometryPair)), 0);
        ASSERT_EQ(made->pointCount, shape->pointCount);
        EXPECT_DOUBLE_EQ(made->points[2].x, 8);
        EXPECT_DOUBLE_EQ(made->points[2].y, 4);
    }
}

TEST_F(pluginElements, ellipsesAndPolylinesAreDrawnWithTheMouse)
{
    entityBase *oval = ellipse->createElement(nullptr, project.get(), false);
    EXPECT_EQ(ellipse->forwardMouseMask(oval, MOUSE_MASK_LEFT_DOWN, 10, 10, 0), 0u);
    EXPECT_EQ(ellipse->forwardMouseMask(oval, MOUSE_MASK_DRAG, 12, 11, 0), 0u);
    // The press sets the centre and the release the two half-axes: from (10, 10) to (14, 13) these
    // are 4 and 3. The ellipse then reaches from 6 to 14 in x and from 7 to 13 in y, with the top
    // at the larger y.
    EXPECT_EQ(ellipse->forwardMouseMask(oval, MOUSE_MASK_LEFT_UP, 14, 13, 0), uint32_t(MOUSE_RESULT_FINISHED));
    oval->updateGeometry(true);
    EXPECT_NEAR(oval->topLeft.x, 6, 1e-9);
    EXPECT_NEAR(oval->bottomRight.x, 14, 1e-9);
    EXPECT_NEAR(oval->topLeft.y, 13, 1e-9);
    EXPECT_NEAR(oval->bottomRight.y, 7, 1e-9);
    EXPECT_EQ(strokeCount(oval), 1);

    // The right button cancels: abandoned, and a cancel is no error.
    entityBase *cancelled = ellipse->createElement(nullptr, project.get(), false);
    EXPECT_EQ(ellipse->forwardMouseMask(cancelled, MOUSE_MASK_LEFT_DOWN, 0, 0, 0), 0u);
    // The press of the right button only keeps the drawing going; the release that follows
    // abandons it.
    EXPECT_EQ(ellipse->forwardMouseMask(cancelled, MOUSE_MASK_RIGHT_DOWN, 0, 0, 0), uint32_t(MOUSE_RESULT_CONTINUE));
    EXPECT_EQ(ellipse->forwardMouseMask(cancelled, MOUSE_MASK_RIGHT_UP, 0, 0, 0), uint32_t(MOUSE_RESULT_ABANDON));
    EXPECT_TRUE(recorder.errors.empty());

    entityBase *line = polyline->createElement(nullptr, project.get(), false);
    polyline->forwardMouseMask(line, MOUSE_MASK_LEFT_DOWN, 0, 0, 0);
    polyline->forwardMouseMask(line, MOUSE_MASK_MOVE, 5, 5, 0);
    EXPECT_EQ(line->pointCount, 2u); // the line follows the pointer
    polyline->forwardMouseMask(line, MOUSE_MASK_LEFT_DOWN, 10, 0, 0);
    polyline->forwardMouseMask(line, MOUSE_MASK_LEFT_DOWN, 10, 10, 0);
    // The right click finishes it with its release.
    EXPECT_EQ(polyline->forwardMouseMask(line, MOUSE_MASK_RIGHT_DOWN, 3, 3, 0), uint32_t(MOUSE_RESULT_CONTINUE));
    EXPECT_EQ(polyline->forwardMouseMask(line, MOUSE_MASK_RIGHT_UP, 3, 3, 0), uint32_t(MOUSE_RESULT_FINISHED));
    // Only the three pressed vertices remain. The point that followed the pointer is gone, and the
    // right click at (3, 3) adds none.
    ASSERT_EQ(line->pointCount, 3u);
    EXPECT_DOUBLE_EQ(line->points[2].y, 10);
    EXPECT_EQ(line->points[2].flags, VADO_PT_JUMP);

    entityBase *dot = polyline->createElement(nullptr, project.get(), false);
    polyline->forwardMouseMask(dot, MOUSE_MASK_LEFT_DOWN, 0, 0, 0);
    polyline->forwardMouseMask(dot, MOUSE_MASK_RIGHT_DOWN, 0, 0, 0);
    // A single vertex makes no line, so finishing it abandons the element instead.
    EXPECT_EQ(polyline->forwardMouseMask(dot, MOUSE_MASK_RIGHT_UP, 0, 0, 0), uint32_t(MOUSE_RESULT_ABANDON));

    // An error of the plug-in is shown with the kind's name and abandons.
    pluginHook(polyline, "qv_plugin_fail_next_mouse", RESULT_INVALID_DATA);
    EXPECT_EQ(polyline->forwardMouseMask(dot, MOUSE_MASK_LEFT_DOWN, 0, 0, 0), uint32_t(MOUSE_RESULT_ABANDON));
    EXPECT_EQ(recorder.errors, std::vector<int>{RESULT_INVALID_DATA});
    EXPECT_EQ(recorder.errorNames, std::vector<std::string>{"Polyline"});

    // A library without vado_mouse_event abandons at once, without a word;
    // elements of other kinds are not forwarded.
    auto motion = bound("priplugins/libaxisdrive.so");
    EXPECT_EQ(axis->forwardMouseMask(motion.get(), MOUSE_MASK_LEFT_DOWN, 0, 0, 0), uint32_t(MOUSE_RESULT_ABANDON));
    entityAdditional lines(project.get(), oval);
    EXPECT_EQ(hatch->forwardMouseMask(&lines, MOUSE_MASK_LEFT_DOWN, 0, 0, 0), 0u);
    // Still only the polyline's error, so neither of the two calls above reported one.
    EXPECT_EQ(recorder.errors.size(), 1u);
}

TEST_F(pluginElements, hatchFillsClosedOutlinesEvenOdd)
{
    // A square 0..10 with a square hole 4..6, built by hand, and an open line.
    entityPrimary *outline = new entityPrimary(project.get(), project->rootGroup);
    project->rootGroup->addChild(outline, nullptr, false, false);
    const double squares[2][2] = {{0, 10}, {4, 6}};
    std::vector<geometryPoint> pts;
    for (const auto &sq : squares) {
        const double a = sq[0], b = sq[1];
        const double corners[5][2] = {{a, a}, {b, a}, {b, b}, {a, b}, {a, a}};
        for (int i = 0; i < 5; ++i) {
            geometryPoint p{};
            p.x = corners[i][0];
            p.y = corners[i][1];
            // The fifth point repeats the first and carries the jump flag, which closes the square
            // and ends its stroke.
            p.flags = i == 4 ? VADO_PT_JUMP : 0;
            pts.push_back(p);
        }
    }
    for (double x : {20.0, 30.0}) { // open: never filled
        geometryPoint p{};
        p.x = x;
        p.y = 5;
        pts.push_back(p);
    }
    // The element's points are taken from the library's allocator, as elsewhere for arrays held by
    // elements; the vector only collects them first.
    outline->points = vado_geom_realloc(nullptr, static_cast<int>(pts.size()));
    std::memcpy(outline->points, pts.data(), pts.size() * sizeof(geometryPoint));
    outline->pointCount = static_cast<uint32_t>(pts.size());

    entityBase *lines = hatch->createElement(outline, project.get(), false);
    ASSERT_NE(lines, nullptr);
    const uint8_t settings[] = {'H', 'T', 'C', 'H', 0, 0, 0, 1, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0, // 1 mm
                                0,   0,   0,   0,   0, 0, 0, 0}; // 0 degrees
    // The bytes 0x3F 0xF0 begin the double 1.0, which is the spacing.
    ASSERT_EQ(plugins().setLoadedData(lines, settings, sizeof settings), RESULT_OK);
    project->rootGroup->updateGeometries(project.get(), outline, false, nullptr);

    // Lines at y = 0 .. 9; those at 4 and 5 have the hole cut out of them.
    ASSERT_EQ(lines->pointCount, 2u * (10 + 2));
    int atFive = 0;
    for (uint32_t i = 0; i < lines->pointCount; i += 2) {
        const geometryPoint &a = lines->transformedPoints[i], &b = lines->transformedPoints[i + 1];
        EXPECT_EQ(a.flags, VADO_PT_HATCH_START);
        EXPECT_EQ(b.flags, VADO_PT_HATCH_END | VADO_PT_JUMP);
        EXPECT_DOUBLE_EQ(a.y, b.y);
        EXPECT_LE(std::max(a.x, b.x), 10);
        if (a.y == 5) {
            ++atFive;
            // Sorted first, because a line may run in either direction.
            const double lo = std::min(a.x, b.x), hi = std::max(a.x, b.x);
            EXPECT_TRUE((lo == 0 && hi == 4) || (lo == 6 && hi == 10)) << lo << " " << hi;
        }
    }
    EXPECT_EQ(atFive, 2);
    // Lines alternate their direction.
    EXPECT_LT(lines->transformedPoints[0].x, lines->transformedPoints[1].x);
    EXPECT_GT(lines->transformedPoints[2].x, lines->transformedPoints[3].x);

    // At 90 degrees the lines stand upright.
    const uint8_t upright[] = {'H', 'T', 'C', 'H', 0,    0,    0,    1, 0x3F, 0xF0, 0, 0,
                               0,   0,   0,   0,   0x40, 0x56, 0x80, 0, 0,    0,    0, 0}; // 90 degrees
    // The bytes 0x40 0x56 0x80 begin the double 90.
    ASSERT_EQ(plugins().setLoadedData(lines, upright, sizeof upright), RESULT_OK);
    project->rootGroup->updateGeometries(project.get(), outline, false, nullptr);
    // Without this check an empty hatch would pass, since the loop would not run.
    ASSERT_GT(lines->pointCount, 0u);
    for (uint32_t i = 0; i < lines->pointCount; i += 2)
        EXPECT_NEAR(lines->transformedPoints[i].x, lines->transformedPoints[i + 1].x, 1e-9);
}

TEST_F(pluginElements, pathOrderShortensTheJumpsAndKeepsEveryPoint)
{
    // Strokes 0-1, then far away 10-11, then 5-2 (backwards), all on y = 0.
    entityPrimary *parent = new entityPrimary(project.get(), project->rootGroup);
    project->rootGroup->addChild(parent, nullptr, false, false);
    const double xs[6] = {0, 1, 10, 11, 5, 2};
    parent->points = vado_geom_realloc(nullptr, 6);
    for (int i = 0; i < 6; ++i) {
        parent->points[i].x = xs[i];
        // Each odd index ends a stroke of two points.
        parent->points[i].flags = (i % 2) ? VADO_PT_JUMP : 0;
    }
    parent->pointCount = 6;
    entityBase *order = pathOrder->createElement(parent, project.get(), false);
    ASSERT_NE(order, nullptr);
    project->rootGroup->updateGeometries(project.get(), parent, false, nullptr);

    ASSERT_EQ(parent->pointCount, 6u);
    // After the stroke 0-1 the nearest free end is 2, at a distance of 1, so that stroke is
    // entered there and left at 5. The stroke 10-11 follows.
    const double expected[6] = {0, 1, 2, 5, 10, 11}; // the backward stroke is turned round
    for (int i = 0; i < 6; ++i) {
        EXPECT_DOUBLE_EQ(parent->transformedPoints[i].x, expected[i]) << i;
        // The jump flags belong to the places and not to the points. The point at 2 ended its
        // stroke and carried the flag; now it begins the stroke, and the flag has moved to 5.
        EXPECT_EQ(parent->transformedPoints[i].flags & VADO_PT_JUMP, (i % 2) ? VADO_PT_JUMP : 0) << i;
    }
    // The source points are not touched.
    EXPECT_DOUBLE_EQ(parent->points[2].x, 10);
}

// One depth limit for the host and the plug-ins that walk groups: a hatch
// and a path order attached to the outermost of nested groups fill and
// order an outline as deep as the host draws and marks it, and leave alone
// one beyond the limit, which the drawing leaves out and a job refuses.
TEST_F(pluginElements, hostAndPluginsShareOneDepthLimit)
{
    // Notes whether a walk reaches the one outline. Once set, seen stays set, and the constant
    // RESULT_OK lets the walk go on.
    struct outlineVisits : elementVisitor {
        const entityBase *outline = nullptr;
        bool seen = false;
        int element(entityBase *element, const walkOffset &)
        {
            seen = seen || element == outline;
            return RESULT_OK;
        }
    };
    // The limit itself has to pass in all four checks below, and one step more has to fail in all
    // of them.
    for (const int depth : {65, int(WALK_MAX_DEPTH), int(WALK_MAX_DEPTH) + 1}) {
        SCOPED_TRACE(depth);
        project = std::make_unique<projectData>();
        // The outline lies `depth` steps below the root group.
        entityGroup *outer = new entityGroup(project.get(), project->rootGroup);
        project->rootGroup->addChild(outer, nullptr, false, false);
        entityGroup *inner = outer;
        // The outer group is step 1 and the loop adds steps 2 to depth - 1, so the outline comes
        // to lie at depth. For 65 this makes 64 nested groups.
        for (int level = 2; level < depth; ++level) {
            auto *next = new entityGroup(project.get(), inner);
            inner->addChild(next, nullptr, false, false);
            inner = next;
        }
        // A 10 mm square, then a stroke far away and one near the square's
        // end: the path order puts the near one first.
        auto *outline = new entityPrimary(project.get(), inner);
        const double at[9][2] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}, {50, 0}, {60, 0}, {12, 0}, {20, 0}};
        outline->points = vado_geom_realloc(nullptr, 9);
        for (int i = 0; i < 9; ++i) {
            outline->points[i] = geometryPoint{};
            outline->points[i].x = at[i][0];
            outline->points[i].y = at[i][1];
            // Marks the end of the square and of each of the two strokes.
            outline->points[i].flags = (i == 4 || i == 6 || i == 8) ? VADO_PT_JUMP : 0;
        }
        outline->pointCount = 9;
        inner->addChild(outline, nullptr, false, false);

        entityBase *lines = hatch->createElement(outer, project.get(), false);
        ASSERT_NE(lines, nullptr);
        entityBase *order = pathOrder->createElement(outer, project.get(), false);
        ASSERT_NE(order, nullptr);
        project->rootGroup->updateGeometries(project.get(), outline, false, nullptr);

        outlineVisits drawn;
        drawn.outline = outline;
        // The drawing walk leaves out what lies too deep and still succeeds, so only the visitor
        // can tell the difference.
        EXPECT_EQ(walkElements(project->rootGroup, walkRules::drawing(false), drawn), RESULT_OK);
        outlineVisits marked;
        marked.outline = outline;
        // The output walk reports an outline that is too deep through its result, so both the
        // result and the visit count.
        const bool jobRuns = walkElements(project->rootGroup, walkRules::output(), marked) == RESULT_OK;
        const bool within = depth <= WALK_MAX_DEPTH;
        EXPECT_EQ(drawn.seen, within) << "drawn";
        EXPECT_EQ(jobRuns && marked.seen, within) << "marked";
        EXPECT_EQ(lines->pointCount > 0, within) << "hatched";
        ASSERT_TRUE(outline->transformedPoints);
        // Point 5 is the first one after the square. It is 12 when the near stroke was moved
        // forward and 50 when the order was left alone.
        EXPECT_EQ(outline->transformedPoints[5].x == 12, within) << "ordered";
        // Takes down the whole nest before the next round builds its own.
        project.reset();
    }
}

TEST_F(pluginElements, theSerialNumberCountsInSteps)
{
    auto digits = bound("priplugins/libnumber.so");
    entityInput counter(project.get(), digits.get());
    ASSERT_EQ(counter.bindPlugin("inputplugins/libserial.so"), RESULT_OK);
    // Each step starts from the value the one before it left. A step of 0 goes back to 0001, and a
    // negative number keeps its four digits behind the sign.
    const std::pair<int, const char *> steps[] = {{0, "0001"}, {+1, "0002"}, {+1, "0003"}, {-1, "0002"},
                                                  {0, "0001"}, {-1, "0000"}, {-1, "-0001"}};
    for (const auto &step : steps) {
        plugins().triggerInput(&counter, step.first);
        wxString text;
        plugins().getCharOutput(&counter, &text);
        EXPECT_EQ(text, step.second) << step.first;
    }
    EXPECT_TRUE(plugins().exportsTriggerInput(&counter));
    EXPECT_FALSE(plugins().exportsTriggerInput(digits.get()));

    // The number draws what it is given: "-10" is a dash, a one and a zero.
    wxString text = "-10";
    ASSERT_TRUE(plugins().exportsSetCharInput(digits.get()));
    plugins().setCharInput(digits.get(), &text);
    // The dash has two points, the one three and the zero five, each drawn in a single stroke.
    EXPECT_EQ(digits->pointCount, 2u + 3u + 5u);
    EXPECT_EQ(strokeCount(digits.get()), 3);
}
