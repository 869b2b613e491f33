// The project file's behaviour: container and chunk order, project record
// and pens, merge mode, element record conversions, library paths, saving
// through a temporary file, elements that cannot be read, and the user
// default-configuration file.

#include "project/projectTestSupport.h"
#include "support/mappingFlags.h"

#include "model/entityAdditional.h"
#include "model/entityInput.h"
#include "model/entityPostproc.h"
#include "model/importedDescriptor.h"
#include "model/textFields.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <limits>

namespace {

using golden::builder;
using golden::filePoint;
using golden::record;

// Starts at byte 12, behind "FORM", its length and the form type, and steps from chunk to chunk by
// 8 header bytes plus the stored length, without padding: a 7-byte ANNO at 12 puts the next chunk
// at 12 + 8 + 7 = 27. Chunks nested in others are stepped over, and fewer than 8 remaining bytes
// end the walk.
std::vector<std::string> topLevelIds(const std::vector<uint8_t> &file)
{
    std::vector<std::string> ids;
    size_t at = 12;
    while (at + 8 <= file.size()) {
        ids.emplace_back(reinterpret_cast<const char *>(file.data() + at), 4);
        at += 8 + loadU32(file.data() + at + 4);
    }
    return ids;
}

// The point count is left at the record's default, while primaryChunk still writes two points.
// Loads of such a record succeed, but tests that check whether a project was read whole use two(),
// whose count matches the points.
record named(const char16_t *name, const char16_t *path = u"")
{
    record r;
    r.name = name;
    r.path = path;
    return r;
}

// Stored coordinates are ten-thousandths of a millimetre, so 10000 loads as x = 1.0; the fourth
// number is the point's flags.
const std::vector<filePoint> twoPoints{{0, 0, 0, 0}, {10000, 0, 0, 1}};

// A record that counts the two points of twoPoints, as the writer stores it.
record two(const char16_t *name, const char16_t *path = u"")
{
    record r = named(name, path);
    r.pointCount = 2;
    return r;
}

// Wraps what the callback writes in a container that fileStart opens and the last end() closes.
// The callback must end the chunks it begins, or that last end() would close one of them and leave
// the container open.
std::vector<uint8_t> fileWith(const std::function<void(builder &)> &chunks)
{
    builder b;
    golden::fileStart(b);
    chunks(b);
    b.end();
    return b.bytes;
}

// Nests the ENTP record in an ENTY chunk, the form of a top-level element. The points are written
// as given, whatever r.pointCount says, so the caller has to keep the two in step where it
// matters.
void primaryChunk(builder &b, const record &r, const std::vector<filePoint> &points = twoPoints,
                  const std::vector<uint8_t> &data = {})
{
    b.begin("ENTY");
    golden::element(b, "ENTP", r, data, &points);
    b.end();
}

// The bytes of the first chunk with this id anywhere in the file.
const uint8_t *findChunk(const std::vector<uint8_t> &file, const char *id)
{
    // A plain byte search, not a walk through the chunks, so nested chunks are found as well and
    // the first match counts. The result points at the id: the length is at +4, the content starts
    // at +8. It points into the given vector, which must outlive it.
    auto at = std::search(file.begin(), file.end(), id, id + 4);
    return at == file.end() ? nullptr : &*at;
}

class projectFileTest : public projectTest {
protected:
    tempFolder folder;

    // Uses EXPECT because the ASSERT macros return without a value and do not compile in a
    // function that returns one. After a failed save the read still runs. A second call overwrites
    // saved.zizer.
    std::vector<uint8_t> saveAndRead(bool settingsOnly = false)
    {
        const std::string path = folder.file("saved.zizer");
        EXPECT_EQ(vadoProject().save(path, &project, settingsOnly), RESULT_OK);
        return readFile(path);
    }
    // Unlike a bare makePrimary, this also adds the element to rootGroup, so it is part of what
    // save() writes and belongs to that group; the returned pointer is there for changing it
    // before the save.
    entityPrimary *addPrimary(const char *name, std::initializer_list<testPoint> points)
    {
        entityPrimary *e = makePrimary(&project, project.rootGroup, name, points);
        project.rootGroup->addChild(e, nullptr, false, false);
        return e;
    }
};

// ---- container and project chunks -------------------------------------------

TEST_F(projectFileTest, FileStartsWithContainerAnnotationAndVersion)
{
    const std::vector<uint8_t> file = saveAndRead();
    // The last value read below ends at byte 39: 12 bytes of container header, 8 + 7 for ANNO and
    // 8 + 4 for VERS. The size check keeps those reads inside the buffer.
    ASSERT_GE(file.size(), 40u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "FORM");
    EXPECT_EQ(loadU32(file.data() + 4), file.size() - 8);
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "QUOR");
    EXPECT_EQ(std::string(file.begin() + 12, file.begin() + 16), "ANNO");
    EXPECT_EQ(loadU32(file.data() + 16), 7u);
    EXPECT_EQ(std::string(file.begin() + 20, file.begin() + 27), "Quorvex");
    EXPECT_EQ(std::string(file.begin() + 27, file.begin() + 31), "VERS") << "no pad byte after an odd chunk";
    EXPECT_EQ(loadU32(file.data() + 31), 4u);
    EXPECT_EQ(loadU32(file.data() + 35), 1u);
}

TEST_F(projectFileTest, PensAndOnlyTheStoredBlocksThatExist)
{
    wxString name;
    // The defaults bring two pens, so this one makes three LPEN chunks. Of the configuration
    // blocks, motion2Block alone gets content here and appears, as MOC3; the empty ones leave no
    // chunk.
    ASSERT_TRUE(addPen(name, &project));
    const uint8_t block[3] = {1, 2, 3};
    ASSERT_TRUE(project.motion2Block.assign(block, 3));
    const std::vector<uint8_t> file = saveAndRead();
    EXPECT_EQ(topLevelIds(file), (std::vector<std::string>{"ANNO", "VERS", "PROJ", "MOC3", "LPEN", "LPEN", "LPEN"}));
    const uint8_t *proj = findChunk(file, "PROJ");
    ASSERT_NE(proj, nullptr);
    EXPECT_EQ(loadU32(proj + 4), 608u);
    EXPECT_EQ(loadU32(proj + 8), 2u) << "the record version written";
    const uint8_t *pen = findChunk(file, "LPEN");
    EXPECT_EQ(loadU32(pen + 4), 360u);
    EXPECT_EQ(loadU32(pen + 8 + 0x130), 1u) << "pen version";
}

