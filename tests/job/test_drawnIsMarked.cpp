// What the canvas draws is what the job marks, for every kind of group: the
// marked lines the canvas hands its painter, and the lines the job sends to
// the simulated card (each piece of a split group put back by the motions
// before it, a keystone correction undone), cover the same geometry within
// the canvas's resolution. No line is marked that is not drawn, none drawn
// that is not marked.

#include "job/jobTestSupport.h"

#include "canvas/drawnAndMarkedSupport.h"
#include "model/entitySliceGroup.h"
#include "model/meshBuilders.h"
#include "model/scannerBitmapSupport.h"
#include "output/scannerBitmapOutput.h"

#include <wx/frame.h>

#include <sstream>

using namespace drawnAndMarked;

namespace {

class drawnIsMarkedTest : public jobTest {
protected:
    void SetUp() override
    {
        jobTest::SetUp();
        if (HasFatalFailure())
            return;
        setPluginServices(&plugins);
        penA->onColour = MARK;
        penA->penFlags &= ~PEN_FLAG_OFF_MOVES;
        penA->spotSize = 0;
        penB->onColour = MARK;
        penB->penFlags &= ~PEN_FLAG_OFF_MOVES;
        frame = new wxFrame(nullptr, wxID_ANY, "drawn");
    }
    void TearDown() override
    {
        frame->Destroy();
        jobTest::TearDown();
    }

    // The card's marked lines, chunk by chunk: a chunk ends with each
    // execute (one goes before the data of every motion element, one at
    // the end of the job).
    std::vector<std::vector<stroke>> markedChunks()
    {
        std::vector<std::vector<stroke>> chunks(1);
        double lastX = 0, lastY = 0;
        for (const std::string &block : cardBlocks()) {
            if (block == "exec") {
                chunks.emplace_back();
                continue;
            }
            const bool start = block.rfind("mark s1", 0) == 0;
            if (!start && block.rfind("mark s0", 0) != 0)
                continue;
            std::istringstream in(block);
            std::string word;
            bool first = true;
            while (in >> word) {
                int x, y;
                char comma;
                std::istringstream point(word);
                if (!(point >> x >> comma >> y) || comma != ',')
                    continue;
                const double mx = x * 0.001, my = y * 0.001;
                // The first point of a run is jumped to; every later one,
                // and the run's end point, is marked to.
                if (!(start && first))
                    chunks.back().push_back({lastX, lastY, mx, my});
                lastX = mx;
                lastY = my;
                first = false;
            }
        }
        return chunks;
    }

    motionStandIn plugins;
    wxFrame *frame = nullptr;
};

} // namespace

// A scanner bitmap among the contents, 20 x 10 mm; the job must send it
// (its pieces, or its corrected copy) and still mark the vectors as drawn.
builder withBitmap(builder build)
{
    return [=](projectData &p, entityGroup *root, penData *pen) {
        build(p, root, pen);
        auto *group = static_cast<entityGroup *>(root->children.back());
        entityScannerBitmap *bitmap = makeGreyBitmap(p, group, 200, 100, 90, 5, 45);
        bitmap->pen = pen;
        bitmap->updateGeometry(true);
        group->children.push_front(bitmap);
        group->recalculate(true);
    };
}

// The group's frame (the first element of its contents) with additional
// geometry just inside its top edge, and a nested group with a stroke whose
// additional geometry runs above it: corrected with them by a keystone.
builder withEdgeAttachments(builder build)
{
    return [=](projectData &p, entityGroup *root, penData *pen) {
        build(p, root, pen);
        auto *group = static_cast<entityGroup *>(root->children.back());
        attachStrokes(p, group->children.front(), pen, {{5, 45, false}, {65, 45, true}});
        auto *nested = new entityGroup(&p, group);
        addStrokes(p, nested, pen, {{10, 10, false}, {20, 10, true}});
        attachStrokes(p, nested, pen, {{10, 40, false}, {60, 40, true}});
        group->children.push_front(nested);
        group->recalculate(true);
    };
}

