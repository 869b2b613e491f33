#pragma once

// The STL reader (laser edition): a triangle mesh in the text or the binary
// form becomes one slice group whose own point list holds the mesh
// (exchange/importMesh.h), every coordinate multiplied by the import scale
// and the file's y and z exchanged. The driver adds the group and has it
// sliced.
//
// Which form: binary exactly when the file is 84 + 50 n bytes long, n being
// the little-endian count at offset 80, whatever its first bytes say (binary
// files whose header begins with "solid" are common); otherwise text when
// the file begins, after an optional UTF-8 byte order mark and blanks, with
// "solid" and holds "facet"; anything else is read as binary records, as
// many as the file holds whole (see importSTLData for damaged files).

#include "exchange/importHelpers.h"
#include "exchange/importSettings.h"

#include <cstddef>
#include <cstdint>

class projectData;

// Whether a binary file of this length with these four count bytes (as they
// stand at offset 80) is exactly 84 + 50 n bytes long; counted in 64 bits.
bool isBinarySTLLayout(const unsigned char *countBytes, uint64_t length);

// The content check over the file (lower-cased by the driver, length bytes,
// zero bytes included): 0 for a binary layout or for text beginning with
// "solid"; RESULT_UNKNOWN_FORMAT otherwise; RESULT_READ_FAILED without
// text. Lower-casing may have changed the count bytes; every count they
// may have held is tried.
int isSTLData(const char *text, size_t length);

// Reads the file's bytes (not lower-cased; length bytes followed by at
// least IMPORT_TEXT_PADDING zero bytes; the text form is lower-cased in
// place) into one slice group that replaces the list's elements. 0, or
// RESULT_NO_MEMORY when the group or the mesh cannot be made (the group
// stays in the list then).
//
// A file cut short (a text without "endsolid", binary records fewer than
// its count) gives the triangles before the cut, with *incomplete set.
// RESULT_READ_FAILED when no triangle could be taken from a file that held
// facets, was cut short, or is no STL at all (fewer bytes than a binary
// header, or a count larger than any file of IMPORT_FILE_SIZE_LIMIT holds);
// a whole file without facets is read, giving no triangle.
int importSTLData(projectData *project, char *data, uint64_t length, importList &list,
                  const sliceableImportSettings &settings, bool *incomplete = nullptr);

// Reads the file at path (UTF-8) as importSTLData does; a binary layout is
// read through a small buffer, record by record. A file that cannot be
// opened gives RESULT_READ_FAILED; one that cannot be read, or is larger
// than IMPORT_FILE_SIZE_LIMIT, RESULT_NO_MEMORY.
int importSTLFile(projectData *project, const char *path, importList &list, const sliceableImportSettings &settings,
                  bool *incomplete = nullptr);
