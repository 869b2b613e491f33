// Loading the element plug-in libraries: discovery, validation, list order,
// tool ids, the capability word at load, stored-path mapping and device
// records handed to the plug-ins.

#include "pluginTestSupport.h"

#include "foreignWorkingFolder.h"
#include "model/programFolder.h"

#include "model/hostCapabilities.h"
#include "model/pluginServices.h"

#include <wx/dir.h>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string brokenDir = std::string(QV_TEST_PLUGIN_DIR) + "/broken";
const std::string orderDir = std::string(QV_TEST_PLUGIN_DIR) + "/order";
const std::string editionsDir = std::string(QV_TEST_PLUGIN_DIR) + "/editions";

class pluginLibraries : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadStagedPlugins();
        setHostServices(&recorder);
        savedToolId = nextPluginToolId;
        nextPluginToolId = 4999;
    }
    void TearDown() override
    {
        setHostServices(nullptr);
        nextPluginToolId = savedToolId;
    }

    headlessHost recorder;
    projectData project;
    int savedToolId = 0;
};

std::vector<std::string> paths(const vadoExternalIOLibs &list)
{
    std::vector<std::string> out;
    for (const vadoExternalIOLib *library : list.libs)
        out.push_back(library->path.ToStdString());
    return out;
}

int lastCapabilities(vadoExternalIOLib *library)
{
    auto *value = static_cast<int *>(tova_dlib_get_symbol(library->handle, "broken_capabilities"));
    return value ? *value : -2;
}

} // namespace

TEST_F(pluginLibraries, stagedFoldersHoldOurPlugins)
{
    ASSERT_NE(primaryPluginLibs, nullptr);
    const std::vector<std::pair<vadoExternalIOLibs *, std::set<std::string>>> expected = {
        {primaryPluginLibs,
         {"priplugins/librectangle.so", "priplugins/libellipse.so", "priplugins/libpolyline.so",
          "priplugins/libnumber.so", "priplugins/libaxisdrive.so"}},
        {additionalPluginLibs, {"addplugins/libhatch.so"}},
        {postprocPluginLibs, {"postplugins/libpathorder.so"}},
        {inputPluginLibs, {"inputplugins/libserial.so"}},
    };
    const int kinds[] = {1, 2, 3, 5};
    int previousLowest = 5000;
    for (size_t i = 0; i < expected.size(); ++i) {
        const vadoExternalIOLibs &list = *expected[i].first;
        const std::vector<std::string> listed = paths(list);
        EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), expected[i].second);
        std::set<int> ids;
        for (const vadoExternalIOLib *library : list.libs) {
            EXPECT_TRUE(library->valid);
            EXPECT_EQ(library->kind, kinds[i]);
            ids.insert(library->toolId);
        }
        // The folders are loaded in order and every valid library takes the
        // next lower id: each folder's ids lie below the previous folder's.
        ASSERT_EQ(ids.size(), list.libs.size());
        EXPECT_LT(*ids.rbegin(), previousLowest);
        EXPECT_EQ(*ids.rbegin() - *ids.begin() + 1, static_cast<int>(ids.size()));
        previousLowest = *ids.begin();
    }
    // The motion plug-in has no geometry of its own: it stands last.
    EXPECT_EQ(primaryPluginLibs->libs.back()->path, "priplugins/libaxisdrive.so");
}

TEST_F(pluginLibraries, listOrderFollowsTheListingAndTheGeometryFlag)
{
    // The staged primary folder in the order its listing delivers the
    // files: libraries with geometry are put in front as they come (so their
    // order is reversed), those without go to the end as they come.
    std::vector<std::string> listing;
    wxDir dir("priplugins");
    wxString name;
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES); more; more = dir.GetNext(&name))
        if (name.Lower().EndsWith(".so"))
            listing.push_back("priplugins/" + name.ToStdString());
    std::vector<std::string> front, back;
    for (const std::string &path : listing) {
        if (path == "priplugins/libaxisdrive.so")
            back.push_back(path);
        else
            front.insert(front.begin(), path);
    }
    front.insert(front.end(), back.begin(), back.end());
    EXPECT_EQ(paths(*primaryPluginLibs), front);
}

