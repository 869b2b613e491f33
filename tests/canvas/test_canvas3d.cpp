// The 3D canvas under Xvfb: what its passes draw, its mouse and zoom
// operations, and the view modes of the switcher that show it.

#include "test_paint_support.h"

#include "canvas/DrawCanvas.h"
#include "canvas/DrawCanvas3D.h"
#include "canvas/DrawCanvasSwitcher.h"

namespace {

constexpr uint32_t RED = 0x0000FF;
constexpr uint32_t GREEN = 0x00FF00;
constexpr uint32_t BLUE_RGB = 0xFF0000;

// Whether what the canvas drew last for the element (its projected extent)
// lies inside the canvas and fills it in one direction, as after a fit.
void expectFitted(const entityBase *element, const DrawCanvasBase *canvas)
{
    const wxSize size = canvas->GetSize();
    const double u0 = element->projectedMinX * canvas->GetViewState().zoom + canvas->GetViewState().offsetX;
    const double u1 = element->projectedMaxX * canvas->GetViewState().zoom + canvas->GetViewState().offsetX;
    const double v0 = element->projectedMinY * canvas->GetViewState().zoom + canvas->GetViewState().offsetY;
    const double v1 = element->projectedMaxY * canvas->GetViewState().zoom + canvas->GetViewState().offsetY;
    EXPECT_GE(u0, -1);
    EXPECT_LE(u1, size.GetWidth() + 1);
    EXPECT_GE(v0, -1);
    EXPECT_LE(v1, size.GetHeight() + 1);
    EXPECT_GT(std::max((u1 - u0) / size.GetWidth(), (v1 - v0) / size.GetHeight()), 0.95);
}

// A 3D canvas of W x H next to the 2D one of paintTest.
class canvas3DTest : public paintTest {
protected:
    void SetUp() override
    {
        paintTest::SetUp();
        document->firstFit().initial3DFitPending = false;
        // The fixture's canvas becomes the 3D one, so that paint() draws it.
        delete canvas;
        view = new DrawCanvas3D(frame, *document, VIEW_3D, &parts);
        view->SetSize(0, 0, W, H);
        view->SetParentHeight(H);
        canvas = view;
    }

    void TearDown() override { paintTest::TearDown(); }

    // No turn, no offsets: model (x, y) lands on pixel (4x, 4y).
    void flatView()
    {
        view3DState s;
        s.offsetX = 0;
        s.offsetY = 0;
        view->SetView3DState(s);
    }

    recordingPainter scene()
    {
        recordingPainter painter(wxRect(0, 0, W, H));
        view->DrawScene(painter);
        return painter;
    }

    recordingPainter elements()
    {
        recordingPainter painter(wxRect(0, 0, W, H));
        view->DrawElements(painter);
        return painter;
    }

