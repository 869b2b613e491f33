// The job walk against the simulated card: what a table of small projects
// sends, block by block; device data of element plug-ins with its waits and
// releases; stops; failures that must not end as a finished job.

#include "jobTestSupport.h"

#include "model/entityReferenceGroup.h"
#include "model/vadoExternalIOLib.h"

namespace {

// Builds small entity trees, has the driver mark them on a simulated card and compares the result
// code and the transcript of blocks with what is expected. The order is fixed: devices are opened,
// elements are hung under the fixture's root, runJob walks the tree, and the hostQueue is served
// before its errors are read. The root, project, driver, card and message list come from the
// fixture, so tests that run several jobs clear them in between. The later tests add scripted
// plug-in deliveries, whose waits and releases are counted, and a bitmap reader. One unit in pt()
// appears as 1000 in the transcript.
struct walkCase {
    const char *name;
    std::function<void(entityGroup *root, projectData &project, penData *penA, penData *penB)> build;
    std::vector<std::string> expected;
};

// Makes a pen that is not added to the project's pen list. The caller gets a plain pointer and
// must not delete it, as the static container keeps the pen until the program ends.
penData *strangerPen(int32_t power)
{
    // A deque, because push_back leaves references to its existing elements valid. With a vector,
    // a second call could move the pens and leave dangling the pointer an element already holds.
    static std::deque<penData> kept;
    kept.push_back(testPen());
    kept.back().power = power;
    return &kept.back();
}

} // namespace

