#pragma once

// Fakes and helpers of the project file tests: a plug-in host whose
// libraries keep each element's data, a comparison of two project files
// chunk by chunk (image archives compared by their decompressed content),
// and temporary folders.

#include <gtest/gtest.h>

#include "model/modelTestSupport.h"
#include "project/goldenProject.h"

#include "model/chunkReader.h"
#include "model/chunkWriter.h"
#include "model/elementGeometry.h"
#include "model/entityImage.h"
#include "model/resultCodes.h"
#include "model/vadoProject.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/zipstrm.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Element plug-in libraries that exist only as paths: binding finds the
// library of the element's kind with exactly the path, and every instance
// keeps the data it was handed.
class fakePlugins : public pluginServices {
public:
    struct library {
        wxString path;
        uint32_t kind;
        std::unique_ptr<entityDescriptor> descriptor;
        int createResult = 0;
    };
    std::vector<std::unique_ptr<library>> libraries;
    std::map<const entityBase *, std::vector<uint8_t>> data;
    std::vector<std::string> calls;
    std::vector<std::string> boundPaths;

    fakePlugins()
    {
        add("priplugins/libline.so", ENTITY_TYPE_PRIMARY);
        add("inputplugins/libcount.so", ENTITY_TYPE_INPUT);
        add("addplugins/libhatch.so", ENTITY_TYPE_ADDITIONAL);
        add("addplugins/libframe.so", ENTITY_TYPE_ADDITIONAL);
        add("postplugins/liboffset.so", ENTITY_TYPE_POSTPROC);
    }

    library &add(const wxString &path, uint32_t kind)
    {
        auto lib = std::make_unique<library>();
        lib->path = path;
        lib->kind = kind;
        lib->descriptor = std::make_unique<entityDescriptor>(0);
        *lib->descriptor->name = path.AfterLast('/');
        libraries.push_back(std::move(lib));
        return *libraries.back();
    }
    vadoExternalIOLib *handle(size_t index) const { return fakeLibrary(static_cast<int>(index) + 1); }
    vadoExternalIOLib *handleOf(const wxString &path) const
    {
        for (size_t i = 0; i < libraries.size(); ++i)
            if (libraries[i]->path == path)
                return handle(i);
        return nullptr;
    }
    const library *find(const vadoExternalIOLib *handleValue) const
    {
        for (size_t i = 0; i < libraries.size(); ++i)
            if (handle(i) == handleValue)
                return libraries[i].get();
        return nullptr;
    }
    // Binds an element made by a test as if it had been created by the tool.
    void bind(entityBase *element, const wxString &path, std::vector<uint8_t> bytes)
    {
        element->plugin = handleOf(path);
        element->pluginInstanceCreated = 1;
        element->descriptor = libraries[index(path)]->descriptor.get();
        data[element] = std::move(bytes);
    }
    size_t index(const wxString &path) const
    {
        for (size_t i = 0; i < libraries.size(); ++i)
            if (libraries[i]->path == path)
                return i;
        return libraries.size();
    }

    int bindPlugin(entityBase *element, const wxString &libraryPath) override
    {
        boundPaths.push_back(libraryPath.ToStdString());
        for (size_t i = 0; i < libraries.size(); ++i) {
            const library &lib = *libraries[i];
            if (lib.path != libraryPath || lib.kind != element->type)
                continue;
            if (lib.createResult != 0)
                return lib.createResult;
            element->plugin = handle(i);
            element->pluginInstanceCreated = 1;
            element->descriptor = lib.descriptor.get();
            data[element] = {};
            return 0;
        }
        return RESULT_NOT_FOUND;
    }
    const entityDescriptor *libraryDescriptor(const vadoExternalIOLib *lib) override
    {
        const library *found = find(lib);
        return found ? found->descriptor.get() : nullptr;
    }
    void select(entityBase *element, int reason) override
    {
        calls.push_back("select" + std::to_string(reason) + ":" + element->name.ToStdString());
    }
    void recalculate(entityBase *element) override { calls.push_back("recalculate:" + element->name.ToStdString()); }
    void deleteInstance(entityBase *element) override { data.erase(element); }
    int clonePluginState(entityBase *source, entityBase *copy) override
    {
        calls.push_back("clone:" + source->name.ToStdString());
        data[copy] = data[source];
        copy->pluginInstanceCreated = 1;
        return 0;
    }
    const void *getSaveData(entityBase *element, uint32_t *length) override
    {
        auto found = data.find(element);
        if (found == data.end() || found->second.empty()) {
            *length = 0;
            return nullptr;
        }
        *length = static_cast<uint32_t>(found->second.size());
        return found->second.data();
    }
    int setLoadedData(entityBase *element, const void *bytes, uint32_t length) override
    {
        calls.push_back("setLoadedData:" + element->name.ToStdString());
        const uint8_t *p = static_cast<const uint8_t *>(bytes);
        data[element].assign(p, p + length);
        return 0;
    }
    int count(const std::string &call) const
    {
        int n = 0;
        for (const auto &c : calls)
            n += c == call;
        return n;
    }
    wxString libraryPath(const vadoExternalIOLib *lib) override
    {
        const library *found = find(lib);
        return found ? found->path : wxString();
    }
};

// A folder of its own under the system's temporary folder, removed with
// everything in it.
class tempFolder {
public:
    tempFolder()
    {
        char pattern[] = "/tmp/qv_project_XXXXXX";
        const char *made = mkdtemp(pattern);
        path = made ? made : "";
    }
    ~tempFolder()
    {
        if (!path.empty())
            std::system(("rm -rf '" + path + "'").c_str());
    }
    std::string file(const std::string &name) const { return path + "/" + name; }
    // Names of the files in the folder.
    std::vector<std::string> list() const;
    std::string path;
};

std::vector<uint8_t> readFile(const std::string &path);
void writeFile(const std::string &path, const std::vector<uint8_t> &bytes);

// Loads bytes from memory into the project; the dropped count goes to
// *dropped when given.
int loadBytes(const std::vector<uint8_t> &bytes, projectData *project, bool merge = false, unsigned *dropped = nullptr);

// Expects two project files to be equal chunk by chunk; the image archives
// of LTIM chunks are compared by their decompressed pixels.
void expectSameProjectFiles(const std::vector<uint8_t> &expected, const std::vector<uint8_t> &actual);

// The pixels of an archive's first entry, read with wxWidgets' ZIP reader.
std::vector<uint8_t> unzipEntry(const uint8_t *archive, size_t size, std::string *entryName = nullptr);

// The project test fixture: recording host, fake plug-ins, defaults.
class projectTest : public ::testing::Test {
protected:
    headlessHost hostCalls;
    fakePlugins pluginCalls;
    projectData project;

    void SetUp() override
    {
        setHostServices(&hostCalls);
        setPluginServices(&pluginCalls);
        setProjectDefaults(&project);
        project.projectSaved = false;
    }
    void TearDown() override
    {
        project.rootGroup->removeAll(true);
        setHostServices(nullptr);
        setPluginServices(nullptr);
    }
};
