// CSV files with tool pens both ways: export -> import round trips of
// several pens (their speeds, delays, power and five custom parameters) and
// points in both parameter formats, rows that stop early, and hostile text.

#include "import/importTestSupport.h"

#include "exchange/csvColumns.h"
#include "exchange/exportCSV.h"
#include "exchange/importCSV.h"
#include "model/entityPrimary.h"
#include "model/resultCodes.h"
#include "model/vadoProject.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

// Writes projects with tool pens to CSV, or takes CSV text directly, and checks which pens and
// points the import builds from it. The fixture's helpers fill the shared project, and the import
// adds pens to that project but hands its elements back in the list, from which the tests read the
// points by pen index. Since project and list are reused, a test that runs several cases resets
// the project before each one, and the list is started afresh before each import. The last test
// goes one step further and passes the imported pens through a saved project file.
static_assert(QV_EDITION_TOOL == 1, "built for the tool edition");

namespace {

class toolCsv : public importTest {
protected:
    // Reads the new pen as the last of the project's pens, so it relies on addPen appending. The
    // custom list may be shorter than the pen's array but must not be longer, as the copy has no
    // bound of its own.
    penData *addToolPen(int32_t power, int32_t speed, int32_t offDelay, std::vector<int32_t> custom)
    {
        wxString name;
        EXPECT_TRUE(addPen(name, &project));
        penData *pen = project.pens.back();
        pen->power = power;
        pen->frequency = 12345;
        pen->markSpeed = speed;
        pen->jumpSpeed = 2 * speed;
        pen->toolOffDelay = offDelay;
        // Derived with the opposite sign, so one argument exercises both signs: 450000 gives
        // -225000 here, and -100000000 gives 50000000.
        pen->toolOnDelay = -offDelay / 2;
        pen->inPolygonDelay = 777;
        pen->toolSize = 99999; // not in the file
        for (size_t i = 0; i < custom.size(); ++i)
            pen->customParams[i] = custom[i];
        return pen;
    }
    entityPrimary *addElement(penData *pen, const std::vector<pointRecord> &points)
    {
        auto *element = new entityPrimary(&project, project.rootGroup);
        element->points = vado_geom_realloc(nullptr, static_cast<int>(points.size()));
        for (size_t i = 0; i < points.size(); ++i) {
            // Clears the whole record first, so that fields not set below do not keep whatever the
            // allocation held.
            element->points[i] = geometryPoint{};
            element->points[i].x = points[i].x;
            element->points[i].y = points[i].y;
            element->points[i].z = points[i].z;
            element->points[i].flags = points[i].jump ? VADO_PT_JUMP : 0;
        }
        element->pointCount = static_cast<uint32_t>(points.size());
        element->pen = pen;
        // Comes after the points, their count and the pen are in place, so the geometry is worked
        // out from the finished element before it joins the tree.
        element->updateGeometry(true);
        project.rootGroup->addChild(element, nullptr, false, false);
        return element;
    }
    // The values a CSV file carries of a pen.
    static std::vector<int32_t> carried(const penData &pen)
    {
        // Pens are compared position by position, so both sides of a comparison must come from
        // this one function; toolSize is left out because it does not survive the trip.
        std::vector<int32_t> values = {pen.power,        pen.frequency,   pen.jumpSpeed,     pen.markSpeed,
                                       pen.toolOffDelay, pen.toolOnDelay, pen.inPolygonDelay};
        values.insert(values.end(), pen.customParams, pen.customParams + PEN_CUSTOM_PARAM_COUNT);
        return values;
    }
    // Takes the text by value to have a buffer of its own to pass on, and gives its size
    // explicitly, so a nul inside a row does not cut the text short.
    int importText(std::string text, int format = CSV_FORMAT_XY_PARAMETERS, char separator = ';')
    {
        startList();
        csvImportSettings settings;
        settings.format = format;
        settings.separator = separator;
        return importCSVText(&project, text.data(), text.size(), list, settings);
    }
};

} // namespace

