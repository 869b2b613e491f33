#pragma once

// The CSV export: one row per transformed point, x and y (format 1 also z)
// in micrometres, the ON value of the segment after the point (0 jump, 1
// marked, 2 a single dot) and, whenever the pen changes, the pen's
// parameters; what the CSV reader reads back in its formats 0 and 1. Every
// element's last point ends its stroke, so elements are never joined by a
// marked segment. Numbers are written with '.' whatever the process
// locale; every line ends with CR LF.

#include <cstdio>

class projectData;

// Writes the file (path in UTF-8) through a temporary file that replaces it
// at the end: RESULT_OK, RESULT_CREATE_FAILED when it cannot be created,
// RESULT_WRITE_FAILED when writing fails (nothing is left behind then and a
// previous file of that name is kept), RESULT_INVALID_DATA when a coordinate
// is not finite or beyond the 32-bit range of micrometres (it is never
// clamped). format: 0 "X, Y and Parameters", 1
// "X, Y, Z and Parameters"; other values write format 0.
int exportCSV(const char *path, int format, char separator, projectData *project);

// Writes the table to an open stream: RESULT_OK, RESULT_WRITE_FAILED or
// RESULT_INVALID_DATA.
int writeCSV(std::FILE *out, int format, char separator, projectData *project);
