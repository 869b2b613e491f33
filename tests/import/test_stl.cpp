// The STL reader: text and binary forms, which form a file is, the mesh it
// builds (closed triangles, y and z exchanged, scaled), the slicing
// parameters of the dialog, and hostile files.

#include "importTestSupport.h"
#include "meshTestFiles.h"

#include "exchange/importDriver.h"
#include "exchange/importSTL.h"
#include "model/entitySliceGroup.h"
#include "model/resultCodes.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

class stlTest : public importTest {
protected:
    // The core on the bytes, with the settings; the list ends with the
    // slice group.
    int read(const std::string &bytes, const sliceableImportSettings &settings = sliceableImportSettings())
    {
        startList();
        std::vector<char> data(bytes.begin(), bytes.end());
        data.resize(bytes.size() + IMPORT_TEXT_PADDING, '\0');
        incomplete = true;
        return importSTLData(&project, data.data(), bytes.size(), list, settings, &incomplete);
    }
    bool incomplete = false; // what the last read said
    entitySliceGroup *group()
    {
        if (list.size() != 1 || !list[0] || list[0]->type != ENTITY_TYPE_SLICE_GROUP)
            return nullptr;
        return static_cast<entitySliceGroup *>(list[0]);
    }
    int importFile(const std::string &name, const std::string &contents)
    {
        const std::string path = writeFile(name, contents);
        hostCalls.clearErrors();
        return importFileWith(wxString::FromUTF8(name), wxString::FromUTF8(path), &project, ui);
    }
};

const std::string ONE_FACET = "solid one\n"
                              "  facet normal 0 0 1\n"
                              "    outer loop\n"
                              "      vertex 1 2 3\n"
                              "      vertex 4 5 6\n"
                              "      vertex 7 8 9\n"
                              "    endloop\n"
                              "  endfacet\n"
                              "endsolid one\n";

// With scale 10 and y and z exchanged.
const std::vector<pointRecord> ONE_FACET_POINTS = {
    {10, 30, 20, false}, {40, 60, 50, false}, {70, 90, 80, false}, {10, 30, 20, true}};

