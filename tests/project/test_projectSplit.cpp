// The split group in the project file: "ENSG" with "SPLT" and "SPDS",
// saved, loaded and saved again to the same bytes; damaged chunks keep the
// group and its contents and never divide by zero or overrun.

#include "project/projectTestSupport.h"

#include "model/entitySplitGroup.h"

#include <algorithm>
#include <cstring>

namespace {

class splitFileTest : public projectTest {
protected:
    tempFolder folder;

    void SetUp() override
    {
        projectTest::SetUp();
        pluginCalls.add("priplugins\\libaxisdrive.dll", ENTITY_TYPE_PRIMARY);
    }

    entitySplitGroup *addGroup(projectData *target)
    {
        auto *group = new entitySplitGroup(target, target->rootGroup);
        group->params = *project.splitDefaults;
        group->name = "split";
        target->rootGroup->addChild(group, nullptr, false, false);
        group->addChild(makePrimary(target, group, "frame",
                                    {{0, 0, 0, 0}, {70, 0, 0, 0}, {70, 50, 0, 0}, {0, 50, 0, VADO_PT_JUMP}}),
                        nullptr, false, false);
        group->addChild(makePrimary(target, group, "cross", {{3, 2, 0, 0}, {67, 47, 0, VADO_PT_JUMP}}), nullptr, false,
                        false);
        group->recalculate(true);
        return group;
    }
    std::vector<uint8_t> saveAndRead(projectData *source, const char *name)
    {
        const std::string path = folder.file(name);
        EXPECT_EQ(vadoProject().save(path, source, false), RESULT_OK);
        return readFile(path);
    }
    // An X split of four lines, the second dragged to 20 mm: "SPDS" of 24
    // bytes.
    entitySplitGroup *addXSplitWithDraggedLine()
    {
        entitySplitGroup *group = addGroup(&project);
        group->params.mode = SPLIT_MODE_X;
        group->params.options = SPLIT_OPTION_LEFT_TO_RIGHT;
        group->recalculate(true);
        EXPECT_EQ(group->pairCount, 4u);
        if (group->pairCount == 4) {
            group->pairs[1].x0 = 20.0;
            group->pairMoved(1);
        }
        return group;
    }
    entitySplitGroup *loadedGroup(projectData *target)
    {
        for (entityBase *child : target->rootGroup->children)
            if (child->type == ENTITY_TYPE_SPLIT_GROUP)
                return static_cast<entitySplitGroup *>(child);
        return nullptr;
    }
};

size_t findId(const std::vector<uint8_t> &file, const char *id, size_t from = 0)
{
    for (size_t at = from; at + 4 <= file.size(); ++at)
        if (std::memcmp(file.data() + at, id, 4) == 0)
            return at;
    return std::string::npos;
}

// Replaces the chunk with the given id inside "ENSG" (header included) by
// other bytes and keeps the group's length right.
std::vector<uint8_t> replaceChunk(const std::vector<uint8_t> &file, const char *id, const std::vector<uint8_t> &with)
{
    const size_t group = findId(file, "ENSG");
    const size_t at = findId(file, id, group);
    EXPECT_NE(at, std::string::npos);
    const size_t old = 8 + loadU32(file.data() + at + 4);
    std::vector<uint8_t> out(file.begin(), file.begin() + static_cast<long>(at));
    out.insert(out.end(), with.begin(), with.end());
    out.insert(out.end(), file.begin() + static_cast<long>(at + old), file.end());
    const uint32_t length = loadU32(file.data() + group + 4);
    storeU32(out.data() + group + 4, static_cast<uint32_t>(length - old + with.size()));
    return out;
}

std::vector<uint8_t> chunk(const char *id, const std::vector<uint32_t> &words, size_t trailingBytes = 0)
{
    std::vector<uint8_t> out(8 + 4 * words.size() + trailingBytes, 0);
    std::memcpy(out.data(), id, 4);
    storeU32(out.data() + 4, static_cast<uint32_t>(out.size() - 8));
    for (size_t i = 0; i < words.size(); ++i)
        storeU32(out.data() + 8 + 4 * i, words[i]);
    return out;
}

TEST_F(splitFileTest, DraggedLinesSurviveSaveLoadSave)
{
    entitySplitGroup *group = addGroup(&project);
    group->params.distanceY = 20000;
    group->params.axisRadial = 4;
    group->params.speed = 33333;
    group->recalculate(true);
    group->pairs[1].y0 = 31.25;
    group->pairMoved(1);
    ASSERT_EQ(group->explicitLines, 1);
    const int pieces = group->pieceCount();
    const std::vector<uint8_t> first = saveAndRead(&project, "first.zizer");
    EXPECT_NE(findId(first, "SPDS"), std::string::npos);

    projectData loaded;
    setProjectDefaults(&loaded);
    unsigned dropped = 0;
    ASSERT_EQ(loadBytes(first, &loaded, false, &dropped), PROJECT_LOAD_OK);
    EXPECT_EQ(dropped, 0u);
    entitySplitGroup *back = loadedGroup(&loaded);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(0, std::memcmp(&back->params, &group->params, sizeof(splitParams)));
    EXPECT_EQ(back->explicitLines, 1);
    ASSERT_EQ(back->pairCount, group->pairCount);
    // Steps are stored in whole micrometres from the padded edge.
    EXPECT_NEAR(back->pairs[1].y0, 31.25, 1e-6);
    EXPECT_EQ(back->pieceCount(), pieces);
    // The transient bit of the contents never reaches the file.
    for (entityBase *child : back->children)
        if (child->serial != back->serial) {
            EXPECT_EQ(child->flags & ~ENTITY_FLAG_OUTPUT_BY_GROUP, 0u);
        }

    const std::vector<uint8_t> second = saveAndRead(&loaded, "second.zizer");
    expectSameProjectFiles(first, second);
    loaded.rootGroup->removeAll(true);
}

TEST_F(splitFileTest, ParameterChunkLayout)
{
    entitySplitGroup *group = addGroup(&project);
    group->params.mode = SPLIT_MODE_X;
    group->params.options = 0x0021;
    group->params.axisX = 3;
    group->params.axisY = 4;
    group->params.axisRadial = 5;
    group->recalculate(true);
    const std::vector<uint8_t> file = saveAndRead(&project, "layout.zizer");
    const size_t at = findId(file, "SPLT");
    ASSERT_NE(at, std::string::npos);
    const uint8_t *p = file.data() + at;
    EXPECT_EQ(loadU32(p + 4), 76u);
    const uint8_t header[16] = {0, 1, 0, 0, 0, 0x3C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(p + 8, header, 16));
    const uint8_t *payload = p + 24;
    EXPECT_EQ(loadU32(payload), 1u);
    EXPECT_EQ(loadU32(payload + 4), 0x21u);
    EXPECT_EQ(loadU32(payload + 8), 120000u);
    EXPECT_EQ(loadU32(payload + 16), 24000u);
    EXPECT_EQ(loadU32(payload + 32), 100000u);
    EXPECT_EQ(payload[40], 3);
    EXPECT_EQ(payload[41], 4);
    EXPECT_EQ(payload[42], 5);
    // Without dragged lines there is no "SPDS"; pieces and motions are
    // never stored.
    EXPECT_EQ(findId(file, "SPDS"), std::string::npos);
    size_t entities = 0;
    for (size_t from = 0; (from = findId(file, "ENTY", from)) != std::string::npos; ++from)
        ++entities;
    EXPECT_EQ(entities, 2u);
}

TEST_F(splitFileTest, PositionChunkOfAnXSplitWithFourLines)
{
    ASSERT_EQ(addXSplitWithDraggedLine()->pairCount, 4u);
    const std::vector<uint8_t> file = saveAndRead(&project, "x.zizer");
    const size_t at = findId(file, "SPDS");
    ASSERT_NE(at, std::string::npos);
    const uint8_t *p = file.data() + at;
    EXPECT_EQ(loadU32(p + 4), 24u);
    EXPECT_EQ(loadU32(p + 8), 4u);
    EXPECT_EQ(loadU32(p + 12), 4u);
    EXPECT_EQ(static_cast<int32_t>(loadU32(p + 16)), 20000); // 20.0000001 from the padded left edge
    EXPECT_EQ(static_cast<int32_t>(loadU32(p + 28)), 0);
}

// A group whose rebuild refuses what was read (settings the page would
// not give, a ring too small for the contents, more copies than a pass may
// visit) builds nothing and is counted as refused. Its own box says why,
// and that is all: the file is not called damaged and the project stays
// saved, for the group is kept as read. Saved again, it keeps the lines it
// read (the chunk does not shrink to the closing zero), and the file opens
// as it was.
TEST_F(splitFileTest, ARefusedGroupIsToldAndKeepsItsLines)
{
    ASSERT_EQ(addXSplitWithDraggedLine()->pairCount, 4u);
    const std::vector<uint8_t> sound = saveAndRead(&project, "sound.zizer");
    const size_t lines = findId(sound, "SPDS");
    ASSERT_NE(lines, std::string::npos);
    ASSERT_EQ(loadU32(sound.data() + lines + 4), 24u);
    const std::vector<uint8_t> storedLines(sound.begin() + static_cast<long>(lines),
                                           sound.begin() + static_cast<long>(lines + 8 + 24));
    const size_t payload = findId(sound, "SPLT") + 8 + 16;
    const size_t record = findId(sound, "ENTP") + 8 + 16;

    const struct {
        const char *what;
        size_t at;
        uint32_t value;
    } refusals[] = {
        {"a distance of 0 (invalid data)", payload + 16, 0},
        {"a ring too small for the contents", payload, SPLIT_MODE_RADIAL},
        {"65537 copies of an element inside", record + 0x22C, 65537},
    };
    for (const auto &refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        std::vector<uint8_t> file = sound;
        storeU32(file.data() + refusal.at, refusal.value);
        if (refusal.value == SPLIT_MODE_RADIAL) {
            storeU32(file.data() + payload + 4, SPLIT_OPTION_RADIAL_HORIZONTAL);
            storeU32(file.data() + payload + 8, 1000);
        }
        const std::string path = folder.file("refused.zizer");
        writeFile(path, file);
        projectData loaded;
        setProjectDefaults(&loaded);
        loaded.projectSaved = true;
        hostCalls.warnings.clear();
        hostCalls.errors.clear();
        hostCalls.errorMessages.clear();
        vadoProject reader;
        ASSERT_EQ(reader.load(path, &loaded, false), PROJECT_LOAD_OK);
        EXPECT_EQ(reader.refusedGroups(), 1u);
        EXPECT_TRUE(reader.readWhole());
        EXPECT_FALSE(reader.warningShown());
        EXPECT_TRUE(loaded.projectSaved);
        EXPECT_EQ(hostCalls.errors.size() + hostCalls.errorMessages.size(), 1u) << "the group's own box";
        EXPECT_TRUE(hostCalls.warnings.empty()) << hostCalls.warnings[0];
        entitySplitGroup *back = loadedGroup(&loaded);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->buildRefused());
        EXPECT_EQ(back->pieceCount(), 0);

        const std::vector<uint8_t> again = saveAndRead(&loaded, "again.zizer");
        const size_t at = findId(again, "SPDS");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(std::vector<uint8_t>(again.begin() + static_cast<long>(at),
                                       again.begin() + static_cast<long>(std::min(again.size(), at + 8 + 24))),
                  storedLines);
        expectSameProjectFiles(file, again);
        loaded.rootGroup->removeAll(true);
    }
}

