// A project as a user builds it reads back whole: every sample file the
// edition imports, every element kind of our plug-ins with its attachments
// (hatch, path order) and data input (serial number), the hatches a layer
// file brings, images, and every group kind with its settings and dragged
// split lines, saved and opened again. Built for both editions.

#include "plugins/pluginTestSupport.h"

#include "exchange/importDriver.h"
#include "import/importTestSupport.h"
#include "model/elementGeometry.h"
#include "model/entityAdditional.h"
#include "model/entityImage.h"
#include "model/entityInput.h"
#include "model/entityMoveGroup.h"
#include "model/entityPrimary.h"
#include "model/entitySplitGroup.h"
#include "model/pluginServices.h"
#include "model/resultCodes.h"
#include "model/vadoProject.h"
#if !QV_EDITION_TOOL
#include "model/entityScannerBitmap.h"
#include "model/entitySliceGroup.h"
#endif

#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// The samples of the edition: the tool edition reads no meshes and no
// layer files.
const char *const SAMPLES[] = {
    "plate.dxf",   "star.plt", "square.csv", "cloud.xyz", "shapes.svg", "logo.png",
#if !QV_EDITION_TOOL
    "pyramid.stl", "box.rwx",  "tower.cli",
#endif
};

// Rounds to whole steps of 1/scale, so that noise of the floating-point arithmetic below half a
// step does not count as a difference: 1.23456 at a scale of 1e4 gives "12346". A tiny negative
// value and zero both give "0".
std::string fixed(double value, double scale)
{
    return std::to_string(std::llround(value * scale));
}

// Two lower-case digits a byte with nothing between them: the bytes 0x0A and 0xFF give "0aff". A
// size of 0 gives an empty text and never touches data.
std::string hexBytes(const void *data, size_t size)
{
    std::string out;
    const auto *bytes = static_cast<const uint8_t *>(data);
    char two[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        out += two;
    }
    return out;
}

