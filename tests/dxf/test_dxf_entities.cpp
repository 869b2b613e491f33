// Each entity kind's group codes, block inserts and the entity walk.
#include <gtest/gtest.h>

#include <cmath>

#include "dxf/dxfrArc.h"
#include "dxf/dxfrBlock.h"
#include "dxf/dxfrCircle.h"
#include "dxf/dxfrEllipse.h"
#include "dxf/dxfrInsert.h"
#include "dxf/dxfrLine.h"
#include "dxf/dxfrLwPolyline.h"
#include "dxf/dxfrPoint.h"
#include "dxf/dxfrPolyline.h"
#include "dxf/dxfrSpline.h"
#include "dxf/dxfrText.h"
#include "dxf_test_util.h"

namespace {

// Gives the drawing's single entity as its class, or null when the count or kind differs, so a
// caller has to check for null. EXPECT stands here because gtest's ASSERT needs a function
// returning void. The pointer belongs to the model in p and dies with it.
template <class T> T *only(const Parsed &p, int kind)
{
    auto e = p.entities();
    EXPECT_EQ(e.size(), 1u);
    if (e.size() != 1 || e[0]->kind() != kind)
        return nullptr;
    return static_cast<T *>(e[0]);
}

// Reads a value back by group code, index picking among repeats of the code. A missing code fails
// the test but still returns, and asDouble lets integer and real codes be compared the same way.
double value(const dxfrEntity &e, int code, int index = 0)
{
    dxfrValue v;
    EXPECT_TRUE(e.findValue(code, v, index)) << code << "[" << index << "]";
    return v.asDouble();
}

} // namespace

TEST(DxfEntities, FactoryNamesAndKinds)
{
    // The third column is membership in the extrusion class, not the presence of a direction:
    // INSERT has false here, yet its extrusion is read from 210 to 230 in GroupCodesOfEachKind.
    struct Case {
        const char *name;
        int kind;
        bool extrusion;
    } cases[] = {
        {"ARC", dxfrKindArc, true},
        {"BLOCK", dxfrKindBlock, false},
        {"CIRCLE", dxfrKindCircle, true},
        {"ELLIPSE", dxfrKindEllipse, true},
        {"INSERT", dxfrKindInsert, false},
        {"LINE", dxfrKindLine, true},
        {"LWPOLYLINE", dxfrKindLwPolyline, true},
        {"POINT", dxfrKindPoint, true},
        {"POLYLINE", dxfrKindPolyline, true},
        {"SPLINE", dxfrKindSpline, false},
        {"TEXT", dxfrKindText, true},
        {"VERTEX", dxfrKindVertex, false},
        {"ENDBLK", dxfrKindRawEntity, false},
        {"line", dxfrKindRawEntity, false},
        {"3DFACE", dxfrKindRawEntity, false},
    };
    // Names match in exact case, so "line" becomes a raw entity like an unknown name; create still
    // returns an object that keeps the name it was given.
    for (const auto &c : cases) {
        auto e = dxfrEntity::create(c.name, nullptr);
        ASSERT_TRUE(e) << c.name;
        EXPECT_EQ(e->kind(), c.kind) << c.name;
        EXPECT_STREQ(e->dxfName(), c.name);
        EXPECT_TRUE(e->isKindOf(dxfrKindEntity));
        EXPECT_TRUE(e->isKindOf(dxfrKindRecordList));
        EXPECT_EQ(e->isKindOf(dxfrKindExtrusionEntity), c.extrusion) << c.name;
        // These are the values of an entity that has read no codes yet.
        EXPECT_EQ(e->colour(), 256);
        EXPECT_EQ(e->segmentCount(), 30);
        EXPECT_EQ(e->layer(), dxfrModel::defaultLayer());
    }
}

