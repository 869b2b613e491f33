// The HPGL reader: commands to points and stroke ends, pens, hostile
// parameters, and the content check.

#include "importTestSupport.h"

#include "exchange/importDriver.h"
#include "exchange/importHPGL.h"
#include "model/entityBase.h"
#include "model/resultCodes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct penPoints {
    int pen;
    std::vector<pointRecord> points;
};

struct hpglCase {
    const char *name;
    const char *text;
    double unit;
    std::vector<penPoints> expected; // every pen's element that must hold points
    size_t pens; // pens of the project afterwards
};

const std::vector<hpglCase> &hpglCases()
{
    static const std::vector<hpglCase> cases = {
        {"plain polyline",
         "IN;SP1;PU100,100;PD200,100,200,200;PU;",
         0.01,
         {{0, {{1, 1, 0, false}, {2, 1, 0, false}, {2, 2, 0, true}}}},
         2},
        {"unit size",
         "IN;SP1;PU100,100;PD200,100,200,200;PU;",
         0.025,
         {{0, {{2.5, 2.5, 0, false}, {5, 2.5, 0, false}, {5, 5, 0, true}}}},
         2},
        {"upper-case commands read too",
         "in;sp1;pu100,100;PD200,100;pu;",
         0.01,
         {{0, {{1, 1, 0, false}, {2, 1, 0, true}}}},
         2},
        {"a new pen is added for SP3",
         "SP3;PD;PA10,10;",
         0.01,
         {{2, {{0, 0, 0, false}, {0.1, 0.1, 0, false}, {0.1, 0.1, 0, true}}}},
         3},
        {"relative moves with the pen up draw nothing", "PU0,0;PR100,0,0,100;", 1, {}, 2},
        {"several pen-up pairs only move",
         "PU10,10,20,20;PD30,30;",
         0.01,
         {{0, {{0.2, 0.2, 0, false}, {0.3, 0.3, 0, false}, {0.3, 0.3, 0, true}}}},
         2},
        {"drawing starts at the position a PA moved to",
         "PU;PA100,100;PD200,100;PU;",
         0.01,
         {{0, {{1, 1, 0, false}, {2, 1, 0, true}}}},
         2},
        {"relative plotting with the pen down",
         "PA10,10;PD;PR5,0,0,5;PU;",
         1,
         {{0, {{10, 10, 0, false}, {15, 10, 0, false}, {15, 15, 0, true}}}},
         2},
        {"blanks separate parameters", "PA10 20;PD;PA30 40;PU;", 1, {{0, {{10, 20, 0, false}, {30, 40, 0, true}}}}, 2},
        {"commands without semicolons", "PUPA100,100PD200,200PU", 0.01, {{0, {{1, 1, 0, false}, {2, 2, 0, true}}}}, 2},
        {"parameters across line ends",
         "PA10,\r\n20;PD\n30,40\nPU",
         1,
         {{0, {{10, 20, 0, false}, {30, 40, 0, true}}}},
         2},
        {"data ending with the pen down repeats the position and ends the stroke",
         "PD10,20",
         1,
         {{0, {{0, 0, 0, false}, {10, 20, 0, false}, {10, 20, 0, true}}}},
         2},
        {"a pen left down after relative moves repeats where they ended",
         "PD;PR5,0,0,5",
         1,
         {{0, {{0, 0, 0, false}, {5, 0, 0, false}, {5, 5, 0, false}, {5, 5, 0, true}}}},
         2},
        {"a single dot", "PA5,6;PD;PU;", 1, {{0, {{5, 6, 0, true}}}}, 2},
        {"edge rectangle with the pen up",
         "EA100,50;",
         1,
         {{0, {{0, 0, 0, false}, {0, 50, 0, false}, {100, 50, 0, false}, {100, 0, 0, false}, {0, 0, 0, true}}}},
         2},
        {"edge rectangle inside a stroke",
         "PD;EA10,5;PA20,0;PU;",
         1,
         {{0,
           {{0, 0, 0, false},
            {0, 5, 0, false},
            {10, 5, 0, false},
            {10, 0, 0, false},
            {0, 0, 0, false},
            {20, 0, 0, true}}}},
         2},
        {"pen numbers outside 1 to 100 change nothing",
         "SP0;SP101;PD;PA1,1;PU;",
         1,
         {{0, {{0, 0, 0, false}, {1, 1, 0, true}}}},
         2},
        {"a pen change while drawing",
         "SP2;PD100,0;SP1;PD200,0;PU;",
         0.01,
         {{1, {{0, 0, 0, false}, {1, 0, 0, true}}}, {0, {{1, 0, 0, false}, {2, 0, 0, true}}}},
         2},
        {"IN returns to the default pen",
         "SP2;PD;PA1,0;PU;IN;PD;PA2,0;PU;",
         1,
         {{1, {{0, 0, 0, false}, {1, 0, 0, true}}}, {0, {{1, 0, 0, false}, {2, 0, 0, true}}}},
         2},
        {"unknown commands are skipped with their parameters",
         "XX1,2;PA3,4;ZZ;PD;PA5,6;PU;",
         1,
         {{0, {{3, 4, 0, false}, {5, 6, 0, true}}}},
         2},
        {"an unknown command's second letter starts the next command",
         "PD;XPA2,2;PU;",
         1,
         {{0, {{0, 0, 0, false}, {2, 2, 0, true}}}},
         2},
        {"a label's text is not read as commands",
         "LBPDPA9,9\x03PA1,1;PD;PA2,2;PU;",
         1,
         {{0, {{1, 1, 0, false}, {2, 2, 0, true}}}},
         2},
        {"a number that is not finite is not taken",
         "PA1e999,5;PD;PA2,2;PU;",
         1,
         {{0, {{0, 0, 0, false}, {2, 2, 0, true}}}},
         2},
        {"a missing number reads as nothing", "PA;PD;PA,;PA1,1;PU;", 1, {{0, {{0, 0, 0, false}, {1, 1, 0, true}}}}, 2},
        {"circle with a chord angle of 0 is skipped", "CI50,0;", 1, {}, 2},
        {"circle with a negative chord angle is skipped", "CI50,-5;", 1, {}, 2},
        {"PD; with the pen down already adds the position again",
         "PA1,1;PD;PD;PA2,1;PU;",
         1,
         {{0, {{1, 1, 0, false}, {1, 1, 0, false}, {2, 1, 0, true}}}},
         2},
        {"PD with an odd parameter only puts the pen down",
         "PA1,1;PD;PD5;PA2,1;PU;",
         1,
         {{0, {{1, 1, 0, false}, {2, 1, 0, true}}}},
         2},
        {"pen numbers are read toward zero",
         "SP100.9;PD;PA1,1;PU;SP1.5;PD;PA2,2;PU;",
         1,
         {{99, {{0, 0, 0, false}, {1, 1, 0, true}}}, {0, {{1, 1, 0, false}, {2, 2, 0, true}}}},
         100},
        {"pen numbers that read as 0 or 101 change nothing",
         "SP2;SP0.9;SP-0.9;SP101.5;PD;PA1,1;PU;",
         1,
         {{1, {{0, 0, 0, false}, {1, 1, 0, true}}}},
         2},
        {"PD;PU; at the end of a stroke is a dot of its own",
         "PD;PA1,0;PD;PU;",
         1,
         {{0, {{0, 0, 0, false}, {1, 0, 0, true}, {1, 0, 0, true}}}},
         2},
    };
    return cases;
}