// One line per element, depth first, with everything the file stores of it
// and what its group rebuilds from that; generated children are left out.
void describe(const entityBase *element, const projectData &project, const std::string &indent,
              std::vector<std::string> &out)
{
    std::string line = indent + std::to_string(element->type) + " \"" + element->name.ToStdString() + "\"";
    // The pen goes in as what findPen gives for this project, not as a pointer: the saved and the
    // opened project have pen objects of their own, whose addresses would never agree. An element
    // without a pen shows as -1.
    line += " pen " + std::to_string(element->pen ? findPen(element->pen, &project) : -1);
    line += " layer " + std::to_string(element->layer) + " flags " + std::to_string(element->flags);
    line += " seq " + std::to_string(element->sequenceNumber);
    line += " copies " + std::to_string(element->copiesX) + "," + std::to_string(element->copiesY) + "," +
            std::to_string(element->copiesZ) + " at " + std::to_string(element->copyDistanceX) + "," +
            std::to_string(element->copyDistanceY) + "," + std::to_string(element->copyDistanceZ);
    line += " matrix";
    for (int i = 0; i < 16; ++i)
        line += " " + fixed(element->matrix[i], 1e6);
    // Descriptors are not stored; an attachment's tells its kind (the
    // hatches of a layer file and of the hatch plug-in show as hatches).
    if (element->type == ENTITY_TYPE_ADDITIONAL && element->descriptor && element->descriptor->name)
        line += " kind \"" + element->descriptor->name->ToStdString() + "\"";
    // The library is named by its path and the plug-in's settings by the bytes it would save. No
    // data shows as "-", which stays apart from data of length 0 (an empty text). The cast is
    // needed because getSaveData takes an element that is not const.
    if (element->plugin) {
        line += " library " + plugins().libraryPath(element->plugin).ToStdString();
        uint32_t length = 0;
        const void *data = plugins().getSaveData(const_cast<entityBase *>(element), &length);
        line += " data " + (data ? hexBytes(data, length) : std::string("-"));
    }
    // The points of other groups are made by their rebuild, so they are left out; a slice group's
    // are its stored mesh. Both the count and the loop ask for the array first, so a count without
    // an array is written as 0 and nothing is read.
    if (!isGroupElement(element) || element->type == ENTITY_TYPE_SLICE_GROUP) {
        line += " points " + std::to_string(element->points ? element->pointCount : 0) + ":";
        for (uint32_t i = 0; element->points && i < element->pointCount; ++i) {
            const geometryPoint &p = element->points[i];
            line +=
                " " + fixed(p.x, 1e4) + "," + fixed(p.y, 1e4) + "," + fixed(p.z, 1e4) + "/" + std::to_string(p.flags);
        }
    }
    if (element->type == ENTITY_TYPE_IMAGE || element->type == ENTITY_TYPE_SCANNER_BITMAP) {
        const auto *image = static_cast<const entityImage *>(element);
        const wxImage *picture = image->sourceImage;
        // Every pixel is compared, three bytes each: a picture of 5 x 4 gives 60 bytes, so 120
        // digits. The width is widened to size_t before the multiplication, so that a large
        // picture does not overflow int. An image without a picture shows as "-".
        line += " picture " +
                (picture ? std::to_string(picture->GetWidth()) + "x" + std::to_string(picture->GetHeight()) + " " +
                               hexBytes(picture->GetData(),
                                        static_cast<size_t>(picture->GetWidth()) * picture->GetHeight() * 3)
                         : std::string("-"));
        line += " mode " + std::to_string(image->bitmapMode) + " " + std::to_string(image->brightness) + " " +
                std::to_string(image->contrast) + " " + std::to_string(image->gamma);
    }
    if (element->type == ENTITY_TYPE_SPLIT_GROUP) {
        const auto *split = static_cast<const entitySplitGroup *>(element);
        // Takes 43 bytes from the start of params, where the move and slice groups below take
        // their whole structure by sizeof.
        line += " split " + hexBytes(&split->params, 43) + " explicit " + std::to_string(split->explicitLines);
        std::vector<double> columns, rows;
        // The lines are compared as the steps between them, columns and rows apart, so a line that
        // moved shows even when the parameters agree.
        split->stepsFromLines(columns, rows);
        line += " lines";
        for (double step : columns)
            line += " x" + fixed(step, 1e3);
        for (double step : rows)
            line += " y" + fixed(step, 1e3);
        // The piece count and the refusal are results of the rebuild: they show that the opened
        // group not only holds the same settings but also builds the same from them.
        line += " pieces " + std::to_string(split->pieceCount()) + " refused " + std::to_string(split->buildRefused());
    }
    if (element->type == ENTITY_TYPE_MOVE_GROUP) {
        const auto *move = static_cast<const entityMoveGroup *>(element);
        line +=
            " move " + hexBytes(&move->params, sizeof move->params) + " result " + std::to_string(move->lastResult());
    }
#if !QV_EDITION_TOOL
    if (element->type == ENTITY_TYPE_SLICE_GROUP)
        line += " slice " + hexBytes(&static_cast<const entitySliceGroup *>(element)->params, sizeof(sliceParams));
#endif
    // Written before the recursion, so an element stands ahead of its input, its attachments and
    // its members. The first line that differs therefore names the outermost element affected.
    out.push_back(line);
    if (element->type == ENTITY_TYPE_PRIMARY || isGroupElement(element)) {
        // Groups are read as entityPrimary too, since they can carry an input and attachments like
        // a primary element.
        const auto *primary = static_cast<const entityPrimary *>(element);
        if (primary->input) {
            out.push_back(indent + " input:");
            describe(primary->input, project, indent + "  ", out);
        }
        if (primary->attachments)
            for (const entityBase *attachment : primary->attachments->children) {
                out.push_back(indent + " attachment:");
                describe(attachment, project, indent + "  ", out);
            }
    }
    // A child that carries the serial number of its group was generated by it, and is made anew on
    // opening; the members proper have serials of their own.
    if (isGroupElement(element))
        for (const entityBase *child : static_cast<const entityGroup *>(element)->children)
            if (child->serial != element->serial)
                describe(child, project, indent + "  ", out);
}

// Starts at the children of the root group, so the root itself gets no line, and its members stand
// without indent.
std::vector<std::string> described(const projectData &project)
{
    std::vector<std::string> out;
    for (const entityBase *child : project.rootGroup->children)
        describe(child, project, "", out);
    return out;
}

