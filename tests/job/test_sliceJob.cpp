// A slice group in a job: every layer is marked with the pen of its row,
// in layer order, whether or not it is shown; the mesh itself never goes
// to the card.

#include "job/jobTestSupport.h"

#include "model/entitySliceGroup.h"
#include "model/meshBuilders.h"

#include <cstring>

namespace {

class sliceJobTest : public jobTest {
protected:
    entitySliceGroup *addSlices()
    {
        const auto mesh = boxMesh(0, 0, 0, 10, 10, 2);
        auto *group = new entitySliceGroup(&project, root);
        group->points = vado_geom_realloc(nullptr, static_cast<int>(mesh.size()));
        std::memcpy(group->points, mesh.data(), mesh.size() * sizeof(geometryPoint));
        group->pointCount = static_cast<uint32_t>(mesh.size());
        group->params.sliceFlags = SLICE_FROM_TOP;
        group->params.sliceDistance = 1000;
        group->params.sliceOffset = 0;
        group->params.displayFlags = 0;
        group->params.rowEnables = 0x3;
        group->params.rowContourPens[0] = 0;
        group->params.rowContourPens[1] = 1;
        root->addChild(group, nullptr, false, false);
        group->recalculate(true);
        return group;
    }
};

TEST_F(sliceJobTest, everyLayerIsMarkedWithItsRowPenAndTheMeshIsNot)
{
    ASSERT_TRUE(openDevices());
    entitySliceGroup *group = addSlices();
    ASSERT_EQ(group->layers().size(), 2u);
    EXPECT_TRUE(group->layerAt(2)->flags & ENTITY_FLAG_NO_BOUNDS) << "layer 2 is not shown";
    EXPECT_EQ(runJob(), RESULT_OK);
    // Each layer is one closed square, the corners of the mesh at z 0 and
    // nothing else of the mesh's 48 points.
    const std::vector<std::string> expected = {
        "extras", "mark s1 pen50000 0,0 0,10000 10000,10000 10000,0", "mark s0 0,0",
        "extras", "mark s1 pen70000 0,0 0,10000 10000,10000 10000,0", "mark s0 0,0",
        "exec"};
    EXPECT_EQ(cardBlocks(), expected);
}
} // namespace
