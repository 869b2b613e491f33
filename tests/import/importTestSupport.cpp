#include "importTestSupport.h"

#include "model/elementGeometry.h"
#include "model/entityBase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

void recordingImportUi::askHPGLImport(hpglImportSettings &settings)
{
    calls.push_back("askHPGL");
    settings = hpgl;
}

void recordingImportUi::askCSVImport(csvImportSettings &settings, bool xyz)
{
    calls.push_back(xyz ? "askCSV xyz" : "askCSV");
    if (!csvFromDefaults)
        settings = csv;
}

void recordingImportUi::askDXFImport(dxfImportSettings &settings)
{
    calls.push_back("askDXF");
    settings = dxf;
}

void recordingImportUi::askSliceableImport(sliceableImportSettings &settings, bool threeD)
{
    calls.push_back("askSliceable");
    sliceableThreeD = threeD;
    if (!sliceableFromDefaults)
        settings = sliceable;
}

void recordingImportUi::showErrorText(const wxString &message)
{
    calls.push_back("showErrorText");
    messages.push_back(message.utf8_string());
}

void recordingImportUi::pensRemoved(int firstIndex)
{
    calls.push_back("pensRemoved");
    pensRemovedFrom = firstIndex;
}

int recordingImportUi::count(const std::string &call) const
{
    int n = 0;
    for (const std::string &c : calls)
        n += c == call;
    return n;
}

void importTest::SetUp()
{
    setHostServices(&hostCalls);
    setProjectDefaults(&project);
    project.projectSaved = true;
    project.projectEmpty = true;
    char pattern[] = "/tmp/qv-import-XXXXXX";
    const char *made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    folder = made;
}

void importTest::TearDown()
{
    destroyImportList(list);
    project.rootGroup->removeAll(true);
    setHostServices(nullptr);
    if (!folder.empty()) {
        const std::string command = "rm -rf '" + folder + "'";
        if (std::system(command.c_str()) != 0)
            ADD_FAILURE() << "cannot remove " << folder;
    }
}

std::string importTest::writeFile(const std::string &name, const std::string &contents)
{
    const std::string path = folder + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out << contents;
    out.close();
    EXPECT_TRUE(out.good()) << path;
    return path;
}

void importTest::startList()
{
    destroyImportList(list);
    EXPECT_TRUE(createEntityForPen(list, -1, &project));
}

std::vector<pointRecord> pointsOf(const entityBase *element)
{
    std::vector<pointRecord> result;
    if (!element)
        return result;
    for (uint32_t i = 0; i < element->pointCount; ++i) {
        const geometryPoint &p = element->points[i];
        result.push_back({p.x, p.y, p.z, (p.flags & VADO_PT_JUMP) != 0});
    }
    return result;
}

entityBase *elementOfPen(const importList &list, const projectData &project, int penIndex)
{
    if (penIndex < 0 || static_cast<size_t>(penIndex) >= project.pens.size())
        return nullptr;
    for (entityBase *element : list)
        if (element && element->pen == project.pens[static_cast<size_t>(penIndex)])
            return element;
    return nullptr;
}

std::vector<entityBase *> leavesOf(entityGroup *group)
{
    std::vector<entityBase *> result;
    for (entityBase *child : group->children) {
        if (isGroupElement(child)) {
            auto inner = leavesOf(static_cast<entityGroup *>(child));
            result.insert(result.end(), inner.begin(), inner.end());
        } else {
            result.push_back(child);
        }
    }
    return result;
}

std::string readFileText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> folderEntries(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *dir = opendir(folder.c_str());
    while (dirent *entry = dir ? readdir(dir) : nullptr)
        if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, ".."))
            names.push_back(entry->d_name);
    if (dir)
        closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string binaryDxfLine(double x)
{
    std::string file("AutoCAD Binary DXF\r\n\x1a", 21);
    file += '\0';
    auto text = [&](int code, const char *value) {
        file += static_cast<char>(code);
        file.append(value, std::strlen(value) + 1);
    };
    auto real = [&](int code, double value) {
        file += static_cast<char>(code);
        char bytes[8];
        std::memcpy(bytes, &value, 8);
        file.append(bytes, 8);
    };
    text(0, "SECTION");
    text(2, "HEADER");
    text(0, "ENDSEC");
    text(0, "SECTION");
    text(2, "ENTITIES");
    text(0, "LINE");
    text(8, "0");
    real(10, 0);
    real(20, 0);
    real(30, 0);
    real(11, x);
    real(21, 0);
    real(31, 0);
    text(0, "ENDSEC");
    text(0, "EOF");
    return file;
}

void expectPoints(const std::vector<pointRecord> &actual, const std::vector<pointRecord> &expected, const char *what,
                  double tolerance)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, tolerance) << what << " point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, tolerance) << what << " point " << i;
        EXPECT_NEAR(actual[i].z, expected[i].z, tolerance) << what << " point " << i;
        EXPECT_EQ(actual[i].jump, expected[i].jump) << what << " point " << i;
    }
}
