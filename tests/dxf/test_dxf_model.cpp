// The model: sections, layers, names and handles, and the same drawing in
// every encoding.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "dxf/dxfrBlocksSection.h"
#include "dxf/dxfrEntitiesSection.h"
#include "dxf/dxfrHeaderSection.h"
#include "dxf/dxfrLine.h"
#include "dxf/dxfrRawSection.h"
#include "dxf_test_util.h"

// Feeds small drawings to the parser and checks the model that comes out: sections, layers,
// entities, comments and handles. Most drawings start as group code and value pairs, which
// asciiDxf or binaryDxf turns into the bytes of a file; others are fixtures or literal text.
// Parsed runs the parse on those bytes and holds the result flag, the model and the input, so a
// test can look at what was kept even when the parse failed. Where a fault may print to stderr,
// the capture has to begin before Parsed is constructed, as the constructor does the parsing.
TEST(DxfModel, OneLineInOneSection)
{
    DxfPairs pairs = entitiesSection({{0, "LINE"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"}});
    Parsed p(asciiDxf(pairs));
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.model.sections().size(), 1u);
    EXPECT_EQ(p.model.sections()[0]->kind(), dxfrKindEntitiesSection);
    ASSERT_EQ(p.entities().size(), 1u);
    auto *line = static_cast<dxfrLine *>(p.first());
    ASSERT_EQ(line->kind(), dxfrKindLine);
    // No code 31 is given, so the z of the end stays 0.
    EXPECT_EQ(line->end(), (dxfrVec3{3, 4, 0}));

    // Without the closing EOF the parse fails, although the section is whole.
    pairs.pop_back();
    Parsed q(asciiDxf(pairs));
    EXPECT_FALSE(q.ok);
    // The LINE was complete before the input ran out, so it is in the model although ok is false.
    EXPECT_EQ(q.entities().size(), 1u);
}

TEST(DxfModel, FileWithoutSectionsNeedsEof)
{
    EXPECT_TRUE(Parsed(asciiDxf({{0, "EOF"}})).ok);
    // Both halves of the pair count: here the code is right and the text wrong, in the next line
    // the text is right and the code is 2.
    EXPECT_FALSE(Parsed(asciiDxf({{0, "END"}})).ok);
    EXPECT_FALSE(Parsed(asciiDxf({{2, "EOF"}})).ok);
    // Nothing after EOF is read.
    EXPECT_TRUE(Parsed(asciiDxf({{0, "EOF"}}) + "garbage\n\x01\x02").ok);
}

// The fixture has a HEADER, which gets a class of its own, and a TABLES section, which is kept as
// raw records. The two differ in whether the closing ENDSEC is among their records, so code that
// walks records() to the end has to know which kind it holds.
TEST(DxfModel, SectionsByKind)
{
    Parsed p(readFile(fixturePath("drawing.dxf")));
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.model.sections().size(), 3u);
    // section() finds a section by name and the static_cast checks nothing, so the kind is
    // compared as well before the test relies on the class.
    auto *header = static_cast<dxfrHeaderSection *>(p.model.section("HEADER"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->kind(), dxfrKindHeaderSection);
    EXPECT_EQ(header->records().size(), 10u); // without its ENDSEC
    // The pairs the section writes: its name, the ten, and ENDSEC.
    EXPECT_EQ(header->recordCount(), 12);
    auto *tables = static_cast<dxfrRawSection *>(p.model.section("TABLES"));
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(tables->kind(), dxfrKindRawSection);
    ASSERT_FALSE(tables->records().empty());
    EXPECT_TRUE(tables->records().back()->endsSection()); // with its ENDSEC
    // Section names are matched with their case: "TABLES" is found above, "tables" is not.
    EXPECT_EQ(p.model.section("tables"), nullptr);
    // The layer table is not read: the layers are those the entities name,
    // in the order they are named, each with colour 7 (the table gives CUT
    // colour 1).
    ASSERT_EQ(p.model.layers().size(), 3u);
    const char *const names[] = {"CUT", "MARK", "TEXT"};
    // Numbers follow the order of first use and start at 1, because 0 belongs to the default
    // layer. CUT is therefore 1, MARK 2 and TEXT 3.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(p.model.layers()[i]->name, names[i]);
        EXPECT_EQ(p.model.layers()[i]->number, static_cast<int32_t>(i + 1));
        EXPECT_EQ(p.model.layers()[i]->colour, 7);
        EXPECT_EQ(p.model.layers()[i]->flags, 0);
    }
    // Handles are hexadecimal text in the file, so the largest one here, 2FF, is 767 as a number.
    EXPECT_EQ(p.model.largestHandle(), 0x2FFu);
}

// Entities with the same layer name point to one layer object, and a repeated name uses up no
// number. The six points name A, B, A, nothing, "0" and blanks, in that order.
TEST(DxfModel, LayersAreSharedAndNumbered)
{
    Parsed p(asciiDxf(entitiesSection({{0, "POINT"},
                                       {8, "A"},
                                       {0, "POINT"},
                                       {8, "B"},
                                       {0, "POINT"},
                                       {8, "A"},
                                       {0, "POINT"},
                                       {0, "POINT"},
                                       {8, "0"},
                                       {0, "POINT"},
                                       {8, "   "}})));
    ASSERT_TRUE(p.ok);
    auto e = p.entities();
    ASSERT_EQ(e.size(), 6u);
    // The pointers are compared, not the names: the second "A" has to find the layer the first one
    // made.
    EXPECT_EQ(e[0]->layer(), e[2]->layer());
    EXPECT_EQ(e[0]->layer()->number, 1);
    EXPECT_EQ(e[1]->layer()->number, 2);
    // A point without code 8 gets the default layer, which is shared by all models and has number
    // 0.
    EXPECT_EQ(e[3]->layer(), dxfrModel::defaultLayer());
    EXPECT_EQ(dxfrModel::defaultLayer()->number, 0);
    EXPECT_STREQ(e[4]->layerName(), "0");
    EXPECT_NE(e[4]->layer(), dxfrModel::defaultLayer()); // a model layer named "0"
    // Blanks are stripped from a layer name, so three of them leave nothing, and that counts the
    // same as giving no layer at all.
    EXPECT_EQ(e[5]->layer(), dxfrModel::defaultLayer()); // an empty name
}

TEST(DxfModel, LongLayerNamesAreCut)
{
    Parsed p(asciiDxf(entitiesSection({{0, "POINT"}, {8, std::string(2000, 'L')}})));
    ASSERT_TRUE(p.ok);
    // A name over the limit does not fail the parse. What is left has exactly layerNameLimit
    // characters, so the limit does not include a terminating zero.
    EXPECT_EQ(std::string(p.first()->layerName()).size(), dxfrEntity::layerNameLimit);
}

TEST(DxfModel, EntitiesSectionMustStartWithCode0)
{
    // The capture keeps the expected message out of the test output and makes its text available
    // for the check below.
    testing::internal::CaptureStderr();
    Parsed p(asciiDxf({{0, "SECTION"}, {2, "ENTITIES"}, {8, "X"}, {0, "ENDSEC"}, {0, "EOF"}}));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(p.ok);
    EXPECT_NE(err.find("Error reading groupcode: 8."), std::string::npos);
}

TEST(DxfModel, MalformedStructuresFail)
{
    // Each case breaks one rule of the file structure, and the name is printed when the parse
    // unexpectedly succeeds. The faults range from the top level (a section opened with code 5)
    // down to single values inside a section.
    struct Case {
        const char *name;
        DxfPairs pairs;
    } cases[] = {
        {"top-level code other than 0", {{5, "SECTION"}, {0, "EOF"}}},
        {"section without a name", {{0, "SECTION"}, {3, "ENTITIES"}, {0, "ENDSEC"}, {0, "EOF"}}},
        {"BLOCKS holding a LINE", {{0, "SECTION"}, {2, "BLOCKS"}, {0, "LINE"}, {0, "ENDSEC"}, {0, "EOF"}}},
        {"POLYLINE vertices holding a LINE", entitiesSection({{0, "POLYLINE"}, {66, "1"}, {0, "LINE"}, {0, "SEQEND"}})},
        {"BLOCK without ENDBLK", {{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "B"}, {0, "ENDSEC"}, {0, "EOF"}}},
        {"header without ENDSEC", {{0, "SECTION"}, {2, "HEADER"}, {9, "$X"}, {1, "y"}}},
        // A value that is not of its code's type stops the section: read on,
        // its line would be taken for the next group code.
        {"header value not a number",
         {{0, "SECTION"}, {2, "HEADER"}, {9, "$X"}, {70, "many"}, {0, "ENDSEC"}, {0, "EOF"}}},
        {"raw section value not a number",
         {{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {70, "x1"}, {0, "ENDSEC"}, {0, "EOF"}}},
    };
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Parsed(asciiDxf(c.pairs)).ok) << c.name;
        // The text is dropped, but the call is needed: it ends the capture, and GoogleTest allows
        // just one stderr capture at a time, so the next round could not begin its own without it.
        testing::internal::GetCapturedStderr();
    }
}

