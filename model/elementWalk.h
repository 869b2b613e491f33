#pragma once

// The element walk: which elements of a tree a pass visits, which of their
// reference copies and attachments, in which order and at which copy
// offset. Every pass that follows copies or attachments goes through it:
// the canvas's three drawing passes, the job walk with its time estimate,
// the pilot-laser outline, the CSV and HPGL exports, the tool edition's
// time estimate, the content extents, gap search and placement of the
// split and move groups, and the merge. What a visit does
// is the pass's own business (its visitor); where the passes must visit
// different things, the walk's rules (walkRules below) say so, and why.
//
// Order: the start element; for a group its children in list order; for
// each child its reference copies, Z copies outermost, then X, then Y; for
// each copy the child itself and then, as the rules ask, its attachments.
// An offset (mm) goes with every visit: the copy's indices times the
// element's copy distances (0.0001 mm), added to the offsets of all the
// copies that enclose it.
//
// The limits are the same for every pass: a copy count of 0 counts as one
// copy (unless the rules say it visits nothing); at most
// WALK_MAX_COPIES_PER_AXIS copies along an axis and
// WALK_MAX_COPIES_PER_ELEMENT in all for one element; at most
// WALK_MAX_COPIES_PER_PASS visits in all that lie in a copy other than the
// first of the element or of a group around it (copies multiply through
// nesting, and one pass must end in reasonable time); nothing nested more
// than WALK_MAX_DEPTH groups below the start (the element model never
// builds such trees, but a damaged file or a reference group that refers to
// its own ancestor would, and the walk must end). The rules choose what
// happens beyond them: clamp (the drawing, which must always end and show
// what it can: counts are cut to the limit, deeper elements and copies
// beyond the pass's left out) or
// refuse (the output, which must never mark less than the project holds:
// the walk ends with the visitor's `refused`, RESULT_INVALID_DATA).

#include "model/elementGeometry.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/resultCodes.h"
#include "model/walkLimits.h"

#include <cstdint>

// What a pass does with copies beyond the limits.
enum class walkLimitPolicy { clamp, refuse };

// Which Z copies a pass walks.
enum class walkZCopies {
    // Every one.
    all,
    // Those of groups; an element's own Z copies go with it (a split
    // group's piece carries its source's Z copies and distance).
    groups,
    // Only those of attachments: the tool edition has no Z axis, and its
    // estimate counts an element once per X and Y copy.
    attachments
};

// Which attachments a pass visits, and where.
enum class walkAttachments {
    // None: the image pass (attachments are never images).
    none,
    // The drawing: after each copy of a group's child that is a primary
    // element or a group, its additional geometry, each with copies of its
    // own on top of the owner's copy. Other attachments draw nothing. With
    // the rules' `attachmentsWithOwnLines`, an attachment is drawn only
    // where its owner is: not with a child whose own lines are not drawn.
    drawing,
    // The output: after each copy of a group's child that is a group, its
    // additional geometry with copies of its own, as drawn; the additional
    // geometry of a primary element right after it, at each of its own
    // copies on top of the element's offset, as drawn (the visitor's
    // `attachment`), unless the element's visit asked to leave them out.
    // Post-processing elements mark nothing.
    output,
    // The exports: after a group's children and after an element, every
    // attachment of it (additional geometry and post-processing elements,
    // which may carry points of their own) in list order, each once: the
    // exports write each element's points once, whatever its copies.
    listed
};

