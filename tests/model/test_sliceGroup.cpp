// The slice group: layers made from its mesh, the display and pen settings
// applied to them, a re-slice that never leaves the group worse than it
// was, its transformations, its copy, and the slice copies placed into it
// (placed, kept in step once each, deleted together).

#include "model/modelTestSupport.h"

#include "model/elementOperations.h"
#include "model/entityAdditional.h"
#include "model/entityMoveGroup.h"
#include "model/entitySliceGroup.h"
#include "model/entitySplitGroup.h"
#include "model/meshBuilders.h"
#include "model/resultCodes.h"

#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Host that keeps a record of each progress dialog. beginProgress appends a record and returns a
// recorder object; its update adds a step, and its destruction marks the dialog closed. The tests
// clear the list only between operations, while no recorder is alive.
class progressHost : public headlessHost {
public:
    // Every progress dialog: "title / message (maximum, hides at its end)"
    // and the steps it was told, in order.
    struct progressRecord {
        std::string opened;
        std::vector<int> steps;
        // Turns true when the recorder is destroyed, so a caller that held on to its dialog would
        // leave it false.
        bool closed = false;
    };
    std::vector<progressRecord> progress;
    std::unique_ptr<progressCallback> beginProgress(const wxString &title, const wxString &message, int maximum,
                                                    bool hideAtEnd) override
    {
        // Builds one line to compare, such as "Slice 3D Mesh / Slicing 3D Mesh to 2D Layers (5,
        // hides)"; without hideAtEnd the bracket holds the number alone.
        progress.push_back(
            {wxString::Format("%s / %s (%d%s)", title, message, maximum, hideAtEnd ? ", hides" : "").ToStdString(),
             {},
             false});
        struct recorder : progressCallback {
            std::vector<progressRecord> &all;
            // An index and not a pointer to the record, because opening another dialog can move
            // the records when the vector grows.
            size_t index;
            recorder(std::vector<progressRecord> &all, size_t index) : all(all), index(index) {}
            ~recorder() override { all[index].closed = true; }
            void update(int done) override { all[index].steps.push_back(done); }
        };
        // The record just appended is the last one, so its index is the size less one.
        return std::make_unique<recorder>(progress, progress.size() - 1);
    }
};

// Plug-in instances that keep their data; handing data to a copy makes the
// copy report a change, as a plug-in's refresh callback would.
class copyPlugins : public recordingPlugins {
public:
    // Keyed by the element's address. No method here removes an entry, so an address used again
    // would find old bytes; pluginElement therefore sets the bytes anew for each element it makes.
    std::map<const entityBase *, std::vector<uint8_t>> data;
    // How often setLoadedData was called per element; this is what shows a copy being served
    // twice.
    std::map<const entityBase *, int> handed;
    // Null means that no copy reports back, which is the case until a test sets it.
    entitySliceGroup *reportTo = nullptr;

    const void *getSaveData(entityBase *element, uint32_t *length) override
    {
        // The lookup creates an empty entry for an element not seen before, which then reads as
        // length 0 and a null pointer.
        auto &bytes = data[element];
        *length = static_cast<uint32_t>(bytes.size());
        return bytes.empty() ? nullptr : bytes.data();
    }
    int setLoadedData(entityBase *element, const void *bytes, uint32_t length) override
    {
        // Counted before the report below, so a nested call for the same element would be counted
        // too.
        ++handed[element];
        data[element].assign(static_cast<const uint8_t *>(bytes), static_cast<const uint8_t *>(bytes) + length);
        // Calls back into the group while it is still handing out data. If the group did not guard
        // against this, each copy would start another round and the calls would not end.
        if (reportTo)
            reportTo->syncElementCopies(element);
        return 0;
    }
    int clonePluginState(entityBase *source, entityBase *copy) override
    {
        // Inserting into a map leaves references to its other entries valid, so creating the
        // copy's entry can't spoil the source's bytes being read.
        data[copy] = data[source];
        // Marks the copy as having an instance, as pluginElement does for the elements it makes.
        copy->pluginInstanceCreated = 1;
        return 0;
    }
};

// The range dialog's answer for the next question.
struct rangeAnswer {
    bool confirm = true;
    int start = 1, end = 1;
    // What the dialog was offered. The -1 means not asked yet, as the slices in these tests are
    // numbered from 1.
    int askedStart = -1, askedMinimum = -1, askedMaximum = -1;
    int questions = 0;
} answer;

// Stands in for the range dialog. It notes what was offered before it answers, so a cancelled
// question is recorded too; on a cancel it leaves start and end untouched.
bool answerRange(const wxString &, int *start, int *end, int minimum, int maximum)
{
    ++answer.questions;
    answer.askedStart = *start;
    answer.askedMinimum = minimum;
    answer.askedMaximum = maximum;
    if (!answer.confirm)
        return false;
    *start = answer.start;
    *end = answer.end;
    return true;
}

// Fixture with a recording host, plug-ins that keep data and at least twelve pens. meshGroup makes
// the group under test, pluginElement makes elements to place into it, and order and penIndex turn
// the result into values that are easy to compare.
class sliceGroupTest : public modelTest {
protected:
    progressHost host;
    copyPlugins plugins;
    // A copy of what project.sliceDefaults points at, written back in TearDown so that a change
    // made there during one test does not reach the next.
    sliceParams savedDefaults{};
    entityDescriptor hatchKind{0};

    void SetUp() override
    {
        modelTest::SetUp();
        // Installed after the base fixture's set-up, so that these two services are the ones in
        // force during the test.
        setHostServices(&host);
        setPluginServices(&plugins);
        savedDefaults = *project.sliceDefaults;
        *hatchKind.name = "Hatch";
        // The answer is a global that outlives the fixture, so each test starts from a fresh one.
        answer = rangeAnswer();
        host.rangeAnswer = answerRange;
        // Twelve pens give the indexes 0 to 11; the pen row test uses 10 for the first layer and
        // 11 for the last.
        while (project.pens.size() < 12) {
            wxString name = wxString::Format("pen %zu", project.pens.size());
            ASSERT_TRUE(addPen(name, &project));
        }
    }
    void TearDown() override
    {
        *project.sliceDefaults = savedDefaults;
        // Comes after the defaults are written back, while the project they belong to is still as
        // the test left it.
        modelTest::TearDown();
    }

