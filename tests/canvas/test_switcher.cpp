// The canvas switcher's view modes and layout, and the mouse dispatch of
// the canvases (position text, view icons), under Xvfb.

#include "test_paint_support.h"

#include "app/MainWin.h"
#include "app/guiHostServices.h"
#include "canvas/DrawCanvas.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "document/projectDocument.h"
#include "widgets/toolkitLayout.h"

#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/statusbr.h>

namespace {

// A canvas that counts what the dispatcher and the switcher ask of it.
class countingCanvas : public DrawCanvasBase {
public:
    countingCanvas(wxWindow *parent, projectDocument &document, int view) : DrawCanvasBase(parent, document, view) {}
    void OnMouse(wxMouseEvent &) override { ++mouseCalls; }
    void ZoomToWorkingArea() override
    {
        ++fits;
        DrawCanvasBase::ZoomToWorkingArea();
    }
    void Refresh(bool eraseBackground, const wxRect *rect) override
    {
        ++refreshes;
        DrawCanvasBase::Refresh(eraseBackground, rect);
    }
    int mouseCalls = 0;
    int fits = 0;
    int refreshes = 0;
};

// The program's host with a status bar of the test's own in place of the
// main window's: the canvases write their texts into it.
class statusBarHost : public guiHostServices {
public:
    statusTextField field;
    void setStatusText(const wxString &text, bool temporary) override { field.show(text, temporary); }
    void setPositionText(const wxString &text) override { field.showPosition(text); }
};

countingCanvas *made3D = nullptr;
DrawCanvasBase *make3D(wxWindow *parent, projectDocument &document)
{
    made3D = new countingCanvas(parent, document, VIEW_3D);
    return made3D;
}

class switcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wxInitAllImageHandlers();
        made3D = nullptr;
        frame = new wxFrame(nullptr, wxID_ANY, "switcher", wxDefaultPosition, wxSize(900, 700));
        project = new projectData();
        setProjectDefaults(project);
        // Canvases made beside the switcher share its document.
        document = std::make_unique<projectDocument>(project);
        document->firstFit().initialFitPending = false;
        switcher = new DrawCanvasSwitcher(frame, *document, &shell);
        switcher->set3DCanvasFactory(nullptr);
        resize(801, 600);
    }

    void TearDown() override
    {
        document->selection().clearList();
        frame->Destroy();
        for (int i = 0; i < 3; ++i)
            wxTheApp->ProcessIdle();
        document.reset();
        delete project;
    }

    void resize(int w, int h)
    {
        switcher->SetSize(0, 0, w, h);
        wxSizeEvent event(wxSize(w, h));
        switcher->OnSize(event);
    }

    // A mouse event of that type at a window position, through the
    // canvas's dispatcher.
    static void mouse(DrawCanvasBase *canvas, wxEventType type, int x, int y, bool leftDown = false)
    {
        wxMouseEvent event(type);
        event.m_x = x;
        event.m_y = y;
        event.m_leftDown = leftDown;
        event.SetEventObject(canvas);
        canvas->OnMouseEvent(event);
    }

    wxFrame *frame = nullptr;
    projectData *project = nullptr;
    std::unique_ptr<projectDocument> document;
    DrawCanvasSwitcher *switcher = nullptr;
    statusBarHost shell;
};

TEST_F(switcherTest, StartsWithTheMainCanvasAlone)
{
    EXPECT_EQ(switcher->GetViewMode(), VIEW_TOP);
    ASSERT_NE(switcher->GetMainCanvas(), nullptr);
    EXPECT_EQ(switcher->GetCurrentCanvas(), switcher->GetMainCanvas());
    EXPECT_EQ(switcher->GetRightCanvas(), nullptr);
    EXPECT_EQ(switcher->GetFrontCanvas(), nullptr);
    EXPECT_EQ(switcher->Get3DCanvas(), nullptr);
    EXPECT_EQ(switcher->GetMainCanvas()->ViewKind(), VIEW_TOP);
    EXPECT_EQ(switcher->GetMainCanvas()->GetSize(), wxSize(801, 600));
    EXPECT_EQ(switcher->GetBackgroundColour(), *wxBLACK);
}

