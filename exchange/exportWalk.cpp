#include "exchange/exportWalk.h"

#include "exchange/importHelpers.h"
#include "model/elementGeometry.h"
#include "model/entityGroup.h"
#include "model/projectData.h"
#include "model/resultCodes.h"

namespace {

// Groups nested deeper than this are not followed (the element model never
// builds such trees; a corrupted one must not exhaust the stack).
constexpr int EXPORT_MAX_DEPTH = 256;

bool contributes(entityBase *element)
{
    if (element->type != ENTITY_TYPE_PRIMARY && element->type != ENTITY_TYPE_ADDITIONAL &&
        element->type != ENTITY_TYPE_POSTPROC)
        return false;
    if (element->flags & (ENTITY_FLAG_NOT_PROCESSED | ENTITY_FLAG_OUTPUT_BY_GROUP))
        return false;
    if (element->pointCount == 0 || !element->points)
        return false;
    if (!element->geometryValid || !element->transformedPoints)
        element->updateGeometry(true);
    return element->transformedPoints != nullptr && element->pointCount > 0;
}

int walkList(entityGroup *group, const std::function<int(entityBase *)> &visit, int depth);

int walkElement(entityBase *element, const std::function<int(entityBase *)> &visit, int depth)
{
    if (!element || depth > EXPORT_MAX_DEPTH)
        return RESULT_OK;
    if (element->type == ENTITY_TYPE_REFERENCE_GROUP)
        return RESULT_OK;
    if (isGroupElement(element)) {
        if (const int r = walkList(static_cast<entityGroup *>(element), visit, depth + 1))
            return r;
    } else if (contributes(element)) {
        if (const int r = visit(element))
            return r;
    }
    // Attachments (additional geometry, post-processing) of primary
    // elements and groups, also when the element itself wrote nothing.
    if (element->type == ENTITY_TYPE_PRIMARY || isGroupElement(element)) {
        entityGroup *attachments = static_cast<entityPrimary *>(element)->attachments;
        if (attachments)
            if (const int r = walkList(attachments, visit, depth + 1))
                return r;
    }
    return RESULT_OK;
}

int walkList(entityGroup *group, const std::function<int(entityBase *)> &visit, int depth)
{
    if (!group || depth > EXPORT_MAX_DEPTH)
        return RESULT_OK;
    for (entityBase *child : group->children)
        if (const int r = walkElement(child, visit, depth))
            return r;
    return RESULT_OK;
}

} // namespace

int forEachExportedElement(projectData *project, const std::function<int(entityBase *)> &visit)
{
    if (!project || !project->rootGroup)
        return RESULT_OK;
    return walkList(project->rootGroup, visit, 0);
}

int exportRound(double value) { return roundToInt32(value); }
