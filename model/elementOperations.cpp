#include "model/elementOperations.h"

#include "model/elementGeometry.h"
#include "model/elementWalk.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/entitySliceGroup.h"
#include "model/hostServices.h"
#include "model/motionSteps.h"
#include "model/pointOperations.h"
#include "model/pointerSet.h"
#include "model/projectData.h"
#include "model/resultCodes.h"
#include "model/walkLimits.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

bool isActiveGroupElement(const entityBase *element)
{
    return element && (element->type == ENTITY_TYPE_SPLIT_GROUP || element->type == ENTITY_TYPE_MOVE_GROUP);
}

// owningGroup for many elements of one operation, taken before it changes
// any list: each group's list is read once, with where each child stands,
// so a lookup costs constant time instead of a scan, and a batch removal
// from that list needs no second walk.
class ownerIndex {
public:
    explicit ownerIndex(projectData *project) : project_(project) {}

    entityGroup *owner(entityBase *element)
    {
        if (!element)
            return nullptr;
        entityBase *parent = element->parent;
        if (parent && isGroupElement(parent) && parent->type != ENTITY_TYPE_REFERENCE_GROUP &&
            positionsOf(static_cast<entityGroup *>(parent)).holds(element))
            return static_cast<entityGroup *>(parent);
        if (project_ && project_->rootGroup && positionsOf(project_->rootGroup).holds(element))
            return project_->rootGroup;
        return nullptr;
    }

    // Asks ahead for the element's entry among the children of the group
    // looked at last, which mostly holds the next elements too.
    void prefetch(const std::vector<entityBase *> &elements, size_t index) const
    {
        if (lastPositions_ && index < elements.size())
            lastPositions_->prefetch(elements[index]);
    }

    // The group's list as the index first read it.
    childPositions &positionsOf(entityGroup *group)
    {
        if (group == lastGroup_)
            return *lastPositions_;
        auto it = members_.find(group);
        if (it == members_.end())
            it = members_.emplace(group, childPositions(group->children)).first;
        lastGroup_ = group;
        lastPositions_ = &it->second;
        return it->second;
    }

private:
    projectData *project_;
    std::unordered_map<const entityGroup *, childPositions> members_;
    const entityGroup *lastGroup_ = nullptr;
    childPositions *lastPositions_ = nullptr;
};

// Elements grouped by the group that holds them, groups in the order of
// their first element, elements in the order given.
struct holderBatch {
    entityGroup *holder;
    std::vector<entityBase *> elements;
};

// The first batch is given room for the elements still to come (expected),
// which mostly all go to it: it is not copied as it grows, and the room it
// does not use is never touched.
void addToBatch(std::vector<holderBatch> &batches, std::unordered_map<entityGroup *, size_t> &at, entityGroup *holder,
                entityBase *element, size_t expected)
{
    if (!batches.empty() && batches.back().holder == holder) {
        batches.back().elements.push_back(element);
        return;
    }
    auto found = at.find(holder);
    if (found == at.end()) {
        found = at.emplace(holder, batches.size()).first;
        batches.push_back({holder, {}});
        if (batches.size() == 1)
            batches.back().elements.reserve(expected);
    }
    batches[found->second].elements.push_back(element);
}

// The plain group's list is changed in one pass; the other kinds keep their
// own removal per element.
void detachFrom(entityGroup *holder, const std::vector<entityBase *> &elements)
{
    if (holder->type == ENTITY_TYPE_GROUP) {
        holder->removeChildren(elements, false, true);
        return;
    }
    for (entityBase *element : elements)
        holder->detachChild(element, true);
}

// Destroys the elements the group holds. Plain, split and move groups have
// no removal of their own, so their lists change in one pass (at the places
// the positions give, when they are of its list as it stands); slice and
// reference groups remove element by element.
void deleteFrom(entityGroup *holder, const std::vector<entityBase *> &elements, childPositions *positions = nullptr,
                const std::vector<entityGroup::iterator> *places = nullptr)
{
    if (holder->type == ENTITY_TYPE_GROUP || holder->type == ENTITY_TYPE_SPLIT_GROUP ||
        holder->type == ENTITY_TYPE_MOVE_GROUP) {
        holder->removeChildren(elements, true, false, positions, nullptr, places);
        return;
    }
    for (entityBase *element : elements)
        holder->removeChild(element, true);
}

void clearBitBelow(entityBase *element, uint32_t bit, int depth = 0)
{
    if (!element || vado_beyond_walk_depth(depth))
        return;
    element->flags &= ~bit;
    if (isGroupElement(element) && element->type != ENTITY_TYPE_REFERENCE_GROUP)
        for (entityBase *child : static_cast<entityGroup *>(element)->children)
            clearBitBelow(child, bit, depth + 1);
}

// The group kinds' content that an active group generated carries the
// group's serial.
void removeGenerated(entityGroup *group)
{
    std::vector<entityBase *> generated;
    for (entityBase *child : group->children)
        if (child->serial == group->serial)
            generated.push_back(child);
    deleteFrom(group, generated);
}

// Takes a point array of the library for the vector's contents; null when
// memory runs out (or the vector is empty).
geometryPoint *toLibraryArray(const std::vector<geometryPoint> &points)
{
    if (points.empty() || points.size() > static_cast<size_t>(INT_MAX))
        return nullptr;
    geometryPoint *array = vado_geom_realloc(nullptr, static_cast<int>(points.size()));
    if (array)
        std::memcpy(array, points.data(), sizeof(geometryPoint) * points.size());
    return array;
}

// The element's transformed points follow its matrix and points.
void bringUpToDate(entityBase *element)
{
    if (!element->points || element->pointCount == 0)
        return;
    if (!element->geometryValid || !element->transformedPoints)
        element->updateGeometry(true);
}

bool addFlattened(std::vector<geometryPoint> &out, const geometryPoint *points, uint32_t count, double dx, double dy,
                  double dz)
{
    if (!points || count == 0)
        return true;
    if (out.size() + count > MAX_OPERATION_POINTS)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        geometryPoint p = points[i];
        p.x += dx;
        p.y += dy;
        p.z += dz;
        out.push_back(p);
    }
    return true;
}

// The world geometry of what the walk's merge rule visits: a primary
// element's transformed points (brought up to date first) unless its
// descriptor says it has no geometry, additional geometry's own points.
// *first is set to the first element that added points (for additional
// geometry, its owner) while it is still null.
struct flattenVisitor : elementVisitor {
    std::vector<geometryPoint> &out;
    entityBase **first;
    // The owner of the attachments that follow: the element or group
    // visited last.
    entityBase *owner = nullptr;

    flattenVisitor(std::vector<geometryPoint> &out, entityBase **first) : out(out), first(first) {}
    int leaveGroup(entityBase *group, const walkOffset &)
    {
        owner = group;
        return RESULT_OK;
    }
    int element(entityBase *element, const walkOffset &at)
    {
        const geometryPoint *points = element->points;
        if (element->type == ENTITY_TYPE_PRIMARY) {
            owner = element;
            if (element->descriptor && (element->descriptor->flags & DESCRIPTOR_FLAG_NO_GEOMETRY))
                return RESULT_OK;
            bringUpToDate(element);
            points = element->transformedPoints;
        }
        const size_t before = out.size();
        if (!addFlattened(out, points, element->pointCount, at.x, at.y, at.z))
            return RESULT_NO_MEMORY;
        if (first && !*first && out.size() > before)
            *first = owner;
        return RESULT_OK;
    }
};

