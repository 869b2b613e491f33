#pragma once

// Damaged project files of the edition the test is built for: the fuzz
// targets' seeds with a chunk length that lies, a cut inside a chunk with
// the lengths of its containers fixed up to the cut, a count that lies,
// single bytes changed, one bit changed in a chunk id, and the settings
// moved behind the elements.
//
// Every variant must be refused, read with a warning (the "read
// incompletely" one, elements counted as left out, groups counted as
// refused, or chunks named as skipped) and marked changed, or read whole.
// Read whole means: what a Save writes of it is what a Save writes of the
// seed, byte for byte (the image archives' times aside). Only a byte
// changed inside a record that stays well-formed may change values
// without a word: such a copy must still keep the seed's elements with
// their points, pictures of the same size and split groups with as many
// stored lines.
//
// Beyond those, damage that the reader must always see: image headers
// whose sizes are not the picture's, a split group's line chunk repeated,
// a group moved inside a split group, and line counts one short. Each of
// these must be read with the warning and marked changed, or (a group
// moved inside a split group, which a file may hold as it is) refuse the
// groups and keep them as read. Groups whose stored settings or contents
// their rebuild refuses are refused and kept as read: not marked changed,
// and what a Save writes is read the same again. And what must always be
// read whole: the settings and pens written behind the elements.

#include "fuzz/projectSeeds.h"
#include "model/byteOrder.h"
#include "model/chunkReader.h"
#include "model/chunkWriter.h"
#include "model/elementGeometry.h"
#include "model/entityImage.h"
#include "model/entityMoveGroup.h"
#include "model/entityPrimary.h"
#include "model/entitySplitGroup.h"
#include "model/pluginServices.h"
#include "model/projectForm.h"
#include "model/resultCodes.h"
#include "model/vadoProject.h"
#if !QV_EDITION_TOOL
#include "model/entitySliceGroup.h"
#endif
#include "support/headlessHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace damageSuite {

using bytes = std::vector<uint8_t>;

// The fuzz targets' libraries, each serving elements of its own kind only,
// as the program's library lists do: an attachment whose chunk id says
// data input finds no library.
class seedPlugins : public fuzzPlugins {
public:
    int bindPlugin(entityBase *element, const wxString &path) override
    {
        for (uint32_t kind : {1u, 2u, 3u, 5u})
            if (kind != element->type && path == libraryPath(library(kind)))
                return RESULT_NOT_FOUND;
        return fuzzPlugins::bindPlugin(element, path);
    }
};

// One chunk of a file: where its header is and the containers around it
// (their header offsets, outermost first; the form is 0).
struct chunkAt {
    size_t at;
    uint32_t length;
    std::string id;
    std::vector<size_t> containers;
};

inline bool isContainer(const std::string &id)
{
    return id == "ENTY" || id == "ENTG" || id == "ENSG" || id == "ENSL" || id == "ENMG";
}

inline void listChunks(const bytes &file, size_t at, size_t end, std::vector<size_t> containers,
                       std::vector<chunkAt> &out)
{
    while (end - at >= 8) {
        const uint32_t length = loadU32(file.data() + at + 4);
        const std::string id(reinterpret_cast<const char *>(file.data() + at), 4);
        out.push_back({at, length, id, containers});
        if (isContainer(id)) {
            std::vector<size_t> inner = containers;
            inner.push_back(at);
            listChunks(file, at + 8, at + 8 + length, inner, out);
        }
        at += 8 + length;
    }
}

inline std::vector<chunkAt> chunksOf(const bytes &file)
{
    std::vector<chunkAt> out;
    listChunks(file, 12, file.size(), {0}, out);
    return out;
}

// What a reading kept, for comparison: every element that is not generated
// by its group, with its kind, points, members and attachments, and the
// pens.
inline void describe(const entityBase *element, std::string &out)
{
    if (!element) {
        out += "-;";
        return;
    }
    // A group's point count is what its rebuild made of the settings (a
    // slice group's is its stored mesh).
    const bool pointsRead = !isGroupElement(element) || element->type == ENTITY_TYPE_SLICE_GROUP;
    out += std::to_string(element->type) + (pointsRead ? ":" + std::to_string(element->pointCount) : "");
    if (element->type == ENTITY_TYPE_PRIMARY || isGroupElement(element)) {
        const auto *primary = static_cast<const entityPrimary *>(element);
        if (primary->input) {
            out += " in ";
            describe(primary->input, out);
        }
        if (primary->attachments) {
            out += " att[";
            for (const entityBase *attachment : primary->attachments->children)
                describe(attachment, out);
            out += "]";
        }
    }
    if (element->type == ENTITY_TYPE_IMAGE || element->type == ENTITY_TYPE_SCANNER_BITMAP) {
        const wxImage *picture = static_cast<const entityImage *>(element)->sourceImage;
        out += picture ? " " + std::to_string(picture->GetWidth()) + "x" + std::to_string(picture->GetHeight()) : " -";
    }
    // Lines the user placed (their steps: values a changed byte may move,
    // counts it may not).
    if (element->type == ENTITY_TYPE_SPLIT_GROUP) {
        const auto *split = static_cast<const entitySplitGroup *>(element);
        if (split->explicitLines) {
            std::vector<double> columns, rows;
            split->stepsFromLines(columns, rows);
            out += " lines " + std::to_string(columns.size()) + "/" + std::to_string(rows.size());
        }
    }
    if (isGroupElement(element)) {
        out += " (";
        for (const entityBase *child : static_cast<const entityGroup *>(element)->children)
            if (!child || child->serial != element->serial)
                describe(child, out);
        out += ")";
    }
    out += ";";
}

inline void setU32(bytes &file, size_t at, uint32_t value)
{
    storeU32(file.data() + at, value);
}

// A Save's bytes with the times of the image archives cleared (an archive
// entry carries the time it was written).
inline bytes withoutArchiveTimes(bytes file)
{
    for (size_t at = 0; at + 16 <= file.size(); ++at) {
        if (file[at] != 'P' || file[at + 1] != 'K')
            continue;
        if (file[at + 2] == 3 && file[at + 3] == 4)
            std::memset(file.data() + at + 10, 0, 4); // local entry: time, date
        else if (file[at + 2] == 1 && file[at + 3] == 2)
            std::memset(file.data() + at + 12, 0, 4); // directory entry
    }
    return file;
}

// Where two files first differ, for the failure messages.
inline std::string difference(const bytes &a, const bytes &b)
{
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    if (at == a.size() && at == b.size())
        return "the same";
    std::string where;
    if (a.size() >= 12)
        for (const chunkAt &c : chunksOf(a))
            if (c.at <= at && at < c.at + 8 + c.length)
                where += " " + c.id + "@" + std::to_string(c.at);
    return std::to_string(a.size()) + " and " + std::to_string(b.size()) + " bytes, first different at " +
           std::to_string(at) + ", in" + where;
}

struct reading {
    int result = -1;
    bool warned = false;
    // Groups refused at their rebuild (kept as read: no warning of their
    // own here, and the project stays saved).
    unsigned refused = 0;
    // The project no longer counts as saved (so the first Save asks for a
    // name, projectDocument::load).
    bool changed = false;
    std::string kept;
    // What a Save writes of what was read (withoutArchiveTimes).
    bytes saved;
};

inline reading read(const bytes &file)
{
    projectData project;
    setProjectDefaults(&project);
    project.projectSaved = true;
    chunkReader in(file.data(), file.size());
    vadoProject reader;
    reading r;
    r.result = reader.load(in, &project, false);
    r.warned = !reader.readWhole();
    r.refused = reader.refusedGroups();
    // Each reason is one the document's Open tells.
    EXPECT_EQ(r.warned, reader.readIncompletely() || reader.droppedElements() > 0 || !reader.skippedChunks().empty() ||
                            !reader.droppedTails().empty() || !reader.valuesOutOfRange().empty());
    r.changed = !project.projectSaved;
    r.kept = std::to_string(project.pens.size()) + " pens ";
    describe(project.rootGroup, r.kept);
    if (r.result == PROJECT_LOAD_OK) {
        chunkWriter out;
        vadoProject::write(out, &project, false);
        EXPECT_FALSE(out.failed());
        r.saved = withoutArchiveTimes(out.memory());
    }
    return r;
}

// Sets the length of every container around a chunk (and of the form) as
// if delta bytes had been written inside it.
inline void growContainers(bytes &file, const std::vector<size_t> &containers, int64_t delta)
{
    for (size_t container : containers) {
        const size_t field = container == 0 ? 4 : container + 4;
        setU32(file, field, static_cast<uint32_t>(loadU32(file.data() + field) + delta));
    }
}

struct variant {
    std::string what;
    bytes file;
};

// A chunk's length set to values it does not have.
inline std::vector<variant> lyingLengths(const bytes &file)
{
    std::vector<variant> out;
    for (const chunkAt &c : chunksOf(file))
        for (uint32_t value : {0u, c.length / 2, c.length + 1, 0x7FFFFFFFu, 0xFFFFFFFFu})
            if (value != c.length) {
                bytes damaged = file;
                setU32(damaged, c.at + 4, value);
                out.push_back({c.id + "@" + std::to_string(c.at) + " length " + std::to_string(value), damaged});
            }
    return out;
}

