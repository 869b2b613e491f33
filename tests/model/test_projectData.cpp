/*
 * Checks what setProjectDefaults leaves in a project record: which settings it resets, which
 * device choices and stored bytes it keeps, and when the user's own defaults are read. The fixture
 * tests first put values, pens or elements into the shared project and then call the function, so
 * the checks tell a real reset from a value that was already right. The last two tests need no
 * fixture and look at a newly built record and at the copying of a stored block.
 */
#include "modelTestSupport.h"

#include "model/textFields.h"

#include <cstring>

namespace {

// Turns the fixed-size UTF-16 name field into a string that can be compared with a plain literal;
// the size passed bounds how much of the field is read.
wxString penName(const penData *pen)
{
    return utf16beToString(pen->penName, PEN_NAME_TEXT_SIZE);
}

class projectDefaultsTest : public modelTest {};

TEST_F(projectDefaultsTest, TheBuiltInSettings)
{
    // Five fields get a value that differs from the expected one, so the zeros checked below prove
    // a reset and not a field left alone.
    project.version = 2;
    project.projectFlags = 0xF;
    project.pilotPort = 0x2000;
    project.customDot.dotStyle = 1;
    project.customDot.reserved = 7;
    setProjectDefaults(&project);

    EXPECT_EQ(project.version, 0u);
    EXPECT_EQ(project.workingAreaWidth, 100000);
    EXPECT_EQ(project.workingAreaHeight, 100000);
    // The area is centred on the origin: -50000 + 100000 puts the right edge at 50000, and 50000 -
    // 100000 puts the bottom edge at -50000.
    EXPECT_EQ(project.workingAreaLeft, -50000);
    EXPECT_EQ(project.workingAreaTop, 50000);
    EXPECT_EQ(project.gridX, 2000);
    EXPECT_EQ(project.gridY, 2000);
    EXPECT_EQ(project.backgroundColour, penColour(255, 255, 255));
    EXPECT_EQ(project.borderColour, penColour(160, 160, 240));
    EXPECT_EQ(project.projectFlags, 0u);
    EXPECT_EQ(project.windowX, 50);
    EXPECT_EQ(project.windowY, 50);
    EXPECT_EQ(project.windowWidth, 656);
    EXPECT_EQ(project.windowHeight, 600);
    EXPECT_EQ(project.customDot.dotStyle, 0);
    EXPECT_EQ(project.customDot.reserved, 0);
    EXPECT_EQ(project.customDot.dotFlags, 0u);
    EXPECT_EQ(project.customDot.dotEdges, 5);
    EXPECT_EQ(project.customDot.dotOuterRadius, 310);
    EXPECT_EQ(project.customDot.dotInnerRadius, 10);
    EXPECT_EQ(project.customDot.dotSlope, 125);
    EXPECT_EQ(project.pilotPort, 0u);
    EXPECT_EQ(project.pilotBit, -1);
    EXPECT_EQ(project.pilotInvert, 0u);
    EXPECT_EQ(project.pilotFactorX, 1000000);
    EXPECT_EQ(project.pilotFactorY, 1000000);
    EXPECT_EQ(project.pilotOffsetX, 0);
    EXPECT_EQ(project.pilotOffsetY, 0);
    // The limits a project file without its own would get.
    EXPECT_EQ(project.frequencyMin, 1);
    EXPECT_EQ(project.frequencyMax, 1000000);
    EXPECT_EQ(project.jumpSpeedMax, 100000);
    EXPECT_EQ(project.markSpeedMin, 1);
    EXPECT_EQ(project.markSpeedMax, 100000);
}

TEST_F(projectDefaultsTest, ExactlyTheTwoBuiltInPens)
{
    // Set before the defaults are built, because the name is translated at that moment and then
    // stored in the pen as text.
    hostCalls.translations["Standard Pen"] = "Standardstift";
    wxString name;
    // One more pen than before the call; exactly two afterwards shows that the old list is
    // replaced and not extended.
    ASSERT_TRUE(addPen(name, &project));
    setProjectDefaults(&project);
    ASSERT_EQ(project.pens.size(), 2u);
    const penData &standard = *project.pens[0];
    const penData &pilot = *project.pens[1];
    EXPECT_EQ(penName(&standard), "Standardstift");
    EXPECT_EQ(penName(&pilot), "Pen 1");

    // Each row carries its own label, so a failure names the setting and not just two numbers.
    struct field {
        const char *what;
        int32_t actual, expected;
    };
    const field fields[] = {
        {"power", standard.power, 75000},
        {"frequency", standard.frequency, 50000},
        {"jump speed", standard.jumpSpeed, 50000000},
        {"mark speed", standard.markSpeed, 2500000},
        {"laser off", standard.laserOffDelay, 450},
        {"laser on", standard.laserOnDelay, 300},
        {"in polygon", standard.inPolygonDelay, 2500},
        {"spot", standard.spotSize, 1200},
        {"jump delay", standard.jumpDelay, 500},
        {"mark delay", standard.markDelay, 2500},
        {"pulse", standard.pulseLength, 15},
        {"first pulse", standard.firstPulse, 100000},
        {"half period", standard.halfPeriod, 50},
        {"stand-by width", standard.standbyPulseWidth, 1000},
        {"stand-by frequency", standard.standbyFrequency, 50000},
        {"pilot frequency", pilot.frequency, 75000},
        {"pilot jump speed", pilot.jumpSpeed, 60000000},
        {"pilot spot", pilot.spotSize, 1000},
        {"pilot mark delay", pilot.markDelay, 200},
        {"pilot power", pilot.power, 75000},
    };
    for (const auto &f : fields)
        EXPECT_EQ(f.actual, f.expected) << f.what;

    EXPECT_EQ(standard.onColour, penColour(229, 0, 0));
    EXPECT_EQ(standard.offColour, penColour(255, 208, 208));
    EXPECT_EQ(pilot.onColour, penColour(229, 0, 229));
    EXPECT_EQ(pilot.offColour, penColour(255, 208, 255));
    EXPECT_EQ(standard.penFlags, PEN_FLAG_DEFAULT);
    EXPECT_EQ(pilot.penFlags, PEN_FLAG_PILOT);
    EXPECT_EQ(standard.laserExtra1, 0);
    EXPECT_EQ(standard.waveform, 0);
    EXPECT_EQ(standard.reserved, 0u);
    // Everything behind the name's terminator is zero in a pen built anew.
    for (size_t i = 2 * (penName(&standard).length() + 1); i < PEN_NAME_FIELD_SIZE; ++i)
        ASSERT_EQ(standard.penName[i], 0) << i;
    // The lookups have to agree with the positions and flags checked above: the standard pen at 0,
    // the pilot pen at 1.
    EXPECT_EQ(defaultPenIndex(&project), 0);
    EXPECT_EQ(pilotPenIndex(&project), 1);
}

TEST_F(projectDefaultsTest, DeviceChoicesAndStoredBlocksSurvive)
{
    // Only the card and the second controller are chosen; the first is left empty, so the checks
    // cover both a path that is kept and an empty one that stays empty.
    stringToUtf16be("flowplugins/libcard.so", project.scannerCardPath, DEVICE_PATH_FIELD_SIZE);
    stringToUtf16be("flowplugins/libaxis.so", project.motionController2Path, DEVICE_PATH_FIELD_SIZE);
    const uint8_t block[3] = {1, 2, 3};
    ASSERT_TRUE(project.motion1Block.assign(block, sizeof block));
    // Two different fill bytes, neither of them zero, so a cleared byte stands out and the two
    // records can't be mistaken for each other.
    std::memset(&project.cardConfig, 0xAB, sizeof project.cardConfig);
    std::memset(&project.motionConfig1, 0xCD, sizeof project.motionConfig1);

    setProjectDefaults(&project);

    EXPECT_EQ(utf16beToString(project.scannerCardPath, DEVICE_PATH_FIELD_SIZE), "flowplugins/libcard.so");
    EXPECT_EQ(utf16beToString(project.motionController1Path, DEVICE_PATH_FIELD_SIZE), "");
    EXPECT_EQ(utf16beToString(project.motionController2Path, DEVICE_PATH_FIELD_SIZE), "flowplugins/libaxis.so");
    // A fatal check, because the next line reads the third byte of the block.
    ASSERT_EQ(project.motion1Block.length, 3u);
    EXPECT_EQ(project.motion1Block.data[2], 3);
    // The card record counts as not configured: up to and including its
    // field size it is zero, the rest is kept; other records are kept.
    const auto *card = reinterpret_cast<const uint8_t *>(&project.cardConfig);
    for (size_t i = 0; i < sizeof project.cardConfig; ++i)
        ASSERT_EQ(card[i], i < DEVICE_CONFIG_RESET_BYTES ? 0x00 : 0xAB) << i;
    EXPECT_EQ(project.cardConfig.deviceKind, 0u);
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(&project.motionConfig1)[0], 0xCD);
}