TEST_F(pluginLibraries, ordersAndNumbersAsLibrariesArrive)
{
    vadoExternalIOLibs list("no-such-folder", PLUGIN_KIND_PRIMARY, &project);
    EXPECT_TRUE(list.libs.empty());
    EXPECT_TRUE(recorder.warnings.empty());

    list.directory = orderDir;
    list.addLib("a.so", PLUGIN_KIND_PRIMARY);
    list.addLib("m.so", PLUGIN_KIND_PRIMARY); // no geometry of its own
    list.addLib("b.so", PLUGIN_KIND_PRIMARY);
    EXPECT_EQ(paths(list), (std::vector<std::string>{orderDir + "/b.so", orderDir + "/a.so", orderDir + "/m.so"}));
    EXPECT_EQ(list.findByPath(wxString(orderDir + "/a.so"))->toolId, 4998);
    EXPECT_EQ(list.findByPath(wxString(orderDir + "/m.so"))->toolId, 4997);
    EXPECT_EQ(list.findByPath(wxString(orderDir + "/b.so"))->toolId, 4996);
    EXPECT_EQ(list.findByToolId(4997), list.libs[2]);
    EXPECT_EQ(list.findByToolId(4999), nullptr);

    std::vector<vadoExternalIOLib *> walked;
    for (vadoExternalIOLib *library : list)
        walked.push_back(library);
    EXPECT_EQ(walked, list.libs);
    // The cursor walk of the plug-in interface gives the same, and each list
    // has its own cursor, so another list's walk does not end this one.
    vadoExternalIOLibs empty("no-such-folder", PLUGIN_KIND_PRIMARY, &project);
    std::vector<vadoExternalIOLib *> cursorWalk;
    for (vadoExternalIOLib *library = list.getLib(true); library; library = list.getLib(false)) {
        cursorWalk.push_back(library);
        EXPECT_EQ(empty.getLib(true), nullptr);
    }
    EXPECT_EQ(cursorWalk, list.libs);
    EXPECT_EQ(list.getLib(false), nullptr); // still at the end
}

// The one scan both kinds of plug-in use: plain, visible files ending in
// ".so" in any case, with a name before the suffix, in the order the
// directory listing delivers them.
TEST(pluginFolderScan, takesLibraryFilesInListingOrder)
{
    char pattern[] = "/tmp/qv-plugin-scan-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::vector<std::string> files = {"zeta.so",    "Alpha.SO",   "beta.So",    "mid.so", "libx.so.1",
                                            "readme.txt", "plugin.dll", ".hidden.so", ".so",    "so"};
    for (const std::string &file : files)
        std::fclose(std::fopen((folder + "/" + file).c_str(), "w"));
    ASSERT_EQ(mkdir((folder + "/folder.so").c_str(), 0700), 0);

    std::vector<std::string> found;
    for (const wxString &name : pluginLibraryFiles(wxString::FromUTF8(folder)))
        found.push_back(name.utf8_string());
    const std::set<std::string> libraries = {"Alpha.SO", "beta.So", "mid.so", "zeta.so"};
    std::vector<std::string> listed;
    if (DIR *dir = opendir(folder.c_str())) {
        while (const dirent *entry = readdir(dir))
            if (libraries.count(entry->d_name))
                listed.push_back(entry->d_name);
        closedir(dir);
    }
    ASSERT_EQ(listed.size(), libraries.size());
    EXPECT_EQ(found, listed);
    EXPECT_TRUE(pluginLibraryFiles("no-such-folder").empty());

    for (const std::string &file : files)
        std::remove((folder + "/" + file).c_str());
    rmdir((folder + "/folder.so").c_str());
    rmdir(pattern);
}

