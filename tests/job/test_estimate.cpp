// The time estimate (output off, no device) and the data-input steps.

#include "jobTestSupport.h"

#include "model/entityReferenceGroup.h"
#include "model/pluginHost.h"
#include "model/vadoExternalIOLib.h"

#include <clocale>

namespace {

// The pens of the fixture: mark speed 500,000 um/s, jump speed
// 2,000,000 um/s, laser-off 110 us, laser-on 120 us, in-polygon 130 us.
double estimateOf(projectData &project)
{
    dataProcessing simulation(&project, nullptr);
    EXPECT_EQ(simulation.process(project.rootGroup, &project, nullptr, false, -1), RESULT_OK);
    return simulation.getEstimatedTime();
}

} // namespace

class estimateTest : public jobTest {};

TEST_F(estimateTest, oneElementItsLengthsDelaysAndLeadIn)
{
    // 3 mm marked, 1 mm jumped; one in-polygon delay, one laser-on delay at
    // the run's end, one laser-off delay at the next run's start.
    addElement(root, project, {pt(0, 0), pt(1, 0), pt(2, 0, true), pt(3, 0), pt(4, 0)});
    const double expected = 3 * 1000.0 / 500000 + 1 * 1000.0 / 2000000 + (130 + 120 + 110) * 1e-6 + 110 * 1e-6;
    EXPECT_NEAR(estimateOf(project), expected, 1e-12);
}

// With a progress dialog every element that passes is named in a pulse, in
// the order of the walk, however fast they come.
TEST_F(estimateTest, everyElementIsNamedInTheProgress)
{
    std::vector<std::string> names;
    for (int i = 0; i < 5; ++i) {
        entityPrimary *element = addElement(root, project, {pt(i, 0), pt(i, 1)});
        element->name = wxString::Format("E%d", i);
        names.push_back(element->name.utf8_string());
    }
    hostQueue.pulses.clear();
    dataProcessing simulation(&project, nullptr);
    // A stand-in the headless host never looks into.
    auto *progress = reinterpret_cast<wxProgressDialog *>(static_cast<uintptr_t>(0x40));
    EXPECT_EQ(simulation.process(project.rootGroup, &project, progress, false, -1), RESULT_OK);
    EXPECT_EQ(hostQueue.pulses, names);
}

TEST_F(estimateTest, leadInsStartWhereThePreviousElementEndedWithCopyOffsets)
{
    addElement(root, project, {pt(3, 4), pt(10, 4)}); // lead-in 5 mm from the origin
    addElement(root, project, {pt(10, 4), pt(20, 4)}); // no lead-in: it starts where the first ended
    const double one = 10 * 1000.0 / 500000 + 110e-6;
    EXPECT_NEAR(estimateOf(project), 5 * 1000.0 / 2000000 + 7 * 1000.0 / 500000 + 110e-6 + one, 1e-12);

    root->removeAll(true);
    entityPrimary *e = addElement(root, project, {pt(0, 0), pt(10, 0)});
    e->copiesY = 2;
    e->copyDistanceY = 50000; // the second copy starts at (0, 5), 125^0.5 mm from (10, 0)
    EXPECT_NEAR(estimateOf(project), 2 * (10 * 1000.0 / 500000 + 110e-6) + std::sqrt(125.0) * 1000.0 / 2000000, 1e-12);
}

TEST_F(estimateTest, zeroSpeedsAddNoInfiniteTime)
{
    penA->markSpeed = 0;
    penA->jumpSpeed = 0;
    addElement(root, project, {pt(5, 5), pt(10, 0, true), pt(20, 0)});
    const double seconds = estimateOf(project);
    EXPECT_TRUE(std::isfinite(seconds));
    EXPECT_NEAR(seconds, (120 + 110) * 1e-6 + 110e-6, 1e-12);
}

TEST_F(estimateTest, whatIsNotMarkedTakesNoTime)
{
    addElement(root, project, {pt(0, 0), pt(10, 0)})->flags = ENTITY_FLAG_NOT_PROCESSED;
    auto *bitmap = new entityBase(&project, root);
    bitmap->type = ENTITY_TYPE_SCANNER_BITMAP;
    setPoints(bitmap, {pt(0, 0), pt(50, -50)});
    root->addChild(bitmap, nullptr, false, false);
    EXPECT_EQ(estimateOf(project), 0.0);
}

TEST_F(estimateTest, movesCountTheirSlowestAxis)
{
    scriptedPlugins scripted;
    setPluginServices(&scripted);
    entityPrimary *move = addElement(root, project, {pt(0, 0)});
    move->descriptor = descriptorWith(DESCRIPTOR_FLAG_NO_GEOMETRY, DESCRIPTOR_IF_DEVICE_DATA);
    scripted.data[move] = {0, BIN_OUTPUT_MOTION1, motionBlockOf(-6000, 2000, 1000, 0)};
    EXPECT_DOUBLE_EQ(estimateOf(project), 3.0); // |-6000| / 2000; the axis without speed adds nothing
    EXPECT_EQ(scripted.releases, 1);

    std::vector<uint8_t> uncounted = motionBlockOf(6000, 2000);
    uncounted[MOTION_OFFSET_FLAGS] = 0;
    scripted.data[move] = {0, BIN_OUTPUT_MOTION1, uncounted};
    EXPECT_EQ(estimateOf(project), 0.0);
}

