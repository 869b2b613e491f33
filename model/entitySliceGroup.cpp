/*
 * Cuts a 3D mesh into layers, each a child element with its outlines, and keeps their pens,
 * visibility and placed copies in step with the slice parameters. A forced recalculate compares a
 * fingerprint of the slicing input with the last sliced and the last refused one; only a new input
 * goes through slicingRefusal to sliceMesh, which replaces the children. applySliceSettings then
 * walks the children in order and hands out pens and visibility. Matrix and points belong to the
 * mesh, so child operations restore them after the base class's bookkeeping. Elements placed in
 * several slices share a copy id from 1 to 255.
 */
#include "model/entitySliceGroup.h"

#include "model/byteOrder.h"
#include "model/chunkReader.h"
#include "model/chunkWriter.h"
#include "model/elementGeometry.h"
#include "model/hostServices.h"
#include "model/meshSlicer.h"
#include "model/penData.h"
#include "model/pluginServices.h"
#include "model/projectData.h"
#include "model/resultCodes.h"
#include "model/vadoExternalIOLib.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <unordered_set>

const sliceParams builtinSliceDefaults = {0, 1000, 0, 5, 0, 0, 0, 0, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0, 1, 0, 0, {}};

namespace {

constexpr uint32_t SLIC_PAYLOAD = 64;
// A 16-byte header precedes the payload, so the whole body is 16 + 64 = 80 bytes.
constexpr uint32_t SLIC_BODY = 16 + SLIC_PAYLOAD;
// Bits 0 to 4 of rowEnables, one per pen row, tested as 1 << row in applySliceSettings.
constexpr uint32_t ROW_BITS = 0x1F;

// A 15 x 15 tree icon drawn from a character map: '.' transparent, every
// other character a colour of the palette.
wxBitmap *makeIcon(const char *const rows[15], const char *keys, const unsigned long *colours)
{
    wxImage image(15, 15, true);
    image.InitAlpha();
    unsigned char *alpha = image.GetAlpha();
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x) {
            // The character's position in keys is the index of its colour: with the keys "abc",
            // 'b' stands at 1 and takes the second colour.
            const char *key = std::strchr(keys, rows[y][x]);
            if (!key || rows[y][x] == '.') {
                alpha[y * 15 + x] = 0;
                continue;
            }
            // A colour is 0xRRGGBB: 0x3399FF gives red 0x33, green 0x99 and blue 0xFF.
            const unsigned long c = colours[key - keys];
            image.SetRGB(x, y, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
            alpha[y * 15 + x] = 255;
        }
    return new wxBitmap(image);
}

// The mesh: a wire-frame block in three colours.
wxBitmap *meshIcon()
{
    // Made on the first call and handed out again afterwards, so all slice groups share one
    // bitmap.
    static wxBitmap *icon = nullptr;
    if (icon)
        return icon;
    static const char *const rows[15] = {"....aaaaaaaaaaa", "...ab.b.b.b.bba", "..ab.b.b.b.bb.a", ".aaaaaaaaaaaa.a",
                                         "ac.c.c.c.c.ca.a", "a.c.c.c.c.c.aba", "ac.c.c.c.c.ca.a", "a.c.c.c.c.c.aba",
                                         "ac.c.c.c.c.ca.a", "a.c.c.c.c.c.aba", "ac.c.c.c.c.ca.a", "a.c.c.c.c.c.ab.",
                                         "ac.c.c.c.c.caa.", "a.c.c.c.c.c.a..", "aaaaaaaaaaaaa..."};
    static const unsigned long colours[] = {0x000099, 0x6666CC, 0x3399FF};
    icon = makeIcon(rows, "abc", colours);
    return icon;
}

// A layer: stacked outlines in six colours.
wxBitmap *layerIcon()
{
    static wxBitmap *icon = nullptr;
    if (icon)
        return icon;
    static const char *const rows[15] = {"...............", "..aaaaaaaaaaa..", ".a...........a.", "..aaaaaaaaaaa..",
                                         "...............", "..bbbbbbbbbbb..", ".b...........b.", "..ccccccccccc..",
                                         "...............", "..ddddddddddd..", ".d...........d.", "..eeeeeeeeeee..",
                                         "...............", "..fffffffffff..", "..............."};
    static const unsigned long colours[] = {0x000099, 0x0033CC, 0x3366FF, 0x009966, 0x33CC99, 0x999999};
    icon = makeIcon(rows, "abcdef", colours);
    return icon;
}

// The offsets must match those in takeParams, or stored projects read back wrongly. Bytes 56 to 63
// hold no field and stay zero from the memset. maxSliceCopyId is not stored: raiseCopyCounter
// gathers it again from the children.
void putParams(uint8_t *out, const sliceParams &p)
{
    std::memset(out, 0, SLIC_PAYLOAD);
    storeU32(out + 0, p.sliceFlags);
    storeU32(out + 4, static_cast<uint32_t>(p.sliceDistance));
    storeU32(out + 8, p.displayFlags);
    storeU32(out + 12, p.reduceInterval);
    storeU16(out + 16, p.firstContourPen);
    storeU16(out + 18, p.firstHatchPen);
    storeU16(out + 20, p.lastContourPen);
    storeU16(out + 22, p.lastHatchPen);
    // Two blocks of five 16-bit pens: row 4 has its contour pen at 24 + 8 = 32 and its hatch pen
    // at 34 + 8 = 42, which ends just before sliceOffset at 44.
    for (int i = 0; i < SLICE_PEN_ROWS; ++i) {
        storeU16(out + 24 + 2 * i, p.rowContourPens[i]);
        storeU16(out + 34 + 2 * i, p.rowHatchPens[i]);
    }
    storeU32(out + 44, p.sliceOffset);
    storeU32(out + 48, p.rowEnables);
    storeU32(out + 52, p.layerCount);
}

// Takes the values as they were stored. A pen index beyond the list is dealt with in penAt, a
// reduce interval of 0 and the layer count in applySliceSettings, and a slice distance or offset
// that does not suit the mesh in slicingRefusal.
void takeParams(const uint8_t *in, sliceParams &p)
{
    p.sliceFlags = loadU32(in + 0);
    p.sliceDistance = static_cast<int32_t>(loadU32(in + 4));
    p.displayFlags = loadU32(in + 8);
    p.reduceInterval = loadU32(in + 12);
    p.firstContourPen = loadU16(in + 16);
    p.firstHatchPen = loadU16(in + 18);
    p.lastContourPen = loadU16(in + 20);
    p.lastHatchPen = loadU16(in + 22);
    for (int i = 0; i < SLICE_PEN_ROWS; ++i) {
        p.rowContourPens[i] = loadU16(in + 24 + 2 * i);
        p.rowHatchPens[i] = loadU16(in + 34 + 2 * i);
    }
    p.sliceOffset = loadU32(in + 44);
    p.rowEnables = loadU32(in + 48);
    p.layerCount = loadU32(in + 52);
}

// A stored pen index beyond the pen list (pens deleted since) takes the
// first pen, as an element record does.
penData *penAt(projectData *project, uint16_t index)
{
    if (!project || project->pens.empty())
        return nullptr;
    return project->pens[index < project->pens.size() ? index : 0];
}

// Being hidden is carried by ENTITY_FLAG_NO_BOUNDS alone; the other flags keep their values.
void setHidden(entityBase *element, bool hidden)
{
    if (hidden)
        element->flags |= ENTITY_FLAG_NO_BOUNDS;
    else
        element->flags &= ~ENTITY_FLAG_NO_BOUNDS;
}

// While it lives, the element tree lays its items out once, when it goes.
class treeLayoutHold {
public:
    treeLayoutHold() { host().holdTreeLayout(true); }
    ~treeLayoutHold() { host().holdTreeLayout(false); }
    // A copy would release the hold a second time when it is destroyed.
    treeLayoutHold(const treeLayoutHold &) = delete;
    treeLayoutHold &operator=(const treeLayoutHold &) = delete;
};

// The dialog of a placement into a range of slices.
std::unique_ptr<progressCallback> beginAddingProgress(int slices)
{
    return host().beginProgress(host().translate("Modify Slice Group"),
                                host().translate("Adding elements to slice group"), slices, false);
}

// Empty when the element has no descriptor or the descriptor has no name.
wxString kindName(const entityBase *element)
{
    return element->descriptor && element->descriptor->name ? host().translate(*element->descriptor->name) : wxString();
}

} // namespace

