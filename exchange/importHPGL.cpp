#include "exchange/importHPGL.h"

#include "exchange/importUi.h"
#include "model/entityBase.h"
#include "model/penData.h"
#include "model/projectData.h"
#include "model/resultCodes.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

// 2 pi as the circle step has always been computed: in single precision.
constexpr double HPGL_FULL_TURN = 6.2831854820251465;
// Circles have a chord angle of 5 degrees unless the command gives one;
// smaller angles than this one are taken as it (at most 1000 chords a
// circle: a tiny angle would ask for more points than memory holds).
constexpr double HPGL_DEFAULT_CHORD = 5.0;
constexpr double HPGL_MIN_CHORD = 0.36;
// Unknown commands reported per import; the rest are only counted.
constexpr int HPGL_REPORT_LIMIT = 100;

inline char hpglLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}
inline bool hpglIsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool hpglIsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
inline bool hpglStartsNumber(char c)
{
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

class hpglReader {
public:
    hpglReader(projectData *project, const char *text, size_t length, importList &list,
               const hpglImportSettings &settings)
        : project(project), list(list), begin(text), p(text), end(text + length)
    {
        unitSize = std::isfinite(settings.unitSize) ? settings.unitSize : hpglImportSettings().unitSize;
        unitSize = unitSize < 0.0001 ? 0.0001 : (unitSize > 100 ? 100 : unitSize);
        useCustomDot = settings.useCustomDot;
        current = list.empty() ? nullptr : list.front();
        penIndex = defaultPenIndex(project);
    }

    int run();

private:
    // Parameters: a number after optional blanks and at most one comma.
    // parameter() is false at the end of the list (';', a command letter,
    // the end of the text) and for a number that is not finite, which ends
    // the command's parameters.
    bool parameter(double &value);
    bool pair(double &a, double &b);
    // Skips what is left of the command's parameters and its ';'.
    void finishCommand();
    // Whether the next command (after blanks and ';') is the one named.
    bool nextCommandIs(const char *name) const;
    void report(const char *at);

    // The element of another pen becomes the current one; a stroke that is
    // being drawn ends on the old element and goes on from the current
    // position on the new one.
    bool switchTo(entityBase *element, int index);
    bool plotTo(double nx, double ny);

    int plot(bool relative);
    int penUp();
    int penDown();
    int selectPen();
    int initialise();
    int circle();
    int edgeRectangle();

    projectData *project;
    importList &list;
    const char *begin;
    const char *p;
    const char *end;
    double unitSize;
    bool useCustomDot;
    entityBase *current;
    int penIndex;
    double x = 0, y = 0;
    bool down = false;
    bool rejected = false; // a parameter of the running command was not finite
    bool resumeHere = false; // the reading goes on at p: what follows is not the command's
    int reported = 0;
};

bool hpglReader::parameter(double &value)
{
    if (rejected)
        return false;
    const char *q = p;
    while (q < end && hpglIsBlank(*q))
        ++q;
    if (q < end && *q == ',') {
        ++q;
        while (q < end && hpglIsBlank(*q))
            ++q;
    }
    if (q >= end || !hpglStartsNumber(*q))
        return false;
    const char *next = nullptr;
    if (!scanNumber(q, end, value, &next)) {
        // A number too large to be finite ends the parameters; a lone sign
        // or point is no number at all.
        rejected = true;
        return false;
    }
    p = next;
    return true;
}

bool hpglReader::pair(double &a, double &b)
{
    if (!parameter(a))
        return false;
    return parameter(b);
}

void hpglReader::finishCommand()
{
    // Whatever is left up to the next command: parameters that were not
    // used, a number that was rejected, stray characters.
    while (p < end && *p != ';' && !hpglIsLetter(*p)) {
        if (*p == '"') {
            const void *close = std::memchr(p + 1, '"', static_cast<size_t>(end - p - 1));
            p = close ? static_cast<const char *>(close) + 1 : end;
            continue;
        }
        if (hpglStartsNumber(*p)) {
            const char *next = nullptr;
            double ignored = 0;
            if (scanNumber(p, end, ignored, &next)) {
                p = next;
                continue;
            }
            // A number that is not finite: skip its digits and exponent.
            ++p;
            while (p < end && (std::strchr("0123456789.+-", *p) || *p == 'e' || *p == 'E'))
                ++p;
            continue;
        }
        ++p;
    }
    if (p < end && *p == ';')
        ++p;
    rejected = false;
}

bool hpglReader::nextCommandIs(const char *name) const
{
    const char *q = p;
    while (q < end && (hpglIsBlank(*q) || *q == ';'))
        ++q;
    return end - q >= 2 && hpglLower(q[0]) == name[0] && hpglLower(q[1]) == name[1];
}

void hpglReader::report(const char *at)
{
    if (reported < HPGL_REPORT_LIMIT) {
        char token[3] = {at[0], at + 1 < end ? at[1] : '\0', '\0'};
        for (char &c : token)
            if (c && (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f))
                c = '?';
        std::printf("Unknown token: %s at (%lld)\n", token, static_cast<long long>(at - begin));
    } else if (reported == HPGL_REPORT_LIMIT) {
        std::printf("Further unknown tokens are not reported.\n");
    }
    ++reported;
}

bool hpglReader::switchTo(entityBase *element, int index)
{
    if (!element)
        return false;
    if (element != current) {
        if (down)
            endStroke(current);
        current = element;
        if (down && !appendPoint(current, x, y, 0, true))
            return false;
    }
    penIndex = index;
    return true;
}

bool hpglReader::plotTo(double nx, double ny)
{
    // A position that is not finite is not taken.
    if (!std::isfinite(nx) || !std::isfinite(ny))
        return true;
    x = nx;
    y = ny;
    return appendPoint(current, x, y, 0, down);
}

int hpglReader::plot(bool relative)
{
    double a = 0, b = 0;
    while (pair(a, b)) {
        a *= unitSize;
        b *= unitSize;
        if (!plotTo(relative ? x + a : a, relative ? y + b : b))
            return RESULT_NO_MEMORY;
    }
    return RESULT_OK;
}

int hpglReader::penUp()
{
    endStroke(current);
    down = false;
    // Moves with the pen up: the position changes, nothing is drawn.
    double a = 0, b = 0;
    while (pair(a, b))
        plotTo(a * unitSize, b * unitSize);
    return RESULT_OK;
}

int hpglReader::penDown()
{
    const bool bare = p < end && *p == ';';
    double a = 0, b = 0;
    if (!pair(a, b)) {
        if (!rejected && nextCommandIs("pu")) {
            // PD;PU; marks a single dot at the current position; the PU
            // that follows lifts the pen as usual.
            if (down)
                endStroke(current);
            appendDot(current, x, y, 0, useCustomDot, project);
            return RESULT_OK;
        }
        // "PD;" adds the current position, also when the pen is down
        // already (the point then repeats the last one).
        if (!down || bare) {
            down = true;
            if (!appendPoint(current, x, y, 0, true))
                return RESULT_NO_MEMORY;
        }
        return RESULT_OK;
    }
    if (!down) {
        // The stroke starts where the pen was put down.
        down = true;
        if (!appendPoint(current, x, y, 0, true))
            return RESULT_NO_MEMORY;
    }
    do {
        if (!plotTo(a * unitSize, b * unitSize))
            return RESULT_NO_MEMORY;
    } while (pair(a, b));
    return RESULT_OK;
}

int hpglReader::selectPen()
{
    double number = 0;
    if (!parameter(number))
        return RESULT_OK;
    // Pens 1 to 100, the number read toward zero as an integer conversion
    // reads "2.5". The range is checked on the number as read, so that no
    // value of the file reaches an integer it does not fit.
    if (!(number >= 1 && number < 101))
        return RESULT_OK;
    const int n = static_cast<int>(number) - 1;
    if (n == penIndex)
        return RESULT_OK;
    entityBase *element = entityForPen(list, n, project);
    if (!switchTo(element, n))
        return RESULT_NO_MEMORY;
    return RESULT_OK;
}

int hpglReader::initialise()
{
    entityBase *element = entityForPen(list, -1, project);
    if (!switchTo(element, defaultPenIndex(project)))
        return RESULT_NO_MEMORY;
    return RESULT_OK;
}

int hpglReader::circle()
{
    double r = 0;
    if (!parameter(r))
        return RESULT_OK;
    r *= unitSize;
    double chord = HPGL_DEFAULT_CHORD;
    double given = 0;
    const char *chordAt = p; // where the chord angle's number starts, when there is one
    while (chordAt < end && (hpglIsBlank(*chordAt) || *chordAt == ','))
        ++chordAt;
    const bool withChord = parameter(given);
    if (withChord) {
        if (!(given > 0)) {
            std::printf("Circle with chord angle %g at (%lld) skipped\n", given, static_cast<long long>(p - begin));
            return RESULT_OK;
        }
        chord = given < HPGL_MIN_CHORD ? HPGL_MIN_CHORD : given;
    }
    if (rejected)
        return RESULT_OK;
    if (!std::isfinite(x + r) || !std::isfinite(y + r) || !std::isfinite(x - r) || !std::isfinite(y - r))
        return RESULT_OK;
    // The circle is a closed stroke of its own; a stroke being drawn goes on
    // from the centre afterwards.
    if (down)
        endStroke(current);
    const double step = HPGL_FULL_TURN / (360.0 / chord);
    for (double t = 0; t < HPGL_FULL_TURN; t += step)
        if (!appendPoint(current, x + r * std::cos(t), y + r * std::sin(t), 0, true))
            return RESULT_NO_MEMORY;
    if (!appendPoint(current, x + r, y, 0, true))
        return RESULT_NO_MEMORY;
    endStroke(current);
    if (down && !appendPoint(current, x, y, 0, true))
        return RESULT_NO_MEMORY;
    if (withChord) {
        // With a chord angle the reading goes on one character into its
        // number; the rest of it and the ';' are told as unknown.
        p = chordAt + 1;
        resumeHere = true;
    }
    return RESULT_OK;
}

int hpglReader::edgeRectangle()
{
    double x2 = 0, y2 = 0;
    if (!pair(x2, y2))
        return RESULT_OK;
    x2 *= unitSize;
    y2 *= unitSize;
    if (!std::isfinite(x2) || !std::isfinite(y2))
        return RESULT_OK;
    // The rectangle is drawn from the current position and back to it,
    // whether the pen is up or down; the pen keeps its state.
    if (!down && !appendPoint(current, x, y, 0, true))
        return RESULT_NO_MEMORY;
    if (!appendPoint(current, x, y2, 0, true) || !appendPoint(current, x2, y2, 0, true) ||
        !appendPoint(current, x2, y, 0, true) || !appendPoint(current, x, y, 0, true))
        return RESULT_NO_MEMORY;
    if (!down)
        endStroke(current);
    // The reading goes on at the separator behind the corner, which stands
    // where a command should and is told as unknown.
    resumeHere = true;
    return RESULT_OK;
}

int hpglReader::run()
{
    if (!current)
        return RESULT_NO_MEMORY;
    while (true) {
        while (p < end && hpglIsBlank(*p))
            ++p;
        if (p >= end)
            break;
        // Every command takes its own ';': one met here stands where a
        // command should, and is told like any other unknown token.
        if (*p == ';') {
            report(p);
            ++p;
            continue;
        }
        if (!(hpglIsLetter(p[0]) && p + 1 < end && hpglIsLetter(p[1]))) {
            report(p);
            ++p;
            continue;
        }
        const char *command = p;
        const char c0 = hpglLower(p[0]);
        const char c1 = hpglLower(p[1]);
        p += 2;
        int result = RESULT_OK;
        if (c0 == 'p' && c1 == 'a')
            result = plot(false);
        else if (c0 == 'p' && c1 == 'r')
            result = plot(true);
        else if (c0 == 'p' && c1 == 'u')
            result = penUp();
        else if (c0 == 'p' && c1 == 'd')
            result = penDown();
        else if (c0 == 's' && c1 == 'p')
            result = selectPen();
        else if (c0 == 'i' && c1 == 'n')
            result = initialise();
        else if (c0 == 'c' && c1 == 'i')
            result = circle();
        else if (c0 == 'e' && c1 == 'a')
            result = edgeRectangle();
        else if (c0 == 'l' && c1 == 'b') {
            // A label: its text runs to the end-of-text character.
            const void *etx = std::memchr(p, 0x03, static_cast<size_t>(end - p));
            p = etx ? static_cast<const char *>(etx) + 1 : end;
            if (p < end && *p == ';')
                ++p;
            continue;
        } else {
            // An unknown command is told, and the reading goes on one
            // character further: its second letter and its parameters are
            // looked at (and told) in turn.
            report(command);
            p = command + 1;
            continue;
        }
        if (result != RESULT_OK)
            return result;
        if (resumeHere) {
            resumeHere = false;
            rejected = false;
            continue;
        }
        finishCommand();
    }
    // A stroke still being drawn ends with the data, at the position once
    // more (a failed append loses only that repeated point).
    if (down) {
        appendPoint(current, x, y, 0, true);
        endStroke(current);
    }
    return RESULT_OK;
}

// Skips what plotter drivers put before the first command: blanks,
// separators, control characters, device-control sequences (ESC "." and a
// command character, with parameters up to ":" where it takes any),
// printer-language escapes ("ESC%1B" enters HPGL mode, "ESC%-12345X",
// "ESC E") and PJL lines.
const char *skipPlotterPreamble(const char *text, const char *end)
{
    const char *p = text;
    for (;;) {
        while (p < end && (hpglIsBlank(*p) || *p == ';' || (static_cast<unsigned char>(*p) < 0x20 && *p != 0x1b)))
            ++p;
        if (p < end && *p == 0x1b) {
            ++p;
            if (p < end && *p == '.') {
                p = p + 1 < end ? p + 2 : end;
                while (p < end && ((*p >= '0' && *p <= '9') || *p == ';' || *p == ',' || *p == '-' || *p == '+' ||
                                   *p == '.' || *p == ' '))
                    ++p;
                if (p < end && *p == ':')
                    ++p;
            } else if (p < end && *p == '%') {
                ++p;
                while (p < end && (*p == '-' || *p == '+' || (*p >= '0' && *p <= '9')))
                    ++p;
                if (p < end && hpglIsLetter(*p))
                    ++p;
            } else if (p < end && hpglIsLetter(*p)) {
                ++p;
            }
            continue;
        }
        if (p < end && *p == '@' && end - p >= 4 && std::strncmp(p, "@PJL", 4) == 0) {
            const void *lineEnd = std::memchr(p, '\n', static_cast<size_t>(end - p));
            p = lineEnd ? static_cast<const char *>(lineEnd) + 1 : end;
            continue;
        }
        return p;
    }
}

} // namespace