// Separates three outcomes: a path that cannot be opened as a file, a file with no container in
// it, and a sound container of another form. None of them may alter the project, so the two
// default pens are counted at the end.
TEST_F(projectFileTest, OpeningFailuresAndForms)
{
    EXPECT_EQ(vadoProject().load(folder.file("missing.zizer"), &project, false), PROJECT_LOAD_OPEN_FAILED);
    EXPECT_EQ(vadoProject().load(folder.path, &project, false), PROJECT_LOAD_OPEN_FAILED) << "a folder";
    writeFile(folder.file("empty.zizer"), {});
    EXPECT_EQ(vadoProject().load(folder.file("empty.zizer"), &project, false), PROJECT_LOAD_NOT_IFF);
    builder b;
    b.begin("FORM");
    b.ascii("DARE");
    b.end();
    writeFile(folder.file("tool.dare"), b.bytes);
    EXPECT_EQ(vadoProject().load(folder.file("tool.dare"), &project, false), PROJECT_LOAD_WRONG_FORM);
    EXPECT_EQ(project.pens.size(), 2u) << "nothing changed";
}

// Both loads write the same values and differ just in the record version, so the difference in the
// limits comes from the version. Version 1 yields wide limits, from 1 to 1000000 or 100000;
// version 2 takes the stored ones, such as 10 and 15000.
TEST_F(projectFileTest, RecordVersionDecidesTheLimits)
{
    golden::projectValues values;
    ASSERT_EQ(loadBytes(fileWith([&](builder &b) { golden::projectChunk(b, values, 1); }), &project), PROJECT_LOAD_OK);
    EXPECT_EQ(project.version, 1u);
    EXPECT_EQ(project.frequencyMin, 1);
    EXPECT_EQ(project.frequencyMax, 1000000);
    EXPECT_EQ(project.spareMin, 1);
    EXPECT_EQ(project.spareMax, 1000000);
    EXPECT_EQ(project.jumpSpeedMin, 1);
    EXPECT_EQ(project.jumpSpeedMax, 100000);
    EXPECT_EQ(project.markSpeedMin, 1);
    EXPECT_EQ(project.markSpeedMax, 100000);
    EXPECT_EQ(project.gridY, 1500);

    ASSERT_EQ(loadBytes(fileWith([&](builder &b) { golden::projectChunk(b, values, 2); }), &project), PROJECT_LOAD_OK);
    EXPECT_EQ(project.frequencyMin, 10);
    EXPECT_EQ(project.markSpeedMax, 15000);
}

TEST_F(projectFileTest, LongAndShortProjectChunks)
{
    golden::projectValues values;
    // A longer record: the excess is skipped and the pen after it is read.
    std::vector<uint8_t> file = fileWith([&](builder &b) {
        b.begin("PROJ");
        builder inner;
        // Builds a complete PROJ chunk on the side and drops its first 8 bytes, id and length, so
        // that its content can be placed in a chunk whose length also covers 100 extra zero bytes.
        golden::projectChunk(inner, values);
        b.raw(inner.bytes.data() + 8, inner.bytes.size() - 8);
        b.zeros(100);
        b.end();
        golden::penChunk(b, golden::goldenContent().pens[1]);
    });
    ASSERT_EQ(loadBytes(file, &project), PROJECT_LOAD_OK);
    EXPECT_EQ(project.markSpeedMax, 15000);
    // Reaching this pen shows that the reader went on at the chunk's end; in the middle of the
    // zeros it would have found no pen header. The one pen replaces the two defaults.
    ASSERT_EQ(project.pens.size(), 1u);
    EXPECT_EQ(project.pens[0]->power, 60000);

    // A shorter one fills what it holds; the rest keeps its values.
    setProjectDefaults(&project);
    file = fileWith([&](builder &b) {
        b.begin("PROJ");
        b.u32(2);
        b.u32(0);
        b.i32(5555);
        b.i32(66); // cut in the middle of the next field
        // Removing the byte before end() makes the stored length 15 instead of 16, so the chunk is
        // intact in itself: the version, a second word and the width are whole, while the height
        // has three of its four bytes.
        b.bytes.pop_back();
        b.end();
    });
    ASSERT_EQ(loadBytes(file, &project), PROJECT_LOAD_OK);
    EXPECT_EQ(project.workingAreaWidth, 5555);
    EXPECT_EQ(project.workingAreaHeight, 100000) << "a field read in part keeps its value";
}

TEST_F(projectFileTest, PensReplaceOrMerge)
{
    // No pens in the file: the pens stay.
    ASSERT_EQ(loadBytes(fileWith([](builder &) {}), &project), PROJECT_LOAD_OK);
    EXPECT_EQ(project.pens.size(), 2u);

    const golden::goldenContent g;
    const std::vector<uint8_t> twoPens = fileWith([&](builder &b) {
        golden::penChunk(b, g.pens[0]); // default pen
        golden::penChunk(b, g.pens[1]); // pilot pen
    });
    // Merged into three pens: five, the new ones neither default nor pilot.
    wxString name;
    ASSERT_TRUE(addPen(name, &project));
    // Merging appends: 3 + 2 = 5. The incoming pens lose their default and pilot flags because the
    // project already has such pens, at index 0 and 1, and these keep their roles.
    ASSERT_EQ(loadBytes(twoPens, &project, true), PROJECT_LOAD_OK);
    ASSERT_EQ(project.pens.size(), 5u);
    EXPECT_EQ(project.pens[3]->penFlags & (PEN_FLAG_DEFAULT | PEN_FLAG_PILOT), 0u);
    EXPECT_EQ(project.pens[4]->penFlags, uint32_t(PEN_FLAG_OFF_MOVES)) << "the other flags stay";
    EXPECT_EQ(defaultPenIndex(&project), 0);
    EXPECT_EQ(pilotPenIndex(&project), 1);

    // Without merge the file's pens replace the list; elements lose pens
    // that are freed.
    entityPrimary *old = addPrimary("old", {{0, 0, 0, 0}});
    // Replacing frees the old pens. The element stays in the project and would still point at one
    // of them, so its pen is set to null rather than left dangling. The penFlags value 6 shows
    // that the pilot flag, removed in the merge, is kept here.
    ASSERT_EQ(loadBytes(twoPens, &project, false), PROJECT_LOAD_OK);
    ASSERT_EQ(project.pens.size(), 2u);
    EXPECT_EQ(project.pens[1]->penFlags, 6u);
    EXPECT_EQ(old->pen, nullptr);
}

