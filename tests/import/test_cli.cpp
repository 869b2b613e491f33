// The CLI reader and the CLI export: text and binary layer files, hatches,
// the header's declarations, hostile files, and export -> import round trips.

#include "importTestSupport.h"
#include "meshTestFiles.h"

#include "exchange/exportCLI.h"
#include "exchange/importCLI.h"
#include "exchange/importDriver.h"
#include "model/entityAdditional.h"
#include "model/entityPrimary.h"
#include "model/entitySliceGroup.h"
#include "model/resultCodes.h"

#include <clocale>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Binary CLI commands.
struct cliCommands {
    std::string bytes;
    cliCommands &layer(float z)
    {
        appendLittleEndian(bytes, 127, 2);
        appendFloat32(bytes, z);
        return *this;
    }
    cliCommands &shortLayer(uint16_t z)
    {
        appendLittleEndian(bytes, 128, 2);
        appendLittleEndian(bytes, z, 2);
        return *this;
    }
    cliCommands &polyline(const std::vector<float> &xy, int64_t count = -1)
    {
        appendLittleEndian(bytes, 130, 2);
        appendLittleEndian(bytes, 7, 4);
        appendLittleEndian(bytes, 1, 4);
        appendLittleEndian(bytes, static_cast<uint32_t>(count < 0 ? xy.size() / 2 : count), 4);
        for (float v : xy)
            appendFloat32(bytes, v);
        return *this;
    }
    cliCommands &shortPolyline(const std::vector<uint16_t> &xy)
    {
        appendLittleEndian(bytes, 129, 2);
        appendLittleEndian(bytes, 7, 2);
        appendLittleEndian(bytes, 1, 2);
        appendLittleEndian(bytes, static_cast<uint32_t>(xy.size() / 2), 2);
        for (uint16_t v : xy)
            appendLittleEndian(bytes, v, 2);
        return *this;
    }
    cliCommands &hatches(const std::vector<float> &lines, int64_t count = -1)
    {
        appendLittleEndian(bytes, 132, 2);
        appendLittleEndian(bytes, 0, 4);
        appendLittleEndian(bytes, static_cast<uint32_t>(count < 0 ? lines.size() / 4 : count), 4);
        for (float v : lines)
            appendFloat32(bytes, v);
        return *this;
    }
    cliCommands &shortHatches(const std::vector<uint16_t> &lines)
    {
        appendLittleEndian(bytes, 131, 2);
        appendLittleEndian(bytes, 0, 2);
        appendLittleEndian(bytes, static_cast<uint32_t>(lines.size() / 4), 2);
        for (uint16_t v : lines)
            appendLittleEndian(bytes, v, 2);
        return *this;
    }
    cliCommands &raw(unsigned id)
    {
        appendLittleEndian(bytes, id, 2);
        return *this;
    }
};

std::string binaryHeader(const std::string &units, int layers, const char *lineEnd = "\r\n")
{
    return std::string("$$HEADERSTART") + lineEnd + "$$BINARY" + lineEnd + "$$UNITS/" + units + lineEnd + "$$LAYERS/" +
           std::to_string(layers) + lineEnd + "$$HEADEREND";
}

// One exported command as the test reads it back.
struct cliRecord {
    unsigned id;
    std::vector<double> values; // z; or the coordinates
};

// The header text and the commands of an exported file.
bool parseExport(const std::string &file, std::string &header, std::vector<cliRecord> &records)
{
    const size_t end = file.find("$$HEADEREND");
    if (end == std::string::npos)
        return false;
    header = file.substr(0, end);
    size_t at = end + 11;
    auto u16 = [&](size_t p) {
        return static_cast<unsigned>(static_cast<unsigned char>(file[p]) | static_cast<unsigned char>(file[p + 1])
                                                                               << 8);
    };
    auto i32 = [&](size_t p) {
        uint32_t v = 0;
        for (int k = 3; k >= 0; --k)
            v = v << 8 | static_cast<unsigned char>(file[p + k]);
        return static_cast<int32_t>(v);
    };
    auto f32 = [&](size_t p) {
        const uint32_t bits = static_cast<uint32_t>(i32(p));
        float f;
        std::memcpy(&f, &bits, 4);
        return static_cast<double>(f);
    };
    while (at + 2 <= file.size()) {
        cliRecord r{u16(at), {}};
        at += 2;
        if (r.id == 127) {
            r.values.push_back(f32(at));
            at += 4;
        } else if (r.id == 130 || r.id == 132) {
            const size_t head = r.id == 130 ? 8 : 4;
            if (i32(at) != 0 || (r.id == 130 && i32(at + 4) != 0))
                return false;
            const int32_t n = i32(at + head);
            at += head + 4;
            const size_t values = static_cast<size_t>(n) * (r.id == 130 ? 2 : 4);
            if (at + 4 * values > file.size())
                return false;
            for (size_t k = 0; k < values; ++k, at += 4)
                r.values.push_back(f32(at));
        } else {
            return false;
        }
        records.push_back(r);
    }
    return at == file.size();
}