TEST_F(jobTest, walkTable)
{
    ASSERT_TRUE(openDevices());
    const std::vector<walkCase> cases = {
        {"runs split at jump flags; a last point without flag ends the last run",
         [](entityGroup *root, projectData &project, penData *, penData *) {
             // The flag closes a run at the point that carries it. Points 0, 1 and 2 form one run,
             // 3 and 4 the next. In each, the last point goes in a block of its own with start
             // byte 0, so the first run is "0,0 1000,0" followed by "2000,0".
             addElement(root, project, {pt(0, 0), pt(1, 0), pt(2, 0, true), pt(3, 0), pt(4, 0, true)});
         },
         {"extras", "mark s1 pen50000 0,0 1000,0", "mark s0 2000,0", "mark s1 3000,0", "mark s0 4000,0", "exec"}},
        {"a dot: jump to the point, mark to itself",
         [](entityGroup *root, projectData &project, penData *, penData *) { addElement(root, project, {pt(5, -5)}); },
         {"extras", "mark s1 pen50000 5000,-5000", "mark s0 5000,-5000", "exec"}},
        {"jumps only: every point a dot of its own",
         [](entityGroup *root, projectData &project, penData *, penData *) {
             // A flagged point closes its run at once, so two flagged points in a row give two
             // runs of one point, each sent as a jump to the point and a mark to the same place.
             addElement(root, project, {pt(1, 1, true), pt(2, 2, true)});
         },
         {"extras", "mark s1 pen50000 1000,1000", "mark s0 1000,1000", "mark s1 2000,2000", "mark s0 2000,2000",
          "exec"}},
        {"pen changes: values and extras only when the pen differs from the last one sent",
         [](entityGroup *root, projectData &project, penData *penA, penData *penB) {
             // The pens go A, A, B, A. The second element sends neither extras nor pen values,
             // while the return to A sends both again: the comparison is with the last pen sent,
             // not with the pens already used in the job.
             addElement(root, project, {pt(0, 0), pt(1, 1)}, penA);
             addElement(root, project, {pt(2, 2), pt(3, 3)}, penA);
             addElement(root, project, {pt(4, 4)}, penB);
             addElement(root, project, {pt(5, 5)}, penA);
         },
         {"extras", "mark s1 pen50000 0,0", "mark s0 1000,1000", "mark s1 2000,2000", "mark s0 3000,3000", "extras",
          "mark s1 pen70000 4000,4000", "mark s0 4000,4000", "extras", "mark s1 pen50000 5000,5000",
          "mark s0 5000,5000", "exec"}},
        {"a pen not in the list falls back to the default pen; equal values find their pen",
         [](entityGroup *root, projectData &project, penData *, penData *penB) {
             // Power 99999 matches no pen in the list, so the default pen with 50000 is sent in
             // its place.
             addElement(root, project, {pt(0, 0)}, strangerPen(99999));
             penData *likeB = strangerPen(penB->power);
             // The speed is copied as well as the power, so that likeB equals penB in value while
             // being a different object. It is then marked with 70000, which shows that the
             // address does not decide.
             likeB->markSpeed = penB->markSpeed;
             addElement(root, project, {pt(1, 0)}, likeB);
             entityPrimary *none = addElement(root, project, {pt(2, 0)});
             // A null pen is allowed and ends at the default pen too. Extras are sent again here
             // because the element before it used 70000.
             none->pen = nullptr;
         },
         {"extras", "mark s1 pen50000 0,0", "mark s0 0,0", "extras", "mark s1 pen70000 1000,0", "mark s0 1000,0",
          "extras", "mark s1 pen50000 2000,0", "mark s0 2000,0", "exec"}},
        {"copies: Z outside X outside Y, offsets added; a count of 0 is one copy",
         [](entityGroup *root, projectData &project, penData *, penData *) {
             entityPrimary *e = addElement(root, project, {pt(0, 0)});
             e->copiesX = 2;
             e->copiesY = 2;
             // Zero has to count as one copy, otherwise the product over the axes would be 0 and
             // the element would vanish from the job.
             e->copiesZ = 0;
             // Copy distances are in 1/10000 mm, so 100000 gives an offset of 10000 in the
             // transcript and 50000 gives 5000. Y is the inner loop: 0,0 then 0,5000, and after
             // that the same pair at X 10000.
             e->copyDistanceX = 100000; // 10 mm
             e->copyDistanceY = 50000; // 5 mm
         },
         {"extras", "mark s1 pen50000 0,0", "mark s0 0,0", "mark s1 0,5000", "mark s0 0,5000", "mark s1 10000,0",
          "mark s0 10000,0", "mark s1 10000,5000", "mark s0 10000,5000", "exec"}},
        {"the layer does not decide: what the project holds is marked",
         [](entityGroup *root, projectData &project, penData *, penData *) {
             // The layer numbers are given out of order, 9 before 3, so the expected blocks also
             // show that the walk keeps list order and does not sort by layer.
             addElement(root, project, {pt(0, 0)})->layer = 9;
             addElement(root, project, {pt(1, 0)})->layer = 3;
         },
         {"extras", "mark s1 pen50000 0,0", "mark s0 0,0", "mark s1 1000,0", "mark s0 1000,0", "exec"}},
        {"unprocessed elements, elements output by a group, elements without geometry",
         [](entityGroup *root, projectData &project, penData *, penData *) {
             addElement(root, project, {pt(0, 0)})->flags = ENTITY_FLAG_NOT_PROCESSED;
             entityGroup *g = addGroup(root, project);
             addElement(g, project, {pt(1, 1)});
             // The flag sits on the group but silences its members: 1,1 never reaches the card,
             // while the attachment at 2,2 does.
             g->flags = ENTITY_FLAG_OUTPUT_BY_GROUP;
             addAttachment(g, project, {pt(2, 2)}); // still goes: the group's own geometry
             entityPrimary *control = addElement(root, project, {pt(9, 9)});
             // The element does have a point at 9,9. It is the descriptor's flag that keeps it out
             // of the transcript, not a lack of points.
             control->descriptor = descriptorWith(DESCRIPTOR_FLAG_NO_GEOMETRY, 0);
             addElement(root, project, {pt(3, 3)});
         },
         {"extras", "mark s1 pen50000 2000,2000", "mark s0 2000,2000", "mark s1 3000,3000", "mark s0 3000,3000",
          "exec"}},
        {"groups in list order, depth first; empty groups and light-table images send nothing",
         [](entityGroup *root, projectData &project, penData *, penData *) {
             entityGroup *g1 = addGroup(root, project);
             addElement(g1, project, {pt(0, 0)});
             entityGroup *g2 = addGroup(g1, project);
             addElement(g2, project, {pt(1, 0)});
             // An empty group between two filled places must neither send a block nor end the walk
             // of g1, whose element at 2,0 still follows.
             addGroup(g1, project);
             addElement(g1, project, {pt(2, 0)});
             entityPrimary *p = addElement(root, project, {pt(3, 0)});
             // Additional geometry comes after the element's own points, hence 3000 before 4000.
             addAttachment(p, project, {pt(4, 0)});
         },
         {"extras", "mark s1 pen50000 0,0", "mark s0 0,0", "mark s1 1000,0", "mark s0 1000,0", "mark s1 2000,0",
          "mark s0 2000,0", "mark s1 3000,0", "mark s0 3000,0", "mark s1 4000,0", "mark s0 4000,0", "exec"}},
        {"a group child's copies carry its members and its additional geometry",
         [](entityGroup *root, projectData &project, penData *, penData *) {
             entityGroup *g = addGroup(root, project);
             addElement(g, project, {pt(0, 0)});
             addAttachment(g, project, {pt(1, 0)});
             // The offset applies to the group as a whole. Member and attachment go out at 0 and
             // 1000, then both again at 10000 and 11000, instead of the member twice and then the
             // attachment twice.
             g->copiesX = 2;
             g->copyDistanceX = 100000;
         },
         {"extras", "mark s1 pen50000 0,0", "mark s0 0,0", "mark s1 1000,0", "mark s0 1000,0", "mark s1 10000,0",
          "mark s0 10000,0", "mark s1 11000,0", "mark s0 11000,0", "exec"}},
        {"a primary element's additional geometry at each copy of its own, on each copy of the element",
         [](entityGroup *root, projectData &project, penData *, penData *) {
             entityPrimary *e = addElement(root, project, {pt(0, 0)});
             e->copiesY = 2;
             e->copyDistanceY = 100000;
             entityAdditional *hatch = addAttachment(e, project, {pt(1, 0)});
             // The two sets of copies multiply. The hatch lies at X 1000 and 3000 for the element
             // at Y 0, and again at both places for the copy at Y 10000, which makes two dots of
             // the element and four of the hatch.
             hatch->copiesX = 2;
             hatch->copyDistanceX = 20000; // 2 mm
         },
         {"extras", "mark s1 pen50000 0,0", "mark s0 0,0", "mark s1 1000,0", "mark s0 1000,0", "mark s1 3000,0",
          "mark s0 3000,0", "mark s1 0,10000", "mark s0 0,10000", "mark s1 1000,10000", "mark s0 1000,10000",
          "mark s1 3000,10000", "mark s0 3000,10000", "exec"}},
    };
    for (const walkCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The devices stay open across the cases, so the tree and the transcript must be emptied
        // or a case would see the blocks of the one before.
        root->removeAll(true);
        c.build(root, project, penA, penB);
        clearTranscript(card);
        EXPECT_EQ(runJob(), RESULT_OK);
        // Each list starts with the pen values although the previous case may have ended with the
        // same pen. The last pen sent is therefore not carried over from one job to the next.
        EXPECT_EQ(cardBlocks(), c.expected);
    }
    // Checked once for the whole table: none of these projects, not even those with unknown or
    // null pens, may show the user a message.
    EXPECT_TRUE(messages.take().empty());
}

