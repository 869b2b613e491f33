// libtracer on pictures drawn here: outlines against the drawn shapes,
// centre lines against the drawn strokes, colours, and hostile arguments.

#include <gtest/gtest.h>

#include "test_tracer_support.h"
#include "tracer_internal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>

using namespace tracertest;

namespace {

struct shapeCase {
    const char *name;
    std::function<void(picture &)> draw;
    size_t contours; // black lists expected
    double x0, y0, x1, y1; // the drawn shape's bounds (pixel edges)
};

} // namespace

TEST(tracerOutline, ShapesWithinOnePixelAndHolesApart)
{
    const std::vector<shapeCase> cases = {
        {"filled circle", [](picture &p) { p.disc(40, 40, 20, black); }, 1, 20, 20, 60, 60},
        {"square", [](picture &p) { p.box(10, 12, 40, 42, black); }, 1, 10, 12, 40, 42},
        {"ring",
         [](picture &p) {
             p.fill(black, [](double x, double y) {
                 const double d = std::hypot(x - 40, y - 40);
                 return d <= 25 && d >= 12;
             });
         },
         2, 15, 15, 65, 65},
        {"square with a hole",
         [](picture &p) {
             p.box(10, 10, 60, 60, black);
             p.box(25, 25, 45, 45, white);
         },
         2, 10, 10, 60, 60},
        // Letter-like shapes: an L, a T and an E (one contour each), an A
        // with its counter (two).
        {"L",
         [](picture &p) {
             p.box(10, 10, 18, 60, black);
             p.box(10, 10, 45, 18, black);
         },
         1, 10, 10, 45, 60},
        {"T",
         [](picture &p) {
             p.box(10, 52, 60, 60, black);
             p.box(31, 10, 39, 60, black);
         },
         1, 10, 10, 60, 60},
        {"E",
         [](picture &p) {
             p.box(10, 10, 18, 60, black);
             for (double y : {10.0, 31.0, 52.0})
                 p.box(10, y, 45, y + 8, black);
         },
         1, 10, 10, 45, 60},
        {"A",
         [](picture &p) {
             p.box(10, 10, 18, 60, black);
             p.box(42, 10, 50, 60, black);
             p.box(10, 52, 50, 60, black);
             p.box(10, 30, 50, 38, black);
         },
         2, 10, 10, 50, 60},
    };
    for (const shapeCase &c : cases) {
        SCOPED_TRACE(c.name);
        picture pic(80, 80);
        c.draw(pic);
        listsPtr lists = trace(pic, 2, false);
        ASSERT_TRUE(lists);
        const auto mine = listsOf(*lists, black);
        ASSERT_EQ(mine.size(), c.contours);
        double net = 0, perimeter = 0, outerArea = 0;
        bounds b;
        for (const tracer_spline_list *l : mine) {
            EXPECT_EQ(l->open, 0);
            const std::vector<pt> poly = flatten(*l);
            ASSERT_GE(poly.size(), 3u);
            // Closed: the last spline ends where the first starts.
            EXPECT_NEAR(poly.front().x, poly.back().x, 1e-3);
            EXPECT_NEAR(poly.front().y, poly.back().y, 1e-3);
            const double a = signedArea(poly);
            net += a;
            perimeter += length(poly);
            outerArea = std::max(outerArea, std::fabs(a));
            b.add(poly);
        }
        // Holes run the other way round: the net area is the filled area,
        // within one pixel along the outline.
        EXPECT_NEAR(std::fabs(net), double(pic.count(black)), perimeter * 1.0);
        if (c.contours == 2) {
            EXPECT_LT(std::fabs(net), outerArea - 50);
        }
        EXPECT_NEAR(b.x0, c.x0, 1.0);
        EXPECT_NEAR(b.y0, c.y0, 1.0);
        EXPECT_NEAR(b.x1, c.x1, 1.0);
        EXPECT_NEAR(b.y1, c.y1, 1.0);
        // The white ground is not traced.
        EXPECT_TRUE(listsOf(*lists, white).empty());
    }
}

