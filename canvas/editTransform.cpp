// What one drag step of a mouse edit does to the selection, and what the
// release does afterwards. Every step applies the change between the
// previous and the current pointer position; no step remembers where the
// drag began.
//
// The group edits scale about the origin and then move the result back so
// that the anchor named for each handle (a side or corner of the box before
// the step) keeps its place. A step whose factor would turn the box over,
// collapse it to nothing or be infinite changes nothing: later steps that
// come back resume. After each step the selected elements' transformed
// points follow their matrices at once, so the next step reads the real box
// even when no paint came in between.

#include "canvas/DrawCanvasBase.h"

#include "canvas/DrawCanvas.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "canvas/coordinateGridTable.h"
#include "model/elementGeometry.h"
#include "model/entityGroup.h"
#include "model/pluginServices.h"
#include "model/projectData.h"

#include <wx/grid.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A factor an edit may apply: positive and finite.
bool usableFactor(double f) { return std::isfinite(f) && f > 0.0; }

int addSaturated(int value, int delta)
{
    const int64_t sum = static_cast<int64_t>(value) + delta;
    if (sum > INT_MAX)
        return INT_MAX;
    if (sum < INT_MIN)
        return INT_MIN;
    return static_cast<int>(sum);
}

void refreshViews(DrawCanvasBase *canvas)
{
    if (canvasSwitcher)
        canvasSwitcher->Refresh(true, nullptr);
    else
        canvas->Refresh(true, nullptr);
}

DrawCanvas *mainCanvasOf(DrawCanvasBase *canvas)
{
    if (canvasSwitcher)
        return canvasSwitcher->GetMainCanvas();
    return dynamic_cast<DrawCanvas *>(canvas);
}