TEST_F(jobTest, theSelectionAloneIsMarkedWhenAsked)
{
    ASSERT_TRUE(openDevices());
    addElement(root, project, {pt(0, 0)});
    entityPrimary *chosen = addElement(root, project, {pt(1, 0)});
    entityGroup selection(nullptr, nullptr);
    // The chosen element is now in two lists, that of root and that of the selection. The walk
    // gets the selection, so the element at 0,0 must not appear.
    selection.addChild(chosen, nullptr, false, false);
    EXPECT_EQ(runJob(&selection), RESULT_OK);
    EXPECT_EQ(cardBlocks(), (std::vector<std::string>{"extras", "mark s1 pen50000 1000,0", "mark s0 1000,0", "exec"}));
    // The local group must let go of the element before it goes out of scope, because the element
    // still belongs to the tree under root.
    selection.clearList();
}

TEST_F(jobTest, aThreeDimensionalCardGetsZ)
{
    ASSERT_TRUE(openDevices({{"dimensions", "2"}}));
    ASSERT_TRUE(driver->cardIs3D());
    // Z is scaled like X and Y: 1.5 becomes 1500 and -2 becomes -2000. On such a card the blocks
    // are mark3d and carry three values per point.
    addElement(root, project, {pt(0, 0, false, 1.5), pt(1, 0, false, -2)});
    EXPECT_EQ(runJob(), RESULT_OK);
    EXPECT_EQ(cardBlocks(),
              (std::vector<std::string>{"extras", "mark3d s1 pen50000 0,0,1500", "mark3d s0 1000,0,-2000", "exec"}));
}

