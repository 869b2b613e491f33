#include "model/entityGroup.h"

#include "model/chunkWriter.h"
#include "model/elementGeometry.h"
#include "model/elementWalk.h"
#include "model/entityAdditional.h"
#include "model/hostServices.h"
#include "model/penData.h"
#include "model/pluginServices.h"
#include "model/pointerSet.h"
#include "model/projectData.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/time.h>

#include <algorithm>
#include <iterator>

namespace {

// The project's node pool, held once more for a group made for it; none
// without a project.
childNodePool *holdChildNodes(projectData *project)
{
    childNodePool *pool = project ? project->childNodes : nullptr;
    if (pool)
        pool->retain();
    return pool;
}

// The tree icon of groups: three overlapping rectangle outlines in #000099
// on a transparent background. Made once and kept for the whole run, so
// every descriptor (and every copy of one) may point to it.
wxBitmap *groupTreeIcon()
{
    static wxBitmap *icon = nullptr;
    if (icon)
        return icon;
    wxImage image(15, 15, true);
    image.InitAlpha();
    unsigned char *alpha = image.GetAlpha();
    std::fill(alpha, alpha + 15 * 15, 0);
    auto plot = [&](int x, int y) {
        image.SetRGB(x, y, 0x00, 0x00, 0x99);
        alpha[y * 15 + x] = 255;
    };
    const int boxes[3][4] = {{0, 0, 8, 6}, {3, 4, 11, 10}, {6, 8, 14, 14}};
    for (const auto &b : boxes) {
        for (int x = b[0]; x <= b[2]; ++x) {
            plot(x, b[1]);
            plot(x, b[3]);
        }
        for (int y = b[1]; y <= b[3]; ++y) {
            plot(b[0], y);
            plot(b[2], y);
        }
    }
    icon = new wxBitmap(image);
    return icon;
}

bool hasAttachments(const entityBase *element)
{
    return element->type == ENTITY_TYPE_PRIMARY || isGroupElement(element);
}

bool isItem(const entityBase *element, const wxTreeItemId &item)
{
    return element->treeItem.IsOk() && element->treeItem == item;
}

// Where an element with a given tree item stands: its list and its place in
// it, or the primary element whose data-input member it is.
struct listPlace {
    entityGroup::childList *list = nullptr;
    entityGroup::iterator position;
    entityBase *element = nullptr;
    bool isInput = false;
};

// Depth first in list order: the element, its attachments, its data-input
// member, its children. Reference groups are passed over: their members
// stand in their owning group's list.
bool locate(entityGroup::childList &list, const wxTreeItemId &item, listPlace &place)
{
    for (auto it = list.begin(); it != list.end(); ++it) {
        entityBase *element = *it;
        if (isItem(element, item)) {
            place.list = &list;
            place.position = it;
            place.element = element;
            return true;
        }
        if (entityGroup *attachments = attachmentsOf(element))
            if (locate(attachments->children, item, place))
                return true;
        if (element->type == ENTITY_TYPE_PRIMARY) {
            entityBase *input = static_cast<entityPrimary *>(element)->input;
            if (input && isItem(input, item)) {
                place.element = input;
                place.isInput = true;
                return true;
            }
        }
        if (isGroupElement(element) && element->type != ENTITY_TYPE_REFERENCE_GROUP)
            if (locate(static_cast<entityGroup *>(element)->children, item, place))
                return true;
    }
    return false;
}

void moveElement(entityBase *element, double dx, double dy, double dz, bool useMatrix)
{
    if (useMatrix)
        vado_matrix_translate(element->matrix, dx, dy, dz);
    else if (element->points)
        vado_geom_translate(element->points, static_cast<int>(element->pointCount), dx, dy, dz);
}

// A post-processing element is moved, turned and scaled through the element
// it works on.
entityBase *transformTarget(entityBase *child)
{
    return child->type == ENTITY_TYPE_POSTPROC ? child->parent : child;
}

int64_t nowMillis()
{
    return static_cast<int64_t>(wxGetLocalTimeMillis().GetValue());
}

} // namespace

