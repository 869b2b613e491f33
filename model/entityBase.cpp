#include "model/entityBase.h"

#include "model/chunkReader.h"
#include "model/chunkWriter.h"
#include "model/elementGeometry.h"
#include "model/entityAdditional.h"
#include "model/entityGroup.h"
#include "model/entityImage.h"
#include "model/entityInput.h"
#include "model/entityMoveGroup.h"
#include "model/entityPostproc.h"
#include "model/entityPrimary.h"
#include "model/entityReferenceGroup.h"
#include "model/entityScannerBitmap.h"
#include "model/entitySliceGroup.h"
#include "model/entitySplitGroup.h"
#include "model/hostServices.h"
#include "model/importedDescriptor.h"
#include "model/penData.h"
#include "model/pluginServices.h"
#include "model/projectData.h"
#include "model/resultCodes.h"
#include "model/textFields.h"
#include "model/vadoExternalIOLib.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

uint32_t nextSerial = 1;

geometryPoint makePoint(double x, double y, double z)
{
    geometryPoint p{};
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

// Forgets the tree items of everything below an element whose item (and
// with it every item below) has just been deleted. A reference group's
// members have their items elsewhere, under their owning group.
void forgetTreeItemsBelow(entityBase *element)
{
    if (element->type == ENTITY_TYPE_PRIMARY || isGroupElement(element)) {
        auto *primary = static_cast<entityPrimary *>(element);
        if (primary->attachments) {
            for (entityBase *attachment : primary->attachments->children) {
                attachment->treeItem = wxTreeItemId();
                forgetTreeItemsBelow(attachment);
            }
        }
        if (primary->input) {
            primary->input->treeItem = wxTreeItemId();
            forgetTreeItemsBelow(primary->input);
        }
    }
    if (isGroupElement(element) && element->type != ENTITY_TYPE_REFERENCE_GROUP) {
        for (entityBase *child : static_cast<entityGroup *>(element)->children) {
            child->treeItem = wxTreeItemId();
            forgetTreeItemsBelow(child);
        }
    }
}

// The element record of the project file: a sub-header {1, 668, 0, 0}
// and 668 bytes; big-endian integers, UTF-16BE texts.
constexpr uint32_t ELEMENT_RECORD_VERSION = 1;
constexpr size_t ELEMENT_RECORD_SIZE = 668;
constexpr size_t RECORD_NAME = 0x000, RECORD_NAME_SIZE = 256;
constexpr size_t RECORD_PATH = 0x100, RECORD_PATH_SIZE = 300;
constexpr size_t RECORD_COPIES_X = 0x22C, RECORD_COPIES_Y = 0x230, RECORD_COPIES_Z = 0x234;
constexpr size_t RECORD_DISTANCE_X = 0x238, RECORD_DISTANCE_Y = 0x23C, RECORD_DISTANCE_Z = 0x240;
constexpr size_t RECORD_PEN = 0x244, RECORD_LAYER = 0x246, RECORD_SEQUENCE = 0x248;
constexpr size_t RECORD_SLICE_COPY_ID = 0x252, RECORD_FLAGS = 0x254, RECORD_MATRIX = 0x258;
constexpr size_t RECORD_POINT_COUNT = 0x298;
// The pen index of an element whose pen is not in the project's list.
constexpr uint16_t NO_PEN_INDEX = 0xFFFF;
static_assert(RECORD_POINT_COUNT + 4 == ELEMENT_RECORD_SIZE, "element record layout");

constexpr size_t POINT_RECORD_SIZE = 16;
constexpr uint32_t POINTS_PER_BATCH = 4096; // points converted per buffer

constexpr double MATRIX_SCALE = MATRIX_FILE_SCALE;
constexpr double COORDINATE_SCALE = COORDINATE_FILE_SCALE;

// A value into its 32-bit field; false when it does not fit.
bool toFixed(double value, double scale, int32_t &out)
{
    return toFixedPoint(value, scale, out);
}

void writeSubHeader(chunkWriter *out, uint32_t length)
{
    out->putU32(ELEMENT_RECORD_VERSION);
    out->putU32(length);
    out->putU32(0);
    out->putU32(0);
}

bool hasPluginKind(const entityBase *element)
{
    return element->type == ENTITY_TYPE_PRIMARY || element->type == ENTITY_TYPE_ADDITIONAL ||
           element->type == ENTITY_TYPE_POSTPROC || element->type == ENTITY_TYPE_INPUT;
}

// Elements that store a point block: all but groups, and the slice group
// for its mesh.
bool storesPoints(const entityBase *element)
{
    return !isGroupElement(element) || element->type == ENTITY_TYPE_SLICE_GROUP;
}

} // namespace