TEST_F(jobTest, aRunLongerThanOneBlockGoesOnInTheNextBlock)
{
    ASSERT_TRUE(openDevices());
    std::vector<geometryPoint> points;
    // The step of 0.001 makes the X value in the transcript equal to the point's index, so a
    // block's first coordinate tells where the run was split.
    for (int i = 0; i < 70000; ++i)
        points.push_back(pt(i * 0.001, 0));
    addElement(root, project, points);
    EXPECT_EQ(runJob(), RESULT_OK);
    const std::vector<std::string> blocks = cardBlocks();
    ASSERT_EQ(blocks.size(), 5u);
    // rfind with position 0 tests for a prefix. The whole text is not compared, since the block
    // goes on with tens of thousands of points.
    EXPECT_EQ(blocks[1].rfind("mark s1 pen50000 0,0", 0), 0u) << blocks[1];
    // The second block goes on from where the first ended: start byte 0, no pen.
    EXPECT_EQ(blocks[2].rfind("mark s0 65535,0", 0), 0u) << blocks[2];
    EXPECT_EQ(blocks[3], "mark s0 69999,0");
    // The counts add up to the run: 65535 points with index 0 to 65534, then 4464 with index 65535
    // to 69998, then the last point alone, 70000 in all.
    EXPECT_EQ(linesWith(card, "n=65535").size(), 1u);
    EXPECT_EQ(linesWith(card, "n=4464").size(), 1u);
}

TEST_F(jobTest, aReferenceGroupMarksWhatItRefersTo)
{
    ASSERT_TRUE(openDevices());
    entityGroup *owner = addGroup(root, project);
    // Keeps the shared element from being marked at its own place in the tree, so the marks
    // expected below can come from the reference group alone.
    owner->flags = ENTITY_FLAG_OUTPUT_BY_GROUP;
    entityPrimary *shared = addElement(owner, project, {pt(2, 0)});
    auto *refs = new entityReferenceGroup(&project, root);
    root->addChild(refs, nullptr, false, false);
    refs->addChild(shared, nullptr, false, false);
    refs->copiesY = 2;
    // 10000 is 1 mm, so the second copy lies at Y 1000. The copies are those of the reference
    // group; the shared element itself is not changed.
    refs->copyDistanceY = 10000;
    EXPECT_EQ(runJob(), RESULT_OK);
    EXPECT_EQ(cardBlocks(), (std::vector<std::string>{"extras", "mark s1 pen50000 2000,0", "mark s0 2000,0",
                                                      "mark s1 2000,1000", "mark s0 2000,1000", "exec"}));
}

TEST_F(jobTest, projectsBeyondTheWalksLimitsAreRefusedNotCutShort)
{
    ASSERT_TRUE(openDevices());
    entityPrimary *e = addElement(root, project, {pt(0, 0)});
    e->copiesX = 1001;
    e->copiesY = 1000; // 1,001,000 copies
    EXPECT_EQ(runJob(), RESULT_INVALID_DATA);
    // A refusal leaves the driver stopped, just as a stop by the user would. The next runJob
    // begins a new job and so can be refused for its own reason.
    EXPECT_TRUE(driver->isStopped());
    // With copiesY back at 1, copiesX alone is over its limit, by exactly one.
    e->copiesX = dataProcessing::MAX_COPIES_PER_AXIS + 1;
    e->copiesY = 1;
    EXPECT_EQ(runJob(), RESULT_INVALID_DATA);
    // A reference group that refers to its own ancestor.
    e->copiesX = 1;
    // The reference group hangs under root and refers to root, so a walk without a limit would
    // descend for ever.
    auto *loop = new entityReferenceGroup(&project, root);
    root->addChild(loop, nullptr, false, false);
    loop->addChild(root, nullptr, false, false);
    EXPECT_EQ(runJob(), RESULT_INVALID_DATA);
    // Takes the cycle apart before the fixture clears the tree. The argument false differs from
    // the removeAll(true) used to empty root, since root is merely referred to here.
    loop->removeAll(false);
    // The transcript was not cleared between the three jobs, so this covers all of them: no
    // refused job may end with an execute.
    EXPECT_EQ(countOf(cardBlocks(), "exec"), 0);
    hostQueue.serve();
    EXPECT_EQ(hostQueue.errors, (std::vector<int>{RESULT_INVALID_DATA, RESULT_INVALID_DATA, RESULT_INVALID_DATA}));
}

