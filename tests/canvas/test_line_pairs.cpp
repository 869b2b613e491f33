// Dragging an element's line pairs on the 2D canvas: which pair the hover
// finds and with which cursor, how a drag moves it, what the release reports
// to the element and its plug-in, and the whole round with the rectangle's
// corner handle.

#include "pluginToolsTestSupport.h"

#include "model/entityGroup.h"
#include "model/entityPrimary.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A two-point element (no slant handles) that records its pair hook.
class pairElement : public entityPrimary {
public:
    using entityPrimary::entityPrimary;
    void pairMoved(int pairIndex) override { moved.push_back(pairIndex); }
    std::vector<int> moved;
};

geometryPair linePair(double x0, double y0, double x1, double y1, unsigned char flags)
{
    geometryPair p{};
    p.x0 = x0;
    p.y0 = y0;
    p.x1 = x1;
    p.y1 = y1;
    p.kind = 1;
    p.index = flags;
    return p;
}

geometryPair pointPair(double x, double y, double z, unsigned char flags)
{
    geometryPair p{};
    p.x0 = p.x1 = x;
    p.y0 = p.y1 = y;
    p.z0 = p.z1 = z;
    p.kind = 4;
    p.index = flags;
    return p;
}

class linePairsTest : public addElementsTest {
protected:
    void SetUp() override { addElementsTest::SetUp(); }

    // A line from (0, 0) to (40, 40) in the root group, selected alone.
    pairElement *addPairElement(const char *name)
    {
        static entityDescriptor kind(0);
        *kind.name = "Line";
        auto *element = new pairElement(testProject(), testProject()->rootGroup);
        element->name = name;
        element->pen = testProject()->pens.empty() ? nullptr : testProject()->pens[0];
        element->points = vado_geom_realloc(nullptr, 2);
        element->points[0] = geometryPoint{};
        element->points[1] = geometryPoint{};
        element->points[1].x = 40;
        element->points[1].y = 40;
        element->pointCount = 2;
        element->updateGeometry(true);
        testProject()->rootGroup->addChild(element, &kind, true, false);
        testProject()->projectEmpty = false;
        return element;
    }

    static void setPairs(entityBase *element, const std::vector<geometryPair> &pairs)
    {
        element->pairs = vado_geom_pair_realloc(element->pairs, static_cast<int>(pairs.size()));
        ASSERT_NE(element->pairs, nullptr);
        for (size_t i = 0; i < pairs.size(); ++i)
            element->pairs[i] = pairs[i];
        element->pairCount = static_cast<uint32_t>(pairs.size());
    }

    // Leaves the canvas with another pair taken (pair 0, a point pair at
    // the pointer) and then no handle, so that the next hover has to choose
    // the mode, the cursor and the pair itself.
    void forgetPair(entityBase *element)
    {
        setPairs(element, {pointPair(100, 100, 0, 0x07)});
        mouse(wxEVT_MOTION, 100, 100);
        ASSERT_EQ(canvas->EditMode(), EDIT_MODE_PAIR_POINT);
        ASSERT_EQ(canvas->PairIndex(), 0);
        mouse(wxEVT_MOTION, -200, -200);
        ASSERT_EQ(canvas->EditMode(), EDIT_MODE_NONE);
    }

    void selectOnly(entityBase *element)
    {
        canvas->SelectElement(nullptr, false);
        canvas->SelectElement(element, true);
    }

    // A side view shown at the same scale as the top view.
    DrawCanvasBase *showView(int view)
    {
        canvasSwitcher()->SetViewMode(view);
        DrawCanvasBase *shown = canvasSwitcher()->GetCurrentCanvas();
        EXPECT_NE(shown, nullptr);
        if (!shown)
            return canvas;
        EXPECT_EQ(shown->ViewKind(), view);
        {
            canvasViewState state = shown->GetViewState();
            state.zoom = 4;
            state.offsetX = state.offsetY = state.offsetZ = 200;
            shown->SetViewState(state);
        }
        return shown;
    }
};