// A 999 comment ahead of the first section is accepted in both encodings, but the model keeps its
// text only from a binary file. From an ASCII file it is skipped and comments() stays empty.
TEST(DxfModel, CommentsBeforeTheFirstSection)
{
    DxfPairs pairs{{999, "made by hand"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "ENDSEC"}, {0, "EOF"}};
    Parsed ascii(asciiDxf(pairs));
    ASSERT_TRUE(ascii.ok);
    EXPECT_TRUE(ascii.model.comments().empty());
    // The flag picks the width of the group codes in the binary file, one byte or two; the comment
    // has to survive either way.
    for (bool wide : {false, true}) {
        Parsed binary(binaryDxf(pairs, wide));
        ASSERT_TRUE(binary.ok);
        ASSERT_EQ(binary.model.comments().size(), 1u);
        EXPECT_STREQ(binary.model.comments()[0]->text(), "made by hand");
    }
}

// Each fixture is parsed once as it stands, and the description of that model is the yardstick.
// The same pairs are then written again with other line ends and as binary, and each model must
// give the same description.
TEST(DxfModel, SameDrawingInEveryEncodingGivesTheSameModel)
{
    for (const char *name : {"drawing.dxf", "blocks.dxf", "polylines.dxf"}) {
        SCOPED_TRACE(name);
        std::string text = readFile(fixturePath(name));
        ASSERT_FALSE(text.empty());
        Parsed reference(text);
        ASSERT_TRUE(reference.ok);
        std::string expected = describeModel(reference.model);
        // Guards the comparisons below: if the description came out nearly empty, all variants
        // would agree with it and the test would show nothing.
        ASSERT_GT(expected.size(), 500u);
        DxfPairs pairs = pairsOfAscii(text);
        struct Variant {
            const char *name;
            std::string bytes;
        } variants[] = {
            {"CR LF", asciiDxf(pairs, "\r\n")},
            {"CR", asciiDxf(pairs, "\r")},
            {"binary, 1-byte codes", binaryDxf(pairs, false)},
            {"binary, 2-byte codes", binaryDxf(pairs, true)},
        };
        // A binary file types some kept values otherwise than an ASCII
        // file (1010 a real, 290 a flag, ...); their texts are the same.
        const auto untyped = [](const std::string &description) {
            // Takes the type number out of each described record, so that for example "[290:3="
            // becomes "[290=". The code and the value text stay and are still compared.
            return std::regex_replace(description, std::regex("\\[(-?[0-9]+):[0-9]+="), "[$1=");
        };
        for (const auto &v : variants) {
            SCOPED_TRACE(v.name);
            Parsed p(v.bytes);
            ASSERT_TRUE(p.ok);
            // The loosened comparison is kept to binary input. The ASCII variants differ from the
            // fixture in line ends alone, so their types have to agree too.
            if (p.input.in.isBinary())
                EXPECT_EQ(untyped(describeModel(p.model)), untyped(expected));
            else
                EXPECT_EQ(describeModel(p.model), expected);
        }
        // The second argument makes the model use a pool. Where its objects are allocated must not
        // show in the description, so this one is compared in full, types included.
        Parsed pooled(text, true);
        ASSERT_TRUE(pooled.ok);
        EXPECT_NE(pooled.model.pool(), nullptr);
        EXPECT_EQ(describeModel(pooled.model), expected);
    }
}

