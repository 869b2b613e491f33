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