// A line pair is found within 2, 5 or 10 pixels whatever the zoom; its
// flags say whether it moves sideways or up and down.
TEST_F(linePairsTest, HoveringALineChoosesItsDirection)
{
    pairElement *element = addPairElement("lines");
    selectOnly(element);
    struct hoverCase {
        bool upright; // the line stands upright (x = 20), else it lies (y = 20)
        unsigned char flags; // the pair's flags byte
        double zoom;
        int pixels; // distance of the pointer from the line
        int mode;
        wxStockCursor cursor;
    };
    const hoverCase cases[] = {
        {true, 0x01, 4, 0, EDIT_MODE_PAIR_HORIZONTAL, wxCURSOR_SIZEWE},
        {true, 0x01, 4, 1, EDIT_MODE_PAIR_HORIZONTAL, wxCURSOR_SIZEWE},
        {true, 0x01, 4, 4, EDIT_MODE_PAIR_HORIZONTAL, wxCURSOR_SIZEWE},
        {true, 0x01, 4, 9, EDIT_MODE_PAIR_HORIZONTAL, wxCURSOR_SIZEWE},
        {true, 0x01, 4, 12, EDIT_MODE_NONE, wxCURSOR_ARROW},
        {true, 0x01, 1, 9, EDIT_MODE_PAIR_HORIZONTAL, wxCURSOR_SIZEWE},
        {true, 0x01, 1, 12, EDIT_MODE_NONE, wxCURSOR_ARROW},
        {false, 0x02, 4, 1, EDIT_MODE_PAIR_VERTICAL, wxCURSOR_SIZENS},
        {false, 0x02, 4, 4, EDIT_MODE_PAIR_VERTICAL, wxCURSOR_SIZENS},
        {false, 0x02, 4, 9, EDIT_MODE_PAIR_VERTICAL, wxCURSOR_SIZENS},
        {false, 0x02, 4, 12, EDIT_MODE_NONE, wxCURSOR_ARROW},
        {false, 0x02, 2, 9, EDIT_MODE_PAIR_VERTICAL, wxCURSOR_SIZENS},
        {true, 0x03, 4, 1, EDIT_MODE_PAIR_HORIZONTAL, wxCURSOR_SIZEWE}, // sideways wins
        {true, 0x04, 4, 1, EDIT_MODE_NONE, wxCURSOR_ARROW}, // hit, but it does not move
    };
    for (const hoverCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.upright ? "upright" : "lying") << " flags " << int(c.flags) << " zoom "
                                          << c.zoom << " at " << c.pixels << " px");
        {
            canvasViewState shown = canvas->GetViewState();
            shown.zoom = c.zoom;
            canvas->SetViewState(shown);
        }
        // Pair 0 lies on the same line but has no flags: it is never offered.
        const geometryPair line = c.upright ? linePair(20, 0, 20, 40, c.flags) : linePair(0, 20, 40, 20, c.flags);
        geometryPair fixed = line;
        fixed.index = 0;
        forgetPair(element);
        setPairs(element, {fixed, line});
        const double off = c.pixels / c.zoom;
        mouse(wxEVT_MOTION, c.upright ? 20 + off : 13, c.upright ? 13 : 20 - off);
        EXPECT_EQ(canvas->EditMode(), c.mode);
        EXPECT_EQ(canvas->CursorKind(), c.cursor);
        if (c.mode != EDIT_MODE_NONE) {
            EXPECT_EQ(canvas->PairIndex(), 1);
        }
    }
}

// A point pair is where the element's matrix puts it when its flag bit 4
// says so; only flags that allow a drag offer it.
TEST_F(linePairsTest, HoveringAPointPair)
{
    pairElement *element = addPairElement("point");
    vado_matrix_translate(element->matrix, 10, 5, 0);
    element->updateGeometry(true);
    selectOnly(element);
    // The point tolerance is the one the paint gives at this scale.
    paintView(canvas);
    ASSERT_EQ(canvas->DotTolerance(), PAINTED_DOT_TOLERANCE);
    struct pointCase {
        unsigned char flags;
        double x, y; // pointer
        bool found;
    };
    const pointCase cases[] = {
        {0x17, 30, 25, true}, // element coordinates: (20, 20) shifted by (10, 5)
        {0x17, 20, 20, false}, // not at the untransformed place
        {0x14, 30.5, 24.5, true}, // within the dot tolerance; bit 2 alone allows the drag
        {0x07, 20, 20, true}, // plain model coordinates
        {0x07, 30, 25, false},    {0x10, 30, 25, false}, // found, but nothing may be dragged
        {0x00, 20, 20, false},
    };
    for (const pointCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "flags " << int(c.flags) << " at " << c.x << ", " << c.y);
        forgetPair(element);
        setPairs(element, {linePair(0, 0, 40, 0, 0), pointPair(20, 20, 0, c.flags)});
        mouse(wxEVT_MOTION, c.x, c.y);
        EXPECT_EQ(canvas->EditMode(), c.found ? EDIT_MODE_PAIR_POINT : EDIT_MODE_NONE);
        EXPECT_EQ(canvas->CursorKind(), c.found ? wxCURSOR_HAND : wxCURSOR_ARROW);
        if (c.found) {
            EXPECT_EQ(canvas->PairIndex(), 1);
        }
    }
}

