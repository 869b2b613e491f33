// The golden project: assembled from the file tables with an independent
// builder, loaded and checked field by field, then saved and compared with
// the original byte for byte (the image archive by its content).

#include "project/projectTestSupport.h"

#include "model/entityAdditional.h"
#include "model/entityInput.h"
#include "model/entityPostproc.h"
#include "model/importedDescriptor.h"
#include "model/textFields.h"

namespace {

using golden::goldenContent;

// Namespace-level because the hook is a plain function that cannot capture state. The contents
// outlive a test, so a test that uses the hook clears them before loading.
std::vector<bool> hookCalls;
void recordHook(projectData *, bool changed)
{
    hookCalls.push_back(changed);
}

// Rebuilds the stored form of a text field, high byte first and ended by a two-byte zero, then
// runs it through utf16beToString. For example, u"A" becomes 00 41 00 00. Expected and loaded
// names thus have the same string type and the same decoding, and a surrogate pair passes through
// as two units.
wxString utf16(const std::u16string &text)
{
    std::vector<uint8_t> field;
    for (char16_t c : text) {
        field.push_back(static_cast<uint8_t>(c >> 8));
        field.push_back(static_cast<uint8_t>(c));
    }
    field.push_back(0);
    field.push_back(0);
    return utf16beToString(field.data(), field.size());
}

// File coordinates are integers in steps of 0.0001, so a stored 105000 must load as 10.5. An
// element without points must hold a null pointer, not an empty array. The ASSERTs guard the
// indexing below, but in a helper they end only this function; the calling test goes on.
void expectPoints(const entityBase *element, const std::vector<golden::filePoint> &expected)
{
    ASSERT_EQ(element->pointCount, expected.size()) << element->name;
    if (expected.empty()) {
        EXPECT_EQ(element->points, nullptr);
        return;
    }
    ASSERT_NE(element->points, nullptr);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(element->points[i].x, expected[i].x * 0.0001) << element->name << " point " << i;
        EXPECT_DOUBLE_EQ(element->points[i].y, expected[i].y * 0.0001) << element->name << " point " << i;
        EXPECT_DOUBLE_EQ(element->points[i].z, expected[i].z * 0.0001) << element->name << " point " << i;
        EXPECT_EQ(element->points[i].flags, expected[i].flags) << element->name << " point " << i;
    }
}

// Checks the fields shared by all element kinds; matrix, points and plug-in data have their own
// checks. The project must already be loaded, since r.pen is used as an index into its pens.
void expectRecord(const entityBase *element, const golden::record &r, projectData *project)
{
    EXPECT_EQ(element->name, utf16(r.name));
    EXPECT_EQ(element->copiesX, r.copies[0]);
    EXPECT_EQ(element->copiesY, r.copies[1]);
    EXPECT_EQ(element->copiesZ, r.copies[2]);
    EXPECT_EQ(element->copyDistanceX, r.distance[0]);
    EXPECT_EQ(element->copyDistanceY, r.distance[1]);
    EXPECT_EQ(element->copyDistanceZ, r.distance[2]);
    // The file stores a pen index while the element holds the pen itself, so this compares
    // identity: a different pen with equal values would fail.
    EXPECT_EQ(element->pen, project->pens[r.pen]) << element->name;
    EXPECT_EQ(element->layer, r.layer);
    EXPECT_EQ(element->sequenceNumber, r.sequence);
    EXPECT_EQ(element->sliceCopyId, r.sliceCopyId);
    EXPECT_EQ(element->flags, r.flags) << element->name;
    // Not taken from the record: whatever the flags say, a freshly loaded element must be
    // unselected.
    EXPECT_EQ(element->treeSelected, 0);
}

// Matrix entries are stored as integers in steps of 0.000001, so 1000000 in the file stands for
// 1.0. All 16 are compared, in the same order as in the record.
void expectMatrix(const entityBase *element, const golden::record &r)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_DOUBLE_EQ(element->matrix[i], r.matrix[i] * 0.000001) << element->name << " matrix " << i;
}

// Adds nothing to projectTest; it only gives these tests a suite name of their own.
class goldenTest : public projectTest {};