// A switcher given a parameter notebook: its main canvas puts the property
// panel there once, and the parts its canvases share forget the windows
// that go before them; windows that outlive the switcher report to nothing.
TEST_F(switcherTest, PanelPartsFollowTheWindowsTheyWereGiven)
{
    for (bool notebookFirst : {true, false}) {
        SCOPED_TRACE(notebookFirst ? "notebook first" : "switcher first");
        auto *notebook = new wxNotebook(frame, wxID_ANY);
        auto *none = new wxPanel(notebook, wxID_ANY);
        notebook->AddPage(none, "None");
        auto *withPanel = new DrawCanvasSwitcher(frame, *document, &shell, notebook, none);
        canvasPanelParts &parts = withPanel->PanelParts();
        EXPECT_EQ(parts.parameterNotebook, notebook);
        EXPECT_EQ(parts.emptyParameterPage, none);
        ASSERT_EQ(notebook->GetPageCount(), 4u);
        EXPECT_EQ(notebook->GetPage(1), parts.geometryPage);
        EXPECT_EQ(parts.coordinatesGrid, withPanel->GetMainCanvas()->Panel().grid);
        EXPECT_EQ(parts.coordinatesGrid->GetParent(), static_cast<scrolledPage *>(parts.geometryPage)->content());
        for (int layer = 0; layer < LAYER_COUNT; ++layer)
            EXPECT_EQ(parts.layerVisibleBoxes[layer], withPanel->GetMainCanvas()->Panel().layerVisibleBoxes[layer]);
        // A second main canvas of the window builds no second panel.
        {
            DrawCanvas second(withPanel, *document, VIEW_TOP);
            EXPECT_FALSE(second.Panel().built());
            EXPECT_EQ(notebook->GetPageCount(), 4u);
            EXPECT_EQ(&second.PanelParts(), &parts);
        }
        // The fixture's switcher has a panel of its own: none.
        EXPECT_EQ(switcher->PanelParts().coordinatesGrid, nullptr);
        EXPECT_EQ(switcher->PanelParts().parameterNotebook, nullptr);

        if (notebookFirst) {
            notebook->Destroy();
            EXPECT_EQ(parts.parameterNotebook, nullptr);
            EXPECT_EQ(parts.emptyParameterPage, nullptr);
            EXPECT_EQ(parts.shownParameterPage, nullptr);
            EXPECT_EQ(parts.geometryPage, nullptr);
            EXPECT_EQ(parts.coordinatesGrid, nullptr);
            for (wxCheckBox *box : parts.layerVisibleBoxes)
                EXPECT_EQ(box, nullptr);
            EXPECT_TRUE(parts.isLayerVisible(5));
            withPanel->Destroy();
        } else {
            // The pages stay with the notebook; their going reaches no
            // switcher (the sanitizer would report it).
            withPanel->Destroy();
            EXPECT_EQ(notebook->GetPageCount(), 4u);
            notebook->Destroy();
        }
    }
}

TEST_F(switcherTest, ASideViewIsMadeAndFittedOnceAndThenKept)
{
    switcher->SetViewMode(VIEW_RIGHT);
    DrawCanvasBase *right = switcher->GetRightCanvas();
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->ViewKind(), VIEW_RIGHT);
    EXPECT_EQ(switcher->GetViewMode(), VIEW_RIGHT);
    EXPECT_EQ(switcher->GetCurrentCanvas(), right);
    EXPECT_TRUE(right->IsShown());
    EXPECT_FALSE(switcher->GetMainCanvas()->IsShown());
    EXPECT_EQ(right->GetPosition(), wxPoint(0, 0));
    EXPECT_EQ(right->GetSize(), wxSize(801, 600));
    // Fitted to the width of the 100 mm area.
    EXPECT_DOUBLE_EQ(right->GetViewState().zoom, 0.975 * 801 / 100);
    EXPECT_EQ(right->GetViewState().offsetZ, 300);

    {
        canvasViewState shown = right->GetViewState();
        shown.zoom = 7.0;
        right->SetViewState(shown);
    }
    switcher->SetViewMode(VIEW_TOP);
    EXPECT_TRUE(switcher->GetMainCanvas()->IsShown());
    EXPECT_FALSE(right->IsShown());
    switcher->SetViewMode(VIEW_RIGHT);
    EXPECT_EQ(switcher->GetRightCanvas(), right);
    EXPECT_EQ(right->GetViewState().zoom, 7.0);
}

