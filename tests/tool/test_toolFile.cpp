// The tool edition's project file: the golden ".dare" file assembled from
// the file tables, loaded and checked field by field and written back byte
// for byte; save -> load -> save identity; the rules for short and long
// chunks, pens, chunks the edition does not know, the annotation and the
// working area; saving through a temporary file.

#include "tool/toolTestSupport.h"

#include "model/entityGroup.h"
#include "model/entityMoveGroup.h"
#include "model/resultCodes.h"

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <functional>

namespace tool {
namespace {

// Assembles project files in memory or saves them to the fixture's folder, loads them and compares
// fields, chunk layout and raw bytes. Byte arrays go in through loadBytes, real paths through save
// and load of vadoProject. A load lays the file over what the project already holds: settings
// missing from the file keep their values, and so do the pens if the file has none. That is why
// each local projectData gets setProjectDefaults before its load. Local projects that receive
// elements are emptied before they go out of scope.
static_assert(QV_EDITION_TOOL == 1, "the tool edition's build");

// Encodes the literal as a UTF-16 field and decodes it again, so an expected name passes through
// the same decoder as a loaded one. The field has 2 bytes per unit plus 2 for a closing zero: five
// units need 12 bytes. A character outside the 16-bit range counts as two units.
wxString text(const std::u16string &value)
{
    const std::vector<uint8_t> field = utf16Field(value, 2 * value.size() + 2);
    return utf16beToString(field.data(), field.size());
}

// The file holds coordinates in steps of 0.0001, so a file value of 25000 is expected as 2.5 in
// memory.
void expectPoints(const entityBase *element, const std::vector<filePoint> &expected)
{
    // A wrong count leaves this helper at once, before the loop can index past either list; the
    // calling test goes on.
    ASSERT_EQ(element->pointCount, expected.size()) << element->name;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(element->points[i].x, expected[i].x * 0.0001) << element->name << " point " << i;
        EXPECT_DOUBLE_EQ(element->points[i].y, expected[i].y * 0.0001) << element->name << " point " << i;
        EXPECT_EQ(element->points[i].flags, expected[i].flags) << element->name << " point " << i;
    }
}

// The entries of values stand in the order of the words in the pen record: values[4], the off
// delay, is the word at byte 16.
void expectPen(const penData *pen, const toolPen &expected)
{
    EXPECT_EQ(pen->power, expected.values[0]);
    EXPECT_EQ(pen->frequency, expected.values[1]);
    EXPECT_EQ(pen->jumpSpeed, expected.values[2]) << "the off speed";
    EXPECT_EQ(pen->markSpeed, expected.values[3]) << "the on speed";
    EXPECT_EQ(pen->toolOffDelay, expected.values[4]);
    EXPECT_EQ(pen->toolOnDelay, expected.values[5]);
    EXPECT_EQ(pen->inPolygonDelay, expected.values[6]);
    EXPECT_EQ(pen->toolSize, expected.values[7]);
    EXPECT_EQ(pen->onColour, expected.onColour);
    EXPECT_EQ(pen->offColour, expected.offColour);
    EXPECT_EQ(pen->penFlags, expected.flags);
    EXPECT_EQ(pen->reserved, 0u);
    // Version 1 comes from the chunk, so this helper suits only pens read from a complete record;
    // one cut off before the version word has 0 here.
    EXPECT_EQ(pen->penVersion, 1u);
    EXPECT_EQ(utf16beToString(pen->penName, PEN_NAME_TEXT_SIZE), text(expected.name));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pen->customParams[i], expected.custom[i]) << "custom parameter " << i + 1;
}