std::string replaceAll(std::string text, const std::string &from, const std::string &to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

TEST_F(stlTest, TextFormsGiveTheSameTriangle)
{
    struct textCase {
        const char *what;
        std::string text;
    };
    const textCase cases[] = {
        {"LF", ONE_FACET},
        {"CRLF", replaceAll(ONE_FACET, "\n", "\r\n")},
        {"byte order mark and blank lines", "\xef\xbb\xbf\r\n  \t" + ONE_FACET},
        {"upper case", "SOLID ONE\nFACET NORMAL 0 0 1\nOUTER LOOP\nVERTEX 1 2 3\nVERTEX 4 5 6\nVERTEX 7 8 9\n"
                       "ENDLOOP\nENDFACET\nENDSOLID\n"},
        {"no indentation, tabs", "solid\nfacet normal 0 0 1\nouter loop\nvertex\t1\t2\t3\nvertex 4 5 6\n"
                                 "vertex 7 8 9\nendloop\nendfacet\nendsolid\n"},
        {"decimal comma and exponents", "solid\nfacet normal 0 0 1\nouter loop\nvertex 1,0 0.2e1 3\n"
                                        "vertex 4 5,0 6\nvertex 7 8 0.9E+1\nendloop\nendfacet\n"},
    };
    for (const textCase &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(read(c.text), RESULT_OK);
        ASSERT_NE(group(), nullptr);
        expectPoints(pointsOf(group()), ONE_FACET_POINTS, c.what);
    }
}

TEST_F(stlTest, LoopOfFiveCornersIsAFan)
{
    ASSERT_EQ(read("solid\nfacet normal 0 0 1\nouter loop\nvertex 1 0 0\nvertex 2 0 0\nvertex 3 0 0\n"
                   "vertex 4 0 0\nvertex 5 0 0\nendloop\nendfacet\nendsolid\n",
                   [] {
                       sliceableImportSettings s;
                       s.importScale = 1;
                       return s;
                   }()),
              RESULT_OK);
    const std::vector<pointRecord> expected = {{1, 0, 0, false}, {2, 0, 0, false}, {3, 0, 0, false}, {1, 0, 0, true},
                                               {1, 0, 0, false}, {3, 0, 0, false}, {4, 0, 0, false}, {1, 0, 0, true},
                                               {1, 0, 0, false}, {4, 0, 0, false}, {5, 0, 0, false}, {1, 0, 0, true}};
    expectPoints(pointsOf(group()), expected, "fan");
}

TEST_F(stlTest, UnknownTokensAreSkipped)
{
    ASSERT_EQ(read("solid a\nsolid b\nfacet normal 0 0 1\nouter loop\ncolor 1 2 3\nvertex 1 2 3\nvertex 4 5 6\n"
                   "vertex 7 8 9\nendloop\nendfacet\nendsolid\n"),
              RESULT_OK);
    expectPoints(pointsOf(group()), ONE_FACET_POINTS, "unknown tokens");
}

TEST_F(stlTest, BinaryFormWhateverTheHeaderSays)
{
    const std::vector<meshTriangle> two = {{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
                                           {{{-1, -2, -3}, {0.5f, 0, 0}, {0, 0, 0.25f}}}};
    const std::vector<pointRecord> eight = {{10, 30, 20, false}, {40, 60, 50, false},    {70, 90, 80, false},
                                            {10, 30, 20, true},  {-10, -30, -20, false}, {5, 0, 0, false},
                                            {0, 2.5, 0, false},  {-10, -30, -20, true}};
    struct binaryCase {
        const char *what;
        std::string header;
    };
    // Binary files whose header starts with "solid" and even names a facet
    // are still binary: the length decides.
    const binaryCase cases[] = {
        {"plain header", "exported by a CAD program"},
        {"header beginning with solid", "solid part"},
        {"header with solid and facet", "solid part facet normal outer loop vertex"},
        {"header with byte order mark", "\xef\xbb\xbfsolid"},
    };
    for (const binaryCase &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(read(binaryStl(c.header, two)), RESULT_OK);
        ASSERT_NE(group(), nullptr);
        expectPoints(pointsOf(group()), eight, c.what, 1e-6);
    }
}

TEST_F(stlTest, BinaryCountsAreCheckedAgainstTheFile)
{
    const meshTriangle t = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
    // A file cut short keeps the whole records before the cut and says it
    // was incomplete; bytes that give no triangle at all could not be read.
    struct countCase {
        const char *what;
        std::string bytes;
        int result;
        uint32_t points;
        bool incomplete;
    };
    const countCase cases[] = {
        {"count larger than the records", binaryStl("x", {t, t}, 5), RESULT_OK, 8, true},
        {"count smaller than the records", binaryStl("x", {t, t, t}, 1), RESULT_OK, 4, false},
        {"record cut short", binaryStl("x", {t, t}).substr(0, 84 + 50 + 49), RESULT_OK, 4, true},
        {"count of 2^32 - 1: no STL count", binaryStl("x", {t, t, t}, 0xFFFFFFFFu), RESULT_READ_FAILED, 0, false},
        {"count 0 with records", binaryStl("x", {t}, 0), RESULT_READ_FAILED, 0, false},
        {"header only", binaryStl("x", {}, 7), RESULT_READ_FAILED, 0, false},
        {"shorter than a header", std::string(40, 'a'), RESULT_READ_FAILED, 0, false},
        {"a whole file without triangles", binaryStl("x", {}, 0), RESULT_OK, 0, false},
    };
    for (const countCase &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(read(c.bytes), c.result);
        ASSERT_NE(group(), nullptr);
        EXPECT_EQ(group()->pointCount, c.points);
        if (c.result == RESULT_OK) {
            EXPECT_EQ(incomplete, c.incomplete);
        }
    }
}

TEST_F(stlTest, TextCutShortKeepsItsWholeFacetsAndSaysSo)
{
    const std::string two = ONE_FACET.substr(0, ONE_FACET.find("endsolid")) +
                            "  facet normal 0 0 1\n    outer loop\n      vertex 1 1 1\n      vertex 2 2 2\n"
                            "      vertex 3 3 3\n    endloop\n  endfacet\nendsolid one\n";
    ASSERT_EQ(read(two), RESULT_OK);
    EXPECT_FALSE(incomplete);
    EXPECT_EQ(group()->pointCount, 8u);
    // Cut inside the second facet: the first is kept.
    ASSERT_EQ(read(two.substr(0, two.find("vertex 2 2 2"))), RESULT_OK);
    EXPECT_TRUE(incomplete);
    expectPoints(pointsOf(group()), ONE_FACET_POINTS, "cut");
    // Cut before "endsolid" behind whole facets.
    ASSERT_EQ(read(two.substr(0, two.find("endsolid"))), RESULT_OK);
    EXPECT_TRUE(incomplete);
    EXPECT_EQ(group()->pointCount, 8u);
    // Cut inside the first facet: nothing to keep.
    EXPECT_EQ(read(two.substr(0, two.find("vertex 7"))), RESULT_READ_FAILED);
    // A whole file without facets is no damage.
    ASSERT_EQ(read("solid x\nendsolid x\n"), RESULT_OK);
    EXPECT_FALSE(incomplete);
}

TEST_F(stlTest, NotANumberLeavesOutTheTriangle)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const meshTriangle good = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
    ASSERT_EQ(
        read(binaryStl("x", {{{{nan, 0, 0}, {1, 1, 1}, {2, 2, 2}}}, good, {{{0, 0, 0}, {1, inf, 1}, {2, 2, 2}}}})),
        RESULT_OK);
    expectPoints(pointsOf(group()), ONE_FACET_POINTS, "binary");
    ASSERT_EQ(read("solid\nfacet\nouter loop\nvertex nan 0 0\nvertex 1 1 1\nvertex 2 2 2\nendloop\nendfacet\n"
                   "facet\nouter loop\nvertex 1 2 3\nvertex 4 5 6\nvertex 7 8 9\nendloop\nendfacet\n"
                   "facet\nouter loop\nvertex 1e999 2 3\nvertex 4 5 6\nvertex 7 8 9\nendloop\nendfacet\n"),
              RESULT_OK);
    expectPoints(pointsOf(group()), ONE_FACET_POINTS, "text");
}

TEST_F(stlTest, TruncationAtEveryOffsetKeepsWholeTrianglesOrReadsNothing)
{
    const meshTriangle t = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
    for (const std::string &whole : {ONE_FACET, binaryStl("solid x", {t, t})}) {
        for (size_t n = 0; n <= whole.size(); ++n) {
            SCOPED_TRACE(n);
            const int result = read(whole.substr(0, n));
            ASSERT_NE(group(), nullptr);
            if (result == RESULT_READ_FAILED) {
                EXPECT_EQ(group()->pointCount, 0u);
                continue;
            }
            ASSERT_EQ(result, RESULT_OK);
            EXPECT_GT(group()->pointCount, 0u);
            EXPECT_EQ(group()->pointCount % 4, 0u);
            // Complete from the file's end mark on ("endsolid"), or whole.
            const size_t end = whole == ONE_FACET ? whole.find("endsolid") + 8 : whole.size();
            EXPECT_EQ(incomplete, n < end);
            for (const pointRecord &p : pointsOf(group()))
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        }
    }
}

// The dialog's values become the group's slicing parameters: micrometres
// rounded half away from zero, bit 0 from the top, bit 1 real 3D.
TEST_F(stlTest, DialogValuesSetTheSliceParameters)
{
    struct paramCase {
        sliceableImportSettings settings;
        int32_t distance;
        uint32_t offset;
        uint32_t flags;
    };
    const paramCase cases[] = {
        {{10, 1.0, 0.25, true, true}, 1000, 250, SLICE_FROM_TOP | SLICE_REAL_3D},
        {{10, 0.0015, 0.0005, false, true}, 2, 1, SLICE_REAL_3D},
        {{10, 0.001, 0, true, false}, 1, 0, SLICE_FROM_TOP},
        {{10, 500, 1000, false, false}, 100000, 100000, 0}, // kept within the dialog's ranges
    };
    for (const paramCase &c : cases) {
        ASSERT_EQ(read(ONE_FACET, c.settings), RESULT_OK);
        EXPECT_EQ(group()->params.sliceDistance, c.distance);
        EXPECT_EQ(group()->params.sliceOffset, c.offset);
        EXPECT_EQ(group()->params.sliceFlags & (SLICE_FROM_TOP | SLICE_REAL_3D), c.flags);
    }
    sliceableImportSettings huge;
    huge.importScale = 1000; // becomes 250
    ASSERT_EQ(read(ONE_FACET, huge), RESULT_OK);
    EXPECT_DOUBLE_EQ(group()->points[0].x, 250);
}

TEST_F(stlTest, ContentCheckTellsBinaryByLength)
{
    const meshTriangle t = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
    // 65 triangles: the count's first byte is 'A', which the driver's
    // lower-casing turns into 'a'.
    std::string upper = binaryStl("x", std::vector<meshTriangle>(65, t));
    lowerCaseAscii(upper.data(), upper.size());
    struct checkCase {
        const char *what;
        std::string text;
        int result;
    };
    const checkCase cases[] = {
        {"binary", binaryStl("x", {t}), RESULT_OK},
        {"binary whose count was lower-cased", upper, RESULT_OK},
        {"binary cut short", binaryStl("x", {t}).substr(0, 133), RESULT_UNKNOWN_FORMAT},
        {"text", "solid x\n", RESULT_OK},
        {"text behind a mark and blanks", "\xef\xbb\xbf\n\t solid x\n", RESULT_OK},
        {"solid behind a zero byte", std::string("\0solid", 6), RESULT_UNKNOWN_FORMAT},
        {"other text", "# solid\n", RESULT_UNKNOWN_FORMAT},
    };
    for (const checkCase &c : cases)
        EXPECT_EQ(isSTLData(c.text.data(), c.text.size()), c.result) << c.what;
    EXPECT_EQ(isSTLData(nullptr, 0), RESULT_READ_FAILED);
}

// Through the driver: a binary STL is found by its content whatever its
// name, and binary data never reaches the text readers.
TEST_F(stlTest, DriverFindsBinaryFilesAndSlicesThem)
{
    const meshTriangle a = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 1}}};
    const meshTriangle b = {{{1, 0, 0}, {1, 1, 1}, {0, 1, 1}}};
    // A header that would pass for HPGL if a text reader saw it.
    importReader reader = IMPORT_READER_NONE;
    const std::string path = writeFile("ramp.plt", binaryStl("in;sp1;pu0,0;pd10,0;", {a, b}));
    ASSERT_EQ(importFileWith("ramp.plt", wxString::FromUTF8(path), &project, ui, &reader), RESULT_OK);
    EXPECT_EQ(reader, IMPORT_READER_STL);
    EXPECT_EQ(ui.count("askSliceable"), 1);
    ASSERT_EQ(project.rootGroup->getChildCount(), 1);
    auto *mesh = static_cast<entitySliceGroup *>(project.rootGroup->children.front());
    ASSERT_EQ(mesh->type, ENTITY_TYPE_SLICE_GROUP);
    EXPECT_EQ(mesh->pointCount, 8u);
    // 10 mm high with the scale 10: layers 1 mm apart from 0.25 below the top.
    EXPECT_EQ(mesh->params.layerCount, 10u);
    EXPECT_FALSE(project.projectSaved);

    // Cut short and with its "pd" behind a zero byte: no text reader takes it.
    std::string cut = binaryStl(std::string("in;sp1;\0pd10,0;", 15), {a}).substr(0, 120);
    EXPECT_EQ(readerForContent(cut.data(), cut.size()), IMPORT_READER_NONE);
}