TEST_F(switcherTest, SplitViewLaysOutFourQuadrants)
{
    switcher->set3DCanvasFactory(make3D);
    switcher->SetViewMode(VIEW_SPLIT);
    ASSERT_NE(switcher->GetRightCanvas(), nullptr);
    ASSERT_NE(switcher->GetFrontCanvas(), nullptr);
    ASSERT_NE(switcher->Get3DCanvas(), nullptr);
    EXPECT_EQ(switcher->Get3DCanvas(), made3D);
    EXPECT_TRUE(switcher->IsSplitLayout());
    // 801 x 600: quadrants of 400 x 300 at x 0 and 401, y 0 and 301.
    EXPECT_EQ(switcher->GetMainCanvas()->GetRect(), wxRect(0, 0, 400, 300));
    EXPECT_EQ(switcher->GetRightCanvas()->GetRect(), wxRect(401, 0, 400, 300));
    EXPECT_EQ(switcher->GetFrontCanvas()->GetRect(), wxRect(0, 301, 400, 300));
    EXPECT_EQ(made3D->GetRect(), wxRect(401, 301, 400, 300));
    for (DrawCanvasBase *c : {static_cast<DrawCanvasBase *>(switcher->GetMainCanvas()), switcher->GetRightCanvas(),
                              switcher->GetFrontCanvas(), switcher->Get3DCanvas()})
        EXPECT_TRUE(c->IsShown());
    // All four fitted once; the split fit moves the flip down by the
    // canvas height.
    EXPECT_EQ(made3D->fits, 1);
    EXPECT_DOUBLE_EQ(switcher->GetMainCanvas()->GetViewState().zoom, 0.975 * 300 / 100);
    EXPECT_EQ(switcher->GetFrontCanvas()->GetViewState().offsetZ, 150 + 300);

    // Again, with everything made: no new fit.
    {
        canvasViewState shown = switcher->GetMainCanvas()->GetViewState();
        shown.zoom = 9.0;
        switcher->GetMainCanvas()->SetViewState(shown);
    }
    switcher->SetViewMode(VIEW_TOP);
    switcher->SetViewMode(VIEW_SPLIT);
    EXPECT_EQ(made3D->fits, 1);
    EXPECT_EQ(switcher->GetMainCanvas()->GetViewState().zoom, 9.0);

    // Zoom and zoom to the working area reach all four.
    const double right = switcher->GetRightCanvas()->GetViewState().zoom;
    const double front = switcher->GetFrontCanvas()->GetViewState().zoom;
    switcher->Zoom(2.0f);
    EXPECT_DOUBLE_EQ(switcher->GetMainCanvas()->GetViewState().zoom, 18.0);
    EXPECT_DOUBLE_EQ(switcher->GetRightCanvas()->GetViewState().zoom, right * 2);
    EXPECT_DOUBLE_EQ(switcher->GetFrontCanvas()->GetViewState().zoom, front * 2);
    switcher->ZoomToWorkingArea();
    EXPECT_EQ(made3D->fits, 2);
    EXPECT_DOUBLE_EQ(switcher->GetMainCanvas()->GetViewState().zoom, 0.975 * 3);

    // A refresh reaches every view.
    made3D->refreshes = 0;
    switcher->Refresh(true, nullptr);
    EXPECT_EQ(made3D->refreshes, 1);
}

TEST_F(switcherTest, SplitLayoutFollowsTheSize)
{
    switcher->SetViewMode(VIEW_SPLIT);
    resize(600, 401);
    EXPECT_EQ(switcher->GetMainCanvas()->GetSize(), wxSize(300, 200));
    EXPECT_EQ(switcher->GetRightCanvas()->GetRect(), wxRect(301, 0, 300, 200));
    EXPECT_EQ(switcher->GetFrontCanvas()->GetRect(), wxRect(0, 201, 300, 200));
    switcher->SetViewMode(VIEW_FRONT);
    resize(500, 300);
    EXPECT_EQ(switcher->GetFrontCanvas()->GetRect(), wxRect(0, 0, 500, 300));
}

TEST_F(switcherTest, The3DViewIsMadeWithoutAFit)
{
    switcher->set3DCanvasFactory(make3D);
    switcher->SetViewMode(VIEW_3D);
    ASSERT_NE(made3D, nullptr);
    EXPECT_EQ(made3D->fits, 0);
    EXPECT_EQ(switcher->GetCurrentCanvas(), made3D);
    EXPECT_EQ(made3D->GetRect(), wxRect(0, 0, 801, 600));
    EXPECT_EQ(switcher->GetRightCanvas(), nullptr);
}