// ---- construction ------------------------------------------------------------------------------

entitySliceGroup::entitySliceGroup(projectData *projectRecord, entityBase *parentElement)
    : entityGroup(projectRecord, parentElement),
      params(projectRecord ? *projectRecord->sliceDefaults : builtinSliceDefaults), currentSlice(1),
      lastSliceResult(RESULT_OK), syncing(false)
{
    type = ENTITY_TYPE_SLICE_GROUP;
    // The name and icon below are written through descriptor, so one is made here when the base
    // class constructor left none.
    if (!descriptor)
        descriptor = new entityDescriptor(1);
    *descriptor->name = host().translate("Sliced 3D Mesh");
    descriptor->treeIcon = meshIcon();
    layerDescriptor();
    // There is no mesh to show yet; applySliceSettings sets or clears this flag later.
    flags |= ENTITY_FLAG_NO_BOUNDS;
    // The defaults copied above may carry a layer count, but a new group has no layers.
    params.layerCount = 0;
    page = host().sharedPage(sharedPageKind::sliceGroup);
}

entitySliceGroup::~entitySliceGroup() = default;

// One descriptor serves the layers of all slice groups. addChild compares a layer's descriptor
// with it before deleting anything, so that the shared one is never freed under the other layers.
entityDescriptor *entitySliceGroup::layerDescriptor()
{
    static entityDescriptor *shared = nullptr;
    if (!shared) {
        shared = new entityDescriptor(0);
        *shared->name = host().translate("Slice");
        shared->treeIcon = layerIcon();
    }
    return shared;
}

// A layer is a primary element without a plug-in that carries the group's own serial, which
// addChild stamps on it. A primary element with another serial counts as an ordinary child,
// without a number or a row of pens.
bool entitySliceGroup::isLayer(const entityBase *child) const
{
    return child && child->serial == serial && child->type == ENTITY_TYPE_PRIMARY && !child->plugin;
}

std::vector<entityBase *> entitySliceGroup::layers()
{
    std::vector<entityBase *> found;
    for (entityBase *child : children)
        if (isLayer(child))
            found.push_back(child);
    return found;
}

// Numbers start at 1 and count layers only: with the children layer, placed element, layer, number
// 2 is the third child. 0 or a number beyond the last layer gives null.
entityBase *entitySliceGroup::layerAt(uint32_t number)
{
    uint32_t k = 0;
    for (entityBase *child : children)
        if (isLayer(child) && ++k == number)
            return child;
    return nullptr;
}

// ---- children ------------------------------------------------------------------------------------

void entitySliceGroup::raiseCopyCounter(const entityBase *element)
{
    // The counter only rises here. freeSliceCopyId starts its search after it, so the ids that
    // come with loaded or copied elements are not the first to be handed out again.
    if (element->sliceCopyId > params.maxSliceCopyId)
        params.maxSliceCopyId = element->sliceCopyId;
    // The attachments of a primary element carry ids of their own and are not in the group's child
    // list, so they are looked at separately.
    if (element->type == ENTITY_TYPE_PRIMARY)
        if (entityGroup *held = static_cast<const entityPrimary *>(element)->attachments)
            for (entityBase *attachment : held->children)
                if (attachment->sliceCopyId > params.maxSliceCopyId)
                    params.maxSliceCopyId = attachment->sliceCopyId;
}

namespace {

// The slice group's matrix and point count are the mesh's: the group base
// class's child bookkeeping must leave them as they were.
class sliceMeshFrame {
public:
    explicit sliceMeshFrame(entitySliceGroup *group) : group(group), count(group->pointCount)
    {
        std::memcpy(matrix, group->matrix, sizeof matrix);
    }
    // To be called after the base class method. The matrix goes back in every case; the count only
    // when it is the mesh's, since without a mesh the base class's value stands.
    void restore(bool keepCount)
    {
        std::memcpy(group->matrix, matrix, sizeof matrix);
        if (keepCount)
            group->pointCount = count;
    }

private:
    entitySliceGroup *group;
    uint32_t count;
    double matrix[16];
};

} // namespace