TEST(DxfEntities, BaseCodes)
{
    Parsed p(asciiDxf(entitiesSection({{0, "POINT"},
                                       {5, "1A"},
                                       {102, "{ACAD_REACTORS"},
                                       {330, "1F"},
                                       {102, "}"},
                                       {360, "2B"},
                                       {67, "1"},
                                       {6, "DASHED"},
                                       {62, "5"},
                                       {39, "0.5"},
                                       {210, "0"},
                                       {220, "1"},
                                       {230, "0"}})));
    ASSERT_TRUE(p.ok);
    auto *point = only<dxfrPoint>(p, dxfrKindPoint);
    ASSERT_NE(point, nullptr);
    // Flags are compared as a whole, so a bit set without cause fails too. Thickness (39) and
    // extrusion (210 to 230) have values but no flag in this set.
    uint16_t expected = dxfrEntity::flagHandle | dxfrEntity::flagReactors | dxfrEntity::flagDictionary |
                        dxfrEntity::flagPaperSpace | dxfrEntity::flagLinetype | dxfrEntity::flagColour;
    EXPECT_EQ(point->flags(), expected);
    EXPECT_EQ(point->colour(), 5);
    EXPECT_EQ(point->thickness(), 0.5);
    EXPECT_EQ(point->extrusion(), (dxfrVec3{0, 1, 0}));
    EXPECT_EQ(point->recordCount(), 4); // 5, 330, 360, 6; the 102 brackets are dropped
    // findValue answers for codes held in fields as well as for kept records: 62 and 220 are not
    // among the four above.
    EXPECT_EQ(value(*point, 62), 5);
    EXPECT_EQ(value(*point, 220), 1);
}

TEST(DxfEntities, GroupCodesOfEachKind)
{
    {
        Parsed p(asciiDxf(entitiesSection({{0, "ARC"},
                                           {100, "AcDbCircle"},
                                           {10, "1"},
                                           {20, "2"},
                                           {30, "3"},
                                           {40, "4"},
                                           {100, "AcDbArc"},
                                           {50, "30"},
                                           {51, "60"}})));
        auto *arc = only<dxfrArc>(p, dxfrKindArc);
        ASSERT_NE(arc, nullptr);
        EXPECT_EQ(arc->centre(), (dxfrVec3{1, 2, 3}));
        EXPECT_EQ(arc->radius(), 4);
        EXPECT_EQ(arc->startAngle(), 30);
        EXPECT_EQ(arc->endAngle(), 60);
        EXPECT_EQ(arc->recordCount(), 1); // AcDbCircle kept, AcDbArc taken
        EXPECT_EQ(value(*arc, 51), 60);
    }
    {
        Parsed p(asciiDxf(entitiesSection({{0, "ARC"}, {40, "1"}})));
        auto *arc = only<dxfrArc>(p, dxfrKindArc);
        ASSERT_NE(arc, nullptr);
        EXPECT_EQ(arc->endAngle(), 360); // no end angle: a full turn
    }
    {
        Parsed p(asciiDxf(entitiesSection({{0, "CIRCLE"}, {10, "1"}, {20, "2"}, {30, "3"}, {40, "4"}})));
        auto *c = only<dxfrCircle>(p, dxfrKindCircle);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->centre(), (dxfrVec3{1, 2, 3}));
        EXPECT_EQ(c->radius(), 4);
    }
    {
        Parsed p(asciiDxf(entitiesSection({{0, "ELLIPSE"}})));
        auto *e = only<dxfrEllipse>(p, dxfrKindEllipse);
        ASSERT_NE(e, nullptr);
        // An ellipse without codes gets a major axis along z and a ratio of 1; the second drawing
        // overrides these.
        EXPECT_EQ(e->majorAxis(), (dxfrVec3{0, 0, 1}));
        EXPECT_EQ(e->ratio(), 1.0);
        // The default end is a full turn in single precision: 2 pi rounded to a float and widened
        // again. The double nearest 2 pi would fail this exact comparison.
        EXPECT_EQ(e->endParameter(), 6.2831854820251465);
        Parsed q(asciiDxf(entitiesSection({{0, "ELLIPSE"},
                                           {10, "1"},
                                           {20, "2"},
                                           {30, "3"},
                                           {11, "4"},
                                           {21, "5"},
                                           {31, "6"},
                                           {40, "0.5"},
                                           {41, "0.1"},
                                           {42, "0.2"}})));
        auto *f = only<dxfrEllipse>(q, dxfrKindEllipse);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->centre(), (dxfrVec3{1, 2, 3}));
        EXPECT_EQ(f->majorAxis(), (dxfrVec3{4, 5, 6}));
        EXPECT_EQ(f->ratio(), 0.5);
        EXPECT_EQ(f->startParameter(), 0.1);
        EXPECT_EQ(f->endParameter(), 0.2);
    }
    {
        Parsed p(
            asciiDxf(entitiesSection({{0, "LINE"}, {10, "1"}, {20, "2"}, {30, "3"}, {11, "4"}, {21, "5"}, {31, "6"}})));
        auto *l = only<dxfrLine>(p, dxfrKindLine);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->start(), (dxfrVec3{1, 2, 3}));
        EXPECT_EQ(l->end(), (dxfrVec3{4, 5, 6}));
    }
    {
        Parsed p(asciiDxf(entitiesSection({{0, "TEXT"},
                                           {10, "1"},
                                           {20, "2"},
                                           {30, "3"},
                                           {40, "2"},
                                           {1, "ABCD"},
                                           {50, "15"},
                                           {72, "1"},
                                           {73, "2"},
                                           {11, "7"},
                                           {21, "8"},
                                           {31, "9"}})));
        auto *t = only<dxfrText>(p, dxfrKindText);
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->text(), "ABCD");
        EXPECT_EQ(t->insertion(), (dxfrVec3{1, 2, 3}));
        EXPECT_TRUE(t->hasAlignment());
        EXPECT_EQ(t->alignment(), (dxfrVec3{7, 8, 9}));
        EXPECT_EQ(t->rotation(), 15);
        EXPECT_EQ(t->horizontalJustification(), 1);
        EXPECT_EQ(t->verticalJustification(), 2);
        dxfrValue v;
        // An absent factor is reported as missing, not as a default of 1, although width()
        // computes as if it were 1.
        EXPECT_FALSE(t->findValue(41, v)); // no width factor
    }
    {
        Parsed p(asciiDxf(entitiesSection({{0, "INSERT"},
                                           {2, "NOWHERE"},
                                           {10, "1"},
                                           {20, "2"},
                                           {30, "3"},
                                           {41, "2"},
                                           {42, "3"},
                                           {43, "4"},
                                           {44, "5"},
                                           {45, "6"},
                                           {50, "7"},
                                           {70, "8"},
                                           {71, "9"},
                                           {210, "0"},
                                           {220, "0"},
                                           {230, "-1"}})));
        auto *i = only<dxfrInsert>(p, dxfrKindInsert);
        ASSERT_NE(i, nullptr);
        EXPECT_STREQ(i->blockName(), "NOWHERE");
        // The name stays even when no block has it; block() is then null, and code that follows an
        // insert has to test for that.
        EXPECT_EQ(i->block(), nullptr);
        EXPECT_EQ(i->insertionPoint(), (dxfrVec3{1, 2, 3}));
        EXPECT_EQ(i->scale(), (dxfrVec3{2, 3, 4}));
        EXPECT_EQ(i->columnSpacing(), 5);
        EXPECT_EQ(i->rowSpacing(), 6);
        EXPECT_EQ(i->rotation(), 7);
        EXPECT_EQ(i->columnCount(), 8);
        EXPECT_EQ(i->rowCount(), 9);
        EXPECT_EQ(i->extrusion(), (dxfrVec3{0, 0, -1}));
        EXPECT_EQ(i->recordCount(), 0);
    }
}