// The file cut inside a chunk (its header or its payload), the form and the
// containers around the chunk ending at the cut as if written so.
inline std::vector<variant> cutsInsideChunks(const bytes &file)
{
    std::vector<variant> out;
    for (const chunkAt &c : chunksOf(file)) {
        const size_t end = c.at + 8 + c.length;
        for (size_t cut : {c.at + 4, c.at + 9, c.at + 8 + c.length / 2, end - 1}) {
            if (cut <= c.at || cut >= end)
                continue;
            bytes damaged(file.begin(), file.begin() + static_cast<long>(cut));
            setU32(damaged, 4, static_cast<uint32_t>(cut - 8));
            for (size_t container : c.containers)
                if (container != 0)
                    setU32(damaged, container + 4, static_cast<uint32_t>(cut - container - 8));
            out.push_back({c.id + "@" + std::to_string(c.at) + " cut at " + std::to_string(cut), damaged});
        }
    }
    return out;
}

// Counts that say more or less than the data holds: an element record's
// point count, and the line count of a split group's dragged lines.
inline std::vector<variant> lyingCounts(const bytes &file)
{
    constexpr size_t RECORD_HEADER = 16, POINT_COUNT = 0x298;
    std::vector<variant> out;
    for (const chunkAt &c : chunksOf(file)) {
        size_t at = 0;
        if (c.id == "ENTP" || c.id == "ENTI" || c.id == "ENTA" || c.id == "ENTO" || c.id == "DATA" || c.id == "LTIM" ||
            c.id == "SCBM")
            at = c.at + 8 + RECORD_HEADER + POINT_COUNT;
        else if (c.id == "SPDS")
            at = c.at + 8;
        if (at == 0 || at + 4 > c.at + 8 + c.length)
            continue;
        const uint32_t count = loadU32(file.data() + at);
        for (uint32_t value : {count + 1, count * 2 + 3, 0xFFFFFFFFu, count - 1})
            if (value != count) {
                bytes damaged = file;
                setU32(damaged, at, value);
                out.push_back({c.id + "@" + std::to_string(c.at) + " count " + std::to_string(value), damaged});
            }
    }
    return out;
}

// Single bytes changed outside the chunk ids: every byte of a length (all
// its bits), or payload bytes at a stride that reaches each region of the
// records (the low bit).
inline std::vector<variant> byteFlips(const bytes &file, bool lengths)
{
    std::vector<bool> isId(file.size(), false);
    std::vector<bool> isLength(file.size(), false);
    for (const chunkAt &c : chunksOf(file))
        for (size_t i = 0; i < 4; ++i) {
            isId[c.at + i] = true;
            isLength[c.at + 4 + i] = true;
        }
    std::vector<variant> out;
    for (size_t at = 12; at < file.size(); ++at) {
        if (isId[at] || isLength[at] != lengths || (!lengths && at % 61 != 0))
            continue;
        const uint8_t mask = lengths ? 0xFF : 0x01;
        bytes damaged = file;
        damaged[at] ^= mask;
        out.push_back({"byte " + std::to_string(at) + " ^ " + std::to_string(mask), damaged});
    }
    return out;
}

inline std::vector<variant> lengthByteFlips(const bytes &file)
{
    return byteFlips(file, true);
}

inline std::vector<variant> payloadByteFlips(const bytes &file)
{
    return byteFlips(file, false);
}

