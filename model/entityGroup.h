#pragma once

// A group element (type 4): an ordered list of child elements and the
// container of the whole element model. The project's root group holds the
// top-level elements, the attachments of a primary element live in a group
// of their own, user groups nest, and the split, slice, move and reference
// groups derive from it. The canvas's selection group lists the selected
// elements without owning them (filled with addChild, emptied with
// clearList).
//
// A group owns its children. It keeps its bounding box, its matrix and its
// bit 2 in step with them, transforms everything below it, drives the
// recalculation of active groups and runs the geometry update of the model:
// after an edit a caller clears the edited element's geometryValid and calls
// updateGeometries on the root group with that element, which recomputes
// only the element's top-level subtree.

#include "model/entityPrimary.h"

#include <cstdint>
#include <list>
#include <vector>

class wxProgressDialog;

// Bits of entityGroup::getListPosition.
enum : int {
    LIST_POSITION_FIRST = 1,
    LIST_POSITION_LAST = 2,
    LIST_POSITION_NOT_FOUND = 4
};

class entityGroup : public entityPrimary {
public:
    using childList = std::list<entityBase *>;
    using iterator = childList::iterator;

    // With a parent the group gets an owned descriptor named "Group" with
    // the group tree icon; without one (root, selection and attachments
    // groups) it has none.
    entityGroup(projectData *project, entityBase *parent);
    // Removes the tree item, then removes and destroys every child.
    ~entityGroup() override;

    // Writes the ENTG chunk: the group's record as DATA, each child by its
    // own save, then the group's attachments. A group without children
    // writes nothing and returns 0. The chunk id is not used.
    wxFileOffset save(projectData *project, chunkWriter *out, const char *chunkId) override;

    // Virtual operations of groups, in slot order.

    // Unlinks every occurrence of the child; with destroy the child is
    // destroyed (its tree item goes first). Then the bounding box and the
    // matrix rule.
    virtual void removeChild(entityBase *child, bool destroy);
    // Takes the child out and destroys it without recomputing the group's
    // bounds, which would read every element below: for a reader whose
    // worker threads are still completing elements of the tree, and whose
    // caller computes the bounds once the tree is done.
    void discardChild(entityBase *child);
    // Links the child at the position (negative, or past the end: append),
    // counts the insertion, updates bit 2, the box and the matrix; with
    // addToTree and a descriptor it names an unnamed child "<descriptor
    // name> <count>", gives it the descriptor and adds its tree item at the
    // same position (-1 when the child was appended), selected with select.
    virtual void insertChild(int position, entityBase *child, entityDescriptor *childDescriptor, bool addToTree,
                             bool select);
    // insertChild at the end; returns the new number of children.
    virtual int addChild(entityBase *child, entityDescriptor *childDescriptor, bool addToTree, bool select);
    // Recalculates every child that is a group; active groups rebuild their
    // generated content here.
    virtual void recalculate(bool force);
    // Removes (with destroy: destroys) every child, then resets the bounds.
    // Linear in the number of children.
    virtual void removeAll(bool destroy);
    // Recomputes the box from all children, or extends it by one child.
    virtual void updateBoundingBox(entityBase *onlyChild);
    // Unlinks every occurrence without destroying; with removeTreeItem the
    // child's tree item goes. Then the bounding box and the matrix rule.
    virtual void detachChild(entityBase *child, bool removeTreeItem);
    // Turns the group about its own centre; non-group children (images
    // excepted) about this group's centre, nested groups about theirs.
    virtual void rotate(double a1, double a2, double a3);
    // Scales the group's matrix and every element below it.
    virtual void scale(double sx, double sy, double sz);

    // Iteration: with first the iterator is set to the first child, else it
    // advances; null after the last and for an empty group. Without an
    // iterator the first child is returned.
    entityBase *getChild(bool first, iterator *it = nullptr);
    int getChildCount() const;
    bool contains(const entityBase *element) const;
    // Unlinks all children without deleting them, then resets the bounds.
    void clearList();
    // Links the child directly in front of `before` when that is a child;
    // box and matrix rule; with addToTree its tree item goes at the end of
    // its parent's items. No naming, descriptor, count or bit 2.
    void insertChildBefore(entityBase *before, entityBase *child, bool addToTree, bool select);
    // The plain group's removeChild (destroy) or detachChild (!destroy) for
    // many elements in one pass over the list: every occurrence of each
    // listed element is unlinked; with destroy each is destroyed once, in
    // the order given, else with removeTreeItems its tree item goes. The
    // bounding box and the matrix rule follow once, ending as the calls one
    // by one in that order would. Overrides of subclasses are not called.
    void removeChildren(const std::vector<entityBase *> &elements, bool destroy, bool removeTreeItems);
    // insertChildBefore for a run of children, in their order, with one
    // search for `before`; nothing is linked when it is not a child.
    void insertChildrenBefore(entityBase *before, const std::vector<entityBase *> &elements, bool addToTree);
    // Moves the group (matrix or source points) and everything below it.
    void translate(double dx, double dy, double dz, bool useMatrix);
    // The empty box, no spot size, point count 0.
    void resetBounds();

    // Clears geometryValid of every primary element at or below the element.
    static void invalidateGeometry(entityBase *element);
    // Clears upToDate of the additional-geometry attachments of a primary
    // element or group.
    static void invalidateAdditional(entityBase *element);
    // Bounds and statistics of the element, everything below it and its
    // attachments.
    static void computeBoundsRecursive(entityBase *element);

    // The one update path after an edit: recomputes the element's top-level
    // subtree (transformed points, data-input text, attachments),
    // recalculates the active groups below this group (unless
    // skipRecalculate), marks the element valid and refreshes the canvas.
    void updateGeometries(projectData *project, entityBase *element, bool skipRecalculate,
                          wxProgressDialog *progress);
    // updateGeometries, then the coordinates grid once more.
    void updateGeometriesAndRefresh(projectData *project, entityBase *element, bool skipRecalculate,
                                    wxProgressDialog *progress);
    // First pass: transformed points and data-input text.
    static void updateGeometryRecursive(entityBase *element);
    // Second pass: additional-geometry and post-processing plug-ins.
    void processAttachments(entityBase *element, wxProgressDialog *progress);

    // Reordering for the element tree. They search this group's list and,
    // depth first in list order, attachments, data-input members and
    // nested groups; the first element whose treeItem is the item wins.
    bool moveUp(const wxTreeItemId &item);
    bool moveDown(const wxTreeItemId &item);
    // To the front of its list when where is 1, to its end otherwise.
    bool moveToEnd(const wxTreeItemId &item, int where);
    entityBase *findByTreeItem(const wxTreeItemId &item);
    // 3 for a data-input member; otherwise LIST_POSITION_FIRST and
    // LIST_POSITION_LAST of its place in its list; LIST_POSITION_NOT_FOUND.
    int getListPosition(const wxTreeItemId &item);

    childList children;
    uint32_t nameCounter;     // counts insertions; numbers unnamed children
    double maxSpotSize;       // largest pen spot size of the counted children (0.0001 mm)
    int64_t lastProgressTime; // ms, last progress pulse of a geometry update

protected:
    // After an insertion: the child's matrix with one child, else identity.
    void applyInsertionMatrixRule();
    // After a removal: identity with no child, the child's matrix with one.
    void applyRemovalMatrixRule();
    // Destroys an unlinked child together with everything it owns.
    static void destroyChild(entityBase *child);
};