TEST(DxfEntities, TextWidthWhateverTheOrder)
{
    // width() depends on text, height (40) and factor (41), so it has to come out the same for
    // each order; a width fixed when 40 arrives would miss a factor that follows.
    for (DxfPairs order : {DxfPairs{{1, "ABCD"}, {40, "2"}, {41, "0.5"}}, DxfPairs{{41, "0.5"}, {40, "2"}, {1, "ABCD"}},
                           DxfPairs{{40, "2"}, {41, "0.5"}, {1, "ABCD"}}}) {
        DxfPairs body{{0, "TEXT"}};
        body.insert(body.end(), order.begin(), order.end());
        Parsed p(asciiDxf(entitiesSection(body)));
        auto *t = only<dxfrText>(p, dxfrKindText);
        ASSERT_NE(t, nullptr);
        EXPECT_DOUBLE_EQ(t->width(), 3.28);
    }
    // Without 41 the factor counts as 1: 6.56 is twice the 3.28 that 0.5 gives.
    Parsed p(asciiDxf(entitiesSection({{0, "TEXT"}, {1, "ABCD"}, {40, "2"}})));
    EXPECT_DOUBLE_EQ(only<dxfrText>(p, dxfrKindText)->width(), 6.56);
}

TEST(DxfEntities, LwPolylineVerticesFillByRepeatedCodes)
{
    // A code 10 starts the next vertex, and 42 belongs to the vertex that is open: the 0.5 goes to
    // vertex 0 and vertex 1 keeps 0. Code 90 allows 3 vertices, so (3, 3) finds no room.
    Parsed p(asciiDxf(entitiesSection({{0, "LWPOLYLINE"},
                                       {90, "3"},
                                       {10, "0"},
                                       {20, "0"},
                                       {42, "0.5"},
                                       {10, "1"},
                                       {20, "1"},
                                       {10, "2"},
                                       {20, "2"},
                                       {10, "3"},
                                       {20, "3"}})));
    auto *l = only<dxfrLwPolyline>(p, dxfrKindLwPolyline);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->vertexCount(), 3);
    EXPECT_EQ(l->x(2), 2);
    EXPECT_EQ(l->bulge(0), 0.5);
    EXPECT_EQ(l->bulge(1), 0);
    EXPECT_EQ(value(*l, 10, 1), 1);
    dxfrValue v;
    EXPECT_FALSE(l->findValue(10, v, 3)); // the fourth pair was dropped
    // Per-vertex widths read as 0 although the file names none; a constant width (43) would turn
    // them off, as the next test shows.
    EXPECT_TRUE(l->hasWidths());
    EXPECT_EQ(value(*l, 40, 0), 0);
}

