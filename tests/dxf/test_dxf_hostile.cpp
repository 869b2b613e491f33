// Hostile input: every one ends in the reader's failure result or in a
// bounded model, never in a crash or a hang.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "dxf_test_util.h"
#include "support/workGrowth.h"

// The bytes of a string literal, NULs included.
#define BYTES(literal) std::string(literal, sizeof(literal) - 1)

namespace {

// Builds the 22-byte sentinel (18 letters and blanks, CR LF, 0x1A, NUL) followed by a group code
// 0, in two bytes or one. The result stops right before that code's value, so callers append
// "SECTION" or a longer tail straight to it.
std::string binaryStart(bool wide)
{
    std::string s("AutoCAD Binary DXF\r\n\x1a", 21);
    s += '\0';
    if (wide)
        s += std::string("\0\0", 2);
    else
        s += '\0';
    return s;
}

// Parses, walks with explosion and tessellates every visited entity; checks
// that every point is finite and every face index inside its vertices.
bool survive(const std::string &bytes)
{
    // The parse result is not looked at: a refused input may still leave a partly filled model,
    // and that model has to walk and tessellate cleanly too.
    Parsed p(bytes);
    struct Check {
        bool fine = true;
    } check;
    // The lambda captures nothing, so the outcome travels through the data pointer. It returns
    // true even after a bad value, so the walk goes on to the entities behind it.
    auto cb = [](dxfrVisitState &, dxfrEntity &e, void *data) {
        Tess t = tessellate(e);
        for (const auto &q : t.v)
            if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z))
                static_cast<Check *>(data)->fine = false;
        // -1 is let through as an index that names no vertex. An empty vertex list therefore fails
        // on any index from 0 up.
        for (int32_t i : t.idx)
            if (i < -1 || i >= static_cast<int32_t>(t.v.size()))
                static_cast<Check *>(data)->fine = false;
        return true;
    };
    // The last argument caps the walk, so that a small input with large array counts cannot keep
    // this helper busy for long.
    p.model.forEachEntity(cb, &check, true, true, true, 200000);
    return check.fine;
}

} // namespace