// Appends source's world geometry, at each of its copies when ownCopies,
// with the attachments that go with each.
int flattenAt(std::vector<geometryPoint> &out, entityBase *source, const walkOffset &at, entityBase **first,
              bool ownCopies)
{
    flattenVisitor visitor(out, first);
    return elementWalk<flattenVisitor>(walkRules::merge(), visitor).runAsChild(source, at, ownCopies);
}

// The tree icon of merged elements and split pieces: a circle outline
// behind a square outline, #0000B5 with a light fill #B0B0FF, on a
// transparent background. Made once for the whole run.
wxBitmap *operationTreeIcon()
{
    static wxBitmap *icon = nullptr;
    if (icon)
        return icon;
    wxImage image(15, 15, true);
    image.InitAlpha();
    unsigned char *alpha = image.GetAlpha();
    std::fill(alpha, alpha + 15 * 15, 0);
    auto plot = [&](int x, int y, unsigned char r, unsigned char g, unsigned char b) {
        image.SetRGB(x, y, r, g, b);
        alpha[y * 15 + x] = 255;
    };
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x) {
            const double d = std::hypot(x - 9.0, y - 5.0);
            if (d < 4.5)
                plot(x, y, 0xB0, 0xB0, 0xFF);
            if (std::fabs(d - 4.5) < 0.6)
                plot(x, y, 0x00, 0x00, 0xB5);
        }
    for (int i = 1; i <= 9; ++i) {
        plot(i, 5, 0x00, 0x00, 0xB5);
        plot(i, 13, 0x00, 0x00, 0xB5);
        plot(1, i + 4, 0x00, 0x00, 0xB5);
        plot(9, i + 4, 0x00, 0x00, 0xB5);
    }
    icon = new wxBitmap(image);
    return icon;
}

// A new primary element with these world points, its own descriptor, the
// pen and layer of model; null when memory runs out.
entityPrimary *makeWorldElement(projectData *project, entityBase *parent, std::vector<geometryPoint> &points,
                                const wxString &descriptorName, const entityBase *model)
{
    entityPrimary *element = new (std::nothrow) entityPrimary(project, parent);
    if (!element)
        return nullptr;
    if (!points.empty()) {
        element->points = toLibraryArray(points);
        if (!element->points) {
            delete element;
            return nullptr;
        }
        element->pointCount = static_cast<uint32_t>(points.size());
    }
    element->descriptor = makeOperationDescriptor(descriptorName);
    if (!element->descriptor) {
        delete element;
        return nullptr;
    }
    if (model) {
        element->pen = model->pen;
        element->layer = model->layer;
    }
    element->geometryValid = 0;
    if (element->updateGeometry(true) != RESULT_OK) {
        delete element;
        return nullptr;
    }
    return element;
}

bool removeFromOwner(projectData *project, entityBase *element, std::vector<entityGroup *> &touchedActive)
{
    entityBase *owner = element->parent;
    switch (element->type) {
    case ENTITY_TYPE_ADDITIONAL:
    case ENTITY_TYPE_POSTPROC: {
        auto *primary = owner && (owner->type == ENTITY_TYPE_PRIMARY || isGroupElement(owner))
                            ? static_cast<entityPrimary *>(owner)
                            : nullptr;
        if (!primary || !primary->attachments || !primary->attachments->contains(element))
            return false;
        primary->geometryValid = 0;
        primary->attachments->removeChild(element, true);
        return true;
    }
    case ENTITY_TYPE_INPUT: {
        auto *primary = owner && owner->type == ENTITY_TYPE_PRIMARY ? static_cast<entityPrimary *>(owner) : nullptr;
        if (!primary || primary->input != element)
            return false;
        element->removeTreeItem();
        primary->setInput(nullptr, nullptr, false, false);
        return true;
    }
    default: {
        entityGroup *holder = owningGroup(project, element);
        if (!holder)
            return false;
        holder->removeChild(element, true);
        if (isActiveGroupElement(holder) &&
            std::find(touchedActive.begin(), touchedActive.end(), holder) == touchedActive.end())
            touchedActive.push_back(holder);
        return true;
    }
    }
}

// The element as the selection holds it is gone when an earlier deletion
// took a group that holds it; this tells whether it is still reachable.
bool isReachable(projectData *project, entityBase *element)
{
    entityBase *at = element;
    for (int depth = 0; at && !vado_beyond_walk_depth(depth); ++depth) {
        if (at == project->rootGroup)
            return true;
        at = at->parent;
    }
    return false;
}

} // namespace

bool canBeGrouped(const entityBase *element)
{
    return element && (element->type == ENTITY_TYPE_PRIMARY || element->type == ENTITY_TYPE_SCANNER_BITMAP ||
                       isGroupElement(element));
}

namespace {

// Which pointers a list of elements holds, and which it holds more than
// once, for a list of any length. A filter of the list answers most
// questions; a pointer it cannot rule out is looked for in the list itself
// (and the answer kept), and once that has happened more often than scans
// of the list are worth, an exact set of the list answers instead. At 10^5
// elements an exact set alone is megabytes of fresh memory, which costs
// more than the whole operation on 10^3.
class listedElements {
public:
    explicit listedElements(const std::vector<entityBase *> &elements) : elements_(elements), filter_(elements.size())
    {
        std::vector<const void *> doubtful; // bit found set: maybe listed before
        for (entityBase *element : elements)
            if (element && !filter_.add(element))
                doubtful.push_back(element);
        if (doubtful.empty())
            return;
        if (doubtful.size() > elements.size() / 8 + 64) {
            // Many true repeats: the exact set tells them at once.
            exact_.reset(new pointerSet(elements.size()));
            for (entityBase *element : elements)
                if (element && !exact_->insert(element))
                    repeats_.insert(element);
            return;
        }
        // The places of the doubtful pointers, counted in one scan (a filter
        // of them passes over the rest): two or more is a repeat.
        pointerFilter doubtfulFilter(doubtful.size());
        pointerMap<uint32_t> places(doubtful.size());
        for (const void *p : doubtful) {
            doubtfulFilter.add(p);
            places.insert(p, 0);
        }
        for (entityBase *element : elements)
            if (doubtfulFilter.mayContain(element))
                if (uint32_t *count = places.find(element))
                    ++*count;
        for (const void *p : doubtful)
            if (*places.find(p) > 1)
                repeats_.insert(p);
    }

    bool contains(const void *p)
    {
        if (!filter_.mayContain(p))
            return false;
        if (p == lastAsked_)
            return lastAnswer_;
        lastAsked_ = p;
        if (exact_)
            return lastAnswer_ = exact_->contains(p);
        if (const bool *known = settled_.find(p))
            return lastAnswer_ = *known;
        if (++scans_ > MAX_SCANS) {
            exact_.reset(new pointerSet(elements_.begin(), elements_.end()));
            return lastAnswer_ = exact_->contains(p);
        }
        lastAnswer_ = std::find(elements_.begin(), elements_.end(), p) != elements_.end();
        settled_.insert(p, lastAnswer_);
        return lastAnswer_;
    }

    bool hasRepeats() const { return !repeats_.empty(); }
    // Listed more than once.
    bool repeated(const void *p) const { return !repeats_.empty() && repeats_.contains(p); }

private:
    // Scans of the list for pointers the filter could not rule out before
    // the exact set is made: each costs a pass over the pointers only.
    static constexpr int MAX_SCANS = 8;

