/*
 * Picks the elements whose points are exported and hands them one at a time to a writer's
 * callback. The element walk sets the order, exportVisitor filters with contributes, and the
 * callback's result goes back to the walk. exportRound is the range check that the CSV and HPGL
 * writers share.
 */
#include "exchange/exportWalk.h"

#include "exchange/importHelpers.h"
#include "model/elementGeometry.h"
#include "model/elementWalk.h"
#include "model/entityGroup.h"
#include "model/projectData.h"
#include "model/resultCodes.h"

namespace {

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
    // Tested again because the update may leave the element without points; the writers read
    // transformedPoints without a test of their own.
    return element->transformedPoints != nullptr && element->pointCount > 0;
}

struct exportVisitor : elementVisitor {
    const std::function<int(entityBase *)> &visit;

    explicit exportVisitor(const std::function<int(entityBase *)> &visit) : visit(visit) {}
    int element(entityBase *element, const walkOffset &) { return contributes(element) ? visit(element) : RESULT_OK; }
};

} // namespace

int forEachExportedElement(projectData *project, const std::function<int(entityBase *)> &visit)
{
    // A project without a root group is no error: the CSV then holds just its header lines and the
    // HPGL file just IN;PU;
    if (!project || !project->rootGroup)
        return RESULT_OK;
    // The exports' rule of the element walk: each element once, group
    // contents and attachments included, reference groups passed over
    // (walkRules::exports says why).
    exportVisitor visitor(visit);
    return elementWalk<exportVisitor>(walkRules::exports(), visitor).runChildren(project->rootGroup);
}

bool exportRound(double value, int32_t &out)
{
    // The factor is 1.0 because callers scale first: CSV multiplies by 1000, HPGL divides by its
    // unit.
    return toFixedPoint(value, 1.0, out);
}