TEST(DxfHostile, InputsThatMustFailCleanly)
{
    std::string good = readFile(fixturePath("drawing.dxf"));
    std::string goodBinary = binaryDxf(pairsOfAscii(readFile(fixturePath("blocks.dxf"))), true);
    // Both good files must parse first; otherwise a reader that refuses everything would pass the
    // cases below.
    ASSERT_TRUE(Parsed(good).ok);
    ASSERT_TRUE(Parsed(goodBinary).ok);
    // The binary cases are built byte by byte. In the cut double, code 0x0A 0x00 is 10 and two of
    // its eight bytes follow; in the long chunk, 0x36 0x01 is code 310 and the length byte 0xFF
    // announces 255 bytes where two remain.
    struct Case {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"binary sentinel with nothing after it", BYTES("AutoCAD Binary DXF\r\n\x1a\0")},
        {"binary sentinel cut short", BYTES("AutoCAD Binary DXF\r\n")},
        {"binary, one code byte", BYTES("AutoCAD Binary DXF\r\n\x1a\0\0")},
        {"binary string without its NUL", binaryStart(false) + "SECTION"},
        {"binary double cut short", binaryStart(true) + BYTES("SECTION\0\x02\0ENTITIES\0\0\0LINE\0\x0a\0\x01\x02")},
        {"binary chunk longer than the file", binaryStart(true) + BYTES("SECTION\0\x02\0HEADER\0\x36\x01\xff\x01\x02")},
        {"binary escape without its code", binaryStart(false) + BYTES("SECTION\0\xff")},
        {"garbage", "\x01\x02\x03\xff\xfe garbage \n\n\n"},
        {"only blanks", "   \n \n\t\n"},
        {"text where a code must be", "SECTION\nENTITIES\n"},
        {"group code out of range", "99999999999\nX\n"},
        {"section never closed", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1\n"},
        {"raw section never closed", "0\nSECTION\n2\nTABLES\n0\nTABLE\n"},
        {"BLOCK never closed", "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n0\nLINE\n"},
        {"attributes never closed", "0\nSECTION\n2\nENTITIES\n0\nINSERT\n66\n1\n2\nB\n0\nATTRIB\n"},
        {"vertices never closed", "0\nSECTION\n2\nENTITIES\n0\nPOLYLINE\n66\n1\n0\nVERTEX\n"},
        {"number with 600 digits", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n" + std::string(600, '9') + "\n"},
        {"int16 overflow", "0\nSECTION\n2\nENTITIES\n0\nLINE\n62\n99999\n"},
        {"real overflow", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1e400\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Capturing keeps the reader's messages out of the test log. Google Test allows one
        // capture at a time, so it is ended again before the next case starts.
        testing::internal::CaptureStderr();
        Parsed p(c.bytes);
        EXPECT_FALSE(p.ok);
        EXPECT_TRUE(survive(c.bytes));
        testing::internal::GetCapturedStderr();
    }
}

TEST(DxfHostile, EveryTruncationOfGoodFilesFails)
{
    // Two ASCII files and one binary file of each code width, so cuts fall inside text lines as
    // well as inside codes, strings and fixed-width values.
    for (std::string bytes : {readFile(fixturePath("drawing.dxf")), readFile(fixturePath("polylines.dxf")),
                              binaryDxf(pairsOfAscii(readFile(fixturePath("blocks.dxf"))), false),
                              binaryDxf(pairsOfAscii(readFile(fixturePath("drawing.dxf"))), true)}) {
        // The last few bytes are "EOF" and its line end: cut before them.
        size_t cut = bytes.rfind("EOF");
        ASSERT_NE(cut, std::string::npos);
        testing::internal::CaptureStderr();
        // Each prefix is parsed twice from its start, so the total work grows with the square of
        // the file size; taking lengths 1, 8, 15 and so on keeps that affordable. The loop stays
        // below the cut, where the EOF value is still missing.
        for (size_t n = 1; n < cut; n += 7) {
            Parsed p(bytes.substr(0, n));
            EXPECT_FALSE(p.ok) << n;
            EXPECT_TRUE(survive(bytes.substr(0, n))) << n;
        }
        testing::internal::GetCapturedStderr();
    }
}

TEST(DxfHostile, HugeCountsAreBoundedByTheData)
{
    // Some counts promise far more than the data holds: 32767 by 32767 is over a thousand million
    // mesh points, with two VERTEX records present. Other cases use finite numbers whose results
    // overflow: a circle at 1.5e308 with radius 1e308 reaches 2.5e308, past the largest double of
    // about 1.8e308, and a bulge of 9.2e271 on a chord of 1.8e45 gives a sagitta near 8e316.
    struct Case {
        const char *name;
        DxfPairs entity;
    } cases[] = {
        {"LWPOLYLINE with 2^31-1 vertices announced", {{0, "LWPOLYLINE"}, {90, "2147483647"}, {10, "1"}, {20, "2"}}},
        {"LWPOLYLINE count changing",
         {{0, "LWPOLYLINE"}, {90, "1"}, {10, "1"}, {90, "100000"}, {10, "2"}, {90, "-1"}, {10, "3"}}},
        {"SPLINE with huge counts", {{0, "SPLINE"}, {72, "32767"}, {73, "32767"}, {74, "32767"}, {40, "0"}, {10, "1"}}},
        {"SPLINE with negative counts", {{0, "SPLINE"}, {72, "-1"}, {73, "-32768"}, {40, "0"}, {10, "1"}, {41, "2"}}},
        {"mesh with absurd sizes",
         {{0, "POLYLINE"},
          {66, "1"},
          {70, "16"},
          {71, "32767"},
          {72, "32767"},
          {73, "32767"},
          {74, "32767"},
          {75, "6"},
          {0, "VERTEX"},
          {0, "VERTEX"},
          {0, "SEQEND"}}},
        {"array insert of a missing block", {{0, "INSERT"}, {2, "NONE"}, {70, "32767"}, {71, "32767"}}},
        {"degenerate everything", {{0, "ARC"}, {40, "1e308"}, {50, "1e308"}, {51, "-1e308"}, {39, "1e308"}}},
        {"bulge overflowing its sagitta",
         {{0, "LWPOLYLINE"},
          {90, "3"},
          {70, "1"},
          {10, "2.6e59"},
          {20, "0"},
          {10, "0"},
          {20, "0"},
          {42, "9.2e271"},
          {10, "0"},
          {20, "1.8e45"}}},
        {"circle beyond the double range", {{0, "CIRCLE"}, {10, "1.5e308"}, {40, "1e308"}}},
        {"text beyond the double range", {{0, "TEXT"}, {10, "1e308"}, {40, "1e308"}, {1, "WIDE"}}},
        {"bulges at the limits",
         {{0, "LWPOLYLINE"},
          {90, "3"},
          {70, "1"},
          {10, "0"},
          {20, "0"},
          {42, "1e308"},
          {10, "1e-308"},
          {20, "0"},
          {42, "-1e308"},
          {10, "1e308"},
          {20, "-1e308"},
          {42, "1e-300"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = asciiDxf(entitiesSection(c.entity));
        testing::internal::CaptureStderr();
        Parsed p(bytes);
        // Unlike the broken inputs above, these must be accepted: a wrong count or an extreme
        // value is no syntax error, so the limits have to hold in what is stored and tessellated.
        EXPECT_TRUE(p.ok);
        EXPECT_TRUE(survive(bytes));
        testing::internal::GetCapturedStderr();
    }
}

TEST(DxfHostile, DeepNestingIsRefused)
{
    // Well-formed blocks inside blocks and attributes inside attributes: a
    // few levels are read, a thousand are refused rather than recursed into.
    auto nestedBlocks = [](int depth) {
        std::string text = "0\nSECTION\n2\nBLOCKS\n";
        for (int i = 0; i < depth; ++i)
            text += "0\nBLOCK\n2\nB" + std::to_string(i) + "\n";
        for (int i = 0; i < depth; ++i)
            text += "0\nENDBLK\n";
        return text + "0\nENDSEC\n0\nEOF\n";
    };
    // Each INSERT announces attributes with 66 = 1, so the next INSERT arrives where an attribute
    // is expected and opens another level. One SEQEND per level closes them again.
    auto nestedAttributes = [](int depth) {
        std::string text = "0\nSECTION\n2\nENTITIES\n";
        for (int i = 0; i < depth; ++i)
            text += "0\nINSERT\n66\n1\n2\nX\n";
        for (int i = 0; i < depth; ++i)
            text += "0\nSEQEND\n";
        return text + "0\nENDSEC\n0\nEOF\n";
    };
    // Both texts are balanced at each depth, so the refusal at 1000 comes from the depth and not
    // from a missing end. The test leaves the exact limit open, anywhere from 10 to 999.
    EXPECT_TRUE(Parsed(nestedBlocks(10)).ok);
    EXPECT_TRUE(Parsed(nestedAttributes(10)).ok);
    EXPECT_FALSE(Parsed(nestedBlocks(1000)).ok);
    EXPECT_FALSE(Parsed(nestedAttributes(1000)).ok);
}

TEST(DxfHostile, ManyCollidingNamesStayFast)
{
    // Names that differ only in characters whose hash shifts coincide: the
    // reader's work grows with their number, not with its square.
    auto readNames = [](size_t count) {
        std::string text = "0\nSECTION\n2\nENTITIES\n";
        std::string a(40, 'a');
        // The bits of i choose the letters: i = 5, binary 101, puts 'b' at 0 and 2 and again at 24
        // and 26. Fifteen bits give 32,768 different names, so a larger count would repeat names
        // and break the layer count below.
        for (size_t i = 0; i < count; ++i) {
            std::string name = a;
            for (size_t bit = 0; bit < 15; ++bit)
                if (i & (size_t(1) << bit)) {
                    name[bit] = 'b';
                    name[bit + 24] = 'b';
                }
            text += "0\nINSERT\n2\n" + name + "\n8\n" + name + "\n";
        }
        text += "0\nENDSEC\n0\nEOF\n";
        Parsed p(text);
        EXPECT_TRUE(p.ok);
        // Colliding names must still be told apart: each one has to end up as a layer of its own.
        EXPECT_EQ(p.model.layers().size(), count);
    };
    EXPECT_LT(workGrowth::fromNToFourN(5000, readNames), workGrowth::linearBound);
}

TEST(DxfHostile, RandomBytesAndMutations)
{
    // The fixed seed repeats the same sequence on each run, so a failing round can be reached
    // again from its printed number.
    std::mt19937 random(20240611);
    std::string seeds[] = {readFile(fixturePath("drawing.dxf")), readFile(fixturePath("blocks.dxf")),
                           binaryDxf(pairsOfAscii(readFile(fixturePath("polylines.dxf"))), true)};
    testing::internal::CaptureStderr();
    for (int round = 0; round < 600; ++round) {
        // Each round edits a fresh copy, so damage does not pile up; each of the three seeds gets
        // 200 rounds.
        std::string bytes = seeds[round % 3];
        int edits = 1 + static_cast<int>(random() % 8);
        // Erasing can empty the string, and the modulo below would then divide by zero.
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            size_t at = random() % bytes.size();
            switch (random() % 3) {
            case 0:
                bytes[at] = static_cast<char>(random());
                break;
            case 1:
                // A count that runs past the end is cut by erase itself, so no check is needed
                // near the last byte.
                bytes.erase(at, 1 + random() % 16);
                break;
            default:
                bytes.insert(at, bytes.substr(random() % bytes.size(), random() % 64));
                break;
            }
        }
        // Whether the parse succeeds is left open, because an edit can leave a valid file behind.
        ASSERT_TRUE(survive(bytes)) << round;
    }
    testing::internal::GetCapturedStderr();
}

TEST(DxfHostile, ArraysOfBigBlocksAreCutByTheirOutput)
{
    // A block of one LWPOLYLINE with 1,000 bulged vertices, arrayed a
    // million times: the walk stops handing it out once the points it would
    // make pass the budget.
    DxfPairs block{{0, "BLOCK"}, {2, "BIG"}, {0, "LWPOLYLINE"}, {90, "1000"}};
    // The number of rounds has to match the 1000 announced under code 90.
    for (int i = 0; i < 1000; ++i) {
        block.push_back({10, std::to_string(i)});
        block.push_back({20, "0"});
        block.push_back({42, "0.5"});
    }
    block.push_back({0, "ENDBLK"});
    Parsed p(asciiDxf(blocksAndEntities(block, {{0, "INSERT"}, {2, "BIG"}, {70, "1000"}, {71, "1000"}})));
    // Reading must succeed: the file is small and well formed, and the limit belongs to the walk.
    ASSERT_TRUE(p.ok);
    testing::internal::CaptureStderr();
    auto visits = walk(p.model, false, true, false);
    std::string err = testing::internal::GetCapturedStderr();
    size_t polylines = 0;
    for (const auto &v : visits)
        polylines += v.entity->kind() == dxfrKindLwPolyline;
    // The lower bound shows that the walk hands out a good part of the array before it stops,
    // instead of refusing the insert outright.
    EXPECT_GT(polylines, 100u);
    // The upper bound holds when each visit costs at least 31 units per vertex, 31,000 for this
    // polyline. Counting one unit per entity would let far more through.
    EXPECT_LE(polylines, static_cast<size_t>(dxfrVisitState::defaultInsertBudget / (1000 * 31)));
    EXPECT_NE(err.find("cut off"), std::string::npos);
}
