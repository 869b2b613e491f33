// The DXF import on hand-written drawings: pens from layers, entity
// geometry, block inserts, extrusion directions, what it leaves out and
// failures.

#include "importTestSupport.h"

#include "exchange/importDXF.h"
#include "exchange/importDriver.h"
#include "model/entityBase.h"
#include "model/resultCodes.h"

#include <climits>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using pairs = std::vector<std::pair<int, std::string>>;

std::string dxfText(const pairs &blocks, const pairs &entities)
{
    pairs all = {{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1009"}, {0, "ENDSEC"}};
    if (!blocks.empty()) {
        all.push_back({0, "SECTION"});
        all.push_back({2, "BLOCKS"});
        all.insert(all.end(), blocks.begin(), blocks.end());
        all.push_back({0, "ENDSEC"});
    }
    all.push_back({0, "SECTION"});
    all.push_back({2, "ENTITIES"});
    all.insert(all.end(), entities.begin(), entities.end());
    all.push_back({0, "ENDSEC"});
    all.push_back({0, "EOF"});
    std::string text;
    for (const auto &p : all)
        text += std::to_string(p.first) + "\n" + p.second + "\n";
    return text;
}

pairs line(const char *layer, double x1, double y1, double x2, double y2)
{
    return {{0, "LINE"},
            {8, layer},
            {10, std::to_string(x1)},
            {20, std::to_string(y1)},
            {30, "0"},
            {11, std::to_string(x2)},
            {21, std::to_string(y2)},
            {31, "0"}};
}

pairs operator+(pairs a, const pairs &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class dxfImportTest : public importTest {
protected:
    int read(const std::string &text, int segments = 24, int64_t *errorAt = nullptr)
    {
        startList();
        dxfImportSettings settings;
        settings.segmentCount = segments;
        return importDXFData(&project, text.data(), text.size(), list, settings, errorAt);
    }
    std::vector<pointRecord> penSeven() { return pointsOf(elementOfPen(list, project, 7)); }
};

} // namespace

TEST_F(dxfImportTest, LineOnTheLayersPenWithPensAdded)
{
    ASSERT_EQ(read(dxfText({}, line("A", 0, 0, 10, 5))), RESULT_OK);
    // Every layer the reader makes has colour 7: pens 2 to 7 are added.
    ASSERT_EQ(project.pens.size(), 8u);
    EXPECT_EQ(list.front()->pointCount, 0u);
    expectPoints(penSeven(), {{0, 0, 0, false}, {10, 5, 0, true}}, "line");
}

TEST_F(dxfImportTest, EntitiesOfSeveralLayersAreStrokesOfTheirOwn)
{
    ASSERT_EQ(read(dxfText({}, line("A", 0, 0, 1, 0) + line("B", 2, 0, 3, 0) + line("0", 4, 0, 5, 0))), RESULT_OK);
    expectPoints(
        penSeven(),
        {{0, 0, 0, false}, {1, 0, 0, true}, {2, 0, 0, false}, {3, 0, 0, true}, {4, 0, 0, false}, {5, 0, 0, true}},
        "three layers");
}

TEST_F(dxfImportTest, CircleArcAndPoint)
{
    const pairs circle = {{0, "CIRCLE"}, {8, "0"}, {10, "1"}, {20, "1"}, {30, "0"}, {40, "5"}};
    ASSERT_EQ(read(dxfText({}, circle)), RESULT_OK);
    auto points = penSeven();
    ASSERT_EQ(points.size(), 25u);
    EXPECT_NEAR(points.front().x, 6, 1e-9);
    EXPECT_NEAR(points.back().x, points.front().x, 1e-9);
    EXPECT_NEAR(points.back().y, points.front().y, 1e-9);
    EXPECT_TRUE(points.back().jump);

    const pairs arc = {{0, "ARC"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}, {50, "0"}, {51, "90"}};
    ASSERT_EQ(read(dxfText({}, arc), 24), RESULT_OK);
    const auto arc24 = penSeven();
    ASSERT_EQ(read(dxfText({}, arc), 3), RESULT_OK);
    const auto arc3 = penSeven();
    ASSERT_EQ(arc24.size(), 4u);
    EXPECT_NEAR(arc24.front().x, 1, 1e-9);
    EXPECT_NEAR(arc24.back().y, 1, 1e-9);
    EXPECT_EQ(arc3.size(), 3u);

    const pairs point = {{0, "POINT"}, {8, "0"}, {10, "3"}, {20, "4"}, {30, "5"}};
    ASSERT_EQ(read(dxfText({}, point)), RESULT_OK);
    expectPoints(penSeven(), {{3, 4, 5, true}}, "point");
}

TEST_F(dxfImportTest, InsertsPlaceTheirBlock)
{
    const pairs block = pairs{{0, "BLOCK"}, {8, "0"}, {2, "B"}, {70, "0"}, {10, "1"}, {20, "0"}, {30, "0"}} +
                        line("0", 1, 0, 2, 0) + pairs{{0, "ENDBLK"}, {8, "0"}};
    // Base point (1, 0): the block's line runs from the base one unit
    // along x. Inserted at (10, 20), scaled 2 and turned 90 degrees (the
    // reader's degrees are converted in single precision, so to 1e-6), and
    // a second time unchanged at the origin.
    const pairs inserts = pairs{{0, "INSERT"}, {8, "0"},  {2, "B"},  {10, "10"}, {20, "20"},
                                {30, "0"},     {41, "2"}, {42, "2"}, {43, "2"},  {50, "90"}} +
                          pairs{{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}, {30, "0"}};
    ASSERT_EQ(read(dxfText(block, inserts)), RESULT_OK);
    expectPoints(penSeven(), {{10, 20, 0, false}, {10, 22, 0, true}, {0, 0, 0, false}, {1, 0, 0, true}}, "inserts",
                 1e-6);
}

// A drawing whose block insertions are cut at the nesting limit is imported
// as far as it goes, and the user is told that it was cut.
TEST_F(dxfImportTest, ACutDrawingIsImportedWithAWarning)
{
    // A inserts itself: every level draws one line and goes one deeper.
    const pairs block =
        pairs{{0, "BLOCK"}, {8, "0"}, {2, "A"}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "0"}} + line("0", 0, 0, 1, 0) +
        pairs{{0, "INSERT"}, {8, "0"}, {2, "A"}, {10, "0"}, {20, "1"}, {30, "0"}} + pairs{{0, "ENDBLK"}, {8, "0"}};
    const pairs insert = pairs{{0, "INSERT"}, {8, "0"}, {2, "A"}, {10, "0"}, {20, "0"}, {30, "0"}};
    const std::string path = writeFile("nested.dxf", dxfText(block, insert));
    testing::internal::CaptureStderr();
    EXPECT_EQ(importFileWith("nested.dxf", wxString::FromUTF8(path), &project, ui), RESULT_OK);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(hostCalls.warnings, std::vector<std::string>{"The drawing was cut: block insertions nested deeper "
                                                           "than 32 levels were not imported!"});
    EXPECT_TRUE(hostCalls.errors.empty());
    EXPECT_EQ(project.rootGroup->getChildCount(), 1);

    // A drawing that is whole says nothing.
    hostCalls.warnings.clear();
    const std::string whole = writeFile("whole.dxf", dxfText({}, line("0", 0, 0, 1, 0)));
    EXPECT_EQ(importFileWith("whole.dxf", wxString::FromUTF8(whole), &project, ui), RESULT_OK);
    EXPECT_TRUE(hostCalls.warnings.empty());
}

// A drawing in survey coordinates (hundreds of kilometres from the origin)
// is more than a project can hold: the import says so and adds nothing,
// instead of succeeding and leaving Save to fail.
TEST_F(dxfImportTest, CoordinatesBeyondWhatAProjectHoldsAreRefused)
{
    const std::string path =
        writeFile("survey.dxf", dxfText({}, line("0", 600000000, 5500000000, 600000010, 5500000010)));
    EXPECT_EQ(importFileWith("survey.dxf", wxString::FromUTF8(path), &project, ui), RESULT_INVALID_DATA);
    EXPECT_EQ(ui.messages, std::vector<std::string>{path + ":\nThe drawing reaches 600000000.0000 mm, beyond "
                                                           "the 214748.3647 mm from the origin that a project "
                                                           "holds!"});
    EXPECT_TRUE(hostCalls.errors.empty());
    EXPECT_EQ(project.rootGroup->getChildCount(), 0);
    EXPECT_EQ(project.pens.size(), 2u);
    EXPECT_TRUE(project.projectSaved);

    // Just inside the range is taken.
    ui.messages.clear();
    const std::string inside = writeFile("inside.dxf", dxfText({}, line("0", -214748, 0, 214748, 1)));
    EXPECT_EQ(importFileWith("inside.dxf", wxString::FromUTF8(inside), &project, ui), RESULT_OK);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(dxfImportTest, ExtrusionDirectionsAreApplied)
{
    // A circle in the plane seen from below: x points the other way.
    const pairs circle = {{0, "CIRCLE"}, {8, "0"},   {10, "5"},  {20, "0"},  {30, "0"},
                          {40, "1"},     {210, "0"}, {220, "0"}, {230, "-1"}};
    ASSERT_EQ(read(dxfText({}, circle), 4), RESULT_OK);
    const auto points = penSeven();
    ASSERT_EQ(points.size(), 5u);
    EXPECT_NEAR(points[0].x, -6, 1e-9);
    EXPECT_NEAR(points[0].y, 0, 1e-9);
    for (const pointRecord &p : points)
        EXPECT_NEAR(std::hypot(p.x + 5, p.y), 1, 1e-9);
    // A LINE's coordinates are world coordinates whatever its extrusion.
    const pairs worldLine = line("0", 1, 2, 3, 4) + pairs{{210, "0"}, {220, "0"}, {230, "-1"}};
    ASSERT_EQ(read(dxfText({}, worldLine)), RESULT_OK);
    expectPoints(penSeven(), {{1, 2, 0, false}, {3, 4, 0, true}}, "world line");
}

// A file that cannot be opened is an error; an empty one is read and holds
// nothing, which the driver tells as such.
TEST_F(dxfImportTest, FilesThatCannotBeReadAreErrorsAndAnEmptyOneHoldsNothing)
{
    startList();
    EXPECT_EQ(importDXFFile(&project, (folder + "/missing.dxf").c_str(), list, dxfImportSettings()),
              RESULT_READ_FAILED);
    EXPECT_EQ(importDXFFile(&project, folder.c_str(), list, dxfImportSettings()), RESULT_READ_FAILED);
    const std::string empty = writeFile("empty.dxf", "");
    EXPECT_EQ(importDXFFile(&project, empty.c_str(), list, dxfImportSettings()), RESULT_OK);
    EXPECT_EQ(importDXFData(&project, "", 0, list, dxfImportSettings()), RESULT_OK);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front()->pointCount, 0u);
    EXPECT_EQ(project.pens.size(), 2u);

    EXPECT_EQ(importFileWith("empty.dxf", wxString::FromUTF8(empty), &project, ui), RESULT_UNKNOWN_FORMAT);
    EXPECT_EQ(ui.messages,
              std::vector<std::string>{empty + ":\nFile holds nothing that can be imported, loading failed!"});
    EXPECT_TRUE(hostCalls.errors.empty());
    EXPECT_EQ(project.rootGroup->getChildCount(), 0);
}

// A point that cannot be added stops the walk, and the import fails as a
// failed read.
TEST_F(dxfImportTest, APointThatCannotBeAddedFailsTheRead)
{
    startList();
    entityBase *seven = entityForPen(list, 7, &project);
    ASSERT_NE(seven, nullptr);
    // An element as full as a point count goes: one more point cannot join.
    seven->pointCount = INT32_MAX - 1;
    const std::string text = dxfText({}, line("0", 0, 0, 1, 1) + line("0", 2, 2, 3, 3));
    const int result = importDXFData(&project, text.data(), text.size(), list, dxfImportSettings());
    seven->pointCount = 0;
    EXPECT_EQ(result, RESULT_READ_FAILED);
    EXPECT_EQ(seven->points, nullptr);
}

TEST_F(dxfImportTest, ParseFailuresEarlyAndLate)
{
    int64_t errorAt = -1;
    EXPECT_EQ(read("0\nSECTION\n2\nENTITIES\nbroken\nLINE\n", 24, &errorAt), RESULT_READ_FAILED);
    EXPECT_GE(errorAt, 0);
    EXPECT_LT(errorAt, 100);

    // 40 lines of 16 text lines each, then a broken pair: what was read
    // before stays.
    pairs entities;
    for (int i = 0; i < 40; ++i)
        entities = entities + line("0", i, 0, i, 1);
    std::string text = dxfText({}, entities);
    text = text.substr(0, text.rfind("0\nENDSEC")) + "zz\nbroken\n";
    EXPECT_EQ(read(text, 24, &errorAt), RESULT_OK);
    EXPECT_GE(errorAt, 100);
    EXPECT_GE(penSeven().size(), 2u);

    // The import tells the user the line.
    const std::string path = writeFile("broken.dxf", "0\nSECTION\n2\nENTITIES\nbroken\nLINE\n");
    startList();
    EXPECT_EQ(importDXF(&project, path.c_str(), list, ui), RESULT_READ_FAILED);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].rfind("Unknown specifier or corrupt data found in line ", 0), 0u) << ui.messages[0];
    EXPECT_EQ(ui.count("askDXF"), 1);
}

