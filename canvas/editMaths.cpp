/*
 * Finds the edit handle under the pointer and turns one pointer movement into a change of the
 * geometry. The hover half converts the selection's box to view pixels, compares the pointer with
 * squares around it, and returns a mode; the drag half takes that mode back and computes a step
 * from the box and the pointer's change. Steps for the selection group are plain values until
 * applySelectionStep carries them out, while slants, dots and pairs have functions that write to
 * the element directly. No state is kept between calls, so the box passed in must be the one
 * before the step.
 */
#include "canvas/editMaths.h"

#include "model/elementGeometry.h"
#include "model/entityBase.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"

#include <climits>
#include <cmath>
#include <cstdlib>

editBox editBoxOf(const geometryPoint &topLeft, const geometryPoint &bottomRight)
{
    // The corners mix low and high ends: topLeft (0, 50, 10) with bottomRight (80, 0, 0) gives lo
    // (0, 0, 0) and hi (80, 50, 10). Only x takes its low end from topLeft.
    editBox b;
    b.lo[AXIS_X] = topLeft.x;
    b.hi[AXIS_X] = bottomRight.x;
    b.lo[AXIS_Y] = bottomRight.y;
    b.hi[AXIS_Y] = topLeft.y;
    b.lo[AXIS_Z] = bottomRight.z;
    b.hi[AXIS_Z] = topLeft.z;
    return b;
}

namespace {

// The selection's box in the view's window axes.
struct handleBox {
    bool valid = false;
    int64_t hMin = 0, hMax = 0, vMin = 0, vMax = 0;
    int64_t hHalf = 0, vHalf = 0;
};

// Picks the two model axes the view shows and converts their ends to pixels. A view without axes
// leaves the box invalid, and so does an empty selection. The handle tests check valid first and
// then dereference viewAxesOf without another null check, so valid must keep implying that the
// axes exist.
handleBox boxInView(const handleQuery &q)
{
    handleBox b;
    const viewAxes *axes = viewAxesOf(q.view.view);
    if (!axes)
        return b;
    const int h = axes->horizontal, v = axes->vertical;
    b.hMin = canvasAxisPixel(q.view, h, q.box.lo[h]);
    b.hMax = canvasAxisPixel(q.view, h, q.box.hi[h]);
    b.vMin = canvasAxisPixel(q.view, v, q.box.lo[v]);
    b.vMax = canvasAxisPixel(q.view, v, q.box.hi[v]);
    b.hHalf = q.halves[h];
    b.vHalf = q.halves[v];
    b.valid = q.selected;
    return b;
}

// Both ends count, so a square from 100 to 110 accepts 11 pixel positions, and neighbouring areas
// that share an edge both accept that edge.
bool within(int64_t value, int64_t low, int64_t high)
{
    return low <= value && value <= high;
}

bool isPictureElement(const entityBase *e)
{
    return e && (e->type == ENTITY_TYPE_IMAGE || e->type == ENTITY_TYPE_SCANNER_BITMAP);
}

// Scale, aspect and side handles: two points at least; in the side views
// only for one selected element that is not a picture.
bool scaleHandlesOffered(const handleQuery &q)
{
    if (q.selectionPoints < 2)
        return false;
    // A selection of several elements has a null single and so gets no scale handles in the side
    // views, whatever it contains.
    if (q.view.view == VIEW_RIGHT || q.view.view == VIEW_FRONT)
        return q.single && !isPictureElement(q.single);
    return true;
}

handleHit hit(int mode, handleCursor cursor, const char *status)
{
    handleHit h;
    h.mode = mode;
    h.cursor = cursor;
    h.status = status;
    return h;
}

} // namespace