// Shear of the element's matrix about the centre of its box, so that
// slanting leaves the element where it is (the library shears about the
// origin, which would also shift an element lying away from it).
void slantAboutCentre(entityBase *e, double k1, double k2, double k3, double k4, double k5, double k6)
{
    if (!e || !e->matrix)
        return;
    const double cx = (e->topLeft.x + e->bottomRight.x) / 2;
    const double cy = (e->topLeft.y + e->bottomRight.y) / 2;
    const double cz = (e->topLeft.z + e->bottomRight.z) / 2;
    const bool centred = std::isfinite(cx) && std::isfinite(cy) && std::isfinite(cz) &&
                         e->topLeft.x <= e->bottomRight.x;
    if (centred)
        vado_matrix_translate(e->matrix, -cx, -cy, -cz);
    vado_matrix_slant(e->matrix, k1, k2, k3, k4, k5, k6);
    if (centred)
        vado_matrix_translate(e->matrix, cx, cy, cz);
    e->geometryValid = 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Group edits

void DrawCanvasBase::MoveSelection(entityGroup *group)
{
    const double dx = pointerMm[0] - lastPointerMm[0];
    const double dy = pointerMm[1] - lastPointerMm[1];
    const double dz = pointerMm[2] - lastPointerMm[2];
    if (std::isfinite(dx) && std::isfinite(dy) && std::isfinite(dz))
        group->translate(dx, dy, dz, true);
}

void DrawCanvasBase::ScaleFromTopRight(entityGroup *group, double dx, double dyR, double dzR, double w, double h,
                                       double d)
{
    const double sx = w > 0 ? (w + dx) / w : 1.0;
    const double sy = h > 0 ? (h - dyR) / h : 1.0;
    const double sz = d > 0 ? (d - dzR) / d : 1.0;
    if (!usableFactor(sx) || !usableFactor(sy) || !usableFactor(sz))
        return;
    const geometryPoint tl = group->topLeft;
    const geometryPoint br = group->bottomRight;
    group->scale(sx, sy, sz);
    group->translate(-(sx * tl.x - tl.x), -(sy * br.y - br.y), -(sz * br.z - br.z), true);
}

void DrawCanvasBase::ScaleFromBottomLeft(entityGroup *group, double dx, double dyR, double dzR, double w, double h,
                                         double d)
{
    const double sx = w > 0 ? (w - dx) / w : 1.0;
    const double sy = h > 0 ? (h + dyR) / h : 1.0;
    const double sz = d > 0 ? (d + dzR) / d : 1.0;
    if (!usableFactor(sx) || !usableFactor(sy) || !usableFactor(sz))
        return;
    const geometryPoint tl = group->topLeft;
    const geometryPoint br = group->bottomRight;
    group->scale(sx, sy, sz);
    group->translate(-(sx * br.x - br.x), -(sy * tl.y - tl.y), -(sz * tl.z - tl.z), true);
}

void DrawCanvasBase::ScaleKeepAspect(entityGroup *group, double dx, double dyR, double w, double h, double d)
{
    double s;
    if (view == VIEW_RIGHT) {
        if (!(h > 0))
            return;
        s = (h - dyR) / h;
    } else {
        if (!(w > 0))
            return;
        s = (w + dx) / w;
    }
    (void)d;
    if (!usableFactor(s))
        return;
    const geometryPoint tl = group->topLeft;
    const geometryPoint br = group->bottomRight;
    group->scale(s, s, s);
    // The corner opposite the dragged one stays: top-left in the top and
    // front views; in the right view (y to the right) the side of least y
    // and the top.
    const double ty = view == VIEW_RIGHT ? -(s * br.y - br.y) : -(s * tl.y - tl.y);
    group->translate(-(s * tl.x - tl.x), ty, -(s * tl.z - tl.z), true);
}

void DrawCanvasBase::ResizeBottomSide(entityGroup *group, double dyR, double dzR, double h, double d)
{
    const geometryPoint tl = group->topLeft;
    if (view == VIEW_TOP) {
        if (!(h > 0))
            return;
        const double f = (h + dyR) / h;
        if (!usableFactor(f))
            return;
        group->scale(1, f, 1);
        group->translate(0, -(f * tl.y - tl.y), 0, true);
    } else if (view == VIEW_RIGHT || view == VIEW_FRONT) {
        if (!(d > 0))
            return;
        const double f = (d + dzR) / d;
        if (!usableFactor(f))
            return;
        group->scale(1, 1, f);
        group->translate(0, 0, -(f * tl.z - tl.z), true);
    }
}

void DrawCanvasBase::ResizeRightSide(entityGroup *group, double dx, double dyR, double w, double h)
{
    if (view == VIEW_TOP || view == VIEW_FRONT) {
        if (!(w > 0))
            return;
        const double f = (w + dx) / w;
        if (!usableFactor(f))
            return;
        const geometryPoint tl = group->topLeft;
        group->scale(f, 1, 1);
        group->translate(-(f * tl.x - tl.x), 0, 0, true);
    } else if (view == VIEW_RIGHT) {
        // A step as long as the box (or longer) leaves nothing to divide by.
        if (!(h > 0) || !(h + dyR > 0))
            return;
        const double f = h / (h + dyR);
        if (!usableFactor(f))
            return;
        const geometryPoint br = group->bottomRight;
        group->scale(1, f, 1);
        group->translate(0, -(f * br.y - br.y), 0, true);
    }
}

static double rotationAngle(const DrawCanvasBase &c)
{
    // A vertical movement turns by a degree per pixel, a horizontal one by
    // a tenth; upwards and to the right are positive.
    return 0.1 * (c.pointerPx[0] - c.lastPointerPx[0]) + 1.0 * (c.pointerPx[1] - c.lastPointerPx[1]);
}

void DrawCanvasBase::RotateInRightView(entityGroup *group)
{
    const double angle = rotationAngle(*this);
    if (angle != 0)
        group->rotate(angle, 0, 0);
}

void DrawCanvasBase::RotateInFrontView(entityGroup *group)
{
    const double angle = rotationAngle(*this);
    if (angle != 0)
        group->rotate(0, -angle, 0);
}

void DrawCanvasBase::RotateInTopView(entityGroup *group)
{
    const double angle = rotationAngle(*this);
    if (angle != 0)
        group->rotate(0, 0, angle);
}

// ---------------------------------------------------------------------------
// Single-element edits

void DrawCanvasBase::SlantX(entityBase *e)
{
    const double s = (pointerMm[0] - lastPointerMm[0]) * 0.005;
    if (!std::isfinite(s) || s == 0)
        return;
    if (view == VIEW_TOP)
        slantAboutCentre(e, 0, 0, s, 0, 0, 0);
    else if (view == VIEW_FRONT)
        slantAboutCentre(e, 0, 0, 0, 0, s, 0);
}

void DrawCanvasBase::SlantY(entityBase *e)
{
    const double s = (lastPointerMm[1] - pointerMm[1]) * 0.005;
    if (!std::isfinite(s) || s == 0)
        return;
    if (view == VIEW_TOP)
        slantAboutCentre(e, s, 0, 0, 0, 0, 0);
    else if (view == VIEW_RIGHT)
        slantAboutCentre(e, 0, 0, 0, 0, 0, -s);
}

void DrawCanvasBase::SlantZ(entityBase *e)
{
    const double s = (pointerMm[2] - lastPointerMm[2]) * 0.005;
    if (!std::isfinite(s) || s == 0)
        return;
    if (view == VIEW_RIGHT)
        slantAboutCentre(e, 0, 0, 0, -s, 0, 0);
    else if (view == VIEW_FRONT)
        slantAboutCentre(e, 0, -s, 0, 0, 0, 0);
}

bool DrawCanvasBase::MoveDot(entityBase *element, double dx, double dy, double dz, int index)
{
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
    geometryPoint &moved = element->transformedPoints[index];
    moved.x += dx;
    moved.y += dy;
    moved.z += dz;
    geometryPoint source = moved;
    vado_matrix_multiply_point(inverse, &moved, &source);
    source.flags = element->points[index].flags;
    element->points[index] = source;

    // The grid shows the new coordinates, but only for the element it shows
    // and a row it has.
    if (coordinatesGrid) {
        auto *table = dynamic_cast<coordinateGridTable *>(coordinatesGrid->GetTable());
        if (table && table->shownElement() == element && index < coordinatesGrid->GetNumberRows())
            coordinatesGrid->RefreshBlock(index, 0, index, coordinatesGrid->GetNumberCols() - 1);
    }
    return true;
}

void DrawCanvasBase::MoveSelectedDots(entityBase *element)
{
    if (!element || !coordinatesGrid || !coordinatesGrid->IsSelection() ||
        element->type == ENTITY_TYPE_SCANNER_BITMAP)
        return;
    // The grid's rows are the points of the element it shows, no other's.
    auto *table = dynamic_cast<coordinateGridTable *>(coordinatesGrid->GetTable());
    if (table && table->shownElement() != element)
        return;
    const double dx = pointerMm[0] - lastPointerMm[0];
    const double dy = pointerMm[1] - lastPointerMm[1];
    const double dz = pointerMm[2] - lastPointerMm[2];
    const int rows = coordinatesGrid->GetNumberRows();
    for (int r = 0; r < rows && static_cast<uint32_t>(r) < element->pointCount; ++r)
        if (coordinatesGrid->IsInSelection(r, 0))
            MoveDot(element, dx, dy, dz, r);
}

// ---------------------------------------------------------------------------
// Drag step and release

void DrawCanvasBase::FollowSelectionGeometry()
{
    entityGroup *root = project ? project->rootGroup : nullptr;
    if (root) {
        const std::vector<entityBase *> selected(selectionGroup.children.begin(), selectionGroup.children.end());
        for (entityBase *element : selected)
            root->updateGeometries(project, element, true, nullptr);
    }
    tova_thread_mutex_lock(selectionLock);
    selectionGroup.updateBoundingBox(nullptr);
    tova_thread_mutex_unlock(selectionLock);
}

void DrawCanvasBase::DragStep(entityBase *e)
{
    if (editMode != EDIT_MODE_NONE)
        dragging = true;
    const double dx = pointerMm[0] - lastPointerMm[0];
    const double dyR = lastPointerMm[1] - pointerMm[1];
    const double dzR = lastPointerMm[2] - pointerMm[2];

    switch (editMode) {
    case EDIT_MODE_NONE: {
        // Pan: the view follows the pointer; the project does not change.
        const int px = pointerPx[0] - lastPointerPx[0];
        const int py = pointerPx[1] - lastPointerPx[1];
        if (view == VIEW_TOP) {
            offsetX = addSaturated(offsetX, px);
            offsetY = addSaturated(offsetY, py);
        } else if (view == VIEW_RIGHT) {
            offsetY = addSaturated(offsetY, px);
            offsetZ = addSaturated(offsetZ, py);
        } else if (view == VIEW_FRONT) {
            offsetX = addSaturated(offsetX, px);
            offsetZ = addSaturated(offsetZ, py);
        }
        refreshViews(this);
        break;
    }
    case EDIT_MODE_MOVE:
    case EDIT_MODE_ROTATE_RIGHT_VIEW:
    case EDIT_MODE_ROTATE_FRONT_VIEW:
    case EDIT_MODE_ROTATE_TOP_VIEW:
    case EDIT_MODE_SCALE_TOP_RIGHT:
    case EDIT_MODE_SCALE_BOTTOM_LEFT:
    case EDIT_MODE_SCALE_ASPECT:
    case EDIT_MODE_RESIZE_BOTTOM:
    case EDIT_MODE_RESIZE_RIGHT: {
        if (selectionGroup.getChildCount() == 0)
            break;
        tova_thread_mutex_lock(selectionLock);
        // The box (and the rotation centre) as the elements stand now.
        selectionGroup.updateBoundingBox(nullptr);
        const geometryPoint tl = selectionGroup.topLeft;
        const geometryPoint br = selectionGroup.bottomRight;
        const double w = br.x - tl.x, h = tl.y - br.y, d = tl.z - br.z;
        switch (editMode) {
        case EDIT_MODE_MOVE:
            MoveSelection(&selectionGroup);
            break;
        case EDIT_MODE_ROTATE_RIGHT_VIEW:
            RotateInRightView(&selectionGroup);
            break;
        case EDIT_MODE_ROTATE_FRONT_VIEW:
            RotateInFrontView(&selectionGroup);
            break;
        case EDIT_MODE_ROTATE_TOP_VIEW:
            RotateInTopView(&selectionGroup);
            break;
        case EDIT_MODE_SCALE_TOP_RIGHT:
            ScaleFromTopRight(&selectionGroup, dx, dyR, dzR, w, h, d);
            break;
        case EDIT_MODE_SCALE_BOTTOM_LEFT:
            ScaleFromBottomLeft(&selectionGroup, dx, dyR, dzR, w, h, d);
            break;
        case EDIT_MODE_SCALE_ASPECT:
            ScaleKeepAspect(&selectionGroup, dx, dyR, w, h, d);
            break;
        case EDIT_MODE_RESIZE_BOTTOM:
            ResizeBottomSide(&selectionGroup, dyR, dzR, h, d);
            break;
        case EDIT_MODE_RESIZE_RIGHT:
            ResizeRightSide(&selectionGroup, dx, dyR, w, h);
            break;
        default:
            break;
        }
        tova_thread_mutex_unlock(selectionLock);
        FollowSelectionGeometry();
        refreshViews(this);
        markProjectChanged();
        break;
    }
    default:
        break;
    }

    if (e) {
        switch (editMode) {
        case EDIT_MODE_DRAG_DOTS:
            if (pointDragMode)
                MoveDot(dragElement, pointerMm[0] - lastPointerMm[0], pointerMm[1] - lastPointerMm[1],
                        pointerMm[2] - lastPointerMm[2], dragIndex);
            else
                MoveSelectedDots(e);
            refreshViews(this);
            markProjectChanged();
            break;
        case EDIT_MODE_SLANT_X:
        case EDIT_MODE_SLANT_Y:
        case EDIT_MODE_SLANT_Z:
            if (editMode == EDIT_MODE_SLANT_X)
                SlantX(e);
            else if (editMode == EDIT_MODE_SLANT_Y)
                SlantY(e);
            else
                SlantZ(e);
            entityGroup::invalidateAdditional(e);
            FollowSelectionGeometry();
            refreshViews(this);
            markProjectChanged();
            break;
        case EDIT_MODE_PAIR_VERTICAL:
        case EDIT_MODE_PAIR_HORIZONTAL:
        case EDIT_MODE_PAIR_POINT: {
            // The pair moves by the raw difference, in place.
            const bool valid = e->pairs && pairIndex >= 0 && static_cast<uint32_t>(pairIndex) < e->pairCount;
            if (valid) {
                geometryPair &pair = e->pairs[pairIndex];
                const double mx = pointerMm[0] - lastPointerMm[0];
                const double my = pointerMm[1] - lastPointerMm[1];
                const double mz = pointerMm[2] - lastPointerMm[2];
                if (editMode == EDIT_MODE_PAIR_VERTICAL) {
                    pair.y0 += my;
                    pair.y1 += my;
                } else if (editMode == EDIT_MODE_PAIR_HORIZONTAL) {
                    pair.x0 += mx;
                    pair.x1 += mx;
                } else {
                    pair.x0 += mx;
                    pair.y0 += my;
                    pair.z0 += mz;
                    pair.x1 += mx;
                    pair.y1 += my;
                    pair.z1 += mz;
                    if (e->plugin)
                        plugins().doInteraction(e, pairIndex);
                }
            }
            refreshViews(this);
            markProjectChanged();
            break;
        }
        default:
            break;
        }
    }
    RememberPointer();
}

void DrawCanvasBase::FinishEdit()
{
    entityGroup *root = project ? project->rootGroup : nullptr;
    if ((editMode == EDIT_MODE_DRAG_DOTS || pointDragMode) && selectionGroup.getChildCount() > 0)
        selectionGroup.updateGeometries(project, &selectionGroup, false, nullptr);
    if (editMode == EDIT_MODE_DRAG_DOTS && !pointDragMode)
        entityGroup::computeBoundsRecursive(&selectionGroup);

    if (editMode == EDIT_MODE_PAIR_VERTICAL || editMode == EDIT_MODE_PAIR_HORIZONTAL ||
        editMode == EDIT_MODE_PAIR_POINT) {
        entityBase *e = selectionGroup.getChildCount() == 1 ? selectionGroup.getChild(true) : nullptr;
        // Only a pair the element still has is reported as moved.
        if (e && e->pairs && pairIndex >= 0 && static_cast<uint32_t>(pairIndex) < e->pairCount) {
            e->pairMoved(pairIndex);
            if (e->plugin)
                plugins().finishInteraction(e, pairIndex);
        }
    } else if (editMode != EDIT_MODE_NONE && root) {
        root->recalculate(true);
    }
    if (DrawCanvas *main = mainCanvasOf(this))
        main->FillCoordinateGrid(true);
    refreshViews(this);
}