class cliTest : public importTest {
protected:
    int read(const std::string &bytes)
    {
        startList();
        std::vector<char> data(bytes.begin(), bytes.end());
        data.resize(bytes.size() + IMPORT_TEXT_PADDING, '\0');
        incomplete = true;
        return importCLIData(&project, data.data(), bytes.size(), list, &ui, &incomplete);
    }
    bool incomplete = false; // what the last read said
    entitySliceGroup *group()
    {
        if (list.size() != 1 || !list[0] || list[0]->type != ENTITY_TYPE_SLICE_GROUP)
            return nullptr;
        return static_cast<entitySliceGroup *>(list[0]);
    }
    std::vector<entityBase *> polylines()
    {
        entitySliceGroup *g = group();
        return g ? std::vector<entityBase *>(g->children.begin(), g->children.end()) : std::vector<entityBase *>();
    }
    static std::vector<entityBase *> hatchesOf(entityBase *element)
    {
        auto *primary = static_cast<entityPrimary *>(element);
        if (!primary->attachments)
            return {};
        return {primary->attachments->children.begin(), primary->attachments->children.end()};
    }

    // A slice group in the project with layer elements of these points (z
    // of each layer's points as given).
    entitySliceGroup *exportGroup(const std::vector<std::vector<pointRecord>> &layers)
    {
        auto *g = new entitySliceGroup(&project, project.rootGroup);
        project.rootGroup->addChild(g, nullptr, false, false);
        for (const auto &points : layers) {
            auto *layer = new entityPrimary(&project, g);
            for (const pointRecord &p : points) {
                appendPoint(layer, p.x, p.y, p.z, true);
                if (p.jump)
                    endStroke(layer);
            }
            layer->updateGeometry(true);
            g->addChild(layer, nullptr, false, false);
        }
        g->params.layerCount = static_cast<uint32_t>(layers.size());
        return g;
    }
    static entityAdditional *addHatch(entityBase *owner, const std::vector<std::pair<pointRecord, uint8_t>> &points)
    {
        auto *primary = static_cast<entityPrimary *>(owner);
        if (!primary->attachments)
            primary->attachments = new entityGroup(owner->project, nullptr);
        auto *hatch = new entityAdditional(owner->project, owner);
        for (const auto &p : points) {
            appendPoint(hatch, p.first.x, p.first.y, p.first.z, true);
            hatch->points[hatch->pointCount - 1].flags = p.second;
        }
        hatch->updateGeometry(true);
        primary->attachments->addChild(hatch, nullptr, false, false);
        return hatch;
    }
    int exportTo(const std::string &name, entityBase *g, std::string &file)
    {
        const std::string path = folder + "/" + name;
        const int result = exportCLI(path.c_str(), g, &project);
        file = readFileText(path);
        return result;
    }
};

const std::string TEXT_FILE = "$$HEADERSTART\n"
                              "$$ASCII\n"
                              "$$UNITS/0.005\n"
                              "$$VERSION/200\n"
                              "$$LAYERS/2\n"
                              "$$HEADEREND\n"
                              "$$GEOMETRYSTART\n"
                              "$$LAYER/100\n"
                              "$$POLYLINE/1,1,3,1000,2000,-300,2000.5,0,0\n"
                              "$$HATCHES/1,2,0,0,100,0,0,100,100,100\n"
                              "$$HATCHES/1,1,1,1,2,2\n"
                              "$$LAYER/200\n"
                              "$$POLYLINE/1,0,2,10,20,30,40\n"
                              "$$GEOMETRYEND\n";

} // namespace