    const std::vector<entityBase *> &elements_;
    pointerFilter filter_;
    pointerSet repeats_;
    std::unique_ptr<pointerSet> exact_;
    pointerMap<bool> settled_;
    const void *lastAsked_ = nullptr;
    bool lastAnswer_ = false;
    int scans_ = 0;
};

// The rule of withoutDescendants, which hands each element it keeps, with
// its index in the list, to visit as it goes: a caller that reads more of
// the element does so while it is at hand. listed is of the same list.
template <typename Visit>
void visitTopmost(const std::vector<entityBase *> &elements, listedElements &listed, Visit &&visit)
{
    // A repeat is passed over: its first place decided already.
    pointerSet decided;
    for (size_t i = 0; i < elements.size(); ++i) {
        prefetchPlace(elements, i + ELEMENT_PREFETCH_DISTANCE);
        entityBase *element = elements[i];
        if (!element || (listed.repeated(element) && !decided.insert(element)))
            continue;
        bool below = false;
        const entityBase *at = element->parent;
        for (int depth = 0; at && !vado_beyond_walk_depth(depth); ++depth, at = at->parent)
            if (listed.contains(at)) {
                below = true;
                break;
            }
        if (!below)
            visit(element, i);
    }
}

// Where each element of a list stands in the list of the group that holds
// them, found by one walk of that group's list beside the elements, without
// a table of the group's children: for the common selection, whose
// elements stand in one group in its order (a range, everything, what a
// frame caught). Known only when the first element's parent is a group (not
// a reference group) whose list holds every element once, in the list's
// order, and no listed element anywhere else; the holder is an element's
// owner when it is also the element's parent, which the caller checks as it
// reads the element.
struct orderedPlaces {
    entityGroup *holder = nullptr;
    std::vector<entityGroup::iterator> nodes; // one per element of the list

    bool known() const { return holder != nullptr; }
    void forget()
    {
        holder = nullptr;
        nodes.clear();
    }
};

orderedPlaces findOrderedPlaces(const std::vector<entityBase *> &elements, listedElements &listed)
{
    orderedPlaces places;
    if (elements.empty() || !elements.front() || listed.hasRepeats())
        return places;
    entityBase *parent = elements.front()->parent;
    if (!isGroupElement(parent) || parent->type == ENTITY_TYPE_REFERENCE_GROUP)
        return places;
    auto *holder = static_cast<entityGroup *>(parent);
    places.nodes.reserve(elements.size());
    size_t next = 0;
    for (auto at = holder->children.begin(); at != holder->children.end(); ++at) {
        if (next < elements.size() && *at == elements[next]) {
            places.nodes.push_back(at);
            ++next;
        } else if (listed.contains(*at)) {
            // Out of the list's order, or in it twice.
            places.forget();
            return places;
        }
    }
    if (next < elements.size()) {
        places.forget();
        return places;
    }
    places.holder = holder;
    return places;
}

// The owner of an element of the list that places are of; the places are
// forgotten when that is not their holder.
entityGroup *ownerOf(entityBase *element, orderedPlaces &places, ownerIndex &index)
{
    if (places.known() && element->parent == places.holder)
        return places.holder;
    entityGroup *owner = index.owner(element);
    if (places.known() && owner != places.holder)
        places.forget();
    return owner;
}

} // namespace

std::vector<entityBase *> withoutDescendants(const std::vector<entityBase *> &elements)
{
    std::vector<entityBase *> kept;
    kept.reserve(elements.size());
    listedElements listed(elements);
    visitTopmost(elements, listed, [&](entityBase *element, size_t) { kept.push_back(element); });
    return kept;
}

entityGroup *owningGroup(projectData *project, entityBase *element)
{
    if (!element)
        return nullptr;
    entityBase *parent = element->parent;
    if (parent && isGroupElement(parent) && parent->type != ENTITY_TYPE_REFERENCE_GROUP &&
        static_cast<entityGroup *>(parent)->contains(element))
        return static_cast<entityGroup *>(parent);
    if (project && project->rootGroup && project->rootGroup->contains(element))
        return project->rootGroup;
    return nullptr;
}

entityDescriptor *makeOperationDescriptor(const wxString &name)
{
    entityDescriptor *descriptor = new (std::nothrow) entityDescriptor(1);
    if (!descriptor)
        return nullptr;
    *descriptor->name = name;
    descriptor->treeIcon = operationTreeIcon();
    return descriptor;
}

