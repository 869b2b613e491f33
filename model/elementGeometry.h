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
// entry and every point of it and, for a group, of what it holds (at any
// depth) fits its field. False with the first coordinate (mm) or matrix
// entry that does not in *offending.
bool geometryStorable(const entityBase *element, double *offending);

// Moves the element so that the reference point (x, y, z in mm) lands on
// the centre of the working area in the chosen axes (z on 0): a group with
// entityGroup::translate, any other element through its matrix (useMatrix)
// or its source points. Neither clears geometryValid nor updates geometry.
void moveElementTo(entityBase *element, projectData *project, bool alignX, bool alignY, bool alignZ,
                   const double *reference, bool useMatrix);
