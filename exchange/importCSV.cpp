/*
 * Turns rows of separated text into points, strokes and dots in the elements of an import list.
 * importCSV asks for the settings, takes the text from its caller or from the file, and passes it
 * to importCSVText, which cuts it into rows for parseCSVLine. One csvReaderState carries the
 * current element, the pen values, the ON value and the last pen found from row to row, so the
 * order of rows matters. beginCSVImport has to fill that state before the first row. Formats with
 * parameters spread rows over elements by pen; the plain ones put every point into the list's
 * first element.
 */
#include "exchange/importCSV.h"

#include "exchange/csvColumns.h"
#include "exchange/importUi.h"
#include "model/entityBase.h"
#include "model/projectData.h"
#include "model/projectForm.h"
#include "model/resultCodes.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

bool isSkippedBlank(char c, char separator)
{
    // With tab as separator a tab must not be skipped, or an empty column would vanish and the
    // next column's value would be read in its place.
    return c == ' ' || (c == '\t' && separator != '\t');
}

const char *skipColumnBlanks(const char *p, const char *end, char separator)
{
    while (p < end && isSkippedBlank(*p, separator))
        ++p;
    return p;
}

const char *findSeparator(const char *from, const char *end, char separator)
{
    // A column behind a trailing separator starts at end, so there is nothing left to search. The
    // test also keeps the subtraction below from turning negative and becoming a huge size.
    if (from >= end)
        return nullptr;
    return static_cast<const char *>(std::memchr(from, separator, static_cast<size_t>(end - from)));
}

// The index of the pen the row's values name: an equal pen of the project,
// or a new one made from them. -1 when no pen can be added.
int rowPenIndex(csvReaderState &state)
{
    // Successive rows mostly repeat their pen, so the last result spares the search. The
    // comparison is bytewise; a mismatch only costs a call of findPen.
    if (state.cachedPenValid && std::memcmp(&state.cachedPen, &state.rowPen, sizeof(penData)) == 0)
        return state.cachedPenIndex;
    projectData *project = state.project;
    int index = findPen(&state.rowPen, project);
    if (index < 0) {
        wxString name;
        if (!addPen(name, project))
            return -1;
        copyPenParams(project->pens.back(), &state.rowPen);
        index = static_cast<int>(project->pens.size()) - 1;
    }
    state.cachedPen = state.rowPen;
    state.cachedPenIndex = index;
    state.cachedPenValid = true;
    return index;
}

} // namespace

void beginCSVImport(csvReaderState &state, projectData *project, importList &list, const csvImportSettings &settings)
{
    state = csvReaderState();
    state.project = project;
    state.list = &list;
    csvImportSettings s = settings;
    if (s.format < 0 || s.format >= CSV_FORMAT_COUNT)
        s.format = CSV_FORMAT_XY_PARAMETERS;
    // importCSVText cuts rows at CR and LF, so neither could ever separate columns within a row.
    if (s.separator == '\0' || s.separator == '\r' || s.separator == '\n')
        s.separator = ';';
    // This test has to precede the clamp: NaN fails both comparisons there and would pass through
    // unchanged.
    if (!std::isfinite(s.scaleFactor))
        s.scaleFactor = 1.0;
    s.scaleFactor = s.scaleFactor < 0.001 ? 0.001 : (s.scaleFactor > 500 ? 500 : s.scaleFactor);
    state.settings = s;
    // Formats 0 and 1 are in micrometres, the others in millimetres.
    state.coordinateFactor = (s.format <= CSV_FORMAT_XYZ_PARAMETERS ? 0.001 : 1.0) * s.scaleFactor;
    // Stays null for an empty list, which importCSVText reports as RESULT_NO_MEMORY.
    state.current = list.empty() ? nullptr : list.front();
    // Pen columns a row leaves out thus start from the project's default pen.
    if (project && !project->pens.empty())
        state.rowPen = *project->pens[static_cast<size_t>(defaultPenIndex(project))];
}

