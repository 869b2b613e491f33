#include "app/EntityPanel.h"

#include "model/elementGeometry.h"
#include "model/entityBase.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/projectData.h"

#include <wx/imaglist.h>

EntityPanel *elementTree = nullptr;

namespace {
constexpr int ICON_SIZE = 15;

bool showsInTree(const entityBase *element)
{
    return element && element->descriptor && !(element->flags & ENTITY_FLAG_HIDDEN_IN_TREE);
}
} // namespace

EntityPanel::EntityPanel(wxWindow *parent, projectData *treeProject)
    : wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_MULTIPLE | wxTR_HIDE_ROOT | wxTR_FULL_ROW_HIGHLIGHT),
      iconCount(0), project(treeProject), deletingItem(false)
{
    AssignImageList(new wxImageList(ICON_SIZE, ICON_SIZE, true, 1));
    rootItem = AddRoot(wxString());
}

void EntityPanel::Clear()
{
    DeleteAllItems();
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
    UnselectAll();

    wxTreeItemId parentItem = rootItem;
    bool parentExpanded = false;
    entityBase *parent = element->parent;
    if (parent && (!project || parent != project->rootGroup) && parent->treeItem.IsOk()) {
        parentItem = parent->treeItem;
        parentExpanded = parent->treeExpanded != 0;
    }

    const int image = AppendIcon(element);
    wxTreeItemId item;
    if (element->type == ENTITY_TYPE_INPUT)
        item = PrependItem(parentItem, element->name, image);
    else if (position < 1 || static_cast<size_t>(position) >= GetChildrenCount(parentItem, false))
        item = AppendItem(parentItem, element->name, image);
    else
        item = InsertItem(parentItem, static_cast<size_t>(position), element->name, image);
    element->treeItem = item;

    if (isGroupElement(element) && element->type != ENTITY_TYPE_REFERENCE_GROUP) {
        for (entityBase *child : static_cast<entityGroup *>(element)->children)
            if (showsInTree(child))
                AddEntity(-1, child);
    } else if (isGroupElement(element)) {
        for (entityBase *child : static_cast<entityGroup *>(element)->children)
            if (showsInTree(child) && child->parent == element)
                AddEntity(-1, child);
    } else if (element->type == ENTITY_TYPE_PRIMARY) {
        auto *primary = static_cast<entityPrimary *>(element);
        if (primary->input)
            AddEntity(-1, primary->input);
        if (primary->attachments)
            for (entityBase *attachment : primary->attachments->children)
                if (showsInTree(attachment))
                    AddEntity(-1, attachment);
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
    deletingItem = true;
    element->treeExpanded = IsExpanded(element->treeItem) ? 1 : 0;
    Delete(element->treeItem);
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
    if (item.IsOk())
        SelectItem(item, true);
}