int importHPGLText(projectData *project, const char *text, size_t length, importList &list,
                   const hpglImportSettings &settings)
{
    if (!text)
        return RESULT_READ_FAILED;
    if (!project)
        return RESULT_NO_MEMORY;
    hpglReader reader(project, text, length, list, settings);
    return reader.run();
}

int importHPGL(projectData *project, const char *text, size_t length, importList &list, importUi &ui)
{
    if (!text)
        return RESULT_READ_FAILED;
    hpglImportSettings settings;
    ui.askHPGLImport(settings);
    return importHPGLText(project, text, length, list, settings);
}

int isHPGLData(const char *text, size_t length)
{
    if (!text)
        return RESULT_READ_FAILED;
    const char *end = text + length;
    const char *p = skipPlotterPreamble(text, end);
    // The data starts with a command: two letters, then parameters, a
    // separator or more commands. Commands written without separators make
    // a run of letters of even length ("INCA2", "INDF;"); a run of odd
    // length is a word ("Pulse" or "Speed" in a table's header), unless the
    // run itself holds the three pen commands.
    auto containsAnyCase = [](const char *from, const char *to, const char *word) {
        for (const char *q = from; q + 1 < to; ++q)
            if (hpglLower(q[0]) == word[0] && hpglLower(q[1]) == word[1])
                return true;
        return false;
    };
    auto holdsPenCommands = [&](const char *from, const char *to) {
        return containsAnyCase(from, to, "sp") && containsAnyCase(from, to, "pu") && containsAnyCase(from, to, "pd");
    };
    const char *run = p;
    while (run < end && hpglIsLetter(*run))
        ++run;
    const ptrdiff_t letters = run - p;
    if (letters < 2 || (letters % 2 != 0 && !holdsPenCommands(p, run)))
        return RESULT_UNKNOWN_FORMAT;
    return holdsPenCommands(text, end) ? RESULT_OK : RESULT_UNKNOWN_FORMAT;
}
