#include "model/entityBase.h"

#include "model/elementGeometry.h"
#include "model/entityAdditional.h"
#include "model/entityGroup.h"
#include "model/entityInput.h"
#include "model/entityPostproc.h"
#include "model/entityPrimary.h"
#include "model/entityReferenceGroup.h"
#include "model/hostServices.h"
#include "model/penData.h"
#include "model/pluginServices.h"
#include "model/projectData.h"
#include "model/resultCodes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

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

} // namespace

entityBase::entityBase(projectData *projectRecord, entityBase *parentElement)
    : centre{}, topLeft{}, bottomRight{}, points(nullptr), matrix(vado_matrix_create()),
      transformedPoints(nullptr), pointCount(0), geometryValid(0), pen(nullptr), page(nullptr),
      dotSettings(projectRecord ? &projectRecord->customDot : nullptr), parent(parentElement),
      project(projectRecord), pairs(nullptr), pairCount(0), copiesX(1), copiesY(1), copiesZ(1),
      copyDistanceX(100000), copyDistanceY(60000), copyDistanceZ(-30000), layer(0), sequenceNumber(0),
      sliceCopyId(0), flags(0), plugin(nullptr), pluginInstanceCreated(0), descriptor(nullptr),
      markLength(0), jumpLength(0), jumpToMarkDelaySum(0), markToJumpDelaySum(0), cornerDelaySum(0),
      treeSelected(1), treeExpanded(1), type(ENTITY_TYPE_PLAIN), serial(nextSerial++)
{
    if (!matrix)
        throw std::bad_alloc();
    if (project && !project->pens.empty())
        pen = project->pens[static_cast<size_t>(defaultPenIndex(project))];
}

entityBase::~entityBase()
{
    removeTreeItem();
    if (matrix)
        vado_matrix_release(matrix);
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

wxFileOffset entityBase::save(projectData *, wxFile *, const char *)
{
    return wxInvalidOffset;
}

wxFileOffset entityBase::load(wxFile *, bool *ok, projectData *, entityBase *)
{
    if (ok)
        *ok = false;
    return 0;
}

void entityBase::pairMoved(int) {}

int entityBase::updateDisplayImage() { return RESULT_OK; }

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

int entityBase::updateGeometry(bool recompute)
{
    int result = RESULT_OK;
    if (recompute) {
        if (!points || (isGroupElement(this) && type != ENTITY_TYPE_SLICE_GROUP))
            return RESULT_OK;
        geometryPoint *grown =
            pointCount <= INT_MAX ? vado_geom_realloc(transformedPoints, static_cast<int>(pointCount)) : nullptr;
        if (!grown) {
            // Never leave a count without an array behind it.
            if (transformedPoints)
                vado_geom_release(transformedPoints);
            transformedPoints = nullptr;
            pointCount = 0;
            result = RESULT_NO_MEMORY;
            host().showError(result, wxString());
        } else {
            transformedPoints = grown;
            for (uint32_t i = 0; i < pointCount; ++i) {
                geometryPoint &out = transformedPoints[i];
                vado_matrix_multiply_point(matrix, &points[i], &out);
                out.x = roundToResolution(out.x);
                out.y = roundToResolution(out.y);
                out.z = roundToResolution(out.z);
                out.flags = points[i].flags;
            }
        }
    }

    if (isGroupElement(this) && type != ENTITY_TYPE_SLICE_GROUP) {
        entityGroup::computeBoundsRecursive(this);
        static_cast<entityGroup *>(this)->updateBoundingBox(nullptr);
    } else {
        computeBounds();
    }
    if (isImageElement(this))
        updateDisplayImage();
    geometryValid = 1;
    return result;
}

void entityBase::computeBounds()
{
    markLength = 0;
    jumpLength = 0;
    jumpToMarkDelaySum = 0;
    markToJumpDelaySum = 0;
    cornerDelaySum = 0;
    if (!transformedPoints)
        return;

    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9, minZ = 1e9, maxZ = -1e9;
    const geometryPoint *p = transformedPoints;
    for (uint32_t i = 0; i < pointCount; ++i) {
        minX = std::min(minX, p[i].x);
        maxX = std::max(maxX, p[i].x);
        minY = std::min(minY, p[i].y);
        maxY = std::max(maxY, p[i].y);
        minZ = std::min(minZ, p[i].z);
        maxZ = std::max(maxZ, p[i].z);
    }

    // Without a pen the path still has its lengths but no delays.
    const double offDelay = pen ? pen->laserOffDelay : 0.0;
    const double onDelay = pen ? pen->laserOnDelay : 0.0;
    const double polygonDelay = pen ? pen->inPolygonDelay : 0.0;
    for (uint32_t i = 1; i < pointCount; ++i) {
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

    topLeft = makePoint(minX, maxY, maxZ);
    bottomRight = makePoint(maxX, minY, minZ);
    centre = makePoint((minX + maxX) / 2, (minY + maxY) / 2, (minZ + maxZ) / 2);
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
    entityGroup::iterator it;
    for (entityBase *child = source->getChild(true, &it); child; child = source->getChild(false, &it)) {
        entityBase *copy = child->clone();
        if (!copy)
            continue;
        destination->addChild(copy, nullptr, false, false);
        copy->parent = parentForCopies;
    }
}

entityBase *entityBase::clone()
{
    // One new object per kind. The kinds whose classes come with their own
    // code (light-table image, scanner bitmap, split, move and slice groups)
    // join this switch together with those classes; until then, and for
    // plain elements, there is no copy. A reference group's copy needs the
    // ownership of the copied references settled with the move group that
    // builds them, so it has none yet either.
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
        default:
            return nullptr;
        }
    } catch (const std::bad_alloc &) {
        return nullptr;
    }

    copy->copyRecordFields(*this);
    copy->parent = parent;

    if (isGroupElement(this))
        cloneChildren(static_cast<entityGroup *>(copy), static_cast<entityGroup *>(this), copy);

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
        geometryPoint *copied =
            pointCount <= INT_MAX ? vado_geom_realloc(nullptr, static_cast<int>(pointCount)) : nullptr;
        if (!copied) {
            delete copy;
            return nullptr;
        }
        if (pointCount)
            std::memcpy(copied, points, sizeof(geometryPoint) * pointCount);
        copy->points = copied;
    }
    return copy;
}