int handleHalfPixels(double zoom, double extent)
{
    const double v = std::round(zoom / 2 * extent);
    // Written as a negated comparison so that NaN also ends here instead of reaching the cast,
    // which is undefined for NaN and for values outside int. At zoom 4 an extent of 25 gives 50,
    // while an extent of 2e9 gives 4e9 and is cut to INT32_MAX below.
    if (!(v > INT32_MIN))
        return INT32_MIN;
    if (!(v < INT32_MAX))
        return INT32_MAX;
    return static_cast<int>(v);
}

// Reads the box stored in the group, so it must be current: FindEditHandle calls updateBoundingBox
// just before. The query keeps the single pointer without owning it, so the element has to outlive
// the query.
handleQuery handleQueryOf(const canvasViewState &view, const entityGroup &selection, const entityBase *single,
                          int pointerH, int pointerV)
{
    handleQuery q;
    q.view = view;
    q.box = editBoxOf(selection.topLeft, selection.bottomRight);
    q.selected = selection.getChildCount() > 0;
    q.selectionPoints = selection.pointCount;
    q.single = single;
    q.pointerH = pointerH;
    q.pointerV = pointerV;
    for (int a = 0; a < 3; ++a)
        q.halves[a] = handleHalfPixels(view.zoom, q.box.hi[a] - q.box.lo[a]);
    return q;
}

namespace {

// The handle squares, 10 pixels on a side, around the box in view pixels.
enum handlePlace {
    TOP_RIGHT,
    BOTTOM_LEFT,
    BOTTOM_RIGHT,
    TOP_LEFT,
    BOTTOM_MIDDLE,
    RIGHT_MIDDLE,
    TOP_MIDDLE,
    LEFT_MIDDLE
};

// The corner squares touch the box at its corner and extend outwards; the middle ones are centred
// on a side and lie outside it. For a box of 100 to 200 across and 50 to 90 up, the halves are 50
// and 20, so the middles are 150 and 70, and LEFT_MIDDLE covers 90 to 100 across and 65 to 75 up.
bool onHandle(const handleQuery &q, const handleBox &b, handlePlace place)
{
    const int64_t X = q.pointerH, Y = q.pointerV;
    const int64_t midH = b.hMin + b.hHalf, midV = b.vMax - b.vHalf;
    switch (place) {
    case TOP_RIGHT:
        return within(X, b.hMax, b.hMax + 10) && within(Y, b.vMax, b.vMax + 10);
    case BOTTOM_LEFT:
        return within(X, b.hMin - 10, b.hMin) && within(Y, b.vMin - 10, b.vMin);
    case BOTTOM_RIGHT:
        return within(X, b.hMax, b.hMax + 10) && within(Y, b.vMin - 10, b.vMin);
    case TOP_LEFT:
        return within(X, b.hMin - 10, b.hMin) && within(Y, b.vMax, b.vMax + 10);
    case BOTTOM_MIDDLE:
        return within(X, midH - 5, midH + 5) && within(Y, b.vMin - 10, b.vMin);
    case RIGHT_MIDDLE:
        return within(X, b.hMax, b.hMax + 10) && within(Y, midV - 5, midV + 5);
    case TOP_MIDDLE:
        return within(X, midH - 5, midH + 5) && within(Y, b.vMax, b.vMax + 10);
    case LEFT_MIDDLE:
        return within(X, b.hMin - 10, b.hMin) && within(Y, midV - 5, midV + 5);
    }
    return false;
}

// Of two handles that may overlap, the one the view tries first.
handleHit firstOf(bool onA, const handleHit &a, bool onB, const handleHit &b, bool aFirst)
{
    // Handles overlap on small boxes. With a box of 100 to 108 both ways, the right middle covers
    // 108 to 118 by 99 to 109 and the bottom middle 99 to 109 by 90 to 100, so a pointer at (108,
    // 100) is on both and aFirst decides. With one match the order does not matter.
    if (onA && (aFirst || !onB))
        return a;
    if (onB)
        return b;
    return {};
}

} // namespace

