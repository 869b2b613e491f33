// The tool edition's process-time simulator against times worked out by
// hand: lines, dots, jumps, delays, copies, flags, attachments, motion
// blocks (scripted and from our motion plug-in), pen fallbacks, hostile
// values, and the data-input steps of the Process menu.

#include "model/modelTestSupport.h"
#include "model/scriptedPlugins.h"

#include "edition/dataProcessing.h"
#include "model/byteOrder.h"
#include "model/entityAdditional.h"
#include "model/entityGroup.h"
#include "model/entityInput.h"
#include "model/entityPrimary.h"
#include "model/pluginHost.h"
#include "model/resultCodes.h"
#include "model/vadoExternalIOLib.h"
#include "plugins/ioPluginInterface.h"
#include "tova.h"

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

// Builds small projects out of a few points, runs the simulator over them and compares the seconds
// with sums written out in the test. The fixture gives the first pen round speeds and delays and
// installs scripted plug-ins; the helpers hang elements, groups and attachments into the root
// group, and estimate() walks them. The later tests step data inputs, and a derived fixture
// replaces the scripted plug-ins with the real plug-in host. Plug-in services are set globally, so
// the last SetUp call to set them decides which ones a test uses.
static_assert(QV_EDITION_TOOL == 1, "built for the tool edition");