TEST_F(stlTest, DriverRefusesFilesWithoutATriangle)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 3000 bytes of noise named ".stl".
    std::string noise(3000, '\0');
    uint32_t state = 12345;
    for (char &c : noise) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    struct emptyCase {
        const char *name;
        std::string contents;
        int result; // a whole file without triangles, or one that could not be read
    };
    const emptyCase cases[] = {
        {"empty.stl", "solid x\nendsolid x\n", RESULT_UNKNOWN_FORMAT},
        {"nan.stl", binaryStl("x", {{{{nan, nan, nan}, {nan, 0, 0}, {0, nan, 0}}}}), RESULT_READ_FAILED},
        {"huge.stl", binaryStl("x", {}, 0x7FFFFFFF), RESULT_READ_FAILED},
        {"noise.stl", noise, RESULT_READ_FAILED},
        {"cut.stl", ONE_FACET.substr(0, ONE_FACET.find("vertex 7")), RESULT_READ_FAILED},
    };
    for (const emptyCase &c : cases) {
        SCOPED_TRACE(c.name);
        ui.calls.clear();
        EXPECT_EQ(importFile(c.name, c.contents), c.result);
        EXPECT_EQ(project.rootGroup->getChildCount(), 0);
        EXPECT_TRUE(project.projectSaved);
        if (c.result == RESULT_UNKNOWN_FORMAT) {
            // A whole file that holds no facet says so, in one box.
            EXPECT_TRUE(hostCalls.errors.empty());
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_NE(ui.messages[0].find(":\nFile holds nothing that can be imported, loading failed!"),
                      std::string::npos);
            ui.messages.clear();
            continue;
        }
        ASSERT_EQ(hostCalls.errors.size(), 1u);
        EXPECT_EQ(hostCalls.errors[0], c.result);
        EXPECT_EQ(ui.count("showErrorText"), 0) << "one message only";
    }
}

