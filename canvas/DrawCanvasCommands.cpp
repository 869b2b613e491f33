// The element command handler of the main canvas: it takes the selection
// and the coordinates grid's selection, asks for parameters, runs the
// headless operation of model/elementOperations.h and brings the views, the
// tree and the project's flags in line.
#include "canvas/DrawCanvas.h"

#include "canvas/DlgExtrudeParams.h"
#include "canvas/DlgPointCoordinate.h"
#include "canvas/DlgReduceParams.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "canvas/canvasShellPort.h"
#include "model/elementGeometry.h"
#include "model/elementOperations.h"
#include "model/entityGroup.h"
#include "model/entityMoveGroup.h"
#include "model/entitySplitGroup.h"
#include "model/hostCapabilities.h"
#include "model/hostServices.h"
#include "model/pointOperations.h"
#include "model/projectData.h"
#include "model/resultCodes.h"
#include "widgets/resultMessages.h"
#include "widgets/tovaResourceBundle.h"

#include <wx/grid.h>
#include <wx/progdlg.h>

#include <memory>

namespace {

// Takes a snapshot of the selection's members under the lock. The commands clear and rebuild the
// selection while they work, so they walk this list and not selectionGroup itself. The list owns
// nothing, and the lock covers only the copying: once an operation has deleted an element, its
// pointer in the list must not be used again.
std::vector<entityBase *> selectedElements(const entityGroup &selection, tova_mutex lock)
{
    tova_thread_mutex_lock(lock);
    std::vector<entityBase *> list(selection.children.begin(), selection.children.end());
    tova_thread_mutex_unlock(lock);
    return list;
}

// The progress dialog of split and optimise: indeterminate, nothing to
// cancel, closed by the command.
std::unique_ptr<wxProgressDialog> makeProgress(wxWindow *parent, const char *title)
{
    return std::make_unique<wxProgressDialog>(translate(title), translate("Processing element"), 100, parent,
                                              wxPD_APP_MODAL | wxPD_ELAPSED_TIME);
}

// Keeps the dialog moving during long steps. A null dialog is accepted, and an empty message
// leaves the text shown as it is.
void pulse(wxProgressDialog *progress, const wxString &message = wxString())
{
    if (progress)
        progress->Pulse(message);
}

} // namespace