TEST_F(toolFileTest, GoldenFileLoadsFieldByFieldAndIsWrittenBackByteForByte)
{
    const goldenContent g;
    const std::vector<uint8_t> file = goldenFile(g);
    // Starts at a value the load should not give, so the 0 below proves that the counter was
    // written.
    unsigned dropped = 99;
    ASSERT_EQ(loadBytes(file, &project, false, &dropped), PROJECT_LOAD_OK);
    EXPECT_EQ(dropped, 0u);

    EXPECT_EQ(project.version, 2u);
    EXPECT_EQ(project.reserved04, 0u);
    EXPECT_EQ(project.workingAreaWidth, 120000);
    EXPECT_EQ(project.workingAreaHeight, 120000);
    EXPECT_EQ(project.workingAreaLeft, -60000);
    // This area is not centred: half the height would be 60000. The corner therefore has to come
    // from the file and cannot be derived from the extents.
    EXPECT_EQ(project.workingAreaTop, 40000);
    EXPECT_EQ(project.gridX, 1000);
    EXPECT_EQ(project.gridY, 1500);
    EXPECT_EQ(project.backgroundColour, 0x00302010u);
    EXPECT_EQ(project.borderColour, 0x00F0A0A0u);
    EXPECT_EQ(project.projectFlags, PROJECT_FLAG_SNAP_TO_GRID);
    EXPECT_EQ(project.windowX, 10);
    EXPECT_EQ(project.windowY, 20);
    EXPECT_EQ(project.windowWidth, 800);
    EXPECT_EQ(project.windowHeight, 700);
    EXPECT_EQ(project.customDot.dotStyle, 1);
    EXPECT_EQ(project.customDot.reserved, 0);
    EXPECT_EQ(project.customDot.dotFlags, 3u);
    EXPECT_EQ(project.customDot.dotEdges, 7);
    EXPECT_EQ(project.customDot.dotOuterRadius, 400);
    EXPECT_EQ(project.customDot.dotInnerRadius, 20);
    EXPECT_EQ(project.customDot.dotSlope, 100);
    // The names cover two-byte UTF-8, a four-byte character that takes two UTF-16 units, and an
    // empty name, which must stay empty and not turn into the default text.
    const char *names[5] = {"Druck", "Kraft \xC3\x84", "Tiefe", "\xF0\x9D\x84\x9E Takt", ""};
    const char *units[5] = {"bar", "N", "mm", "", "\xC2\xB5m"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(customName(project, i), names[i]);
        EXPECT_EQ(customUnit(project, i), units[i]);
    }

    ASSERT_EQ(project.pens.size(), 2u);
    expectPen(project.pens[0], g.pens[0]);
    expectPen(project.pens[1], g.pens[1]);

    ASSERT_EQ(project.rootGroup->getChildCount(), 2);
    const entityBase *line = childAt(project.rootGroup, 0);
    EXPECT_EQ(line->type, ENTITY_TYPE_PRIMARY);
    EXPECT_EQ(line->name, text(g.line.name));
    // Compares pointers, not values: the element must refer to the very pen object in this
    // project's list.
    EXPECT_EQ(line->pen, project.pens[1]);
    EXPECT_EQ(line->layer, 3);
    EXPECT_EQ(line->copiesX, 3u);
    EXPECT_EQ(line->copyDistanceX, -250000);
    EXPECT_DOUBLE_EQ(line->matrix[3], 5.5);
    expectPoints(line, g.linePoints);
    auto *group = static_cast<entityGroup *>(childAt(project.rootGroup, 1));
    ASSERT_EQ(group->type, ENTITY_TYPE_GROUP);
    EXPECT_EQ(group->name, "Gruppe");
    ASSERT_EQ(group->getChildCount(), 2);
    expectPoints(childAt(group, 0), g.circlePoints);
    EXPECT_EQ(childAt(group, 0)->pen, project.pens[0]);
    auto *inner = static_cast<entityGroup *>(childAt(group, 1));
    ASSERT_EQ(inner->type, ENTITY_TYPE_GROUP);
    ASSERT_EQ(inner->getChildCount(), 1);
    expectPoints(childAt(inner, 0), g.dotPoints);
    EXPECT_EQ(childAt(inner, 0)->pen, project.pens[1]);

    const std::string path = folder.file("golden.dare");
    // The last argument false writes the elements too; with true only the settings and pens are
    // saved.
    ASSERT_EQ(vadoProject().save(path, &project, false), RESULT_OK);
    const std::vector<uint8_t> written = readFile(path);
    // Comparing the sizes first gives two numbers on a mismatch, where the comparison of the
    // contents reports only true or false.
    ASSERT_EQ(written.size(), file.size());
    EXPECT_TRUE(written == file) << "the writer gives the golden bytes back";
}