class hpglTest : public importTest {
protected:
    int read(const std::string &text, double unit = 0.01, bool customDot = false)
    {
        startList();
        hpglImportSettings settings;
        settings.unitSize = unit;
        settings.useCustomDot = customDot;
        return importHPGLText(&project, text.data(), text.size(), list, settings);
    }
};

} // namespace

TEST_F(hpglTest, CommandsGivePointsAndStrokeEnds)
{
    for (const hpglCase &c : hpglCases()) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ASSERT_EQ(read(c.text, c.unit), RESULT_OK);
        EXPECT_EQ(project.pens.size(), c.pens);
        size_t elementsWithPoints = 0;
        for (entityBase *element : list)
            elementsWithPoints += element && element->pointCount > 0;
        EXPECT_EQ(elementsWithPoints, c.expected.size());
        for (const penPoints &expected : c.expected) {
            entityBase *element = elementOfPen(list, project, expected.pen);
            ASSERT_NE(element, nullptr) << "pen " << expected.pen;
            expectPoints(pointsOf(element), expected.points, c.name);
        }
    }
}

TEST_F(hpglTest, CircleAroundTheCurrentPosition)
{
    ASSERT_EQ(read("PA10,10;CI50;", 1), RESULT_OK);
    const auto points = pointsOf(list.front());
    // 72 chords of 5 degrees: the accumulated angle stays just below a full
    // turn after 72 steps, so 73 points on the arc, then the closing point.
    ASSERT_EQ(points.size(), 74u);
    EXPECT_NEAR(points.front().x, 60, 1e-9);
    EXPECT_NEAR(points.front().y, 10, 1e-9);
    EXPECT_NEAR(points.back().x, 60, 1e-9);
    EXPECT_NEAR(points.back().y, 10, 1e-9);
    EXPECT_TRUE(points.back().jump);
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        EXPECT_FALSE(points[i].jump);
        EXPECT_NEAR(std::hypot(points[i].x - 10, points[i].y - 10), 50, 1e-9);
    }
}