struct walkRules {
    walkLimitPolicy limits = walkLimitPolicy::refuse;
    walkAttachments attachments = walkAttachments::none;
    // Every reference copy is visited; otherwise each element once, at the
    // start's offset.
    bool copies = true;
    // A copy whose index along an axis is above 0 while the copy distance
    // along that axis is 0 is left out: it would lie on copy 0.
    bool skipCoinciding = false;
    // Reference groups are walked like any group (what they refer to is
    // visited again, at their copies' offsets); otherwise they are passed
    // over with their attachments.
    bool referenceGroups = true;
    // A group's child that is output through its group (flag bit 1) is not
    // visited; its attachments are, as the rule above says.
    bool skipOutputByGroup = false;
    // Which Z copies are walked.
    walkZCopies zCopies = walkZCopies::all;
    // A copy count of 0 visits nothing (rather than one copy).
    bool zeroCopiesVisitNothing = false;
    // Of a group's children (and of the element that runAsChild walks)
    // only primary elements and plain groups are visited; every other kind
    // is passed over together with its attachments.
    bool primaryAndPlainGroupsOnly = false;
    // Children and attachments carrying this serial are not visited: the
    // generated children of the active group the walk measures or places.
    bool skipGenerated = false;
    uint32_t generatedSerial = 0;
    // The drawing's attachments go only with a child whose own lines are
    // drawn (flag bit 2 clear): a move group's repetitions are not drawn
    // (they lie where its contents lie, which are), and their attachments
    // would otherwise be drawn once for every repetition, as they stood
    // when the repetitions were made.
    bool attachmentsWithOwnLines = false;
    // Only plain groups are walked into: any other group (an active, slice
    // or reference group, whose contents are its own or lie elsewhere) is
    // visited as an element, without its children and attachments.
    bool plainGroupsOnly = false;

    // The canvas's image pass: images and scanner bitmaps at every copy.
    static walkRules images() { return {walkLimitPolicy::clamp, walkAttachments::none, true, false, true, false}; }
    // The canvas's off-movement pass (every copy, for the jumps between
    // them) and geometry pass (coinciding copies once: they would draw the
    // same pixels again).
    static walkRules drawing(bool skipCoinciding)
    {
        walkRules rules{walkLimitPolicy::clamp, walkAttachments::drawing, true, skipCoinciding, true, false};
        rules.attachmentsWithOwnLines = true;
        return rules;
    }
    // The job walk, its time estimate and the pilot-laser outline, which
    // must cover exactly what the job marks.
    static walkRules output() { return {walkLimitPolicy::refuse, walkAttachments::output, true, false, true, true}; }
    // The CSV and HPGL exports: each element's own points once, group
    // contents included. Reference groups are passed over, since the
    // elements they refer to are exported where they belong; copies are not
    // multiplied out (the files have no notion of them, and the readers
    // would bring every copy back as an element of its own).
    static walkRules exports() { return {walkLimitPolicy::clamp, walkAttachments::listed, false, false, false, false}; }
    // The tool edition's time estimate: the output's elements, each once
    // per X and Y copy (a count of 0 none); only additional geometry has Z
    // copies.
    static walkRules toolEstimate()
    {
        walkRules rules = output();
        rules.zCopies = walkZCopies::attachments;
        rules.zeroCopiesVisitNothing = true;
        return rules;
    }
    // What a split or a move group makes its pieces or repetitions of, and
    // measures: its contents as the canvas draws them (every X and Y copy,
    // additional geometry with copies of its own), without its generated
    // children; reference groups are passed over (what they refer to lies
    // elsewhere). Z copies of elements go with the pieces. Beyond the limits
    // the group is refused.
    static walkRules contents(uint32_t generatedSerial)
    {
        walkRules rules{walkLimitPolicy::refuse, walkAttachments::drawing, true, false, false, false};
        rules.zCopies = walkZCopies::groups;
        rules.skipGenerated = true;
        rules.generatedSerial = generatedSerial;
        return rules;
    }
    // The merge's flattening: what it makes one element of, as the canvas
    // draws it (every copy, additional geometry with copies of its own),
    // of primary elements and plain groups only: an active group's contents
    // are its own, a reference group's elements lie elsewhere, and the
    // other kinds hold no strokes. Beyond the limits the merge is refused:
    // it deletes what it merged and must never merge less.
    static walkRules merge()
    {
        walkRules rules{walkLimitPolicy::refuse, walkAttachments::drawing, true, false, true, false};
        rules.primaryAndPlainGroupsOnly = true;
        return rules;
    }
    // What the property panel's pen and layer reach: the element, the
    // contents of plain groups and the attachments of primary elements and
    // plain groups, each once.
    static walkRules properties()
    {
        walkRules rules{walkLimitPolicy::clamp, walkAttachments::listed, false, false, true, false};
        rules.plainGroupsOnly = true;
        return rules;
    }
};

