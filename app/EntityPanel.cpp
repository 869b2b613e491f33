#include "app/EntityPanel.h"

#include "model/elementGeometry.h"
#include "model/entityBase.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/hostCapabilities.h"
#include "model/motionSteps.h"
#include "model/pointerSet.h"
#include "model/projectData.h"

#include "app/MainWin.h"
#include "canvas/DrawCanvas.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "model/hostServices.h"
#include "widgets/tovaResourceBundle.h"
#include "widgets/tovaTextCtrl.h"

#include <wx/imaglist.h>
#include <wx/menu.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <unordered_map>

// The element an item stands for and, until the tree shows it, the item's
// text (the item itself is given an empty one), linked into the tree's list
// of items waiting for their texts. Once shown, the text is the tree's.
class entityItemData : public wxTreeItemData {
public:
    entityItemData(entityBase *element, EntityPanel *waitingIn, const wxString &text) : element(element), text(text)
    {
        if (waitingIn && !text.empty()) {
            tree = waitingIn;
            next = tree->firstPending;
            if (next)
                next->previous = this;
            tree->firstPending = this;
            ++tree->textsPending;
        }
    }
    ~entityItemData() override { leaveList(); }
    entityItemData(const entityItemData &) = delete;
    entityItemData &operator=(const entityItemData &) = delete;

    bool waiting() const { return tree != nullptr; }
    // The text is no longer waiting (the caller takes it).
    void leaveList()
    {
        if (!tree)
            return;
        if (previous)
            previous->next = next;
        else
            tree->firstPending = next;
        if (next)
            next->previous = previous;
        --tree->textsPending;
        tree = nullptr;
        previous = next = nullptr;
    }

    entityBase *element;
    wxString text;
    EntityPanel *tree = nullptr; // set while waiting
    entityItemData *previous = nullptr;
    entityItemData *next = nullptr;
};

namespace {
constexpr int ICON_SIZE = 15;

bool showsInTree(const entityBase *element)
{
    return element && element->descriptor && !(element->flags & ENTITY_FLAG_HIDDEN_IN_TREE);
}

bool isPrimaryOrGroup(const entityBase *element)
{
    return element->type == ENTITY_TYPE_PRIMARY || isGroupElement(element);
}

// Elements that may not go into an active split or move group: those groups
// themselves, groups holding one and elements inside one, and sliced
// meshes with their slices.
bool blocksActiveGroup(const entityBase *element)
{
    const uint32_t t = element->type;
    return nestsActiveGroup(element) || t == ENTITY_TYPE_SLICE_GROUP ||
           (element->parent && element->parent->type == ENTITY_TYPE_SLICE_GROUP);
}

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(EntityPanel, wxTreeCtrl)
    EVT_TREE_SEL_CHANGED(wxID_ANY, EntityPanel::OnSelChanged)
    EVT_CONTEXT_MENU(EntityPanel::OnContextMenu)
    EVT_MENU(wxID_ANY, EntityPanel::OnMenu)
wxEND_EVENT_TABLE()
    // clang-format on

    EntityPanel::EntityPanel(wxWindow *parent, projectData *treeProject, DrawCanvasSwitcher *canvasViews)
    : wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_MULTIPLE | wxTR_HIDE_ROOT | wxTR_FULL_ROW_HIGHLIGHT),
      iconCount(0), project(treeProject), selectionPauses(0), canvases(canvasViews)
{
    AssignImageList(new wxImageList(ICON_SIZE, ICON_SIZE, true, 1));
    rootItem = AddRoot(wxString());
    // Bound, not in the event table: they run before the tree's own.
    Bind(wxEVT_PAINT, &EntityPanel::OnPaintShowTexts, this);
    Bind(wxEVT_IDLE, &EntityPanel::OnIdleShowTexts, this);
    // Rows that go out of sight no longer count for the scrolled width: the
    // tree's layout after the collapse leaves them out.
    Bind(wxEVT_TREE_ITEM_COLLAPSED, [this](wxTreeEvent &event) {
        shownRight = 0;
        event.Skip();
    });
    // A click on a row may select another element: what was typed into the
    // field of the element shown goes to that element first.
    for (const wxEventTypeTag<wxMouseEvent> &press : {wxEVT_LEFT_DOWN, wxEVT_RIGHT_DOWN, wxEVT_MIDDLE_DOWN})
        Bind(press, [](wxMouseEvent &event) {
            applyFocusedEntry();
            event.Skip();
        });
}