TEST_F(toolFileTest, SaveLoadSaveKeepsEveryByte)
{
    // A project made in memory, with values the golden file does not hold.
    project.workingAreaWidth = 333000;
    project.workingAreaLeft = -1;
    project.customDot.dotStyle = 1;
    stringToUtf16be("Vorschub", project.customParamNames[4], CUSTOM_NAME_TEXT_SIZE);
    stringToUtf16be("mm/min", project.customParamUnits[4], CUSTOM_UNIT_TEXT_SIZE);
    wxString name;
    ASSERT_TRUE(addPen(name, &project));
    penData *pen = project.pens[2];
    // Negative values must keep their sign through the file: -7 is stored as FFFFFFF9, which an
    // unsigned reading would turn into 4294967289.
    pen->toolOnDelay = -123456;
    pen->toolOffDelay = -7;
    pen->customParams[2] = -42;
    entityPrimary *element = makePrimary(&project, project.rootGroup, "a", {{1, 2, 0, 0}, {3, 4, 0, 1}});
    element->pen = pen;
    project.rootGroup->addChild(element, nullptr, false, false);

    const std::string first = folder.file("first.dare"), second = folder.file("second.dare");
    ASSERT_EQ(vadoProject().save(first, &project, false), RESULT_OK);
    projectData loaded;
    setProjectDefaults(&loaded);
    ASSERT_EQ(vadoProject().load(first, &loaded, false), PROJECT_LOAD_OK);
    ASSERT_EQ(loaded.pens.size(), 3u);
    EXPECT_EQ(loaded.pens[2]->toolOnDelay, -123456) << "negative delays are signed";
    EXPECT_EQ(loaded.pens[2]->toolOffDelay, -7);
    EXPECT_EQ(loaded.pens[2]->customParams[2], -42);
    EXPECT_EQ(customName(loaded, 4), "Vorschub");
    EXPECT_EQ(customUnit(loaded, 4), "mm/min");
    ASSERT_EQ(loaded.rootGroup->getChildCount(), 1);
    // The pen must belong to the loaded project's own list, not to the project that was saved.
    EXPECT_EQ(childAt(loaded.rootGroup, 0)->pen, loaded.pens[2]);
    ASSERT_EQ(vadoProject().save(second, &loaded, false), RESULT_OK);
    // Files are compared, not projects. The writer stores the width for both extents, so the
    // loaded height is 333000 although the first project never had its height set to that.
    EXPECT_TRUE(readFile(first) == readFile(second));
    // Removes the loaded elements while the project and the pens they point to still exist.
    loaded.rootGroup->removeAll(true);
}

// A move group holding a plain group counts the group's points once: the
// repetitions' copies are left out of group bounds. The word is the same
// after a rebuild and after an edit elsewhere recounts the project, and a
// file opened and saved again keeps every byte.
TEST_F(toolFileTest, MoveGroupPointCountIsItsContentsOnceAndSurvivesOpenAndSave)
{
    auto *group = new entityMoveGroup(&project, project.rootGroup);
    group->name = "move";
    project.rootGroup->addChild(group, nullptr, false, false);
    auto *inner = new entityGroup(&project, group);
    inner->name = "inner";
    group->addChild(inner, nullptr, false, false);
    inner->addChild(makePrimary(&project, inner, "a", {{0, 0, 0, 0}, {30, 0, 0, 0}, {30, 20, 0, 0}}), nullptr, false,
                    false);
    inner->addChild(makePrimary(&project, inner, "b", {{3, 2, 0, 0}, {27, 18, 0, 0}}), nullptr, false, false);
    group->recalculate(true);
    // With a single repetition the count would be the same whether or not copies were included,
    // and the test would prove nothing.
    ASSERT_GT(group->repetitionCount(), 1);
    // Three points in "a" and two in "b". Counting the copies of just two repetitions would give
    // 10.
    const uint32_t contents = 5;
    EXPECT_EQ(group->pointCount, contents) << "after the rebuild";

    const std::string first = folder.file("first.dare");
    ASSERT_EQ(vadoProject().save(first, &project, false), RESULT_OK);
    const std::vector<uint8_t> built = readFile(first);
    // Form, ANNO, VERS, PROJ and the pens come first: the group's chunk is
    // found by its id, its record behind "DATA" and the sub-header.
    const auto word = [](const std::vector<uint8_t> &file) {
        const std::string id = "ENMG";
        const auto at = std::search(file.begin(), file.end(), id.begin(), id.end());
        // Steps from the id to the count: 8 bytes for the id and size of the chunk, 8 for those of
        // "DATA", 16 for the sub-header and 0x298 = 664 into the record, 696 in all.
        const size_t offset = static_cast<size_t>(at - file.begin()) + 8 + 8 + 16 + 0x298;
        // If the id is missing or the file too short, the result is UINT32_MAX, which can never
        // equal the expected 5.
        return at == file.end() || offset + 4 > file.size() ? UINT32_MAX : loadU32(file.data() + offset);
    };
    EXPECT_EQ(word(built), contents);

    // An unrelated element added, updated and deleted: the project is
    // counted again from its children and saved to the same bytes.
    entityPrimary *other = makePrimary(&project, project.rootGroup, "c", {{50, 50, 0, 0}, {60, 50, 0, 0}});
    project.rootGroup->addChild(other, nullptr, false, false);
    project.rootGroup->updateGeometries(&project, other, false, nullptr);
    project.rootGroup->removeChild(other, true);
    const std::string edited = folder.file("edited.dare");
    ASSERT_EQ(vadoProject().save(edited, &project, false), RESULT_OK);
    EXPECT_EQ(word(readFile(edited)), contents);
    // Beyond the count, no other byte may show that "c" was ever in the project.
    EXPECT_TRUE(readFile(edited) == built);

    projectData loaded;
    setProjectDefaults(&loaded);
    ASSERT_EQ(vadoProject().load(first, &loaded, false), PROJECT_LOAD_OK);
    const std::string second = folder.file("second.dare");
    ASSERT_EQ(vadoProject().save(second, &loaded, false), RESULT_OK);
    EXPECT_EQ(word(readFile(second)), contents);
    // Compared with the file of the project built in memory, so a load that counted the
    // repetitions would show up here.
    EXPECT_TRUE(readFile(second) == built);
    loaded.rootGroup->removeAll(true);
}

