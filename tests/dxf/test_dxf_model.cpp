// The model: sections, layers, names and handles, and the same drawing in
// every encoding.
#include <gtest/gtest.h>

#include "dxf/dxfrBlocksSection.h"
#include "dxf/dxfrEntitiesSection.h"
#include "dxf/dxfrHeaderSection.h"
#include "dxf/dxfrLine.h"
#include "dxf/dxfrRawSection.h"
#include "dxf_test_util.h"

TEST(DxfModel, OneLineInOneSection)
{
    DxfPairs pairs = entitiesSection({{0, "LINE"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"}});
    Parsed p(asciiDxf(pairs));
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.model.sections().size(), 1u);
    EXPECT_EQ(p.model.sections()[0]->kind(), dxfrKindEntitiesSection);
    ASSERT_EQ(p.entities().size(), 1u);
    auto* line = static_cast<dxfrLine*>(p.first());
    ASSERT_EQ(line->kind(), dxfrKindLine);
    EXPECT_EQ(line->end(), (dxfrVec3{3, 4, 0}));

    // Without the closing EOF the parse fails, although the section is whole.
    pairs.pop_back();
    Parsed q(asciiDxf(pairs));
    EXPECT_FALSE(q.ok);
    EXPECT_EQ(q.entities().size(), 1u);
}

TEST(DxfModel, FileWithoutSectionsNeedsEof)
{
    EXPECT_TRUE(Parsed(asciiDxf({{0, "EOF"}})).ok);
    EXPECT_FALSE(Parsed(asciiDxf({{0, "END"}})).ok);
    EXPECT_FALSE(Parsed(asciiDxf({{2, "EOF"}})).ok);
    // Nothing after EOF is read.
    EXPECT_TRUE(Parsed(asciiDxf({{0, "EOF"}}) + "garbage\n\x01\x02").ok);
}

TEST(DxfModel, SectionsByKind)
{
    Parsed p(readFile(fixturePath("drawing.dxf")));
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.model.sections().size(), 3u);
    auto* header = static_cast<dxfrHeaderSection*>(p.model.section("HEADER"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->kind(), dxfrKindHeaderSection);
    EXPECT_EQ(header->recordCount(), 10); // without its ENDSEC
    auto* tables = static_cast<dxfrRawSection*>(p.model.section("TABLES"));
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(tables->kind(), dxfrKindRawSection);
    ASSERT_FALSE(tables->records().empty());
    EXPECT_TRUE(tables->records().back()->endsSection()); // with its ENDSEC
    EXPECT_EQ(p.model.section("tables"), nullptr);
    // The layer table has no effect: layers come from the entities.
    ASSERT_EQ(p.model.layers().size(), 3u);
    EXPECT_STREQ(p.model.layers()[0]->name, "CUT");
    EXPECT_EQ(p.model.layers()[0]->colour, 7);
    EXPECT_EQ(p.model.largestHandle(), 0x2FFu);
}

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
    EXPECT_EQ(e[0]->layer(), e[2]->layer());
    EXPECT_EQ(e[0]->layer()->number, 1);
    EXPECT_EQ(e[1]->layer()->number, 2);
    EXPECT_EQ(e[3]->layer(), dxfrModel::defaultLayer());
    EXPECT_EQ(dxfrModel::defaultLayer()->number, 0);
    EXPECT_STREQ(e[4]->layerName(), "0");
    EXPECT_NE(e[4]->layer(), dxfrModel::defaultLayer()); // a model layer named "0"
    EXPECT_EQ(e[5]->layer(), dxfrModel::defaultLayer()); // an empty name
}

TEST(DxfModel, LongLayerNamesAreCut)
{
    Parsed p(asciiDxf(entitiesSection({{0, "POINT"}, {8, std::string(2000, 'L')}})));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(std::string(p.first()->layerName()).size(), dxfrEntity::layerNameLimit);
}

TEST(DxfModel, EntitiesSectionMustStartWithCode0)
{
    testing::internal::CaptureStderr();
    Parsed p(asciiDxf({{0, "SECTION"}, {2, "ENTITIES"}, {8, "X"}, {0, "ENDSEC"}, {0, "EOF"}}));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(p.ok);
    EXPECT_NE(err.find("Error reading groupcode: 8."), std::string::npos);
}

TEST(DxfModel, MalformedStructuresFail)
{
    struct Case {
        const char* name;
        DxfPairs pairs;
    } cases[] = {
        {"top-level code other than 0", {{5, "SECTION"}, {0, "EOF"}}},
        {"section without a name", {{0, "SECTION"}, {3, "ENTITIES"}, {0, "ENDSEC"}, {0, "EOF"}}},
        {"BLOCKS holding a LINE", {{0, "SECTION"}, {2, "BLOCKS"}, {0, "LINE"}, {0, "ENDSEC"}, {0, "EOF"}}},
        {"POLYLINE vertices holding a LINE",
         entitiesSection({{0, "POLYLINE"}, {66, "1"}, {0, "LINE"}, {0, "SEQEND"}})},
        {"BLOCK without ENDBLK", {{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "B"}, {0, "ENDSEC"}, {0, "EOF"}}},
        {"header without ENDSEC", {{0, "SECTION"}, {2, "HEADER"}, {9, "$X"}, {1, "y"}}},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Parsed(asciiDxf(c.pairs)).ok) << c.name;
        testing::internal::GetCapturedStderr();
    }
}