// The block is a little larger than the element, which starts where its
// structure fields begin a cache line; the byte before the element tells
// how far that is from the block's start.
namespace {
static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ % 16 == 0 && ENTITY_STRUCTURE_BEGIN % 16 == 8,
              "an element lies 8 to 56 bytes into its block");
static_assert(alignof(entityBase) <= 8 && alignof(entityPrimary) <= 8 && alignof(entityGroup) <= 8 &&
                  alignof(entityImage) <= 8 && alignof(entityScannerBitmap) <= 8 &&
                  alignof(entityReferenceGroup) <= 8 && alignof(entitySplitGroup) <= 8 &&
                  alignof(entitySliceGroup) <= 8 && alignof(entityMoveGroup) <= 8 && alignof(entityAdditional) <= 8 &&
                  alignof(entityInput) <= 8 && alignof(entityPostproc) <= 8,
              "elements need no more than 8-byte alignment");

// Where the element goes in a block of bytes + ENTITY_PLACEMENT_SLACK.
void *placeElement(char *block)
{
    const size_t at = (reinterpret_cast<uintptr_t>(block) + ENTITY_STRUCTURE_BEGIN) % ENTITY_CACHE_LINE;
    const size_t shift = (ENTITY_CACHE_LINE - at) % ENTITY_CACHE_LINE;
    char *element = block + shift;
    element[-1] = static_cast<char>(shift);
    return element;
}

} // namespace

void *entityBase::operator new(size_t bytes)
{
    return placeElement(static_cast<char *>(::operator new(bytes + ENTITY_PLACEMENT_SLACK)));
}

void *entityBase::operator new(size_t bytes, const std::nothrow_t &) noexcept
{
    char *block = static_cast<char *>(::operator new(bytes + ENTITY_PLACEMENT_SLACK, std::nothrow));
    return block ? placeElement(block) : nullptr;
}

void entityBase::operator delete(void *element) noexcept
{
    if (!element)
        return;
    ::operator delete(const_cast<char *>(placementBlock(static_cast<entityBase *>(element))));
}

void entityBase::operator delete(void *element, const std::nothrow_t &) noexcept
{
    operator delete(element);
}

entityBase::entityBase(projectData *projectRecord, entityBase *parentElement)
    : matrix(matrixCells), transformedPoints(nullptr), plugin(nullptr), topLeft{}, bottomRight{}, points(nullptr),
      parent(parentElement), type(ENTITY_TYPE_PLAIN), flags(0), pointCount(0), geometryValid(0), sliceCopyId(0),
      pen(nullptr), page(nullptr), dotSettings(projectRecord ? &projectRecord->customDot : nullptr),
      serial(nextSerial++), pairCount(0), project(projectRecord), pairs(nullptr), copiesX(1), copiesY(1), copiesZ(1),
      copyDistanceX(100000), copyDistanceY(60000), copyDistanceZ(-30000), layer(0), sequenceNumber(0),
      pluginInstanceCreated(0), descriptor(nullptr), markLength(0), jumpLength(0), jumpToMarkDelaySum(0),
      markToJumpDelaySum(0), cornerDelaySum(0), treeSelected(1), treeExpanded(1), centre{}
{
    vado_matrix_unify(matrix);
    if (project && !project->pens.empty())
        pen = project->pens[static_cast<size_t>(defaultPenIndex(project))];
}

entityBase::~entityBase()
{
    removeTreeItem();
    if (transformedPoints)
        vado_geom_release(transformedPoints);
    if (points)
        vado_geom_release(points);
    if (pairs)
        vado_geom_pair_release(pairs);
    // A plug-in only learns of the elements it created an instance for.
    if (plugin && pluginInstanceCreated)
        plugins().deleteInstance(this);
    if (descriptor && descriptor->owned)
        delete descriptor;
}