// A drag moves the pair by the pointer's way in model units, along the
// directions its mode allows, in place and without the element's matrix.
TEST_F(linePairsTest, DraggingMovesThePair)
{
    pairElement *element = addPairElement("drag");
    struct dragCase {
        int view;
        geometryPair pair;
        double shiftX; // the element's translation
        double h, v; // hover and press, in the view's axes
        int mode;
        double dx, dy, dz; // the pair's expected move for a drag by (3, 6) in the view's axes
    };
    const dragCase cases[] = {
        {VIEW_TOP, linePair(20, 0, 20, 40, 0x01), 0, 20, 20, EDIT_MODE_PAIR_HORIZONTAL, 3, 0, 0},
        {VIEW_TOP, linePair(0, 20, 40, 20, 0x02), 0, 20, 20, EDIT_MODE_PAIR_VERTICAL, 0, 6, 0},
        {VIEW_TOP, pointPair(20, 20, 1, 0x07), 0, 20, 20, EDIT_MODE_PAIR_POINT, 3, 6, 0},
        {VIEW_TOP, pointPair(20, 20, 1, 0x17), 10, 30, 20, EDIT_MODE_PAIR_POINT, 3, 6, 0},
        {VIEW_FRONT, pointPair(20, 7, 20, 0x07), 0, 20, 20, EDIT_MODE_PAIR_POINT, 3, 0, 6},
        {VIEW_RIGHT, pointPair(7, 20, 20, 0x07), 0, 20, 20, EDIT_MODE_PAIR_POINT, 0, 3, 6},
    };
    for (const dragCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "view " << c.view << " mode " << c.mode);
        vado_matrix_unify(element->matrix);
        vado_matrix_translate(element->matrix, c.shiftX, 0, 0);
        element->updateGeometry(true);
        selectOnly(element);
        setPairs(element, {c.pair});
        DrawCanvasBase *target = c.view == VIEW_TOP ? canvas : showView(c.view);
        const std::vector<geometryPoint> points(element->points, element->points + element->pointCount);
        testProject()->projectSaved = true;

        mouseOn(target, wxEVT_MOTION, c.h, c.v);
        ASSERT_EQ(target->EditMode(), c.mode);
        mouseOn(target, wxEVT_LEFT_DOWN, c.h, c.v);
        mouseOn(target, wxEVT_MOTION, c.h + 1.25, c.v + 2.5, true);
        mouseOn(target, wxEVT_MOTION, c.h + 3, c.v + 6, true);
        EXPECT_EQ(target->EditMode(), c.mode); // dragging keeps the mode
        EXPECT_FALSE(testProject()->projectSaved);
        const geometryPair &moved = element->pairs[0];
        EXPECT_DOUBLE_EQ(moved.x0, c.pair.x0 + c.dx);
        EXPECT_DOUBLE_EQ(moved.x1, c.pair.x1 + c.dx);
        EXPECT_DOUBLE_EQ(moved.y0, c.pair.y0 + c.dy);
        EXPECT_DOUBLE_EQ(moved.y1, c.pair.y1 + c.dy);
        EXPECT_DOUBLE_EQ(moved.z0, c.pair.z0 + c.dz);
        EXPECT_DOUBLE_EQ(moved.z1, c.pair.z1 + c.dz);
        EXPECT_EQ(std::memcmp(element->points, points.data(), sizeof(geometryPoint) * points.size()), 0);

        element->moved.clear();
        mouseOn(target, wxEVT_LEFT_UP, c.h + 3, c.v + 6);
        EXPECT_EQ(element->moved, std::vector<int>{0});
        if (c.view != VIEW_TOP)
            canvasSwitcher()->SetViewMode(VIEW_TOP);
    }
}

