// The tool edition's built-in defaults and its pen operations: the record
// after a reset, the two default pens, copying a pen's parameters and
// finding a pen by its values.

#include "tool/toolTestSupport.h"

namespace tool {
namespace {

// Runs the project reset and the pen operations on the fixture's project and compares the results
// with literal values. The tests share project and hostCalls from modelTest and count on the two
// built-in pens already standing at indices 0 and 1. Pens are addressed by their place in
// project.pens, while elements hold plain pointers to them, so replacing the pens also has to
// clear those pointers. findPen is tested by itself first and then serves as the equality check
// after a copy.
class toolDefaultsTest : public modelTest {};

TEST_F(toolDefaultsTest, ResetGivesTheBuiltInRecord)
{
    // Whatever was there before goes.
    project.version = 2;
    project.reserved04 = 9;
    project.projectFlags = PROJECT_FLAG_SNAP_TO_GRID;
    project.customDot.dotFlags = 3;
    // Fills every byte of the unit fields, so the byte loop at the end shows that the whole field
    // is cleared and not just its first character.
    std::memset(project.customParamUnits, 0x41, sizeof(project.customParamUnits));
    setProjectDefaults(&project);

    // The record in memory starts at version 0; a saved file carries 2, as the file tests check.
    EXPECT_EQ(project.version, 0u);
    EXPECT_EQ(project.reserved04, 0u);
    EXPECT_EQ(project.workingAreaWidth, 100000);
    EXPECT_EQ(project.workingAreaHeight, 100000);
    // The corner follows from the extents: -100000 / 2 = -50000 on the left and 100000 / 2 = 50000
    // at the top, which centres the area on the origin.
    EXPECT_EQ(project.workingAreaLeft, -50000);
    EXPECT_EQ(project.workingAreaTop, 50000);
    EXPECT_EQ(project.gridX, 2000);
    EXPECT_EQ(project.gridY, 2000);
    EXPECT_EQ(project.backgroundColour, 0xFFFFFFu);
    EXPECT_EQ(project.borderColour, 0x707070u);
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
    for (int i = 0; i < CUSTOM_PARAM_COUNT; ++i) {
        EXPECT_EQ(customName(project, i), "Custom Parameter");
        for (size_t b = 0; b < CUSTOM_UNIT_FIELD_SIZE; ++b)
            EXPECT_EQ(project.customParamUnits[i][b], 0) << "unit " << i << " byte " << b;
    }
}

TEST_F(toolDefaultsTest, CustomParameterNamesFollowTheTranslation)
{
    // The translations go in before the reset, because the reset writes the names into the record
    // as plain text.
    hostCalls.translations["Custom Parameter"] = "Eigener Parameter";
    hostCalls.translations["Standard Pen"] = "Standardstift";
    setProjectDefaults(&project);
    for (int i = 0; i < CUSTOM_PARAM_COUNT; ++i)
        EXPECT_EQ(customName(project, i), "Eigener Parameter");
    EXPECT_EQ(penName(project.pens[0]), "Standardstift");
}

TEST_F(toolDefaultsTest, ResetReplacesThePensByTheTwoBuiltInOnes)
{
    wxString name;
    ASSERT_TRUE(addPen(name, &project));
    ASSERT_TRUE(addPen(name, &project));
    // Marks an added pen as default, so that index 0 after the reset must come from the new list
    // and not from old flags.
    project.pens[2]->penFlags = PEN_FLAG_DEFAULT;
    entityPrimary *element = makePrimary(&project, project.rootGroup, "e", {{0, 0, 0, 0}, {1, 0, 0, 1}});
    // Uses the fourth pen, an index that no longer exists once the list has shrunk to two.
    element->pen = project.pens[3];
    project.rootGroup->addChild(element, nullptr, false, false);

    setProjectDefaults(&project);
    EXPECT_EQ(element->pen, nullptr) << "no pointer to a freed pen remains";
    ASSERT_EQ(project.pens.size(), 2u);
    EXPECT_EQ(defaultPenIndex(&project), 0);

    struct expectedPen {
        const char *name;
        int32_t frequency, offSpeed;
        uint32_t onColour, offColour, flags;
    } expected[2] = {
        {"Standard Pen", 50000, 50000000, 0x0000E5, 0xD0D0FF, PEN_FLAG_DEFAULT},
        {"Pen 1", 75000, 60000000, 0xE500E5, 0xFFD0FF, 0},
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].name);
        const penData *pen = project.pens[static_cast<size_t>(i)];
        EXPECT_EQ(penName(pen), expected[i].name);
        EXPECT_EQ(pen->power, 75000);
        EXPECT_EQ(pen->frequency, expected[i].frequency);
        EXPECT_EQ(pen->jumpSpeed, expected[i].offSpeed);
        EXPECT_EQ(pen->markSpeed, 2500000);
        EXPECT_EQ(pen->toolOffDelay, 450000);
        EXPECT_EQ(pen->toolOnDelay, 300000);
        EXPECT_EQ(pen->inPolygonDelay, 250000);
        EXPECT_EQ(pen->toolSize, 5000);
        EXPECT_EQ(pen->onColour, expected[i].onColour);
        EXPECT_EQ(pen->offColour, expected[i].offColour);
        EXPECT_EQ(pen->penFlags, expected[i].flags);
        EXPECT_EQ(pen->reserved, 0u);
        EXPECT_EQ(pen->penVersion, 0u);
        for (int c = 0; c < PEN_CUSTOM_PARAM_COUNT; ++c)
            EXPECT_EQ(pen->customParams[c], 0);
        // The name field is longer than its text part; the bytes behind the text must be zero too.
        for (size_t b = PEN_NAME_TEXT_SIZE; b < PEN_NAME_FIELD_SIZE; ++b)
            EXPECT_EQ(pen->penName[b], 0);
    }
}