wxFileOffset entityBase::save(projectData *projectRecord, chunkWriter *out, const char *chunkId)
{
    if (!out)
        return wxInvalidOffset;
    if (!chunkId) {
        switch (type) {
        case ENTITY_TYPE_ADDITIONAL:
            chunkId = "ENTA";
            break;
        case ENTITY_TYPE_POSTPROC:
            chunkId = "ENTO";
            break;
        case ENTITY_TYPE_INPUT:
            chunkId = "ENTI";
            break;
        default:
            chunkId = "ENTP";
            break;
        }
    }
    const uint64_t lengthField = out->beginChunk(chunkId);
    saveElementBody(projectRecord, out);
    out->endChunk(lengthField);
    return out->failed() ? wxInvalidOffset : static_cast<wxFileOffset>(out->position());
}

void entityBase::saveElementBody(projectData *projectRecord, chunkWriter *out)
{
    if (!projectRecord)
        projectRecord = project;
    uint8_t record[ELEMENT_RECORD_SIZE] = {};

    stringToUtf16be(name, record + RECORD_NAME, RECORD_NAME_SIZE);
    wxString path;
    if (plugin && hasPluginKind(this))
        path = plugins().libraryPath(plugin);
    // A cut path would name another library, or none: refuse it.
    if (!path.empty() && !stringToUtf16be(path, record + RECORD_PATH, RECORD_PATH_SIZE)) {
        out->fail(RESULT_INVALID_DATA, name);
        return;
    }

    storeU32(record + RECORD_COPIES_X, copiesX);
    storeU32(record + RECORD_COPIES_Y, copiesY);
    storeU32(record + RECORD_COPIES_Z, copiesZ);
    storeU32(record + RECORD_DISTANCE_X, static_cast<uint32_t>(copyDistanceX));
    storeU32(record + RECORD_DISTANCE_Y, static_cast<uint32_t>(copyDistanceY));
    storeU32(record + RECORD_DISTANCE_Z, static_cast<uint32_t>(copyDistanceZ));
    const int penIndex = pen && projectRecord ? findPen(pen, projectRecord) : -1;
    storeU16(record + RECORD_PEN,
             penIndex < 0 || penIndex > NO_PEN_INDEX ? NO_PEN_INDEX : static_cast<uint16_t>(penIndex));
    storeU16(record + RECORD_LAYER, static_cast<uint16_t>(layer));
    storeU32(record + RECORD_SEQUENCE, sequenceNumber);
    record[RECORD_SLICE_COPY_ID] = sliceCopyId;
    storeU32(record + RECORD_FLAGS, flags);
    for (int i = 0; i < 16; ++i) {
        int32_t entry;
        if (!toFixed(matrix[i], MATRIX_SCALE, entry)) {
            out->fail(RESULT_INVALID_DATA, name);
            return;
        }
        storeU32(record + RECORD_MATRIX + 4 * i, static_cast<uint32_t>(entry));
    }
    const bool withPoints = storesPoints(this);
    const uint32_t savedCount = withPoints ? (points ? pointCount : 0) : pointCount;
    storeU32(record + RECORD_POINT_COUNT, savedCount);

    writeSubHeader(out, ELEMENT_RECORD_SIZE);
    out->write(record, sizeof(record));

    // Every element that names a library carries a plug-in block, empty when
    // the plug-in has no data, so that the reader always finds one there.
    if (!path.empty()) {
        uint32_t length = 0;
        const void *data = plugins().getSaveData(this, &length);
        if (!data)
            length = 0;
        writeSubHeader(out, length);
        out->write(data, length);
    }

    if (!withPoints)
        return;
    if (static_cast<uint64_t>(savedCount) * POINT_RECORD_SIZE > INT32_MAX) {
        out->fail(RESULT_INVALID_DATA, name);
        return;
    }
    writeSubHeader(out, savedCount * static_cast<uint32_t>(POINT_RECORD_SIZE));
    uint8_t batch[POINTS_PER_BATCH * POINT_RECORD_SIZE];
    for (uint32_t first = 0; first < savedCount && !out->failed(); first += POINTS_PER_BATCH) {
        const uint32_t n = std::min(POINTS_PER_BATCH, savedCount - first);
        std::memset(batch, 0, n * POINT_RECORD_SIZE);
        for (uint32_t i = 0; i < n; ++i) {
            const geometryPoint &p = points[first + i];
            uint8_t *at = batch + i * POINT_RECORD_SIZE;
            int32_t x, y, z;
            if (!toFixed(p.x, COORDINATE_SCALE, x) || !toFixed(p.y, COORDINATE_SCALE, y) ||
                !toFixed(p.z, COORDINATE_SCALE, z)) {
                out->fail(RESULT_INVALID_DATA, name);
                return;
            }
            storeU32(at, static_cast<uint32_t>(x));
            storeU32(at + 4, static_cast<uint32_t>(y));
            storeU32(at + 8, static_cast<uint32_t>(z));
            at[12] = p.flags;
        }
        out->write(batch, n * POINT_RECORD_SIZE);
    }
}