namespace {

// The groupable selection and the group that holds each member, found with
// one index that the grouping goes on using.
struct groupableMembers {
    std::vector<entityBase *> members;
    std::vector<entityGroup *> owners;
    // Where each member stands in the list of the one group that holds all
    // of them, when a walk of that list found it; else empty.
    std::vector<entityGroup::iterator> places;
};

groupableMembers findGroupable(const std::vector<entityBase *> &selection, ownerIndex &index)
{
    groupableMembers found;
    found.members.reserve(selection.size());
    found.owners.reserve(selection.size());
    listedElements listed(selection);
    orderedPlaces places = findOrderedPlaces(selection, listed);
    if (places.known())
        found.places.reserve(selection.size());
    visitTopmost(selection, listed, [&](entityBase *element, size_t i) {
        if (!places.known())
            index.prefetch(selection, i + ELEMENT_PREFETCH_DISTANCE);
        if (!canBeGrouped(element))
            return;
        if (entityGroup *owner = ownerOf(element, places, index)) {
            found.members.push_back(element);
            found.owners.push_back(owner);
            if (places.known())
                found.places.push_back(places.nodes[i]);
        }
    });
    if (!places.known())
        found.places.clear();
    return found;
}

entityGroup *groupFound(projectData *project, const groupableMembers &found, const groupMaker &make)
{
    if (!project || found.members.empty() || !make)
        return nullptr;
    entityGroup *receiving = found.owners.front();
    std::vector<entityGroup *> losers;
    entityGroup *last = receiving;
    for (entityGroup *from : found.owners) {
        if (from == last)
            continue;
        last = from;
        if (isActiveGroupElement(from) && from != receiving &&
            std::find(losers.begin(), losers.end(), from) == losers.end())
            losers.push_back(from);
    }
    entityGroup *group = make(project, receiving, found.members);
    if (!group)
        return nullptr;
    for (entityGroup *from : losers)
        from->recalculate(true);
    if (isActiveGroupElement(receiving))
        receiving->recalculate(true);
    return group;
}

// Moves the members out of the groups that hold them (each group lets go of
// its own at once; none of them lies below another, so no detachment
// changes another's owner) into group, in their order. True when the group
// holds a group now, or is of a kind that recalculates more than its groups.
bool moveIntoGroup(entityGroup *group, const groupableMembers &found, ownerIndex &index)
{
    bool holdsGroups = !group->children.empty();
    auto prepare = [&](entityBase *element) {
        element->parent = group;
        if (group->type == ENTITY_TYPE_GROUP)
            clearBitBelow(element, ENTITY_FLAG_OUTPUT_BY_GROUP);
        holdsGroups = holdsGroups || isGroupElement(element);
    };
    entityGroup *holder = found.owners.front();
    // Known places are all in one group's list.
    const bool placed = found.places.size() == found.members.size();
    const bool oneHolder = placed || std::all_of(found.owners.begin(), found.owners.end(),
                                                 [holder](const entityGroup *owner) { return owner == holder; });
    if (oneHolder && holder->type == ENTITY_TYPE_GROUP && group->type == ENTITY_TYPE_GROUP &&
        (placed || !index.positionsOf(holder).hasRepeats())) {
        // One plain group gives all of them up: their list nodes move over
        // as they stand, and each element is visited once more, for its tree
        // item, its owner and its share of the box.
        entityGroup::childList taken;
        if (placed)
            holder->removeChildren(found.members, false, false, nullptr, &taken, &found.places);
        else
            holder->removeChildren(found.members, false, false, &index.positionsOf(holder), &taken);
        group->appendChildren(found.members, taken, [&](entityBase *element) {
            element->removeTreeItem();
            prepare(element);
        });
    } else {
        std::vector<holderBatch> batches;
        std::unordered_map<entityGroup *, size_t> batchOf;
        for (size_t i = 0; i < found.members.size(); ++i)
            addToBatch(batches, batchOf, found.owners[i], found.members[i], found.members.size() - i);
        for (const holderBatch &batch : batches)
            detachFrom(batch.holder, batch.elements);
        for (entityBase *element : found.members) {
            prepare(element);
            group->addChild(element, element->descriptor, false, false);
        }
    }
    return holdsGroups || group->type != ENTITY_TYPE_GROUP;
}

// A group made without a parent has no descriptor; the tree needs one to
// list it. False when there is no memory for it.
bool giveGroupDescriptor(entityGroup *group)
{
    if (group->descriptor)
        return true;
    group->descriptor = new (std::nothrow) entityDescriptor(1);
    if (!group->descriptor)
        return false;
    *group->descriptor->name = host().translate("Group");
    return true;
}

// Grouping into a new plain group of a selection whose elements stand in
// one plain group's list in its order (see orderedPlaces). In runs small
// enough that what a run reads of its elements stays in the core's cache,
// each element is read for the checks and then moved by the same run while
// it is at hand, instead of in a second pass over all of them; the list
// nodes move once every run is done. Nothing changes before the first
// member is found, and from then on the grouping cannot be refused: the
// receiving group is neither active nor inside an active group, and the new
// group is plain. -1: not such a selection, nothing changed; 0: nothing to
// group (nothing changed); 1: grouped.
// Whether the elements of an operation are shown in an element tree, whose
// items then leave it in one batch (host().removeEntities): the first one
// tells. The one-by-one removal that follows takes whatever items remain,
// so a guess either way is only a matter of speed.
bool inTree(const std::vector<entityBase *> &elements)
{
    return !elements.empty() && elements.front() && elements.front()->treeItem.IsOk();
}

int groupInListOrder(entityGroup *group, const std::vector<entityBase *> &selection, ownerIndex &index)
{
    if (group->type != ENTITY_TYPE_GROUP || !group->children.empty())
        return -1;
    listedElements listed(selection);
    orderedPlaces places = findOrderedPlaces(selection, listed);
    if (!places.known())
        return -1;
    entityGroup *holder = places.holder;
    if (holder->type != ENTITY_TYPE_GROUP || insideActiveGroup(holder))
        return -1;
    // A listed element above the holder holds all of them.
    int depth = 0;
    for (const entityBase *at = holder; at; at = at->parent)
        if (vado_beyond_walk_depth(++depth) || listed.contains(at))
            return -1;
    if (!giveGroupDescriptor(group))
        return 0;

    std::vector<entityBase *> members, run;
    std::vector<entityGroup::iterator> placesOfMembers;
    // Members whose owner is another group (a tree a damaged file left):
    // each with its owner, and nothing moves by places then.
    std::vector<std::pair<entityBase *, entityGroup *>> others;
    // Room for everything up front: once the first run moved, a selection
    // that one group holds asks for no more memory.
    members.reserve(selection.size());
    placesOfMembers.reserve(selection.size());
    others.reserve(selection.size());
    bool holdsGroups = false;
    // Elements shown in a tree leave it together once all members are known
    // (see below); others let go of any item one by one, which reads no
    // element once more.
    const bool treeBatch = inTree(selection);
    auto prepare = [&](entityBase *element) {
        if (!treeBatch)
            element->removeTreeItem();
        element->parent = group;
        clearBitBelow(element, ENTITY_FLAG_OUTPUT_BY_GROUP);
        holdsGroups = holdsGroups || isGroupElement(element);
    };
    constexpr size_t RUN = 2048;
    run.reserve(std::min(RUN, selection.size()));
    for (size_t start = 0; start < selection.size(); start += RUN) {
        const size_t end = std::min(selection.size(), start + RUN);
        run.clear();
        for (size_t i = start; i < end; ++i) {
            // All that moving it reads, which this run reads again at once.
            prefetchStructure(selection, i + ELEMENT_PREFETCH_DISTANCE);
            entityBase *element = selection[i];
            if (!canBeGrouped(element))
                continue;
            if (element->parent != holder) {
                bool below = false;
                int up = 0;
                for (const entityBase *at = element->parent; at && !below && !vado_beyond_walk_depth(++up);
                     at = at->parent)
                    below = listed.contains(at);
                entityGroup *owner = below ? nullptr : index.owner(element);
                if (!owner)
                    continue;
                if (owner != holder) {
                    // The first member's owner receives the group.
                    if (members.empty())
                        return -1;
                    others.emplace_back(element, owner);
                }
            }
            run.push_back(element);
            members.push_back(element);
            placesOfMembers.push_back(places.nodes[i]);
        }
        if (run.empty())
            continue;
        if (members.size() == run.size()) {
            group->parent = holder;
            group->geometryValid = 1;
        }
        group->adoptChildren(run, members.size() == run.size(), prepare);
    }
    if (members.empty())
        return 0;
    if (treeBatch)
        host().removeEntities(members);

    std::vector<entityGroup *> losers; // active groups that gave members up
    if (others.empty()) {
        entityGroup::childList taken;
        holder->removeChildren(members, false, false, nullptr, &taken, &placesOfMembers);
        group->children.splice(group->children.end(), taken);
    } else {
        // Each group lets go of its own, then the members are linked in
        // their order.
        std::vector<entityBase *> own;
        std::vector<entityGroup::iterator> ownPlaces;
        std::vector<holderBatch> batches;
        std::unordered_map<entityGroup *, size_t> batchOf;
        for (size_t m = 0, o = 0; m < members.size(); ++m)
            if (o < others.size() && others[o].first == members[m])
                addToBatch(batches, batchOf, others[o++].second, members[m], 1);
            else {
                own.push_back(members[m]);
                ownPlaces.push_back(placesOfMembers[m]);
            }
        holder->removeChildren(own, false, false, nullptr, nullptr, &ownPlaces);
        for (const holderBatch &batch : batches)
            detachFrom(batch.holder, batch.elements);
        for (entityBase *element : members)
            group->children.push_back(element);
        for (const holderBatch &batch : batches)
            if (isActiveGroupElement(batch.holder))
                losers.push_back(batch.holder);
    }
    group->finishAppending();
    holder->addChild(group, group->descriptor, true, false);
    // A plain group holding no group has nothing to recalculate.
    if (holdsGroups)
        group->recalculate(true);
    for (entityGroup *from : losers)
        from->recalculate(true);
    return 1;
}

} // namespace

std::vector<entityBase *> groupableSelection(projectData *project, const std::vector<entityBase *> &selection)
{
    ownerIndex index(project);
    return findGroupable(selection, index).members;
}

entityGroup *groupSelectionWith(projectData *project, const std::vector<entityBase *> &selection,
                                const groupMaker &make)
{
    ownerIndex index(project);
    return groupFound(project, findGroupable(selection, index), make);
}

bool groupElements(projectData *project, entityGroup *group, const std::vector<entityBase *> &selection)
{
    if (!group)
        return false;
    ownerIndex index(project);
    if (const int inOrder = groupInListOrder(group, selection, index); inOrder >= 0) {
        if (inOrder == 0)
            delete group;
        return inOrder == 1;
    }
    const groupableMembers found = findGroupable(selection, index);
    entityGroup *made = groupFound(
        project, found, [&](projectData *, entityGroup *receiving, const std::vector<entityBase *> &members) {
            if (wouldNestActiveGroup(receiving, members, isActiveGroup(group)))
                return static_cast<entityGroup *>(nullptr);
            group->parent = receiving;
            group->geometryValid = 1;
            if (!giveGroupDescriptor(group))
                return static_cast<entityGroup *>(nullptr);
            const bool recalculates = moveIntoGroup(group, found, index);
            receiving->addChild(group, group->descriptor, true, false);
            // A plain group holding no group has nothing to recalculate.
            if (recalculates)
                group->recalculate(true);
            return group;
        });
    if (!made) {
        delete group;
        return false;
    }
    return true;
}

