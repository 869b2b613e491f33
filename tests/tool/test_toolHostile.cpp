// Hostile ".dare" files: each ends in the reader's result code with what
// could be read kept and nothing read beyond its chunk; the sanitizers watch
// for overruns, crashes and leaks. Values a settings dialog edits come back
// within the dialog's ranges, and text fields within their areas.

#include "tool/toolTestSupport.h"

#include "model/entityGroup.h"

#include <functional>

namespace tool {
namespace {

// Builds ".dare" files in memory, damages them or fills them with extreme values, loads them into
// the fixture's project and compares what is left. fileWith writes the form start, lets the caller
// add chunks and closes the form, so a test spells out just the bytes it cares about. The table of
// damaged files is loaded from memory and again from disk; the other tests cut, nest or patch a
// file of their own. Tests that load repeatedly put the defaults back and empty the root group
// first, because the project is shared between the passes.
std::vector<uint8_t> fileWith(const std::function<void(builder &)> &chunks)
{
    builder b;
    dareFileStart(b);
    chunks(b);
    b.end();
    return b.bytes;
}

// One row of the damage table. The bytes come from a function, so they are built when the row runs
// and not while the table is filled.
struct hostileCase {
    const char *what;
    std::function<std::vector<uint8_t>()> file;
    int result;
    size_t pens; // pens after the load (the defaults are 2)
    int rootChildren; // elements that must survive at the top level
    // Rows that leave this out keep it null, and the name check is skipped for them.
    const char *lastName = nullptr; // the name of the last of them
};

std::vector<hostileCase> hostileCases()
{
    std::vector<hostileCase> cases;
    cases.push_back({"empty file", [] { return std::vector<uint8_t>(); }, PROJECT_LOAD_NOT_IFF, 2, 0});
    // Six bytes are enough to recognise "FORM" but end before the form type, so the result differs
    // from that of the empty file.
    cases.push_back({"form header cut short", [] { return std::vector<uint8_t>{'F', 'O', 'R', 'M', 0, 0}; },
                     PROJECT_LOAD_WRONG_FORM, 2, 0});
    cases.push_back({"an IFF file of another form",
                     [] {
                         builder b;
                         b.begin("FORM");
                         b.ascii("ILBM");
                         b.end();
                         return b.bytes;
                     },
                     PROJECT_LOAD_WRONG_FORM, 2, 0});
    cases.push_back({"container length that lies",
                     [] {
                         std::vector<uint8_t> f = fileWith([](builder &b) { primaryChunk(b, u"a"); });
                         // Bytes 4 to 7 hold the form's length. With 0xFFFFFFFF there, which is -1
                         // as a signed number, the element inside must still be found, so the
                         // reader has to go by the bytes it really has.
                         f[4] = f[5] = f[6] = f[7] = 0xFF;
                         return f;
                     },
                     PROJECT_LOAD_OK, 2, 1, "a"});
    cases.push_back({"pen chunk longer than the file",
                     [] {
                         return fileWith([](builder &b) {
                             // The chunk header is written by hand, since begin and end would fill
                             // in the true length. It claims 0x7FFFFFF0 bytes while 24 follow. The
                             // expected count of 1 means that the cut pen is kept and takes the
                             // place of the two defaults.
                             b.ascii("TPEN");
                             b.u32(0x7FFFFFF0);
                             b.u32(75000);
                             b.zeros(20);
                         });
                     },
                     PROJECT_LOAD_OK, 1, 0});
    cases.push_back({"negative pen length is an empty chunk",
                     [] {
                         return fileWith([](builder &b) {
                             b.ascii("TPEN");
                             // As a signed number this length is negative. Taken as empty, the
                             // next chunk starts right behind the length, which is why "after"
                             // must be found and the two default pens stay.
                             b.u32(0x80000000u);
                             primaryChunk(b, u"after");
                         });
                     },
                     PROJECT_LOAD_OK, 2, 1, "after"});
    cases.push_back({"zero-length pen chunk",
                     [] {
                         return fileWith([](builder &b) {
                             b.ascii("TPEN");
                             // An empty pen chunk must not produce a pen, so the count stays at
                             // the two defaults.
                             b.u32(0);
                             primaryChunk(b, u"after");
                         });
                     },
                     PROJECT_LOAD_OK, 2, 1, "after"});
    cases.push_back({"header cut inside the length",
                     [] {
                         std::vector<uint8_t> f = fileWith([](builder &b) { primaryChunk(b, u"a"); });
                         // The tail is appended after the form was closed, so it also lies outside
                         // the form's own length. It has the four id bytes but two of the four
                         // length bytes.
                         const uint8_t tail[] = {'T', 'P', 'E', 'N', 0, 0};
                         f.insert(f.end(), tail, tail + sizeof(tail));
                         return f;
                     },
                     PROJECT_LOAD_OK, 2, 1, "a"});
    cases.push_back({"element chunk longer than the file",
                     [] {
                         std::vector<uint8_t> f = fileWith([](builder &b) { primaryChunk(b, u"a"); });
                         // The claimed length is 0x7FFFFFFF, but four bytes follow, less than a
                         // sub-chunk header needs. No second element may come out of it.
                         const uint8_t tail[] = {'E', 'N', 'T', 'Y', 0x7F, 0xFF, 0xFF, 0xFF, 'E', 'N', 'T', 'P'};
                         f.insert(f.end(), tail, tail + sizeof(tail));
                         return f;
                     },
                     PROJECT_LOAD_OK, 2, 1, "a"});
    cases.push_back({"sub-chunk longer than its parent",
                     [] {
                         return fileWith([](builder &b) {
                             b.begin("ENTY");
                             b.ascii("ENTP");
                             // The parent's length is correct at 108 bytes: 8 of sub-chunk header
                             // and 100 zeros. The reader has to stop at the parent's end and go on
                             // from there, otherwise "after" would be swallowed. The damaged
                             // element itself is not kept.
                             b.u32(0x7FFFFFFF);
                             b.zeros(100);
                             b.end();
                             primaryChunk(b, u"after");
                         });
                     },
                     PROJECT_LOAD_OK, 2, 1, "after"});
    cases.push_back({"negative sub-chunk length in a group",
                     [] {
                         return fileWith([](builder &b) {
                             b.begin("ENTG");
                             b.ascii("DATA");
                             // Read as signed this is -16. Added to a read position it would lead
                             // backwards, so the row also shows that the reader still moves on to
                             // "after".
                             b.u32(0xFFFFFFF0u);
                             b.end();
                             primaryChunk(b, u"after");
                         });
                     },
                     PROJECT_LOAD_OK, 2, 1, "after"});
    cases.push_back({"group members before the group's record",
                     [] {
                         return fileWith([](builder &b) {
                             b.begin("ENTG");
                             // The member stands before the "DATA" record that describes its
                             // group. With one root child expected, neither the group nor "orphan"
                             // may turn up at the top level.
                             primaryChunk(b, u"orphan");
                             record r;
                             golden::element(b, "DATA", r, {}, nullptr);
                             b.end();
                             primaryChunk(b, u"after");
                         });
                     },
                     PROJECT_LOAD_OK, 2, 1, "after"});
    cases.push_back({"groups nested far too deep",
                     [] {
                         return fileWith([](builder &b) {
                             const int depth = 400;
                             record r;
                             r.name = u"g";
                             // Each level gets its own record, so the groups are well formed and
                             // depth is the single problem. The two survivors at the top are the
                             // outermost group and "after".
                             for (int i = 0; i < depth; ++i) {
                                 b.begin("ENTG");
                                 golden::element(b, "DATA", r, {}, nullptr);
                             }
                             primaryChunk(b, u"deepest");
                             for (int i = 0; i < depth; ++i)
                                 b.end();
                             primaryChunk(b, u"after");
                         });
                     },
                     PROJECT_LOAD_OK, 2, 2, "after"});
    cases.push_back({"groups nested without records",
                     [] {
                         return fileWith([](builder &b) {
                             // No level has a record, so none of the 5000 groups can be kept, yet
                             // the reader must get through all of them without exhausting the
                             // stack and then find "after".
                             for (int i = 0; i < 5000; ++i)
                                 b.begin("ENTG");
                             for (int i = 0; i < 5000; ++i)
                                 b.end();
                             primaryChunk(b, u"after");
                         });
                     },
                     PROJECT_LOAD_OK, 2, 1, "after"});
    return cases;
}

class toolHostileTest : public toolFileTest {};

// Runs each row twice, from memory with the full set of checks and from disk with the result and
// the child count.
TEST_F(toolHostileTest, EveryDamagedFileEndsInItsResult)
{
    for (const hostileCase &c : hostileCases()) {
        SCOPED_TRACE(c.what);
        // Both resets are needed between rows: the row with the overlong pen chunk leaves one pen,
        // while the row behind it expects the two defaults.
        setProjectDefaults(&project);
        project.rootGroup->removeAll(true);
        const std::vector<uint8_t> bytes = c.file();
        EXPECT_EQ(loadBytes(bytes, &project), c.result);
        EXPECT_EQ(project.pens.size(), c.pens);
        EXPECT_EQ(project.rootGroup->getChildCount(), c.rootChildren);
        // A wrong child count above does not stop the test, so the emptiness check keeps back()
        // from being called on an empty list.
        if (c.lastName && !project.rootGroup->children.empty()) {
            EXPECT_EQ(project.rootGroup->children.back()->name, c.lastName);
        }
        // The same bytes from a file take the same road.
        const std::string path = folder.file("hostile.dare");
        writeFile(path, bytes);
        setProjectDefaults(&project);
        project.rootGroup->removeAll(true);
        EXPECT_EQ(vadoProject().load(path, &project, false), c.result);
        EXPECT_EQ(project.rootGroup->getChildCount(), c.rootChildren);
    }
}

// A ".dare" file cut after any chunk still reads as a project, but the
// reader says it was read incompletely (the document then reports it and
// counts the project as changed).
TEST_F(toolHostileTest, AFileCutShortIsReadIncompletely)
{
    // The settings and pens as every file holds them, so that only the cut
    // is wrong with a copy.
    const goldenContent g;
    const std::vector<uint8_t> file = fileWith([&](builder &b) {
        projectChunk(b, g.project);
        penChunk(b, g.pens[0]);
        primaryChunk(b, u"first");
        primaryChunk(b, u"second");
    });
    // Twelve bytes are the form id, its length and the form type, the least that passes as a
    // project. The loop includes the full size, so its last pass checks that an uncut file is not
    // reported.
    for (size_t size = 12; size <= file.size(); ++size) {
        SCOPED_TRACE("cut at " + std::to_string(size));
        setProjectDefaults(&project);
        project.rootGroup->removeAll(true);
        const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
        chunkReader in(cut.data(), cut.size());
        // A new reader for each cut, so that the answer below belongs to this pass and not to an
        // earlier one.
        vadoProject reader;
        ASSERT_EQ(reader.load(in, &project, false), PROJECT_LOAD_OK);
        // This holds for a cut exactly between two chunks too, where each chunk that was read is
        // whole.
        EXPECT_EQ(reader.readIncompletely(), size < file.size());
    }
}

TEST_F(toolHostileTest, DeepNestingIsCutAtTheLimit)
{
    // Twenty levels more than the limit, so the cut falls well inside the nesting and not at its
    // innermost group.
    const int depth = WALK_MAX_DEPTH + 20;
    const std::vector<uint8_t> file = fileWith([&](builder &b) {
        record r;
        r.name = u"g";
        for (int i = 0; i < depth; ++i) {
            b.begin("ENTG");
            // The record comes before the next group opens, so a group cannot be dropped for
            // lacking one.
            golden::element(b, "DATA", r, {}, nullptr);
        }
        primaryChunk(b, u"deepest");
        for (int i = 0; i < depth; ++i)
            b.end();
    });
    // Counts what was left out by its topmost group: the 20 surplus groups and "deepest" go
    // together and are reported as 1.
    unsigned dropped = 0;
    ASSERT_EQ(loadBytes(file, &project, false, &dropped), PROJECT_LOAD_OK);
    EXPECT_EQ(dropped, 1u) << "the first group too deep is left out with everything in it";
    int levels = 0;
    // Follows the first child downwards from the root group. The root itself is not counted; each
    // child that is a group adds 1, and an empty group or an element that is no group ends the
    // walk.
    for (const entityBase *at = project.rootGroup; isGroupElement(at);) {
        const auto *group = static_cast<const entityGroup *>(at);
        if (group->children.empty())
            break;
        at = group->children.front();
        levels += isGroupElement(at);
    }
    EXPECT_EQ(levels, WALK_MAX_DEPTH);
}

TEST_F(toolHostileTest, ProjectValuesComeBackWithinTheDialogRanges)
{
    // Values go into the file unchecked, and the row's function looks at the project after
    // loading.
    struct rangeCase {
        const char *what;
        projectValues values;
        std::function<void(const projectData &)> check;
    };
    std::vector<rangeCase> cases;
    {
        projectValues v;
        // Zero and negative numbers both end at the lower limit of 10, for the extents as well as
        // the grid.
        v.area[0] = 0;
        v.area[1] = -5;
        v.grid[0] = 0;
        v.grid[1] = -1;
        cases.push_back({"zero and negative extents and grid", v, [](const projectData &p) {
                             EXPECT_EQ(p.workingAreaWidth, 10);
                             EXPECT_EQ(p.workingAreaHeight, 10);
                             EXPECT_EQ(p.gridX, 10);
                             EXPECT_EQ(p.gridY, 10);
                         }});
    }
    {
        projectValues v;
        // The indexes are width, height, left and top. The corner may be negative, so INT32_MIN
        // becomes -2000000, while the width stops at 2000000. The grid is just one above its limit
        // of 1000000.
        v.area[0] = INT32_MAX;
        v.area[2] = INT32_MIN;
        v.area[3] = 2500000;
        v.grid[0] = 1000001;
        cases.push_back({"extents and corner too large", v, [](const projectData &p) {
                             EXPECT_EQ(p.workingAreaWidth, 2000000);
                             EXPECT_EQ(p.workingAreaLeft, -2000000);
                             EXPECT_EQ(p.workingAreaTop, 2000000);
                             EXPECT_EQ(p.gridX, 1000000);
                         }});
    }
    {
        projectValues v;
        // An unknown dot style falls back to 0 and not to the nearest known one. The numbers are
        // limited instead: 0 edges become 3, both radii become 1 and a slope of 100001 becomes
        // 100000.
        v.dotStyle = 9;
        v.dot[0] = 0;
        v.dot[1] = -400;
        v.dot[2] = 0;
        v.dot[3] = 100001;
        cases.push_back({"custom dot", v, [](const projectData &p) {
                             EXPECT_EQ(p.customDot.dotStyle, 0);
                             EXPECT_EQ(p.customDot.dotEdges, 3);
                             EXPECT_EQ(p.customDot.dotOuterRadius, 1);
                             EXPECT_EQ(p.customDot.dotInnerRadius, 1);
                             EXPECT_EQ(p.customDot.dotSlope, 100000);
                         }});
    }
    {
        projectValues v;
        // 40 edges come back as 32, the upper limit. The other values checked are those
        // projectValues starts with, and they must pass unchanged.
        v.dot[0] = 40;
        cases.push_back({"values in range stay", v, [](const projectData &p) {
                             EXPECT_EQ(p.workingAreaWidth, 120000);
                             EXPECT_EQ(p.workingAreaLeft, -60000);
                             EXPECT_EQ(p.gridY, 1500);
                             EXPECT_EQ(p.customDot.dotEdges, 32);
                             EXPECT_EQ(p.customDot.dotSlope, 100);
                         }});
    }
    for (const rangeCase &c : cases) {
        SCOPED_TRACE(c.what);
        setProjectDefaults(&project);
        ASSERT_EQ(loadBytes(fileWith([&](builder &b) { projectChunk(b, c.values); }), &project), PROJECT_LOAD_OK);
        c.check(project);
    }
}

TEST_F(toolHostileTest, UnterminatedTextFieldsAreCutWithinTheirAreas)
{
    projectValues v;
    // A name whose 64-byte text area holds no zero unit, and behind it no
    // zero either; a unit filling its 16 bytes; garbage in the bytes that
    // are always 0.
    v.names[0].assign(128, 0);
    // The text is big-endian UTF-16, so the letter goes into the second byte of each unit. The 128
    // bytes hold 64 units, twice what the text area takes.
    for (size_t i = 0; i < 128; i += 2)
        v.names[0][i + 1] = 'N';
    v.units[0].assign(32, 0);
    for (size_t i = 0; i < 32; i += 2)
        v.units[0][i + 1] = 'U';
    // A name whose last two units are the halves of a surrogate pair.
    v.names[1].assign(128, 0);
    for (size_t i = 0; i < 128; i += 2)
        v.names[1][i + 1] = 'A';
    // Bytes 60 to 63 are units 30 and 31, the last two of the area. Room for the zero unit costs
    // unit 31, and unit 30 would then be half a character, so it has to go as well and 30 letters
    // remain.
    v.names[1][60] = 0xD8;
    v.names[1][61] = 0x34;
    v.names[1][62] = 0xDD;
    v.names[1][63] = 0x1E;
    std::vector<uint8_t> file = fileWith([&](builder &b) {
        projectChunk(b, v);
        // The name is left empty here and overwritten in the finished bytes below.
        toolPen pen{{75000, 1, 1000, 1000, 0, 0, 0, 1}, 0, 0, 0, u"", {0, 0, 0, 0, 0}};
        penChunk(b, pen);
    });
    // The pen name: 128 bytes of text without a zero unit.
    const size_t penNameAt = file.size() - 328 + 48;
    for (size_t i = 0; i < 128; i += 2) {
        file[penNameAt + i] = 0;
        file[penNameAt + i + 1] = 'P';
    }
    // The always-zero bytes of name 0 (offset 128 of the field in PROJ).
    const size_t proj = 12 + (8 + 8) + (8 + 4) + 8; // form header, ANNO "Vardelo ", VERS, PROJ header
    // The parts of proj add up to 48, so the garbage goes to bytes 260 to 263 of the file.
    for (size_t i = 0; i < 4; ++i)
        file[proj + 84 + 128 + i] = 0xEE;

    ASSERT_EQ(loadBytes(file, &project), PROJECT_LOAD_OK);
    // 64 bytes are 32 units, and one is given up for the zero unit, which leaves 31. In the same
    // way 16 bytes give 7 letters for the unit.
    EXPECT_EQ(customName(project, 0), std::string(31, 'N'));
    EXPECT_EQ(customUnit(project, 0), std::string(7, 'U'));
    EXPECT_EQ(utf16beToString(project.customParamNames[1], CUSTOM_NAME_TEXT_SIZE), wxString(std::string(30, 'A')))
        << "no half of a pair is left alone";
    // The garbage must be gone after loading, not merely ignored when the name is shown.
    EXPECT_EQ(project.customParamNames[0][128], 0);
    ASSERT_EQ(project.pens.size(), 1u);
    // The pen's text area is larger: 128 bytes are 64 units, so 63 letters and the zero unit.
    EXPECT_EQ(penName(project.pens[0]), std::string(63, 'P'));

    // Written back, every field holds its zero unit within its area.
    const std::string path = folder.file("cut.dare");
    ASSERT_EQ(vadoProject().save(path, &project, true), RESULT_OK);
    const std::vector<uint8_t> written = chunkPayload(readFile(path), "PROJ");
    ASSERT_EQ(written.size(), 924u);
    // Bytes 62 and 63 are unit 31, the last of the name's text area, and hold its zero unit.
    EXPECT_EQ(written[84 + 62], 0);
    EXPECT_EQ(written[84 + 63], 0);
    EXPECT_EQ(be32(written, 84 + 128), 0u);
}

TEST_F(toolHostileTest, ElementNamesAreReadWithinTheirField)
{
    record r;
    r.name = std::u16string(128, u'E'); // the whole 256-byte field, no zero unit
    // Has to agree with the single point handed over with the record below.
    r.pointCount = 1;
    const std::vector<filePoint> point{{0, 0, 0, 1}};
    const std::vector<uint8_t> file = fileWith([&](builder &b) {
        b.begin("ENTY");
        golden::element(b, "ENTP", r, {}, &point);
        b.end();
    });
    ASSERT_EQ(loadBytes(file, &project), PROJECT_LOAD_OK);
    ASSERT_EQ(project.rootGroup->getChildCount(), 1);
    const wxString name = childAt(project.rootGroup, 0)->name;
    // The exact length is left open, so the reader may or may not give up a unit for a terminator.
    // What counts is that nothing from behind the field appears, which the check for other letters
    // covers.
    EXPECT_LE(name.length(), 128u);
    EXPECT_EQ(name.find_first_not_of('E'), wxString::npos);
}

TEST_F(toolHostileTest, PenVersionOtherThanOneCarriesNoCustomParameters)
{
    // Custom parameters other than 0 are in the file, so the zeros expected below cannot simply be
    // what was stored.
    toolPen pen{{75000, 50000, 1000000, 1000000, 1, 2, 3, 4}, 0xE5, 0xD0D0FF, 1, u"Alt", {1, 2, 3, 4, 5}};
    pen.version = 0x01000000; // a version 1 in the other byte order
    ASSERT_EQ(loadBytes(fileWith([&](builder &b) { penChunk(b, pen); }), &project), PROJECT_LOAD_OK);
    ASSERT_EQ(project.pens.size(), 1u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(project.pens[0]->customParams[i], 0);
    // The sixth value of the pen still arrives, so an unknown version costs the custom parameters
    // and not the whole pen.
    EXPECT_EQ(project.pens[0]->toolOnDelay, 2);
}

} // namespace
} // namespace tool
