// The element passes of the 2D canvas (images, off-movements, geometry),
// recorded through a painter, and the canvas's painting checked by pixels.

#include "test_paint_support.h"

#include "canvas/canvasView.h"
#include "model/entityPostproc.h"
#include "model/entityScannerBitmap.h"
#include "model/vadoProject.h"

#include <wx/filefn.h>
#include <wx/filename.h>

#include <cstring>

#include <wx/graphics.h>

namespace {

constexpr uint32_t RED = 0x0000FF;
constexpr uint32_t GREEN = 0x00FF00;
constexpr uint32_t BLUE = 0xFF0000;
constexpr uint32_t GREY = 0x808080;
constexpr uint32_t PINK = 0xFF80FF;
constexpr uint32_t OLIVE = 0x008080;

using elementPassTest = paintTest;

TEST_F(elementPassTest, JumpsAreDrawnInTheOffColourOfPensThatAskForThem)
{
    penData *a = addPen(RED, PINK, true);
    penData *b = addPen(GREEN, OLIVE, false);
    addElement({{10, 10}, {20, 10, true}, {30, 10}, {40, 10}}, a);
    addElement({{50, 50}, {60, 50, true}, {70, 50}}, b);
    addElement({{100, 100}, {110, 100}}, a);
    const recordingPainter r = record();

    // A's own jump and the jump from A into B, both in A's off colour.
    EXPECT_EQ(r.of('L', PINK).size(), 2u);
    EXPECT_TRUE(r.hasLine(PINK, 20, 490, 30, 490));
    EXPECT_TRUE(r.hasLine(PINK, 40, 490, 50, 450));
    // B's pen draws no jumps: neither its own nor the one out of it.
    EXPECT_TRUE(r.of('L', OLIVE).empty());
    // Marked strokes in the on colours; the jump itself is not marked.
    EXPECT_TRUE(r.hasLine(RED, 10, 490, 20, 490));
    EXPECT_TRUE(r.hasLine(RED, 30, 490, 40, 490));
    EXPECT_FALSE(r.hasLine(RED, 20, 490, 30, 490));
    EXPECT_TRUE(r.hasLine(RED, 100, 400, 110, 400));
    // B: A to B marked, then a jump to C, which the job marks as a lone
    // point: C is a dot (a pixel with spot size 0) and nothing else is.
    EXPECT_EQ(r.of('L', GREEN).size(), 1u);
    EXPECT_TRUE(r.hasLine(GREEN, 50, 450, 60, 450));
    ASSERT_EQ(r.of('P').size(), 1u);
    EXPECT_EQ(r.of('P')[0].a, 70);
    EXPECT_EQ(r.of('P')[0].b, 450);
    EXPECT_TRUE(r.of('D').empty());
}

TEST_F(elementPassTest, EveryDrawingStartsWithoutAPreviousPoint)
{
    penData *a = addPen(RED, PINK, true);
    addElement({{10, 10}, {20, 10}}, a);
    addElement({{30, 30}, {40, 30}}, a);
    const recordingPainter first = record();
    const recordingPainter second = record();
    // Only the jump between the two elements, in both drawings: the second
    // does not start with a jump from the end of the first.
    EXPECT_EQ(first.of('L', PINK).size(), 1u);
    EXPECT_EQ(second.of('L', PINK).size(), 1u);
}

TEST_F(elementPassTest, StrokesDotsAndSpotSizes)
{
    struct row {
        std::initializer_list<pt> points;
        int lines;
        int dots;
    };
    const row rows[] = {
        // First point alone, then a stroke from point 1 on.
        {{{10, 10, true}, {20, 10}, {30, 10}}, 1, 1},
        // Two points, the first with a jump: both are dots.
        {{{10, 10, true}, {20, 10}}, 0, 2},
        // A and B both with jumps: three dots.
        {{{10, 10, true}, {20, 10, true}, {30, 10}}, 0, 3},
        // A to B marked, a jump to the last point C: the job marks C alone.
        {{{10, 10}, {20, 10, true}, {30, 10}}, 1, 1},
        // The same in the middle of a polyline: the lone point between two
        // jumps, then a stroke.
        {{{10, 10}, {20, 10, true}, {30, 10, true}, {40, 10}, {50, 10}}, 2, 1},
        // A single point.
        {{{10, 10}}, 0, 1},
        // An ordinary polyline.
        {{{10, 10}, {20, 10}, {20, 20}, {10, 20}}, 3, 0},
    };
    for (const row &rw : rows) {
        project->rootGroup->removeAll(true);
        penData *pen = addPen(RED, PINK, false, 0);
        addElement(rw.points, pen);
        const recordingPainter r = record();
        EXPECT_EQ(static_cast<int>(r.of('L', RED).size()), rw.lines);
        // Spot size 0: strokes 1 pixel wide, dots single pixels.
        EXPECT_EQ(static_cast<int>(r.of('P').size()), rw.dots);
        for (const paintOp &op : r.of('L', RED))
            EXPECT_EQ(op.width, 1);
    }

    // A spot of 0.2 mm at zoom 10: strokes 2 pixels wide, dots of radius 1.
    project->rootGroup->removeAll(true);
    penData *wide = addPen(BLUE, GREY, false, 2000);
    addElement({{1, 1, true}, {2, 1}, {3, 1}}, wide);
    {
        canvasViewState shown = canvas->GetViewState();
        shown.zoom = 10;
        canvas->SetViewState(shown);
    }
    const recordingPainter r = record();
    ASSERT_EQ(r.of('L', BLUE).size(), 1u);
    EXPECT_EQ(r.of('L', BLUE)[0].width, 2);
    ASSERT_EQ(r.of('D').size(), 1u);
    EXPECT_EQ(r.of('D')[0].c, 1);
    EXPECT_EQ(r.of('D')[0].a, 10);
    EXPECT_EQ(r.of('D')[0].b, 490);
    EXPECT_TRUE(r.of('D')[0].filled);
    // The pick tolerance follows the spot: trunc(2 x 1 + 3).
    EXPECT_EQ(canvas->DotTolerance(), 5);
}

TEST_F(elementPassTest, HiddenLayersAreSkippedButJumpsPassOverThem)
{
    penData *a = addPen(RED, PINK, true);
    addElement({{10, 10}, {20, 10}}, a);
    entityPrimary *hidden = addElement({{100, 100}, {110, 100, true}, {120, 100}}, a);
    hidden->layer = 3;
    addElement({{200, 200}, {210, 200}}, a);
    hideLayer(3);
    const recordingPainter r = record();
    // Nothing of the hidden element: no stroke, no own jump, no jump into it.
    for (const paintOp &op : r.ops)
        EXPECT_FALSE(op.b == 400 || op.d == 400) << op.kind << " " << op.a << "," << op.b;
    // The jump from the element before to the element after.
    EXPECT_EQ(r.of('L', PINK).size(), 1u);
    EXPECT_TRUE(r.hasLine(PINK, 20, 490, 200, 300));
    EXPECT_EQ(r.of('L', RED).size(), 2u);
    // Layers outside 0..9 count as visible; checking the box shows it.
    parts.layerVisibleBoxes[3]->SetValue(true);
    EXPECT_EQ(record().of('L', RED).size(), 3u);
    EXPECT_TRUE(canvas->PanelParts().isLayerVisible(42));
    EXPECT_TRUE(canvas->PanelParts().isLayerVisible(-1));
}

TEST_F(elementPassTest, ReferenceCopies)
{
    penData *a = addPen(RED, PINK, true);
    entityPrimary *e = addElement({{0, 10}, {10, 10}}, a);
    // Three copies at distance 0: one stroke in the geometry pass, but three
    // coinciding passes of the off-movements (two jumps back to the start).
    e->copiesX = 3;
    e->copyDistanceX = 0;
    recordingPainter r = record();
    EXPECT_EQ(r.of('L', RED).size(), 1u);
    EXPECT_EQ(r.of('L', PINK).size(), 2u);
    EXPECT_TRUE(r.hasLine(PINK, 10, 490, 0, 490));

    // 20 mm apart: three strokes, copies along x.
    e->copyDistanceX = 200000;
    r = record();
    EXPECT_EQ(r.of('L', RED).size(), 3u);
    EXPECT_TRUE(r.hasLine(RED, 0, 490, 10, 490));
    EXPECT_TRUE(r.hasLine(RED, 20, 490, 30, 490));
    EXPECT_TRUE(r.hasLine(RED, 40, 490, 50, 490));
    EXPECT_TRUE(r.hasLine(PINK, 10, 490, 20, 490));
    EXPECT_TRUE(r.hasLine(PINK, 30, 490, 40, 490));

    // 2 x 2 in x and y: z outermost, then x, y innermost.
    e->copiesX = 2;
    e->copiesY = 2;
    e->copyDistanceY = 300000;
    r = record();
    ASSERT_EQ(r.of('L', RED).size(), 4u);
    const std::vector<paintOp> strokes = r.of('L', RED);
    EXPECT_EQ(strokes[0].a, 0);
    EXPECT_EQ(strokes[0].b, 490);
    EXPECT_EQ(strokes[1].a, 0);
    EXPECT_EQ(strokes[1].b, 460);
    EXPECT_EQ(strokes[2].a, 20);
    EXPECT_EQ(strokes[2].b, 490);

    // A nonsense copy count from a file still ends.
    e->copiesX = 0xFFFFFFFFu;
    e->copiesY = 0xFFFFFFFFu;
    e->copiesZ = 0xFFFFFFFFu;
    e->copyDistanceX = e->copyDistanceY = e->copyDistanceZ = 0;
    r = record();
    EXPECT_EQ(r.of('L', RED).size(), 1u);
}

TEST_F(elementPassTest, AdditionalGeometryFollowsEveryCopyOfItsOwner)
{
    penData *a = addPen(RED, PINK, false);
    penData *b = addPen(GREEN, OLIVE, false);
    entityPrimary *owner = addElement({{0, 0}, {1, 0}}, a);
    owner->copiesX = 2;
    owner->copiesY = 2;
    owner->copyDistanceX = 1000000; // 100 mm
    owner->copyDistanceY = 1000000;
    owner->attachments = new entityGroup(project, nullptr);
    auto *extra = new entityBase(project, owner);
    extra->type = ENTITY_TYPE_ADDITIONAL;
    setPoints(extra, {{0, 50}, {5, 50}});
    extra->pen = b;
    extra->copiesX = 3;
    extra->copyDistanceX = 100000; // 10 mm
    owner->attachments->addChild(extra, nullptr, false, false);
    const recordingPainter r = record();
    EXPECT_EQ(r.of('L', RED).size(), 4u);
    const std::vector<paintOp> lines = r.of('L', GREEN);
    EXPECT_EQ(lines.size(), 12u);
    // All twelve at different places.
    for (size_t i = 0; i < lines.size(); ++i)
        for (size_t j = i + 1; j < lines.size(); ++j)
            EXPECT_FALSE(lines[i].a == lines[j].a && lines[i].b == lines[j].b);
    // Groups draw the attachments too.
    project->rootGroup->detachChild(owner, false);
    auto *group = new entityGroup(project, project->rootGroup);
    project->rootGroup->addChild(group, nullptr, false, false);
    group->addChild(owner, nullptr, false, false);
    EXPECT_EQ(record().of('L', GREEN).size(), 12u);
}

TEST_F(elementPassTest, ElementsOutOfSightDrawNothingButTheirJumpsStill)
{
    penData *a = addPen(RED, PINK, true);
    addElement({{10, 10}, {20, 10}}, a);
    // Far to the right of the 600-pixel window, with jumps of its own.
    addElement({{5000, 10}, {5010, 10, true}, {5020, 10}, {5030, 10}}, a);
    addElement({{30, 20}, {40, 20}}, a);
    const recordingPainter r = record();
    EXPECT_EQ(r.of('L', RED).size(), 2u);
    // Into the far element and back out of it: both jumps cross the window.
    EXPECT_TRUE(r.hasLine(PINK, 20, 490, 5000, 490));
    EXPECT_TRUE(r.hasLine(PINK, 5030, 490, 30, 480));
    EXPECT_EQ(r.of('L', PINK).size(), 2u);
}

TEST_F(elementPassTest, OnlyStaleGeometryIsComputedBeforeItIsDrawn)
{
    penData *a = addPen(RED, PINK, false);
    auto *group = new entityGroup(project, project->rootGroup);
    project->rootGroup->addChild(group, nullptr, false, false);
    entityPrimary *kept = addElement({{10, 10}, {20, 10}}, a, group);
    entityPrimary *moved = addElement({{10, 50}, {20, 50}}, a);
    project->rootGroup->geometryValid = 1;
    group->geometryValid = 1;
    // Up to date: drawn as it stands (its first point moved off its source
    // point shows whether it was computed again).
    kept->transformedPoints[0].x = 15;
    // Moved and not yet computed: computed before it is drawn.
    vado_matrix_translate(moved->matrix, 0, 100, 0);
    moved->geometryValid = 0;

    const recordingPainter r = record();
    EXPECT_TRUE(r.hasLine(RED, 15, 490, 20, 490));
    EXPECT_TRUE(r.hasLine(RED, 10, 350, 20, 350));
    EXPECT_FALSE(r.hasLine(RED, 10, 450, 20, 450));
    EXPECT_EQ(moved->geometryValid, 1);
    EXPECT_DOUBLE_EQ(kept->transformedPoints[0].x, 15);
}

TEST_F(elementPassTest, LargeElementsWhileDraggingShowTheirBoxOrNothing)
{
    penData *a = addPen(RED, PINK, true);
    auto *big = new entityPrimary(project, project->rootGroup);
    const int n = 10001;
    big->points = vado_geom_realloc(nullptr, n);
    big->transformedPoints = vado_geom_realloc(nullptr, n);
    for (int i = 0; i < n; ++i) {
        geometryPoint g{};
        g.x = 10 + (i % 100);
        g.y = 10 + i / 100;
        big->points[i] = big->transformedPoints[i] = g;
    }
    big->pointCount = n;
    big->computeBounds();
    big->geometryValid = 1;
    big->pen = a;
    project->rootGroup->addChild(big, nullptr, false, false);

    // An edit drag runs: the pointer took the move handle on the frame
    // above big's box (10 pixels in, 5 above) and holds the button there.
    const auto mouse = [&](wxEventType type, bool held) {
        wxMouseEvent event(type);
        event.m_x = 20;
        event.m_y = H - 115;
        event.m_leftDown = held;
        event.SetEventObject(canvas);
        canvas->OnMouseEvent(event);
    };
    canvas->SelectOnly(big);
    mouse(wxEVT_MOTION, false);
    ASSERT_EQ(canvas->EditMode(), EDIT_MODE_MOVE);
    mouse(wxEVT_LEFT_DOWN, true);
    mouse(wxEVT_MOTION, true);
    canvas->ClearSelection();
    recordingPainter r = record();
    EXPECT_TRUE(r.of('L').empty());
    ASSERT_EQ(r.of('R').size(), 1u);
    const paintOp box = r.of('R')[0];
    EXPECT_EQ(box.a, 10);
    EXPECT_EQ(box.b, H - 110);
    EXPECT_EQ(box.c, 100);
    EXPECT_EQ(box.d, 101);
    EXPECT_FALSE(box.filled);

    document->selection().addChild(big, nullptr, false, false);
    r = record();
    EXPECT_TRUE(r.ops.empty());
    document->selection().clearList();

    mouse(wxEVT_LEFT_UP, false); // the drag is over
    EXPECT_GT(record().of('L', RED).size(), 0u);
}

TEST_F(elementPassTest, LinePairsOfTheSelectedElement)
{
    penData *a = addPen(RED, PINK, false);
    entityPrimary *e = addElement({{0, 0}, {100, 0}}, a);
    e->pairs = vado_geom_pair_realloc(nullptr, 3);
    ASSERT_NE(e->pairs, nullptr);
    std::memset(e->pairs, 0, 3 * sizeof(geometryPair));
    e->pairCount = 3;
    e->pairs[0].kind = 1;
    e->pairs[0].x0 = 10;
    e->pairs[0].y0 = 20;
    e->pairs[0].x1 = 30;
    e->pairs[0].y1 = 20;
    e->pairs[1].kind = 2;
    e->pairs[1].x0 = 10;
    e->pairs[1].y0 = 50;
    e->pairs[1].x1 = 40;
    e->pairs[1].y1 = 30;
    e->pairs[2].kind = 4;
    e->pairs[2].x0 = 100;
    e->pairs[2].y0 = 100;
    // Not selected: no pairs.
    EXPECT_TRUE(record().of('L', BLUE).empty());
    document->selection().addChild(e, nullptr, false, false);
    const recordingPainter r = record();
    EXPECT_TRUE(r.hasLine(BLUE, 10, 480, 30, 480));
    bool box = false;
    for (const paintOp &op : r.of('R', BLUE))
        box = box || (op.a == 10 && op.b == 450 && op.c == 30 && op.d == 20);
    EXPECT_TRUE(box);
    // The cross: m = dotTolerance = trunc(2 x 0.5 + 3) = 4, diagonals one
    // pixel beyond the opposite corner.
    EXPECT_TRUE(r.hasLine(BLUE, 96, 404, 105, 395));
    EXPECT_TRUE(r.hasLine(BLUE, 96, 396, 105, 405));
    document->selection().clearList();
}

TEST_F(elementPassTest, ImagesInTheTopViewAndEdgeOnInTheSideViews)
{
    entityImage *image = addImage(20, 10, *wxRED, 30, 100);
    {
        canvasViewState shown = canvas->GetViewState();
        shown.zoom = 2;
        canvas->SetViewState(shown);
    }
    recordingPainter r = record();
    ASSERT_EQ(r.of('B').size(), 1u);
    const paintOp b = r.of('B')[0];
    EXPECT_EQ(b.a, 60);
    EXPECT_EQ(b.b, H - 200);
    EXPECT_EQ(b.c, 40);
    EXPECT_EQ(b.d, 20);
    // The bitmap is reused as long as its size stays.
    const wxBitmap cached = image->viewBitmap;
    record();
    EXPECT_TRUE(image->viewBitmap.IsSameAs(cached));
    {
        canvasViewState shown = canvas->GetViewState();
        shown.zoom = 3;
        canvas->SetViewState(shown);
    }
    record();
    EXPECT_FALSE(image->viewBitmap.IsSameAs(cached));
    EXPECT_EQ(image->viewBitmap.GetWidth(), 60);

    // The pixels: red where the image lies, under a stroke drawn across it.
    {
        canvasViewState shown = canvas->GetViewState();
        shown.zoom = 2;
        canvas->SetViewState(shown);
    }
    penData *pen = addPen(BLUE, GREY, false);
    addElement({{30, 97}, {50, 97}}, pen);
    const wxImage picture = paint();
    EXPECT_EQ(rgbAt(picture, 70, H - 195), 0x0000FFu); // red image
    EXPECT_EQ(rgbAt(picture, 70, H - 194), BLUE); // the stroke on top
    EXPECT_EQ(rgbAt(picture, 110, H - 195), project->backgroundColour);

    // Side views: a black line from the first to the second corner.
    makeCanvas(VIEW_FRONT);
    r = record();
    EXPECT_TRUE(r.of('B').empty());
    EXPECT_TRUE(r.hasLine(0x000000, 30, H, 50, H));

    // Hidden layer: nothing.
    makeCanvas(VIEW_TOP);
    image->layer = 2;
    hideLayer(2);
    EXPECT_TRUE(record().of('B').empty());
}

TEST_F(elementPassTest, BigImagesAreScaledOnlyForTheirVisiblePart)
{
    entityImage *image = addImage(200, 100, *wxGREEN, 0, 100);
    image->displayImage->SetRGB(wxRect(100, 0, 100, 100), 0, 0, 255); // right half blue
    // 1000 pixels per mm: the whole image would be 200000 x 100000 pixels.
    {
        canvasViewState shown = canvas->GetViewState();
        shown.zoom = 1000;
        shown.offsetX = -99700; // x = 99.7 mm at the left edge
        shown.offsetY = -99800; // y = 100 mm at window row 300
        canvas->SetViewState(shown);
    }
    recordingPainter r = record();
    ASSERT_EQ(r.of('B').size(), 1u);
    const paintOp b = r.of('B')[0];
    EXPECT_EQ(b.a, 0);
    EXPECT_EQ(b.b, 300);
    EXPECT_EQ(b.c, W);
    EXPECT_EQ(b.d, H - 300);
    const wxImage picture = paint();
    // Green up to x = 100 mm (window column 300), blue after it.
    EXPECT_EQ(rgbAt(picture, 299, 400), GREEN);
    EXPECT_EQ(rgbAt(picture, 300, 400), BLUE);
    EXPECT_EQ(rgbAt(picture, 300, 299), project->backgroundColour);
    // Panning makes the visible part anew.
    {
        canvasViewState shown = canvas->GetViewState();
        shown.offsetX -= 50;
        canvas->SetViewState(shown);
    }
    r = record();
    ASSERT_EQ(r.of('B').size(), 1u);
    EXPECT_EQ(paint().GetRed(249, 400), 0);
    EXPECT_EQ(rgbAt(paint(), 250, 400), BLUE);
    // Out of sight: no bitmap at all.
    {
        canvasViewState shown = canvas->GetViewState();
        shown.offsetX = 100000;
        canvas->SetViewState(shown);
    }
    EXPECT_TRUE(record().of('B').empty());
}

// A scanner bitmap read from a project file has its prepared image made
// when the canvas first draws it, not while the file is read, and is drawn
// as one prepared at once: thresholded, one pixel per spot of its pen.
TEST_F(elementPassTest, BitmapsReadFromAFileArePreparedWhenFirstDrawn)
{
    penData *pen = addPen(0, 0, false, 1000); // 0.1 mm: 10 pixels per mm
    auto *bitmap = new entityScannerBitmap(project, project->rootGroup);
    // 4 x 2 mm: blue on the left, olive on the right.
    auto *picture = new wxImage(4, 2);
    picture->SetRGB(wxRect(0, 0, 2, 2), 0, 0, 200);
    picture->SetRGB(wxRect(2, 0, 2, 2), 200, 200, 0);
    bitmap->resolution = 1;
    ASSERT_EQ(bitmap->setImage(picture), 0);
    bitmap->bitmapMode = 2;
    bitmap->pen = pen;
    bitmap->descriptor = new entityDescriptor(1);
    vado_matrix_translate(bitmap->matrix, 30, 100, 0);
    project->rootGroup->addChild(bitmap, bitmap->descriptor, false, false);
    const wxString path = wxFileName::CreateTempFileName("qvbitmap");
    ASSERT_EQ(vadoProject().save(path, project, false), 0);
    project->rootGroup->removeAll(true);

    const uint64_t before = entityImage::preparedPixels();
    ASSERT_EQ(vadoProject().load(path, project, false), PROJECT_LOAD_OK);
    wxRemoveFile(path);
    ASSERT_EQ(project->rootGroup->getChildCount(), 1);
    EXPECT_EQ(entityImage::preparedPixels(), before);

    canvasViewState shown = canvas->GetViewState();
    shown.zoom = 5;
    canvas->SetViewState(shown);
    const wxImage painted = paint();
    EXPECT_EQ(entityImage::preparedPixels() - before, 40u * 20u);
    // Thresholded: 0 stays 0, 200 becomes 255.
    EXPECT_EQ(rgbAt(painted, 155, H - 495), BLUE);
    EXPECT_EQ(rgbAt(painted, 165, H - 495), 0x00FFFFu);
    EXPECT_EQ(rgbAt(painted, 175, H - 495), project->backgroundColour);
}

class canvasPaintTest : public paintTest {
protected:
    void SetUp() override
    {
        paintTest::SetUp();
        // The default project: area 100 mm at (-50, 50), grid 2 mm.
        delete project;
        project = new projectData();
        setProjectDefaults(project);
        makeCanvas(VIEW_TOP);
        canvas->SetSize(0, 0, 500, 400);
        canvas->SetParentHeight(400);
        canvas->ZoomToWorkingArea();
    }
};

TEST_F(canvasPaintTest, GridDotsLieOnTheRoundedStepInsideTheArea)
{
    ASSERT_DOUBLE_EQ(canvas->GetViewState().zoom, 3.9);
    ASSERT_EQ(project->gridX, 2000);
    const int x0 = canvas->MmToPixelX(-50); // 55
    const int top = 400 - canvas->MmToPixelY(50); // 5
    const uint32_t grey = penColour(wxLIGHT_GREY->Red(), wxLIGHT_GREY->Green(), wxLIGHT_GREY->Blue());
    const wxImage picture = paint();
    // Pitch 7 pixels: the 14th column at 98 pixels, none at 109.
    EXPECT_EQ(rgbAt(picture, x0 + 98, top + 7), grey);
    EXPECT_EQ(rgbAt(picture, x0 + 7, top + 14), grey);
    EXPECT_EQ(rgbAt(picture, x0 + 109, top + 7), project->backgroundColour);
    EXPECT_EQ(rgbAt(picture, x0 + 8, top + 7), project->backgroundColour);
    // None on the border, which has the border colour.
    EXPECT_EQ(rgbAt(picture, x0, top + 7), project->borderColour);
    EXPECT_EQ(rgbAt(picture, x0 + 7, top), project->borderColour);
    EXPECT_EQ(canvas->MmToPixelX(50) - x0, 390);

    // Below 2 pixels per step there is no grid.
    {
        canvasViewState shown = canvas->GetViewState();
        shown.zoom = 0.9;
        canvas->SetViewState(shown);
    }
    const int x1 = canvas->MmToPixelX(-50);
    const int top1 = 400 - canvas->MmToPixelY(50);
    const wxImage coarse = paint();
    EXPECT_EQ(rgbAt(coarse, x1 + 5, top1 + 5), project->backgroundColour);
}

TEST_F(canvasPaintTest, GridOfAHugeZoomMakesOnlyTheVisibleDots)
{
    // 10 pixels per micrometre: the area is a billion pixels wide. Only the
    // dots inside the window are made, so this returns at once.
    {
        canvasViewState shown = canvas->GetViewState();
        shown.zoom = CANVAS_MAX_ZOOM;
        shown.offsetX = canvasTruncate(50 * CANVAS_MAX_ZOOM - 3); // x = -50 mm at column -3
        shown.offsetY = canvasTruncate(-50 * CANVAS_MAX_ZOOM + 400 - 4);
        canvas->SetViewState(shown);
    }
    recordingPainter r(wxRect(0, 0, 500, 400));
    canvas->DrawGrid(r, canvas->MmToPixelX(-50), canvas->MmToPixelY(50),
                     canvasTruncate(project->workingAreaWidth * canvas->GetViewState().zoom * 0.001));
    // Grid step 200000 pixels: only the dot row nearest the corner is not
    // visible either (it is 200000 pixels away).
    EXPECT_TRUE(r.ops.empty());
    const wxImage picture = paint();
    EXPECT_EQ(rgbAt(picture, 3, 4), project->borderColour); // the corner of the area
}

TEST_F(canvasPaintTest, SidePanelsOfTheWorkingAreaAndTheSelectionFrame)
{
    penData *pen = project->pens[0];
    entityPrimary *e = addElement({{0, 0}, {10, 0}, {10, 10}}, pen);
    document->selection().addChild(e, nullptr, false, false);
    recordingPainter r(wxRect(0, 0, 500, 400));
    canvas->DrawSelection(r);
    const int l = canvas->MmToPixelX(0);
    const int t = 400 - canvas->MmToPixelY(10);
    const int rt = canvas->MmToPixelX(10);
    const int bt = 400 - canvas->MmToPixelY(0);
    // Frame 9 pixels outside, box, and the handles: rotate (red), aspect
    // (medium grey), free scale (light grey) twice, sides (grey) twice,
    // slant (cyan) twice.
    auto has = [&](int u, int v, int w, int h, bool filled) {
        for (const paintOp &op : r.of('R'))
            if (op.a == u && op.b == v && op.c == w && op.d == h && op.filled == filled)
                return true;
        return false;
    };
    EXPECT_TRUE(has(l - 9, t - 9, rt - l + 19, bt - t + 19, false));
    EXPECT_TRUE(has(l, t, rt - l + 1, bt - t + 1, false));
    EXPECT_TRUE(has(l - 9, t - 9, 10, 10, true));
    EXPECT_TRUE(has(rt, bt, 10, 10, true));
    EXPECT_TRUE(has(rt, t - 9, 10, 10, true));
    EXPECT_TRUE(has(l - 9, bt, 10, 10, true));
    EXPECT_EQ(r.of('R').size(), 2u + 6u + 2u);
    document->selection().clearList();
}

TEST_F(canvasPaintTest, TheFirstFitWaitsForAPaintWhoseSelectionStepRunsToItsEnd)
{
    penData *pen = project->pens[0];
    entityPrimary *e = addElement({{0, 0}, {10, 0}, {10, 10}}, pen);
    entityPostproc tool(project, e);
    const canvasViewState moved{2.0, 10, 20, 30, VIEW_TOP};
    canvas->SetViewState(moved);
    document->firstFit().initialFitPending = true;

    // A post-processing tool alone: the selection step ends after the outer
    // frame, and the first fit is not made.
    document->selection().addChild(&tool, nullptr, false, false);
    paint();
    EXPECT_TRUE(document->firstFit().initialFitPending);
    EXPECT_DOUBLE_EQ(canvas->GetViewState().zoom, 2.0);
    EXPECT_EQ(canvas->GetViewState().offsetX, 10);

    // Nothing selected, or an element drawn with its handles: the paint
    // fits the working area, once.
    for (bool withElement : {false, true}) {
        SCOPED_TRACE(withElement ? "element selected" : "nothing selected");
        document->selection().clearList();
        if (withElement)
            document->selection().addChild(e, nullptr, false, false);
        canvas->SetViewState(moved);
        document->firstFit().initialFitPending = true;
        paint();
        EXPECT_FALSE(document->firstFit().initialFitPending);
        EXPECT_DOUBLE_EQ(canvas->GetViewState().zoom, 3.9);
        EXPECT_EQ(canvas->GetViewState().offsetX, 250);
        EXPECT_EQ(canvas->GetViewState().offsetY, 200);
        canvas->SetViewState(moved);
        paint();
        EXPECT_DOUBLE_EQ(canvas->GetViewState().zoom, 2.0);
    }
    document->selection().clearList();
}

} // namespace

