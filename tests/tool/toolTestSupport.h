#pragma once

// Shared by the tool edition's project file tests: the ".dare" chunks built
// with the independent big-endian builder of the project tests from the
// file tables (form, project record, tool pens), the golden tool project,
// and small file helpers. Nothing here uses the production reader or
// writer.

#include <gtest/gtest.h>

#include "model/modelTestSupport.h"
#include "project/goldenProject.h"

#include "model/chunkReader.h"
#include "model/elementGeometry.h"
#include "model/resultCodes.h"
#include "model/textFields.h"
#include "model/vadoProject.h"

#include <dirent.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tool {

using golden::builder;
using golden::filePoint;
using golden::record;

// A UTF-16BE text field of `size` bytes: the text, a zero unit, zeros.
inline std::vector<uint8_t> utf16Field(const std::u16string &text, size_t size)
{
    builder b;
    b.utf16(text, size);
    return b.bytes;
}

// The values of a PROJ chunk in file order.
struct projectValues {
    int32_t area[4] = {120000, 120000, -60000, 40000}; // size, second extent, left, top
    int32_t grid[2] = {1000, 1500};
    uint32_t background = 0x00302010, border = 0x00F0A0A0, flags = 1;
    int32_t window[4] = {10, 20, 800, 700};
    uint16_t dotStyle = 1;
    uint32_t dotFlags = 3;
    int32_t dot[4] = {7, 400, 20, 100}; // edges, outer, inner, slope
    // The first 128 bytes of each name field and the first 32 of each unit
    // field as the file holds them (the last four bytes are always 0).
    std::array<std::vector<uint8_t>, 5> names, units;

    projectValues()
    {
        const std::u16string nameTexts[5] = {u"Druck", u"Kraft \u00c4", u"Tiefe", u"\U0001D11E Takt", u""};
        const std::u16string unitTexts[5] = {u"bar", u"N", u"mm", u"", u"\u00b5m"};
        for (int i = 0; i < 5; ++i) {
            names[i] = utf16Field(nameTexts[i], 128);
            units[i] = utf16Field(unitTexts[i], 32);
        }
        // Bytes behind the zero unit mean nothing but travel unchanged.
        names[2][100] = 0x5A;
        units[1][20] = 0x33;
    }
};

inline void projectChunk(builder &b, const projectValues &v, uint32_t version = 2)
{
    b.begin("PROJ");
    b.u32(version);
    b.u32(0);
    for (int32_t a : v.area)
        b.i32(a);
    b.i32(v.grid[0]);
    b.i32(v.grid[1]);
    b.u32(v.background);
    b.u32(v.border);
    b.u32(v.flags);
    for (int32_t w : v.window)
        b.i32(w);
    b.u16(v.dotStyle);
    b.u16(0);
    b.u32(v.dotFlags);
    for (int32_t d : v.dot)
        b.i32(d);
    for (const auto &name : v.names) {
        b.raw(name);
        b.zeros(4);
    }
    for (const auto &unit : v.units) {
        b.raw(unit);
        b.zeros(4);
    }
    b.end();
}

// One tool pen in file order.
struct toolPen {
    int32_t values[8]; // power, frequency, off speed, on speed, off delay, on delay, in-polygon delay, size
    uint32_t onColour, offColour, flags;
    std::u16string name;
    int32_t custom[5];
    uint32_t version = 1;
};

inline void penChunk(builder &b, const toolPen &p)
{
    b.begin("TPEN");
    for (int32_t v : p.values)
        b.i32(v);
    b.u32(p.onColour);
    b.u32(p.offColour);
    b.u32(p.flags);
    b.u32(0);
    b.utf16(p.name, 128);
    b.zeros(128);
    b.u32(p.version);
    for (int32_t c : p.custom)
        b.i32(c);
    b.end();
}

// "FORM", the length (patched by the caller's final end()), the form type,
// ANNO and VERS.
inline void dareFileStart(builder &b, const char *formType = "DARE", const char *title = "Vardelo ")
{
    b.begin("FORM");
    b.ascii(formType);
    b.begin("ANNO");
    b.ascii(title);
    b.end();
    b.begin("VERS");
    b.u32(1);
    b.end();
}

// The golden tool project: the record, two pens (negative tool delays and
// custom parameters at their limits among their values), a primary element
// and a group with an element and a nested group.
struct goldenContent {
    projectValues project;
    toolPen pens[2] = {
        {{75000, 50000, 50000000, 2500000, 450000, -300000, 250000, 5000},
         0x0000E5,
         0xD0D0FF,
         1,
         u"Standard Pen",
         {1, -2, 300, -2000000000, 2000000000}},
        {{150000, 75000, 60000000, 2000000, -5000, -100000000, 0, 1},
         0xE500E5,
         0xFFD0FF,
         2,
         u"Fr\u00e4ser \u00df",
         {0, 0, 0, 0, 7}},
    };

    record line;
    std::vector<filePoint> linePoints{{0, 0, 0, 0}, {105000, -22500, 0, 1}, {-7, 123456789, 0, 0}};
    record group;
    record circle;
    std::vector<filePoint> circlePoints{{10000, 10000, 0, 0}, {20000, 10000, 0, 1}};
    record inner;
    record dot;
    std::vector<filePoint> dotPoints{{-30000, 5000, 0, 1}};

