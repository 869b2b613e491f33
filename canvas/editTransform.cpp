// What one drag step of a mouse edit does to the selection, and what the
// release does afterwards. The maths of each step is in canvas/editMaths.cpp;
// here the canvas hands it the selection's box, its view and the pointer's
// change, applies the result and brings the views up to date. After each
// step the selected elements' transformed points follow their matrices at
// once, so the next step reads the real box even when no paint came in
// between.

#include "canvas/DrawCanvasBase.h"

#include "canvas/DrawCanvas.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "canvas/coordinateGridTable.h"
#include "model/entityGroup.h"
#include "model/pluginServices.h"
#include "model/projectData.h"

#include <wx/grid.h>

#include <vector>

namespace {

void refreshViews(DrawCanvasBase *canvas)
{
    if (DrawCanvasSwitcher *switcher = canvas->Switcher())
        switcher->Refresh(true, nullptr);
    else
        canvas->Refresh(true, nullptr);
}

DrawCanvas *mainCanvasOf(DrawCanvasBase *canvas)
{
    if (DrawCanvasSwitcher *switcher = canvas->Switcher())
        return switcher->GetMainCanvas();
    return dynamic_cast<DrawCanvas *>(canvas);
}

} // namespace

dragDelta DrawCanvasBase::PointerDelta() const
{
    dragDelta d;
    for (int i = 0; i < 3; ++i)
        d.mm[i] = pointerMm[i] - lastPointerMm[i];
    d.h = pointerPx[0] - lastPointerPx[0];
    d.v = pointerPx[1] - lastPointerPx[1];
    return d;
}

// ---------------------------------------------------------------------------
// Group edits: the step of the mode for the group's box as it stands.

void DrawCanvasBase::EditSelection(entityGroup *group, int mode)
{
    if (!group)
        return;
    const editBox box = editBoxOf(group->topLeft, group->bottomRight);
    applySelectionStep(*group, selectionStepFor(mode, view, box, PointerDelta()));
}

// ---------------------------------------------------------------------------
// Single-element edits

void DrawCanvasBase::SlantElement(entityBase *e, int mode)
{
    const slantStep step = slantStepFor(mode, view, PointerDelta());
    if (step.changes)
        slantAboutCentre(e, step.k);
}

bool DrawCanvasBase::MoveDot(entityBase *element, double dx, double dy, double dz, int index)
{
    if (!moveDot(element, dx, dy, dz, index))
        return false;
    // The grid shows the new coordinates, but only for the element it shows
    // and a row it has.
    if (wxGrid *coordinatesGrid = CoordinatesGrid()) {
        auto *table = dynamic_cast<coordinateGridTable *>(coordinatesGrid->GetTable());
        if (table && table->shownElement() == element && index < coordinatesGrid->GetNumberRows())
            coordinatesGrid->RefreshBlock(index, 0, index, coordinatesGrid->GetNumberCols() - 1);
    }
    return true;
}

void DrawCanvasBase::MoveSelectedDots(entityBase *element)
{
    wxGrid *const coordinatesGrid = CoordinatesGrid();
    if (!element || !coordinatesGrid || !coordinatesGrid->IsSelection() || element->type == ENTITY_TYPE_SCANNER_BITMAP)
        return;
    // The grid's rows are the points of the element it shows, no other's.
    auto *table = dynamic_cast<coordinateGridTable *>(coordinatesGrid->GetTable());
    if (table && table->shownElement() != element)
        return;
    const dragDelta d = PointerDelta();
    const int rows = coordinatesGrid->GetNumberRows();
    for (int r = 0; r < rows && static_cast<uint32_t>(r) < element->pointCount; ++r)
        if (coordinatesGrid->IsInSelection(r, 0))
            MoveDot(element, d.mm[0], d.mm[1], d.mm[2], r);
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
    const dragDelta d = PointerDelta();

    switch (editMode) {
    case EDIT_MODE_NONE: {
        // Pan: the view follows the pointer; the project does not change.
        UserMovesView();
        canvasViewState state = GetViewState();
        if (canvasPan(state, d.h, d.v)) {
            offsetX = state.offsetX;
            offsetY = state.offsetY;
            offsetZ = state.offsetZ;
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
        EditSelection(&selectionGroup, editMode);
        tova_thread_mutex_unlock(selectionLock);
        FollowSelectionGeometry();
        refreshViews(this);
        markProjectChanged(project);
        break;
    }
    default:
        break;
    }

    if (e) {
        switch (editMode) {
        case EDIT_MODE_DRAG_DOTS:
            if (pointDragMode)
                MoveDot(dragElement, d.mm[0], d.mm[1], d.mm[2], dragIndex);
            else
                MoveSelectedDots(e);
            refreshViews(this);
            markProjectChanged(project);
            break;
        case EDIT_MODE_SLANT_X:
        case EDIT_MODE_SLANT_Y:
        case EDIT_MODE_SLANT_Z:
            SlantElement(e, editMode);
            entityGroup::invalidateAdditional(e);
            FollowSelectionGeometry();
            refreshViews(this);
            markProjectChanged(project);
            break;
        case EDIT_MODE_PAIR_VERTICAL:
        case EDIT_MODE_PAIR_HORIZONTAL:
        case EDIT_MODE_PAIR_POINT:
            // The pair moves by the raw difference, in place; a point pair
            // tells its plug-in at once.
            if (movePair(*e, editMode, pairIndex, d.mm) && editMode == EDIT_MODE_PAIR_POINT && e->plugin)
                plugins().doInteraction(e, pairIndex);
            refreshViews(this);
            markProjectChanged(project);
            break;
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