// Takes the same way through the tree as describe (input, attachments, then members that are not
// generated), so what it counts also has a line in the comparison.
size_t countOfType(const entityBase *element, uint32_t type)
{
    size_t n = element->type == type ? 1 : 0;
    if (element->type == ENTITY_TYPE_PRIMARY || isGroupElement(element)) {
        const auto *primary = static_cast<const entityPrimary *>(element);
        if (primary->input)
            n += countOfType(primary->input, type);
        if (primary->attachments)
            for (const entityBase *attachment : primary->attachments->children)
                n += countOfType(attachment, type);
    }
    if (isGroupElement(element))
        for (const entityBase *child : static_cast<const entityGroup *>(element)->children)
            if (child->serial != element->serial)
                n += countOfType(child, type);
    return n;
}

// Adds to the import fixture what a whole project needs: the staged plug-ins, the image handlers,
// and helpers that build elements, pictures and groups in the fixture's project. The helpers
// report a failure and return null, so the test itself must check what it gets.
class projectWholeTest : public importTest {
protected:
    void SetUp() override
    {
        loadStagedPlugins();
        importTest::SetUp();
        // Asked first, because the handlers are global to the process and may be registered
        // already; logo.png cannot be decoded without the PNG one.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxInitAllImageHandlers();
    }
    void TearDown() override
    {
        importTest::TearDown();
        // Without an application object nobody else removes them.
        wxImage::CleanUpHandlers();
    }

    // With a null owner the element ends up among the root group's children; with an owner it
    // becomes that element's attachment or data input. EXPECT is used because a fatal assertion
    // cannot return from a function that gives back a value.
    entityBase *create(const char *path, entityBase *owner)
    {
        vadoExternalIOLib *library = stagedLibrary(path);
        EXPECT_NE(library, nullptr) << path;
        if (!library)
            return nullptr;
        entityBase *element = library->createElement(owner, &project, false);
        EXPECT_NE(element, nullptr) << path;
        // Measured, as the canvas leaves a new element, so that groups
        // made of it split and step its extent.
        if (element)
            element->updateGeometry(true);
        return element;
    }

    // A picture of a few colours, as a light-table image or scanner bitmap.
    void addPicture(entityImage *image, int width, int height)
    {
        auto *picture = new wxImage(width, height);
        // The cast keeps the value modulo 256: 0, 37, 74 and so on, with byte 7 (259) becoming 3.
        // As 37 is odd, no value repeats within 256 bytes, so swapped or shifted bytes show in
        // these small pictures.
        for (int i = 0; i < width * height * 3; ++i)
            picture->GetData()[i] = static_cast<unsigned char>(i * 37);
        image->setImage(picture);
        image->name = "Picture";
        image->descriptor = new entityDescriptor(1);
        image->pen = project.pens[0];
        // Three different values, so that settings stored in each other's place would show.
        image->brightness = -5;
        image->contrast = 7;
        image->gamma = 3;
        project.rootGroup->addChild(image, image->descriptor, false, false);
        image->updateGeometry(true);
    }

    // New elements of the libraries, made into a group by make (as Edit >
    // Group to Active Split or Move does); null when one is missing.
    template <class G>
    G *groupOfNew(G *(*make)(projectData *, entityGroup *, const std::vector<entityBase *> &),
                  std::initializer_list<const char *> paths)
    {
        // Noted before the first element is made: the new ones are appended to the root group, so
        // the children from this index on are exactly those to be grouped.
        const size_t from = project.rootGroup->children.size();
        for (const char *path : paths)
            if (!create(path, nullptr))
                return nullptr;
        return make(&project, project.rootGroup, childrenFrom(from));
    }

    // The root group's children from first on.
    std::vector<entityBase *> childrenFrom(size_t first) const
    {
        // A copy, so that a caller can take the elements out of the root group while it walks the
        // result. An index beyond the end is cut to the size and gives an empty list.
        std::vector<entityBase *> out(project.rootGroup->children.begin(), project.rootGroup->children.end());
        out.erase(out.begin(), out.begin() + static_cast<long>(std::min(first, out.size())));
        return out;
    }
};

} // namespace