// The base class does the insertion and the tree item; its changes to the matrix, the flags and,
// with a mesh, the point count are then undone. Unlike addChild, this does not turn a primary
// element into a layer.
void entitySliceGroup::insertChild(int position, entityBase *child, entityDescriptor *childDescriptor, bool addToTree,
                                   bool select)
{
    if (!child)
        return;
    raiseCopyCounter(child);
    // The group's matrix is the mesh's and its bit 2 says whether the mesh
    // is shown: neither follows the children here.
    sliceMeshFrame frame(this);
    const uint32_t keptFlags = flags;
    entityGroup::insertChild(position, child, childDescriptor, addToTree, select);
    frame.restore(hasMesh() || points);
    flags = keptFlags;
}

// Takes one of three ways: a plug-in element goes through insertChild at the end, a primary
// element becomes a layer and ignores childDescriptor, and anything else takes childDescriptor as
// its own. Returns the number of children, which a null child leaves as it was.
int entitySliceGroup::addChild(entityBase *child, entityDescriptor *childDescriptor, bool addToTree, bool select)
{
    if (!child)
        return static_cast<int>(children.size());
    if (child->plugin) {
        insertChild(-1, child, childDescriptor, addToTree, select);
        return static_cast<int>(children.size());
    }
    raiseCopyCounter(child);
    ++nameCounter;
    if (child->type == ENTITY_TYPE_PRIMARY) {
        // A layer: the group's serial marks it as generated content.
        child->serial = serial;
        entityDescriptor *shared = layerDescriptor();
        // A name that is already set is kept. Otherwise the counter raised above numbers the
        // layer, so the third one added after a slicing ends in 3.
        if (child->name.empty())
            child->name = wxString::Format("%s %u", *shared->name, static_cast<unsigned>(nameCounter));
        // Only a descriptor the element owns, and that is not the one it is about to get, may be
        // deleted; a shared one still serves other elements.
        if (child->descriptor && child->descriptor != shared && child->descriptor->owned)
            delete child->descriptor;
        child->descriptor = shared;
    } else if (childDescriptor) {
        if (child->name.empty())
            child->name =
                wxString::Format("%s %u", host().translate(*childDescriptor->name), static_cast<unsigned>(nameCounter));
        if (child->descriptor && child->descriptor != childDescriptor && child->descriptor->owned)
            delete child->descriptor;
        child->descriptor = childDescriptor;
    }
    insertAtEnd(child);
    if (addToTree)
        host().addEntity(-1, child);
    return static_cast<int>(children.size());
}

// Skips the base class's insertion, so a layer joins without a change to the group's matrix or
// flags beyond what the box update does.
void entitySliceGroup::insertAtEnd(entityBase *child)
{
    children.push_back(child);
    // With a mesh, pointCount is the number of mesh points and must come through the box update
    // unchanged, or later loops over points would run to the wrong end.
    const uint32_t keptCount = pointCount;
    updateBoundingBox(child);
    if (points)
        pointCount = keptCount;
}

// The frame is taken before the base class runs and restored after it, so removing a child neither
// moves the mesh nor changes its point count.
void entitySliceGroup::removeChild(entityBase *child, bool destroy)
{
    sliceMeshFrame frame(this);
    entityGroup::removeChild(child, destroy);
    frame.restore(points != nullptr);
}

void entitySliceGroup::detachChild(entityBase *child, bool removeTreeItem)
{
    sliceMeshFrame frame(this);
    entityGroup::detachChild(child, removeTreeItem);
    frame.restore(points != nullptr);
}

void entitySliceGroup::removeOldChildren()
{
    if (children.empty())
        return;
    // As removeAll(true), one child after the other under a progress dialog:
    // a group sliced fine holds many layers, each with its tree item.
    const std::unique_ptr<progressCallback> progress = host().beginProgress(
        host().translate("Modify Slice Group"), host().translate("Removing old elements from slice group"),
        static_cast<int>(std::min<size_t>(children.size(), INT32_MAX)), false);
    sliceMeshFrame frame(this);
    childList removed;
    // From here the group's own list is empty, so code that runs while a child is destroyed finds
    // no dangling pointer in it.
    removed.swap(children);
    // The items go first, all at once: the tree deletes one item among many
    // siblings only by searching and closing up their list, which one
    // layer after the other costs the square of the layer count.
    {
        // The enclosing braces end the hold before the children are destroyed; the tree must drop
        // its items while the elements still exist.
        const treeLayoutHold hold;
        host().removeEntities(std::vector<entityBase *>(removed.begin(), removed.end()));
    }
    // An element that stands in the list twice must be destroyed once only.
    std::unordered_set<entityBase *> destroyed;
    int done = 0;
    for (entityBase *child : removed) {
        progress->update(done++);
        if (destroyed.insert(child).second)
            destroyChild(child);
    }
    applyRemovalMatrixRule();
    resetBounds();
    // Restored before computeBounds, so that the box is worked out with the mesh's own matrix and
    // point count and not with what the removal left behind.
    frame.restore(points != nullptr);
    if (points)
        computeBounds();
}

void entitySliceGroup::removeAll(bool destroy)
{
    sliceMeshFrame frame(this);
    entityGroup::removeAll(destroy);
    frame.restore(points != nullptr);
    if (points)
        computeBounds();
}

// ---- transformation -------------------------------------------------------------------------

void entitySliceGroup::rotate(double a1, double a2, double a3)
{
    if (!hasMesh()) {
        entityGroup::rotate(a1, a2, a3);
        return;
    }
    // With a mesh only the matrix turns. The layers keep the old cut until a forced recalculate
    // finds the changed matrix in the slicing input; clearing geometryValid makes slicingRefusal
    // transform the points again.
    vado_matrix_rotate(matrix, &centre, a1, a2, a3);
    geometryValid = 0;
}