handleHit moveHandleAt(const handleQuery &q)
{
    const handleBox b = boxInView(q);
    if (!b.valid)
        return {};
    const int64_t X = q.pointerH, Y = q.pointerV;
    const bool inFrame = within(X, b.hMin - 10, b.hMax + 10) && within(Y, b.vMin - 10, b.vMax + 10);
    const bool inBox = within(X, b.hMin, b.hMax) && within(Y, b.vMin, b.vMax);
    // The box's edge counts as inside, so the pixels on it do not start a move. The handle squares
    // lie within this frame, which is why boxHandleAt must try the move last.
    if (!inFrame || inBox)
        return {};
    return hit(EDIT_MODE_MOVE, HANDLE_CURSOR_HAND, "Change position");
}

handleHit scaleHandleAt(const handleQuery &q)
{
    const handleBox b = boxInView(q);
    if (!b.valid || !scaleHandlesOffered(q))
        return {};
    return firstOf(onHandle(q, b, TOP_RIGHT), hit(EDIT_MODE_SCALE_TOP_RIGHT, HANDLE_CURSOR_SIZENESW, "Scale freely"),
                   onHandle(q, b, BOTTOM_LEFT),
                   hit(EDIT_MODE_SCALE_BOTTOM_LEFT, HANDLE_CURSOR_SIZENESW, "Scale freely"),
                   viewAxesOf(q.view.view)->topRightCornerFirst);
}

handleHit aspectHandleAt(const handleQuery &q)
{
    const handleBox b = boxInView(q);
    if (!b.valid || !scaleHandlesOffered(q) || !onHandle(q, b, BOTTOM_RIGHT))
        return {};
    return hit(EDIT_MODE_SCALE_ASPECT, HANDLE_CURSOR_SIZENWSE, "Scale and keep aspect ratio");
}

handleHit rotateHandleAt(const handleQuery &q)
{
    const handleBox b = boxInView(q);
    // With several elements selected, single is null and isPictureElement is false, so rotation is
    // offered to them in the side views too, unlike scaling.
    if (!b.valid || q.selectionPoints < 2 || isPictureElement(q.single) || !onHandle(q, b, TOP_LEFT))
        return {};
    // The rotation modes follow the axis order of the axis turned about.
    const int mode = EDIT_MODE_ROTATE_RIGHT_VIEW + viewAxesOf(q.view.view)->depth;
    // A view looking along z has depth 2, so the mode is 8 + 2 = 10; rotateStep subtracts the 8
    // again to recover the axis.
    return hit(mode, HANDLE_CURSOR_RIGHT_ARROW, "Rotate element");
}

handleHit sideHandleAt(const handleQuery &q)
{
    const handleBox b = boxInView(q);
    if (!b.valid || !scaleHandlesOffered(q))
        return {};
    return firstOf(
        onHandle(q, b, RIGHT_MIDDLE), hit(EDIT_MODE_RESIZE_RIGHT, HANDLE_CURSOR_SIZEWE, "Resize with single side"),
        onHandle(q, b, BOTTOM_MIDDLE), hit(EDIT_MODE_RESIZE_BOTTOM, HANDLE_CURSOR_SIZENS, "Resize with single side"),
        viewAxesOf(q.view.view)->rightSideFirst);
}

handleHit slantHandleAt(const handleQuery &q)
{
    const entityBase *e = q.single;
    const handleBox b = boxInView(q);
    // Unlike the box handles, a slant writes to one element's own matrix, so it needs a single
    // element that is not a group.
    if (!b.valid || !e || q.selectionPoints < 3 || isPictureElement(e) || isGroupElement(e))
        return {};
    // The slant modes name the axis that moves.
    const viewAxes &axes = *viewAxesOf(q.view.view);
    return firstOf(onHandle(q, b, TOP_MIDDLE),
                   hit(EDIT_MODE_SLANT_X + axes.horizontal, HANDLE_CURSOR_SIZEWE, "Slant element"),
                   onHandle(q, b, LEFT_MIDDLE),
                   hit(EDIT_MODE_SLANT_X + axes.vertical, HANDLE_CURSOR_SIZENS, "Slant element"), axes.topSlantFirst);
}

