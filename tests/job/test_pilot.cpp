// The pilot-laser outline: what it holds for each outline mode, the pilot
// correction, and how the pilot road traces it on the card.

#include "jobTestSupport.h"

#include "output/pilotOutline.h"

namespace {

// An outline point reduced to what these tests compare: x and y in millimetres and whether a jump
// ends the run here. Its z and any other flags are left out.
struct xy {
    double x, y;
    bool jump;
    // The tolerance absorbs the rounding of the scaling arithmetic; the jump flag must match
    // exactly.
    bool operator==(const xy &o) const
    {
        return std::fabs(x - o.x) < 1e-9 && std::fabs(y - o.y) < 1e-9 && jump == o.jump;
    }
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of xy for a
// failed comparison to print readable points.
std::ostream &operator<<(std::ostream &out, const xy &p)
{
    return out << "(" << p.x << "," << p.y << (p.jump ? ",J" : "") << ")";
}

// Reads transformedPoints, not points, and masks the flags down to the jump bit.
std::vector<xy> pointsOf(const entityBase &outline)
{
    std::vector<xy> out;
    for (uint32_t i = 0; i < outline.pointCount; ++i) {
        const geometryPoint &p = outline.transformedPoints[i];
        out.push_back({p.x, p.y, (p.flags & VADO_PT_JUMP) != 0});
    }
    return out;
}

// The five points of a closed rectangle in the order the outline must have: from the top left
// corner clockwise and back to it, with the jump only on the closing point.
std::vector<xy> rectangle(double minX, double minY, double maxX, double maxY)
{
    return {{minX, maxY, false}, {maxX, maxY, false}, {maxX, minY, false}, {minX, minY, false}, {minX, maxY, true}};
}

std::vector<xy> operator+(std::vector<xy> a, const std::vector<xy> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// The working area spans 0 to 100 mm on both axes, given in thousandths of a millimetre, so its
// centre is (50, 50). Factors are in millionths: 1000000 leaves the size as it is. Pilot bit 3
// appears in the card's transcript as mask 0x8.
class pilotTest : public jobTest {
protected:
    void SetUp() override
    {
        jobTest::SetUp();
        project.workingAreaWidth = 100000;
        project.workingAreaHeight = 100000;
        project.workingAreaLeft = 0;
        project.workingAreaTop = 100000;
        project.pilotFactorX = 1000000;
        project.pilotFactorY = 1000000;
        project.pilotPort = PORT_DIGITAL1_8;
        project.pilotBit = 3;
        outline = std::make_unique<entityPrimary>(&project, nullptr);
    }
    // Builds into the one outline of the fixture, so a second call in a test also checks that the
    // points of the first are gone. The check is an EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    std::vector<xy> build(entityBase *source, int mode)
    {
        EXPECT_EQ(buildPilotOutline(outline.get(), source, mode, &project), RESULT_OK);
        return pointsOf(*outline);
    }
    std::unique_ptr<entityPrimary> outline;
};

TEST_F(pilotTest, outlinesForEachMode)
{
    addElement(root, project, {pt(1, 1), pt(3, 2)});
    // Four points, one more than the individual mode keeps as they are.
    addElement(root, project, {pt(10, 10), pt(12, 10), pt(12, 14), pt(10, 14, true)});
    addElement(root, project, {pt(-5, 0)});
    // Total: one rectangle around all three.
    EXPECT_EQ(build(root, OUTLINE_TOTAL), rectangle(-5, 0, 12, 14));
    // Individual: up to three points as they are, ending with a jump; more
    // points give the element's rectangle.
    EXPECT_EQ(build(root, OUTLINE_ELEMENTS), (std::vector<xy>{{1, 1, false}, {3, 2, true}} + rectangle(10, 10, 12, 14) +
                                              std::vector<xy>{{-5, 0, true}}));
    // Real shapes: the points themselves, each element ending with a jump.
    EXPECT_EQ(build(root, OUTLINE_SHAPES), (std::vector<xy>{{1, 1, false},
                                                            {3, 2, true},
                                                            {10, 10, false},
                                                            {12, 10, false},
                                                            {12, 14, false},
                                                            {10, 14, true},
                                                            {-5, 0, true}}));
}

TEST_F(pilotTest, theOutlineCoversWhatTheJobMarksAndNothingElse)
{
    // Left in by mistake, this element would stretch the total rectangle to 60, 60.
    addElement(root, project, {pt(50, 50), pt(60, 60)})->flags = ENTITY_FLAG_NOT_PROCESSED;
    addGroup(root, project); // empty: adds nothing
    entityGroup *g = addGroup(root, project);
    entityPrimary *member = addElement(g, project, {pt(0, 0), pt(1, 0)});
    member->copiesX = 2;
    // Copy distances count 10000 to the millimetre, unlike the working area's 1000.
    member->copyDistanceX = 100000; // and a copy 10 mm to the right
    // The attachment is repeated with the copy: (0, 1) comes back as (10, 1), after the copy's own
    // points.
    addAttachment(member, project, {pt(0, 1)});
    auto *image = new entityBase(&project, root);
    image->type = ENTITY_TYPE_IMAGE;
    setPoints(image, {pt(-40, 40), pt(40, -40)});
    root->addChild(image, nullptr, false, false);
    EXPECT_EQ(
        build(root, OUTLINE_SHAPES),
        (std::vector<xy>{{0, 0, false}, {1, 0, true}, {0, 1, true}, {10, 0, false}, {11, 0, true}, {10, 1, true}}));
    // The width is the member's 1 mm plus the copy distance of 10 mm; the height comes from the
    // attachment alone.
    EXPECT_EQ(build(root, OUTLINE_TOTAL), rectangle(0, 0, 11, 1));
}

TEST_F(pilotTest, nothingToMarkGivesAnEmptyOutline)
{
    // An empty source is not an error: build() still expects RESULT_OK.
    addGroup(root, project);
    EXPECT_TRUE(build(root, OUTLINE_TOTAL).empty());
    EXPECT_TRUE(build(root, OUTLINE_ELEMENTS).empty());
}

TEST_F(pilotTest, correctionAboutTheWorkingAreasCentre)
{
    struct correction {
        int32_t factorX, factorY, offsetX, offsetY;
        xy in, out;
    };
    // Scaling works on the distance from the centre: x 60 with factor 1.01 gives 50 + 10 * 1.01 =
    // 60.1, and y 30 with 0.99 gives 50 - 20 * 0.99 = 30.2. The centre itself stays put. Offsets
    // are in thousandths of a millimetre, so 500 adds 0.5.
    const correction cases[] = {
        {1010000, 1000000, 0, 0, {60, 30, false}, {60.1, 30, false}},
        {1000000, 990000, 0, 0, {60, 30, false}, {60, 30.2, false}},
        {1010000, 990000, 0, 0, {50, 50, false}, {50, 50, false}},
        {1000000, 1000000, 500, -250, {60, 30, false}, {60.5, 29.75, false}},
        {1000000, 1000000, 0, 0, {12.3456, -7, false}, {12.3456, -7, false}},
    };
    for (const correction &c : cases) {
        project.pilotFactorX = c.factorX;
        project.pilotFactorY = c.factorY;
        project.pilotOffsetX = c.offsetX;
        project.pilotOffsetY = c.offsetY;
        geometryPoint p = pt(c.in.x, c.in.y, false, 7);
        applyPilotCorrection(&p, 1, &project);
        EXPECT_EQ((xy{p.x, p.y, false}), c.out);
        // The correction is flat: z passes through unchanged.
        EXPECT_EQ(p.z, 7);
    }
}

TEST_F(pilotTest, thePilotRoadLightsEachRunAndNotTheMovesBetween)
{
    ASSERT_TRUE(openDevices());
    // A value easy to recognise below, where it must turn up as the jumpDelay of the first vector
    // block.
    penB->markDelay = 321;
    // Two runs: a line and a dot.
    std::unique_ptr<entityPrimary> shape = std::make_unique<entityPrimary>(&project, nullptr);
    // The jump on the second point ends the line, which leaves the third as a run of its own. The
    // z of 5 must not reach the card.
    setPoints(shape.get(), {pt(0, 0), pt(10, 0, true, 5), pt(20, 20, true)});
    EXPECT_EQ(runJob(shape.get(), 1), RESULT_OK);
    EXPECT_EQ(cardBlocks(),
              (std::vector<std::string>{"move s0 pace250000 0,0", "pilot on", "move s0 0,0 10000,0", "pilot off",
                                        "move s0 20000,20000", "pilot on", "pilot off", "exec"}));
    // Pace: the pilot pen's mark speed and mark delay, the element pen's
    // in-polygon delay; no laser, no z.
    const auto first = linesWith(card, "block vector");
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first[0].find("valid=0x1440 "), std::string::npos) << first[0];
    EXPECT_NE(first[0].find("jumpDelay=321 polygonDelay=130"), std::string::npos) << first[0];
    // One switch on and one switch off for each of the two runs, with a mask that touches the
    // pilot bit only.
    EXPECT_EQ(linesWith(card, "id=0x2000 value=0x8 mask=0x8").size(), 2u);
    EXPECT_EQ(linesWith(card, "id=0x2000 value=0x0 mask=0x8").size(), 2u);
}

TEST_F(pilotTest, aStoppedRoundSwitchesThePilotOff)
{
    ASSERT_TRUE(openDevices({{"executionTime", "20"}}));
    std::unique_ptr<entityPrimary> shape = std::make_unique<entityPrimary>(&project, nullptr);
    std::vector<geometryPoint> points;
    // Every point is a jump, so the round is twenty dots, each with its own switching on and off.
    for (int i = 0; i < 20; ++i)
        points.push_back(pt(i, 0, true));
    setPoints(shape.get(), points);
    driver->beginJob();
    std::atomic<int> result{-1};
    // The round runs on its own thread because process() has to be under way when this thread
    // calls stop().
    std::thread round([&] { result = driver->process(shape.get(), &project, nullptr, true, 1); });
    // Stop once the card has switched the pilot on.
    ASSERT_TRUE(eventually([&] { return !linesWith(card, "busy").empty(); }));
    tova_util_sleep(50);
    driver->stop();
    // Join before reading the result and the blocks, so that the round has sent everything it will
    // send.
    round.join();
    EXPECT_EQ(result.load(), dataProcessing::JOB_STOPPED);
    const std::vector<std::string> blocks = cardBlocks();
    // Keeps size() - 2 below from wrapping round.
    ASSERT_GE(blocks.size(), 2u);
    EXPECT_EQ(blocks[blocks.size() - 2], "pilot off");
    EXPECT_EQ(blocks.back(), "exec");
    // The card runs that last job: the pilot output ends switched off.
    EXPECT_TRUE(eventually([&] { return linesWith(card, "job done").size() == 1; }));
}

TEST_F(pilotTest, aPilotOutputTheCardDoesNotHaveFailsTheRound)
{
    ASSERT_TRUE(openDevices());
    project.pilotPort = 0x40; // no such port
    std::unique_ptr<entityPrimary> shape = std::make_unique<entityPrimary>(&project, nullptr);
    setPoints(shape.get(), {pt(0, 0), pt(1, 0)});
    EXPECT_EQ(runJob(shape.get(), 1), dataProcessing::PILOT_SWITCH_FAILED);
    EXPECT_TRUE(driver->isStopped());
    // Without an exec, nothing sent before the failure is run.
    EXPECT_EQ(countOf(cardBlocks(), "exec"), 0);
    // The error is reported through the GUI-thread queue, so it shows in errors only once the
    // queue is served. It carries the cause, while the job's result names the failed switching.
    hostQueue.serve();
    EXPECT_EQ(hostQueue.errors, std::vector<int>{RESULT_INVALID_DATA});
}
