/*
 * Decides whether a point on a 2D view touches an element, and which top-level child of a group
 * answers for the hit. findElementIn walks the root's children and asks hitTestElement, which
 * turns away unusable arguments and starts hitRecursive at depth 0. That one descends into groups
 * first and then compares the element's own transformed points. Nothing is cached or changed here.
 */
#include "canvas/hitTest.h"

#include "canvas/viewAxes.h"
#include "model/elementGeometry.h"
#include "model/entityBase.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/walkLimits.h"
#include "vado.h"

#include <cmath>

namespace {

// The tolerance holds for each masked axis by itself, so the area is a square, not a circle: with
// tolerance 1, offsets of 0.9 in both x and y still hit. Written as a negated <=, the tests also
// turn a NaN coordinate into a miss.
bool nearInMask(const geometryPoint &q, const double p[3], double tolerance, int axisMask)
{
    if ((axisMask & HIT_AXIS_X) && !(std::fabs(q.x - p[0]) <= tolerance))
        return false;
    if ((axisMask & HIT_AXIS_Y) && !(std::fabs(q.y - p[1]) <= tolerance))
        return false;
    if ((axisMask & HIT_AXIS_Z) && !(std::fabs(q.z - p[2]) <= tolerance))
        return false;
    // An empty mask skips the three tests above and would otherwise count as a hit everywhere.
    return (axisMask & (HIT_AXIS_X | HIT_AXIS_Y | HIT_AXIS_Z)) != 0;
}

// Whether both ends of the segment lie beyond tolerance on the same side
// of p in one of the masked axes; then no point of it is within tolerance,
// and the exact distance need not be computed.
inline bool segmentClearlyAway(const geometryPoint &a, const geometryPoint &b, const double p[3], double tolerance,
                               int axisMask)
{
    if (axisMask & HIT_AXIS_X) {
        // With p at 10 and tolerance 0.5 the band is 9.5 to 10.5: ends at 2 and 9 are dropped,
        // ends at 2 and 20 go on to the exact test.
        const double lo = p[0] - tolerance, hi = p[0] + tolerance;
        if ((a.x < lo && b.x < lo) || (a.x > hi && b.x > hi))
            return true;
    }
    if (axisMask & HIT_AXIS_Y) {
        const double lo = p[1] - tolerance, hi = p[1] + tolerance;
        if ((a.y < lo && b.y < lo) || (a.y > hi && b.y > hi))
            return true;
    }
    if (axisMask & HIT_AXIS_Z) {
        const double lo = p[2] - tolerance, hi = p[2] + tolerance;
        if ((a.z < lo && b.z < lo) || (a.z > hi && b.z > hi))
            return true;
    }
    return false;
}

bool hitRecursive(const entityBase *element, const double p[3], double tolerance, int axisMask, int depth)
{
    // Groups nest only as deep as files and users make them; the limit keeps
    // a hostile or corrupted nesting from exhausting the stack.
    if (!element || vado_beyond_walk_depth(depth))
        return false;
    if (isGroupElement(element)) {
        for (const entityBase *child : static_cast<const entityGroup *>(element)->children)
            if (hitRecursive(child, p, tolerance, axisMask, depth + 1))
                return true;
    }
    const uint32_t n = element->pointCount;
    const geometryPoint *points = element->transformedPoints;
    if (n == 0 || !points)
        return false;
    geometryPoint at{};
    at.x = p[0];
    at.y = p[1];
    at.z = p[2];
    for (uint32_t i = 0; i + 1 < n; ++i) {
        // Say points 1 and 2 of five have the jump flag: segment 0 to 1 is tested, point 1 is
        // skipped as the end of that segment, point 2 is tested as a lone dot, then segment 3 to
        // 4.
        if (!(points[i].flags & VADO_PT_JUMP)) {
            if (!segmentClearlyAway(points[i], points[i + 1], p, tolerance, axisMask) &&
                vado_vec_line_to_dot_is_dist(&points[i], &points[i + 1], &at, tolerance, axisMask))
                return true;
        } else if (i == 0 || (points[i - 1].flags & VADO_PT_JUMP)) {
            if (nearInMask(points[i], p, tolerance, axisMask))
                return true;
        }
    }
    return nearInMask(points[n - 1], p, tolerance, axisMask);
}

} // namespace

int hitAxisMaskForView(int view)
{
    return viewAxisMask(view);
}

bool hitTestElement(const entityBase *element, const double p[3], double tolerance, int axisMask)
{
    if (tolerance < 0 || !(axisMask & (HIT_AXIS_X | HIT_AXIS_Y | HIT_AXIS_Z)))
        return false;
    return hitRecursive(element, p, tolerance, axisMask, 0);
}

entityBase *findElementIn(entityGroup *root, const double p[3], double tolerance, int axisMask, bool includeBitmaps,
                          hitLayerFilter layerVisible)
{
    if (!root || !(axisMask & (HIT_AXIS_X | HIT_AXIS_Y | HIT_AXIS_Z)))
        return nullptr;
    for (entityBase *child : root->children) {
        // The filter is checked first because calling an empty std::function throws.
        const bool visible = !layerVisible || layerVisible(child->layer);
        // Light-table images are never found; a scanner bitmap is, by its
        // points like any element, and inside its box when bitmaps are
        // asked for.
        if (visible && child->type != ENTITY_TYPE_IMAGE && hitTestElement(child, p, tolerance, axisMask))
            return child;
        // Attachments are tried in the same pass, so a primary hit through one wins over a later
        // sibling.
        if (child->type == ENTITY_TYPE_PRIMARY && visible) {
            const entityGroup *attachments = static_cast<entityPrimary *>(child)->attachments;
            if (!attachments)
                continue;
            for (const entityBase *attachment : attachments->children)
                if (attachment->type == ENTITY_TYPE_ADDITIONAL && hitTestElement(attachment, p, tolerance, axisMask))
                    return child;
        }
    }
#if !QV_EDITION_TOOL
    // This is a second pass so that a hit on drawn geometry wins over a bitmap's box. Y grows
    // upwards here: the bottom edge is the lower bound.
    if (includeBitmaps) {
        for (entityBase *child : root->children)
            if (child->type == ENTITY_TYPE_SCANNER_BITMAP && child->topLeft.x <= p[0] && p[0] <= child->bottomRight.x &&
                child->bottomRight.y <= p[1] && p[1] <= child->topLeft.y)
                return child;
    }
#else
    (void)includeBitmaps;
#endif
    return nullptr;
}