handleHit boxHandleAt(const handleQuery &q)
{
    // The first hit wins, so this order settles overlaps between different kinds of handle;
    // firstOf settles them within one kind.
    for (handleHit (*test)(const handleQuery &) :
         {rotateHandleAt, sideHandleAt, aspectHandleAt, scaleHandleAt, moveHandleAt}) {
        if (const handleHit found = test(q))
            return found;
    }
    return {};
}

bool dotUnderPointer(const canvasViewState &view, const geometryPoint &p, int pointerH, int pointerV, int tolerance)
{
    const viewAxes *axes = viewAxesOf(view.view);
    if (!axes)
        return false;
    const int64_t h = canvasAxisPixel(view, axes->horizontal, axisCoordinate(p, axes->horizontal));
    const int64_t v = canvasAxisPixel(view, axes->vertical, axisCoordinate(p, axes->vertical));
    const int64_t X = pointerH, Y = pointerV;
    // The area is a square, not a circle: with tolerance 5, a pointer 5 pixels off along both axes
    // still hits.
    return std::llabs(X - h) <= tolerance && std::llabs(Y - v) <= tolerance;
}

// Recursive search that stops at the first accepted element. Null entries in a child list are
// harmless, since the call made for them returns null at once.
entityBase *findDotElement(entityBase *e, const std::function<bool(entityBase *)> &visit)
{
    if (!e)
        return nullptr;
    if (isGroupElement(e))
        for (entityBase *member : static_cast<entityGroup *>(e)->children)
            if (entityBase *found = findDotElement(member, visit))
                return found;
    // The members come before the group and the attachments after their owner, so where points
    // coincide a member wins over its group and an element over its attachments.
    if (visit(e))
        return e;
    // The attachments' children are searched one by one; the group that holds them is not itself
    // offered to visit.
    if (e->type == ENTITY_TYPE_PRIMARY)
        if (entityGroup *attachments = static_cast<entityPrimary *>(e)->attachments)
            for (entityBase *attachment : attachments->children)
                if (entityBase *found = findDotElement(attachment, visit))
                    return found;
    return nullptr;
}

dotHit findDotAt(entityBase *e, const canvasViewState &view, int pointerH, int pointerV, int tolerance)
{
    dotHit hit;
    // The returned element is ignored because the visitor has already stored it in hit together
    // with the point's index. Returning false, as for an element without transformed points, lets
    // the search go on to the next one.
    findDotElement(e, [&](entityBase *candidate) {
        if (!candidate->transformedPoints)
            return false;
        for (uint32_t i = 0; i < candidate->pointCount; ++i)
            if (dotUnderPointer(view, candidate->transformedPoints[i], pointerH, pointerV, tolerance)) {
                hit = {candidate, static_cast<int>(i)};
                return true;
            }
        return false;
    });
    return hit;
}