TEST(tracerOutline, YGrowsUpwardsFromTheLowerLeftCorner)
{
    // A block in the image's top-left corner (rows 0..9 from the top).
    picture pic(50, 40);
    pic.fill(black, [](double x, double y) { return x < 10 && y > 30; });
    listsPtr lists = trace(pic, 2, false);
    ASSERT_TRUE(lists);
    EXPECT_EQ(lists->width, 50);
    EXPECT_EQ(lists->height, 40);
    bounds b;
    for (const tracer_spline_list *l : listsOf(*lists, black))
        b.add(flatten(*l));
    EXPECT_NEAR(b.x0, 0, 0.5);
    EXPECT_NEAR(b.x1, 10, 0.5);
    EXPECT_NEAR(b.y0, 30, 0.5);
    EXPECT_NEAR(b.y1, 40, 0.5);
}

TEST(tracerColours, LogosKeepTheirColoursAndPlaces)
{
    // Two- and four-colour logos with room for one more colour, as the
    // import asks: every drawn colour comes back exactly, at its place.
    struct logo {
        int colours;
        std::vector<std::pair<rgb, std::array<double, 4>>> boxes;
    };
    const std::vector<logo> logos = {
        {3, {{red, {5, 5, 30, 30}}, {blue, {40, 10, 70, 50}}}},
        {5, {{red, {5, 5, 20, 20}}, {blue, {30, 5, 45, 20}}, {green, {5, 30, 20, 45}}, {black, {30, 30, 60, 60}}}},
    };
    for (const logo &l : logos) {
        picture pic(80, 70);
        for (const auto &[colour, r] : l.boxes)
            pic.box(r[0], r[1], r[2], r[3], colour);
        listsPtr lists = trace(pic, l.colours, false);
        ASSERT_TRUE(lists);
        for (const auto &[colour, r] : l.boxes) {
            const auto mine = listsOf(*lists, colour);
            ASSERT_EQ(mine.size(), 1u) << int(colour.r);
            bounds b;
            b.add(flatten(*mine[0]));
            EXPECT_NEAR(b.x0, r[0], 1.0);
            EXPECT_NEAR(b.y0, r[1], 1.0);
            EXPECT_NEAR(b.x1, r[2], 1.0);
            EXPECT_NEAR(b.y1, r[3], 1.0);
        }
        // Nothing but the drawn colours and the white ground.
        for (unsigned i = 0; i < lists->length; ++i) {
            const tracer_colour c = lists->data[i].colour;
            bool known = c.r == 255 && c.g == 255 && c.b == 255;
            for (const auto &entry : l.boxes)
                known = known || (entry.first == rgb{c.r, c.g, c.b});
            EXPECT_TRUE(known);
        }
    }
}

TEST(tracerColours, AskedForTheGroundEveryColourIsTraced)
{
    // A black box on white. Outlines from bit planes (2 colours) and from
    // the index map (10), and centre lines: the white ground comes first
    // (its colour is met first), then the black.
    picture pic(60, 40);
    pic.box(10, 10, 30, 30, black);
    struct groundCase {
        int colours;
        bool centreline;
    } cases[] = {{2, false}, {10, false}, {2, true}};
    for (const groundCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.colours) + (c.centreline ? " colours, centre lines" : " colours, outlines"));
        listsPtr lists = trace(pic, c.colours, c.centreline, true);
        ASSERT_TRUE(lists);
        const auto ground = listsOf(*lists, white), figure = listsOf(*lists, black);
        ASSERT_FALSE(ground.empty());
        ASSERT_FALSE(figure.empty());
        EXPECT_EQ(ground.size() + figure.size(), lists->length);
        EXPECT_LT(ground.back(), figure.front());
        bounds g, f;
        for (const tracer_spline_list *l : ground)
            g.add(flatten(*l));
        for (const tracer_spline_list *l : figure)
            f.add(flatten(*l));
        if (c.centreline) {
            // The ground's skeleton keeps to the white.
            for (const tracer_spline_list *l : ground)
                for (const pt &p : flatten(*l))
                    EXPECT_FALSE(p.x > 11 && p.x < 29 && p.y > 11 && p.y < 29) << p.x << ", " << p.y;
            continue;
        }
        // The ground's outline is the picture's edge with the box as its
        // hole, running the other way: its net area is the white pixels.
        ASSERT_EQ(ground.size(), 2u);
        ASSERT_EQ(figure.size(), 1u);
        EXPECT_NEAR(g.x0, 0, 0.5);
        EXPECT_NEAR(g.y0, 0, 0.5);
        EXPECT_NEAR(g.x1, 60, 0.5);
        EXPECT_NEAR(g.y1, 40, 0.5);
        const double edge = signedArea(flatten(*ground[0])), hole = signedArea(flatten(*ground[1]));
        EXPECT_LT(edge * hole, 0);
        EXPECT_NEAR(std::fabs(edge + hole), double(pic.count(white)), 40);
        EXPECT_NEAR(std::fabs(signedArea(flatten(*figure[0]))), double(pic.count(black)), 40);
        EXPECT_NEAR(f.x0, 10, 1.0);
        EXPECT_NEAR(f.x1, 30, 1.0);
    }
    // A picture of one colour is all ground: its edge.
    listsPtr plain = trace(picture(30, 20, red), 2, false, true);
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->length, 1u);
    EXPECT_NEAR(std::fabs(signedArea(flatten(plain->data[0]))), 30 * 20, 1e-3);
}

