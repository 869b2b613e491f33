#pragma once

// The RWX reader (laser edition): the triangles and quadrilaterals of a
// RenderWare script become one slice group whose own point list holds the
// mesh (exchange/importMesh.h). Vertices are multiplied by the import scale,
// then by the current matrix; "transformbegin" saves the matrix and starts
// from the identity, "transformend" brings the saved one back. Faces refer
// to the vertices read since the last "clumpend" (one-based); faces with an
// index out of range, or a corner that is not a finite number, are left
// out. Materials, colours, textures, prototypes and polygons are ignored;
// unknown lines are printed to the standard output.

#include "exchange/importHelpers.h"
#include "exchange/importSettings.h"

#include <cstddef>

class projectData;

// Deepest nesting of "transformbegin" the reader follows; deeper input
// ends the reading with RESULT_NO_MEMORY, and *failure (when given) says
// which limit was reached.
constexpr size_t RWX_TRANSFORM_DEPTH_LIMIT = 1024;

// 0 when the lower-cased text holds both "modelbegin" and "clumpbegin";
// RESULT_UNKNOWN_FORMAT otherwise; RESULT_READ_FAILED without text.
int isRWXData(const char *text, size_t length);

// Reads the lower-cased, zero-terminated text (never changed) into one slice
// group that replaces the list's elements. 0, RESULT_READ_FAILED without
// text, RESULT_NO_MEMORY when a matrix, the group, the vertex list or a
// point cannot be made (the group stays in the list then).
int importRWXText(projectData *project, const char *text, size_t length, importList &list,
                  const sliceableImportSettings &settings, wxString *failure = nullptr);
