#pragma once

#include <cmath>
#include <cstdint>

// Free operations on element geometry: the group-kind test, the image-kind
// test, the rounding of transformed coordinates and the placement of an
// element on the working area's centre.

class entityBase;
class projectData;

// True for the group kinds: 4, 8, 9, 10 and 11 (the tool edition has no 11).
bool isGroupElement(const entityBase *element);
// True for the light-table image and the scanner bitmap (types 6 and 7).
bool isImageElement(const entityBase *element);

// Rounds a coordinate to a multiple of 0.0001 mm, halves away from zero.
// Works in 64-bit floating point, so no range of coordinates overflows.
// Inline: it runs for every point whenever an element's geometry is updated.
inline double roundToResolution(double value)
{
    const double scaled = value * 10000.0 + (value < 0 ? -0.5 : 0.5);
    return std::trunc(scaled) / 10000.0;
}

// Scales and rounds half away from zero into a signed 32-bit field, as the
// project file stores its numbers and the exports write theirs; false when
// the value is not finite or does not fit, so that it is never wrapped or
// clamped.
bool toFixedPoint(double value, double scale, int32_t &out);
// The project file's scales: element coordinates in 0.0001 mm, matrix
// entries x 1,000,000. A coordinate beyond +-214748.3647 mm cannot be kept.
constexpr double COORDINATE_FILE_SCALE = 10000.0;
constexpr double MATRIX_FILE_SCALE = 1000000.0;
// Whether the project file can hold the element's geometry: every matrix
// entry and every point of it, of its attachments and data-input member and,
// for a group, of what it holds (at any depth) fits its field. False with the first coordinate (mm) or matrix
// entry that does not in *offending.
bool geometryStorable(const entityBase *element, double *offending);

// Moves the element so that the reference point (x, y, z in mm) lands on
// the centre of the working area in the chosen axes (z on 0): a group with
// entityGroup::translate, any other element through its matrix (useMatrix)
// or its source points. Neither clears geometryValid nor updates geometry.
void moveElementTo(entityBase *element, projectData *project, bool alignX, bool alignY, bool alignZ,
                   const double *reference, bool useMatrix);

// What marking a point list leaves on the work, in the order the job marks
// it: a run of points ends at a point with the jump flag (bit 0) and at the
// last point; a run of two or more points marks the lines between them, a
// run of one point marks a lone dot. Calls line(i - 1, i) and dot(i) with
// point indices. The canvases draw by it what the job marks.
template <typename Point, typename Line, typename Dot>
void forEachMarkedPiece(const Point *points, unsigned n, Line line, Dot dot)
{
    for (unsigned i = 0; i < n; ++i) {
        if (i > 0 && !(points[i - 1].flags & 1))
            line(i - 1, i);
        else if (i + 1 == n || (points[i].flags & 1))
            dot(i);
    }
}
