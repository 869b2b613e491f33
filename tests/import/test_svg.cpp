// The SVG reader: shapes and path commands against their exact points,
// transforms, colours and the elements they choose, groups, the walk's
// edge cases, a large document, and hostile documents.

#include "importTestSupport.h"
#include "svgParserFeed.h"

#include "exchange/importDriver.h"
#include "exchange/importSVG.h"
#include "model/elementGeometry.h"
#include "model/entityBase.h"
#include "model/resultCodes.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Fixture for the reader tests: import() wraps markup in a document and runs the reader on it, and
// group(), elements() and allPoints() then read the result back from the inherited list. They
// describe the latest import, so they belong after one that returned RESULT_OK. The project lives
// on between imports in one test, which is why tests that count pens take the count first and
// compare differences.
class svgTest : public importTest {
protected:
    // One element per level, scale 1, so the points are the SVG coordinates
    // with y turned over.
    svgImportSettings plain()
    {
        // What is not set here keeps the reader's default, among it the curve resolution and the
        // most points for a curve. Tests that need the defaults for scale, colours and groups too
        // pass svgImportSettings() instead.
        svgImportSettings s;
        // The default scale is 0.2, so a coordinate of 10 would otherwise arrive as 2.
        s.scaleFactor = 1;
        s.separateByColour = false;
        s.hierarchyToGroups = false;
        return s;
    }

    // Returns the reader's result code unchecked, so that failing documents can go through here
    // too. The body lands inside a root element that is already open; a test that needs its own
    // root, a DOCTYPE or an unfinished document calls importSVGText itself.
    int import(const std::string &body, const svgImportSettings &settings, const char *fileName = "drawing.svg")
    {
        // Without a fresh list a second import in the same test would add to the first one's
        // entries, and group() expects exactly one.
        startList();
        const std::string text =
            "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\">" + body + "</svg>";
        return importSVGText(&project, text.data(), text.size(), list, settings, fileName);
    }

    // The cast is not checked: it holds after a successful import, which leaves the import group
    // as the list's one entry. After a refused document the entry is still the one startList() put
    // there, so those tests compare list.front() directly. A wrong count is reported here without
    // ending the test.
    entityGroup *group()
    {
        EXPECT_EQ(list.size(), 1u);
        return list.empty() ? nullptr : static_cast<entityGroup *>(list.front());
    }

    // Every point below the import group, depth first.
    std::vector<pointRecord> allPoints()
    {
        // The points are strung together leaf by leaf. When colours are separated this is the
        // order of the elements, which need not be the order of the shapes in the document.
        std::vector<pointRecord> result;
        for (entityBase *leaf : leavesOf(group())) {
            const auto points = pointsOf(leaf);
            result.insert(result.end(), points.begin(), points.end());
        }
        return result;
    }

    std::vector<entityBase *> elements() { return leavesOf(group()); }
};

// One import and the exact points it must give. The body is placed inside the root element by
// import().
struct shapeCase {
    const char *name;
    const char *body;
    // Each record is x, y, z and the jump mark, with y negated against the SVG text. The mark is
    // set on the last point of a connected run, so a path with two movetos, such as "M0,0 10,0
    // 10,10 m1,1 2,0 0,2", has two marked points.
    std::vector<pointRecord> expected;
};

} // namespace

TEST_F(svgTest, ShapesAndPathCommandsGiveTheirPoints)
{
    // Curves with the lowest resolution get six points: five after the start.
    svgImportSettings settings = plain();
    // At this resolution the curve points lie at t = 0, 0.2, 0.4, 0.6, 0.8 and 1, so expected
    // values can be worked out by hand. For "Q10,10 20,0" at t = 0.2, x is 2 * 0.8 * 0.2 * 10 +
    // 0.04 * 20 = 4 and y is 2 * 0.8 * 0.2 * 10 = 3.2, which turns into -3.2.
    settings.curveResolution = 3.0 / 300.0;
    // In the compact numbers a second dot or a sign starts a new number:
    // "M1.5.5L10-5l1e1-2E0l+3,+.5" reads as (1.5, 0.5), (10, -5), then the steps (10, -2) and (3,
    // 0.5), ending at (23, -6.5), so y comes out as 6.5. After Z the current point is the start of
    // the closed figure, so "m5,5" behind a figure begun at (0, 0) goes to (5, 5). A lone last
    // number in a polyline is an x that keeps the previous y.
    const std::vector<shapeCase> cases = {
        {"rect",
         "<rect x='1' y='2' width='10' height='5'/>",
         {{1, -2, 0, false}, {11, -2, 0, false}, {11, -7, 0, false}, {1, -7, 0, false}, {1, -2, 0, true}}},
        {"line", "<line x1='0' y1='0' x2='10' y2='3'/>", {{0, 0, 0, false}, {10, -3, 0, true}}},
        {"line without attributes", "<line/>", {{0, 0, 0, false}, {0, 0, 0, true}}},
        {"units are ignored", "<line x1='1px' y1=' 2mm' x2='3%' y2='4'/>", {{1, -2, 0, false}, {3, -4, 0, true}}},
        {"polyline with a lone last number",
         "<polyline points='10,20 30,40 50'/>",
         {{10, -20, 0, false}, {30, -40, 0, false}, {50, -40, 0, true}}},
        {"polygon closes",
         "<polygon points='0,0 10,0 10 10'/>",
         {{0, 0, 0, false}, {10, 0, 0, false}, {10, -10, 0, false}, {0, 0, 0, true}}},
        {"absolute and relative after Z",
         "<path d='M0,0 L10,0 L10,10 Z m5,5 l5,0'/>",
         {{0, 0, 0, false},
          {10, 0, 0, false},
          {10, -10, 0, false},
          {0, 0, 0, true},
          {5, -5, 0, false},
          {10, -5, 0, true}}},
        {"leading blank, H and V repeat",
         "<path d=' M1,1 H10 20 V5 h-2 v-1'/>",
         {{1, -1, 0, false},
          {10, -1, 0, false},
          {20, -1, 0, false},
          {20, -5, 0, false},
          {18, -5, 0, false},
          {18, -4, 0, true}}},
        {"moveto pairs are lines",
         "<path d='M0,0 10,0 10,10 m1,1 2,0 0,2'/>",
         {{0, 0, 0, false},
          {10, 0, 0, false},
          {10, -10, 0, true},
          {11, -11, 0, false},
          {13, -11, 0, false},
          {13, -13, 0, true}}},
        {"compact numbers",
         "<path d='M1.5.5L10-5l1e1-2E0l+3,+.5'/>",
         {{1.5, -0.5, 0, false}, {10, 5, 0, false}, {20, 7, 0, false}, {23, 6.5, 0, true}}},
        {"Z then L starts at the closing point",
         "<path d='M0,0 L10,0 L10,10 Z L5,5'/>",
         {{0, 0, 0, false},
          {10, 0, 0, false},
          {10, -10, 0, false},
          {0, 0, 0, true},
          {0, 0, 0, false},
          {5, -5, 0, true}}},
        {"quadratic",
         "<path d='M0,0 Q10,10 20,0'/>",
         {{0, 0, 0, false},
          {4, -3.2, 0, false},
          {8, -4.8, 0, false},
          {12, -4.8, 0, false},
          {16, -3.2, 0, false},
          {20, 0, 0, true}}},
        {"T reflects the quadratic's control point",
         "<path d='M0,0 Q10,10 20,0 T40,0'/>",
         {{0, 0, 0, false},
          {4, -3.2, 0, false},
          {8, -4.8, 0, false},
          {12, -4.8, 0, false},
          {16, -3.2, 0, false},
          {20, 0, 0, false},
          {24, 3.2, 0, false},
          {28, 4.8, 0, false},
          {32, 4.8, 0, false},
          {36, 3.2, 0, false},
          {40, 0, 0, true}}},
        {"relative cubic",
         "<path d='m0,0 c0,10 10,10 10,0'/>",
         {{0, 0, 0, false},
          {1.04, -4.8, 0, false},
          {3.52, -7.2, 0, false},
          {6.48, -7.2, 0, false},
          {8.96, -4.8, 0, false},
          {10, 0, 0, true}}},
        {"S reflects the cubic's second control point",
         "<path d='M0,0 C0,10 10,10 10,0 S20,-10 20,0'/>",
         {{0, 0, 0, false},
          {1.04, -4.8, 0, false},
          {3.52, -7.2, 0, false},
          {6.48, -7.2, 0, false},
          {8.96, -4.8, 0, false},
          {10, 0, 0, false},
          {11.04, 4.8, 0, false},
          {13.52, 7.2, 0, false},
          {16.48, 7.2, 0, false},
          {18.96, 4.8, 0, false},
          {20, 0, 0, true}}},
        {"S after a moveto starts at the current point",
         "<path d='M0,0 S10,10 10,0'/>",
         {{0, 0, 0, false},
          {1.04, -0.96, 0, false},
          {3.52, -2.88, 0, false},
          {6.48, -4.32, 0, false},
          {8.96, -3.84, 0, false},
          {10, 0, 0, true}}},
        {"T after a cubic starts at the current point",
         "<path d='M0,0 C0,10 10,10 10,0 T20,0'/>",
         {{0, 0, 0, false},
          {1.04, -4.8, 0, false},
          {3.52, -7.2, 0, false},
          {6.48, -7.2, 0, false},
          {8.96, -4.8, 0, false},
          {10, 0, 0, false},
          {10.4, 0, 0, false},
          {11.6, 0, 0, false},
          {13.6, 0, 0, false},
          {16.4, 0, 0, false},
          {20, 0, 0, true}}},
        {"data ending inside a segment keeps what was drawn",
         "<path d='M0,0 L10,0 L5'/>",
         {{0, 0, 0, false}, {10, 0, 0, true}}},
    };
    // The smooth commands depend on what came before them. After "Q10,10 20,0" the T mirrors (10,
    // 10) at (20, 0) and bends towards (30, -10). After a cubic it has no quadratic control point
    // to mirror and uses the current point: from x = 10 to 20 that gives 10 + 10 * t * t, so 10.4
    // at t = 0.2.
    for (const shapeCase &c : cases) {
        ASSERT_EQ(import(c.body, settings), RESULT_OK) << c.name;
        expectPoints(allPoints(), c.expected, c.name, 1e-9);
    }
}

