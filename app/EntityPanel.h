#pragma once

// The element tree beside the canvas: mirrors the project's root group. A
// top-level element is an item under the hidden root, a group shows its
// children below it, a primary element its data-input element and then its
// attachments. The tree neither owns nor creates elements; the element code
// adds, removes and renames items through it, and each element remembers in
// treeItem, treeExpanded and treeSelected its item and that item's state.
// Every item carries its element as item data.
//
// Selecting items selects the same elements on the canvas in front and sets
// the Edit menu's element commands; the popup menu reorders an element
// within its list and hands delete, group, ungroup and duplicate to the main
// canvas.
//
// wx's generic tree measures the text of every item below expanded groups
// when it lays them out, through pango, which for the tens of thousands of
// items of a large import costs more than the import itself. New items are
// therefore inserted without their text, which costs nothing to measure;
// GetItemText answers with the element's text all the same. The items in
// view get their texts before each paint, the others a few milliseconds'
// worth at a time while the program is idle (a million slices take tens of
// seconds; the user is answered meanwhile), and the longest text so far of
// those added at once straight away. Naming moves no row: the tree's
// scrolled width follows the texts shown, so that it ends exactly as if
// every text had been there from the start, without laying out or
// repainting every row again.

#include "model/childNodePool.h"

#include <wx/treectrl.h>

#include <list>
#include <vector>

class DrawCanvasSwitcher;
class entityBase;
class entityItemData;
class projectData;
class wxContextMenuEvent;
class wxImageList;
class wxIdleEvent;
class wxMenu;
class wxPaintEvent;

// Ids of the tree's popup menu (its own id space; translated into canvas
// commands before they reach the canvas).
enum : int {
    TREE_CMD_MOVE_UP = 1001,
    TREE_CMD_MOVE_DOWN = 1002,
    TREE_CMD_MOVE_TO_TOP = 1003,
    TREE_CMD_MOVE_TO_BOTTOM = 1004,
    TREE_CMD_DELETE = 1005,
    TREE_CMD_GROUP = 1006,
    TREE_CMD_UNGROUP = 1007,
    TREE_CMD_DUPLICATE = 1008
};

class EntityPanel : public wxTreeCtrl {
public:
    // canvases: the views whose selection follows the tree's and whose
    // main canvas carries out the tree's element commands (null: none).
    EntityPanel(wxWindow *parent, projectData *project, DrawCanvasSwitcher *canvases);
    ~EntityPanel() override;

    // Deletes every item, adds a new empty root item and forgets the images.
    void Clear();
    // Inserts the element's item under its parent's item (under the root
    // for top-level elements) and the items of everything below it. A
    // position of 1 or more places the item after that many siblings;
    // below 1 it goes last; a data-input element always goes first.
    void AddEntity(int position, entityBase *element);
    // AddEntity(-1, element) for each element in turn, with the selection
    // cleared and the items laid out once for all of them.
    void AddEntities(const std::vector<entityBase *> &elements);
    // Remembers whether the element's item was expanded and deletes it with
    // everything below it, leaving the canvas selection alone. An element
    // without an item is left alone.
    void RemoveEntity(entityBase *element);
    // RemoveEntity, then the element's forgetTreeItems, for each element in
    // turn (null ones and those without an item left out). The children of
    // an item that all go are deleted together: the tree deletes one item
    // among many siblings only by searching and closing up their list.
    void RemoveEntities(const std::vector<entityBase *> &elements);
    // The item shows the element's current name; with newIcon also the
    // descriptor's tree icon.
    void UpdateEntity(entityBase *element, bool newIcon);
    // Adds the item to the tree's selection, then lets the menus and the
    // canvas selection follow (OnSelChanged).
    void SelectEntityItem(const wxTreeItemId &item);
    // Takes the item out of the tree's selection and sets the menus for
    // what is left; the canvas selection is the caller's business.
    void UnselectEntityItem(const wxTreeItemId &item);
    // Records, for every element below the item, whether its item is
    // expanded and selected.
    void SaveItemStates(const wxTreeItemId &item);
    // Adds every element of the list (in order) and reselects those that
    // were selected, each in turn as if its item had just been added: the
    // canvas ends with the last of them, and the tree keeps it selected
    // only when it is the list's last element.
    void Rebuild(const std::list<entityBase *, childNodeAllocator<entityBase *>> &elements);
    // What the tree's selection allows: grouping, ungrouping, duplicating.
    void GetGroupEnables(bool &canGroup, bool &canUngroup, bool &canDuplicate);