namespace {

// The DC painter on a real bitmap: what it batches, skips and clips must
// come out as plain drawing would.
TEST(CanvasDCPainter, BatchedClippedAndRecolouredLinesLandOnTheirPixels)
{
    wxBitmap target(200, 100);
    {
        wxMemoryDC dc(target);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        if (wxGraphicsContext *gc = dc.GetGraphicsContext())
            gc->SetAntialiasMode(wxANTIALIAS_NONE);
        canvasDCPainter painter(dc);
        // A polyline whose colour changes at a shared point.
        painter.setPen(RED, 1);
        painter.line(10, 10, 50, 10);
        painter.line(50, 10, 50, 40);
        painter.setPen(BLUE, 1);
        painter.line(50, 40, 90, 40);
        // A line from far outside, through the window.
        painter.setPen(GREEN, 1);
        painter.line(-100000000, 70, 100000000, 70);
        // Wholly outside: skipped, and the next line still gets its pen.
        painter.line(300, 0, 400, 90);
        painter.setPen(OLIVE, 3);
        painter.line(120, 20, 180, 20);
        painter.flush();
        EXPECT_EQ(painter.segmentsIn, 6u);
        EXPECT_EQ(painter.segmentsDrawn, 5u);
        // Three pens, so at least three DC calls; the red run is one call.
        EXPECT_EQ(painter.lineCalls, 4u);
    }
    const wxImage picture = target.ConvertToImage();
    auto at = [&](int x, int y) {
        return penColour(picture.GetRed(x, y), picture.GetGreen(x, y), picture.GetBlue(x, y));
    };
    EXPECT_EQ(at(30, 10), RED);
    EXPECT_EQ(at(50, 25), RED);
    EXPECT_EQ(at(70, 40), BLUE);
    EXPECT_EQ(at(0, 70), GREEN);
    EXPECT_EQ(at(199, 70), GREEN);
    EXPECT_EQ(at(150, 19), OLIVE);
    EXPECT_EQ(at(150, 21), OLIVE);
    EXPECT_EQ(at(150, 23), 0xFFFFFFu);
}

} // namespace