TEST_F(switcherTest, WithoutA3DCanvasThe3DModeShowsTheThree2DViews)
{
    switcher->SetViewMode(VIEW_3D);
    EXPECT_EQ(switcher->GetViewMode(), VIEW_3D);
    EXPECT_TRUE(switcher->IsSplitLayout());
    ASSERT_NE(switcher->GetRightCanvas(), nullptr);
    ASSERT_NE(switcher->GetFrontCanvas(), nullptr);
    EXPECT_EQ(switcher->Get3DCanvas(), nullptr);
    EXPECT_TRUE(switcher->GetRightCanvas()->IsShown());
    EXPECT_EQ(switcher->GetFrontCanvas()->GetRect(), wxRect(0, 301, 400, 300));
    // Zooming the split without a 3D canvas reaches the three that exist.
    switcher->Zoom(1.5f);
    EXPECT_DOUBLE_EQ(switcher->GetMainCanvas()->GetViewState().zoom, 0.975 * 3 * 1.5);
}

TEST_F(switcherTest, TheCurrentCanvasOfTheSplitFollowsTheMouse)
{
    switcher->SetViewMode(VIEW_SPLIT);
    mouse(switcher->GetMainCanvas(), wxEVT_MOTION, 200, 200);
    EXPECT_EQ(switcher->GetCurrentCanvas(), switcher->GetMainCanvas());
    mouse(switcher->GetFrontCanvas(), wxEVT_MOTION, 100, 100);
    EXPECT_EQ(switcher->GetMainCanvas()->GetLastMouseView(), VIEW_FRONT);
    EXPECT_EQ(switcher->GetCurrentCanvas(), switcher->GetFrontCanvas());
    mouse(switcher->GetRightCanvas(), wxEVT_MOTION, 100, 100);
    EXPECT_EQ(switcher->GetCurrentCanvas(), switcher->GetRightCanvas());
    // A single view ignores the mouse.
    switcher->SetViewMode(VIEW_TOP);
    EXPECT_EQ(switcher->GetCurrentCanvas(), switcher->GetMainCanvas());
}

TEST_F(switcherTest, ZoomToSelectionInSplitFitsEveryView)
{
    switcher->SetViewMode(VIEW_SPLIT);
    auto *e = new entityPrimary(project, project->rootGroup);
    e->transformedPoints = vado_geom_realloc(nullptr, 2);
    e->points = vado_geom_realloc(nullptr, 2);
    geometryPoint a{}, b{};
    a.x = 0;
    a.y = 0;
    a.z = 0;
    b.x = 10;
    b.y = 20;
    b.z = 5;
    e->transformedPoints[0] = e->points[0] = a;
    e->transformedPoints[1] = e->points[1] = b;
    e->pointCount = 2;
    e->computeBounds();
    e->geometryValid = 1;
    project->rootGroup->addChild(e, nullptr, false, false);
    EXPECT_TRUE(switcher->ZoomToSelection()); // nothing selected
    document->selection().addChild(e, nullptr, false, false);
    const double before[3] = {switcher->GetMainCanvas()->GetViewState().zoom,
                              switcher->GetRightCanvas()->GetViewState().zoom,
                              switcher->GetFrontCanvas()->GetViewState().zoom};
    EXPECT_FALSE(switcher->ZoomToSelection());
    EXPECT_NE(switcher->GetMainCanvas()->GetViewState().zoom, before[0]);
    EXPECT_NE(switcher->GetRightCanvas()->GetViewState().zoom, before[1]);
    EXPECT_NE(switcher->GetFrontCanvas()->GetViewState().zoom, before[2]);
    document->selection().clearList();
}

TEST_F(switcherTest, OtherViewsNeed3D)
{
    project->cardConfig.deviceKind = DEVICE_KIND_NONE + 1;
    project->cardConfig.dimensions = 2;
    switcher->SetViewMode(VIEW_RIGHT);
    switcher->SetViewMode(VIEW_SPLIT);
    switcher->SetViewMode(VIEW_3D);
    EXPECT_EQ(switcher->GetViewMode(), VIEW_TOP);
    EXPECT_EQ(switcher->GetRightCanvas(), nullptr);
    EXPECT_TRUE(switcher->GetMainCanvas()->IsShown());
    // Without 3D no canvas shows the icons.
    EXPECT_FALSE(switcher->GetMainCanvas()->IsIconStripShown());
}