    // The element of an item (its item data), null for none.
    entityBase *ElementOfItem(const wxTreeItemId &item) const;
    // The item's text, also while the tree has not shown it yet.
    wxString GetItemText(const wxTreeItemId &item) const override;
    void SetItemText(const wxTreeItemId &item, const wxString &text) override;
    // How many items still wait for their texts (shown once idle).
    size_t ItemTextsPending() const { return textsPending; }
    // The selected items in tree order (depth first, top to bottom).
    std::vector<wxTreeItemId> SelectedItemsInOrder() const;
    // The Edit menu's element commands for the tree's selection.
    void UpdateEditMenu();
    // The popup menu for the current selection (the caller owns it).
    wxMenu *BuildContextMenu();
    // Carries out a popup menu id on the selected items.
    void RunMenuCommand(int id);

    // Event handlers.
    void OnSelChanged(wxTreeEvent &event);
    void OnContextMenu(wxContextMenuEvent &event);
    void OnMenu(wxCommandEvent &event);

    // While one exists, selection changes of the tree (the program deleting
    // or rebuilding items) leave the canvas selection alone.
    class selectionHandlingPause {
    public:
        explicit selectionHandlingPause(EntityPanel &tree) : tree(tree) { ++tree.selectionPauses; }
        ~selectionHandlingPause() { --tree.selectionPauses; }
        selectionHandlingPause(const selectionHandlingPause &) = delete;
        selectionHandlingPause &operator=(const selectionHandlingPause &) = delete;

    private:
        EntityPanel &tree;
    };

    wxTreeItemId rootItem;
    int iconCount;
    projectData *project;
    int selectionPauses; // live selectionHandlingPause objects

private:
    friend class entityItemData;

    // Gives the item its waiting text (nothing when it has none waiting).
    void ShowItemText(entityItemData *data);
    // Gives the items in view their texts; false once below the view.
    bool ShowTextsInView(const wxTreeItemId &parent, int top, int bottom);
    void OnPaintShowTexts(wxPaintEvent &event);
    void OnIdleShowTexts(wxIdleEvent &event);
    // Where the item's text ends, in the tree's unscrolled coordinates; 0
    // when the item has no row (below a collapsed one).
    int ShownRightEdge(const wxTreeItemId &item) const;
    // Widens the tree's scrolled width, as its own layout would, for the
    // texts shown since (unless that layout is due anyway).
    void WidenForTexts();

    // UnselectAll, unless nothing can have been selected since the last
    // time it ran here.
    void UnselectAllForAdding();

    DrawCanvasSwitcher *canvases;
    // No item selected since UnselectAllForAdding cleared the selection.
    bool selectionCleared = false;

    // The canvas command on the main canvas.
    void SendToMainCanvas(int canvasCommand);
    // AddEntity without clearing the selection, for the element and
    // everything below it.
    void AddItems(int position, entityBase *element);
    // Appends a copy of the element's tree icon; its image index, or -1.
    int AppendIcon(entityBase *element);
    void CollectSelected(const wxTreeItemId &parent, std::vector<wxTreeItemId> &out) const;
    // Moves the element within its list and rebuilds the tree.
    void Reorder(entityBase *element, int id);

    // Items waiting for their texts, a list through their item data (each
    // leaves it when shown or deleted).
    entityItemData *firstPending = nullptr;
    size_t textsPending = 0;
    // The longest text, in characters, among those waiting.
    size_t longestWaiting = 0;
    // The rightmost end of the texts shown since the tree's rows last went
    // or were hidden (0: none), in unscrolled coordinates.
    int shownRight = 0;
    // Texts were shown since the scrolled width was last widened for them.
    bool widenDue = false;

    wxDECLARE_EVENT_TABLE();
};