namespace {

// Clears the whole struct first, so fields not named here are 0. The jump flag belongs to the
// point a move ends at: the tool is off on the way to it.
geometryPoint pt(double x, double y, bool jump = false)
{
    geometryPoint p;
    std::memset(&p, 0, sizeof p);
    p.x = x;
    p.y = y;
    p.flags = jump ? VADO_PT_JUMP : 0;
    return p;
}

// Returns nothing because ASSERT_TRUE needs a void function. A failure there leaves this helper
// but not the test that called it.
void setPoints(entityBase *element, const std::vector<geometryPoint> &points)
{
    element->points = vado_geom_realloc(element->points, static_cast<int>(points.size()));
    // A null array is acceptable when there are no points to hold.
    ASSERT_TRUE(element->points || points.empty());
    for (size_t i = 0; i < points.size(); ++i)
        element->points[i] = points[i];
    // The count is set once the array is large enough and filled, and the geometry is updated
    // last, since it works from both.
    element->pointCount = static_cast<uint32_t>(points.size());
    element->updateGeometry(true);
}

// Takes the project's first pen, the one whose values the fixture sets. Tests that want another
// pen change it on the returned element.
entityPrimary *addElement(entityGroup *parent, projectData &project, const std::vector<geometryPoint> &points)
{
    auto *element = new entityPrimary(&project, parent);
    element->pen = project.pens[0];
    setPoints(element, points);
    parent->addChild(element, nullptr, false, false);
    return element;
}

entityGroup *addGroup(entityGroup *parent, projectData &project)
{
    auto *group = new entityGroup(&project, parent);
    parent->addChild(group, nullptr, false, false);
    return group;
}

// The owner is cast without a check, so it has to be a primary element or a group. Its list of
// attachments is created with the first one.
entityAdditional *addAttachment(entityBase *owner, projectData &project, const std::vector<geometryPoint> &points)
{
    auto *primary = static_cast<entityPrimary *>(owner);
    if (!primary->attachments)
        primary->attachments = new entityGroup(&project, nullptr);
    auto *attachment = new entityAdditional(&project, owner);
    attachment->pen = project.pens[0];
    setPoints(attachment, points);
    primary->attachments->addChild(attachment, nullptr, false, false);
    // Set after addChild, so that the parent is the owner in the end and not the group that holds
    // the attachments.
    attachment->parent = owner;
    return attachment;
}

entityDescriptor *descriptorWith(uint32_t flags, uint32_t interfaceBits)
{
    // Elements keep a plain pointer to their descriptor. The deque does not move its entries when
    // it grows, and being static it outlives the elements.
    static std::deque<entityDescriptor> kept;
    kept.emplace_back();
    kept.back().flags = flags;
    kept.back().interfaceBits = interfaceBits;
    return &kept.back();
}

// A motion block (7/5) that counts in the estimate, with axis 0 and 1.
std::vector<uint8_t> motionBlock(int32_t position, int32_t speed, int32_t position2 = 0, int32_t speed2 = 0)
{
    // The size asked for is the payload without the 32 bytes of header, while the copy below takes
    // the block as a whole.
    void *made = tova_util_alloc_bin_data(BLOCK_TYPE_DEVICE, BLOCK_MOTION, 0, MOTION_BLOCK_SIZE - 32);
    std::vector<uint8_t> block(static_cast<uint8_t *>(made), static_cast<uint8_t *>(made) + MOTION_BLOCK_SIZE);
    // The bytes were copied into the vector, so the block can be given back here and callers have
    // nothing to release.
    tova_util_release_bin_data(made);
    // Marks the block as one that counts; a test clears this byte to get a block that does not.
    block[MOTION_OFFSET_FLAGS] = 1;
    // The cast keeps the bit pattern of a negative position. The second axis follows 4 bytes
    // behind the first.
    storeU32(&block[MOTION_OFFSET_POSITIONS], static_cast<uint32_t>(position));
    storeU32(&block[MOTION_OFFSET_SPEEDS], static_cast<uint32_t>(speed));
    storeU32(&block[MOTION_OFFSET_POSITIONS + 4], static_cast<uint32_t>(position2));
    storeU32(&block[MOTION_OFFSET_SPEEDS + 4], static_cast<uint32_t>(speed2));
    return block;
}

// The pen of every case: on speed 1000 mm/s (1 mm takes 1 ms), off speed
// 2000 mm/s, tool off delay 100 us, tool on delay 200 us, in-polygon delay
// 300 us.
constexpr double ON_MM = 0.001, OFF_MM = 0.0005, OFF_DELAY = 100e-6, ON_DELAY = 200e-6, CORNER = 300e-6;

class toolSimulator : public modelTest {
protected:
    // The base class goes first, because the project and its pens must exist before they are
    // changed.
    void SetUp() override
    {
        modelTest::SetUp();
        setPluginServices(&scripted);
        penData &pen = *project.pens[0];
        // Speeds are in micrometres per second and delays in microseconds, so 1000000 stands for
        // 1000 mm/s.
        pen.markSpeed = 1000000;
        pen.jumpSpeed = 2000000;
        pen.toolOffDelay = 100;
        pen.toolOnDelay = 200;
        pen.inPolygonDelay = 300;
        root = project.rootGroup;
    }
    // Walks the project with a new simulator, so no time is carried over from an earlier call. The
    // result code is checked without stopping the test, and tests of a refusal pass the code they
    // expect and ignore the seconds.
    double estimate(int expectedResult = RESULT_OK)
    {
        dataProcessing simulator(&project, nullptr);
        EXPECT_EQ(simulator.process(root, &project, nullptr, false, -1), expectedResult);
        return simulator.getEstimatedTime();
    }
    scriptedPlugins scripted;
    entityGroup *root = nullptr;
};

} // namespace

TEST_F(toolSimulator, elementsAgainstHandComputedTimes)
{
    struct caseRow {
        const char *what;
        std::vector<geometryPoint> points;
        double seconds;
    };
    const caseRow cases[] = {
        // Path, no lead-in (it starts at the origin), one tool off delay;
        // no on/off, off/on or corner delay.
        {"two-point on-move", {pt(0, 0), pt(10, 0)}, 10 * ON_MM + OFF_DELAY},
        // The lead-in runs from the origin at the off speed.
        {"lead-in", {pt(3, 4), pt(13, 4)}, 10 * ON_MM + 5 * OFF_MM + OFF_DELAY},
        // 3 mm on, 1 mm off; one on/off (at the jump), one corner (the
        // second of two on-moves), one off/on (after the jump).
        {"polyline with a jump",
         {pt(0, 0), pt(1, 0), pt(2, 0, true), pt(3, 0), pt(4, 0)},
         3 * ON_MM + 1 * OFF_MM + ON_DELAY + CORNER + OFF_DELAY + OFF_DELAY},
        // Two corners in a closed triangle of 3-4-5.
        {"triangle", {pt(0, 0), pt(3, 0), pt(3, 4), pt(0, 0)}, 12 * ON_MM + 2 * CORNER + OFF_DELAY},
        // A dot: only its lead-in and the tool off delay.
        {"dot", {pt(6, 8, true)}, 10 * OFF_MM + OFF_DELAY},
    };
    for (const caseRow &c : cases) {
        // Each case is measured alone first; the tolerance leaves room for rounding in doubles and
        // nothing else.
        root->removeAll(true);
        addElement(root, project, c.points);
        EXPECT_NEAR(estimate(), c.seconds, 1e-12) << c.what;
    }
    // All of them together: the lead-in of each starts at the origin.
    root->removeAll(true);
    // The five cases take 10.1, 12.6, 4.2, 12.7 and 5.1 ms, together 44.7 ms. A lead-in measured
    // from the end of the previous element would give a different sum.
    double total = 0;
    for (const caseRow &c : cases) {
        addElement(root, project, c.points);
        total += c.seconds;
    }
    EXPECT_NEAR(estimate(), total, 1e-12);
}