bool ungroupElement(projectData *project, entityBase *element)
{
    if (!element || !isGroupElement(element) || element->type == ENTITY_TYPE_REFERENCE_GROUP)
        return false;
    auto *group = static_cast<entityGroup *>(element);
    entityGroup *receiving = owningGroup(project, group);
    if (!receiving)
        return false;
    if (isActiveGroupElement(group)) {
        removeGenerated(group);
        for (entityBase *child : group->children)
            clearBitBelow(child, ENTITY_FLAG_OUTPUT_BY_GROUP);
    }
    // The members, each once, in their order, take the group's place.
    const bool plain = group->type == ENTITY_TYPE_GROUP;
    std::vector<entityBase *> members(group->children.begin(), group->children.end());
    bool holdsItself = false;
    {
        listedElements listed(members);
        holdsItself = listed.contains(group);
        pointerSet decided;
        members.erase(std::remove_if(members.begin(), members.end(),
                                     [&](entityBase *child) {
                                         return !child || (listed.repeated(child) && !decided.insert(child));
                                     }),
                      members.end());
    }
    auto letGo = [receiving](entityBase *child) {
        child->removeTreeItem();
        child->parent = receiving;
        child->flags &= ~ENTITY_FLAG_NO_BOUNDS;
    };
    // Slice groups have a removal of their own; the others take the nodes
    // as they stand and visit each member once. The tree hears of the
    // members as before: all of them leave their items, then come back.
    if (plain && !holdsItself && members.size() == group->children.size() &&
        receiving->type != ENTITY_TYPE_SLICE_GROUP) {
        const auto at = std::find(receiving->children.begin(), receiving->children.end(), group);
        if (inTree(members))
            host().removeEntities(members);
        entityGroup::childList nodes;
        nodes.splice(nodes.end(), group->children);
        // The group's own tree item goes as it is destroyed, after the
        // members left theirs.
        receiving->replaceChild(at, members, nodes, letGo);
        host().addEntities(members);
        if (isActiveGroupElement(receiving))
            receiving->recalculate(true);
        return true;
    }
    detachFrom(group, members);
    for (entityBase *child : members) {
        child->parent = receiving;
        child->flags &= ~ENTITY_FLAG_NO_BOUNDS;
    }
    receiving->insertChildrenBefore(group, members, true);
    group->removeTreeItem();
    receiving->removeChild(group, true);
    if (isActiveGroupElement(receiving))
        receiving->recalculate(true);
    else
        receiving->updateBoundingBox(nullptr);
    return true;
}

int duplicateElement(projectData *project, entityBase *element, entityGroup *parent, entityBase **copyOut)
{
    if (copyOut)
        *copyOut = nullptr;
    if (!element || (element->type != ENTITY_TYPE_PRIMARY && !isGroupElement(element)))
        return RESULT_OK;
    if (!parent)
        parent = project ? project->rootGroup : nullptr;
    if (!parent)
        return RESULT_OK;
    entityBase *copy = element->clone();
    if (!copy)
        return RESULT_NO_MEMORY;
    copy->parent = parent;
    if (copy->type == ENTITY_TYPE_PRIMARY)
        vado_matrix_translate(copy->matrix, 10.0, 10.0, 0.0);
    // A copy lying in an active group is generated content of none.
    copy->flags &= ~ENTITY_FLAG_NO_BOUNDS;
    parent->addChild(copy, copy->descriptor, true, false);
    refreshElementGeometry(project, copy);
    if (copyOut)
        *copyOut = copy;
    return RESULT_OK;
}

namespace {

// deleteElements for elements none of which lies below another, with an
// index read before anything changed.
int deleteTopmost(projectData *project, const std::vector<entityBase *> &elements, ownerIndex &index)
{
    if (!project || !project->rootGroup)
        return 0;
    std::vector<entityGroup *> touchedActive;
    std::vector<entityBase *> owners;
    int deleted = 0;
    // Elements that groups hold go per group in one pass over its list at
    // the end: none of them lies below another, so no deletion takes a
    // group that holds a later one.
    std::vector<holderBatch> batches;
    std::unordered_map<entityGroup *, size_t> batchOf;
    // The elements of one slice placement go together, so a second selected
    // member of a placement already gone is never looked at again: which
    // placement each belongs to is noted before anything is deleted.
    // Most selections hold no slice copy: the list starts with the first
    // element that is one, those before it have none.
    using placement = std::pair<entitySliceGroup *, uint8_t>;
    std::vector<placement> placements;
    for (size_t i = 0; i < elements.size(); ++i) {
        if (i + ELEMENT_PREFETCH_DISTANCE < elements.size())
            __builtin_prefetch(&elements[i + ELEMENT_PREFETCH_DISTANCE]->sliceCopyId);
        entityBase *element = elements[i];
        entitySliceGroup *slices = element->sliceCopyId ? sliceGroupOf(element) : nullptr;
        if (slices && placements.empty())
            placements.resize(i);
        if (slices || !placements.empty())
            placements.emplace_back(slices, slices ? element->sliceCopyId : 0);
    }
    std::vector<placement> placementsGone;
    // Where the elements stand, when they stand in one group's list in its
    // order; not when slice copies are among them, whose removal changes
    // lists while the loop goes on.
    listedElements listed(elements);
    orderedPlaces places;
    if (placements.empty())
        places = findOrderedPlaces(elements, listed);
    std::vector<entityGroup::iterator> placesOfBatch;
    if (places.known())
        placesOfBatch.reserve(elements.size());
    for (size_t i = 0; i < elements.size(); ++i) {
        prefetchPlace(elements, i + ELEMENT_PREFETCH_DISTANCE);
        if (!places.known())
            index.prefetch(elements, i + ELEMENT_PREFETCH_DISTANCE);
        entityBase *element = elements[i];
        const placement place = i < placements.size() ? placements[i] : placement(nullptr, 0);
        if (place.first && std::find(placementsGone.begin(), placementsGone.end(), place) != placementsGone.end())
            continue;
        if (!isReachable(project, element))
            continue;
        if (entitySliceGroup *slices = place.first) {
            deleted += static_cast<int>(slices->copiesWithId(place.second).size());
            slices->removeElementFromSlices(element);
            placementsGone.push_back(place);
            continue;
        }
        entityBase *owner = element->parent;
        const bool attachment = element->type == ENTITY_TYPE_ADDITIONAL || element->type == ENTITY_TYPE_POSTPROC ||
                                element->type == ENTITY_TYPE_INPUT;
        if (!attachment) {
            entityGroup *holder = ownerOf(element, places, index);
            if (!holder)
                continue;
            addToBatch(batches, batchOf, holder, element, elements.size() - i);
            if (places.known())
                placesOfBatch.push_back(places.nodes[i]);
            if (isActiveGroupElement(holder) &&
                std::find(touchedActive.begin(), touchedActive.end(), holder) == touchedActive.end())
                touchedActive.push_back(holder);
            ++deleted;
            continue;
        }
        if (!removeFromOwner(project, element, touchedActive))
            continue;
        ++deleted;
        if (owner && std::find(owners.begin(), owners.end(), owner) == owners.end())
            owners.push_back(owner);
    }
    // Known places are all in one group's list, that of the one batch.
    if (places.known() && batches.size() == 1 && batches.front().elements.size() == placesOfBatch.size())
        deleteFrom(batches.front().holder, batches.front().elements, nullptr, &placesOfBatch);
    else
        for (const holderBatch &batch : batches)
            deleteFrom(batch.holder, batch.elements, &index.positionsOf(batch.holder));
    for (entityGroup *group : touchedActive)
        if (isReachable(project, group))
            group->recalculate(true);
    for (entityBase *owner : owners)
        if (isReachable(project, owner))
            refreshElementGeometry(project, owner);
    project->rootGroup->updateBoundingBox(nullptr);
    return deleted;
}

// Deleting a selection whose elements stand in the list of one plain,
// split or move group in its order (see orderedPlaces), none of them a slice
// copy or an attachment, each with that group as its parent: one pass reads
// each element to check that, and the group's list then lets them go at the
// places the walk found, without the passes a mixed selection needs (what
// lies below what, which slice placement each belongs to, who owns it).
// Nothing changes unless every element passes. -1: not such a selection;
// else the number deleted.
int deleteInListOrder(projectData *project, const std::vector<entityBase *> &selection)
{
    listedElements listed(selection);
    orderedPlaces places = findOrderedPlaces(selection, listed);
    if (!places.known())
        return -1;
    entityGroup *holder = places.holder;
    if (holder->type != ENTITY_TYPE_GROUP && holder->type != ENTITY_TYPE_SPLIT_GROUP &&
        holder->type != ENTITY_TYPE_MOVE_GROUP)
        return -1;
    // The holder must be in the project's tree, and no listed element above
    // it (which would take all of them).
    bool reachable = false;
    int depth = 0;
    for (const entityBase *at = holder; at && !reachable; at = at->parent) {
        if (vado_beyond_walk_depth(++depth) || listed.contains(at))
            return -1;
        reachable = at == project->rootGroup;
    }
    if (!reachable)
        return -1;
    for (size_t i = 0; i < selection.size(); ++i) {
        prefetchPlace(selection, i + ELEMENT_PREFETCH_DISTANCE);
        if (i + ELEMENT_PREFETCH_DISTANCE < selection.size())
            __builtin_prefetch(&selection[i + ELEMENT_PREFETCH_DISTANCE]->sliceCopyId);
        const entityBase *element = selection[i];
        if (element->parent != holder || element->sliceCopyId || element->type == ENTITY_TYPE_ADDITIONAL ||
            element->type == ENTITY_TYPE_POSTPROC || element->type == ENTITY_TYPE_INPUT)
            return -1;
    }
    // Items in a tree leave it together, then the elements go.
    if (inTree(selection))
        host().removeEntities(selection);
    holder->removeChildren(selection, true, false, nullptr, nullptr, &places.nodes);
    if (isActiveGroupElement(holder))
        holder->recalculate(true);
    project->rootGroup->updateBoundingBox(nullptr);
    return static_cast<int>(selection.size());
}

} // namespace