TEST_F(projectDefaultsTest, TheUserDefaultsAreReadLastOverTheBuiltInPens)
{
    // Static, so that the reader below can reach them without capturing anything.
    static int pensSeen;
    static int widthSeen;
    // No list has this size, so a reader that is not called fails the check instead of passing on
    // a value left from an earlier run.
    pensSeen = -1;
    setUserDefaultsReader([](projectData *p) {
        pensSeen = static_cast<int>(p->pens.size());
        widthSeen = p->workingAreaWidth;
        p->workingAreaWidth = 123;
    });
    setProjectDefaults(&project);
    // The reader is installed through a free function and not in the project, so it is taken out
    // again here and does not run for later tests.
    setUserDefaultsReader(nullptr);
    EXPECT_EQ(pensSeen, 2);
    EXPECT_EQ(widthSeen, 100000);
    // The reader's 123 is still there after the call, so no built-in value is written over it.
    EXPECT_EQ(project.workingAreaWidth, 123);
}

TEST_F(projectDefaultsTest, ElementsLetGoOfThePensThatAreFreed)
{
    auto *group = new entityGroup(&project, project.rootGroup);
    project.rootGroup->addChild(group, nullptr, false, false);
    auto *e = makePrimary(&project, group, "e", {{0, 0, 0, 0}, {1, 0, 0, VADO_PT_JUMP}});
    group->addChild(e, nullptr, false, false);
    // Without a pen here, the null checks after the call would prove nothing.
    ASSERT_NE(e->pen, nullptr);
    setProjectDefaults(&project);
    EXPECT_EQ(e->pen, nullptr);
    EXPECT_EQ(group->pen, nullptr);
    // The update has to manage without a pen; with none to take delays from, the sum is 0.
    e->updateGeometry(true);
    EXPECT_DOUBLE_EQ(e->markToJumpDelaySum, 0);
}