TEST_F(jobTest, aStopStaysUntilTheUserStartsAgain)
{
    ASSERT_TRUE(openDevices());
    addElement(root, project, {pt(0, 0)});
    driver->stop();
    // A pass that starts after the stop sends nothing.
    EXPECT_EQ(driver->process(root, &project, nullptr, true, -1), dataProcessing::JOB_STOPPED);
    EXPECT_TRUE(cardBlocks().empty());
    EXPECT_TRUE(driver->isStopped());
    EXPECT_EQ(runJob(), RESULT_OK); // beginJob: the user started a job
    // Extras, the two marks of one dot, and the execute.
    EXPECT_EQ(cardBlocks().size(), 4u);
}

TEST_F(jobTest, aStopInTheMiddleOfAPassEndsIt)
{
    // Execution has to take some time, otherwise the job could be over before the stop arrives.
    ASSERT_TRUE(openDevices({{"executionTime", "2"}}));
    for (int i = 0; i < 200; ++i)
        addElement(root, project, {pt(i * 0.1, 0)});
    // process does not lift an earlier stop by itself, so the job is begun before the thread
    // starts the walk.
    driver->beginJob();
    std::atomic<int> result{-1};
    std::thread job([&] { result = driver->process(root, &project, nullptr, true, -1); });
    ASSERT_TRUE(eventually([&] { return !linesWith(card, "busy").empty(); }));
    // The card has reported busy by now, so the stop hits a job that is under way and not one yet
    // to start.
    driver->stop();
    job.join();
    EXPECT_EQ(result.load(), dataProcessing::JOB_STOPPED);
    // The card's own worker notes the stop when it next looks, which may be
    // after the driver has returned.
    EXPECT_TRUE(eventually([&] { return !linesWith(card, "job stopped").empty(); }));
    EXPECT_EQ(linesWith(card, "job stopped").size(), 1u);
    EXPECT_TRUE(linesWith(card, "job done").empty());
}

TEST_F(jobTest, theCardsBlockTranscriptCanBeSwitchedOff)
{
    ASSERT_TRUE(openDevices({{"logBlocks", "0"}}));
    addElement(root, project, {pt(0, 0), pt(1, 0)});
    EXPECT_EQ(runJob(), RESULT_OK);
    EXPECT_TRUE(cardBlocks().empty());
    // Extras and two marks were queued when the job ran. The driver's own count below is 4, as it
    // includes the execute block.
    EXPECT_EQ(linesWith(card, "run job blocks=3").size(), 1u); // the device's own events stay
    EXPECT_EQ(driver->blocksSent.load(), 4u);
}

TEST_F(jobTest, aRefusedBlockStopsTheJobAndIsShown)
{
    ASSERT_TRUE(openDevices());
    addElement(root, project, {pt(0, 0)});
    addElement(root, project, {pt(1, 0)});
    // The refusal is set through a function that the simulated card exports, looked up by name,
    // hence the check for null before the call.
    auto refuse = simSymbol<void (*)(int, int, const char *)>(card, "qv_simdev_refuse_block");
    ASSERT_NE(refuse, nullptr);
    refuse(2, IO_ERR_TRANSMIT, nullptr);
    EXPECT_EQ(runJob(), dataProcessing::JOB_STOPPED);
    // Unrefused, this project would send six blocks: extras, two marks for each of the two dots,
    // and the execute.
    EXPECT_EQ(cardBlocks().size(), 2u); // nothing after the refused block, no execute
    hostQueue.serve();
    // The failure must reach the user once for the job, not once for each block that could no
    // longer be sent.
    EXPECT_EQ(messages.take().size(), 1u);
}

// ---- device data of element plug-ins ---------------------------------------------------

class deviceDataTest : public jobTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first; the scripted services then take the place of whatever
        // plug-in services are in force.
        jobTest::SetUp();
        setPluginServices(&scripted);
    }
    // A control element (no geometry of its own) delivering a block.
    entityPrimary *addDelivering(uint32_t interfaceBits, scriptedPlugins::delivery d,
                                 uint32_t flags = DESCRIPTOR_FLAG_NO_GEOMETRY)
    {
        // The element is given a point on purpose. Should its geometry be marked by mistake,
        // 7000,7000 would turn up in the transcript.
        entityPrimary *e = addElement(root, project, {pt(7, 7)});
        e->descriptor = descriptorWith(flags, interfaceBits);
        // Deliveries are looked up by the element's address, so an entry is of use only as long as
        // its element exists.
        scripted.data[e] = std::move(d);
        return e;
    }
    scriptedPlugins scripted;
};