pairHit findPairAt(const entityBase &e, const canvasViewState &view, const double pointerMm[3], int pointerH,
                   int pointerV, int tolerance)
{
    pairHit result;
    if (!e.pairs || e.pairCount == 0)
        return result;
    const int mask = viewAxisMask(view.view);
    // Pixel tolerances are divided by this to get millimetres, so a zero or negative zoom is
    // replaced by 1.
    const double z = view.zoom > 0 ? view.zoom : 1.0;
    geometryPoint pointer{};
    pointer.x = pointerMm[0];
    pointer.y = pointerMm[1];
    pointer.z = pointerMm[2];
    for (uint32_t i = 0; i < e.pairCount; ++i) {
        const geometryPair &pair = e.pairs[i];
        // Despite its name, this field is read as a set of flag bits; the pair's position in the
        // array is i. A pair with no bits set is skipped.
        const unsigned char flags = pair.index;
        if (flags == 0)
            continue;
        if (pair.kind == 4) {
            geometryPoint p{};
            p.x = pair.x0;
            p.y = pair.y0;
            p.z = pair.z0;
            // With bit 4 set but no matrix, the coordinates are used as they stand.
            if ((flags & 0x10) && e.matrix)
                vado_matrix_multiply_point(e.matrix, &p, &p);
            // A point under the pointer without any of bits 0 to 2 does not end the search; a
            // later pair can still be found. Line pairs behave differently below.
            if (dotUnderPointer(view, p, pointerH, pointerV, tolerance) && (flags & 0x07)) {
                result.mode = EDIT_MODE_PAIR_POINT;
                result.cursor = HANDLE_CURSOR_HAND;
                result.index = static_cast<int>(i);
                return result;
            }
        } else if (pair.kind == 1) {
            geometryPoint a{}, b{};
            a.x = pair.x0;
            a.y = pair.y0;
            b.x = pair.x1;
            b.y = pair.y1;
            bool near = false;
            // The distances are in pixels and become model units through the zoom: at zoom 4 they
            // are 0.5, 1.25 and 2.5 mm. The mask passes the view's axes to the distance test.
            for (double pixels : {2.0, 5.0, 10.0})
                if (!near && vado_vec_line_to_dot_is_dist(&a, &b, &pointer, pixels / z, mask))
                    near = true;
            if (!near)
                continue;
            // Bit 0 is tested first, so a line with both bits set moves sideways.
            if (flags & 0x01) {
                result.mode = EDIT_MODE_PAIR_HORIZONTAL;
                result.cursor = HANDLE_CURSOR_SIZEWE;
                result.index = static_cast<int>(i);
            } else if (flags & 0x02) {
                result.mode = EDIT_MODE_PAIR_VERTICAL;
                result.cursor = HANDLE_CURSOR_SIZENS;
                result.index = static_cast<int>(i);
            }
            // Reached for any line under the pointer. Without bit 0 or 1 the result still has
            // EDIT_MODE_NONE, which FindPairUnderPointer treats as nothing found.
            return result;
        }
    }
    return result;
}

// ---------------------------------------------------------------------------
// Drag steps

namespace {

// A factor an edit may apply: positive and finite.
bool usableFactor(double f)
{
    return std::isfinite(f) && f > 0.0;
}

// Scales by the factors and moves the anchor back where it was.
selectionStep scaleAbout(const double factors[3], const double anchor[3])
{
    selectionStep step;
    // All factors are checked before the step gets a kind, so one unusable axis refuses the whole
    // step rather than scaling the other two.
    for (int a = 0; a < 3; ++a)
        if (!usableFactor(factors[a]))
            return step;
    step.kind = selectionStep::SCALE;
    for (int a = 0; a < 3; ++a) {
        step.factors[a] = factors[a];
        // Scaling about the origin moves the anchor to factor * anchor, and the shift takes that
        // back. Factor 1.5 with anchor 20 puts it at 30, so the shift is -10.
        step.shift[a] = -(factors[a] * anchor[a] - anchor[a]);
    }
    return step;
}

// Scales one axis by the factor; the anchor keeps its place on it.
selectionStep scaleAxis(int axis, double factor, double anchor)
{
    // The other two axes keep the defaults, factor 1 and shift 0, and so stay unchanged.
    selectionStep step;
    if (!usableFactor(factor))
        return step;
    step.kind = selectionStep::SCALE;
    step.factors[axis] = factor;
    step.shift[axis] = -(factor * anchor - anchor);
    return step;
}

double extent(const editBox &box, int axis)
{
    return box.hi[axis] - box.lo[axis];
}

// The view's horizontal (or vertical) axis and the box's extent along it;
// false for a view that is not 2D or a box without extent there.
bool viewExtent(int view, const editBox &box, bool horizontal, int &axis, double &e)
{
    const viewAxes *axes = viewAxesOf(view);
    if (!axes)
        return false;
    axis = horizontal ? axes->horizontal : axes->vertical;
    e = extent(box, axis);
    // An inverted box or a NaN extent fails this too, so callers can divide by e.
    return e > 0;
}

} // namespace