    // A group holding the mesh, added to the root group; sliced from the
    // top at 1 mm unless the parameters are changed before slicing.
    entitySliceGroup *meshGroup(const std::vector<geometryPoint> &mesh, bool slice = true)
    {
        // The mesh is copied into memory from vado_geom_realloc, and the group holds that pointer
        // from then on. The distance is in micrometres, so 1000 cuts a box 10 mm high into 10
        // layers. Without slicing, the caller can change the parameters before the first forced
        // recalculation.
        auto *group = new entitySliceGroup(&project, project.rootGroup);
        group->points = vado_geom_realloc(nullptr, static_cast<int>(mesh.size()));
        std::memcpy(group->points, mesh.data(), mesh.size() * sizeof(geometryPoint));
        group->pointCount = static_cast<uint32_t>(mesh.size());
        group->params.sliceFlags = SLICE_FROM_TOP;
        group->params.sliceDistance = 1000;
        project.rootGroup->addChild(group, group->descriptor, true, false);
        if (slice)
            group->recalculate(true);
        return group;
    }
    // Makes an element that looks as if a plug-in had created it, with its bytes already stored.
    // It gets a parent but is not put into that parent's list: the caller does this through
    // insertIntoSlice, addChild or addAttachmentToSlices.
    entityBase *pluginElement(entityBase *parent, const char *name, int library, std::vector<uint8_t> bytes,
                              uint32_t type = ENTITY_TYPE_PRIMARY)
    {
        // The cast gives both branches of the conditional one common type; pointers to two sibling
        // classes would not compile.
        entityBase *element = type == ENTITY_TYPE_ADDITIONAL
                                  ? static_cast<entityBase *>(new entityAdditional(&project, parent))
                                  : new entityPrimary(&project, parent);
        element->name = name;
        element->plugin = fakeLibrary(library);
        element->pluginInstanceCreated = 1;
        element->descriptor = &hatchKind;
        plugins.data[element] = std::move(bytes);
        return element;
    }
    // Names of the group's direct children in list order. Copies attached to a layer are not among
    // them.
    static std::vector<std::string> order(entitySliceGroup *group)
    {
        std::vector<std::string> names;
        for (entityBase *child : group->children)
            names.push_back(child->name.ToStdString());
        return names;
    }
    // Compares pointers, not pen contents; an element with no pen, or with one that is not in the
    // project's list, gives -1.
    int penIndex(const entityBase *element) const
    {
        for (size_t i = 0; i < project.pens.size(); ++i)
            if (project.pens[i] == element->pen)
                return static_cast<int>(i);
        return -1;
    }
};

// A layer or mesh that is not shown is recognised by this flag; any bit left by the mask converts
// to true.
bool hidden(const entityBase *element)
{
    return element->flags & ENTITY_FLAG_NO_BOUNDS;
}

TEST_F(sliceGroupTest, SlicingMakesNumberedLayersAndShowsTheCurrentOne)
{
    entitySliceGroup *group = meshGroup(boxMesh(0, 0, 0, 20, 10, 10));
    // Kept to compare byte for byte: slicing must not write to the group's matrix at all, not even
    // a rounding difference.
    double before[16];
    std::memcpy(before, group->matrix, sizeof before);
    ASSERT_EQ(group->params.layerCount, 10u);
    const auto layers = group->layers();
    ASSERT_EQ(layers.size(), 10u);
    for (size_t i = 0; i < layers.size(); ++i) {
        EXPECT_EQ(layers[i]->sequenceNumber, i + 1);
        EXPECT_EQ(layers[i]->name, wxString::Format("Slice %zu", i + 1));
        EXPECT_EQ(layers[i]->serial, group->serial);
        EXPECT_EQ(layers[i]->descriptor, entitySliceGroup::layerDescriptor());
        EXPECT_EQ(hidden(layers[i]), i != 0) << "only the current slice is shown";
        // Without SLICE_REAL_3D the height of the cut is not kept in the layer, so slice 7 lies at
        // z = 0 just as slice 1 does.
        EXPECT_NEAR(layers[i]->topLeft.z, 0.0, 1e-12) << "flat layers";
    }
    EXPECT_TRUE(hidden(group)) << "the mesh is hidden unless asked for";
    EXPECT_EQ(std::memcmp(before, group->matrix, sizeof before), 0);
    group->params.displayFlags = DISPLAY_SHOW_MESH;
    // The current slice counts from 1, so 4 shows layers[3] and hides layers[0], which was shown
    // before.
    group->currentSlice = 4;
    // Without force the new display settings are applied to the layers already there.
    group->recalculate(false);
    EXPECT_FALSE(hidden(group));
    EXPECT_TRUE(hidden(layers[0]));
    EXPECT_FALSE(hidden(layers[3]));
    EXPECT_EQ(group->children.size(), 10u) << "without force nothing is sliced again";
}

TEST_F(sliceGroupTest, RefusedResliceKeepsLayersAndCopiesAndSaysWhy)
{
    entitySliceGroup *group = meshGroup(boxMesh(0, 0, 0, 20, 10, 10));
    entityBase *copy = pluginElement(group, "mark", 1, {1, 2});
    copy->sliceCopyId = 1;
    copy->sequenceNumber = 3;
    // The group now has 11 children, the 10 layers and this copy behind the third.
    group->insertIntoSlice(3, copy, false);
    // The pointers are kept, not just their number: layers made anew would be equal in count but
    // not the same objects.
    const std::vector<entityBase *> before(group->children.begin(), group->children.end());
    struct change {
        const char *what;
        int32_t distance;
        uint32_t offset;
    } refusals[] = {{"distance 0", 0, 0}, {"negative distance", -5, 0}, {"offset beyond the mesh", 1000, 10500}};
    // Each row sets both the distance and the offset, so no round depends on the one before. The
    // last offset is 10.5 mm in a mesh of 10 mm.
    for (const change &c : refusals) {
        host.warnings.clear();
        group->params.sliceDistance = c.distance;
        group->params.sliceOffset = c.offset;
        group->recalculate(true);
        EXPECT_EQ(host.warnings.size(), 1u) << c.what;
        EXPECT_EQ(std::vector<entityBase *>(group->children.begin(), group->children.end()), before) << c.what;
        // The count still describes the layers in place, although the parameters now hold values
        // that were refused.
        EXPECT_EQ(group->params.layerCount, 10u) << c.what;
    }
    // A refused re-slice of a huge mesh is refused before any layer is made.
    group->params.sliceDistance = 1000;
    group->params.sliceOffset = 0;
    // 10 mm scaled by 200000 and cut every 1 mm gives 2,000,000 layers, which is above the limit.
    // The offset was set back to 0 first, so the number of layers is the only reason left to
    // refuse.
    group->scale(1, 1, 200000); // 2 m high: 2 million layers at 1 mm
    host.warnings.clear();
    group->recalculate(true);
    EXPECT_EQ(host.warnings.size(), 1u);
    EXPECT_EQ(group->children.size(), before.size());
}