// Reads through open() rather than from bytes in memory and expects the same model. The temporary
// Parsed in the comparison lives until the whole expression ends, so its model is still there
// while describeModel reads it.
TEST(DxfModel, FixtureOpenedFromDisk)
{
    dxfrInput in;
    ASSERT_TRUE(in.open(fixturePath("polylines.dxf").c_str()));
    dxfrModel model;
    ASSERT_TRUE(model.parse(in));
    EXPECT_EQ(describeModel(model), describeModel(Parsed(readFile(fixturePath("polylines.dxf"))).model));
}

TEST(DxfModel, FailedParseKeepsWhatWasRead)
{
    // The importer goes on with the entities before a fault far enough in.
    DxfPairs body;
    // The comma joins both calls into the one loop statement, so each round adds a whole POINT of
    // two pairs.
    for (int i = 0; i < 5; ++i)
        body.push_back({0, "POINT"}), body.push_back({10, std::to_string(i)});
    body.push_back({0, "LINE"});
    body.push_back({10, "not a number"});
    testing::internal::CaptureStderr();
    Parsed p(asciiDxf({{0, "SECTION"}, {2, "ENTITIES"}}) + asciiDxf(body));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(p.ok);
    // The five points were finished before the fault. The LINE whose value could not be read is
    // not among the entities.
    EXPECT_EQ(p.entities().size(), 5u);
    // Position counts the lines read: 4 for the section start, 20 for five points of two pairs
    // each, 2 for the LINE pair and 1 for the code 10 make 27. The bad value on the 28th line is
    // not counted.
    EXPECT_EQ(p.input.in.position(), 27);
}