    DrawCanvas3D *view = nullptr;
};

TEST_F(canvas3DTest, ElementsAreDrawnStrokeByStrokeWithTheirLoneDots)
{
    struct row {
        const char *what;
        std::vector<pt> points;
        int32_t spot;
        std::vector<paintOp> expected; // kind and coordinates only
    };
    // Spot 0 gives a dot radius of 0.5 (a pixel); spot 10000 (1 mm) at zoom 4
    // gives 2 pixels.
    const row rows[] = {
        {"marked then jump: the last point is lone",
         {{10, 10}, {20, 10, true}, {30, 30}},
         0,
         {{'L', 0, 0, 40, 40, 80, 40, false}, {'P', 0, 0, 120, 120, 0, 0, false}}},
        {"all jumps: every point a dot",
         {{10, 10, true}, {20, 10, true}, {30, 30}},
         0,
         {{'P', 0, 0, 40, 40, 0, 0, false}, {'P', 0, 0, 80, 40, 0, 0, false}, {'P', 0, 0, 120, 120, 0, 0, false}}},
        {"jump in the middle of strokes",
         {{10, 10}, {20, 10, true}, {30, 30}, {40, 30}},
         0,
         {{'L', 0, 0, 40, 40, 80, 40, false}, {'L', 0, 0, 120, 120, 160, 120, false}}},
        {"single point, big spot", {{10, 20}}, 10000, {{'D', 0, 0, 40, 80, 2, 0, false}}},
        {"single point, small spot", {{10, 20}}, 1000, {{'P', 0, 0, 40, 80, 0, 0, false}}},
    };
    for (const row &r : rows) {
        project->rootGroup->removeAll(true);
        flatView();
        penData *pen = addPen(RED, GREEN, false, r.spot);
        entityPrimary *e = addElement({}, pen);
        const int n = static_cast<int>(r.points.size());
        // Source and transformed points alike, so that a recomputation of
        // the geometry keeps them.
        e->points = vado_geom_realloc(e->points, n);
        e->transformedPoints = vado_geom_realloc(e->transformedPoints, n);
        for (int i = 0; i < n; ++i) {
            geometryPoint g{};
            g.x = r.points[i].x;
            g.y = r.points[i].y;
            g.flags = r.points[i].jump ? VADO_PT_JUMP : 0;
            e->points[i] = g;
            e->transformedPoints[i] = g;
        }
        e->pointCount = n;
        e->computeBounds();
        e->geometryValid = 1;
        const recordingPainter p = elements();
        std::vector<paintOp> drawn;
        for (const paintOp &op : p.ops)
            if (op.colour == RED)
                drawn.push_back(op);
        ASSERT_EQ(drawn.size(), r.expected.size()) << r.what;
        for (size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(drawn[i].kind, r.expected[i].kind) << r.what << " op " << i;
            EXPECT_EQ(drawn[i].a, r.expected[i].a) << r.what << " op " << i;
            EXPECT_EQ(drawn[i].b, r.expected[i].b) << r.what << " op " << i;
            EXPECT_EQ(drawn[i].c, r.expected[i].c) << r.what << " op " << i;
            if (drawn[i].kind == 'L') {
                EXPECT_EQ(drawn[i].d, r.expected[i].d) << r.what << " op " << i;
                EXPECT_EQ(drawn[i].width, 1) << r.what;
            }
        }
        // The extent covers every projected point (view millimetres).
        double maxX = -1e9;
        for (const pt &q : r.points)
            maxX = std::max(maxX, q.x);
        EXPECT_DOUBLE_EQ(e->projectedMinX, 10) << r.what;
        EXPECT_DOUBLE_EQ(e->projectedMaxX, maxX) << r.what;
    }
}

TEST_F(canvas3DTest, ASmallSpotIsRaisedToHalfAPixel)
{
    penData *pen = addPen(RED, GREEN, false, 1000); // 0.1 mm
    addElement({{0, 0}, {10, 10}}, pen);
    flatView();
    const recordingPainter p = elements();
    ASSERT_EQ(p.of('L', RED).size(), 1u);
    EXPECT_EQ(p.of('L', RED)[0].width, 1);
    EXPECT_EQ(view->DotTolerance(), 4);
}

TEST_F(canvas3DTest, NestedCopiesMultiply)
{
    penData *pen = addPen(RED, GREEN, false);
    auto *group = new entityGroup(project, project->rootGroup);
    project->rootGroup->addChild(group, nullptr, false, false);
    group->copiesY = 3;
    group->copyDistanceY = 200000; // 20 mm
    entityPrimary *e = addElement({{0, 0}, {5, 0}}, pen, group);
    e->copiesX = 2;
    e->copyDistanceX = 100000; // 10 mm
    flatView();
    const recordingPainter p = elements();
    const std::vector<paintOp> lines = p.of('L', RED);
    ASSERT_EQ(lines.size(), 6u);
    for (int gy = 0; gy < 3; ++gy)
        for (int ex = 0; ex < 2; ++ex)
            EXPECT_TRUE(p.hasLine(RED, 40 * ex, 80 * gy, 40 * ex + 20, 80 * gy)) << ex << ", " << gy;
}

// The 3D view walks elements as the 2D drawing does: an attachment goes
// with every copy of its owner (it once went with the owner's group copy
// only, so a copied element showed its attachment once), and an element's
// extent holds all its copies.
TEST_F(canvas3DTest, AttachmentsFollowEveryCopyOfTheirOwnerAsIn2D)
{
    penData *a = addPen(RED, GREEN, false);
    penData *b = addPen(BLUE_RGB, 0x123456, false);
    auto *group = new entityGroup(project, project->rootGroup);
    project->rootGroup->addChild(group, nullptr, false, false);
    group->copiesY = 2;
    group->copyDistanceY = 200000; // 20 mm
    entityPrimary *owner = addElement({{0, 0}, {5, 0}}, a, group);
    owner->copiesX = 2;
    owner->copyDistanceX = 100000; // 10 mm
    owner->attachments = new entityGroup(project, nullptr);
    auto *extra = new entityBase(project, owner);
    extra->type = ENTITY_TYPE_ADDITIONAL;
    setPoints(extra, {{0, 5}, {5, 5}});
    extra->pen = b;
    owner->attachments->addChild(extra, nullptr, false, false);
    flatView();
    const recordingPainter p = elements();
    EXPECT_EQ(p.of('L', RED).size(), 4u);
    ASSERT_EQ(p.of('L', BLUE_RGB).size(), 4u);
    for (int gy = 0; gy < 2; ++gy)
        for (int ex = 0; ex < 2; ++ex)
            EXPECT_TRUE(p.hasLine(BLUE_RGB, 40 * ex, 80 * gy + 20, 40 * ex + 20, 80 * gy + 20)) << ex << ", " << gy;
    // The owner's extent: both its copies in the last copy of the group;
    // the group's: everything drawn in it.
    EXPECT_DOUBLE_EQ(owner->projectedMinX, 0);
    EXPECT_DOUBLE_EQ(owner->projectedMaxX, 15);
    EXPECT_DOUBLE_EQ(owner->projectedMinY, 20);
    EXPECT_DOUBLE_EQ(owner->projectedMaxY, 20);
    EXPECT_DOUBLE_EQ(group->projectedMinY, 0);
    EXPECT_DOUBLE_EQ(group->projectedMaxY, 25);
    EXPECT_DOUBLE_EQ(group->projectedMaxX, 15);
}

TEST_F(canvas3DTest, OffMovementsJoinElementsInTheEarlierOffColour)
{
    for (bool drawsJumps : {true, false}) {
        project->rootGroup->removeAll(true);
        penData *pen = addPen(RED, GREEN, drawsJumps);
        addElement({{0, 0}, {10, 0, true}, {10, 10}, {20, 10}}, pen);
        penData *other = addPen(BLUE_RGB, 0x123456, false);
        addElement({{50, 50, false, 5}, {60, 50}}, other);
        flatView();
        const recordingPainter p = elements();
        // The jump inside the first element and the move into the second.
        EXPECT_EQ(p.hasLine(GREEN, 40, 0, 40, 40), drawsJumps);
        EXPECT_EQ(p.hasLine(GREEN, 80, 40, 200, 200), drawsJumps);
        EXPECT_EQ(p.of('L', GREEN).size(), drawsJumps ? 2u : 0u);
        EXPECT_TRUE(p.of('L', 0x123456).empty());
    }
}

TEST_F(canvas3DTest, TheWorkingAreaUsesItsWidthAndItsHeight)
{
    project->workingAreaWidth = 200000;
    project->workingAreaHeight = 100000;
    project->workingAreaLeft = 0;
    project->workingAreaTop = 100000;
    project->borderColour = 0x00A0B0;
    const recordingPainter p = scene();
    const view3DState s = view->GetView3DState();
    const view3DPixel a = view3DProject(s, 0, 100, 0);
    const view3DPixel b = view3DProject(s, 200, 100, 0);
    const view3DPixel c = view3DProject(s, 200, 0, 0);
    const view3DPixel d = view3DProject(s, 0, 0, 0);
    EXPECT_TRUE(p.hasLine(0x00A0B0, a.u, a.v, b.u, b.v));
    EXPECT_TRUE(p.hasLine(0x00A0B0, b.u, b.v, c.u, c.v));
    EXPECT_TRUE(p.hasLine(0x00A0B0, c.u, c.v, d.u, d.v));
    EXPECT_TRUE(p.hasLine(0x00A0B0, d.u, d.v, a.u, a.v));
    EXPECT_EQ(p.of('L', 0x00A0B0).size(), 4u);
    // Its extent is that of the four corners.
    double minX = 1e9, maxX = -1e9;
    for (double x : {0.0, 200.0})
        for (double y : {0.0, 100.0}) {
            double qx, qy;
            view3DToView(s.matrix, x, y, 0, qx, qy);
            minX = std::min(minX, qx);
            maxX = std::max(maxX, qx);
        }
    EXPECT_DOUBLE_EQ(view->WorkingAreaExtent()->projectedMinX, minX);
    EXPECT_DOUBLE_EQ(view->WorkingAreaExtent()->projectedMaxX, maxX);
}

TEST_F(canvas3DTest, TheMarkerIsARedStarOf61Pixels)
{
    const wxImage marker = DrawCanvas3D::MakeMarkerImage();
    ASSERT_EQ(marker.GetWidth(), 15);
    ASSERT_EQ(marker.GetHeight(), 15);
    ASSERT_TRUE(marker.HasMask());
    int coloured = 0;
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x)
            if (!marker.IsTransparent(x, y))
                ++coloured;
    EXPECT_EQ(coloured, 61);
    struct row {
        int x, y;
        unsigned char fade; // green and blue
    };
    const row rows[] = {{7, 7, 0}, {0, 7, 210}, {7, 14, 210}, {8, 8, 90}, {3, 3, 210}, {8, 9, 150}, {9, 10, 210}};
    for (const row &r : rows) {
        EXPECT_EQ(marker.GetRed(r.x, r.y), 255) << r.x << ", " << r.y;
        EXPECT_EQ(marker.GetGreen(r.x, r.y), r.fade) << r.x << ", " << r.y;
        EXPECT_EQ(marker.GetBlue(r.x, r.y), r.fade) << r.x << ", " << r.y;
    }
    EXPECT_TRUE(marker.IsTransparent(0, 0));
    EXPECT_TRUE(marker.IsTransparent(12, 10));
}