TEST_F(sliceGroupTest, TheLayerLimitIsSaidInWordsAndHoldsAtItsBound)
{
    // One layer per micrometre: a mesh a metre tall holds the limit exactly.
    const double limit = SLICE_MAX_LAYERS;
    // The height in mm is the limit divided by 1000 and the distance is 0.001 mm, so the layers
    // come to the limit itself; the next mesh is one micrometre higher and needs one layer more.
    // Both are made without slicing.
    entitySliceGroup *atLimit = meshGroup(boxMesh(0, 0, 0, 1, 1, limit / 1000), false);
    entitySliceGroup *beyond = meshGroup(boxMesh(0, 0, 0, 1, 1, (limit + 1) / 1000), false);
    atLimit->params.sliceDistance = SLICE_DISTANCE_MIN;
    beyond->params.sliceDistance = SLICE_DISTANCE_MIN;
    // An empty string means that slicing is allowed. The question cuts nothing, so the bound can
    // be tested without making that many layers.
    EXPECT_EQ(atLimit->slicingRefusal(atLimit->params), wxString()) << "the limit exactly";
    EXPECT_EQ(beyond->slicingRefusal(beyond->params),
              wxString::Format("Slicing the mesh every 0.001 mm would make %u layers, but at most %u are possible. "
                               "Choose a larger slice distance.",
                               SLICE_MAX_LAYERS + 1, SLICE_MAX_LAYERS));
    // Refused through a forced recalculation: nothing is made, one warning.
    host.warnings.clear();
    beyond->recalculate(true);
    // The warning shown is the same text that slicingRefusal returns, so the message has one
    // source.
    EXPECT_EQ(host.warnings, std::vector<std::string>{beyond->slicingRefusal(beyond->params).utf8_string()});
    EXPECT_TRUE(beyond->children.empty());
    sliceParams offsetBeyond = atLimit->params;
    // 100 mm into a mesh a metre high: a large offset is no reason to refuse as long as mesh is
    // left behind it.
    offsetBeyond.sliceOffset = 100000;
    EXPECT_EQ(atLimit->slicingRefusal(offsetBeyond), wxString()) << "the offset stays within the mesh";
    // Now only the offset can be the reason: 10 mm at 0.001 mm stays far below the layer limit,
    // but 10.5 mm lies past the end of the mesh.
    entitySliceGroup *small = meshGroup(boxMesh(0, 0, 0, 1, 1, 10), false);
    offsetBeyond.sliceOffset = 10500;
    EXPECT_EQ(small->slicingRefusal(offsetBeyond), "The 3D mesh cannot be sliced with these settings: the slice "
                                                   "offset lies beyond the height of the mesh.");
}

// Where the planes lie and what the progress dialog counts to: the first
// plane 1e-7 mm inside the mesh after the offset, then one every distance
// while it stays within the mesh; the dialog's range is the estimate (the
// span in whole distances, truncated) + 2.
TEST_F(sliceGroupTest, PlanesAndProgressRangeFollowTheEstimate)
{
    // Worked through for the offset from the top: the planes start at 10 - 2.5 = 7.5 mm and go
    // down to 0.5 mm, which makes 8 layers; the span of 7.5 mm holds 7 whole distances, so the
    // range is 7 + 2 = 9. Without an offset the span falls 1e-7 short of 10 mm, so 9 distances are
    // counted and the range is 11.
    struct sliceCase {
        const char *what;
        uint32_t flags;
        int32_t distance; // um
        uint32_t offset; // um
        size_t layers;
        int range;
        double firstZ, lastZ; // mm, the mesh from 0 to 10
    } cases[] = {
        {"from the top", SLICE_FROM_TOP, 1000, 0, 10, 11, 10 - 1e-7, 1 - 1e-7},
        {"from the bottom", 0, 1000, 0, 10, 11, 1e-7, 9 + 1e-7},
        {"offset from the top", SLICE_FROM_TOP, 1000, 2500, 8, 9, 7.5 - 1e-7, 0.5 - 1e-7},
        {"offset from the bottom", 0, 3000, 500, 4, 5, 0.5 + 1e-7, 9.5 + 1e-7},
        {"one distance over the mesh", 0, 20000, 0, 1, 2, 1e-7, 1e-7},
        {"the offset all but the mesh", SLICE_FROM_TOP, 1000, 9999, 1, 2, 0.001 - 1e-7, 0.001 - 1e-7},
    };
    for (const sliceCase &c : cases) {
        SCOPED_TRACE(c.what);
        entitySliceGroup *group = meshGroup(boxMesh(0, 0, 0, 20, 10, 10), false);
        // With this flag the points keep the height of their plane, which the z checks below read;
        // flat layers would give 0 throughout.
        group->params.sliceFlags = c.flags | SLICE_REAL_3D;
        group->params.sliceDistance = c.distance;
        group->params.sliceOffset = c.offset;
        host.progress.clear();
        group->recalculate(true);
        const auto layers = group->layers();
        ASSERT_EQ(layers.size(), c.layers);
        ASSERT_EQ(host.progress.size(), 1u);
        EXPECT_EQ(host.progress[0].opened,
                  wxString::Format("Slice 3D Mesh / Slicing 3D Mesh to 2D Layers (%d, hides)", c.range).ToStdString());
        // One step per layer. In these cases the range is one more than the number of steps.
        EXPECT_EQ(host.progress[0].steps.size(), c.layers);
        EXPECT_NEAR(layers.front()->points[0].z, c.firstZ, 1e-9);
        EXPECT_NEAR(layers.back()->points[0].z, c.lastZ, 1e-9);
        // The group goes before the next round, so the rounds do not pile up meshes in the
        // project.
        project.rootGroup->removeChild(group, true);
    }
}

TEST_F(sliceGroupTest, ResliceNumbersFromOneAndDropsTheCopies)
{
    entitySliceGroup *group = meshGroup(boxMesh(0, 0, 0, 20, 10, 10));
    entityBase *copy = pluginElement(group, "mark", 1, {1});
    copy->sliceCopyId = 1;
    group->insertIntoSlice(2, copy, false);
    // Half the distance doubles the layers, from 10 to 20. The child count of 20 then also shows
    // that the copy in slice 2 has gone.
    group->params.sliceDistance = 500;
    group->recalculate(true);
    const auto layers = group->layers();
    ASSERT_EQ(layers.size(), 20u);
    EXPECT_EQ(group->children.size(), 20u);
    for (size_t i = 0; i < layers.size(); ++i) {
        EXPECT_EQ(layers[i]->sequenceNumber, i + 1);
        EXPECT_EQ(layers[i]->name, wxString::Format("Slice %zu", i + 1));
    }
    // The copy's plug-in instance is closed too, and exactly once.
    EXPECT_EQ(plugins.count("delete:mark"), 1);
}