// The number of points follows the length of the control polygon, between a lower bound of six and
// the upper bound from the settings. "C0,50 0,50 0,0" has a polygon of 50 + 0 + 50 = 100 units,
// "C0,5 0,5 0,0" one of 10.
TEST_F(svgTest, CurvesAreFlattenedByTheResolution)
{
    // The dialog's start values: about 0.0667 segments per unit, at most 10
    // points: a 100-unit control polygon gives 9 points after the start, a
    // 10-unit one 5.
    ASSERT_EQ(import("<path d='M0,0 C0,50 0,50 0,0'/>", svgImportSettings()), RESULT_OK);
    // Ten including the start, so the upper bound counts points and not the pieces between them.
    EXPECT_EQ(allPoints().size(), 10u);
    ASSERT_EQ(import("<path d='M0,0 C0,5 0,5 0,0'/>", svgImportSettings()), RESULT_OK);
    // The short curve falls back to the same six points that the lowest resolution gives.
    EXPECT_EQ(allPoints().size(), 6u);
    // More resolution, more points, up to the most asked for.
    svgImportSettings fine;
    fine.curveResolution = 1000.0 / 300.0;
    // The long curve would get more than this at the high resolution and is cut to exactly 100
    // points, the start included.
    fine.maxSegments = 100;
    ASSERT_EQ(import("<path d='M0,0 C0,50 0,50 0,0'/>", fine), RESULT_OK);
    EXPECT_EQ(allPoints().size(), 100u);
    // Raised far above what the next curve needs, so that its length decides and not the bound.
    fine.maxSegments = 1000;
    ASSERT_EQ(import("<path d='M0,0 C0,6 0,6 0,0'/>", fine), RESULT_OK);
    EXPECT_EQ(allPoints().size(), 19u); // 12 units * 0.2 mm * 3.33 per mm * 2.4 = 19.2
}

TEST_F(svgTest, CirclesEllipsesAndRoundedCorners)
{
    ASSERT_EQ(import("<circle r='10'/>", plain()), RESULT_OK);
    auto points = allPoints();
    // Index 25 below is a quarter turn, so a full turn takes about 100 steps; the points behind
    // them bring the outline back to its start, where the last one carries the jump mark.
    ASSERT_EQ(points.size(), 102u);
    EXPECT_DOUBLE_EQ(points.front().x, 10);
    EXPECT_DOUBLE_EQ(points.front().y, 0);
    // A quarter turn on: down the page, so below the x axis here.
    EXPECT_NEAR(points[25].y, -10, 1e-4);
    EXPECT_DOUBLE_EQ(points.back().x, 10);
    EXPECT_TRUE(points.back().jump);

    // No radius: nothing, and the next shape still comes.
    ASSERT_EQ(import("<circle cx='5'/><ellipse rx='3' ry='0'/><line x2='1'/>", plain()), RESULT_OK);
    // These are the line's two points; the circle without a radius and the ellipse with ry = 0 add
    // none.
    EXPECT_EQ(allPoints().size(), 2u);

    ASSERT_EQ(import("<ellipse cx='1' cy='1' rx='4' ry='2'/>", plain()), RESULT_OK);
    points = allPoints();
    ASSERT_EQ(points.size(), 102u);
    EXPECT_NEAR(points[25].x, 1, 1e-4);
    // The centre is (1, 1) and ry is 2, so a quarter turn on the point is (1, 3) on the page and y
    // = -3 here.
    EXPECT_NEAR(points[25].y, -3, 1e-4);

    // Radii beyond half the side are clamped; a missing radius is the other.
    for (const char *body : {"<rect width='10' height='4' rx='20' ry='20'/>", "<rect width='10' height='4' rx='20'/>",
                             "<rect width='10' height='4' ry='30'/>"}) {
        // The three bodies describe one shape. With the sides 10 and 4 the radii end at 5 and 2:
        // "rx='20'" alone also sets ry to 20, and both are then clamped, as are the 30 and 30 that
        // come from "ry='30'".
        ASSERT_EQ(import(body, plain()), RESULT_OK) << body;
        points = allPoints();
        // A rectangle with square corners has five points, so more than five shows that the
        // corners were rounded. The check is fatal because front() and back() below need points.
        ASSERT_GT(points.size(), 5u) << body;
        // The outline starts on the top side behind the left corner. With rx = 5 that is the
        // middle of the 10 wide side.
        EXPECT_DOUBLE_EQ(points.front().x, 5) << body;
        EXPECT_DOUBLE_EQ(points.front().y, 0) << body;
        bool rightSide = false, leftSide = false;
        for (const pointRecord &p : points) {
            // Compared without a tolerance: the middle of each side has to be a point of the
            // outline, hit exactly. With ry clamped to 2 the two corners of a side meet there and
            // no straight piece is left between them.
            rightSide = rightSide || (p.x == 10 && p.y == -2);
            leftSide = leftSide || (p.x == 0 && p.y == -2);
            EXPECT_GE(p.x, -1e-9) << body;
            EXPECT_LE(p.x, 10 + 1e-9) << body;
            EXPECT_LE(p.y, 1e-9) << body;
            EXPECT_GE(p.y, -4 - 1e-9) << body;
        }
        EXPECT_TRUE(rightSide && leftSide) << body;
        EXPECT_DOUBLE_EQ(points.back().x, 5) << body;
        EXPECT_TRUE(points.back().jump) << body;
    }
}