TEST_F(deviceDataTest, cardDataGoesAfterTheQueuedJobRanUnlessItIsAStream)
{
    ASSERT_TRUE(openDevices());
    addElement(root, project, {pt(0, 0)});
    addDelivering(DESCRIPTOR_IF_DEVICE_DATA, {0, BIN_OUTPUT_CARD, deviceBlock(7, 8, 16)});
    addDelivering(DESCRIPTOR_IF_DEVICE_DATA, {0, BIN_OUTPUT_CARD, deviceBlock(7, 8, 20), true});
    addDelivering(DESCRIPTOR_IF_CARD_STREAM, {0, BIN_OUTPUT_CARD, deviceBlock(7, 8, 24)});
    addElement(root, project, {pt(1, 0)});
    EXPECT_EQ(runJob(), RESULT_OK);
    // The first device block forces the marks queued so far to run, hence the execute before it.
    // The two blocks after it find no marks waiting and need no execute of their own. The later
    // dot comes without extras or pen, so the pen sent stays in force across an execute within a
    // job.
    EXPECT_EQ(cardBlocks(),
              (std::vector<std::string>{"extras", "mark s1 pen50000 0,0", "mark s0 0,0", "exec", "other 7/8",
                                        "other 7/8", "other 7/8", "mark s1 1000,0", "mark s0 1000,0", "exec"}));
    EXPECT_EQ(linesWith(card, "run job").size(), 2u);
    EXPECT_EQ(scripted.gets, 3);
    EXPECT_EQ(scripted.releases, 3);
    // A release must name the same receiver as the delivery it gives back.
    EXPECT_EQ(scripted.releasedWith, (std::vector<uint32_t>(3, BIN_OUTPUT_CARD)));
}

TEST_F(deviceDataTest, anUnprocessedElementStillExchangesItsData)
{
    ASSERT_TRUE(openDevices());
    // The descriptor flags are 0 here, so the missing marks are due to the element's own flag and
    // not to a descriptor without geometry.
    entityPrimary *e = addDelivering(DESCRIPTOR_IF_CARD_STREAM, {0, BIN_OUTPUT_CARD, deviceBlock(7, 8, 8)}, 0);
    e->flags = ENTITY_FLAG_NOT_PROCESSED;
    EXPECT_EQ(runJob(), RESULT_OK);
    EXPECT_EQ(cardBlocks(), (std::vector<std::string>{"other 7/8", "exec"}));
}

TEST_F(deviceDataTest, aMotionElementMovesTheControllerAndTheWalkWaitsForIt)
{
    ASSERT_TRUE(openDevices({}, true));
    ASSERT_TRUE(driver->isOpen(DEVICE_MOTION1));
    addElement(root, project, {pt(0, 0)});
    addDelivering(DESCRIPTOR_IF_DEVICE_DATA, {0, BIN_OUTPUT_MOTION1, motionBlockOf(5000, 1000)});
    addElement(root, project, {pt(1, 0)});
    EXPECT_EQ(runJob(), RESULT_OK);
    // The card ran what came before the move, then what came after it.
    EXPECT_EQ(cardBlocks(), (std::vector<std::string>{"extras", "mark s1 pen50000 0,0", "mark s0 0,0", "exec",
                                                      "mark s1 1000,0", "mark s0 1000,0", "exec"}));
    // Three blocks, extras and two marks, ran before the move; the two marks of the second dot ran
    // after it.
    EXPECT_EQ(linesWith(card, "run job blocks=3").size(), 1u);
    EXPECT_EQ(linesWith(card, "run job blocks=2").size(), 1u);
    // The move ran to its end before the walk went on.
    std::vector<std::string> moves;
    // Reduces the controller's transcript to four known events in the order they occurred. Other
    // lines are ignored, so the comparison covers sequence and number of these events alone.
    for (const std::string &line : transcriptOf(motion))
        for (const char *event : {"block motion", "busy", "move done", "idle"})
            if (line.find(event) != std::string::npos)
                moves.push_back(event);
    EXPECT_EQ(moves, (std::vector<std::string>{"block motion", "busy", "move done", "idle"}));
    EXPECT_EQ(scripted.releases, 1);
}