TEST_F(sliceGroupTest, PenRowsFollowTheTable)
{
    // Bit 0 of the mask stands for row 1. 0x0A has bits 1 and 3 set, so rows 2 and 4 take turns
    // over the four layers. The first and last settings override the rows at the ends: four layers
    // with row 1 give 10, 1, 1, 11. A single layer is both first and last, and the first pen wins.
    struct penCase {
        const char *what;
        uint32_t rowEnables;
        int layers;
        std::vector<int> contour; // expected pen per layer
        uint32_t enablesAfter;
    } cases[] = {
        {"rows 2 and 4", 0x0A, 4, {2, 4, 2, 4}, 0x0A},
        {"first only: row 1 joins", ROW_FIRST, 3, {10, 1, 1}, ROW_FIRST | 1},
        {"first and last", ROW_FIRST | ROW_LAST | 0x1, 4, {10, 1, 1, 11}, ROW_FIRST | ROW_LAST | 0x1},
        {"one layer, first wins", ROW_FIRST | ROW_LAST, 1, {10}, ROW_FIRST | ROW_LAST},
    };
    for (const penCase &c : cases) {
        entitySliceGroup *group = meshGroup(boxMesh(0, 0, 0, 5, 5, c.layers), false);
        // The contour and the hatch pen of a row always differ by five, so a layer given its hatch
        // pen would show up as a wrong index.
        for (int r = 0; r < SLICE_PEN_ROWS; ++r) {
            group->params.rowContourPens[r] = static_cast<uint16_t>(r + 1);
            group->params.rowHatchPens[r] = static_cast<uint16_t>(r + 6);
        }
        group->params.firstContourPen = 10;
        group->params.lastContourPen = 11;
        group->params.rowEnables = c.rowEnables;
        group->recalculate(true);
        const auto layers = group->layers();
        ASSERT_EQ(layers.size(), c.contour.size()) << c.what;
        for (size_t i = 0; i < layers.size(); ++i)
            EXPECT_EQ(penIndex(layers[i]), c.contour[i]) << c.what << " layer " << i + 1;
        // With ROW_FIRST alone and three layers, no row would cover the other two, so row 1 is
        // switched on and written back into the parameters. With one layer nothing is left
        // uncovered and the mask stays as it was.
        EXPECT_EQ(group->params.rowEnables, c.enablesAfter) << c.what;
        project.rootGroup->removeChild(group, true);
    }
}

TEST_F(sliceGroupTest, ShowAllThinsByTheIntervalAndKeepsOtherBits)
{
    entitySliceGroup *group = meshGroup(boxMesh(0, 0, 0, 5, 5, 12));
    auto layers = group->layers();
    ASSERT_EQ(layers.size(), 12u);
    // A flag that has nothing to do with the display; the display pass may change its own bit and
    // no other. Layer 5 is one that stays visible.
    layers[4]->flags |= ENTITY_FLAG_NOT_PROCESSED;
    group->params.displayFlags = DISPLAY_SHOW_ALL;
    group->params.reduceInterval = 5;
    group->recalculate(false);
    // With 12 layers and an interval of 5 the visible ones are 1, 5, 10 and 12: the multiples of
    // the interval and both ends.
    for (size_t i = 0; i < layers.size(); ++i) {
        const size_t k = i + 1;
        EXPECT_EQ(hidden(layers[i]), !(k == 1 || k == 5 || k == 10 || k == 12)) << k;
    }
    EXPECT_TRUE(layers[4]->flags & ENTITY_FLAG_NOT_PROCESSED);
    // An interval of 0 (only a file can hold it) shows every layer.
    group->params.reduceInterval = 0;
    group->params.firstContourPen = 999; // a pen deleted since: the first pen
    // The first layer takes the first contour pen, here index 999 in a list of about a dozen, so
    // the lookup has to fall back to pen 0.
    group->params.rowEnables = ROW_FIRST | 1;
    group->recalculate(false);
    for (entityBase *layer : layers)
        EXPECT_FALSE(hidden(layer));
    EXPECT_EQ(penIndex(layers[0]), 0);
}

TEST_F(sliceGroupTest, RotationTurnsTheMeshAndTheLayersFollowOnReslice)
{
    entitySliceGroup *group = meshGroup(boxMesh(0, 0, 0, 20, 10, 10));
    entityBase *first = group->layers()[0];
    const double widthBefore = first->bottomRight.x - first->topLeft.x;
    EXPECT_NEAR(widthBefore, 20.0, 1e-9);
    group->rotate(0, 0, 90);
    // Rotation only marks the geometry as out of date; the layers already cut keep their old width
    // until a forced recalculation.
    EXPECT_EQ(group->geometryValid, 0);
    EXPECT_NEAR(first->bottomRight.x - first->topLeft.x, 20.0, 1e-9) << "the layers stay";
    group->recalculate(true);
    entityBase *turned = group->layers()[0];
    // The box of 20 x 10 mm has turned by 90 degrees, so its width is now 10 and its height 20.
    // The y axis points up, hence top minus bottom.
    EXPECT_NEAR(turned->bottomRight.x - turned->topLeft.x, 10.0, 1e-3);
    EXPECT_NEAR(turned->topLeft.y - turned->bottomRight.y, 20.0, 1e-3);
}

TEST_F(sliceGroupTest, OnlyLayersCarryTheGroupSerialAndTheMatrixStays)
{
    entitySliceGroup *group = meshGroup(boxMesh(0, 0, 0, 5, 5, 3));
    double before[16];
    std::memcpy(before, group->matrix, sizeof before);
    // A plain group and a plug-in element become direct children here, next to the three layers.
    // Only the layers share the group's serial, and that is how layers() tells them apart.
    auto *plain = new entityGroup(&project, group);
    group->addChild(plain, plain->descriptor, false, false);
    entityBase *plugin = pluginElement(group, "mark", 1, {});
    group->addChild(plugin, plugin->descriptor, false, false);
    EXPECT_NE(plain->serial, group->serial);
    EXPECT_NE(plugin->serial, group->serial);
    EXPECT_EQ(group->layers().size(), 3u);
    // Adding and removing children must not move or scale the mesh, which hangs on the same
    // matrix.
    EXPECT_EQ(std::memcmp(before, group->matrix, sizeof before), 0);
    group->removeChild(plain, true);
    group->removeChild(plugin, true);
    EXPECT_EQ(std::memcmp(before, group->matrix, sizeof before), 0);
    EXPECT_GT(group->pointCount, 0u) << "the mesh keeps its point count";
}