wxFileOffset entityBase::load(chunkReader *in, bool *ok, projectData *projectRecord, entityBase *owner)
{
    bool scratch = false;
    if (!ok)
        ok = &scratch;
    *ok = false;
    if (!in)
        return 0;
    const uint64_t start = in->position();
    if (loadElementBody(in, projectRecord) && loadKindBlocks(in) && attachLoaded(owner))
        *ok = true;
    return static_cast<wxFileOffset>(in->position() - start);
}

bool entityBase::loadKindBlocks(chunkReader *)
{
    return true;
}

bool entityBase::loadElementBody(chunkReader *in, projectData *projectRecord)
{
    if (!projectRecord)
        projectRecord = project;
    uint8_t header[16];
    uint8_t record[ELEMENT_RECORD_SIZE];
    if (!in->read(header, sizeof(header)) || !in->read(record, sizeof(record)))
        return false;
    treeSelected = 0;

    name = utf16beToString(record + RECORD_NAME, RECORD_NAME_SIZE);
    const wxString path = utf16beToString(record + RECORD_PATH, RECORD_PATH_SIZE);
    copiesX = loadU32(record + RECORD_COPIES_X);
    copiesY = loadU32(record + RECORD_COPIES_Y);
    copiesZ = loadU32(record + RECORD_COPIES_Z);
    copyDistanceX = static_cast<int32_t>(loadU32(record + RECORD_DISTANCE_X));
    copyDistanceY = static_cast<int32_t>(loadU32(record + RECORD_DISTANCE_Y));
    copyDistanceZ = static_cast<int32_t>(loadU32(record + RECORD_DISTANCE_Z));
    flags = loadU32(record + RECORD_FLAGS);
    const size_t penIndex = loadU16(record + RECORD_PEN);
    if (projectRecord && !projectRecord->pens.empty()) {
        // The project reads its pens before any element, so an index
        // beyond them names a pen the file lost (a chunk gone, a bit
        // changed, a block that took the first pen in): the element takes
        // the first pen, and the file was not read whole. 0xFFFF is the
        // writer's own "no pen of the list".
        if (penIndex >= projectRecord->pens.size() && penIndex != NO_PEN_INDEX)
            in->noteDamage();
        pen = projectRecord->pens[penIndex < projectRecord->pens.size() ? penIndex : 0];
    } else {
        pen = nullptr;
    }
    const int16_t storedLayer = static_cast<int16_t>(loadU16(record + RECORD_LAYER));
    layer = static_cast<int16_t>(std::clamp<int>(storedLayer, 0, 9));
    if (layer != storedLayer)
        in->noteOutOfRange("element layer");
    sequenceNumber = loadU32(record + RECORD_SEQUENCE);
    sliceCopyId = record[RECORD_SLICE_COPY_ID];
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<int32_t>(loadU32(record + RECORD_MATRIX + 4 * i)) / MATRIX_SCALE;
    const uint32_t storedCount = loadU32(record + RECORD_POINT_COUNT);

    if (!path.empty() && hasPluginKind(this)) {
        // A library that is not loaded, or that refuses the instance, leaves
        // the element unread.
        if (bindPlugin(nativeLibraryPath(path)) != RESULT_OK)
            return false;
        uint8_t blockHeader[16];
        if (!in->read(blockHeader, sizeof(blockHeader)))
            return false;
        const uint32_t length = loadU32(blockHeader + 4);
        if (length > in->remaining())
            return false;
        std::vector<uint8_t> data;
        bool haveData = true;
        try {
            data.resize(length);
        } catch (const std::bad_alloc &) {
            // Not enough memory for the data: the plug-in gets none.
            haveData = false;
            in->skip(length);
        }
        if (haveData && length && !in->read(data.data(), length))
            return false;
        geometryValid = 0;
        // The host selects the element for the plug-in before handing the
        // data over.
        if (haveData)
            plugins().setLoadedData(this, data.data(), length);
        if (type == ENTITY_TYPE_ADDITIONAL || type == ENTITY_TYPE_POSTPROC)
            plugins().recalculate(this);
    }

    if (storesPoints(this)) {
        uint8_t blockHeader[16];
        if (!in->read(blockHeader, sizeof(blockHeader)))
            return false;
        const uint32_t length = loadU32(blockHeader + 4);
        if (length > in->remaining())
            return false;
        // Only the points that the block holds: a count beyond them would
        // invent points at the origin. A count that is not the block's
        // says the record is damaged.
        const uint32_t count = std::min<uint32_t>(storedCount, length / POINT_RECORD_SIZE);
        if (static_cast<uint64_t>(storedCount) * POINT_RECORD_SIZE != length)
            in->noteDamage();
        if (count == 0) {
            if (points)
                vado_geom_release(points);
            points = nullptr;
            pointCount = 0;
        } else {
            geometryPoint *array = count <= INT_MAX ? vado_geom_realloc(points, static_cast<int>(count)) : nullptr;
            if (!array)
                return false;
            points = array;
            pointCount = count;
            uint8_t batch[POINTS_PER_BATCH * POINT_RECORD_SIZE];
            for (uint32_t first = 0; first < count; first += POINTS_PER_BATCH) {
                const uint32_t n = std::min(POINTS_PER_BATCH, count - first);
                if (!in->read(batch, n * POINT_RECORD_SIZE))
                    return false;
                for (uint32_t i = 0; i < n; ++i) {
                    const uint8_t *at = batch + i * POINT_RECORD_SIZE;
                    geometryPoint &p = points[first + i];
                    p.x = static_cast<int32_t>(loadU32(at)) / COORDINATE_SCALE;
                    p.y = static_cast<int32_t>(loadU32(at + 4)) / COORDINATE_SCALE;
                    p.z = static_cast<int32_t>(loadU32(at + 8)) / COORDINATE_SCALE;
                    p.flags = at[12];
                    std::memset(p.reserved, 0, sizeof(p.reserved));
                }
            }
        }
        in->skip(length - static_cast<uint64_t>(count) * POINT_RECORD_SIZE);
    }

    return updateGeometry(true) == RESULT_OK;
}