TEST_F(projectWholeTest, EverySampleAndEveryKindReadsBackWhole)
{
    // Every sample, as Project > Import brings it.
    for (const char *sample : SAMPLES) {
        const std::string path = std::string(QV_SOURCE_DIR) + "/samples/" + sample;
        ASSERT_EQ(importFileWith(sample, wxString::FromUTF8(path), &project, ui), RESULT_OK) << sample;
    }
    // The front of the list is read only when the assertion fails, so never from an empty list.
    ASSERT_TRUE(hostCalls.warnings.empty()) << hostCalls.warnings.front();

    // Every element of our plug-ins, with attachments and a data input.
    entityBase *rectangle = create("priplugins/librectangle.so", nullptr);
    entityBase *ellipse = create("priplugins/libellipse.so", nullptr);
    entityBase *polyline = create("priplugins/libpolyline.so", nullptr);
    entityBase *number = create("priplugins/libnumber.so", nullptr);
    entityBase *axis = create("priplugins/libaxisdrive.so", nullptr);
    ASSERT_TRUE(rectangle && ellipse && polyline && number && axis);
    // Layer and copies get values of their own, since a field left at its default would look the
    // same after opening even if it had not been stored.
    rectangle->layer = 3;
    ellipse->copiesX = 3;
    ellipse->copyDistanceX = 150000;
    ASSERT_NE(create("addplugins/libhatch.so", rectangle), nullptr);
    ASSERT_NE(create("postplugins/libpathorder.so", rectangle), nullptr);
    ASSERT_NE(create("inputplugins/libserial.so", number), nullptr);
    ASSERT_NE(create("addplugins/libhatch.so", ellipse), nullptr);

    // A plain group of two of them, with attachments of its own.
    const size_t plainFrom = project.rootGroup->children.size();
    entityBase *first = create("priplugins/librectangle.so", nullptr);
    entityBase *second = create("priplugins/libellipse.so", nullptr);
    ASSERT_TRUE(first && second);
    auto *plain = new entityGroup(&project, project.rootGroup);
    plain->name = "Two shapes";
    // Each element leaves the root group before it joins the new one, so that it is never a member
    // of both. removeChild is told false and the element is used right after, so it must survive
    // the removal; its parent is set by hand.
    for (entityBase *element : childrenFrom(plainFrom)) {
        project.rootGroup->removeChild(element, false);
        element->parent = plain;
        plain->addChild(element, element->descriptor, false, false);
    }
    project.rootGroup->addChild(plain, plain->descriptor, false, false);
    plain->updateBoundingBox(nullptr);
    ASSERT_NE(create("addplugins/libhatch.so", plain), nullptr);
    ASSERT_NE(create("postplugins/libpathorder.so", plain), nullptr);

    // Split groups: by X with the lines as dragged, and as a grid; a move
    // group of copies.
    for (uint32_t mode : {SPLIT_MODE_X, SPLIT_MODE_GRID}) {
        // Each round makes two new elements, as the group takes them in: the second mode cannot
        // use those of the first.
        entitySplitGroup *split =
            groupOfNew(makeSplitGroup, {"priplugins/librectangle.so", "priplugins/libpolyline.so"});
        ASSERT_NE(split, nullptr);
        split->params.mode = mode;
        split->params.distanceX = 3000;
        split->params.distanceY = 2000;
        // Must follow the settings, since the pieces and lines are made from them.
        split->recalculate(true);
        ASSERT_FALSE(split->buildRefused());
        // Set after the rebuild, so that the lines marked as placed by the user are those just
        // made for these distances.
        split->explicitLines = 1;
    }
    {
        entityMoveGroup *move = groupOfNew(makeMoveGroup, {"priplugins/libellipse.so"});
        ASSERT_NE(move, nullptr);
        move->params.mode = MOVE_MODE_GRID;
        move->params.stepsX = 2;
        move->params.stepsY = 3;
        move->recalculate(true);
        // A move group that failed to build would be described the same before and after, and the
        // comparison alone would not notice.
        ASSERT_EQ(move->lastResult(), RESULT_OK);
    }

    // Pictures.
    addPicture(new entityImage(&project, project.rootGroup), 5, 4);
#if !QV_EDITION_TOOL
    addPicture(new entityScannerBitmap(&project, project.rootGroup), 6, 2);
#endif

    // What the test means to cover is there.
    const struct {
        uint32_t type;
        const char *what;
    } kinds[] = {
        {ENTITY_TYPE_PRIMARY, "primary elements"},
        {ENTITY_TYPE_ADDITIONAL, "additional geometry"},
        {ENTITY_TYPE_POSTPROC, "post-processing"},
        {ENTITY_TYPE_INPUT, "data inputs"},
        {ENTITY_TYPE_IMAGE, "light-table images"},
        {ENTITY_TYPE_GROUP, "groups"},
        {ENTITY_TYPE_SPLIT_GROUP, "split groups"},
        {ENTITY_TYPE_MOVE_GROUP, "move groups"},
#if !QV_EDITION_TOOL
        {ENTITY_TYPE_SCANNER_BITMAP, "scanner bitmaps"},
        {ENTITY_TYPE_SLICE_GROUP, "slice groups"},
#endif
    };
    // A kind missing from both projects would leave the comparison content, so the source project
    // must hold at least one of each.
    for (const auto &kind : kinds)
        EXPECT_GT(countOfType(project.rootGroup, kind.type), 0u) << kind.what;
#if !QV_EDITION_TOOL
    // The layer file's hatches: additional geometry without a library.
    size_t hatchesWithoutLibrary = 0;
    // Walks with a list of its own instead of recursion; the order does not matter for a count.
    // Elements are taken from the end, and their attachments and members put there in turn.
    std::vector<const entityBase *> pending(project.rootGroup->children.begin(), project.rootGroup->children.end());
    while (!pending.empty()) {
        const entityBase *element = pending.back();
        pending.pop_back();
        if (element->type == ENTITY_TYPE_ADDITIONAL && !element->plugin)
            ++hatchesWithoutLibrary;
        if (element->type == ENTITY_TYPE_PRIMARY || isGroupElement(element)) {
            const auto *primary = static_cast<const entityPrimary *>(element);
            if (primary->attachments)
                pending.insert(pending.end(), primary->attachments->children.begin(),
                               primary->attachments->children.end());
        }
        if (isGroupElement(element))
            pending.insert(pending.end(), static_cast<const entityGroup *>(element)->children.begin(),
                           static_cast<const entityGroup *>(element)->children.end());
    }
    EXPECT_GT(hatchesWithoutLibrary, 0u) << "tower.cli's hatches";
#endif

    // Described before saving, so that a change the save makes to the project in memory cannot
    // slip into the expected lines.
    const std::vector<std::string> before = described(project);
    const std::string file = folder + "/whole.project";
    ASSERT_EQ(vadoProject().save(wxString::FromUTF8(file), &project, false), RESULT_OK);
    // Emptied so that the checks after loading see only what the opening reports.
    hostCalls.warnings.clear();
    hostCalls.errorMessages.clear();
    hostCalls.errors.clear();

    projectData opened;
    // What a file lacks keeps the value held before the load, so the project starts from the
    // defaults and not from unset values.
    setProjectDefaults(&opened);
    vadoProject reader;
    ASSERT_EQ(reader.load(wxString::FromUTF8(file), &opened, false), PROJECT_LOAD_OK);
    EXPECT_EQ(reader.droppedElements(), 0u);
    EXPECT_FALSE(reader.readIncompletely());
    // Asked separately, because readWhole does not take in groups that were refused at their
    // rebuild and kept as read.
    EXPECT_EQ(reader.refusedGroups(), 0u);
    EXPECT_TRUE(reader.readWhole());
    EXPECT_TRUE(hostCalls.warnings.empty()) << hostCalls.warnings.front();
    EXPECT_TRUE(hostCalls.errors.empty());
    EXPECT_TRUE(hostCalls.errorMessages.empty());

    const std::vector<std::string> after = described(opened);
    EXPECT_EQ(after.size(), before.size());
    // Bounded by the shorter list, as the size check above does not end the test. Only the first
    // difference is printed: one element missing shifts the lines behind it, and they would differ
    // too.
    for (size_t i = 0; i < std::min(before.size(), after.size()); ++i)
        if (after[i] != before[i]) {
            ADD_FAILURE() << "element line " << i << "\n  saved:  " << before[i] << "\n  opened: " << after[i];
            break;
        }
    opened.rootGroup->removeAll(true);
}
