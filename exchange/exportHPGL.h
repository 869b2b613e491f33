#pragma once

// The HPGL export: one line of plotter commands, "IN;PU;" then for each
// element its pen ("SP n;"), absolute plot lists ("PA x,y,...;") and pen
// changes ("PD;", "PU;", "PD;PU;" for a single dot), in plotter units of the
// given size in millimetres. Every element's last point lifts the pen, so
// elements are never joined by a drawn line.

#include <cstdio>

class projectData;

// Writes the file (path in UTF-8) through a temporary file that replaces it
// at the end: RESULT_OK, RESULT_CREATE_FAILED when it cannot be created,
// RESULT_WRITE_FAILED when writing fails (nothing is left behind then and a
// previous file of that name is kept), RESULT_INVALID_DATA when a
// coordinate is not finite or does not fit the file's 32-bit numbers (it is
// never clamped). The unit size is kept within 0.0001 to 100 mm.
int exportHPGL(const char *path, float unitSize, projectData *project);

// Writes the commands to an open stream: RESULT_OK, RESULT_WRITE_FAILED or
// RESULT_INVALID_DATA.
int writeHPGL(std::FILE *out, float unitSize, projectData *project);
