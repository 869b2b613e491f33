// The raster import's vectorise mode: splines to strokes and pens, and the
// import end to end on pictures drawn here.

#include "importTestSupport.h"

#include "exchange/importDriver.h"
#include "exchange/importImage.h"
#include "exchange/rasterTrace.h"
#include "model/entityBase.h"
#include "model/resultCodes.h"

#include <tracer.h>

#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Confirms the settings it is given and records the progress.
class traceUi : public recordingImportUi {
public:
    rasterImportSettings settings;
    std::vector<std::pair<int, std::string>> progress;

    bool askImageImport(projectData *, const wxImage &) override
    {
        imageSettings() = settings;
        return true;
    }
    void progressStart(const wxString &, const wxString &message, int maximum) override
    {
        progress.emplace_back(-maximum, message.utf8_string());
    }
    void progressUpdate(int value, const wxString &message) override
    {
        progress.emplace_back(value, message.utf8_string());
    }
};

struct colourBox {
    unsigned char r, g, b;
    int x0, y0, x1, y1; // pixel columns and rows from the top, inclusive
};

wxImage drawn(int width, int height, const std::vector<colourBox> &boxes)
{
    wxImage image(width, height, false);
    unsigned char *p = image.GetData();
    std::fill(p, p + size_t(width) * height * 3, 255);
    for (const colourBox &b : boxes)
        for (int y = b.y0; y <= b.y1; ++y)
            for (int x = b.x0; x <= b.x1; ++x) {
                unsigned char *q = p + (size_t(y) * width + x) * 3;
                q[0] = b.r;
                q[1] = b.g;
                q[2] = b.b;
            }
    return image;
}

struct box2 {
    double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
};

box2 boundsOf(const entityBase *element)
{
    box2 b;
    for (const pointRecord &p : pointsOf(element)) {
        b.x0 = std::min(b.x0, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x);
        b.y1 = std::max(b.y1, p.y);
    }
    return b;
}

// Spline lists written by hand, as the tracer hands them over.
struct handLists {
    std::vector<std::vector<tracer_spline>> splines;
    std::vector<tracer_spline_list> lists;
    tracer_spline_lists all{};
    void add(tracer_colour colour, std::vector<tracer_spline> s)
    {
        splines.push_back(std::move(s));
        lists.push_back({nullptr, 0, colour, 0});
    }
    const tracer_spline_lists &get()
    {
        for (size_t i = 0; i < lists.size(); ++i) {
            lists[i].data = splines[i].data();
            lists[i].length = unsigned(splines[i].size());
        }
        all.data = lists.data();
        all.length = unsigned(lists.size());
        return all;
    }
};

tracer_spline spline(int degree, std::vector<std::pair<float, float>> p)
{
    tracer_spline s{};
    for (int k = 0; k < 4; ++k)
        s.v[k] = {p[size_t(k)].first, p[size_t(k)].second, 0};
    s.degree = degree;
    return s;
}

} // namespace

class rasterTraceTest : public importTest {
protected:
    traceUi tui;

    void SetUp() override
    {
        importTest::SetUp();
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxInitAllImageHandlers();
        tui.settings.flags = IMAGE_MODE_VECTORISE | IMAGE_FLAG_KEEP_ASPECT;
    }
    void TearDown() override { importTest::TearDown(); }
    int convert(wxImage image)
    {
        startList();
        entityBase *delivered = nullptr;
        return convertImage(&project, &image, list, &delivered, "picture.png", tui.settings, tui);
    }
    entityBase *ofColour(unsigned char r, unsigned char g, unsigned char b)
    {
        const int pen = findPenByColour(r, g, b, &project);
        return pen < 0 ? nullptr : elementOfPen(list, project, pen);
    }
};