TEST_F(canvas3DTest, ImagesShowAsCrossedFramesAndKeepTheirViewBitmap)
{
    entityImage *image = addImage(20, 10, *wxRED, 5, 30);
    const wxBitmap cached(7, 7);
    image->viewBitmap = cached;
    flatView();
    for (int frameCount = 0; frameCount < 2; ++frameCount) {
        const recordingPainter p = elements();
        EXPECT_EQ(p.of('L', 0x000000).size(), 6u);
        EXPECT_TRUE(p.hasLine(0, 20, 120, 100, 80)); // one diagonal
        EXPECT_TRUE(p.of('B').empty());
        paint();
    }
    EXPECT_TRUE(image->viewBitmap.IsSameAs(cached));
}

TEST_F(canvas3DTest, AHiddenLayerKeepsItsExtent)
{
    penData *pen = addPen(RED, GREEN, false);
    entityPrimary *e = addElement({{0, 0}, {10, 10}}, pen);
    e->layer = 3;
    flatView();
    elements();
    EXPECT_DOUBLE_EQ(e->projectedMaxX, 10);
    hideLayer(3);
    view3DState s = view->GetView3DState();
    view3DPan(s, 100, 0);
    view->SetView3DState(s);
    const recordingPainter p = elements();
    EXPECT_TRUE(p.of('L', RED).empty());
    EXPECT_DOUBLE_EQ(e->projectedMaxX, 10);
}