TEST_F(cliTest, TextFileLFAndCRLF)
{
    std::string crlf;
    for (char c : TEXT_FILE)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::string &text : {TEXT_FILE, crlf}) {
        ASSERT_EQ(read(text), RESULT_OK);
        const auto lines = polylines();
        ASSERT_EQ(lines.size(), 2u);
        // 0.005 mm per unit; the layer height in units too.
        expectPoints(pointsOf(lines[0]), {{5, 10, 0.5, false}, {-1.5, 10.0025, 0.5, false}, {0, 0, 0.5, true}},
                     "first polyline");
        expectPoints(pointsOf(lines[1]), {{0.05, 0.1, 1, false}, {0.15, 0.2, 1, true}}, "second polyline");
        EXPECT_EQ(lines[0]->sequenceNumber, 1u);
        EXPECT_EQ(lines[1]->sequenceNumber, 2u);
        EXPECT_EQ(group()->params.layerCount, 2u);
        EXPECT_FALSE(group()->hasMesh());
        const auto hatches = hatchesOf(lines[0]);
        ASSERT_EQ(hatches.size(), 2u);
        expectPoints(pointsOf(hatches[0]),
                     {{0, 0, 0.5, false}, {0.5, 0, 0.5, true}, {0, 0.5, 0.5, false}, {0.5, 0.5, 0.5, true}}, "hatch");
        expectPoints(pointsOf(hatches[1]), {{0.005, 0.005, 0.5, false}, {0.01, 0.01, 0.5, true}}, "hatch 2");
        EXPECT_EQ(hatches[0]->type, ENTITY_TYPE_ADDITIONAL);
        EXPECT_EQ(hatches[0]->parent, lines[0]);
        EXPECT_TRUE(hatchesOf(lines[1]).empty());
    }
}

TEST_F(cliTest, HeaderDeclarationsAndTheirResults)
{
    struct headerCase {
        const char *what;
        std::string text;
        int result;
        size_t polylines;
    };
    const std::string polyline = "$$POLYLINE/1,1,2,1,2,3,4\n";
    const headerCase cases[] = {
        // LF-only lines: the declaration after "$$HEADERSTART" is read.
        {"LF-only binary header", "$$HEADERSTART\n$$BINARY\n$$ASCII\n$$HEADEREND\n", RESULT_UNSUPPORTED_VARIANT, 0},
        {"both forms declared", "$$HEADERSTART\r\n$$ASCII\r\n$$BINARY\r\n$$HEADEREND", RESULT_UNSUPPORTED_VARIANT, 0},
        {"geometry text in a binary file", "$$HEADERSTART\n$$BINARY\n$$GEOMETRYSTART\n" + polyline,
         RESULT_UNSUPPORTED_VARIANT, 0},
        {"comment without end", "// title //\n$$HEADERSTART\n$$ASCII\n// open comment\n", RESULT_UNKNOWN_FORMAT, 0},
        {"comments", "// made by / someone //\n$$HEADERSTART\n$$ASCII\n$$HEADEREND\n" + polyline, RESULT_OK, 1},
        {"no form declared", "$$HEADERSTART\n$$HEADEREND\n" + polyline, RESULT_OK, 1},
        {"unknown lines", "$$HEADERSTART\n$$ASCII\n$$LABEL/1,part\n$$HEADEREND\n$$DATE/120699\nstray\n" + polyline,
         RESULT_OK, 1},
        {"units 0 or below", "$$HEADERSTART\n$$ASCII\n$$UNITS/-2\n$$HEADEREND\n" + polyline, RESULT_OK, 1},
    };
    for (const headerCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read(c.text), c.result);
        EXPECT_EQ(polylines().size(), c.polylines);
    }
    ASSERT_EQ(read("$$HEADERSTART\n$$ASCII\n$$UNITS/0\n$$HEADEREND\n$$LAYER/2\n$$POLYLINE/1,1,1,-1.5,2\n"), RESULT_OK);
    expectPoints(pointsOf(polylines().at(0)), {{-1.5, 2, 2, true}}, "unit 1");
}