TEST(DxfModel, LayerTableHasNoEffectOnLayers)
{
    // RED gets colour 1 here and HIDDEN gets colour -5 and flags 4, all different from what the
    // model's layers show below. If the table were read, the checks would notice.
    const DxfPairs tables = {{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"},  {70, "2"},
                             {0, "LAYER"},   {2, "RED"},    {70, "0"},    {62, "1"},     {0, "LAYER"},
                             {2, "HIDDEN"},  {62, "-5"},    {70, "4"},    {0, "ENDTAB"}, {0, "ENDSEC"}};
    DxfPairs all = tables;
    // entitiesSection brings its own section start, ENDSEC and EOF, so appending it after TABLES
    // completes the file.
    for (const DxfPair &pair : entitiesSection({{0, "LINE"}, {8, "RED"}, {0, "LINE"}, {8, "OTHER"}}))
        all.push_back(pair);
    Parsed p(asciiDxf(all));
    ASSERT_TRUE(p.ok);
    // TABLES stays raw records, its ENDSEC the last of them.
    auto *raw = static_cast<dxfrRawSection *>(p.model.section("TABLES"));
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->kind(), dxfrKindRawSection);
    EXPECT_TRUE(raw->records().back()->endsSection());
    // Only the entities make layers: HIDDEN, named by none, is not one.
    ASSERT_EQ(p.model.layers().size(), 2u);
    EXPECT_STREQ(p.model.layers()[0]->name, "RED");
    EXPECT_EQ(p.model.layers()[0]->number, 1);
    EXPECT_EQ(p.model.layers()[0]->colour, 7);
    EXPECT_EQ(p.model.layers()[0]->flags, 0);
    EXPECT_STREQ(p.model.layers()[1]->name, "OTHER");
    EXPECT_EQ(p.model.layers()[1]->colour, 7);
    ASSERT_EQ(p.entities().size(), 2u);
    // The entity's layer is the very object the model owns, not a copy with the same name.
    EXPECT_EQ(p.entities()[0]->layer(), p.model.layers()[0].get());
}

