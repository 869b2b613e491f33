// The CSV and HPGL exports: exact output, group contents, stroke ends,
// write failures, and round trips through the readers.

#include "importTestSupport.h"

#include "exchange/exportCSV.h"
#include "exchange/exportHPGL.h"
#include "exchange/importDriver.h"
#include "model/entityAdditional.h"
#include "model/entityBase.h"
#include "model/entityPrimary.h"
#include "model/resultCodes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <initializer_list>
#include <string>
#include <sys/stat.h>

namespace {

// Coordinates are in millimetres: 10 becomes 10000 in the CSV's micrometres. The jump flag marks
// the last point of a stroke, so the way from there to the next point is not marked.
struct exportPoint {
    double x, y, z;
    bool jump;
};

// The helpers write to fixed names in the fixture's folder, so each call of hpgl() or csv()
// replaces the output of the one before. A test that needs both an old and a new result has to
// keep the returned string.
class exportTest : public importTest {
protected:
    // A primary element with the points on the pen with that index, its
    // geometry computed, appended to the group (the root group by default).
    entityPrimary *add(std::initializer_list<exportPoint> points, int pen = 0, entityGroup *into = nullptr)
    {
        auto *element = new entityPrimary(&project, into ? into : project.rootGroup);
        fill(element, points, pen);
        (into ? into : project.rootGroup)->addChild(element, nullptr, false, false);
        return element;
    }
    // Separate from add() so that an element which belongs in an attachment group, not in a normal
    // one, can get its points the same way. The pen index is not checked against the project's
    // pens.
    void fill(entityBase *element, std::initializer_list<exportPoint> points, int pen)
    {
        // Allocates from nullptr, so this is meant for a freshly made element: an array it already
        // had would be lost here.
        element->points = vado_geom_realloc(nullptr, static_cast<int>(points.size()));
        int i = 0;
        for (const exportPoint &p : points) {
            element->points[i].x = p.x;
            element->points[i].y = p.y;
            element->points[i].z = p.z;
            element->points[i].flags = p.jump ? VADO_PT_JUMP : 0;
            ++i;
        }
        element->pointCount = static_cast<uint32_t>(points.size());
        element->pen = project.pens[static_cast<size_t>(pen)];
        // Comes last because the geometry depends on the points and their count, which must be
        // complete by then.
        element->updateGeometry(true);
    }
    // The unit is the millimetres per plotter unit: at 0.01 a coordinate of 10 is written as 1000.
    std::string hpgl(float unit = 0.01f)
    {
        const std::string path = folder + "/out.plt";
        EXPECT_EQ(exportHPGL(path.c_str(), unit, &project), RESULT_OK);
        return readFileText(path);
    }
    // Format 0 writes X and Y, format 1 adds a Z column after them.
    std::string csv(int format = 0, char separator = ';')
    {
        const std::string path = folder + "/out.csv";
        EXPECT_EQ(exportCSV(path.c_str(), format, separator, &project), RESULT_OK);
        return readFileText(path);
    }
};

const char *const CSV_HEADER =
    "\"X [um]\";\"Y [um]\";\"ON\";\"Power [%]\";\"Frequency [Hz]\";\"JumpSpeed [um/s]\";\"MarkSpeed [um/s]\";"
    "\"LaserOffDelay [usec]\";\"LaserOnDelay [usec]\";\"JumpDelay [usec]\";\"MarkDelay [usec]\";"
    "\"PolyDelay [usec]\"\r\n";

// A stream whose writes fail once `room` bytes were taken.
struct failingSink {
    size_t room;
};

// Takes a block whole or not at all. With room 3, a block of 5 fails and sets the room to 0, so a
// later block of 2 fails as well: once broken, the stream stays broken, like a full disk.
ssize_t failingWrite(void *cookie, const char *, size_t size)
{
    auto *sink = static_cast<failingSink *>(cookie);
    if (size > sink->room) {
        sink->room = 0;
        return -1;
    }
    sink->room -= size;
    return static_cast<ssize_t>(size);
}

// The stream keeps only the pointer, so the sink must outlive it. No close callback is set, which
// leaves the sink to the caller. Without a buffer each write reaches failingWrite at once;
// otherwise a small export could sit in the buffer and fail only in fclose, after the writer had
// returned its result.
FILE *failingStream(failingSink *sink)
{
    cookie_io_functions_t functions{};
    functions.write = failingWrite;
    FILE *f = fopencookie(sink, "w", functions);
    if (f)
        std::setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

} // namespace

TEST_F(exportTest, EmptyProject)
{
    EXPECT_EQ(hpgl(), "IN;PU;");
    // Even without elements the header is followed by a row of bare separators, which other tests
    // search for to find the first data row.
    EXPECT_EQ(csv(), std::string(CSV_HEADER) + ";;;;;;\r\n");
    const std::string withZ = csv(1, ',');
    EXPECT_EQ(withZ.substr(0, 30), "\"X [um]\",\"Y [um]\",\"Z [um]\",\"ON");
    // The Z column adds one separator to that row: seven commas and the line end make the nine
    // characters compared.
    EXPECT_EQ(withZ.substr(withZ.size() - 9), ",,,,,,,\r\n");
}

TEST_F(exportTest, HpglOfStrokesAndDots)
{
    add({{0, 0, 0, false}, {10, 0, 0, false}, {10, 10, 0, true}});
    // The pen goes down after the first point, and the remaining points of the stroke share a
    // single PA.
    EXPECT_EQ(hpgl(), "IN;PU;SP1;PA0,0;PD;PA1000,0,1000,1000;PU;");
    project.rootGroup->removeAll(true);
    add({{1, 2, 0, true}});
    // A lone jump point is a dot: the pen goes down and up again without a move between.
    EXPECT_EQ(hpgl(), "IN;PU;SP1;PA100,200;PD;PU;");
    EXPECT_EQ(hpgl(0.1f), "IN;PU;SP1;PA10,20;PD;PU;");
}

TEST_F(exportTest, EveryElementEndsItsStroke)
{
    // Neither element ends with a jump bit: they must not be joined.
    add({{0, 0, 0, false}, {10, 0, 0, false}});
    add({{0, 10, 0, false}, {10, 10, 0, false}});
    EXPECT_EQ(hpgl(), "IN;PU;SP1;PA0,0;PD;PA1000,0;PU;PA0,1000;PD;PA1000,1000;PU;");
    const std::string table = csv();
    // Skips the header and the separator row; the 8 is six separators plus CR and LF.
    const std::string rows = table.substr(table.find(";;;;;;\r\n") + 8);
    const std::string pen = "2500000;450;300;500;2500;2500\r\n";
    // ON is 0 at the last point of each element although no jump bit is set there. The pen's
    // values stand only in the first row, since the second element uses the same pen.
    EXPECT_EQ(rows, "0;0;1;75.000000;50000;50000000;" + pen +
                        "10000;0;0;;;;;;;;;\r\n"
                        "0;10000;1;;;;;;;;;\r\n"
                        "10000;10000;0;;;;;;;;;\r\n");
}

TEST_F(exportTest, PenChangesAndNegativeCoordinates)
{
    add({{-0.004, -10, 0, false}, {0.006, 0.004, 0, true}});
    add({{1, 1, 0, true}}, 1);
    // Coordinates are rounded to the nearest unit: -0.004 / 0.01 is -0.4 and must print as 0, not
    // -0, while 0.006 gives 0.6 and so 1. The pen is lifted before SP2 selects the next one.
    EXPECT_EQ(hpgl(), "IN;PU;SP1;PA0,-1000;PD;PA1,0;PU;SP2;PA100,100;PD;PU;");
}

TEST_F(exportTest, CsvTails)
{
    add({{0, 0, 0, false}, {1, 0, 0, false}, {1, 1, 0, true}, {2, 2, 0, true}, {3, 3, 0, false}, {4, 4, 0, true}}, 0);
    const std::string table = csv();
    const std::string rows = table.substr(table.find(";;;;;;\r\n") + 8);
    // Covers the four ON values: 1 starts a stroke, an empty field continues it, 0 ends it, and 2
    // is a dot, here (2,2), which is a jump point directly after another jump point.
    EXPECT_EQ(rows, "0;0;1;75.000000;50000;50000000;2500000;450;300;500;2500;2500\r\n"
                    "1000;0;;;;;;;;;;\r\n"
                    "1000;1000;0;;;;;;;;;\r\n"
                    "2000;2000;2;;;;;;;;;\r\n"
                    "3000;3000;1;;;;;;;;;\r\n"
                    "4000;4000;0;;;;;;;;;\r\n");
}

TEST_F(exportTest, GroupContentsAndAttachmentsAreExported)
{
    auto *group = new entityGroup(&project, project.rootGroup);
    add({{1, 0, 0, false}, {2, 0, 0, true}}, 0, group);
    project.rootGroup->addChild(group, nullptr, false, false);
    // An element whose geometry is not processed, with an attachment that is.
    entityPrimary *hidden = add({{5, 5, 0, false}, {6, 6, 0, true}});
    // Suppresses only the element's own points: 500 and 600 are missing from the output, yet its
    // attachment still appears as 700,700 with the second pen.
    hidden->flags |= ENTITY_FLAG_NOT_PROCESSED;
    hidden->attachments = new entityGroup(&project, nullptr);
    auto *extra = new entityAdditional(&project, hidden);
    fill(extra, {{7, 7, 0, true}}, 1);
    hidden->attachments->addChild(extra, nullptr, false, false);
    // An element output through its group is left out.
    entityPrimary *byGroup = add({{9, 9, 0, true}});
    byGroup->flags |= ENTITY_FLAG_OUTPUT_BY_GROUP;
    EXPECT_EQ(hpgl(), "IN;PU;SP1;PA100,0;PD;PA200,0;PU;SP2;PA700,700;PD;PU;");
}

// A coordinate the file's numbers cannot hold (beyond the 32-bit range, or
// not finite) is never written as a clamped value: the export fails, writes
// nothing and keeps the file it would have replaced.
TEST_F(exportTest, ValuesOutsideTheFieldsFailTheExport)
{
    const double nan = std::nan(""), inf = HUGE_VAL;
    // The second case tells the formats apart: 300000 mm is 3e9 units of 0.0001 mm, beyond
    // 2147483647, but only 3e8 micrometres, which the CSV can hold.
    const struct {
        const char *name;
        exportPoint point;
        bool csvFails; // micrometres: 2147 m either way
    } cases[] = {
        {"far beyond", {1e12, -1e12, 0, true}, true},
        {"beyond the range of the HPGL unit", {300000, 0, 0, true}, false},
        {"not a number", {nan, 0, 0, true}, true},
        {"infinite", {0, -inf, 0, true}, true},
        {"infinite height", {0, 0, inf, true}, true},
    };
    const std::string csvPath = folder + "/kept.csv", hpglPath = folder + "/kept.plt";
    for (const auto &c : cases) {
        project.rootGroup->removeAll(true);
        // A valid element goes first, so the bad value turns up only after there is something to
        // write, and a partial file would show.
        add({{1, 1, 0, true}});
        add({c.point});
        // The files of an earlier export.
        for (const std::string &path : {csvPath, hpglPath}) {
            FILE *old = std::fopen(path.c_str(), "w");
            ASSERT_NE(old, nullptr);
            std::fputs("earlier", old);
            std::fclose(old);
        }
        EXPECT_EQ(exportHPGL(hpglPath.c_str(), 0.0001f, &project), RESULT_INVALID_DATA) << c.name;
        // Format 1 is needed for the infinite height to reach a CSV column. The HPGL export above
        // has to refuse it too, though its output carries no height.
        EXPECT_EQ(exportCSV(csvPath.c_str(), 1, ';', &project), c.csvFails ? RESULT_INVALID_DATA : RESULT_OK) << c.name;
        EXPECT_EQ(readFileText(hpglPath), "earlier") << c.name;
        if (c.csvFails) {
            EXPECT_EQ(readFileText(csvPath), "earlier") << c.name;
        }
        // Only the two target files may remain, so a failed export must also clear away any
        // temporary file. The entries are sorted because a folder lists them in no fixed order.
        std::vector<std::string> entries = folderEntries(folder);
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (std::vector<std::string>{"kept.csv", "kept.plt"})) << c.name;
    }
}