TEST(dxfContent, NeedsSectionAndHeader)
{
    const std::string both = "0\nsection\n2\nheader\n";
    const std::string one = "0\nsection\n2\nentities\n";
    EXPECT_EQ(isDXFContent(both.data(), both.size()), RESULT_OK);
    EXPECT_EQ(isDXFContent(one.data(), one.size()), RESULT_UNKNOWN_FORMAT);
    EXPECT_EQ(isDXFContent(nullptr, 0), RESULT_READ_FAILED);
}

namespace {

// The drawing text with a TABLES section after its header that defines the
// layers with their colours.
std::string withLayers(const std::string &drawing, const std::vector<std::pair<std::string, int>> &layers)
{
    std::string tables = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n" + std::to_string(layers.size()) + "\n";
    for (const auto &layer : layers)
        tables += "0\nLAYER\n2\n" + layer.first + "\n70\n0\n62\n" + std::to_string(layer.second) + "\n6\nCONTINUOUS\n";
    tables += "0\nENDTAB\n0\nENDSEC\n";
    const size_t afterHeader = drawing.find("0\nENDSEC\n") + 9;
    return drawing.substr(0, afterHeader) + tables + drawing.substr(afterHeader);
}

pairs withColour(pairs entity, int colour)
{
    entity.insert(entity.begin() + 2, {62, std::to_string(colour)});
    return entity;
}

} // namespace

