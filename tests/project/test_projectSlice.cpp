// The slice group in the project file: "ENSL" with its mesh, "SLIC", the
// layers and the slice copies, saved, loaded and saved again to the same
// bytes; damaged chunks never crash, never lose the mesh silently and
// never leave a layer count the group does not hold.

#include "project/projectTestSupport.h"

#include "model/entityAdditional.h"
#include "model/entitySliceGroup.h"
#include "model/meshBuilders.h"
#include "model/resultCodes.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace {

// Scans byte by byte instead of walking the chunk structure, so four matching bytes inside a
// payload count as a hit too. Returns the offset of the id itself; the length follows at +4 and
// the payload at +8. std::string::npos means not found, also for a file under four bytes.
size_t findChunk(const std::vector<uint8_t> &file, const char *id, size_t from = 0)
{
    for (size_t at = from; at + 4 <= file.size(); ++at)
        if (std::memcmp(file.data() + at, id, 4) == 0)
            return at;
    return std::string::npos;
}

// Replaces the chunk with the given id inside "ENSL" (header included) and
// keeps the lengths of "ENSL" and "FORM" right.
std::vector<uint8_t> replaceChunk(const std::vector<uint8_t> &file, const char *id, const std::vector<uint8_t> &with)
{
    const size_t group = findChunk(file, "ENSL");
    // The search starts at "ENSL", so a chunk with the same id earlier in the file is not replaced
    // by mistake.
    const size_t at = findChunk(file, id, group);
    EXPECT_NE(at, std::string::npos);
    // The stored length leaves out the id and the length field, hence the 8. A "SLIC" chunk of
    // length 80 takes up 88 bytes.
    const size_t old = 8 + loadU32(file.data() + at + 4);
    std::vector<uint8_t> out(file.begin(), file.begin() + static_cast<long>(at));
    out.insert(out.end(), with.begin(), with.end());
    out.insert(out.end(), file.begin() + static_cast<long>(at + old), file.end());
    // Signed, because the replacement may be shorter: a 48-byte chunk in place of an 88-byte one
    // gives -40, which is then added to both enclosing lengths.
    const long delta = static_cast<long>(with.size()) - static_cast<long>(old);
    storeU32(out.data() + group + 4, static_cast<uint32_t>(loadU32(file.data() + group + 4) + delta));
    storeU32(out.data() + 4, static_cast<uint32_t>(loadU32(file.data() + 4) + delta));
    return out;
}

class sliceFileTest : public projectTest {
protected:
    tempFolder folder;
    // Value copy of what project.sliceDefaults points to. TearDown writes it back, so a test that
    // changes the defaults leaves nothing behind for the next one.
    sliceParams savedDefaults{};

    void SetUp() override
    {
        // The base set-up has to come first, as the next line already reads through
        // project.sliceDefaults.
        projectTest::SetUp();
        savedDefaults = *project.sliceDefaults;
    }
    void TearDown() override
    {
        *project.sliceDefaults = savedDefaults;
        // The base tear-down comes last, so the defaults are written back while the project is
        // still set up.
        projectTest::TearDown();
    }

    // Builds a group from a ready mesh and hangs it under the given parent, or under the root when
    // none is given. An empty mesh leaves the points untouched, which gives a group without
    // geometry. Pass false for slice to change the parameters before the first slicing.
    entitySliceGroup *addGroup(projectData *target, const std::vector<geometryPoint> &mesh, bool slice = true,
                               entityGroup *into = nullptr)
    {
        if (!into)
            into = target->rootGroup;
        auto *group = new entitySliceGroup(target, into);
        group->name = "mesh";
        if (!mesh.empty()) {
            // The allocator counts in points, while the memcpy below needs bytes.
            group->points = vado_geom_realloc(nullptr, static_cast<int>(mesh.size()));
            std::memcpy(group->points, mesh.data(), mesh.size() * sizeof(geometryPoint));
            group->pointCount = static_cast<uint32_t>(mesh.size());
        }
        into->addChild(group, group->descriptor, true, false);
        if (slice)
            group->recalculate(true);
        return group;
    }
    // A failed save is reported but does not stop the test; the bytes then come from whatever is
    // at that path.
    std::vector<uint8_t> saveAndRead(projectData *source, const char *name)
    {
        const std::string path = folder.file(name);
        EXPECT_EQ(vadoProject().save(path, source, false), RESULT_OK);
        return readFile(path);
    }
    // Looks at direct children of the root and returns the first slice group, or null. A group
    // nested in a plain group is not found this way.
    static entitySliceGroup *loadedGroup(projectData *target)
    {
        for (entityBase *child : target->rootGroup->children)
            if (child->type == ENTITY_TYPE_SLICE_GROUP)
                return static_cast<entitySliceGroup *>(child);
        return nullptr;
    }
};

