#include "model/elementGeometry.h"

#include "model/entityBase.h"
#include "model/entityGroup.h"
#include "model/projectData.h"

#include <cmath>

bool isGroupElement(const entityBase *element)
{
    if (!element)
        return false;
    switch (element->type) {
    case ENTITY_TYPE_GROUP:
    case ENTITY_TYPE_SPLIT_GROUP:
    case ENTITY_TYPE_MOVE_GROUP:
    case ENTITY_TYPE_REFERENCE_GROUP:
        return true;
#if !QV_EDITION_TOOL
    case ENTITY_TYPE_SLICE_GROUP:
        return true;
#endif
    default:
        return false;
    }
}

bool isImageElement(const entityBase *element)
{
    return element && (element->type == ENTITY_TYPE_IMAGE || element->type == ENTITY_TYPE_SCANNER_BITMAP);
}

void moveElementTo(entityBase *element, projectData *project, bool alignX, bool alignY, bool alignZ,
                   const double *reference, bool useMatrix)
{
    if (!element || !project || !reference)
        return;
    const double dx = alignX ? project->workingAreaLeft / 1000.0 + project->workingAreaWidth / 2000.0 - reference[0] : 0.0;
    const double dy = alignY ? project->workingAreaTop / 1000.0 - project->workingAreaHeight / 2000.0 - reference[1] : 0.0;
    const double dz = alignZ ? -reference[2] : 0.0;
    if (isGroupElement(element)) {
        static_cast<entityGroup *>(element)->translate(dx, dy, dz, useMatrix);
    } else if (useMatrix) {
        vado_matrix_translate(element->matrix, dx, dy, dz);
    } else if (element->points) {
        vado_geom_translate(element->points, static_cast<int>(element->pointCount), dx, dy, dz);
    }
}