TEST_F(cliTest, BinaryFileWithEveryCommand)
{
    const std::string file = "//title//\r\n" + binaryHeader("0.5,", 3) +
                             cliCommands()
                                 .layer(2)
                                 .polyline({0, 0, 10, 0, 10, 10})
                                 .hatches({1, 1, 3, 1, 1, 2, 3, 2, 1, 3, 3, 3})
                                 .shortLayer(4)
                                 .shortPolyline({2, 4, 6, 8})
                                 .shortHatches({1, 2, 3, 4})
                                 .bytes;
    ASSERT_EQ(read(file), RESULT_OK);
    const auto lines = polylines();
    ASSERT_EQ(lines.size(), 2u);
    expectPoints(pointsOf(lines[0]), {{0, 0, 1, false}, {5, 0, 1, false}, {5, 5, 1, true}}, "long");
    expectPoints(pointsOf(lines[1]), {{1, 2, 2, false}, {3, 4, 2, true}}, "short");
    const auto hatches = hatchesOf(lines[0]);
    ASSERT_EQ(hatches.size(), 1u);
    // Three hatches: six points, every second one ending its line.
    const auto points = pointsOf(hatches[0]);
    ASSERT_EQ(points.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(points[i].jump, i % 2 == 1) << i;
    expectPoints(pointsOf(hatchesOf(lines[1]).at(0)), {{0.5, 1, 2, false}, {1.5, 2, 2, true}}, "short hatch");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(cliTest, UnknownCommandEndsTheReading)
{
    const auto body = cliCommands().layer(1).polyline({0, 0, 1, 1}).raw(0x1234).polyline({5, 5, 6, 6}).bytes;
    // Fewer polylines than announced: told; the polylines before it stay.
    ASSERT_EQ(read(binaryHeader("1", 3) + body), RESULT_OK);
    EXPECT_EQ(polylines().size(), 1u);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Unknown command identifier 0x1234 found, loading aborted!");
    // All announced polylines read: silent.
    ui.messages.clear();
    ASSERT_EQ(read(binaryHeader("1", 1) + body), RESULT_OK);
    EXPECT_EQ(polylines().size(), 1u);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(cliTest, HostileCountsAndValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A count reaching past the end is a file cut short: incomplete, and
    // unreadable when nothing came before it.
    struct hostileCase {
        const char *what;
        std::string file;
        size_t polylines;
        size_t points; // of all polylines
        int result;
        bool incomplete;
    };
    const hostileCase cases[] = {
        {"polyline count past the end", binaryHeader("1", 1) + cliCommands().polyline({1, 2, 3, 4}, 0x7FFFFFFF).bytes,
         0, 0, RESULT_READ_FAILED, true},
        {"negative polyline count", binaryHeader("1", 1) + cliCommands().polyline({1, 2}, 0xFFFFFFFF).bytes, 0, 0,
         RESULT_READ_FAILED, true},
        {"hatch count past the end",
         binaryHeader("1", 1) + cliCommands().polyline({1, 2}).hatches({1, 2, 3, 4}, 0x40000000).bytes, 1, 1, RESULT_OK,
         true},
        {"hatches before any polyline",
         binaryHeader("1", 1) + cliCommands().hatches({1, 2, 3, 4}).polyline({1, 2}).bytes, 1, 1, RESULT_OK, false},
        {"not-a-number points",
         binaryHeader("1", 1) + cliCommands().layer(0).polyline({nan, 1, 2, 2, 3, inf}).hatches({nan, 0, 1, 1}).bytes,
         1, 1, RESULT_OK, false},
        {"layer height not a number", binaryHeader("1", 1) + cliCommands().layer(nan).polyline({1, 1}).bytes, 0, 0,
         RESULT_OK, false},
        {"text count past the end", "$$HEADERSTART\n$$ASCII\n$$POLYLINE/1,1,999999999,1,2,3,4\n", 0, 0,
         RESULT_READ_FAILED, true},
        {"text negative count", "$$HEADERSTART\n$$ASCII\n$$POLYLINE/1,1,-5\n$$POLYLINE/1,1,1,1,1\n", 1, 1, RESULT_OK,
         false},
        {"text huge numbers",
         "$$HEADERSTART\n$$ASCII\n$$UNITS/" + std::string(400, '9') + "\n$$POLYLINE/1,1,2,1,1," +
             std::string(400, '9') + ",2\n",
         1, 1, RESULT_OK, false},
    };
    for (const hostileCase &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(read(c.file), c.result);
        if (c.result == RESULT_OK) {
            EXPECT_EQ(incomplete, c.incomplete);
        }
        EXPECT_EQ(polylines().size(), c.polylines);
        size_t points = 0;
        for (entityBase *line : polylines()) {
            points += line->pointCount;
            for (const pointRecord &p : pointsOf(line))
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            for (entityBase *hatch : hatchesOf(line))
                EXPECT_EQ(hatch->pointCount % 2, 0u);
        }
        EXPECT_EQ(points, c.points);
    }
}

TEST_F(cliTest, TruncationAtEveryOffsetNeverFails)
{
    const std::string header = binaryHeader("0.25,", 2);
    std::string binary = header;
    // Where a command ends: a binary file cut there shows no cut (it has no
    // end mark); anywhere else after the header, and anywhere in the text
    // before "$$GEOMETRYEND", the reading is incomplete.
    std::set<size_t> commandEnds = {binary.size()};
    for (const cliCommands &command :
         {cliCommands().layer(1), cliCommands().polyline({0, 0, 4, 0, 4, 4}), cliCommands().hatches({0, 1, 4, 1}),
          cliCommands().layer(2), cliCommands().shortPolyline({1, 2, 3, 4}),
          cliCommands().shortHatches({1, 1, 2, 2})}) {
        binary += command.bytes;
        commandEnds.insert(binary.size());
    }
    const size_t textEnd = TEXT_FILE.find("$$GEOMETRYEND") + 13;
    for (const bool text : {false, true}) {
        const std::string &whole = text ? TEXT_FILE : binary;
        for (size_t n = 0; n <= whole.size(); ++n) {
            SCOPED_TRACE(n);
            const int result = read(whole.substr(0, n));
            // Cut inside "$$HEADEREND" of the binary file the header never
            // ends; cut inside a comment nothing does; cut before the first
            // polyline nothing could be read.
            ASSERT_TRUE(result == RESULT_OK || result == RESULT_UNSUPPORTED_VARIANT || result == RESULT_READ_FAILED)
                << result;
            if (result == RESULT_READ_FAILED) {
                EXPECT_TRUE(polylines().empty());
            }
            if (result == RESULT_OK && !polylines().empty()) {
                const bool cut = text ? n < textEnd : !commandEnds.count(n);
                EXPECT_EQ(incomplete, cut);
            }
            for (entityBase *line : polylines())
                for (const pointRecord &p : pointsOf(line))
                    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        }
    }
}

TEST_F(cliTest, PolylinesAreNumberedAfreshEachImport)
{
    const std::string path = writeFile("two.cli", TEXT_FILE);
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(importFileWith("two.cli", wxString::FromUTF8(path), &project, ui), RESULT_OK);
        auto *g = static_cast<entitySliceGroup *>(project.rootGroup->children.back());
        ASSERT_EQ(g->type, ENTITY_TYPE_SLICE_GROUP);
        ASSERT_EQ(g->children.size(), 2u);
        EXPECT_EQ(g->children.front()->sequenceNumber, 1u);
        EXPECT_EQ(g->children.back()->sequenceNumber, 2u);
    }
    EXPECT_EQ(ui.count("askSliceable"), 0); // no dialog
    EXPECT_EQ(importFileWith("none.cli", wxString::FromUTF8(folder + "/none.cli"), &project, ui), RESULT_LOAD_FAILED);
}

// A layer file cut short through the driver: the polylines before the cut
// are imported and the user is told the file was read incompletely.
TEST_F(cliTest, DriverImportsWhatACutFileHoldsAndSaysSo)
{
    const std::string binary =
        binaryHeader("1", 2) +
        cliCommands().layer(1).polyline({0, 0, 4, 0, 4, 4}).layer(2).polyline({1, 1, 2, 2}).bytes;
    const std::string text = TEXT_FILE.substr(0, TEXT_FILE.find("$$POLYLINE/1,0,2") + 20);
    for (const std::string &cut : {binary.substr(0, binary.size() - 5), text}) {
        SCOPED_TRACE(cut.size());
        ui.messages.clear();
        hostCalls.clearErrors();
        const std::string path = writeFile("cut.cli", cut);
        ASSERT_EQ(importFileWith("cut.cli", wxString::FromUTF8(path), &project, ui), RESULT_OK);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0],
                  "cut.cli:\nFile is damaged or cut short, only the data before the damage was imported!");
        EXPECT_TRUE(hostCalls.errors.empty());
        auto *g = static_cast<entitySliceGroup *>(project.rootGroup->children.back());
        ASSERT_EQ(g->type, ENTITY_TYPE_SLICE_GROUP);
        EXPECT_EQ(g->children.size(), 1u) << "the first polyline";
    }
    // Cut before its first polyline: nothing is added, the file could not be read.
    const int before = project.rootGroup->getChildCount();
    ui.messages.clear();
    hostCalls.clearErrors();
    const std::string path = writeFile("early.cli", binary.substr(0, binary.size() - 41));
    EXPECT_EQ(importFileWith("early.cli", wxString::FromUTF8(path), &project, ui), RESULT_READ_FAILED);
    EXPECT_EQ(project.rootGroup->getChildCount(), before);
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_EQ(hostCalls.errors.size(), 1u);
    // The whole files: silent.
    ui.messages.clear();
    for (const std::string &whole : {binary, TEXT_FILE}) {
        const std::string wholePath = writeFile("whole.cli", whole);
        ASSERT_EQ(importFileWith("whole.cli", wxString::FromUTF8(wholePath), &project, ui), RESULT_OK);
    }
    EXPECT_TRUE(ui.messages.empty());
}

