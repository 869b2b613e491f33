#pragma once

// Fakes and builders shared by the element model tests: plug-in services
// that record what the model asked of the plug-in host (the windows' side
// is the tests' shared headless host), and small element factories.

#include <gtest/gtest.h>

#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/hostServices.h"
#include "model/penData.h"
#include "model/pluginServices.h"
#include "model/projectData.h"
#include "support/headlessHost.h"

#include "model/scannerBitmapSupport.h"

#include <wx/string.h>
#include <wx/treebase.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// Records plug-in calls as "call:name" strings; every element with a
// plug-in counts as bound to a library that exports everything.
class recordingPlugins : public pluginServices {
public:
    std::vector<std::string> calls;
    std::map<const vadoExternalIOLib *, const entityDescriptor *> descriptors;
    int cloneResult = 0;
    wxString charOutput = "text";
    bool setCharInputExported = true;

    const entityDescriptor *libraryDescriptor(const vadoExternalIOLib *library) override
    {
        auto found = descriptors.find(library);
        return found == descriptors.end() ? nullptr : found->second;
    }
    void select(entityBase *element, int reason) override
    {
        calls.push_back("select" + std::to_string(reason) + ":" + element->name.ToStdString());
    }
    void recalculate(entityBase *element) override { calls.push_back("recalculate:" + element->name.ToStdString()); }
    void getCharOutput(entityBase *input, wxString *text) override
    {
        calls.push_back("getCharOutput:" + input->name.ToStdString());
        *text = charOutput;
    }
    bool exportsSetCharInput(const entityBase *) override { return setCharInputExported; }
    void setCharInput(entityBase *element, wxString *text) override
    {
        calls.push_back("setCharInput:" + element->name.ToStdString() + "=" + text->ToStdString());
    }
    void deleteInstance(entityBase *element) override { calls.push_back("delete:" + element->name.ToStdString()); }
    int clonePluginState(entityBase *source, entityBase *copy) override
    {
        calls.push_back("clone:" + source->name.ToStdString());
        if (cloneResult == 0)
            copy->pluginInstanceCreated = 1;
        return cloneResult;
    }

    int count(const std::string &call) const
    {
        int n = 0;
        for (const auto &c : calls)
            n += c == call;
        return n;
    }
};

// Installs the recording services for the life of a test and restores the
// defaults afterwards.
class modelTest : public ::testing::Test {
protected:
    headlessHost hostCalls;
    recordingPlugins pluginCalls;
    projectData project;

    void SetUp() override
    {
        setHostServices(&hostCalls);
        setPluginServices(&pluginCalls);
        setProjectDefaults(&project);
    }
    void TearDown() override
    {
        project.rootGroup->removeAll(true);
        setHostServices(nullptr);
        setPluginServices(nullptr);
    }
};

// A library pointer that the model only passes on, never dereferences.
inline vadoExternalIOLib *fakeLibrary(int n)
{
    return reinterpret_cast<vadoExternalIOLib *>(static_cast<uintptr_t>(0x1000 + 16 * n));
}

struct testPoint {
    double x, y, z;
    unsigned char flags;
};

// Replaces the element's source points (a library-owned array).
inline void setPoints(entityBase *element, std::initializer_list<testPoint> pointList)
{
    if (element->points)
        vado_geom_release(element->points);
    element->points = vado_geom_realloc(nullptr, static_cast<int>(pointList.size()));
    ASSERT_NE(element->points, nullptr);
    int i = 0;
    for (const auto &p : pointList) {
        element->points[i].x = p.x;
        element->points[i].y = p.y;
        element->points[i].z = p.z;
        element->points[i].flags = p.flags;
        ++i;
    }
    element->pointCount = static_cast<uint32_t>(pointList.size());
}

// A named primary element with the given points, its geometry computed.
inline entityPrimary *makePrimary(projectData *project, entityBase *parent, const char *name,
                                  std::initializer_list<testPoint> pointList)
{
    auto *element = new entityPrimary(project, parent);
    element->name = name;
    setPoints(element, pointList);
    element->updateGeometry(true);
    return element;
}

inline wxTreeItemId itemOf(uintptr_t id)
{
    return wxTreeItemId(reinterpret_cast<void *>(id));
}