TEST_F(sliceGroupTest, CopyIdsAreFreeOnesAndRunOutWithARefusal)
{
    entitySliceGroup *group = meshGroup(boxMesh(0, 0, 0, 5, 5, 3));
    // Numbers start at 1, because 0 in an element means that it is not a copy.
    EXPECT_EQ(group->freeSliceCopyId(), 1);
    std::vector<entityBase *> held;
    // Takes up every value an 8-bit id can hold apart from 0.
    for (int id = 1; id <= 255; ++id) {
        entityBase *e = pluginElement(group, "c", 1, {});
        e->sliceCopyId = static_cast<uint8_t>(id);
        group->addChild(e, e->descriptor, false, false);
        held.push_back(e);
    }
    EXPECT_EQ(group->params.maxSliceCopyId, 255);
    // 0 is the answer for none free. Counting on from 255 would wrap, and two placements would
    // then be deleted and changed together.
    EXPECT_EQ(group->freeSliceCopyId(), 0) << "no id wraps onto a placement in use";
    EXPECT_FALSE(group->addElementToSlices(fakeLibrary(1)));
    EXPECT_EQ(host.warnings.size(), 1u);
    // held[6] carries id 7, as the ids start at 1. Its removal leaves a gap, and the gap is given
    // out again.
    group->removeElementFromSlices(held[6]);
    EXPECT_EQ(group->freeSliceCopyId(), 7);
}

TEST_F(sliceGroupTest, AConfirmedRangeTheWrongWayRoundPlacesNothing)
{
    entitySliceGroup *group = meshGroup(boxMesh(0, 0, 0, 5, 5, 6));
    const std::vector<std::string> before = order(group);
    const int lastId = group->params.maxSliceCopyId;
    answer.start = 5;
    answer.end = 3;
    // The return value tells a confirmed dialog from a cancelled one, not whether anything was
    // placed.
    EXPECT_TRUE(group->addElementToSlices(fakeLibrary(1))) << "confirmed, so not a cancel";
    EXPECT_EQ(answer.questions, 1);
    EXPECT_EQ(order(group), before) << "no slice takes a copy";
    // The number is taken before the empty range comes to light, so the highest id rises although
    // no copy exists.
    EXPECT_EQ(group->params.maxSliceCopyId, lastId + 1) << "the placement used up its number";
}

TEST_F(sliceGroupTest, DirectCopiesSitAfterTheirLayerAndDoNotShiftTheNumbering)
{
    entitySliceGroup *group = meshGroup(boxMesh(0, 0, 0, 5, 5, 6));
    // The slice number counts layers and not list positions: after the first insertion slice 4
    // stands at index 4 and no longer at 3, and the next copy still has to land behind it.
    for (int slice : {3, 4, 5}) {
        entityBase *e = pluginElement(group, "a", 1, {});
        e->sliceCopyId = 1;
        e->sequenceNumber = static_cast<uint32_t>(slice);
        group->insertIntoSlice(slice, e, false);
    }
    entityBase *second = pluginElement(group, "b", 1, {});
    second->sliceCopyId = 2;
    // Slice 3 already holds "a"; a later copy goes behind the earlier ones of the same slice and
    // before the next layer.
    group->insertIntoSlice(3, second, false);
    const std::vector<std::string> expected = {"Slice 1", "Slice 2", "Slice 3", "a", "b",
                                               "Slice 4", "a",       "Slice 5", "a", "Slice 6"};
    EXPECT_EQ(order(group), expected);
    group->currentSlice = 4;
    group->recalculate(false);
    // layerAt has to skip the copies: the fourth child of the group is an "a", not slice 4.
    EXPECT_FALSE(hidden(group->layerAt(4)));
    EXPECT_EQ(group->layerAt(4)->name, "Slice 4");
    // Deleting one copy deletes its placement only.
    group->removeElementFromSlices(*std::next(group->children.begin(), 6));
    // The element removed was index 6, the "a" of slice 4 with id 1. The other two with id 1 went
    // with it, while "b" with id 2 stays in slice 3.
    const std::vector<std::string> left = {"Slice 1", "Slice 2", "Slice 3", "b", "Slice 4", "Slice 5", "Slice 6"};
    EXPECT_EQ(order(group), left);
}

TEST_F(sliceGroupTest, AttachedCopiesFillTheRangeOrStayAnOrdinaryChild)
{
    entitySliceGroup *group = meshGroup(boxMesh(0, 0, 0, 5, 5, 10));
    group->params.rowHatchPens[0] = 7;
    entityBase *layer3 = group->layerAt(3);
    // Its name is left empty so that the placement has to supply one, made from the descriptor's
    // name and the id.
    entityBase *hatch = pluginElement(layer3, "", 2, {9, 9}, ENTITY_TYPE_ADDITIONAL);
    answer.start = 3;
    answer.end = 5;
    group->addAttachmentToSlices(hatch, &hatchKind, layer3);
    EXPECT_EQ(answer.askedStart, 3) << "the range starts at the selected slice";
    EXPECT_EQ(answer.askedMaximum, 10);
    // The element passed in becomes part of the placement itself and is not just a pattern, so its
    // id can be read afterwards.
    const uint8_t id = hatch->sliceCopyId;
    EXPECT_NE(id, 0);
    for (uint32_t slice = 3; slice <= 5; ++slice) {
        auto *layer = static_cast<entityPrimary *>(group->layerAt(slice));
        ASSERT_NE(layer->attachments, nullptr) << slice;
        ASSERT_EQ(layer->attachments->children.size(), 1u) << slice;
        entityBase *copy = layer->attachments->children.front();
        EXPECT_EQ(copy->sliceCopyId, id);
        EXPECT_EQ(copy->sequenceNumber, slice);
        // A copy belongs to the layer it is attached to and not to the slice group, so it is
        // reached through that layer.
        EXPECT_EQ(copy->parent, layer);
        EXPECT_EQ(copy->name, wxString::Format("Hatch %d", id));
        EXPECT_EQ(penIndex(copy), 7) << "the row's hatch pen";
        // Only the current slice is shown here, so the copies in the other slices have to be
        // hidden with their layers.
        EXPECT_EQ(hidden(copy), hidden(layer));
    }
    // Slices 3, 4 and 5 make three copies, the original included; the search also has to look into
    // the attachments of the layers.
    EXPECT_EQ(group->copiesWithId(id).size(), 3u);

    // Cancelled, or a range the wrong way round: an ordinary child at the end.
    for (bool confirm : {false, true}) {
        // The first round cancels; the second confirms a range from 6 to 2. The element exists
        // already in both, so it is kept as a child without an id instead of being lost.
        answer.confirm = confirm;
        answer.start = 6;
        answer.end = 2;
        entityBase *other = pluginElement(group, "", 2, {1}, ENTITY_TYPE_ADDITIONAL);
        group->addAttachmentToSlices(other, &hatchKind, group);
        EXPECT_EQ(group->children.back(), other);
        EXPECT_EQ(other->sliceCopyId, 0);
    }

    // Deleting one attached copy deletes the placement in every slice.
    entityBase *middle = static_cast<entityPrimary *>(group->layerAt(4))->attachments->children.front();
    group->removeElementFromSlices(middle);
    EXPECT_TRUE(group->copiesWithId(id).empty());
    for (uint32_t slice = 3; slice <= 5; ++slice)
        EXPECT_TRUE(static_cast<entityPrimary *>(group->layerAt(slice))->attachments->children.empty());
    // 10 layers and the 2 children from the loop above.
    EXPECT_EQ(group->children.size(), 12u) << "the ordinary children stay";
}