TEST_F(toolSimulator, theDelaySumsAreThoseOfThePenTheWalkUses)
{
    entityPrimary *e = addElement(root, project, {pt(0, 0), pt(1, 0), pt(2, 0, true), pt(3, 0)});
    // Another pen's values stand in the element until the walk recomputes.
    e->pen = nullptr;
    // Without a pen the sums come out as 0, so the values checked after the walk can only have
    // been computed by it.
    e->computeBounds();
    EXPECT_EQ(e->markToJumpDelaySum, 0.0);
    // 2 ms on, 0.5 ms off and 0.7 ms of delays make 3.2 ms. The element still has no pen of its
    // own, so the walk must use the default pen.
    EXPECT_NEAR(estimate(), 2 * ON_MM + 1 * OFF_MM + ON_DELAY + CORNER + OFF_DELAY + OFF_DELAY, 1e-12);
    // The sums stay in the element after the walk, in microseconds as the pen's delays are.
    EXPECT_EQ(e->markToJumpDelaySum, 200.0);
    EXPECT_EQ(e->cornerDelaySum, 300.0);
    EXPECT_EQ(e->jumpToMarkDelaySum, 100.0);
}

TEST_F(toolSimulator, anEmptyProjectTakesNoTime)
{
    EXPECT_EQ(estimate(), 0.0);
    // Starts at -1, so the 0 expected below shows that the function wrote its result.
    double seconds = -1;
    EXPECT_EQ(estimateProcessTime(&project, nullptr, &seconds), RESULT_OK);
    EXPECT_EQ(seconds, 0.0);
    EXPECT_EQ(estimateMessage(seconds), "Estimated total process time: 0.000000 sec");
    dataProcessing simulator(&project, nullptr);
    // A missing root is an error and not a project that takes no time.
    EXPECT_EQ(simulator.process(nullptr, &project, nullptr, false, -1), RESULT_NOT_FOUND);
}

TEST_F(toolSimulator, copiesMultiplyByXAndYButNotZ)
{
    entityPrimary *e = addElement(root, project, {pt(0, 0), pt(10, 0)});
    e->copiesX = 2;
    e->copiesY = 3;
    e->copiesZ = 4;
    e->copyDistanceX = 1000000; // the offsets do not change the estimate
    // 2 times 3 copies of 10.1 ms are 60.6 ms; counting the 4 copies in Z would give 242.4 ms.
    EXPECT_NEAR(estimate(), 6 * (10 * ON_MM + OFF_DELAY), 1e-12);
    e->copiesX = 0; // no copy at all
    EXPECT_EQ(estimate(), 0.0);
}