selectionStep moveStep(const dragDelta &d)
{
    selectionStep step;
    // One non-finite component drops the whole movement, so the other axes do not move alone.
    if (!std::isfinite(d.mm[0]) || !std::isfinite(d.mm[1]) || !std::isfinite(d.mm[2]))
        return step;
    step.kind = selectionStep::MOVE;
    for (int a = 0; a < 3; ++a)
        step.shift[a] = d.mm[a];
    return step;
}

selectionStep scaleFromTopRightStep(const editBox &box, const dragDelta &d)
{
    // The highest corner follows the pointer; an axis without extent keeps
    // its size.
    double factors[3];
    // For an axis from 20 to 60 and a step of 10, the factor is 50 / 40 = 1.25. Scaling gives 25
    // to 75 and the shift of -5 gives 20 to 70. The depth axis has a zero step and gets factor 1.
    // A step of -40 would give 0, which scaleAbout refuses.
    for (int a = 0; a < 3; ++a) {
        const double e = extent(box, a);
        factors[a] = e > 0 ? (e + d.mm[a]) / e : 1.0;
    }
    return scaleAbout(factors, box.lo);
}

selectionStep scaleFromBottomLeftStep(const editBox &box, const dragDelta &d)
{
    double factors[3];
    // The step is subtracted because moving the low end down enlarges the box: 20 to 60 with a
    // step of -10 gives factor 1.25, and a shift of -15 turns 25 to 75 into 10 to 60.
    for (int a = 0; a < 3; ++a) {
        const double e = extent(box, a);
        factors[a] = e > 0 ? (e - d.mm[a]) / e : 1.0;
    }
    return scaleAbout(factors, box.hi);
}

selectionStep scaleKeepAspectStep(int view, const editBox &box, const dragDelta &d)
{
    int h;
    double e;
    if (!viewExtent(view, box, true, h, e))
        return {};
    // The vertical movement has no influence. A horizontal extent of 50 with a step of 5 scales
    // all three axes by 1.1.
    const double s = (e + d.mm[h]) / e;
    // The corner opposite the dragged one stays: the low end of the
    // horizontal axis, the top of the vertical one, and along the depth the
    // box's top-left corner (least x, greatest y and z).
    const double anchor[3] = {box.lo[AXIS_X], h == AXIS_Y ? box.lo[AXIS_Y] : box.hi[AXIS_Y], box.hi[AXIS_Z]};
    const double factors[3] = {s, s, s};
    return scaleAbout(factors, anchor);
}

selectionStep resizeBottomStep(int view, const editBox &box, const dragDelta &d)
{
    int v;
    double e;
    if (!viewExtent(view, box, false, v, e))
        return {};
    // View pixels count upwards, so dragging down is a negative step and enlarges the box: extent
    // 30 with a step of -6 gives 36 / 30 = 1.2, with the top as anchor.
    return scaleAxis(v, (e - d.mm[v]) / e, box.hi[v]);
}

selectionStep resizeRightStep(int view, const editBox &box, const dragDelta &d)
{
    int h;
    double e;
    if (!viewExtent(view, box, true, h, e))
        return {};
    if (h == AXIS_Y) {
        // A step as long as the box (or longer) leaves nothing to divide by.
        if (!(e - d.mm[h] > 0))
            return {};
        // Extent 50 with a step of 10 gives 50 / 40 = 1.25, where the formula for the other axes
        // gives 1.2. Backward steps enlarge the divisor, so here the factor stays positive however
        // far they go.
        return scaleAxis(h, e / (e - d.mm[h]), box.lo[h]);
    }
    return scaleAxis(h, (e + d.mm[h]) / e, box.lo[h]);
}

