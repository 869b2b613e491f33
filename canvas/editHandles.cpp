// The edit handles around the selection: which one the pointer is on while
// it moves with no button held. The first test that succeeds sets editMode,
// the cursor and a temporary status text; the next drag performs that
// mode's edit (canvas/editTransform.cpp). The handles are drawn by
// DrawSelection; nothing here draws.
//
// Positions are compared in view pixels (x from the left, y counted
// upwards). Box sides are computed in 64 bits: an empty selection's box
// lies at the saturated ends of the pixel range and must not overflow when
// the 10-pixel margins are added.

#include "canvas/DrawCanvasBase.h"

#include "app/tovaResourceBundle.h"
#include "canvas/canvasShellPort.h"
#include "canvas/coordinateGridTable.h"
#include "model/elementGeometry.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"

#include <wx/grid.h>

#include <cmath>
#include <cstdint>

namespace {

// The selection's box in this view's window axes.
struct handleBox {
    bool valid = false;
    int64_t hMin = 0, hMax = 0, vMin = 0, vMax = 0;
    int64_t hHalf = 0, vHalf = 0;
};

bool within(int64_t value, int64_t low, int64_t high) { return low <= value && value <= high; }

bool isPictureElement(const entityBase *e)
{
    return e && (e->type == ENTITY_TYPE_IMAGE || e->type == ENTITY_TYPE_SCANNER_BITMAP);
}

// Scale, aspect and side handles: two points at least; in the side views
// only for one selected element that is not a picture.
bool scaleHandlesOffered(const DrawCanvasBase &canvas, const entityBase *e)
{
    if (selectionGroup.pointCount < 2)
        return false;
    if (canvas.view == VIEW_RIGHT || canvas.view == VIEW_FRONT)
        return e && !isPictureElement(e);
    return true;
}

} // namespace

static handleBox boxInView(const DrawCanvasBase &c, int halfWidth, int halfHeight, int halfDepth)
{
    handleBox b;
    const geometryPoint &tl = selectionGroup.topLeft;
    const geometryPoint &br = selectionGroup.bottomRight;
    switch (c.view) {
    case VIEW_TOP:
        b.hMin = c.MmToPixelX(tl.x);
        b.hMax = c.MmToPixelX(br.x);
        b.vMin = c.MmToPixelY(br.y);
        b.vMax = c.MmToPixelY(tl.y);
        b.hHalf = halfWidth;
        b.vHalf = halfHeight;
        break;
    case VIEW_RIGHT:
        b.hMin = c.MmToPixelY(br.y);
        b.hMax = c.MmToPixelY(tl.y);
        b.vMin = c.MmToPixelZ(br.z);
        b.vMax = c.MmToPixelZ(tl.z);
        b.hHalf = halfHeight;
        b.vHalf = halfDepth;
        break;
    case VIEW_FRONT:
        b.hMin = c.MmToPixelX(tl.x);
        b.hMax = c.MmToPixelX(br.x);
        b.vMin = c.MmToPixelZ(br.z);
        b.vMax = c.MmToPixelZ(tl.z);
        b.hHalf = halfWidth;
        b.vHalf = halfDepth;
        break;
    default:
        return b;
    }
    b.valid = selectionGroup.getChildCount() > 0;
    return b;
}

// Sets what a found handle stands for: mode, cursor and (when given) the
// temporary status text.
static bool takeHandle(DrawCanvasBase &c, int mode, wxStockCursor cursor, const char *status)
{
    c.editMode = mode;
    c.cursorKind = cursor;
    c.SetCursor(wxCursor(cursor));
    if (status)
        c.Shell().setStatusText(translate(status), true);
    return true;
}

bool DrawCanvasBase::CheckMoveHandle()
{
    const handleBox b = boxInView(*this, 0, 0, 0);
    if (!b.valid)
        return false;
    const int64_t X = pointerPx[0], Y = pointerPx[1];
    const bool inFrame = within(X, b.hMin - 10, b.hMax + 10) && within(Y, b.vMin - 10, b.vMax + 10);
    const bool inBox = within(X, b.hMin, b.hMax) && within(Y, b.vMin, b.vMax);
    if (!inFrame || inBox)
        return false;
    return takeHandle(*this, EDIT_MODE_MOVE, wxCURSOR_HAND, "Change position");
}

