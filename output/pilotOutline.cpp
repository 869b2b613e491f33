/*
 * Turns an element tree into the point list that the pilot preview follows. The job walk feeds a
 * visitor, which drops what a job would not mark and passes the rest, with the copy offset, to a
 * mode-dependent step. That step either widens one common box or appends points to an array that
 * grows through a single helper. The array belongs to the build until the walk has succeeded and
 * the correction has been applied; only then does the target receive it.
 */
#include "output/pilotOutline.h"

#include "model/elementGeometry.h"
#include "model/elementWalk.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/projectData.h"
#include "model/resultCodes.h"
#include "output/dataProcessing.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

bool excluded(const entityBase *element)
{
    return (element->flags & (ENTITY_FLAG_NOT_PROCESSED | ENTITY_FLAG_OUTPUT_BY_GROUP)) != 0;
}

bool hasOwnGeometry(const entityBase *element)
{
    // An element without a descriptor counts as having geometry.
    return !(element->descriptor && (element->descriptor->flags & DESCRIPTOR_FLAG_NO_GEOMETRY));
}

bool hasPoints(const entityBase *element)
{
    return element->transformedPoints && element->pointCount > 0;
}

// Visits every element whose geometry a job on the walk's start marks,
// with the copy offset of the visit: the job walk's rule (walkRules::output)
// with the job's own tests of flags and geometry (dataProcessing::walk).
template <typename Visit> struct markedVisitor : elementVisitor {
    Visit &visit;

    explicit markedVisitor(Visit &visit) : visit(visit) {}
    int element(entityBase *element, const walkOffset &at)
    {
        // A bitmap is not asked for points, since boxOf can fall back on its corners. Its visit
        // gets height offset 0.0 in place of the walk's z.
        if (element->type == ENTITY_TYPE_SCANNER_BITMAP)
            return excluded(element) ? RESULT_OK : visit(element, at.x, at.y, 0.0);
        if (element->type != ENTITY_TYPE_PRIMARY && element->type != ENTITY_TYPE_ADDITIONAL)
            return RESULT_OK;
        // This comes before the flag test because the two results differ: here the walk is told to
        // leave out the attachments too, while an excluded or pointless element returns RESULT_OK
        // and asks for no such thing.
        if (!hasOwnGeometry(element))
            return WALK_SKIP_ATTACHMENTS;
        if (!excluded(element) && hasPoints(element))
            return visit(element, at.x, at.y, at.z);
        return RESULT_OK;
    }
    int attachment(entityBase *attachment, const walkOffset &at)
    {
        if (excluded(attachment) || !hasPoints(attachment))
            return RESULT_OK;
        return visit(attachment, at.x, at.y, at.z);
    }
};

// Only the largest z is kept, because the rectangle made from a box lies at one height. The empty
// flag keeps the initial zeros out of the limits: a first point at x = 5 gives 5 to 5, not 0 to 5.
struct box {
    double minX = 0, minY = 0, maxX = 0, maxY = 0, maxZ = 0;
    bool empty = true;

    void add(double x, double y, double z)
    {
        if (empty) {
            minX = maxX = x;
            minY = maxY = y;
            maxZ = z;
            empty = false;
            return;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        maxZ = std::max(maxZ, z);
    }
};

// The box of an element's transformed points at an offset; a scanner
// bitmap without points has the corners of its bounding box.
box boxOf(const entityBase *element, double dx, double dy, double dz)
{
    box b;
    const geometryPoint *p = element->transformedPoints;
    if (p)
        for (uint32_t i = 0; i < element->pointCount; ++i)
            b.add(p[i].x + dx, p[i].y + dy, p[i].z + dz);
    // Testing the box rather than the pointer covers both a null array and a count of zero.
    if (b.empty) {
        b.add(element->topLeft.x + dx, element->topLeft.y + dy, element->topLeft.z + dz);
        b.add(element->bottomRight.x + dx, element->bottomRight.y + dy, element->bottomRight.z + dz);
    }
    return b;
}

bool appendPoints(geometryPoint **points, int *count, const geometryPoint *source, uint32_t n, double dx, double dy,
                  double dz)
{
    if (n == 0)
        return true;
    // Comparing with the room left avoids an overflowing sum and makes the cast of n to int below
    // fit. With *count at INT_MAX - 2, three more points are refused and two are accepted.
    if (n > static_cast<uint32_t>(INT_MAX - *count))
        return false;
    geometryPoint *grown = vado_geom_append(*points, *count, source, static_cast<int>(n), dx, dy, dz);
    // The caller's pointer and count change only after success, so on failure the caller still
    // holds the earlier array and must release it.
    if (!grown)
        return false;
    *points = grown;
    *count += static_cast<int>(n);
    // The element's part ends with a jump to whatever comes next.
    (*points)[*count - 1].flags |= VADO_PT_JUMP;
    return true;
}

} // namespace