TEST_F(toolFileTest, FileOrderAndRecordLayoutAsWritten)
{
    project.workingAreaWidth = 200000; // the project settings change the size only
    const std::string path = folder.file("p.dare");
    ASSERT_EQ(vadoProject().save(path, &project, false), RESULT_OK);
    const std::vector<uint8_t> file = readFile(path);
    ASSERT_GE(file.size(), 12u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "FORM");
    // The size leaves out the 8 bytes of the id and the size word themselves but includes the form
    // type "DARE".
    EXPECT_EQ(be32(file, 4), file.size() - 8);
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "DARE");
    // No elements: the file ends after the last pen.
    EXPECT_EQ(topLevelIds(file), (std::vector<std::string>{"ANNO", "VERS", "PROJ", "TPEN", "TPEN"}));
    EXPECT_EQ(chunkPayload(file, "ANNO"), (std::vector<uint8_t>{'V', 'a', 'r', 'd', 'e', 'l', 'o', ' '}));
    EXPECT_EQ(chunkPayload(file, "VERS"), (std::vector<uint8_t>{0, 0, 0, 1}));

    const std::vector<uint8_t> proj = chunkPayload(file, "PROJ");
    // 84 bytes of settings, five name fields of 132 and five unit fields of 36: 84 + 660 + 180 =
    // 924. The names therefore start at 84 and the units at 744.
    ASSERT_EQ(proj.size(), 924u);
    EXPECT_EQ(be32(proj, 0), 2u) << "the writer stores version 2";
    EXPECT_EQ(be32(proj, 8), 200000u);
    EXPECT_EQ(be32(proj, 12), 200000u) << "the size stands for the second extent too";
    EXPECT_EQ(be32(proj, 36), 0x707070u);
    for (int i = 0; i < 5; ++i) {
        // Each field ends in a 4-byte word behind its text, 128 bytes into a name and 32 into a
        // unit. For the last name that is 84 + 528 + 128 = 740, just before the units.
        EXPECT_EQ(be32(proj, 84 + 132 * i + 128), 0u) << "name " << i;
        EXPECT_EQ(be32(proj, 744 + 36 * i + 32), 0u) << "unit " << i;
    }
    const std::vector<uint8_t> pen = chunkPayload(file, "TPEN");
    // 48 bytes up to the name, 256 for the name, 4 for the version and five custom parameters of 4
    // bytes: 48 + 256 + 4 + 20 = 328.
    ASSERT_EQ(pen.size(), 328u);
    EXPECT_EQ(be32(pen, 16), 450000u);
    // A built-in pen has version 0 in memory; the writer stores 1 regardless.
    EXPECT_EQ(be32(pen, 304), 1u) << "the pen version";

    // Loading takes both extents from the file.
    projectData loaded;
    setProjectDefaults(&loaded);
    ASSERT_EQ(vadoProject().load(path, &loaded, false), PROJECT_LOAD_OK);
    EXPECT_EQ(loaded.workingAreaWidth, 200000);
    EXPECT_EQ(loaded.workingAreaHeight, 200000);
}