TEST_F(projectFileTest, StoredConfigurationBlocksTravel)
{
    // The zero in third place would cut the block short if it were copied like a string.
    const uint8_t card[4] = {0xCA, 0xFE, 0, 1};
    ASSERT_TRUE(project.cardBlock.assign(card, 4));
    ASSERT_TRUE(project.motion1Block.assign(card, 1));
    const std::vector<uint8_t> file = saveAndRead();
    projectData loaded;
    // A separate project receives the load, so the blocks found there come from the saved bytes.
    // motion2Block was not assigned and comes back with length 0.
    setProjectDefaults(&loaded);
    ASSERT_EQ(loadBytes(file, &loaded), PROJECT_LOAD_OK);
    ASSERT_EQ(loaded.cardBlock.length, 4u);
    EXPECT_EQ(0, std::memcmp(loaded.cardBlock.data, card, 4));
    EXPECT_EQ(loaded.motion1Block.length, 1u);
    EXPECT_EQ(loaded.motion2Block.length, 0u);
}

TEST_F(projectFileTest, ZeroLengthChunksAreSkipped)
{
    const std::vector<uint8_t> file = fileWith([](builder &b) {
        // If this counted as a pen, it would replace the two default pens, as pens in a project do
        // without merge.
        b.ascii("LPEN");
        b.u32(0);
        b.ascii("ENTY");
        b.u32(0);
        primaryChunk(b, named(u"after"));
    });
    ASSERT_EQ(loadBytes(file, &project), PROJECT_LOAD_OK);
    EXPECT_EQ(project.pens.size(), 2u) << "an empty pen chunk is no pen";
    EXPECT_EQ(project.rootGroup->getChildCount(), 1);
}

TEST_F(projectFileTest, LargeUnknownChunksAreSkippedInFilesToo)
{
    // Larger than the reader's buffer, so the file is moved past it.
    const std::vector<uint8_t> file = fileWith([](builder &b) {
        b.begin("XTRA");
        // The odd size also checks that the reader moves on by the exact length, without a pad
        // byte. The NOTE chunk below repeats the skip inside an element, ahead of its ENTP.
        b.zeros(3 * 1024 * 1024 + 5);
        b.end();
        b.begin("ENTY");
        b.begin("NOTE");
        b.zeros(600 * 1024);
        b.end();
        record after = named(u"after");
        after.pointCount = 2;
        golden::element(b, "ENTP", after, {}, &twoPoints);
        b.end();
    });
    const std::string path = folder.file("big.zizer");
    writeFile(path, file);
    vadoProject reader;
    ASSERT_EQ(reader.load(path, &project, false), PROJECT_LOAD_OK);
    EXPECT_EQ(reader.droppedElements(), 0u);
    ASSERT_EQ(project.rootGroup->getChildCount(), 1);
    EXPECT_EQ(project.rootGroup->getChild(true)->name, "after");
    EXPECT_DOUBLE_EQ(project.rootGroup->getChild(true)->points[1].x, 1.0);

    // The same file cut inside the element: the element is left out.
    writeFile(path, std::vector<uint8_t>(file.begin(), file.end() - 20));
    // Stored points take 16 bytes each, so the 20 bytes cut off are the second point and a quarter
    // of the first. The element of the first load is removed beforehand, as loading adds to what
    // rootGroup holds. The load itself still reports success and counts the loss.
    project.rootGroup->removeAll(true);
    ASSERT_EQ(reader.load(path, &project, false), PROJECT_LOAD_OK);
    EXPECT_EQ(reader.droppedElements(), 1u);
    EXPECT_EQ(project.rootGroup->getChildCount(), 0);
}

// Filled by recordHook, a plain function that has no object to leave its calls in. The list
// outlives a test, so the test clears it first.
std::vector<bool> hookCalls;
void recordHook(projectData *, bool changed)
{
    hookCalls.push_back(changed);
}

TEST_F(projectFileTest, DeviceSetupHookLearnsWhetherThePathsChanged)
{
    hookCalls.clear();
    hostCalls.deviceSetup = recordHook;
    stringToUtf16be("flowplugins/libcard.so", project.scannerCardPath, DEVICE_PATH_FIELD_SIZE);
    // The settings alone are saved, with libcard.so as the card path. Loading them over the same
    // path reports false; after the path in memory is changed to libother.so, the same bytes
    // report true, and the stored path wins.
    const std::vector<uint8_t> same = saveAndRead(true);
    ASSERT_EQ(loadBytes(same, &project), PROJECT_LOAD_OK);
    stringToUtf16be("flowplugins/libother.so", project.scannerCardPath, DEVICE_PATH_FIELD_SIZE);
    ASSERT_EQ(loadBytes(same, &project), PROJECT_LOAD_OK);
    EXPECT_EQ(hookCalls, (std::vector<bool>{false, true}));
    EXPECT_EQ(utf16beToString(project.scannerCardPath, DEVICE_PATH_FIELD_SIZE), "flowplugins/libcard.so");
    ASSERT_EQ(loadBytes({'F', 'O', 'R', 'M'}, &project), PROJECT_LOAD_WRONG_FORM);
    EXPECT_EQ(hookCalls.size(), 2u) << "no setup after a failed load";
}

// ---- element records ---------------------------------------------------------

TEST_F(projectFileTest, PenIndexAndLayerOutOfRange)
{
    struct {
        uint16_t pen;
        int16_t layer;
        size_t expectedPen;
        int expectedLayer;
    } cases[] = {{2, 12, 0, 9}, {0xFFFF, -1, 0, 0}, {1, 5, 1, 5}};
    // With two pens the valid indices are 0 and 1, so 2 and 0xFFFF both fall back to the first
    // pen. Layers are clamped to 0..9: 12 becomes 9, -1 becomes 0, and 5 stays.
    for (const auto &c : cases) {
        record r = named(u"e");
        r.pen = c.pen;
        r.layer = c.layer;
        project.rootGroup->removeAll(true);
        ASSERT_EQ(loadBytes(fileWith([&](builder &b) { primaryChunk(b, r); }), &project), PROJECT_LOAD_OK);
        entityBase *e = project.rootGroup->getChild(true);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->pen, project.pens[c.expectedPen]) << "stored pen " << c.pen;
        EXPECT_EQ(e->layer, c.expectedLayer) << "stored layer " << c.layer;
    }
}