TEST(DxfModel, RecordsBetweenSectionsFailTheParse)
{
    // Between sections only "0 SECTION", "0 EOF" (and a binary file's 999
    // comment) may stand; anything else fails the parse, with the sections
    // read before it kept.
    const std::string line = "0\nLINE\n8\nA\n10\n1\n20\n2\n11\n3\n21\n4\n";
    const std::string entities = "0\nSECTION\n2\nENTITIES\n" + line + "0\nENDSEC\n";
    // The entities field is the number expected even when ok is false. It is 1 where the fault
    // comes after the ENTITIES section and 0 where it comes before. A stray ENDSEC in the header
    // closes that section, so the "9 $INSBASE" after it stands at the top level and stops the
    // parse before the LINE.
    struct Case {
        const char *name;
        std::string text;
        bool ok;
        size_t entities;
    } cases[] = {
        {"a whole file", "0\nSECTION\n2\nHEADER\n0\nENDSEC\n" + entities + "0\nEOF\n", true, 1},
        {"stray ENDSEC inside the header, more variables after it",
         "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n9\n$INSBASE\n10\n0.0\n20\n0.0\n0\nENDSEC\n" +
             entities + "0\nEOF\n",
         false, 0},
        {"a second ENDSEC between sections", "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nENDSEC\n" + entities + "0\nEOF\n",
         false, 0},
        {"unknown top-level record", "0\nJUNK\n5\n1F\n" + entities + "0\nEOF\n", false, 0},
        {"pairs before the first section", "9\n$ACADVER\n1\nAC1009\n" + entities + "0\nEOF\n", false, 0},
        {"junk between the last section and EOF", entities + "70\n5\n1\ntext\n0\nEOF\n", false, 1},
        {"a name other than EOF after the last section", entities + "0\nEND\n", false, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p(c.text);
        EXPECT_EQ(p.ok, c.ok);
        EXPECT_EQ(p.entities().size(), c.entities);
    }
}

namespace {

// A HEADER and a TABLES section holding the given pairs, then one LINE.
DxfPairs headerTablesAndLine(const DxfPairs &header, const DxfPairs &tables)
{
    DxfPairs all = {{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1009"}};
    all.insert(all.end(), header.begin(), header.end());
    // This variable follows the pairs under test. Finding its value "read" at the end of the
    // header shows that the reader was still in step after the odd value.
    all.push_back({9, "$AFTER"});
    all.push_back({1, "read"});
    all.push_back({0, "ENDSEC"});
    // The pairs stop inside the LAYER record for RED, so the pairs given by the caller become part
    // of that layer. The code 6 in tableEnd then goes on with the same record.
    const DxfPairs tableStart = {{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"},
                                 {70, "1"},      {0, "LAYER"},  {2, "RED"}};
    all.insert(all.end(), tableStart.begin(), tableStart.end());
    all.insert(all.end(), tables.begin(), tables.end());
    const DxfPairs tableEnd = {{6, "CONTINUOUS"}, {0, "ENDTAB"}, {0, "ENDSEC"}};
    all.insert(all.end(), tableEnd.begin(), tableEnd.end());
    for (const DxfPair &pair : entitiesSection({{0, "LINE"}, {8, "RED"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"}}))
        all.push_back(pair);
    return all;
}

// The kept record of that code in the section, or null.
const dxfrValueRecord *recordOf(const std::vector<dxfrPtr<dxfrValueRecord>> &records, int32_t code)
{
    // The first match wins. That is enough here because each code looked up occurs once in its
    // section: the 70 in the table start does not matter, as the 70 cases look in the header. The
    // pointer stays owned by the section.
    for (const auto &record : records)
        if (record->groupCode() == code)
            return record.get();
    return nullptr;
}

} // namespace

// A number in HEADER or TABLES whose line is read whole but whose value lies
// outside its type is kept as 0, and the pairs after it, the LINE among
// them, are read. A value whose line cannot be read whole still fails the
// parse: the rest of it would be read as the next group code.
TEST(DxfModel, ValuesOutsideTheirTypeInHeaderAndTablesAreKeptAsZero)
{
    const std::string digits600(600, '9');
    // A value of 0 tells the rule apart from plain narrowing: cut to 16 bits, 99999 would become
    // -31073 and -40000 would become 25536, and 300 cut to 8 bits would become 44. The cases with
    // ok false hold no complete number, or one too long to be read whole.
    struct Case {
        const char *name;
        DxfPairs header, tables;
        bool binary;
        bool ok;
        int32_t code; // the record kept as 0 (0: none to look at)
        bool inTables;
    } cases[] = {
        {"layer colour 99999", {}, {{62, "99999"}}, false, true, 62, true},
        {"layer colour -40000", {}, {{62, "-40000"}}, false, true, 62, true},
        {"header int16 99999", {{9, "$ANY"}, {70, "99999"}}, {}, false, true, 70, false},
        {"header int8 300", {{9, "$ANY"}, {280, "300"}}, {}, false, true, 280, false},
        {"header int32 2^32", {{9, "$ANY"}, {90, "4294967296"}}, {}, false, true, 90, false},
        {"header integer beyond 64 bits", {{9, "$ANY"}, {70, "99999999999999999999999"}}, {}, false, true, 70, false},
        {"header real beyond the double", {{9, "$ANY"}, {40, "1e999"}}, {}, false, true, 40, false},
        {"binary header real infinite", {{9, "$ANY"}, {40, "inf"}}, {}, true, true, 40, false},
        {"binary header real not a number", {{9, "$ANY"}, {40, "nan"}}, {}, true, true, 40, false},
        {"header int16 of letters", {{9, "$ANY"}, {70, "abc"}}, {}, false, false, 0, false},
        {"header int16 empty", {{9, "$ANY"}, {70, ""}}, {}, false, false, 0, false},
        {"header int16 a sign alone", {{9, "$ANY"}, {70, "-"}}, {}, false, false, 0, false},
        {"header real of 600 digits", {{9, "$ANY"}, {40, digits600}}, {}, false, false, 0, false},
        {"header real exponent without digits", {{9, "$ANY"}, {40, "1e"}}, {}, false, false, 0, false},
        {"layer colour of letters", {}, {{62, "red"}}, false, false, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DxfPairs pairs = headerTablesAndLine(c.header, c.tables);
        testing::internal::CaptureStderr();
        Parsed p(c.binary ? binaryDxf(pairs, true) : asciiDxf(pairs));
        // Nothing may be printed in either outcome, neither for a value replaced by 0 nor for a
        // parse that fails in these two sections.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_EQ(p.ok, c.ok);
        if (!c.ok) {
            // HEADER and TABLES both come before ENTITIES, so a parse that stops in either has not
            // reached the LINE.
            EXPECT_TRUE(p.entities().empty());
            continue;
        }
        ASSERT_EQ(p.entities().size(), 1u);
        auto *line = static_cast<dxfrLine *>(p.first());
        EXPECT_EQ(line->end(), (dxfrVec3{3, 4, 0}));
        auto *header = static_cast<dxfrHeaderSection *>(p.model.section("HEADER"));
        auto *tables = static_cast<dxfrRawSection *>(p.model.section("TABLES"));
        ASSERT_NE(header, nullptr);
        ASSERT_NE(tables, nullptr);
        const dxfrValueRecord *kept = recordOf(c.inTables ? tables->records() : header->records(), c.code);
        ASSERT_NE(kept, nullptr);
        dxfrValue value;
        kept->getValue(value);
        EXPECT_FALSE(value.isText());
        // asDouble serves the integer and the real records alike, so one check covers all the
        // types in the table.
        EXPECT_EQ(value.asDouble(), 0.0);
        // The pairs after it are read as they stand.
        EXPECT_TRUE(tables->records().back()->endsSection());
        // The header leaves its ENDSEC out of records(), so its last record is the value of
        // $AFTER. In the raw section above the last record is the ENDSEC itself.
        header->records().back()->getValue(value);
        EXPECT_STREQ(value.text, "read");
    }
}