TEST_F(canvas3DTest, ZoomToSelectionFitsWhatWasDrawnAndIgnoresWhatHasNoSize)
{
    penData *pen = addPen(RED, GREEN, false);
    entityPrimary *dot = addElement({{30, 30, false, 10}}, pen);
    entityPrimary *line = addElement({{-20, -10, false, 40}, {10, 5, false, -40}}, pen);
    auto *group = new entityGroup(project, project->rootGroup);
    project->rootGroup->addChild(group, nullptr, false, false);
    entityPrimary *member = addElement({{100, 100}, {120, 130}}, pen, group);
    (void)member;
    paint();

    // Nothing selected.
    const view3DState before = view->GetView3DState();
    EXPECT_TRUE(view->ZoomToSelection());
    // A single point has no size: nothing changes.
    view->SelectElement(dot, false);
    EXPECT_TRUE(view->ZoomToSelection());
    const view3DState after = view->GetView3DState();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(after.matrix[i], before.matrix[i]);
    EXPECT_EQ(after.offsetX, before.offsetX);

    for (entityBase *target : {static_cast<entityBase *>(line), static_cast<entityBase *>(group)}) {
        view->SelectElement(nullptr, false);
        view->SelectElement(target, false);
        EXPECT_FALSE(view->ZoomToSelection());
        paint();
        // Drawn again, it lies inside the window and fills most of it.
        expectFitted(target, view);
    }
}