TEST(tracerColours, ManyColoursReduceToDistinctClustersDeterministically)
{
    // A mostly white picture with a red and a dark red area, all three
    // speckled with slight noise: three colours must give one of each,
    // not two whites.
    picture pic(120, 90);
    pic.box(10, 10, 40, 40, {200, 0, 0});
    pic.box(60, 10, 100, 40, {110, 0, 0});
    unsigned seed = 7;
    for (size_t i = 0; i < pic.px.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        const int v = int(pic.px[i]) + int(seed >> 16) % 7 - 3;
        pic.px[i] = static_cast<unsigned char>(std::clamp(v, 0, 255));
    }
    tracer_bitmap *bm = tracer_bitmap_new(pic.w, pic.h, 3);
    ASSERT_TRUE(bm);
    std::copy(pic.px.begin(), pic.px.end(), bm->pixels);
    tracer_colour pal[3], pal2[3];
    unsigned char *map = nullptr, *map2 = nullptr;
    ASSERT_EQ(tracer_quantise(bm, 3, pal, &map), 3);
    ASSERT_EQ(tracer_quantise(bm, 3, pal2, &map2), 3);
    EXPECT_EQ(std::memcmp(pal, pal2, sizeof pal), 0);
    EXPECT_EQ(std::memcmp(map, map2, size_t(pic.w) * pic.h), 0);
    // First appearance order: the top-left pixel is white.
    EXPECT_GT(pal[0].r, 245);
    EXPECT_GT(pal[0].g, 245);
    std::vector<int> reds;
    for (const tracer_colour &c : pal)
        if (c.g < 10)
            reds.push_back(c.r);
    ASSERT_EQ(reds.size(), 2u);
    std::sort(reds.begin(), reds.end());
    EXPECT_NEAR(reds[0], 110, 3);
    EXPECT_NEAR(reds[1], 200, 3);
    tracer_index_map_free(map);
    tracer_index_map_free(map2);
    tracer_bitmap_free(bm);
}

// A picture large enough to be scanned in stretches at once, whose later
// stretches meet their colours in another order than the earlier ones:
// the palette still follows the first appearance over the whole picture,
// and a picture with more colours than asked for in all (though not in any
// one stretch) is reduced.
TEST(tracerColours, LargePicturesKeepTheOrderOfFirstAppearance)
{
    const int w = 1024, h = 2048; // two million pixels
    const rgb bands[][2] = {{white, red}, {blue, white}, {green, red}, {blue, black}};
    picture pic(w, h);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const rgb colour = bands[r * 4 / h][c * 3 < w ? 0 : 1];
            unsigned char *p = &pic.px[(size_t(r) * w + c) * 3];
            p[0] = colour.r;
            p[1] = colour.g;
            p[2] = colour.b;
        }
    // The palette one scan from the top-left pixel finds.
    std::vector<rgb> firstSeen;
    for (size_t i = 0; i < pic.px.size(); i += 3) {
        const rgb colour{pic.px[i], pic.px[i + 1], pic.px[i + 2]};
        if (std::find(firstSeen.begin(), firstSeen.end(), colour) == firstSeen.end())
            firstSeen.push_back(colour);
    }
    ASSERT_EQ(firstSeen.size(), 5u);
    tracer_bitmap *bm = tracer_bitmap_new(w, h, 3);
    ASSERT_TRUE(bm);
    std::copy(pic.px.begin(), pic.px.end(), bm->pixels);
    for (int asked : {5, 6, 4}) {
        SCOPED_TRACE(asked);
        tracer_colour pal[TRACER_MAX_COLOURS];
        unsigned char *map = nullptr;
        const int n = tracer_quantise(bm, asked, pal, &map);
        ASSERT_TRUE(map);
        if (asked >= 5) {
            ASSERT_EQ(n, 5);
            for (int k = 0; k < n; ++k)
                EXPECT_TRUE((rgb{pal[k].r, pal[k].g, pal[k].b} == firstSeen[size_t(k)])) << k;
            size_t wrong = 0;
            for (size_t i = 0; i < size_t(w) * h; ++i) {
                const rgb colour{pic.px[3 * i], pic.px[3 * i + 1], pic.px[3 * i + 2]};
                wrong += !(firstSeen[map[i]] == colour);
            }
            EXPECT_EQ(wrong, 0u);
        } else {
            EXPECT_GE(n, 1);
            EXPECT_LE(n, asked);
            size_t outside = 0;
            for (size_t i = 0; i < size_t(w) * h; ++i)
                outside += map[i] >= n;
            EXPECT_EQ(outside, 0u);
        }
        tracer_index_map_free(map);
    }
    tracer_bitmap_free(bm);
}