TEST_F(hpglTest, CircleWithChordAngleIsAStrokeOfItsOwn)
{
    // Drawn with the pen down: the stroke ends before the circle and goes
    // on from the centre afterwards.
    ASSERT_EQ(read("PD;PA10,0;CI5,10;PA20,0;PU;", 1), RESULT_OK);
    const auto points = pointsOf(list.front());
    ASSERT_GE(points.size(), 4u);
    EXPECT_TRUE(points[1].jump); // (10, 0) ends the first stroke
    const size_t circleEnd = points.size() - 3;
    EXPECT_NEAR(points[circleEnd].x, 15, 1e-9);
    EXPECT_TRUE(points[circleEnd].jump);
    EXPECT_NEAR(points[circleEnd + 1].x, 10, 1e-9); // the stroke goes on from the centre
    EXPECT_NEAR(points.back().x, 20, 1e-9);
    // 10-degree chords: 36 or 37 arc points (accumulated angle) plus the
    // closing point.
    const size_t circlePoints = circleEnd - 1;
    EXPECT_GE(circlePoints, 37u);
    EXPECT_LE(circlePoints, 38u);
}

TEST_F(hpglTest, ChordAnglesAboveAHalfTurnAreTakenAsGiven)
{
    struct chordCase {
        const char *text;
        std::vector<pointRecord> expected;
    } cases[] = {
        // 300 degrees: 1.2 steps a turn, so the start, one point at 300
        // degrees and the closing point.
        {"CI10,300;", {{10, 0, 0, false}, {5, -8.660254037844387, 0, false}, {10, 0, 0, true}}},
        // A chord of a whole turn or more: the start and the closing point.
        {"CI10,360;", {{10, 0, 0, false}, {10, 0, 0, true}}},
        {"CI10,720;", {{10, 0, 0, false}, {10, 0, 0, true}}},
        // Half a turn: two points across and the closing point.
        {"CI10,180;", {{10, 0, 0, false}, {-10, 0, 0, false}, {10, 0, 0, true}}},
    };
    for (const chordCase &c : cases) {
        SCOPED_TRACE(c.text);
        TearDown();
        SetUp();
        ASSERT_EQ(read(c.text, 1), RESULT_OK);
        expectPoints(pointsOf(list.front()), c.expected, c.text, 1e-5);
    }
}