selectionStep rotateStep(int mode, const dragDelta &d)
{
    const int axis = mode - EDIT_MODE_ROTATE_RIGHT_VIEW;
    const viewAxes *axes = viewAxesOf(viewAlongAxis(axis));
    if (!axes)
        return {};
    // A vertical movement turns by a degree per pixel, a horizontal one by
    // a tenth; upwards and to the right are positive.
    const double angle = 0.1 * d.h + 1.0 * d.v;
    // 20 pixels to the right and 3 upwards give 5 degrees; 10 to the left and 1 upwards cancel
    // out, and no step is made.
    if (angle == 0)
        return {};
    selectionStep step;
    step.kind = selectionStep::TURN;
    // The sign makes up for views that show their axis from the opposite side, so the same hand
    // movement turns the picture the same way on screen.
    step.angles[axis] = axes->turnSign > 0 ? angle : -angle;
    return step;
}

// Only modes that change the whole group are listed. Slant, dot and pair modes fall to the
// default, since slantStepFor, moveDot and movePair handle them. The free scales need no view
// because the delta is already zero along the depth.
selectionStep selectionStepFor(int mode, int view, const editBox &box, const dragDelta &d)
{
    switch (mode) {
    case EDIT_MODE_MOVE:
        return moveStep(d);
    case EDIT_MODE_SCALE_TOP_RIGHT:
        return scaleFromTopRightStep(box, d);
    case EDIT_MODE_SCALE_BOTTOM_LEFT:
        return scaleFromBottomLeftStep(box, d);
    case EDIT_MODE_SCALE_ASPECT:
        return scaleKeepAspectStep(view, box, d);
    case EDIT_MODE_RESIZE_BOTTOM:
        return resizeBottomStep(view, box, d);
    case EDIT_MODE_RESIZE_RIGHT:
        return resizeRightStep(view, box, d);
    case EDIT_MODE_ROTATE_RIGHT_VIEW:
    case EDIT_MODE_ROTATE_FRONT_VIEW:
    case EDIT_MODE_ROTATE_TOP_VIEW:
        return rotateStep(mode, d);
    default:
        return {};
    }
}

void applySelectionStep(entityGroup &group, const selectionStep &step)
{
    switch (step.kind) {
    case selectionStep::MOVE:
        group.translate(step.shift[0], step.shift[1], step.shift[2], true);
        break;
    case selectionStep::SCALE:
        // The scale must come first because the shift was computed for the scaled box. With factor
        // 1.25 and shift -5, an anchor at 20 goes to 25 and back to 20; shifting first would leave
        // it at 18.75.
        group.scale(step.factors[0], step.factors[1], step.factors[2]);
        group.translate(step.shift[0], step.shift[1], step.shift[2], true);
        break;
    case selectionStep::TURN:
        group.rotate(step.angles[0], step.angles[1], step.angles[2]);
        break;
    default:
        break;
    }
}

slantStep slantStepFor(int mode, int view, const dragDelta &d)
{
    // Where the shear of a target axis by a source axis goes in k.
    static constexpr int SHEAR_INDEX[3][3] = {{-1, 2, 4}, {0, -1, 5}, {1, 3, -1}};
    slantStep step;
    const viewAxes *axes = viewAxesOf(view);
    const int axis = mode - EDIT_MODE_SLANT_X;
    // This range check must precede the use of axis as an index into d.mm and SHEAR_INDEX.
    if (!axes || axis < AXIS_X || axis > AXIS_Z)
        return step;
    const double s = d.mm[axis] * 0.005;
    if (!std::isfinite(s) || s == 0)
        return step;
    if (axis == axes->horizontal) {
        // The row is the axis that moves and the column the axis it depends on. With x across and
        // y up, a step of 10 mm puts 0.05 in k[2], so a point 20 mm above the centre moves 1 mm
        // sideways.
        step.k[SHEAR_INDEX[axis][axes->vertical]] = s;
    } else if (axis == axes->vertical) {
        // The left side lies at a negative offset from the centre, so the minus sign makes it
        // follow the pointer: 10 mm upwards gives -0.05, and a point 20 mm left of the centre
        // rises by 1 mm.
        step.k[SHEAR_INDEX[axis][axes->horizontal]] = -s;
    } else {
        // The mode's axis is the one this view looks along, so the step keeps changes false.
        return step;
    }
    step.changes = true;
    return step;
}

