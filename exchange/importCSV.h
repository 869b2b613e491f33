#pragma once

// The CSV and XYZ reader: one point per line, in six formats (see
// csvFormat). Formats 0 and 1 carry micrometre coordinates, an ON value and
// the pen's parameters (what the CSV export writes), and every row lands on
// the output element of the pen its parameters find or create. Formats 2 to
// 5 are millimetre point lists on the default pen's element: one connected
// path, or one dot per row for "XYZ Pointcloud". Lines that do not parse
// (headers, separator lines, text) are skipped. Numbers are read with '.'
// whatever the process locale; in formats 2 to 5 a ',' is a decimal comma
// unless it is the column separator. Lines may be of any length.

#include "exchange/importHelpers.h"
#include "exchange/importSettings.h"
#include "model/penData.h"

#include <cstddef>
#include <cstdint>

class importUi;
class projectData;

// The reader's state for one import.
struct csvReaderState {
    projectData *project = nullptr;
    importList *list = nullptr;
    csvImportSettings settings;
    double coordinateFactor = 0.001; // file value to millimetres, scale included
    entityBase *current = nullptr; // the element rows go to
    penData rowPen{}; // the pen values rows have set so far
    int onValue = 0;
    bool previousOn = true;
    // The last pen lookup, reused while the rows keep their values.
    bool cachedPenValid = false;
    penData cachedPen{};
    int cachedPenIndex = -1;
};

// Result of one line.
enum csvLineResult { CSV_LINE_USED, CSV_LINE_SKIPPED, CSV_LINE_NO_MEMORY };

// Sets up the state: settings kept inside the dialog's ranges, the first
// element of the list as current element, the default pen as row pen.
void beginCSVImport(csvReaderState &state, projectData *project, importList &list, const csvImportSettings &settings);
// One line [line, line + length), without its line end. The text may be
// changed (decimal commas).
csvLineResult parseCSVLine(csvReaderState &state, char *line, size_t length);

// Reads the text (changed in place) line by line. RESULT_OK, or
// RESULT_NO_MEMORY when a point, pen or element cannot be added (what was
// built stays in the list).
int importCSVText(projectData *project, char *text, size_t length, importList &list, const csvImportSettings &settings);
// Reads the file: RESULT_NOT_FOUND when it cannot be opened, RESULT_READ_FAILED
// or RESULT_NO_MEMORY when it cannot be read, else as importCSVText.
int importCSVFile(projectData *project, const char *path, importList &list, const csvImportSettings &settings);

// The reader as the driver calls it: asks for the settings through the ui
// (DlgImportCSV in the program, starting on "XYZ Geometry" for xyz), then
// reads the file, or the text when the caller already holds the file's
// contents (text may be null).
int importCSV(projectData *project, const char *path, importList &list, bool xyz, importUi &ui, char *text = nullptr,
              size_t length = 0);