entityGroup::entityGroup(projectData *project, entityBase *parent)
    : entityPrimary(project, parent), children(childList::allocator_type(holdChildNodes(project))), nameCounter(0),
      maxSpotSize(0), lastProgressTime(0)
{
    type = ENTITY_TYPE_GROUP;
    resetBounds();
    if (parent) {
        descriptor = new entityDescriptor(1);
        *descriptor->name = host().translate("Group");
        descriptor->treeIcon = groupTreeIcon();
    }
}

entityGroup::~entityGroup()
{
    removeTreeItem();
    entityGroup::removeAll(true);
    if (childNodePool *pool = children.get_allocator().pool())
        pool->release();
}

wxFileOffset entityGroup::save(projectData *projectRecord, chunkWriter *out, const char *)
{
    // An empty group is not stored at all.
    if (children.empty())
        return 0;
    if (!out)
        return wxInvalidOffset;
    const uint64_t lengthField = out->beginChunk("ENTG");
    entityBase::save(projectRecord, out, "DATA");
    for (entityBase *child : children)
        child->save(projectRecord, out, nullptr);
    saveAttachments(projectRecord, out);
    out->endChunk(lengthField);
    return out->failed() ? wxInvalidOffset : static_cast<wxFileOffset>(out->position());
}

void entityGroup::destroyChild(entityBase *child)
{
    // The child's tree item goes first, taking the items below it along.
    child->removeTreeItem();
    if (isGroupElement(child))
        static_cast<entityGroup *>(child)->removeAll(true);
    if (entityGroup *attachments = attachmentsOf(child))
        attachments->removeAll(true);
    delete child;
}

void entityGroup::removeChild(entityBase *child, bool destroy)
{
    if (!child)
        return;
    children.remove(child);
    if (destroy)
        destroyChild(child);
    updateBoundingBox(nullptr);
    applyRemovalMatrixRule();
}

void entityGroup::discardChild(entityBase *child)
{
    if (!child)
        return;
    children.remove(child);
    destroyChild(child);
    applyRemovalMatrixRule();
}

void entityGroup::insertChild(int position, entityBase *child, entityDescriptor *childDescriptor, bool addToTree,
                              bool select)
{
    if (!child)
        return;
    if (position < 0 || static_cast<size_t>(position) >= children.size()) {
        position = -1; // the tree appends as well
        children.push_back(child);
    } else {
        auto at = children.begin();
        std::advance(at, position);
        children.insert(at, child);
    }
    ++nameCounter;

    // Bit 2 is the AND of the children's bit 2.
    if (children.size() == 1)
        flags = (flags & ~ENTITY_FLAG_NO_BOUNDS) | (child->flags & ENTITY_FLAG_NO_BOUNDS);
    else if (!(child->flags & ENTITY_FLAG_NO_BOUNDS))
        flags &= ~ENTITY_FLAG_NO_BOUNDS;

    updateBoundingBox(child);
    applyInsertionMatrixRule();

    if (addToTree && childDescriptor) {
        if (child->name.empty()) {
            const wxString kind = childDescriptor->name ? *childDescriptor->name : wxString();
            child->name = wxString::Format("%s %u", host().translate(kind), static_cast<unsigned>(nameCounter));
        }
        // A description the child owned would be lost with the pointer.
        if (child->descriptor && child->descriptor != childDescriptor && child->descriptor->owned)
            delete child->descriptor;
        child->descriptor = childDescriptor;
        host().addEntity(position, child);
        if (select)
            host().selectEntityItem(child->treeItem);
    }
}

int entityGroup::addChild(entityBase *child, entityDescriptor *childDescriptor, bool addToTree, bool select)
{
    insertChild(-1, child, childDescriptor, addToTree, select);
    return static_cast<int>(children.size());
}

void entityGroup::recalculate(bool force)
{
    for (entityBase *child : children)
        if (isGroupElement(child))
            static_cast<entityGroup *>(child)->recalculate(force);
}

