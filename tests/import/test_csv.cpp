// The CSV and XYZ reader: formats, separators, ON values, pens per row,
// hostile lines.

#include "importTestSupport.h"

#include "exchange/importCSV.h"
#include "model/entityBase.h"
#include "model/resultCodes.h"

#include <cmath>
#include <string>

namespace {

// Feeds text to the CSV reader and compares the outcome with the points and pens expected. Most
// tests go through read(), which begins a fresh list, turns its arguments into import settings and
// returns the reader's result code; the test then looks at the shared list and project. The list
// starts anew with each read, while the pens a read creates are looked up in the project. The file
// tests call the importer directly and therefore begin the list themselves.
class csvTest : public importTest {
protected:
    // The text is a private copy handed over with its length, so zero bytes inside it reach the
    // reader as data.
    int read(std::string text, int format, char separator = ';', double scale = 1.0, bool customDot = false)
    {
        startList();
        csvImportSettings settings;
        settings.format = format;
        settings.separator = separator;
        settings.scaleFactor = scale;
        settings.useCustomDot = customDot;
        return importCSVText(&project, text.data(), text.size(), list, settings);
    }
};

// One row of the table below: the input, how to read it and the points expected. The last member
// of a point is its jump flag, true where a stroke ends or a single dot stands.
struct formatCase {
    const char *name;
    const char *text;
    int format;
    char separator;
    double scale;
    std::vector<pointRecord> points; // on the default pen's element
};

} // namespace

TEST_F(csvTest, FormatsAndSeparators)
{
    // Formats 0 and 1 count in thousandths of a millimetre, so 10000 becomes 10; the others take
    // millimetres as written. An ON value of 0 gives a point with the jump flag set. In the
    // byte-order mark case the literal is split because a hex escape would otherwise swallow the
    // digit 1 that follows it. The last case asks for a factor of 1e9 and gets 500.
    const formatCase cases[] = {
        {"format 0: a row that is off ends the stroke",
         "0;0;0\n10000;0;1\n10000;10000;0\n",
         0,
         ';',
         1,
         {{0, 0, 0, true}, {10, 0, 0, false}, {10, 10, 0, true}}},
        {"format 0 without pen columns", "0;0;1\r\n5000;0;1\r\n", 0, ';', 1, {{0, 0, 0, false}, {5, 0, 0, false}}},
        {"format 0 keeps the ON value of the row before",
         "0;0;1\n1000;0;\n2000;0;0\n",
         0,
         ';',
         1,
         {{0, 0, 0, false}, {1, 0, 0, false}, {2, 0, 0, true}}},
        {"format 0 rows need the separator after y", "0;0\n1000;1000;1\n", 0, ';', 1, {{1, 1, 0, false}}},
        {"format 0 rows off after off are dropped",
         "0;0;0\n1000;0;0\n2000;0;1\n",
         0,
         ';',
         1,
         {{0, 0, 0, true}, {2, 0, 0, false}}},
        {"format 1 with z", "1000;2000;3000;1\n", 1, ';', 1, {{1, 2, 3, false}}},
        {"format 1 needs the separator after z", "1000;2000;3000\n4000;5000;6000;1\n", 1, ';', 1, {{4, 5, 6, false}}},
        {"format 2: one path in millimetres", "1;1\n2;3\n", 2, ';', 1, {{1, 1, 0, false}, {2, 3, 0, false}}},
        {"format 2 with scale factor 2", "1;1\n", 2, ';', 2, {{2, 2, 0, false}}},
        {"format 3: one dot per row", "1;2;3\n4;5;6\n", 3, ';', 1, {{1, 2, 3, true}, {4, 5, 6, true}}},
        {"format 4 with decimal commas", "1,5;2,5\n", 4, ';', 1, {{1.5, 2.5, 0, false}}},
        {"format 4 with the comma separator",
         "1.5,2.5\n-3,4e1\n",
         4,
         ',',
         1,
         {{1.5, 2.5, 0, false}, {-3, 40, 0, false}}},
        {"format 5 with the comma separator", "1.5, 2.5, 3.5\n", 5, ',', 1, {{1.5, 2.5, 3.5, false}}},
        {"format 2 with the comma separator", "7,8\n", 2, ',', 1, {{7, 8, 0, false}}},
        {"format 5 with blanks", "1.5 2.5 0\n 3   4   1\n", 5, ' ', 1, {{1.5, 2.5, 0, false}, {3, 4, 1, false}}},
        {"format 5 with tabs", "1\t2\t3\n", 5, '\t', 1, {{1, 2, 3, false}}},
        {"format 4 with colons", "1:2\n", 4, ':', 1, {{1, 2, 0, false}}},
        {"headers and text are skipped", "\"X\";\"Y\"\n;;;\nabc\n\n1;2\n", 4, ';', 1, {{1, 2, 0, false}}},
        {"a byte-order mark is no part of the first row",
         "\xef\xbb\xbf"
         "1;2\n",
         4,
         ';',
         1,
         {{1, 2, 0, false}}},
        {"numbers that are not finite are rejected", "1e999;1\n1;inf\nnan;1\n2;2\n", 4, ';', 1, {{2, 2, 0, false}}},
        {"a scale factor outside its range is clamped", "1;1\n", 2, ';', 1e9, {{500, 500, 0, false}}},
    };
    for (const formatCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(read(c.text, c.format, c.separator, c.scale), RESULT_OK);
        // An assertion, because list.front() below needs an element. The rows of the table stay on
        // the default pen, so no second element may appear.
        ASSERT_EQ(list.size(), 1u);
        expectPoints(pointsOf(list.front()), c.points, c.name);
    }
}