class dispatchTest : public switcherTest {
protected:
    void SetUp() override
    {
        switcherTest::SetUp();
        statusFrame = new wxFrame(nullptr, wxID_ANY, "status");
        statusBar = statusFrame->CreateStatusBar(3);
        shell.field.attach(statusBar);
        canvas = new countingCanvas(switcher, *document, VIEW_TOP);
        canvas->SetSize(0, 0, 400, 300);
        canvas->SetParentHeight(600);
        {
            canvasViewState shown = canvas->GetViewState();
            shown.zoom = 2.0;
            shown.offsetX = 100;
            shown.offsetY = 50;
            canvas->SetViewState(shown);
        }
    }
    void TearDown() override
    {
        shell.field.show(wxString(), false);
        shell.field.attach(nullptr);
        statusFrame->Destroy();
        switcherTest::TearDown();
    }
    wxString positionText() const { return statusBar->GetStatusText(2); }

    wxFrame *statusFrame = nullptr;
    wxStatusBar *statusBar = nullptr;
    countingCanvas *canvas = nullptr;
};

TEST_F(dispatchTest, PositionTextShowsThePreviousPointerPosition)
{
    mouse(canvas, wxEVT_LEFT_DOWN, 300, 200);
    EXPECT_EQ(positionText(), "Pos: 0.000000 x 0.000000 x 0.000000 mm");
    // (300 - 100) / 2 = 100; (600 - 200 - 50) / 2 = 175.
    EXPECT_DOUBLE_EQ(canvas->PointerMm(0), 100.0);
    EXPECT_DOUBLE_EQ(canvas->PointerMm(1), 175.0);
    EXPECT_EQ(canvas->PointerPx(0), 300);
    EXPECT_EQ(canvas->PointerPx(1), 400);
    mouse(canvas, wxEVT_LEFT_UP, 301, 201);
    EXPECT_EQ(positionText(), "Pos: 100.000000 x 175.000000 x 0.000000 mm");
    EXPECT_EQ(canvas->mouseCalls, 2);

    // The side views: the coordinate across the view is 0.
    countingCanvas front(switcher, *document, VIEW_FRONT);
    front.SetParentHeight(600);
    {
        canvasViewState shown = front.GetViewState();
        shown.zoom = 4;
        shown.offsetX = 0;
        shown.offsetZ = 0;
        front.SetViewState(shown);
    }
    mouse(&front, wxEVT_RIGHT_DOWN, 40, 560);
    EXPECT_DOUBLE_EQ(front.PointerMm(0), 10.0);
    EXPECT_DOUBLE_EQ(front.PointerMm(1), 0.0);
    EXPECT_DOUBLE_EQ(front.PointerMm(2), 10.0);
    mouse(&front, wxEVT_RIGHT_UP, 40, 560);
    EXPECT_EQ(positionText(), "Pos: 10.000000 x 0.000000 x 10.000000 mm");
}

TEST_F(dispatchTest, ViewIconsTakeHoverAndClick)
{
    // The top-view icon is not shown while the switcher shows the top view:
    // the motion goes to the mouse editing.
    mouse(canvas, wxEVT_MOTION, 10, 10);
    EXPECT_EQ(canvas->HoveredViewIcon(), 0);
    EXPECT_EQ(canvas->mouseCalls, 1);
    // Over the front-view icon (y 33..60).
    mouse(canvas, wxEVT_MOTION, 10, 40);
    EXPECT_EQ(canvas->HoveredViewIcon(), VIEW_FRONT);
    EXPECT_EQ(canvas->mouseCalls, 1);
    EXPECT_EQ(statusBar->GetStatusText(1), "Switch to front view");
    // A press goes to the editing; the release switches the view.
    mouse(canvas, wxEVT_LEFT_DOWN, 10, 40);
    EXPECT_EQ(canvas->mouseCalls, 2);
    mouse(canvas, wxEVT_LEFT_UP, 10, 40);
    EXPECT_EQ(canvas->mouseCalls, 2);
    EXPECT_EQ(switcher->GetViewMode(), VIEW_FRONT);
    // Icons at the edges of their square (inclusive) and just outside.
    EXPECT_EQ(canvas->ViewIconAt(3, 123), VIEW_SPLIT);
    EXPECT_EQ(canvas->ViewIconAt(30, 150), VIEW_SPLIT);
    EXPECT_EQ(canvas->ViewIconAt(31, 150), 0);
    EXPECT_EQ(canvas->ViewIconAt(10, 62), 0);
    EXPECT_EQ(canvas->ViewIconAt(10, 63), VIEW_RIGHT);
    EXPECT_EQ(canvas->ViewIconAt(10, 93), VIEW_3D);
    // Now the top-view icon is there.
    EXPECT_EQ(canvas->ViewIconAt(10, 10), VIEW_TOP);
}

