#pragma once

// Shared by the project-file fuzz targets of both editions: the input is
// read as a project file (merge mode from the last byte), what was read is
// written, and the writer's output must read back whole: the same settings,
// pens, device blocks and elements, each element with the same pen and
// each split, move and slice group with the same parameters. A group
// without children is not written (nor one whose children are all such
// groups): it is gone after the read back, as a save and load drops it. A
// file read without a warning must not have lost an element, a pen, a
// device block, its settings or a group's parameters either; where the
// file lacks settings or a group's parameter chunk, the defaults stand.
// A chunk of length 0 holds nothing and is skipped, at any depth: it is
// neither a record, a pen, a group nor a group's parameters here.

#include "model/chunkReader.h"
#include "model/chunkWriter.h"
#include "model/elementGeometry.h"
#include "model/entityBase.h"
#include "model/entityGroup.h"
#include "model/entityMoveGroup.h"
#include "model/entityPrimary.h"
#include "model/entitySplitGroup.h"
#include "model/penData.h"
#include "model/pluginServices.h"
#include "model/projectData.h"
#include "model/projectForm.h"
#include "model/vadoProject.h"
#if !QV_EDITION_TOOL
#include "model/entitySliceGroup.h"
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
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
// structure is sound. Records of length 0 hold nothing and are not counted.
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
                if (length > 0 &&
                    (is("ENTP") || is("ENTI") || is("ENTA") || is("ENTO") || is("DATA") || is("LTIM") || is("SCBM")))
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

// The chunks with the id at the top level of a sound file (as
// countElementRecords finds it sound), and the length of the last; those
// of length 0 aside.
inline size_t countTopLevelChunks(const uint8_t *bytes, size_t size, const char *id, uint32_t *lastLength = nullptr)
{
    size_t count = 0;
    for (size_t at = 12; size - at >= 8 && at < size;) {
        const uint32_t length = loadU32(bytes + at + 4);
        if (length > size - at - 8)
            break;
        if (length > 0 && std::memcmp(bytes + at, id, 4) == 0) {
            ++count;
            if (lastLength)
                *lastLength = length;
        }
        at += 8 + length;
    }
    return count;
}

// Whether a save and load keeps the element: every element but a group
// without children, or whose children are all groups that go (generated
// content aside: it is made again). A slice group with a mesh stays.
inline bool outlivesSave(const entityBase *element)
{
    if (!isGroupElement(element))
        return true;
#if !QV_EDITION_TOOL
    if (element->type == ENTITY_TYPE_SLICE_GROUP && static_cast<const entitySliceGroup *>(element)->hasMesh())
        return true;
#endif
    for (const entityBase *child : static_cast<const entityGroup *>(element)->children)
        if (child && child->serial != element->serial && outlivesSave(child))
            return true;
    return false;
}

// The element records of the elements that a save and load drops: the
// group's own and its attachments', and those of the groups below it.
inline size_t recordsDroppedBySave(const entityBase *element)
{
    if (!isGroupElement(element))
        return 0;
    const auto *group = static_cast<const entityGroup *>(element);
    if (outlivesSave(element)) {
        size_t dropped = 0;
        for (const entityBase *child : group->children)
            if (child && child->serial != element->serial)
                dropped += recordsDroppedBySave(child);
        return dropped;
    }
    size_t dropped = 1;
    if (const entityGroup *attachments = static_cast<const entityPrimary *>(element)->attachments)
        dropped += attachments->children.size();
    for (const entityBase *child : group->children)
        if (child && child->serial != element->serial)
            dropped += recordsDroppedBySave(child);
    return dropped;
}

// The parameter chunk of a split, move or slice group as its writer makes
// it; empty for other elements.
inline std::string groupParams(const entityBase *element)
{
    chunkWriter out;
    auto *e = const_cast<entityBase *>(element);
    if (element->type == ENTITY_TYPE_SPLIT_GROUP)
        static_cast<entitySplitGroup *>(e)->writeSplitParams(nullptr, &out);
    else if (element->type == ENTITY_TYPE_MOVE_GROUP)
        static_cast<entityMoveGroup *>(e)->writeMoveParams(nullptr, &out);
#if !QV_EDITION_TOOL
    else if (element->type == ENTITY_TYPE_SLICE_GROUP)
        static_cast<entitySliceGroup *>(e)->writeSliceParams(nullptr, &out);
#endif
    return std::string(out.memory().begin(), out.memory().end());
}