// One content object both builds the file and supplies most expected values, so a changed golden
// value follows through to the helpers, while literals below must be edited by hand. The load is
// checked completely before saving, because the host and plug-in call counts are meant to cover
// loading alone.
TEST_F(goldenTest, LoadsEveryFieldAndSavesTheSameBytes)
{
    const goldenContent g;
    const std::vector<uint8_t> file = golden::goldenFile(g);
    hookCalls.clear();
    hostCalls.deviceSetup = recordHook;
    // Starts at a value the load must not leave behind, so the zero expected below proves that the
    // loader wrote the count.
    unsigned dropped = 99;
    ASSERT_EQ(loadBytes(file, &project, false, &dropped), PROJECT_LOAD_OK);
    EXPECT_EQ(dropped, 0u);
    ASSERT_EQ(hookCalls.size(), 1u);
    EXPECT_TRUE(hookCalls[0]) << "the file names other device plug-ins than the defaults";

    // Project record.
    EXPECT_EQ(project.version, 2u);
    EXPECT_EQ(project.workingAreaWidth, 120000);
    EXPECT_EQ(project.workingAreaHeight, 80000);
    EXPECT_EQ(project.workingAreaLeft, -60000);
    EXPECT_EQ(project.workingAreaTop, 40000);
    EXPECT_EQ(project.gridX, 1000);
    EXPECT_EQ(project.gridY, 1500);
    EXPECT_EQ(project.backgroundColour, 0x00302010u);
    EXPECT_EQ(project.borderColour, 0x00F0A0A0u);
    EXPECT_EQ(project.projectFlags, 0xFu);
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
    // The project keeps device paths as raw fixed-size UTF-16 fields, so they are decoded here
    // before comparison. The third controller path is an empty field and must decode to an empty
    // string.
    EXPECT_EQ(utf16beToString(project.scannerCardPath, DEVICE_PATH_FIELD_SIZE), "flowplugins/libcard.so");
    EXPECT_EQ(utf16beToString(project.motionController1Path, DEVICE_PATH_FIELD_SIZE), "flowplugins/libaxis.so");
    EXPECT_EQ(utf16beToString(project.motionController2Path, DEVICE_PATH_FIELD_SIZE), "");
    EXPECT_EQ(project.pilotPort, 2u);
    EXPECT_EQ(project.pilotBit, 5);
    EXPECT_EQ(project.pilotInvert, 1u);
    EXPECT_EQ(project.pilotFactorX, 1000100);
    EXPECT_EQ(project.pilotFactorY, 999900);
    EXPECT_EQ(project.pilotOffsetX, -20);
    EXPECT_EQ(project.pilotOffsetY, 30);
    // Gathers the separate members in the order of the golden limits array, so one loop can
    // compare them and the index in a failure message names the slot.
    const int32_t limits[8] = {project.frequencyMin, project.frequencyMax, project.spareMin,     project.spareMax,
                               project.jumpSpeedMin, project.jumpSpeedMax, project.markSpeedMin, project.markSpeedMax};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(limits[i], g.project.limits[i]) << "limit " << i;

    // Stored configuration blocks.
    ASSERT_EQ(project.cardBlock.length, 5u);
    EXPECT_EQ(std::vector<uint8_t>(project.cardBlock.data, project.cardBlock.data + 5), g.cardBlock);
    ASSERT_EQ(project.motion1Block.length, 3u);
    EXPECT_EQ(std::vector<uint8_t>(project.motion1Block.data, project.motion1Block.data + 3), g.motion1Block);
    // For a block of length zero only the length is checked; its data pointer is not touched.
    EXPECT_EQ(project.motion2Block.length, 0u);

    // Pens: the file's replace the built-in ones.
    ASSERT_EQ(project.pens.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const penData &p = *project.pens[i];
        const golden::pen &e = g.pens[i];
        // These eight members are listed in the order of the golden pen's values; the tail array
        // below does the same for the thirteen fields compared after the name. Reordering either
        // list breaks the match by index.
        const int32_t head[8] = {p.power,         p.frequency,    p.jumpSpeed,      p.markSpeed,
                                 p.laserOffDelay, p.laserOnDelay, p.inPolygonDelay, p.spotSize};
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(head[k], e.values[k]) << "pen " << i << " value " << k;
        EXPECT_EQ(p.onColour, e.onColour);
        EXPECT_EQ(p.offColour, e.offColour);
        EXPECT_EQ(p.penFlags, e.flags);
        EXPECT_EQ(p.reserved, 0u);
        EXPECT_EQ(utf16beToString(p.penName, PEN_NAME_TEXT_SIZE), utf16(e.name));
        EXPECT_EQ(p.penVersion, 1u);
        const int32_t tail[13] = {p.jumpDelay,         p.markDelay,        p.laserExtra1, p.laserExtra2, p.laserExtra3,
                                  p.wobbleAmplitude,   p.wobbleFrequency,  p.pulseLength, p.firstPulse,  p.halfPeriod,
                                  p.standbyPulseWidth, p.standbyFrequency, p.waveform};
        for (int k = 0; k < 13; ++k)
            EXPECT_EQ(tail[k], e.tail[k]) << "pen " << i << " tail " << k;
    }

    // The element tree: line, picture, group.
    entityGroup *root = project.rootGroup;
    // Fatal on a wrong count, because the three iterator steps below would otherwise run past the
    // end of the children.
    ASSERT_EQ(root->getChildCount(), 3);
    auto it = root->children.begin();
    entityBase *line = *it++;
    entityBase *picture = *it++;
    entityBase *group = *it++;

    ASSERT_EQ(line->type, ENTITY_TYPE_PRIMARY);
    expectRecord(line, g.line, &project);
    expectMatrix(line, g.line);
    expectPoints(line, g.linePoints);
    EXPECT_EQ(line->plugin, pluginCalls.handleOf("priplugins/libline.so"));
    EXPECT_EQ(line->descriptor, pluginCalls.libraries[0]->descriptor.get());
    EXPECT_EQ(pluginCalls.data[line], g.lineData);
    EXPECT_EQ(line->parent, root);
    ASSERT_NE(line->transformedPoints, nullptr) << "geometry updated on load";
    // The second point lies at x = 10.5; the line's matrix doubles it and shifts it by 5.5, giving
    // 26.5. A tolerance is used as the value comes out of floating-point arithmetic.
    EXPECT_NEAR(line->transformedPoints[1].x, 2 * 10.5 + 5.5, 1e-9);

    auto *primary = static_cast<entityPrimary *>(line);
    ASSERT_NE(primary->getInput(), nullptr);
    entityBase *counter = primary->getInput();
    EXPECT_EQ(counter->type, ENTITY_TYPE_INPUT);
    // The input element hangs off the line through getInput, yet its parent is the line itself,
    // just as for the attachments below.
    EXPECT_EQ(counter->parent, line);
    expectRecord(counter, g.counter, &project);
    expectPoints(counter, g.noPoints);
    EXPECT_EQ(pluginCalls.data[counter], g.counterData);

    ASSERT_NE(primary->attachments, nullptr);
    ASSERT_EQ(primary->attachments->getChildCount(), 2);
    entityBase *hatch = primary->attachments->children.front();
    entityBase *offset = primary->attachments->children.back();
    EXPECT_EQ(hatch->type, ENTITY_TYPE_ADDITIONAL);
    EXPECT_EQ(hatch->parent, line);
    expectRecord(hatch, g.hatch, &project);
    expectPoints(hatch, g.hatchPoints);
    EXPECT_EQ(pluginCalls.data[hatch], g.hatchData);
    EXPECT_EQ(offset->type, ENTITY_TYPE_POSTPROC);
    expectRecord(offset, g.offset, &project);
    EXPECT_TRUE(pluginCalls.data[offset].empty());
    EXPECT_EQ(pluginCalls.count("recalculate:Hatch"), 1);

    ASSERT_EQ(picture->type, ENTITY_TYPE_IMAGE);
    auto *image = static_cast<entityImage *>(picture);
    expectRecord(image, g.picture, &project);
    expectMatrix(image, g.picture);
    expectPoints(image, g.pictureCorners);
    ASSERT_NE(image->sourceImage, nullptr);
    ASSERT_EQ(image->sourceImage->GetWidth(), 3);
    ASSERT_EQ(image->sourceImage->GetHeight(), 2);
    // wxImage holds three bytes per pixel, so 3 x 2 pixels make the 18 bytes compared here.
    EXPECT_EQ(std::vector<uint8_t>(image->sourceImage->GetData(), image->sourceImage->GetData() + 18), g.pixels);
    EXPECT_EQ(image->bitmapMode, 0x12u);
    EXPECT_EQ(image->brightness, -5);
    EXPECT_EQ(image->contrast, 7);
    EXPECT_EQ(image->gamma, -100);
    EXPECT_DOUBLE_EQ(image->resolution, 30.0);
    // Its own descriptor with its own icon, not the shared "Imported" one.
    ASSERT_NE(image->descriptor, nullptr);
    EXPECT_NE(image->descriptor, importedDescriptor());
    EXPECT_TRUE(image->descriptor->owned);
    EXPECT_NE(image->descriptor->treeIcon, nullptr);
    // The shared descriptor must still have no icon, which shows that loading the picture did not
    // write its icon into the object other imported elements use.
    EXPECT_EQ(importedDescriptor()->treeIcon, nullptr);

    ASSERT_EQ(group->type, ENTITY_TYPE_GROUP);
    auto *outer = static_cast<entityGroup *>(group);
    expectRecord(outer, g.group, &project);
    EXPECT_EQ(outer->pointCount, 3u);
    ASSERT_EQ(outer->getChildCount(), 2);
    entityBase *circle = outer->children.front();
    entityBase *inner = outer->children.back();
    EXPECT_EQ(circle->parent, outer);
    expectRecord(circle, g.circle, &project);
    expectPoints(circle, g.circlePoints);
    // The circle has no plug-in and falls back to the shared imported descriptor, so its shape
    // rests on the stored points checked above.
    EXPECT_EQ(circle->descriptor, importedDescriptor());
    EXPECT_EQ(circle->plugin, nullptr);
    ASSERT_EQ(inner->type, ENTITY_TYPE_GROUP);
    expectRecord(inner, g.inner, &project);
    ASSERT_EQ(static_cast<entityGroup *>(inner)->getChildCount(), 1);
    expectPoints(static_cast<entityGroup *>(inner)->children.front(), g.dotPoints);
    ASSERT_NE(outer->attachments, nullptr);
    ASSERT_EQ(outer->attachments->getChildCount(), 1);
    entityBase *frame = outer->attachments->children.front();
    EXPECT_EQ(frame->parent, outer);
    expectRecord(frame, g.frame, &project);
    expectPoints(frame, g.framePoints);
    EXPECT_EQ(pluginCalls.data[frame], g.frameData);

    // Every element joined the tree, none selected.
    EXPECT_EQ(hostCalls.count("add"), 10);
    EXPECT_EQ(hostCalls.count("select"), 0);
    EXPECT_EQ(hostCalls.count("update"), 1) << "the image's new icon";
    // Stored paths were bound as they stand.
    EXPECT_EQ(pluginCalls.boundPaths,
              (std::vector<std::string>{"priplugins/libline.so", "inputplugins/libcount.so", "addplugins/libhatch.so",
                                        "postplugins/liboffset.so", "addplugins/libframe.so"}));

    // Saved again: the same file.
    tempFolder folder;
    const std::string target = folder.file("golden.zizer");
    ASSERT_EQ(vadoProject().save(target, &project, false), RESULT_OK);
    EXPECT_TRUE(project.projectSaved);
    const std::vector<uint8_t> saved = readFile(target);
    expectSameProjectFiles(file, saved);
    EXPECT_TRUE(hostCalls.errors.empty());
    EXPECT_EQ(folder.list(), std::vector<std::string>{"golden.zizer"}) << "no temporary file left behind";

    // The saved archive is a real ZIP of one deflated entry named "i".
    const size_t ltim =
        std::search(saved.begin(), saved.end(), std::begin("LTIM"), std::end("LTIM") - 1) - saved.begin();
    // A failed search yields the end of the data, hence an offset equal to the size; stopping here
    // keeps the offsets below from reading past the buffer.
    ASSERT_LT(ltim, saved.size());
    // The steps add up to 740 bytes after the tag, and the header starts 16 further on, at 756.
    // The packed size is read 24 bytes into that header and the archive begins at 32, so at 788
    // from the tag. A change in the size of any part before the archive must be reflected here.
    const size_t imageBlock = ltim + 8 + 16 + 668 + 16 + 32;
    const size_t header = imageBlock + 16;
    const uint32_t packed = loadU32(saved.data() + header + 24);
    ASSERT_GT(packed, 0u);
    std::string entryName;
    EXPECT_EQ(unzipEntry(saved.data() + header + 32, packed, &entryName), g.pixels);
    EXPECT_EQ(entryName, "i");
}