EntityPanel::~EntityPanel()
{
    // The items' data outlive this part of the tree: they must not reach
    // back into it when the tree control deletes them.
    while (firstPending)
        firstPending->leaveList();
}

wxString EntityPanel::GetItemText(const wxTreeItemId &item) const
{
    if (item.IsOk())
        if (auto *data = dynamic_cast<entityItemData *>(wxTreeCtrl::GetItemData(item)))
            if (data->waiting())
                return data->text;
    return wxTreeCtrl::GetItemText(item);
}

void EntityPanel::SetItemText(const wxTreeItemId &item, const wxString &text)
{
    if (item.IsOk())
        if (auto *data = dynamic_cast<entityItemData *>(wxTreeCtrl::GetItemData(item))) {
            data->leaveList();
            data->text.clear();
        }
    wxTreeCtrl::SetItemText(item, text);
}

void EntityPanel::ShowItemText(entityItemData *data)
{
    if (!data || !data->waiting())
        return;
    data->leaveList();
    wxString text;
    text.swap(data->text);
    wxTreeCtrl::SetItemText(data->GetId(), text);
    // Laid out since the rows last changed, the tree knows where the row
    // lies; otherwise its coming layout takes in the text.
    if (!m_dirty) {
        shownRight = std::max(shownRight, ShownRightEdge(data->GetId()));
        widenDue = true;
    }
}

bool EntityPanel::ShowTextsInView(const wxTreeItemId &parent, int top, int bottom)
{
    wxTreeItemIdValue cookie;
    wxTreeItemId child = GetFirstChild(parent, cookie);
    while (child.IsOk()) {
        const wxTreeItemId next = GetNextChild(parent, cookie);
        wxRect row;
        if (!GetBoundingRect(child, row))
            return true;
        if (row.y > bottom)
            return false;
        if (row.GetBottom() >= top)
            ShowItemText(static_cast<entityItemData *>(wxTreeCtrl::GetItemData(child)));
        // The rows below an expanded item lie above its next sibling's.
        if (IsExpanded(child) && ItemHasChildren(child)) {
            wxRect after;
            const bool allAbove = next.IsOk() && GetBoundingRect(next, after) && after.y <= top;
            if (!allAbove && !ShowTextsInView(child, top, bottom))
                return false;
        }
        child = next;
    }
    return true;
}

void EntityPanel::OnPaintShowTexts(wxPaintEvent &event)
{
    if (textsPending > 0 && rootItem.IsOk())
        ShowTextsInView(rootItem, 0, GetClientSize().y);
    event.Skip();
}

void EntityPanel::OnIdleShowTexts(wxIdleEvent &event)
{
    event.Skip();
    if (textsPending > 0) {
        // A slice of time at a time, so that the program answers the user
        // meanwhile: one text costs some tens of microseconds (more on a
        // busy machine), so the clock is read every few of them.
        using clock = std::chrono::steady_clock;
        const clock::time_point until = clock::now() + std::chrono::milliseconds(5);
        for (int n = 1; firstPending; ++n) {
            ShowItemText(firstPending);
            if (n % 8 == 0 && clock::now() >= until)
                break;
        }
        if (textsPending > 0) {
            event.RequestMore();
            return;
        }
    }
    // What is added from now on is measured against itself.
    longestWaiting = 0;
    // Naming moves no row: the scrolled width, kept up with the texts
    // shown, is all that changes. Laying every row out again and painting
    // it, for a million items, would keep the program from the user for
    // longer than a slice.
    if (widenDue)
        WidenForTexts();
}