bool DrawCanvasBase::CheckScaleHandles(entityBase *e)
{
    if (!scaleHandlesOffered(*this, e))
        return false;
    const handleBox b = boxInView(*this, 0, 0, 0);
    if (!b.valid)
        return false;
    const int64_t X = pointerPx[0], Y = pointerPx[1];
    const bool topRight = within(X, b.hMax, b.hMax + 10) && within(Y, b.vMax, b.vMax + 10);
    const bool bottomLeft = within(X, b.hMin - 10, b.hMin) && within(Y, b.vMin - 10, b.vMin);
    // Which corner wins on a tiny box depends on the view.
    const int first = view == VIEW_FRONT ? EDIT_MODE_SCALE_TOP_RIGHT : EDIT_MODE_SCALE_BOTTOM_LEFT;
    const bool firstHit = first == EDIT_MODE_SCALE_TOP_RIGHT ? topRight : bottomLeft;
    const bool secondHit = first == EDIT_MODE_SCALE_TOP_RIGHT ? bottomLeft : topRight;
    if (firstHit)
        return takeHandle(*this, first, wxCURSOR_SIZENESW, "Scale freely");
    if (secondHit)
        return takeHandle(*this, first == EDIT_MODE_SCALE_TOP_RIGHT ? EDIT_MODE_SCALE_BOTTOM_LEFT
                                                                     : EDIT_MODE_SCALE_TOP_RIGHT,
                          wxCURSOR_SIZENESW, "Scale freely");
    return false;
}

bool DrawCanvasBase::CheckAspectHandle(entityBase *e)
{
    if (!scaleHandlesOffered(*this, e))
        return false;
    const handleBox b = boxInView(*this, 0, 0, 0);
    if (!b.valid)
        return false;
    const int64_t X = pointerPx[0], Y = pointerPx[1];
    if (within(X, b.hMax, b.hMax + 10) && within(Y, b.vMin - 10, b.vMin))
        return takeHandle(*this, EDIT_MODE_SCALE_ASPECT, wxCURSOR_SIZENWSE, "Scale and keep aspect ratio");
    return false;
}

bool DrawCanvasBase::CheckRotateHandle(entityBase *e)
{
    if (selectionGroup.pointCount < 2 || isPictureElement(e))
        return false;
    const handleBox b = boxInView(*this, 0, 0, 0);
    if (!b.valid)
        return false;
    const int64_t X = pointerPx[0], Y = pointerPx[1];
    if (!within(X, b.hMin - 10, b.hMin) || !within(Y, b.vMax, b.vMax + 10))
        return false;
    const int mode = view == VIEW_RIGHT   ? EDIT_MODE_ROTATE_RIGHT_VIEW
                     : view == VIEW_FRONT ? EDIT_MODE_ROTATE_FRONT_VIEW
                                          : EDIT_MODE_ROTATE_TOP_VIEW;
    return takeHandle(*this, mode, wxCURSOR_RIGHT_ARROW, "Rotate element");
}

bool DrawCanvasBase::CheckSideHandles(entityBase *e, int halfWidth, int halfHeight, int halfDepth)
{
    if (!scaleHandlesOffered(*this, e))
        return false;
    const handleBox b = boxInView(*this, halfWidth, halfHeight, halfDepth);
    if (!b.valid)
        return false;
    const int64_t X = pointerPx[0], Y = pointerPx[1];
    const bool bottom =
        within(X, b.hMin + b.hHalf - 5, b.hMin + b.hHalf + 5) && within(Y, b.vMin - 10, b.vMin);
    const bool right = within(X, b.hMax, b.hMax + 10) && within(Y, b.vMax - b.vHalf - 5, b.vMax - b.vHalf + 5);
    const bool rightFirst = view == VIEW_TOP;
    if (rightFirst && right)
        return takeHandle(*this, EDIT_MODE_RESIZE_RIGHT, wxCURSOR_SIZEWE, "Resize with single side");
    if (bottom)
        return takeHandle(*this, EDIT_MODE_RESIZE_BOTTOM, wxCURSOR_SIZENS, "Resize with single side");
    if (right)
        return takeHandle(*this, EDIT_MODE_RESIZE_RIGHT, wxCURSOR_SIZEWE, "Resize with single side");
    return false;
}