TEST_F(exportTest, WriteErrorsAreDetected)
{
    add({{0, 0, 0, false}, {10, 0, 0, false}, {10, 10, 0, true}});
    // The sizes come from successful exports, so size - 1 fails on the very last bytes, the case a
    // writer misses if it does not check its final write.
    const size_t csvSize = csv().size();
    const size_t hpglSize = hpgl().size();
    for (size_t room : {size_t(0), size_t(3), csvSize / 2, csvSize - 1}) {
        failingSink sink{room};
        FILE *out = failingStream(&sink);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(writeCSV(out, 0, ';', &project), RESULT_WRITE_FAILED) << room;
        std::fclose(out);
    }
    for (size_t room : {size_t(0), size_t(8), hpglSize / 2, hpglSize - 1}) {
        failingSink sink{room};
        FILE *out = failingStream(&sink);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(writeHPGL(out, 0.01f, &project), RESULT_WRITE_FAILED) << room;
        std::fclose(out);
    }
    // The counterpart: room for exactly the whole file must succeed, which shows that the failures
    // above come from the missing room alone.
    failingSink enough{csvSize};
    FILE *out = failingStream(&enough);
    EXPECT_EQ(writeCSV(out, 0, ';', &project), RESULT_OK);
    std::fclose(out);
}