TEST_F(dxfImportTest, ArcSegmentCountFollowsTheDialogsNumber)
{
    // An arc's segment count is |end - start| / 360 of the dialog's number
    // (whole part, at least 3, at most the number itself); the arc then
    // takes its steps from it. A whole turn or more, or a difference too
    // large to compute, is the closed circle.
    struct arcCase {
        const char *name;
        const char *start, *end;
        int segments;
        size_t points;
        bool circle;
    } cases[] = {
        {"quarter at 24: count 6, k = 3", "0", "90", 24, 4, false},
        {"quarter at 3: count 3", "0", "90", 3, 3, false},
        {"350 to 10 at 24: count 22 from 340 degrees, k = 17", "350", "10", 24, 3, false},
        {"half at 100: count 50", "90", "270", 100, 51, false},
        {"three quarters at 24: count 18, k = 1", "0", "270", 24, 19, false},
        {"full turn at 24", "0", "360", 24, 25, true},
        {"more than a turn at 24: count 24", "0", "370", 24, 25, true},
        {"two turns down to 0 at 24: count 48, kept to 24", "720", "0", 24, 25, true},
        {"710 down to 0 at 24: count 47, kept to 24, k = 1", "710", "0", 24, 25, false},
        {"angles too large to subtract at 10", "-1e308", "1e308", 10, 11, true},
    };
    for (const arcCase &c : cases) {
        SCOPED_TRACE(c.name);
        const double radius = 100;
        const pairs arc = {{0, "ARC"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "100"}, {50, c.start}, {51, c.end}};
        ASSERT_EQ(read(dxfText({}, arc), c.segments), RESULT_OK);
        const auto points = penSeven();
        ASSERT_EQ(points.size(), c.points);
        EXPECT_TRUE(points.back().jump);
        for (const pointRecord &p : points)
            EXPECT_NEAR(std::hypot(p.x, p.y), radius, 1e-9);
        if (c.circle) {
            EXPECT_NEAR(points.front().x, points.back().x, 1e-9);
            EXPECT_NEAR(points.front().y, points.back().y, 1e-9);
        } else {
            const double start = std::stod(c.start) * M_PI / 180, end = std::stod(c.end) * M_PI / 180;
            EXPECT_NEAR(points.front().x, radius * std::cos(start), 1e-4);
            EXPECT_NEAR(points.front().y, radius * std::sin(start), 1e-4);
            EXPECT_NEAR(points.back().x, radius * std::cos(end), 1e-4);
            EXPECT_NEAR(points.back().y, radius * std::sin(end), 1e-4);
        }
    }
}