// An arc ends the import with RESULT_UNSUPPORTED_VARIANT instead of dropping the segment and going
// on, whether or not something was drawn before it. An unknown letter and numbers after Z, which
// takes none, end the same way.
TEST_F(svgTest, ArcsAndUnknownPathCommandsAreAnUnsupportedVariant)
{
    for (const char *d : {"M0,0 L1,1 A5,5 0 0 1 10,10", "M0,0 a5,5 0 0 1 10,10", "M0,0 X1", "M0,0 Z 5,5"}) {
        testing::internal::CaptureStdout();
        // EXPECT and not ASSERT, because leaving the test here would keep the capture open, and
        // googletest allows one capture of stdout at a time.
        EXPECT_EQ(import(std::string("<path d='") + d + "'/>", plain()), RESULT_UNSUPPORTED_VARIANT) << d;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Unknown path-token"), std::string::npos) << d;
    }
    testing::internal::CaptureStdout();
    import("<path d='M0,0 A5,5 0 0 1 10,10'/>", plain());
    // The whole output is compared: one message that names the command letter, and none for the
    // numbers that follow it.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown path-token A\n");
}

// Each expected point can be followed by hand. In the nested groups (1, 1) is first scaled to (2,
// 2) and then moved to (12, 22), so y = -22. "translate(10,0) scale(2)" takes x = 1 to 1 * 2 + 10
// = 12, while the reverse order gives (1 + 10) * 2 = 22.
TEST_F(svgTest, TransformsCombineInSvgOrder)
{
    struct transformCase {
        const char *body;
        std::vector<pointRecord> expected;
    };
    // A single argument leaves the second at its default: "translate(5)" does not move y, and
    // "scale(2)" scales both axes. "rotate(90, 10, 0)" turns about (10, 0), so (20, 0) goes to
    // (10, 10) on the page. Line attributes that are not given count as 0, which is why some lines
    // end at the transformed origin.
    const std::vector<transformCase> cases = {
        // The innermost transform acts first.
        {"<g transform='translate(10,20)'><g transform='scale(2)'><line x1='1' y1='1' x2='2' y2='1'/></g></g>",
         {{12, -22, 0, false}, {14, -22, 0, true}}},
        {"<line transform='matrix(1,0,0,1,10,20)' x2='1'/>", {{10, -20, 0, false}, {11, -20, 0, true}}},
        {"<line transform='translate(10 20)' x2='1'/>", {{10, -20, 0, false}, {11, -20, 0, true}}},
        {"<line transform='translate(5)' x2='1'/>", {{5, 0, 0, false}, {6, 0, 0, true}}},
        {"<line transform='scale(2)' x1='1' y1='1' x2='2' y2='3'/>", {{2, -2, 0, false}, {4, -6, 0, true}}},
        {"<line transform='scale(2,3)' x1='1' y1='1'/>", {{2, -3, 0, false}, {0, 0, 0, true}}},
        // Rotations turn clockwise on the page: the end goes down the page.
        {"<line transform='rotate(90)' x2='10'/>", {{0, 0, 0, false}, {0, -10, 0, true}}},
        {"<line transform='rotate(90, 10, 0)' x1='10' x2='20'/>", {{10, 0, 0, false}, {10, -10, 0, true}}},
        {"<line transform='translate(10,0) scale(2)' x1='1'/>", {{12, 0, 0, false}, {10, 0, 0, true}}},
        {"<line transform='scale(2) translate(10,0)' x1='1'/>", {{22, 0, 0, false}, {20, 0, 0, true}}},
        {"<line transform='matrix(0,1,-1,0,0,0)' x2='10'/>", {{0, 0, 0, false}, {0, -10, 0, true}}},
    };
    for (const transformCase &c : cases) {
        ASSERT_EQ(import(c.body, plain()), RESULT_OK) << c.body;
        expectPoints(allPoints(), c.expected, c.body, 1e-9);
    }
    // The import scale comes last; every point has z = 0.
    ASSERT_EQ(import("<g transform='translate(10,0)'><path d='M0,0 Q5,5 10,0'/></g>", svgImportSettings()), RESULT_OK);
    const auto points = allPoints();
    ASSERT_FALSE(points.empty());
    // (0 + 10) * 0.2 = 2. Had the scale come before the translation, the path would start at 10.
    // The end is (10 + 10) * 0.2 = 4.
    EXPECT_DOUBLE_EQ(points.front().x, 2);
    EXPECT_DOUBLE_EQ(points.back().x, 4);
    for (const pointRecord &p : points)
        EXPECT_EQ(p.z, 0);
}