bool DrawCanvasBase::CheckSlantHandles(entityBase *e, int halfWidth, int halfHeight, int halfDepth)
{
    if (!e || selectionGroup.pointCount < 3 || isPictureElement(e) || isGroupElement(e))
        return false;
    const handleBox b = boxInView(*this, halfWidth, halfHeight, halfDepth);
    if (!b.valid)
        return false;
    const int64_t X = pointerPx[0], Y = pointerPx[1];
    const bool top = within(X, b.hMin + b.hHalf - 5, b.hMin + b.hHalf + 5) && within(Y, b.vMax, b.vMax + 10);
    const bool left = within(X, b.hMin - 10, b.hMin) && within(Y, b.vMax - b.vHalf - 5, b.vMax - b.vHalf + 5);
    const int topMode = view == VIEW_RIGHT ? EDIT_MODE_SLANT_Y : EDIT_MODE_SLANT_X;
    const int leftMode = view == VIEW_TOP ? EDIT_MODE_SLANT_Y : EDIT_MODE_SLANT_Z;
    const bool topFirst = view == VIEW_FRONT;
    if (topFirst && top)
        return takeHandle(*this, topMode, wxCURSOR_SIZEWE, "Slant element");
    if (left)
        return takeHandle(*this, leftMode, wxCURSOR_SIZENS, "Slant element");
    if (top)
        return takeHandle(*this, topMode, wxCURSOR_SIZEWE, "Slant element");
    return false;
}

bool DrawCanvasBase::IsDotUnderPointer(const geometryPoint *p) const
{
    if (!p)
        return false;
    int64_t h = 0, v = 0;
    switch (view) {
    case VIEW_TOP:
        h = MmToPixelX(p->x);
        v = MmToPixelY(p->y);
        break;
    case VIEW_RIGHT:
        h = MmToPixelY(p->y);
        v = MmToPixelZ(p->z);
        break;
    case VIEW_FRONT:
        h = MmToPixelX(p->x);
        v = MmToPixelZ(p->z);
        break;
    default:
        return false;
    }
    const int64_t X = pointerPx[0], Y = pointerPx[1];
    return std::llabs(X - h) <= dotTolerance && std::llabs(Y - v) <= dotTolerance;
}

bool DrawCanvasBase::IsSelectedDotUnderPointer(entityBase *e) const
{
    if (!e || !e->transformedPoints || !coordinatesGrid || !coordinatesGrid->IsSelection() ||
        e->type == ENTITY_TYPE_SCANNER_BITMAP)
        return false;
    // The grid's rows are the points of the element it shows.
    auto *table = dynamic_cast<coordinateGridTable *>(coordinatesGrid->GetTable());
    if (table && table->shownElement() != e)
        return false;
    const int rows = coordinatesGrid->GetNumberRows();
    for (int r = 0; r < rows && static_cast<uint32_t>(r) < e->pointCount; ++r) {
        if (coordinatesGrid->IsInSelection(r, 0) && IsDotUnderPointer(&e->transformedPoints[r]))
            return true;
    }
    return false;
}

bool DrawCanvasBase::FindDotUnderPointer(entityBase *e)
{
    if (!e)
        return false;
    if (isGroupElement(e)) {
        for (entityBase *member : static_cast<entityGroup *>(e)->children)
            if (FindDotUnderPointer(member))
                return true;
    }
    if (e->transformedPoints) {
        for (uint32_t i = 0; i < e->pointCount; ++i) {
            if (IsDotUnderPointer(&e->transformedPoints[i])) {
                takeHandle(*this, EDIT_MODE_DRAG_DOTS, wxCURSOR_HAND, "Drag single dot(s)");
                dragElement = e;
                dragIndex = static_cast<int>(i);
                return true;
            }
        }
    }
    if (e->type == ENTITY_TYPE_PRIMARY) {
        if (entityGroup *attachments = static_cast<entityPrimary *>(e)->attachments) {
            for (entityBase *attachment : attachments->children)
                if (FindDotUnderPointer(attachment))
                    return true;
        }
    }
    return false;
}