TEST_F(toolCsv, SeveralToolPensAndTheirPointsSurviveARoundTrip)
{
    struct formatRow {
        int format;
        char separator;
    };
    // Format 1 carries a z column and format 0 does not; the three separators are spread over
    // them.
    for (const formatRow &row : {formatRow{0, ';'}, formatRow{1, ','}, formatRow{0, '\t'}}) {
        SCOPED_TRACE(row.format);
        // With the tree empty and the default pens restored, the pens made below start at index 2
        // in each pass.
        project.rootGroup->removeAll(true);
        setProjectDefaults(&project);
        penData *a = addToolPen(12345, 1000000, 450000, {1, -2, 3, -2000000000, 2000000000});
        penData *b = addToolPen(100000, 5000, -100000000, {0, 0, 99, 0, 0});
        penData *c = addToolPen(0, 50000000, 0, {0, 0, 98, 0, 0}); // differs from b in more than Cust 3
        // The z of 7 is used only in format 1; format 0 has no column for it, so a nonzero value
        // could not come back.
        const std::vector<pointRecord> line = {{1, 2, 0, false}, {3.5, -4.25, row.format ? 7.0 : 0.0, true}};
        const std::vector<pointRecord> path = {{0, 0, 0, false}, {10, 0, 0, true}, {10, 5, 0, false}, {0, 5, 0, true}};
        const std::vector<pointRecord> dot = {{-20.0006, 30, 0, true}};
        addElement(a, line);
        addElement(b, path);
        addElement(c, dot);
        // Pen a is used a second time, after b and c, so its rows are not contiguous in the file
        // and the import has to find the earlier pen again.
        addElement(a, path);
        // Copied as values now, because the project and its pens are reset before the comparison.
        const std::vector<std::vector<int32_t>> expected = {carried(*a), carried(*b), carried(*c)};

        const std::string path1 = folder + "/pens.csv";
        ASSERT_EQ(exportCSV(path1.c_str(), row.format, row.separator, &project), RESULT_OK);
        const std::string text = readFileText(path1);
        // Every row has fourteen separators after its coordinates.
        size_t start = text.find("\r\n", text.find("\r\n") + 2) + 2;
        // Starts behind the second line end, so the two heading lines are not counted.
        while (start < text.size()) {
            const size_t end = text.find("\r\n", start);
            const std::string rowText = text.substr(start, end - start);
            // Format 0 has 17 columns and thus 16 separators: two up to the ON column and fourteen
            // after it. Format 1 has one more for z, giving 17.
            EXPECT_EQ(size_t(std::count(rowText.begin(), rowText.end(), row.separator)), 16u + row.format) << rowText;
            start = end + 2;
        }

        project.rootGroup->removeAll(true);
        setProjectDefaults(&project);
        const penData standard = *project.pens[0];
        csvImportSettings settings;
        settings.format = row.format;
        settings.separator = row.separator;
        startList();
        ASSERT_EQ(importCSVFile(&project, path1.c_str(), list, settings), RESULT_OK);
        // Two default pens plus one for each of a, b and c: the four exported elements must not
        // produce a fourth pen.
        ASSERT_EQ(project.pens.size(), 5u);
        for (size_t i = 0; i < expected.size(); ++i) {
            const penData &pen = *project.pens[2 + i];
            EXPECT_EQ(carried(pen), expected[i]) << i;
            EXPECT_EQ(pen.toolSize, standard.toolSize) << "the tool size is not in the file";
            EXPECT_FALSE(pen.penFlags & PEN_FLAG_DEFAULT);
        }
        // The points of each pen come back in order.
        std::vector<pointRecord> ofA = line;
        // Both elements of pen a come back as one, in file order: two points of the line, then
        // four of the path.
        ofA.insert(ofA.end(), path.begin(), path.end());
        expectPoints(pointsOf(elementOfPen(list, project, 2)), ofA, "pen a");
        expectPoints(pointsOf(elementOfPen(list, project, 3)), path, "pen b");
        ASSERT_NE(elementOfPen(list, project, 4), nullptr);
        const std::vector<pointRecord> dotBack = pointsOf(elementOfPen(list, project, 4));
        ASSERT_FALSE(dotBack.empty());
        // -20.0006 mm is -20000.6 micrometres, which the export rounds to -20001.
        EXPECT_NEAR(dotBack[0].x, -20.001, 1e-9); // the file holds whole micrometres
        EXPECT_NEAR(dotBack[0].y, 30, 1e-9);
    }
}

TEST_F(toolCsv, ARowEndingEarlyKeepsTheCustomParametersOfTheRowBefore)
{
    const size_t before = project.pens.size();
    // Rows two and three stop early and take the missing custom parameters from the row before.
    // Row three gives 11, 22, 33 and inherits 44 and 55, which makes it equal to row two.
    ASSERT_EQ(importText("0;0;1;75;50000;1;2;3;4;0;0;5;11;22;33;44;55\n"
                         "5000;0;1;80;50000;1;2;3;4;0;0;5\n" // ends after PolyDelay
                         "9000;0;1;80;50000;1;2;3;4;x;y;5;11;22;33\n" // text in the reserved columns
                         "9500;0;1;80;50000;1;2;3;4;0;0;5;11;22;-33;44;55\n"),
              RESULT_OK);
    // Four rows make three pens: row two differs from row one in power, row three matches row two,
    // and row four differs by its -33.
    ASSERT_EQ(project.pens.size(), before + 3);
    const penData &first = *project.pens[before];
    const penData &second = *project.pens[before + 1];
    EXPECT_EQ(first.power, 75000);
    EXPECT_EQ(second.power, 80000);
    EXPECT_EQ(std::vector<int32_t>(second.customParams, second.customParams + 5),
              (std::vector<int32_t>{11, 22, 33, 44, 55}));
    // The third row names the second row's pen again.
    EXPECT_EQ(elementOfPen(list, project, static_cast<int>(before + 1))->pointCount, 2u);
    EXPECT_EQ(project.pens[before + 2]->customParams[2], -33);
}