// Needs a state filled by beginCSVImport and a row without its line break. The plain formats
// change the text in place: with ';' as separator "1,5;2,5" becomes "1.5;2.5". A skipped row
// leaves the state untouched, because every skip happens before the first change to it.
csvLineResult parseCSVLine(csvReaderState &state, char *line, size_t length)
{
    const csvImportSettings &s = state.settings;
    const char separator = s.separator;
    const int format = s.format;
    const bool withParameters = format <= CSV_FORMAT_XYZ_PARAMETERS;
    char *end = line + length;

    // The plain formats take decimal commas, unless the comma separates the
    // columns.
    if (!withParameters && separator != ',')
        for (char *c = line; c < end; ++c)
            if (*c == ',')
                *c = '.';

    const char *p = skipColumnBlanks(line, end, separator);
    double x = 0, y = 0, z = 0;
    const char *xStart = p;
    if (!scanNumber(p, end, x, &p))
        return CSV_LINE_SKIPPED;
    // Searches from the start of the column, not from where the number scan stopped, so text left
    // behind the number is passed over.
    const char *sep = findSeparator(xStart, end, separator);
    if (!sep)
        return CSV_LINE_SKIPPED;
    p = skipColumnBlanks(sep + 1, end, separator);
    const char *yStart = p;
    if (!scanNumber(p, end, y, &p))
        return CSV_LINE_SKIPPED;

    const char *column = yStart; // start of the column read last
    const bool withZ =
        format == CSV_FORMAT_XYZ_PARAMETERS || format == CSV_FORMAT_XYZ_CLOUD || format == CSV_FORMAT_XYZ_GEOMETRY;
    // Finds where the ON column begins: in "1000;2000;1" it is the third column, with Z, as in
    // "1000;2000;500;1", the fourth. A parameter row without that column is skipped.
    if (withParameters || withZ) {
        sep = findSeparator(yStart, end, separator);
        if (!sep)
            return CSV_LINE_SKIPPED;
        column = sep + 1;
        if (withZ) {
            p = skipColumnBlanks(column, end, separator);
            const char *zStart = p;
            if (!scanNumber(p, end, z, &p))
                return CSV_LINE_SKIPPED;
            if (format == CSV_FORMAT_XYZ_PARAMETERS) {
                sep = findSeparator(zStart, end, separator);
                if (!sep)
                    return CSV_LINE_SKIPPED;
                column = sep + 1;
            }
        }
    }

    // For a micrometre format with scale 2 the factor is 0.001 * 2 = 0.002, so 1500 becomes 3 mm.
    const double f = state.coordinateFactor;
    x *= f;
    y *= f;
    z *= f;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return CSV_LINE_SKIPPED;

    if (!withParameters) {
        bool appended = format == CSV_FORMAT_XYZ_CLOUD
                            ? appendDot(state.current, x, y, z, s.useCustomDot, state.project)
                            : appendPoint(state.current, x, y, z, true);
        return appended ? CSV_LINE_USED : CSV_LINE_NO_MEMORY;
    }

    // The ON column, then the pen columns: a column that is missing ends
    // them, one that holds no number keeps the earlier rows' value.
    const char *onStart = skipColumnBlanks(column, end, separator);
    int64_t on = 0;
    // Only the low byte counts: 256 gives 0 and is off, -1 gives 255 and is on. Without an integer
    // the earlier row's value stays.
    if (scanInteger(onStart, end, on, nullptr))
        state.onValue = static_cast<int>(static_cast<uint64_t>(on) & 0xFF);
    // Starting at the ON column, the first search steps over it, so the first table entry meets
    // the column behind ON. An entry without a field still uses up its column.
    const char *previous = column;
    for (const csvPenColumn &pen : CSV_PEN_COLUMNS) {
        sep = findSeparator(previous, end, separator);
        if (!sep)
            break;
        previous = sep + 1;
        double value = 0;
        if (pen.field && scanNumber(skipColumnBlanks(previous, end, separator), end, value, nullptr))
            *pen.field(state.rowPen) = roundToInt32(value * pen.penUnits);
    }
    // The pen a row makes holds only what the pen settings accept (the
    // tool edition's), as a pen read from a project does.
    projectForm::bringPenIntoRange(state.rowPen);

    // Looked up after the values are brought into range, so a later row repeating an out-of-range
    // value finds the pen made from the first.
    const int index = rowPenIndex(state);
    if (index < 0)
        return CSV_LINE_NO_MEMORY;
    penData *found = state.project->pens[static_cast<size_t>(index)];
    if (!state.current || state.current->pen != found) {
        entityBase *element = entityForPen(*state.list, index, state.project);
        if (!element)
            return CSV_LINE_NO_MEMORY;
        state.current = element;
    }

    // A dot counts as on for the next row, so an off row behind it still adds its point.
    if (state.onValue == CSV_ON_DOT) {
        if (!appendDot(state.current, x, y, z, s.useCustomDot, state.project))
            return CSV_LINE_NO_MEMORY;
        state.previousOn = true;
        return CSV_LINE_USED;
    }
    // A row that is off ends the stroke at its point when the row before was
    // on, and is dropped when that was off as well.
    if (!appendPoint(state.current, x, y, z, state.onValue != 0 || state.previousOn))
        return CSV_LINE_NO_MEMORY;
    // ON values 1, 1, 0, 0, 1 give a stroke of three points, drop the fourth row and begin a new
    // stroke with the fifth.
    if (state.onValue == 0) {
        endStroke(state.current);
        state.previousOn = false;
    } else {
        state.previousOn = true;
    }
    return CSV_LINE_USED;
}

