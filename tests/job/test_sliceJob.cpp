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
    const std::vector<std::string> blocks = cardBlocks();
    std::vector<std::string> starts;
    size_t marks = 0;
    for (const std::string &b : blocks) {
        if (b.rfind("mark", 0) == 0)
            ++marks;
        if (b.rfind("mark s1", 0) == 0)
            starts.push_back(b.substr(0, b.find(' ', 8)));
    }
    ASSERT_EQ(starts.size(), 2u) << "one closed outline per layer";
    EXPECT_EQ(starts[0], "mark s1 pen50000");
    EXPECT_EQ(starts[1], "mark s1 pen70000");
    EXPECT_EQ(marks, 10u) << "two squares of five points; none of the 48 mesh points";
    EXPECT_EQ(countOf(blocks, "exec"), 1);
}

} // namespace