TEST_F(toolSimulator, flagsLeaveElementsOutButGroupAttachmentsStillCount)
{
    // Either flag alone is enough to leave out an element directly under the root.
    addElement(root, project, {pt(0, 0), pt(10, 0)})->flags = ENTITY_FLAG_OUTPUT_BY_GROUP;
    addElement(root, project, {pt(0, 0), pt(10, 0)})->flags = ENTITY_FLAG_NOT_PROCESSED;
    EXPECT_EQ(estimate(), 0.0);

    // A group child with the flag: its members are left out, the group's
    // additional geometry is not, with the group's copies and its own.
    entityGroup *group = addGroup(root, project);
    // Its 50 mm would show clearly in the estimate if the group's flag did not keep it out.
    addElement(group, project, {pt(0, 0), pt(50, 0)});
    group->flags = ENTITY_FLAG_OUTPUT_BY_GROUP;
    group->copiesX = 2;
    entityAdditional *hatch = addAttachment(group, project, {pt(0, 0), pt(4, 0)});
    hatch->copiesY = 3;
    // One hatch takes 4.1 ms; two copies of the group times three of its own give 24.6 ms.
    EXPECT_NEAR(estimate(), 2 * 3 * (4 * ON_MM + OFF_DELAY), 1e-12);
}

TEST_F(toolSimulator, aPrimaryElementsAttachmentsCountAtEachCopyOfTheirOwnAsDrawn)
{
    entityPrimary *e = addElement(root, project, {pt(0, 0), pt(10, 0)});
    e->copiesX = 2;
    entityAdditional *extra = addAttachment(e, project, {pt(0, 0), pt(2, 0)});
    extra->copiesX = 5; // drawn five times for each copy of its owner
    // Must come after addAttachment, which created the list it is added to. If its 100 mm counted,
    // each copy would take at least 100 ms more.
    auto *other = new entityBase(&project, e); // post-processing: no time
    other->type = ENTITY_TYPE_POSTPROC;
    setPoints(other, {pt(0, 0), pt(100, 0)});
    e->attachments->addChild(other, nullptr, false, false);
    // One copy takes 10.1 ms plus 5 times 2.1 ms, which is 20.6 ms, so two copies take 41.2 ms.
    EXPECT_NEAR(estimate(), 2 * (10 * ON_MM + OFF_DELAY + 5 * (2 * ON_MM + OFF_DELAY)), 1e-12);
}

TEST_F(toolSimulator, elementsWithoutAPenOfTheListUseTheDefaultPen)
{
    penData &slow = *project.pens[1];
    // Copies the pen whole, so that the two differ in the default flag and the on speed and
    // nothing else can explain a change in time.
    slow = *project.pens[0];
    slow.penFlags = PEN_FLAG_DEFAULT;
    slow.markSpeed = 500000; // 1 mm takes 2 ms
    // Takes the flag from the first pen, so the fallback has to pick the slow one: 20.1 ms instead
    // of 10.1 ms.
    project.pens[0]->penFlags = 0;
    entityPrimary *e = addElement(root, project, {pt(0, 0), pt(10, 0)});
    e->pen = nullptr;
    EXPECT_NEAR(estimate(), 10 * 2 * ON_MM + OFF_DELAY, 1e-12);
    e->pen = project.pens[0];
    EXPECT_NEAR(estimate(), 10 * ON_MM + OFF_DELAY, 1e-12);
}

TEST_F(toolSimulator, speedsOfZeroAddNoTimeInsteadOfDividing)
{
    penData &pen = *project.pens[0];
    pen.markSpeed = 0;
    pen.jumpSpeed = 0;
    // One jump followed by one on-move gives one on/off and one off/on delay, then the final tool
    // off delay: 0.4 ms in all, with no corner.
    addElement(root, project, {pt(5, 5), pt(10, 0, true), pt(20, 0)});
    const double seconds = estimate();
    EXPECT_TRUE(std::isfinite(seconds));
    EXPECT_NEAR(seconds, ON_DELAY + OFF_DELAY + OFF_DELAY, 1e-12);
    // A check for 0 alone would let these through and subtract time, so anything not above 0 has
    // to be left out.
    pen.markSpeed = -5; // a negative speed from a file adds nothing either
    pen.jumpSpeed = INT32_MIN;
    EXPECT_NEAR(estimate(), ON_DELAY + OFF_DELAY + OFF_DELAY, 1e-12);
}

