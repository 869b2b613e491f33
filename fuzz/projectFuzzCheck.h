#pragma once

// Shared by the project-file fuzz targets of both editions: the input is
// read as a project file (merge mode from the last byte), what was read is
// written, and the writer's output must read back without losing an
// element.

#include "model/chunkReader.h"
#include "model/chunkWriter.h"
#include "model/entityBase.h"
#include "model/entityGroup.h"
#include "model/pluginServices.h"
#include "model/projectData.h"
#include "model/projectForm.h"
#include "model/vadoProject.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

// Every stored library path binds to a library of the element's kind that
// keeps the data it is handed.
class fuzzPlugins : public pluginServices {
public:
    std::map<const entityBase *, std::vector<uint8_t>> data;

    vadoExternalIOLib *library(uint32_t kind)
    {
        return reinterpret_cast<vadoExternalIOLib *>(static_cast<uintptr_t>(0x1000 + 16 * kind));
    }
    int bindPlugin(entityBase *element, const wxString &path) override
    {
        if (path.length() > 100)
            return 0x1FFF; // some libraries are missing
        element->plugin = library(element->type);
        element->pluginInstanceCreated = 1;
        data[element] = {};
        return 0;
    }
    void deleteInstance(entityBase *element) override { data.erase(element); }
    const void *getSaveData(entityBase *element, uint32_t *length) override
    {
        auto &bytes = data[element];
        *length = static_cast<uint32_t>(bytes.size());
        return bytes.empty() ? nullptr : bytes.data();
    }
    int setLoadedData(entityBase *element, const void *bytes, uint32_t length) override
    {
        const uint8_t *p = static_cast<const uint8_t *>(bytes);
        data[element].assign(p, p + length);
        return 0;
    }
    wxString libraryPath(const vadoExternalIOLib *lib) override
    {
        for (uint32_t kind : {1u, 2u, 3u, 5u})
            if (lib == library(kind))
                return wxString::Format("plugins%u/libfuzz.so", kind);
        return wxString();
    }
};

inline int fuzzProjectFile(const uint8_t *bytes, size_t size)
{
    static fuzzPlugins fuzzHost;
    static const bool installed = [] {
        setPluginServices(&fuzzHost);
        return true;
    }();
    (void)installed;

    projectData project;
    setProjectDefaults(&project);
    chunkReader in(bytes, size);
    vadoProject reader;
    const bool merge = size > 0 && (bytes[size - 1] & 1);
    if (reader.load(in, &project, merge) != PROJECT_LOAD_OK)
        return 0;

    // What was read can be written, and what is written reads back whole.
    chunkWriter out;
    out.putId("FORM");
    out.putU32(0);
    out.putId(projectForm::formType());
    vadoProject::writeEntities(&project, &out);
    out.endChunk(4);
    if (out.failed())
        __builtin_trap();
    projectData again;
    setProjectDefaults(&again);
    chunkReader back(out.memory().data(), out.memory().size());
    vadoProject second;
    if (second.load(back, &again, false) != PROJECT_LOAD_OK || second.droppedElements() != 0 ||
        second.readIncompletely())
        __builtin_trap();
    return 0;
}