TEST_F(sliceFileTest, ParameterChunkOfANewGroup)
{
    addGroup(&project, boxMesh(0, 0, 0, 10, 10, 3), false);
    const std::vector<uint8_t> file = saveAndRead(&project, "layout.zizer");
    const size_t at = findChunk(file, "SLIC");
    ASSERT_NE(at, std::string::npos);
    // From here the chunk is 8 bytes of id and length, 16 bytes of inner header and 64 bytes of
    // payload. The stored length is therefore 16 + 64 = 80, and the payload runs from p + 24 to p
    // + 88.
    const uint8_t *p = file.data() + at;
    EXPECT_EQ(loadU32(p + 4), 80u);
    const uint8_t header[16] = {0, 1, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(p + 8, header, 16));
    // The payload is a row of 32-bit words, zero apart from three: the distance at byte 4, the
    // interval at 12 and the row enables at 48. The layer count at byte 52 stays 0 because this
    // group was never sliced.
    std::vector<uint8_t> payload(64, 0);
    storeU32(payload.data() + 4, 1000);
    storeU32(payload.data() + 12, 5);
    storeU32(payload.data() + 48, 1);
    EXPECT_EQ(std::vector<uint8_t>(p + 24, p + 88), payload);
}

TEST_F(sliceFileTest, LayersCopiesAndParametersSurviveSaveLoadSave)
{
    entitySliceGroup *group = addGroup(&project, sphereMesh(10, 12, 16, 0, 0, 10), false);
    group->params.sliceFlags = SLICE_FROM_TOP;
    group->params.sliceDistance = 2500;
    group->params.sliceOffset = 300;
    group->params.displayFlags = DISPLAY_SHOW_ALL;
    group->params.reduceInterval = 2;
    // Bits 0 and 2 are set beside ROW_LAST; bit 2 goes with the contour pen given to row 2 in the
    // next line.
    group->params.rowEnables = 0x5 | ROW_LAST;
    group->params.rowContourPens[2] = 3;
    group->params.lastHatchPen = 2;
    group->recalculate(true);
    // Stops the test here if the count is off, since the code below fetches layers 3 and 4 by
    // number.
    ASSERT_EQ(group->params.layerCount, 8u);
    // A direct copy in slice 2 and an attached copy in slices 3 and 4.
    entityBase *direct = new entityPrimary(&project, group);
    pluginCalls.bind(direct, "priplugins/libline.so", {1, 2, 3});
    // The copy ids 3 and 5 differ, so that copiesWithId can tell the two kinds apart after
    // loading.
    direct->sliceCopyId = 3;
    direct->sequenceNumber = 2;
    group->insertIntoSlice(2, direct, false);
    for (uint32_t slice : {3u, 4u}) {
        // The attached copy is created with the layer as its parent, whereas the direct copy above
        // has the group itself. Both hatches share id 5, so the loaded group must report two
        // copies for it.
        entityBase *hatch = new entityAdditional(&project, group->layerAt(slice));
        pluginCalls.bind(hatch, "addplugins/libhatch.so", {9});
        hatch->sliceCopyId = 5;
        hatch->sequenceNumber = slice;
        ASSERT_TRUE(group->attachToSlice(static_cast<int>(slice), hatch));
    }
    group->recalculate(false);
    const std::vector<uint8_t> first = saveAndRead(&project, "first.zizer");

    projectData loaded;
    setProjectDefaults(&loaded);
    unsigned dropped = 0;
    ASSERT_EQ(loadBytes(first, &loaded, false, &dropped), PROJECT_LOAD_OK);
    EXPECT_EQ(dropped, 0u);
    entitySliceGroup *back = loadedGroup(&loaded);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->pointCount, group->pointCount);
    // 56 bytes are 14 words: flags, distance, display, interval, seven pen words, offset, rows and
    // layer count. maxSliceCopyId is checked on its own in the next line.
    EXPECT_EQ(0, std::memcmp(&back->params, &group->params, 56)) << "the stored part of the block";
    EXPECT_GE(back->params.maxSliceCopyId, 5) << "rebuilt from the copies loaded";
    EXPECT_EQ(back->currentSlice, 1u);
    const auto layers = back->layers();
    ASSERT_EQ(layers.size(), 8u);
    for (size_t i = 0; i < layers.size(); ++i) {
        EXPECT_EQ(layers[i]->serial, back->serial);
        // Sequence numbers and layerAt count from 1, the vector from 0, hence the i + 1 here and
        // below.
        EXPECT_EQ(layers[i]->sequenceNumber, i + 1);
        EXPECT_EQ(layers[i]->pointCount, group->layerAt(static_cast<uint32_t>(i + 1))->pointCount);
    }
    EXPECT_EQ(back->copiesWithId(3).size(), 1u);
    EXPECT_EQ(back->copiesWithId(5).size(), 2u);
    // A new id must not match one that came from the file, or a new copy would join an existing
    // set.
    EXPECT_NE(back->freeSliceCopyId(), 3);
    EXPECT_NE(back->freeSliceCopyId(), 5);

    const std::vector<uint8_t> second = saveAndRead(&loaded, "second.zizer");
    expectSameProjectFiles(first, second);
    EXPECT_EQ(first, second);
    loaded.rootGroup->removeAll(true);
}