TEST_F(toolSimulator, motionBlocksAddTheirSlowestAxis)
{
    entityPrimary *move = addElement(root, project, {pt(0, 0)});
    // With this flag the element's single point adds nothing, so the block is what gets measured.
    move->descriptor = descriptorWith(DESCRIPTOR_FLAG_NO_GEOMETRY, DESCRIPTOR_IF_DEVICE_DATA);
    struct blockRow {
        const char *what;
        uint32_t receiver;
        std::vector<uint8_t> block;
        double seconds;
    };
    std::vector<uint8_t> unflagged = motionBlock(6000, 2000);
    unflagged[MOTION_OFFSET_FLAGS] = 0;
    std::vector<uint8_t> shortBlock = motionBlock(6000, 2000);
    // The block states a length 4 bytes short of a motion block, although the vector still has all
    // its bytes. The stated length must decide.
    const uint32_t shortLength = MOTION_BLOCK_SIZE - 4;
    std::memcpy(&shortBlock[4], &shortLength, 4);
    std::vector<uint8_t> otherKind = motionBlock(6000, 2000);
    otherKind[9] = 4;
    // The axes move together, so the slower one counts: 6000 at 2000 takes 3 s against 1 s for the
    // other. The sign of a position does not matter. INT32_MIN has no positive counterpart in 32
    // bits, so it must be widened before the sign is dropped.
    const std::vector<blockRow> rows = {
        {"slowest axis", BIN_OUTPUT_MOTION1, motionBlock(-6000, 2000, 1000, 1000), 3.0},
        {"axis without speed", BIN_OUTPUT_MOTION2, motionBlock(1000, 1000, 9000, 0), 1.0},
        {"negative speed", BIN_OUTPUT_CARD, motionBlock(1000, -1, 0, 0), 0.0},
        {"most negative position", BIN_OUTPUT_MOTION1, motionBlock(INT32_MIN, 1), 2147483648.0},
        {"not counted", BIN_OUTPUT_MOTION1, unflagged, 0.0},
        {"shorter than a motion block", BIN_OUTPUT_MOTION1, shortBlock, 0.0},
        {"another kind of block", BIN_OUTPUT_MOTION1, otherKind, 0.0},
        {"unknown receiver", 0x2000000, motionBlock(6000, 2000), 0.0},
    };
    for (const blockRow &row : rows) {
        scripted.data[move] = {0, row.receiver, row.block};
        // Set back for each row, because the block must be released exactly once per walk, even
        // when it is not counted.
        scripted.releases = 0;
        // The plug-in's own step adds its (tiny) elapsed time.
        EXPECT_NEAR(estimate(), row.seconds, 0.05) << row.what;
        EXPECT_EQ(scripted.releases, 1) << row.what;
    }
    // A plug-in that fails delivers nothing, and its data is released.
    scripted.data[move] = {RESULT_NO_MEMORY, BIN_OUTPUT_MOTION1, motionBlock(6000, 2000)};
    scripted.releases = 0;
    EXPECT_NEAR(estimate(), 0.0, 0.05);
    EXPECT_EQ(scripted.releases, 1);
    // No block at all.
    scripted.data[move] = {0, BIN_OUTPUT_MOTION1, {}};
    EXPECT_NEAR(estimate(), 0.0, 0.05);
    EXPECT_EQ(motionBlockTime(nullptr), 0.0);
}

TEST_F(toolSimulator, anElementWithGeometryAndAMotionBlockCountsBoth)
{
    entityPrimary *e = addElement(root, project, {pt(0, 0), pt(10, 0)});
    e->descriptor = descriptorWith(0, DESCRIPTOR_IF_DEVICE_DATA);
    // 500 at 1000 takes 0.5 s, and without the no-geometry flag the line's 10.1 ms are added.
    scripted.data[e] = {0, BIN_OUTPUT_MOTION1, motionBlock(500, 1000)};
    EXPECT_NEAR(estimate(), 0.5 + 10 * ON_MM + OFF_DELAY, 0.05);
}