// The list must already hold an element, and the text must be writable. After a failure, points
// from earlier rows stay in the list.
int importCSVText(projectData *project, char *text, size_t length, importList &list, const csvImportSettings &settings)
{
    if (!project)
        return RESULT_NO_MEMORY;
    if (!text)
        return RESULT_READ_FAILED;
    csvReaderState state;
    beginCSVImport(state, project, list, settings);
    if (!state.current)
        return RESULT_NO_MEMORY;
    char *p = text;
    char *end = text + length;
    // A byte-order mark is no part of the first row.
    if (length >= 3 && static_cast<unsigned char>(p[0]) == 0xEF && static_cast<unsigned char>(p[1]) == 0xBB &&
        static_cast<unsigned char>(p[2]) == 0xBF)
        p += 3;
    while (p < end) {
        char *lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n' && *lineEnd != '\r')
            ++lineEnd;
        // The empty piece between CR and LF is not parsed. Skipped rows, such as column titles, do
        // not stop the import; only lack of memory does.
        if (lineEnd > p && parseCSVLine(state, p, static_cast<size_t>(lineEnd - p)) == CSV_LINE_NO_MEMORY)
            return RESULT_NO_MEMORY;
        p = lineEnd + 1;
    }
    return RESULT_OK;
}

int importCSVFile(projectData *project, const char *path, importList &list, const csvImportSettings &settings)
{
    fileText data;
    uint64_t length = 0;
    bool openFailed = false;
    const int read = readWholeFile(path, data, length, &openFailed);
    // Tested before the general result so that a file that cannot be opened gets a code of its
    // own.
    if (openFailed)
        return RESULT_NOT_FOUND;
    if (read != RESULT_OK)
        return read;
    return importCSVText(project, data.data(), static_cast<size_t>(length), list, settings);
}

int importCSV(projectData *project, const char *path, importList &list, bool xyz, importUi &ui, char *text,
              size_t length)
{
    csvImportSettings settings = csvImportSettings::defaults(xyz);
    // The dialog returns no verdict, so the import goes on with whatever the settings hold
    // afterwards.
    ui.askCSVImport(settings, xyz);
    if (text)
        return importCSVText(project, text, length, list, settings);
    return importCSVFile(project, path, list, settings);
}