TEST_F(toolFileTest, AnnotationCarriesTheProductTitle)
{
    const std::string path = folder.file("p.dare");
    project.productTitle = wxString(L"Fr\u00e4se 2");
    ASSERT_EQ(vadoProject().save(path, &project, true), RESULT_OK);
    project.productTitle.clear();
    // The title is stored as UTF-8: its seven characters give eight bytes, because the umlaut
    // takes two.
    EXPECT_EQ(chunkPayload(readFile(path), "ANNO"), (std::vector<uint8_t>{'F', 'r', 0xC3, 0xA4, 's', 'e', ' ', '2'}));
    ASSERT_EQ(vadoProject().save(path, &project, true), RESULT_OK);
    EXPECT_EQ(chunkPayload(readFile(path), "ANNO").size(), 8u) << "\"Vardelo \" again";
}

TEST_F(toolFileTest, LaserProjectsAreRefusedWithTheToolMessage)
{
    // Apart from the form type, "QUOR" in place of "DARE", the file is built like any other, so it
    // is the type that must cause the refusal.
    builder b;
    b.begin("FORM");
    b.ascii("QUOR");
    b.begin("ANNO");
    b.ascii("Quorvex");
    b.end();
    b.begin("LPEN");
    b.zeros(360);
    b.end();
    b.end();
    EXPECT_EQ(loadBytes(b.bytes, &project), PROJECT_LOAD_WRONG_FORM);
    EXPECT_STREQ(vadoProject::loadResultMessage(PROJECT_LOAD_WRONG_FORM), "No valid DARE project file!");
    ASSERT_EQ(project.pens.size(), 2u) << "nothing was read";
    EXPECT_EQ(penName(project.pens[0]), "Standard Pen");

    const std::string path = folder.file("laser.zizer");
    writeFile(path, b.bytes);
    EXPECT_EQ(vadoProject().load(path, &project, false), PROJECT_LOAD_WRONG_FORM);
    EXPECT_EQ(vadoProject().load(folder.file("missing.dare"), &project, false), PROJECT_LOAD_OPEN_FAILED);
    EXPECT_STREQ(vadoProject::loadResultMessage(PROJECT_LOAD_NOT_IFF), "No valid IFF file!");
    EXPECT_STREQ(vadoProject::loadResultMessage(PROJECT_LOAD_OPEN_FAILED), "Could not open file!");
    EXPECT_STREQ(vadoProject::loadResultMessage(PROJECT_LOAD_NO_MEMORY), "Out of memory!");
    // A code without a text of its own gets the general message.
    EXPECT_STREQ(vadoProject::loadResultMessage(77), "Loading failed!");
}

// A file with the given chunks after ANNO and VERS.
std::vector<uint8_t> fileWith(const std::function<void(builder &)> &chunks)
{
    builder b;
    // The file start leaves the FORM chunk open, so what the callback adds lands inside it and the
    // single end below closes it. The callback has to close the chunks it begins.
    dareFileStart(b);
    chunks(b);
    b.end();
    return b.bytes;
}

TEST_F(toolFileTest, ShortAndLongProjectChunks)
{
    const goldenContent g;
    // The first 24 bytes: version, reserved, both extents, the corner.
    std::vector<uint8_t> file = fileWith([&](builder &b) {
        // The complete chunk is built aside and only its payload is reused: the 8 bytes skipped
        // are its id and size, which are written by hand with the shorter length.
        builder full;
        projectChunk(full, g.project);
        b.ascii("PROJ");
        b.u32(24);
        b.raw(full.bytes.data() + 8, 24);
        // An element right behind the short chunk shows that the reader stops after 24 bytes and
        // does not take the next chunk for the rest of the record.
        primaryChunk(b, u"after");
    });
    ASSERT_EQ(loadBytes(file, &project), PROJECT_LOAD_OK);
    EXPECT_EQ(project.workingAreaWidth, 120000);
    EXPECT_EQ(project.workingAreaTop, 40000);
    EXPECT_EQ(project.gridX, 2000) << "fields the chunk does not hold keep the defaults";
    EXPECT_EQ(project.borderColour, 0x707070u);
    EXPECT_EQ(customName(project, 0), "Custom Parameter");
    EXPECT_EQ(project.rootGroup->getChildCount(), 1);
    // The reset below replaces the pens but leaves elements in place, so the first half's element
    // has to go before the project is loaded again.
    project.rootGroup->removeAll(true);

    // 100 bytes more than the record: skipped, the next chunk is read.
    setProjectDefaults(&project);
    file = fileWith([&](builder &b) {
        builder full;
        projectChunk(full, g.project);
        b.ascii("PROJ");
        // The size covers the record and the extra bytes, 1024 in all. The reader has to move on
        // by this size, or it would take the zeros for a chunk header and lose the pen.
        b.u32(924 + 100);
        b.raw(full.bytes.data() + 8, 924);
        b.zeros(100);
        penChunk(b, g.pens[1]);
    });
    ASSERT_EQ(loadBytes(file, &project), PROJECT_LOAD_OK);
    EXPECT_EQ(project.customDot.dotSlope, 100);
    EXPECT_EQ(customUnit(project, 4), "\xC2\xB5m");
    // One pen and not three: pens from a file replace the two defaults when the load does not
    // merge.
    ASSERT_EQ(project.pens.size(), 1u);
    EXPECT_EQ(penName(project.pens[0]), "Fr\xC3\xA4ser \xC3\x9F");
}

