#pragma once

// Damaged project files of the edition the test is built for: the fuzz
// targets' seeds with a chunk length that lies, a cut inside a chunk with
// the lengths of its containers fixed up to the cut, a count that lies and
// single bytes changed. Every variant must be refused, read with the
// "read incompletely" warning (or with elements counted as left out, or
// groups counted as refused) and marked changed, or read whole: the same
// elements with the same points, pictures of the same size and split groups
// with as many stored lines as the seed. Ids are not changed: an id the
// format does not know is a later version's chunk, skipped where the format
// allows one, and a value changed inside a chunk that stays well-formed
// cannot be seen.
//
// Beyond those, damage that the reader must always see: groups whose
// stored settings or contents their rebuild refuses, image headers whose
// sizes are not the picture's, a split group's line chunk repeated, a
// group moved inside a split group, and line counts one short. Each of
// these must be read with the warning and marked changed.

#include "fuzz/projectSeeds.h"
#include "model/byteOrder.h"
#include "model/chunkReader.h"
#include "model/elementGeometry.h"
#include "model/entityImage.h"
#include "model/entityPrimary.h"
#include "model/entitySplitGroup.h"
#include "model/pluginServices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace damageSuite {

using bytes = std::vector<uint8_t>;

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

struct reading {
    int result = -1;
    bool warned = false;
    // The project no longer counts as saved (so the first Save asks for a
    // name, projectDocument::load).
    bool changed = false;
    std::string kept;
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
    r.warned = reader.readIncompletely() || reader.droppedElements() > 0 || reader.refusedGroups() > 0;
    // What the document takes for a file read whole.
    EXPECT_EQ(reader.readWhole(), !r.warned);
    r.changed = !project.projectSaved;
    r.kept = std::to_string(project.pens.size()) + " pens ";
    describe(project.rootGroup, r.kept);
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

// Single bytes changed outside the chunk ids: every byte of a length, and
// payload bytes at a stride that reaches each region of the records.
inline std::vector<variant> byteFlips(const bytes &file)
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
        if (isId[at] || (!isLength[at] && at % 61 != 0))
            continue;
        // A length's bytes lose all their bits, payload bytes the low one.
        const uint8_t mask = isLength[at] ? 0xFF : 0x01;
        bytes damaged = file;
        damaged[at] ^= mask;
        out.push_back({"byte " + std::to_string(at) + " ^ " + std::to_string(mask), damaged});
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

struct damageKind {
    const char *name;
    std::vector<variant> (*make)(const bytes &);
    // Every variant must be read with the warning (none may be read whole).
    bool alwaysSeen;
};

inline const damageKind kinds[] = {
    {"lying chunk lengths", lyingLengths, false},
    {"cuts inside chunks", cutsInsideChunks, false},
    {"lying counts", lyingCounts, false},
    {"byte flips", byteFlips, false},
    {"refused groups", refusedGroups, true},
    {"lying image headers", lyingImageHeaders, true},
    {"repeated, moved and short split lines", misplacedLines, true},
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

// Runs every kind over every seed: no variant may lose elements without a
// word. Prints what each kind gave.
inline void run()
{
    static fuzzPlugins host;
    pluginServices &previous = plugins();
    const auto files = seeds();
    ASSERT_EQ(files.size(), 5u);
    setPluginServices(&host);
    for (const damageKind &kind : kinds) {
        size_t variants = 0, refused = 0, warned = 0, whole = 0, lost = 0;
        for (const auto &[name, file] : files) {
            ASSERT_GT(file.size(), 12u) << name;
            const reading original = read(file);
            ASSERT_EQ(original.result, PROJECT_LOAD_OK) << name;
            ASSERT_FALSE(original.warned) << name;
            for (const variant &v : kind.make(file)) {
                ++variants;
                const reading r = read(v.file);
                // The fuzz targets' check of it holds as well.
                EXPECT_TRUE(projectReadsBackWhole(v.file.data(), v.file.size(), false)) << name << " " << v.what;
                // Whatever was not read whole is not saved over the file
                // unasked.
                if (r.result == PROJECT_LOAD_OK) {
                    EXPECT_EQ(r.changed, r.warned) << kind.name << ": " << name << " " << v.what;
                }
                if (kind.alwaysSeen) {
                    EXPECT_TRUE(r.result == PROJECT_LOAD_OK && r.warned)
                        << kind.name << ": " << name << " " << v.what << " not seen\n  read: " << r.kept;
                }
                if (r.result != PROJECT_LOAD_OK) {
                    ++refused;
                } else if (r.warned) {
                    ++warned;
                } else if (r.kept == original.kept) {
                    ++whole;
                } else {
                    ++lost;
                    ADD_FAILURE() << kind.name << ": " << name << " " << v.what << " lost elements without a word\n"
                                  << "  seed: " << original.kept << "\n  read: " << r.kept;
                }
            }
        }
        std::printf("%s: %zu variants, %zu refused, %zu read with the warning, %zu whole, %zu silently lost\n",
                    kind.name, variants, refused, warned, whole, lost);
    }
    setPluginServices(&previous);
}

} // namespace damageSuite
