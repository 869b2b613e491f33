#pragma once

// Headless operations on an element's point array: the stroke order of the
// optimiser, the removal of selected points and the stacking of extruded
// copies. No windows and no element tree here: the canvas command handler
// takes the selection apart, calls these and puts the result back.

#include "vado.h"

#include <cstdint>
#include <functional>
#include <vector>

// The score of a stroke start p seen from the current position: distance to
// it plus 0.05 times its distance to the fixed reference corner, so that of
// two starts equally near the current position the one nearer the corner
// wins. x and y only unless use3D.
double strokeStartScore(const geometryPoint &current, const geometryPoint &reference, const geometryPoint &p,
                        bool use3D);

// Reorders the strokes of points (count entries) for short travel: from the
// top-left corner of their bounding box (smallest x, largest y, largest z)
// the tool goes each time to the unvisited stroke start of lowest score
// (ties: the earlier start). Strokes keep their direction and flags; every
// point is copied exactly once. A k-d tree of the starts keeps the search near the
// current position, and its result is identical to the scan of every start
// on every step. pulse, when given, is called on every 50th stroke placed,
// so that a progress dialog shows the work going on. Returns false (out
// untouched) when memory runs out.
bool optimiseStrokeOrder(const geometryPoint *points, uint32_t count, bool use3D, std::vector<geometryPoint> &out,
                         const std::function<void()> &pulse = nullptr);

// Removes the points whose entry in remove is true, walking back to front.
// The jump and contour-set-end bits of a removed point move onto the
// nearest surviving point before it, so strokes and contour sets keep their
// ends. Only the removed points go: a survivor left alone between jumps
// stays as a dot. remove has count entries (missing entries count as
// kept). Returns the new count; points is compacted in place.
uint32_t deleteSelectedPoints(geometryPoint *points, uint32_t count, const std::vector<bool> &remove);

// The number of shifted copies extrusion stacks: the smallest whole N with
// N x distance >= length (10 mm in steps of 1 mm is 10 copies, whatever
// rounding the steps carry), 0 for a length <= 0, and -1 when distance is
// not positive or N would exceed maxCopies.
long extrudeCopyCount(double distance, double length, long maxCopies);

// The most copies an extrusion makes.
constexpr long EXTRUDE_MAX_COPIES = 10000;

// Extrudes points (count) in place: the last point gets the contour-set
// end, then N copies (extrudeCopyCount) follow, shifted by k x step along
// axis (1 x, 2 y, 3 z), step = distance for direction 1, else -distance.
// Results: 0; 0x1002 out of memory or too many points (the element keeps
// its outline); 0x1FFF axis other than 1..3 or too many copies (outline kept,
// with its contour-set end). points is a libvado array and may be replaced.
int extrudePoints(geometryPoint *&points, uint32_t &count, double distance, double length, unsigned char axis,
                  unsigned char direction);