// A hatch beyond what a project holds (its file keeps hatches with their
// layers) is refused as a polyline would be: the import says so and adds
// nothing, instead of succeeding and leaving Save to fail.
TEST_F(cliTest, HatchesBeyondWhatAProjectHoldsAreRefused)
{
    const std::string far = "$$HEADERSTART\n$$ASCII\n$$UNITS/1\n$$LAYERS/1\n$$HEADEREND\n$$GEOMETRYSTART\n"
                            "$$LAYER/1\n$$POLYLINE/1,0,2,0,0,10,10\n$$HATCHES/1,1,0,0,600000,0\n$$GEOMETRYEND\n";
    const std::string path = writeFile("far.cli", far);
    EXPECT_EQ(importFileWith("far.cli", wxString::FromUTF8(path), &project, ui), RESULT_INVALID_DATA);
    EXPECT_EQ(ui.messages, std::vector<std::string>{path + ":\nThe drawing reaches 600000.0000 mm, beyond the "
                                                           "214748.3647 mm from the origin that a project holds!"});
    EXPECT_EQ(project.rootGroup->getChildCount(), 0);
    EXPECT_TRUE(project.projectSaved);

    // The same hatch within the range is taken.
    ui.messages.clear();
    std::string near = far;
    near.replace(near.find("600000"), 6, "200000");
    const std::string nearPath = writeFile("near.cli", near);
    EXPECT_EQ(importFileWith("near.cli", wxString::FromUTF8(nearPath), &project, ui), RESULT_OK);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(project.rootGroup->getChildCount(), 1);
}

