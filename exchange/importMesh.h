#pragma once

// What the mesh and layer readers (STL, RWX, CLI) share: the one slice group
// an import delivers in place of the driver's pen elements, the slicing
// parameters the mesh dialog chose, a growing mesh of closed triangles and
// the reading of decimal numbers that may use ',' as the decimal point.

#include "exchange/importHelpers.h"
#include "exchange/importSettings.h"
#include "vado.h"

#include <cstddef>
#include <cstdint>

class entitySliceGroup;
class importUi;
class projectData;
class wxString;

// The settings kept within the dialog's ranges; values that are not numbers
// take the dialog's start values.
sliceableImportSettings clampedSliceableSettings(const sliceableImportSettings &settings);

// Destroys the driver's elements, empties the list and makes a new slice
// group of the project (its parent the root group) the list's only entry.
// With settings, the distance and offset (rounded to micrometres), the
// direction (flag bit 0) and the mode (flag bit 1) are applied; without, the
// group keeps its defaults. Null when the group cannot be made (the list is
// empty then).
entitySliceGroup *deliverSliceGroup(importList &list, projectData *project, const sliceableImportSettings *settings);

// The mesh a reader builds: every triangle a closed stroke of four points
// (corners 1, 2, 3 and 1 again, the last one ending the stroke), the file's
// y and z exchanged. Triangles with a corner that is not a finite number
// are left out, so the slicer never meets one. The points go to the slice
// group at the end (take).
class meshBuilder {
public:
    meshBuilder() = default;
    ~meshBuilder();
    meshBuilder(const meshBuilder &) = delete;
    meshBuilder &operator=(const meshBuilder &) = delete;

    // Room for this many more triangles; false when it cannot be had.
    bool reserveTriangles(uint64_t triangles);
    // Corners as the file gives them (x, y, z); y and z are exchanged here.
    // False only when memory ran out (or the point count limit is reached).
    bool addTriangle(const double *a, const double *b, const double *c);
    uint32_t triangleCount() const { return count / 4; }
    // Hands the points to the group (its own point list, replacing none);
    // false when the array cannot be trimmed.
    bool take(entitySliceGroup *group);

private:
    bool grow(uint64_t points);
    geometryPoint *points = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
};

// A decimal number at p (blanks and tabs before it skipped): an optional
// sign, digits, optionally '.' or ',' and more digits, and an optional
// exponent. The value with *next behind it; NaN with *next = p when no
// number starts there, for values too large to hold and for "nan" or
// "inf" (which also move *next behind them).
double meshNumber(const char *p, const char **next);

// Reports a token the reader does not know: its first 20 characters (up
// to the text's end) and its offset from start.
void reportUnknownMeshToken(const char *p, const char *start);

// A mesh or layer file read only up to where it is damaged or cut short
// keeps what was read, and the user is told so in a box titled "Error", as
// for a damaged DXF file: after a successful reading (result 0) with
// incomplete set. Returns the result.
int reportIncompleteMeshFile(int result, bool incomplete, const wxString &fileName, importUi &ui);