TEST_F(dxfImportTest, EveryVertexIsAppendedInOrder)
{
    // Equal points in a row are kept: each vertex the reader gives is a
    // point of the element.
    struct vertexCase {
        const char *name;
        pairs entity;
        std::vector<pointRecord> expected;
    } cases[] = {
        {"line with equal ends",
         {{0, "LINE"}, {8, "0"}, {10, "2"}, {20, "3"}, {11, "2"}, {21, "3"}},
         {{2, 3, 0, false}, {2, 3, 0, true}}},
        {"closed polyline of one place",
         {{0, "LWPOLYLINE"}, {8, "0"}, {90, "2"}, {70, "1"}, {10, "1"}, {20, "1"}, {10, "1"}, {20, "1"}},
         // The reader's own walk drops the second vertex (equal to the
         // last point); the closing point is appended without comparison.
         {{1, 1, 0, false}, {1, 1, 0, true}}},
        {"old-style polyline with a run of equal vertices",
         {{0, "POLYLINE"}, {8, "0"},      {66, "1"},     {70, "8"}, {0, "VERTEX"}, {8, "0"},      {10, "0"},
          {20, "0"},       {0, "VERTEX"}, {8, "0"},      {10, "5"}, {20, "0"},     {0, "VERTEX"}, {8, "0"},
          {10, "5"},       {20, "0"},     {0, "VERTEX"}, {8, "0"},  {10, "5"},     {20, "5"},     {0, "SEQEND"}},
         {{0, 0, 0, false}, {5, 0, 0, false}, {5, 5, 0, true}}},
        {"polyface mesh: its vertices in order, equal ones too",
         {{0, "POLYLINE"},
          {8, "0"},
          {66, "1"},
          {70, "64"},
          {0, "VERTEX"},
          {10, "1"},
          {20, "1"},
          {70, "192"},
          {0, "VERTEX"},
          {10, "1"},
          {20, "1"},
          {70, "192"},
          {0, "VERTEX"},
          {70, "128"},
          {71, "1"},
          {72, "2"},
          {73, "1"},
          {0, "SEQEND"}},
         {{1, 1, 0, false}, {1, 1, 0, true}}},
        {"zero-radius circle at 4 segments: five points at the centre",
         {{0, "CIRCLE"}, {8, "0"}, {10, "2"}, {20, "3"}, {40, "0"}},
         {{2, 3, 0, false}, {2, 3, 0, false}, {2, 3, 0, false}, {2, 3, 0, false}, {2, 3, 0, true}}},
    };
    for (const vertexCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(read(dxfText({}, c.entity), 4), RESULT_OK);
        expectPoints(penSeven(), c.expected, c.name);
    }
}