// A pair that went away while it was dragged: the steps change nothing but
// still count as an edit; the release reports nothing.
TEST_F(linePairsTest, APairIndexOutOfRangeChangesNothing)
{
    pairElement *element = addPairElement("gone");
    selectOnly(element);
    setPairs(element, {linePair(0, 30, 40, 30, 0x02), linePair(20, 0, 20, 40, 0x01)});
    mouse(wxEVT_MOTION, 20, 10);
    ASSERT_EQ(canvas->EditMode(), EDIT_MODE_PAIR_HORIZONTAL);
    ASSERT_EQ(canvas->PairIndex(), 1);
    element->pairCount = 1; // the element dropped its second pair
    const geometryPair kept = element->pairs[0];
    const geometryPair beyond = element->pairs[1];
    testProject()->projectSaved = true;

    mouse(wxEVT_LEFT_DOWN, 20, 10);
    mouse(wxEVT_MOTION, 25, 16, true);
    EXPECT_FALSE(testProject()->projectSaved);
    EXPECT_EQ(std::memcmp(&element->pairs[0], &kept, sizeof kept), 0);
    EXPECT_EQ(std::memcmp(&element->pairs[1], &beyond, sizeof beyond), 0);
    mouse(wxEVT_LEFT_UP, 25, 16);
    EXPECT_TRUE(element->moved.empty());
}

// The release reports the dragged pair only when the selection is still the
// one element; with two selected neither the element nor a plug-in hears of it.
TEST_F(linePairsTest, ReleaseReportsToTheOneSelectedElement)
{
    pairElement *element = addPairElement("one");
    pairElement *other = addPairElement("other");
    for (bool second : {false, true}) {
        SCOPED_TRACE(second ? "two selected" : "one selected");
        selectOnly(element);
        setPairs(element, {linePair(20, 0, 20, 40, 0x01)});
        element->moved.clear();
        mouse(wxEVT_MOTION, 20, 10);
        ASSERT_EQ(canvas->EditMode(), EDIT_MODE_PAIR_HORIZONTAL);
        mouse(wxEVT_LEFT_DOWN, 20, 10);
        mouse(wxEVT_MOTION, 22, 10, true);
        if (second)
            canvas->SelectElement(other, false);
        ASSERT_EQ(canvas->EditMode(), EDIT_MODE_PAIR_HORIZONTAL);
        mouse(wxEVT_LEFT_UP, 22, 10);
        EXPECT_EQ(element->moved, second ? std::vector<int>{} : std::vector<int>{0});
        EXPECT_TRUE(other->moved.empty());
    }
}

// The rectangle plug-in's corner handle, from the tool to the release.
class rectangleHandleTest : public linePairsTest {
protected:
    // A 20 x 10 rectangle at (10, 20), made with its tool and selected.
    entityBase *drawRectangle()
    {
        lib = need(primaryPluginLibs, "librectangle.so");
        if (!lib)
            return nullptr;
        clickTool(lib, true);
        mouse(wxEVT_LEFT_DOWN, 10, 20);
        mouse(wxEVT_LEFT_UP, 10, 20);
        EXPECT_TRUE(idle());
        entityBase *made = selectedOnly();
        EXPECT_NE(made, nullptr);
        if (made) {
            EXPECT_EQ(made->plugin, lib);
            EXPECT_EQ(made->pairCount, 1u);
        }
        return made;
    }

    static std::string call(const char *name, const entityBase *element, int index)
    {
        return std::string(name) + "(" + std::to_string(element->serial) + "," + std::to_string(index) + ")";
    }

    static size_t occurrences(const std::string &text, const std::string &what)
    {
        size_t count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++count;
        return count;
    }

    vadoExternalIOLib *lib = nullptr;
};