// What the load makes of an element's pen index and layer, and what it
// tells: an index beyond the pens read is damage (the element keeps the
// first pen), the writer's 0xFFFF ("no pen of the list") is not; a layer
// outside 0..9 is named once as a value brought into range, unless its
// element is left out, which is told instead.
TEST_F(projectFileTest, PenIndexBeyondThePensAndLayersOutOfRangeAreTold)
{
    const struct {
        const char *what;
        uint16_t pen;
        int16_t layer;
        const char16_t *path;
        bool damaged;
        std::vector<std::string> outOfRange;
        unsigned dropped;
    } rows[] = {
        {"pen and layer in range", 1, 9, u"", false, {}, 0},
        {"the writer's no pen", 0xFFFF, 0, u"", false, {}, 0},
        {"pen index 2 of 2 pens", 2, 0, u"", true, {}, 0},
        {"pen index 0x8000", 0x8000, 0, u"", true, {}, 0},
        {"layer 12", 0, 12, u"", false, {"element layer"}, 0},
        {"layer -1", 0, -1, u"", false, {"element layer"}, 0},
        {"layer 12 of an element left out", 0, 12, u"priplugins/libgone.so", false, {}, 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        record r = two(u"e", row.path);
        r.pen = row.pen;
        r.layer = row.layer;
        // Two elements alike: the value is named once.
        const std::vector<uint8_t> file = fileWith([&](builder &b) {
            primaryChunk(b, r);
            primaryChunk(b, r);
        });
        projectData loaded;
        setProjectDefaults(&loaded);
        ASSERT_EQ(loaded.pens.size(), 2u);
        // Set beforehand so that a false value afterwards is the load's doing: it withdraws the
        // saved state when something was damaged, brought into range or left out.
        loaded.projectSaved = true;
        chunkReader in(file.data(), file.size());
        vadoProject reader;
        ASSERT_EQ(reader.load(in, &loaded, false), PROJECT_LOAD_OK);
        EXPECT_EQ(reader.readIncompletely(), row.damaged);
        EXPECT_EQ(reader.valuesOutOfRange(), row.outOfRange);
        EXPECT_EQ(reader.droppedElements(), 2 * row.dropped);
        const bool whole = !row.damaged && row.outOfRange.empty() && row.dropped == 0;
        EXPECT_EQ(reader.readWhole(), whole);
        EXPECT_EQ(loaded.projectSaved, whole);
        if (row.dropped == 0) {
            ASSERT_EQ(loaded.rootGroup->getChildCount(), 2);
            for (const entityBase *e : loaded.rootGroup->children) {
                // Just the row that stores index 1 gets the second pen; 2, 0x8000 and 0xFFFF end
                // at the first, whether they count as damage or not.
                EXPECT_EQ(e->pen, loaded.pens[row.pen == 1 ? 1 : 0]);
                EXPECT_EQ(e->layer, std::clamp<int>(row.layer, 0, 9));
            }
        }
    }
}

TEST_F(projectFileTest, ValuesRoundHalfAwayFromZero)
{
    // Coordinates are stored in units of 0.0001 and matrix entries in units of 0.000001.
    // 0.00024999 is 2.4999 units and is stored as 2; 0.00025001 is 2.5001 units and becomes 3, its
    // negative -3. Truncation would give 2 and -2 for the last two.
    entityPrimary *e = addPrimary("r", {{0.00024999, 0.00025001, -0.00025001, 0}, {-0.00024999, 0, 0, 0}});
    e->matrix[0] = 2.4999e-6;
    e->matrix[1] = 2.5001e-6;
    e->matrix[2] = -2.5001e-6;
    e->pen = nullptr; // no pen: stored as 0xFFFF
    const std::vector<uint8_t> file = saveAndRead();
    const uint8_t *entp = findChunk(file, "ENTP");
    ASSERT_NE(entp, nullptr);
    // Skips the 8-byte ENTP header and 16 bytes more to reach the record, which is 668 bytes long;
    // another 16 bytes separate it from the first point.
    const uint8_t *rec = entp + 8 + 16;
    EXPECT_EQ(loadU16(rec + 0x244), 0xFFFF);
    EXPECT_EQ(static_cast<int32_t>(loadU32(rec + 0x258)), 2);
    EXPECT_EQ(static_cast<int32_t>(loadU32(rec + 0x25C)), 3);
    EXPECT_EQ(static_cast<int32_t>(loadU32(rec + 0x260)), -3);
    const uint8_t *pts = rec + 668 + 16;
    EXPECT_EQ(static_cast<int32_t>(loadU32(pts)), 2);
    EXPECT_EQ(static_cast<int32_t>(loadU32(pts + 4)), 3);
    EXPECT_EQ(static_cast<int32_t>(loadU32(pts + 8)), -3);
    EXPECT_EQ(static_cast<int32_t>(loadU32(pts + 16)), -2);
}

TEST_F(projectFileTest, ElementWithoutPointsHasAnEmptyBlock)
{
    entityPrimary *e = addPrimary("none", {});
    // Takes away any array that makePrimary may have allocated, so the element has neither points
    // nor a count; null and 0 must come back after loading.
    vado_geom_release(e->points);
    e->points = nullptr;
    e->pointCount = 0;
    const std::vector<uint8_t> file = saveAndRead();
    const uint8_t *entp = findChunk(file, "ENTP");
    // The points block is still written, as a bare 16-byte header with length 0: 16 + 668 + 16 =
    // 700 bytes in the chunk.
    EXPECT_EQ(loadU32(entp + 4), 16u + 668u + 16u);
    EXPECT_EQ(loadU32(entp + 8 + 16 + 668 + 4), 0u);
    projectData loaded;
    setProjectDefaults(&loaded);
    ASSERT_EQ(loadBytes(file, &loaded), PROJECT_LOAD_OK);
    entityBase *copy = loaded.rootGroup->getChild(true);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->points, nullptr);
    EXPECT_EQ(copy->pointCount, 0u);
}

TEST_F(projectFileTest, EmptyGroupsAreNotStored)
{
    auto *empty = new entityGroup(&project, project.rootGroup);
    project.rootGroup->addChild(empty, nullptr, false, false);
    // Called directly with null arguments, the group's save() returns 0 for want of children; the
    // saved project accordingly has no ENTG chunk.
    EXPECT_EQ(empty->save(&project, nullptr, nullptr), 0);
    const std::vector<uint8_t> file = saveAndRead();
    EXPECT_EQ(findChunk(file, "ENTG"), nullptr);
    projectData loaded;
    setProjectDefaults(&loaded);
    ASSERT_EQ(loadBytes(file, &loaded), PROJECT_LOAD_OK);
    EXPECT_EQ(loaded.rootGroup->getChildCount(), 0);
}