// Dispatches one command id. The range test relies on CANVAS_CMD_DELETE_POINTS being the lowest id
// and CANVAS_CMD_EXTRUDE the highest, so a new command must get an id between them. Each case
// either calls a helper that takes its own snapshot of the selection, or works on the snapshot or
// first element taken here.
void DrawCanvas::OnMenuCommand(wxCommandEvent &event)
{
    const int id = event.GetId();
    if (id < CANVAS_CMD_DELETE_POINTS || id > CANVAS_CMD_EXTRUDE)
        return;
    if (id == CANVAS_CMD_DELETE_ELEMENTS) {
        DeleteSelectedElements();
        return;
    }
    // Handled before the test for an empty selection because it works on dragElement and
    // dragIndex, not on the selected elements.
    if (id == CANVAS_CMD_EDIT_COORDINATES) {
        EditCoordinates();
        return;
    }
    const std::vector<entityBase *> selected = selectedElements(selectionGroup, selectionLock);
    if (selected.empty())
        return;
    // Duplicate, Reduce and the point commands act on this element alone. The pointer holds only
    // until an operation deletes or replaces the element.
    entityBase *first = selected.front();
    entityGroup *firstParent = owningGroup(project, first);

    switch (id) {
    case CANVAS_CMD_GROUP: {
        // The new group belongs where the first element it takes lives.
        const std::vector<entityBase *> members = groupableSelection(project, selected);
        if (members.empty())
            break;
        entityGroup *parent = owningGroup(project, members.front());
        // Tested before the group is allocated, so a refusal leaves nothing to free and the
        // selection as it was.
        if (wouldNestActiveGroup(parent, members, false)) {
            showError(RESULT_INVALID_DATA, wxString());
            break;
        }
        // A failed allocation gives null, which GroupSelection takes as nothing to do. Otherwise
        // ownership of the new group passes to GroupSelection.
        GroupSelection(parent, new (std::nothrow) entityGroup(project, parent));
        break;
    }
    case CANVAS_CMD_GROUP_TO_SPLIT:
    case CANVAS_CMD_GROUP_TO_MOVE: {
        ResetEditState();
        // An active group inside another, or holding one, is refused here,
        // once; the model would not make it either.
        const std::vector<entityBase *> members = groupableSelection(project, selected);
        if (!members.empty() && wouldNestActiveGroup(owningGroup(project, members.front()), members)) {
            showError(RESULT_INVALID_DATA, wxString());
            break;
        }
        entityGroup *group = nullptr;
        if (id == CANVAS_CMD_GROUP_TO_SPLIT)
            group = groupSelectionWith(
                project, selected,
                [](projectData *p, entityGroup *receiving, const std::vector<entityBase *> &members) {
                    // The casts give both lambdas the same return type, so the code after them
                    // handles split and move groups alike.
                    return static_cast<entityGroup *>(makeSplitGroup(p, receiving, members));
                });
        else
            group = groupSelectionWith(
                project, selected,
                [](projectData *p, entityGroup *receiving, const std::vector<entityBase *> &members) {
                    return static_cast<entityGroup *>(makeMoveGroup(p, receiving, members));
                });
        if (!group)
            break;
        // The old selection goes from the canvas and from the tree before the group is selected in
        // both. ClearSelection empties only selectionGroup, so without the tree call the former
        // items would stay selected beside the group.
        ClearSelection();
        Shell().unselectAllInTree();
        SelectElement(group, true);
        markProjectChanged(project);
        RefreshAllViews();
        break;
    }
    case CANVAS_CMD_UNGROUP:
        UngroupElement(firstParent);
        break;
    case CANVAS_CMD_DUPLICATE:
        showError(DuplicateElement(first, firstParent), wxString());
        RefreshAllViews();
        break;
    case CANVAS_CMD_MERGE:
        MergeSelection(firstParent, translate("Merged"));
        break;
    case CANVAS_CMD_SPLIT: {
        auto progress = makeProgress(this, "Splitting geometry");
        // Copied before the merge, which may delete the first element. The merged element is
        // called "Unsplittable", while this name goes on to SplitElement.
        const wxString name = first->name;
        entityBase *merged = MergeSelection(firstParent, translate("Unsplittable"));
        pulse(progress.get());
        // When the merge fails, ReplaceSelection has already shown the reason and put the
        // selection back, so the split is just left out.
        if (merged) {
            merged->updateGeometry(true);
            pulse(progress.get());
            SplitElement(merged, name, progress.get());
        }
        break;
    }
    case CANVAS_CMD_OPTIMISE: {
        auto progress = makeProgress(this, "Optimising geometry");
#if QV_EDITION_TOOL
        const bool use3D = false;
#else
        const bool use3D = is3DAvailable(project);
#endif
        OptimiseElement(first, progress.get(), use3D);
        break;
    }
    case CANVAS_CMD_REDUCE: {
        // The dialog is given the document's own settings, and the values are read from there
        // again after OK. Any other answer ends the command before the geometry is touched.
        DlgReduceParams dialog(this, translate("Geometry Reduction Parameters"), document->reduceSettings());
        if (dialog.ShowModal() != wxID_OK)
            break;
        // The first selected element only, as Duplicate takes it; a group
        // is reduced with everything in it.
        const reduceParams &reduce = document->reduceSettings();
        ReduceElement(first, reduce.minLineLength, reduce.minAngle, reduce.flags);
        // ReduceElement reports nothing back, so the changed flag is decided by the kind of
        // element and not by how much was removed.
        if (first->type == ENTITY_TYPE_PRIMARY || isGroupElement(first))
            markProjectChanged(project);
        FillCoordinateGrid(false);
        RefreshAllViews();
        break;
    }
    case CANVAS_CMD_EXTRUDE: {
#if !QV_EDITION_TOOL
        DlgExtrudeParams dialog(this, translate("Extrusion Parameters"), document->extrudeSettings());
        if (dialog.ShowModal() != wxID_OK)
            break;
        const extrudeParams &extrude = document->extrudeSettings();
        ExtrudeSelection(translate("Extruded"), extrude.distance, extrude.length, extrude.axis, extrude.direction);
        RefreshAllViews();
#endif
        break;
    }
    case CANVAS_CMD_DELETE_POINTS:
    case CANVAS_CMD_INSERT_POINT_BEFORE:
    case CANVAS_CMD_INSERT_POINT_AFTER:
    case CANVAS_CMD_DELETE_LINES:
        RunPointCommand(id, first);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Structure

void DrawCanvas::AfterStructureChange()
{
    // Common end of the operations that add, replace or dissolve elements. It runs after the model
    // is complete, because the grid and the views are brought up to date from it.
    markProjectChanged(project);
    // The flag is only cleared here, never set: a root group without children leaves it as it was.
    if (project && project->rootGroup && project->rootGroup->getChildCount() > 0)
        project->projectEmpty = false;
    FillCoordinateGrid(true);
    RefreshAllViews();
}

// Owns the group passed in. It is deleted here when nothing is selected, and groupElements
// disposes of it when nothing can be grouped; on success it becomes the only selected element. The
// first parameter is unused, since the group was built with its parent.
void DrawCanvas::GroupSelection(entityGroup *, entityGroup *group)
{
    if (!group)
        return;
    const std::vector<entityBase *> selected = selectedElements(selectionGroup, selectionLock);
    if (selected.empty()) {
        delete group;
        return;
    }
    ResetEditState();
    if (!groupElements(project, group, selected))
        return; // nothing could be grouped: group is gone, all stays
    ClearSelection();
    Shell().unselectAllInTree();
    SelectElement(group, true);
    AfterStructureChange();
}

// Works only when exactly one element is selected and it is a group. The parameter is unused; the
// group comes from the selection.
void DrawCanvas::UngroupElement(entityGroup *)
{
    const std::vector<entityBase *> selected = selectedElements(selectionGroup, selectionLock);
    if (selected.size() != 1 || !isGroupElement(selected.front()))
        return;
    ResetEditState();
    // The selection lets go of the group before it goes.
    SelectElement(nullptr, false);
    // On failure the group still exists and is selected again, in the tree too. After success
    // selected.front() must not be used any more.
    if (!ungroupElement(project, selected.front())) {
        SelectElement(selected.front(), true);
        return;
    }
    tova_thread_mutex_lock(selectionLock);
    selectionGroup.clearList();
    tova_thread_mutex_unlock(selectionLock);
    SelectElement(nullptr, false);
    AfterStructureChange();
}

// The copy, not the result code, decides whether the project counts as changed. The code is
// returned for the caller to show.
int DrawCanvas::DuplicateElement(entityBase *element, entityGroup *parent)
{
    entityBase *copy = nullptr;
    const int result = duplicateElement(project, element, parent, &copy);
    if (copy)
        AfterStructureChange();
    return result;
}

// Shared frame of merge and extrude: take the snapshot, release the selection, let make build the
// replacement, then either restore the selection or update tree, grid and views. make must return
// null only when it changed nothing, because the old elements are then selected again. The new
// element is returned but not selected.
entityBase *DrawCanvas::ReplaceSelection(const selectionReplacer &make)
{
    const std::vector<entityBase *> selected = selectedElements(selectionGroup, selectionLock);
    if (selected.empty())
        return nullptr;
    ResetEditState();
    // The selection must not refer to elements that the operation deletes.
    SelectElement(nullptr, false);
    int result = RESULT_OK;
    wxString refusal;
    entityPrimary *made = make(selected, &result, &refusal);
    // A refusal text takes precedence over the result code, which is shown only when make left the
    // text empty.
    if (!made) {
        // Nothing changed: the user is told why and keeps the selection.
        if (!refusal.empty())
            host().showWarning(refusal);
        else
            showError(result, wxString());
        // Selected one by one in their former order, in the tree as well, so that the same element
        // is meant to come first for the next command.
        for (entityBase *element : selected)
            SelectElement(element, true);
        return nullptr;
    }
    Shell().unselectAllInTree();
    AfterStructureChange();
    return made;
}

// Merges the whole selection whatever group is passed; that parameter is unused. The lambda may
// capture name by reference because ReplaceSelection calls it before returning.
entityBase *DrawCanvas::MergeSelection(entityGroup *, wxString name)
{
    return ReplaceSelection([this, &name](const std::vector<entityBase *> &selected, int *result, wxString *) {
        return mergeElements(project, selected, name, result);
    });
}

// Unlike the merge, this hands the refusal text on, so extrudeSelection can give a reason in words
// instead of a code.
entityBase *DrawCanvas::ExtrudeSelection(const wxString &name, double distance, double length, unsigned char axis,
                                         unsigned char direction)
{
    return ReplaceSelection([&](const std::vector<entityBase *> &selected, int *result, wxString *refusal) {
        return extrudeSelection(project, selected, name, distance, length, axis, direction, result, refusal);
    });
}

// Releases the selection first, since the split may remove the element. Without a resulting group,
// neither the tree's selection nor the project's changed flag is touched here.
void DrawCanvas::SplitElement(entityBase *element, wxString name, wxProgressDialog *progress)
{
    if (!element)
        return;
    ResetEditState();
    SelectElement(nullptr, false);
    int result = RESULT_OK;
    entityGroup *group = splitElement(
        project, element, name, [progress]() { pulse(progress); }, &result);
    showError(result, wxString());
    pulse(progress);
    if (group) {
        Shell().unselectAllInTree();
        AfterStructureChange();
    }
}

// Merges the whole selection, not just the element given, which supplies only the name. The name
// is passed by value, so it outlives an element that the merge deletes.
void DrawCanvas::OptimiseElement(entityBase *element, wxProgressDialog *progress, bool use3D)
{
    if (!element)
        return;
    pulse(progress, element->name);
    entityBase *merged = MergeSelection(owningGroup(project, element), element->name);
    if (!merged)
        return;
    pulse(progress);
    // The operation works on a copy of the points; pulses in between cannot
    // let a paint change what it reads.
    if (optimiseElementStrokes(merged, use3D, [progress]() { pulse(progress); }) == RESULT_OK)
        refreshElementGeometry(project, merged);
    pulse(progress);
    // Runs even when the optimisation fails, since the merge has already changed the project. The
    // call inside ReplaceSelection came before the strokes were optimised, so grid and views need
    // updating again.
    AfterStructureChange();
}

// Geometry is refreshed only when the reduction returns a value above zero. Marking the project
// and updating the views is left to the caller.
void DrawCanvas::ReduceElement(entityBase *element, double minLineLength, double minAngle, uint32_t flags)
{
    if (!element)
        return;
    if (reduceElementGeometry(element, minLineLength, minAngle, flags) > 0)
        refreshElementGeometry(project, element);
}

// Unlike ReplaceSelection, this does not restore the selection when nothing could be deleted. The
// grid and the views are updated either way, but the project is marked changed only if at least
// one element went.
void DrawCanvas::DeleteSelectedElements()
{
    const std::vector<entityBase *> selected = selectedElements(selectionGroup, selectionLock);
    if (selected.empty())
        return;
    ResetEditState();
    // The selection lets go of the elements before they go.
    SelectElement(nullptr, false);
    const int deleted = deleteElements(project, selected);
    tova_thread_mutex_lock(selectionLock);
    selectionGroup.clearList();
    tova_thread_mutex_unlock(selectionLock);
    Shell().unselectAllInTree();
    if (deleted > 0)
        markProjectChanged(project);
    FillCoordinateGrid(true);
    RefreshAllViews();
}

// ---------------------------------------------------------------------------
// Points

std::vector<bool> DrawCanvas::SelectedGridRows() const
{
    // One flag per grid row, or an empty list when there is no grid or no selection in it. With
    // four rows and the first cells of rows 1 and 2 selected, the result is false, true, true,
    // false. Only column 0 counts: a selection elsewhere gives a full-length list of false flags.
    std::vector<bool> rows;
    if (!CoordinatesGrid() || !CoordinatesGrid()->IsSelection())
        return rows;
    const int count = CoordinatesGrid()->GetNumberRows();
    // A negative count would turn into a huge size in the cast, hence the lower limit of 0.
    rows.resize(static_cast<size_t>(std::max(count, 0)));
    for (int row = 0; row < count; ++row)
        rows[static_cast<size_t>(row)] = CoordinatesGrid()->IsInSelection(row, 0);
    return rows;
}

// Applies a point or line command to the rows selected in the grid, where row numbers serve as
// point indices. With no rows or no element nothing is edited, but the grid and views are still
// refreshed.
void DrawCanvas::RunPointCommand(int id, entityBase *element)
{
    const std::vector<bool> rows = SelectedGridRows();
    bool changed = false;
    if (!rows.empty() && element) {
        switch (id) {
        case CANVAS_CMD_DELETE_POINTS:
            changed = deletePoints(element, rows);
            break;
        case CANVAS_CMD_DELETE_LINES:
            changed = deleteLines(element, rows);
            break;
        case CANVAS_CMD_INSERT_POINT_BEFORE:
        case CANVAS_CMD_INSERT_POINT_AFTER: {
            int inserted = 0;
            insertPoints(element, rows, id == CANVAS_CMD_INSERT_POINT_AFTER, &inserted);
            // Success is judged by the number of points really inserted, so a call that adds none
            // does not mark the project changed.
            changed = inserted > 0;
            break;
        }
        default:
            break;
        }
    }
    if (changed) {
        // Must come before the grid is filled and the views are redrawn, so that they show the
        // edited points.
        refreshElementGeometry(project, element);
        markProjectChanged(project);
    }
    // Insertion shifts the rows: a point inserted before row 2 moves the old row 2 to row 3, so
    // the former selection would point at different points.
    if ((id == CANVAS_CMD_INSERT_POINT_BEFORE || id == CANVAS_CMD_INSERT_POINT_AFTER) && CoordinatesGrid())
        CoordinatesGrid()->ClearSelection();
    FillCoordinateGrid(true);
    RefreshAllViews();
}

void DrawCanvas::EditCoordinates()
{
    // The target is the point that the hover test last recorded, not the selected element. Local
    // copies keep the same target through the modal dialog, even if the members change meanwhile.
    entityBase *element = dragElement;
    const int index = dragIndex;
    if (!PointEditable(element, index))
        return;
    // Updating the geometry can change the transformed points, so the index is checked again
    // before it is used.
    if (!element->geometryValid)
        element->updateGeometry(true);
    if (!PointEditable(element, index))
        return;
    // The grid may have fewer rows than the element has points, so the index is tested before
    // scrolling to it.
    if (CoordinatesGrid() && index < CoordinatesGrid()->GetNumberRows())
        CoordinatesGrid()->MakeCellVisible(index, 0);
    // The reference is read at once into xyz, the copy that the dialog edits. The element itself
    // stays untouched until setPointFromWorld writes the values back.
    const geometryPoint &shown = element->transformedPoints[index];
    double xyz[3] = {shown.x, shown.y, shown.z};
    wxWindow *parent = Shell().dialogParent() ? Shell().dialogParent() : this;
#if QV_EDITION_TOOL
    const bool zEditable = false;
#else
    const bool zEditable = is3DAvailable(project);
#endif
    DlgPointCoordinate dialog(parent, translate("Coordinates"), xyz, zEditable);
    if (dialog.ShowModal() != wxID_OK) {
        // Cancel writes nothing back, but the command counts as an edit of
        // the point all the same: the project is marked changed.
        markProjectChanged(project);
        RefreshAllViews();
        return;
    }
    // The element may not have changed meanwhile (the dialog is modal), but
    // its point is checked again before it is written.
    if (!PointEditable(element, index) || !setPointFromWorld(element, index, xyz))
        return;
    // The source point has changed, so the derived geometry is refreshed before the grid and the
    // views read it.
    refreshElementGeometry(project, element);
    markProjectChanged(project);
    FillCoordinateGrid(true);
    RefreshAllViews();
}