void entityGroup::removeAll(bool destroy)
{
    if (children.empty()) {
        resetBounds();
        return;
    }
    // One pass over the list: the result is that of removing the first child
    // until none is left, without rescanning the list per child.
    childList removed;
    removed.swap(children);
    if (destroy) {
        pointerSet destroyed(removed.size());
        for (entityBase *child : removed)
            if (destroyed.insert(child))
                destroyChild(child);
    }
    applyRemovalMatrixRule();
    resetBounds();
}

void entityGroup::updateBoundingBox(entityBase *onlyChild)
{
    if (children.empty() || type == ENTITY_TYPE_REFERENCE_GROUP)
        return;
    const bool holdsMesh = type == ENTITY_TYPE_SLICE_GROUP && points != nullptr;
    if (!onlyChild && !holdsMesh)
        resetBounds();
    if (onlyChild) {
        takeInBounds(onlyChild, false, holdsMesh);
    } else {
        for (entityBase *child : children)
            takeInBounds(child, true, holdsMesh);
    }
    updateCentre();
}

void entityGroup::takeInBounds(entityBase *child, bool nested, bool holdsMesh)
{
    entityBase *source = child;
    if (child->type == ENTITY_TYPE_POSTPROC || child->type == ENTITY_TYPE_INPUT)
        source = child->parent;
    if (nested && isGroupElement(child))
        static_cast<entityGroup *>(child)->updateBoundingBox(nullptr);
    if (!source)
        return;
    if (child->plugin) {
        const entityDescriptor *kind = plugins().libraryDescriptor(child->plugin);
        if (kind && (kind->flags & DESCRIPTOR_FLAG_NO_GEOMETRY))
            return;
    }
    if (child->flags & ENTITY_FLAG_NO_BOUNDS)
        return;
    topLeft.x = std::min(topLeft.x, source->topLeft.x);
    topLeft.y = std::max(topLeft.y, source->topLeft.y);
    topLeft.z = std::max(topLeft.z, source->topLeft.z);
    bottomRight.x = std::max(bottomRight.x, source->bottomRight.x);
    bottomRight.y = std::min(bottomRight.y, source->bottomRight.y);
    bottomRight.z = std::min(bottomRight.z, source->bottomRight.z);
    if (source->pen && penSize(*source->pen) > maxSpotSize)
        maxSpotSize = penSize(*source->pen);
    if (!holdsMesh)
        pointCount += source->pointCount;
}

void entityGroup::updateCentre()
{
    centre.x = (topLeft.x + bottomRight.x) / 2;
    centre.y = (topLeft.y + bottomRight.y) / 2;
    centre.z = (topLeft.z + bottomRight.z) / 2;
}

void entityGroup::detachChild(entityBase *child, bool removeTreeItem)
{
    if (!child)
        return;
    children.remove(child);
    if (removeTreeItem)
        child->removeTreeItem();
    updateBoundingBox(nullptr);
    applyRemovalMatrixRule();
}

void entityGroup::rotate(double a1, double a2, double a3)
{
    vado_matrix_rotate(matrix, &centre, a1, a2, a3);
    for (entityBase *child : children) {
        if (isGroupElement(child)) {
            static_cast<entityGroup *>(child)->rotate(a1, a2, a3);
            continue;
        }
        entityBase *target = transformTarget(child);
        if (!target || isImageElement(target))
            continue;
        vado_matrix_rotate(target->matrix, &centre, a1, a2, a3);
        target->geometryValid = 0;
        invalidateAdditional(target);
    }
}

void entityGroup::scale(double sx, double sy, double sz)
{
    vado_matrix_scale(matrix, sx, sy, sz);
    for (entityBase *child : children) {
        if (isGroupElement(child)) {
            static_cast<entityGroup *>(child)->scale(sx, sy, sz);
            continue;
        }
        entityBase *target = transformTarget(child);
        if (!target)
            continue;
        vado_matrix_scale(target->matrix, sx, sy, sz);
        target->geometryValid = 0;
        invalidateAdditional(target);
    }
}

entityBase *entityGroup::getChild(bool first, iterator *it)
{
    if (children.empty())
        return nullptr;
    if (!it)
        return children.front();
    if (first) {
        *it = children.begin();
        return **it;
    }
    if (*it == children.end())
        return nullptr;
    ++*it;
    return *it == children.end() ? nullptr : **it;
}

