#pragma once

// The mouse editing of the 2D canvases as plain functions of the selection,
// the view and the pointer: which edit handle lies under the pointer, and
// what one drag step on it does. The canvas gathers these inputs from its
// fields and windows, calls a function and applies or shows the result;
// nothing here knows a window, so all of it is tested without a display.
//
// A drag applies, step by step, the change between the previous and the
// current pointer position; no step remembers where the drag began. The
// group edits scale about the origin and then move the result back, so
// that the anchor named for each handle (a side or corner of the box before
// the step) keeps its place. A step whose factor would turn the box over,
// collapse it to nothing or be infinite changes nothing: later steps that
// come back resume.
//
// Handle positions are compared in view pixels (h to the right, v upwards)
// computed in 64 bits: an empty selection's box lies at the saturated ends
// of the pixel range and must not overflow when the margins are added.

#include "canvas/canvasView.h"
#include "vado.h"

#include <cstdint>
#include <functional>

class entityBase;
class entityGroup;

// What a drag does, chosen by the handle the pointer hovers over with no
// button held (DrawCanvasBase::editMode). Pressing, dragging and releasing
// never change it, so a drag performs the handle the pointer was on before
// the button went down.
enum : int {
    EDIT_MODE_SEARCHING = -1, // transient, while the hover tests run
    EDIT_MODE_NONE = 0, // no handle: a drag pans the view
    EDIT_MODE_MOVE = 1, // the frame around the selection
    EDIT_MODE_SCALE_TOP_RIGHT = 2, // free scale, bottom-left corner stays
    EDIT_MODE_SCALE_BOTTOM_LEFT = 3, // free scale, top-right corner stays
    EDIT_MODE_SCALE_ASPECT = 4, // bottom-right corner, aspect kept
    EDIT_MODE_RESIZE_BOTTOM = 5, // middle of the bottom side
    EDIT_MODE_RESIZE_RIGHT = 6, // middle of the right side
    EDIT_MODE_DRAG_DOTS = 7, // a grid-selected point, or any point in point drag mode
    EDIT_MODE_ROTATE_RIGHT_VIEW = 8, // the rotations follow the axis order: about x,
    EDIT_MODE_ROTATE_FRONT_VIEW = 9, // about y
    EDIT_MODE_ROTATE_TOP_VIEW = 10, // and about z
    EDIT_MODE_SLANT_X = 11, // the slants name the axis that moves: x,
    EDIT_MODE_SLANT_Y = 12, // y
    EDIT_MODE_SLANT_Z = 13, // and z
    EDIT_MODE_PAIR_VERTICAL = 14, // a line pair that moves up and down
    EDIT_MODE_PAIR_HORIZONTAL = 15, // a line pair that moves sideways
    EDIT_MODE_PAIR_POINT = 17 // a point pair
};

// A box by axis: lo[a] <= hi[a] for a box around geometry.
struct editBox {
    double lo[3];
    double hi[3];
};
// From the bounding-box convention: topLeft = (min x, max y, max z),
// bottomRight = (max x, min y, min z).
editBox editBoxOf(const geometryPoint &topLeft, const geometryPoint &bottomRight);

// The coordinate of a point along a model axis.
inline double axisCoordinate(const geometryPoint &p, int axis)
{
    return axis == AXIS_X ? p.x : axis == AXIS_Y ? p.y : p.z;
}

// ---------------------------------------------------------------------------
// Handles under the pointer

// The cursor a handle shows (the canvas maps it to the toolkit's).
enum handleCursor : int {
    HANDLE_CURSOR_ARROW,
    HANDLE_CURSOR_HAND,
    HANDLE_CURSOR_SIZENESW,
    HANDLE_CURSOR_SIZENWSE,
    HANDLE_CURSOR_SIZENS,
    HANDLE_CURSOR_SIZEWE,
    HANDLE_CURSOR_RIGHT_ARROW
};

// A handle found under the pointer: the edit mode, its cursor and its
// temporary status text (untranslated; null for none). mode is
// EDIT_MODE_NONE when nothing was found.
struct handleHit {
    int mode = EDIT_MODE_NONE;
    handleCursor cursor = HANDLE_CURSOR_ARROW;
    const char *status = nullptr;
    explicit operator bool() const { return mode != EDIT_MODE_NONE; }
};

// What the hover tests read of the view and the selection.
struct handleQuery {
    canvasViewState view;
    editBox box{};
    bool selected = false; // the selection holds something
    uint32_t selectionPoints = 0; // the selection's point count
    const entityBase *single = nullptr; // the only selected element, or null
    int pointerH = 0, pointerV = 0; // the pointer in view pixels
    int halves[3] = {0, 0, 0}; // half the box's extent per axis, in pixels
};

// Half an extent in pixels, rounded half away from zero and kept in the
// int range (an empty selection's box spans 2e9 mm).
int handleHalfPixels(double zoom, double extent);
// The query for a selection: its box, count, points and the half extents.
handleQuery handleQueryOf(const canvasViewState &view, const entityGroup &selection, const entityBase *single,
                          int pointerH, int pointerV);

// One handle each, as offered to the selection in this view:
// the frame 10 pixels around the box (outside the box itself);
handleHit moveHandleAt(const handleQuery &q);
// the top-right and bottom-left corners, in the view's order;
handleHit scaleHandleAt(const handleQuery &q);
// the bottom-right corner;
handleHit aspectHandleAt(const handleQuery &q);
// the top-left corner: a rotation about the axis the view looks along;
handleHit rotateHandleAt(const handleQuery &q);
// the middles of the bottom and right sides, in the view's order;
handleHit sideHandleAt(const handleQuery &q);
// the middles of the top and left sides of a single element, in the
// view's order: the top side slants the horizontal axis, the left side the
// vertical one.
handleHit slantHandleAt(const handleQuery &q);
// The handles around the box in the order a hover tries them: rotation,
// sides, aspect, corners, frame. (The slant handles and pairs come first,
// and only for a single element; the canvas tries them.)
handleHit boxHandleAt(const handleQuery &q);