TEST_F(dispatchTest, EveryHoverRepaintsWhereTheIconStripIsShown)
{
    // Where the strip is shown, every motion without a button repaints the
    // canvas, on an icon or off it, and puts field 1's stored text back
    // when it is off the icons.
    canvas->refreshes = 0;
    mouse(canvas, wxEVT_MOTION, 200, 200);
    mouse(canvas, wxEVT_MOTION, 201, 200);
    EXPECT_EQ(canvas->refreshes, 2);
    mouse(canvas, wxEVT_MOTION, 10, 70); // onto the right-view icon
    mouse(canvas, wxEVT_MOTION, 11, 71); // still on it
    EXPECT_EQ(canvas->refreshes, 4);
    shell.field.show("Stored", false);
    mouse(canvas, wxEVT_MOTION, 10, 70);
    EXPECT_EQ(statusBar->GetStatusText(1), "Switch to view from right");
    mouse(canvas, wxEVT_MOTION, 200, 200);
    EXPECT_EQ(statusBar->GetStatusText(1), "Stored");
    EXPECT_EQ(canvas->refreshes, 6);
    // A held button is no hover: nothing is repainted by the dispatcher.
    mouse(canvas, wxEVT_MOTION, 210, 200, true);
    EXPECT_EQ(canvas->refreshes, 6);

    // Where it is not shown (the right view in split mode), field 1 is put
    // back without a repaint.
    switcher->SetViewMode(VIEW_SPLIT);
    countingCanvas right(switcher, *document, VIEW_RIGHT);
    ASSERT_FALSE(right.IsIconStripShown());
    right.refreshes = 0;
    shell.field.show("Stored", false);
    shell.field.show("Temporary", true);
    mouse(&right, wxEVT_MOTION, 200, 200);
    EXPECT_EQ(right.refreshes, 0);
    EXPECT_EQ(statusBar->GetStatusText(1), "Stored");
}

TEST_F(dispatchTest, InSplitViewOnlyTheTopViewShowsIcons)
{
    switcher->SetViewMode(VIEW_SPLIT);
    EXPECT_TRUE(canvas->IsIconStripShown());
    EXPECT_FALSE(switcher->GetRightCanvas()->IsIconStripShown());
    EXPECT_FALSE(switcher->GetFrontCanvas()->IsIconStripShown());
    EXPECT_EQ(canvas->ViewIconAt(10, 130), 0); // split icon hidden in split mode
    EXPECT_EQ(canvas->ViewIconAt(10, 10), VIEW_TOP);
    countingCanvas right(switcher, *document, VIEW_RIGHT);
    mouse(&right, wxEVT_MOTION, 10, 40);
    EXPECT_EQ(right.HoveredViewIcon(), 0);
    EXPECT_EQ(right.mouseCalls, 1);
}

TEST_F(dispatchTest, TheIconStripIsDrawnWithItsHighlight)
{
    mouse(canvas, wxEVT_MOTION, 10, 40); // onto the front-view icon
    ASSERT_EQ(canvas->HoveredViewIcon(), VIEW_FRONT);
    wxBitmap target(400, 300);
    {
        wxMemoryDC dc(target);
        canvas->PreparePaintDC(dc);
        canvas->DrawViewIcons(dc);
    }
    const wxImage picture = target.ConvertToImage();
    // The highlight of the front icon: blue at (1, 31).
    EXPECT_EQ(picture.GetBlue(1, 31), 255);
    EXPECT_EQ(picture.GetRed(1, 31), 0);
    // The icon frame (light blue, #A0A0F0) at the front icon's edge.
    EXPECT_EQ(picture.GetRed(3 + 13, 33), 0xA0);
    EXPECT_EQ(picture.GetBlue(3 + 13, 33), 0xF0);
    // No top-view icon in top-view mode, and no highlight for it.
    EXPECT_EQ(picture.GetRed(3 + 13, 3), 255);
    // The pointer on the top-view icon while another view showed it, then
    // the top view shown again with no move since: the frame stays where
    // the icon was until the pointer moves.
    switcher->SetViewMode(VIEW_FRONT);
    mouse(canvas, wxEVT_MOTION, 10, 10);
    ASSERT_EQ(canvas->HoveredViewIcon(), VIEW_TOP);
    switcher->SetViewMode(VIEW_TOP);
    auto drawn = [&]() {
        {
            wxMemoryDC dc(target);
            canvas->PreparePaintDC(dc);
            canvas->DrawViewIcons(dc);
        }
        return target.ConvertToImage();
    };
    wxImage framed = drawn();
    EXPECT_EQ(framed.GetBlue(1, 1), 255);
    EXPECT_EQ(framed.GetRed(1, 1), 0);
    mouse(canvas, wxEVT_MOTION, 200, 200);
    ASSERT_EQ(canvas->HoveredViewIcon(), 0);
    EXPECT_EQ(drawn().GetRed(1, 1), 255);
}

