// The canvas of the tool edition: the top view alone, no view icons, no
// axes, the tool diameter as the stroke width.

#include "canvas/DrawCanvas.h"
#include "canvas/DrawCanvasBase.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "canvas/elementPainter.h"
#include "document/projectDocument.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/penData.h"
#include "model/projectData.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

namespace {

// Checks, in a build with QV_EDITION_TOOL set to 1, that the switcher stays in the top view and
// that its canvas draws no icon strip and no axes. A fixture builds a project, a document over it
// and a switcher in a frame; the tests add canvases of their own that share the document. Results
// are read from view state, from pixels of a memory bitmap, or from a painter that records stroke
// widths.
static_assert(QV_EDITION_TOOL == 1, "tool edition tests");

// Keeps the width of the latest setPen and stores it with each line call, so widths holds one
// entry per line drawn; the other drawing calls are dropped.
class recordingLines : public canvasPainter {
public:
    recordingLines() { visible = wxRect(0, 0, 600, 500); }
    void setPen(uint32_t, int w) override { width = w; }
    void setSolidBrush(uint32_t) override {}
    void setTransparentBrush() override {}
    void line(int, int, int, int) override { widths.push_back(width); }
    void disc(int, int, int) override {}
    void pixel(int, int) override {}
    void rectangle(int, int, int, int) override {}
    void bitmap(const wxBitmap &, int, int, bool) override {}
    int width = 0;
    std::vector<int> widths;
};

class countingCanvas : public DrawCanvasBase {
public:
    using DrawCanvasBase::DrawCanvasBase;
    void OnMouse(wxMouseEvent &) override { ++mouseCalls; }
    int mouseCalls = 0;
};

class toolCanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "tool", wxDefaultPosition, wxSize(700, 600));
        project = new projectData();
        setProjectDefaults(project);
        // Canvases made beside the switcher share its document.
        document = std::make_unique<projectDocument>(project);
        // Cleared before the switcher exists, so its canvases start with no first fit pending.
        document->firstFit().initialFitPending = false;
        switcher = new DrawCanvasSwitcher(frame, *document, nullptr);
        switcher->SetSize(0, 0, 600, 500);
        // The event carries no size of its own; the handler is called directly so that the layout
        // is done before the test body runs.
        wxSizeEvent event;
        switcher->OnSize(event);
    }
    void TearDown() override
    {
        document->selection().clearList();
        // Destroy only queues a top-level window, and the idle passes delete it. The canvases
        // refer to the document and the document was built on the project, so they go in that
        // order: windows, document, project.
        frame->Destroy();
        for (int i = 0; i < 3; ++i)
            wxTheApp->ProcessIdle();
        document.reset();
        delete project;
    }
    wxFrame *frame = nullptr;
    projectData *project = nullptr;
    std::unique_ptr<projectDocument> document;
    DrawCanvasSwitcher *switcher = nullptr;
};

TEST_F(toolCanvasTest, OnlyTheTopViewExists)
{
    // A right canvas made by any of these requests would still be there after the loop.
    for (int mode : {VIEW_RIGHT, VIEW_FRONT, VIEW_3D, VIEW_SPLIT})
        switcher->SetViewMode(mode);
    EXPECT_EQ(switcher->GetViewMode(), VIEW_TOP);
    EXPECT_EQ(switcher->GetRightCanvas(), nullptr);
    EXPECT_EQ(switcher->GetCurrentCanvas(), switcher->GetMainCanvas());
    EXPECT_EQ(switcher->GetMainCanvas()->GetSize(), wxSize(600, 500));
    // The switcher forwards zooms to the main canvas.
    const double zoom = switcher->GetMainCanvas()->GetViewState().zoom;
    switcher->Zoom(2.0f);
    EXPECT_DOUBLE_EQ(switcher->GetMainCanvas()->GetViewState().zoom, zoom * 2);
}

