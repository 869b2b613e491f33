#pragma once

// The HPGL reader: absolute and relative plotting, pen up and down with
// coordinate lists, pen selection, circles, edge rectangles, single dots and
// initialisation, each pen's strokes on the output element of that pen.
// Coordinates are plotter units times the unit size in millimetres; z is 0.
//
// Commands are two letters in either case, followed by numbers separated by
// commas or blanks, and end at ';', at the next command's letters or at the
// end of the text. Unknown commands are reported on the standard output and
// skipped with their parameters.

#include "exchange/importHelpers.h"
#include "exchange/importSettings.h"

#include <cstddef>

class importUi;
class projectData;

// Reads HPGL text [text, text + length) into the list. The settings are kept
// inside the dialog's range. The list must hold the default pen's element
// first (the driver's first element). Returns RESULT_OK, or RESULT_NO_MEMORY
// when a point or an output element cannot be added (what was built stays in
// the list for the caller to discard).
int importHPGLText(projectData *project, const char *text, size_t length, importList &list,
                   const hpglImportSettings &settings);

// The reader as the driver calls it: asks for the settings through the ui
// (DlgImportHPGL in the program), then reads. RESULT_READ_FAILED for no text.
int importHPGL(projectData *project, const char *text, size_t length, importList &list, importUi &ui);

// The content check: RESULT_OK when the text starts with an HPGL command
// (after blanks, separators and printer escape sequences) and contains the
// commands "sp", "pu" and "pd"; RESULT_UNKNOWN_FORMAT otherwise;
// RESULT_READ_FAILED for no text. Letters are compared without case.
int isHPGLData(const char *text, size_t length);