void entitySliceGroup::scale(double sx, double sy, double sz)
{
    if (!hasMesh()) {
        entityGroup::scale(sx, sy, sz);
        return;
    }
    // As in rotate, the mesh alone is scaled and the layers wait for the next slicing.
    vado_matrix_scale(matrix, sx, sy, sz);
    geometryValid = 0;
}

// ---- slicing ---------------------------------------------------------------------------------

namespace {

meshSliceSettings sliceSettingsOf(const sliceParams &p)
{
    meshSliceSettings settings;
    settings.fromTop = (p.sliceFlags & SLICE_FROM_TOP) != 0;
    settings.real3D = (p.sliceFlags & SLICE_REAL_3D) != 0;
    // Distance and offset are stored in thousandths of a millimetre: 250 becomes 0.25 mm.
    settings.distance = p.sliceDistance * 0.001;
    settings.offset = p.sliceOffset * 0.001;
    settings.maxLayers = SLICE_MAX_LAYERS;
    return settings;
}

} // namespace

// Checks the stored integers against fixed limits only. Whether the offset and the number of
// layers suit the mesh at hand is for slicingRefusal to say.
bool entitySliceGroup::sliceParamsAllowed(const sliceParams &p)
{
    return p.sliceDistance >= SLICE_DISTANCE_MIN && p.sliceDistance <= SLICE_DISTANCE_MAX &&
           p.sliceOffset <= SLICE_OFFSET_MAX;
}

// An empty string means that slicing may be tried. The slicer first only counts the layers for
// these settings; when that count is negative, the height of the mesh is measured to choose the
// message that fits.
wxString entitySliceGroup::slicingRefusal(const sliceParams &p)
{
    if (!hasMesh())
        return wxString();
    // The height depends on rotation and scale, so the transformed points must be up to date
    // before anything is counted.
    if (!geometryValid || !transformedPoints)
        updateGeometry(true);
    if (!transformedPoints)
        return wxString(); // slicing itself reports what stands in its way
    const meshSliceSettings settings = sliceSettingsOf(p);
    if (meshSliceLayerCount(transformedPoints, pointCount, settings) >= 0)
        return wxString();
    // Starting from reversed infinities lets the first point set both limits.
    double zmin = HUGE_VAL, zmax = -HUGE_VAL;
    for (uint32_t i = 0; i < pointCount; ++i) {
        zmin = std::min(zmin, transformedPoints[i].z);
        zmax = std::max(zmax, transformedPoints[i].z);
    }
    // As the slicer places its planes: the first a hair inside the mesh.
    const double span = zmax - zmin - settings.offset - 1e-7;
    // A mesh 10 mm high without offset at 0.25 mm has a span of 9.9999999, which divided gives
    // 39.9999996, so 39 + 1 = 40 layers. With a distance of 0 the quotient is no usable number, so
    // both tests below ask for a distance above 0 and that case falls through to the last message.
    const double wanted = std::floor(span / settings.distance) + 1;
    if (settings.distance > 0 && std::isfinite(span) && span >= 0 && wanted > SLICE_MAX_LAYERS)
        return wxString::Format(host().translate("Slicing the mesh every %s mm would make %s layers, but at most %u "
                                                 "are possible. Choose a larger slice distance."),
                                wxString::Format("%.3f", settings.distance), wxString::Format("%.0f", wanted),
                                SLICE_MAX_LAYERS);
    // An offset of 12 mm in a mesh 10 mm high leaves a span just below -2: the first plane would
    // already lie outside.
    if (settings.distance > 0 && std::isfinite(span) && span < 0)
        return host().translate("The 3D mesh cannot be sliced with these settings: the slice offset lies beyond the "
                                "height of the mesh.");
    return host().translate("The 3D mesh cannot be sliced with these settings: the slice distance must be above 0, "
                            "the offset within the height of the mesh and its coordinates finite.");
}

// The matrix part is compared bit by bit, so 0.0 against -0.0 counts as a change. The mesh is
// compared by point count and hash, which spares keeping a second copy of its points.
bool entitySliceGroup::slicingInput::operator==(const slicingInput &other) const
{
    return known == other.known && sliceFlags == other.sliceFlags && sliceDistance == other.sliceDistance &&
           sliceOffset == other.sliceOffset && pointCount == other.pointCount && meshHash == other.meshHash &&
           std::memcmp(linear, other.linear, sizeof linear) == 0 && layers == other.layers;
}

// Gathers whatever decides the cut: flags, distance, offset, the points, the matrix without its
// translation, and the number of layers present. Pens and display settings are left out, so
// changing them does not slice again.
entitySliceGroup::slicingInput entitySliceGroup::currentSlicingInput()
{
    slicingInput input;
    input.known = true;
    input.sliceFlags = params.sliceFlags;
    input.sliceDistance = params.sliceDistance;
    input.sliceOffset = params.sliceOffset;
    input.pointCount = points ? pointCount : 0;
    // Every byte of every point that the slicer reads (coordinates and the
    // run ends), mixed word by word.
    uint64_t hash = 0x9E3779B97F4A7C15ull;
    // Each word is mixed with the hash so far, so the order of the points counts as well as their
    // values.
    auto mix = [&hash](uint64_t word) {
        hash ^= word + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
        hash *= 0xFF51AFD7ED558CCDull;
    };
    for (uint32_t i = 0; i < input.pointCount; ++i) {
        uint64_t words[3];
        // Copies 24 bytes starting at x, so x, y and z must stay three adjacent doubles in
        // geometryPoint. Taking their bits avoids any rounding.
        std::memcpy(words, &points[i].x, sizeof words);
        mix(words[0]);
        mix(words[1]);
        mix(words[2]);
        mix(points[i].flags);
    }
    input.meshHash = hash;
    // Rows 0 to 2 without their translation, and row 3.
    size_t k = 0;
    // Leaves out entries 3, 7 and 11, the translation, so 13 values remain. Moving the mesh
    // therefore does not make it slice again.
    for (int i = 0; i < 16; ++i)
        if (i != 3 && i != 7 && i != 11)
            input.linear[k++] = matrix[i];
    // Counting the layers makes the fingerprint differ once one has been removed, so the next
    // forced recalculate restores the full set.
    for (entityBase *child : children)
        input.layers += isLayer(child);
    return input;
}