// One bit changed in one chunk id, for every bit of every id: an id this
// program does not know (a later version's chunk, to a reader), or now and
// then one it knows in the wrong place.
inline std::vector<variant> idBitFlips(const bytes &file)
{
    std::vector<variant> out;
    for (const chunkAt &c : chunksOf(file))
        for (size_t bit = 0; bit < 32; ++bit) {
            bytes damaged = file;
            damaged[c.at + bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
            out.push_back({c.id + "@" + std::to_string(c.at) + " id bit " + std::to_string(bit) + " -> " +
                               std::string(reinterpret_cast<const char *>(damaged.data() + c.at), 4),
                           damaged});
        }
    return out;
}

// The chunks of the form that are not elements (annotation, version,
// project record, device blocks, pens) moved behind the elements: all of
// them, the pens alone, or the project record alone. The elements keep the
// pens they name and see the settings; a Save writes the seed again.
inline std::vector<variant> settingsBehindElements(const bytes &file)
{
    const auto isElement = [](const std::string &id) {
        return id == "ENTY" || id == "LTIM" || id == "SCBM" || isContainer(id);
    };
    const std::function<bool(const std::string &)> moved[] = {
        [&](const std::string &id) { return !isElement(id); },
        [](const std::string &id) { return id == projectForm::penChunkId(); },
        [](const std::string &id) { return id == "PROJ"; },
    };
    const char *names[] = {"all settings", "the pens", "the project record"};
    std::vector<variant> out;
    bool hasElements = false;
    for (const chunkAt &c : chunksOf(file))
        hasElements = hasElements || (c.containers.size() == 1 && isElement(c.id));
    if (!hasElements)
        return out;
    for (size_t k = 0; k < 3; ++k) {
        bytes front(file.begin(), file.begin() + 12), back;
        for (const chunkAt &c : chunksOf(file)) {
            if (c.containers.size() != 1)
                continue;
            bytes &to = moved[k](c.id) ? back : front;
            to.insert(to.end(), file.begin() + static_cast<long>(c.at),
                      file.begin() + static_cast<long>(c.at + 8 + c.length));
        }
        front.insert(front.end(), back.begin(), back.end());
        out.push_back({std::string(names[k]) + " behind the elements", front});
    }
    return out;
}

constexpr size_t RECORD_AT = 16, RECORD_SIZE = 668, RECORD_POINT_COUNT = 0x298, RECORD_COPIES_X = 0x22C;

// Split groups whose stored settings or contents their rebuild refuses:
// distances of 0 (invalid data), a ring too small for the contents, a copy
// count of 65,537 and a point moved far out on an element inside.
inline std::vector<variant> refusedGroups(const bytes &file)
{
    std::vector<variant> out;
    const std::vector<chunkAt> chunks = chunksOf(file);
    for (const chunkAt &c : chunks) {
        const std::string where = c.id + "@" + std::to_string(c.at);
        if (c.id == "SPLT" && c.length >= 16 + 24) {
            const size_t payload = c.at + 8 + 16;
            bytes damaged = file;
            setU32(damaged, payload + 12, 0); // the angle of a ring's pieces
            setU32(damaged, payload + 16, 0); // the distance in X
            setU32(damaged, payload + 20, 0); // and in Y
            out.push_back({where + " distances 0", damaged});
            damaged = file;
            setU32(damaged, payload, SPLIT_MODE_RADIAL);
            setU32(damaged, payload + 4, SPLIT_OPTION_RADIAL_HORIZONTAL);
            setU32(damaged, payload + 8, 1000); // a ring of 1 mm
            out.push_back({where + " ring too small", damaged});
        }
        // An element inside a split group (the group's own record is DATA).
        bool inSplit = false;
        for (size_t container : c.containers)
            inSplit = inSplit || (container != 0 && std::memcmp(file.data() + container, "ENSG", 4) == 0);
        if (!inSplit || c.id != "ENTP" || c.length < RECORD_AT + RECORD_SIZE + 16 + 16)
            continue;
        const size_t record = c.at + 8 + RECORD_AT;
        bytes damaged = file;
        setU32(damaged, record + RECORD_COPIES_X, 65537);
        out.push_back({where + " 65537 copies", damaged});
        // A point moved 200 m out: more pieces than a group may have, or a
        // ring too small. (Lines the user placed would keep the pieces
        // they give: the group's are taken out.) No plug-in block (the
        // seeds' drawings have no library): the point block follows the
        // record.
        if (loadU32(file.data() + record + RECORD_POINT_COUNT) > 0) {
            damaged = file;
            const size_t point = record + RECORD_SIZE + 16;
            setU32(damaged, point, 0x7FFFFFF0u);
            setU32(damaged, point + 4, 0x7FFFFFF0u);
            size_t group = 0;
            for (size_t container : c.containers)
                if (container != 0 && std::memcmp(file.data() + container, "ENSG", 4) == 0)
                    group = container;
            for (const chunkAt &lines : chunks)
                if (lines.id == "SPDS" && !lines.containers.empty() && lines.containers.back() == group &&
                    lines.at > c.at) {
                    damaged.erase(damaged.begin() + static_cast<long>(lines.at),
                                  damaged.begin() + static_cast<long>(lines.at + 8 + lines.length));
                    growContainers(damaged, lines.containers, -static_cast<int64_t>(8 + lines.length));
                }
            out.push_back({where + " point moved out", damaged});
        }
    }
    return out;
}

// Image headers whose width, height or compressed size is not the
// picture's.
inline std::vector<variant> lyingImageHeaders(const bytes &file)
{
    std::vector<variant> out;
    for (const chunkAt &c : chunksOf(file)) {
        if (c.id != "LTIM" && c.id != "SCBM")
            continue;
        const size_t record = c.at + 8 + RECORD_AT;
        const uint32_t points = loadU32(file.data() + record + RECORD_POINT_COUNT);
        const size_t header = record + RECORD_SIZE + 16 + 16 * static_cast<size_t>(points) + 16;
        if (header + 32 > c.at + 8 + c.length)
            continue;
        const uint32_t width = loadU32(file.data() + header), height = loadU32(file.data() + header + 4),
                       packed = loadU32(file.data() + header + 24);
        const struct {
            const char *what;
            size_t at;
            uint32_t value;
        } lies[] = {
            {"width 1", header, 1},
            {"width + 1", header, width + 1},
            {"height 1", header + 4, 1},
            {"height - 1", header + 4, height - 1},
            {"compressed size - 1", header + 24, packed - 1},
            {"compressed size / 2", header + 24, packed / 2},
        };
        for (const auto &lie : lies) {
            bytes damaged = file;
            setU32(damaged, lie.at, lie.value);
            out.push_back({c.id + "@" + std::to_string(c.at) + " " + lie.what, damaged});
        }
    }
    return out;
}

// A split group's line chunk written twice, the group chunk that follows a
// split group taken inside it, and line counts (the column count with them
// where it counts the lines) one short.
inline std::vector<variant> misplacedLines(const bytes &file)
{
    std::vector<variant> out;
    const std::vector<chunkAt> chunks = chunksOf(file);
    for (size_t i = 0; i < chunks.size(); ++i) {
        const chunkAt &c = chunks[i];
        const std::string where = c.id + "@" + std::to_string(c.at);
        if (c.id == "SPDS" && c.length >= 8) {
            const size_t size = 8 + c.length;
            bytes damaged(file.begin(), file.begin() + static_cast<long>(c.at + size));
            damaged.insert(damaged.end(), file.begin() + static_cast<long>(c.at), file.end());
            growContainers(damaged, c.containers, static_cast<int64_t>(size));
            out.push_back({where + " twice", damaged});
            const uint32_t n = loadU32(file.data() + c.at + 8), columns = loadU32(file.data() + c.at + 12);
            damaged = file;
            setU32(damaged, c.at + 8, n - 1);
            if (columns == n)
                setU32(damaged, c.at + 12, n - 1);
            out.push_back({where + " one line short", damaged});
        }
        // The next chunk of the same container, when it is a group, moved
        // inside this split group (its end).
        if (c.id == "ENSG") {
            const size_t next = c.at + 8 + c.length;
            for (size_t j = i + 1; j < chunks.size(); ++j)
                if (chunks[j].at == next && chunks[j].containers == c.containers && isContainer(chunks[j].id) &&
                    chunks[j].id != "ENTY") {
                    bytes damaged = file;
                    setU32(damaged, c.at + 4, c.length + 8 + chunks[j].length);
                    out.push_back({where + " takes in " + chunks[j].id + "@" + std::to_string(next), damaged});
                }
        }
    }
    return out;
}

// ---- single changes, named ----------------------------------------------

// The first chunk with the id (and, when given, inside a container with
// that id), or null.
inline const chunkAt *findChunk(const std::vector<chunkAt> &chunks, const bytes &file, const std::string &id,
                                const char *inside = nullptr)
{
    for (const chunkAt &c : chunks) {
        if (c.id != id)
            continue;
        if (inside && (c.containers.size() < 2 || std::memcmp(file.data() + c.containers.back(), inside, 4) != 0))
            continue;
        return &c;
    }
    return nullptr;
}

// The seed with one change; empty when the seed lacks what it changes.
using change = std::function<bytes(const bytes &)>;

inline change flipIdBit(const std::string &id, size_t byte, uint8_t mask)
{
    return [=](const bytes &file) {
        const auto chunks = chunksOf(file);
        const chunkAt *c = findChunk(chunks, file, id);
        if (!c)
            return bytes();
        bytes out = file;
        out[c->at + byte] ^= mask;
        return out;
    };
}

// The chunk's length set to what a function of it gives; its containers
// keep theirs.
inline change setLength(const std::string &id, const char *inside, std::function<uint32_t(uint32_t)> value)
{
    return [=](const bytes &file) {
        const auto chunks = chunksOf(file);
        const chunkAt *c = findChunk(chunks, file, id, inside);
        if (!c)
            return bytes();
        bytes out = file;
        setU32(out, c->at + 4, value(c->length));
        return out;
    };
}

// The chunk written twice, the copy behind it.
inline change twice(const std::string &id)
{
    return [=](const bytes &file) {
        const auto chunks = chunksOf(file);
        const chunkAt *c = findChunk(chunks, file, id);
        if (!c)
            return bytes();
        const size_t size = 8 + c->length;
        bytes out(file.begin(), file.begin() + static_cast<long>(c->at + size));
        out.insert(out.end(), file.begin() + static_cast<long>(c->at), file.end());
        growContainers(out, c->containers, static_cast<int64_t>(size));
        return out;
    };
}

// A chunk appended to the form.
inline change appended(const std::string &id, uint32_t length)
{
    return [=](const bytes &file) {
        bytes out = file;
        out.insert(out.end(), id.begin(), id.end());
        out.resize(out.size() + 4 + length, 0x5A);
        setU32(out, file.size() + 4, length);
        growContainers(out, {0}, 8 + static_cast<int64_t>(length));
        return out;
    };
}

// The first primary element's plug-in data grown by 32 bytes, as a plug-in
// with that much data writes it; with shortBy, the block's length then
// says that many bytes less.
inline change longerPluginData(uint32_t shortBy)
{
    return [=](const bytes &file) {
        const auto chunks = chunksOf(file);
        const chunkAt *c = findChunk(chunks, file, "ENTP");
        if (!c || c->length < RECORD_AT + RECORD_SIZE + 16 || file[c->at + 8 + RECORD_AT + 0x100 + 1] == 0)
            return bytes();
        const size_t block = c->at + 8 + RECORD_AT + RECORD_SIZE;
        const uint32_t n = loadU32(file.data() + block + 4);
        bytes out = file;
        // Its last 16 bytes look like the point block's header, so that
        // the data cut short leaves the record well-formed.
        bytes more(32);
        for (size_t i = 0; i < 16; ++i)
            more[i] = static_cast<uint8_t>(0x40 + i);
        setU32(more, 16, 1);
        setU32(more, 20, 16 * loadU32(file.data() + c->at + 8 + RECORD_AT + RECORD_POINT_COUNT));
        out.insert(out.begin() + static_cast<long>(block + 16 + n), more.begin(), more.end());
        std::vector<size_t> around = c->containers;
        around.push_back(c->at);
        growContainers(out, around, 32);
        setU32(out, block + 4, n + 32 - shortBy);
        return out;
    };
}

// Every element record naming the second pen instead of the first (the
// seeds' elements all use the first), but for a slice group's layers,
// whose pens its settings give.
inline bytes secondPen(const bytes &file)
{
    constexpr size_t RECORD_PEN = 0x244;
    bytes out = file;
    for (const chunkAt &c : chunksOf(file)) {
        bool layer = false;
        for (size_t container : c.containers)
            layer = layer || (container != 0 && std::memcmp(file.data() + container, "ENSL", 4) == 0);
        if ((c.id == "ENTP" || c.id == "ENTI" || c.id == "ENTA" || c.id == "ENTO" || c.id == "DATA" || c.id == "LTIM" ||
             c.id == "SCBM") &&
            c.length >= RECORD_AT + RECORD_SIZE && !layer)
            storeU16(out.data() + c.at + 8 + RECORD_AT + RECORD_PEN, 1);
    }
    return out;
}

// The pens moved behind the elements that name them.
inline bytes pensBehind(const bytes &file)
{
    return settingsBehindElements(file)[1].file;
}

// The chunks at the top level of the form, in file order.
inline std::vector<chunkAt> topLevelChunks(const bytes &file)
{
    std::vector<chunkAt> out;
    for (const chunkAt &c : chunksOf(file))
        if (c.containers.size() == 1)
            out.push_back(c);
    return out;
}

// The bytes of the `count` top-level chunks behind the first with the id
// (count 0: all of them up to the first element chunk).
inline uint32_t bytesBehind(const bytes &file, const std::string &id, size_t count)
{
    const std::vector<chunkAt> chunks = topLevelChunks(file);
    size_t i = 0;
    while (i < chunks.size() && chunks[i].id != id)
        ++i;
    uint32_t total = 0;
    for (size_t j = i + 1, taken = 0; j < chunks.size() && (count == 0 || taken < count); ++j, ++taken) {
        const std::string &next = chunks[j].id;
        if (count == 0 && (next == "ENTY" || next == "LTIM" || next == "SCBM" || isContainer(next)))
            break;
        total += 8 + chunks[j].length;
    }
    return total;
}

// The first top-level chunk with the id taking in the `count` chunks
// behind it (0: all up to the elements) with its length; the form keeps
// its length.
inline change swallowing(const std::string &id, size_t count)
{
    return [=](const bytes &file) {
        const uint32_t more = bytesBehind(file, id, count);
        return more == 0 ? bytes() : setLength(id, nullptr, [more](uint32_t n) { return n + more; })(file);
    };
}

// A chunk with the payload put in front of the first top-level chunk with
// the id `before`, its length taking in that chunk and the `count` - 1
// behind it.
inline change insertedSwallowing(const std::string &id, const std::string &payload, const std::string &before,
                                 size_t count)
{
    return [=](const bytes &file) {
        const std::vector<chunkAt> chunks = topLevelChunks(file);
        size_t i = 0;
        while (i < chunks.size() && chunks[i].id != before)
            ++i;
        if (i == chunks.size())
            return bytes();
        uint32_t taken = 0;
        for (size_t j = i; j < chunks.size() && j < i + count; ++j)
            taken += 8 + chunks[j].length;
        bytes chunk(id.begin(), id.end());
        chunk.resize(8);
        storeU32(chunk.data() + 4, static_cast<uint32_t>(payload.size()) + taken);
        chunk.insert(chunk.end(), payload.begin(), payload.end());
        bytes out = file;
        out.insert(out.begin() + static_cast<long>(chunks[i].at), chunk.begin(), chunk.end());
        growContainers(out, {0}, static_cast<int64_t>(8 + payload.size()));
        return out;
    };
}

// The seed without its nth (from 0) top-level chunk with the id.
inline change withoutChunk(const std::string &id, size_t nth)
{
    return [=](const bytes &file) {
        size_t seen = 0;
        for (const chunkAt &c : topLevelChunks(file)) {
            if (c.id != id || seen++ != nth)
                continue;
            bytes out = file;
            out.erase(out.begin() + static_cast<long>(c.at), out.begin() + static_cast<long>(c.at + 8 + c.length));
            growContainers(out, {0}, -static_cast<int64_t>(8 + c.length));
            return out;
        }
        return bytes();
    };
}

// The seed without any chunk with one of the ids, at whatever depth, the
// containers around each ending where the chunks went.
inline change withoutEvery(std::vector<std::string> ids)
{
    return [=](const bytes &file) {
        bytes out = file;
        bool found = false;
        // From the last chunk to the first: the offsets before each stay.
        const std::vector<chunkAt> chunks = chunksOf(file);
        for (auto c = chunks.rbegin(); c != chunks.rend(); ++c) {
            if (std::find(ids.begin(), ids.end(), c->id) == ids.end())
                continue;
            bool inside = false; // within a chunk removed already
            for (size_t container : c->containers)
                inside =
                    inside ||
                    (container != 0 &&
                     std::find(ids.begin(), ids.end(),
                               std::string(reinterpret_cast<const char *>(file.data() + container), 4)) != ids.end());
            if (inside)
                continue;
            out.erase(out.begin() + static_cast<long>(c->at), out.begin() + static_cast<long>(c->at + 8 + c->length));
            growContainers(out, c->containers, -static_cast<int64_t>(8 + c->length));
            found = true;
        }
        return found ? out : bytes();
    };
}

// The seed's settings and pens alone, as the default configuration (and
// any settings-only save) writes them: every element chunk of the top
// level taken out.
inline bytes settingsOnlyOf(const bytes &file)
{
    return withoutEvery({"ENTY", "LTIM", "SCBM", "ENTG", "ENSG", "ENSL", "ENMG"})(file);
}

// The seed without its last top-level chunk (an element): a smaller
// project that ends cleanly.
inline bytes withoutLastChunk(const bytes &file)
{
    const std::vector<chunkAt> chunks = topLevelChunks(file);
    if (chunks.empty())
        return bytes();
    const chunkAt &last = chunks.back();
    bytes out(file.begin(), file.begin() + static_cast<long>(last.at));
    growContainers(out, {0}, -static_cast<int64_t>(8 + last.length));
    return out;
}

// The payload of the first top-level chunk with the id replaced by the
// bytes (a device block holding other bytes of the plug-in's own).
inline change withPayload(const std::string &id, bytes payload)
{
    return [=](const bytes &file) {
        for (const chunkAt &c : topLevelChunks(file)) {
            if (c.id != id)
                continue;
            bytes out(file.begin(), file.begin() + static_cast<long>(c.at + 8));
            setU32(out, c.at + 4, static_cast<uint32_t>(payload.size()));
            out.insert(out.end(), payload.begin(), payload.end());
            out.insert(out.end(), file.begin() + static_cast<long>(c.at + 8 + c.length), file.end());
            setU32(out, 4, static_cast<uint32_t>(out.size() - 8));
            return out;
        }
        return bytes();
    };
}

// Bytes of a chunk: the id, the length of the payload and the payload.
inline bytes chunkBytes(const std::string &id, const bytes &payload)
{
    bytes out(id.begin(), id.end());
    out.resize(8);
    storeU32(out.data() + 4, static_cast<uint32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

inline bytes textBytes(const std::string &text)
{
    return bytes(text.begin(), text.end());
}

inline bytes joined(std::initializer_list<bytes> parts)
{
    bytes out;
    for (const bytes &part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Bits changed in a field of the first primary element's record.
inline change recordBits(size_t offset, uint16_t mask)
{
    return [=](const bytes &file) {
        const auto chunks = chunksOf(file);
        const chunkAt *c = findChunk(chunks, file, "ENTP");
        if (!c || c->length < RECORD_AT + RECORD_SIZE)
            return bytes();
        bytes out = file;
        const size_t at = c->at + 8 + RECORD_AT + offset;
        storeU16(out.data() + at, static_cast<uint16_t>(loadU16(out.data() + at) ^ mask));
        return out;
    };
}

// A 32-bit word of the first pen set to the value.
inline change penWord(size_t offset, uint32_t value)
{
    return [=](const bytes &file) {
        const auto chunks = chunksOf(file);
        const chunkAt *c = findChunk(chunks, file, projectForm::penChunkId());
        if (!c || c->length < offset + 4)
            return bytes();
        bytes out = file;
        setU32(out, c->at + 8 + offset, value);
        return out;
    };
}

// One change to a seed and what opening the copy must give: one warning
// that holds the text given (and says that saving drops what was skipped,
// when it names chunks), the project marked changed and not read whole; or
// (no text) no warning, and a project that a Save writes as savesAs makes
// of what a Save writes of the seed.
struct namedCase {
    std::string what;
    std::string seed;
    change make;
    std::string warning;
    change savesAs = {};
    // Chunks that a Save writes of what the group made its own as it was
    // built (a new group's parameters, where the copy has none): compared
    // by their count only, the rest byte for byte.
    std::vector<std::string> apart = {};
};

inline std::vector<namedCase> namedCases()
{
    const std::string pen = projectForm::penChunkId();
    const auto zero = [](uint32_t) { return 0u; };
    return {
        {"a group's id with one bit changed", "nested", flipIdBit("ENTG", 2, 0x20), "(ENtG)"},
        {"an element's id with one bit changed", "plugins", flipIdBit("ENTY", 0, 0x80), "(0xC54E5459)"},
        {"a pen's id with one bit changed", "split", flipIdBit(pen, 1, 0x01), "(" + pen.substr(0, 1) + "QEN)"},
        // Without its parameters the group's stored lines do not fit.
        {"a split group's parameters' id with one bit changed", "split", flipIdBit("SPLT", 3, 0x02), "is damaged"},
        {"a move group's parameters' id with one bit changed", "move", flipIdBit("MOVE", 0, 0x01), "(LOVE)"},
        {"an unknown chunk behind the elements", "plugins", appended("XTRA", 24), "(XTRA)"},
        {"a pen chunk's length doubled", "plugins", setLength(pen, nullptr, [](uint32_t n) { return 2 * n; }),
         "bytes behind pen records (" + pen + ")"},
        {"the project record's length grown by a pen", "plugins",
         setLength("PROJ", nullptr, [](uint32_t n) { return n + 8 + static_cast<uint32_t>(sizeof(penData)); }),
         "bytes behind the project settings (PROJ)"},
        // The records read as chunk headers come to a length past their
        // container: damage, which the warning then names alone.
        {"a data input chunk of length 0", "plugins", setLength("ENTI", nullptr, zero), "is damaged"},
        {"an attachment chunk of length 0", "plugins", setLength("ENTA", nullptr, zero), "is damaged"},
        {"an element chunk of length 0", "plugins", setLength("ENTP", nullptr, zero), "is damaged"},
        {"a group's attachment chunk of length 0", "plugins", setLength("ENTO", "ENTG", zero), "is damaged"},
        {"plug-in data of 36 bytes", "plugins", longerPluginData(0), "", longerPluginData(0)},
        {"plug-in data 16 bytes shorter than written", "plugins", longerPluginData(16),
         "(16 bytes behind element records (ENTP))"},
        {"a move group's parameters twice", "move", twice("MOVE"), "is damaged"},
        {"a split group's parameters twice", "split", twice("SPLT"), "is damaged"},
        {"the project record twice", "plugins", twice("PROJ"), "is damaged"},
        {"a name chunk behind the elements", "plugins", appended("NAME", 12), "", [](const bytes &f) { return f; }},
        {"elements that name the second pen before the pens", "images",
         [](const bytes &f) { return pensBehind(secondPen(f)); }, "", secondPen},
    };
}

// Damage that leaves every chunk whole but for what it takes away or
// changes: pens lost to the elements that name them (a pen chunk gone, a
// bit changed in an element's pen index, a block in front of the pens whose
// length takes in the first), lengths of the annotation, the version and a
// name that take in the settings and pens, and values outside their range.
// Each opens with the one warning and marked changed; values that the
// edition takes as stored open whole.
inline std::vector<namedCase> valueCases()
{
    constexpr size_t RECORD_PEN = 0x244, RECORD_LAYER = 0x246;
    const std::string pen = projectForm::penChunkId();
    const std::string damaged = "is damaged: the project was read incompletely.";
    const std::string layerOut = "holds values outside their range (element layer): they were brought into range";
    return
    {
        {"the second pen chunk gone, elements naming it", "plugins",
         [pen](const bytes &f) { return withoutChunk(pen, 1)(secondPen(f)); }, damaged},
            {"bit 1 of an element's pen index", "plugins", recordBits(RECORD_PEN, 0x0002), damaged},
            {"bit 4 of an element's pen index", "plugins", recordBits(RECORD_PEN, 0x0010), damaged},
            {"bit 8 of an element's pen index", "plugins", recordBits(RECORD_PEN, 0x0100), damaged},
            {"bit 15 of an element's pen index", "plugins", recordBits(RECORD_PEN, 0x8000), damaged},
#if QV_EDITION_TOOL
            // No motion controllers here: the block is a chunk of another
            // program, skipped.
            {"a motion controller block taking in the first pen", "plugins",
             insertedSwallowing("MOC2", "12345678", pen, 1), "(MOC2)"},
#else
            {"a motion controller block taking in the first pen", "plugins",
             insertedSwallowing("MOC2", "12345678", pen, 1), damaged},
            {"a motion controller block taking in every pen", "plugins", insertedSwallowing("MOC3", "12345678", pen, 2),
             damaged},
#endif
            {"the annotation's length over the settings and pens", "plugins", swallowing("ANNO", 0), damaged},
            {"the annotation's length over the version", "plugins", swallowing("ANNO", 1), damaged},
            {"the version's length over the settings", "plugins", swallowing("VERS", 1), damaged},
            {"a name whose length takes in the settings", "plugins", insertedSwallowing("NAME", "Plate", "PROJ", 1),
             damaged},
            // (A name is not kept: a Save writes none.)
            {"a name before the pens", "plugins", insertedSwallowing("NAME", "Plate", pen, 0), "",
             [](const bytes &f) { return f; }},
            {"an element's layer of 12", "plugins", recordBits(RECORD_LAYER, 12), layerOut},
            {"an element's layer of -1", "plugins", recordBits(RECORD_LAYER, 0xFFFF), layerOut},
#if QV_EDITION_TOOL
            {"a pen's power of 33,629,432", "plugins", penWord(0, 33629432),
             "holds values outside their range (pen settings): they were brought into range"},
            {"a pen's speed of 0", "plugins", penWord(12, 0), "(pen settings)"},
            {"the working area's size of 0", "plugins",
             [](const bytes &f) {
                 const auto chunks = chunksOf(f);
                 const chunkAt *c = findChunk(chunks, f, "PROJ");
                 bytes out = f;
                 setU32(out, c->at + 8 + 8, 0);
                 return out;
             },
             "(project settings)"},
#else
            // The laser edition takes a pen's values as stored.
            {"a pen's power of 33,629,432", "plugins", penWord(0, 33629432), "", penWord(0, 33629432)},
#endif
    };
}

// Every chunk with the id, at whatever depth, replaced by the chunk bytes
// (none: taken out), the containers around each following the change.
inline bytes withEveryReplaced(const bytes &file, const std::string &id, const bytes &chunk)
{
    bytes out = file;
    const std::vector<chunkAt> chunks = chunksOf(file);
    // From the last chunk to the first: the offsets before each stay.
    for (auto c = chunks.rbegin(); c != chunks.rend(); ++c) {
        if (c->id != id)
            continue;
        const auto at = out.begin() + static_cast<long>(c->at);
        out.erase(at, at + static_cast<long>(8 + c->length));
        out.insert(out.begin() + static_cast<long>(c->at), chunk.begin(), chunk.end());
        growContainers(out, c->containers, static_cast<int64_t>(chunk.size()) - static_cast<int64_t>(8 + c->length));
    }
    return out;
}

// The top-level chunks of the file with the id taken out and those of
// source with the id put where the first stood (or behind the settings).
inline bytes withChunksOf(const bytes &file, const std::string &id, const bytes &source)
{
    bytes taken;
    for (const chunkAt &c : topLevelChunks(source))
        if (c.id == id)
            taken.insert(taken.end(), source.begin() + static_cast<long>(c.at),
                         source.begin() + static_cast<long>(c.at + 8 + c.length));
    size_t at = 0;
    for (const chunkAt &c : topLevelChunks(file))
        if (c.id == id && at == 0)
            at = c.at;
    bytes out = withoutEvery({id})(file);
    if (at == 0)
        return bytes();
    out.insert(out.begin() + static_cast<long>(at), taken.begin(), taken.end());
    setU32(out, 4, static_cast<uint32_t>(out.size() - 8));
    return out;
}

// What a project holds before a load: the built-in settings and pens, as a
// file of settings and pens only.
inline bytes defaultsFile()
{
    projectData defaults;
    setProjectDefaults(&defaults);
    chunkWriter out;
    vadoProject::write(out, &defaults, true);
    return out.memory();
}

// The parameter chunk that a new group of the kind writes.
inline bytes newGroupParams(const std::string &id)
{
    projectData project;
    setProjectDefaults(&project);
    std::string params;
    if (id == "SPLT") {
        entitySplitGroup group(&project, nullptr);
        params = groupParams(&group);
    } else if (id == "MOVE") {
        entityMoveGroup group(&project, nullptr);
        params = groupParams(&group);
    }
#if !QV_EDITION_TOOL
    else if (id == "SLIC") {
        entitySliceGroup group(&project, nullptr);
        params = groupParams(&group);
    }
#endif
    return bytes(params.begin(), params.end());
}

// Files that lack settings, pens or a group's parameter chunk, with every
// length fixed up, so that nothing else looks wrong: what they lack keeps
// what the project held before the load (the defaults: the settings, the
// pens, a new group's parameters), and they open whole and saved. A Save
// writes those defaults in place of what the file lacked. Likewise a file
// that ends after whole elements is a smaller project, and a file of
// settings and pens only is what the default configuration is.
inline std::vector<namedCase> missingChunkCases()
{
    const std::string pen = projectForm::penChunkId();
    const change settingsOnly = settingsOnlyOf;
    const change same = [](const bytes &f) { return f; };
    const auto defaultSettings = [](const bytes &f) { return withChunksOf(f, "PROJ", defaultsFile()); };
    const auto defaultPens = [pen](const bytes &f) { return withChunksOf(f, pen, defaultsFile()); };
    // Every group of the kind with a new group's parameters; a split group
    // holds no dragged lines then.
    const auto newParams = [](std::vector<std::string> ids) {
        return [ids](const bytes &f) {
            bytes out = f;
            for (const std::string &id : ids)
                out = withEveryReplaced(out, id, id == "SPDS" ? bytes() : newGroupParams(id));
            return out;
        };
    };
    return
    {
        {"the project record gone", "plugins", withoutEvery({"PROJ"}), "", defaultSettings},
            {"every pen gone", "plugins", withoutEvery({pen}), "", defaultPens},
            {"every pen gone from a project of groups", "nested", withoutEvery({pen}), "", defaultPens},
            {"the project record and every pen gone", "images", withoutEvery({"PROJ", pen}), "",
             [=](const bytes &f) { return defaultPens(defaultSettings(f)); }},
            {"a settings-only file", "plugins", settingsOnly, "", settingsOnly},
            {"a settings-only file without its project record", "plugins",
             [](const bytes &f) { return withoutEvery({"PROJ"})(settingsOnlyOf(f)); }, "",
             [=](const bytes &f) { return defaultSettings(settingsOnlyOf(f)); }},
            {"a settings-only file without its pens", "plugins",
             [pen](const bytes &f) { return withoutEvery({pen})(settingsOnlyOf(f)); }, "",
             [=](const bytes &f) { return defaultPens(settingsOnlyOf(f)); }},
            {"the split groups without their parameters and lines", "split", withoutEvery({"SPLT", "SPDS"}), "",
             newParams({"SPLT", "SPDS"})},
            // A new move group takes its distances from its contents, and
            // a slice group's copy counter is its own.
            {"the move groups without their parameters", "move", withoutEvery({"MOVE"}), "", same, {"MOVE"}},
            {"nested split and move groups without their parameters",
             "nested",
             withoutEvery({"SPLT", "SPDS", "MOVE"}),
             "",
             newParams({"SPLT", "SPDS"}),
             {"MOVE"}},
#if !QV_EDITION_TOOL
            {"the slice groups without their parameters", "images", withoutEvery({"SLIC"}), "", same, {"SLIC"}},
#endif
            {"the last element gone, the file ending after the others", "plugins", withoutLastChunk, "",
             withoutLastChunk},
            {"the last group gone, the file ending after the others", "nested", withoutLastChunk, "", withoutLastChunk},
    };
}

#if !QV_EDITION_TOOL
// Device blocks whose own bytes end like a chunk that never stands behind
// a block in a file we write (a name, the version, the annotation, the
// settings), or like chunks that do but cannot have been taken in (a
// device block that also stands on its own later, a pen chunk of a size
// the writer never writes): the plug-in's data as it is, opened whole.
// Bytes that end like what a length that lies takes in (the pens as the
// writer writes them, a later block found nowhere else) stay damage.
inline std::vector<namedCase> soundBlockCases()
{
    const bytes version = {0, 0, 0, 1};
    const bytes name = chunkBytes("NAME", textBytes("Plate"));
    const bytes vers = chunkBytes("VERS", version);
    const bytes anno = chunkBytes("ANNO", textBytes("Quorvex"));
    const bytes proj = chunkBytes("PROJ", bytes(16, 0));
    const bytes own = textBytes("cfg:");
    const auto penOf = [](size_t size) { return chunkBytes(projectForm::penChunkId(), bytes(size, 0)); };
    const struct {
        const char *what;
        const char *block;
        bytes payload;
    } blocks[] = {
        {"a motion block ending in name-shaped bytes", "MOC2", joined({own, name})},
        {"a motion block ending in version-shaped bytes", "MOC2", joined({own, vers})},
        {"a motion block ending in annotation-shaped bytes", "MOC2", joined({own, anno})},
        {"a motion block that is version-shaped bytes alone", "MOC2", vers},
        {"a motion block ending in annotation-, version- and name-shaped bytes", "MOC2",
         joined({own, anno, vers, name})},
        {"a motion block ending in settings-shaped bytes", "MOC2", joined({own, proj})},
        {"the second motion block ending in version-shaped bytes", "MOC3", joined({own, vers})},
        {"the second motion block ending in name-shaped bytes", "MOC3", joined({own, name})},
        {"the card's block ending in annotation-shaped bytes", "SCCA", joined({own, anno})},
        {"a motion block ending in its own block's shape", "MOC3", joined({own, chunkBytes("MOC3", own)})},
        {"a motion block ending in an earlier block's shape", "MOC3", joined({own, chunkBytes("MOC2", own)})},
        {"a motion block ending in the later block's shape, that block standing later", "MOC2",
         joined({own, chunkBytes("MOC3", own)})},
        {"the card's block ending in both later blocks' shapes, both standing later", "SCCA",
         joined({own, chunkBytes("MOC2", own), chunkBytes("MOC3", own)})},
        {"the card's block ending in a later block's and a pen's shape, that block standing later", "SCCA",
         joined({own, chunkBytes("MOC3", own), penOf(360)})},
        {"a motion block ending in a pen's shape of 100 bytes", "MOC2", joined({own, penOf(100)})},
        {"a motion block ending in a pen's shape of 359 bytes", "MOC3", joined({own, penOf(359)})},
        {"a motion block ending in a tool pen's shape (328 bytes)", "MOC3", joined({own, penOf(328)})},
        {"a motion block ending in pens' shapes of 20 and 360 bytes", "MOC2", joined({own, penOf(20), penOf(360)})},
        {"a motion block ending in pens' shapes of 360 and 20 bytes", "MOC2", joined({own, penOf(360), penOf(20)})},
        {"a motion block ending in an odd pen's and an element's shape", "MOC2",
         joined({own, penOf(361), chunkBytes("ENTY", own)})},
    };
    std::vector<namedCase> out;
    for (const auto &b : blocks)
        out.push_back({b.what, "images", withPayload(b.block, b.payload), "", withPayload(b.block, b.payload)});
    const std::string damaged = "is damaged: the project was read incompletely.";
    const auto without = [](const char *id, change then) {
        return [id, then](const bytes &f) { return then(withoutChunk(id, 0)(f)); };
    };
    const std::vector<namedCase> swallowed = {
        {"a motion block ending in a pen's shape", "images", withPayload("MOC2", joined({own, penOf(360)})), damaged},
        {"the card's block ending in a later block's shape found nowhere else", "images",
         without("MOC3", withPayload("SCCA", joined({own, chunkBytes("MOC3", own)}))), damaged},
        {"the card's block ending in a later block's and a pen's shape, that block found nowhere else", "images",
         without("MOC3", withPayload("SCCA", joined({own, chunkBytes("MOC3", own), penOf(360)}))), damaged},
        {"the card's block taking in both later blocks", "images", swallowing("SCCA", 2), damaged},
        {"a motion block taking in the later block and the first pen", "images", swallowing("MOC2", 2), damaged},
        {"the second motion block taking in the pens", "images", swallowing("MOC3", 0), damaged},
    };
    out.insert(out.end(), swallowed.begin(), swallowed.end());
    return out;
}
#endif

// The annotation, the version and a name are skipped whatever they hold:
// a name in UTF-16 (either byte order, an odd length, none at all), an
// annotation that is no text (bytes that are not UTF-8, zero bytes, control
// characters), a version of any length and value. Each opens without a
// word, loses nothing, and a Save writes what it writes of the seed (its own
// annotation and version, no name).
inline std::vector<namedCase> skippedByNameCases()
{
    const change same = [](const bytes &f) { return f; };
    // The chunk put in front of the first top-level chunk with the id.
    const auto inserted = [](const bytes &chunk, const std::string &before) {
        return [=](const bytes &file) {
            for (const chunkAt &c : topLevelChunks(file)) {
                if (c.id != before)
                    continue;
                bytes out = file;
                out.insert(out.begin() + static_cast<long>(c.at), chunk.begin(), chunk.end());
                growContainers(out, {0}, static_cast<int64_t>(chunk.size()));
                return out;
            }
            return bytes();
        };
    };
    const bytes utf16be = {0, 'P', 0, 'l', 0, 'a', 0, 't', 0, 'e'};
    const bytes utf16le = {0xFF, 0xFE, 'P', 0, 'l', 0, 0xE4, 0, 't', 0, 't', 0, 'e', 0};
    const std::string pen = projectForm::penChunkId();
    const struct {
        const char *what;
        change make;
    } rows[] = {
        {"a name in UTF-16 before the settings", inserted(chunkBytes("NAME", utf16be), "PROJ")},
        {"a name in UTF-16 with a byte order mark before the pens", inserted(chunkBytes("NAME", utf16le), pen)},
        {"a name in UTF-16 of odd length",
         inserted(chunkBytes("NAME", bytes(utf16be.begin(), utf16be.end() - 1)), "PROJ")},
        {"an empty name", inserted(chunkBytes("NAME", {}), "PROJ")},
        {"a name in UTF-16 behind the elements",
         [](const bytes &f) {
             bytes out = joined({f, chunkBytes("NAME", {0, 'E', 0, 'n', 0, 'd'})});
             setU32(out, 4, static_cast<uint32_t>(out.size() - 8));
             return out;
         }},
        {"an annotation in UTF-16", withPayload("ANNO", utf16be)},
        {"an annotation that is not UTF-8", withPayload("ANNO", {'Q', 0xC3, 0x28, 0xFF, 0xFE, 0x80, 'x'})},
        {"an annotation holding zero bytes", withPayload("ANNO", {'Q', 0, 'u', 0, 0, 'o', 'r'})},
        {"an annotation of control characters", withPayload("ANNO", {0x01, 0x1B, 0x7F, 0x08})},
        {"an empty annotation", withPayload("ANNO", {})},
        {"a version of 2", withPayload("VERS", {0, 0, 0, 2})},
        {"a version of 0xFFFFFFFF", withPayload("VERS", {0xFF, 0xFF, 0xFF, 0xFF})},
        {"a version of 2 bytes", withPayload("VERS", {0, 1})},
        {"a version of 9 bytes", withPayload("VERS", {0, 0, 0, 1, 0xDE, 0xAD, 0xBE, 0xEF, 7})},
        {"a version holding text", withPayload("VERS", textBytes("1.0.4-beta"))},
        {"an empty version", withPayload("VERS", {})},
    };
    std::vector<namedCase> out;
    for (const char *seed : {"plugins", "nested"})
        for (const auto &row : rows)
            out.push_back({std::string(row.what) + " (" + seed + ")", seed, row.make, "", same});
    return out;
}

// The first top-level chunk with the id, n bytes longer than its record
// (the bytes behind it).
inline change longerBy(const std::string &id, size_t n)
{
    return [=](const bytes &file) {
        for (const chunkAt &c : topLevelChunks(file)) {
            if (c.id != id)
                continue;
            bytes out = file;
            out.insert(out.begin() + static_cast<long>(c.at + 8 + c.length), n, uint8_t(0xA5));
            setU32(out, c.at + 4, c.length + static_cast<uint32_t>(n));
            growContainers(out, {0}, static_cast<int64_t>(n));
            return out;
        }
        return bytes();
    };
}

// The chunk put into the first chunk with the container's id (at whatever
// depth), in front of its sub-chunk number `index` (behind the last when
// it has fewer); with swallowRest its length takes in every sub-chunk
// behind it, up to the container's end. The containers around it grow by
// the chunk's bytes.
inline change insertedInside(const std::string &container, const bytes &chunk, size_t index, bool swallowRest)
{
    return [=](const bytes &file) {
        const std::vector<chunkAt> chunks = chunksOf(file);
        const auto box =
            std::find_if(chunks.begin(), chunks.end(), [&](const chunkAt &c) { return c.id == container; });
        if (box == chunks.end())
            return bytes();
        const size_t end = box->at + 8 + box->length;
        size_t at = box->at + 8;
        for (size_t i = 0; i < index && end - at >= 8; ++i)
            at += 8 + loadU32(file.data() + at + 4);
        bytes put = chunk;
        if (swallowRest)
            setU32(put, 4, loadU32(put.data() + 4) + static_cast<uint32_t>(end - at));
        bytes out = file;
        out.insert(out.begin() + static_cast<long>(at), put.begin(), put.end());
        std::vector<size_t> around = box->containers;
        around.push_back(box->at);
        growContainers(out, around, static_cast<int64_t>(chunk.size()));
        return out;
    };
}

// A chunk header with the id and the length alone, put in front of the
// first top-level chunk with the id `before`.
inline change headerBefore(const std::string &id, uint32_t length, const std::string &before)
{
    return [=](const bytes &file) {
        for (const chunkAt &c : topLevelChunks(file)) {
            if (c.id != before)
                continue;
            bytes header(id.begin(), id.end());
            header.resize(8);
            storeU32(header.data() + 4, length);
            bytes out = file;
            out.insert(out.begin() + static_cast<long>(c.at), header.begin(), header.end());
            growContainers(out, {0}, 8);
            return out;
        }
        return bytes();
    };
}

// Names, annotations and versions are skipped whatever they hold and
// however long they are, at the top level and inside elements and groups;
// only a length that takes in what stands behind it (or that lies about
// the file) is damage. Records longer than what the program reads have
// the bytes behind them dropped, and the warning says so.
inline std::vector<namedCase> skippedByNameAnywhereCases()
{
    const change same = [](const bytes &f) { return f; };
    const std::string pen = projectForm::penChunkId();
    const std::string damaged = "is damaged: the project was read incompletely.";
    const std::string text = "Plate ";
    std::string large;
    while (large.size() < 70000) // more than one block of the reader's scan
        large += text;
    const bytes utf16be = {0, 'P', 0, 'l', 0, 'a', 0, 't', 0, 'e'};
    const struct {
        const char *what;
        bytes payload;
    } payloads[] = {
        {"text", textBytes("Plate")},
        {"UTF-16", utf16be},
        {"binary", {0x00, 0xFF, 0x80, 0x01, 0xFE, 0x7F}},
        {"one byte", {'x'}},
        {"a chunk header that ends short of the end", {'E', 'N', 'T', 'P', 0, 0, 0, 0, 'x'}},
        {"70,000 bytes of text", textBytes(large)},
    };
    const char *const ids[] = {"NAME", "ANNO", "VERS"};
    struct container {
        const char *id;
        const char *seed;
    };
    const std::vector<container> containers = {
        {"ENTY", "plugins"},
        {"ENTG", "nested"},
        {"ENSG", "nested"},
        {"ENMG", "nested"},
#if !QV_EDITION_TOOL
        {"ENSL", "nested"},
#endif
    };
    std::vector<namedCase> out;
    size_t n = 0;
    for (const container &c : containers) {
        for (const auto &p : payloads) {
            const char *id = ids[n % 3];
            const size_t index = n % 3 == 2 ? 1000 : n % 3; // first, second, last
            ++n;
            out.push_back({std::string(id) + " of " + p.what + " inside " + c.id + " at " + std::to_string(index),
                           c.seed, insertedInside(c.id, chunkBytes(id, p.payload), index, false), "", same});
        }
        // A name whose length takes in the element's or group's records.
        out.push_back({std::string("a name inside ") + c.id + " taking in all behind it", c.seed,
                       insertedInside(c.id, chunkBytes("NAME", textBytes("Plate")), 0, true), damaged});
    }
    out.push_back({"a name inside ENTY whose length passes its end", "plugins",
                   insertedInside("ENTY", chunkBytes("NAME", textBytes("Plate")), 0, false), ""});
    out.back().make = [](const bytes &f) {
        bytes out = insertedInside("ENTY", chunkBytes("NAME", textBytes("Plate")), 0, false)(f);
        for (const chunkAt &c : chunksOf(out))
            if (c.id == "NAME") {
                setU32(out, c.at + 4, 0x7FFFFFFF);
                break;
            }
        return out;
    };
    out.back().warning = damaged;

    // At the top level, beyond 16 MiB.
    const size_t big = (16u << 20) + 1;
    std::string huge;
    huge.reserve(big);
    while (huge.size() < big)
        huge += text;
    huge.resize(big);
    const auto hugeChunk = [huge](const std::string &id) { return chunkBytes(id, textBytes(huge)); };
    const auto inserted = [](bytes chunk, const std::string &before) {
        return [=](const bytes &file) {
            for (const chunkAt &c : topLevelChunks(file)) {
                if (c.id != before)
                    continue;
                bytes out = file;
                out.insert(out.begin() + static_cast<long>(c.at), chunk.begin(), chunk.end());
                growContainers(out, {0}, static_cast<int64_t>(chunk.size()));
                return out;
            }
            return bytes();
        };
    };
    out.push_back({"a name of 16 MiB and one byte before the settings", "plugins", inserted(hugeChunk("NAME"), "PROJ"),
                   "", same});
    out.push_back({"an annotation of 16 MiB and one byte", "plugins", withPayload("ANNO", textBytes(huge)), "", same});
    out.push_back({"a version of 16 MiB and one byte", "nested", withPayload("VERS", textBytes(huge)), "", same});
    out.push_back({"a name of 16 MiB and one byte taking in the pens", "plugins",
                   insertedSwallowing("NAME", huge, pen, 2), damaged});
    out.push_back({"a name of length 0x7FFFFFFF before the settings", "plugins",
                   headerBefore("NAME", 0x7FFFFFFF, "PROJ"), damaged});
    out.push_back({"an annotation of length 0xFFFFFFFF before the settings", "plugins",
                   headerBefore("ANNO", 0xFFFFFFFF, "PROJ"), damaged});

    // Records longer than what the program reads.
    const std::string tail = "\" holds bytes behind records that this program does not read (";
    out.push_back({"the project record 1 byte longer", "plugins", longerBy("PROJ", 1),
                   tail + "1 byte behind the project settings (PROJ)): they were dropped, and saving the project will "
                          "not store them."});
    out.push_back({"the project record 300 bytes longer", "move", longerBy("PROJ", 300),
                   tail + "300 bytes behind the project settings (PROJ))"});
    out.push_back({"a pen record 4 bytes longer", "plugins", longerBy(pen, 4),
                   tail + "4 bytes behind pen records (" + pen +
                       ")): they were dropped, and saving the project will not store them."});
    out.push_back({"the project record 2 and a pen record 6 bytes longer", "split",
                   [pen](const bytes &f) { return longerBy(pen, 6)(longerBy("PROJ", 2)(f)); },
                   tail + "2 bytes behind the project settings (PROJ), 6 bytes behind pen records (" + pen + "))"});
    return out;
}

// Every table.
inline std::vector<namedCase> allNamedCases()
{
    std::vector<namedCase> cases = namedCases();
    for (auto more : {
             valueCases, missingChunkCases, skippedByNameCases, skippedByNameAnywhereCases
#if !QV_EDITION_TOOL
                 ,
                 soundBlockCases
#endif
         })
        for (namedCase &c : more())
            cases.push_back(std::move(c));
    return cases;
}

// What a kind's variants must give.
enum class judged {
    seenOrWhole, // refused, warned, or a Save writes the seed again
    seenOrSameElements, // as seenOrWhole, or (values changed) the seed's elements
    alwaysSeen, // warned
    // warned, or groups refused and kept as read: what a Save writes reads
    // back with the same groups refused, and is written the same again
    seenOrRefusedAsRead,
    alwaysWhole, // read without a word, and a Save writes the seed again
};

struct damageKind {
    const char *name;
    std::vector<variant> (*make)(const bytes &);
    judged judge;
};

inline const damageKind kinds[] = {
    {"lying chunk lengths", lyingLengths, judged::seenOrWhole},
    {"cuts inside chunks", cutsInsideChunks, judged::seenOrWhole},
    {"lying counts", lyingCounts, judged::seenOrWhole},
    {"length bytes changed", lengthByteFlips, judged::seenOrWhole},
    {"payload bytes changed", payloadByteFlips, judged::seenOrSameElements},
    {"one bit changed in a chunk id", idBitFlips, judged::seenOrWhole},
    {"refused groups", refusedGroups, judged::seenOrRefusedAsRead},
    {"lying image headers", lyingImageHeaders, judged::alwaysSeen},
    {"repeated, moved and short split lines", misplacedLines, judged::seenOrRefusedAsRead},
    {"settings behind the elements", settingsBehindElements, judged::alwaysWhole},
};

// The seeds of the edition's fuzz target, as files.
inline std::vector<std::pair<std::string, bytes>> seeds()
{
    char folder[] = "/tmp/qv-damage-XXXXXX";
    std::vector<std::pair<std::string, bytes>> out;
    if (!mkdtemp(folder))
        return out;
    pluginServices &previous = plugins();
    const bool written = projectSeeds::writeSeeds(folder);
    setPluginServices(&previous);
    for (const char *name : {"plugins", "split", "move", "nested", "images"}) {
        const std::string path = std::string(folder) + "/" + name + ".project";
        std::ifstream in(path, std::ios::binary);
        out.push_back({name, bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
        std::remove(path.c_str());
    }
    rmdir(folder);
    if (!written)
        out.clear();
    return out;
}

// Runs every kind over every seed: no variant may open without a word
// with less than the file holds. Prints what each kind gave.
inline void run()
{
    static seedPlugins host;
    pluginServices &previous = plugins();
    const auto files = seeds();
    ASSERT_EQ(files.size(), 5u);
    setPluginServices(&host);
    for (const damageKind &kind : kinds) {
        size_t variants = 0, refused = 0, warned = 0, keptRefused = 0, whole = 0, changedValues = 0, lost = 0;
        for (const auto &[name, file] : files) {
            ASSERT_GT(file.size(), 12u) << name;
            const reading original = read(file);
            ASSERT_EQ(original.result, PROJECT_LOAD_OK) << name;
            ASSERT_FALSE(original.warned) << name;
            // The fuzz targets' whole check, read back included, holds
            // for the seed (in both merge modes).
            ASSERT_TRUE(projectReadsBackWhole(file.data(), file.size())) << name;
            bytes merged = file;
            merged.push_back(1);
            setU32(merged, 4, static_cast<uint32_t>(merged.size() - 8));
            ASSERT_TRUE(projectReadsBackWhole(merged.data(), merged.size())) << name;
            // What a Save writes of the seed (its elements named as the
            // tree names them) is read whole and written the same again.
            const reading again = read(original.saved);
            ASSERT_FALSE(again.warned) << name;
            ASSERT_TRUE(again.saved == original.saved) << name << ": " << difference(again.saved, original.saved);
            for (const variant &v : kind.make(file)) {
                ++variants;
                const std::string what = std::string(kind.name) + ": " + name + " " + v.what;
                const reading r = read(v.file);
                // The fuzz targets' check of it holds as well.
                EXPECT_TRUE(projectReadsBackWhole(v.file.data(), v.file.size(), false)) << what;
                // Whatever was not read whole is not saved over the file
                // unasked.
                if (r.result == PROJECT_LOAD_OK) {
                    EXPECT_EQ(r.changed, r.warned) << what;
                }
                const bool quiet = r.result == PROJECT_LOAD_OK && !r.warned;
                if (kind.judge == judged::alwaysSeen) {
                    EXPECT_TRUE(r.result == PROJECT_LOAD_OK && r.warned) << what << " not seen\n  read: " << r.kept;
                }
                const bool refusedAsRead = r.result == PROJECT_LOAD_OK && !r.warned && r.refused > 0;
                if (kind.judge == judged::seenOrRefusedAsRead) {
                    EXPECT_TRUE(r.result == PROJECT_LOAD_OK && (r.warned || r.refused > 0))
                        << what << " not seen\n  read: " << r.kept;
                }
                if (refusedAsRead) {
                    // Kept as read: a Save of it refuses the same groups,
                    // loses nothing, and is written the same again.
                    const reading again = read(r.saved);
                    EXPECT_FALSE(again.warned) << what;
                    EXPECT_EQ(again.refused, r.refused) << what;
                    EXPECT_EQ(again.kept, r.kept) << what;
                    EXPECT_TRUE(again.saved == r.saved) << what << ": " << difference(again.saved, r.saved);
                }
                if (kind.judge == judged::alwaysWhole) {
                    EXPECT_TRUE(quiet) << what << " warned";
                }
                if (r.result != PROJECT_LOAD_OK) {
                    ++refused;
                } else if (r.warned) {
                    ++warned;
                } else if (refusedAsRead && kind.judge == judged::seenOrRefusedAsRead) {
                    ++keptRefused;
                } else if (r.saved == original.saved) {
                    ++whole;
                } else if (kind.judge == judged::seenOrSameElements && r.kept == original.kept) {
                    ++changedValues;
                } else {
                    ++lost;
                    ADD_FAILURE() << what << " opened without a word, with less than the file holds\n"
                                  << "  seed: " << original.kept << "\n  read: " << r.kept;
                }
            }
        }
        std::printf("%s: %zu copies, %zu refused, %zu read with a warning, %zu with groups refused as read, %zu read "
                    "whole, %zu with values changed, %zu silently less\n",
                    kind.name, variants, refused, warned, keptRefused, whole, changedValues, lost);
    }
    setPluginServices(&previous);
}

// Opens each named case's copy from a file, as the document's Open does,
// with a host that records the warnings.
inline void runNamedCases()
{
    static seedPlugins host;
    headlessHost calls;
    pluginServices &previous = plugins();
    const auto files = seeds();
    ASSERT_EQ(files.size(), 5u);
    setPluginServices(&host);
    setHostServices(&calls);
    char folder[] = "/tmp/qv-named-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/copy.project";
    for (const namedCase &c : allNamedCases()) {
        SCOPED_TRACE(c.what);
        const bytes *seed = nullptr;
        for (const auto &[name, file] : files)
            if (name == c.seed)
                seed = &file;
        ASSERT_NE(seed, nullptr);
        const bytes copy = c.make(*seed);
        ASSERT_FALSE(copy.empty()) << "the seed lacks what the case changes";
        // A copy that opens without a word writes and reads back whole, and
        // holds what the file holds (the defaults where it has none).
        if (c.warning.empty()) {
            EXPECT_TRUE(projectReadsBackWhole(copy.data(), copy.size()));
        }
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char *>(copy.data()), static_cast<std::streamsize>(copy.size()));
        }
        projectData project;
        setProjectDefaults(&project);
        project.projectSaved = true;
        calls.warnings.clear();
        vadoProject reader;
        ASSERT_EQ(reader.load(wxString::FromUTF8(path), &project, false), PROJECT_LOAD_OK);
        chunkWriter out;
        vadoProject::write(out, &project, false);
        const bytes saved = withoutArchiveTimes(out.memory());
        if (!c.warning.empty()) {
            // (A case that fails does not hide the ones behind it.)
            EXPECT_EQ(calls.warnings.size(), 1u);
            if (calls.warnings.size() != 1)
                continue;
            const std::string &warning = calls.warnings[0];
            EXPECT_NE(warning.find("\"" + path + "\""), std::string::npos) << warning;
            EXPECT_NE(warning.find(c.warning), std::string::npos) << warning;
            // (In a file found damaged the damage is told alone.)
            if (!reader.skippedChunks().empty() && !reader.readIncompletely()) {
                EXPECT_NE(warning.find("it was skipped, and saving the project will drop it."), std::string::npos)
                    << warning;
            }
            EXPECT_FALSE(project.projectSaved);
            EXPECT_FALSE(reader.readWhole());
        } else {
            EXPECT_TRUE(calls.warnings.empty()) << calls.warnings[0];
            EXPECT_TRUE(project.projectSaved);
            EXPECT_TRUE(reader.readWhole());
            // The same change made to what a Save writes of the seed (where
            // the elements have the names the tree gives them).
            const bytes expected = withoutArchiveTimes(c.savesAs(read(*seed).saved));
            bytes kept = saved, wanted = expected;
            for (const std::string &id : c.apart) {
                const auto count = [&id](const bytes &file) {
                    const std::vector<chunkAt> chunks = chunksOf(file);
                    return std::count_if(chunks.begin(), chunks.end(), [&id](const chunkAt &a) { return a.id == id; });
                };
                EXPECT_EQ(count(kept), count(wanted)) << id;
                kept = withEveryReplaced(kept, id, {});
                wanted = withEveryReplaced(wanted, id, {});
            }
            EXPECT_TRUE(kept == wanted) << difference(kept, wanted);
        }
    }
    std::remove(path.c_str());
    rmdir(folder);
    setHostServices(nullptr);
    setPluginServices(&previous);
}

} // namespace damageSuite
