// The move group in the project file: "ENMG" with "MOVE", saved, loaded and
// saved again to the same bytes, the generated children never stored;
// damaged "MOVE" chunks end in defined parameters or a left-out group,
// never in billions of repetitions.

#include "project/projectTestSupport.h"

#include "model/entityMoveGroup.h"

#include <cstring>

namespace {

class moveFileTest : public projectTest {
protected:
    tempFolder folder;
    moveParams savedDefaults{};

    void SetUp() override
    {
        projectTest::SetUp();
        pluginCalls.add("priplugins\\libaxisdrive.dll", ENTITY_TYPE_PRIMARY);
        savedDefaults = *project.moveDefaults;
    }
    void TearDown() override
    {
        *project.moveDefaults = savedDefaults;
        projectTest::TearDown();
    }

    entityMoveGroup *addGroup(projectData *target)
    {
        auto *group = new entityMoveGroup(target, target->rootGroup);
        group->name = "move";
        target->rootGroup->addChild(group, nullptr, false, false);
        group->addChild(makePrimary(target, group, "frame",
                                    {{0, 0, 0, 0}, {30, 0, 0, 0}, {30, 20, 0, 0}, {0, 20, 0, VADO_PT_JUMP}}),
                        nullptr, false, false);
        group->addChild(makePrimary(target, group, "cross", {{3, 2, 0, 0}, {27, 18, 0, VADO_PT_JUMP}}), nullptr, false,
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
    static entityMoveGroup *loadedGroup(projectData *target)
    {
        for (entityBase *child : target->rootGroup->children)
            if (child->type == ENTITY_TYPE_MOVE_GROUP)
                return static_cast<entityMoveGroup *>(child);
        return nullptr;
    }
    static std::string layout(entityMoveGroup *group)
    {
        std::string out;
        for (entityBase *child : group->children)
            if (child->serial == group->serial)
                out += isGroupElement(child) ? 'R' : 'M';
        return out;
    }
};

size_t findId(const std::vector<uint8_t> &file, const char *id, size_t from = 0)
{
    for (size_t at = from; at + 4 <= file.size(); ++at)
        if (std::memcmp(file.data() + at, id, 4) == 0)
            return at;
    return std::string::npos;
}

// The point count word of the record of the first chunk with the id.
uint32_t storedPointCount(const std::vector<uint8_t> &file, const char *id)
{
    const size_t at = findId(file, id);
    // Chunk header, the "DATA" header, the record's sub-header, then the
    // record with the count at 0x298.
    const size_t word = at + 8 + 8 + 16 + 0x298;
    if (at == std::string::npos || word + 4 > file.size())
        return UINT32_MAX;
    return loadU32(file.data() + word);
}

// Replaces the "MOVE" chunk (header included) by other bytes and keeps the
// group's length right.
std::vector<uint8_t> replaceMove(const std::vector<uint8_t> &file, const std::vector<uint8_t> &with)
{
    const size_t group = findId(file, "ENMG");
    const size_t at = findId(file, "MOVE", group);
    EXPECT_NE(at, std::string::npos);
    const size_t old = 8 + loadU32(file.data() + at + 4);
    std::vector<uint8_t> out(file.begin(), file.begin() + static_cast<long>(at));
    out.insert(out.end(), with.begin(), with.end());
    out.insert(out.end(), file.begin() + static_cast<long>(at + old), file.end());
    const uint32_t length = loadU32(file.data() + group + 4);
    storeU32(out.data() + group + 4, static_cast<uint32_t>(length - old + with.size()));
    return out;
}

// A "MOVE" chunk from the sub-header and payload words.
std::vector<uint8_t> moveChunk(const std::vector<uint32_t> &words)
{
    std::vector<uint8_t> out(8 + 4 * words.size(), 0);
    std::memcpy(out.data(), "MOVE", 4);
    storeU32(out.data() + 4, static_cast<uint32_t>(out.size() - 8));
    for (size_t i = 0; i < words.size(); ++i)
        storeU32(out.data() + 8 + 4 * i, words[i]);
    return out;
}

// Sub-header, then the 17 payload words: mode, options, diameter, angle,
// distance X, distance Y, speed, keystone, 0, axes, 0 x 4, steps X, Y, radial.
std::vector<uint32_t> payload(uint32_t mode, int32_t distanceX, int32_t distanceY, uint32_t stepsX, uint32_t stepsY,
                              uint32_t stepsRadial, uint32_t axes = 0x00010200)
{
    return {0x00010000,
            0x00440000,
            0,
            0,
            mode,
            0x0020,
            120000,
            15000,
            uint32_t(distanceX),
            uint32_t(distanceY),
            20000,
            100000,
            0,
            axes,
            0,
            0,
            0,
            0,
            stepsX,
            stepsY,
            stepsRadial};
}

TEST_F(moveFileTest, SaveLoadSaveGivesTheSameBytesAndTheSameRepetitions)
{
    entityMoveGroup *group = addGroup(&project);
    group->params.mode = MOVE_MODE_GRID;
    group->params.options = MOVE_OPTION_ZIGZAG_LEFT | MOVE_OPTION_TOP_TO_BOTTOM | MOVE_OPTION_KEYSTONE_TOP_LEFT;
    group->params.stepsX = 3;
    group->params.stepsY = 2;
    group->params.axisY = 4;
    group->params.keystone = 123000;
    group->params.speed = 33333;
    group->recalculate(true);
    const std::string built = layout(group);
    ASSERT_FALSE(built.empty());
    const std::vector<uint8_t> first = saveAndRead(&project, "first.zizer");

    projectData loaded;
    setProjectDefaults(&loaded);
    unsigned dropped = 0;
    ASSERT_EQ(loadBytes(first, &loaded, false, &dropped), PROJECT_LOAD_OK);
    EXPECT_EQ(dropped, 0u);
    entityMoveGroup *back = loadedGroup(&loaded);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(0, std::memcmp(&back->params, &group->params, sizeof(moveParams)));
    EXPECT_EQ(layout(back), built);
    // The transient bit of the contents never reaches the file.
    for (entityBase *child : back->children)
        if (child->serial != back->serial) {
            EXPECT_EQ(child->flags & ~ENTITY_FLAG_OUTPUT_BY_GROUP, 0u);
        }
    const std::vector<uint8_t> second = saveAndRead(&loaded, "second.zizer");
    expectSameProjectFiles(first, second);
    loaded.rootGroup->removeAll(true);
}

// The point count a group stores is what counting its children gives: the
// copies of the repetitions are left out of group bounds, so a move group
// counts its contents once, nested groups included. A rebuild and a recount
// of the project after an edit elsewhere give the same word; Open and Save
// write back what was read.
TEST_F(moveFileTest, PointCountIsTheContentsOnceWhateverCameLast)
{
    auto *group = new entityMoveGroup(&project, project.rootGroup);
    group->name = "move";
    project.rootGroup->addChild(group, nullptr, false, false);
    auto *inner = new entityGroup(&project, group);
    inner->name = "inner";
    group->addChild(inner, nullptr, false, false);
    inner->addChild(
        makePrimary(&project, inner, "frame", {{0, 0, 0, 0}, {30, 0, 0, 0}, {30, 20, 0, 0}, {0, 20, 0, VADO_PT_JUMP}}),
        nullptr, false, false);
    inner->addChild(makePrimary(&project, inner, "cross", {{3, 2, 0, 0}, {27, 18, 0, VADO_PT_JUMP}}), nullptr, false,
                    false);
    group->recalculate(true);
    ASSERT_EQ(layout(group), "RMRMR");
    const uint32_t contents = 6;
    EXPECT_EQ(group->pointCount, contents) << "after the rebuild";
    const std::vector<uint8_t> built = saveAndRead(&project, "built.zizer");
    EXPECT_EQ(storedPointCount(built, "ENMG"), contents);
    EXPECT_EQ(storedPointCount(built, "ENTG"), contents);

    // An element added and deleted beside the group: the project is counted
    // again from its children, and the file is what it was.
    entityPrimary *other = makePrimary(&project, project.rootGroup, "other", {{50, 50, 0, 0}, {60, 50, 0, 0}});
    project.rootGroup->addChild(other, nullptr, false, false);
    project.rootGroup->updateGeometries(&project, other, false, nullptr);
    project.rootGroup->removeChild(other, true);
    EXPECT_EQ(group->pointCount, contents) << "after a recount of the project";
    expectSameProjectFiles(built, saveAndRead(&project, "recounted.zizer"));
    // And rebuilt again, as every geometry update does.
    project.rootGroup->updateGeometries(&project, group, false, nullptr);
    EXPECT_EQ(group->pointCount, contents) << "after a rebuild through the geometry update";
    expectSameProjectFiles(built, saveAndRead(&project, "rebuilt.zizer"));

    // A file written after a recount and one written after a rebuild hold
    // the same word, so either opens and saves to its own bytes.
    projectData loaded;
    setProjectDefaults(&loaded);
    ASSERT_EQ(loadBytes(built, &loaded), PROJECT_LOAD_OK);
    entityMoveGroup *back = loadedGroup(&loaded);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->pointCount, contents) << "after Open";
    expectSameProjectFiles(built, saveAndRead(&loaded, "reopened.zizer"));
    loaded.rootGroup->removeAll(true);
}

// Only the grid moves along X and Y: a group of another kind whose unused
// role names the axis in use is built as stored and the file opens whole,
// saved again to the same bytes. A grid on one axis would move the
// workpiece twice: it is built from nothing and counted as refused, and
// Open's one warning names it and says why, with no box of its own; the
// group is kept as read, so the file is read whole all the same.
TEST_F(moveFileTest, OneAxisForXAndYOpensWholeOutsideTheGrid)
{
    const struct {
        const char *name;
        uint32_t mode;
        uint8_t axisX, axisY, axisRadial;
        const char *layout; // "": refused
    } rows[] = {
        {"Y alone, X on Y's axis", MOVE_MODE_Y, 1, 1, 2, "RMRMR"},
        {"X alone, Y on X's axis of OUT3", MOVE_MODE_X, 4, 4, 2, "RMRMR"},
        {"radial, X and Y on the rotation's axis", MOVE_MODE_RADIAL, 5, 5, 5, "RMRMR"},
        {"a grid with X and Y on one axis", MOVE_MODE_GRID, 0, 0, 2, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        projectData source;
        setProjectDefaults(&source);
        entityMoveGroup *group = addGroup(&source);
        group->params.mode = row.mode;
        group->params.axisX = row.axisX;
        group->params.axisY = row.axisY;
        group->params.axisRadial = row.axisRadial;
        group->recalculate(true);
        EXPECT_EQ(layout(group), row.layout);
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
        entityMoveGroup *back = loadedGroup(&loaded);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->params.axisX, row.axisX);
        EXPECT_EQ(back->params.axisY, row.axisY);
        EXPECT_EQ(layout(back), row.layout);
        const bool refused = row.layout[0] == 0;
        EXPECT_TRUE(reader.readWhole());
        EXPECT_EQ(reader.warningShown(), refused);
        EXPECT_EQ(reader.refusedGroups(), refused ? 1u : 0u);
        if (refused) {
            EXPECT_TRUE(hostCalls.errors.empty());
            ASSERT_EQ(hostCalls.warnings.size(), 1u);
            EXPECT_EQ(
                hostCalls.warnings[0],
                "In \"" + path + "\" the move group \"" + back->name.ToStdString() +
                    "\" is refused: its grid moves X and Y on the same axis, which would move the workpiece "
                    "twice. It is kept as read, without repetitions; choose another axis for X or Y on its page.");
        } else
            EXPECT_TRUE(hostCalls.errors.empty() && hostCalls.warnings.empty());
        expectSameProjectFiles(file, saveAndRead(&loaded, "axes-again.zizer"));
        loaded.rootGroup->removeAll(true);
    }
}

// A move group inside another is refused for its place. Here the inner one
// holds nothing that a Save writes (an empty group), so the Save leaves it
// out and the next Open builds the outer one. The outer group's distances
// of 0 (the contents' size) must be what the Save writes and the next Open
// reads: Open, Save, Open and Save again write the same bytes.
TEST_F(moveFileTest, AGroupRefusedForAMoveGroupInsideSavesWhatTheNextOpenReads)
{
    entityMoveGroup *outer = addGroup(&project);
    auto *inner = new entityMoveGroup(&project, outer);
    inner->name = "inner";
    outer->addChild(inner, nullptr, false, false);
    inner->addChild(new entityGroup(&project, inner), nullptr, false, false);
    outer->params.distanceX = 0;
    outer->params.distanceY = 0;
    const std::vector<uint8_t> nested = saveAndRead(&project, "nested.zizer");
    ASSERT_NE(findId(nested, "ENMG", findId(nested, "ENMG") + 4), std::string::npos) << "the inner group is stored";

    projectData opened;
    setProjectDefaults(&opened);
    ASSERT_EQ(loadBytes(nested, &opened), PROJECT_LOAD_OK);
    ASSERT_NE(loadedGroup(&opened), nullptr);
    EXPECT_EQ(layout(loadedGroup(&opened)), "") << "refused for the group inside";
    const std::vector<uint8_t> first = saveAndRead(&opened, "first.zizer");
    opened.rootGroup->removeAll(true);
    EXPECT_EQ(findId(first, "ENMG", findId(first, "ENMG") + 4), std::string::npos) << "the empty inner group is gone";

    projectData again;
    setProjectDefaults(&again);
    ASSERT_EQ(loadBytes(first, &again), PROJECT_LOAD_OK);
    entityMoveGroup *back = loadedGroup(&again);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(layout(back), "RMRMR") << "built, now that nothing is inside";
    EXPECT_EQ(back->params.distanceX, 30000);
    EXPECT_EQ(back->params.distanceY, 20000);
    const std::vector<uint8_t> second = saveAndRead(&again, "second.zizer");
    again.rootGroup->removeAll(true);
    expectSameProjectFiles(first, second);
}

TEST_F(moveFileTest, ParameterChunkLayout)
{
    entityMoveGroup *group = addGroup(&project);
    group->params.mode = MOVE_MODE_X;
    group->params.distanceX = -5;
    group->params.axisX = 3;
    group->params.axisY = 4;
    group->params.axisRadial = 5;
    group->params.stepsX = 7;
    group->params.stepsY = 8;
    group->params.stepsRadial = 9;
    group->recalculate(true);
    ASSERT_EQ(group->params.distanceX, 30000) << "the width of the contents replaced the negative distance";
    const std::vector<uint8_t> file = saveAndRead(&project, "layout.zizer");
    const size_t at = findId(file, "MOVE");
    ASSERT_NE(at, std::string::npos);
    const uint8_t *p = file.data() + at;
    EXPECT_EQ(loadU32(p + 4), 84u);
    const uint8_t header[16] = {0, 1, 0, 0, 0, 0x44, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(p + 8, header, 16));
    EXPECT_EQ(loadU32(p + 24), 1u);
    EXPECT_EQ(loadU32(p + 28), 0x2A20u);
    EXPECT_EQ(loadU32(p + 32), 120000u);
    EXPECT_EQ(loadU32(p + 36), 15000u);
    EXPECT_EQ(loadU32(p + 40), 30000u);
    EXPECT_EQ(loadU32(p + 44), 20000u);
    EXPECT_EQ(loadU32(p + 48), 20000u);
    EXPECT_EQ(loadU32(p + 52), 100000u);
    EXPECT_EQ(p[60], 3);
    EXPECT_EQ(p[61], 4);
    EXPECT_EQ(p[62], 5);
    EXPECT_EQ(loadU32(p + 80), 7u);
    EXPECT_EQ(loadU32(p + 84), 8u);
    EXPECT_EQ(loadU32(p + 88), 9u);
    // Only the two contents are stored, not the repetitions' copies.
    size_t entities = 0;
    for (size_t from = 0; (from = findId(file, "ENTY", from)) != std::string::npos; ++from)
        ++entities;
    EXPECT_EQ(entities, 2u);
}

TEST_F(moveFileTest, DamagedMoveChunks)
{
    addGroup(&project);
    const std::vector<uint8_t> good = saveAndRead(&project, "good.zizer");
    struct damage {
        const char *name;
        std::vector<uint8_t> with;
        bool kept; // the group and its contents are loaded
        const char *layout; // the generated children after the load
        int error; // reported by the rebuild, or 0
    };
    std::vector<uint32_t> shortChunk = payload(1, 0, 0, 4, 3, 3);
    shortChunk.resize(4 + 6); // mode, options and the distances only
    std::vector<uint32_t> headerOnly = {0x00010000, 0x00440000, 0, 0};
    std::vector<uint32_t> longer = payload(1, 0, 0, 2, 3, 3);
    longer.push_back(0xDEADBEEF);
    std::vector<uint32_t> otherHeader = payload(1, 0, 0, 2, 3, 3);
    otherHeader[0] = 0x00070000;
    otherHeader[1] = 0x12340000;
    const std::vector<damage> cases = {
        {"steps X 0xFFFFFFFF", moveChunk(payload(1, 0, 0, 0xFFFFFFFFu, 3, 3)), false, "", 0},
        {"steps Y 0x80000000", moveChunk(payload(2, 0, 0, 3, 0x80000000u, 3)), false, "", 0},
        {"steps radial 10001", moveChunk(payload(4, 0, 0, 3, 3, 10001)), false, "", 0},
        {"grid 10000 x 10000", moveChunk(payload(3, 0, 0, 10000, 10000, 3)), true, "", RESULT_INVALID_DATA},
        {"step count 0", moveChunk(payload(1, 0, 0, 0, 3, 3)), true, "", 0},
        {"mode 7", moveChunk(payload(7, 0, 0, 3, 3, 3)), true, "", 0},
        {"negative distances take the contents' size", moveChunk(payload(2, -1, -20000, 3, 2, 3)), true, "RMR", 0},
        // Said by name in Open's warning, without a box of the group's.
        {"grid on one axis", moveChunk(payload(3, 0, 0, 2, 2, 3, 0x04040200)), true, "", 0},
        {"short chunk keeps the rest", moveChunk(shortChunk), true, "RMRMR", 0},
        {"sub-header only keeps the defaults", moveChunk(headerOnly), true, "RMRMR", 0},
        {"longer chunk", moveChunk(longer), true, "RMR", 0},
        {"other sub-header", moveChunk(otherHeader), true, "RMR", 0},
        {"empty chunk", moveChunk({}), true, "RMRMR", 0},
    };
    for (const damage &c : cases) {
        SCOPED_TRACE(c.name);
        projectData loaded;
        setProjectDefaults(&loaded);
        hostCalls.errors.clear();
        unsigned dropped = 0;
        ASSERT_EQ(loadBytes(replaceMove(good, c.with), &loaded, false, &dropped), PROJECT_LOAD_OK);
        entityMoveGroup *back = loadedGroup(&loaded);
        if (!c.kept) {
            EXPECT_EQ(back, nullptr);
            EXPECT_EQ(dropped, 1u);
            EXPECT_TRUE(loaded.rootGroup->children.empty());
            continue;
        }
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(dropped, 0u);
        EXPECT_EQ(layout(back), c.layout);
        if (c.error)
            EXPECT_EQ(hostCalls.errors, std::vector<int>{c.error});
        else
            EXPECT_TRUE(hostCalls.errors.empty());
        int own = 0;
        for (entityBase *child : back->children)
            own += child->serial != back->serial;
        EXPECT_EQ(own, 2);
        loaded.rootGroup->removeAll(true);
    }
}

} // namespace