int EntityPanel::ShownRightEdge(const wxTreeItemId &item) const
{
    // Rows below a collapsed item have no place, and the tree leaves them
    // out of its width.
    for (wxTreeItemId above = GetItemParent(item); above.IsOk() && above != rootItem; above = GetItemParent(above))
        if (!IsExpanded(above))
            return 0;
    wxRect text;
    if (!GetBoundingRect(item, text, true))
        return 0;
    return CalcUnscrolledPosition(wxPoint(text.GetRight() + 1, text.y)).x;
}

void EntityPanel::WidenForTexts()
{
    if (IsFrozen())
        return;
    widenDue = false;
    // The tree is due a layout of its own, which takes in every text.
    if (m_dirty)
        return;
    // What the tree's layout gives its scrolled width: a scroll unit and
    // two pixels beyond the rightmost text, in whole units. Set only when it
    // grows: setting the scroll bars again may make the toolkit take their
    // space anew, which repaints every row.
    int unitX = 0, unitY = 0;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    if (unitX <= 0 || unitY <= 0)
        return;
    const int unitsX = (shownRight + unitX + 2) / unitX;
    if (unitsX * unitX > m_virtualSize.x)
        SetScrollbars(unitX, unitY, unitsX, m_virtualSize.y / unitY, GetScrollPos(wxHORIZONTAL),
                      GetScrollPos(wxVERTICAL));
}

void EntityPanel::Clear()
{
    selectionHandlingPause pause(*this);
    // Elements that outlive their items must not hand the old ids back.
    if (project && project->rootGroup)
        for (entityBase *child : project->rootGroup->children)
            child->forgetTreeItems();
    DeleteAllItems();
    shownRight = 0;
    rootItem = AddRoot(wxString());
    if (wxImageList *images = GetImageList())
        images->RemoveAll();
    iconCount = 0;
}

int EntityPanel::AppendIcon(entityBase *element)
{
    const wxBitmap *icon = element->descriptor ? element->descriptor->treeIcon : nullptr;
    wxImageList *images = GetImageList();
    if (!icon || !icon->IsOk() || !images)
        return -1;
    wxBitmap copy = *icon;
    if (copy.GetWidth() != ICON_SIZE || copy.GetHeight() != ICON_SIZE)
        copy = wxBitmap(copy.ConvertToImage().Rescale(ICON_SIZE, ICON_SIZE));
    if (images->Add(copy) < 0)
        return -1;
    return iconCount++;
}

void EntityPanel::AddEntity(int position, entityBase *element)
{
    if (!element)
        return;
    // The new items are never selected, so clearing the selection once, not
    // for every item below the element, is the same.
    UnselectAllForAdding();
    // Frozen, the tree lays its items out once when thawed instead of on
    // every expansion below the element.
    Freeze();
    AddItems(position, element);
    Thaw();
}

void EntityPanel::AddEntities(const std::vector<entityBase *> &elements)
{
    if (elements.empty())
        return;
    UnselectAllForAdding();
    Freeze();
    for (entityBase *element : elements)
        if (element)
            AddItems(-1, element);
    Thaw();
}

void EntityPanel::UnselectAllForAdding()
{
    // The tree walks all its items to clear its selection: while nothing
    // can have been selected since the last time, adding many elements one
    // after another does not walk them all again for each.
    if (selectionCleared)
        return;
    UnselectAll();
    selectionCleared = true;
}