// While the hold lasts, recalculate leaves the layers alone. Ending it records the present input
// as already sliced, so the layers now in the group are kept until something in that input
// changes. Releasing without a hold records nothing.
void entitySliceGroup::holdLayers(bool hold)
{
    if (layersHeld && !hold)
        slicedInput = currentSlicingInput();
    layersHeld = hold;
}

void entitySliceGroup::recalculate(bool force)
{
    // Without force, without a mesh or during a hold, only the pens and the visibility are brought
    // up to date.
    if (force && hasMesh() && !layersHeld) {
        const slicingInput input = currentSlicingInput();
        // An input known to succeed or to be refused is not tried again; the result is repeated
        // silently, so the user is warned once and not at every recalculation.
        if (input == slicedInput || input == refusedInput) {
            lastSliceResult = input == slicedInput ? RESULT_OK : RESULT_NOT_FOUND;
        } else {
            const wxString refusal = slicingRefusal(params);
            const int result = refusal.empty() ? sliceMesh() : RESULT_NOT_FOUND;
            lastSliceResult = result;
            // Only a refusal is remembered. After any other failure, such as a lack of memory,
            // neither fingerprint changes, and the next forced call tries again.
            if (!refusal.empty()) {
                refusedInput = input;
                host().showWarning(refusal);
            } else if (result != RESULT_OK) {
                host().showError(result, name);
            }
        }
    }
    // Runs after a failed slicing too, since the old layers may still be there and need their pens
    // and visibility.
    applySliceSettings();
}

int entitySliceGroup::sliceMesh()
{
    if (!hasMesh())
        return RESULT_NOT_FOUND;
    // Dropping the old points makes updateGeometry build them anew with the present matrix, so the
    // cut cannot follow a stale orientation.
    if (transformedPoints)
        vado_geom_release(transformedPoints);
    transformedPoints = nullptr;
    if (updateGeometry(true) != RESULT_OK || !transformedPoints)
        return RESULT_NO_MEMORY;

    const meshSliceSettings settings = sliceSettingsOf(params);
    std::vector<meshSliceLayer> outlines;
    const int result = sliceMeshLayers(transformedPoints, pointCount, settings, outlines);
    if (result != RESULT_OK)
        return result;

    // Every new layer exists before anything old goes.
    std::vector<entityPrimary *> made;
    try {
        made.reserve(outlines.size());
        for (size_t i = 0; i < outlines.size(); ++i)
            made.push_back(new entityPrimary(project, this));
    } catch (const std::bad_alloc &) {
        // The layers hold no outline points yet: those still belong to outlines and are released
        // separately. The old children have not been touched, so the group keeps its previous
        // layers.
        for (entityPrimary *layer : made)
            delete layer;
        releaseMeshSliceLayers(outlines);
        return RESULT_NO_MEMORY;
    }

    // The dialog counts to the layer estimate + 2, one more than the
    // layers as a rule.
    int64_t estimate = 0;
    if (meshSliceLayerCount(transformedPoints, pointCount, settings, nullptr, nullptr, &estimate) < 0)
        estimate = static_cast<int64_t>(outlines.size());
    // All children go, not only the layers: elements placed between the layers are destroyed with
    // them.
    removeOldChildren();
    // addChild raises the counter before it names a layer, so the new names start at 1 again.
    nameCounter = 0;
    // The estimate is capped at INT32_MAX - 2, so that adding 2 cannot overflow.
    const std::unique_ptr<progressCallback> progress =
        host().beginProgress(host().translate("Slice 3D Mesh"), host().translate("Slicing 3D Mesh to 2D Layers"),
                             static_cast<int>(std::min<int64_t>(estimate, INT32_MAX - 2)) + 2, true);
    // The tree lays out every item it holds after each addition it is not
    // held from: one layer after the other, that made slicing take the
    // square of the layer count. The layers go into it a batch at a time,
    // in order, while the progress moves, and are laid out once at the end.
    const treeLayoutHold hold;
    // With 10000 layers the tree receives batches of 4096, 4096 and 1808; the test for the last
    // index below sends the incomplete one.
    constexpr size_t TREE_BATCH = 4096;
    std::vector<entityBase *> batch;
    batch.reserve(std::min(outlines.size(), TREE_BATCH));
    for (size_t i = 0; i < outlines.size(); ++i) {
        progress->update(static_cast<int>(i) + 1);
        entityPrimary *layer = made[i];
        // The layer takes over the points. Clearing the pointer in outlines leaves them a single
        // owner.
        layer->points = outlines[i].points;
        layer->pointCount = static_cast<uint32_t>(outlines[i].count);
        outlines[i].points = nullptr;
        // Hidden at first; applySliceSettings decides afterwards which layers are shown.
        layer->flags |= ENTITY_FLAG_NO_BOUNDS;
        layer->treeExpanded = i == 0;
        // attachToSlice finds a layer by this number, which starts at 1.
        layer->sequenceNumber = static_cast<uint32_t>(i + 1);
        // Not added to the tree here, because the batch below does that; adding it twice would
        // give the layer two items.
        addChild(layer, nullptr, false, false);
        layer->updateGeometry(true);
        batch.push_back(layer);
        if (batch.size() == TREE_BATCH || i + 1 == outlines.size()) {
            host().addEntities(batch);
            batch.clear();
        }
    }
    params.layerCount = static_cast<uint32_t>(made.size());
    // A current slice of 12 becomes 8 when only 8 layers were made, and 1 when there are none.
    currentSlice = std::clamp<uint32_t>(currentSlice, 1, std::max<uint32_t>(params.layerCount, 1));
    geometryValid = 0;
    // Taken last, because the fingerprint counts the layers, which had to join the group first.
    slicedInput = currentSlicingInput();
    // Forgetting the refusal lets the warning appear again if those settings come back.
    refusedInput = slicingInput();
    return RESULT_OK;
}