int entityGroup::getChildCount() const
{
    return static_cast<int>(children.size());
}

bool entityGroup::contains(const entityBase *element) const
{
    return std::find(children.begin(), children.end(), element) != children.end();
}

void entityGroup::clearList()
{
    children.clear();
    resetBounds();
}

void entityGroup::insertChildBefore(entityBase *before, entityBase *child, bool addToTree, bool select)
{
    if (!child)
        return;
    auto at = std::find(children.begin(), children.end(), before);
    if (at == children.end())
        return;
    children.insert(at, child);
    updateBoundingBox(child);
    applyInsertionMatrixRule();
    if (addToTree)
        host().addEntity(-1, child);
    if (select && child->treeItem.IsOk())
        host().selectEntityItem(child->treeItem);
}

void entityGroup::removeChildren(const std::vector<entityBase *> &elements, bool destroy, bool removeTreeItems,
                                 childPositions *positions, childList *taken, const std::vector<iterator> *places)
{
    if (destroy)
        taken = nullptr;
    // Each element once, in the order given: the calls one by one. Only a
    // removal that visits each element afterwards keeps that order in a
    // list; the others note only what the box of an emptied list needs.
    const bool visits = destroy || removeTreeItems;
    std::vector<entityBase *> order;
    size_t ordered = 0; // entries of order, kept or not
    entityBase *lastLinked = nullptr; // the last of order that was linked
    size_t lastLinkedAt = 0; // its index in order
    size_t lastLinkedCount = 0; // its occurrences in the list
    auto note = [&](entityBase *element) {
        if (visits)
            order.push_back(element);
        ++ordered;
    };
    if (visits)
        order.reserve(elements.size());
    if (places && places->size() != elements.size())
        places = nullptr;
    const bool atPositions = places || (positions && !positions->hasRepeats());
    if (atPositions) {
        // Each stands once where the places or positions say: no walk over
        // the rest, and the positions tell the repeats in the list given
        // apart. The entry of an element further on, then its node, are
        // asked for ahead, so that neither waits for memory when its turn
        // comes.
        pointerSet listed;
        for (size_t i = 0; i < elements.size(); ++i) {
            entityBase *element = elements[i];
            iterator at;
            int took = 1;
            if (places) {
                if (i + ELEMENT_PREFETCH_DISTANCE < elements.size())
                    __builtin_prefetch(&*(*places)[i + ELEMENT_PREFETCH_DISTANCE]);
                at = (*places)[i];
            } else {
                if (i + 2 * ELEMENT_PREFETCH_DISTANCE < elements.size())
                    positions->prefetch(elements[i + 2 * ELEMENT_PREFETCH_DISTANCE]);
                if (i + ELEMENT_PREFETCH_DISTANCE < elements.size())
                    positions->prefetchNode(elements[i + ELEMENT_PREFETCH_DISTANCE]);
                took = positions->take(element, at);
            }
            if (took < 0 && element && listed.insert(element))
                note(element);
            if (took <= 0)
                continue;
            lastLinked = element;
            lastLinkedAt = ordered;
            lastLinkedCount = 1;
            note(element);
            if (taken)
                taken->splice(taken->end(), children, at);
            else
                children.erase(at);
        }
    } else {
        std::vector<entityBase *> unlinked; // every occurrence, in list order
        pointerSet listed(elements.size());
        std::vector<entityBase *> given; // each once, in the order given
        given.reserve(elements.size());
        for (entityBase *element : elements)
            if (listed.insert(element))
                given.push_back(element);
        children.remove_if([&](entityBase *child) {
            if (!listed.contains(child))
                return false;
            unlinked.push_back(child);
            return true;
        });
        if (taken || children.empty()) {
            const pointerSet linked(unlinked.begin(), unlinked.end());
            for (size_t i = 0; i < given.size(); ++i)
                if (linked.contains(given[i])) {
                    if (taken)
                        taken->push_back(given[i]);
                    lastLinked = given[i];
                    lastLinkedAt = i;
                }
            if (lastLinked)
                lastLinkedCount = static_cast<size_t>(std::count(unlinked.begin(), unlinked.end(), lastLinked));
        }
        ordered = given.size();
        if (visits)
            order.swap(given);
    }
    if (ordered == 0)
        return;
    if (children.empty() && lastLinked) {
        // One by one, the call before the one that empties the list computed
        // the box from the occurrences of the last listed element that was
        // linked, and the emptying call keeps that box; when that element is
        // the first listed, no call computed it.
        if (lastLinkedAt > 0) {
            children.insert(children.end(), lastLinkedCount, lastLinked);
            updateBoundingBox(nullptr);
            children.clear();
        }
    }
    for (size_t i = 0; i < order.size(); ++i) {
        if (destroy || removeTreeItems)
            prefetchElement(order, i + ELEMENT_PREFETCH_DISTANCE);
        if (destroy)
            prefetchOwnedBlocks(order, i + ELEMENT_PREFETCH_DISTANCE / 2);
        if (destroy)
            destroyChild(order[i]);
        else if (removeTreeItems)
            order[i]->removeTreeItem();
    }
    if (!children.empty())
        updateBoundingBox(nullptr);
    applyRemovalMatrixRule();
}