void EntityPanel::AddItems(int position, entityBase *element)
{
    wxTreeItemId parentItem = rootItem;
    bool parentExpanded = false;
    entityBase *parent = element->parent;
    if (parent && (!project || parent != project->rootGroup) && parent->treeItem.IsOk()) {
        parentItem = parent->treeItem;
        parentExpanded = parent->treeExpanded != 0;
    }

    const int image = AppendIcon(element);
    wxTreeItemId item;
    // The text waits until the item comes into view or the program is idle.
    auto *data = new entityItemData(element, this, element->name);
    const wxString text = data->waiting() ? wxString() : element->name;
    if (element->type == ENTITY_TYPE_INPUT)
        item = PrependItem(parentItem, text, image, -1, data);
    else if (position < 1 || static_cast<size_t>(position) >= GetChildrenCount(parentItem, false))
        item = AppendItem(parentItem, text, image, -1, data);
    else
        item = InsertItem(parentItem, static_cast<size_t>(position), text, image, -1, data);
    element->treeItem = item;
    // The longest texts are shown at once: the layout that follows the
    // adding takes them in, and the tree gets the scrolled width it will
    // keep (a scroll bar appearing repaints every row) now rather than
    // later, while the program is idle.
    if (data->waiting() && data->text.length() > longestWaiting) {
        longestWaiting = data->text.length();
        ShowItemText(data);
    }

    if (isGroupElement(element) && element->type != ENTITY_TYPE_REFERENCE_GROUP) {
        for (entityBase *child : static_cast<entityGroup *>(element)->children)
            if (showsInTree(child))
                AddItems(-1, child);
    } else if (isGroupElement(element)) {
        for (entityBase *child : static_cast<entityGroup *>(element)->children)
            if (showsInTree(child) && child->parent == element)
                AddItems(-1, child);
    } else if (element->type == ENTITY_TYPE_PRIMARY) {
        auto *primary = static_cast<entityPrimary *>(element);
        if (primary->input)
            AddItems(-1, primary->input);
        if (primary->attachments)
            for (entityBase *attachment : primary->attachments->children)
                if (showsInTree(attachment))
                    AddItems(-1, attachment);
    }

    if (parentItem != rootItem && parentExpanded)
        Expand(parentItem);
    if (element->treeExpanded)
        Expand(item);
    else if (ItemHasChildren(item))
        Collapse(item);
}

void EntityPanel::RemoveEntity(entityBase *element)
{
    if (!element || !element->treeItem.IsOk())
        return;
    selectionHandlingPause pause(*this);
    element->treeExpanded = IsExpanded(element->treeItem) ? 1 : 0;
    // The tree may select another item in place of a selected one it deletes.
    selectionCleared = false;
    // The rows that go no longer count for the scrolled width.
    shownRight = 0;
    Delete(element->treeItem);
}

void EntityPanel::RemoveEntities(const std::vector<entityBase *> &elements)
{
    selectionHandlingPause pause(*this);
    selectionCleared = false;
    shownRight = 0;
    // The elements each parent item loses, each item once, and whether they
    // are all its children, both as the tree stands before anything goes.
    struct loss {
        std::vector<entityBase *> elements;
        bool all = false;
    };
    std::unordered_map<void *, loss> leaving;
    pointerSet items;
    for (entityBase *element : elements)
        if (element && element->treeItem.IsOk() && items.insert(element->treeItem.GetID()))
            leaving[GetItemParent(element->treeItem).GetID()].elements.push_back(element);
    for (auto &[parentId, lost] : leaving) {
        const wxTreeItemId parentItem(parentId);
        lost.all = parentItem.IsOk() && lost.elements.size() > 1 &&
                   lost.elements.size() == GetChildrenCount(parentItem, false);
    }
    for (entityBase *element : elements) {
        // An element whose item went with an earlier one's has forgotten it.
        if (!element || !element->treeItem.IsOk())
            continue;
        const wxTreeItemId parentItem = GetItemParent(element->treeItem);
        const auto at = leaving.find(parentItem.GetID());
        if (at != leaving.end() && at->second.all) {
            // Every child of the parent item goes: what RemoveEntity notes
            // of each, then all of them at once.
            const std::vector<entityBase *> siblings = std::move(at->second.elements);
            leaving.erase(at);
            for (entityBase *sibling : siblings)
                sibling->treeExpanded = IsExpanded(sibling->treeItem) ? 1 : 0;
            DeleteChildren(parentItem);
            for (entityBase *sibling : siblings)
                sibling->forgetTreeItems();
            continue;
        }
        element->treeExpanded = IsExpanded(element->treeItem) ? 1 : 0;
        Delete(element->treeItem);
        element->forgetTreeItems();
    }
}

void EntityPanel::UpdateEntity(entityBase *element, bool newIcon)
{
    if (!element || !element->treeItem.IsOk())
        return;
    SetItemText(element->treeItem, element->name);
    if (newIcon) {
        const int image = AppendIcon(element);
        if (image >= 0)
            SetItemImage(element->treeItem, image, wxTreeItemIcon_Normal);
    }
}