TEST(DxfModel, CommentsBeforeTheFirstSection)
{
    DxfPairs pairs{{999, "made by hand"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "ENDSEC"}, {0, "EOF"}};
    Parsed ascii(asciiDxf(pairs));
    ASSERT_TRUE(ascii.ok);
    EXPECT_TRUE(ascii.model.comments().empty());
    for (bool wide : {false, true}) {
        Parsed binary(binaryDxf(pairs, wide));
        ASSERT_TRUE(binary.ok);
        ASSERT_EQ(binary.model.comments().size(), 1u);
        EXPECT_STREQ(binary.model.comments()[0]->text(), "made by hand");
    }
}

TEST(DxfModel, SameDrawingInEveryEncodingGivesTheSameModel)
{
    for (const char* name : {"drawing.dxf", "blocks.dxf", "polylines.dxf"}) {
        SCOPED_TRACE(name);
        std::string text = readFile(fixturePath(name));
        ASSERT_FALSE(text.empty());
        Parsed reference(text);
        ASSERT_TRUE(reference.ok);
        std::string expected = describeModel(reference.model);
        ASSERT_GT(expected.size(), 500u);
        DxfPairs pairs = pairsOfAscii(text);
        struct Variant {
            const char* name;
            std::string bytes;
        } variants[] = {
            {"CR LF", asciiDxf(pairs, "\r\n")},
            {"CR", asciiDxf(pairs, "\r")},
            {"binary, 1-byte codes", binaryDxf(pairs, false)},
            {"binary, 2-byte codes", binaryDxf(pairs, true)},
        };
        for (const auto& v : variants) {
            SCOPED_TRACE(v.name);
            Parsed p(v.bytes);
            ASSERT_TRUE(p.ok);
            EXPECT_EQ(describeModel(p.model), expected);
        }
        Parsed pooled(text, true);
        ASSERT_TRUE(pooled.ok);
        EXPECT_NE(pooled.model.pool(), nullptr);
        EXPECT_EQ(describeModel(pooled.model), expected);
    }
}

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
    for (int i = 0; i < 5; ++i)
        body.push_back({0, "POINT"}), body.push_back({10, std::to_string(i)});
    body.push_back({0, "LINE"});
    body.push_back({10, "not a number"});
    testing::internal::CaptureStderr();
    Parsed p(asciiDxf({{0, "SECTION"}, {2, "ENTITIES"}}) + asciiDxf(body));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.entities().size(), 5u);
    EXPECT_EQ(p.input.in.position(), 27);
}