TEST_F(csvTest, LongLinesAreReadWhole)
{
    // One row of 5000 characters: the padding is blanks before the second
    // column, so a reader that splits the line would see no point at all.
    std::string row = "1;" + std::string(5000, ' ') + "2\n";
    ASSERT_EQ(read(row, 4), RESULT_OK);
    expectPoints(pointsOf(list.front()), {{1, 2, 0, false}}, "long line");
}

TEST_F(csvTest, PenParametersFindOrCreatePens)
{
    // The default pen's values with power 50 %, then two rows that differ
    // only in JumpDelay and MarkDelay, then a return to the first values.
    const penData &standard = *project.pens[0];
    // The columns after power, in the order frequency, jump speed, mark speed, laser off delay and
    // laser on delay. They repeat the default pen, so power alone sets the first row's pen apart
    // from it.
    const std::string tail = ";" + std::to_string(standard.frequency) + ";" + std::to_string(standard.jumpSpeed) + ";" +
                             std::to_string(standard.markSpeed) + ";" + std::to_string(standard.laserOffDelay) + ";" +
                             std::to_string(standard.laserOnDelay);
    // Rows one and two differ in the columns 10;20 and 99;98 but must share a pen, so these two do
    // not count when a pen is searched. Row three gives only a power and needs a pen of its own;
    // row four has no pen columns and stays on that pen.
    const std::string text = "0;0;1;50" + tail + ";10;20;" + std::to_string(standard.inPolygonDelay) + "\n1000;0;0;50" +
                             tail + ";99;98;" + std::to_string(standard.inPolygonDelay) +
                             "\n2000;0;1;12.3456\n3000;0;0\n";
    ASSERT_EQ(read(text, 0), RESULT_OK);
    // The two pens the project starts with, plus one for 50 % and one for 12.3456 %.
    ASSERT_EQ(project.pens.size(), 4u);
    EXPECT_EQ(project.pens[2]->power, 50000);
    EXPECT_EQ(project.pens[3]->power, 12346); // percent x 1000, rounded half away from zero
    EXPECT_EQ(project.pens[2]->penFlags & PEN_FLAG_DEFAULT, 0u);
    entityBase *first = elementOfPen(list, project, 2);
    entityBase *second = elementOfPen(list, project, 3);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    expectPoints(pointsOf(first), {{0, 0, 0, false}, {1, 0, 0, true}}, "pen 2");
    expectPoints(pointsOf(second), {{2, 0, 0, false}, {3, 0, 0, true}}, "pen 3");
    // The default pen's element stays at the front of the list although no row used it.
    EXPECT_EQ(list.front()->pointCount, 0u);
}

