#pragma once

// The element commands as plain functions of the model and a selection:
// grouping, ungrouping, duplicating, deleting, merging, splitting,
// optimising, reducing and the point edits of one element. They change the
// element tree through the element model (whose tree calls reach the
// host's services) and never touch a window; the canvas's command handler
// takes the selection, calls them and refreshes the views.
//
// A selection here is a list of elements in selection order. Every
// operation first drops the elements that lie below another selected
// element (a member of a selected group, an attachment of a selected
// element), so nothing is visited, moved or freed twice.

#include "vado.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <vector>

class entityBase;
class entityGroup;
class entityPrimary;
struct entityDescriptor;
class projectData;

// The most points a merge, split or extrusion may produce.
constexpr uint64_t MAX_OPERATION_POINTS = 1u << 26;

// Primary elements, scanner bitmaps and every group kind go into groups.
bool canBeGrouped(const entityBase *element);
// The list without nulls, repeats and elements that lie below another
// listed element (through their parent chain); order kept.
std::vector<entityBase *> withoutDescendants(const std::vector<entityBase *> &elements);
// The group whose list holds the element: its parent when that is a group
// holding it, else the project's root group when that holds it, else null.
entityGroup *owningGroup(projectData *project, entityBase *element);

// An owned descriptor with the name and the tree icon of merged elements
// and split pieces; null when memory runs out.
entityDescriptor *makeOperationDescriptor(const wxString &name);

// The selected elements that grouping takes (descendants of selected
// elements dropped, only the kinds that go into groups, only elements that
// a group holds), in selection order.
std::vector<entityBase *> groupableSelection(projectData *project, const std::vector<entityBase *> &selection);

// Makes the new group from the members and the group that held the first of
// them (receiving), links it there and returns it; null when it could not.
using groupMaker = std::function<entityGroup *(projectData *project, entityGroup *receiving,
                                               const std::vector<entityBase *> &members)>;
// Grouping with any group kind: the maker gets groupableSelection; active
// groups that lost members, and an active receiving group, are
// recalculated afterwards. Null when nothing could be grouped.
entityGroup *groupSelectionWith(projectData *project, const std::vector<entityBase *> &selection,
                                const groupMaker &make);

// Moves the groupable elements of the selection into group, which is then
// appended (with its tree item) to the group that held the first of them
// and recalculated. Elements leave the group that really holds them; active
// groups that lost members are recalculated. Returns false, and destroys
// group, when no element could be grouped or the group would put one
// active group inside another.
bool groupElements(projectData *project, entityGroup *group, const std::vector<entityBase *> &selection);

// Dissolves a group into the group that holds it: an active group's
// generated content is destroyed first, the members take the group's place
// in their order, the group goes. A reference group, which owns nothing,
// is left alone (its members already have an owner). False when nothing
// changed.
bool ungroupElement(projectData *project, entityBase *group);

// A copy of a primary element (10 mm further in x and y) or of a group (in
// place), appended to parent (the root group when null). Other kinds: no
// copy, result 0. 0x1002 when the copy cannot be made. *copy receives it.
int duplicateElement(projectData *project, entityBase *element, entityGroup *parent, entityBase **copy = nullptr);

// Deletes the elements (descendants of listed ones are dropped first):
// attachments from their owner, data inputs from their primary element,
// everything else from the group that holds it; a slice copy takes every
// copy of its placement along. Active groups that lost a member are
// recalculated. Returns the number deleted.
int deleteElements(projectData *project, const std::vector<entityBase *> &selection);

// Merges the selection into one new primary element holding world
// coordinates (strokes whose ends meet joined), named after a descriptor
// called name, appended to the group that held the first selected element.
// The selected elements that contributed geometry are deleted; those that
// contributed nothing stay where they are. The new element takes pen and
// layer from the first contributor. Null, with nothing changed, when
// nothing contributed, memory ran out (*result 0x1002 then) or the
// selection passes the element walk's limits (*result 0x1003).
entityPrimary *mergeElements(projectData *project, const std::vector<entityBase *> &selection, const wxString &name,
                             int *result = nullptr);

