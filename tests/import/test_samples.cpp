// The sample files the README offers a new user, one per importable
// format: each is recognised as its format and gives elements through the
// whole driver, with the dialogs' start values; the square and the pyramid
// give what their names promise.
#include "importTestSupport.h"

#include "exchange/importDriver.h"
#include "model/entityGroup.h"
#include "model/entitySliceGroup.h"
#include "model/resultCodes.h"

#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

struct sampleCase {
    const char *file;
    importReader reader;
};

const sampleCase SAMPLES[] = {
    {"plate.dxf", IMPORT_READER_DXF},   {"star.plt", IMPORT_READER_HPGL},  {"square.csv", IMPORT_READER_CSV},
    {"cloud.xyz", IMPORT_READER_XYZ},   {"shapes.svg", IMPORT_READER_SVG}, {"logo.png", IMPORT_READER_RASTER},
    {"pyramid.stl", IMPORT_READER_STL}, {"box.rwx", IMPORT_READER_RWX},    {"tower.cli", IMPORT_READER_CLI},
};

class samplesTest : public importTest {};

// The points of the element and of everything below it.
uint64_t pointsBelow(const entityBase *element)
{
    uint64_t n = element->pointCount;
    if (const auto *group = dynamic_cast<const entityGroup *>(element))
        for (const entityBase *child : group->children)
            n += pointsBelow(child);
    return n;
}

// The segments drawn: each between two points of one element, unless the
// first carries the jump bit; the ends in mm rounded to micrometres, the
// smaller end first, so that a segment drawn either way compares equal.
using drawnEnd = std::pair<long, long>;
using drawnSegment = std::pair<drawnEnd, drawnEnd>;

std::set<drawnSegment> drawnSegments(entityGroup *root)
{
    std::set<drawnSegment> drawn;
    for (const entityBase *leaf : leavesOf(root)) {
        const auto points = pointsOf(leaf);
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            if (points[i].jump)
                continue;
            drawnEnd a{std::lround(points[i].x * 1000), std::lround(points[i].y * 1000)};
            drawnEnd b{std::lround(points[i + 1].x * 1000), std::lround(points[i + 1].y * 1000)};
            drawn.insert({std::min(a, b), std::max(a, b)});
        }
    }
    return drawn;
}

std::string pathOf(const char *sample)
{
    return std::string(QV_SOURCE_DIR) + "/samples/" + sample;
}

} // namespace

TEST_F(samplesTest, TheSquareIsDrawnWithItsDiagonalsAndNothingElse)
{
    ASSERT_EQ(importFileWith("square.csv", wxString::FromUTF8(pathOf("square.csv")), &project, ui), RESULT_OK);
    const drawnEnd a{0, 0}, b{20000, 0}, c{20000, 20000}, d{0, 20000};
    const std::set<drawnSegment> square = {{a, b}, {b, c}, {d, c}, {a, d}, {a, c}, {d, b}};
    EXPECT_EQ(drawnSegments(project.rootGroup), square);
}

TEST_F(samplesTest, ThePyramidIsSlicedIntoLayersThatShrinkTowardsItsTip)
{
    ASSERT_EQ(importFileWith("pyramid.stl", wxString::FromUTF8(pathOf("pyramid.stl")), &project, ui), RESULT_OK);
    ASSERT_EQ(project.rootGroup->getChildCount(), 1);
    auto *mesh = dynamic_cast<entitySliceGroup *>(project.rootGroup->children.front());
    ASSERT_NE(mesh, nullptr);
    // 3 file units high at the dialog's scale 10, a layer every millimetre
    // from 0.25 mm below the tip down: 30 square outlines, each 4/3 mm
    // wider than the one above it, the lowest 0.75 mm above the 40 mm base.
    const auto layers = mesh->layers();
    ASSERT_EQ(layers.size(), 30u);
    for (size_t i = 0; i < layers.size(); ++i) {
        SCOPED_TRACE("layer " + std::to_string(i + 1));
        const auto points = pointsOf(layers[i]);
        ASSERT_FALSE(points.empty());
        double minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
        for (const pointRecord &p : points) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        const double side = 40.0 * (0.25 + static_cast<double>(i)) / 30.0;
        EXPECT_NEAR(maxX - minX, side, 1e-6);
        EXPECT_NEAR(maxY - minY, side, 1e-6);
        EXPECT_NEAR((minX + maxX) / 2, 20.0, 1e-6);
        EXPECT_NEAR((minY + maxY) / 2, 20.0, 1e-6);
    }
}

TEST_F(samplesTest, EverySampleImportsAsItsFormat)
{
    wxInitAllImageHandlers();
    for (const sampleCase &sample : SAMPLES) {
        SCOPED_TRACE(sample.file);
        project.rootGroup->removeAll(true);
        const std::string path = std::string(QV_SOURCE_DIR) + "/samples/" + sample.file;
        importReader reader = IMPORT_READER_NONE;
        ui.messages.clear();
        EXPECT_EQ(importFileWith(sample.file, wxString::FromUTF8(path), &project, ui, &reader), RESULT_OK);
        EXPECT_EQ(reader, sample.reader);
        EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
        EXPECT_TRUE(hostCalls.warnings.empty()) << hostCalls.warnings.front();
        ASSERT_GE(project.rootGroup->getChildCount(), 1);
        EXPECT_GT(pointsBelow(project.rootGroup), 0u);
    }
}
