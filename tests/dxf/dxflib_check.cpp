// An independent reader, the general-purpose dxflib, reads what the writer
// makes of each fixture and finds the same entities: the text is DXF that
// other programs understand, not only our own reader.
#include <gtest/gtest.h>

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include "dxf/dxfrBlock.h"
#include "dxf/dxfrBlocksSection.h"
#include "dxf/dxfrEntitiesSection.h"
#include "dxf/dxfrLine.h"
#include "dxf/dxfrOutput.h"
#include "dxf/dxfrPolyline.h"
#include "dxf_test_util.h"

namespace {

// dxflib calls an add method for each entity it reads, and DL_CreationAdapter ignores the kinds
// not overridden here. The keys must match the names in tally, or the two maps differ.
struct Counter : DL_CreationAdapter {
    std::map<std::string, int> kinds;
    std::vector<DL_LineData> lines;
    void addBlock(const DL_BlockData &) override { ++kinds["BLOCK"]; }
    void addPoint(const DL_PointData &) override { ++kinds["POINT"]; }
    void addLine(const DL_LineData &d) override
    {
        ++kinds["LINE"];
        lines.push_back(d);
    }
    void addArc(const DL_ArcData &) override { ++kinds["ARC"]; }
    void addCircle(const DL_CircleData &) override { ++kinds["CIRCLE"]; }
    void addEllipse(const DL_EllipseData &) override { ++kinds["ELLIPSE"]; }
    void addPolyline(const DL_PolylineData &) override { ++kinds["POLYLINE"]; }
    void addSpline(const DL_SplineData &) override { ++kinds["SPLINE"]; }
    void addInsert(const DL_InsertData &) override { ++kinds["INSERT"]; }
    void addText(const DL_TextData &) override { ++kinds["TEXT"]; }
    void addMText(const DL_MTextData &) override { ++kinds["MTEXT"]; }
};

// The same tally of our own model, without the closing entities and with
// LWPOLYLINE counted as the polyline dxflib reports it as.
void tally(const dxfrEntity &e, std::map<std::string, int> &kinds, std::vector<const dxfrLine *> &lines)
{
    std::string name = e.dxfName();
    if (name == "LWPOLYLINE")
        name = "POLYLINE";
    static const char *const known[] = {"BLOCK",    "POINT",  "LINE",   "ARC",  "CIRCLE", "ELLIPSE",
                                        "POLYLINE", "SPLINE", "INSERT", "TEXT", "MTEXT"};
    // Entities that Counter has no method for, such as ENDBLK and VERTEX, must stay out, since the
    // maps are compared whole.
    for (const char *k : known)
        if (name == k)
            ++kinds[name];
    if (e.kind() == dxfrKindLine)
        lines.push_back(static_cast<const dxfrLine *>(&e));
    // Inserts are not followed: a block's content is counted once, where it is defined.
    if (e.kind() == dxfrKindBlock)
        for (const auto &c : static_cast<const dxfrBlock &>(e).entities())
            tally(*c, kinds, lines);
}

} // namespace

class DxflibReadsOurText : public testing::TestWithParam<const char *> {};

TEST_P(DxflibReadsOurText, SameEntities)
{
    Parsed p(readFile(fixturePath(GetParam())));
    ASSERT_TRUE(p.ok);
    std::map<std::string, int> ours;
    std::vector<const dxfrLine *> ourLines;
    // Lines are later compared by index, so blocks have to be tallied before entities, in the
    // order dxflib meets them.
    if (auto *blocks = p.model.blocksSection())
        for (const auto &b : blocks->blocks())
            tally(*b, ours, ourLines);
    for (dxfrEntity *e : p.entities())
        tally(*e, ours, ourLines);
    // Two empty maps would compare equal and prove nothing.
    ASSERT_FALSE(ours.empty());

    char *data = nullptr;
    size_t size = 0;
    // open_memstream makes data and size valid when the stream is flushed or closed, so fclose has
    // to come before the text is read, and out.close() before that. The buffer is malloc memory
    // that the test frees itself after copying it.
    std::FILE *f = open_memstream(&data, &size);
    ASSERT_TRUE(f);
    dxfrOutput out;
    ASSERT_TRUE(out.attach(f));
    ASSERT_TRUE(p.model.write(out));
    ASSERT_TRUE(out.close());
    std::fclose(f);
    std::istringstream text(std::string(data, size));
    std::free(data);

    Counter theirs;
    DL_Dxf dxf;
    ASSERT_TRUE(dxf.in(text, &theirs));
    EXPECT_EQ(theirs.kinds, ours);
    // The loop indexes both lists, so a difference in length has to end the test here.
    ASSERT_EQ(theirs.lines.size(), ourLines.size());
    for (size_t i = 0; i < ourLines.size(); ++i) {
        // Exact comparison: the writer's text must read back to the same double, down to the last
        // bit.
        EXPECT_EQ(theirs.lines[i].x1, ourLines[i]->start().x);
        EXPECT_EQ(theirs.lines[i].y1, ourLines[i]->start().y);
        EXPECT_EQ(theirs.lines[i].x2, ourLines[i]->end().x);
        EXPECT_EQ(theirs.lines[i].y2, ourLines[i]->end().y);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DxflibReadsOurText, testing::Values("drawing.dxf", "blocks.dxf", "polylines.dxf"));