TEST(DxfEntities, LwPolylineCountsNeverSizeMemory)
{
    // Code 90 is a limit on the vertices, not a promise of them. Pairs before it are ignored;
    // lowering it from 4 to 2 cuts the three vertices read to two, and raising it from 1 to 3 lets
    // in 3 and 4 but does not bring back the 2 dropped before. A constant width (43) makes the
    // later 40 ignored.
    struct Case {
        const char *name;
        DxfPairs pairs;
        int vertices;
        bool widths;
    } cases[] = {
        {"no count yet", {{10, "1"}, {20, "1"}, {90, "2"}, {10, "2"}, {20, "2"}}, 1, true},
        {"negative count", {{90, "-5"}, {10, "1"}, {20, "1"}}, 0, false},
        {"absurd count", {{90, "2147483647"}, {10, "1"}, {20, "1"}, {10, "2"}, {20, "2"}}, 2, true},
        {"fewer vertices than announced", {{90, "10"}, {10, "1"}, {20, "1"}}, 1, true},
        {"count lowered later", {{90, "4"}, {10, "1"}, {10, "2"}, {10, "3"}, {90, "2"}, {10, "4"}}, 2, true},
        {"count raised later", {{90, "1"}, {10, "1"}, {10, "2"}, {90, "3"}, {10, "3"}, {10, "4"}}, 3, true},
        {"constant width first", {{43, "0.5"}, {90, "1"}, {10, "1"}, {40, "7"}}, 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DxfPairs body{{0, "LWPOLYLINE"}};
        body.insert(body.end(), c.pairs.begin(), c.pairs.end());
        Parsed p(asciiDxf(entitiesSection(body)));
        ASSERT_TRUE(p.ok);
        auto *l = only<dxfrLwPolyline>(p, dxfrKindLwPolyline);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->vertexCount(), c.vertices);
        EXPECT_EQ(l->hasWidths(), c.widths);
        dxfrValue v;
        EXPECT_FALSE(l->findValue(10, v, c.vertices));
        if (!c.widths) {
            EXPECT_FALSE(l->findValue(40, v, 0));
        }
        Tess t = tessellate(*l);
        // With no bulge in these cases an outline point needs a vertex of its own, so the output
        // cannot outgrow the count.
        EXPECT_LE(t.v.size(), static_cast<size_t>(c.vertices));
    }
}