TEST_F(splitFileTest, DamagedChunksKeepTheGroupAndItsContents)
{
    entitySplitGroup *group = addGroup(&project);
    group->pairs[1].y0 = 30.0;
    group->pairMoved(1);
    const std::vector<uint8_t> good = saveAndRead(&project, "good.zizer");

    struct damage {
        const char *name;
        const char *id;
        std::vector<uint8_t> with;
        int error; // reported by the rebuild after loading, or 0
        int pieces; // -1: do not check
        bool dragged; // the dragged line survived
    };
    std::vector<uint32_t> shortSplt = {0x00010000, 0x003C0000, 0, 0, 1 /* mode */, 0x20};
    std::vector<uint32_t> zeroDistance = {
        0x00010000, 0x003C0000, 0, 0, 2, 0x2A20, 120000, 15000, 24000, 0, 20000, 0, 100000, 0, 0x01010200, 0, 0, 0, 0};
    std::vector<uint32_t> sameAxes = {0x00010000, 0x003C0000, 0,     0,     3, 0x2A20, 120000,
                                      15000,      24000,      24000, 20000, 0, 100000, 0,
                                      0x03030200, 0,          0,     0,     0};
    std::vector<uint32_t> tinyDistance = {
        0x00010000, 0x003C0000, 0, 0, 2, 0x2A20, 120000, 15000, 24000, 1, 20000, 0, 100000, 0, 0x00010200, 0, 0, 0, 0};
    const damage rows[] = {
        {"SPLT cut after the options keeps the other values", "SPLT", chunk("SPLT", shortSplt), 0, 3, false},
        {"SPLT with a Y distance of 0", "SPLT", chunk("SPLT", zeroDistance), RESULT_INVALID_DATA, 0, false},
        // Said by name in Open's warning, without a box of the group's.
        {"SPLT of a grid with X and Y on one axis", "SPLT", chunk("SPLT", sameAxes), 0, 0, false},
        // The dragged lines give the pieces, not the distance.
        {"SPLT with a Y distance of 1 um", "SPLT", chunk("SPLT", tinyDistance), 0, 3, true},
        {"SPLT of 3 bytes", "SPLT", {'S', 'P', 'L', 'T', 0, 0, 0, 3, 0, 1, 0}, 0, -1, true},
        {"SPDS counting 2^32-1 values", "SPDS", chunk("SPDS", {0xFFFFFFFFu, 0, 1000, 0}), 0, 3, false},
        {"SPDS with more columns than values", "SPDS", chunk("SPDS", {2, 9, 1000, 0}), 0, 3, false},
        {"SPDS with fewer values than counted", "SPDS", chunk("SPDS", {4, 0, 0xFFFF0000u}), 0, 3, false},
        {"SPDS with a single line", "SPDS", chunk("SPDS", {1, 0, 0}), 0, 3, false},
        {"SPDS cut inside the counts", "SPDS", {'S', 'P', 'D', 'S', 0, 0, 0, 2, 0, 0}, 0, 3, false},
    };
    for (const damage &d : rows) {
        SCOPED_TRACE(d.name);
        hostCalls.errors.clear();
        const std::vector<uint8_t> file = replaceChunk(good, d.id, d.with);
        projectData loaded;
        setProjectDefaults(&loaded);
        unsigned dropped = 0;
        ASSERT_EQ(loadBytes(file, &loaded, false, &dropped), PROJECT_LOAD_OK);
        EXPECT_EQ(dropped, 0u);
        entitySplitGroup *back = loadedGroup(&loaded);
        ASSERT_NE(back, nullptr);
        int contents = 0;
        for (entityBase *child : back->children)
            contents += child->serial != back->serial;
        EXPECT_EQ(contents, 2);
        if (d.error) {
            EXPECT_NE(std::find(hostCalls.errors.begin(), hostCalls.errors.end(), d.error), hostCalls.errors.end());
        }
        if (d.pieces >= 0) {
            EXPECT_EQ(back->pieceCount(), d.pieces);
        }
        if (d.dragged) {
            ASSERT_GE(back->pairCount, 2u);
            EXPECT_NEAR(back->pairs[1].y0, 30.0, 1e-6);
        }
        loaded.rootGroup->removeAll(true);
    }
}