bool entityBase::attachLoaded(entityBase *owner)
{
    if (isGroupElement(this))
        return true; // the chunk reader places groups
    if (!owner)
        return false;
    switch (type) {
    case ENTITY_TYPE_PRIMARY:
    case ENTITY_TYPE_IMAGE:
    case ENTITY_TYPE_SCANNER_BITMAP: {
        if (!isGroupElement(owner))
            return false;
        // A bound element has its library's descriptor, an image its own;
        // everything else shows as imported.
        entityDescriptor *kind = descriptor ? descriptor : importedDescriptor();
        static_cast<entityGroup *>(owner)->addChild(this, kind, true, false);
        return true;
    }
    case ENTITY_TYPE_ADDITIONAL:
    case ENTITY_TYPE_POSTPROC: {
        // Additional geometry that names no library holds its lines in its
        // points (the hatches a layer file brings) and is read back whole;
        // one whose library is missing never gets here (loadElementBody
        // refuses it). A post-processing element is nothing without one.
        const bool libraryFree = !plugin && type == ENTITY_TYPE_ADDITIONAL;
        if ((!plugin && !libraryFree) || (owner->type != ENTITY_TYPE_PRIMARY && !isGroupElement(owner)))
            return false;
        auto *target = static_cast<entityPrimary *>(owner);
        if (!target->attachments) {
            target->attachments = new (std::nothrow) entityGroup(project, nullptr);
            if (!target->attachments)
                return false;
        }
        if (libraryFree && !descriptor)
            descriptor = hatchDescriptor();
        target->attachments->addChild(this, descriptor, true, false);
        return true;
    }
    case ENTITY_TYPE_INPUT:
        if (!plugin || owner->type != ENTITY_TYPE_PRIMARY)
            return false;
        static_cast<entityPrimary *>(owner)->setInput(this, descriptor, true, false);
        return true;
    default:
        return false;
    }
}

void entityBase::pairMoved(int) {}

int entityBase::updateDisplayImage()
{
    return RESULT_OK;
}