TEST_F(projectFileTest, PrimaryWithoutLibraryShowsAsImported)
{
    ASSERT_EQ(loadBytes(fileWith([](builder &b) { primaryChunk(b, named(u"")); }), &project), PROJECT_LOAD_OK);
    entityBase *e = project.rootGroup->getChild(true);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->descriptor, importedDescriptor());
    EXPECT_EQ(e->name, "Imported 1") << "an unnamed element is named after its descriptor";
    EXPECT_EQ(hostCalls.count("add"), 1);
}

// The points of a large element are read once, in order, into arrays on
// small pages of their own (a fresh huge page can cost many times as much
// to touch first); the thread asks for huge pages again once a load is
// over, whether it succeeded or not.
TEST_F(projectFileTest, LargeElementsAreReadOntoSmallPages)
{
    std::vector<filePoint> many;
    const int count = 12000;
    // Points lie 10 units, or 0.001 mm, apart. Indices 99, 199 and so on carry flag 1, and so does
    // the last, 11999, which is checked below with x = 11999 / 1000 = 11.999.
    for (int i = 0; i < count; ++i)
        many.push_back({i * 10, -i, 0, static_cast<uint8_t>(i % 100 == 99 ? 1 : 0)});
    record r = named(u"long");
    r.pointCount = count;
    ASSERT_EQ(loadBytes(fileWith([&](builder &b) { primaryChunk(b, r, many); }), &project), PROJECT_LOAD_OK);
    entityBase *e = project.rootGroup->getChild(true);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->pointCount, uint32_t(count));
    EXPECT_TRUE(keptOffHugePages(e->points)) << mappingFlags(e->points);
    EXPECT_NEAR(e->points[count - 1].x, (count - 1) / 1000.0, 1e-9); // stored in 0.0001 mm
    EXPECT_EQ(e->points[count - 1].flags, VADO_PT_JUMP);
    EXPECT_EQ(vado_geom_small_pages(0), 0);
    projectData other;
    setProjectDefaults(&other);
    // The same check after a load that fails on the form type, which must leave the thread's
    // setting as a successful load does.
    EXPECT_EQ(loadBytes({'F', 'O', 'R', 'M', 0, 0, 0, 4, 'X', 'X', 'X', 'X'}, &other), PROJECT_LOAD_WRONG_FORM);
    EXPECT_EQ(vado_geom_small_pages(0), 0);
}

TEST_F(projectFileTest, StoredLibraryPathsMapOnlyTheirEnding)
{
    pluginCalls.add("priplugins/lib.so.so", ENTITY_TYPE_PRIMARY);
    pluginCalls.add("priplugins/my.solver.so", ENTITY_TYPE_PRIMARY);
    const std::vector<uint8_t> file = fileWith([](builder &b) {
        // Backslashes become slashes and just the final ending is mapped, in upper or lower case:
        // lib.so.DLL turns into lib.so.so, with the inner .so untouched. my.solver.so stays as it
        // is, although ".so" also occurs inside it.
        primaryChunk(b, named(u"a", u"priplugins\\libline.dll"));
        primaryChunk(b, named(u"b", u"priplugins\\lib.so.DLL"));
        primaryChunk(b, named(u"c", u"priplugins/my.solver.so"));
    });
    unsigned dropped = 0;
    ASSERT_EQ(loadBytes(file, &project, false, &dropped), PROJECT_LOAD_OK);
    EXPECT_EQ(dropped, 0u);
    EXPECT_EQ(pluginCalls.boundPaths,
              (std::vector<std::string>{"priplugins/libline.so", "priplugins/lib.so.so", "priplugins/my.solver.so"}));
    // Written back in this system's own form.
    const std::vector<uint8_t> saved = saveAndRead();
    const uint8_t *entp = findChunk(saved, "ENTP");
    // The path field begins 0x100 bytes into the record and is 300 bytes of UTF-16. What is
    // written is the mapped form, not the .dll path that was read.
    EXPECT_EQ(utf16beToString(entp + 8 + 16 + 0x100, 300), "priplugins/libline.so");
}

// ---- elements that cannot be read -------------------------------------------

TEST_F(projectFileTest, LeftOutElementsAreCountedReportedAndKeepTheProjectUnsaved)
{
    // Records that count the two points they hold: the file is sound but
    // for the elements that cannot be read.
    const std::vector<uint8_t> file = fileWith([](builder &b) {
        // Four elements cannot be read: "gone" and "lost" name a missing library, "nameless" is an
        // ENTO without any library, and "broken" has a library but no points block. Attachments
        // and the input are siblings of their ENTP inside one ENTY.
        primaryChunk(b, two(u"gone", u"priplugins/libgone.so"));
        primaryChunk(b, two(u"kept"));
        b.begin("ENTY");
        golden::element(b, "ENTP", two(u"owner", u"priplugins/libline.so"), {1}, &twoPoints);
        golden::element(b, "ENTA", two(u"lost", u"addplugins/libgone.so"), {}, &twoPoints);
        golden::element(b, "ENTA", two(u"hatch", u"addplugins/libhatch.so"), {2}, &twoPoints);
        golden::element(b, "ENTO", two(u"nameless", u""), {}, &twoPoints);
        golden::element(b, "ENTI", two(u"input", u"inputplugins/libcount.so"), {3}, &twoPoints);
        b.end();
        b.begin("ENTG");
        // The group's own record sits in a DATA chunk ahead of its members and carries no points.
        golden::element(b, "DATA", named(u"group"), {}, nullptr);
        primaryChunk(b, two(u"member"));
        golden::element(b, "ENTO", named(u"broken", u"postplugins/liboffset.so"), {}, nullptr);
        golden::element(b, "ENTO", two(u"offset", u"postplugins/liboffset.so"), {4}, &twoPoints);
        b.end();
    });
    const std::string path = folder.file("damaged.zizer");
    writeFile(path, file);
    project.projectSaved = true;
    vadoProject reader;
    ASSERT_EQ(reader.load(path, &project, false), PROJECT_LOAD_OK);
    EXPECT_EQ(reader.droppedElements(), 4u);
    ASSERT_EQ(hostCalls.warnings.size(), 1u);
    EXPECT_NE(hostCalls.warnings[0].find('4'), std::string::npos) << hostCalls.warnings[0];
    EXPECT_FALSE(project.projectSaved) << "saving now would lose the elements left out";

    ASSERT_EQ(project.rootGroup->getChildCount(), 3);
    auto it = project.rootGroup->children.begin();
    EXPECT_EQ((*it++)->name, "kept");
    auto *owner = static_cast<entityPrimary *>(*it++);
    EXPECT_EQ(owner->name, "owner");
    ASSERT_NE(owner->attachments, nullptr);
    ASSERT_EQ(owner->attachments->getChildCount(), 1) << "one bad attachment costs only itself";
    EXPECT_EQ(owner->attachments->children.front()->name, "hatch");
    ASSERT_NE(owner->getInput(), nullptr) << "members after a bad one are still read";
    auto *group = static_cast<entityGroup *>(*it++);
    EXPECT_EQ(group->name, "group");
    EXPECT_EQ(group->getChildCount(), 1);
    ASSERT_NE(group->attachments, nullptr);
    ASSERT_EQ(group->attachments->getChildCount(), 1);
    EXPECT_EQ(group->attachments->children.front()->name, "offset");
}

