// The tool edition's plug-in loader: capability word 0 everywhere, and no
// library whose descriptor is marked for the laser edition only.

#include "pluginTestSupport.h"

#include "model/entityPrimary.h"
#include "model/hostCapabilities.h"
#include "model/pluginServices.h"
#include "model/resultCodes.h"

TEST(toolEditionPlugins, laserOnlyLibrariesAreLeftOutSilently)
{
    headlessHost recorder;
    setHostServices(&recorder);
    projectData project;
    // Ids are handed out counting down: from 4999 the one library that is kept gets 4998, and the
    // counter stays there. Had the rejected one taken an id as well, the counter would end lower.
    nextPluginToolId = 4999;
    vadoExternalIOLibs list(std::string(QV_TEST_PLUGIN_DIR) + "/editions", PLUGIN_KIND_PRIMARY, &project);
    ASSERT_EQ(list.libs.size(), 1u);
    EXPECT_TRUE(list.libs[0]->path.EndsWith("/libplain.so"));
    EXPECT_EQ(list.libs[0]->toolId, 4998); // the rejected library took no id
    EXPECT_EQ(nextPluginToolId, 4998);
    EXPECT_TRUE(recorder.warnings.empty());
    // Read through the library's own exported symbol, so this checks what the plug-in holds, while
    // the check of getHostCapabilities covers the host's side.
    auto *capabilities = static_cast<int *>(tova_dlib_get_symbol(list.libs[0]->handle, "broken_capabilities"));
    ASSERT_NE(capabilities, nullptr);
    EXPECT_EQ(*capabilities, 0);
    EXPECT_EQ(getHostCapabilities(&project), 0u);
    EXPECT_FALSE(is3DAvailable(&project));
    setHostServices(nullptr);
}

TEST(toolEditionPlugins, ourPluginsSeeCapabilityZero)
{
    loadStagedPlugins();
    vadoExternalIOLib *rectangle = stagedLibrary("priplugins/librectangle.so");
    ASSERT_NE(rectangle, nullptr);
    EXPECT_NE(stagedLibrary("priplugins/libaxisdrive.so"), nullptr);
    // Taken before anything is bound, so its first entry is the first call the library got.
    const std::vector<std::string> atLoad = transcript(rectangle);
    ASSERT_FALSE(atLoad.empty());
    EXPECT_EQ(atLoad.front(), "get_ui_parameters(0)");

    projectData project;
    entityPrimary element(&project, project.rootGroup);
    ASSERT_EQ(element.bindPlugin("priplugins/librectangle.so"), RESULT_OK);
    // Cleared after binding, so that the comparison of the whole transcript sees what select alone
    // causes; one extra call would fail it.
    clearTranscript(rectangle);
    plugins().select(&element, SELECT_REASON_REFRESH);
    EXPECT_EQ(transcript(rectangle), std::vector<std::string>{call("select", &element, ",0,1")});
}