TEST_F(toolFileTest, ShortAndLongPenChunks)
{
    const goldenContent g;
    const std::vector<uint8_t> file = fileWith([&](builder &b) {
        builder full;
        penChunk(full, g.pens[0]);
        // Up to the name: power .. flags and the reserved word.
        b.ascii("TPEN");
        // Eight values, two colours, the flags and the reserved word: 32 + 8 + 4 + 4 = 48 bytes.
        b.u32(48);
        b.raw(full.bytes.data() + 8, 48);
        // A record with 72 bytes more.
        b.ascii("TPEN");
        b.u32(328 + 72);
        b.raw(full.bytes.data() + 8, 328);
        b.zeros(72);
        penChunk(b, g.pens[1]);
    });
    ASSERT_EQ(loadBytes(file, &project), PROJECT_LOAD_OK);
    ASSERT_EQ(project.pens.size(), 3u);
    EXPECT_EQ(project.pens[0]->toolOnDelay, -300000);
    EXPECT_EQ(penName(project.pens[0]), "") << "the missing words are 0";
    // Missing parts of a pen become 0, unlike those of a short project chunk, which keep the
    // project's defaults.
    EXPECT_EQ(project.pens[0]->penVersion, 0u);
    EXPECT_EQ(project.pens[0]->customParams[4], 0);
    expectPen(project.pens[1], g.pens[0]);
    expectPen(project.pens[2], g.pens[1]);
}

TEST_F(toolFileTest, PensReplaceTheListOrAreMergedWithoutTheirDefaultFlag)
{
    const goldenContent g;
    const std::vector<uint8_t> withoutPens = fileWith([&](builder &b) { projectChunk(b, g.project); });
    ASSERT_EQ(loadBytes(withoutPens, &project), PROJECT_LOAD_OK);
    ASSERT_EQ(project.pens.size(), 2u) << "a file without pens keeps the defaults";
    EXPECT_EQ(penName(project.pens[1]), "Pen 1");

    const std::vector<uint8_t> withPens = goldenFile(g);
    // With true the load merges: the file's two pens go behind the two present, so they are found
    // at indices 2 and 3.
    ASSERT_EQ(loadBytes(withPens, &project, true), PROJECT_LOAD_OK);
    ASSERT_EQ(project.pens.size(), 4u);
    EXPECT_EQ(project.pens[0]->penFlags, PEN_FLAG_DEFAULT) << "the current default pen stays";
    EXPECT_EQ(project.pens[2]->penFlags, 0u);
    // Only the default mark is removed in a merge; the off-movements bit of a merged pen stays.
    EXPECT_EQ(project.pens[3]->penFlags, PEN_FLAG_OFF_MOVES);
    EXPECT_EQ(defaultPenIndex(&project), 0);
}