TEST_F(sliceGroupTest, AChangeReachesEveryCopyOnceEvenWhenCopiesReportBack)
{
    entitySliceGroup *group = meshGroup(boxMesh(0, 0, 0, 5, 5, 6));
    std::vector<entityBase *> copies;
    for (int slice = 2; slice <= 5; ++slice) {
        // The copies in slices 2 to 5 share id 4, which is what joins them; the common name "a"
        // plays no part.
        entityBase *e = pluginElement(group, "a", 1, {0});
        e->sliceCopyId = 4;
        group->insertIntoSlice(slice, e, false);
        copies.push_back(e);
    }
    // Stands in the same slice as a copy and uses the same library but has no id, so a change must
    // pass it by.
    entityBase *loner = pluginElement(group, "b", 1, {0});
    group->insertIntoSlice(2, loner, false);
    // Set only now, so that placing the copies causes no reports.
    plugins.reportTo = group;
    plugins.data[copies[1]] = {5, 6, 7};
    // Each copy that gets the bytes calls this method again for itself, from inside setLoadedData.
    // The nested calls must do nothing, or the counts below would rise above 1.
    group->syncElementCopies(copies[1]);
    for (entityBase *copy : copies) {
        EXPECT_EQ(plugins.data[copy], (std::vector<uint8_t>{5, 6, 7}));
        EXPECT_EQ(plugins.handed[copy], 1) << "every copy once, the changed one included";
    }
    EXPECT_EQ(plugins.data[loner], std::vector<uint8_t>{0});
    // A change of an element that is no copy reaches nobody.
    plugins.handed.clear();
    // Its id is 0, the same as that of other elements that are no copies; taking 0 for a shared id
    // would join them all.
    plugins.data[loner] = {1};
    group->syncElementCopies(loner);
    EXPECT_TRUE(plugins.handed.empty());
}

TEST_F(sliceGroupTest, CloneKeepsMeshParametersLayersAndCopies)
{
    entitySliceGroup *group = meshGroup(boxMesh(0, 0, 0, 5, 5, 4));
    // All layers of the source are visible, so the clone's layers can be checked for visibility
    // too; with the usual display three of the four would be hidden.
    group->params.displayFlags = DISPLAY_SHOW_ALL;
    group->params.reduceInterval = 1;
    group->recalculate(false);
    entityBase *e = pluginElement(group, "a", 1, {3});
    e->sliceCopyId = 1;
    group->insertIntoSlice(2, e, false);
    std::unique_ptr<entityBase> copyHolder(group->clone());
    ASSERT_NE(copyHolder, nullptr);
    auto *copy = static_cast<entitySliceGroup *>(copyHolder.get());
    EXPECT_EQ(copy->type, static_cast<uint32_t>(ENTITY_TYPE_SLICE_GROUP));
    EXPECT_EQ(copy->pointCount, group->pointCount);
    // The clone has a mesh of its own; a shared pointer would be released by both groups.
    EXPECT_NE(copy->points, group->points);
    EXPECT_EQ(std::memcmp(&copy->params, &group->params, sizeof(sliceParams)), 0);
    const auto layers = copy->layers();
    ASSERT_EQ(layers.size(), 4u);
    for (entityBase *layer : layers) {
        // The layers carry the serial of the clone and not of the source, otherwise layers() on
        // the clone would not find them.
        EXPECT_EQ(layer->serial, copy->serial);
        EXPECT_EQ(layer->parent, copy);
        EXPECT_FALSE(hidden(layer));
    }
    // 4 layers and the one copy in slice 2.
    EXPECT_EQ(copy->children.size(), 5u);
    EXPECT_EQ(copy->copiesWithId(1).size(), 1u);
    // Destroys the children while the plug-in services of the fixture are still in place; the
    // holder then deletes the group.
    copy->removeAll(true);
}

} // namespace