TEST_F(dxfImportTest, EveryEntityLandsOnPenSeven)
{
    // The pen is the colour of the entity's layer, and the reader makes every
    // layer with colour 7: neither the TABLES section's layer colours nor
    // the entities' own colours (62, by block, negative) choose a pen.
    const pairs block = {{0, "BLOCK"}, {8, "0"}, {2, "B"}, {70, "0"}, {10, "0"}, {20, "0"}};
    const pairs blocks =
        block + withColour(line("0", 0, 0, 1, 0), 0) + withColour(line("0", 0, 0, 0, 1), 9) + pairs{{0, "ENDBLK"}};
    const pairs insert = {{0, "INSERT"}, {8, "RED"}, {62, "4"}, {2, "B"}, {10, "100"}, {20, "0"}};
    const pairs entities = line("RED", 0, 0, 1, 1) + withColour(line("BLUE", 0, 0, 2, 2), 256) +
                           withColour(line("RED", 0, 0, 3, 3), 3) + line("OFF", 0, 0, 4, 4) +
                           withColour(line("RED", 0, 0, 6, 6), 0) + withColour(line("X", 0, 0, 7, 7), -1) + insert +
                           pairs{{0, "LINE"}, {62, "1"}, {10, "0"}, {20, "0"}, {11, "8"}, {21, "8"}};
    const std::string text = withLayers(dxfText(blocks, entities), {{"RED", 1}, {"BLUE", 5}, {"OFF", -6}});
    ASSERT_EQ(read(text), RESULT_OK);
    // Pens 2 to 7 are added for pen 7, and nothing else.
    ASSERT_EQ(project.pens.size(), 8u);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.front()->pointCount, 0u);
    std::vector<long> ends;
    for (const pointRecord &p : penSeven())
        if (p.jump)
            ends.push_back(std::lround(p.x * 10 + p.y));
    EXPECT_EQ(ends, (std::vector<long>{11, 22, 33, 44, 66, 77, 1010, 1001, 88}));
}