TEST_F(rasterTraceTest, SplinesBecomePointsInMillimetres)
{
    startList();
    const size_t pensBefore = project.pens.size();
    handLists h;
    const tracer_colour odd{12, 34, 56};
    // A straight spline first in its list: all four points, rounded.
    h.add(odd, {spline(1, {{10, 20}, {10, 20}, {30, 20}, {30, 20}}),
                spline(1, {{30, 20}, {30, 20}, {30.000049f, 40}, {30.000049f, 40}})});
    // Curves: a control polygon of 31 mm gives 10 curve points, 20 mm only
    // its four control points (a second list of the same colour: same
    // element, a stroke of its own).
    h.add(odd, {spline(3, {{0, 0}, {0, 100}, {110, 100}, {110, 0}})});
    h.add(odd, {spline(3, {{0, 0}, {0, 50}, {100, 50}, {100, 0}})});
    ASSERT_EQ(appendTracedLists(&project, list, h.get()), RESULT_OK);

    // One pen added, of exactly that colour, and one element for it.
    ASSERT_EQ(project.pens.size(), pensBefore + 1);
    EXPECT_EQ(project.pens.back()->onColour, penColour(12, 34, 56));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->pointCount, 0u); // the default pen's element stays empty
    entityBase *element = list[1];
    EXPECT_EQ(element->pen, project.pens.back());
    const std::vector<pointRecord> p = pointsOf(element);
    // The second straight spline adds its last three points.
    ASSERT_EQ(p.size(), 7u + 10u + 4u);
    expectPoints({p.begin(), p.begin() + 7},
                 {{1, 2, 0, false},
                  {1, 2, 0, false},
                  {3, 2, 0, false},
                  {3, 2, 0, false},
                  {3, 2, 0, false},
                  {3.0000, 4, 0, false},
                  {3.0000, 4, 0, true}},
                 "straight", 1e-12);
    EXPECT_NEAR(p[7].x, 0, 1e-12);
    EXPECT_NEAR(p[16].x, 11, 1e-9);
    EXPECT_TRUE(p[16].jump);
    EXPECT_FALSE(p[15].jump);
    expectPoints({p.begin() + 17, p.end()}, {{0, 0, 0, false}, {0, 5, 0, false}, {10, 5, 0, false}, {10, 0, 0, true}},
                 "short curve", 1e-6);
}

TEST_F(rasterTraceTest, ColoursFindTheirPensAndSwitchElements)
{
    startList();
    // The default pen's colour goes to the first element; a colour met
    // again after another one goes back to its element.
    const penData *standard = project.pens[size_t(defaultPenIndex(&project))];
    const uint32_t c = standard->onColour;
    const tracer_colour def{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)};
    const tracer_colour other{1, 2, 3};
    handLists h;
    h.add(def, {spline(1, {{0, 0}, {0, 0}, {10, 0}, {10, 0}})});
    h.add(other, {spline(1, {{0, 10}, {0, 10}, {10, 10}, {10, 10}})});
    h.add(def, {spline(1, {{0, 20}, {0, 20}, {10, 20}, {10, 20}})});
    const size_t pensBefore = project.pens.size();
    ASSERT_EQ(appendTracedLists(&project, list, h.get()), RESULT_OK);
    EXPECT_EQ(project.pens.size(), pensBefore + 1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->pen, standard);
    EXPECT_EQ(pointsOf(list[0]).size(), 8u);
    EXPECT_EQ(pointsOf(list[1]).size(), 4u);
}

TEST_F(rasterTraceTest, OutlinesOfALogoLandOnPensOfTheirColours)
{
    // 100 x 80 pixels: a black square at the top left, a red bar at the
    // bottom right, on white; "Colours to elements" 2 asks for 3 colours.
    // The neutral colour adjustment makes white 254.
    tui.settings.colourCount = 2;
    const wxImage image = drawn(100, 80, {{0, 0, 0, 10, 5, 29, 24}, {220, 30, 40, 60, 60, 89, 69}});
    ASSERT_EQ(convert(image), RESULT_OK);
    entityBase *black = ofColour(0, 0, 0), *red = ofColour(220, 30, 40), *ground = ofColour(254, 254, 254);
    ASSERT_TRUE(black && red && ground);
    EXPECT_NE(black, red);
    // The white ground is traced too: the picture's edge, 10 x 8 mm.
    const box2 g = boundsOf(ground);
    EXPECT_NEAR(g.x0, 0, 0.1);
    EXPECT_NEAR(g.y0, 0, 0.1);
    EXPECT_NEAR(g.x1, 10, 0.1);
    EXPECT_NEAR(g.y1, 8, 0.1);
    // 0.1 mm per pixel, y upwards from the image's bottom edge.
    const box2 b = boundsOf(black), r = boundsOf(red);
    EXPECT_NEAR(b.x0, 1.0, 0.1);
    EXPECT_NEAR(b.x1, 3.0, 0.1);
    EXPECT_NEAR(b.y1, 7.5, 0.1);
    EXPECT_NEAR(b.y0, 5.5, 0.1);
    EXPECT_NEAR(r.x0, 6.0, 0.1);
    EXPECT_NEAR(r.y0, 1.0, 0.1);
    EXPECT_NEAR(r.y1, 2.0, 0.1);
    // Every stroke is closed: the black square is one stroke ending where
    // it starts.
    const std::vector<pointRecord> p = pointsOf(black);
    ASSERT_GE(p.size(), 4u);
    EXPECT_TRUE(p.back().jump);
    EXPECT_NEAR(p.front().x, p.back().x, 1e-3);
    EXPECT_NEAR(p.front().y, p.back().y, 1e-3);
    EXPECT_EQ(std::count_if(p.begin(), p.end(), [](const pointRecord &q) { return q.jump; }), 1);
    // The progress as the import shows it.
    const std::vector<std::pair<int, std::string>> expected = {{-4, "Preprocessing raster image"},
                                                               {1, ""},
                                                               {2, "Vectorisation of raster image"},
                                                               {3, "Postprocessing vector data"},
                                                               {4, "Done!"}};
    EXPECT_EQ(tui.progress, expected);
}