// Two kinds of match are expected: a pointer into the list gives that pen's own index even if an
// earlier pen is equal, and a pen from outside gives the lowest index with equal values.
TEST_F(toolDefaultsTest, FindPenComparesTheToolValuesAndCustomParameters)
{
    penData *standard = project.pens[0];
    penData *pen1 = project.pens[1];
    // Make Pen 1 equal to the standard pen in every compared value.
    copyPenParams(pen1, standard);

    // The copy has an address of its own and can match by value only. Name, colours and the
    // default flag are then changed to show that they are not compared.
    penData copy = *standard;
    stringToUtf16be("other", copy.penName, PEN_NAME_TEXT_SIZE);
    copy.onColour = 1;
    copy.offColour = 2;
    copy.penFlags &= ~PEN_FLAG_DEFAULT;
    copy.penFlags |= 0x4; // bit 2 takes no part either
    EXPECT_EQ(findPen(&copy, &project), 0) << "the earlier of two equal pens";
    EXPECT_EQ(findPen(pen1, &project), 1) << "a pen of the list is found at its own index";

    struct change {
        const char *what;
        void (*apply)(penData &);
    } changes[] = {
        {"power", [](penData &p) { ++p.power; }},
        {"frequency", [](penData &p) { ++p.frequency; }},
        {"off speed", [](penData &p) { ++p.jumpSpeed; }},
        {"on speed", [](penData &p) { ++p.markSpeed; }},
        {"tool off delay", [](penData &p) { p.toolOffDelay = -p.toolOffDelay; }},
        {"tool on delay", [](penData &p) { ++p.toolOnDelay; }},
        {"in-polygon delay", [](penData &p) { ++p.inPolygonDelay; }},
        {"tool size", [](penData &p) { ++p.toolSize; }},
        {"custom parameter 1", [](penData &p) { p.customParams[0] = 1; }},
        {"custom parameter 5", [](penData &p) { p.customParams[4] = -1; }},
        {"draw off-movements", [](penData &p) { p.penFlags ^= PEN_FLAG_OFF_MOVES; }},
    };
    // Both pens of the list still equal the standard pen, so -1 means that the one changed value
    // was compared. The off delay is negated, 450000 to -450000, so ignoring the sign would fail
    // here.
    for (const change &c : changes) {
        penData different = *standard;
        c.apply(different);
        EXPECT_EQ(findPen(&different, &project), -1) << c.what;
    }
}

