/*
 * Turns the elements' points into one run of plotter commands, with coordinates in units of the
 * chosen size. writeHPGL sends the start commands, then the element walk passes the elements to
 * one hpglWriter. Its state (selected pen, pen up or down, open PA list) carries over from one
 * element to the next and must match what was already written. exportHPGL wraps this in the
 * temporary file and drops it on an error.
 */
#include "exchange/exportHPGL.h"

#include "exchange/exportFile.h"
#include "exchange/exportWalk.h"
#include "model/entityBase.h"
#include "model/penData.h"
#include "model/projectData.h"
#include "model/resultCodes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace {

void appendHpglInt(std::string &text, long long value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.append(buffer, result.ptr);
}

class hpglWriter {
public:
    hpglWriter(std::FILE *out, float unitSize, projectData *project) : out(out), project(project)
    {
        // Infinity or not a number falls back to 0.01 mm, and the clamp keeps zero and negative
        // sizes away from the divisions by unit.
        float unit = std::isfinite(unitSize) ? unitSize : 0.01f;
        unit = unit < 0.0001f ? 0.0001f : (unit > 100.0f ? 100.0f : unit);
        this->unit = static_cast<double>(unit);
    }

    int element(entityBase *element)
    {
        // Without any pen the plotter still selects its first one.
        const int penIndex = std::max(0, penIndexOrDefault(element->pen, project));
        const geometryPoint *points = element->transformedPoints;
        const uint32_t count = element->pointCount;
        // A coordinate list stays open while the pen state is unchanged and is closed by a change.
        // With pen index 0 and units of 0.01 mm, a line through (0,0), (1,0) and (1,1) mm becomes
        // SP1;PA0,0;PD;PA100,0,100,100;PU;
        for (uint32_t i = 0; i < count; ++i) {
            const bool jump = (points[i].flags & VADO_PT_JUMP) || i + 1 == count;
            const bool on = !jump;
            // A jump that follows a jump has no drawn line leading to it, so it is a dot.
            // previousOn starts as true, which is why the first point of the export needs i == 0.
            const bool dot = jump && (!previousOn || i == 0);
            previousOn = on;

            text.clear();
            // lastPenIndex starts at -1 and penIndex is at least 0, so the first point always
            // selects a pen. Plotter pens count from 1: index 0 gives SP1.
            if (penIndex != lastPenIndex) {
                if (listOpen)
                    text += ';';
                if (penDown)
                    text += "PU;";
                text += "SP";
                appendHpglInt(text, static_cast<long long>(penIndex) + 1);
                text += ';';
                if (penDown)
                    text += "PD;";
                lastPenIndex = penIndex;
                text += "PA";
                listOpen = true;
            } else if (!listOpen) {
                text += "PA";
                listOpen = true;
            } else {
                text += ',';
            }
            int32_t x, y;
            if (!exportRound(points[i].x / unit, x) || !exportRound(points[i].y / unit, y))
                return RESULT_INVALID_DATA;
            appendHpglInt(text, x);
            text += ',';
            appendHpglInt(text, y);
            if (penDown != on || dot) {
                if (listOpen)
                    text += ';';
                text += dot ? "PD;PU;" : (on ? "PD;" : "PU;");
                listOpen = false;
                // A dot's PD;PU; leaves the pen up again, whatever its state was before.
                penDown = dot ? false : on;
            }
            if (!writeText(out, text))
                return RESULT_WRITE_FAILED;
        }
        if (listOpen) {
            listOpen = false;
            if (!writeText(out, ";"))
                return RESULT_WRITE_FAILED;
        }
        return RESULT_OK;
    }

private:
    std::FILE *out;
    projectData *project;
    double unit = 0.01;
    std::string text;
    int lastPenIndex = -1;
    bool penDown = false;
    bool previousOn = true;
    bool listOpen = false;
};

} // namespace

int writeHPGL(std::FILE *out, float unitSize, projectData *project)
{
    // The PU here puts the plotter in the state the writer starts from, penDown false.
    if (!writeText(out, "IN;PU;"))
        return RESULT_WRITE_FAILED;
    hpglWriter writer(out, unitSize, project);
    const int result = forEachExportedElement(project, [&](entityBase *element) { return writer.element(element); });
    if (result != RESULT_OK)
        return result;
    return std::ferror(out) ? RESULT_WRITE_FAILED : RESULT_OK;
}

int exportHPGL(const char *path, float unitSize, projectData *project)
{
    exportFile file;
    if (const int opened = file.open(path))
        return opened;
    if (const int written = writeHPGL(file.stream(), unitSize, project)) {
        file.abort();
        return written;
    }
    return file.commit();
}
