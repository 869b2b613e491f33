#pragma once

// The element tree beside the canvas: mirrors the project's root group. A
// top-level element is an item under the hidden root, a group shows its
// children below it, a primary element its data-input element and then its
// attachments. The tree neither owns nor creates elements; the element code
// adds, removes and renames items through it, and each element remembers in
// treeItem, treeExpanded and treeSelected its item and that item's state.

#include <wx/treectrl.h>

class entityBase;
class projectData;
class wxImageList;

class EntityPanel : public wxTreeCtrl {
public:
    EntityPanel(wxWindow *parent, projectData *project);

    // Deletes every item, adds a new empty root item and forgets the images.
    void Clear();
    // Inserts the element's item under its parent's item (under the root
    // for top-level elements) and the items of everything below it. A
    // position of 1 or more places the item after that many siblings;
    // below 1 it goes last; a data-input element always goes first.
    void AddEntity(int position, entityBase *element);
    // Remembers whether the element's item was expanded and deletes it with
    // everything below it. An element without an item is left alone.
    void RemoveEntity(entityBase *element);
    // The item shows the element's current name; with newIcon also the
    // descriptor's tree icon.
    void UpdateEntity(entityBase *element, bool newIcon);
    // Adds the item to the tree's selection.
    void SelectEntityItem(const wxTreeItemId &item);

    wxTreeItemId rootItem;
    int iconCount;
    projectData *project;
    bool deletingItem;

private:
    // Appends a copy of the element's tree icon; its image index, or -1.
    int AppendIcon(entityBase *element);
};

// The main window's tree.
extern EntityPanel *elementTree;
