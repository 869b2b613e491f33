#pragma once

// What the split and the move group share: both generate children from
// their contents (pieces or repetitions) with motion elements of the motion
// plug-in between them, and both must
//  - measure their contents with every reference copy, at the copy offsets
//    of every enclosing element;
//  - move each axis by the difference of rounded absolute targets, so a
//    long run of steps never drifts;
//  - never drive one axis for X and Y in a grid, the only stepping that
//    moves along both (elsewhere the other role's axis is unused);
//  - limit the motion speed to what the controllers report for the axes in
//    use;
//  - keep the transient "output through the group" bit out of files and off
//    every element that leaves the group.

#include "model/entityGroup.h"
#include "plugins/pluginInterface.h"

#include <cstdint>
#include <functional>
#include <new>
#include <vector>

class projectData;

// The selector of one motion role (0-5) filled into a motion block:
// output 1 for 0-2, 2 above; axis A for 0 and 3, B for 1 and 4, C otherwise.
// The position is set (not added) and the mask bit follows it.
void setMotionAxis(motionParams &block, uint8_t selector, int32_t position, uint32_t speed);
// value x 1000 rounded half away from zero, clamped to the 32-bit range.
int32_t roundThousandths(double value);
// The move (thousandths) from one absolute target to the next (mm or
// degrees): the difference of the rounded targets.
int32_t motionStep(double fromTarget, double toTarget);

// Selectors above 5 act as 5 (axis C of the second controller).
inline uint8_t normalisedSelector(uint8_t selector)
{
    return selector > 5 ? 5 : selector;
}
// Whether the X and Y roles name the same axis of the same controller.
inline bool motionAxesClash(uint8_t axisX, uint8_t axisY)
{
    return normalisedSelector(axisX) == normalisedSelector(axisY);
}
// Whether a stepping mode (its low three bits; 3 is the grid) moves along X
// and Y on one axis: the workpiece would be moved twice.
inline bool gridAxesClash(uint32_t mode, uint8_t axisX, uint8_t axisY)
{
    return (mode & 7) == 3 && motionAxesClash(axisX, axisY);
}
// Whether two selectors belong to the same motion controller.
inline bool sameMotionController(uint8_t a, uint8_t b)
{
    return (a < 3) == (b < 3);
}

// The highest motion speed (mm/s) for the roles that a stepping mode uses
// (1 X, 2 Y, 3 X and Y, 4 rotation): the smallest maximum speed that a
// motion controller reports (> 0) for the axis of an active role, or 1000
// when none reports one. The tool edition always allows 1000.
double motionSpeedLimit(const projectData *project, uint32_t mode, uint8_t axisX, uint8_t axisY, uint8_t axisRadial);

// A motion element of the owner: bound to the motion plug-in, carrying the
// owner's serial, hidden from the tree and appended to the owner. Null when
// the plug-in is not there or refused the element.
entityPrimary *makeMotionElement(projectData *project, entityGroup *owner);
// Keeps the motion plug-in's panel in the parameter notebook while it
// stands: a rebuild that makes thousands of motion elements puts the panel
// into the notebook for the first and takes it out after the last, instead
// of once per element. Each element is still made with the panel as a page
// of the notebook. Made around the loop that makes the motion elements.
class motionPageHold {
public:
    motionPageHold();
    ~motionPageHold();
    motionPageHold(const motionPageHold &) = delete;
    motionPageHold &operator=(const motionPageHold &) = delete;
};
// Tells the user, in a box titled "Error", that the motion plug-in is not
// there, naming its file.
void reportMissingMotionPlugin();

// The attachments group of a primary element or a plain group.
entityGroup *heldAttachments(entityBase *element);
// Sets or clears a state bit on the element and everything it holds
// (children of groups other than reference groups, attachments).
void setFlagRecursive(entityBase *element, uint32_t bit, bool on);
// The elements at or below the element that carry the bit.
void collectFlagged(entityBase *element, uint32_t bit, std::vector<entityBase *> &holders);

// Split and move groups, whose generated children carry their serial.
bool isActiveGroup(const entityBase *element);
// Whether an active group lies above the element.
bool insideActiveGroup(const entityBase *element);
// Whether an active group lies in the group's own contents (generated
// children, which carry generatedSerial, are not looked at).
bool holdsActiveGroup(const entityBase *group, uint32_t generatedSerial);
// Whether a group made of the members inside receiving would put one active
// group inside another: an active group (active true) in or around another,
// or a plain group holding one inside an active group. The contents would
// be marked twice, so such a group is never made. nestsActiveGroup: the
// element is, lies in or holds an active group.
bool wouldNestActiveGroup(const entityBase *receiving, const std::vector<entityBase *> &members, bool active = true);
bool nestsActiveGroup(const entityBase *element);

// The extent of a group's contents in mm (left < right and bottom < top
// once something was measured).
struct contentExtent {
    double left = 2000, top = -2000, right = -2000, bottom = 2000;
    // The contents lie beyond the element walk's limits (copies, nesting):
    // the group is not built from them.
    bool beyondLimits = false;
    bool empty() const { return !(left <= right && bottom <= top); }
};
// Measures the owner's contents as its pieces or repetitions are made of
// them (the element walk's contents rule: every X and Y copy at its offset,
// additional geometry with copies of its own, generated children and the
// owner's own attachments left out).
contentExtent measureContent(entityGroup *owner);

// A step box (line pair of kind 2) from (x0, y0) to (x1, y1), the rest zero.
geometryPair motionStepBox(double x0, double y0, double x1, double y1);

// What cloning a split or a move group shares once the copy has its record
// fields, parameters, pen and dot settings: the name "Copy of …", the
// matrix, the contents, the attachments and the descriptor, and the copied
// contents released from output through the group with fresh geometry.
// False when something could not be copied; the caller deletes the copy.
bool cloneActiveGroupBody(entityGroup *copy, entityGroup *source);

// Moves the selection, each element out of the group that held it, into a
// new active group that has just been added to parent.
void adoptIntoActiveGroup(entityGroup *group, const std::vector<entityBase *> &selection);

// A new active group of kind G (a split or a move group) made of the
// selection inside parent and built; nullptr when nothing is selected, an
// active group would nest in another, or memory ran out.
template <typename G>
G *makeActiveGroup(projectData *project, entityGroup *parent, const std::vector<entityBase *> &selection)
{
    if (!project || !parent || selection.empty() || wouldNestActiveGroup(parent, selection))
        return nullptr;
    G *group = new (std::nothrow) G(project, parent);
    if (!group)
        return nullptr;
    parent->addChild(group, group->descriptor, true, true);
    adoptIntoActiveGroup(group, selection);
    group->recalculate(true);
    return group;
}

// An active group's chunk: its record as DATA, its parameters (writeParams),
// its own contents (the children it generated are made again when it is
// read), its attachments, then what writeAfter adds. An empty group is not
// stored; wxInvalidOffset when the writer failed.
wxFileOffset saveActiveGroup(entityGroup *group, const char *chunkId, projectData *projectRecord, chunkWriter *out,
                             const std::function<void()> &writeParams, const std::function<void()> &writeAfter);

// Keeps the transient "output through the group" bit out of a file: clears
// it at and below the element while a save runs and sets it again after.
class outputBitHidden {
public:
    explicit outputBitHidden(entityBase *element);
    ~outputBitHidden();
    outputBitHidden(const outputBitHidden &) = delete;
    outputBitHidden &operator=(const outputBitHidden &) = delete;

private:
    std::vector<entityBase *> marked;
};