bool appendRectangle(geometryPoint **points, int *count, double minX, double minY, double maxX, double maxY, double z)
{
    geometryPoint corners[5];
    std::memset(corners, 0, sizeof corners);
    // Limits 0, 0, 10, 5 give (0,5), (10,5), (10,0), (0,0), (0,5); the fifth corner repeats the
    // first to close the path.
    const double xs[5] = {minX, maxX, maxX, minX, minX};
    const double ys[5] = {maxY, maxY, minY, minY, maxY};
    for (int i = 0; i < 5; ++i) {
        corners[i].x = xs[i];
        corners[i].y = ys[i];
        corners[i].z = z;
    }
    corners[4].flags = VADO_PT_JUMP;
    return appendPoints(points, count, corners, 5, 0, 0, 0);
}

bool appendOutline(geometryPoint **points, int *count, const entityBase *element, double dx, double dy, double dz)
{
    // Points added here keep their own heights, unlike a rectangle's corners.
    if (!isGroupElement(element) && element->type != ENTITY_TYPE_SCANNER_BITMAP && element->transformedPoints &&
        element->pointCount >= 1 && element->pointCount <= 3)
        return appendPoints(points, count, element->transformedPoints, element->pointCount, dx, dy, dz);
    const box b = boxOf(element, dx, dy, dz);
    if (b.empty)
        return true;
    return appendRectangle(points, count, b.minX, b.minY, b.maxX, b.maxY, b.maxZ);
}

bool appendShape(geometryPoint **points, int *count, const entityBase *element, double dx, double dy, double dz)
{
    if (element->type == ENTITY_TYPE_SCANNER_BITMAP)
        return appendOutline(points, count, element, dx, dy, dz);
    // No points is a success that adds nothing; false is kept for a failed append.
    if (!element->transformedPoints)
        return true;
    return appendPoints(points, count, element->transformedPoints, element->pointCount, dx, dy, dz);
}

void applyPilotCorrection(geometryPoint *points, int count, const projectData *project)
{
    if (!points || !project)
        return;
    // The top edge is the larger y, so the centre lies half a height below it. Example in x: left
    // 0 and width 100000 give a centre of 50; with factor 1010000 and offset 500, x = 60 becomes
    // 10 * 1.01 + 0.5 + 50 = 60.6.
    const double cx = (project->workingAreaLeft + project->workingAreaWidth / 2.0) / 1000.0;
    const double cy = (project->workingAreaTop - project->workingAreaHeight / 2.0) / 1000.0;
    const double fx = project->pilotFactorX / 1000000.0, fy = project->pilotFactorY / 1000000.0;
    const double ox = project->pilotOffsetX / 1000.0, oy = project->pilotOffsetY / 1000.0;
    for (int i = 0; i < count; ++i) {
        points[i].x = (points[i].x - cx) * fx + ox + cx;
        points[i].y = (points[i].y - cy) * fy + oy + cy;
    }
}

int buildPilotOutline(entityBase *target, entityBase *source, int mode, const projectData *project)
{
    if (!target)
        return RESULT_NO_MEMORY;
    // The old points go before the walk starts, so every later failure leaves the target empty.
    if (target->transformedPoints)
        vado_geom_release(target->transformedPoints);
    target->transformedPoints = nullptr;
    target->pointCount = 0;

    geometryPoint *points = nullptr;
    int count = 0;
    box total;
    int result = RESULT_OK;
    auto visit = [&](const entityBase *element, double dx, double dy, double dz) -> int {
        switch (mode) {
        case OUTLINE_TOTAL: {
            const box b = boxOf(element, dx, dy, dz);
            if (!b.empty) {
                // Two opposite corners are enough to widen the total box in x and y.
                total.add(b.minX, b.minY, b.maxZ);
                total.add(b.maxX, b.maxY, b.maxZ);
            }
            return RESULT_OK;
        }
        case OUTLINE_ELEMENTS:
            return appendOutline(&points, &count, element, dx, dy, dz) ? RESULT_OK : RESULT_NO_MEMORY;
        // Any mode other than the two above is treated as real shapes.
        default:
            return appendShape(&points, &count, element, dx, dy, dz) ? RESULT_OK : RESULT_NO_MEMORY;
        }
    };
    // The visitor holds a reference to the lambda, which must therefore outlive the walk.
    markedVisitor<decltype(visit)> marked(visit);
    result = walkElements(source, walkRules::output(), marked);
    // The common rectangle can be appended only now, when every visit has widened the box. If
    // nothing was visited the box is still empty, and the result is RESULT_OK with no points.
    if (result == RESULT_OK && mode == OUTLINE_TOTAL && !total.empty &&
        !appendRectangle(&points, &count, total.minX, total.minY, total.maxX, total.maxY, total.maxZ))
        result = RESULT_NO_MEMORY;
    if (result != RESULT_OK) {
        // A walk that stops partway may have appended some elements already; this partial array
        // never reaches the target.
        if (points)
            vado_geom_release(points);
        return result;
    }
    applyPilotCorrection(points, count, project);
    // Ownership passes to the target here, and the next build on the same target releases the
    // array.
    target->transformedPoints = points;
    target->pointCount = static_cast<uint32_t>(count);
    return RESULT_OK;
}