TEST_F(hpglTest, TinyChordAnglesAreBounded)
{
    ASSERT_EQ(read("CI50,1e-300;", 1), RESULT_OK);
    EXPECT_LE(list.front()->pointCount, 1002u);
    EXPECT_GT(list.front()->pointCount, 900u);
}

TEST_F(hpglTest, CustomDotFromTheProjectSettings)
{
    project.customDot.dotStyle = 0;
    project.customDot.dotEdges = 6;
    project.customDot.dotOuterRadius = 500; // um
    ASSERT_EQ(read("PA100,100;PD;PU;", 0.01, true), RESULT_OK);
    const auto points = pointsOf(list.front());
    ASSERT_EQ(points.size(), 7u); // a hexagon, closed
    EXPECT_NEAR(points.front().x, 1.5, 1e-9);
    EXPECT_NEAR(points.front().y, 1.0, 1e-9);
    EXPECT_TRUE(points.back().jump);
}

TEST_F(hpglTest, UnknownTokensAreToldWithTheirOffsets)
{
    struct reportCase {
        const char *text;
        const char *said;
    };
    const reportCase cases[] = {
        {"PA1,1;;PD;PU;", "Unknown token: ;P at (6)\n"},
        {"XX1;PA1,1;", "Unknown token: XX at (0)\nUnknown token: X1 at (1)\nUnknown token: 1; at (2)\n"
                       "Unknown token: ;P at (3)\n"},
        // The second letter of an unknown command starts the next look: here
        // a PA that draws.
        {"XPA2,2;", "Unknown token: XP at (0)\n"},
        {"LBtext\x03;PA1,1;PD;PU;", ""},
        {"IN;SP1;PU100,100;PD200,100;PU;", ""},
        {"PA1,1;PU;;", "Unknown token: ; at (9)\n"},
        {"EA10,5;PA1,1;", "Unknown token: ;P at (6)\n"},
        {"EA10,5,7;", "Unknown token: ,7 at (6)\nUnknown token: 7; at (7)\nUnknown token: ; at (8)\n"},
        // After a chord angle the reading goes on one character into it.
        {"CI5,10;PA1,1;", "Unknown token: 0; at (5)\nUnknown token: ;P at (6)\n"},
        {"CI5;PA1,1;", ""},
        {"EA10,5PA1,1;", ""},
    };
    for (const reportCase &c : cases) {
        SCOPED_TRACE(c.text);
        testing::internal::CaptureStdout();
        const int result = read(c.text, 1);
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, RESULT_OK);
        EXPECT_EQ(said, c.said);
    }
}

TEST_F(hpglTest, NoTextIsAReadFailure)
{
    startList();
    EXPECT_EQ(importHPGL(&project, nullptr, 0, list, ui), RESULT_READ_FAILED);
    EXPECT_EQ(ui.count("askHPGL"), 0);
    const std::string text = "PD;PA1,1;PU;";
    EXPECT_EQ(importHPGL(&project, text.data(), text.size(), list, ui), RESULT_OK);
    EXPECT_EQ(ui.count("askHPGL"), 1);
}

TEST_F(hpglTest, HostileInputsEndAndStayFinite)
{
    const std::string inputs[] = {
        std::string("PD") + std::string(100000, ','),
        std::string(50000, ';'),
        "PR1e300,1e300,1e300,1e300,1e300,1e300,1e300,1e300;PD;PR1e308,1e308,1e308,1e308;",
        std::string("PD") + std::string(3000, '9') + ",1",
        "SP99999999999999999999999;SP-5;SP1e400;CI;EA;PA",
        std::string("\0\0\xff\xfe PD;PA1,1", 13),
        "CI1e308;CI-1e308,0.5;EA1e308,-1e308;",
    };
    for (const std::string &input : inputs) {
        ASSERT_EQ(read(input, 100), RESULT_OK);
        for (entityBase *element : list)
            for (const pointRecord &p : pointsOf(element)) {
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            }
        EXPECT_LE(project.pens.size(), 100u);
    }
}