TEST_F(dxfImportTest, DamageFailsByItsPosition)
{
    // A parse that fails within the first 100 lines fails the import; one
    // that fails later imports what was read before. Records between
    // sections fail the parse like any other damage.
    const std::string lineText = "0\nLINE\n8\n0\n10\n1\n20\n2\n11\n3\n21\n4\n";
    const std::string entities = "0\nSECTION\n2\nENTITIES\n" + lineText + "0\nENDSEC\n";
    // A header of 100 lines puts the sections after it past line 100.
    std::string longHeader = "0\nSECTION\n2\nHEADER\n";
    for (int i = 0; i < 25; ++i)
        longHeader += "9\n$V" + std::to_string(i) + "\n1\nx\n";
    longHeader += "0\nENDSEC\n";
    struct damageCase {
        const char *name;
        std::string text;
        int result;
        int64_t line; // where the parse failed; -1 when it did not
    } cases[] = {
        {"a whole file", "0\nSECTION\n2\nHEADER\n0\nENDSEC\n" + entities + "0\nEOF\n", RESULT_OK, -1},
        {"stray ENDSEC in the header, variables after it",
         "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n9\n$EXTMIN\n10\n0\n20\n0\n0\nENDSEC\n" + entities +
             "0\nEOF\n",
         RESULT_READ_FAILED, 11},
        {"a record out of place between sections",
         "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nSEQEND\n" + entities + "0\nEOF\n", RESULT_READ_FAILED, 8},
        {"no EOF", "0\nSECTION\n2\nHEADER\n0\nENDSEC\n" + entities, RESULT_READ_FAILED, 24},
        {"junk after the drawing, past line 100", longHeader + entities + "70\n5\n0\nEOF\n", RESULT_OK, 125},
        {"no EOF past line 100", longHeader + entities, RESULT_OK, 124},
        {"cut inside the next entity past line 100",
         longHeader + entities.substr(0, entities.size() - 9) + "0\nLINE\n10\n", RESULT_OK, 125},
    };
    for (const damageCase &c : cases) {
        SCOPED_TRACE(c.name);
        int64_t errorAt = -2;
        testing::internal::CaptureStderr();
        const int result = read(c.text, 24, &errorAt);
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(result, c.result);
        EXPECT_EQ(errorAt, c.line);
        if (c.result == RESULT_OK)
            expectPoints(penSeven(), {{1, 2, 0, false}, {3, 4, 0, true}}, c.name);
        else
            EXPECT_EQ(list.size(), 1u);
    }

    // Through the driver the user is told the line: early damage, then the
    // failed read (the extension runs the reader a second time); late
    // damage, then the drawing is imported.
    const size_t pensBefore = project.pens.size();
    const std::string early =
        writeFile("early.dxf", "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nSEQEND\n" + entities + "0\nEOF\n");
    EXPECT_EQ(importFileWith("early.dxf", wxString::FromUTF8(early), &project, ui), RESULT_READ_FAILED);
    EXPECT_EQ(ui.messages, std::vector<std::string>(2, "Unknown specifier or corrupt data found in line 8!"));
    EXPECT_EQ(hostCalls.errors, std::vector<int>{RESULT_READ_FAILED});
    EXPECT_EQ(project.rootGroup->getChildCount(), 0);
    EXPECT_EQ(project.pens.size(), pensBefore);
    ui.messages.clear();
    const std::string late = writeFile("late.dxf", longHeader + entities);
    EXPECT_EQ(importFileWith("late.dxf", wxString::FromUTF8(late), &project, ui), RESULT_OK);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Unknown specifier or corrupt data found in line 124!"});
    EXPECT_EQ(project.rootGroup->getChildCount(), 1);
    // Late damage with nothing drawn before it: the drawing brought nothing
    // in, and the import says so after the line.
    ui.messages.clear();
    const std::string nothing = writeFile("nothing.dxf", longHeader + "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n");
    EXPECT_EQ(importFileWith("nothing.dxf", wxString::FromUTF8(nothing), &project, ui), RESULT_UNKNOWN_FORMAT);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0], "Unknown specifier or corrupt data found in line 112!");
    EXPECT_EQ(ui.messages[1], nothing + ":\nFile holds nothing that can be imported, loading failed!");
    EXPECT_EQ(project.rootGroup->getChildCount(), 1);
}