// Only the grid moves along X and Y: a group of another kind whose unused
// role names the axis in use is built as stored and the file opens whole,
// saved again to the same bytes. A grid on one axis would move the
// workpiece twice: it is built from nothing and counted as refused, and
// Open's one warning names it and says why, with no box of its own; the
// group is kept as read, so the file is read whole all the same.
TEST_F(splitFileTest, OneAxisForXAndYOpensWholeOutsideTheGrid)
{
    const struct {
        const char *name;
        uint32_t mode, options;
        uint8_t axisX, axisY, axisRadial;
        int pieces; // 0: refused
    } rows[] = {
        {"Y alone, X on Y's axis", SPLIT_MODE_Y, 0x2A20, 1, 1, 2, 3},
        {"X alone, Y on X's axis of OUT3", SPLIT_MODE_X, 0x0020, 3, 3, 2, 3},
        {"radial, X and Y on the rotation's axis", SPLIT_MODE_RADIAL, 0x0020, 2, 2, 2, 4},
        {"a grid with X and Y on one axis", SPLIT_MODE_GRID, 0x0020, 1, 1, 2, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        projectData source;
        setProjectDefaults(&source);
        entitySplitGroup *group = addGroup(&source);
        group->params.mode = row.mode;
        group->params.options = row.options;
        group->params.axisX = row.axisX;
        group->params.axisY = row.axisY;
        group->params.axisRadial = row.axisRadial;
        group->recalculate(true);
        EXPECT_EQ(group->pieceCount(), row.pieces);
        const std::vector<uint8_t> file = saveAndRead(&source, "axes.zizer");
        source.rootGroup->removeAll(true);

        const std::string path = folder.file("axes-read.zizer");
        writeFile(path, file);
        projectData loaded;
        setProjectDefaults(&loaded);
        hostCalls.errors.clear();
        hostCalls.warnings.clear();
        vadoProject reader;
        ASSERT_EQ(reader.load(path, &loaded, false), PROJECT_LOAD_OK);
        entitySplitGroup *back = loadedGroup(&loaded);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->params.axisX, row.axisX);
        EXPECT_EQ(back->params.axisY, row.axisY);
        EXPECT_EQ(back->pieceCount(), row.pieces);
        if (row.pieces > 0) {
            EXPECT_TRUE(reader.readWhole());
            EXPECT_EQ(reader.refusedGroups(), 0u);
            EXPECT_TRUE(hostCalls.errors.empty());
            EXPECT_TRUE(hostCalls.warnings.empty());
        } else {
            EXPECT_TRUE(reader.readWhole());
            EXPECT_TRUE(reader.warningShown());
            EXPECT_EQ(reader.refusedGroups(), 1u);
            EXPECT_TRUE(hostCalls.errors.empty());
            ASSERT_EQ(hostCalls.warnings.size(), 1u);
            EXPECT_EQ(hostCalls.warnings[0],
                      "In \"" + path + "\" the split group \"" + back->name.ToStdString() +
                          "\" is refused: its grid moves X and Y on the same axis, which would move the workpiece "
                          "twice. It is kept as read, without pieces; choose another axis for X or Y on its page.");
        }
        expectSameProjectFiles(file, saveAndRead(&loaded, "axes-again.zizer"));
        loaded.rootGroup->removeAll(true);
    }
}