// Additional geometry that names no library (the hatch lines a layer file
// brings) holds its lines in its points: a file that stores it, as this
// program has always written it, reads back whole, beside an element and a
// group that hold such lines; one whose library is missing is still left
// out and told.
TEST_F(projectFileTest, HatchLinesWithoutALibraryReadBackWhole)
{
    // Two parallel lines of two points each; flag 1 on the second point ends a line. In
    // millimetres the first runs from (1, 2) to (3, 2) at z = 0.5.
    const std::vector<filePoint> lines{
        {10000, 20000, 5000, 0}, {30000, 20000, 5000, 1}, {10000, 25000, 5000, 0}, {30000, 25000, 5000, 1}};
    record hatch = named(u"Hatch");
    hatch.pointCount = 4;
    const std::vector<uint8_t> file = fileWith([&](builder &b) {
        b.begin("ENTY");
        golden::element(b, "ENTP", two(u"layer 1"), {}, &twoPoints);
        golden::element(b, "ENTA", hatch, {}, &lines);
        golden::element(b, "ENTA", two(u"lost", u"addplugins/libgone.so"), {}, &twoPoints);
        b.end();
        b.begin("ENTG");
        golden::element(b, "DATA", named(u"group"), {}, nullptr);
        primaryChunk(b, two(u"member"));
        golden::element(b, "ENTA", hatch, {}, &lines);
        b.end();
    });
    const std::string path = folder.file("hatched.zizer");
    writeFile(path, file);
    project.projectSaved = true;
    vadoProject reader;
    ASSERT_EQ(reader.load(path, &project, false), PROJECT_LOAD_OK);
    EXPECT_EQ(reader.droppedElements(), 1u) << "only the element whose library is missing";
    ASSERT_EQ(hostCalls.warnings.size(), 1u);
    EXPECT_NE(hostCalls.warnings[0].find("1 element of"), std::string::npos) << hostCalls.warnings[0];

    ASSERT_EQ(project.rootGroup->getChildCount(), 2);
    for (entityBase *owner : project.rootGroup->children) {
        SCOPED_TRACE(owner->name.ToStdString());
        auto *withLines = static_cast<entityPrimary *>(owner);
        ASSERT_NE(withLines->attachments, nullptr);
        ASSERT_EQ(withLines->attachments->getChildCount(), 1);
        const entityBase *read = withLines->attachments->children.front();
        EXPECT_EQ(read->type, ENTITY_TYPE_ADDITIONAL);
        EXPECT_EQ(read->name, "Hatch");
        EXPECT_EQ(read->plugin, nullptr);
        ASSERT_NE(read->descriptor, nullptr);
        EXPECT_EQ(*read->descriptor->name, "Hatch");
        ASSERT_EQ(read->pointCount, 4u);
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_DOUBLE_EQ(read->points[i].x, lines[i].x / 10000.0);
            EXPECT_DOUBLE_EQ(read->points[i].y, lines[i].y / 10000.0);
            EXPECT_DOUBLE_EQ(read->points[i].z, lines[i].z / 10000.0);
            EXPECT_EQ(read->points[i].flags, lines[i].flags);
        }
    }

    // Written again, they are stored as they were read.
    const std::vector<uint8_t> saved = saveAndRead();
    size_t hatches = 0;
    // Moves one byte on after each match, so the search does not find the same ENTA again. Two are
    // expected: the one with the missing library was left out on loading and cannot be written
    // back.
    for (auto at = saved.begin(); (at = std::search(at, saved.end(), "ENTA", "ENTA" + 4)) != saved.end(); ++at)
        ++hatches;
    EXPECT_EQ(hatches, 2u);
}

TEST_F(projectFileTest, OneLeftOutElementIsNamedInTheSingular)
{
    // Nothing but the one element is wrong with the file.
    const std::vector<uint8_t> file = fileWith([](builder &b) {
        primaryChunk(b, two(u"gone", u"priplugins/libgone.so"));
        primaryChunk(b, two(u"kept"));
    });
    const std::string path = folder.file("one lost.zizer");
    writeFile(path, file);
    vadoProject reader;
    ASSERT_EQ(reader.load(path, &project, false), PROJECT_LOAD_OK);
    EXPECT_EQ(reader.droppedElements(), 1u);
    ASSERT_EQ(hostCalls.warnings.size(), 1u);
    EXPECT_EQ(hostCalls.warnings[0], "1 element of \"" + path + "\" could not be read and was left out.");
}

TEST_F(projectFileTest, RefusedInstanceLeavesTheElementOut)
{
    // The library itself is known, but creating an instance from it fails. This counts as a
    // left-out element just like a missing library, and no tree item is added for it.
    pluginCalls.libraries[0]->createResult = 0x1007;
    unsigned dropped = 0;
    ASSERT_EQ(loadBytes(fileWith([](builder &b) { primaryChunk(b, named(u"x", u"priplugins/libline.so")); }), &project,
                        false, &dropped),
              PROJECT_LOAD_OK);
    EXPECT_EQ(dropped, 1u);
    EXPECT_EQ(project.rootGroup->getChildCount(), 0);
    EXPECT_EQ(hostCalls.count("add"), 0);
}

