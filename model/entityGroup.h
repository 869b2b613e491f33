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

#include "model/childNodePool.h"
#include "model/pointerSet.h"

#include <cstdint>
#include <functional>
#include <list>
#include <vector>

class childPositions;
class wxProgressDialog;

// A pass over many elements through a vector of pointers asks for the
// element this many places ahead, so that the reads of several elements
// overlap instead of each waiting for memory in turn.
constexpr size_t ELEMENT_PREFETCH_DISTANCE = 16;
// A pass that follows a list of children, whose nodes lie side by side, and
// does little per child asks for table entries this many children ahead.
constexpr size_t ENTRY_PREFETCH_DISTANCE = 32;

// Asks for the element object's memory (all of it, a few cache lines) ahead
// of its use; does nothing past the end of the list.
inline void prefetchElement(const std::vector<entityBase *> &elements, size_t index)
{
    if (index >= elements.size() || !elements[index])
        return;
    const char *object = reinterpret_cast<const char *>(elements[index]);
    for (size_t offset = 0; offset < sizeof(entityPrimary); offset += ENTITY_CACHE_LINE)
        __builtin_prefetch(object + offset);
    __builtin_prefetch(object + sizeof(entityPrimary) - 1);
}

// Asks for the two lines that moving an element between groups reads (its
// kind, flags, plug-in, tree item, owner, box, point count and pen).
inline void prefetchStructure(const std::vector<entityBase *> &elements, size_t index)
{
    if (index >= elements.size() || !elements[index])
        return;
    const char *object = reinterpret_cast<const char *>(elements[index]);
    __builtin_prefetch(object + ENTITY_STRUCTURE_BEGIN);
    __builtin_prefetch(object + ENTITY_STRUCTURE_END - 1);
}

// Asks for the first lines of the blocks the element owns (its point
// arrays, with their allocation headers): what destroying it or reading its
// points touches next. The element itself must have arrived.
inline void prefetchOwnedBlocks(const std::vector<entityBase *> &elements, size_t index)
{
    if (index >= elements.size() || !elements[index])
        return;
    const entityBase *element = elements[index];
    auto ask = [](const void *block, size_t header) {
        if (block)
            __builtin_prefetch(static_cast<const char *>(block) - header);
    };
    ask(element->points, 48);
    ask(element->transformedPoints, 48);
    __builtin_prefetch(element->transformedPoints);
    // Freeing the element reads the allocation header of its block and that
    // of the block after it (for a primary element), to join free
    // neighbours.
    const char *block = entityBase::placementBlock(element);
    ask(block, 16);
    __builtin_prefetch(block + sizeof(entityPrimary) + ENTITY_PLACEMENT_SLACK);
}

// The same for a pass that reads only where an element stands in the tree:
// its parent and its kind.
inline void prefetchPlace(const std::vector<entityBase *> &elements, size_t index)
{
    if (index >= elements.size() || !elements[index])
        return;
    __builtin_prefetch(&elements[index]->parent);
}

// Bits of entityGroup::getListPosition.
enum : int { LIST_POSITION_FIRST = 1, LIST_POSITION_LAST = 2, LIST_POSITION_NOT_FOUND = 4 };