TEST_F(sliceFileTest, MeshWithoutLayersIsKeptAndAnEmptyGroupIsNotWritten)
{
    entitySliceGroup *group = addGroup(&project, boxMesh(0, 0, 0, 10, 10, 3), false);
    // 50000 is 50 mm, while the box is 3 mm high, so no plane can meet it. The refusal leaves no
    // layers and raises one warning, yet the mesh must still reach the file.
    group->params.sliceOffset = 50000; // beyond the mesh: refused
    group->recalculate(true);
    EXPECT_EQ(group->children.size(), 0u);
    EXPECT_EQ(hostCalls.warnings.size(), 1u);
    const std::vector<uint8_t> file = saveAndRead(&project, "mesh.zizer");
    EXPECT_NE(findChunk(file, "ENSL"), std::string::npos);
    projectData loaded;
    setProjectDefaults(&loaded);
    ASSERT_EQ(loadBytes(file, &loaded), PROJECT_LOAD_OK);
    entitySliceGroup *back = loadedGroup(&loaded);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->pointCount, 48u) << "12 triangles of 4 points";
    EXPECT_TRUE(back->children.empty());
    loaded.rootGroup->removeAll(true);

    // Clears the first group, so that the second file can hold an "ENSL" only if the group without
    // points wrote one.
    project.rootGroup->removeAll(true);
    addGroup(&project, {}, false);
    const std::vector<uint8_t> empty = saveAndRead(&project, "empty.zizer");
    EXPECT_EQ(findChunk(empty, "ENSL"), std::string::npos);
}