TEST_F(projectFileTest, SecondDataInputReplacesTheFirst)
{
    const std::vector<uint8_t> file = fileWith([](builder &b) {
        b.begin("ENTY");
        golden::element(b, "ENTP", named(u"owner", u"priplugins/libline.so"), {}, &twoPoints);
        golden::element(b, "ENTI", named(u"first", u"inputplugins/libcount.so"), {1}, &twoPoints);
        golden::element(b, "ENTI", named(u"second", u"inputplugins/libcount.so"), {2}, &twoPoints);
        b.end();
    });
    ASSERT_EQ(loadBytes(file, &project), PROJECT_LOAD_OK);
    auto *owner = static_cast<entityPrimary *>(project.rootGroup->getChild(true));
    ASSERT_NE(owner->getInput(), nullptr);
    EXPECT_EQ(owner->getInput()->name, "second");
}

// ---- saving -------------------------------------------------------------------

TEST_F(projectFileTest, SaveIntoAMissingFolderFailsWithoutTouchingAnything)
{
    project.projectSaved = false;
    const std::string path = folder.file("no/such/folder/p.zizer");
    // A folder that does not exist stops the save before anything is created. This is told as a
    // message text, whereas the failures in the next two tests are reported as result codes in
    // hostCalls.errors.
    EXPECT_EQ(vadoProject().save(path, &project, false), RESULT_CREATE_FAILED);
    EXPECT_TRUE(hostCalls.errors.empty());
    EXPECT_EQ(hostCalls.errorMessages, std::vector<std::string>{"Could not save file!"});
    EXPECT_FALSE(project.projectSaved);
    EXPECT_TRUE(folder.list().empty());
}