void entityGroup::insertChildrenBefore(entityBase *before, const std::vector<entityBase *> &elements, bool addToTree)
{
    auto at = std::find(children.begin(), children.end(), before);
    if (at == children.end())
        return;
    bool inserted = false;
    for (entityBase *child : elements) {
        if (!child)
            continue;
        children.insert(at, child);
        updateBoundingBox(child);
        inserted = true;
    }
    if (!inserted)
        return;
    applyInsertionMatrixRule();
    if (addToTree)
        host().addEntities(elements);
}

void entityGroup::appendChildren(const std::vector<entityBase *> &elements, childList &nodes,
                                 const std::function<void(entityBase *)> &prepare)
{
    if (nodes.empty())
        return;
    const bool first = children.empty();
    children.splice(children.end(), nodes);
    adoptChildren(elements, first, prepare);
    finishAppending();
}

void entityGroup::adoptChildren(const std::vector<entityBase *> &elements, bool first,
                                const std::function<void(entityBase *)> &prepare)
{
    // What insertChild does per child, but the matrix rule, whose last
    // application is the one that stays, once. The elements are read from
    // the vector, which lets their reads overlap, not by following the list.
    const bool bounded = type != ENTITY_TYPE_REFERENCE_GROUP;
    const bool holdsMesh = type == ENTITY_TYPE_SLICE_GROUP && points != nullptr;
    for (size_t i = 0; i < elements.size(); ++i) {
        prefetchStructure(elements, i + ELEMENT_PREFETCH_DISTANCE);
        entityBase *child = elements[i];
        if (prepare)
            prepare(child);
        ++nameCounter;
        if (first)
            flags = (flags & ~ENTITY_FLAG_NO_BOUNDS) | (child->flags & ENTITY_FLAG_NO_BOUNDS);
        else if (!(child->flags & ENTITY_FLAG_NO_BOUNDS))
            flags &= ~ENTITY_FLAG_NO_BOUNDS;
        first = false;
        if (bounded)
            takeInBounds(child, false, holdsMesh);
    }
}

void entityGroup::finishAppending()
{
    if (type != ENTITY_TYPE_REFERENCE_GROUP)
        updateCentre();
    applyInsertionMatrixRule();
}