TEST_F(deviceDataTest, dataThatCannotGoWhereItShouldFailsTheJobAndIsReleased)
{
    struct failure {
        const char *name;
        uint32_t interfaceBits;
        scriptedPlugins::delivery delivery;
        int result;
        int shown; // the code shown, 0: a device message
    };
    const std::vector<failure> failures = {
        {"a stream block for a motion controller",
         DESCRIPTOR_IF_CARD_STREAM,
         {0, BIN_OUTPUT_MOTION1, motionBlockOf(1, 1)},
         RESULT_INVALID_DATA,
         RESULT_INVALID_DATA},
        {"a block that is not a device block",
         DESCRIPTOR_IF_DEVICE_DATA,
         {0, BIN_OUTPUT_CARD, deviceBlock(2, 1, 8)},
         RESULT_INVALID_DATA,
         RESULT_INVALID_DATA},
        {"an unknown receiver",
         DESCRIPTOR_IF_DEVICE_DATA,
         {0, 0x2000000, deviceBlock(7, 8, 8)},
         RESULT_INVALID_DATA,
         RESULT_INVALID_DATA},
        {"the plug-in ran out of memory",
         DESCRIPTOR_IF_DEVICE_DATA,
         {RESULT_NO_MEMORY, BIN_OUTPUT_CARD, {}},
         RESULT_NO_MEMORY,
         RESULT_NO_MEMORY},
        {"a move for a controller that is not open",
         DESCRIPTOR_IF_DEVICE_DATA,
         {0, BIN_OUTPUT_MOTION2, motionBlockOf(1, 1)},
         dataProcessing::JOB_STOPPED,
         0},
    };
    // No motion controller is opened, which is what the last entry of the table relies on.
    ASSERT_TRUE(openDevices());
    for (const failure &f : failures) {
        SCOPED_TRACE(f.name);
        root->removeAll(true);
        // The keys are addresses of elements just removed. A new element could be given the same
        // address and would then inherit an old delivery.
        scripted.data.clear();
        scripted.releases = 0;
        addDelivering(f.interfaceBits, f.delivery);
        // Placed after the failing element so that a walk that wrongly went on would leave a
        // trace: the mark at 1000,0.
        addElement(root, project, {pt(1, 0)});
        clearTranscript(card);
        EXPECT_EQ(runJob(), f.result);
        // Exactly one release is due even when the plug-in itself reported an error and handed
        // over an empty block.
        EXPECT_EQ(scripted.releases, 1);
        EXPECT_TRUE(scripted.live.empty());
        // Nothing after the failing element, no final execute.
        EXPECT_EQ(countOf(cardBlocks(), "mark s0 1000,0"), 0);
        hostQueue.serve();
        // Failures with a code arrive through the hostQueue. The controller that is not open is
        // reported as a message text instead, so the two are checked in different places.
        if (f.shown) {
            EXPECT_EQ(hostQueue.errors, std::vector<int>{f.shown});
        } else {
            const auto shown = messages.texts();
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_NE(shown[0].find("motion controller"), std::string::npos);
        }
        hostQueue.errors.clear();
        messages.take();
    }
}