// What a reading kept that a Save writes: the settings and pens as their
// chunks hold them, the device blocks, and per element (generated content
// and groups that a save drops aside, attachments and data inputs
// included) its kind, the index of its pen and a group's parameters.
inline std::string describeKept(const projectData &project)
{
    std::string out;
    uint8_t record[PROJECT_RECORD_SIZE];
    projectForm::encodeProjectRecord(project, record);
    out.append(reinterpret_cast<const char *>(record), sizeof record);
    for (const penData *pen : project.pens) {
        uint8_t bytes[sizeof(penData)];
        projectForm::encodePen(*pen, bytes);
        out.append(reinterpret_cast<const char *>(bytes), sizeof bytes);
    }
#if !QV_EDITION_TOOL
    for (const storedConfigBlock *block : {&project.cardBlock, &project.motion1Block, &project.motion2Block}) {
        out += "|" + std::to_string(block->length) + ":";
        if (block->data)
            out.append(reinterpret_cast<const char *>(block->data), block->length);
    }
#endif
    struct walker {
        const projectData &project;
        std::string &out;
        void element(const entityBase *e)
        {
            if (!outlivesSave(e))
                return;
            out += " " + std::to_string(e->type) + "/" + std::to_string(e->pen ? findPen(e->pen, &project) : -1);
            out += groupParams(e);
            if (e->type != ENTITY_TYPE_PRIMARY && !isGroupElement(e))
                return;
            const auto *primary = static_cast<const entityPrimary *>(e);
            if (primary->input)
                element(primary->input);
            if (primary->attachments)
                for (const entityBase *a : primary->attachments->children)
                    element(a);
            if (!isGroupElement(e))
                return;
            out += "(";
            for (const entityBase *child : static_cast<const entityGroup *>(e)->children)
                if (child && child->serial != e->serial)
                    element(child);
            out += ")";
        }
    };
    if (project.rootGroup)
        for (const entityBase *child : project.rootGroup->children)
            walker{project, out}.element(child);
    return out;
}

// The first chunk with the id at the top level of a sound file (as
// countElementRecords finds it sound), of length 0 aside: its payload's
// offset and length.
inline bool findTopLevelChunk(const uint8_t *bytes, size_t size, const char *id, size_t &payload, uint32_t &length)
{
    for (size_t at = 12; size - at >= 8 && at < size;) {
        const uint32_t n = loadU32(bytes + at + 4);
        if (n > size - at - 8)
            break;
        if (n > 0 && std::memcmp(bytes + at, id, 4) == 0) {
            payload = at + 8;
            length = n;
            return true;
        }
        at += 8 + n;
    }
    return false;
}

// The settings of a file read whole are those of its project chunk, read
// over the defaults as a load does (the defaults alone when it has none): a
// chunk skipped without a word shows here, where the read back would not
// see it.
inline bool settingsAreTheFiles(const uint8_t *bytes, size_t size, const projectData &project)
{
    projectData expected;
    setProjectDefaults(&expected);
    size_t payload = 0;
    uint32_t length = 0;
    if (findTopLevelChunk(bytes, size, "PROJ", payload, length)) {
        uint8_t record[PROJECT_RECORD_SIZE] = {};
        const size_t got = std::min<size_t>(length, sizeof record);
        std::memcpy(record, bytes + payload, got);
        projectForm::decodeProjectRecord(record, got, expected);
    }
    uint8_t want[PROJECT_RECORD_SIZE], have[PROJECT_RECORD_SIZE];
    projectForm::encodeProjectRecord(expected, want);
    projectForm::encodeProjectRecord(project, have);
    return std::memcmp(want, have, sizeof want) == 0;
}

// The group chunks of a sound file in file order (depth first), each with
// the payload of its parameter chunk (SPLT, MOVE or SLIC; none for a plain
// group). A group chunk makes a group only with a record (a DATA chunk
// that is not empty); a parameter chunk of length 0 is none.
struct groupChunk {
    std::string id;
    const uint8_t *params = nullptr;
    size_t paramsLength = 0;
};