TEST(projectRecord, ANewRecordIsEmptyWithARootGroup)
{
    projectData project;
    ASSERT_NE(project.rootGroup, nullptr);
    EXPECT_EQ(project.rootGroup->getChildCount(), 0);
    EXPECT_EQ(project.rootGroup->descriptor, nullptr);
    EXPECT_EQ(project.rootGroup->pen, nullptr);
    // The root group points into the record itself, so these dot settings live exactly as long as
    // the project.
    EXPECT_EQ(project.rootGroup->dotSettings, &project.customDot);
    EXPECT_TRUE(project.pens.empty());
    // The constructor fills in no settings; the width of 100000 comes from setProjectDefaults.
    EXPECT_EQ(project.workingAreaWidth, 0);
    EXPECT_EQ(project.cardBlock.length, 0u);
    EXPECT_EQ(project.cardBlock.data, nullptr);
}

TEST(projectRecord, StoredBlocksOwnTheirCopy)
{
    storedConfigBlock block;
    uint8_t bytes[4] = {9, 8, 7, 6};
    ASSERT_TRUE(block.assign(bytes, 4));
    // The source is changed after the assignment; a block that kept the pointer would now show 0
    // instead of 9.
    bytes[0] = 0;
    EXPECT_EQ(block.data[0], 9);
    // Assigning nothing counts as success and empties the block, data pointer included.
    EXPECT_TRUE(block.assign(nullptr, 0));
    EXPECT_EQ(block.length, 0u);
    EXPECT_EQ(block.data, nullptr);
}

} // namespace
