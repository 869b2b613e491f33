/*
 * Turns the project's transformed points into a table of text rows and puts it in a file.
 * exportCSV opens the temporary file, writeCSV sends the header and then lets the element walk
 * hand each contributing element to one csvWriter, and the file replaces its target only at
 * commit. The writer must live for the whole walk: it remembers the last pen and ON value, so that
 * a row can leave them blank while they stay the same. The first non-zero result stops the walk,
 * and exportCSV then drops the file.
 */
#include "exchange/exportCSV.h"

#include "exchange/csvColumns.h"
#include "exchange/exportFile.h"
#include "exchange/exportWalk.h"
#include "model/entityBase.h"
#include "model/projectData.h"
#include "model/resultCodes.h"

#include <charconv>
#include <string>

namespace {

void appendInt(std::string &row, long long value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    row.append(buffer, result.ptr);
}

// Fixed notation with six decimals and '.', like "%f" in the "C" locale.
void appendFixed6(std::string &row, double value)
{
    // The longest finite double has 309 digits before the point; with sign, point and six decimals
    // that is 317 characters, so 400 hold it.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (result.ec == std::errc())
        row.append(buffer, result.ptr);
    else
        row.append("0.000000");
}

class csvWriter {
public:
    csvWriter(std::FILE *out, int format, char separator) : out(out), withZ(format == 1), separator(separator) {}

    bool header()
    {
        std::string line;
        auto title = [&](const char *text) {
            line += '"';
            line += text;
            line += '"';
        };
        title("X [um]");
        line += separator;
        title("Y [um]");
        line += separator;
        if (withZ) {
            title("Z [um]");
            line += separator;
        }
        title("ON");
        for (const csvPenColumn &column : CSV_PEN_COLUMNS) {
            line += separator;
            title(column.title);
        }
        line += "\r\n";
        // The line of separators under the titles.
        line.append(CSV_SEPARATOR_LINE[withZ ? 1 : 0], separator);
        line += "\r\n";
        return writeText(out, line);
    }

    int element(entityBase *element)
    {
        const penData *pen = element->pen;
        const geometryPoint *points = element->transformedPoints;
        const uint32_t count = element->pointCount;
        for (uint32_t i = 0; i < count; ++i) {
            // The element's last point ends its stroke.
            const bool jump = (points[i].flags & VADO_PT_JUMP) || i + 1 == count;
            const int on = jump ? CSV_ON_JUMP : CSV_ON_MARK;
            // A jump with no marked segment leading to it is a single dot. previousOn starts as
            // marked, so the very first point of the export needs i == 0; later elements find the
            // jump left by the last point before them.
            const bool dot = jump && (previousOn == CSV_ON_JUMP || i == 0);
            previousOn = on;

            row.clear();
            int32_t x, y, z = 0;
            if (!exportRound(points[i].x * 1000.0, x) || !exportRound(points[i].y * 1000.0, y) ||
                (withZ && !exportRound(points[i].z * 1000.0, z)))
                return RESULT_INVALID_DATA;
            appendInt(row, x);
            row += separator;
            appendInt(row, y);
            row += separator;
            if (withZ) {
                appendInt(row, z);
                row += separator;
            }
            const int written = dot ? CSV_ON_DOT : on;
            // Pens are compared by address, not by value, and lastPenSet tells "no row yet" from
            // "the last row had no pen". A three-point line with a new pen gives ON 1 with all pen
            // values, then a row with ON and pen blank, then ON 0 with the pen blank.
            const bool samePen = pen == lastPen && lastPenSet;
            if (!samePen) {
                fullTail(written, pen);
                lastOn = on;
            } else if (on != lastOn || dot) {
                appendInt(row, written);
                row.append(CSV_PEN_COLUMN_COUNT, separator);
                lastOn = on;
            } else {
                // The separators are written even for blank values, so that the number of columns
                // stays the same in each row.
                row.append(CSV_PEN_COLUMN_COUNT, separator);
            }
            row += "\r\n";
            if (!writeText(out, row))
                return RESULT_WRITE_FAILED;
        }
        return RESULT_OK;
    }

private:
    void fullTail(int on, const penData *pen)
    {
        appendInt(row, on);
        // The column accessors take a pen they could change, hence the copy; without a pen its
        // zeros are written.
        penData values{};
        if (pen)
            values = *pen;
        for (const csvPenColumn &column : CSV_PEN_COLUMNS) {
            row += separator;
            // A power of 50000 is divided by 1000 and comes out as 50.000000; a reserved column
            // has no accessor and gives 0.
            const int32_t value = column.field ? *column.field(values) : 0;
            if (column.decimals)
                appendFixed6(row, value / column.penUnits);
            else
                appendInt(row, value);
        }
        lastPen = pen;
        lastPenSet = true;
    }

    std::FILE *out;
    bool withZ;
    char separator;
    std::string row;
    const penData *lastPen = nullptr;
    bool lastPenSet = false;
    int lastOn = CSV_ON_JUMP;
    int previousOn = CSV_ON_MARK;
};

} // namespace

int writeCSV(std::FILE *out, int format, char separator, projectData *project)
{
    csvWriter writer(out, format, separator);
    if (!writer.header())
        return RESULT_WRITE_FAILED;
    const int result = forEachExportedElement(project, [&](entityBase *element) { return writer.element(element); });
    if (result != RESULT_OK)
        return result;
    // Rows may still sit in the stream's buffer here, so a full disk can show up only when commit
    // closes the file.
    return std::ferror(out) ? RESULT_WRITE_FAILED : RESULT_OK;
}

int exportCSV(const char *path, int format, char separator, projectData *project)
{
    exportFile file;
    if (const int opened = file.open(path))
        return opened;
    if (const int written = writeCSV(file.stream(), format, separator, project)) {
        file.abort();
        return written;
    }
    return file.commit();
}