TEST_F(toolCanvasTest, NoViewIconsAndEveryEventGoesToTheEditing)
{
    countingCanvas canvas(switcher, *document, VIEW_TOP);
    EXPECT_FALSE(canvas.IsIconStripShown());
    // Drawing the strip leaves the corner as it was: there are no icons.
    wxBitmap corner(60, 200);
    {
        // The inner scope ends the DC, which releases the bitmap before it is converted.
        wxMemoryDC dc(corner);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        canvas.DrawViewIcons(dc);
    }
    const wxImage shown = corner.ConvertToImage();
    // The sum reaches 765 only if all three channels are 255, so one comparison proves the pixel
    // white.
    for (int y = 0; y < shown.GetHeight(); ++y)
        for (int x = 0; x < shown.GetWidth(); ++x)
            ASSERT_EQ(shown.GetRed(x, y) + shown.GetGreen(x, y) + shown.GetBlue(x, y), 3 * 255) << x << ", " << y;
    wxMouseEvent motion(wxEVT_MOTION);
    motion.m_x = 10;
    motion.m_y = 40; // where the laser edition has its front-view icon
    canvas.OnMouseEvent(motion);
    EXPECT_EQ(canvas.HoveredViewIcon(), 0);
    EXPECT_EQ(canvas.mouseCalls, 1);
}

TEST_F(toolCanvasTest, NoAxesAndStrokesAsWideAsTheTool)
{
    countingCanvas canvas(switcher, *document, VIEW_TOP);
    canvas.SetSize(0, 0, 600, 500);
    canvas.SetParentHeight(500);
    canvas.ZoomToWorkingArea();
    wxBitmap target(600, 500);
    {
        wxMemoryDC dc(target);
        canvas.PreparePaintDC(dc);
        canvas.Draw(dc);
    }
    const wxImage picture = target.ConvertToImage();
    // The model origin: no axis through it.
    const int u = canvas.MmToPixelX(0);
    // MmToPixelY counts up from the bottom, while image rows count down from the top of the
    // 500-pixel bitmap.
    const int v = 500 - canvas.MmToPixelY(0);
    const uint32_t background = project->backgroundColour;
    // Samples both sides of the origin, along the row and the column an axis would take.
    for (int d : {-7, 5, 13}) {
        EXPECT_EQ(penColour(picture.GetRed(u + d, v), picture.GetGreen(u + d, v), picture.GetBlue(u + d, v)),
                  background);
        EXPECT_EQ(penColour(picture.GetRed(u, v + d), picture.GetGreen(u, v + d), picture.GetBlue(u, v + d)),
                  background);
    }

    // A tool of 0.5 mm at zoom 10: strokes 5 pixels wide.
    auto *e = new entityPrimary(project, project->rootGroup);
    e->points = vado_geom_realloc(nullptr, 2);
    e->transformedPoints = vado_geom_realloc(nullptr, 2);
    geometryPoint a{}, b{};
    b.x = 10;
    e->points[0] = e->transformedPoints[0] = a;
    e->points[1] = e->transformedPoints[1] = b;
    e->pointCount = 2;
    e->computeBounds();
    // The points were filled in by hand, so the bounds and the valid flag are set by hand too.
    e->geometryValid = 1;
    e->pen = project->pens[0];
    project->rootGroup->addChild(e, nullptr, false, false);
    // 5000 units are 0.5 mm, and 0.5 mm times zoom 10 gives the 5 pixels expected below.
    ASSERT_EQ(e->pen->toolSize, 5000);
    {
        canvasViewState shown = canvas.GetViewState();
        shown.zoom = 10;
        canvas.SetViewState(shown);
    }
    recordingLines r;
    canvas.DrawElements(r);
    // Two points make one segment, so a second entry would mean something else was drawn as a
    // line.
    ASSERT_EQ(r.widths.size(), 1u);
    EXPECT_EQ(r.widths[0], 5);
}

} // namespace