TEST_F(canvas3DTest, TheSelectionBoxIsDrawnEvenForAFlatElement)
{
    penData *pen = addPen(RED, GREEN, false);
    entityPrimary *e = addElement({{10, 10}, {100, 10}, {100, 80}}, pen);
    flatView();
    const wxImage plain = paint();
    view->SelectElement(e, false);
    const wxImage selected = paint();
    int blue = 0;
    for (int x = 40; x <= 400; ++x)
        if (rgbAt(selected, x, 40) == 0xFF0000 || rgbAt(selected, x, 320) == 0xFF0000)
            ++blue;
    EXPECT_GT(blue, 100);
    for (int x = 40; x <= 400; ++x)
        EXPECT_NE(rgbAt(plain, x, 320), 0xFF0000u);
}

// A mouse event through the canvas's dispatcher.
void mouse(DrawCanvasBase *canvas, wxEventType type, int x, int y, bool left = false, bool right = false)
{
    wxMouseEvent event(type);
    event.m_x = x;
    event.m_y = y;
    event.m_leftDown = left;
    event.m_rightDown = right;
    event.SetEventObject(canvas);
    canvas->OnMouseEvent(event);
}

TEST_F(canvas3DTest, TheMouseTurnsWithTheRightButtonAndMovesWithTheLeft)
{
    const view3DState start = view->GetView3DState();
    geometryPoint corner{};
    corner.x = 50;
    corner.y = -50;
    corner.z = 20;
    const view3DPixel at = view3DProject(start, corner.x, corner.y, corner.z);

    // Left drag 40 right and 20 up: the drawing follows.
    mouse(view, wxEVT_MOTION, 300, 300);
    mouse(view, wxEVT_LEFT_DOWN, 300, 300, true);
    mouse(view, wxEVT_MOTION, 320, 290, true);
    mouse(view, wxEVT_MOTION, 340, 280, true);
    mouse(view, wxEVT_LEFT_UP, 340, 280);
    const view3DPixel moved = view3DProject(view->GetView3DState(), corner.x, corner.y, corner.z);
    EXPECT_NEAR(moved.u - at.u, 40, 1);
    EXPECT_NEAR(moved.v - at.v, -20, 1);

    // Right drag of 4 pixels to the right: -3 degrees about y.
    view3DState expected = view->GetView3DState();
    view3DRotate(expected, view->RotationCentre(), 0, -3);
    mouse(view, wxEVT_MOTION, 100, 100);
    mouse(view, wxEVT_RIGHT_DOWN, 100, 100, false, true);
    mouse(view, wxEVT_MOTION, 104, 100, false, true);
    const view3DState turned = view->GetView3DState();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(turned.matrix[i], expected.matrix[i], 1e-12) << i;
    // A right release opens no menu and changes nothing.
    mouse(view, wxEVT_RIGHT_UP, 104, 100);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(view->GetView3DState().matrix[i], turned.matrix[i]);
}