TEST_F(sliceFileTest, DamagedParameterChunksLoadSafely)
{
    addGroup(&project, boxMesh(0, 0, 0, 10, 10, 6));
    const std::vector<uint8_t> file = saveAndRead(&project, "good.zizer");
    // Builds a "SLIC" chunk whose length field matches its real size. Words go in from byte 24,
    // and the 16 bytes before them stay zero. Words that do not fit are left out: with length 40
    // the buffer has 48 bytes and room for six words, with length 0 for none.
    auto slic = [](const std::vector<uint32_t> &payloadWords, size_t length) {
        std::vector<uint8_t> out(8 + length, 0);
        std::memcpy(out.data(), "SLIC", 4);
        storeU32(out.data() + 4, static_cast<uint32_t>(length));
        for (size_t i = 0; i < payloadWords.size() && 24 + 4 * i + 4 <= out.size(); ++i)
            storeU32(out.data() + 24 + 4 * i, payloadWords[i]);
        return out;
    };
    // The box is 6 mm high, so the expected layers follow from the distance: 1000 gives 6, 2000
    // gives 3 and 1 gives 6000. A distance of 100000 is far above the height and still gives one
    // layer. In the last case the offset is word 11, after seven zero pen words.
    struct damage {
        const char *what;
        std::vector<uint8_t> chunk;
        uint32_t expectedDistance; // 0: the group is refused
        size_t layersAfterReslice;
    } cases[] = {
        {"short chunk keeps the defaults", slic({1, 7000}, 40), 1000, 6},
        {"empty chunk", slic({}, 0), 1000, 6},
        // Flags, distance -1, display all, interval 0, pens 999, offset, rows, 7777777 layers.
        {"hostile values",
         slic({3, 0xFFFFFFFF, 2, 0, 0x03E703E7, 0x03E703E7, 0x03E703E7, 0x03E703E7, 0x03E703E7, 0x03E703E7, 0x03E703E7,
               0xFFFFFFFF, 0xFFFFFFFF, 7777777},
              80),
         0, 0},
        {"longer chunk", slic({0, 2000}, 200), 2000, 3},
        // What the slicing fields accept, and just beyond it.
        {"smallest distance", slic({0, 1}, 80), 1, 6000},
        {"largest distance", slic({0, 100000}, 80), 100000, 1},
        {"distance 0", slic({0, 0}, 80), 0, 0},
        {"distance beyond 100 mm", slic({0, 100001}, 80), 0, 0},
        {"offset beyond 100 mm", slic({0, 1000, 0, 5, 0, 0, 0, 0, 0, 0, 0, 100001}, 80), 0, 0},
    };
    for (const damage &c : cases) {
        projectData loaded;
        setProjectDefaults(&loaded);
        unsigned dropped = 0;
        // The load itself must succeed in all cases; a refused group costs the file that group and
        // not the rest.
        ASSERT_EQ(loadBytes(replaceChunk(file, "SLIC", c.chunk), &loaded, false, &dropped), PROJECT_LOAD_OK) << c.what;
        entitySliceGroup *back = loadedGroup(&loaded);
        if (c.expectedDistance == 0) {
            // Slicing with these would cost without bound: the group is
            // left out and counted, so that the user is told.
            EXPECT_EQ(back, nullptr) << c.what;
            EXPECT_EQ(dropped, 1u) << c.what;
            continue;
        }
        EXPECT_EQ(dropped, 0u) << c.what;
        ASSERT_NE(back, nullptr) << c.what;
        EXPECT_EQ(static_cast<uint32_t>(back->params.sliceDistance), c.expectedDistance) << c.what;
        // The replaced chunks that get this far carry zero or no layer count at all, so the 6 must
        // come from the layers read and not from the chunk.
        EXPECT_EQ(back->params.layerCount, 6u) << c.what << ": the layers the group holds";
        EXPECT_EQ(back->layers().size(), 6u) << c.what;
        for (entityBase *layer : back->layers())
            EXPECT_NE(layer->pen, nullptr) << c.what;
        // The stored layers count as the slicing of the settings read: a
        // forced recalculation keeps them. Slicing with those settings gives
        // what they ask for.
        back->recalculate(true);
        EXPECT_EQ(back->layers().size(), 6u) << c.what;
        // Calling sliceMesh directly is what makes the new distance take effect, unlike the forced
        // recalculation above.
        EXPECT_EQ(back->sliceMesh(), RESULT_OK) << c.what;
        EXPECT_EQ(back->layers().size(), c.layersAfterReslice) << c.what;
        loaded.rootGroup->removeAll(true);
    }
}