TEST_F(estimateTest, simulateStepsTheInputsOnceAndReportsTheEstimate)
{
    scriptedPlugins scripted;
    setPluginServices(&scripted);
    entityPrimary *e = addElement(root, project, {pt(0, 0), pt(10, 0)});
    auto *input = new entityInput(&project, e);
    e->input = input;
    scripted.inputs.insert(input);
    double seconds = 0;
    EXPECT_EQ(estimateProcessTime(&project, nullptr, &seconds), RESULT_OK);
    EXPECT_NEAR(seconds, 10 * 1000.0 / 500000 + 110e-6, 1e-12);
    EXPECT_EQ(scripted.steps[input], 1);
}

TEST(estimateMessage, roundsToSixDecimalsWithAPointWhateverTheLocale)
{
    const char *previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string kept = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // may be missing; the result must not depend on it
    EXPECT_EQ(estimateMessage(0.02011), "Estimated total process time: 0.020110 sec");
    EXPECT_EQ(estimateMessage(1234.5), "Estimated total process time: 1234.500000 sec");
    EXPECT_EQ(estimateMessage(0.0000014999), "Estimated total process time: 0.000001 sec");
    EXPECT_EQ(estimateMessage(0.0000025001), "Estimated total process time: 0.000003 sec");
    EXPECT_EQ(estimateMessage(0), "Estimated total process time: 0.000000 sec");
    std::setlocale(LC_NUMERIC, kept.c_str());
}

// ---- data inputs ----------------------------------------------------------------------------

TEST_F(estimateTest, inputsStepOncePerCallEvenWhenReferencedTwice)
{
    scriptedPlugins scripted;
    setPluginServices(&scripted);
    entityGroup *g = addGroup(root, project);
    entityPrimary *a = addElement(g, project, {pt(0, 0)});
    entityPrimary *b = addElement(root, project, {pt(1, 0)});
    entityPrimary *silent = addElement(root, project, {pt(2, 0)});
    auto *inputA = new entityInput(&project, a);
    auto *inputB = new entityInput(&project, b);
    auto *inputSilent = new entityInput(&project, silent); // its plug-in has no trigger
    a->input = inputA;
    b->input = inputB;
    silent->input = inputSilent;
    scripted.inputs = {inputA, inputB};
    auto *refs = new entityReferenceGroup(&project, root);
    root->addChild(refs, nullptr, false, false);
    refs->addChild(a, nullptr, false, false);

    dataProcessing local(&project, nullptr);
    std::vector<entityBase *> stepped;
    EXPECT_EQ(local.triggerInputs(root, -1, &stepped), 2);
    EXPECT_EQ(stepped, (std::vector<entityBase *>{a, b}));
    EXPECT_EQ(scripted.stepCalls[inputA], 1);
    EXPECT_EQ(scripted.steps[inputA], -1);
    EXPECT_EQ(local.triggerInputs(root, 0), 2);
    EXPECT_EQ(scripted.stepCalls[inputB], 2);
    EXPECT_EQ(scripted.steps[inputB], -1);
    refs->removeAll(false);
}

TEST_F(estimateTest, aSteppedSerialNumberRedrawsTheNumberItFeeds)
{
    // The staged element plug-ins: a number element fed by a serial input.
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        loadElementPlugins(new projectData()); // the lists live for the whole run
    }
    setPluginServices(&elementPluginHost());
    vadoExternalIOLib *number = primaryPluginLibs ? primaryPluginLibs->findByPath("priplugins/libnumber.so") : nullptr;
    vadoExternalIOLib *serial = inputPluginLibs ? inputPluginLibs->findByPath("inputplugins/libserial.so") : nullptr;
    ASSERT_TRUE(number && serial);
    entityBase *element = number->createElement(root, &project, false);
    ASSERT_NE(element, nullptr);
    ASSERT_NE(serial->createElement(element, &project, false), nullptr);
    root->updateGeometries(&project, element, true, nullptr);
    const std::vector<geometryPoint> before(element->transformedPoints,
                                            element->transformedPoints + element->pointCount);
    project.projectSaved = true;

    EXPECT_EQ(stepDataInputs(&project, +1), 1);
    const std::vector<geometryPoint> after(element->transformedPoints,
                                           element->transformedPoints + element->pointCount);
    EXPECT_TRUE(before.size() != after.size() ||
                std::memcmp(before.data(), after.data(), before.size() * sizeof(geometryPoint)) != 0);
    EXPECT_FALSE(project.projectSaved); // the input's new value is saved with the project

    EXPECT_EQ(stepDataInputs(&project, -1), 1);
    ASSERT_EQ(element->pointCount, before.size());
    EXPECT_EQ(std::memcmp(element->transformedPoints, before.data(), before.size() * sizeof(geometryPoint)), 0);
    root->removeAll(true);
}