TEST_F(exportTest, FailedExportsLeaveNothingBehind)
{
    add({{0, 0, 0, true}});
    EXPECT_EQ(exportCSV((folder + "/missing/out.csv").c_str(), 0, ';', &project), RESULT_CREATE_FAILED);
    EXPECT_EQ(exportHPGL("", 0.01f, &project), RESULT_CREATE_FAILED);
    // A folder in the target's place cannot be replaced.
    const std::string occupied = folder + "/occupied.plt";
    ASSERT_EQ(mkdir(occupied.c_str(), 0700), 0);
    // The inner folder keeps the target from being empty, so even removing it first would not
    // clear the way.
    ASSERT_EQ(mkdir((occupied + "/inside").c_str(), 0700), 0);
    EXPECT_NE(exportHPGL(occupied.c_str(), 0.01f, &project), RESULT_OK);
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"occupied.plt"});
    // An existing file is replaced as a whole.
    const std::string path = folder + "/out.plt";
    FILE *old = std::fopen(path.c_str(), "w");
    ASSERT_NE(old, nullptr);
    // Longer than the new output, so any rest of the old content would show up behind it.
    std::fputs(std::string(1000, 'x').c_str(), old);
    std::fclose(old);
    EXPECT_EQ(exportHPGL(path.c_str(), 0.01f, &project), RESULT_OK);
    EXPECT_EQ(readFileText(path), "IN;PU;SP1;PA0,0;PD;PU;");
}