TEST_F(toolSimulator, projectsBeyondTheWalksLimitsAreRefused)
{
    entityPrimary *e = addElement(root, project, {pt(0, 0), pt(10, 0)});
    // The product is 1.6e19, too large for 32 bits and for a signed 64-bit number. A wrapped
    // product could look like a small, acceptable count.
    e->copiesX = 4000000000u;
    e->copiesY = 4000000000u;
    estimate(RESULT_INVALID_DATA);
    // 25 million fits into 32 bits, so here it is the limit on copies that refuses the project and
    // not an overflow.
    e->copiesX = 5000;
    e->copiesY = 5000; // 25 million copies
    estimate(RESULT_INVALID_DATA);
    // Back to one copy, so that the next refusal can come from the depth alone.
    e->copiesX = e->copiesY = 1;

    entityGroup *deep = root;
    // Runs WALK_MAX_DEPTH + 2 times, which puts the last group beyond the limit.
    for (int i = 0; i <= WALK_MAX_DEPTH + 1; ++i)
        deep = addGroup(deep, project);
    addElement(deep, project, {pt(0, 0), pt(1, 0)});
    estimate(RESULT_INVALID_DATA);
}

TEST(toolEstimateMessage, sixDecimalsRoundedHalfAwayWithAPointWhateverTheLocale)
{
    // The returned text may be overwritten by the next setlocale call, so it is copied before the
    // locale changes.
    const char *previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string kept = previous ? previous : "C";
    // German writes a decimal comma, which must not get into the message. On a system without this
    // locale the call changes nothing, and the checks still cover the rounding.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(estimateMessage(0.0101), "Estimated total process time: 0.010100 sec");
    // 2.5001 microseconds are rounded up to 3 in the sixth decimal.
    EXPECT_EQ(estimateMessage(0.0000025001), "Estimated total process time: 0.000003 sec");
    EXPECT_EQ(estimateMessage(2147483648.0), "Estimated total process time: 2147483648.000000 sec");
    // The locale belongs to the whole process, so later tests would otherwise run with the German
    // one.
    std::setlocale(LC_NUMERIC, kept.c_str());
}

// ---- data inputs ------------------------------------------------------------------------------

TEST_F(toolSimulator, stepsReachEveryInputOnceAndSimulateStepsByOne)
{
    // One input sits on an element inside a group and one directly below the root, so the search
    // has to go into groups.
    entityGroup *group = addGroup(root, project);
    entityPrimary *a = addElement(group, project, {pt(0, 0), pt(10, 0)});
    entityPrimary *b = addElement(root, project, {pt(0, 0), pt(10, 0)});
    entityPrimary *silent = addElement(root, project, {pt(0, 0)});
    auto *inputA = new entityInput(&project, a);
    auto *inputB = new entityInput(&project, b);
    auto *inputSilent = new entityInput(&project, silent); // its plug-in takes no steps
    a->input = inputA;
    b->input = inputB;
    silent->input = inputSilent;
    // The third input is left out of the script and takes no steps, so the calls below report 2
    // and not 3.
    scripted.inputs = {inputA, inputB};

    struct stepRow {
        int step;
        int sumA;
    };
    int sum = 0;
    // The running sum goes 1, 2, 1, 1. A step of 0 changes no value but still reaches both inputs
    // and counts as a change to the project.
    for (const stepRow &row : {stepRow{+1, 1}, stepRow{+1, 2}, stepRow{-1, 1}, stepRow{0, 1}}) {
        project.projectSaved = true;
        EXPECT_EQ(stepDataInputs(&project, row.step), 2);
        sum += row.step;
        EXPECT_EQ(scripted.steps[inputA], row.sumA);
        EXPECT_EQ(scripted.steps[inputB], sum);
        EXPECT_FALSE(project.projectSaved); // the inputs' values are saved with the project
    }
    EXPECT_EQ(scripted.stepCalls[inputA], 4);

    double seconds = 0;
    EXPECT_EQ(estimateProcessTime(&project, nullptr, &seconds), RESULT_OK);
    // The estimate steps the inputs by one itself, which takes the sum from 1 to 2.
    EXPECT_EQ(scripted.steps[inputA], 2);
    // Two lines of 10.1 ms and the tool off delay of the single point at the origin make 20.3 ms.
    EXPECT_NEAR(seconds, 2 * (10 * ON_MM + OFF_DELAY) + OFF_DELAY, 1e-12);
}