TEST_F(hpglTest, HostileNumbersInEveryParameter)
{
    // Numbers no 64-bit integer holds, numbers no double holds, and text
    // that only looks like a number, in every parameter of every command the
    // reader reads and of commands it skips. None may reach an integer it
    // does not fit (the sanitizer build stops on that), draw a point that is
    // not finite, select a pen, or keep the commands after it from reading.
    const char *const numbers[] = {
        // Beyond every 64-bit integer, or just inside.
        "1e300",
        "-1e300",
        "9.3e18",
        "-9.3e18",
        "9.2e18",
        "-9.2e18",
        "9223372036854775807",
        "-9223372036854775808",
        "9223372036854775808",
        "-9223372036854775809",
        "2147483648",
        "-2147483649",
        "4294967297",
        "999999999999999999999999999999",
        "-999999999999999999999999999999",
        "123456789012345678901234567890.5",
        // Beyond every double, or below the least.
        "1e999",
        "-1e999",
        "1e-400",
        "-1e-400",
        // Text that only looks like a number.
        "nan",
        "-nan",
        "NaN",
        "+nan(0x7ff)",
        "inf",
        "-inf",
        "-infinity",
        "0x7fffffffffffffff",
        "-",
        "+",
        ".",
        "-.e5",
        "1e+",
        "1e-",
        "--1",
        "1.2.3",
        "1e18e18",
    };
    const char *const commands[] = {
        "SP#",     "SP#,2", "PA#,1",     "PA1,#",     "PR#,1",  "PR1,#", "PR1,1,#,1", "PU#,1", "PU1,#",
        "PD#,1",   "PD1,#", "PD1,1,#",   "CI#",       "CI#,10", "CI1,#", "EA#,1",     "EA1,#", "AA#,#,#",
        "AR#,#,#", "ER#,#", "SC#,#,#,#", "IP#,#,#,#", "LT#,#",  "PW#,#", "VS#,#",
    };
    const size_t pens = project.pens.size();
    testing::internal::CaptureStdout(); // the unknown tokens
    for (const char *command : commands)
        for (const char *number : numbers) {
            std::string hostile = command;
            for (size_t at = hostile.find('#'); at != std::string::npos; at = hostile.find('#'))
                hostile.replace(at, 1, number);
            const std::string text = "PA7,8;" + hostile + ";PU;PA1,2;PD;PA3,4;PU;";
            SCOPED_TRACE(text);
            destroyImportList(list);
            removePensFrom(&project, pens);
            EXPECT_EQ(read(text, 1), RESULT_OK);
            EXPECT_EQ(project.pens.size(), pens);
            for (entityBase *element : list) {
                if (element != list.front()) {
                    EXPECT_EQ(element->pointCount, 0u);
                }
                for (const pointRecord &p : pointsOf(element))
                    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            }
            const auto points = pointsOf(list.front());
            if (points.size() < 2) {
                ADD_FAILURE() << "the commands behind it drew nothing";
                continue;
            }
            expectPoints({points.end() - 2, points.end()}, {{1, 2, 0, false}, {3, 4, 0, true}}, text.c_str());
        }
    testing::internal::GetCapturedStdout();
}