TEST_F(exportTest, CsvRoundTrip)
{
    // The file has no spot size: the second pen gets the first one's, so
    // that its values are found again.
    project.pens[1]->spotSize = project.pens[0]->spotSize;
    // 1.001 mm is 1001 micrometres, so it survives the file's whole numbers. The last point has no
    // jump bit here but comes back with one, because the export ends the stroke.
    add({{0, 0, 0, false},
         {10, 0, 0, false},
         {10, 10, 0, true},
         {5, 5, 0, true},
         {1.001, 1, 0, false},
         {2, 2, 0, false}},
        0);
    auto *group = new entityGroup(&project, project.rootGroup);
    add({{3, 3, 0, false}, {4, 4, 0, true}}, 1, group);
    project.rootGroup->addChild(group, nullptr, false, false);
    const std::string path = folder + "/trip.csv";
    ASSERT_EQ(exportCSV(path.c_str(), 0, ';', &project), RESULT_OK);
    // Empties the project but keeps its pens, so the import has to match the file's values to them
    // instead of adding new ones.
    project.rootGroup->removeAll(true);

    ASSERT_EQ(importFileWith("trip.csv", wxString::FromUTF8(path), &project, ui), RESULT_OK);
    EXPECT_EQ(project.pens.size(), 2u); // both pens found again
    auto *imported = dynamic_cast<entityGroup *>(project.rootGroup->getChild(true));
    ASSERT_NE(imported, nullptr);
    const auto leaves = leavesOf(imported);
    // One leaf per pen: the strokes and the dot of the first pen return as a single element.
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_EQ(leaves[0]->pen, project.pens[0]);
    EXPECT_EQ(leaves[1]->pen, project.pens[1]);
    expectPoints(pointsOf(leaves[0]),
                 {{0, 0, 0, false},
                  {10, 0, 0, false},
                  {10, 10, 0, true},
                  {5, 5, 0, true},
                  {1.001, 1, 0, false},
                  {2, 2, 0, true}},
                 "pen 0");
    expectPoints(pointsOf(leaves[1]), {{3, 3, 0, false}, {4, 4, 0, true}}, "pen 1");
}