TEST_F(toolSimulator, aProjectWithoutInputsIsNotChangedByASteps)
{
    addElement(root, project, {pt(0, 0), pt(10, 0)});
    project.projectSaved = true;
    // No input was stepped, so the project must not be marked as changed.
    EXPECT_EQ(stepDataInputs(&project, +1), 0);
    EXPECT_TRUE(project.projectSaved);
}

// ---- our own plug-ins -------------------------------------------------------------------------

class toolSimulatorPlugins : public toolSimulator {
protected:
    void SetUp() override
    {
        toolSimulator::SetUp();
        // Shared by all tests of the fixture, so the libraries are loaded once per run and not
        // once per test.
        static bool loaded = false;
        if (!loaded) {
            loaded = true;
            loadElementPlugins(new projectData()); // the lists live for the whole run
        }
        // Has to follow the base SetUp, which installs the scripted plug-ins.
        setPluginServices(&elementPluginHost());
    }
    // The path must be spelled as the library was registered. A missing list or library gives
    // null, which the tests check before going on.
    static vadoExternalIOLib *library(vadoExternalIOLibs *list, const char *path)
    {
        return list ? list->findByPath(path) : nullptr;
    }
};

TEST_F(toolSimulatorPlugins, aMotionElementOfOurMotionPlugInAddsItsMove)
{
    vadoExternalIOLib *axis = library(primaryPluginLibs, "priplugins/libaxisdrive.so");
    ASSERT_NE(axis, nullptr);
    entityBase *move = axis->createElement(root, &project, false);
    ASSERT_NE(move, nullptr);
    motionParams params{};
    // The mask and the index have to name the same axis: axis B is entry 1 of the position and
    // speed arrays.
    params.axisMask = MOTION_MASK_AXIS_B;
    params.output = 1;
    params.position[1] = -12500; // 12.5 mm at 5 mm/s
    params.speed[1] = 5000;
    ASSERT_EQ(plugins().setMotionParameters(move, params), RESULT_OK);
    addElement(root, project, {pt(0, 0), pt(10, 0)});
    // 12500 at 5000 is 2.5 s whatever the direction; the tolerance covers the time the plug-in
    // call itself takes.
    EXPECT_NEAR(estimate(), 2.5 + 10 * ON_MM + OFF_DELAY, 0.05);
    root->removeAll(true);
}

TEST_F(toolSimulatorPlugins, aSerialNumberStepsAndTheNumberItFeedsIsRedrawn)
{
    vadoExternalIOLib *number = library(primaryPluginLibs, "priplugins/libnumber.so");
    vadoExternalIOLib *serial = library(inputPluginLibs, "inputplugins/libserial.so");
    ASSERT_TRUE(number && serial);
    entityBase *element = number->createElement(root, &project, false);
    ASSERT_NE(element, nullptr);
    ASSERT_NE(serial->createElement(element, &project, false), nullptr);
    // Redraws the number with its new serial number first, so that the points kept below differ
    // from the later ones by the step alone.
    root->updateGeometries(&project, element, true, nullptr);
    // Copied, because stepping redraws the element and changes these points.
    const std::vector<geometryPoint> before(element->transformedPoints,
                                            element->transformedPoints + element->pointCount);

    EXPECT_EQ(stepDataInputs(&project, +1), 1);
    const std::vector<geometryPoint> after(element->transformedPoints,
                                           element->transformedPoints + element->pointCount);
    // A different number may have a different count of points. Sizes are compared first, so memcmp
    // runs just when both lists are equally long.
    EXPECT_TRUE(before.size() != after.size() ||
                std::memcmp(before.data(), after.data(), before.size() * sizeof(geometryPoint)) != 0);
    EXPECT_EQ(stepDataInputs(&project, -1), 1);
    // Stops the test if the counts differ, since the comparison below would otherwise read past
    // the shorter list. Stepping back has to restore the points byte for byte.
    ASSERT_EQ(element->pointCount, before.size());
    EXPECT_EQ(std::memcmp(element->transformedPoints, before.data(), before.size() * sizeof(geometryPoint)), 0);
    root->removeAll(true);
}