// Brings the children in line with params without slicing: the mesh's own visibility, then for
// each layer its pen and visibility, and for its attachments the hatch pen and the same
// visibility. Children that are not layers keep theirs.
void entitySliceGroup::applySliceSettings()
{
    if (hasMesh() && !(params.displayFlags & DISPLAY_SHOW_MESH))
        flags |= ENTITY_FLAG_NO_BOUNDS;
    else
        flags &= ~ENTITY_FLAG_NO_BOUNDS;

    // The count is what the group holds, whatever a file said.
    uint32_t n = 0;
    // A pass of its own, because the loop below must know the number of layers to recognise the
    // last one.
    for (entityBase *child : children) {
        n += isLayer(child);
        // Loaded layers receive their attachments after they joined.
        raiseCopyCounter(child);
    }
    params.layerCount = n;
    // 0 (only from a file) would divide by zero: it shows every layer.
    const uint32_t interval = params.reduceInterval ? params.reduceInterval : 1;

    // k numbers the layers from 1, and row is the pen row used last. Starting at -1 lets the
    // search below begin with row 0.
    uint32_t k = 0;
    int row = -1;
    for (entityBase *child : children) {
        // Once the last layer is done, the children behind it need nothing from this loop.
        if (k >= n)
            break;
        if (!isLayer(child))
            continue;
        ++k;
        uint16_t contour, hatch;
        // The first and the last layer may have pens of their own; they then leave row where it
        // is. A single layer is both, and the first's pens win when both are enabled.
        if (k == 1 && (params.rowEnables & ROW_FIRST)) {
            contour = params.firstContourPen;
            hatch = params.firstHatchPen;
        } else if (k == n && (params.rowEnables & ROW_LAST)) {
            contour = params.lastContourPen;
            hatch = params.lastHatchPen;
        } else {
            // Without an enabled row the search below would never end, so row 0 is switched on,
            // and this stays in params.
            if (!(params.rowEnables & ROW_BITS))
                params.rowEnables |= 1;
            // Goes round the enabled rows only. With rows 0 and 2 enabled and separate pens for
            // the first layer, layers 2, 3, 4 and 5 take rows 0, 2, 0 and 2.
            do
                row = (row + 1) % SLICE_PEN_ROWS;
            while (!(params.rowEnables & (1u << row)));
            contour = params.rowContourPens[row];
            hatch = params.rowHatchPens[row];
        }
        child->pen = penAt(project, contour);
        // Showing all with an interval of 5 and 12 layers gives 1, 5, 10 and 12: the first and the
        // last are shown whatever the interval. Otherwise only the current slice is.
        const bool shown =
            (params.displayFlags & DISPLAY_SHOW_ALL) ? (k % interval == 0 || k == 1 || k == n) : k == currentSlice;
        setHidden(child, !shown);
        if (entityGroup *held = static_cast<entityPrimary *>(child)->attachments)
            for (entityBase *attachment : held->children) {
                setHidden(attachment, !shown);
                // Attachments take the hatch pen while the layer itself takes the contour pen,
                // replacing the pen attachToSlice gave them.
                attachment->pen = penAt(project, hatch);
            }
    }
    const uint32_t keptCount = pointCount;
    // The box update comes after the loop, because hiding and showing has just changed the flags
    // it may go by.
    updateBoundingBox(nullptr);
    if (points)
        pointCount = keptCount;
}

// ---- project file ----------------------------------------------------------------------------

wxFileOffset entitySliceGroup::save(projectData *projectRecord, chunkWriter *out, const char *)
{
    // A group with neither children nor mesh writes no chunk at all, and 0 tells the caller so.
    if (children.empty() && !hasMesh())
        return 0;
    if (!out)
        return wxInvalidOffset;
    // The field is handed back to endChunk after the contents, so the record, the parameters, the
    // children and the attachments all lie inside the ENSL chunk.
    const uint64_t lengthField = out->beginChunk("ENSL");
    entityBase::save(projectRecord, out, "DATA");
    writeSliceParams(projectRecord, out);
    for (entityBase *child : children)
        child->save(projectRecord, out, nullptr);
    saveAttachments(projectRecord, out);
    out->endChunk(lengthField);
    return out->failed() ? wxInvalidOffset : static_cast<wxFileOffset>(out->position());
}

int entitySliceGroup::writeSliceParams(projectData *, chunkWriter *out)
{
    if (!out)
        return RESULT_WRITE_FAILED;
    uint8_t body[SLIC_BODY] = {};
    body[1] = 0x01; // version 1
    body[5] = 0x40; // payload size 64
    putParams(body + 16, params);
    const uint64_t field = out->beginChunk("SLIC");
    out->write(body, sizeof body);
    out->endChunk(field);
    return out->failed() ? RESULT_WRITE_FAILED : RESULT_OK;
}

// Returns the number of bytes read even when there were too few, so the caller can keep track of
// its place; ok alone tells whether params was filled. After a short read params is unchanged.
uint64_t entitySliceGroup::readSliceParams(chunkReader *in, bool *ok)
{
    if (ok)
        *ok = false;
    if (!in)
        return 0;
    uint8_t body[SLIC_BODY];
    const size_t got = in->readSome(body, sizeof body);
    if (got < sizeof body)
        return got;
    // The copy counter is no part of the payload; the value gathered from the children so far
    // stays in force.
    const uint8_t keptCounter = params.maxSliceCopyId;
    takeParams(body + 16, params);
    params.maxSliceCopyId = keptCounter;
    if (ok)
        *ok = true;
    return got;
}

// ---- copy ------------------------------------------------------------------------------------