TEST(tracerColours, SameResultOnEveryRun)
{
    picture pic(90, 90);
    pic.disc(30, 30, 20, red);
    pic.disc(60, 60, 18, blue);
    pic.box(50, 5, 85, 25, green);
    listsPtr a = trace(pic, 5, false), b = trace(pic, 5, false);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->length, b->length);
    for (unsigned i = 0; i < a->length; ++i) {
        ASSERT_EQ(a->data[i].length, b->data[i].length);
        EXPECT_EQ(std::memcmp(&a->data[i].colour, &b->data[i].colour, sizeof(tracer_colour)), 0);
        EXPECT_EQ(std::memcmp(a->data[i].data, b->data[i].data, a->data[i].length * sizeof(tracer_spline)), 0);
    }
}

TEST(tracerCentreline, StrokesGiveOneLineDownTheirMiddle)
{
    struct strokeCase {
        const char *name;
        double ax, ay, bx, by, width;
    };
    const strokeCase cases[] = {
        {"1 px horizontal", 10, 40.5, 90, 40.5, 1}, {"5 px horizontal", 10, 40.5, 90, 40.5, 5},
        {"5 px vertical", 50.5, 10, 50.5, 70, 5},   {"3 px diagonal", 15, 15, 75, 65, 3},
        {"1 px diagonal", 15, 15, 75, 65, 1},
    };
    for (const strokeCase &c : cases) {
        SCOPED_TRACE(c.name);
        picture pic(100, 80);
        const double dx = c.bx - c.ax, dy = c.by - c.ay, len = std::hypot(dx, dy);
        auto distance = [&](double x, double y) {
            double t = ((x - c.ax) * dx + (y - c.ay) * dy) / (len * len);
            t = std::clamp(t, 0.0, 1.0);
            return std::hypot(x - c.ax - t * dx, y - c.ay - t * dy);
        };
        pic.fill(black, [&](double x, double y) { return distance(x, y) <= c.width / 2 + 0.2; });
        listsPtr lists = trace(pic, 2, true);
        ASSERT_TRUE(lists);
        // The white ground has no centre line; the stroke has one.
        EXPECT_TRUE(listsOf(*lists, white).empty());
        const auto mine = listsOf(*lists, black);
        ASSERT_EQ(mine.size(), 1u);
        EXPECT_EQ(mine[0]->open, 1);
        const std::vector<pt> line = flatten(*mine[0]);
        // Down the middle (within a pixel of the drawn centre line), and no
        // further along than a pixel beyond the stroke's round end.
        for (const pt &p : line) {
            ASSERT_LE(std::fabs((p.x - c.ax) * dy - (p.y - c.ay) * dx) / len, 1.0) << p.x << ", " << p.y;
            ASSERT_LE(distance(p.x, p.y), c.width / 2 + 1.0) << p.x << ", " << p.y;
        }
        // Not two outlines: about the stroke's length, not twice it.
        EXPECT_GT(length(line), 0.9 * len);
        EXPECT_LT(length(line), len + 3);
    }
}