// Whether the point lies within tolerance pixels of the pointer in the
// view (both window axes).
bool dotUnderPointer(const canvasViewState &view, const geometryPoint &p, int pointerH, int pointerV, int tolerance);

// Point drag mode: the first transformed point under the pointer in the
// element, its members (groups, depth first) or its attachments.
struct dotHit {
    entityBase *element = nullptr;
    int index = -1;
};
dotHit findDotAt(entityBase *element, const canvasViewState &view, int pointerH, int pointerV, int tolerance);
// The elements whose points point drag mode offers below element, in the
// order findDotAt searches them: a group's members (depth first), the
// element itself, a primary element's attachments. Returns the first for
// which visit is true, else null.
entityBase *findDotElement(entityBase *element, const std::function<bool(entityBase *)> &visit);

// The element's pairs under the pointer, in pair order: a point pair that
// may move (kind 4, flag bits 0-2; bit 4: in element coordinates, placed by
// its matrix) at the point tolerance; a line pair (kind 1) at 2, 5 or 10
// pixels, which moves sideways (flag bit 0) or up and down (bit 1). The
// first line pair hit ends the search even when it may not move.
struct pairHit {
    int mode = EDIT_MODE_NONE;
    handleCursor cursor = HANDLE_CURSOR_ARROW;
    int index = -1;
};
pairHit findPairAt(const entityBase &element, const canvasViewState &view, const double pointerMm[3], int pointerH,
                   int pointerV, int tolerance);

// ---------------------------------------------------------------------------
// Drag steps

// The change of the pointer in one step: model millimetres (current minus
// previous; 0 along the axis the view looks along) and view pixels.
struct dragDelta {
    double mm[3] = {0, 0, 0};
    int h = 0;
    int v = 0;
};

// What one step does to the selection group: move by shift; or scale by
// factors about the origin, then move by shift; or turn by angles (degrees
// about x, y, z) about the group's centre.
struct selectionStep {
    enum kind_t { NOTHING, MOVE, SCALE, TURN } kind = NOTHING;
    double factors[3] = {1, 1, 1};
    double shift[3] = {0, 0, 0};
    double angles[3] = {0, 0, 0};
};

// The frame: the selection follows the pointer (a non-finite step moves
// nothing).
selectionStep moveStep(const dragDelta &d);
// Free scale from the top-right corner (the lowest corner stays) or the
// bottom-left one (the highest corner stays), every axis by its own factor.
selectionStep scaleFromTopRightStep(const editBox &box, const dragDelta &d);
selectionStep scaleFromBottomLeftStep(const editBox &box, const dragDelta &d);
// One factor for all axes, from the horizontal step over the box's
// horizontal extent; the box's top-left corner on screen stays.
selectionStep scaleKeepAspectStep(int view, const editBox &box, const dragDelta &d);
// The bottom side follows the pointer; the top side stays.
selectionStep resizeBottomStep(int view, const editBox &box, const dragDelta &d);
// The right side follows the pointer; the left side stays. Along y (the
// right view) the factor is H / (H - step): a step as long as the box or
// longer is refused.
selectionStep resizeRightStep(int view, const editBox &box, const dragDelta &d);
// A rotation about the axis the mode's view looks along: a tenth of a
// degree per pixel sideways, a degree per pixel upwards; upwards and to the
// right turn the picture clockwise on screen in every view (the geometry
// library's positive sense as the top view shows it).
selectionStep rotateStep(int mode, const dragDelta &d);
// The step of any of the group modes above (NOTHING for other modes).
selectionStep selectionStepFor(int mode, int view, const editBox &box, const dragDelta &d);
// Applies a step to the group (translations through its matrix).
void applySelectionStep(entityGroup &group, const selectionStep &step);

// A slant of one element: the factors of the geometry library's shear
// (x' = x + k3 y + k5 z, y' = y + k1 x + k6 z, z' = z + k2 x + k4 y, k1 at
// k[0]). The top side shears the horizontal axis by the vertical one with
// +0.005 per mm of horizontal step; the left side shears the vertical axis
// by the horizontal one with -0.005 per mm of vertical step. A mode whose
// axis the view does not show, or a zero or non-finite step, does nothing.
struct slantStep {
    bool changes = false;
    double k[6] = {0, 0, 0, 0, 0, 0};
};
slantStep slantStepFor(int mode, int view, const dragDelta &d);
// The shear of the element's matrix about the centre of its box, so that
// slanting leaves the element where it is (the library shears about the
// origin, which would also shift an element lying away from it). Marks the
// element's geometry out of date.
void slantAboutCentre(entityBase *element, const double k[6]);

// Moves transformed point index of the element by the delta and sets its
// source point through the inverse of the element's matrix, keeping the
// source point's flags. False, and nothing changed, for an index outside
// the points, a non-finite delta or a matrix that cannot be inverted.
bool moveDot(entityBase *element, double dx, double dy, double dz, int index);

// Moves pair index of the element by the raw delta: a vertical line pair
// along y, a horizontal one along x, a point pair along all axes. False
// (nothing moved) for a pair the element does not have.
bool movePair(entityBase &element, int mode, int index, const double delta[3]);
