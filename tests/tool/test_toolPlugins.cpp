// The tool edition's element plug-in loader with our own plug-ins, as the
// run folder stages them: every one of them is made for both editions, so
// every library of the four folders is registered, with a tool id of its
// own and without a warning, and every one is handed the capability word 0.
// (The refusal of a library marked for the laser only is tested with a
// fixture library among the plug-in host's tests.)

#include "plugins/pluginTestSupport.h"

#include "model/hostCapabilities.h"

#include <wx/dir.h>

#include <set>

namespace {

static_assert(QV_EDITION_TOOL == 1, "the tool edition's build");

std::vector<std::string> libraryFiles(const char *folder)
{
    std::vector<std::string> names;
    wxDir dir(folder);
    wxString name;
    for (bool more = dir.IsOpened() && dir.GetFirst(&name, "*.so", wxDIR_FILES); more; more = dir.GetNext(&name))
        names.push_back(std::string(folder) + "/" + name.ToStdString());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(toolPluginFilter, OurPluginsAreAllRegisteredWithCapabilityZero)
{
    headlessHost recorder;
    setHostServices(&recorder);
    loadStagedPlugins();

    const struct {
        const char *folder;
        vadoExternalIOLibs *list;
    } folders[] = {{"priplugins", primaryPluginLibs},
                   {"addplugins", additionalPluginLibs},
                   {"postplugins", postprocPluginLibs},
                   {"inputplugins", inputPluginLibs}};
    std::set<int> toolIds;
    size_t libraries = 0;
    for (const auto &f : folders) {
        SCOPED_TRACE(f.folder);
        ASSERT_NE(f.list, nullptr);
        const std::vector<std::string> files = libraryFiles(f.folder);
        EXPECT_FALSE(files.empty()) << "the run folder is staged";
        std::vector<std::string> registered;
        for (vadoExternalIOLib *library : f.list->libs) {
            registered.push_back(library->path.ToStdString());
            EXPECT_TRUE(library->valid);
            EXPECT_EQ(library->descriptor.flags & DESCRIPTOR_FLAG_LASER_ONLY, 0u);
            EXPECT_TRUE(toolIds.insert(library->toolId).second) << "a tool id of its own";
            EXPECT_LE(library->toolId, 4998);
            const std::vector<std::string> calls = transcript(library);
            ASSERT_FALSE(calls.empty()) << library->path;
            EXPECT_EQ(calls.front(), "get_ui_parameters(0)") << library->path;
        }
        std::sort(registered.begin(), registered.end());
        EXPECT_EQ(registered, files);
        libraries += files.size();
    }
    EXPECT_EQ(toolIds.size(), libraries);
    EXPECT_TRUE(recorder.warnings.empty());
    EXPECT_EQ(getHostCapabilities(&pluginProject()), 0u);
    setHostServices(nullptr);
}

} // namespace