entityBase *entitySliceGroup::clone()
{
    // The copy is built up step by step. Where memory for the mesh or the attachment group runs
    // out, the half-made copy is deleted and null is returned.
    entitySliceGroup *copy = new (std::nothrow) entitySliceGroup(project, parent);
    if (!copy)
        return nullptr;
    copy->copyRecordFields(*this);
    copy->name = host().translate("Copy of ") + name;
    copy->params = params;
    copy->currentSlice = currentSlice;
    // With both fingerprints taken over, a forced recalculate of the copy does not slice again
    // while its mesh, matrix, settings and layers match the original's.
    copy->slicedInput = slicedInput;
    copy->refusedInput = refusedInput;
    copy->pen = pen;
    copy->dotSettings = dotSettings;
    vado_matrix_copy(copy->matrix, matrix);
    if (points && pointCount) {
        // The allocator takes an int, so a larger point count is treated like a failed allocation
        // instead of being cut short.
        geometryPoint *mesh =
            pointCount <= INT32_MAX ? vado_geom_realloc(nullptr, static_cast<int>(pointCount)) : nullptr;
        if (!mesh) {
            delete copy;
            return nullptr;
        }
        // The copy gets points of its own, so neither group depends on the other's lifetime.
        std::memcpy(mesh, points, sizeof(geometryPoint) * pointCount);
        copy->points = mesh;
        copy->pointCount = pointCount;
    }
    cloneChildren(copy, this, copy);
    if (attachments) {
        copy->attachments = new (std::nothrow) entityGroup(project, nullptr);
        if (!copy->attachments) {
            delete copy;
            return nullptr;
        }
        cloneChildren(copy->attachments, attachments, copy);
    }
    for (entityBase *child : copy->children)
        updateGeometryRecursive(child);
    if (copy->points)
        copy->updateGeometry(true);
    copy->geometryValid = 0;
    // Comes last, since it counts the cloned layers, raises the copy counter to their ids and sets
    // pens and visibility.
    copy->applySliceSettings();
    return copy;
}

// ---- slice copies ----------------------------------------------------------------------------

std::vector<entityBase *> entitySliceGroup::copiesWithId(uint8_t id)
{
    std::vector<entityBase *> found;
    // Id 0 marks an element that belongs to no placement. Without this test it would match every
    // ordinary child and attachment.
    if (id == 0)
        return found;
    for (entityBase *child : children) {
        if (child->sliceCopyId == id && !isLayer(child))
            found.push_back(child);
        // Placed elements live in two places: as children between the layers, and as attachments
        // inside a primary child.
        if (child->type == ENTITY_TYPE_PRIMARY)
            if (entityGroup *held = static_cast<entityPrimary *>(child)->attachments)
                for (entityBase *attachment : held->children)
                    if (attachment->sliceCopyId == id)
                        found.push_back(attachment);
    }
    return found;
}

// Only looks for an id and reserves nothing: the caller must store it in maxSliceCopyId and on its
// elements. 0 means that all 255 are in use.
uint8_t entitySliceGroup::freeSliceCopyId()
{
    std::set<uint8_t> used;
    for (entityBase *child : children) {
        used.insert(child->sliceCopyId);
        if (child->type == ENTITY_TYPE_PRIMARY)
            if (entityGroup *held = static_cast<entityPrimary *>(child)->attachments)
                for (entityBase *attachment : held->children)
                    used.insert(attachment->sliceCopyId);
    }
    // The next id after the last one handed out, wrapping within 1-255 and
    // skipping the ids in use: two placements never share one.
    for (int step = 1; step <= 255; ++step) {
        // After 7 the first candidate is 7 % 255 + 1 = 8; after 255 it is 255 % 255 + 1 = 1. The
        // result is never 0, so the zeros collected in used do no harm.
        const uint8_t id = static_cast<uint8_t>((params.maxSliceCopyId + step - 1) % 255 + 1);
        if (!used.count(id))
            return id;
    }
    return 0;
}

// Moves the counter on without placing anything; it stays where it is when no id is free.
void entitySliceGroup::skipSliceCopyId()
{
    if (const uint8_t id = freeSliceCopyId())
        params.maxSliceCopyId = id;
}

bool entitySliceGroup::addElementToSlices(vadoExternalIOLib *library)
{
    if (!library)
        return false;
    const int count = static_cast<int>(params.layerCount);
    int start = 0, end = 0;
    // Returns false when there are no layers or the dialog is given up, before any id is used.
    if (count < 1 || !host().askSliceRange(host().translate("Add element to slices"), &start, &end, 1, count))
        return false;
    if (start < 1 || end > count)
        return false;
    if (start > end) {
        // A range that ends before it starts is empty: it places nothing,
        // and its placement number is used up like any other.
        skipSliceCopyId();
        return true;
    }
    const uint8_t id = freeSliceCopyId();
    if (id == 0) {
        host().showWarning(host().translate("All 255 copy numbers of this slice group are in use."));
        return false;
    }
    params.maxSliceCopyId = id;
    const std::unique_ptr<progressCallback> progress = beginAddingProgress(end - start + 1);
    for (int i = start; i <= end; ++i) {
        progress->update(i - start);
        entityBase *element = library->createElement(this, project, false);
        if (!element) {
            host().showError(RESULT_NO_MEMORY, wxString());
            // Elements placed before the failure stay, and the method still returns true after the
            // refresh below.
            break;
        }
        element->sequenceNumber = static_cast<uint32_t>(i);
        // Set before the insertion, where insertChild reads the id to raise the counter.
        element->sliceCopyId = id;
        element->name = wxString::Format("%s %d", kindName(element), static_cast<int>(id));
        insertIntoSlice(i, element, i == end);
    }
    if (project && project->rootGroup)
        project->rootGroup->updateGeometriesAndRefresh(project, this, false, nullptr);
    return true;
}

// Puts the element behind the layer of that number and behind whatever was placed there before, by
// looking for the next layer. With the children layer 1, A, layer 2, slice 1 gives position 2,
// between A and layer 2. For the last slice there is no next layer, and -1 appends at the end.
void entitySliceGroup::insertIntoSlice(int slice, entityBase *element, bool select)
{
    if (!element)
        return;
    int position = 0, layerNumber = 0, at = -1;
    for (entityBase *child : children) {
        if (isLayer(child) && ++layerNumber > slice) {
            at = position;
            break;
        }
        ++position;
    }
    element->parent = this;
    insertChild(at, element, element->descriptor, true, select);
}