void EntityPanel::SelectEntityItem(const wxTreeItemId &item)
{
    if (!item.IsOk())
        return;
    selectionCleared = false;
    {
        // The tree reports the change itself; the one run below is enough.
        selectionHandlingPause pause(*this);
        SelectItem(item, true);
    }
    wxTreeEvent none;
    OnSelChanged(none);
}

void EntityPanel::UnselectEntityItem(const wxTreeItemId &item)
{
    if (item.IsOk()) {
        selectionHandlingPause pause(*this);
        UnselectItem(item);
    }
    UpdateEditMenu();
}

void EntityPanel::CollectSelected(const wxTreeItemId &parent, std::vector<wxTreeItemId> &out) const
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(parent, cookie); child.IsOk(); child = GetNextChild(parent, cookie)) {
        if (IsSelected(child))
            out.push_back(child);
        if (ItemHasChildren(child))
            CollectSelected(child, out);
    }
}

std::vector<wxTreeItemId> EntityPanel::SelectedItemsInOrder() const
{
    std::vector<wxTreeItemId> items;
    if (rootItem.IsOk())
        CollectSelected(rootItem, items);
    return items;
}

entityBase *EntityPanel::ElementOfItem(const wxTreeItemId &item) const
{
    if (!item.IsOk())
        return nullptr;
    if (auto *data = dynamic_cast<entityItemData *>(GetItemData(item)))
        return data->element;
    return nullptr;
}

void EntityPanel::GetGroupEnables(bool &canGroup, bool &canUngroup, bool &canDuplicate)
{
    canGroup = canUngroup = canDuplicate = false;
    const std::vector<wxTreeItemId> items = SelectedItemsInOrder();
    auto groupable = [](const entityBase *element) {
        return isPrimaryOrGroup(element)
#if !QV_EDITION_TOOL
               || element->type == ENTITY_TYPE_SCANNER_BITMAP
#endif
            ;
    };
    if (items.size() == 1) {
        const entityBase *element = ElementOfItem(items[0]);
        if (!element)
            return;
        canGroup = groupable(element);
        canDuplicate = isPrimaryOrGroup(element);
        // A reference group owns none of its members: there is nothing it
        // could hand to its parent.
        canUngroup = isGroupElement(element) && element->type != ENTITY_TYPE_REFERENCE_GROUP;
    } else if (items.size() > 1) {
        for (const wxTreeItemId &item : items) {
            const entityBase *element = ElementOfItem(item);
            if (element && groupable(element)) {
                canGroup = true;
                break;
            }
        }
    }
}

void EntityPanel::UpdateEditMenu()
{
    const std::vector<wxTreeItemId> items = SelectedItemsInOrder();
    bool singlePrimary = false;
    bool reduceOk = true;
    bool activeGroupOk = true;
    if (items.size() == 1) {
        if (const entityBase *element = ElementOfItem(items[0])) {
            singlePrimary = element->type == ENTITY_TYPE_PRIMARY;
            if (blocksActiveGroup(element))
                activeGroupOk = false;
            if (!isPrimaryOrGroup(element))
                reduceOk = false;
        }
    } else if (items.empty()) {
        reduceOk = false;
    } else {
        for (const wxTreeItemId &item : items) {
            const entityBase *element = ElementOfItem(item);
            if (!element)
                continue;
            if (blocksActiveGroup(element))
                activeGroupOk = false;
            if (!isPrimaryOrGroup(element)) {
                reduceOk = false;
                break;
            }
        }
    }
    bool canGroup = false, canUngroup = false, canDuplicate = false;
    GetGroupEnables(canGroup, canUngroup, canDuplicate);
    // The menu bar is the main window's, reached through the host it
    // serves.
    hostServices &shell = host();
    shell.enableMenuItem(ID_MENU_GROUP, canGroup);
    shell.enableMenuItem(ID_MENU_UNGROUP, canUngroup);
    shell.enableMenuItem(ID_MENU_GROUP_TO_SPLIT, activeGroupOk);
    shell.enableMenuItem(ID_MENU_GROUP_TO_MOVE, activeGroupOk);
    shell.enableMenuItem(ID_MENU_DUPLICATE, canDuplicate);
    shell.enableMenuItem(ID_MENU_MERGE, canGroup);
    shell.enableMenuItem(ID_MENU_SPLIT, singlePrimary);
    shell.enableMenuItem(ID_MENU_OPTIMISE, singlePrimary);
    shell.enableMenuItem(ID_MENU_REDUCE, reduceOk);
#if !QV_EDITION_TOOL
    shell.enableMenuItem(ID_MENU_EXTRUDE, canGroup && project && is3DAvailable(project));
#endif
}