inline void listGroupChunks(const uint8_t *bytes, size_t at, size_t end, std::vector<groupChunk> &out, int depth)
{
    if (depth > 300)
        return;
    while (end - at >= 8) {
        const uint32_t length = loadU32(bytes + at + 4);
        if (length > end - at - 8)
            return;
        const std::string id(reinterpret_cast<const char *>(bytes + at), 4);
        if (id == "ENTG" || id == "ENSG" || id == "ENMG" || id == "ENSL") {
            const char *paramsId = id == "ENSG" ? "SPLT" : id == "ENMG" ? "MOVE" : id == "ENSL" ? "SLIC" : nullptr;
            groupChunk self{id};
            bool record = false;
            // The record and the parameter chunk, then the nested groups.
            for (size_t sub = at + 8; at + 8 + length - sub >= 8;) {
                const uint32_t n = loadU32(bytes + sub + 4);
                if (n > at + 8 + length - sub - 8)
                    break;
                if (n > 0 && std::memcmp(bytes + sub, "DATA", 4) == 0)
                    record = true;
                if (n > 0 && paramsId && std::memcmp(bytes + sub, paramsId, 4) == 0 && !self.params) {
                    self.params = bytes + sub + 8;
                    self.paramsLength = n;
                }
                sub += 8 + n;
            }
            if (record) {
                out.push_back(self);
                listGroupChunks(bytes, at + 8, at + 8 + length, out, depth + 1);
            }
        }
        at += 8 + length;
    }
}

// The groups of the model in the order of their chunks (depth first;
// generated content aside).
inline void listGroups(const entityBase *element, std::vector<const entityBase *> &out)
{
    if (!isGroupElement(element))
        return;
    out.push_back(element);
    for (const entityBase *child : static_cast<const entityGroup *>(element)->children)
        if (child && child->serial != element->serial)
            listGroups(child, out);
}

// Every split, move and slice group of a file read whole holds the
// parameters of its chunk, read over a new group's as a load does, or a
// new group's where it has none. What the group makes its own as it is
// built stays out of the comparison: a move distance of 0 or less, which
// takes the contents' size, and a slice group's copy counter, layer count
// and first pen row where none is enabled.
inline bool groupParamsAreTheFiles(const uint8_t *bytes, size_t size, projectData &project)
{
    std::vector<groupChunk> chunks;
    listGroupChunks(bytes, 12, size, chunks, 0);
    std::vector<const entityBase *> groups;
    for (const entityBase *child : project.rootGroup->children)
        listGroups(child, groups);
    if (chunks.size() != groups.size())
        return false;
    for (size_t i = 0; i < groups.size(); ++i) {
        const entityBase *group = groups[i];
        if (group->type != ENTITY_TYPE_SPLIT_GROUP && group->type != ENTITY_TYPE_MOVE_GROUP &&
            group->type != ENTITY_TYPE_SLICE_GROUP)
            continue;
        const bool held = chunks[i].params != nullptr;
        chunkReader in(held ? chunks[i].params : bytes, held ? chunks[i].paramsLength : 0);
        bool ok = false;
        std::string expected;
        if (group->type == ENTITY_TYPE_SPLIT_GROUP) {
            entitySplitGroup fresh(&project, nullptr);
            if (held)
                fresh.readSplitParams(&in, &ok);
            expected = groupParams(&fresh);
        } else if (group->type == ENTITY_TYPE_MOVE_GROUP) {
            entityMoveGroup fresh(&project, nullptr);
            if (held)
                fresh.readMoveParams(&in, &ok);
            const moveParams &built = static_cast<const entityMoveGroup *>(group)->params;
            if (fresh.params.distanceX <= 0)
                fresh.params.distanceX = built.distanceX;
            if (fresh.params.distanceY <= 0)
                fresh.params.distanceY = built.distanceY;
            expected = groupParams(&fresh);
        }
#if !QV_EDITION_TOOL
        else {
            entitySliceGroup fresh(&project, nullptr);
            if (held)
                fresh.readSliceParams(&in, &ok);
            // The copy counter and the layer count are the group's own,
            // not the file's, and settings that enable no pen row show
            // the layers with the first.
            const sliceParams &built = static_cast<const entitySliceGroup *>(group)->params;
            fresh.params.maxSliceCopyId = built.maxSliceCopyId;
            fresh.params.layerCount = built.layerCount;
            if ((fresh.params.rowEnables & ((1u << SLICE_PEN_ROWS) - 1)) == 0)
                fresh.params.rowEnables |= built.rowEnables & 1u;
            expected = groupParams(&fresh);
        }
#endif
        if (expected != groupParams(group))
            return false;
    }
    return true;
}