void DrawCanvasBase::FindPairUnderPointer(entityBase *e)
{
    if (!e || !e->pairs || e->pairCount == 0)
        return;
    const int mask = view == VIEW_TOP ? 3 : view == VIEW_RIGHT ? 6 : view == VIEW_FRONT ? 5 : 0;
    const double z = zoom > 0 ? zoom : 1.0;
    geometryPoint pointer{};
    pointer.x = pointerMm[0];
    pointer.y = pointerMm[1];
    pointer.z = pointerMm[2];
    tova_thread_mutex_lock(selectionLock);
    for (uint32_t i = 0; i < e->pairCount; ++i) {
        const geometryPair &pair = e->pairs[i];
        const unsigned char flags = pair.index;
        if (flags == 0)
            continue;
        if (pair.kind == 4) {
            geometryPoint p{};
            p.x = pair.x0;
            p.y = pair.y0;
            p.z = pair.z0;
            if ((flags & 0x10) && e->matrix)
                vado_matrix_multiply_point(e->matrix, &p, &p);
            if (IsDotUnderPointer(&p) && (flags & 0x07)) {
                takeHandle(*this, EDIT_MODE_PAIR_POINT, wxCURSOR_HAND, nullptr);
                pairIndex = static_cast<int>(i);
                break;
            }
        } else if (pair.kind == 1) {
            geometryPoint a{}, b{};
            a.x = pair.x0;
            a.y = pair.y0;
            b.x = pair.x1;
            b.y = pair.y1;
            bool hit = false;
            for (double pixels : {2.0, 5.0, 10.0})
                if (!hit && vado_vec_line_to_dot_is_dist(&a, &b, &pointer, pixels / z, mask))
                    hit = true;
            if (!hit)
                continue;
            if (flags & 0x01) {
                takeHandle(*this, EDIT_MODE_PAIR_HORIZONTAL, wxCURSOR_SIZEWE, nullptr);
                pairIndex = static_cast<int>(i);
            } else if (flags & 0x02) {
                takeHandle(*this, EDIT_MODE_PAIR_VERTICAL, wxCURSOR_SIZENS, nullptr);
                pairIndex = static_cast<int>(i);
            }
            break;
        }
    }
    tova_thread_mutex_unlock(selectionLock);
}

// Half an extent in pixels, rounded half away from zero and kept in the int
// range (an empty selection's box spans 2e9 mm).
static int halfPixels(double zoom, double extent)
{
    const double v = std::round(zoom / 2 * extent);
    if (!(v > INT32_MIN))
        return INT32_MIN;
    if (!(v < INT32_MAX))
        return INT32_MAX;
    return static_cast<int>(v);
}

void DrawCanvasBase::FindEditHandle()
{
    if (pointDragMode) {
        if (!FindDotUnderPointer(selectionGroup.getChild(true))) {
            cursorKind = wxCURSOR_ARROW;
            SetCursor(wxCursor(wxCURSOR_ARROW));
            editMode = EDIT_MODE_NONE;
        }
        return;
    }
    if (interactivePlugin)
        return;
    entityBase *e = selectionGroup.getChildCount() == 1 ? selectionGroup.getChild(true) : nullptr;
    if (e && (e->type == ENTITY_TYPE_POSTPROC || e->type == ENTITY_TYPE_INPUT))
        return;

    tova_thread_mutex_lock(selectionLock);
    selectionGroup.updateBoundingBox(nullptr);
    tova_thread_mutex_unlock(selectionLock);
    const geometryPoint &tl = selectionGroup.topLeft;
    const geometryPoint &br = selectionGroup.bottomRight;
    const int halfWidth = halfPixels(zoom, br.x - tl.x);
    const int halfHeight = halfPixels(zoom, tl.y - br.y);
    const int halfDepth = halfPixels(zoom, tl.z - br.z);

    editMode = EDIT_MODE_SEARCHING;
    if (e) {
        if (IsSelectedDotUnderPointer(e))
            takeHandle(*this, EDIT_MODE_DRAG_DOTS, wxCURSOR_HAND, "Drag single dot(s)");
        else if (!CheckSlantHandles(e, halfWidth, halfHeight, halfDepth) && e->pairCount > 0)
            FindPairUnderPointer(e);
    }
    if (editMode == EDIT_MODE_SEARCHING) {
        const bool found = CheckRotateHandle(e) || CheckSideHandles(e, halfWidth, halfHeight, halfDepth) ||
                           CheckAspectHandle(e) || CheckScaleHandles(e) || CheckMoveHandle();
        if (!found) {
            cursorKind = wxCURSOR_ARROW;
            SetCursor(wxCursor(wxCURSOR_ARROW));
            editMode = EDIT_MODE_NONE;
        }
    }
}