TEST_F(dispatchTest, SizeChangesMoveTheViewByHalfTheChange)
{
    auto *panel = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(600, 400));
    countingCanvas *c = new countingCanvas(panel, *document, VIEW_TOP);
    {
        canvasViewState shown = c->GetViewState();
        shown.offsetX = 250;
        shown.offsetY = 100;
        c->SetViewState(shown);
    }
    c->ResetSizeMemory();
    wxSizeEvent event;
    c->OnSize(event); // the first one only records the size
    EXPECT_EQ(c->GetViewState().offsetX, 250);
    panel->SetClientSize(601, 400);
    c->OnSize(event);
    EXPECT_EQ(c->GetViewState().offsetX, 250); // trunc(250.5)
    panel->SetClientSize(600, 400);
    c->OnSize(event);
    EXPECT_EQ(c->GetViewState().offsetX, 249); // trunc(249.5)
    panel->SetClientSize(600, 500);
    c->OnSize(event);
    EXPECT_EQ(c->GetViewState().offsetY, 150);
    c->ResetSizeMemory();
}

// Two windows side by side: the size one of them last saw and the view the
// mouse was last over in its split are its own, never the other's.
TEST_F(switcherTest, TwoSwitchersKeepTheirSizesAndMouseViewsApart)
{
    auto *otherFrame = new wxFrame(nullptr, wxID_ANY, "other", wxDefaultPosition, wxSize(500, 400));
    auto *other = new DrawCanvasSwitcher(otherFrame, *document, &shell);
    other->set3DCanvasFactory(nullptr);
    other->SetSize(0, 0, 401, 300);
    {
        wxSizeEvent event(wxSize(401, 300));
        other->OnSize(event);
    }
    DrawCanvasBase *mine = switcher->GetMainCanvas();
    DrawCanvasBase *theirs = other->GetMainCanvas();
    mine->Show();
    theirs->Show();
    wxSizeEvent event;
    mine->OnSize(event); // records this window's size
    canvasViewState shown = theirs->GetViewState();
    shown.offsetX = 250;
    shown.offsetY = 100;
    theirs->SetViewState(shown);
    // The other window's first size event only records its own size: the
    // difference to this window's is no size change of it.
    theirs->OnSize(event);
    EXPECT_EQ(theirs->GetViewState().offsetX, 250);
    EXPECT_EQ(theirs->GetViewState().offsetY, 100);
    // ...and this one's view stays where it was when its size is the same.
    const canvasViewState before = mine->GetViewState();
    mine->OnSize(event);
    EXPECT_EQ(mine->GetViewState().offsetX, before.offsetX);
    EXPECT_EQ(mine->GetViewState().offsetY, before.offsetY);

    switcher->SetViewMode(VIEW_SPLIT);
    other->SetViewMode(VIEW_SPLIT);
    mouse(switcher->GetFrontCanvas(), wxEVT_MOTION, 100, 100);
    mouse(other->GetRightCanvas(), wxEVT_MOTION, 100, 100);
    EXPECT_EQ(switcher->GetCurrentCanvas(), switcher->GetFrontCanvas());
    EXPECT_EQ(other->GetCurrentCanvas(), other->GetRightCanvas());
    EXPECT_EQ(mine->GetLastMouseView(), VIEW_FRONT);
    EXPECT_EQ(theirs->GetLastMouseView(), VIEW_RIGHT);
    otherFrame->Destroy();
    for (int i = 0; i < 3; ++i)
        wxTheApp->ProcessIdle();
}

} // namespace
