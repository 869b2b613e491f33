// The laser edition's side of the pair of forms: a tool edition project
// (form "DARE") is refused before anything is read, with the laser
// edition's message, and the project keeps its state.

#include "tool/toolTestSupport.h"

namespace tool {
namespace {

static_assert(QV_EDITION_TOOL == 0, "the laser edition's build");

class laserRefusalTest : public modelTest {};

TEST_F(laserRefusalTest, ToolProjectsAreNoLaserProjects)
{
    const std::vector<uint8_t> file = goldenFile();
    const int32_t gridBefore = project.gridX;
    EXPECT_EQ(loadBytes(file, &project), PROJECT_LOAD_WRONG_FORM);
    EXPECT_STREQ(vadoProject::loadResultMessage(PROJECT_LOAD_WRONG_FORM), "No valid ZIZER project file!");
    EXPECT_EQ(project.gridX, gridBefore);
    ASSERT_EQ(project.pens.size(), 2u);
    EXPECT_EQ(penName(project.pens[1]), "Pen 1");
    EXPECT_EQ(project.rootGroup->getChildCount(), 0);
}

} // namespace
} // namespace tool