// Started from a folder that holds plug-in folders of its own, the program
// loads the libraries beside itself and none of that folder's.
TEST_F(pluginLibraries, foldersComeFromTheProgramNotTheWorkingDirectory)
{
    const std::string own = programFile("priplugins").utf8_string();
    foreignWorkingFolder here;
    for (const char *folder : {"priplugins", "addplugins", "postplugins", "inputplugins"})
        here.copy(own + "/librectangle.so", std::string(folder) + "/libforeign.so");

    for (const char *folder : {"priplugins", "addplugins", "postplugins", "inputplugins"}) {
        const std::vector<wxString> names = pluginLibraryFiles(folder);
        EXPECT_FALSE(names.empty()) << folder;
        EXPECT_EQ(std::count(names.begin(), names.end(), wxString("libforeign.so")), 0) << folder;
    }
    vadoExternalIOLibs primary("priplugins", PLUGIN_KIND_PRIMARY, &project);
    const std::vector<std::string> listed = paths(primary);
    EXPECT_EQ(
        std::set<std::string>(listed.begin(), listed.end()),
        (std::set<std::string>{"priplugins/librectangle.so", "priplugins/libellipse.so", "priplugins/libpolyline.so",
                               "priplugins/libnumber.so", "priplugins/libaxisdrive.so"}));
    EXPECT_TRUE(recorder.warnings.empty());
}

TEST_F(pluginLibraries, rejectsBrokenLibrariesAndSkipsWhatIsNoLibrary)
{
    vadoExternalIOLibs list(brokenDir, PLUGIN_KIND_PRIMARY, &project);

    // Only the two good libraries are listed (a name ending in ".SO" counts);
    // "libgood.so.bak", ".hidden.so" and the folder "folder.so" are not
    // looked at, and the refusing library leaves no trace.
    std::vector<std::string> listed = paths(list);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{brokenDir + "/UPPER.SO", brokenDir + "/libgood.so"}));
    std::set<int> ids;
    for (const vadoExternalIOLib *library : list.libs)
        ids.insert(library->toolId);
    EXPECT_EQ(ids, (std::set<int>{4998, 4997}));
    EXPECT_EQ(nextPluginToolId, 4997);

    std::multiset<std::string> warnings(recorder.warnings.begin(), recorder.warnings.end());
    const std::string symbols = ":\nCould not load required symbols, plugin seems to be corrupt!";
    const std::string incompatible = ":\nIncompatible program component found, installation seems to be corrupt!";
    EXPECT_EQ(warnings, (std::multiset<std::string>{
                            brokenDir + "/garbage.so:\nCould not load external Plug-In!",
                            brokenDir + "/libnoselect.so" + symbols,
                            brokenDir + "/libnodata.so" + symbols,
                            brokenDir + "/libbadversion.so" + incompatible,
                            brokenDir + "/libswapname.so" + incompatible,
                        }));
    EXPECT_TRUE(recorder.errors.empty());
}

TEST_F(pluginLibraries, theParametersEntryPointWinsOverLoadedData)
{
    vadoExternalIOLibs list("no-such-folder", PLUGIN_KIND_PRIMARY, &project);
    list.directory = orderDir;
    list.addLib("both.so", PLUGIN_KIND_PRIMARY);
    ASSERT_EQ(list.libs.size(), 1u);
    EXPECT_NE(list.libs[0]->vado_set_parameters, nullptr);
    EXPECT_EQ(list.libs[0]->vado_set_loaded_data, nullptr);

    // Our serial plug-in exports only the loaded-data entry point.
    vadoExternalIOLib *serial = stagedLibrary("inputplugins/libserial.so");
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(serial->vado_set_parameters, nullptr);
    EXPECT_NE(serial->vado_set_loaded_data, nullptr);
}

TEST_F(pluginLibraries, capabilityWordFollowsTheScannerCard)
{
    struct cardCase {
        uint32_t kind;
        uint8_t dimensions;
        uint32_t capabilities;
    };
    const cardCase cases[] = {
        {DEVICE_KIND_NONE, 0, 3}, // no usable card: 3D stays available
        {DEVICE_KIND_SCANNER_CARD, 2, 1}, // a flat card
        {DEVICE_KIND_SCANNER_CARD, 3, 3}, // a 3D card
        {DEVICE_KIND_MOTION_CONTROLLER, 0, 1},
    };
    for (const cardCase &c : cases) {
        project.cardConfig.deviceKind = c.kind;
        project.cardConfig.dimensions = c.dimensions;
        EXPECT_EQ(getHostCapabilities(&project), c.capabilities) << c.kind << " " << int(c.dimensions);
        EXPECT_EQ(is3DAvailable(&project), c.capabilities == 3);
        vadoExternalIOLibs list(editionsDir, PLUGIN_KIND_PRIMARY, &project);
        ASSERT_EQ(list.libs.size(), 2u); // the laser edition takes the laser-only library too
        EXPECT_EQ(lastCapabilities(list.libs[0]), static_cast<int>(c.capabilities));
    }
    EXPECT_EQ(getHostCapabilities(nullptr), 3u);
}