// An unreadable function costs itself and a message, but not the shape: the import still returns
// RESULT_OK, and the readable functions on both sides of it take effect. Here x = 1 goes to 1 * 5
// + 1 = 6.
TEST_F(svgTest, AnUnreadableTransformIsReportedOnce)
{
    testing::internal::CaptureStdout();
    ASSERT_EQ(import("<line transform='translate(1,1) skewX(30) scale(5)' x2='1'/>", plain()), RESULT_OK);
    const std::string out = testing::internal::GetCapturedStdout();
    // The message quotes the attribute from the unreadable function to its end, so the readable
    // "scale(5)" appears in it although it is applied.
    EXPECT_EQ(out, "Unknown token skewX(30) scale(5) in matrix definition!\n");
    // What came before it and what follows it stay applied.
    expectPoints(allPoints(), {{1, -1, 0, false}, {6, -1, 0, true}}, "translate and scale kept");

    // The same object goes through three failing calls and then the readable one at the end, whose
    // exact values show that the failures leave nothing behind in its result.
    svgAffine t;
    testing::internal::CaptureStdout();
    // The second argument is the length of the text and is counted by hand in these calls, so it
    // has to change with the text. The three forms are a name without brackets, a bracket left
    // open, and brackets without a number.
    EXPECT_FALSE(parseSVGTransform("rotate", 6, t));
    EXPECT_FALSE(parseSVGTransform("scale(1", 7, t));
    EXPECT_FALSE(parseSVGTransform("scale()", 7, t));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unknown token rotate in matrix definition!\nUnknown token scale(1 in matrix definition!\n"
              "Unknown token scale() in matrix definition!\n");
    // Functions after an unreadable one still apply; the unreadable
    // stretch is told once.
    struct afterCase {
        const char *text;
        // The scale of x and y and the shift in x and y. For "scale(2) skewY(5) foo(1)
        // translate(1)" the shift passes through the scale, so e = 2; for "translate(1) scale()
        // scale(3)" it stands outside it and e stays 1.
        double a, d, e, f;
        const char *said;
    } afterCases[] = {
        {"skewX(30) translate(3,4)", 1, 1, 3, 4, "Unknown token skewX(30) translate(3,4) in matrix definition!\n"},
        {"scale(2) skewY(5) foo(1) translate(1)", 2, 2, 2, 0,
         "Unknown token skewY(5) foo(1) translate(1) in matrix definition!\n"},
        {"translate(1) scale() scale(3)", 3, 3, 1, 0, "Unknown token scale() scale(3) in matrix definition!\n"},
    };
    for (const afterCase &c : afterCases) {
        SCOPED_TRACE(c.text);
        // A fresh object for each case; it starts without scale or shift, as the expected a = d =
        // 1 of the first case needs.
        svgAffine a;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(parseSVGTransform(c.text, std::strlen(c.text), a));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.said);
        EXPECT_DOUBLE_EQ(a.a, c.a);
        EXPECT_DOUBLE_EQ(a.d, c.d);
        EXPECT_DOUBLE_EQ(a.e, c.e);
        EXPECT_DOUBLE_EQ(a.f, c.f);
    }
    // A blank before the bracket and a comma between the functions are accepted. The shift of 1 is
    // scaled by the function before it, so e = 2.
    EXPECT_TRUE(parseSVGTransform(" scale (2) , translate(1)", 25, t));
    EXPECT_DOUBLE_EQ(t.a, 2);
    EXPECT_DOUBLE_EQ(t.e, 2);
    // A number out of range leaves the function out.
    svgAffine u;
    // Unlike a malformed function, a number too large for a double does not make the call fail.
    // The scale is dropped, so the shift of 3 arrives unscaled.
    EXPECT_TRUE(parseSVGTransform("scale(1e999) translate(3)", 25, u));
    EXPECT_DOUBLE_EQ(u.a, 1);
    EXPECT_DOUBLE_EQ(u.e, 3);
}

TEST(svgColours, EveryFormReadsAsItsColour)
{
    struct colourCase {
        const char *value;
        // Red is in the lowest byte, then green, then blue, the reverse of the hexadecimal
        // notation: "#123" stands for 11, 22, 33 and becomes 0x332211.
        uint32_t word;
    };
    // Components out of range are clamped, so "RGB(300,-5,10)" gives FF, 00 and 0A, and 50%
    // becomes 0x80. A colour whose three components are all above D0 is darkened to D0D0D0;
    // "#d1d1d0" has its blue at D0 and stays as it is. Values that name no readable colour, an
    // empty one included, give 0, which is black.
    const colourCase cases[] = {
        {"#f00", 0x0000FF},
        {"#FF0000", 0x0000FF},
        {"#00ff00", 0x00FF00},
        {"#0000FF", 0xFF0000},
        {"#123", 0x332211},
        {"red", 0x0000FF},
        {"RED", 0x0000FF},
        {" red ", 0x0000FF},
        {"rgb(255,0,0)", 0x0000FF},
        {"rgb( 0 , 128 , 255 )", 0xFF8000},
        {"rgb(100%, 0%, 50%)", 0x8000FF},
        {"RGB(300,-5,10)", 0x0A00FF},
        {"teal", 0x808000},
        {"tomato", 0x4763FF},
        {"yellowgreen", 0x32CD9A},
        {"sandybrown", 0x60A4F4},
        {"aliceblue", 0xD0D0D0},
        {"white", 0xD0D0D0},
        {"ivory", 0xD0D0D0},
        {"#ffffff", 0xD0D0D0},
        {"lightgray", 0xD0D0D0},
        {"gainsboro", 0xD0D0D0},
        {"#d0d0d0", 0xD0D0D0},
        {"#d1d1d0", 0xD0D1D1},
        {"currentColor", 0},
        {"url(#gradient)", 0},
        {"#12", 0},
        {"#12345g", 0},
        {"rgb(1,2)", 0},
        {"", 0},
        {"reddish", 0},
    };
    for (const colourCase &c : cases)
        EXPECT_EQ(svgColourWord(c.value, std::strlen(c.value)), c.word) << c.value;
}

// With separation a colour selects an element of the level, and a colour that returns selects the
// element it had before. A line that names no paint stays with the current element. Eight lines
// therefore end up in four elements.
TEST_F(svgTest, ColoursChooseTheirElements)
{
    const size_t pensBefore = project.pens.size();
    const std::string body = "<line id='a' stroke='#ff0000' fill='#0000ff' x2='1'/>" // red: the first element
                             "<line id='b' stroke='none' fill='#0000ff' x2='2'/>" // blue: a second one
                             "<line id='c' x2='3'/>" // still blue
                             "<line id='d' style='fill:none;stroke:#00ff00' x2='4'/>" // green
                             "<line id='e' stroke='red' x2='5'/>" // red again
                             "<line id='f' style='fill: rgb(0, 0, 255)' x2='6'/>" // blue again
                             // the first element (painted by its class, whose style sheet is not read)
                             "<line id='g' class='outline' style='fill:none' x2='7'/>"
                             "<line id='h' style='stroke: teal' x2='8'/>"; // teal
    svgImportSettings settings = plain();
    settings.separateByColour = true;
    ASSERT_EQ(import(body, settings), RESULT_OK);
    const auto leaves = elements();
    ASSERT_EQ(leaves.size(), 4u);
    const uint32_t colours[] = {0x0000FF, 0xFF0000, 0x00FF00, 0x808000};
    const std::vector<double> ends[] = {{1, 5, 7}, {2, 3, 6}, {4}, {8}};
    // The element takes the id of the last line drawn into it: the red one gets a, e and g in turn
    // and ends as "g".
    const char *names[] = {"g", "f", "d", "h"};
    for (size_t i = 0; i < leaves.size(); ++i) {
        ASSERT_NE(leaves[i]->pen, nullptr);
        EXPECT_EQ(leaves[i]->pen->onColour, colours[i]) << i;
        std::vector<double> got;
        // The point with the jump mark is the end of a line, so this collects the x2 values in
        // drawing order.
        for (const pointRecord &p : pointsOf(leaves[i]))
            if (p.jump)
                got.push_back(p.x);
        EXPECT_EQ(got, ends[i]) << i;
        EXPECT_EQ(leaves[i]->name.utf8_string(), names[i]) << i;
    }
    // One new pen per colour of the level.
    EXPECT_EQ(project.pens.size(), pensBefore + 4);

    // Without separation everything lands in one element with the default pen.
    const size_t pensNow = project.pens.size();
    // The same body with the colours ignored: eight lines of two points make the 16 points below,
    // and the pen list does not grow.
    ASSERT_EQ(import(body, plain()), RESULT_OK);
    ASSERT_EQ(elements().size(), 1u);
    EXPECT_EQ(elements()[0]->pen, project.pens[static_cast<size_t>(defaultPenIndex(&project))]);
    EXPECT_EQ(elements()[0]->pointCount, 16u);
    EXPECT_EQ(project.pens.size(), pensNow);
}