// On false the element is unchanged and still the caller's; on true the layer's attachment group
// holds it.
bool entitySliceGroup::attachToSlice(int slice, entityBase *element)
{
    entityBase *layer = nullptr;
    // Searches by the stored sequence number and not by position, so a slice whose layer was
    // removed is reported as missing instead of being mistaken for its neighbour.
    for (entityBase *child : children)
        if (isLayer(child) && child->sequenceNumber == static_cast<uint32_t>(slice)) {
            layer = child;
            break;
        }
    if (!layer || !element)
        return false;
    auto *owner = static_cast<entityPrimary *>(layer);
    // The attachment group is made when the first element arrives.
    if (!owner->attachments) {
        owner->attachments = new (std::nothrow) entityGroup(project, nullptr);
        if (!owner->attachments)
            return false;
    }
    element->name = wxString::Format("%s %d", kindName(element), static_cast<int>(element->sliceCopyId));
    // The parent is the layer and not the attachment group; removeElementFromSlices and
    // sliceGroupOf rely on this to find their way back.
    element->parent = layer;
    element->pen = layer->pen;
    owner->attachments->addChild(element, element->descriptor, true, false);
    return true;
}

// Places the element in the first slice of a range the user picks and clones of it in the others,
// all under one copy id. Whenever that cannot be done, the element becomes an ordinary child, so
// it has an owner in the end either way.
void entitySliceGroup::addAttachmentToSlices(entityBase *element, entityDescriptor *childDescriptor,
                                             entityBase *selected)
{
    if (!element)
        return;
    const int count = static_cast<int>(params.layerCount);
    // A selected layer or placed element suggests its own slice as the start of the range; 0
    // suggests none.
    int start = selected && selected != this ? static_cast<int>(selected->sequenceNumber) : 0;
    int end = 0;
    bool placed = count >= 1 &&
                  host().askSliceRange(host().translate("Add element to slices"), &start, &end, 1, count) &&
                  start >= 1 && end <= count;
    if (placed && start > end) {
        // An empty range: no slice takes the element, which stays an
        // ordinary child below rather than being lost.
        skipSliceCopyId();
        placed = false;
    }
    uint8_t id = 0;
    if (placed) {
        id = freeSliceCopyId();
        if (id == 0) {
            host().showWarning(host().translate("All 255 copy numbers of this slice group are in use."));
            placed = false;
        }
    }
    if (placed) {
        params.maxSliceCopyId = id;
        const std::unique_ptr<progressCallback> progress = beginAddingProgress(end - start + 1);
        element->sequenceNumber = static_cast<uint32_t>(start);
        element->sliceCopyId = id;
        // The element itself goes into the first slice; when that slice has
        // no layer it stays an ordinary child below.
        placed = attachToSlice(start, element);
        for (int i = start + 1; placed && i <= end; ++i) {
            progress->update(i - start);
            entityBase *copy = element->clone();
            // A failed clone leaves only this slice without a copy; the loop goes on with the
            // next.
            if (!copy)
                continue;
            copy->sequenceNumber = static_cast<uint32_t>(i);
            copy->sliceCopyId = id;
            if (!attachToSlice(i, copy))
                delete copy; // a copy placed nowhere is not kept
        }
    }
    if (!placed) {
        // Id and number may already have been set for a placement that failed; they are cleared so
        // that the element does not count as a member of one.
        element->sliceCopyId = 0;
        element->sequenceNumber = 0;
        element->parent = this;
        addChild(element, childDescriptor, true, false);
    }
    // Gives the new attachments their hatch pen and the visibility of their layers.
    applySliceSettings();
}

void entitySliceGroup::removeElementFromSlices(entityBase *element)
{
    if (!element)
        return;
    // The elements are collected before anything is removed, because removal changes the lists
    // that copiesWithId walks. The element passed in is normally among them, so callers must not
    // use it afterwards.
    std::vector<entityBase *> doomed;
    if (element->sliceCopyId == 0)
        doomed.push_back(element);
    else
        doomed = copiesWithId(element->sliceCopyId);
    for (entityBase *victim : doomed) {
        if (contains(victim)) {
            removeChild(victim, true);
            continue;
        }
        entityBase *layer = victim->parent;
        // The parent must be a layer held by this group and the element must really hang on it;
        // otherwise it is left alone.
        if (layer && contains(layer) && layer->type == ENTITY_TYPE_PRIMARY)
            if (entityGroup *held = static_cast<entityPrimary *>(layer)->attachments)
                if (held->contains(victim))
                    held->removeChild(victim, true);
    }
}

void entitySliceGroup::syncElementCopies(entityBase *changed)
{
    // Handing the data to a copy may make its plug-in report a change of its
    // own; that change is this one and is not passed on again.
    if (syncing || !changed || !changed->plugin || changed->sliceCopyId == 0)
        return;
    syncing = true;
    uint32_t length = 0;
    const void *data = plugins().getSaveData(changed, &length);
    std::vector<uint8_t> buffer;
    bool haveData = false;
    if (data && length) {
        try {
            // Copied before any element takes the data, so the loop does not depend on the
            // plug-in's block staying valid during its own calls.
            buffer.assign(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + length);
            haveData = true;
        } catch (const std::bad_alloc &) {
            // Without memory for the block nothing is handed out, and the copies keep their
            // previous data.
            haveData = false;
        }
    }
    if (haveData) {
        // Every element of the placement takes the data, the changed one
        // included, so that all of them have been handed the same block.
        for (entityBase *copy : copiesWithId(changed->sliceCopyId)) {
            if (!copy->plugin)
                continue;
            // The data must be in place before the recalculation that works from it; the geometry
            // is then marked as out of date.
            plugins().setLoadedData(copy, buffer.data(), length);
            plugins().recalculate(copy);
            copy->geometryValid = 0;
        }
    }
    // Every path from the setting of this flag must come through here, or later changes would no
    // longer reach the copies.
    syncing = false;
}

// Looks one and two levels up: a direct child has the group as its parent, while an attachment has
// a layer whose parent is the group. Anything deeper, or an element without a parent, gives null,
// as does the tool edition in every case.
entitySliceGroup *sliceGroupOf(entityBase *element)
{
#if QV_EDITION_TOOL
    (void)element;
    return nullptr;
#else
    if (!element)
        return nullptr;
    entityBase *owner = element->parent;
    if (owner && owner->type == ENTITY_TYPE_SLICE_GROUP)
        return static_cast<entitySliceGroup *>(owner);
    if (owner && owner->parent && owner->parent->type == ENTITY_TYPE_SLICE_GROUP)
        return static_cast<entitySliceGroup *>(owner->parent);
    return nullptr;
#endif
}