TEST_F(canvas3DTest, ZoomScalesTheMatrixNotThePixelZoom)
{
    const double scale = view3DScale(view->GetView3DState());
    view->Zoom(1.15f);
    view->Zoom(0.87f);
    EXPECT_NEAR(view3DScale(view->GetView3DState()), scale * double(1.15f) * double(0.87f), 1e-9);
    EXPECT_DOUBLE_EQ(view->GetViewState().zoom, 4.0);
    // Nothing drawn yet: the working area cannot be fitted.
    const view3DState before = view->GetView3DState();
    view->ZoomToWorkingArea();
    EXPECT_EQ(view->GetView3DState().offsetX, before.offsetX);
    view->Zoom(0.0f);
    EXPECT_NEAR(view3DScale(view->GetView3DState()), view3DScale(before), 1e-12);
}

// The switcher in a frame, with the laser edition's 3D canvas.
class switcher3DTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wxInitAllImageHandlers();
        frame = new wxFrame(nullptr, wxID_ANY, "switcher 3D", wxDefaultPosition, wxSize(900, 700));
        project = new projectData();
        setProjectDefaults(project);
        switcher = new DrawCanvasSwitcher(frame, project);
        switcher->set3DCanvasFactory(DrawCanvas3D::Create);
        // The 2D views keep their scale; the 3D view fits at its first drawing.
        switcher->Document().firstFit().initialFitPending = false;
        switcher->SetSize(0, 0, 801, 600);
        wxSizeEvent event(wxSize(801, 600));
        switcher->OnSize(event);
    }

    void TearDown() override
    {
        switcher->Document().selection().clearList();
        frame->Destroy();
        for (int i = 0; i < 3; ++i)
            wxTheApp->ProcessIdle();
        delete project;
    }

    // The user clicks the view icon with that code on the canvas.
    static void clickIcon(DrawCanvasBase *canvas, int code)
    {
        const int top = code == VIEW_3D ? 93 : code == VIEW_SPLIT ? 123 : 3;
        mouse(canvas, wxEVT_MOTION, 10, top + 5);
        ASSERT_EQ(canvas->HoveredViewIcon(), code);
        mouse(canvas, wxEVT_LEFT_DOWN, 10, top + 5, true);
        mouse(canvas, wxEVT_LEFT_UP, 10, top + 5);
    }

    // The canvas as its paint handler draws it.
    static void paint(DrawCanvasBase *canvas)
    {
        const wxSize size = canvas->GetClientSize();
        wxBitmap target(size.GetWidth(), size.GetHeight());
        wxMemoryDC dc(target);
        canvas->SetParentHeight(canvas->GetParent()->GetClientSize().GetHeight());
        canvas->PreparePaintDC(dc);
        canvas->Draw(dc);
    }

    wxFrame *frame = nullptr;
    projectData *project = nullptr;
    DrawCanvasSwitcher *switcher = nullptr;
};