TEST(DxfEntities, SplineArraysFollowTheirCounts)
{
    // Counts come first: degree 2, then 6 knots, 3 control points and 1 fit point. The arrays
    // after them hold one knot, one control point and part of one fit point too many.
    Parsed p(asciiDxf(
        entitiesSection({{0, "SPLINE"}, {71, "2"}, {72, "6"}, {73, "3"}, {74, "1"}, {40, "0"}, {40, "0"}, {40, "0"},
                         {40, "1"},     {40, "1"}, {40, "1"}, {40, "9"}, {41, "1"}, {41, "2"}, {10, "0"}, {20, "0"},
                         {30, "0"},     {10, "1"}, {20, "1"}, {30, "0"}, {10, "2"}, {20, "0"}, {10, "3"}, {20, "3"},
                         {30, "3"},     {11, "5"}, {21, "6"}, {31, "7"}, {11, "8"}})));
    auto *s = only<dxfrSpline>(p, dxfrKindSpline);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->degree(), 2);
    // The file has no code 70 and no 43, so this value and the 1e-07 below are defaults.
    EXPECT_EQ(s->splineFlags(), 8);
    EXPECT_EQ(s->knots().size(), 6u); // the seventh knot is dropped
    // Weights stay at the two given; they are not filled up to the three control points.
    EXPECT_EQ(s->weights().size(), 2u);
    ASSERT_EQ(s->controlPoints().size(), 3u);
    // A point without z ends when its x repeats; the fourth is beyond the count.
    EXPECT_EQ(s->controlPoints()[2], (dxfrVec3{2, 0, 0}));
    ASSERT_EQ(s->fitPoints().size(), 1u);
    EXPECT_EQ(s->fitPoints()[0], (dxfrVec3{5, 6, 7}));
    EXPECT_EQ(value(*s, 20, 1), 1);
    EXPECT_EQ(value(*s, 43), 1e-07);
    dxfrValue v;
    EXPECT_FALSE(s->findValue(40, v, 6));
}

TEST(DxfEntities, PolylineSortsItsVertices)
{
    Parsed p(readFile(fixturePath("polylines.dxf")));
    ASSERT_TRUE(p.ok);
    auto e = p.entities();
    ASSERT_EQ(e.size(), 4u); // the VERTEX and SEQEND entities belong to the polylines
    auto *outline = static_cast<dxfrPolyline *>(e[0]);
    EXPECT_EQ(outline->vertices().size(), 4u);
    EXPECT_EQ(outline->vertices()[1]->polyline(), outline);
    auto *threeD = static_cast<dxfrPolyline *>(e[1]);
    EXPECT_EQ(threeD->vertices().size(), 3u); // flag 32 is not 16: these are no control points
    EXPECT_TRUE(threeD->controlPoints().empty());
    auto *face = static_cast<dxfrPolyline *>(e[3]);
    EXPECT_EQ(face->vertices().size(), 4u);
    ASSERT_EQ(face->faces().size(), 2u);
    EXPECT_EQ(face->faces()[0]->faceIndexCount(), 3);
    // The sign is kept: DXF uses a negative vertex index to mark an invisible edge, so dropping it
    // would change the drawing.
    EXPECT_EQ(value(*face->faces()[0], 72), -2);
}

TEST(DxfEntities, PolylineWithoutCode66ReadsNoVertices)
{
    // Code 66 is what makes a polyline collect what follows. Without it the four entities stay
    // side by side in the section, SEQEND as a raw entity.
    Parsed p(asciiDxf(entitiesSection(
        {{0, "POLYLINE"}, {70, "0"}, {0, "VERTEX"}, {10, "1"}, {0, "VERTEX"}, {10, "2"}, {0, "SEQEND"}})));
    ASSERT_TRUE(p.ok);
    auto e = p.entities();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[1]->kind(), dxfrKindVertex);
    EXPECT_EQ(e[3]->kind(), dxfrKindRawEntity);
    Parsed q(asciiDxf(entitiesSection({{0, "POLYLINE"}, {66, "0"}, {0, "LINE"}})));
    EXPECT_TRUE(q.ok); // 66 = 0 announces nothing
}

TEST(DxfEntities, InsertsResolveBlocksDefinedLater)
{
    // Names can be resolved once the whole BLOCKS section is known, not while it is being read,
    // since an insert may name a block that comes later.
    Parsed p(readFile(fixturePath("blocks.dxf")));
    ASSERT_TRUE(p.ok);
    auto e = p.entities();
    ASSERT_EQ(e.size(), 4u);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(static_cast<dxfrInsert *>(e[static_cast<size_t>(i)])->block(), nullptr) << i;
    EXPECT_EQ(static_cast<dxfrInsert *>(e[3])->block(), nullptr); // MISSING
    EXPECT_EQ(static_cast<dxfrInsert *>(e[1])->attributes().size(), 1u);
    // The PLATE block inserts BOLT, defined after it.
    auto *plate = static_cast<dxfrInsert *>(e[0])->block();
    ASSERT_EQ(plate->entities().size(), 3u);
    auto *bolt = static_cast<dxfrInsert *>(plate->entities()[1].get());
    ASSERT_NE(bolt->block(), nullptr);
    EXPECT_STREQ(bolt->block()->name(), "BOLT");
}