void entityBase::setProject(projectData *newProject)
{
    project = newProject;
    dotSettings = newProject ? &newProject->customDot : nullptr;
}

int entityBase::bindPlugin(const wxString &libraryPath)
{
    return plugins().bindPlugin(this, libraryPath);
}

void entityBase::removeTreeItem()
{
    if (!treeItem.IsOk())
        return;
    host().removeEntity(this);
    forgetTreeItems();
}

void entityBase::forgetTreeItems()
{
    treeItem = wxTreeItemId();
    forgetTreeItemsBelow(this);
}

namespace {

// Bounds, path lengths and delay sums of a run of world points, taken in
// pieces in order: a piece may be taken right after it was written, while
// it is still in the cache (points before the piece are read back for the
// lines into it).
struct boundsAccumulator {
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9, minZ = 1e9, maxZ = -1e9;
    double markLength = 0, jumpLength = 0, jumpToMarkDelaySum = 0, markToJumpDelaySum = 0, cornerDelaySum = 0;
    double offDelay, onDelay, polygonDelay;

    explicit boundsAccumulator(const penData *pen)
        // Without a pen the path still has its lengths but no delays.
        : offDelay(pen ? penOffDelay(*pen) : 0.0), onDelay(pen ? penOnDelay(*pen) : 0.0),
          polygonDelay(pen ? pen->inPolygonDelay : 0.0)
    {}

    void take(const geometryPoint *p, uint32_t from, uint32_t to)
    {
        for (uint32_t i = from; i < to; ++i) {
            minX = std::min(minX, p[i].x);
            maxX = std::max(maxX, p[i].x);
            minY = std::min(minY, p[i].y);
            maxY = std::max(maxY, p[i].y);
            minZ = std::min(minZ, p[i].z);
            maxZ = std::max(maxZ, p[i].z);
            if (i == 0)
                continue;
            const bool incomingJump = p[i - 1].flags & VADO_PT_JUMP;
            const bool outgoingJump = p[i].flags & VADO_PT_JUMP;
            const double dx = p[i].x - p[i - 1].x, dy = p[i].y - p[i - 1].y, dz = p[i].z - p[i - 1].z;
            const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (incomingJump) {
                jumpLength += distance;
                if (!outgoingJump)
                    jumpToMarkDelaySum += offDelay;
            } else {
                markLength += distance;
                if (outgoingJump)
                    markToJumpDelaySum += onDelay;
                if (i >= 2 && !(p[i - 2].flags & VADO_PT_JUMP))
                    cornerDelaySum += polygonDelay;
            }
        }
    }
};

void storeBounds(entityBase &element, const boundsAccumulator &bounds)
{
    element.markLength = bounds.markLength;
    element.jumpLength = bounds.jumpLength;
    element.jumpToMarkDelaySum = bounds.jumpToMarkDelaySum;
    element.markToJumpDelaySum = bounds.markToJumpDelaySum;
    element.cornerDelaySum = bounds.cornerDelaySum;
    element.topLeft = makePoint(bounds.minX, bounds.maxY, bounds.maxZ);
    element.bottomRight = makePoint(bounds.maxX, bounds.minY, bounds.minZ);
    element.centre =
        makePoint((bounds.minX + bounds.maxX) / 2, (bounds.minY + bounds.maxY) / 2, (bounds.minZ + bounds.maxZ) / 2);
}

} // namespace

int entityBase::updateGeometry(bool recompute)
{
    const int result = updateGeometryUnreported(recompute);
    if (result != RESULT_OK)
        host().showError(result, wxString());
    return result;
}