TEST_F(csvTest, PenValuesAreClampedToTheirFields)
{
    // Power and frequency far outside 32 bits. Converting such a double straight to an integer is
    // undefined in C++, so the value has to be limited before the conversion.
    ASSERT_EQ(read("0;0;1;1e300;-1e300\n", 0), RESULT_OK);
    ASSERT_EQ(project.pens.size(), 3u);
    EXPECT_EQ(project.pens[2]->power, INT32_MAX);
    EXPECT_EQ(project.pens[2]->frequency, INT32_MIN);
}

TEST_F(csvTest, DotRowsUseTheCustomDot)
{
    // A dot of four edges with a radius of 1000, which is 1 mm.
    project.customDot.dotStyle = 0;
    project.customDot.dotEdges = 4;
    project.customDot.dotOuterRadius = 1000;
    // An ON value of 2 asks for a dot at the row's position, here (5, 5).
    ASSERT_EQ(read("5000;5000;2\n", 0, ';', 1, true), RESULT_OK);
    const auto points = pointsOf(list.front());
    // Four edges give five points. The outline starts one radius to the right of the centre, at 5
    // + 1 = 6, and its last point carries the jump flag.
    ASSERT_EQ(points.size(), 5u);
    EXPECT_NEAR(points.front().x, 6, 1e-9);
    EXPECT_TRUE(points.back().jump);
    ASSERT_EQ(read("5000;5000;2\n", 0, ';', 1, false), RESULT_OK);
    expectPoints(pointsOf(list.front()), {{5, 5, 0, true}}, "plain dot");
}

TEST_F(csvTest, FileThatCannotBeOpened)
{
    startList();
    EXPECT_EQ(importCSVFile(&project, (folder + "/missing.csv").c_str(), list, csvImportSettings()), RESULT_NOT_FOUND);
    // On Linux a folder can be opened for reading but not read, which reaches the second error
    // code instead of the first.
    EXPECT_EQ(importCSVFile(&project, folder.c_str(), list, csvImportSettings()), RESULT_READ_FAILED);
}

TEST_F(csvTest, XyzFilesStartOnXyzGeometry)
{
    const std::string path = writeFile("cloud.xyz", "1.5 2.5 0\n3 4 1\n");
    startList();
    ASSERT_EQ(importCSV(&project, path.c_str(), list, true, ui), RESULT_OK);
    EXPECT_EQ(ui.count("askCSV xyz"), 1);
    expectPoints(pointsOf(list.front()), {{1.5, 2.5, 0, false}, {3, 4, 1, false}}, "xyz");
}

TEST_F(csvTest, HostileLinesDoNotBreakTheReader)
{
    // Each line aims at another limit: very many empty columns, a number too large for a double,
    // signs and exponents without digits, zero bytes, and more columns than a pen row has.
    std::string text;
    text += std::string(100000, ';') + "\n";
    text += "1;2;" + std::string(3000, '9') + "\n";
    text += "-;-;-\n+.e5;.;e\n";
    // The explicit length keeps the zero bytes; without it the string would end at the first one
    // and be empty.
    text += std::string("\0;\0\n", 4);
    text += "1;1;256;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1\n";
    for (int format = 0; format < CSV_FORMAT_COUNT; ++format) {
        SCOPED_TRACE(format);
        // Rows that make no sense are no error: the result stays OK in each format, and what was
        // read must hold finite coordinates only.
        ASSERT_EQ(read(text, format), RESULT_OK);
        for (entityBase *element : list)
            for (const pointRecord &p : pointsOf(element))
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
}