// The offset of a visit, mm.
struct walkOffset {
    double x = 0, y = 0, z = 0;
};

// Returned by a visitor's `element` for a primary element whose attachments
// the output rule is to leave out (the element has no geometry of its own).
constexpr int WALK_SKIP_ATTACHMENTS = -1;

// The hooks a pass may give; a visitor derives from this and hides the
// ones it needs. Any result other than RESULT_OK (and WALK_SKIP_ATTACHMENTS
// from `element`) ends the walk and is returned.
struct elementVisitor {
    // A group, before its children (the start too, when it is a group).
    int enterGroup(entityBase *, const walkOffset &) { return RESULT_OK; }
    // The same group after its children (and their attachments), before its
    // own listed attachments: for passes that gather what the members did.
    int leaveGroup(entityBase *, const walkOffset &) { return RESULT_OK; }
    // Before each entry of a group's list, null entries included, before
    // its copies.
    int nextChild(entityBase *) { return RESULT_OK; }
    // An element that is not a group (or a group the rules do not walk
    // into), at the offset of this visit.
    int element(entityBase *, const walkOffset &) { return RESULT_OK; }
    // The output rule's attachments of a primary element: before each entry
    // of the list, null ones included; then each additional-geometry one,
    // once per copy of its own.
    int nextAttachment(entityBase *) { return RESULT_OK; }
    int attachment(entityBase *, const walkOffset &) { return RESULT_OK; }
    // The refuse policy met a tree beyond the limits.
    int refused() { return RESULT_INVALID_DATA; }
};

// The attachments group of a primary element or a group (every group is a
// primary element too); null for the other kinds and when there is none.
entityGroup *attachmentsOf(const entityBase *element);

// An element's copy counts per axis under a policy: 0 counts as 1; clamp
// cuts each to WALK_MAX_COPIES_PER_AXIS and is always true; refuse is false
// when an axis or the product passes its limit.
bool walkCopyCounts(const entityBase *element, walkLimitPolicy policy, uint32_t counts[3]);

// The copies beyond each element's first that a pass over every copy from
// the start would visit, through nesting (children and additional geometry
// at every copy of their owner), each count of 0 taken as 1, without the
// limits; saturates at UINT64_MAX. What WALK_MAX_COPIES_PER_PASS bounds.
uint64_t walkNestedCopies(const entityBase *start);
// Where copy counts are entered (the copy fields, a group's page): after a
// change that took the copies under root past WALK_MAX_COPIES_PER_PASS,
// beyond the `before` that walkNestedCopies gave, tells the user the count
// and the limit and answers true: the caller undoes the change. A tree
// already beyond the limit (a file read so) may still be brought down.
bool refuseNestedCopies(const entityBase *root, uint64_t before);
// 1234567 as "1,234,567".
wxString groupedNumber(uint64_t value);