namespace {

// Slicing reports its progress through the host: the old children counted
// away first, then one step per layer made; placing into slices counts the
// slices. Every dialog is closed when the work is done.
TEST_F(sliceGroupTest, SlicingAndPlacingReportTheirProgress)
{
    entitySliceGroup *group = meshGroup(boxMesh(0, 0, 0, 5, 5, 4));
    ASSERT_EQ(host.progress.size(), 1u) << "a new group has nothing to remove";
    EXPECT_EQ(host.progress[0].opened, "Slice 3D Mesh / Slicing 3D Mesh to 2D Layers (5, hides)");
    EXPECT_EQ(host.progress[0].steps, std::vector<int>({1, 2, 3, 4}));
    EXPECT_TRUE(host.progress[0].closed);

    host.progress.clear();
    // 4 mm at 2 mm gives 2 layers. The four old layers are counted away in a first dialog with
    // steps from 0, and the slicing dialog that follows has the range 1 + 2 = 3.
    group->params.sliceDistance = 2000;
    group->recalculate(true);
    ASSERT_EQ(host.progress.size(), 2u);
    EXPECT_EQ(host.progress[0].opened, "Modify Slice Group / Removing old elements from slice group (4)");
    EXPECT_EQ(host.progress[0].steps, std::vector<int>({0, 1, 2, 3}));
    EXPECT_TRUE(host.progress[0].closed);
    EXPECT_EQ(host.progress[1].opened, "Slice 3D Mesh / Slicing 3D Mesh to 2D Layers (3, hides)");
    EXPECT_EQ(host.progress[1].steps, std::vector<int>({1, 2}));
    EXPECT_EQ(group->layers().size(), 2u);

    // A refused slicing opens nothing and keeps the layers.
    host.progress.clear();
    // 9 mm into a mesh of 4 mm: the refusal has to come before the old layers are removed, or the
    // group would be left empty.
    group->params.sliceOffset = 9000;
    group->recalculate(true);
    EXPECT_TRUE(host.progress.empty());
    EXPECT_EQ(group->layers().size(), 2u);

    entitySliceGroup *tall = meshGroup(boxMesh(0, 0, 0, 5, 5, 10));
    host.progress.clear();
    // Slices 3 to 7 are five, which is the maximum shown in the dialog's line; the steps told are
    // 1 to 4.
    answer.start = 3;
    answer.end = 7;
    entityBase *hatch = pluginElement(tall->layerAt(3), "", 2, {1}, ENTITY_TYPE_ADDITIONAL);
    tall->addAttachmentToSlices(hatch, &hatchKind, tall->layerAt(3));
    ASSERT_EQ(host.progress.size(), 1u);
    EXPECT_EQ(host.progress[0].opened, "Modify Slice Group / Adding elements to slice group (5)");
    EXPECT_EQ(host.progress[0].steps, std::vector<int>({1, 2, 3, 4}));
    EXPECT_TRUE(host.progress[0].closed);
}

// The Delete command's operation: one element of a placement takes every
// copy of it, direct or attached, however many of them are selected; other
// placements and the layers stay.
TEST_F(sliceGroupTest, DeletingOneCopyDeletesItsPlacement)
{
    entitySliceGroup *group = meshGroup(boxMesh(0, 0, 0, 5, 5, 10));
    answer.start = 3;
    answer.end = 5;
    entityBase *hatch = pluginElement(group->layerAt(3), "", 2, {1}, ENTITY_TYPE_ADDITIONAL);
    group->addAttachmentToSlices(hatch, &hatchKind, group->layerAt(3));
    const uint8_t attached = hatch->sliceCopyId;
    // A placement of direct copies in slices 6 to 8.
    auto placeCopies = [&](const char *name, uint8_t id) {
        std::vector<entityBase *> copies;
        for (int slice = 6; slice <= 8; ++slice) {
            entityBase *e = pluginElement(group, name, 1, {});
            // The id is set by hand to 40 or 41, well away from the number that the attached
            // placement was given, so the placements can't mix.
            e->sliceCopyId = id;
            group->insertIntoSlice(slice, e, false);
            copies.push_back(e);
        }
        return copies;
    };
    const std::vector<entityBase *> direct = placeCopies("d", 40);
    // Has no slice copy id, so deleting it must take nothing else along.
    entityBase *lonely = pluginElement(group, "lonely", 1, {});
    group->addChild(lonely, lonely->descriptor, true, false);
    ASSERT_EQ(group->copiesWithId(attached).size(), 3u);

    // The attached copy of slice 4 alone.
    entityBase *middle = static_cast<entityPrimary *>(group->layerAt(4))->attachments->children.front();
    // One element is selected and three are deleted; the result counts what really went and not
    // what was selected.
    EXPECT_EQ(deleteElements(&project, {middle}), 3);
    EXPECT_TRUE(group->copiesWithId(attached).empty());
    EXPECT_EQ(group->copiesWithId(40).size(), 3u);

    // Two copies of one placement selected in the order they stand.
    const std::vector<entityBase *> inOrder = placeCopies("o", 41);
    // The first selected copy takes the second with it, so the second must not be touched when its
    // turn comes. The result is 3, each copy counted once.
    EXPECT_EQ(deleteElements(&project, {inOrder[0], inOrder[1]}), 3);
    EXPECT_TRUE(group->copiesWithId(41).empty());

    // Two direct copies of one placement selected together, and a child
    // that is no copy.
    EXPECT_EQ(deleteElements(&project, {direct[2], direct[0], lonely}), 4);
    // The count of 4 before this was the three copies with id 40, although only two were selected,
    // and the lone child.
    EXPECT_TRUE(group->copiesWithId(40).empty());
    EXPECT_FALSE(group->contains(lonely));
    EXPECT_EQ(group->children.size(), 10u) << "the layers stay";
    EXPECT_EQ(group->layers().size(), 10u);
}

} // namespace

// A slice group inside a split or a move group is part of their contents:
// their rebuilds (after every edit of the project, and after each change on
// their pages) cut or repeat its layers as they stand. They never slice it
// again, which would drop the copies placed into its slices.
TEST_F(sliceGroupTest, RebuildingAnActiveGroupAroundItKeepsTheLayersAndCopies)
{
    // Each round builds a new slice group, since removing the active group at the end of the round
    // takes the slice group inside it along.
    for (const bool split : {true, false}) {
        SCOPED_TRACE(split ? "split group" : "move group");
        entitySliceGroup *group = meshGroup(boxMesh(0, 0, 0, 20, 10, 10));
        entityBase *copy = pluginElement(group, "copy", 1, {1});
        copy->sliceCopyId = 1;
        group->insertIntoSlice(3, copy, false);
        // 11 pointers, the 10 layers and the copy, in list order; a new slicing would give other
        // objects even where the count came out the same.
        const std::vector<entityBase *> before(group->children.begin(), group->children.end());
        entityGroup *active = split ? static_cast<entityGroup *>(makeSplitGroup(&project, project.rootGroup, {group}))
                                    : static_cast<entityGroup *>(makeMoveGroup(&project, project.rootGroup, {group}));
        ASSERT_NE(active, nullptr);
        // The slice group really has moved into the active group; otherwise the recalculations
        // below would not reach it through that group.
        ASSERT_EQ(group->parent, active);
        // Forced as well, since force is what makes a slice group slice when it is called
        // directly.
        for (const bool force : {true, false}) {
            active->recalculate(force);
            project.rootGroup->updateGeometries(&project, active, false, nullptr);
            EXPECT_EQ(std::vector<entityBase *>(group->children.begin(), group->children.end()), before) << force;
            EXPECT_EQ(group->copiesWithId(1).size(), 1u) << force;
        }
        project.rootGroup->removeChild(active, true);
    }
}

