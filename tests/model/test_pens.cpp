/*
 * Checks the pen list of a project: how the default and pilot pens are chosen, how a pen record or
 * a colour is looked up, how pens are added, coloured and copied, and how random colours and the
 * swatch bitmap come out. The penTest cases share the project of the modelTest fixture, which
 * starts with two pens, 0 acting as default and 1 as pilot. They add pens through addPen or change
 * records directly in project.pens, and the lookups must then follow the new flags and values.
 * Cases about an empty list build their own projectData.
 */
#include "modelTestSupport.h"

#include "model/randomNumbers.h"
#include "model/textFields.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include <memory>

namespace {

wxString penName(const penData *pen)
{
    // The field holds big-endian UTF-16, and PEN_NAME_TEXT_SIZE bounds the read just as it bounds
    // the write through stringToUtf16be further down.
    return utf16beToString(pen->penName, PEN_NAME_TEXT_SIZE);
}

// Colours are packed with red in the lowest byte, then green, then blue: 0x0063C80C splits into
// red 12, green 200 and blue 99.
int red(uint32_t c)
{
    return c & 0xFF;
}
int green(uint32_t c)
{
    return (c >> 8) & 0xFF;
}
int blue(uint32_t c)
{
    return (c >> 16) & 0xFF;
}

class penTest : public modelTest {};

TEST_F(penTest, DefaultAndPilotPenFollowTheirFlags)
{
    EXPECT_EQ(defaultPenIndex(&project), 0);
    EXPECT_EQ(pilotPenIndex(&project), 1);

    // Pen 1 takes over the default role. Pen 2 then gets the same flag, yet index 1 is expected,
    // so the first flagged pen in list order wins.
    project.pens[0]->penFlags = 0;
    project.pens[1]->penFlags = PEN_FLAG_DEFAULT;
    wxString name;
    ASSERT_TRUE(addPen(name, &project));
    project.pens[2]->penFlags = PEN_FLAG_DEFAULT | PEN_FLAG_PILOT;
    EXPECT_EQ(defaultPenIndex(&project), 1);
    EXPECT_EQ(pilotPenIndex(&project), 2);

    // Without the flags: the first pen, and the default pen for the pilot.
    for (penData *pen : project.pens)
        pen->penFlags = 0;
    project.pens[2]->penFlags = PEN_FLAG_DEFAULT;
    EXPECT_EQ(pilotPenIndex(&project), 2);
    project.pens[2]->penFlags = 0;
    EXPECT_EQ(defaultPenIndex(&project), 0);
    EXPECT_EQ(pilotPenIndex(&project), 0);

    // An empty list still yields 0, not -1, so the index alone does not prove that a pen exists.
    projectData empty;
    EXPECT_EQ(defaultPenIndex(&empty), 0);
    EXPECT_EQ(pilotPenIndex(&empty), 0);
}

TEST_F(penTest, NewElementsTakeTheDefaultPen)
{
    project.pens[0]->penFlags = 0;
    project.pens[1]->penFlags = PEN_FLAG_DEFAULT;
    // The flags have to be moved before this line, since the pen is picked during construction.
    // The pointer comparison shows that the element refers to the project's own record and not to
    // a copy.
    entityPrimary e(&project, nullptr);
    EXPECT_EQ(e.pen, project.pens[1]);
}

TEST_F(penTest, FindPenMatchesTheRecordFirstThenTheLaserValues)
{
    // The copy lies at another address, so findPen can succeed here solely by comparing values.
    penData copy = *project.pens[1];
    // Name, colours, later delays and the extra values do not count.
    stringToUtf16be("Other", copy.penName, PEN_NAME_TEXT_SIZE);
    copy.onColour = penColour(1, 2, 3);
    copy.offColour = 0;
    copy.markDelay = 7;
    copy.laserExtra2 = 9;
    copy.penFlags = 0; // default and pilot bits are ignored
    EXPECT_EQ(findPen(&copy, &project), 1);
    EXPECT_EQ(findPen(project.pens[1], &project), 1);

    // Unlike the default and pilot bits, the off-moves bit takes part in the comparison.
    copy.penFlags = PEN_FLAG_OFF_MOVES;
    EXPECT_EQ(findPen(&copy, &project), -1);
    copy.penFlags = 0;
    copy.spotSize += 1;
    EXPECT_EQ(findPen(&copy, &project), -1);

    // An equal copy of a later pen is found as the earlier one; the record
    // itself is found by its address.
    wxString name;
    // Both new pens inherit the values of pen 0, so pen 3 differs from it in nothing that findPen
    // compares. Its own address gives 3, while a copy of it matches pen 0 first.
    ASSERT_TRUE(addPen(name, &project));
    ASSERT_TRUE(addPen(name, &project));
    EXPECT_EQ(findPen(project.pens[3], &project), 3);
    penData twin = *project.pens[3];
    EXPECT_EQ(findPen(&twin, &project), 0);
    EXPECT_EQ(findPen(nullptr, &project), -1);
}

// What the job, the time estimate and the HPGL export use for an element.
TEST_F(penTest, AnElementsPenOutsideTheListFallsBackToTheDefaultPen)
{
    project.pens[0]->penFlags = 0;
    project.pens[1]->penFlags = PEN_FLAG_DEFAULT;
    penData equal = *project.pens[0];
    penData foreign = *project.pens[0];
    foreign.spotSize += 1;
    struct row {
        const penData *pen;
        int expected;
    } rows[] = {
        {project.pens[0], 0}, // its own record
        {&equal, 0}, // a copy with the same values
        {&foreign, 1}, // no pen like it: the default pen
        {nullptr, 1}, // no pen at all: the default pen
    };
    for (const row &r : rows)
        EXPECT_EQ(penIndexOrDefault(r.pen, &project), r.expected);

    project.pens[1]->penFlags = 0;
    // The same foreign pen now gives 0, so the 1 expected above came from the default flag and not
    // from a match with pen 1.
    EXPECT_EQ(penIndexOrDefault(&foreign, &project), 0); // no default flag: the first pen

    projectData empty;
    // With no pen to fall back on the result is -1, also for a null project, whereas
    // defaultPenIndex gives 0 for an empty list.
    EXPECT_EQ(penIndexOrDefault(&foreign, &empty), -1);
    EXPECT_EQ(penIndexOrDefault(nullptr, &empty), -1);
    EXPECT_EQ(penIndexOrDefault(&foreign, nullptr), -1);
}

TEST_F(penTest, FindPenByColourComparesTheOnColour)
{
    EXPECT_EQ(findPenByColour(229, 0, 0, &project), 0);
    EXPECT_EQ(findPenByColour(229, 0, 229, &project), 1);
    EXPECT_EQ(findPenByColour(255, 208, 208, &project), -1); // an off-colour
}

TEST_F(penTest, CopyPenParamsTakesLaserValuesButNeverTheDefaultOrPilotRole)
{
    penData target{};
    // Marker values for fields that copyPenParams has to leave alone; they are compared again at
    // the end.
    target.onColour = 5;
    target.jumpDelay = 11;
    target.laserExtra1 = 12;
    penData source = *project.pens[0];
    // Of these three bits just the off-moves one may arrive, otherwise copying laser values could
    // give a project a second default or pilot pen.
    source.penFlags = PEN_FLAG_DEFAULT | PEN_FLAG_OFF_MOVES | PEN_FLAG_PILOT;
    copyPenParams(&target, &source);
    EXPECT_EQ(target.power, source.power);
    EXPECT_EQ(target.frequency, source.frequency);
    EXPECT_EQ(target.jumpSpeed, source.jumpSpeed);
    EXPECT_EQ(target.markSpeed, source.markSpeed);
    EXPECT_EQ(target.laserOffDelay, source.laserOffDelay);
    EXPECT_EQ(target.laserOnDelay, source.laserOnDelay);
    EXPECT_EQ(target.inPolygonDelay, source.inPolygonDelay);
    EXPECT_EQ(target.spotSize, source.spotSize);
    EXPECT_EQ(target.penFlags, PEN_FLAG_OFF_MOVES);
    EXPECT_EQ(target.onColour, 5u);
    EXPECT_EQ(target.jumpDelay, 11);
    EXPECT_EQ(target.laserExtra1, 12);
}

TEST_F(penTest, OffColourIsBlendedThreeQuartersTowardsTheBackground)
{
    struct blend {
        uint32_t background, colour, off;
    };
    // Each channel is (3 * background + colour) / 4 with the fraction dropped: 255 and 229 give
    // 994 / 4 = 248, while 10 and 1 give 31 / 4 = 7.
    const blend cases[] = {
        {penColour(255, 255, 255), penColour(0, 0, 0), penColour(191, 191, 191)},
        {penColour(0, 0, 0), penColour(0, 0, 0), penColour(0, 0, 0)},
        {penColour(255, 255, 255), penColour(0, 0, 229), penColour(191, 191, 248)},
        {penColour(10, 20, 30), penColour(1, 2, 3), penColour(7, 15, 23)},
    };
    for (const auto &c : cases) {
        // The blend uses the background in force when setPenColour runs, so the background has to
        // be set first.
        project.backgroundColour = c.background;
        setPenColour(0, c.colour, &project);
        EXPECT_EQ(project.pens[0]->onColour, c.colour);
        EXPECT_EQ(project.pens[0]->offColour, c.off);
    }
    // With two pens, 2 and -1 lie just outside the list; both calls must return without touching a
    // neighbouring pen.
    const uint32_t before = project.pens[1]->onColour;
    setPenColour(2, 0, &project);
    setPenColour(-1, 0, &project);
    EXPECT_EQ(project.pens[1]->onColour, before);
}

TEST_F(penTest, AddPenCopiesTheDefaultPenUnderANewName)
{
    project.pens[0]->penFlags |= PEN_FLAG_OFF_MOVES;
    project.pens[0]->laserExtra3 = 33;
    wxString name;
    ASSERT_TRUE(addPen(name, &project));
    ASSERT_EQ(project.pens.size(), 3u);
    const penData *pen = project.pens[2];
    EXPECT_EQ(name, "Pen 2");
    EXPECT_EQ(penName(pen), "Pen 2");
    EXPECT_EQ(pen->frequency, 50000);
    EXPECT_EQ(pen->markDelay, 2500);
    EXPECT_EQ(pen->laserExtra3, 33);
    // Neither default nor pilot pen; the off-moves bit comes along.
    EXPECT_EQ(pen->penFlags, PEN_FLAG_OFF_MOVES);
    // The colour is not copied from pen 0 but follows from the new index, here the third fixed
    // colour, and the off-colour is blended from it.
    EXPECT_EQ(pen->onColour, penColour(0, 0, 229));
    EXPECT_EQ(pen->offColour, penColour(191, 191, 248));
    ASSERT_EQ(hostCalls.insertedPens.size(), 1u);
    EXPECT_EQ(hostCalls.insertedPens[0], std::make_pair(2, std::string("Pen 2")));
    // The name is never translated.
    hostCalls.translations["Pen 3"] = "Stift 3";
    ASSERT_TRUE(addPen(name, &project));
    EXPECT_EQ(name, "Pen 3");
}

TEST_F(penTest, TheFirstSixPensHaveFixedColours)
{
    const uint32_t expected[6] = {
        penColour(229, 0, 0),   penColour(229, 0, 229), penColour(0, 0, 229),
        penColour(0, 229, 229), penColour(0, 176, 0),   penColour(229, 176, 0),
    };
    // Starting without pens makes n equal to the index of the pen just added, which is what
    // selects the fixed colour.
    projectData fresh;
    fresh.backgroundColour = penColour(255, 255, 255);
    wxString name;
    for (int n = 0; n < 6; ++n) {
        ASSERT_TRUE(addPen(name, &fresh));
        EXPECT_EQ(fresh.pens[static_cast<size_t>(n)]->onColour, expected[n]) << n;
    }
}

TEST_F(penTest, AddPenOnAnEmptyListStartsFromTheStandardPen)
{
    projectData empty;
    wxString name;
    ASSERT_TRUE(addPen(name, &empty));
    ASSERT_EQ(empty.pens.size(), 1u);
    const penData *pen = empty.pens[0];
    EXPECT_EQ(name, "Pen 0");
    EXPECT_EQ(pen->power, 75000);
    EXPECT_EQ(pen->frequency, 50000);
    EXPECT_EQ(pen->spotSize, 1200);
    EXPECT_EQ(pen->laserOffDelay, 450);
    // Even the first pen gets no default flag; defaultPenIndex still arrives at it through its
    // fallback to 0.
    EXPECT_EQ(pen->penFlags, 0u);
    EXPECT_EQ(pen->onColour, penColour(229, 0, 0));
}

TEST_F(penTest, RandomPenColoursAvoidTheMiddleBrightness)
{
    // The fixed seed gives the same pens on each run, so the strict zero at the end does not
    // depend on luck.
    seedRandomNumbers(1);
    wxString name;
    int inBand = 0;
    for (int n = 0; n < 300; ++n)
        ASSERT_TRUE(addPen(name, &project));
    for (size_t n = 6; n < project.pens.size(); ++n) {
        const uint32_t c = project.pens[n]->onColour;
        EXPECT_EQ(c & 0xFF000000u, 0u);
        EXPECT_LE(blue(c), 127); // blue comes from the top bits of a 15-bit value
        const int sum = red(c) + green(c) + blue(c);
        // Both limits are exclusive. With blue at most 127 the sum cannot pass 255 + 255 + 127 =
        // 637, so in effect a sum above 450 is what counts.
        inBand += sum > 450 && sum < 700;
        const uint32_t off = project.pens[n]->offColour;
        EXPECT_EQ(red(off), (3 * 255 + red(c)) / 4);
        EXPECT_EQ(blue(off), (3 * 255 + blue(c)) / 4);
    }
    // Only a pen whose thirty draws all fell into the band may keep one.
    EXPECT_EQ(inBand, 0);
}

TEST(randomNumbers, FifteenBitValuesRepeatableFromTheSeed)
{
    seedRandomNumbers(1);
    std::vector<int> first;
    bool sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        const int v = randomNumber();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, RANDOM_NUMBER_MAX);
        // Shows that the values reach the top of the range and are not confined to a smaller one.
        sawHigh |= v > 30000;
        first.push_back(v);
    }
    EXPECT_TRUE(sawHigh);
    seedRandomNumbers(1);
    for (int v : first)
        ASSERT_EQ(randomNumber(), v);
}

TEST(penBitmap, IsA20By15SwatchOfTheColour)
{
    // The caller owns the returned bitmap, hence the unique_ptr.
    std::unique_ptr<wxBitmap> swatch(makePenBitmap(penColour(12, 200, 99)));
    ASSERT_TRUE(swatch && swatch->IsOk());
    EXPECT_EQ(swatch->GetWidth(), 20);
    EXPECT_EQ(swatch->GetHeight(), 15);
    const wxImage image = swatch->ConvertToImage();
    // The samples take in the corners, the middles of the edges and the centre, so a border or an
    // unfilled last row or column would show.
    for (int y : {0, 7, 14}) {
        for (int x : {0, 10, 19}) {
            EXPECT_EQ(image.GetRed(x, y), 12);
            EXPECT_EQ(image.GetGreen(x, y), 200);
            EXPECT_EQ(image.GetBlue(x, y), 99);
        }
    }
}

} // namespace