void entityGroup::replaceChild(iterator at, const std::vector<entityBase *> &elements, childList &nodes,
                               const std::function<void(entityBase *)> &prepare)
{
    entityBase *replaced = *at;
    const bool inserted = !nodes.empty();
    const iterator firstInserted = inserted ? nodes.begin() : at;
    children.splice(at, nodes);
    if (inserted)
        applyInsertionMatrixRule();
    // removeChild's removal of every occurrence and its box from the rest,
    // in list order: the list before the new children, the new children from
    // the vector (whose reads overlap), the list from the replaced group on.
    // This pass subsumes the insertion's extension by each new child, which
    // only widens the same box by the same children. A list left empty keeps
    // its box, as the pass would.
    const bool holdsMesh = type == ENTITY_TYPE_SLICE_GROUP && points != nullptr;
    const bool bounded = type != ENTITY_TYPE_REFERENCE_GROUP;
    const geometryPoint keptTopLeft = topLeft, keptBottomRight = bottomRight, keptCentre = centre;
    const double keptSpotSize = maxSpotSize;
    const uint32_t keptPointCount = pointCount;
    if (bounded && !holdsMesh)
        resetBounds();
    auto walk = [&](iterator from, iterator to) {
        for (auto it = from; it != to;) {
            if (*it == replaced) {
                it = children.erase(it);
                continue;
            }
            if (bounded)
                takeInBounds(*it, true, holdsMesh);
            ++it;
        }
    };
    walk(children.begin(), firstInserted);
    for (size_t i = 0; i < elements.size(); ++i) {
        prefetchStructure(elements, i + ELEMENT_PREFETCH_DISTANCE);
        if (prepare)
            prepare(elements[i]);
        if (bounded)
            takeInBounds(elements[i], true, holdsMesh);
    }
    walk(at, children.end());
    if (children.empty() || !bounded) {
        topLeft = keptTopLeft;
        bottomRight = keptBottomRight;
        centre = keptCentre;
        maxSpotSize = keptSpotSize;
        pointCount = keptPointCount;
    } else {
        updateCentre();
    }
    destroyChild(replaced);
    applyRemovalMatrixRule();
}

void entityGroup::translate(double dx, double dy, double dz, bool useMatrix)
{
    moveElement(this, dx, dy, dz, useMatrix);
    for (entityBase *child : children) {
        if (isGroupElement(child)) {
            static_cast<entityGroup *>(child)->translate(dx, dy, dz, useMatrix);
            continue;
        }
        entityBase *target = transformTarget(child);
        if (!target)
            continue;
        moveElement(target, dx, dy, dz, useMatrix);
        target->geometryValid = 0;
        invalidateAdditional(target);
    }
}

void entityGroup::resetBounds()
{
    topLeft.x = 1e9;
    topLeft.y = -1e9;
    topLeft.z = -1e9;
    bottomRight.x = -1e9;
    bottomRight.y = 1e9;
    bottomRight.z = 1e9;
    centre.x = centre.y = centre.z = 0;
    maxSpotSize = 0;
    pointCount = 0;
}

void entityGroup::applyInsertionMatrixRule()
{
    if (children.size() == 1)
        vado_matrix_copy(matrix, children.front()->matrix);
    else
        vado_matrix_unify(matrix);
}

void entityGroup::applyRemovalMatrixRule()
{
    if (children.empty())
        vado_matrix_unify(matrix);
    else if (children.size() == 1)
        vado_matrix_copy(matrix, children.front()->matrix);
}

void entityGroup::invalidateGeometry(entityBase *element)
{
    if (!element)
        return;
    if (isGroupElement(element)) {
        for (entityBase *child : static_cast<entityGroup *>(element)->children)
            invalidateGeometry(child);
    } else if (element->type == ENTITY_TYPE_PRIMARY) {
        element->geometryValid = 0;
    }
}

void entityGroup::invalidateAdditional(entityBase *element)
{
    entityGroup *attachments = element ? attachmentsOf(element) : nullptr;
    if (!attachments)
        return;
    for (entityBase *attachment : attachments->children)
        if (attachment->type == ENTITY_TYPE_ADDITIONAL)
            static_cast<entityAdditional *>(attachment)->upToDate = 0;
}

void entityGroup::computeBoundsRecursive(entityBase *element)
{
    if (!element)
        return;
    if (isGroupElement(element))
        for (entityBase *child : static_cast<entityGroup *>(element)->children)
            computeBoundsRecursive(child);
    if (element->type == ENTITY_TYPE_ADDITIONAL) {
        element->computeBounds();
    } else if (hasAttachments(element)) {
        element->computeBounds();
        if (entityGroup *attachments = attachmentsOf(element))
            for (entityBase *attachment : attachments->children)
                attachment->computeBounds();
    }
}