namespace {

// Every edit in the window ends with a forced recalculation of the whole
// tree. A slice group slices again there only when what it slices changed:
// its slicing settings, its mesh, the linear part of its matrix, or the
// layers it holds. Otherwise its layers and the copies placed into them
// stay as they are.
TEST_F(sliceGroupTest, AForcedRecalculationSlicesOnlyWhenWhatItSlicesChanged)
{
    struct change {
        const char *what;
        // A plain function pointer, so the changes capture nothing and get the group and the
        // project handed in.
        void (*apply)(entitySliceGroup *group, projectData &project);
        bool reslices;
    } changes[] = {
        {"another element edited",
         [](entitySliceGroup *, projectData &project) {
             auto *other = new entityPrimary(&project, project.rootGroup);
             other->points = vado_geom_realloc(nullptr, 2);
             other->points[1].x = 5;
             other->pointCount = 2;
             project.rootGroup->addChild(other, other->descriptor, false, false);
             vado_matrix_translate(other->matrix, 3, 4, 0);
             other->geometryValid = 0;
             project.rootGroup->updateGeometries(&project, other, true, nullptr);
         },
         false},
        {"the group moved", [](entitySliceGroup *group, projectData &) { group->translate(12, -7, 3, true); }, false},
        {"display and pens changed",
         [](entitySliceGroup *group, projectData &) {
             // These settings decide how layers look and which pens they use, not where they are
             // cut, so they are applied to the layers in place.
             group->params.displayFlags = DISPLAY_SHOW_ALL | DISPLAY_SHOW_MESH;
             group->params.rowContourPens[0] = 3;
             group->currentSlice = 4;
         },
         false},
        {"the distance changed", [](entitySliceGroup *group, projectData &) { group->params.sliceDistance = 500; },
         true},
        {"the offset changed", [](entitySliceGroup *group, projectData &) { group->params.sliceOffset = 500; }, true},
        {"the direction changed", [](entitySliceGroup *group, projectData &) { group->params.sliceFlags = 0; }, true},
        {"the mode changed", [](entitySliceGroup *group, projectData &) { group->params.sliceFlags |= SLICE_REAL_3D; },
         true},
        {"the mesh turned", [](entitySliceGroup *group, projectData &) { group->rotate(0, 0, 90); }, true},
        {"the mesh scaled", [](entitySliceGroup *group, projectData &) { group->scale(1, 1, 0.5); }, true},
        {"a mesh point moved",
         [](entitySliceGroup *group, projectData &) {
             // Written straight into the mesh, past any method that could note the change, so the
             // group has to compare the points themselves. The matrix and the settings are the
             // same as before.
             group->points[0].z += 0.25;
             group->geometryValid = 0;
         },
         true},
        {"a layer deleted",
         [](entitySliceGroup *group, projectData &) { group->removeChild(group->layerAt(10), true); }, true},
    };
    for (const change &c : changes) {
        SCOPED_TRACE(c.what);
        entitySliceGroup *group = meshGroup(boxMesh(0, 0, 0, 20, 10, 10));
        entityBase *copy = pluginElement(group, "copy", 1, {1});
        copy->sliceCopyId = 1;
        group->insertIntoSlice(3, copy, false);
        // Taken before the change is applied, so that the rows which keep their layers are
        // compared with the state as first sliced.
        const std::vector<entityBase *> before(group->children.begin(), group->children.end());
        // Drops what building the group recorded; the counts below then belong to this one change.
        plugins.calls.clear();
        host.progress.clear();
        c.apply(group, project);
        // Runs from the root group, as an edit does, and not on the slice group itself.
        project.rootGroup->recalculate(true);
        if (c.reslices) {
            EXPECT_EQ(plugins.count("delete:copy"), 1) << "a new slicing drops the copies";
            EXPECT_TRUE(group->copiesWithId(1).empty());
            // Holds also for the row with the deleted layer: the count in the parameters matches
            // the layers that are there again.
            EXPECT_EQ(group->params.layerCount, group->layers().size());
            EXPECT_FALSE(host.progress.empty());
        } else {
            EXPECT_EQ(std::vector<entityBase *>(group->children.begin(), group->children.end()), before);
            EXPECT_EQ(group->copiesWithId(1).size(), 1u);
            EXPECT_EQ(plugins.count("delete:copy"), 0);
            EXPECT_TRUE(host.progress.empty()) << "nothing sliced, nothing removed";
        }
        // Once sliced anew, the next unrelated edit keeps what it made.
        const std::vector<entityBase *> after(group->children.begin(), group->children.end());
        host.progress.clear();
        // The group has to remember what it last sliced. If it went on comparing with the older
        // state, it would slice again here and drop any copies placed since.
        project.rootGroup->recalculate(true);
        EXPECT_EQ(std::vector<entityBase *>(group->children.begin(), group->children.end()), after);
        EXPECT_TRUE(host.progress.empty());
        project.rootGroup->removeAll(true);
    }
}

// A copy of the group holds the layers of its source's slicing, and a refusal
// is told once, not again at every later edit; the layers in place stay.
TEST_F(sliceGroupTest, ACopyKeepsItsLayersAndARefusalIsToldOnce)
{
    entitySliceGroup *group = meshGroup(boxMesh(0, 0, 0, 20, 10, 10));
    entityBase *copy = pluginElement(group, "copy", 1, {1});
    copy->sliceCopyId = 1;
    group->insertIntoSlice(3, copy, false);
    auto *twin = static_cast<entitySliceGroup *>(group->clone());
    ASSERT_NE(twin, nullptr);
    // Put into the project so that the recalculation of the root group reaches it.
    project.rootGroup->addChild(twin, twin->descriptor, false, false);
    const std::vector<entityBase *> twinBefore(twin->children.begin(), twin->children.end());
    ASSERT_EQ(twin->copiesWithId(1).size(), 1u);
    project.rootGroup->recalculate(true);
    // A clone that did not take over the record of its source's slicing would count as changed,
    // slice again and lose its copy.
    EXPECT_EQ(std::vector<entityBase *>(twin->children.begin(), twin->children.end()), twinBefore);

    // Two million layers at 1 mm: refused.
    group->scale(1, 1, 200000);
    const std::vector<entityBase *> before(group->children.begin(), group->children.end());
    host.warnings.clear();
    // The second call meets the same refused state; it must neither try again nor warn again, so
    // one warning is left after both.
    project.rootGroup->recalculate(true);
    project.rootGroup->recalculate(true);
    EXPECT_EQ(host.warnings.size(), 1u);
    EXPECT_EQ(std::vector<entityBase *>(group->children.begin(), group->children.end()), before);
    // Then to a size it can slice: sliced anew.
    group->scale(1, 1, 0.000004);
    // 10 mm times 200000 times 0.000004 is 8 mm, which gives 8 layers at 1 mm. The earlier refusal
    // must not keep the group from slicing once its mesh has changed.
    project.rootGroup->recalculate(true);
    EXPECT_EQ(host.warnings.size(), 1u);
    EXPECT_EQ(group->layers().size(), 8u);
    EXPECT_TRUE(group->copiesWithId(1).empty());
}

} // namespace