TEST_F(toolFileTest, ChunksOfTheLaserEditionAndUnknownChunksAreSkipped)
{
    const std::vector<uint8_t> file = fileWith([](builder &b) {
        for (const char *id : {"SCCA", "MOC2", "MOC3", "LPEN", "SCBM", "XTRA"}) {
            b.begin(id);
            b.zeros(360);
            b.end();
        }
        // This chunk has chunks nested inside and must be skipped as a whole, or its contents
        // would be read as if they stood at the top level.
        b.begin("ENSL");
        record r;
        golden::element(b, "DATA", r, {}, nullptr);
        b.begin("SLIC");
        b.zeros(16);
        b.end();
        b.end();
        b.begin("ENTG");
        record g;
        g.name = u"G";
        golden::element(b, "DATA", g, {}, nullptr);
        for (const char *id : {"SCBM", "ENSL", "SLIC", "QQQQ"}) {
            b.begin(id);
            b.zeros(20);
            b.end();
        }
        // Stands behind the skipped chunks of the group and is found only if each of them was
        // stepped over by exactly its size.
        primaryChunk(b, u"inside");
        b.end();
        primaryChunk(b, u"after");
    });
    unsigned dropped = 99;
    ASSERT_EQ(loadBytes(file, &project, false, &dropped), PROJECT_LOAD_OK);
    EXPECT_EQ(dropped, 0u) << "skipped, not left out";
    ASSERT_EQ(project.pens.size(), 2u) << "laser pens are no pens here";
    ASSERT_EQ(project.rootGroup->getChildCount(), 2);
    auto *group = static_cast<entityGroup *>(childAt(project.rootGroup, 0));
    ASSERT_EQ(group->getChildCount(), 1);
    EXPECT_EQ(childAt(group, 0)->name, "inside");
    EXPECT_EQ(childAt(project.rootGroup, 1)->name, "after");
}

TEST_F(toolFileTest, SettingsOnlyLeavesTheElementsOut)
{
    project.rootGroup->addChild(makePrimary(&project, project.rootGroup, "a", {{0, 0, 0, 0}, {1, 0, 0, 1}}), nullptr,
                                false, false);
    const std::string path = folder.file("settings.dare");
    // The project does hold an element, so its absence from the list of chunks is due to the flag.
    ASSERT_EQ(vadoProject().save(path, &project, true), RESULT_OK);
    EXPECT_EQ(topLevelIds(readFile(path)), (std::vector<std::string>{"ANNO", "VERS", "PROJ", "TPEN", "TPEN"}));
}

// ---- saving goes through a temporary file ------------------------------------

TEST_F(toolFileTest, FailedSavesKeepThePreviousFileAndReportOnce)
{
    // Cleared first, so a failing save that set it anyway would be noticed below.
    project.projectSaved = false;
    EXPECT_EQ(vadoProject().save(folder.file("no/such/folder/p.dare"), &project, false), RESULT_CREATE_FAILED);
    EXPECT_EQ(hostCalls.errorMessages, std::vector<std::string>{"Could not save file!"});
    // A failed save must not leave a temporary file behind either.
    EXPECT_TRUE(folder.list().empty());

    const std::string path = folder.file("p.dare");
    writeFile(path, {'o', 'l', 'd'});
    entityPrimary *big = makePrimary(&project, project.rootGroup, "big", {});
    // 200000 points exceed the limit of 65536 bytes set below even at one byte each, so the write
    // is sure to fail partway.
    big->points = vado_geom_realloc(big->points, 200000);
    std::memset(big->points, 0, 200000 * sizeof(geometryPoint));
    big->pointCount = 200000;
    project.rootGroup->addChild(big, nullptr, false, false);

    // Files may grow to 64 KiB only: the write fails as on a full disk.
    struct rlimit previous;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Crossing the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write returns an error that save can handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = previous;
    // Lowers only the soft limit; the hard limit stays, so the old value can be set again without
    // special rights.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = vadoProject().save(path, &project, false);
    // Restored before any result is checked, because the limit holds for the whole process and
    // would also hit later files.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result, RESULT_WRITE_FAILED);
    // One entry after two failures: the failed creation above was reported as a message text, the
    // failed write as a code.
    EXPECT_EQ(hostCalls.errors, (std::vector<int>{RESULT_WRITE_FAILED}));
    EXPECT_FALSE(project.projectSaved);
    // The old contents survive because the new ones take the place of the file only after they
    // have been written completely.
    EXPECT_EQ(readFile(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(folder.list(), std::vector<std::string>{"p.dare"}) << "the temporary file is gone";

    // The same project and path work once the limit is lifted, so the failure left nothing in the
    // way; only now is the project marked as saved.
    ASSERT_EQ(vadoProject().save(path, &project, false), RESULT_OK);
    EXPECT_TRUE(project.projectSaved);
}

} // namespace
} // namespace tool