// Why an extrusion with these settings cannot run, translated and in
// words: the copies it would make beyond EXTRUDE_MAX_COPIES, or the points,
// for mergedPoints points to extrude, beyond MAX_OPERATION_POINTS. Empty
// when it can.
wxString extrusionRefusal(double distance, double length, uint64_t mergedPoints);

// Merges the selection as mergeElements does and stacks the copies of the
// extrusion (extrudePoints) on the merged element. Everything is checked
// and built before the project changes: when the extrusion is refused
// (*refusal says why), the axis is not 1 to 3 (*result 0x1FFF) or memory
// runs out (*result 0x1002), the selection stays as it was and null comes
// back; null as well when nothing contributed geometry.
entityPrimary *extrudeSelection(projectData *project, const std::vector<entityBase *> &selection, const wxString &name,
                                double distance, double length, unsigned char axis, unsigned char direction,
                                int *result = nullptr, wxString *refusal = nullptr);

// Cuts the element at its contour-set ends (at least two of them) or else
// at its stroke ends (at least two) into primary elements named
// "<Splitted> n"; points after the last cut form the last piece. The
// pieces, with the element's pen and layer, go into a new plain group named
// groupName in the element's place, and the element is deleted. Null with
// nothing changed when there is nothing to cut or memory ran out (*result
// 0x1002 then). pulse is called now and then.
entityGroup *splitElement(projectData *project, entityBase *element, const wxString &groupName,
                          const std::function<void()> &pulse = nullptr, int *result = nullptr);

// The naive nearest-next search: the stroke start i (i == 0 or point i - 1
// ends a stroke) not marked in used whose score (strokeStartScore) is the
// lowest, the earlier on a tie. False when every start is used.
bool findNearestStart(const geometryPoint *points, uint32_t count, const std::vector<bool> &used,
                      const geometryPoint &current, const geometryPoint &reference, bool use3D, double *bestScore,
                      uint32_t *bestIndex);

// Reorders the strokes of an element's world geometry for short travel
// (optimiseStrokeOrder); the element must have the identity matrix (merged
// elements do). With fewer than two strokes nothing changes. The element's
// points change only once the new order is complete; 0 or 0x1002 (points
// kept). pulse is called on every 50th pass of the search.
int optimiseElementStrokes(entityBase *element, bool use3D, const std::function<void()> &pulse = nullptr);

// Drops short lines (flags bit 0) and flat corners (bit 1) of a primary
// element, shortens its additional geometry by line length whatever the
// bits, and does the same for every element below a group. Returns the
// number of elements changed.
int reduceElementGeometry(entityBase *element, double minLineLength, double minAngle, uint32_t flags);

// The point edits of the coordinates grid; rows[i] tells whether row i is
// selected. Indices at or past the point count are ignored.
// Inserts a midpoint before (or after) every selected point that has a
// neighbour there; 0, or 0x1002 with the points unchanged. *inserted
// receives the number of new points.
int insertPoints(entityBase *element, const std::vector<bool> &rows, bool after, int *inserted = nullptr);
// Turns the line between two selected neighbours into a jump; true when a
// point changed.
bool deleteLines(entityBase *element, const std::vector<bool> &rows);
// Removes the selected points (deleteSelectedPoints); true when a point
// went.
bool deletePoints(entityBase *element, const std::vector<bool> &rows);
// Sets source point index so that the element's matrix maps it to the
// world coordinates xyz (flags kept). A source axis that depends on one
// world axis only keeps its exact value when that world axis is as the
// element shows it (the shown values are rounded). False, nothing changed, when the index is out of range or
// the matrix cannot be inverted.
bool setPointFromWorld(entityBase *element, int index, const double xyz[3]);

// Clears the geometry of the element and brings its top-level subtree up
// to date through the project's root group (active groups recalculated).
void refreshElementGeometry(projectData *project, entityBase *element);