void EntityPanel::SendToMainCanvas(int canvasCommand)
{
    DrawCanvas *canvas = canvases ? canvases->GetMainCanvas() : nullptr;
    if (!canvas)
        return;
    wxCommandEvent command(wxEVT_NULL, canvasCommand);
    canvas->OnMenuCommand(command);
}

void EntityPanel::OnSelChanged(wxTreeEvent &)
{
    // Whatever selected or unselected items (the user, the program) reports
    // it here.
    selectionCleared = false;
    UpdateEditMenu();
    if (selectionPauses > 0)
        return;
    const std::vector<wxTreeItemId> items = SelectedItemsInOrder();
    // While the window goes, its canvases may already be gone.
    if (items.empty() || !canvases || IsBeingDeleted())
        return;
    DrawCanvasBase *canvas = canvases->GetCurrentCanvas();
    if (!canvas)
        return;
    // The canvas's own selection calls come back here through
    // SelectEntityItem only with selectInTree, which is false below.
    std::vector<entityBase *> elements;
    for (const wxTreeItemId &item : items)
        if (entityBase *element = ElementOfItem(item))
            elements.push_back(element);
    canvas->ClearSelection();
    canvas->SelectElements(elements);
}

wxMenu *EntityPanel::BuildContextMenu()
{
    bool canGroup = false, canUngroup = false, canDuplicate = false;
    GetGroupEnables(canGroup, canUngroup, canDuplicate);
    const std::vector<wxTreeItemId> items = SelectedItemsInOrder();
    int position = LIST_POSITION_FIRST | LIST_POSITION_LAST;
    if (items.size() == 1 && project && project->rootGroup) {
        position = project->rootGroup->getListPosition(items[0]);
        if (position & LIST_POSITION_NOT_FOUND)
            position = LIST_POSITION_FIRST | LIST_POSITION_LAST;
    }
    const bool any = !items.empty();
    const bool several = items.size() > 1;
    const bool first = several || (position & LIST_POSITION_FIRST);
    const bool last = several || (position & LIST_POSITION_LAST);

    auto *menu = new wxMenu();
    auto add = [menu, any](int id, const char *label, bool disabled) {
        menu->Append(id, translate(label));
        menu->Enable(id, !(any && disabled));
    };
    add(TREE_CMD_GROUP, "Group Elements", !canGroup);
    add(TREE_CMD_UNGROUP, "UnGroup Elements", !canUngroup);
    add(TREE_CMD_DELETE, "Delete Element(s)", false);
    add(TREE_CMD_DUPLICATE, "Duplicate", !canDuplicate);
    add(TREE_CMD_MOVE_TO_TOP, "Move To Top", first);
    add(TREE_CMD_MOVE_UP, "Move Up", first);
    add(TREE_CMD_MOVE_DOWN, "Move Down", last);
    add(TREE_CMD_MOVE_TO_BOTTOM, "Move To Bottom", last);
    return menu;
}

void EntityPanel::OnContextMenu(wxContextMenuEvent &)
{
    std::unique_ptr<wxMenu> menu(BuildContextMenu());
    const int id = host().choosePopupEntry(this, *menu);
    menu.reset();
    if (id != wxID_NONE)
        RunMenuCommand(id);
}

void EntityPanel::OnMenu(wxCommandEvent &event)
{
    RunMenuCommand(event.GetId());
}