TEST_F(cliTest, FailedImportLeavesTheProject)
{
    const std::string path = writeFile("both.cli", "$$HEADERSTART\n$$ASCII\n$$BINARY\n$$HEADEREND\n");
    EXPECT_EQ(importFileWith("both.cli", wxString::FromUTF8(path), &project, ui), RESULT_UNSUPPORTED_VARIANT);
    EXPECT_EQ(project.rootGroup->getChildCount(), 0);
    EXPECT_TRUE(project.projectSaved);
    ASSERT_EQ(hostCalls.errors.size(), 1u);
}

// ---- export -----------------------------------------------------------------

TEST_F(cliTest, ExportWritesHeaderLayersAndStrokes)
{
    project.workingAreaWidth = 100000; // u = 0.22
    entitySliceGroup *g = exportGroup({
        {{0, 0, 1, false}, {22, 0, 1, false}, {22, 22, 1, false}, {0, 0, 1, true}},
        // Two contours: two polylines, never one across the jump.
        {{0, 0, 2, false}, {11, 0, 2, true}, {0, 11, 2, false}, {11, 11, 2, false}, {0, 0, 2, true}},
        {}, // no points: nothing
    });
    auto *plain = new entityAdditional(&project, g); // not a layer element: nothing
    appendPoint(plain, 1, 1, 1, true);
    plain->updateGeometry(true);
    g->addChild(plain, nullptr, false, false);
    g->params.layerCount = 4;

    std::string file;
    ASSERT_EQ(exportTo("out.cli", g, file), RESULT_OK);
    std::string header;
    std::vector<cliRecord> records;
    ASSERT_TRUE(parseExport(file, header, records));
    EXPECT_EQ(header, "// Quorvex //\r\n$$HEADERSTART\r\n$$BINARY\r\n$$UNITS/0.220000,\r\n$$LAYERS/4,\r\n");
    ASSERT_EQ(records.size(), 5u);
    auto expectRecord = [&](size_t i, unsigned id, std::vector<double> values) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].id, id);
        ASSERT_EQ(records[i].values.size(), values.size());
        for (size_t k = 0; k < values.size(); ++k)
            EXPECT_NEAR(records[i].values[k], values[k], 1e-4) << k;
    };
    expectRecord(0, 127, {1 / 0.22});
    expectRecord(1, 130, {0, 0, 100, 0, 100, 100, 0, 0});
    expectRecord(2, 127, {2 / 0.22});
    expectRecord(3, 130, {0, 0, 50, 0});
    expectRecord(4, 130, {0, 50, 50, 50, 0, 0});
}