// A plug-in's block is read only as far as its length goes, estimated and
// marked: a block of its header alone moves nothing and counts no time; one
// shorter than its header fails the job. The sanitizer build reports any
// read beyond either.
TEST_F(deviceDataTest, aShortPluginBlockIsReadOnlyAsFarAsItsLength)
{
    struct shortBlock {
        const char *name;
        std::vector<uint8_t> block;
        int estimated; // the estimate's result
        int marked; // the job's result
    };
    std::vector<uint8_t> headerOnly = deviceBlock(BLOCK_TYPE_DEVICE, BLOCK_MOTION, 0);
    std::vector<uint8_t> shorter(headerOnly.begin(), headerOnly.begin() + 16);
    const uint32_t shorterLength = 16; // the header's length word is in host order
    // The length word at byte 4 is made to agree with the 16 bytes really there. The block thus
    // fails for being shorter than a header and not for claiming more data than it has.
    std::memcpy(&shorter[4], &shorterLength, 4);
    const std::vector<shortBlock> blocks = {
        {"a motion block of its header alone", headerOnly, RESULT_OK, dataProcessing::JOB_STOPPED},
        {"a block shorter than its header", shorter, RESULT_INVALID_DATA, RESULT_INVALID_DATA},
    };
    ASSERT_TRUE(openDevices({}, true));
    for (const shortBlock &b : blocks) {
        SCOPED_TRACE(b.name);
        root->removeAll(true);
        scripted.data.clear();
        scripted.releases = 0;
        addDelivering(DESCRIPTOR_IF_DEVICE_DATA, {0, BIN_OUTPUT_MOTION1, b.block});
        addElement(root, project, {pt(1, 0)});

        // An estimate uses the same walk without a device behind it. It fetches the plug-in's data
        // as well, so it owes a release just like the marking job.
        dataProcessing simulation(&project, nullptr);
        EXPECT_EQ(simulation.process(root, &project, nullptr, false, -1), b.estimated);
        if (b.estimated == RESULT_OK) {
            EXPECT_GT(simulation.getEstimatedTime(), 0.0); // the stroke's, nothing for the move
        }
        EXPECT_EQ(scripted.releases, 1);

        clearTranscript(card);
        clearTranscript(motion);
        // Set back between the two passes, so that a missing release in one cannot be hidden by a
        // double release in the other.
        scripted.releases = 0;
        EXPECT_EQ(runJob(), b.marked);
        EXPECT_EQ(scripted.releases, 1);
        EXPECT_TRUE(scripted.live.empty());
        // Nothing marked after the block that failed the job.
        EXPECT_EQ(countOf(cardBlocks(), "mark s0 1000,0"), 0);
        hostQueue.serve();
        hostQueue.errors.clear();
        messages.take();
    }
}

TEST_F(deviceDataTest, nothingToDeliverIsNotAFailure)
{
    ASSERT_TRUE(openDevices());
    // The motion controller named here is not open, yet the job succeeds: a result of not found
    // ends the exchange before the receiver matters. The release is still owed.
    addDelivering(DESCRIPTOR_IF_DEVICE_DATA, {RESULT_NOT_FOUND, BIN_OUTPUT_MOTION1, {}});
    addElement(root, project, {pt(1, 0)});
    EXPECT_EQ(runJob(), RESULT_OK);
    EXPECT_EQ(scripted.releases, 1);
}

// ---- scanner bitmaps --------------------------------------------------------------------------

namespace {
const uint8_t testImage[2 * 3 * 3] = {10, 0, 0, 20, 0, 0, 30, 0, 0, 40, 0, 0, 50, 0, 0, 60, 0, 0};
bool readTestImage(entityBase *, scannerBitmapImage *image)
{
    // The image is passed on by pointer, not copied. The array is static, so it outlives this
    // call, and its size is height 2 times width 3 times 3 bytes per pixel.
    image->rgb = testImage;
    image->width = 3;
    image->height = 2;
    image->modeFlags = 0x13;
    return true;
}
} // namespace

TEST_F(jobTest, aScannerBitmapGoesAsPenParametersAndImage)
{
    ASSERT_TRUE(openDevices());
    auto *bitmap = new entityBase(&project, root);
    bitmap->type = ENTITY_TYPE_SCANNER_BITMAP;
    setPoints(bitmap, {pt(1, 2), pt(4, 0)});
    root->addChild(bitmap, nullptr, false, false);
    // The distance of 100000 is 10 mm, so the second image starts at 11000,2000, that is 10000
    // further in X than the first.
    bitmap->copiesX = 2; // a copy lies where the canvas shows it
    bitmap->copyDistanceX = 100000;

    // Without a reader the job fails rather than leaving the image out.
    setScannerBitmapReader(nullptr);
    EXPECT_EQ(runJob(), RESULT_INVALID_DATA);

    setScannerBitmapReader(&readTestImage);
    clearTranscript(card);
    EXPECT_EQ(runJob(), RESULT_OK);
    // The pen goes out once with the move, while the bitmap parameters and the image are sent anew
    // for each copy.
    EXPECT_EQ(cardBlocks(), (std::vector<std::string>{"move s0 pen50000", "bitmap 1000,2000", "image 3x2",
                                                      "bitmap 11000,2000", "image 3x2", "exec"}));
    EXPECT_EQ(linesWith(card, "pitch=250,250 mode=0x13").size(), 2u);
    // The reader is set for the whole process and not for the fixture, so it is taken out again
    // before other tests run.
    setScannerBitmapReader(nullptr);
    hostQueue.serve();
}