int deleteElements(projectData *project, const std::vector<entityBase *> &selection)
{
    if (!project || !project->rootGroup)
        return 0;
    if (const int deleted = deleteInListOrder(project, selection); deleted >= 0)
        return deleted;
    ownerIndex index(project);
    return deleteTopmost(project, withoutDescendants(selection), index);
}

namespace {

// What a merge takes and makes, gathered before anything changes.
struct mergePlan {
    explicit mergePlan(projectData *project) : index(project) {}
    ownerIndex index; // read before anything changes, used for the deletion
    entityGroup *receiving = nullptr;
    std::vector<geometryPoint> points;
    std::vector<entityBase *> contributors;
    entityBase *first = nullptr;
};

// The merged world geometry of the selection (strokes whose ends meet
// joined) and the elements that contributed to it; nothing changes. 0, or
// the code that stopped it.
int planMerge(projectData *project, const std::vector<entityBase *> &selection, mergePlan &plan)
{
    const std::vector<entityBase *> elements = withoutDescendants(selection);
    if (!project || elements.empty())
        return RESULT_OK;
    plan.contributors.reserve(elements.size());
    {
        // The owner of the first element that has one; when the elements
        // stand in their parent's list in its order, that parent, without a
        // table of its list.
        listedElements listed(elements);
        orderedPlaces places = findOrderedPlaces(elements, listed);
        for (entityBase *element : elements)
            if ((plan.receiving = ownerOf(element, places, plan.index)) != nullptr)
                break;
    }
    if (!plan.receiving)
        plan.receiving = project->rootGroup;

    std::vector<geometryPoint> &merged = plan.points;
    {
        // Room for the points the elements hold themselves (copies may add
        // more), so that the list is not moved to fresh memory as it grows.
        uint64_t expected = 0;
        for (size_t i = 0; i < elements.size(); ++i) {
            if (i + ELEMENT_PREFETCH_DISTANCE < elements.size())
                __builtin_prefetch(&elements[i + ELEMENT_PREFETCH_DISTANCE]->pointCount);
            expected += elements[i]->pointCount;
        }
        try {
            merged.reserve(static_cast<size_t>(std::min<uint64_t>(expected, MAX_OPERATION_POINTS)));
        } catch (const std::bad_alloc &) {
            // It grows as it goes, then.
        }
    }
    for (size_t i = 0; i < elements.size(); ++i) {
        prefetchElement(elements, i + ELEMENT_PREFETCH_DISTANCE);
        prefetchOwnedBlocks(elements, i + ELEMENT_PREFETCH_DISTANCE / 2);
        entityBase *element = elements[i];
        const size_t before = merged.size();
        // Each selected element once per reference copy, as the loop of the
        // plain group that holds the selection does.
        int code = RESULT_OK;
        try {
            code = flattenAt(merged, element, walkOffset{}, &plan.first, true);
        } catch (const std::bad_alloc &) {
            code = RESULT_NO_MEMORY;
        }
        if (code != RESULT_OK)
            return code;
        if (merged.size() > before)
            plan.contributors.push_back(element);
    }
    if (plan.contributors.empty())
        return RESULT_OK;

    if (merged.size() <= static_cast<size_t>(INT_MAX)) {
        int joinedCount = 0;
        if (geometryPoint *joined =
                vado_geom_merge_lines(&joinedCount, merged.data(), static_cast<int>(merged.size()))) {
            try {
                merged.assign(joined, joined + joinedCount);
            } catch (const std::bad_alloc &) {
                vado_geom_release(joined);
                return RESULT_NO_MEMORY;
            }
            vado_geom_release(joined);
        }
    }
    return RESULT_OK;
}

// Makes the planned element, deletes the contributors and puts the element
// where the first of them was held. Null, nothing changed, when the element
// cannot be made.
entityPrimary *commitMerge(projectData *project, mergePlan &plan, const wxString &name)
{
    // The receiving group may be one of the contributors' owners only; it
    // stays, since nothing below a listed element was listed.
    entityPrimary *element = makeWorldElement(project, plan.receiving, plan.points, name, plan.first);
    if (!element)
        return nullptr;
    // The contributors are selected elements of which none lies below
    // another.
    if (deleteInListOrder(project, plan.contributors) < 0)
        deleteTopmost(project, plan.contributors, plan.index);
    plan.receiving->addChild(element, element->descriptor, true, false);
    refreshElementGeometry(project, element);
    return element;
}

} // namespace

entityPrimary *mergeElements(projectData *project, const std::vector<entityBase *> &selection, const wxString &name,
                             int *result)
{
    if (result)
        *result = RESULT_OK;
    mergePlan plan(project);
    const int code = planMerge(project, selection, plan);
    if (code != RESULT_OK || plan.contributors.empty()) {
        if (result)
            *result = code;
        return nullptr;
    }
    entityPrimary *element = commitMerge(project, plan, name);
    if (!element && result)
        *result = RESULT_NO_MEMORY;
    return element;
}