// A number outside its type in HEADER or TABLES (a layer colour or a
// header flag of 99999) is read whole and kept as 0: the drawing after it is
// imported. A value line that cannot be read whole still fails the import.
TEST_F(dxfImportTest, ValuesOutsideTheirTypeBeforeTheEntitiesAreReadOver)
{
    const std::string drawing = dxfText({}, line("RED", 0, 0, 10, 5));
    const std::string header = "0\nSECTION\n2\nHEADER\n";
    ASSERT_EQ(drawing.compare(0, header.size(), header), 0);
    std::string lettersColour = withLayers(drawing, {{"RED", 1}});
    lettersColour.replace(lettersColour.find("62\n1\n") + 3, 1, "red");
    struct valueCase {
        const char *name;
        std::string text;
        int result;
    } cases[] = {
        {"layer colour 99999", withLayers(drawing, {{"RED", 99999}}), RESULT_OK},
        {"header flag 99999", header + "9\n$ANY\n70\n99999\n" + drawing.substr(header.size()), RESULT_OK},
        {"header flag of letters", header + "9\n$ANY\n70\nabc\n" + drawing.substr(header.size()), RESULT_READ_FAILED},
        {"layer colour of letters", lettersColour, RESULT_READ_FAILED},
    };
    for (const valueCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Straight through the reader, then as the user imports the file.
        ASSERT_EQ(read(c.text), c.result);
        if (c.result == RESULT_OK)
            expectPoints(penSeven(), {{0, 0, 0, false}, {10, 5, 0, true}}, c.name);
        ui.messages.clear();
        hostCalls.errors.clear();
        const size_t children = static_cast<size_t>(project.rootGroup->getChildCount());
        const std::string path = writeFile("value.dxf", c.text);
        EXPECT_EQ(importFileWith("value.dxf", wxString::FromUTF8(path), &project, ui), c.result);
        if (c.result == RESULT_OK) {
            EXPECT_TRUE(ui.messages.empty());
            EXPECT_EQ(static_cast<size_t>(project.rootGroup->getChildCount()), children + 1);
        } else {
            ASSERT_FALSE(ui.messages.empty());
            EXPECT_EQ(ui.messages[0].rfind("Unknown specifier or corrupt data found in line ", 0), 0u)
                << ui.messages[0];
            EXPECT_EQ(hostCalls.errors, std::vector<int>{RESULT_READ_FAILED});
            EXPECT_EQ(static_cast<size_t>(project.rootGroup->getChildCount()), children);
        }
    }
}