// With hierarchyToGroups a group of the document becomes a group of the project if something was
// drawn in it. The empty one and the one that holds just a text element are dropped, and the
// contents of title, defs and metadata are passed over.
TEST_F(svgTest, GroupsNamesAndSkippedContent)
{
    svgImportSettings settings = plain();
    settings.hierarchyToGroups = true;
    testing::internal::CaptureStdout();
    ASSERT_EQ(import("<title>t</title><defs><rect width='5' height='5'/></defs><metadata><line x2='1'/></metadata>"
                     "<g id='layer1'><rect width='1' height='1'/></g><g id='empty'/><g><text>hi</text></g>"
                     "<use href='#a'/><line x2='2'/>",
                     settings, "file.svg"),
              RESULT_OK);
    // Elements the reader does not know are reported and skipped; they do not change the result
    // code.
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Unknown token text found!"), std::string::npos);
    EXPECT_NE(out.find("Unknown token use found!"), std::string::npos);
    entityGroup *top = group();
    EXPECT_EQ(top->name.utf8_string(), "file.svg");
    // The line's element first, then the one group that holds something.
    ASSERT_EQ(top->getChildCount(), 2);
    // The line stands last in the document, yet its element comes before the group.
    entityBase *first = top->getChild(true);
    EXPECT_FALSE(isGroupElement(first));
    // The name of an element whose shapes carry no id.
    EXPECT_EQ(first->name.utf8_string(), "svg sub");
    EXPECT_EQ(first->pointCount, 2u);
    entityBase *second = *std::next(top->children.begin());
    ASSERT_TRUE(isGroupElement(second));
    EXPECT_EQ(second->name.utf8_string(), "layer1");
    auto *layer = static_cast<entityGroup *>(second);
    ASSERT_EQ(layer->getChildCount(), 1);
    EXPECT_EQ(layer->getChild(true)->pointCount, 5u);
    // Five points of the rectangle in the layer and two of the line. The rectangle in defs would
    // have added five more.
    EXPECT_EQ(allPoints().size(), 7u);

    // Without hierarchy the rectangle lands in the import group's element.
    ASSERT_EQ(import("<g id='layer1'><rect width='1' height='1'/></g>", plain()), RESULT_OK);
    ASSERT_EQ(group()->getChildCount(), 1);
    EXPECT_FALSE(isGroupElement(group()->getChild(true)));
    EXPECT_EQ(group()->getChild(true)->pointCount, 5u);
}

TEST_F(svgTest, NestedWalksKeepTheElementsTheOuterWalkUses)
{
    // Nested levels without hierarchy leave elements empty that the outer
    // level still draws into; empty ones go only at the end.
    svgImportSettings settings = plain();
    settings.separateByColour = true;
    // A circle with r = 0 and a path with empty data choose a colour and an element but draw
    // nothing. Between them stand lines of the outer level, which fail to arrive if an inner level
    // removes an element that is still in use.
    ASSERT_EQ(import("<g><circle r='0'/></g><line x2='1'/>"
                     "<circle stroke='red' r='0'/>"
                     "<g><g><path stroke='blue' d=''/></g></g><line x2='2'/>"
                     "<g stroke='green'><circle r='0'/></g><line x2='3'/>",
                     settings),
              RESULT_OK);
    std::vector<double> ends;
    for (const pointRecord &p : allPoints())
        if (p.jump)
            ends.push_back(p.x);
    // Order and count are compared, so a line that is lost, doubled or moved shows up.
    EXPECT_EQ(ends, (std::vector<double>{1, 2, 3}));
    for (entityBase *leaf : elements())
        EXPECT_GT(leaf->pointCount, 0u);
}

TEST_F(svgTest, ManyPaths)
{
    std::string body;
    body.reserve(4000000);
    const int count = 100000;
    // Each path gives two points, the last one from (99999, 0) to (100000, 1). That makes 200000
    // points in one element, with the last at x = 100000 and y = -1.
    for (int i = 0; i < count; ++i)
        body += "<path d='M" + std::to_string(i) + ",0 l1,1'/>";
    ASSERT_EQ(import(body, plain()), RESULT_OK);
    ASSERT_EQ(elements().size(), 1u);
    entityBase *element = elements()[0];
    ASSERT_EQ(element->pointCount, 2u * count);
    EXPECT_DOUBLE_EQ(element->points[2 * count - 1].x, count);
    EXPECT_DOUBLE_EQ(element->points[2 * count - 1].y, -1);
    // The geometry is up to date for the views.
    ASSERT_NE(element->transformedPoints, nullptr);
    EXPECT_DOUBLE_EQ(element->transformedPoints[2 * count - 1].x, count);
}

// A large import completes its elements on worker threads while the walk
// goes on: every element must come out as one updated on its own, and the
// empty ones must be gone.
TEST_F(svgTest, ElementsCompletedAlongsideTheWalkMatchTheirOwnUpdate)
{
    // "none" as the stroke still draws, since the fill is not switched off with it.
    const char *const colours[] = {"red", "teal", "#123456", "none"};
    std::string body;
    // 150 layers with 6 groups of 6 paths and 6 circles make 5400 of each. At the 102 points the
    // circle test counts, the circles alone come to 550800, above the 524288 asked for at the end,
    // so smaller loops can miss the amount that this test needs.
    for (int layer = 0; layer < 150; ++layer) {
        body += "<g transform='translate(" + std::to_string(layer) + ",2) scale(1.5)'>";
        for (int g = 0; g < 6; ++g) {
            body += "<g stroke='" + std::string(colours[(layer + g) % 4]) + "'>";
            for (int k = 0; k < 6; ++k)
                body += "<path d='M" + std::to_string(k) + ".25,1 c10,3 4,20 " + std::to_string(k + g) +
                        ",-7 l3,4 h2 v-1 Z'/><circle cx='5' cy='" + std::to_string(g) + "' r='3.5'/>";
            // The empty group leaves something without points in each coloured group, which must
            // not turn up among the elements below.
            body += "<g/></g>";
        }
        body += "</g>";
    }
    // The default settings keep groups and colours apart, which spreads the points over many
    // elements; plain() would put them into a single one.
    ASSERT_EQ(import(body, svgImportSettings()), RESULT_OK);
    size_t points = 0;
    for (entityBase *element : elements()) {
        ASSERT_GT(element->pointCount, 0u);
        ASSERT_NE(element->transformedPoints, nullptr);
        points += element->pointCount;
        // Copied, as updateGeometry() below computes the element's own array anew and the
        // comparison needs the values from the import.
        const std::vector<geometryPoint> transformed(element->transformedPoints,
                                                     element->transformedPoints + element->pointCount);
        const geometryPoint topLeft = element->topLeft;
        const geometryPoint bottomRight = element->bottomRight;
        const double markLength = element->markLength;
        const double jumpLength = element->jumpLength;
        element->updateGeometry(true);
        // Compared byte by byte and without a tolerance: an element completed during the walk must
        // go through the same arithmetic on the same points as one updated here. The lengths below
        // are compared exactly too.
        EXPECT_EQ(
            std::memcmp(transformed.data(), element->transformedPoints, sizeof(geometryPoint) * element->pointCount),
            0);
        EXPECT_EQ(std::memcmp(&topLeft, &element->topLeft, sizeof topLeft), 0);
        EXPECT_EQ(std::memcmp(&bottomRight, &element->bottomRight, sizeof bottomRight), 0);
        EXPECT_EQ(markLength, element->markLength);
        EXPECT_EQ(jumpLength, element->jumpLength);
    }
    // Enough for several workers.
    EXPECT_GT(points, size_t(1) << 19);
}