TEST_F(cliTest, ExportHatchLinesFromTheirMarks)
{
    project.workingAreaWidth = 22000; // u = 1
    const uint8_t start = VADO_PT_HATCH_START, end = VADO_PT_HATCH_END;
    struct hatchCase {
        const char *what;
        std::vector<std::pair<pointRecord, uint8_t>> points;
        std::vector<double> written; // empty: no hatch command
    };
    const pointRecord a{1, 1, 0, false}, b{2, 1, 0, false}, c{1, 2, 0, false}, d{2, 2, 0, false};
    const hatchCase cases[] = {
        {"start end start end", {{a, start}, {b, end}, {c, start}, {d, end}}, {1, 1, 2, 1, 1, 2, 2, 2}},
        {"one point both marks", {{a, start | end}, {b, start}, {c, end}}, {1, 1, 1, 1, 2, 1, 1, 2}},
        {"unmarked points left out", {{a, 0}, {b, start}, {c, 0}, {d, end}}, {2, 1, 2, 2}},
        {"last start without end", {{a, start}, {b, end}, {c, start}}, {1, 1, 2, 1}},
        {"two starts", {{a, start}, {b, start}, {c, end}}, {}},
        {"end without start", {{a, end}, {b, start}, {c, end}}, {}},
        {"stroke-end marks only, as the import makes them", {{a, VADO_PT_JUMP}, {b, VADO_PT_JUMP}}, {}},
    };
    for (const hatchCase &hc : cases) {
        SCOPED_TRACE(hc.what);
        project.rootGroup->removeAll(true);
        entitySliceGroup *g = exportGroup({{{0, 0, 0, false}, {1, 0, 0, true}}});
        addHatch(g->children.front(), hc.points);
        std::string file, header;
        ASSERT_EQ(exportTo("hatch.cli", g, file), RESULT_OK);
        std::vector<cliRecord> records;
        ASSERT_TRUE(parseExport(file, header, records));
        if (hc.written.empty()) {
            EXPECT_EQ(records.size(), 2u);
            continue;
        }
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records[2].id, 132u);
        EXPECT_EQ(records[2].values, hc.written);
    }
}