TEST_F(projectFileTest, FailedWriteKeepsThePreviousFile)
{
    const std::string path = folder.file("p.zizer");
    writeFile(path, {'o', 'l', 'd'});
    // 200000 points of 16 bytes make about 3.2 MB, far beyond the 64 KiB limit set below. The
    // array is enlarged and cleared before pointCount announces it.
    entityPrimary *big = addPrimary("big", {});
    big->points = vado_geom_realloc(big->points, 200000);
    std::memset(big->points, 0, 200000 * sizeof(geometryPoint));
    big->pointCount = 200000;

    // Files may grow to 64 KiB only: the write fails as on a full disk.
    struct rlimit previous;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Exceeding the size limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write returns an error that save() can handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = previous;
    // Lowering just the soft limit lets the test raise it again afterwards.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = vadoProject().save(path, &project, false);
    // Limit and handler are put back before the results are checked, so that neither the checks
    // nor later tests run under the limit.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result, RESULT_WRITE_FAILED);
    EXPECT_EQ(hostCalls.errors, std::vector<int>{RESULT_WRITE_FAILED});
    EXPECT_FALSE(project.projectSaved);
    EXPECT_EQ(readFile(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(folder.list(), std::vector<std::string>{"p.zizer"}) << "the temporary file is gone";
}

TEST_F(projectFileTest, ValuesThatDoNotFitAreRefused)
{
    const std::string path = folder.file("p.zizer");
    writeFile(path, {'o', 'l', 'd'});
    // Stored numbers are signed 32-bit with a maximum of 2147483647. 2147.5 in millionths is
    // 2147500000 and 214748.4 in ten-thousandths is 2147484000, both just too large; NaN and
    // infinity have no integer form at all.
    struct {
        const char *what;
        std::function<void(entityPrimary *)> spoil;
    } cases[] = {
        {"matrix entry", [](entityPrimary *e) { e->matrix[3] = 2147.5; }},
        {"negative matrix entry", [](entityPrimary *e) { e->matrix[0] = -2148.0; }},
        {"matrix entry not a number", [](entityPrimary *e) { e->matrix[5] = std::nan(""); }},
        {"coordinate", [](entityPrimary *e) { e->points[1].x = 214748.4; }},
        {"infinite coordinate", [](entityPrimary *e) { e->points[0].z = -std::numeric_limits<double>::infinity(); }},
        {"library path",
         [this](entityPrimary *e) {
             // The path has 11 + 150 + 3 = 164 characters, 328 bytes in UTF-16, and the field
             // holds 300.
             pluginCalls.add("priplugins/" + wxString('x', 150) + ".so", ENTITY_TYPE_PRIMARY);
             pluginCalls.bind(e, "priplugins/" + wxString('x', 150) + ".so", {});
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        project.rootGroup->removeAll(true);
        hostCalls.errors.clear();
        // A sound element comes first, so the value that does not fit is not in the first element
        // saved. The old content and the folder list show that nothing of the attempt remains.
        addPrimary("fine", {{1, 1, 0, 0}});
        entityPrimary *bad = addPrimary("bad", {{0, 0, 0, 0}, {1, 1, 0, 0}});
        c.spoil(bad);
        EXPECT_EQ(vadoProject().save(path, &project, false), RESULT_INVALID_DATA);
        EXPECT_EQ(hostCalls.errors, std::vector<int>{RESULT_INVALID_DATA});
        EXPECT_EQ(readFile(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
        EXPECT_EQ(folder.list(), std::vector<std::string>{"p.zizer"});
    }
    // The largest values that fit are stored.
    project.rootGroup->removeAll(true);
    // 214748.3647 is stored as 2147483647 and -214748.3648 as -2147483648, the two ends of the
    // range; the matrix entries reach the same ends in millionths.
    entityPrimary *edge = addPrimary("edge", {{214748.3647, -214748.3648, 0, 0}});
    edge->matrix[3] = 2147.483647;
    edge->matrix[7] = -2147.483648;
    EXPECT_EQ(vadoProject().save(path, &project, false), RESULT_OK);
}

TEST_F(projectFileTest, SavedFileReplacesTheOldOneWithItsMode)
{
    const std::string path = folder.file("p.zizer");
    writeFile(path, {'o', 'l', 'd'});
    // 0640 differs from the 0644 that a new file gets under mask 022, so a mode carried over from
    // the old file can be told apart from that one.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    addPrimary("e", {{0, 0, 0, 0}});
    project.projectSaved = false;
    ASSERT_EQ(vadoProject().save(path, &project, false), RESULT_OK);
    EXPECT_TRUE(project.projectSaved);
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(loadU32(readFile(path).data() + 4), static_cast<uint32_t>(status.st_size - 8));

    // A new file gets the mode that the process's mask allows.
    const mode_t mask = umask(022);
    ASSERT_EQ(vadoProject().save(folder.file("new.zizer"), &project, false), RESULT_OK);
    umask(mask);
    ASSERT_EQ(stat(folder.file("new.zizer").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST_F(projectFileTest, LargeFilePatchesLengthsAlreadyWritten)
{
    // An element larger than the write buffer: its chunk length is patched
    // in the file itself.
    entityPrimary *big = addPrimary("big", {});
    const uint32_t count = 150000;
    big->points = vado_geom_realloc(big->points, static_cast<int>(count));
    std::memset(big->points, 0, count * sizeof(geometryPoint));
    big->pointCount = count;
    for (uint32_t i = 0; i < count; ++i)
        big->points[i].x = i * 0.001;
    addPrimary("after", {{1, 2, 3, 1}});
    const std::vector<uint8_t> file = saveAndRead();
    const uint8_t *enty = findChunk(file, "ENTY");
    // 8 bytes of ENTP header, 16 + 668 for the record, 16 for the head of the points block and 16
    // per point: 708 + 2400000 = 2400708.
    EXPECT_EQ(loadU32(enty + 4), 8u + 16 + 668 + 16 + 16 * count);
    projectData loaded;
    setProjectDefaults(&loaded);
    ASSERT_EQ(loadBytes(file, &loaded), PROJECT_LOAD_OK);
    // The small element behind the big one is found only if the patched lengths lead the reader to
    // the right place.
    ASSERT_EQ(loaded.rootGroup->getChildCount(), 2);
    entityBase *copy = loaded.rootGroup->getChild(true);
    ASSERT_EQ(copy->pointCount, count);
    EXPECT_DOUBLE_EQ(copy->points[count - 1].x, (count - 1) * 0.001);
}

// ---- the user default-configuration file ----------------------------------------

class userDefaultsTest : public projectFileTest {
protected:
    std::string savedHome;
    void SetUp() override
    {
        projectFileTest::SetUp();
        if (const char *home = getenv("HOME"))
            savedHome = home;
        // Points the defaults path into the test's own folder, so the tests neither read nor
        // overwrite the configuration of whoever runs them. The reader is installed after this,
        // and from then on setProjectDefaults() looks there.
        setenv("HOME", folder.path.c_str(), 1);
        vadoProject::installUserDefaultsReader();
    }
    void TearDown() override
    {
        // With the reader removed, setProjectDefaults() gives the built-in values again for tests
        // that run later.
        setUserDefaultsReader(nullptr);
        setenv("HOME", savedHome.c_str(), 1);
        projectFileTest::TearDown();
    }
};

TEST_F(userDefaultsTest, DefaultsFileLivesInTheUserConfigurationFolder)
{
    EXPECT_EQ(vadoProject::userDefaultsPath(), wxString(folder.file(".vizeveredad")));
}

TEST_F(userDefaultsTest, UserPensAndSettingsReplaceTheBuiltInOnes)
{
    projectData mine;
    setProjectDefaults(&mine); // no file yet: built-in values
    ASSERT_EQ(mine.pens.size(), 2u);
    mine.gridX = 777;
    wxString name;
    ASSERT_TRUE(addPen(name, &mine));
    auto *element = new entityPrimary(&mine, mine.rootGroup);
    mine.rootGroup->addChild(element, nullptr, false, false);
    // The settings-only save leaves out the element added above, which is why the defaults give a
    // project without children.
    ASSERT_EQ(vadoProject().save(vadoProject::userDefaultsPath(), &mine, true), RESULT_OK);

    setProjectDefaults(&project);
    EXPECT_EQ(project.gridX, 777);
    ASSERT_EQ(project.pens.size(), 3u);
    EXPECT_EQ(utf16beToString(project.pens[2]->penName, PEN_NAME_TEXT_SIZE), name);
    EXPECT_EQ(project.rootGroup->getChildCount(), 0) << "the defaults hold no elements";
}

TEST_F(userDefaultsTest, DefaultsWithoutPensKeepTheBuiltInPens)
{
    writeFile(vadoProject::userDefaultsPath().ToStdString(), fileWith([](builder &b) {
                  golden::projectValues values;
                  values.grid[0] = 321;
                  golden::projectChunk(b, values);
              }));
    // Settings and pens are taken over separately: the stored grid value is used, while the
    // absence of pen chunks leaves the two built-in pens alone.
    setProjectDefaults(&project);
    EXPECT_EQ(project.gridX, 321);
    ASSERT_EQ(project.pens.size(), 2u);
    EXPECT_EQ(utf16beToString(project.pens[0]->penName, PEN_NAME_TEXT_SIZE), "Standard Pen");
}

// A project without settings or pens keeps those that the user's default
// configuration gave and is read whole: what it lacks was never in it.
TEST_F(userDefaultsTest, AProjectWithoutSettingsOrPensKeepsTheUsersAndIsReadWhole)
{
    projectData mine;
    setProjectDefaults(&mine);
    mine.gridX = 777;
    wxString name;
    ASSERT_TRUE(addPen(name, &mine));
    ASSERT_EQ(vadoProject().save(vadoProject::userDefaultsPath(), &mine, true), RESULT_OK);

    const struct {
        const char *what;
        bool settings, pens;
    } cases[] = {{"without settings", false, true}, {"without pens", true, false}, {"without either", false, false}};
    const golden::goldenContent g;
    const std::string path = folder.file("lacking.zizer");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path, fileWith([&](builder &b) {
                      golden::projectValues values;
                      values.grid[0] = 5;
                      if (c.settings)
                          golden::projectChunk(b, values);
                      if (c.pens)
                          golden::penChunk(b, g.pens[0]);
                      primaryChunk(b, two(u"kept"));
                  }));
        projectData opened;
        // Reads the user's defaults first, giving gridX 777 and three pens; the load below then
        // replaces just what the project contains, so a single stored pen displaces all three.
        setProjectDefaults(&opened);
        hostCalls.warnings.clear();
        vadoProject reader;
        ASSERT_EQ(reader.load(wxString(path), &opened, false), PROJECT_LOAD_OK);
        EXPECT_TRUE(reader.readWhole());
        EXPECT_TRUE(hostCalls.warnings.empty());
        EXPECT_EQ(opened.gridX, c.settings ? 5 : 777);
        ASSERT_EQ(opened.pens.size(), c.pens ? 1u : 3u);
        if (!c.pens) {
            EXPECT_EQ(utf16beToString(opened.pens[2]->penName, PEN_NAME_TEXT_SIZE), name);
        }
        EXPECT_EQ(opened.rootGroup->getChildCount(), 1);
    }
}

} // namespace