TEST(tracerCentreline, ARingGivesOneClosedLineOnItsMiddleCircle)
{
    picture pic(80, 80);
    pic.fill(black, [](double x, double y) {
        const double d = std::hypot(x - 40, y - 40);
        return d >= 20 && d <= 26;
    });
    listsPtr lists = trace(pic, 2, true);
    ASSERT_TRUE(lists);
    const auto mine = listsOf(*lists, black);
    ASSERT_EQ(mine.size(), 1u);
    const std::vector<pt> line = flatten(*mine[0]);
    EXPECT_NEAR(line.front().x, line.back().x, 1e-3);
    EXPECT_NEAR(line.front().y, line.back().y, 1e-3);
    for (const pt &p : line)
        ASSERT_NEAR(std::hypot(p.x - 40, p.y - 40), 23, 1.5);
    EXPECT_NEAR(length(line), 2 * M_PI * 23, 2 * M_PI * 1.5);
}

TEST(tracerCentreline, ACrossGivesFourArmsFromOneJunction)
{
    picture pic(80, 80);
    pic.box(10, 38, 70, 43, black);
    pic.box(38, 10, 43, 70, black);
    listsPtr lists = trace(pic, 2, true);
    ASSERT_TRUE(lists);
    const auto mine = listsOf(*lists, black);
    ASSERT_GE(mine.size(), 4u);
    double total = 0;
    for (const tracer_spline_list *l : mine) {
        const std::vector<pt> line = flatten(*l);
        total += length(line);
        for (const pt &p : line)
            ASSERT_TRUE(std::fabs(p.x - 40.5) <= 1.5 || std::fabs(p.y - 40.5) <= 1.5) << p.x << ", " << p.y;
    }
    EXPECT_GT(total, 100);
    EXPECT_LT(total, 125);
}

TEST(tracerEdges, SingleColourAndTinyImages)
{
    // One colour is all ground: nothing to trace, in either mode, and no
    // failure either.
    for (bool centre : {false, true}) {
        listsPtr plain = trace(picture(30, 20, red), 2, centre);
        ASSERT_TRUE(plain);
        EXPECT_EQ(plain->length, 0u);
        listsPtr one = trace(picture(1, 1, black), 1, centre);
        ASSERT_TRUE(one);
        EXPECT_EQ(one->length, 0u);
    }
    // The ground is the colour of most border pixels, not of the most
    // pixels: a red picture with a thin white frame traces the red.
    picture framed(30, 20, white);
    framed.box(1, 1, 29, 19, red);
    listsPtr inside = trace(framed, 2, false);
    ASSERT_TRUE(inside);
    ASSERT_EQ(listsOf(*inside, red).size(), 1u);
    EXPECT_NEAR(std::fabs(signedArea(flatten(*listsOf(*inside, red)[0]))), 28 * 18, 1e-3);
    // A single dark pixel: a square outline, and a dot as its centre line.
    picture dot(9, 9);
    dot.box(4, 4, 5, 5, black);
    listsPtr dotOutline = trace(dot, 2, false);
    ASSERT_TRUE(dotOutline);
    ASSERT_EQ(dotOutline->length, 1u);
    EXPECT_NEAR(std::fabs(signedArea(flatten(dotOutline->data[0]))), 1, 0.25);
    listsPtr dotLine = trace(dot, 2, true);
    ASSERT_TRUE(dotLine);
    ASSERT_EQ(listsOf(*dotLine, black).size(), 1u);
    EXPECT_NEAR(listsOf(*dotLine, black)[0]->data[0].v[0].x, 4.5, 1e-6);
}