TEST(hpglContent, RecognisesHpglAtTheStartOnly)
{
    struct contentCase {
        std::string text;
        int result;
    };
    const contentCase cases[] = {
        {"in;sp1;pu;pd;", RESULT_OK},
        {"\r\n  ;IN;SP1;PU0,0;PD10,10;", RESULT_OK},
        {"\x1b%1Bin;sp1;pu;pd1,1;", RESULT_OK},
        {"inspupd", RESULT_OK},
        {"sp1pu0,0pd1,1", RESULT_OK},
        // Plotter drivers: device-control sequences, printer-language
        // escapes and commands of any kind before the pen commands.
        {"\x1b.(\x1b.I81;;17:\x1b.N;19:\x1b.M500:IN;SP1;PU0,0;PD10,10;", RESULT_OK},
        {"\x1b.@;0:\x1b.(;IN;SP1;PU;PD;", RESULT_OK},
        {"\x1b"
         "E\x1b%-12345X@PJL ENTER LANGUAGE=HPGL2\r\n\x1b%1BBP;IN;SP1;PU;PD;",
         RESULT_OK},
        {"DI1,0;SP1;PU0,0;PD1,1;", RESULT_OK},
        {"OI;AR10,10;SP1;PU;PD;", RESULT_OK},
        {"  \r\n\tWU0;PW0.35,1;SP1;PU;PD;", RESULT_OK},
        {"CRSP1;PU;PD;", RESULT_OK},
        // Commands without separators, whatever they are.
        {"INCA2;SP1;PU0,0;PD1000,0,1000,1000;PU;", RESULT_OK},
        {"INDF;SP1;PU0,0;PD10,10;", RESULT_OK},
        {"\x1b%-12345X@PJL\r\n INCS0;SP1;PU;PD;", RESULT_OK},
        {"\x1b.(inca2;sp1;pu;pd;", RESULT_OK},
        {"\x1b.(pulse;sp;pu;pd", RESULT_UNKNOWN_FORMAT}, // a word, not a command, after the escapes
        // A CSV header that mentions a speed, a pulse and an update delay.
        {"\"x [um]\";\"y [um]\";\"jumpspeed\";\"pulse\";\"upddelay\"\r\n1;2;3;4;5\r\n", RESULT_UNKNOWN_FORMAT},
        {"speed;pulse;updelay\n", RESULT_UNKNOWN_FORMAT},
        {"x;y\n1;2\n# sp pu pd\n", RESULT_UNKNOWN_FORMAT},
        {"in;pa1,1;", RESULT_UNKNOWN_FORMAT}, // no pen commands at all
        {"", RESULT_UNKNOWN_FORMAT},
    };
    for (const contentCase &c : cases)
        EXPECT_EQ(isHPGLData(c.text.data(), c.text.size()), c.result) << c.text;
    EXPECT_EQ(isHPGLData(nullptr, 0), RESULT_READ_FAILED);
}

// A drawing beyond what a project holds, at hostile distances and at one a
// survey drawing has: the import is refused and adds nothing, and its
// message names each distance in a few characters that read back as the
// distance (a message box as wide as hundreds of digits is beyond the
// screen, its close box with it).
TEST_F(hpglTest, FarDrawingsAreRefusedInAMessageOfReadableNumbers)
{
    const double unitsAway[] = {1e300,  -1e300, 1.7e308, -4.9e307, 9.3e18, 123456789012345678901234567890.5,
                                2.5e12, 6e10};
    for (const double away : unitsAway) {
        char number[64];
        std::snprintf(number, sizeof number, "%.17g", away);
        SCOPED_TRACE(number);
        const std::string path = writeFile("far.plt", std::string("PA") + number + "," + number + ";PD;PA0,0;PU;");
        ui.messages.clear();
        project.projectSaved = true;
        EXPECT_EQ(importFileWith("far.plt", wxString::FromUTF8(path), &project, ui), RESULT_INVALID_DATA);
        EXPECT_EQ(project.rootGroup->getChildCount(), 0);
        EXPECT_TRUE(project.projectSaved);
        ASSERT_EQ(ui.messages.size(), 1u);
        const std::string &message = ui.messages[0];
        EXPECT_LT(message.size(), path.size() + 120) << message;
        // The first number is the distance reached, in millimetres.
        const size_t at = message.find("reaches ");
        ASSERT_NE(at, std::string::npos) << message;
        const char *start = message.c_str() + at + 8;
        char *end = nullptr;
        const double shown = std::strtod(start, &end);
        EXPECT_LE(end - start, 16) << message;
        const double reached = away * ui.hpgl.unitSize;
        EXPECT_LE(std::fabs(shown - reached), std::fabs(reached) * 1e-5) << message;
    }
}