// Documents that are malformed, nested too deep or built to grow when read must come back with a
// result code. A format fault also has to leave the caller's list untouched.
TEST_F(svgTest, HostileDocumentsEndWithTheirResult)
{
    struct hostileCase {
        const char *name;
        std::string text;
        int result;
        // Recognition reads up to the root's start tag and no further: what
        // goes wrong after it is the reader's to report.
        bool recognised = false;
    };
    // Well formed and with something to draw, so its depth is the one reason to refuse it.
    std::string deepGroups = "<svg>";
    for (int i = 0; i < 300; ++i)
        deepGroups += "<g>";
    deepGroups += "<line x2='1'/>";
    for (int i = 0; i < 300; ++i)
        deepGroups += "</g>";
    deepGroups += "</svg>";
    // Deep enough to exhaust the stack of a recursive reader, and left open.
    std::string deepOpen = "<svg>";
    // The text is also unfinished, but the depth is exceeded long before the end is reached, so
    // the expected result is that of the depth and not RESULT_UNKNOWN_FORMAT.
    for (int i = 0; i < 200000; ++i)
        deepOpen += "<a>";
    // Each entity repeats the one before it ten times: lol1 holds 10 copies, lol2 100, lol3 1000
    // and lol9 10000, which is 30000 characters for one short reference.
    const std::string laughs = "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY lol 'lol'>"
                               "<!ENTITY lol1 '&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;'>"
                               "<!ENTITY lol2 '&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;'>"
                               "<!ENTITY lol3 '&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;'>"
                               "<!ENTITY lol9 '&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;'>]>"
                               "<svg><path id='&lol9;' d='M0,0 L1,1'/></svg>";
    // No entity refers to another here, so a limit on nesting alone would not catch it: 2000
    // references to 100000 characters are 200 million characters from a text of about 126 KB.
    std::string quadratic = "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY a '" + std::string(100000, 'a') + "'>]><svg>";
    for (int i = 0; i < 2000; ++i)
        quadratic += "<g id='&a;'/>";
    quadratic += "</svg>";
    // For the entity cases recognition fails as well, although a root element follows, so they are
    // refused at the declarations in front of it. A root tag that never ends is not recognised
    // either. In "spelt references" the ampersand is written as a character reference, so the
    // entity's value turns into a reference to another one.
    const std::vector<hostileCase> cases = {
        {"groups nested too deep", deepGroups, RESULT_UNSUPPORTED_VARIANT, true},
        {"elements nested deep and left open", deepOpen, RESULT_UNSUPPORTED_VARIANT, true},
        {"unterminated tag", "<svg><path d='M0,0 L1,1'", RESULT_UNKNOWN_FORMAT, true},
        {"unterminated document", "<svg><g><path d='M0,0 L1,1'/>", RESULT_UNKNOWN_FORMAT, true},
        {"unterminated root tag", "<svg width='1", RESULT_UNKNOWN_FORMAT},
        {"no XML", "M0,0 L1,1", RESULT_UNKNOWN_FORMAT},
        {"another root", "<html><path d='M0,0 L1,1'/></html>", RESULT_UNKNOWN_FORMAT},
        {"billion laughs", laughs, RESULT_UNKNOWN_FORMAT},
        {"parameter entities", "<!DOCTYPE svg [<!ENTITY % p '<!ENTITY x \"y\">'> %p;]><svg/>", RESULT_UNKNOWN_FORMAT},
        {"spelt references", "<!DOCTYPE svg [<!ENTITY b '&#38;a;'>]><svg/>", RESULT_UNKNOWN_FORMAT},
        {"quadratic blow-up", quadratic, RESULT_UNKNOWN_FORMAT},
    };
    for (const hostileCase &c : cases) {
        startList();
        // Kept to show that the list still holds the same object and not just the same number of
        // entries.
        entityBase *driverElement = list.front();
        testing::internal::CaptureStdout();
        EXPECT_EQ(importSVGText(&project, c.text.data(), c.text.size(), list, svgImportSettings(), "x.svg"), c.result)
            << c.name;
        testing::internal::GetCapturedStdout();
        // The other failure, RESULT_UNSUPPORTED_VARIANT, is found while the walk is already
        // building, and nothing is claimed about the list for it.
        if (c.result == RESULT_UNKNOWN_FORMAT) {
            // Refused before anything was built: the list is as it was.
            ASSERT_EQ(list.size(), 1u) << c.name;
            EXPECT_EQ(list.front(), driverElement) << c.name;
        }
        EXPECT_EQ(isSVGData(c.text.data(), c.text.size()) == RESULT_OK, c.recognised) << c.name;
    }
    EXPECT_EQ(isSVGData(nullptr, 0), RESULT_READ_FAILED);
}

// A document already in memory is parsed once, and a long attribute (the
// data of a path of millions of points) is not scanned again for every
// piece the parser is fed: 32 MB in one attribute took the parser seconds
// that way, against a few tens of milliseconds read through once. A piece
// that completes nothing makes the next one twice as long, so the parser
// gets the attribute in a few pieces, not in one per 64 KB.
// Recognition stops at the root element's start tag.
TEST_F(svgTest, LongAttributesAndLargeDocumentsAreReadThrough)
{
    const size_t size = size_t(32) << 20;
    std::string text = "<svg><path id='p' data-notes='";
    text.append(size, 'a');
    text += "' d='M0,0 L1,1'/></svg>";
    // After the root tag comes a long run of "<", which is no XML. RESULT_OK for it shows that
    // recognition does not look behind the root's start tag.
    std::string recognised = "<svg>";
    recognised.append(size, '<'); // not XML after the root's tag

    // The counter runs on over the life of the program, so the numbers are differences against a
    // value taken just before.
    uint64_t before = svgParserFeeds();
    EXPECT_EQ(isSVGData(text.data(), text.size()), RESULT_OK);
    EXPECT_EQ(isSVGData(recognised.data(), recognised.size()), RESULT_OK);
    // Each check stops in its first piece.
    EXPECT_EQ(svgParserFeeds() - before, 2u);
    // Nine pieces from 64 KB up to 16 MB add up to 64 KB less than 32 MB, so the attribute needs a
    // tenth. The limit of 16 leaves some room, but none for pieces of a fixed size.
    before = svgParserFeeds();
    startList();
    ASSERT_EQ(importSVGText(&project, text.data(), text.size(), list, svgImportSettings(), "x.svg"), RESULT_OK);
    // 64 KB doubled up to 32 MB and more is about ten pieces; 512 of 64 KB
    // each would scan the attribute's start 512 times.
    EXPECT_LE(svgParserFeeds() - before, 16u);
    // The path data stands behind the long attribute in the same tag, so its two points show that
    // the tag was read to its end.
    EXPECT_EQ(allPoints().size(), 2u);
}