int entityBase::updateGeometryUnreported(bool recompute)
{
    int result = RESULT_OK;
    bool boundsTaken = false;
    bool noTransformedArray = false;
    if (recompute) {
        if (!points || (isGroupElement(this) && type != ENTITY_TYPE_SLICE_GROUP))
            return RESULT_OK;
        // Every point is written below, piece by piece: the array is neither
        // cleared nor made resident ahead of the writes.
        geometryPoint *grown =
            pointCount <= INT_MAX ? vado_geom_realloc_unset(transformedPoints, static_cast<int>(pointCount)) : nullptr;
        if (!grown) {
            // The element keeps its points and their count, which the next
            // Save writes; only the transformed array is gone, so that every
            // reader of it (views, jobs, exports, plug-ins) sees nothing of
            // the element until an update succeeds.
            if (transformedPoints)
                vado_geom_release(transformedPoints);
            transformedPoints = nullptr;
            noTransformedArray = true;
            result = RESULT_NO_MEMORY;
        } else {
            transformedPoints = grown;
            // The point map of vado_matrix_multiply_point, written out here
            // with the same arithmetic: this loop runs over every point of
            // every import.
            // An element whose matrix could not be made maps as the identity.
            static const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            const double *m = matrix ? matrix : identity;
            // Piece by piece, each piece's bounds taken while it is still in
            // the cache: one pass over memory instead of three.
            boundsAccumulator bounds(pen);
            constexpr uint32_t piece = 4096;
            for (uint32_t from = 0; from < pointCount; from += std::min(piece, pointCount - from)) {
                const uint32_t to = from + std::min(piece, pointCount - from);
                for (uint32_t i = from; i < to; ++i) {
                    const geometryPoint &in = points[i];
                    geometryPoint out = in;
                    out.x = roundToResolution(m[0] * in.x + m[1] * in.y + m[2] * in.z + m[3]);
                    out.y = roundToResolution(m[4] * in.x + m[5] * in.y + m[6] * in.z + m[7]);
                    out.z = roundToResolution(m[8] * in.x + m[9] * in.y + m[10] * in.z + m[11]);
                    transformedPoints[i] = out;
                }
                bounds.take(transformedPoints, from, to);
            }
            storeBounds(*this, bounds);
            boundsTaken = true;
        }
    }

    if (isGroupElement(this) && type != ENTITY_TYPE_SLICE_GROUP) {
        entityGroup::computeBoundsRecursive(this);
        static_cast<entityGroup *>(this)->updateBoundingBox(nullptr);
    } else if (!boundsTaken) {
        computeBounds();
    }
    if (isImageElement(this)) {
        if (noTransformedArray) {
            // Without its corners an image has no place: its display image
            // goes too. Preparing a new one would come back here for the
            // corners.
            auto *image = static_cast<entityImage *>(this);
            delete image->displayImage.current();
            image->displayImage = nullptr;
        } else {
            updateDisplayImage();
        }
    }
    geometryValid = 1;
    return result;
}

void entityBase::computeBounds()
{
    if (!transformedPoints) {
        // No points: no lengths, and the box stays as it was.
        markLength = 0;
        jumpLength = 0;
        jumpToMarkDelaySum = 0;
        markToJumpDelaySum = 0;
        cornerDelaySum = 0;
        return;
    }
    boundsAccumulator bounds(pen);
    bounds.take(transformedPoints, 0, pointCount);
    storeBounds(*this, bounds);
}

void entityBase::copyRecordFields(const entityBase &source)
{
    copiesX = source.copiesX;
    copiesY = source.copiesY;
    copiesZ = source.copiesZ;
    copyDistanceX = source.copyDistanceX;
    copyDistanceY = source.copyDistanceY;
    copyDistanceZ = source.copyDistanceZ;
    layer = source.layer;
    sequenceNumber = source.sequenceNumber;
    sliceCopyId = source.sliceCopyId;
    flags = source.flags;
}

void entityBase::cloneChildren(entityGroup *destination, entityGroup *source, entityBase *parentForCopies)
{
    if (!destination || !source)
        return;
    // The pieces and repetitions that a split or move group generated carry
    // its serial; a copy gets its own when it is recalculated.
    const bool skipGenerated = source->type == ENTITY_TYPE_SPLIT_GROUP || source->type == ENTITY_TYPE_MOVE_GROUP;
    entityGroup::iterator it;
    for (entityBase *child = source->getChild(true, &it); child; child = source->getChild(false, &it)) {
        if (skipGenerated && child->serial == source->serial)
            continue;
        entityBase *copy = child->clone();
        if (!copy)
            continue;
        destination->addChild(copy, nullptr, false, false);
        copy->parent = parentForCopies;
    }
}