TEST_F(goldenTest, SettingsOnlyWritesNoElements)
{
    ASSERT_EQ(loadBytes(golden::goldenFile(), &project), PROJECT_LOAD_OK);
    tempFolder folder;
    // Cleared by hand so that a settings save which wrongly set the flag would show up.
    project.projectSaved = false;
    ASSERT_EQ(vadoProject().save(folder.file("defaults"), &project, true), RESULT_OK);
    EXPECT_FALSE(project.projectSaved) << "saving the settings does not save the project";
    const std::vector<uint8_t> saved = readFile(folder.file("defaults"));
    // Up to the first element chunk the golden file and the settings agree.
    const std::vector<uint8_t> file = golden::goldenFile();
    const size_t entities =
        std::search(file.begin(), file.end(), std::begin("ENTY"), std::end("ENTY") - 1) - file.begin();
    // The settings file must end exactly where the first element chunk of the golden file starts.
    // Equal lengths also keep the comparison below within both buffers.
    ASSERT_EQ(saved.size(), entities);
    // The first 8 bytes are left out because they include the length field, which differs now that
    // the elements are gone.
    EXPECT_TRUE(std::equal(saved.begin() + 8, saved.end(), file.begin() + 8));
    // The length at offset 4 does not count the 8 leading bytes: a file of 1000 bytes would store
    // 992.
    EXPECT_EQ(loadU32(saved.data() + 4), saved.size() - 8);
}

} // namespace