wxString extrusionRefusal(double distance, double length, uint64_t mergedPoints)
{
    if (!(length > 0))
        return wxString();
    const long copies = extrudeCopyCount(distance, length, EXTRUDE_MAX_COPIES);
    if (copies < 0) {
        // The count the settings ask for, however large.
        const double wanted = distance > 0 ? std::ceil(length / distance) : HUGE_VAL;
        return wxString::Format(host().translate("The extrusion would make %s copies of the geometry, but at most "
                                                 "%ld are possible. Choose a larger distance or a shorter length."),
                                std::isfinite(wanted) ? wxString::Format("%.0f", wanted) : wxString::FromUTF8("\u221E"),
                                EXTRUDE_MAX_COPIES);
    }
    const uint64_t total = mergedPoints * static_cast<uint64_t>(copies + 1);
    if (mergedPoints > 0 && (total / mergedPoints != static_cast<uint64_t>(copies + 1) || total > MAX_OPERATION_POINTS))
        return wxString::Format(host().translate("The extrusion would make %llu points, but at most %llu are "
                                                 "possible. Choose a larger distance or a shorter length."),
                                static_cast<unsigned long long>(total),
                                static_cast<unsigned long long>(MAX_OPERATION_POINTS));
    return wxString();
}

entityPrimary *extrudeSelection(projectData *project, const std::vector<entityBase *> &selection, const wxString &name,
                                double distance, double length, unsigned char axis, unsigned char direction,
                                int *result, wxString *refusal)
{
    if (result)
        *result = RESULT_OK;
    if (refusal)
        refusal->clear();
    auto fail = [result](int code) -> entityPrimary * {
        if (result)
            *result = code;
        return nullptr;
    };
    // The settings alone may already rule the extrusion out.
    wxString why = extrusionRefusal(distance, length, 0);
    if (!why.empty()) {
        if (refusal)
            *refusal = why;
        return nullptr;
    }
    mergePlan plan(project);
    if (const int code = planMerge(project, selection, plan); code != RESULT_OK)
        return fail(code);
    if (plan.contributors.empty())
        return nullptr;
    why = extrusionRefusal(distance, length, plan.points.size());
    if (!why.empty()) {
        if (refusal)
            *refusal = why;
        return nullptr;
    }
    // The copies are stacked on the plan's points, so that a failure leaves
    // the selection as it was.
    if (plan.points.size() > static_cast<size_t>(INT_MAX))
        return fail(RESULT_NO_MEMORY);
    uint32_t count = static_cast<uint32_t>(plan.points.size());
    geometryPoint *points = count ? vado_geom_realloc(nullptr, static_cast<int>(count)) : nullptr;
    if (count && !points)
        return fail(RESULT_NO_MEMORY);
    if (count)
        std::memcpy(points, plan.points.data(), count * sizeof(geometryPoint));
    const int code = extrudePoints(points, count, distance, length, axis, direction);
    if (code == RESULT_OK) {
        try {
            plan.points.assign(points, points + count);
        } catch (const std::bad_alloc &) {
            vado_geom_release(points);
            return fail(RESULT_NO_MEMORY);
        }
    }
    if (points)
        vado_geom_release(points);
    if (code != RESULT_OK)
        return fail(code);
    entityPrimary *element = commitMerge(project, plan, name);
    if (!element)
        return fail(RESULT_NO_MEMORY);
    return element;
}

entityGroup *splitElement(projectData *project, entityBase *element, const wxString &groupName,
                          const std::function<void()> &pulse, int *result)
{
    if (result)
        *result = RESULT_OK;
    auto tick = [&pulse]() {
        if (pulse)
            pulse();
    };
    if (!project || !element || element->type != ENTITY_TYPE_PRIMARY)
        return nullptr;
    entityGroup *owner = owningGroup(project, element);
    if (!owner)
        return nullptr;
    bringUpToDate(element);
    const geometryPoint *points = element->transformedPoints;
    const uint32_t count = points ? element->pointCount : 0;
    uint32_t strokeEnds = 0, contourEnds = 0;
    for (uint32_t i = 0; i < count; ++i) {
        strokeEnds += (points[i].flags & VADO_PT_JUMP) ? 1 : 0;
        contourEnds += (points[i].flags & VADO_PT_CONTOUR_END) ? 1 : 0;
    }
    tick();
    if (strokeEnds < 2 && contourEnds < 2)
        return nullptr;
    const unsigned char cut = contourEnds >= 2 ? VADO_PT_CONTOUR_END : VADO_PT_JUMP;

    entityGroup *group = new (std::nothrow) entityGroup(project, owner);
    if (!group) {
        if (result)
            *result = RESULT_NO_MEMORY;
        return nullptr;
    }
    group->name = groupName;
    const wxString pieceName = host().translate("Splitted");
    int number = 1;
    int64_t lastCut = -1;
    std::vector<geometryPoint> piece;
    for (uint32_t i = 0; i < count; ++i) {
        // The points after the last cut are a piece of their own.
        if (!(points[i].flags & cut) && i + 1 != count)
            continue;
        if (i % 50 == 0)
            tick();
        try {
            piece.assign(points + (lastCut + 1), points + i + 1);
        } catch (const std::bad_alloc &) {
            delete group;
            if (result)
                *result = RESULT_NO_MEMORY;
            return nullptr;
        }
        entityPrimary *part = makeWorldElement(project, group, piece, pieceName, element);
        if (!part) {
            delete group;
            if (result)
                *result = RESULT_NO_MEMORY;
            return nullptr;
        }
        part->name = wxString::Format("%s %d", pieceName, number++);
        group->addChild(part, part->descriptor, false, false);
        lastCut = i;
    }
    group->pen = element->pen;
    group->layer = element->layer;
    std::vector<entityGroup *> touched;
    removeFromOwner(project, element, touched);
    tick();
    owner->addChild(group, group->descriptor, true, false);
    for (entityGroup *active : touched)
        active->recalculate(true);
    refreshElementGeometry(project, group);
    return group;
}

bool findNearestStart(const geometryPoint *points, uint32_t count, const std::vector<bool> &used,
                      const geometryPoint &current, const geometryPoint &reference, bool use3D, double *bestScore,
                      uint32_t *bestIndex)
{
    bool found = false;
    double best = 0;
    uint32_t index = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (i > 0 && !(points[i - 1].flags & VADO_PT_JUMP))
            continue;
        if (i < used.size() && used[i])
            continue;
        const double score = strokeStartScore(current, reference, points[i], use3D);
        if (!found || score < best) {
            found = true;
            best = score;
            index = i;
        }
    }
    if (bestScore)
        *bestScore = found ? best : 1e9;
    if (bestIndex)
        *bestIndex = index;
    return found;
}

int optimiseElementStrokes(entityBase *element, bool use3D, const std::function<void()> &pulse)
{
    if (!element || element->type != ENTITY_TYPE_PRIMARY)
        return RESULT_OK;
    element->updateGeometry(true);
    if (!element->transformedPoints || element->pointCount == 0)
        return RESULT_OK;
    const uint32_t count = element->pointCount;
    // Strokes are counted by their ends: a last stroke without one does not
    // count.
    uint32_t strokeEnds = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (element->transformedPoints[i].flags & VADO_PT_JUMP)
            ++strokeEnds;
    if (strokeEnds < 2)
        return RESULT_OK;
    // The search reads a copy: nothing that runs meanwhile (a paint, a
    // geometry update) can change what it scans.
    std::vector<geometryPoint> source, ordered;
    try {
        source.assign(element->transformedPoints, element->transformedPoints + count);
    } catch (const std::bad_alloc &) {
        host().showError(RESULT_NO_MEMORY, wxString());
        return RESULT_NO_MEMORY;
    }
    geometryPoint *array = nullptr;
    if (!optimiseStrokeOrder(source.data(), count, use3D, ordered, pulse) || ordered.size() != count ||
        !(array = toLibraryArray(ordered))) {
        host().showError(RESULT_NO_MEMORY, wxString());
        return RESULT_NO_MEMORY;
    }
    vado_geom_release(element->points);
    element->points = array;
    element->pointCount = count;
    vado_matrix_unify(element->matrix);
    element->geometryValid = 0;
    element->updateGeometry(true);
    return RESULT_OK;
}