TEST_F(rectangleHandleTest, DraggingTheCornerResizesTheRectangle)
{
    entityBase *shape = drawRectangle();
    ASSERT_NE(shape, nullptr);
    testProject()->projectSaved = true;
    record(lib, true);

    mouse(wxEVT_MOTION, 30, 30); // the top-right corner
    ASSERT_EQ(canvas->EditMode(), EDIT_MODE_PAIR_POINT);
    EXPECT_EQ(canvas->CursorKind(), wxCURSOR_HAND);
    EXPECT_EQ(canvas->PairIndex(), 0);
    mouse(wxEVT_LEFT_DOWN, 30, 30);
    mouse(wxEVT_MOTION, 40, 35, true);
    mouse(wxEVT_MOTION, 45, 36.25, true);
    // The outline follows the handle while it is dragged.
    ASSERT_EQ(shape->pointCount, 5u);
    EXPECT_DOUBLE_EQ(shape->points[2].x, 45);
    EXPECT_DOUBLE_EQ(shape->points[2].y, 36.25);
    ASSERT_NE(shape->transformedPoints, nullptr);
    EXPECT_NEAR(shape->transformedPoints[2].x, 45, 1e-3);
    mouse(wxEVT_LEFT_UP, 45, 36.25);
    const std::string log = callLog(lib);
    record(lib, false);

    const double expected[][2] = {{10, 20}, {45, 20}, {45, 36.25}, {10, 36.25}, {10, 20}};
    ASSERT_NE(shape->transformedPoints, nullptr);
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(shape->points[i].x, expected[i][0]) << i;
        EXPECT_DOUBLE_EQ(shape->points[i].y, expected[i][1]) << i;
        EXPECT_NEAR(shape->transformedPoints[i].x, expected[i][0], 1e-3) << i;
        EXPECT_NEAR(shape->transformedPoints[i].y, expected[i][1], 1e-3) << i;
    }
    EXPECT_DOUBLE_EQ(shape->pairs[0].x0, 45);
    EXPECT_DOUBLE_EQ(shape->pairs[0].y0, 36.25);
    EXPECT_FALSE(testProject()->projectSaved);
    EXPECT_EQ(occurrences(log, call("do_interaction", shape, 0)), 2u) << log;
    EXPECT_EQ(occurrences(log, call("finish_interaction", shape, 0)), 1u) << log;
    EXPECT_LT(log.rfind(call("do_interaction", shape, 0)), log.find(call("finish_interaction", shape, 0)));

    // Dragged past the opposite corner, the rectangle keeps its smallest
    // size and the handle snaps back onto its corner at the release.
    mouse(wxEVT_MOTION, 45, 36.25);
    ASSERT_EQ(canvas->EditMode(), EDIT_MODE_PAIR_POINT);
    mouse(wxEVT_LEFT_DOWN, 45, 36.25);
    mouse(wxEVT_MOTION, 0, 0, true);
    mouse(wxEVT_LEFT_UP, 0, 0);
    EXPECT_NEAR(shape->points[2].x, 10.01, 1e-9);
    EXPECT_NEAR(shape->points[2].y, 20.01, 1e-9);
    EXPECT_NEAR(shape->pairs[0].x0, 10.01, 1e-9);
    EXPECT_NEAR(shape->pairs[0].y0, 20.01, 1e-9);
}

TEST_F(rectangleHandleTest, WithTwoSelectedTheReleaseDoesNotFinish)
{
    entityBase *shape = drawRectangle();
    ASSERT_NE(shape, nullptr);
    entityPrimary *line = addLine("line", 100, 100, 110, 100);
    record(lib, true);
    mouse(wxEVT_MOTION, 30, 30);
    ASSERT_EQ(canvas->EditMode(), EDIT_MODE_PAIR_POINT);
    mouse(wxEVT_LEFT_DOWN, 30, 30);
    mouse(wxEVT_MOTION, 40, 35, true);
    canvas->SelectElement(line, false);
    mouse(wxEVT_LEFT_UP, 40, 35);
    const std::string log = callLog(lib);
    record(lib, false);
    EXPECT_EQ(occurrences(log, call("do_interaction", shape, 0)), 1u) << log;
    EXPECT_EQ(occurrences(log, "finish_interaction("), 0u) << log;
}

} // namespace