class entityGroup : public entityPrimary {
public:
    // The nodes of a group's list come from its project's pool (see
    // childNodePool); lists of any groups splice into each other.
    using childList = std::list<entityBase *, childNodeAllocator<entityBase *>>;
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
    // With positions (taken from this list as it stands, no child twice in
    // it) the listed children are unlinked where they stand, without a walk
    // over the list, and the positions forget them. With taken (detaching
    // only) each unlinked element goes once, in the order given, to the end
    // of taken instead of being let go. With places, the node of each
    // listed element in this list (one each, distinct elements, none of
    // them elsewhere in the list), no positions are needed.
    void removeChildren(const std::vector<entityBase *> &elements, bool destroy, bool removeTreeItems,
                        childPositions *positions = nullptr, childList *taken = nullptr,
                        const std::vector<iterator> *places = nullptr);
    // insertChildBefore for a run of children, in their order, with one
    // search for `before`; nothing is linked when it is not a child.
    void insertChildrenBefore(entityBase *before, const std::vector<entityBase *> &elements, bool addToTree);
    // addChild without the tree (and without a descriptor) for every element,
    // in their order: prepare(child) runs first for each, in the same pass.
    // The elements come linked in nodes, in the same order, whose nodes move
    // into this group's list as they are; nodes is left empty.
    void appendChildren(const std::vector<entityBase *> &elements, childList &nodes,
                        const std::function<void(entityBase *)> &prepare);
    // appendChildren in steps, for a caller that reads each element while it
    // is at hand and links the nodes afterwards: adoptChildren does the
    // per-child work (prepare, the count, bit 2, the box) for a run of
    // elements, first telling whether the run starts this group's list;
    // once every run is adopted, their nodes are spliced to the end of the
    // list, in the same order, and finishAppending ends as appendChildren.
    void adoptChildren(const std::vector<entityBase *> &elements, bool first,
                       const std::function<void(entityBase *)> &prepare);
    void finishAppending();
    // Ungrouping's list work, for a group whose removeChild is this one: the
    // elements (the children of the group held at `at`, each once, none of
    // them that group), linked in nodes in the same order, take that group's
    // place, then the group goes as removeChild (destroy) takes it. Ends as
    // insertChildrenBefore without the tree and removeChild would, with one
    // walk over the rest of the list; prepare(child) runs first for each
    // element, in the same pass.
    void replaceChild(iterator at, const std::vector<entityBase *> &elements, childList &nodes,
                      const std::function<void(entityBase *)> &prepare);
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
    void updateGeometries(projectData *project, entityBase *element, bool skipRecalculate, wxProgressDialog *progress);
    // updateGeometries, then the coordinates grid once more.
    void updateGeometriesAndRefresh(projectData *project, entityBase *element, bool skipRecalculate,
                                    wxProgressDialog *progress);
    // First pass: transformed points and data-input text.
    static void updateGeometryRecursive(entityBase *element);
    // For elements built before they join the project (an import): the
    // first pass for what is out of date at or below the element only, so
    // that what a reader already computed is not computed again; then every
    // group below takes its box from its members, and the element and
    // everything below it are valid. The first drawing then finds nothing
    // to update.
    static void completeGeometry(entityBase *element);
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
    // Every element that findByTreeItem looks at, in its order: from the
    // first child on, each element, its attachments, its data-input member
    // and the members of a nested group other than a reference group.
    void visitSearched(const std::function<void(entityBase *)> &visit);
    // The same for one element and what lies below it.
    static void visitSearchedFrom(entityBase *element, const std::function<void(entityBase *)> &visit);
    // 3 for a data-input member; otherwise LIST_POSITION_FIRST and
    // LIST_POSITION_LAST of its place in its list; LIST_POSITION_NOT_FOUND.
    int getListPosition(const wxTreeItemId &item);

    childList children;
    uint32_t nameCounter; // counts insertions; numbers unnamed children
    double maxSpotSize; // largest pen spot size of the counted children (0.0001 mm)
    int64_t lastProgressTime; // ms, last progress pulse of a geometry update

protected:
    // Extends the box by one child (nested: a nested group computes its own
    // box first), as the pass over all children or the update by one child.
    void takeInBounds(entityBase *child, bool nested, bool holdsMesh);
    void updateCentre();
    // After an insertion: the child's matrix with one child, else identity.
    void applyInsertionMatrixRule();
    // After a removal: identity with no child, the child's matrix with one.
    void applyRemovalMatrixRule();
    // Destroys an unlinked child together with everything it owns.
    static void destroyChild(entityBase *child);

private:
    // The first pass's work on one element (its members not included).
    static void recomputeElement(entityBase *element);
    // The first pass for the out-of-date elements at or below the element;
    // every group passed is marked valid.
    static void updateStaleGeometry(entityBase *element);
};

// Where each child stands in a group's list, read in one walk: membership in
// constant time, and the children a batch removes unlinked where they stand.
// Valid while the list changes only through calls that take these positions.
class childPositions {
public:
    explicit childPositions(entityGroup::childList &list);
    // Asks for what holds and take read for the element, ahead of them.
    void prefetch(const entityBase *element) const { places_.prefetch(element); }
    // Asks for the list node of the element, whose entry must have arrived.
    void prefetchNode(const entityBase *element) const
    {
        const entityGroup::iterator *at = places_.find(element);
        if (at && *at != gone_)
            __builtin_prefetch(&**at);
    }
    bool holds(const entityBase *element) const
    {
        const entityGroup::iterator *at = places_.find(element);
        return at && *at != gone_;
    }
    // Some child stands in the list more than once (then only its first
    // place is known).
    bool hasRepeats() const { return repeats_; }
    // Once a child leaves the list at its place: 1 and its place, which is
    // forgotten; 0 when it left already; -1 when the list did not hold it.
    int take(const entityBase *element, entityGroup::iterator &at);
    // Whether the child left the list through take.
    bool taken(const entityBase *element) const
    {
        const entityGroup::iterator *at = places_.find(element);
        return at && *at == gone_;
    }

private:
    pointerMap<entityGroup::iterator> places_;
    entityGroup::iterator gone_; // the place of a child that left
    bool repeats_ = false;
};