namespace {

bool reduceArray(entityBase *element, double minLength, double minAngle, bool byLength, bool byAngle)
{
    if (!element->points || element->pointCount == 0 || element->pointCount > static_cast<uint32_t>(INT_MAX))
        return false;
    int count = static_cast<int>(element->pointCount);
    const int before = count;
    if (byLength)
        element->points = vado_geom_reduce(element->points, &count, minLength);
    if (byAngle)
        element->points = vado_geom_reduce_by_angle(element->points, &count, minAngle);
    element->pointCount = static_cast<uint32_t>(std::max(count, 0));
    element->geometryValid = 0;
    return count != before;
}

// Each element is reduced once per command: an element that a reference
// group lists as well, or lists twice, would otherwise lose more of its
// geometry at the second pass.
int reduceAt(entityBase *element, double minLineLength, double minAngle, uint32_t flags, int depth, pointerSet &done)
{
    if (!element || vado_beyond_walk_depth(depth) || !done.insert(element))
        return 0;
    int changed = 0;
    if (isGroupElement(element)) {
        // A reference group's members are reduced through it as well.
        for (entityBase *child : static_cast<entityGroup *>(element)->children)
            changed += reduceAt(child, minLineLength, minAngle, flags, depth + 1, done);
        return changed;
    }
    if (element->type != ENTITY_TYPE_PRIMARY)
        return 0;
    if (reduceArray(element, minLineLength, minAngle, flags & 1, flags & 2))
        ++changed;
    if (entityGroup *attached = static_cast<entityPrimary *>(element)->attachments)
        for (entityBase *extra : attached->children)
            if (extra->type == ENTITY_TYPE_ADDITIONAL && done.insert(extra) &&
                reduceArray(extra, minLineLength, 0, true, false))
                ++changed;
    return changed;
}

} // namespace

int reduceElementGeometry(entityBase *element, double minLineLength, double minAngle, uint32_t flags)
{
    pointerSet done;
    return reduceAt(element, minLineLength, minAngle, flags, 0, done);
}

int insertPoints(entityBase *element, const std::vector<bool> &rows, bool after, int *inserted)
{
    if (inserted)
        *inserted = 0;
    if (!element || !element->points || element->pointCount == 0)
        return RESULT_OK;
    const uint32_t count = element->pointCount;
    const geometryPoint *p = element->points;
    auto selected = [&](uint32_t r) { return r < rows.size() && rows[r]; };
    std::vector<geometryPoint> out;
    int added = 0;
    try {
        out.reserve(count + rows.size());
        for (uint32_t r = 0; r < count; ++r) {
            if (!after && r > 0 && selected(r)) {
                geometryPoint mid = p[r - 1];
                mid.x = (p[r - 1].x + p[r].x) / 2;
                mid.y = (p[r - 1].y + p[r].y) / 2;
                mid.z = (p[r - 1].z + p[r].z) / 2;
                out.push_back(mid);
                ++added;
            }
            out.push_back(p[r]);
            if (after && r + 1 < count && selected(r)) {
                geometryPoint mid = p[r];
                mid.x = (p[r].x + p[r + 1].x) / 2;
                mid.y = (p[r].y + p[r + 1].y) / 2;
                mid.z = (p[r].z + p[r + 1].z) / 2;
                out.push_back(mid);
                ++added;
            }
        }
    } catch (const std::bad_alloc &) {
        host().showError(RESULT_NO_MEMORY, wxString());
        return RESULT_NO_MEMORY;
    }
    if (added == 0)
        return RESULT_OK;
    geometryPoint *array = out.size() <= MAX_OPERATION_POINTS ? toLibraryArray(out) : nullptr;
    if (!array) {
        // The element keeps the points it had.
        host().showError(RESULT_NO_MEMORY, wxString());
        return RESULT_NO_MEMORY;
    }
    vado_geom_release(element->points);
    element->points = array;
    element->pointCount = static_cast<uint32_t>(out.size());
    element->geometryValid = 0;
    if (inserted)
        *inserted = added;
    return RESULT_OK;
}

bool deleteLines(entityBase *element, const std::vector<bool> &rows)
{
    if (!element || !element->points)
        return false;
    bool changed = false;
    for (size_t i = 1; i < rows.size() && i < element->pointCount; ++i)
        if (rows[i - 1] && rows[i] && !(element->points[i - 1].flags & VADO_PT_JUMP)) {
            element->points[i - 1].flags |= VADO_PT_JUMP;
            changed = true;
        }
    if (changed)
        element->geometryValid = 0;
    return changed;
}

bool deletePoints(entityBase *element, const std::vector<bool> &rows)
{
    if (!element || !element->points || element->pointCount == 0)
        return false;
    const uint32_t left = deleteSelectedPoints(element->points, element->pointCount, rows);
    if (left == element->pointCount)
        return false;
    element->pointCount = left;
    element->geometryValid = 0;
    return true;
}

bool setPointFromWorld(entityBase *element, int index, const double xyz[3])
{
    if (!element || !element->points || index < 0 || static_cast<uint32_t>(index) >= element->pointCount)
        return false;
    if (!element->geometryValid || !element->transformedPoints)
        element->updateGeometry(true);
    if (!element->transformedPoints || static_cast<uint32_t>(index) >= element->pointCount)
        return false;
    vado_matrix inverse = vado_matrix_create();
    if (!inverse)
        return false;
    vado_matrix_copy(inverse, element->matrix);
    if (!vado_matrix_invert(inverse)) {
        vado_matrix_release(inverse);
        return false;
    }
    // The typed point goes back through the inverse. A source axis that
    // depends on one world axis only, which the user left as shown, keeps
    // its exact value: the shown point is rounded, and writing it back would
    // move the point by the rounding.
    const geometryPoint &shown = element->transformedPoints[index];
    const double typed[3] = {xyz[0], xyz[1], xyz[2]};
    const double before[3] = {shown.x, shown.y, shown.z};
    geometryPoint world = element->points[index], local{};
    world.x = xyz[0];
    world.y = xyz[1];
    world.z = xyz[2];
    vado_matrix_multiply_point(inverse, &world, &local);
    geometryPoint &source = element->points[index];
    double *sourceAxis[3] = {&source.x, &source.y, &source.z};
    const double localAxis[3] = {local.x, local.y, local.z};
    for (int a = 0; a < 3; ++a) {
        bool onlyOwnAxis = true;
        for (int b = 0; b < 3; ++b)
            if (b != a && inverse[a * 4 + b] != 0)
                onlyOwnAxis = false;
        if (onlyOwnAxis && typed[a] == before[a])
            continue;
        *sourceAxis[a] = localAxis[a];
    }
    vado_matrix_release(inverse);
    element->geometryValid = 0;
    return true;
}

void refreshElementGeometry(projectData *project, entityBase *element)
{
    if (!element)
        return;
    element->geometryValid = 0;
    if (project && project->rootGroup)
        project->rootGroup->updateGeometries(project, element, false, nullptr);
    else
        entityGroup::updateGeometryRecursive(element);
}