TEST(DxfWalk, BlocksAreReachedThroughInsertsOnly)
{
    Parsed p(readFile(fixturePath("blocks.dxf")));
    ASSERT_TRUE(p.ok);
    // The flags are blocksFirst, explode and vertices, in this order. Without explode an INSERT is
    // handed over as one entity and its block is not entered.
    auto plain = walk(p.model, false, false, true);
    ASSERT_EQ(plain.size(), 5u); // 4 INSERTs, the ATTRIB and nothing of the blocks
    for (const auto &v : plain)
        EXPECT_NE(v.entity->kind(), dxfrKindBlock);
    // blocksFirst adds 11 visits, so 16 in all: PLATE with its three children makes 5, the two
    // others 3 each.
    auto withBlocks = walk(p.model, true, false, true);
    // 3 blocks: BLOCK + children (+ ATTDEF) + ENDBLK each.
    EXPECT_EQ(withBlocks.size(), plain.size() + 5 + 3 + 3);
}

TEST(DxfWalk, ArrayInsertVisitsItsBlockPerCell)
{
    // Code 70 gives 2 columns 10 apart (44) and 71 gives 3 rows 20 apart (45). The last cell is at
    // 100 + 10 and 200 + 2 * 20, hence (110, 240).
    Parsed p(asciiDxf(blocksAndEntities(
        {{0, "BLOCK"}, {2, "B"}, {10, "1"}, {20, "1"}, {0, "POINT"}, {10, "1"}, {20, "1"}, {0, "ENDBLK"}},
        {{0, "INSERT"}, {2, "B"}, {10, "100"}, {20, "200"}, {70, "2"}, {71, "3"}, {44, "10"}, {45, "20"}})));
    ASSERT_TRUE(p.ok);
    auto visits = walk(p.model, false, true, false);
    std::vector<dxfrVec3> points;
    // The visits also hold block entities, so the points are picked by kind; m takes block
    // coordinates to the drawing.
    for (const auto &v : visits)
        if (v.entity->kind() == dxfrKindPoint)
            points.push_back(v.m.apply(static_cast<dxfrPoint *>(v.entity)->location()));
    ASSERT_EQ(points.size(), 6u);
    // Rows then columns; the block's base point (1, 1) maps to the insertion point.
    const double expected[6][2] = {{100, 200}, {110, 200}, {100, 220}, {110, 220}, {100, 240}, {110, 240}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(points[i].x, expected[i][0], 1e-9) << i;
        EXPECT_NEAR(points[i].y, expected[i][1], 1e-9) << i;
    }
    // An exploded insert hands over the BLOCK entity before its contents.
    EXPECT_TRUE(visits.front().entity->kind() == dxfrKindBlock);
}