TEST_F(rasterTraceTest, OneColourGivesTheFigureAndTheGroundEachOnItsPen)
{
    // A black box on white, "Colours to elements" 1: two colours traced,
    // each on a pen of its own colour appended to the project.
    tui.settings.colourCount = 1;
    const size_t pensBefore = project.pens.size();
    const std::vector<penData *> pensAsTheyWere(project.pens.begin(), project.pens.end());
    ASSERT_EQ(convert(drawn(60, 40, {{0, 0, 0, 20, 10, 39, 29}})), RESULT_OK);
    ASSERT_EQ(project.pens.size(), pensBefore + 2);
    EXPECT_TRUE(std::equal(pensAsTheyWere.begin(), pensAsTheyWere.end(), project.pens.begin()));
    // In the order the tracer hands them over: the ground first.
    EXPECT_EQ(project.pens[pensBefore]->onColour, penColour(254, 254, 254));
    EXPECT_EQ(project.pens[pensBefore + 1]->onColour, penColour(0, 0, 0));
    entityBase *ground = ofColour(254, 254, 254), *figure = ofColour(0, 0, 0);
    ASSERT_TRUE(ground && figure);
    EXPECT_EQ(ground->pen, project.pens[pensBefore]);
    EXPECT_EQ(figure->pen, project.pens[pensBefore + 1]);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->pointCount, 0u);

    auto strokes = [](const std::vector<pointRecord> &p) {
        return std::count_if(p.begin(), p.end(), [](const pointRecord &q) { return q.jump; });
    };
    // The figure: one closed outline round the box, 2 x 2 mm.
    const box2 f = boundsOf(figure);
    EXPECT_EQ(strokes(pointsOf(figure)), 1);
    EXPECT_NEAR(f.x0, 2, 0.1);
    EXPECT_NEAR(f.x1, 4, 0.1);
    EXPECT_NEAR(f.y0, 1, 0.1);
    EXPECT_NEAR(f.y1, 3, 0.1);
    // The ground: the picture's edge, 6 x 4 mm, and the box as its hole.
    const std::vector<pointRecord> g = pointsOf(ground);
    EXPECT_EQ(strokes(g), 2);
    const box2 gb = boundsOf(ground);
    EXPECT_NEAR(gb.x0, 0, 0.1);
    EXPECT_NEAR(gb.x1, 6, 0.1);
    EXPECT_NEAR(gb.y0, 0, 0.1);
    EXPECT_NEAR(gb.y1, 4, 0.1);
    const size_t holeStart =
        size_t(std::find_if(g.begin(), g.end(), [](const pointRecord &q) { return q.jump; }) - g.begin()) + 1;
    box2 first, second;
    for (size_t i = 0; i < g.size(); ++i) {
        box2 &b = i < holeStart ? first : second;
        b.x0 = std::min(b.x0, g[i].x);
        b.x1 = std::max(b.x1, g[i].x);
    }
    // One of the two strokes spans the picture, the other the box.
    EXPECT_NEAR(std::min(first.x1 - first.x0, second.x1 - second.x0), 2, 0.1);
    EXPECT_NEAR(std::max(first.x1 - first.x0, second.x1 - second.x0), 6, 0.1);
}

TEST_F(rasterTraceTest, TheTopOfThePictureIsUpAsInDitherMode)
{
    // A black bar across the top 8 of 40 rows; brightness 10 keeps the
    // dithered ground free of stray dots.
    const wxImage image = drawn(40, 40, {{0, 0, 0, 0, 0, 39, 7}});
    tui.settings.colourCount = 1;
    tui.settings.brightness = 10;
    const int barPen = int(project.pens.size());
    ASSERT_EQ(convert(image), RESULT_OK);
    // The bar's colour is met first: the first pen added is the bar's, the
    // second the ground's.
    ASSERT_EQ(project.pens.size(), size_t(barPen) + 2);
    const entityBase *traced = elementOfPen(list, project, barPen);
    ASSERT_TRUE(traced);
    const box2 t = boundsOf(traced);
    destroyImportList(list);

    tui.settings.flags = IMAGE_MODE_DITHER;
    tui.settings.width = 4;
    tui.settings.height = 4;
    tui.settings.penIndex = 0;
    project.pens[0]->spotSize = 1000; // 0.1 mm: one dot per pixel
    ASSERT_EQ(convert(image), RESULT_OK);
    ASSERT_GT(list[0]->pointCount, 0u);
    const box2 d = boundsOf(list[0]);
    // Traced, the picture spans y 0..4 mm; dithered, -1.9..2.0 mm. In both
    // the bar lies above the middle, and is as high.
    EXPECT_GT(t.y0, 2.0);
    EXPECT_NEAR(t.y1, 4.0, 1e-4);
    EXPECT_GT(d.y0, 0.05);
    EXPECT_NEAR(d.y1, 2.0, 1e-9);
    EXPECT_NEAR(t.y1 - t.y0, d.y1 - d.y0 + 0.1, 0.05);
}