TEST(tracerEdges, HostileSizesAndOptionsAreRefused)
{
    const int sizes[][3] = {{0, 1, 3},     {1, 0, 3},     {-1, 5, 3},        {5, -1, 3},
                            {65537, 1, 3}, {1, 65537, 3}, {65536, 65536, 3}, {16384, 8193, 3},
                            {4, 4, 1},     {4, 4, 4},     {4, 4, 0},         {INT32_MAX, INT32_MAX, 3}};
    for (const auto &s : sizes)
        EXPECT_EQ(tracer_bitmap_new(s[0], s[1], s[2]), nullptr) << s[0] << " x " << s[1] << " x " << s[2];
    tracer_bitmap *big = tracer_bitmap_new(16384, 8192, 3); // exactly the pixel limit
    if (big) { // may fail for memory on a small machine, never succeed wrongly
        EXPECT_EQ(big->width, 16384);
    }
    tracer_bitmap_free(big);
    tracer_bitmap_free(nullptr);
    tracer_spline_lists_free(nullptr);

    tracer_bitmap *bm = tracer_bitmap_new(8, 8, 3);
    ASSERT_TRUE(bm);
    tracer_options good;
    tracer_options_default(&good);
    EXPECT_EQ(tracer_trace(nullptr, &good), nullptr);
    EXPECT_EQ(tracer_trace(bm, nullptr), nullptr);
    const std::vector<std::function<void(tracer_options &)>> bad = {
        [](tracer_options &o) { o.colour_count = 0; },       [](tracer_options &o) { o.colour_count = 257; },
        [](tracer_options &o) { o.error_threshold = 0; },    [](tracer_options &o) { o.line_threshold = -1; },
        [](tracer_options &o) { o.line_threshold = NAN; },   [](tracer_options &o) { o.error_threshold = INFINITY; },
        [](tracer_options &o) { o.filter_iterations = -1; }, [](tracer_options &o) { o.tangent_surround = 0; },
        [](tracer_options &o) { o.centreline = 2; },         [](tracer_options &o) { o.trace_ground = 2; },
    };
    for (const auto &spoil : bad) {
        tracer_options o = good;
        spoil(o);
        EXPECT_EQ(tracer_trace(bm, &o), nullptr);
    }
    // A bitmap whose fields were changed behind the library's back.
    tracer_bitmap forged = *bm;
    forged.width = 100000;
    EXPECT_EQ(tracer_trace(&forged, &good), nullptr);
    forged = *bm;
    forged.planes = 1;
    EXPECT_EQ(tracer_trace(&forged, &good), nullptr);
    forged = *bm;
    forged.pixels = nullptr;
    EXPECT_EQ(tracer_trace(&forged, &good), nullptr);
    unsigned char *map = reinterpret_cast<unsigned char *>(1);
    tracer_colour pal[4];
    EXPECT_EQ(tracer_quantise(bm, 0, pal, &map), 0);
    EXPECT_EQ(map, nullptr);
    // A black square on black at the defaults: nothing, but no failure.
    listsPtr ok(tracer_trace(bm, &good));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->length, 0u);
    tracer_bitmap_free(bm);
}

// The ground the trace leaves out: the index covering most of the border,
// the first on a tie; maps with an index outside the palette, or bad sizes,
// give -1.
TEST(tracerColours, TheGroundIsTheColourOfMostOfTheBorder)
{
    struct groundCase {
        const char *what;
        int width, height, colours;
        std::vector<unsigned char> map;
        int ground;
    };
    const groundCase cases[] = {
        {"a frame of 1 around 0", 3, 3, 2, {1, 1, 1, 1, 0, 1, 1, 1, 1}, 1},
        {"the inside does not count", 4, 3, 3, {0, 0, 0, 0, 0, 2, 2, 0, 0, 0, 0, 0}, 0},
        {"a tie goes to the first", 2, 1, 2, {1, 0}, 0},
        {"an index beyond the palette", 3, 3, 2, {1, 1, 1, 1, 0, 1, 1, 1, 7}, -1},
        {"no colours", 2, 1, 0, {0, 0}, -1},
        {"no width", 0, 1, 2, {0}, -1},
    };
    for (const groundCase &c : cases)
        EXPECT_EQ(tracer_ground_colour(c.map.data(), c.width, c.height, c.colours), c.ground) << c.what;
    EXPECT_EQ(tracer_ground_colour(nullptr, 2, 2, 2), -1);
}

