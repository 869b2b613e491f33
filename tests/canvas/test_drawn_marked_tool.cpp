// The tool edition drives no device: its estimate is its only pass over the
// project. What the canvas draws is what the estimate goes over, for every
// kind of group the edition has: the marked lines the canvas hands its
// painter, and the lines of the elements the estimate counts, by the
// element walk's rule of the estimate (each piece of a split group put back
// by the motions before it), cover the same geometry within the canvas's
// resolution.

#include "canvas/drawnAndMarkedSupport.h"

#include "edition/dataProcessing.h"
#include "model/elementWalk.h"
#include "model/pluginServices.h"
#include "model/resultCodes.h"

#include <wx/frame.h>

#include <map>

using namespace drawnAndMarked;

namespace {

// The motion plug-in: every motion element is bound, its last block kept.
class motionBlocks : public pluginServices {
public:
    int bindPlugin(entityBase *element, const wxString &) override
    {
        element->pluginInstanceCreated = 1;
        return RESULT_OK;
    }
    int setMotionParameters(entityBase *element, const motionParams &params) override
    {
        pushed[element] = params;
        return RESULT_OK;
    }
    std::map<const entityBase *, motionParams> pushed;
};

// The lines of what the estimate counts, chunk by chunk: a chunk ends at
// each motion element of the active group.
struct countedStrokes : elementVisitor {
    const entityBase *active = nullptr;
    std::vector<std::vector<stroke>> chunks{1};

    int element(entityBase *element, const walkOffset &at)
    {
        if (active && element->parent == active && element->serial == active->serial && !isGroupElement(element)) {
            chunks.emplace_back();
            return WALK_SKIP_ATTACHMENTS;
        }
        if (element->type == ENTITY_TYPE_PRIMARY || element->type == ENTITY_TYPE_ADDITIONAL)
            add(element, at);
        return RESULT_OK;
    }
    int attachment(entityBase *attachment, const walkOffset &at)
    {
        add(attachment, at);
        return RESULT_OK;
    }
    // As the estimate of one element takes it.
    void add(const entityBase *element, const walkOffset &at)
    {
        if (element->transformedPoints && element->pointCount &&
            !(element->flags & (ENTITY_FLAG_NOT_PROCESSED | ENTITY_FLAG_OUTPUT_BY_GROUP)))
            appendMarkedStrokes(element, at.x, at.y, chunks.back());
    }
};

class drawnIsCountedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setPluginServices(&motions);
        setProjectDefaults(&project);
        project.rootGroup->removeAll(true);
        centreWorkingArea(project);
        ASSERT_FALSE(project.pens.empty());
        pen = project.pens[0];
        pen->onColour = MARK;
        pen->penFlags &= ~PEN_FLAG_OFF_MOVES;
        pen->toolSize = 0;
        frame = new wxFrame(nullptr, wxID_ANY, "drawn");
    }
    void TearDown() override
    {
        project.rootGroup->removeAll(true);
        frame->Destroy();
        setPluginServices(nullptr);
    }

    motionBlocks motions;
    projectData project;
    penData *pen = nullptr;
    wxFrame *frame = nullptr;
};

} // namespace

TEST_F(drawnIsCountedTest, EveryGroupKindIsCountedAsTheCanvasDrawsIt)
{
    entityGroup *root = project.rootGroup;
    for (const drawnRow &row : commonRows()) {
        SCOPED_TRACE(row.name);
        root->removeAll(true);
        motions.pushed.clear();
        row.build(project, root, pen);
        const std::vector<stroke> onCanvas = drawnStrokes(frame, project);
        // The estimate itself goes over the whole project.
        dataProcessing simulator(&project, nullptr);
        ASSERT_EQ(simulator.process(root, &project, nullptr, false, -1), RESULT_OK);
        EXPECT_GT(simulator.getEstimatedTime(), 0.0);
        countedStrokes counted;
        entityBase *top = root->children.back();
        if (top->type == ENTITY_TYPE_SPLIT_GROUP || top->type == ENTITY_TYPE_MOVE_GROUP)
            counted.active = top;
        ASSERT_EQ(walkElements(root, walkRules::toolEstimate(), counted), RESULT_OK);
        std::vector<stroke> marked;
        putBack(
            top, counted.chunks, [&](entityBase *motion) -> const motionParams & { return motions.pushed.at(motion); },
            marked);
        expectSameGeometry(onCanvas, marked);
    }
}