TEST_F(pluginLibraries, storedPathsMapToThisPlatform)
{
    const std::pair<const char *, const char *> cases[] = {
        {"priplugins\\libaxisdrive.dll", "priplugins/libaxisdrive.so"},
        {"priplugins/libaxisdrive.so", "priplugins/libaxisdrive.so"},
        {"priplugins\\libx.DLL", "priplugins/libx.so"},
        {"priplugins\\a.dll.bak", "priplugins/a.dll.bak"}, // only at the end
        {"priplugins\\libdll", "priplugins/libdll"},
        {"lib.dll\\b.dll", "lib.dll/b.so"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(nativeLibraryPath(c.first), c.second) << c.first;
}

TEST_F(pluginLibraries, deviceRecordsReachThePluginsThatAskForThem)
{
    vadoExternalIOLib *axis = stagedLibrary("priplugins/libaxisdrive.so");
    ASSERT_NE(axis, nullptr);
    vadoExternalIOLib *rectangle = stagedLibrary("priplugins/librectangle.so");
    ASSERT_NE(rectangle, nullptr);
    ASSERT_EQ(rectangle->vado_set_config_info, nullptr);

    struct pilotCase {
        uint32_t pilotPort;
        int32_t pilotBit;
        uint32_t ids[4];
        uint32_t masks[4];
        const char *expected;
    };
    const pilotCase cases[] = {
        // The pilot bit joins the slot of its port.
        {0x2000, 3, {0x1, 0x2000, 0, 0}, {0xFF, 0x01, 0, 0}, "set_config_info(1,0,1:ff,2000:9,0:0,0:0,0)"},
        // Or the first free slot.
        {0x4000, 2, {0x1, 0x2, 0, 0}, {0xFF, 0xFF, 0, 0}, "set_config_info(1,0,1:ff,2:ff,4000:4,0:0,0)"},
        // No free slot: nothing is added.
        {0x4000, 2, {1, 2, 0x2000, 0x8000}, {1, 1, 1, 1}, "set_config_info(1,0,1:1,2:1,2000:1,8000:1,0)"},
        // No pilot laser.
        {0, -1, {0x1, 0, 0, 0}, {0xFF, 0, 0, 0}, "set_config_info(1,0,1:ff,0:0,0:0,0:0,0)"},
    };
    for (const pilotCase &c : cases) {
        project.pilotPort = c.pilotPort;
        project.pilotBit = c.pilotBit;
        deviceConfigInfo card{};
        card.deviceKind = DEVICE_KIND_SCANNER_CARD;
        card.reserved0E = 0x7777;
        for (int i = 0; i < 4; ++i) {
            card.portIds[i] = c.ids[i];
            card.portMasks[i] = c.masks[i];
        }
        const deviceConfigInfo before = card;
        clearTranscript(axis);
        plugins().notifyDeviceConfig(&project, card, 10);
        EXPECT_EQ(transcript(axis), std::vector<std::string>{c.expected});
        EXPECT_EQ(std::memcmp(&card, &before, sizeof card), 0) << "the project's own record stays as it was";
    }

    deviceConfigInfo controller{};
    controller.deviceKind = DEVICE_KIND_MOTION_CONTROLLER;
    clearTranscript(axis);
    plugins().notifyDeviceConfig(&project, controller, 3);
    EXPECT_EQ(transcript(axis), std::vector<std::string>{"set_config_info(2,3,0:0,0:0,0:0,0:0,0)"});
}