TEST_F(cliTest, ExportFailuresLeaveNoFile)
{
    const std::string path = folder + "/kept.cli";
    {
        std::ofstream(path) << "previous";
    }
    entitySliceGroup *g = exportGroup({{{0, 0, 0, false}, {1, 0, 0, true}}});
    EXPECT_EQ(exportCLI(path.c_str(), nullptr, &project), RESULT_NOT_FOUND);
    EXPECT_EQ(exportCLI(path.c_str(), project.rootGroup, &project), RESULT_NOT_FOUND);
    for (int32_t width : {0, -5}) {
        project.workingAreaWidth = width; // no unit can be written
        EXPECT_EQ(exportCLI(path.c_str(), g, &project), RESULT_WRITE_FAILED);
    }
    EXPECT_EQ(readFileText(path), "previous");
    project.workingAreaWidth = 100000;
    EXPECT_EQ(exportCLI((folder + "/missing/out.cli").c_str(), g, &project), RESULT_CREATE_FAILED);
    // Nothing else was left in the folder.
    EXPECT_EQ(std::system(("test $(ls -A '" + folder + "' | wc -l) -eq 1").c_str()), 0);
}

TEST_F(cliTest, UnitIsWrittenWithSixDecimals)
{
    struct unitCase {
        double value;
        const char *text;
    };
    const unitCase cases[] = {{0.22, "0.220000"},       {22.0 / 3.0, "7.333333"}, {1, "1.000000"},
                              {22.0 / 300, "0.073333"}, {-0.5, "-0.500000"},      {3e9, "3000000000.000000"}};
    const auto check = [&cases] {
        for (const unitCase &c : cases) {
            std::string text;
            ASSERT_TRUE(appendCLINumber(text, c.value));
            EXPECT_EQ(text, c.text);
        }
    };
    check();
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        check();
        std::setlocale(LC_NUMERIC, previous.c_str());
    }
    std::string list = "1";
    ASSERT_TRUE(appendCLINumber(list, 2.5));
    EXPECT_EQ(list, "1,2.500000");
    std::string longText(101, '1');
    EXPECT_FALSE(appendCLINumber(longText, 1));
    EXPECT_FALSE(appendCLINumber(list, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(appendCLINumber(list, std::numeric_limits<double>::infinity()));
    EXPECT_EQ(list, "1,2.500000");
    EXPECT_EQ(parseCLINumber(" -1.5,2"), -1.5);
    EXPECT_EQ(parseCLINumber("12"), 12);
    EXPECT_EQ(parseCLINumber("x"), 0);
}

// Export, then import: the layers' heights and points come back in
// millimetres, moved as the elements were moved, whatever the unit.
TEST_F(cliTest, ExportImportRoundTrips)
{
    // Widths whose unit six decimals round (300 mm: 0.073333; 2,100 m:
    // 0.000010) read back in millimetres all the same.
    for (int32_t width : {100000, 300000, 123457, 2100000000}) {
        SCOPED_TRACE(width);
        project.rootGroup->removeAll(true);
        project.workingAreaWidth = width;
        entitySliceGroup *g = exportGroup({
            {{0, 0, 0.5, false}, {10, 0, 0.5, false}, {10, 10, 0.5, false}, {0, 0, 0.5, true}},
            {{-5.25, 3.5, 1.5, false}, {7.75, -2, 1.5, true}, {1, 1, 1.5, false}, {2, 2, 1.5, true}},
        });
        // Moved after it was made: the transformed points are written.
        entityBase *moved = g->children.back();
        vado_matrix_translate(moved->matrix, 1, 2, 3);
        moved->updateGeometry(true);
        std::string file;
        ASSERT_EQ(exportTo("round.cli", g, file), RESULT_OK);

        ASSERT_EQ(importCLIFile(&project, (folder + "/round.cli").c_str(), list, &ui), RESULT_OK);
        const auto lines = polylines();
        ASSERT_EQ(lines.size(), 3u);
        const double tolerance = 2e-5;
        expectPoints(pointsOf(lines[0]),
                     {{0, 0, 0.5, false}, {10, 0, 0.5, false}, {10, 10, 0.5, false}, {0, 0, 0.5, true}}, "first",
                     tolerance);
        expectPoints(pointsOf(lines[1]), {{-4.25, 5.5, 4.5, false}, {8.75, 0, 4.5, true}}, "second", tolerance);
        expectPoints(pointsOf(lines[2]), {{2, 3, 4.5, false}, {3, 4, 4.5, true}}, "third", tolerance);
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(group()->params.layerCount, 3u);
        startList();
    }
}