entityBase *entityBase::clone()
{
    // One new object per kind. Split, move and slice groups override clone
    // with copies of their parameters and a rebuild; any other type has no
    // copy.
    entityBase *copy = nullptr;
    try {
        switch (type) {
        case ENTITY_TYPE_PRIMARY:
            copy = new entityPrimary(project, parent);
            break;
        case ENTITY_TYPE_ADDITIONAL:
            copy = new entityAdditional(project, parent);
            break;
        case ENTITY_TYPE_POSTPROC:
            copy = new entityPostproc(project, parent);
            break;
        case ENTITY_TYPE_GROUP:
            copy = new entityGroup(project, parent);
            break;
        case ENTITY_TYPE_INPUT:
            copy = new entityInput(project, parent);
            break;
        case ENTITY_TYPE_IMAGE:
            copy = new entityImage(project, parent);
            break;
#if !QV_EDITION_TOOL
        case ENTITY_TYPE_SCANNER_BITMAP:
            copy = new entityScannerBitmap(project, parent);
            // Its source told the user of a size too large already.
            static_cast<entityScannerBitmap *>(copy)->tellSizeRefusal = false;
            break;
#endif
        case ENTITY_TYPE_REFERENCE_GROUP:
            copy = new entityReferenceGroup(project, parent);
            break;
        default:
            return nullptr;
        }
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    if (isImageElement(this) &&
        !entityImage::copyImageFrom(static_cast<entityImage *>(copy), static_cast<entityImage *>(this))) {
        host().showError(RESULT_NO_MEMORY, wxString());
        delete copy;
        return nullptr;
    }

    copy->copyRecordFields(*this);
    copy->parent = parent;

    if (type == ENTITY_TYPE_REFERENCE_GROUP) {
        // A reference group owns nothing: its copy refers to the same
        // elements.
        for (entityBase *member : static_cast<entityGroup *>(this)->children)
            static_cast<entityGroup *>(copy)->addChild(member, nullptr, false, false);
    } else if (isGroupElement(this)) {
        cloneChildren(static_cast<entityGroup *>(copy), static_cast<entityGroup *>(this), copy);
    }

    if (type == ENTITY_TYPE_PRIMARY || isGroupElement(this)) {
        auto *source = static_cast<entityPrimary *>(this);
        auto *target = static_cast<entityPrimary *>(copy);
        copy->name = host().translate("Copy of ") + name;
        if (source->attachments) {
            try {
                target->attachments = new entityGroup(project, nullptr);
            } catch (const std::bad_alloc &) {
                host().showError(RESULT_NO_MEMORY, wxString());
                delete copy;
                return nullptr;
            }
            cloneChildren(target->attachments, source->attachments, copy);
        }
        if (source->input) {
            entityBase *inputCopy = source->input->clone();
            if (!inputCopy) {
                host().showError(RESULT_NO_MEMORY, wxString());
                delete copy;
                return nullptr;
            }
            inputCopy->parent = copy;
            target->setInput(inputCopy, inputCopy->descriptor, false, false);
        }
    } else {
        copy->name = name;
    }

    copy->plugin = plugin;
    // A group made with a parent comes with a "Group" descriptor of its own;
    // the copy takes a copy of the source's instead.
    if (copy->descriptor && copy->descriptor->owned)
        delete copy->descriptor;
    copy->descriptor = nullptr;
    if (descriptor) {
        copy->descriptor = descriptor->clone();
        if (!copy->descriptor) {
            host().showError(RESULT_NO_MEMORY, wxString());
            delete copy;
            return nullptr;
        }
    }

    vado_matrix_copy(copy->matrix, matrix);
    copy->geometryValid = 0;
    copy->pen = pen;
    copy->dotSettings = dotSettings;
    copy->pointCount = pointCount;

    if (plugin) {
        const int result = plugins().clonePluginState(this, copy);
        if (result != RESULT_OK) {
            delete copy;
            return nullptr;
        }
    }

    if (points) {
        // An image's copy already holds the corners that copyImageFrom made;
        // they are replaced, not leaked.
        geometryPoint *copied =
            pointCount <= INT_MAX ? vado_geom_realloc(copy->points, static_cast<int>(pointCount)) : nullptr;
        if (!copied) {
            delete copy;
            return nullptr;
        }
        if (pointCount)
            std::memcpy(copied, points, sizeof(geometryPoint) * pointCount);
        copy->points = copied;
    }
    // The copied descriptor still shows the source's tree icon, which goes
    // with the source: an image makes its own.
    if (isImageElement(copy) && copy->descriptor && copy->descriptor->owned)
        static_cast<entityImage *>(copy)->makeTreeIcon();
    return copy;
}