    goldenContent()
    {
        line.name = u"Kontur 1 \u2713";
        line.copies[0] = 3;
        line.copies[1] = 2;
        line.distance[0] = -250000;
        line.pen = 1;
        line.layer = 3;
        line.sequence = 17;
        line.flags = 0x1;
        line.matrix[0] = 2000000;
        line.matrix[3] = 5500000;
        line.matrix[7] = -2250000;
        line.pointCount = 3;

        group.name = u"Gruppe";
        group.pointCount = 3; // its descendants' points
        circle.name = u"Kreis";
        circle.pointCount = 2;
        inner.name = u"Innen";
        inner.pen = 1;
        inner.pointCount = 1;
        dot.name = u"Punkt";
        dot.pen = 1;
        dot.pointCount = 1;
    }
};

inline std::vector<uint8_t> goldenFile(const goldenContent &g = goldenContent())
{
    builder b;
    dareFileStart(b);
    projectChunk(b, g.project);
    penChunk(b, g.pens[0]);
    penChunk(b, g.pens[1]);

    b.begin("ENTY");
    golden::element(b, "ENTP", g.line, {}, &g.linePoints);
    b.end();

    b.begin("ENTG");
    golden::element(b, "DATA", g.group, {}, nullptr);
    b.begin("ENTY");
    golden::element(b, "ENTP", g.circle, {}, &g.circlePoints);
    b.end();
    b.begin("ENTG");
    golden::element(b, "DATA", g.inner, {}, nullptr);
    b.begin("ENTY");
    golden::element(b, "ENTP", g.dot, {}, &g.dotPoints);
    b.end();
    b.end();
    b.end();

    b.end(); // FORM
    return b.bytes;
}

// An ENTY chunk with one primary element of two points.
inline void primaryChunk(builder &b, const std::u16string &name)
{
    record r;
    r.name = name;
    r.pointCount = 2;
    const std::vector<filePoint> points{{0, 0, 0, 0}, {10000, 0, 0, 1}};
    b.begin("ENTY");
    golden::element(b, "ENTP", r, {}, &points);
    b.end();
}

inline int loadBytes(const std::vector<uint8_t> &bytes, projectData *target, bool merge = false,
                     unsigned *dropped = nullptr)
{
    chunkReader in(bytes.data(), bytes.size());
    vadoProject reader;
    const int result = reader.load(in, target, merge);
    if (dropped)
        *dropped = reader.droppedElements();
    return result;
}

inline std::vector<uint8_t> readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline uint32_t be32(const std::vector<uint8_t> &bytes, size_t at)
{
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
           uint32_t(bytes[at + 3]);
}

// The ids of the top-level chunks of a file, in order.
inline std::vector<std::string> topLevelIds(const std::vector<uint8_t> &file)
{
    std::vector<std::string> ids;
    for (size_t at = 12; at + 8 <= file.size(); at += 8 + be32(file, at + 4))
        ids.emplace_back(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at) + 4);
    return ids;
}

// The payload of the first top-level chunk with the id; empty when none.
inline std::vector<uint8_t> chunkPayload(const std::vector<uint8_t> &file, const char *id)
{
    for (size_t at = 12; at + 8 <= file.size(); at += 8 + be32(file, at + 4))
        if (std::equal(id, id + 4, file.begin() + static_cast<long>(at))) {
            const size_t length = std::min<size_t>(be32(file, at + 4), file.size() - at - 8);
            return std::vector<uint8_t>(file.begin() + static_cast<long>(at) + 8,
                                        file.begin() + static_cast<long>(at + 8 + length));
        }
    return {};
}

// A folder of its own under the system's temporary folder, removed with
// everything in it.
class tempFolder {
public:
    tempFolder()
    {
        char pattern[] = "/tmp/qv_tool_XXXXXX";
        const char *made = mkdtemp(pattern);
        path = made ? made : "";
    }
    ~tempFolder()
    {
        if (!path.empty())
            std::system(("rm -rf '" + path + "'").c_str());
    }
    std::string file(const std::string &name) const { return path + "/" + name; }
    std::vector<std::string> list() const
    {
        std::vector<std::string> names;
        if (DIR *dir = opendir(path.c_str())) {
            while (dirent *entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..")
                    names.push_back(name);
            }
            closedir(dir);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string path;
};

// The n-th child of a group.
inline entityBase *childAt(const entityGroup *group, size_t n)
{
    auto at = group->children.begin();
    std::advance(at, static_cast<long>(std::min(n, group->children.size())));
    return at == group->children.end() ? nullptr : *at;
}

// The name of a pen as a plain string.
inline std::string penName(const penData *pen)
{
    return utf16beToString(pen->penName, PEN_NAME_TEXT_SIZE).ToStdString(wxConvUTF8);
}

#if QV_EDITION_TOOL
inline std::string customName(const projectData &project, int i)
{
    return utf16beToString(project.customParamNames[i], CUSTOM_NAME_TEXT_SIZE).ToStdString(wxConvUTF8);
}

inline std::string customUnit(const projectData &project, int i)
{
    return utf16beToString(project.customParamUnits[i], CUSTOM_UNIT_TEXT_SIZE).ToStdString(wxConvUTF8);
}
#endif

// The model fixture with the project at the tool edition's defaults and a
// temporary folder.
class toolFileTest : public modelTest {
protected:
    tempFolder folder;
};

} // namespace tool