TEST_F(rasterTraceTest, CentreLinesGiveOneStrokePerStroke)
{
    // A horizontal stroke 5 pixels wide (rows 18..22) and a vertical one 1
    // pixel wide, apart.
    tui.settings.flags |= IMAGE_FLAG_NO_OUTLINE;
    tui.settings.colourCount = 1;
    const wxImage image = drawn(120, 60, {{0, 0, 0, 10, 18, 69, 22}, {0, 0, 0, 100, 5, 100, 54}});
    ASSERT_EQ(convert(image), RESULT_OK);
    // The ground's centre lines run through the white between the strokes.
    const entityBase *ground = ofColour(254, 254, 254);
    ASSERT_TRUE(ground);
    EXPECT_GT(ground->pointCount, 0u);
    entityBase *black = ofColour(0, 0, 0);
    ASSERT_TRUE(black);
    const std::vector<pointRecord> p = pointsOf(black);
    EXPECT_EQ(std::count_if(p.begin(), p.end(), [](const pointRecord &q) { return q.jump; }), 2);
    for (const pointRecord &q : p) {
        if (q.x < 8) // the horizontal stroke: row 20 from the top is y 3.95 mm
            EXPECT_NEAR(q.y, 3.95, 0.1);
        else
            EXPECT_NEAR(q.x, 10.05, 0.1);
    }
}

TEST_F(rasterTraceTest, ImportThroughTheDriver)
{
    const wxImage image = drawn(60, 40, {{0, 0, 0, 10, 10, 25, 30}, {20, 60, 200, 35, 10, 50, 30}});
    const std::string path = folder + "/logo.png";
    ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
    tui.settings.colourCount = 2;
    ASSERT_EQ(importFileWith("logo.png", wxString::FromUTF8(path), &project, tui), RESULT_OK);
    // White ground, black and blue: three elements in a group named after
    // the file.
    ASSERT_EQ(project.rootGroup->getChildCount(), 1);
    EXPECT_EQ(leavesOf(project.rootGroup).size(), 3u);
    EXPECT_GE(findPenByColour(20, 60, 200, &project), 0);
    EXPECT_GE(findPenByColour(254, 254, 254, &project), 0);
    EXPECT_TRUE(hostCalls.errors.empty());
}

TEST_F(rasterTraceTest, FailuresReturnNoMemoryAndKeepAddedPens)
{
    // Wider than the tracer takes: nothing traced, nothing added.
    const size_t pensBefore = project.pens.size();
    EXPECT_EQ(convert(wxImage(TRACER_MAX_SIDE + 1, 1)), RESULT_NO_MEMORY);
    EXPECT_EQ(project.pens.size(), pensBefore);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->pointCount, 0u);

    // No element can be made for a pen past the import's pen limit: the
    // pens added before that stay, as do the elements made so far. The
    // white ground comes first (the top-left pixel), then the black.
    while (project.pens.size() < size_t(IMPORT_PEN_INDEX_LIMIT)) {
        wxString name;
        ASSERT_TRUE(addPen(name, &project));
        setPenColour(int(project.pens.size()) - 1, 0x808080, &project);
    }
    tui.settings.colourCount = 2;
    const wxImage image = drawn(30, 30, {{0, 0, 0, 5, 5, 10, 10}, {200, 10, 10, 15, 15, 25, 25}});
    EXPECT_EQ(convert(image), RESULT_NO_MEMORY);
    EXPECT_EQ(project.pens.size(), size_t(IMPORT_PEN_INDEX_LIMIT) + 2);
    EXPECT_EQ(project.pens[size_t(IMPORT_PEN_INDEX_LIMIT)]->onColour, penColour(254, 254, 254));
    EXPECT_EQ(project.pens.back()->onColour, penColour(0, 0, 0));
    EXPECT_EQ(list.size(), 2u);
    // Through the driver the project is left as it was.
    const std::string path = folder + "/logo.png";
    ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
    destroyImportList(list);
    removePensFrom(&project, size_t(IMPORT_PEN_INDEX_LIMIT));
    EXPECT_EQ(importFileWith("logo.png", wxString::FromUTF8(path), &project, tui), RESULT_NO_MEMORY);
    EXPECT_EQ(project.pens.size(), size_t(IMPORT_PEN_INDEX_LIMIT));
    EXPECT_EQ(project.rootGroup->getChildCount(), 0);
}
