// The edit handles around the selection: which one the pointer is on while
// it moves with no button held. The geometry of the handles is in
// canvas/editMaths.cpp; here the canvas gathers the selection, the view and
// the pointer, and shows what was found: the first test that succeeds sets
// editMode, the cursor and a temporary status text, and the next drag
// performs that mode's edit (canvas/editTransform.cpp). The handles are
// drawn by DrawSelection; nothing here draws.

#include "canvas/DrawCanvasBase.h"

#include "canvas/coordinateGridTable.h"
#include "document/projectDocument.h"
#include "model/entityGroup.h"
#include "model/hostServices.h"
#include "widgets/tovaResourceBundle.h"

#include <wx/grid.h>

namespace {

wxStockCursor stockCursor(handleCursor cursor)
{
    switch (cursor) {
    case HANDLE_CURSOR_HAND:
        return wxCURSOR_HAND;
    case HANDLE_CURSOR_SIZENESW:
        return wxCURSOR_SIZENESW;
    case HANDLE_CURSOR_SIZENWSE:
        return wxCURSOR_SIZENWSE;
    case HANDLE_CURSOR_SIZENS:
        return wxCURSOR_SIZENS;
    case HANDLE_CURSOR_SIZEWE:
        return wxCURSOR_SIZEWE;
    case HANDLE_CURSOR_RIGHT_ARROW:
        return wxCURSOR_RIGHT_ARROW;
    default:
        return wxCURSOR_ARROW;
    }
}

} // namespace

handleQuery DrawCanvasBase::HandleQuery(entityBase *single) const
{
    return handleQueryOf(GetViewState(), selectionGroup, single, pointerPx[0], pointerPx[1]);
}

bool DrawCanvasBase::TakeHandle(int mode, handleCursor cursor, const char *status)
{
    editMode = mode;
    cursorKind = stockCursor(cursor);
    SetCursor(wxCursor(cursorKind));
    if (status)
        Shell().setStatusText(translate(status), true);
    return true;
}

bool DrawCanvasBase::TakeHandle(const handleHit &found)
{
    return found && TakeHandle(found.mode, found.cursor, found.status);
}

void DrawCanvasBase::ShowNoHandle()
{
    cursorKind = wxCURSOR_ARROW;
    SetCursor(wxCursor(wxCURSOR_ARROW));
    editMode = EDIT_MODE_NONE;
}

bool DrawCanvasBase::IsSelectedDotUnderPointer(entityBase *e) const
{
    wxGrid *const coordinatesGrid = CoordinatesGrid();
    if (!e || !e->transformedPoints || !coordinatesGrid || !coordinatesGrid->IsSelection() ||
        e->type == ENTITY_TYPE_SCANNER_BITMAP)
        return false;
    // The grid's rows are the points of the element it shows.
    auto *table = dynamic_cast<coordinateGridTable *>(coordinatesGrid->GetTable());
    if (table && table->shownElement() != e)
        return false;
    const canvasViewState state = GetViewState();
    const int rows = coordinatesGrid->GetNumberRows();
    for (int r = 0; r < rows && static_cast<uint32_t>(r) < e->pointCount; ++r) {
        if (coordinatesGrid->IsInSelection(r, 0) &&
            dotUnderPointer(state, e->transformedPoints[r], pointerPx[0], pointerPx[1], dotTolerance))
            return true;
    }
    return false;
}

bool DrawCanvasBase::FindDotUnderPointer(entityBase *e)
{
    const dotHit found = findDotAt(e, GetViewState(), pointerPx[0], pointerPx[1], dotTolerance);
    if (!found.element)
        return false;
    TakeHandle(EDIT_MODE_DRAG_DOTS, HANDLE_CURSOR_HAND, "Drag single dot(s)");
    dragElement = found.element;
    dragIndex = found.index;
    return true;
}

void DrawCanvasBase::FindPairUnderPointer(entityBase *e)
{
    if (!e)
        return;
    tova_thread_mutex_lock(selectionLock);
    const pairHit found = findPairAt(*e, GetViewState(), pointerMm, pointerPx[0], pointerPx[1], dotTolerance);
    tova_thread_mutex_unlock(selectionLock);
    if (found.mode == EDIT_MODE_NONE)
        return;
    TakeHandle(found.mode, found.cursor, nullptr);
    pairIndex = found.index;
}

void DrawCanvasBase::FindEditHandle()
{
    if (pointDragMode) {
        if (!FindDotUnderPointer(selectionGroup.getChild(true)))
            ShowNoHandle();
        return;
    }
    if (Document()->creation().interactivePlugin)
        return;
    entityBase *e = selectionGroup.getChildCount() == 1 ? selectionGroup.getChild(true) : nullptr;
    if (e && (e->type == ENTITY_TYPE_POSTPROC || e->type == ENTITY_TYPE_INPUT))
        return;

    tova_thread_mutex_lock(selectionLock);
    selectionGroup.updateBoundingBox(nullptr);
    tova_thread_mutex_unlock(selectionLock);
    const handleQuery q = HandleQuery(e);

    editMode = EDIT_MODE_SEARCHING;
    if (e) {
        if (IsSelectedDotUnderPointer(e))
            TakeHandle(EDIT_MODE_DRAG_DOTS, HANDLE_CURSOR_HAND, "Drag single dot(s)");
        else if (!TakeHandle(slantHandleAt(q)) && e->pairCount > 0)
            FindPairUnderPointer(e);
    }
    if (editMode == EDIT_MODE_SEARCHING && !TakeHandle(boxHandleAt(q)))
        ShowNoHandle();
}
