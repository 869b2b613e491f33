/*
 * Classifies elements by type, checks that geometry fits the project file's 32-bit fields and
 * shifts elements onto the working area's centre. geometryStorable runs a depth-first walk that
 * puts each number through toFixedPoint, discards the result and stops at the first that fails.
 * isGroupElement guards the casts to entityGroup in both the walk and the move, so a type it
 * accepts must really be an entityGroup.
 */
#include "model/elementGeometry.h"

#include "model/elementWalk.h"
#include "model/entityBase.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"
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

bool toFixedPoint(double value, double scale, int32_t &out)
{
    const double scaled = value * scale;
    if (!std::isfinite(scaled))
        return false;
    // Adding half with the value's sign and then cutting rounds away from zero: 1.23456 at scale
    // 10000 gives 12345.6, then 12346.1, then 12346; -1.23456 gives -12346.
    const double rounded = std::trunc(scaled + (scaled < 0 ? -0.5 : 0.5));
    // Both limits are exact in a double. The test must come before the cast, because converting a
    // value out of range is undefined.
    if (rounded < static_cast<double>(INT32_MIN) || rounded > static_cast<double>(INT32_MAX))
        return false;
    out = static_cast<int32_t>(rounded);
    return true;
}

namespace {

// Reports the first misfit in walk order: matrix, points, attachments, data input, then children.
// offending must not be null; a null element passes.
bool storableBelow(const entityBase *element, double *offending, int depth)
{
    if (!element)
        return true;
    int32_t fixed;
    if (element->matrix)
        for (int i = 0; i < 16; ++i)
            if (!toFixedPoint(element->matrix[i], MATRIX_FILE_SCALE, fixed)) {
                *offending = element->matrix[i];
                return false;
            }
    if (element->points)
        for (uint32_t i = 0; i < element->pointCount; ++i)
            for (double value : {element->points[i].x, element->points[i].y, element->points[i].z})
                if (!toFixedPoint(value, COORDINATE_FILE_SCALE, fixed)) {
                    *offending = value;
                    return false;
                }
    // Deeper than any pass goes: what lies below is neither drawn nor marked.
    if (vado_beyond_walk_depth(depth))
        return true;
    // The file holds an element's attachments and data-input member with it.
    if (!storableBelow(attachmentsOf(element), offending, depth + 1))
        return false;
    if (element->type == ENTITY_TYPE_PRIMARY &&
        !storableBelow(static_cast<const entityPrimary *>(element)->input, offending, depth + 1))
        return false;
    if (!isGroupElement(element))
        return true;
    for (const entityBase *child : static_cast<const entityGroup *>(element)->children)
        if (!storableBelow(child, offending, depth + 1))
            return false;
    return true;
}

} // namespace

bool geometryStorable(const entityBase *element, double *offending)
{
    double ignored = 0;
    return storableBelow(element, offending ? offending : &ignored, 0);
}

void moveElementTo(entityBase *element, projectData *project, bool alignX, bool alignY, bool alignZ,
                   const double *reference, bool useMatrix)
{
    if (!element || !project || !reference)
        return;
    // The working area is in thousandths of a millimetre, so dividing by 2000 gives half its width
    // in mm. Left -50000, width 100000 and reference 12 give -50 + 50 - 12 = -12.
    const double dx =
        alignX ? project->workingAreaLeft / 1000.0 + project->workingAreaWidth / 2000.0 - reference[0] : 0.0;
    // The top is the larger y, so half the height is subtracted to reach the centre.
    const double dy =
        alignY ? project->workingAreaTop / 1000.0 - project->workingAreaHeight / 2000.0 - reference[1] : 0.0;
    const double dz = alignZ ? -reference[2] : 0.0;
    if (isGroupElement(element)) {
        static_cast<entityGroup *>(element)->translate(dx, dy, dz, useMatrix);
    } else if (useMatrix) {
        vado_matrix_translate(element->matrix, dx, dy, dz);
    } else if (element->points) {
        vado_geom_translate(element->points, static_cast<int>(element->pointCount), dx, dy, dz);
    }
}
