#pragma once

// Shared by the project-file fuzz targets of both editions: the input is
// read as a project file (merge mode from the last byte), what was read is
// written, and the writer's output must read back without losing an
// element; a file read without a warning must not have lost one either.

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
#include <cstring>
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

// The element records (ENTP, ENTI, ENTA, ENTO, DATA, LTIM, SCBM chunks) of
// a project file, counted through its containers (the form, ENTY and the
// group chunks) as far as their lengths hold; false as well when a length
// runs past its container, so a count is only taken of files whose
// structure is sound.
inline bool countElementRecords(const uint8_t *bytes, size_t size, size_t &records)
{
    struct walker {
        const uint8_t *bytes;
        size_t &records;
        bool walk(size_t at, size_t end, int depth)
        {
            if (depth > 300)
                return false;
            while (end - at >= 8) {
                const char *id = reinterpret_cast<const char *>(bytes + at);
                const uint32_t length = loadU32(bytes + at + 4);
                if (length > 0x7FFFFFFF || length > end - at - 8)
                    return false;
                const auto is = [id](const char *other) { return std::memcmp(id, other, 4) == 0; };
                if (is("ENTP") || is("ENTI") || is("ENTA") || is("ENTO") || is("DATA") || is("LTIM") || is("SCBM"))
                    ++records;
                if ((is("ENTY") || is("ENTG") || is("ENSG") || is("ENSL") || is("ENMG")) &&
                    !walk(at + 8, at + 8 + length, depth + 1))
                    return false;
                at += 8 + length;
            }
            return at == end;
        }
    };
    records = 0;
    if (size < 12 || std::memcmp(bytes, "FORM", 4) != 0 || loadU32(bytes + 4) != size - 8)
        return false;
    return walker{bytes, records}.walk(12, size, 0);
}

// Reads the file with the plug-ins installed, writes what was read and
// (with readBack) reads that back; false when anything was lost without a
// word.
inline bool projectReadsBackWhole(const uint8_t *bytes, size_t size, bool readBack = true)
{
    projectData project;
    setProjectDefaults(&project);
    chunkReader in(bytes, size);
    vadoProject reader;
    const bool merge = size > 0 && (bytes[size - 1] & 1);
    if (reader.load(in, &project, merge) != PROJECT_LOAD_OK)
        return true;

    // What was read can be written, and what is written reads back whole.
    chunkWriter out;
    out.putId("FORM");
    out.putU32(0);
    out.putId(projectForm::formType());
    vadoProject::writeEntities(&project, &out);
    out.endChunk(4);
    if (out.failed())
        return false;
    projectData again;
    setProjectDefaults(&again);
    chunkReader back(out.memory().data(), out.memory().size());
    vadoProject second;
    if (readBack && (second.load(back, &again, false) != PROJECT_LOAD_OK || second.droppedElements() != 0 ||
                     second.readIncompletely() || !second.skippedChunks().empty()))
        return false;
    // Nothing lost without a word: a file read without a warning (nothing
    // left out, skipped or cut) writes back at least the element records
    // it holds.
    size_t held = 0, written = 0;
    return !reader.readWhole() || !countElementRecords(bytes, size, held) ||
           (countElementRecords(out.memory().data(), out.memory().size(), written) && written >= held);
}

inline int fuzzProjectFile(const uint8_t *bytes, size_t size)
{
    static fuzzPlugins fuzzHost;
    static const bool installed = [] {
        setPluginServices(&fuzzHost);
        return true;
    }();
    (void)installed;
    if (!projectReadsBackWhole(bytes, size))
        __builtin_trap();
    return 0;
}