// The stored layers are the group's wherever it lies: a slice group inside
// a plain group is not sliced again while the plain group is rebuilt on
// loading (a small file could otherwise ask for a million layers).
TEST_F(sliceFileTest, NestedGroupKeepsItsStoredLayersOnLoading)
{
    auto *plain = new entityGroup(&project, project.rootGroup);
    project.rootGroup->addChild(plain, plain->descriptor, false, false);
    entitySliceGroup *group = addGroup(&project, boxMesh(0, 0, 0, 10, 10, 6), true, plain);
    ASSERT_EQ(group->layers().size(), 6u);
    std::vector<uint8_t> file = saveAndRead(&project, "nested.zizer");
    // A distance that would give other layers: 2 mm instead of 1.
    const size_t slic = findChunk(file, "SLIC");
    ASSERT_NE(slic, std::string::npos);
    // Skips 8 bytes of chunk header, 16 of inner header and the flags word to reach the distance.
    // Overwriting in place keeps all lengths right. Over 6 mm, 2000 would give 3 layers, so
    // finding 6 proves that nothing was sliced on loading.
    storeU32(file.data() + slic + 8 + 16 + 4, 2000);

    projectData loaded;
    setProjectDefaults(&loaded);
    ASSERT_EQ(loadBytes(file, &loaded), PROJECT_LOAD_OK);
    ASSERT_EQ(loaded.rootGroup->children.size(), 1u);
    auto *outer = static_cast<entityGroup *>(loaded.rootGroup->children.front());
    ASSERT_EQ(outer->type, ENTITY_TYPE_GROUP);
    ASSERT_EQ(outer->children.size(), 1u);
    ASSERT_EQ(outer->children.front()->type, ENTITY_TYPE_SLICE_GROUP);
    auto *back = static_cast<entitySliceGroup *>(outer->children.front());
    EXPECT_EQ(back->layers().size(), 6u) << "the stored layers";
    // Once loaded, a rebuild of the plain group keeps them: they are the
    // slicing of the settings read with them. A changed distance slices.
    outer->recalculate(true);
    EXPECT_EQ(back->layers().size(), 6u);
    // 6 mm at 3 mm per layer gives the 2 layers expected below.
    back->params.sliceDistance = 3000;
    outer->recalculate(true);
    EXPECT_EQ(back->layers().size(), 2u);
    loaded.rootGroup->removeAll(true);
}

TEST_F(sliceFileTest, TruncatedAndScrambledGroupsNeverCrash)
{
    entitySliceGroup *group = addGroup(&project, boxMesh(0, 0, 0, 10, 10, 4));
    // Puts a slice copy into the group, so that the damage can hit its data as well as the mesh
    // and the layers.
    entityBase *direct = new entityPrimary(&project, group);
    pluginCalls.bind(direct, "priplugins/libline.so", {1});
    direct->sliceCopyId = 1;
    group->insertIntoSlice(1, direct, false);
    const std::vector<uint8_t> file = saveAndRead(&project, "good.zizer");
    const size_t start = findChunk(file, "ENSL");
    ASSERT_NE(start, std::string::npos);
    // The fixed seed makes every run damage the file in the same way, so a failing round can be
    // repeated.
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = file;
        if (round % 3 == 0) {
            // The new size lies between start + 8 and one byte less than the whole file: the id
            // and length of "ENSL" remain and at least one byte is lost. Every third round cuts
            // like this, 100 of the 300.
            bytes.resize(start + 8 + random() % (file.size() - start - 8));
        } else {
            // Four single-bit flips, anywhere from the "ENSL" id to the end of the file. What
            // precedes the group stays intact.
            for (int flips = 0; flips < 4; ++flips)
                bytes[start + random() % (file.size() - start)] ^= static_cast<uint8_t>(1u << (random() % 8));
        }
        projectData loaded;
        setProjectDefaults(&loaded);
        // The result is ignored on purpose, as a refused file is as acceptable here as a loaded
        // one.
        loadBytes(bytes, &loaded);
        if (entitySliceGroup *back = loadedGroup(&loaded)) {
            // Whatever was damaged, a group that does come back must state the number of layers it
            // really holds.
            EXPECT_EQ(back->params.layerCount, back->layers().size());
            // Coarse planes: a scrambled coordinate may make the mesh huge.
            back->params.sliceDistance = 100000;
            back->params.sliceOffset = 0;
            back->recalculate(true);
        }
        // Runs in every round, so whatever a failed load left under the root is removed too.
        loaded.rootGroup->removeAll(true);
    }
}

} // namespace