void entityGroup::updateGeometries(projectData *project, entityBase *element, bool skipRecalculate,
                                   wxProgressDialog *progress)
{
    if (!element)
        return;
    // Only the element's top-level subtree is recomputed.
    entityGroup *root = project ? project->rootGroup : nullptr;
    entityBase *ancestor = element;
    while (ancestor->parent && ancestor->parent != root)
        ancestor = ancestor->parent;

    updateGeometryRecursive(ancestor);
    if (progress) {
        host().pulseProgress(progress, host().translate("Updating geometries"));
        lastProgressTime = nowMillis();
    }
    processAttachments(ancestor, progress);
    if (!skipRecalculate)
        recalculate(false);
    element->geometryValid = 1;
    host().fillCoordinateGrid(false);
    host().refreshCanvas();
}

void entityGroup::updateGeometriesAndRefresh(projectData *project, entityBase *element, bool skipRecalculate,
                                             wxProgressDialog *progress)
{
    updateGeometries(project, element, skipRecalculate, progress);
    host().fillCoordinateGrid(false);
}

void entityGroup::recomputeElement(entityBase *element)
{
    if (isGroupElement(element)) {
        if (element->points) {
            // A slice group's mesh.
            if (element->transformedPoints)
                vado_geom_release(element->transformedPoints);
            element->transformedPoints = nullptr;
            element->updateGeometry(true);
        }
    } else if (element->type == ENTITY_TYPE_PRIMARY) {
        entityBase *input = static_cast<entityPrimary *>(element)->input;
        if (input && input->plugin) {
            wxString text;
            plugins().getCharOutput(input, &text);
            if (element->plugin && plugins().exportsSetCharInput(element)) {
                plugins().select(element, 0);
                plugins().setCharInput(element, &text);
            }
        }
        if (element->transformedPoints)
            vado_geom_release(element->transformedPoints);
        element->transformedPoints = nullptr;
        element->updateGeometry(true);
    } else if (isImageElement(element)) {
        element->updateGeometry(true);
    }
}

void entityGroup::updateGeometryRecursive(entityBase *element)
{
    if (!element)
        return;
    recomputeElement(element);
    if (isGroupElement(element)) {
        for (entityBase *child : static_cast<entityGroup *>(element)->children)
            updateGeometryRecursive(child);
        // Everything below the group is up to date now. Left stale, every
        // nested group the drawing walk meets would recompute the whole
        // top-level subtree again: quadratic in the groups of an import.
        element->geometryValid = 1;
    }
}

void entityGroup::updateStaleGeometry(entityBase *element)
{
    if (!element)
        return;
    if (isGroupElement(element)) {
        if (!element->geometryValid)
            recomputeElement(element);
        for (entityBase *child : static_cast<entityGroup *>(element)->children)
            updateStaleGeometry(child);
        element->geometryValid = 1;
    } else if (!element->geometryValid && (element->type == ENTITY_TYPE_PRIMARY || isImageElement(element))) {
        recomputeElement(element);
        // An element without points is as up to date as it can be; left
        // stale, the drawing would update its whole top-level subtree.
        element->geometryValid = 1;
    }
}

void entityGroup::completeGeometry(entityBase *element)
{
    if (!element)
        return;
    updateStaleGeometry(element);
    // A reader adds elements to their groups before their points are known,
    // so the boxes the groups took in then are not the members' final ones.
    // One pass from the top reaches every nested group.
    if (isGroupElement(element))
        static_cast<entityGroup *>(element)->updateBoundingBox(nullptr);
}