// What a split group may cost when a project is read: a grid of 7 x 4 mm
// fields over a drawing 6 m wide, inside a plain group, would be 786,000
// fields. It is refused as the page would refuse it, and built once, not
// once for every group around it.
TEST_F(splitFileTest, AGridOfTooManyFieldsIsRefusedWhenRead)
{
    auto *plain = new entityGroup(&project, project.rootGroup);
    project.rootGroup->addChild(plain, plain->descriptor, false, false);
    auto *group = new entitySplitGroup(&project, plain);
    group->params = *project.splitDefaults;
    group->params.mode = SPLIT_MODE_GRID;
    group->params.distanceX = 7000;
    group->params.distanceY = 4000;
    plain->addChild(group, nullptr, false, false);
    group->addChild(makePrimary(&project, group, "diagonal", {{1536, 1536, 0, 0}, {6144, 3584, 0, VADO_PT_JUMP}}),
                    nullptr, false, false);
    const std::vector<uint8_t> file = saveAndRead(&project, "huge.zizer");

    projectData loaded;
    setProjectDefaults(&loaded);
    unsigned dropped = 0;
    ASSERT_EQ(loadBytes(file, &loaded, false, &dropped), PROJECT_LOAD_OK);
    ASSERT_EQ(loaded.rootGroup->children.size(), 1u);
    auto *outer = static_cast<entityGroup *>(loaded.rootGroup->children.front());
    ASSERT_EQ(outer->children.size(), 1u);
    ASSERT_EQ(outer->children.front()->type, ENTITY_TYPE_SPLIT_GROUP);
    auto *back = static_cast<entitySplitGroup *>(outer->children.front());
    EXPECT_EQ(back->lastResult(), RESULT_INVALID_DATA);
    EXPECT_EQ(back->children.size(), 1u) << "its contents, and no fields";
    loaded.rootGroup->removeAll(true);
}

TEST_F(splitFileTest, GroupWithoutChildrenWritesNothing)
{
    auto *group = new entitySplitGroup(&project, project.rootGroup);
    project.rootGroup->addChild(group, nullptr, false, false);
    const std::vector<uint8_t> file = saveAndRead(&project, "empty.zizer");
    EXPECT_EQ(findId(file, "ENSG"), std::string::npos);
}

} // namespace
