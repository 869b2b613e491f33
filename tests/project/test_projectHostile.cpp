// Hostile project files: each must end in the reader's result code with the
// damaged part left out and counted, and nothing else lost; the sanitizers
// watch for crashes, overruns and leaks.

#include "project/projectTestSupport.h"

#include <functional>

namespace {

using golden::builder;
using golden::filePoint;
using golden::record;

// Builds small project files in memory, each damaged in one chosen way, loads them and compares
// result code, dropped count and surviving elements with what is expected. The helpers nest:
// fileWith writes the start of a file and a pen, then calls a lambda that adds element chunks
// through primaryChunk or imageChunk. hostileCases collects these files in a table that one test
// walks through. The other tests load directly to look closer at point limits, nesting depth,
// truncation, container length and flipped bytes. A file is only well formed when each begin has
// its end, so damage is added either by writing tag and length by hand or by patching the finished
// bytes.
record named(const char16_t *name, const char16_t *path = u"")
{
    record r;
    r.name = name;
    r.path = path;
    return r;
}

// An ENTY chunk with one primary element.
void primaryChunk(builder &b, const record &r, const std::vector<filePoint> &points,
                  const std::vector<uint8_t> &data = {})
{
    // ENTY is the outer chunk and ENTP the element's record inside it. The damaged cases rebuild
    // this pair by hand when they need a wrong length in one of the two.
    b.begin("ENTY");
    golden::element(b, "ENTP", r, data, &points);
    b.end();
}

// A file with the given element chunks after a pen.
std::vector<uint8_t> fileWith(const std::function<void(builder &)> &elements)
{
    // The builder is local to each call, so the cases share no bytes. The pen comes first, so the
    // damaged elements follow a chunk that is in order.
    builder b;
    golden::fileStart(b);
    golden::penChunk(b, golden::goldenContent().pens[0]);
    elements(b);
    // Closes the container opened by fileStart. The callback must have closed its own chunks by
    // then, or this would end the wrong one.
    b.end();
    return b.bytes;
}

// An LTIM chunk with a raw image header and the given data after it.
void imageChunk(builder &b, uint32_t width, uint32_t height, uint32_t bits, int32_t archiveSize,
                const std::vector<uint8_t> &data)
{
    // The record and its two corner points are valid, so a case that expects the picture to be
    // dropped depends only on the image header or on the data behind it.
    b.begin("LTIM");
    record r = named(u"Picture");
    r.pointCount = 2;
    const std::vector<filePoint> corners{{0, 0, 0, 0}, {1000, -1000, 0, 0}};
    golden::elementBody(b, r, {}, &corners);
    // The product is taken in 32 bits and may wrap: 65536 x 65536 gives 0, so the block then
    // claims just 32 bytes. The 32 is the size of the image header that follows: four 32-bit
    // fields, 8 zero bytes, the archive size and a last 32-bit field.
    b.subHeader(width * height * 3 + 32);
    b.u32(width);
    b.u32(height);
    b.u32(bits);
    b.u32(0);
    b.zeros(8);
    // An archive size of 0 means that raw pixels follow the header. Any other value is the length
    // of a ZIP archive holding them.
    b.i32(archiveSize);
    b.u32(0);
    b.raw(data);
    b.end();
}

// Gives bytes that differ from their neighbours, 0, 7, 14 and so on, wrapping at 256 (index 37
// gives 259, stored as 3). The data is the same on each run, so a failure can be repeated.
std::vector<uint8_t> pixels(size_t count)
{
    std::vector<uint8_t> p(count);
    for (size_t i = 0; i < count; ++i)
        p[i] = static_cast<uint8_t>(i * 7);
    return p;
}

// One row of the table. The file is a function rather than bytes, so it is built only when its row
// is run, and a large file does not stay in memory beside the others.
struct hostileCase {
    const char *what;
    std::function<std::vector<uint8_t>()> file;
    int result;
    // Counts lost elements, not lost bytes or chunks: a group dropped with its contents counts
    // once, and a damaged settings chunk such as PROJ does not count at all.
    unsigned dropped;
    int rootChildren; // elements that must survive at the top level
};

// Coordinates are stored in units of 1/10000, so the second point loads with x = 1.0. A point
// takes 16 bytes in the file, which makes this block 32 bytes long.
const std::vector<filePoint> twoPoints{{0, 0, 0, 0}, {10000, 0, 0, 1}};

// Most rows add a valid element called "after" behind the damage. If the reader lost its place or
// gave up, that element would be missing and rootChildren would not match.
std::vector<hostileCase> hostileCases()
{
    std::vector<hostileCase> cases;
    cases.push_back({"empty file", [] { return std::vector<uint8_t>(); }, PROJECT_LOAD_NOT_IFF, 0, 0});
    // The container is a proper FORM and only its type differs, so this must be told apart from
    // data that is no container at all.
    cases.push_back({"form of the tool edition",
                     [] {
                         builder b;
                         b.begin("FORM");
                         b.ascii("DARE");
                         b.end();
                         return b.bytes;
                     },
                     PROJECT_LOAD_WRONG_FORM, 0, 0});
    cases.push_back({"container length that lies",
                     [] {
                         std::vector<uint8_t> f = fileWith([](builder &b) { primaryChunk(b, named(u"a"), twoPoints); });
                         // Bytes 4 to 7 are the container's length. It now claims nearly 4 GiB,
                         // yet the element is still read because the real end of the data sets the
                         // limit.
                         f[4] = f[5] = f[6] = f[7] = 0xFF;
                         return f;
                     },
                     PROJECT_LOAD_OK, 0, 1});
    cases.push_back({"huge top-level length",
                     [] {
                         builder b;
                         golden::fileStart(b);
                         b.ascii("PROJ");
                         // Written by hand because the length has to exceed the 40 bytes that
                         // follow. The load still succeeds, without elements and with nothing
                         // counted.
                         b.u32(0x7FFFFFF0);
                         b.zeros(40);
                         b.end();
                         return b.bytes;
                     },
                     PROJECT_LOAD_OK, 0, 0});
    cases.push_back({"negative top-level length is an empty chunk",
                     [] {
                         return fileWith([](builder &b) {
                             b.ascii("ENTY");
                             // As a signed number this is the lowest 32-bit value. Taken as length
                             // 0, it lets the next chunk start right after this 8-byte header, so
                             // "after" is found.
                             b.u32(0x80000000u);
                             primaryChunk(b, named(u"after"), twoPoints);
                         });
                     },
                     PROJECT_LOAD_OK, 0, 1});
    cases.push_back({"negative sub-chunk length",
                     [] {
                         return fileWith([](builder &b) {
                             b.begin("ENTY");
                             b.ascii("ENTP");
                             // This is -1 as a signed length. The sub-chunk is passed over without
                             // being counted, unlike the oversized one in the next case, which
                             // counts as a dropped element.
                             b.u32(0xFFFFFFFFu);
                             b.end();
                             primaryChunk(b, named(u"after"), twoPoints);
                         });
                     },
                     PROJECT_LOAD_OK, 0, 1});
    cases.push_back({"sub-chunk longer than its parent",
                     [] {
                         return fileWith([](builder &b) {
                             b.begin("ENTY");
                             b.ascii("ENTP");
                             // The ENTY chunk around it has a true length with only 100 bytes for
                             // the content. The reader has to stop at the parent's end, otherwise
                             // it would swallow "after" as part of this record.
                             b.u32(0x7FFFFFFF);
                             b.zeros(100);
                             b.end();
                             primaryChunk(b, named(u"after"), twoPoints);
                         });
                     },
                     PROJECT_LOAD_OK, 1, 1});
    cases.push_back({"point count larger than its block",
                     [] {
                         return fileWith([](builder &b) {
                             record r = named(u"many");
                             // Only the count in the record is wrong while the block itself is
                             // whole, so the element is kept. PointCountIsLimitedToTheBlock checks
                             // how many points it ends up with.
                             r.pointCount = 0xFFFFFFFFu;
                             primaryChunk(b, r, twoPoints);
                         });
                     },
                     PROJECT_LOAD_OK, 0, 1});
    cases.push_back({"point block longer than its chunk",
                     [] {
                         return fileWith([](builder &b) {
                             b.begin("ENTY");
                             b.begin("ENTP");
                             record r = named(u"cut");
                             r.pointCount = 100;
                             golden::elementBody(b, r, {}, nullptr);
                             // 100 points of 16 bytes make 1600, so count and block size agree,
                             // but only 32 bytes follow. Here the block is what lies, so the
                             // element is dropped rather than shortened.
                             b.subHeader(1600);
                             b.zeros(32);
                             b.end();
                             b.end();
                             primaryChunk(b, named(u"after"), twoPoints);
                         });
                     },
                     PROJECT_LOAD_OK, 1, 1});
    cases.push_back({"plug-in block longer than its chunk",
                     [] {
                         return fileWith([](builder &b) {
                             b.begin("ENTY");
                             b.begin("ENTP");
                             record r = named(u"line", u"priplugins/libline.so");
                             golden::elementBody(b, r, {}, nullptr);
                             // elementBody wrote an empty block; make it claim 2 GiB.
                             const size_t at = b.bytes.size() - 12;
                             // A block header is 16 bytes with its length at offset 4, which is 12
                             // bytes before the end. Numbers are stored high byte first, so
                             // setting this byte turns a length of 0 into 0x7F000000.
                             b.bytes[at] = 0x7F;
                             b.end();
                             b.end();
                         });
                     },
                     PROJECT_LOAD_OK, 1, 0});
    cases.push_back({"record cut short",
                     [] {
                         return fileWith([](builder &b) {
                             b.begin("ENTY");
                             b.begin("ENTP");
                             // A full record is 668 bytes. The header says so, but the chunk ends
                             // after 300 of them.
                             b.subHeader(668);
                             b.zeros(300);
                             b.end();
                             b.end();
                         });
                     },
                     PROJECT_LOAD_OK, 1, 0});
    // 65535 x 65535 pixels at 3 bytes each are about 12.9 GB, claimed by 30 bytes of data. The
    // picture must be refused by its size before memory is asked for.
    cases.push_back({"huge picture",
                     [] { return fileWith([](builder &b) { imageChunk(b, 65535, 65535, 24, 0, pixels(30)); }); },
                     PROJECT_LOAD_OK, 1, 0});
    // 65536 x 65536 is exactly 2 to the power of 32, which is 0 in 32 bits. A size check done in
    // 32 bits would take this for an empty picture that fits anywhere.
    cases.push_back({"picture size beyond 32 bits",
                     [] { return fileWith([](builder &b) { imageChunk(b, 0x10000, 0x10000, 24, 0, pixels(30)); }); },
                     PROJECT_LOAD_OK, 1, 0});
    // 100 x 100 pixels need 30000 bytes and 300 are there, just one row. Raw pixels that fall
    // short drop the element, whereas a short archive entry is filled up with black.
    cases.push_back({"picture larger than its data",
                     [] { return fileWith([](builder &b) { imageChunk(b, 100, 100, 24, 0, pixels(300)); }); },
                     PROJECT_LOAD_OK, 1, 0});
    cases.push_back({"zero-sized picture", [] { return fileWith([](builder &b) { imageChunk(b, 0, 5, 24, 0, {}); }); },
                     PROJECT_LOAD_OK, 1, 0});
    // The 64 bytes of data are more than a 2 x 2 picture needs even at 32 bits (16 bytes), so the
    // depth alone causes the drop. The four rows share one name, so a failure's trace does not
    // tell which depth it was.
    for (uint32_t bits : {8u, 16u, 32u, 0u}) {
        cases.push_back({"bits per pixel other than 24",
                         [bits] { return fileWith([bits](builder &b) { imageChunk(b, 2, 2, bits, 0, pixels(64)); }); },
                         PROJECT_LOAD_OK, 1, 0});
    }
    cases.push_back({"broken ZIP",
                     [] {
                         return fileWith([](builder &b) {
                             // The archive size matches the 40 bytes present, so the size check
                             // passes and the failure comes from reading bytes that form no ZIP
                             // archive.
                             imageChunk(b, 2, 2, 24, 40, pixels(40));
                             primaryChunk(b, named(u"after"), twoPoints);
                         });
                     },
                     PROJECT_LOAD_OK, 1, 1});
    cases.push_back({"ZIP entry with a wrong checksum",
                     [] {
                         std::vector<uint8_t> zip = golden::storedZip("i", pixels(12));
                         // A ZIP local header takes 30 bytes and the name "i" one more, so this is
                         // the sixth content byte. It changes from 35 to 220 while the stored
                         // checksum stays as it was.
                         zip[30 + 1 + 5] ^= 0xFF; // a content byte
                         return fileWith(
                             [zip](builder &b) { imageChunk(b, 2, 2, 24, static_cast<int32_t>(zip.size()), zip); });
                     },
                     PROJECT_LOAD_OK, 1, 0});
    cases.push_back({"archive promising more pixels than it can hold",
                     [] {
                         const std::vector<uint8_t> zip = golden::storedZip("i", pixels(12));
                         return fileWith([zip](builder &b) {
                             // 4000 x 4000 pixels need 48,000,000 bytes, while the entry holds 12.
                             // Deflate expands about 1032 to 1 at best, so an archive this small
                             // cannot hold them.
                             imageChunk(b, 4000, 4000, 24, static_cast<int32_t>(zip.size()), zip);
                         });
                     },
                     PROJECT_LOAD_OK, 1, 0});
    cases.push_back({"archive size beyond its chunk",
                     [] {
                         const std::vector<uint8_t> zip = golden::storedZip("i", pixels(12));
                         // The archive itself is intact and fits the picture. Only its stated size
                         // runs past the end of the chunk.
                         return fileWith([zip](builder &b) { imageChunk(b, 2, 2, 24, 0x7FFFFFFF, zip); });
                     },
                     PROJECT_LOAD_OK, 1, 0});
    cases.push_back({"entry data before its members",
                     [] {
                         return fileWith([](builder &b) {
                             b.begin("ENTY");
                             // An ENTI is only accepted once the ENTP it belongs to has been read.
                             // When it comes first, the whole ENTY is given up and counted once,
                             // so "never" is lost with it.
                             golden::element(b, "ENTI", named(u"input", u"inputplugins/libcount.so"), {}, &twoPoints);
                             golden::element(b, "ENTP", named(u"never"), {}, &twoPoints);
                             b.end();
                             primaryChunk(b, named(u"after"), twoPoints);
                         });
                     },
                     PROJECT_LOAD_OK, 1, 1});
    cases.push_back({"group members before the group's record",
                     [] {
                         return fileWith([](builder &b) {
                             b.begin("ENTG");
                             // The DATA record makes the group, so a member in front of it has no
                             // group to go into. The group chunk counts as one loss together with
                             // its orphan.
                             primaryChunk(b, named(u"orphan"), twoPoints);
                             golden::element(b, "DATA", named(u"group"), {}, nullptr);
                             b.end();
                             primaryChunk(b, named(u"after"), twoPoints);
                         });
                     },
                     PROJECT_LOAD_OK, 1, 1});
    cases.push_back({"unknown element library",
                     [] {
                         return fileWith([](builder &b) {
                             // An element whose library is not known cannot be created and is
                             // counted as dropped. The elements after it are not affected.
                             primaryChunk(b, named(u"gone", u"priplugins/libgone.so"), twoPoints);
                             primaryChunk(b, named(u"after"), twoPoints);
                         });
                     },
                     PROJECT_LOAD_OK, 1, 1});
    cases.push_back({"library of another kind",
                     [] {
                         return fileWith([](builder &b) {
                             // The library path belongs to another plug-in kind than a primary
                             // element uses. It must be refused by its kind even though the rest
                             // of the record is in order.
                             primaryChunk(b, named(u"wrong kind", u"addplugins/libhatch.so"), twoPoints);
                         });
                     },
                     PROJECT_LOAD_OK, 1, 0});
    cases.push_back({"scanner bitmap chunk cut short",
                     [] {
                         return fileWith([](builder &b) {
                             b.begin("SCBM");
                             // An SCBM chunk holds an element as well, so 100 bytes, fewer than
                             // the record alone needs, count as one loss.
                             b.zeros(100);
                             b.end();
                             primaryChunk(b, named(u"after"), twoPoints);
                         });
                     },
                     PROJECT_LOAD_OK, 1, 1});
    // A split group without its parameter chunk keeps its defaults and its
    // contents.
    cases.push_back({"split group without SPLT",
                     [] {
                         return fileWith([](builder &b) {
                             b.begin("ENSG");
                             // The two children expected at the top level are this group and
                             // "after". "content" lies inside the group and is not part of that
                             // number.
                             golden::element(b, "DATA", named(u"active"), {}, nullptr);
                             primaryChunk(b, named(u"content"), twoPoints);
                             b.end();
                             primaryChunk(b, named(u"after"), twoPoints);
                         });
                     },
                     PROJECT_LOAD_OK, 0, 2});
    cases.push_back({"move group without MOVE",
                     [] {
                         return fileWith([](builder &b) {
                             b.begin("ENMG");
                             golden::element(b, "DATA", named(u"active"), {}, nullptr);
                             primaryChunk(b, named(u"content"), twoPoints);
                             b.end();
                             primaryChunk(b, named(u"after"), twoPoints);
                         });
                     },
                     PROJECT_LOAD_OK, 0, 2});
    cases.push_back({"active group without its class",
                     [] {
                         return fileWith([](builder &b) {
                             b.begin("ENSL");
                             // Unlike the split and move groups above, this kind has no default to
                             // fall back on. Without its class the group is dropped with "content"
                             // inside it, and the loss counts once.
                             golden::element(b, "DATA", named(u"active"), {}, nullptr);
                             primaryChunk(b, named(u"content"), twoPoints);
                             b.end();
                             primaryChunk(b, named(u"after"), twoPoints);
                         });
                     },
                     PROJECT_LOAD_OK, 1, 1});
    cases.push_back({"deep nesting",
                     [] {
                         return fileWith([](builder &b) {
                             // More levels than the reader allows. The outermost group and "after"
                             // survive, and all that lies below the limit counts as a single loss.
                             const int levels = 3000;
                             for (int i = 0; i < levels; ++i) {
                                 b.begin("ENTG");
                                 golden::element(b, "DATA", named(u"level"), {}, nullptr);
                             }
                             primaryChunk(b, named(u"deepest"), twoPoints);
                             for (int i = 0; i < levels; ++i)
                                 b.end();
                             primaryChunk(b, named(u"after"), twoPoints);
                         });
                     },
                     PROJECT_LOAD_OK, 1, 2});
    cases.push_back({"deep nesting without records",
                     [] {
                         return fileWith([](builder &b) {
                             // With no DATA record on any level, no group can be made, so the
                             // outermost is dropped and counted once. Its 100000 headers are just
                             // 800000 bytes, and a reader that called itself for each level could
                             // run out of stack on them.
                             for (int i = 0; i < 100000; ++i)
                                 b.begin("ENTG");
                             for (int i = 0; i < 100000; ++i)
                                 b.end();
                         });
                     },
                     PROJECT_LOAD_OK, 1, 0});
    return cases;
}

// Adds nothing to the shared fixture and only gives these tests a suite name of their own.
class hostileTest : public projectTest {};

TEST_F(hostileTest, EveryDamagedFileEndsInTheResultCode)
{
    for (const hostileCase &c : hostileCases()) {
        // Names the row in each failure message. The checks below are EXPECT, so one failing row
        // does not hide the rows after it.
        SCOPED_TRACE(c.what);
        projectData target;
        // Needed before loading, since whatever the file does not bring keeps these defaults. The
        // checks below also use rootGroup after a load that failed.
        setProjectDefaults(&target);
        unsigned dropped = 0;
        EXPECT_EQ(loadBytes(c.file(), &target, false, &dropped), c.result);
        EXPECT_EQ(dropped, c.dropped);
        EXPECT_EQ(target.rootGroup->getChildCount(), c.rootChildren);
        // Whatever was read is sound enough to be written again.
        chunkWriter out;
        vadoProject::writeEntities(&target, &out);
        EXPECT_FALSE(out.failed());
    }
}

TEST_F(hostileTest, PointCountIsLimitedToTheBlock)
{
    record r = named(u"many");
    r.pointCount = 0xFFFFFFFFu;
    ASSERT_EQ(loadBytes(fileWith([&](builder &b) { primaryChunk(b, r, twoPoints); }), &project), PROJECT_LOAD_OK);
    entityBase *element = project.rootGroup->getChild(true);
    ASSERT_NE(element, nullptr);
    // The record claims 4294967295 points but the block has 32 bytes, and 32 / 16 leaves 2. The
    // second point is checked as well, to show that it holds real data.
    EXPECT_EQ(element->pointCount, 2u) << "no points invented at the origin";
    EXPECT_DOUBLE_EQ(element->points[1].x, 1.0);
}

TEST_F(hostileTest, DeepNestingKeepsTheLevelsItAllows)
{
    // Tied to the constant, so the test stays just past the limit when the limit changes.
    const int levels = WALK_MAX_DEPTH + 10;
    std::vector<uint8_t> file = fileWith([&](builder &b) {
        for (int i = 0; i < levels; ++i) {
            b.begin("ENTG");
            golden::element(b, "DATA", named(u"level"), {}, nullptr);
        }
        primaryChunk(b, named(u"deepest"), twoPoints);
        for (int i = 0; i < levels; ++i)
            b.end();
    });
    unsigned dropped = 0;
    ASSERT_EQ(loadBytes(file, &project, false, &dropped), PROJECT_LOAD_OK);
    // Ten groups and "deepest" lie beyond the limit, yet they count as one because the reader
    // drops the subtree as a whole.
    EXPECT_EQ(dropped, 1u);
    int depth = 0;
    // Follows the first child downwards and stops at the innermost group kept, which has no child.
    // The group check comes before the cast and guards it.
    for (entityBase *e = project.rootGroup->getChild(true); e && isGroupElement(e);
         e = static_cast<entityGroup *>(e)->getChild(true))
        ++depth;
    EXPECT_EQ(depth, WALK_MAX_DEPTH);
}

TEST_F(hostileTest, TruncationAtEveryOffsetOfTheGoldenFile)
{
    const std::vector<uint8_t> file = golden::goldenFile();
    size_t mostElements = 0;
    // The full size is left out on purpose, since each of these files has to be reported as
    // incomplete.
    for (size_t size = 0; size < file.size(); ++size) {
        SCOPED_TRACE("cut at " + std::to_string(size));
        const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
        projectData target;
        setProjectDefaults(&target);
        // Four bytes are enough to recognise the container tag, and the form type ends at byte 12.
        // A cut at 3 is therefore no container, a cut at 11 has the wrong form, and a cut at 12 is
        // a valid file without chunks.
        const int expected = size < 4 ? PROJECT_LOAD_NOT_IFF : size < 12 ? PROJECT_LOAD_WRONG_FORM : PROJECT_LOAD_OK;
        chunkReader in(cut.data(), cut.size());
        // The reader object is used directly instead of loadBytes because readIncompletely has to
        // be asked after the load.
        vadoProject reader;
        ASSERT_EQ(reader.load(in, &target, false), expected);
        // Whether the cut falls inside a chunk or between two, the file
        // never passes for a whole, smaller project.
        if (expected == PROJECT_LOAD_OK) {
            EXPECT_TRUE(reader.readIncompletely());
        }
        EXPECT_LE(target.rootGroup->getChildCount(), 3);
        EXPECT_LE(target.pens.size(), 2u);
        // Keeps the test from passing on empty results: the upper limits above would also hold if
        // no cut file ever gave an element.
        mostElements = std::max(mostElements, static_cast<size_t>(target.rootGroup->getChildCount()));
        chunkWriter out;
        vadoProject::writeEntities(&target, &out);
        EXPECT_FALSE(out.failed());
    }
    // Shows that some cut, at the latest the one missing a single byte, still yields all three
    // elements.
    EXPECT_EQ(mostElements, 3u);
}

TEST_F(hostileTest, OnlyAFileShorterThanItsContainerIsIncomplete)
{
    const std::vector<uint8_t> file = golden::goldenFile();
    struct lengthCase {
        const char *what;
        std::vector<uint8_t> bytes;
        bool incomplete;
    };
    std::vector<uint8_t> longer = file;
    // Appends an empty NAME chunk without raising the container's length. Data beyond the counted
    // end is not a sign of a cut file.
    longer.insert(longer.end(), {'N', 'A', 'M', 'E', 0, 0, 0, 0});
    std::vector<uint8_t> emptyForm(file.begin(), file.begin() + 12);
    // The container's length counts what follows the first 8 bytes, so a form with nothing but its
    // type has length 4. The last row below uses the same 12 bytes with the old length, and that
    // alone makes it incomplete.
    storeU32(emptyForm.data() + 4, 4);
    projectData defaults;
    setProjectDefaults(&defaults);
    chunkWriter settingsOnly;
    vadoProject::write(settingsOnly, &defaults, true);
    const std::vector<lengthCase> cases{
        {"the whole file", file, false},
        {"a chunk more than the container counts", longer, false},
        {"a project without elements whose container says so", settingsOnly.memory(), false},
        // What a file lacks keeps the defaults: an empty form is no damage.
        {"an empty form whose container says so", emptyForm, false},
        {"the first 12 bytes of a larger project", std::vector<uint8_t>(file.begin(), file.begin() + 12), true},
    };
    for (const lengthCase &c : cases) {
        SCOPED_TRACE(c.what);
        projectData target;
        setProjectDefaults(&target);
        chunkReader in(c.bytes.data(), c.bytes.size());
        vadoProject reader;
        // The load succeeds in every row. Being incomplete is reported beside the result code, not
        // through it.
        ASSERT_EQ(reader.load(in, &target, false), PROJECT_LOAD_OK);
        EXPECT_EQ(reader.readIncompletely(), c.incomplete);
    }
}

TEST_F(hostileTest, ByteFlipsOfTheGoldenFileAreSurvived)
{
    // Every header and record field at least once: flip each byte in turn.
    const std::vector<uint8_t> file = golden::goldenFile();
    for (size_t at = 0; at < file.size(); ++at) {
        std::vector<uint8_t> damaged = file;
        // The top bit is always set in the mask, so the byte is certain to change, and in the
        // first byte of a length it flips the sign. The lower bits vary with the position: offset
        // 5 uses 0x85, offset 200 uses 0xC8.
        damaged[at] ^= static_cast<uint8_t>(0x80 | (at & 0x7F));
        projectData target;
        setProjectDefaults(&target);
        const int result = loadBytes(damaged, &target);
        // Only the result code is checked, because a flipped byte in a name or coordinate leaves a
        // valid file with other content. An assertion is used so that the first bad offset ends
        // the loop.
        ASSERT_TRUE(result == PROJECT_LOAD_OK || result == PROJECT_LOAD_NOT_IFF || result == PROJECT_LOAD_WRONG_FORM)
            << "flip at " << at;
    }
}

} // namespace
