#pragma once

// The CLI export (laser edition): one slice group as a binary Common Layer
// Interface file. A short text header (title comment, "$$HEADERSTART",
// "$$BINARY", "$$UNITS/u,", "$$LAYERS/n,", "$$HEADEREND") and then, little-
// endian, for every layer element of the group (a primary element with
// points, in child order): start layer (127, its first point's z) and one
// long polyline command (130) per stroke of the element, so that contours
// are never joined across a jump; then, per additional-geometry element in
// its attachments, one long hatch command (132) with the hatch lines that
// its points mark (VADO_PT_HATCH_START, VADO_PT_HATCH_END). Transformed
// points are written, divided by the unit u = 22 / working-area width.
//
// The unit is written with six decimals ("0.220000"), and the coordinates
// are divided by the number as written, so a reader that multiplies by the
// stated unit gets millimetres back.

#include <string>

class entityBase;
class projectData;

// Appends the value to the text with six decimals and '.' whatever the
// locale ("0.220000"), behind a ',' when the text is not empty. False (the
// text unchanged) when the text is longer than 100 characters or the value
// is not a finite number.
bool appendCLINumber(std::string &text, double value);

// Writes the group (a slice group; null: RESULT_NOT_FOUND, no file) to the
// path (UTF-8) through a temporary file that replaces the target only when
// everything was written. 0; RESULT_CREATE_FAILED when the file cannot be
// made; RESULT_WRITE_FAILED when a write failed or the unit cannot be
// written (a working area without width); RESULT_INVALID_DATA when a
// coordinate is not finite or beyond what a float holds. A failed export
// leaves no file
// behind and keeps a previous file of that name.
int exportCLI(const char *path, entityBase *sliceGroup, projectData *project);