// A damaged file through the driver: what was read is imported and sliced,
// and the user is told the file was read incompletely.
TEST_F(stlTest, DriverImportsWhatADamagedFileHoldsAndSaysSo)
{
    const meshTriangle a = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 1}}};
    const meshTriangle b = {{{1, 0, 0}, {1, 1, 1}, {0, 1, 1}}};
    const std::string whole = binaryStl("x", {a, b, b});
    const std::string text = ONE_FACET.substr(0, ONE_FACET.find("endsolid"));
    for (const std::string &damaged : {whole.substr(0, whole.size() - 20), text}) {
        ui.messages.clear();
        ASSERT_EQ(importFile("part.stl", damaged), RESULT_OK);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0],
                  "part.stl:\nFile is damaged or cut short, only the data before the damage was imported!");
        EXPECT_TRUE(hostCalls.errors.empty());
        auto *mesh = static_cast<entitySliceGroup *>(project.rootGroup->children.back());
        ASSERT_EQ(mesh->type, ENTITY_TYPE_SLICE_GROUP);
        EXPECT_EQ(mesh->pointCount, damaged == text ? 4u : 8u);
        EXPECT_GT(mesh->params.layerCount, 0u);
    }
    ui.messages.clear();
    ASSERT_EQ(importFile("whole.stl", whole), RESULT_OK);
    EXPECT_TRUE(ui.messages.empty());
}

// The file reader streams binary layouts and reads everything else whole:
// both give what the reader gives on the same bytes.
TEST_F(stlTest, FileReadsLikeTheBytes)
{
    const meshTriangle t = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
    std::vector<meshTriangle> many(5000, t);
    many[4999].corner[2][0] = 11;
    const std::string files[] = {binaryStl("solid streamed", many), binaryStl("x", {t, t}, 9), ONE_FACET};
    for (const std::string &bytes : files) {
        ASSERT_EQ(read(bytes), RESULT_OK);
        const std::vector<pointRecord> expected = pointsOf(group());
        startList();
        const std::string path = writeFile("mesh.stl", bytes);
        ASSERT_EQ(importSTLFile(&project, path.c_str(), list, sliceableImportSettings()), RESULT_OK);
        ASSERT_NE(group(), nullptr);
        expectPoints(pointsOf(group()), expected, "file");
    }
    EXPECT_EQ(importSTLFile(&project, (folder + "/none.stl").c_str(), list, sliceableImportSettings()),
              RESULT_READ_FAILED);
}