TEST_F(switcher3DTest, TheUserSwitchesBetweenTheTopThe3DAndTheSplitView)
{
    // Top view -> 3D view through the icon.
    clickIcon(switcher->GetMainCanvas(), VIEW_3D);
    EXPECT_EQ(switcher->GetViewMode(), VIEW_3D);
    auto *view = dynamic_cast<DrawCanvas3D *>(switcher->Get3DCanvas());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(switcher->GetCurrentCanvas(), view);
    EXPECT_TRUE(view->IsShown());
    EXPECT_FALSE(switcher->GetMainCanvas()->IsShown());
    EXPECT_EQ(view->GetRect(), wxRect(0, 0, 801, 600));

    // Its first drawing fits it to the working area; the second draws the
    // fitted view.
    paint(view);
    EXPECT_FALSE(switcher->Document().firstFit().initial3DFitPending);
    paint(view);
    expectFitted(view->WorkingAreaExtent(), view);

    // A turn in the 3D view, then the split view through its icon.
    mouse(view, wxEVT_MOTION, 200, 200);
    mouse(view, wxEVT_MOTION, 260, 230, false, true);
    // The refresh after the drag draws the turned view.
    paint(view);
    clickIcon(view, VIEW_SPLIT);
    EXPECT_EQ(switcher->GetViewMode(), VIEW_SPLIT);
    EXPECT_EQ(switcher->Get3DCanvas(), view);
    EXPECT_EQ(view->GetRect(), wxRect(401, 301, 400, 300));
    for (DrawCanvasBase *canvas : {static_cast<DrawCanvasBase *>(switcher->GetMainCanvas()), switcher->GetRightCanvas(),
                                   switcher->GetFrontCanvas(), switcher->Get3DCanvas()})
        EXPECT_TRUE(canvas->IsShown());
    // Making the side views fitted every view, the 3D one into its quadrant.
    paint(view);
    expectFitted(view->WorkingAreaExtent(), view);

    // The mouse over the 3D quadrant makes it the current canvas, and the
    // switcher's zoom reaches it.
    mouse(view, wxEVT_MOTION, 200, 150);
    EXPECT_EQ(switcher->GetCurrentCanvas(), view);
    const double scale = view3DScale(view->GetView3DState());
    switcher->Zoom(1.15f);
    EXPECT_NEAR(view3DScale(view->GetView3DState()), scale * double(1.15f), 1e-9);
    switcher->Zoom(1.0f / 1.15f);

    // Back to the top view and to the 3D view: the same canvas, with the
    // view it had.
    const view3DState turned = view->GetView3DState();
    // The split view shows the icons on the top view's quadrant only.
    clickIcon(switcher->GetMainCanvas(), VIEW_TOP);
    EXPECT_EQ(switcher->GetViewMode(), VIEW_TOP);
    EXPECT_FALSE(view->IsShown());
    clickIcon(switcher->GetMainCanvas(), VIEW_3D);
    EXPECT_EQ(switcher->Get3DCanvas(), view);
    EXPECT_TRUE(view->IsShown());
    EXPECT_EQ(view->GetRect(), wxRect(0, 0, 801, 600));
    const view3DState again = view->GetView3DState();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(again.matrix[i], turned.matrix[i], 1e-9 * (1 + std::fabs(turned.matrix[i])));

    // Zoom to the working area through the switcher fits the full window.
    switcher->ZoomToWorkingArea();
    paint(view);
    expectFitted(view->WorkingAreaExtent(), view);
}

TEST_F(switcher3DTest, TheSplitViewMadeFirstShowsThe3DQuadrant)
{
    switcher->SetViewMode(VIEW_SPLIT);
    auto *view = dynamic_cast<DrawCanvas3D *>(switcher->Get3DCanvas());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetRect(), wxRect(401, 301, 400, 300));
    // Before any mouse event the current canvas is the main one.
    EXPECT_EQ(switcher->GetCurrentCanvas(), switcher->GetMainCanvas());
    paint(view);
    paint(view);
    expectFitted(view->WorkingAreaExtent(), view);
}

} // namespace