TEST_F(toolCsv, HostileRowsNeitherCrashNorLeaveValuesOutOfTheirWords)
{
    const std::string longRow = "1;2;1;" + std::string(100000, '9') + ";" + std::string(50000, ';') + "\n";
    // The row with a nul is built with its length of 12, as a plain literal would end at the nul.
    // The byte order mark is a separate literal because the hex escape would otherwise swallow the
    // digit 3 after it.
    const std::string rows[] = {
        "0;0;1;1e308;99999999999;-99999999999;nan;inf;-inf;0;0;1e400;2147483648;-2147483649;0x10;--5;+\n",
        "1e308;1e308;1\n",
        "nan;nan;1;75\n",
        ";;;;;;;;;;;;;;;;;;;;;;\n",
        "\"X [um]\";\"Y [um]\";\"ON\"\n",
        std::string("1;2\0;1;75;5\n", 12),
        longRow,
        "1;2;255;75;50000;1;2;3;4;0;0;5;1;2;3;4;5;6;7;8;9\n",
        "-;-;-\n",
        "\xEF\xBB\xBF"
        "3;4;1;75\r\n\r\n\n",
    };
    for (const std::string &row : rows) {
        project.rootGroup->removeAll(true);
        setProjectDefaults(&project);
        // Rows that yield no usable point still count as a successful import; the message shows
        // only the start of a row, as one of them is over 150000 characters long.
        EXPECT_EQ(importText(row), RESULT_OK) << row.substr(0, 60);
        for (const penData *pen : project.pens) {
            EXPECT_GE(pen->power, INT32_MIN);
            EXPECT_LE(pen->power, INT32_MAX);
        }
        for (entityBase *element : list)
            for (const pointRecord &p : pointsOf(element))
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << row.substr(0, 60);
    }
    // The first row: power 1e308 % and the large integers are brought into
    // what the pen settings accept, text and non-finite numbers keep the
    // default pen's values.
    project.rootGroup->removeAll(true);
    setProjectDefaults(&project);
    const penData standard = *project.pens[0];
    ASSERT_EQ(importText(rows[0]), RESULT_OK);
    const penData &made = *project.pens.back();
    EXPECT_EQ(made.power, 1000000); // 1000 %
    EXPECT_EQ(made.frequency, 1000000);
    EXPECT_EQ(made.jumpSpeed, 1000); // 1 mm/s
    // The columns from here to inPolygonDelay hold nan, inf, -inf and 1e400, the last being too
    // large for a double.
    EXPECT_EQ(made.markSpeed, standard.markSpeed);
    EXPECT_EQ(made.toolOffDelay, standard.toolOffDelay);
    EXPECT_EQ(made.toolOnDelay, standard.toolOnDelay);
    EXPECT_EQ(made.inPolygonDelay, standard.inPolygonDelay);
    // 2147483648 is one above the largest 32-bit value and the next column one below the smallest;
    // both end at the setting's limit instead of wrapping round.
    EXPECT_EQ(made.customParams[0], 2000000000);
    EXPECT_EQ(made.customParams[1], -2000000000);
}

// A project saved after a CSV import whose rows name values beyond the pen
// settings opens again without a warning: the import made its pens within
// them.
TEST_F(toolCsv, PensMadeFromRowsOutsideThePenSettingsReopenQuietly)
{
    // Power of 5000 % is above the upper limit, and the speeds 1 and 2 are below the lower one, so
    // the pen is corrected in both directions.
    ASSERT_EQ(importText("0;0;1;5000;50000;1;2;3;4;0;0;5\n"
                         "5;5;1;5000;50000;1;2;3;4;0;0;5\n"),
              RESULT_OK);
    const penData &made = *project.pens.back();
    EXPECT_EQ(made.power, 1000000);
    EXPECT_EQ(made.markSpeed, 1000);
    EXPECT_EQ(made.jumpSpeed, 1000);
    // The import leaves its elements in the list only, so they are moved into the tree to be saved
    // with the project; the list is then emptied, leaving the tree as their one holder.
    for (entityBase *element : list)
        project.rootGroup->addChild(element, nullptr, false, false);
    list.clear();
    const std::string path = folder + "/imported.dare";
    ASSERT_EQ(vadoProject().save(path, &project, false), RESULT_OK);

    projectData reopened;
    setProjectDefaults(&reopened);
    vadoProject loader;
    ASSERT_EQ(loader.load(path, &reopened, false), PROJECT_LOAD_OK);
    // A load can succeed and still have something to report, so a complete read and the absence of
    // warnings are checked apart from the result code.
    EXPECT_TRUE(loader.readWhole());
    EXPECT_TRUE(hostCalls.warnings.empty());
    ASSERT_EQ(reopened.pens.size(), project.pens.size());
    EXPECT_EQ(reopened.pens.back()->power, 1000000);
}