// The walk builds elements and pens while the parser is still reading; a
// fault near the end of a long document must leave none of it behind.
TEST_F(svgTest, AFaultAtTheEndKeepsNothingTheWalkBuilt)
{
    const char *const colours[] = {"red", "teal", "#123456", "rgb(1,2,3)"};
    std::string body;
    for (int i = 0; i < 3000; ++i)
        body += "<g><path stroke='" + std::string(colours[i % 4]) + "' d='M" + std::to_string(i) +
                ",0 l1,1'/><text>unknown</text></g>";
    // Four ways to end badly: inside an attribute, with a group left open, with end tags that
    // match nothing, and inside a comment. In each the fault comes after 3000 good groups.
    for (const char *tail : {"<path d='M0,0", "<g>", "</g></g>", "<path d='M0,0'/><!-- open"}) {
        startList();
        entityBase *driverElement = list.front();
        // Counted anew for each tail, as the project is the same throughout and pens left by one
        // round would otherwise be carried into the next.
        const size_t pens = project.pens.size();
        const std::string text = "<svg>" + body + tail;
        testing::internal::CaptureStdout();
        EXPECT_EQ(importSVGText(&project, text.data(), text.size(), list, svgImportSettings(), "x.svg"),
                  RESULT_UNKNOWN_FORMAT)
            << tail;
        // The body holds 3000 text elements that are reported in a document that reads well. No
        // output here means that the messages, too, are held back until the document has proved
        // whole.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << tail;
        ASSERT_EQ(list.size(), 1u) << tail;
        EXPECT_EQ(list.front(), driverElement) << tail;
        EXPECT_EQ(project.pens.size(), pens) << tail;
    }
    // The same document, closed, reads with its pens and its messages.
    startList();
    const size_t pens = project.pens.size();
    const std::string text = "<svg>" + body + "</svg>";
    testing::internal::CaptureStdout();
    EXPECT_EQ(importSVGText(&project, text.data(), text.size(), list, svgImportSettings(), "x.svg"), RESULT_OK);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Unknown token text found!"), std::string::npos);
    EXPECT_GT(project.pens.size(), pens);
    // One element for each group; the level above them draws nothing itself and leaves no element.
    EXPECT_EQ(elements().size(), 3000u);
}

TEST_F(svgTest, DeclaredEntitiesOfDrawingProgramsStillRead)
{
    // Short entities without references inside are accepted, in contrast to the growing ones among
    // the hostile documents. The root is written in capitals, and its name is matched regardless
    // of case.
    const std::string text = "<?xml version='1.0'?>\n<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' "
                             "'http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd' [\n"
                             "<!ENTITY ns_svg 'http://www.w3.org/2000/svg'>\n<!ENTITY ns_id \"layer\">\n]>\n"
                             "<SVG xmlns='&ns_svg;'><g id='&ns_id;1'><line x2='10'/></g></SVG>";
    EXPECT_EQ(isSVGData(text.data(), text.size()), RESULT_OK);
    startList();
    ASSERT_EQ(importSVGText(&project, text.data(), text.size(), list, svgImportSettings(), "x.svg"), RESULT_OK);
    entityGroup *layer = nullptr;
    for (entityBase *child : group()->children)
        if (isGroupElement(child))
            layer = static_cast<entityGroup *>(child);
    ASSERT_NE(layer, nullptr);
    // "&ns_id;1" is put together from the entity's "layer" and the 1 behind it.
    EXPECT_EQ(layer->name.utf8_string(), "layer1");
}

TEST_F(svgTest, HugeNumbersDrawNothingUnbounded)
{
    // 1e400 does not fit into a double at all, while 1e308 does but overflows once it is scaled by
    // 1e10 or added up in a curve. The import still succeeds, and no infinite or undefined
    // coordinate may reach the points.
    ASSERT_EQ(
        import("<line x1='1e400' y1='5' x2='1e308' y2='1e308' transform='scale(1e10)'/>"
               "<path d='M1e308,0 L-1e308,0 1e999999999999,1 L2,2 C1e308,1e308 -1e308,1 3,3 Q9e307,0 4,4'/>"
               "<polyline points='1e308 1e308 5 5'/><circle r='1e308'/><rect width='1e308' height='1' rx='1e307'/>",
               plain()),
        RESULT_OK);
    for (const pointRecord &p : allPoints()) {
        EXPECT_TRUE(std::isfinite(p.x));
        EXPECT_TRUE(std::isfinite(p.y));
    }
    // (4, -4) is the end of the path's last curve. Finding it shows that the path was followed
    // past the huge values instead of being given up at the first one.
    bool reached = false;
    for (const pointRecord &p : allPoints())
        reached = reached || (p.x == 4 && p.y == -4);
    EXPECT_TRUE(reached);
}

TEST_F(svgTest, TheDriverRoutesSvgFilesAndReportsArcs)
{
    const std::string path = writeFile("drawing.svg", "<svg><rect width='10' height='10' stroke='red'/></svg>");
    importReader reader = IMPORT_READER_NONE;
    ASSERT_EQ(importFileWith("drawing.svg", wxString::FromUTF8(path), &project, ui, &reader), RESULT_OK);
    EXPECT_EQ(reader, IMPORT_READER_SVG);
    ASSERT_EQ(project.rootGroup->getChildCount(), 1);
    entityBase *imported = project.rootGroup->getChild(true);
    ASSERT_TRUE(isGroupElement(imported));
    // The import group is named after the file name handed to the driver.
    EXPECT_EQ(imported->name.utf8_string(), "drawing.svg");
    ASSERT_EQ(static_cast<entityGroup *>(imported)->getChildCount(), 1);
    // The shape's bounds are known to the views: 10 x 10 units of 0.2 mm.
    entityBase *rect = static_cast<entityGroup *>(imported)->getChild(true);
    EXPECT_NEAR(rect->bottomRight.x - rect->topLeft.x, 2.0, 1e-9);

    // Taken after the first import, whose pen stays. The arc's path has a stroke colour and so
    // could have brought a pen of its own, which must be gone after the failure.
    const size_t pens = project.pens.size();
    const std::string arcs = writeFile("arc.svg", "<svg><path stroke='red' d='M0,0 A1,1 0 0 1 2,2'/></svg>");
    testing::internal::CaptureStdout();
    EXPECT_EQ(importFileWith("arc.svg", wxString::FromUTF8(arcs), &project, ui), RESULT_UNSUPPORTED_VARIANT);
    testing::internal::GetCapturedStdout();
    // The child is the drawing imported first: a failed import adds nothing and removes nothing.
    EXPECT_EQ(project.rootGroup->getChildCount(), 1);
    EXPECT_EQ(project.pens.size(), pens);
    ASSERT_FALSE(hostCalls.errors.empty());
    EXPECT_EQ(hostCalls.errors.back(), RESULT_UNSUPPORTED_VARIANT);
}