// An attachment is drawn where and as often as its element: a move group's
// repetitions are not drawn (they lie where the contents lie), nor what a
// group copied whole holds, so neither are their attachments; the
// contents' own are, once.
TEST_F(drawnIsMarkedTest, AMoveGroupDrawsEachAttachmentOnce)
{
    centreWorkingArea(project);
    for (const uint32_t keystone : {100000u, 150000u}) {
        SCOPED_TRACE(keystone);
        root->removeAll(true);
        withEdgeAttachments(move(MOVE_MODE_RADIAL, MOVE_OPTION_LEFT_TO_RIGHT | MOVE_OPTION_RADIAL_HORIZONTAL | 0x2000,
                                 keystone))(project, root, penA);
        auto *group = static_cast<entityMoveGroup *>(root->children.back());
        ASSERT_GE(group->repetitionCount(), 2);
        int edge = 0, above = 0, nestedStroke = 0, elsewhere = 0;
        for (const stroke &s : drawnStrokes(frame, project)) {
            if (std::fabs(s.y0 - s.y1) > TOLERANCE || std::fabs(s.x1 - s.x0) < 1)
                continue;
            if (std::fabs(s.y0 - 45) < TOLERANCE)
                ++edge;
            else if (std::fabs(s.y0 - 40) < TOLERANCE)
                ++above;
            else if (std::fabs(s.y0 - 10) < TOLERANCE)
                ++nestedStroke;
            else if (std::fabs(s.y0) > TOLERANCE && std::fabs(s.y0 - 50) > TOLERANCE)
                ++elsewhere;
        }
        EXPECT_EQ(edge, 1) << "the frame's attachment";
        EXPECT_EQ(above, 1) << "the nested group's attachment";
        EXPECT_EQ(nestedStroke, 1) << "the nested group's stroke";
        EXPECT_EQ(elsewhere, 0);
    }
}

TEST_F(drawnIsMarkedTest, EveryGroupKindMarksWhatTheCanvasDraws)
{
    centreWorkingArea(project);
    std::vector<drawnRow> rows = commonRows();
    const std::vector<drawnRow> laserRows = {
        {"slice group, every layer shown",
         [](projectData &p, entityGroup *root, penData *) {
             const auto mesh = boxMesh(0, 0, 0, 10, 10, 2);
             auto *group = new entitySliceGroup(&p, root);
             group->points = vado_geom_realloc(nullptr, static_cast<int>(mesh.size()));
             std::memcpy(group->points, mesh.data(), mesh.size() * sizeof(geometryPoint));
             group->pointCount = static_cast<uint32_t>(mesh.size());
             group->params.sliceDistance = 1000;
             group->params.displayFlags = DISPLAY_SHOW_ALL;
             group->params.rowEnables = 0x1;
             group->params.rowContourPens[0] = 0;
             root->addChild(group, nullptr, false, false);
             group->recalculate(true);
         }},
        {"split radial with keystone",
         split(SPLIT_MODE_RADIAL, SPLIT_OPTION_LEFT_TO_RIGHT | SPLIT_OPTION_RADIAL_HORIZONTAL, 120000)},
        {"move radial with keystone",
         move(MOVE_MODE_RADIAL, MOVE_OPTION_LEFT_TO_RIGHT | MOVE_OPTION_RADIAL_HORIZONTAL | 0x2000, 150000)},
        {"split along X with a scanner bitmap", withBitmap(split(SPLIT_MODE_X, SPLIT_OPTION_LEFT_TO_RIGHT))},
        {"split radial with keystone and a scanner bitmap",
         withBitmap(split(SPLIT_MODE_RADIAL, SPLIT_OPTION_LEFT_TO_RIGHT | SPLIT_OPTION_RADIAL_HORIZONTAL, 120000))},
        {"move along Y with a scanner bitmap", withBitmap(move(MOVE_MODE_Y, 0x2A20))},
        {"move radial with keystone, attachments of an element and of a group",
         withEdgeAttachments(
             move(MOVE_MODE_RADIAL, MOVE_OPTION_LEFT_TO_RIGHT | MOVE_OPTION_RADIAL_HORIZONTAL | 0x2000, 150000))},
        {"move radial with keystone and a scanner bitmap",
         withBitmap(
             move(MOVE_MODE_RADIAL, MOVE_OPTION_LEFT_TO_RIGHT | MOVE_OPTION_RADIAL_HORIZONTAL | 0x2000, 150000))},
    };
    rows.insert(rows.end(), laserRows.begin(), laserRows.end());
    ASSERT_TRUE(openDevices({}, true));
    installScannerBitmapOutput();
    for (const drawnRow &row : rows) {
        SCOPED_TRACE(row.name);
        root->removeAll(true);
        plugins.pushed.clear();
        row.build(project, root, penA);
        const std::vector<stroke> onCanvas = drawnStrokes(frame, project);
        clearTranscript(card);
        ASSERT_EQ(runJob(), RESULT_OK);
        std::vector<std::vector<stroke>> chunks = markedChunks();
        std::vector<stroke> marked;
        putBack(
            root->children.back(), chunks,
            [&](entityBase *motion) -> const motionParams & { return plugins.pushed.at(motion); }, marked);
        expectSameGeometry(onCanvas, marked);
        {
            SCOPED_TRACE("the 3D view");
            expectSameGeometry(drawn3DStrokes(frame, project), marked);
        }
        if (std::string(row.name).find("bitmap") != std::string::npos) {
            size_t images = 0;
            for (const std::string &block : cardBlocks())
                images += block.rfind("image ", 0) == 0;
            EXPECT_GT(images, 0u) << "the bitmap is marked";
        }
    }
    setScannerBitmapReader(nullptr);
}
