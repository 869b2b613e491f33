// The DXF import on hand-written drawings: pens from layers, entity
// geometry, block inserts, extrusion directions and failures.

#include "importTestSupport.h"

#include "exchange/importDXF.h"
#include "model/entityBase.h"
#include "model/resultCodes.h"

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
    expectPoints(penSeven(),
                 {{0, 0, 0, false}, {1, 0, 0, true}, {2, 0, 0, false}, {3, 0, 0, true}, {4, 0, 0, false},
                  {5, 0, 0, true}},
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
    ASSERT_GE(arc24.size(), 2u);
    EXPECT_NEAR(arc24.front().x, 1, 1e-9);
    EXPECT_NEAR(arc24.back().y, 1, 1e-9);
    EXPECT_GE(arc24.size(), arc3.size());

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
    const pairs inserts = pairs{{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "10"}, {20, "20"}, {30, "0"},
                                {41, "2"},     {42, "2"}, {43, "2"}, {50, "90"}} +
                          pairs{{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}, {30, "0"}};
    ASSERT_EQ(read(dxfText(block, inserts)), RESULT_OK);
    expectPoints(penSeven(),
                 {{10, 20, 0, false}, {10, 22, 0, true}, {0, 0, 0, false}, {1, 0, 0, true}}, "inserts", 1e-6);
}

TEST_F(dxfImportTest, ExtrusionDirectionsAreApplied)
{
    // A circle in the plane seen from below: x points the other way.
    const pairs circle = {{0, "CIRCLE"}, {8, "0"}, {10, "5"}, {20, "0"}, {30, "0"},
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

TEST_F(dxfImportTest, FilesThatCannotBeReadAreErrors)
{
    startList();
    EXPECT_EQ(importDXFFile(&project, (folder + "/missing.dxf").c_str(), list, dxfImportSettings()),
              RESULT_READ_FAILED);
    const std::string empty = writeFile("empty.dxf", "");
    EXPECT_EQ(importDXFFile(&project, empty.c_str(), list, dxfImportSettings()), RESULT_READ_FAILED);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(project.pens.size(), 2u);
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