void entityGroup::processAttachments(entityBase *element, wxProgressDialog *progress)
{
    if (!element)
        return;
    if (progress) {
        // At most one pulse per 50 ms, however many elements pass.
        const int64_t now = nowMillis();
        if (now - lastProgressTime > 50) {
            host().pulseProgress(progress, wxString());
            lastProgressTime = now;
        }
    }
    if (isGroupElement(element))
        for (entityBase *child : static_cast<entityGroup *>(element)->children)
            // A move group's repetitions are made from its contents, whose
            // attachments are brought up to date here, at its next
            // recalculation. Recalculated by their plug-ins on their own,
            // the attachments of a keystone-corrected repetition would lose
            // their correction, depending on when that happened last.
            if (element->type != ENTITY_TYPE_MOVE_GROUP || child->serial != element->serial)
                processAttachments(child, progress);

    if (isImageElement(element))
        return;
    entityGroup *attachments = attachmentsOf(element);
    if (!attachments || attachments->children.empty())
        return;
    for (entityBase *attachment : attachments->children) {
        if (attachment->type == ENTITY_TYPE_ADDITIONAL) {
            if (attachment->transformedPoints)
                vado_geom_release(attachment->transformedPoints);
            attachment->transformedPoints = nullptr;
            if (attachment->plugin) {
                plugins().select(attachment, 0);
                plugins().recalculate(attachment);
            }
            attachment->updateGeometry(true);
        } else if (attachment->type == ENTITY_TYPE_POSTPROC) {
            if (attachment->plugin) {
                plugins().select(attachment, 0);
                plugins().recalculate(attachment);
            }
            element->updateGeometry(false);
            attachment->geometryValid = 1;
        }
    }
}

bool entityGroup::moveUp(const wxTreeItemId &item)
{
    listPlace place;
    if (!locate(children, item, place) || place.isInput || place.position == place.list->begin())
        return false;
    std::iter_swap(place.position, std::prev(place.position));
    return true;
}

bool entityGroup::moveDown(const wxTreeItemId &item)
{
    listPlace place;
    if (!locate(children, item, place) || place.isInput)
        return false;
    auto next = std::next(place.position);
    if (next == place.list->end())
        return false;
    std::iter_swap(place.position, next);
    return true;
}

bool entityGroup::moveToEnd(const wxTreeItemId &item, int where)
{
    listPlace place;
    if (!locate(children, item, place) || place.isInput)
        return false;
    place.list->splice(where == 1 ? place.list->begin() : place.list->end(), *place.list, place.position);
    return true;
}

entityBase *entityGroup::findByTreeItem(const wxTreeItemId &item)
{
    listPlace place;
    return locate(children, item, place) ? place.element : nullptr;
}

void entityGroup::visitSearched(const std::function<void(entityBase *)> &visit)
{
    for (entityBase *element : children)
        visitSearchedFrom(element, visit);
}

void entityGroup::visitSearchedFrom(entityBase *element, const std::function<void(entityBase *)> &visit)
{
    // The order and the kinds locate goes through.
    visit(element);
    if (entityGroup *attachments = attachmentsOf(element))
        attachments->visitSearched(visit);
    if (element->type == ENTITY_TYPE_PRIMARY)
        if (entityBase *input = static_cast<entityPrimary *>(element)->input)
            visit(input);
    if (isGroupElement(element) && element->type != ENTITY_TYPE_REFERENCE_GROUP)
        static_cast<entityGroup *>(element)->visitSearched(visit);
}

int entityGroup::getListPosition(const wxTreeItemId &item)
{
    listPlace place;
    if (!locate(children, item, place))
        return LIST_POSITION_NOT_FOUND;
    if (place.isInput)
        return LIST_POSITION_FIRST | LIST_POSITION_LAST;
    int position = 0;
    if (place.position == place.list->begin())
        position |= LIST_POSITION_FIRST;
    if (std::next(place.position) == place.list->end())
        position |= LIST_POSITION_LAST;
    return position;
}

childPositions::childPositions(entityGroup::childList &list) : gone_(list.end())
{
    places_.reserve(list.size());
    // A second cursor, some nodes ahead, asks for the entry of its child, so
    // that the entries' reads overlap.
    auto ahead = list.begin();
    for (size_t n = 0; n < ENTRY_PREFETCH_DISTANCE && ahead != list.end(); ++n, ++ahead)
        places_.prefetch(*ahead);
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (ahead != list.end())
            places_.prefetch(*ahead++);
        if (!places_.insert(*it, it))
            repeats_ = true;
    }
}

int childPositions::take(const entityBase *element, entityGroup::iterator &at)
{
    entityGroup::iterator *place = places_.find(element);
    if (!place)
        return -1;
    if (*place == gone_)
        return 0;
    at = *place;
    *place = gone_;
    return 1;
}