namespace {

// Every list alike: colour, kind, and every spline's points and degree.
void expectSameLists(const tracer_spline_lists &a, const tracer_spline_lists &b)
{
    ASSERT_EQ(a.length, b.length);
    for (unsigned i = 0; i < a.length; ++i) {
        SCOPED_TRACE(i);
        const tracer_spline_list &x = a.data[i], &y = b.data[i];
        EXPECT_TRUE((rgb{x.colour.r, x.colour.g, x.colour.b} == rgb{y.colour.r, y.colour.g, y.colour.b}));
        EXPECT_EQ(x.open, y.open);
        ASSERT_EQ(x.length, y.length);
        for (unsigned k = 0; k < x.length; ++k) {
            EXPECT_EQ(x.data[k].degree, y.data[k].degree);
            EXPECT_EQ(std::memcmp(x.data[k].v, y.data[k].v, sizeof x.data[k].v), 0);
        }
    }
}

// Rows of runs: each row a sequence of (colour, length) repeated across it.
picture runs(int w, int h, const std::function<rgb(int row, int column)> &colour)
{
    picture pic(w, h);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const rgb k = colour(r, c);
            unsigned char *p = &pic.px[(size_t(r) * w + c) * 3];
            p[0] = k.r;
            p[1] = k.g;
            p[2] = k.b;
        }
    return pic;
}

// Four million pixels: the upper half meets red first, then white and black,
// the lower half blue, then green and white.
picture halvesMeetingColoursApart()
{
    return runs(2100, 2000, [](int r, int c) {
        if (r < 1000)
            return (c / 300 + r / 250) % 3 == 0 ? red : ((c + r) % 97 < 20 ? black : white);
        if (c < 50)
            return blue;
        return (c / 200 + r / 150) % 2 ? green : white;
    });
}

} // namespace

// Outlines of a picture holding no more colours than asked are traced from
// bit planes read straight from its pixels; they must equal those of the
// index map that more colours asked for gives, for widths around the
// 64-pixel words, pictures of one pixel's width or height, a ground chosen
// on a tie, and a larger picture of long runs and ragged areas.
TEST(tracerOutline, FewColoursTraceAsTheIndexMapDoes)
{
    const rgb inks[] = {black, red, blue, green};
    auto speckled = [&](int r, int c) {
        const unsigned v = unsigned(r * 7919 + c * 104729) % 53;
        return v < 4 ? inks[v] : (v < 9 && (r / 5 + c / 7) % 2 ? red : white);
    };
    struct fewCase {
        const char *name;
        picture pic;
        int colours;
    };
    std::vector<fewCase> cases;
    for (int w : {1, 7, 8, 9, 63, 64, 65, 130})
        cases.push_back({"speckles", runs(w, 23, speckled), 5});
    cases.push_back({"one row", runs(150, 1, speckled), 5});
    cases.push_back({"two colours, a tie on the border goes to the first",
                     runs(2, 1, [](int, int c) { return c ? red : black; }), 2});
    cases.push_back({"long runs", halvesMeetingColoursApart(), 6});
    for (const fewCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << c.pic.w << " x " << c.pic.h);
        listsPtr planes = trace(c.pic, c.colours, false);
        listsPtr map = trace(c.pic, TRACER_MAX_COLOURS, false);
        ASSERT_TRUE(planes && map);
        EXPECT_GT(planes->length, 0u);
        expectSameLists(*planes, *map);
    }
}

// A picture far larger than this one is scanned for its planes in stretches
// of rows at once, and a stretch that met the colours in another order than
// the ones before has its words moved to their palette colours' planes: the
// palette and every word are those of one scan over the whole picture.
TEST(tracerOutline, PlanesScannedInStretchesEqualOneScan)
{
    const picture pic = halvesMeetingColoursApart();
    tracer_bitmap bitmap{};
    bitmap.width = pic.w;
    bitmap.height = pic.h;
    bitmap.planes = 3;
    bitmap.pixels = const_cast<unsigned char *>(pic.px.data());
    tracer_colour whole[TRACER_MAX_COLOURS], stretched[TRACER_MAX_COLOURS];
    tracerimpl::colourPlanes one, several;
    ASSERT_TRUE(tracerimpl::quantisePlanes(bitmap, 6, whole, one, size_t(pic.w) * size_t(pic.h)));
    ASSERT_TRUE(tracerimpl::quantisePlanes(bitmap, 6, stretched, several, size_t(1) << 20));
    ASSERT_EQ(one.colours, 5);
    ASSERT_EQ(several.colours, one.colours);
    for (int k = 0; k < one.colours; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(std::memcmp(&whole[k], &stretched[k], sizeof whole[k]), 0);
        EXPECT_TRUE(std::equal(one.plane(k), one.plane(k) + one.planeWords, several.plane(k)));
    }
}