TEST(DxfWalk, NestedInsertsComposeRotationAndScale)
{
    Parsed p(readFile(fixturePath("blocks.dxf")));
    ASSERT_TRUE(p.ok);
    auto visits = walk(p.model, false, true, false);
    // LINE of BOLT inside PLATE (at 5,0 scaled 2, rotated 90) inside the first
    // array cell at (100, 50): BOLT's base (1,1) -> origin, (1,1)-(2,1) is a
    // unit x step, scaled 2 and turned to +y.
    std::vector<std::pair<dxfrVec3, dxfrVec3>> lines;
    for (const auto &v : visits)
        if (v.entity->kind() == dxfrKindLine) {
            auto *l = static_cast<dxfrLine *>(v.entity);
            lines.push_back({v.m.apply(l->start()), v.m.apply(l->end())});
        }
    ASSERT_EQ(lines.size(), 7u); // 6 array cells with BOLT inside PLATE, and BOLT itself
    // x is 100 + 5 for cell and plate; the unit step scaled by 2 and turned runs from y 50 to 52.
    // The tolerance is 1e-6 because a turn by 90 degrees with the rounded factor used below misses
    // +y by about 9e-8.
    EXPECT_NEAR(lines[0].first.x, 105, 1e-6);
    EXPECT_NEAR(lines[0].first.y, 50, 1e-6);
    EXPECT_NEAR(lines[0].second.x, 105, 1e-6);
    EXPECT_NEAR(lines[0].second.y, 52, 1e-6);
    // The second INSERT: rotation 45, scale (0.5, 3), extrusion (0, 0, -1),
    // whose arbitrary axis mirrors x.
    dxfrVec3 a = lines[6].first, b = lines[6].second;
    EXPECT_NEAR(a.x, 0, 1e-9);
    EXPECT_NEAR(a.y, 0, 1e-9);
    // The factor is the single-precision full turn 6.2831854820251465 divided by 360. With the
    // exact pi / 180 the expected values would move by about 8e-9, past the tolerance of 1e-9.
    double c = std::cos(45 * 0.017453293005625408), s = std::sin(45 * 0.017453293005625408);
    // The step (1, 0) scales to 0.5 along x, turns by 45 degrees to (0.5 c, 0.5 s), and the
    // mirrored axis flips the sign of x.
    EXPECT_NEAR(b.x, -0.5 * c, 1e-9);
    EXPECT_NEAR(b.y, 0.5 * s, 1e-9);
}

TEST(DxfWalk, UnresolvedInsertGoesToTheCallback)
{
    Parsed p(readFile(fixturePath("blocks.dxf")));
    ASSERT_TRUE(p.ok);
    // An insert without a block has nothing to explode, so the walk hands over the INSERT itself.
    // It comes last because MISSING is the last entity of the fixture, and its tessellation gives
    // result 0.
    auto visits = walk(p.model, false, true, false);
    EXPECT_EQ(visits.back().entity->kind(), dxfrKindInsert);
    Tess t = tessellate(*visits.back().entity);
    EXPECT_EQ(t.result, 0);
}

TEST(DxfWalk, SelfInsertingBlocksAreCutOff)
{
    // A inserts itself twice, B and C insert each other.
    Parsed p(asciiDxf(blocksAndEntities({{0, "BLOCK"},
                                         {2, "A"},
                                         {0, "POINT"},
                                         {0, "INSERT"},
                                         {2, "A"},
                                         {0, "INSERT"},
                                         {2, "A"},
                                         {0, "ENDBLK"},
                                         {0, "BLOCK"},
                                         {2, "B"},
                                         {0, "INSERT"},
                                         {2, "C"},
                                         {0, "ENDBLK"},
                                         {0, "BLOCK"},
                                         {2, "C"},
                                         {0, "LINE"},
                                         {0, "INSERT"},
                                         {2, "B"},
                                         {0, "ENDBLK"}},
                                        {{0, "INSERT"}, {2, "B"}, {0, "INSERT"}, {2, "A"}})));
    ASSERT_TRUE(p.ok);
    testing::internal::CaptureStderr();
    // Two limits are at work. B and C form a single chain, which the depth limit ends; A doubles
    // its inserts at each level, which depth alone hardly bounds, hence the budget. B is inserted
    // first, so its lines are visited before A uses the budget up.
    auto visits = walk(p.model, false, true, false, 100000);
    std::string err = testing::internal::GetCapturedStderr();
    size_t lines = 0;
    for (const auto &v : visits)
        lines += v.entity->kind() == dxfrKindLine;
    // A LINE appears in C alone, at each second level of the chain B, C, B, C, so a depth limit of
    // n leaves n / 2 of them.
    EXPECT_EQ(lines, static_cast<size_t>(dxfrVisitState::maxInsertDepth / 2));
    EXPECT_LE(visits.size(), 100000u + 64u);
    EXPECT_NE(err.find("cut off"), std::string::npos);
}

