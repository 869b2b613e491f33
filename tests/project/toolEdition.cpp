// The tool edition's build of the model carries the project file code too
// (its own form comes with the tool edition): a project written there reads
// back the same.

#include <gtest/gtest.h>

#include "model/chunkReader.h"
#include "model/chunkWriter.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/penData.h"
#include "model/projectData.h"
#include "model/vadoProject.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

static_assert(QV_EDITION_TOOL == 1, "built for the tool edition");

TEST(toolEditionProject, SavesAndLoadsElementsAndPens)
{
    // The source, the file and the loaded project are built in this one test, so whatever the copy
    // shows has passed through save and load.
    projectData source;
    setProjectDefaults(&source);
    auto *element = new entityPrimary(&source, source.rootGroup);
    element->name = "Contour";
    // Starting from a null buffer gives a new array; pointCount is kept apart from it and must be
    // set to the same 2 before updateGeometry runs.
    element->points = vado_geom_realloc(nullptr, 2);
    element->pointCount = 2;
    element->points[1].x = 12.5;
    element->points[1].flags = VADO_PT_JUMP;
    element->updateGeometry(true);
    source.rootGroup->addChild(element, nullptr, false, false);

    // mkdtemp writes the unique name over the six X in place, so this has to be a writable array
    // and not a pointer to a literal.
    char folder[] = "/tmp/qv_tool_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/tool.dare";
    ASSERT_EQ(vadoProject().save(path, &source, false), 0);

    projectData loaded;
    setProjectDefaults(&loaded);
    ASSERT_EQ(vadoProject().load(path, &loaded, false), PROJECT_LOAD_OK);
    // Fatal on purpose: front() on an empty child list would be undefined.
    ASSERT_EQ(loaded.rootGroup->getChildCount(), 1);
    entityBase *copy = loaded.rootGroup->children.front();
    EXPECT_EQ(copy->name, "Contour");
    ASSERT_EQ(copy->pointCount, 2u);
    EXPECT_DOUBLE_EQ(copy->points[1].x, 12.5);
    EXPECT_EQ(copy->points[1].flags, VADO_PT_JUMP);
    // Both projects began with the same defaults, so this compares the number of pens after
    // loading, not their values.
    EXPECT_EQ(loaded.pens.size(), source.pens.size());
    std::system(("rm -rf '" + std::string(folder) + "'").c_str());
}