TEST_F(toolDefaultsTest, CopyPenParamsTakesTheValuesButNotTheIdentity)
{
    penData *source = project.pens[0];
    source->toolOnDelay = -17;
    source->penFlags |= PEN_FLAG_OFF_MOVES;
    for (int i = 0; i < PEN_CUSTOM_PARAM_COUNT; ++i)
        source->customParams[i] = 100 * (i + 1);
    penData *target = project.pens[1];
    // The source pen has version 0, so a version of 1 after the copy shows that the target kept
    // its own.
    target->penVersion = 1;
    const uint32_t onColour = target->onColour, offColour = target->offColour;

    copyPenParams(target, source);
    EXPECT_EQ(findPen(target, &project), 1);
    // The target itself is found at its own index 1. Only a copy at another address reveals that
    // its values now equal those of pen 0.
    penData outside = *target;
    EXPECT_EQ(findPen(&outside, &project), 0) << "equal in every compared value";
    EXPECT_EQ(target->toolOnDelay, -17);
    EXPECT_EQ(target->customParams[4], 500);
    // The source carries both the default and the off-movements bit. Only the second may arrive,
    // or the list would have two default pens.
    EXPECT_EQ(target->penFlags, PEN_FLAG_OFF_MOVES) << "not the default pen";
    EXPECT_EQ(penName(target), "Pen 1");
    EXPECT_EQ(target->onColour, onColour);
    EXPECT_EQ(target->offColour, offColour);
    EXPECT_EQ(target->penVersion, 1u);
    EXPECT_EQ(defaultPenIndex(&project), 0);
}

TEST_F(toolDefaultsTest, AddedPensCopyTheDefaultPenWithItsCustomParameters)
{
    // Neither value is a built-in one (0 and 450000), so the new pen can only have taken them from
    // the default pen.
    project.pens[0]->customParams[3] = 77;
    project.pens[0]->toolOffDelay = -9;
    wxString name;
    ASSERT_TRUE(addPen(name, &project));
    EXPECT_EQ(name, "Pen 2");
    const penData *pen = project.pens[2];
    EXPECT_EQ(pen->customParams[3], 77);
    EXPECT_EQ(pen->toolOffDelay, -9);
    EXPECT_EQ(pen->penFlags & PEN_FLAG_DEFAULT, 0u);
    EXPECT_EQ(pen->onColour, penColour(0, 0, 229));
    // The off colour is not copied: the default pen's is made of D0 and FF, while 191 and 248 are
    // BF and F8.
    EXPECT_EQ(pen->offColour, penColour(191, 191, 248));
    EXPECT_EQ(hostCalls.insertedPens, (std::vector<std::pair<int, std::string>>{{2, "Pen 2"}}));
}

TEST_F(toolDefaultsTest, SharedCodeReadsTheToolDelaysAndSize)
{
    penData *pen = project.pens[0];
    EXPECT_EQ(penOffDelay(*pen), 450000);
    EXPECT_EQ(penOnDelay(*pen), 300000);
    EXPECT_EQ(penSize(*pen), 5000);
    // The element statistics sum the tool delays.
    entityPrimary *element =
        makePrimary(&project, project.rootGroup, "e", {{0, 0, 0, 1}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 1}});
    element->pen = pen;
    element->updateGeometry(true);
    // The four points yield one delay of each kind. Note the pairing: the jump-to-mark sum takes
    // the off delay, 450000, and the mark-to-jump sum the on delay, 300000.
    EXPECT_DOUBLE_EQ(element->jumpToMarkDelaySum, 450000);
    EXPECT_DOUBLE_EQ(element->markToJumpDelaySum, 300000);
    EXPECT_DOUBLE_EQ(element->cornerDelaySum, 250000);
    // The element was never added to a group, so the test still has to delete it.
    delete element;
}

} // namespace
} // namespace tool