#if !QV_EDITION_TOOL
// Whether the file reads whole once its device blocks are taken out: the
// damage a reading of it finds lies in their bytes alone. A block whose
// bytes end in the chunks that a lying length took in (the pens behind
// it) is the plug-in's data, which the program keeps as it is: where that
// block truly ended cannot be told, so the file is told as damaged at
// every Open, and what was swallowed is not recovered.
inline bool readsWholeWithoutDeviceBlocks(const std::vector<uint8_t> &file)
{
    std::vector<uint8_t> rest(file.begin(), file.begin() + static_cast<long>(std::min<size_t>(12, file.size())));
    for (size_t at = 12; file.size() - at >= 8 && at < file.size();) {
        const uint32_t length = loadU32(file.data() + at + 4);
        if (length > file.size() - at - 8)
            return false;
        const bool block = std::memcmp(file.data() + at, "SCCA", 4) == 0 ||
                           std::memcmp(file.data() + at, "MOC2", 4) == 0 ||
                           std::memcmp(file.data() + at, "MOC3", 4) == 0;
        if (!block)
            rest.insert(rest.end(), file.begin() + static_cast<long>(at),
                        file.begin() + static_cast<long>(at + 8 + length));
        at += 8 + length;
    }
    if (rest.size() < 12)
        return false;
    storeU32(rest.data() + 4, static_cast<uint32_t>(rest.size() - 8));
    projectData project;
    setProjectDefaults(&project);
    chunkReader in(rest.data(), rest.size());
    vadoProject reader;
    return reader.load(in, &project, false) == PROJECT_LOAD_OK && reader.readWhole();
}
#endif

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

    // What was read can be written, and what is written reads back whole:
    // the same settings, pens, device blocks and elements with their pens.
    chunkWriter out;
    vadoProject::write(out, &project, false);
    if (out.failed())
        return false;
    if (readBack) {
        projectData again;
        setProjectDefaults(&again);
        chunkReader back(out.memory().data(), out.memory().size());
        vadoProject second;
        if (second.load(back, &again, false) != PROJECT_LOAD_OK)
            return false;
        // A file found damaged for a device block's bytes writes that block
        // as it was read, and is found damaged again (nothing else).
        bool damageKept = false;
#if !QV_EDITION_TOOL
        damageKept =
            reader.readIncompletely() && second.readIncompletely() && readsWholeWithoutDeviceBlocks(out.memory());
#endif
        if (second.droppedElements() != 0 || (second.readIncompletely() && !damageKept) ||
            !second.skippedChunks().empty() || !second.droppedTails().empty() || !second.valuesOutOfRange().empty() ||
            describeKept(again) != describeKept(project))
            return false;
    }
    // Nothing lost without a word: a file read without a warning keeps
    // every pen and device block it holds.
    size_t soundRecords = 0;
    if (reader.readWhole() && countElementRecords(bytes, size, soundRecords)) {
        if (!settingsAreTheFiles(bytes, size, project) || !groupParamsAreTheFiles(bytes, size, project))
            return false;
        const size_t pens = countTopLevelChunks(bytes, size, projectForm::penChunkId());
        if (!merge && pens > 0 && project.pens.size() != pens)
            return false;
#if !QV_EDITION_TOOL
        const struct {
            const char *id;
            const storedConfigBlock &block;
        } blocks[] = {{"SCCA", project.cardBlock}, {"MOC2", project.motion1Block}, {"MOC3", project.motion2Block}};
        for (const auto &b : blocks) {
            uint32_t length = 0;
            if (countTopLevelChunks(bytes, size, b.id, &length) > 0 && length > 0 && b.block.length != length)
                return false;
        }
#endif
    }
    // Nothing lost without a word: a file read without a warning (nothing
    // left out, skipped or cut) writes back at least the element records
    // it holds, but for those of the groups that a save drops.
    size_t held = 0, written = 0;
    if (!reader.readWhole() || !countElementRecords(bytes, size, held))
        return true;
    size_t dropped = 0;
    for (const entityBase *child : project.rootGroup->children)
        dropped += recordsDroppedBySave(child);
    return countElementRecords(out.memory().data(), out.memory().size(), written) && written + dropped >= held;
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