void slantAboutCentre(entityBase *e, const double k[6])
{
    if (!e || !e->matrix)
        return;
    const double cx = (e->topLeft.x + e->bottomRight.x) / 2;
    const double cy = (e->topLeft.y + e->bottomRight.y) / 2;
    const double cz = (e->topLeft.z + e->bottomRight.z) / 2;
    // An inverted x range marks a box without geometry, and a non-finite centre would spoil the
    // matrix. In both cases the shear is done about the origin instead.
    const bool centred =
        std::isfinite(cx) && std::isfinite(cy) && std::isfinite(cz) && e->topLeft.x <= e->bottomRight.x;
    if (centred)
        vado_matrix_translate(e->matrix, -cx, -cy, -cz);
    vado_matrix_slant(e->matrix, k[0], k[1], k[2], k[3], k[4], k[5]);
    if (centred)
        vado_matrix_translate(e->matrix, cx, cy, cz);
    // The corners read above are not updated here; they still describe the element before the
    // shear.
    e->geometryValid = 0;
}

bool moveDot(entityBase *element, double dx, double dy, double dz, int index)
{
    // The checks and the inversion all come before the first write, which is what lets a false
    // result mean that nothing changed.
    if (!element || index < 0 || static_cast<uint32_t>(index) >= element->pointCount || !element->points ||
        !element->transformedPoints || !element->matrix)
        return false;
    if (!std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(dz))
        return false;
    // The source point is what stays: it is found through the inverse of
    // the element's matrix. A matrix that cannot be inverted (an element
    // flattened to a line or a point) leaves the point where it is.
    double inverse[16];
    vado_matrix_copy(inverse, element->matrix);
    if (!vado_matrix_invert(inverse))
        return false;
    // The transformed point is moved directly, so the new place is there without recalculating the
    // element.
    geometryPoint &moved = element->transformedPoints[index];
    moved.x += dx;
    moved.y += dy;
    moved.z += dz;
    // Starting from a copy gives source a full set of fields before the multiplication. The flags
    // are then restored from the old source point, so those of the transformed point do not
    // replace them.
    geometryPoint source = moved;
    vado_matrix_multiply_point(inverse, &moved, &source);
    source.flags = element->points[index].flags;
    element->points[index] = source;
    return true;
}

bool movePair(entityBase &e, int mode, int index, const double delta[3])
{
    if (!e.pairs || index < 0 || static_cast<uint32_t>(index) >= e.pairCount)
        return false;
    // Both ends of a pair get the same delta, so a line keeps its length and direction. The delta
    // is added to the stored coordinates without going through the element's matrix, even for a
    // point that findPairAt places by it.
    geometryPair &pair = e.pairs[index];
    if (mode == EDIT_MODE_PAIR_VERTICAL) {
        pair.y0 += delta[1];
        pair.y1 += delta[1];
    } else if (mode == EDIT_MODE_PAIR_HORIZONTAL) {
        pair.x0 += delta[0];
        pair.x1 += delta[0];
    } else if (mode == EDIT_MODE_PAIR_POINT) {
        pair.x0 += delta[0];
        pair.y0 += delta[1];
        pair.z0 += delta[2];
        pair.x1 += delta[0];
        pair.y1 += delta[1];
        pair.z1 += delta[2];
    }
    // A mode other than the three pair modes also ends here with true and leaves the pair as it
    // was.
    return true;
}