// ELLIPSE and SPLINE give no points; the import says once, after it, how
// many of each it left out.
TEST_F(dxfImportTest, EllipsesAndSplinesAreLeftOutAndTold)
{
    const pairs ellipse = {{0, "ELLIPSE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "4"}, {21, "0"}, {40, "0.5"}};
    const pairs spline = {{0, "SPLINE"}, {8, "0"},  {73, "2"}, {10, "0"}, {20, "0"},
                          {30, "0"},     {10, "1"}, {20, "1"}, {30, "0"}};
    const pairs block = pairs{{0, "BLOCK"}, {8, "0"}, {2, "E"}, {70, "0"}, {10, "0"}, {20, "0"}} + ellipse +
                        pairs{{0, "ENDBLK"}, {8, "0"}};
    const pairs twice = pairs{{0, "INSERT"}, {8, "0"}, {2, "E"}, {10, "0"}, {20, "0"}, {70, "2"}, {44, "10"}};
    struct leftOutCase {
        const char *name;
        std::string text;
        int result;
        std::vector<std::string> warnings;
        std::vector<std::string> messages;
    } cases[] = {
        {"one ELLIPSE beside a line",
         dxfText({}, ellipse + line("0", 0, 0, 1, 0)),
         RESULT_OK,
         {"The DXF import draws no ellipses and splines; these were left out: 1 ELLIPSE."},
         {}},
        {"splines and an ellipse",
         dxfText({}, spline + ellipse + spline + line("0", 0, 0, 1, 0)),
         RESULT_OK,
         {"The DXF import draws no ellipses and splines; these were left out: 1 ELLIPSE, 2 SPLINE."},
         {}},
        {"an ELLIPSE inserted twice",
         dxfText(block, twice + line("0", 0, 0, 1, 0)),
         RESULT_OK,
         {"The DXF import draws no ellipses and splines; these were left out: 2 ELLIPSE."},
         {}},
        {"a lone ELLIPSE",
         dxfText({}, ellipse),
         RESULT_UNKNOWN_FORMAT,
         {"The DXF import draws no ellipses and splines; these were left out: 1 ELLIPSE."},
         {"@:\nFile holds nothing that can be imported, loading failed!"}},
        {"nothing left out", dxfText({}, line("0", 0, 0, 1, 0)), RESULT_OK, {}, {}},
    };
    for (const leftOutCase &c : cases) {
        SCOPED_TRACE(c.name);
        hostCalls.warnings.clear();
        ui.messages.clear();
        const std::string path = writeFile("left.dxf", c.text);
        EXPECT_EQ(importFileWith("left.dxf", wxString::FromUTF8(path), &project, ui), c.result);
        EXPECT_EQ(hostCalls.warnings, c.warnings);
        std::vector<std::string> messages;
        for (const std::string &m : c.messages)
            messages.push_back(m[0] == '@' ? path + m.substr(1) : m);
        EXPECT_EQ(ui.messages, messages);
    }
    // The reader itself gives them no points.
    ASSERT_EQ(read(dxfText({}, ellipse + spline)), RESULT_OK);
    EXPECT_TRUE(penSeven().empty());
}