// The walk tells its caller which limit cut it, so that the user can be
// told that the drawing is not whole.
TEST(DxfWalk, TheCallerLearnsWhichLimitCutTheWalk)
{
    // The callback accepts all entities, so an early end can come from the limits alone.
    dxfrVisitCallback count = [](dxfrVisitState &, dxfrEntity &, void *) { return true; };
    // The self-inserting block grows by a few visits a level and meets the depth limit before a
    // budget of 1000; the array has 100 * 100 = 10000 cells and meets the budget without deep
    // nesting.
    struct limitCase {
        const char *name;
        std::string text;
        bool exhausted, depthCut;
    } cases[] = {
        {"self-inserting block",
         asciiDxf(blocksAndEntities({{0, "BLOCK"}, {2, "A"}, {0, "LINE"}, {0, "INSERT"}, {2, "A"}, {0, "ENDBLK"}},
                                    {{0, "INSERT"}, {2, "A"}})),
         false, true},
        {"array beyond the budget",
         asciiDxf(blocksAndEntities({{0, "BLOCK"}, {2, "B"}, {0, "LINE"}, {0, "ENDBLK"}},
                                    {{0, "INSERT"}, {2, "B"}, {70, "100"}, {71, "100"}})),
         true, false},
        {"whole drawing", asciiDxf(blocksAndEntities({}, {{0, "LINE"}})), false, false},
    };
    for (const limitCase &c : cases) {
        Parsed p(c.text);
        ASSERT_TRUE(p.ok) << c.name;
        dxfrVisitBudget spent{0};
        testing::internal::CaptureStderr();
        // A limit does not count as a stop: the walk still returns true, and the flags in spent
        // are what tells the caller of the cut.
        EXPECT_TRUE(p.model.forEachEntity(count, nullptr, false, true, false, 1000, &spent)) << c.name;
        // The text is not checked; fetching it ends the capture begun above, so that the next case
        // can start its own.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(spent.exhausted, c.exhausted) << c.name;
        EXPECT_EQ(spent.depthCut, c.depthCut) << c.name;
    }
}

TEST(DxfWalk, HugeArraysAreCappedInTotal)
{
    Parsed p(asciiDxf(blocksAndEntities({{0, "BLOCK"},
                                         {2, "CELL"},
                                         {0, "POINT"},
                                         {0, "ENDBLK"},
                                         {0, "BLOCK"},
                                         {2, "GRID"},
                                         {0, "INSERT"},
                                         {2, "CELL"},
                                         {70, "32767"},
                                         {71, "32767"},
                                         {0, "ENDBLK"}},
                                        {{0, "INSERT"}, {2, "GRID"}, {70, "32767"}, {71, "32767"}, {0, "LINE"}})));
    ASSERT_TRUE(p.ok);
    testing::internal::CaptureStderr();
    // 32767 * 32767 is over a billion cells, and each holds a grid of the same size, so a limit
    // per insert would multiply. One budget of 50000 covers the sum of both levels.
    auto visits = walk(p.model, false, true, false, 50000);
    testing::internal::GetCapturedStderr();
    EXPECT_LE(visits.size(), 50001u);
    // The lower bound makes sure that the budget was used and the array not skipped as a whole.
    EXPECT_GT(visits.size(), 1000u);
    EXPECT_EQ(visits.back().entity->kind(), dxfrKindLine); // the walk goes on after the cut
}

TEST(DxfWalk, CallbackCanStopTheWalk)
{
    Parsed p(readFile(fixturePath("drawing.dxf")));
    ASSERT_TRUE(p.ok);
    int calls = 0;
    // Returns true for calls 1 and 2 and false at the third.
    auto stopAtThird = [](dxfrVisitState &, dxfrEntity &, void *data) { return ++*static_cast<int *>(data) < 3; };
    EXPECT_FALSE(p.model.forEachEntity(stopAtThird, &calls, false, true, true));
    // No call may come after the callback has said false, not even while nested levels unwind.
    EXPECT_EQ(calls, 3);
    // calls is 3 by now, so a further call would return false; true shows that an empty model ends
    // the walk without calling back.
    EXPECT_TRUE(Parsed(asciiDxf({{0, "EOF"}})).model.forEachEntity(stopAtThird, &calls, true, true, true));
}

TEST(DxfWalk, PolylineVerticesVisitedOnRequest)
{
    Parsed p(readFile(fixturePath("polylines.dxf")));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(walk(p.model, false, true, false).size(), 4u);
    // The sums are per polyline in file order: 4 and 3 vertices as in PolylineSortsItsVertices, 12
    // for the third, and 4 vertices with 2 faces for the last. SEQEND is not visited.
    EXPECT_EQ(walk(p.model, false, true, true).size(), 4u + 4 + 3 + 12 + 6);
}
