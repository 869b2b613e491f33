#pragma once

// The CLI reader (laser edition): a layer file of the Common Layer Interface
// in its text or binary form becomes one slice group whose children are the
// file's polylines, one primary element per polyline at the height of its
// layer (numbered 1, 2, 3 ... in sequenceNumber); hatches become
// additional-geometry elements attached to the polyline read before them,
// every hatch line a stroke of its own. The group's own mesh stays empty, so
// its recalculation keeps these layers. No dialog: the file holds its
// layers.
//
// Every count and length is checked against what the file still holds: a
// polyline or hatch command that would reach past the end ends the reading
// and is dropped (the reading is then incomplete, see importCLIData). Points that are not finite numbers are dropped (a
// hatch line with one goes whole). Hatches before the first polyline have no element to belong to and are skipped.

#include "exchange/importHelpers.h"

#include <cstddef>
#include <cstdint>

class importUi;
class projectData;

// 0 when the lower-cased text holds "$$headerstart" and also "$$binary" or
// "$$ascii"; RESULT_UNKNOWN_FORMAT otherwise; RESULT_READ_FAILED without
// text.
int isCLIData(const char *text, size_t length);

// The number at the start of the text: blanks skipped, an optional sign,
// digits, optionally '.' and more digits; it ends at any other character.
// Read exactly (correctly rounded); 0 when there are no digits.
double parseCLINumber(const char *text);

// Reads the file's bytes (not lower-cased; length bytes followed by at
// least IMPORT_TEXT_PADDING zero bytes) into one slice group that replaces
// the list's elements. ui (may be null) is told of an unknown binary command
// while polylines are still expected. 0 (also after an unknown binary
// command), RESULT_NO_MEMORY, RESULT_UNKNOWN_FORMAT for a comment without
// its end, RESULT_UNSUPPORTED_VARIANT for a header that declares both forms
// or geometry text in a binary file.
//
// A file cut short (a command reaching past the end, a text command with
// fewer fields than it announces, a text geometry part without
// "$$GEOMETRYEND") gives what came before, with *incomplete set; cut short
// before its first polyline it gives RESULT_READ_FAILED.
int importCLIData(projectData *project, const char *data, uint64_t length, importList &list, importUi *ui,
                  bool *incomplete = nullptr);

// Reads the file at path (UTF-8): RESULT_LOAD_FAILED when it cannot be
// opened, RESULT_READ_FAILED when it cannot be read; then importCLIData.
int importCLIFile(projectData *project, const char *path, importList &list, importUi *ui, bool *incomplete = nullptr);