TEST_F(exportTest, CsvRoundTripWithZAndNewPens)
{
    // Values that neither default pen has, so that the import must create a third pen after the
    // reset below.
    project.pens[0]->power = 12345;
    project.pens[0]->frequency = 777;
    add({{1, 2, 3, false}, {4, 5, 6, true}}, 0);
    const std::string path = folder + "/trip.csv";
    ASSERT_EQ(exportCSV(path.c_str(), 1, '\t', &project), RESULT_OK);
    project.rootGroup->removeAll(true);
    setProjectDefaults(&project); // the pen of the file no longer exists

    // Makes the import use the settings given here; format and separator must agree with those of
    // the export above.
    ui.csvFromDefaults = false;
    ui.csv.format = CSV_FORMAT_XYZ_PARAMETERS;
    ui.csv.separator = '\t';
    ASSERT_EQ(importFileWith("trip.csv", wxString::FromUTF8(path), &project, ui), RESULT_OK);
    ASSERT_EQ(project.pens.size(), 3u);
    EXPECT_EQ(project.pens[2]->power, 12345);
    EXPECT_EQ(project.pens[2]->frequency, 777);
    const auto leaves = leavesOf(project.rootGroup);
    ASSERT_EQ(leaves.size(), 1u);
    expectPoints(pointsOf(leaves[0]), {{1, 2, 3, false}, {4, 5, 6, true}}, "with z");
}

TEST_F(exportTest, HpglRoundTrip)
{
    // All points are whole multiples of 0.01 mm, so rounding to plotter units loses nothing. The
    // test sets no unit for the import, so the points match only if the reader works with the same
    // 0.01.
    add({{0, 0, 0, false}, {10, 0, 0, false}, {10, 10, 0, true}, {5, 5, 0, true}, {1, 1, 0, false}, {2, 2, 0, false}},
        0);
    auto *group = new entityGroup(&project, project.rootGroup);
    add({{3, 3, 0, false}, {4, 4, 0, true}}, 1, group);
    project.rootGroup->addChild(group, nullptr, false, false);
    const std::string path = folder + "/trip.plt";
    ASSERT_EQ(exportHPGL(path.c_str(), 0.01f, &project), RESULT_OK);
    project.rootGroup->removeAll(true);

    ASSERT_EQ(importFileWith("trip.plt", wxString::FromUTF8(path), &project, ui), RESULT_OK);
    auto *imported = dynamic_cast<entityGroup *>(project.rootGroup->getChild(true));
    ASSERT_NE(imported, nullptr);
    const auto leaves = leavesOf(imported);
    ASSERT_EQ(leaves.size(), 2u);
    expectPoints(
        pointsOf(leaves[0]),
        {{0, 0, 0, false}, {10, 0, 0, false}, {10, 10, 0, true}, {5, 5, 0, true}, {1, 1, 0, false}, {2, 2, 0, true}},
        "pen 0");
    expectPoints(pointsOf(leaves[1]), {{3, 3, 0, false}, {4, 4, 0, true}}, "pen 1");
}