template <typename Visitor> class elementWalk {
public:
    elementWalk(const walkRules &rules, Visitor &visitor) : rules(rules), visitor(visitor) {}

    // Walks from the element (a null one is passed over) at the offset.
    int run(entityBase *start, const walkOffset &at = {}) { return visit(start, at, 0); }
    // Walks a group's children only: the group itself is not visited, nor
    // are its own attachments.
    int runChildren(entityGroup *group, const walkOffset &at = {})
    {
        return group ? visitChildren(group, at, 1) : RESULT_OK;
    }
    // Walks the element as the walk of a group walks its child: at each of
    // its copies (only at the offset when `ownCopies` is false), each
    // followed by the attachments the rules visit with it.
    int runAsChild(entityBase *element, const walkOffset &at = {}, bool ownCopies = true)
    {
        return element ? visitCopies(element, at, 0, ownCopies && rules.copies) : RESULT_OK;
    }

private:
    int visit(entityBase *element, const walkOffset &at, int depth)
    {
        if (!element)
            return RESULT_OK;
        if (vado_beyond_walk_depth(depth))
            return rules.limits == walkLimitPolicy::refuse ? visitor.refused() : RESULT_OK;
        if (isGroupElement(element) && !(rules.plainGroupsOnly && element->type != ENTITY_TYPE_GROUP)) {
            if (element->type == ENTITY_TYPE_REFERENCE_GROUP && !rules.referenceGroups)
                return RESULT_OK;
            if (const int r = visitor.enterGroup(element, at))
                return r;
            if (const int r = visitChildren(static_cast<entityGroup *>(element), at, depth + 1))
                return r;
            if (const int r = visitor.leaveGroup(element, at))
                return r;
            return rules.attachments == walkAttachments::listed ? visitListed(element, depth) : RESULT_OK;
        }
        const int r = visitor.element(element, at);
        if (r == WALK_SKIP_ATTACHMENTS)
            return RESULT_OK;
        if (r != RESULT_OK)
            return r;
        if (element->type != ENTITY_TYPE_PRIMARY)
            return RESULT_OK;
        if (rules.attachments == walkAttachments::output)
            return visitPrimaryAttachments(element, at);
        if (rules.attachments == walkAttachments::listed)
            return visitListed(element, depth);
        return RESULT_OK;
    }

    // depth: that of the children.
    int visitChildren(entityGroup *group, const walkOffset &at, int depth)
    {
        for (entityBase *child : group->children) {
            if (const int r = visitor.nextChild(child))
                return r;
            if (!child || isGenerated(child))
                continue;
            if (const int r = visitCopies(child, at, depth, rules.copies))
                return r;
        }
        return RESULT_OK;
    }

    // A group's child at each of its copies (only at the offset unless
    // `copies`), with the attachments that go with every copy.
    int visitCopies(entityBase *child, const walkOffset &at, int depth, bool copies)
    {
        if (rules.primaryAndPlainGroupsOnly && child->type != ENTITY_TYPE_PRIMARY && child->type != ENTITY_TYPE_GROUP)
            return RESULT_OK;
        const bool visitChild = !(rules.skipOutputByGroup && (child->flags & ENTITY_FLAG_OUTPUT_BY_GROUP));
        entityGroup *attachments = nullptr;
        if ((rules.attachments == walkAttachments::drawing &&
             !(rules.attachmentsWithOwnLines && (child->flags & ENTITY_FLAG_NO_BOUNDS))) ||
            (rules.attachments == walkAttachments::output && isGroupElement(child)))
            attachments = attachmentsOf(child);
        if (!copies) {
            if (visitChild)
                if (const int r = visit(child, at, depth))
                    return r;
            return attachments ? visitCopiedAttachments(attachments, at, depth) : RESULT_OK;
        }
        return forEachCopy(child, at, false, [&](const walkOffset &copy) {
            if (visitChild)
                if (const int r = visit(child, copy, depth))
                    return r;
            return attachments ? visitCopiedAttachments(attachments, copy, depth) : RESULT_OK;
        });
    }

    int visitCopiedAttachments(entityGroup *attachments, const walkOffset &at, int depth)
    {
        for (entityBase *attachment : attachments->children) {
            if (!attachment || attachment->type != ENTITY_TYPE_ADDITIONAL || isGenerated(attachment))
                continue;
            if (!rules.copies) {
                if (const int r = visit(attachment, at, depth))
                    return r;
                continue;
            }
            if (const int r = forEachCopy(attachment, at, true,
                                          [&](const walkOffset &copy) { return visit(attachment, copy, depth); }))
                return r;
        }
        return RESULT_OK;
    }

    // Additional geometry with copies of its own is drawn at every one of
    // them; a job that marked it only once would leave marks out.
    int visitPrimaryAttachments(entityBase *element, const walkOffset &at)
    {
        entityGroup *attachments = attachmentsOf(element);
        if (!attachments)
            return RESULT_OK;
        for (entityBase *attachment : attachments->children) {
            if (const int r = visitor.nextAttachment(attachment))
                return r;
            if (!attachment || attachment->type != ENTITY_TYPE_ADDITIONAL)
                continue;
            const auto visitOne = [&](const walkOffset &copy) { return visitor.attachment(attachment, copy); };
            if (const int r = rules.copies ? forEachCopy(attachment, at, true, visitOne) : visitOne(at))
                return r;
        }
        return RESULT_OK;
    }

    int visitListed(entityBase *owner, int depth)
    {
        entityGroup *attachments = attachmentsOf(owner);
        if (!attachments)
            return RESULT_OK;
        for (entityBase *attachment : attachments->children)
            if (const int r = visit(attachment, walkOffset{}, depth))
                return r;
        return RESULT_OK;
    }

    bool isGenerated(const entityBase *element) const
    {
        return rules.skipGenerated && element->serial == rules.generatedSerial;
    }

    // Calls f(offset) for every copy of the element, in the walk's order;
    // the first non-zero result ends it.
    template <typename F> int forEachCopy(const entityBase *element, const walkOffset &at, bool attachment, F &&f)
    {
        uint32_t counts[3];
        if (!walkCopyCounts(element, rules.limits, counts))
            return visitor.refused();
        if (rules.zeroCopiesVisitNothing &&
            (element->copiesX == 0 || element->copiesY == 0 || (attachment && element->copiesZ == 0)))
            return RESULT_OK;
        const bool walkZ = rules.zCopies == walkZCopies::all ||
                           (rules.zCopies == walkZCopies::groups && isGroupElement(element)) ||
                           (rules.zCopies == walkZCopies::attachments && attachment);
        if (!walkZ)
            counts[2] = 1;
        const double sx = element->copyDistanceX * 0.0001;
        const double sy = element->copyDistanceY * 0.0001;
        const double sz = element->copyDistanceZ * 0.0001;
        const bool onceX = rules.skipCoinciding && element->copyDistanceX == 0;
        const bool onceY = rules.skipCoinciding && element->copyDistanceY == 0;
        const bool onceZ = rules.skipCoinciding && element->copyDistanceZ == 0;
        uint64_t visited = 0;
        const bool outerRepeat = inRepeat;
        for (uint32_t iz = 0; iz < counts[2]; ++iz) {
            if (iz > 0 && onceZ)
                break;
            for (uint32_t ix = 0; ix < counts[0]; ++ix) {
                if (ix > 0 && onceX)
                    break;
                for (uint32_t iy = 0; iy < counts[1]; ++iy) {
                    if (iy > 0 && onceY)
                        break;
                    // Reached only when clamping: refused counts never get here.
                    if (++visited > WALK_MAX_COPIES_PER_ELEMENT)
                        return RESULT_OK;
                    // A visit in a copy other than the first, here or
                    // around, counts against the pass's copies.
                    const bool repeat = outerRepeat || ix > 0 || iy > 0 || iz > 0;
                    if (repeat && ++passCopies > WALK_MAX_COPIES_PER_PASS)
                        return rules.limits == walkLimitPolicy::refuse ? visitor.refused() : RESULT_OK;
                    inRepeat = repeat;
                    const int r = f(walkOffset{at.x + ix * sx, at.y + iy * sy, at.z + iz * sz});
                    inRepeat = outerRepeat;
                    if (r)
                        return r;
                }
            }
        }
        return RESULT_OK;
    }

    const walkRules rules;
    Visitor &visitor;
    // The pass's visits in copies other than the first so far, and whether
    // the visit under way lies in one.
    uint64_t passCopies = 0;
    bool inRepeat = false;
};

// Walks with a visitor: elementWalk(rules, visitor).run(start, at).
template <typename Visitor>
int walkElements(entityBase *start, const walkRules &rules, Visitor &visitor, const walkOffset &at = {})
{
    return elementWalk<Visitor>(rules, visitor).run(start, at);
}