TEST_F(svgTest, TextEntitiesAndEncodingsReadAsTheToolkitReadsThem)
{
    // Text runs between elements are reported once each; blank runs, and
    // references to declared entities in character data, are no text;
    // comments and processing instructions end a run; a CDATA section is
    // reported on its own.
    struct textCase {
        const char *document;
        // The complete output in document order; an empty string demands silence.
        const char *messages;
        // Differs between most cases and shows that the line was read whatever text stands around
        // it.
        double lineEnd;
    };
    // "a<?pi x?>b" is two runs and so two messages. "&#32;" is a blank and stays silent, while
    // "&amp;" counts as text. The declared entity n is no text between elements but still supplies
    // the number in x2. An empty CDATA section is reported all the same, and the element name
    // outside ASCII is printed as a question mark.
    const textCase cases[] = {
        {"<svg>a<?pi x?>b<line x2='1'/></svg>", "Unknown token text found!\nUnknown token text found!\n", 1},
        {"<svg>  <!--c-->  x <![CDATA[ y ]]> z<line x2='2'/></svg>",
         "Unknown token text found!\nUnknown token cdata found!\nUnknown token text found!\n", 2},
        {"<svg>\n  \n <g/> &#32; <line x2='3'/></svg>", "", 3},
        {"<!DOCTYPE svg [<!ENTITY n '5'>]><svg>&n;<line x2='&n;'/></svg>", "", 5},
        {"<!DOCTYPE svg [<!ENTITY n '5'>]><svg>&n; &amp;<line x2='&n;'/></svg>", "Unknown token text found!\n", 5},
        {"<svg><![CDATA[]]><line x2='6'/>&lt;</svg>", "Unknown token cdata found!\nUnknown token text found!\n", 6},
        {"<svg><line x2='&#x37;'/><\xc3\xa4/></svg>", "Unknown token ? found!\n", 7},
    };
    for (const textCase &c : cases) {
        startList();
        testing::internal::CaptureStdout();
        ASSERT_EQ(importSVGText(&project, c.document, std::strlen(c.document), list, plain(), "t.svg"), RESULT_OK)
            << c.document;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.messages) << c.document;
        expectPoints(allPoints(), {{0, 0, 0, false}, {c.lineEnd, 0, 0, true}}, c.document);
    }

    // A single-byte encoding the parser does not know itself is read
    // through the toolkit's converters: the id names the element in
    // Unicode, the other bytes only have to leave the numbers alone.
    const char windows1252[] = "<?xml version='1.0' encoding='windows-1252'?>"
                               "<svg><line id='\x80\xe9' x2='4\x93'/></svg>";
    startList();
    ASSERT_EQ(importSVGText(&project, windows1252, std::strlen(windows1252), list, plain(), "t.svg"), RESULT_OK);
    ASSERT_EQ(elements().size(), 1u);
    // The byte 80 of windows-1252 is the euro sign and E9 is e with an acute accent, here in
    // UTF-8. The byte 93 behind the 4 in x2 is a quotation mark and ends the number.
    EXPECT_EQ(elements()[0]->name.utf8_string(), "\xe2\x82\xac\xc3\xa9");
    expectPoints(allPoints(), {{0, 0, 0, false}, {4, 0, 0, true}}, "windows-1252");
}

// What a viewer does not draw is not imported: hidden layers and shapes,
// and shapes with neither fill nor stroke. Neither does it get a pen.
TEST_F(svgTest, WhatIsNotDrawnIsNotImported)
{
    struct visibilityCase {
        const char *name;
        const char *body;
        // An empty result for a line means that it is missing here; the x2 values are chosen so
        // that each line of a case can be told from the others.
        std::vector<double> drawnEnds; // x of the last point of every imported line
    };
    // The two properties differ in a group: a child can set visibility back to visible and is
    // drawn, while display='none' hides the whole group. A shape with a class, its own or its
    // group's, is kept without fill and stroke, since the class may paint it. The path of a hidden
    // shape is not read, so its arc does not end the import.
    const visibilityCase cases[] = {
        {"display attribute", "<line stroke='red' display='none' x2='1'/><line stroke='red' x2='2'/>", {2}},
        {"hidden layer", "<g style='display:none' id='layer1'><line stroke='red' x2='1'/></g><line x2='2'/>", {2}},
        {"display in a style among others", "<line style='stroke:#000; display : none ;' x2='1'/><line x2='2'/>", {2}},
        {"visibility hidden", "<line stroke='red' visibility='hidden' x2='1'/><line stroke='red' x2='2'/>", {2}},
        {"visibility of a group",
         "<g visibility='hidden'><line stroke='red' x2='1'/>"
         "<line stroke='red' visibility='visible' x2='2'/></g>",
         {2}},
        {"visibility in a style", "<line stroke='red' style='visibility:collapse' x2='1'/><line x2='2'/>", {2}},
        {"no fill, no stroke",
         "<rect fill='none' width='1' height='1'/><line fill='none' stroke='none' x2='2'/>"
         "<line x2='3'/>",
         {3}},
        {"no paint in a style", "<line style='fill:none' x2='1'/><line style='fill:none;stroke:blue' x2='2'/>", {2}},
        {"no fill from the group", "<g fill='none'><line x2='1'/><line stroke='blue' x2='2'/></g>", {2}},
        {"a style wins over the attribute",
         "<line stroke='red' style='stroke:none' fill='none' x2='1'/>"
         "<line stroke='none' style='stroke:red' fill='none' x2='2'/>",
         {2}},
        {"a class may paint it",
         "<line class='c' fill='none' x2='1'/><g class='c'><line fill='none' x2='2'/></g>",
         {1, 2}},
        {"hidden arcs end nothing", "<path display='none' stroke='red' d='M0,0 A5,5 0 0 1 10,0'/><line x2='2'/>", {2}},
    };
    for (const visibilityCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Both ways of choosing elements have to leave out the same shapes; the second run also
        // turns groups on.
        for (bool separate : {false, true}) {
            svgImportSettings settings = plain();
            settings.separateByColour = separate;
            settings.hierarchyToGroups = separate;
            // Taken before each import, because the pens of earlier cases remain in the project.
            const size_t pens = project.pens.size();
            ASSERT_EQ(import(c.body, settings), RESULT_OK);
            std::vector<double> ends;
            for (const pointRecord &p : allPoints())
                if (p.jump)
                    ends.push_back(p.x);
            EXPECT_EQ(ends, c.drawnEnds) << separate;
            if (separate) {
                // No pen for what is not drawn: one for each drawn colour
                // at most.
                EXPECT_LE(project.pens.size(), pens + c.drawnEnds.size()) << separate;
            } else {
                // Without separation the default pen is used, so the stroke colours of drawn lines
                // add none either.
                EXPECT_EQ(project.pens.size(), pens);
            }
        }
    }
}