void EntityPanel::Reorder(entityBase *element, int id)
{
    entityGroup *root = project ? project->rootGroup : nullptr;
    if (!root || !element || !element->treeItem.IsOk())
        return;
    const wxTreeItemId item = element->treeItem;
    bool moved = false;
    switch (id) {
    case TREE_CMD_MOVE_TO_TOP:
        moved = root->moveToEnd(item, 1);
        break;
    case TREE_CMD_MOVE_UP:
        moved = root->moveUp(item);
        break;
    case TREE_CMD_MOVE_DOWN:
        moved = root->moveDown(item);
        break;
    case TREE_CMD_MOVE_TO_BOTTOM:
        moved = root->moveToEnd(item, 2);
        break;
    default:
        return;
    }
    if (!moved)
        return;
    markProjectChanged(project);
    SaveItemStates(rootItem);
    {
        selectionHandlingPause pause(*this);
        DeleteChildren(rootItem);
        shownRight = 0;
    }
    // The items went without the element code: their ids must not be used
    // again.
    for (entityBase *child : root->children)
        child->forgetTreeItems();
    Rebuild(root->children);
}

void EntityPanel::RunMenuCommand(int id)
{
    if (id < TREE_CMD_MOVE_UP || id > TREE_CMD_DUPLICATE)
        return;
    applyFocusedEntry();
    // The elements are taken first: reordering rebuilds every item.
    std::vector<entityBase *> elements;
    for (const wxTreeItemId &item : SelectedItemsInOrder())
        if (entityBase *element = ElementOfItem(item))
            elements.push_back(element);
    if (elements.empty())
        return;
    switch (id) {
    case TREE_CMD_MOVE_UP:
    case TREE_CMD_MOVE_DOWN:
    case TREE_CMD_MOVE_TO_TOP:
    case TREE_CMD_MOVE_TO_BOTTOM:
        for (entityBase *element : elements)
            Reorder(element, id);
        break;
    case TREE_CMD_DELETE:
        SendToMainCanvas(CANVAS_CMD_DELETE_ELEMENTS);
        UnselectAll();
        UpdateEditMenu();
        break;
    case TREE_CMD_GROUP:
        SendToMainCanvas(CANVAS_CMD_GROUP);
        break;
    // These act on the whole canvas selection, which follows the tree's:
    // once is what the user asked for, however many items are selected.
    case TREE_CMD_UNGROUP:
        SendToMainCanvas(CANVAS_CMD_UNGROUP);
        break;
    case TREE_CMD_DUPLICATE:
        SendToMainCanvas(CANVAS_CMD_DUPLICATE);
        break;
    default:
        break;
    }
}

void EntityPanel::SaveItemStates(const wxTreeItemId &item)
{
    if (!item.IsOk())
        return;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk(); child = GetNextChild(item, cookie)) {
        entityBase *element = ElementOfItem(child);
        if (!element)
            continue;
        element->treeExpanded = IsExpanded(child) ? 1 : 0;
        element->treeSelected = IsSelected(child) ? 1 : 0;
        if (isPrimaryOrGroup(element))
            SaveItemStates(child);
    }
}

void EntityPanel::Rebuild(const std::list<entityBase *, childNodeAllocator<entityBase *>> &elements)
{
    // Adding clears the tree's selection, so the items are selected again
    // once all of them are back.
    std::vector<entityBase *> shown;
    for (entityBase *element : elements)
        if (showsInTree(element))
            shown.push_back(element);
    AddEntities(shown);
    // As if each element's item were added in turn and, when it was
    // selected, selected again at once: adding an item clears the tree's
    // selection, so each reselection stands alone (the canvas follows it),
    // and only the list's last element, when it was selected, keeps its
    // selection in the tree.
    entityBase *lastSelected = nullptr;
    for (entityBase *element : shown) {
        if (!element->treeSelected)
            continue;
        if (lastSelected) {
            selectionHandlingPause pause(*this);
            UnselectAll();
        }
        SelectEntityItem(element->treeItem);
        lastSelected = element;
    }
    if (lastSelected && lastSelected != shown.back()) {
        {
            selectionHandlingPause pause(*this);
            UnselectAll();
        }
        UpdateEditMenu();
    }
}
