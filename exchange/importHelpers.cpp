/*
 * Gives the import readers their shared tools: it loads a stream into zero-padded memory, finds or
 * makes the output element of a pen, grows that element's point array, and scans numbers and words
 * without the locale. Failures are told by return values, and the functions that load text or make
 * elements catch std::bad_alloc themselves. The point arrays are replaced as they grow, so a
 * pointer into element->points must not be kept across an append. Strokes and dots are parted only
 * by the jump bit on their last point.
 */
#include "exchange/importHelpers.h"

#include "dxf/parseDoubleC.h"
#include "model/entityPrimary.h"
#include "model/penData.h"
#include "model/projectData.h"
#include "model/resultCodes.h"
#include "smallPageArrays.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <sys/stat.h>
#include <system_error>

void *allocateFileText(size_t bytes)
{
    // malloc(0) may return null, which would pass for lack of memory, so an empty request asks for
    // one byte.
    void *p = bytes < SMALL_PAGE_BLOCK_BYTES ? std::malloc(bytes ? bytes : 1) : mapSmallPages(bytes);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void releaseFileText(void *text, size_t bytes)
{
    // The size alone tells which allocator the block came from, so bytes must be the number given
    // to allocateFileText.
    if (bytes < SMALL_PAGE_BLOCK_BYTES)
        std::free(text);
    else
        unmapSmallPages(text, bytes);
}

int readWholeFile(std::FILE *file, fileText &data, uint64_t &length)
{
    data.clear();
    length = 0;
    if (!file)
        return RESULT_READ_FAILED;
    // The size is only a hint for the first allocation: the stream is read
    // to its end, so a pipe or a file that changes meanwhile still reads.
    uint64_t hint = 0;
    struct stat info {};
    if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode))
        return RESULT_READ_FAILED;
    if (S_ISREG(info.st_mode)) {
        // Only what lies behind the current position counts: a file of 10000 bytes read from
        // position 4000 gives a hint of 6000. Where ftello fails the hint stays 0.
        const off_t start = ftello(file);
        if (start >= 0 && info.st_size > start)
            hint = static_cast<uint64_t>(info.st_size - start);
    }
    // An end-of-file or error flag left by earlier reads would otherwise be taken for the outcome
    // of the loop below.
    clearerr(file);
    if (hint > IMPORT_FILE_SIZE_LIMIT)
        return RESULT_NO_MEMORY;
    try {
        fileText buffer;
        // One byte more than the hint, so that the end is seen without
        // growing the buffer.
        size_t capacity = static_cast<size_t>(hint) + IMPORT_TEXT_PADDING + 1;
        if (capacity < 4096)
            capacity = 4096;
        buffer.resize(capacity);
        size_t used = 0;
        for (;;) {
            // Keeps room at 1 or more. With room 0, fread would return 0, which is not less than
            // room, and the loop would never end.
            if (buffer.size() - used < IMPORT_TEXT_PADDING + 1) {
                if (used > IMPORT_FILE_SIZE_LIMIT)
                    return RESULT_NO_MEMORY;
                // The cap lies one byte above limit plus padding, so that a stream one byte too
                // long is still read that far and refused.
                const size_t most = static_cast<size_t>(IMPORT_FILE_SIZE_LIMIT) + IMPORT_TEXT_PADDING + 1;
                buffer.resize(std::min(buffer.size() * 2, most));
            }
            // With a hint of 10000 the buffer has 10011 bytes and room is 10001; the read returns
            // 10000, falls short, and the end is found in the first round.
            const size_t room = buffer.size() - used - IMPORT_TEXT_PADDING;
            const size_t got = std::fread(buffer.data() + used, 1, room, file);
            used += got;
            if (used > IMPORT_FILE_SIZE_LIMIT)
                return RESULT_NO_MEMORY;
            if (got < room) {
                if (std::ferror(file))
                    return RESULT_READ_FAILED;
                if (std::feof(file))
                    break;
            }
        }
        // This never grows the buffer, since room always left the padding free behind used.
        buffer.resize(used + IMPORT_TEXT_PADDING);
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(used), buffer.end(), '\0');
        // The caller's vector receives the text only here, so it is still empty on each earlier
        // return.
        data.swap(buffer);
        length = used;
    } catch (const std::bad_alloc &) {
        data.clear();
        return RESULT_NO_MEMORY;
    } catch (const std::length_error &) {
        data.clear();
        return RESULT_NO_MEMORY;
    }
    return RESULT_OK;
}

int readWholeFile(const char *path, fileText &data, uint64_t &length, bool *openFailed)
{
    data.clear();
    length = 0;
    if (openFailed)
        *openFailed = false;
    std::FILE *file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) {
        if (openFailed)
            *openFailed = true;
        return RESULT_READ_FAILED;
    }
    // From here on *openFailed stays false, which lets the caller tell a failed read from a file
    // that could not be opened, though both give RESULT_READ_FAILED.
    const int result = readWholeFile(file, data, length);
    std::fclose(file);
    return result;
}

bool createEntityForPen(importList &list, int penIndex, projectData *project)
{
    if (!project || penIndex > IMPORT_PEN_INDEX_LIMIT)
        return false;
    entityPrimary *element = nullptr;
    try {
        element = new entityPrimary(project, nullptr);
    } catch (const std::bad_alloc &) {
        return false;
    }
    if (penIndex >= 0) {
        // Relies on addPen appending to project->pens when it succeeds: index 5 in a project of
        // three pens takes three calls.
        while (project->pens.size() <= static_cast<size_t>(penIndex)) {
            wxString name;
            if (!addPen(name, project)) {
                delete element;
                return false;
            }
        }
        element->pen = project->pens[static_cast<size_t>(penIndex)];
    }
    try {
        // Until the list holds the element it belongs to this function, so a failed push_back has
        // to delete it.
        list.push_back(element);
    } catch (const std::bad_alloc &) {
        delete element;
        return false;
    }
    return true;
}

namespace {
entityBase *findElementOfPen(const importList &list, const penData *pen)
{
    for (entityBase *element : list)
        if (element && element->pen == pen)
            return element;
    return nullptr;
}
} // namespace

entityBase *entityForPen(importList &list, int penIndex, projectData *project)
{
    if (!project)
        return nullptr;
    // Resolving the default pen first makes a negative index and that pen's own index lead to the
    // same element.
    if (penIndex < 0)
        penIndex = defaultPenIndex(project);
    // A pen that does not exist yet cannot have an element, so the search is skipped and
    // createEntityForPen adds the pens.
    if (static_cast<size_t>(penIndex) < project->pens.size()) {
        if (entityBase *found = findElementOfPen(list, project->pens[static_cast<size_t>(penIndex)]))
            return found;
    }
    if (!createEntityForPen(list, penIndex, project))
        return nullptr;
    if (static_cast<size_t>(penIndex) >= project->pens.size())
        return nullptr;
    return findElementOfPen(list, project->pens[static_cast<size_t>(penIndex)]);
}

bool appendPoint(entityBase *element, double x, double y, double z, bool on)
{
    // A null element counts as a raised pen here and gives true, while appendDot reports it as a
    // failure.
    if (!on || !element)
        return true;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return true;
    const uint32_t count = element->pointCount;
    // The array functions count in int, so the count must stop before count + 1 overflows.
    if (count >= static_cast<uint32_t>(std::numeric_limits<int>::max()))
        return false;
    geometryPoint *grown = vado_geom_realloc(element->points, static_cast<int>(count) + 1);
    if (!grown)
        return false;
    geometryPoint &p = grown[count];
    p.x = x;
    p.y = y;
    p.z = z;
    p.flags = 0;
    std::memset(p.reserved, 0, sizeof p.reserved);
    // The element is changed only after the growth has succeeded; grown may lie at another address
    // than the old array.
    element->points = grown;
    element->pointCount = count + 1;
    return true;
}

bool appendPoints(entityBase *element, const geometryPoint *points, size_t count)
{
    if (count == 0)
        return true;
    // Added in 64 bits, since a 32-bit sum could wrap and pass the test. The element must not be
    // null unless count is 0, and the points are not tested for finite values here as appendPoint
    // does.
    const uint64_t total = static_cast<uint64_t>(element->pointCount) + count;
    if (total >= static_cast<uint64_t>(INT32_MAX))
        return false;
    geometryPoint *grown = vado_geom_append(element->points, static_cast<int>(element->pointCount), points,
                                            static_cast<int>(count), 0, 0, 0);
    if (!grown)
        return false;
    element->points = grown;
    element->pointCount = static_cast<uint32_t>(total);
    return true;
}

bool appendDot(entityBase *element, double x, double y, double z, bool useCustomDot, projectData *project)
{
    if (!element)
        return false;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return true;
    // A custom dot can add several points at once, so half the int range is kept free instead of
    // one place.
    if (element->pointCount >= static_cast<uint32_t>(std::numeric_limits<int>::max()) / 2)
        return false;
    geometryPoint p{};
    p.x = x;
    p.y = y;
    p.z = z;
    // Goes in as the present number of points and comes back as the new one, because the shape of
    // the dot decides how many are added.
    int count = static_cast<int>(element->pointCount);
    geometryPoint *grown = vado_geom_append_dot(element->points, &count, &p, useCustomDot ? 1 : 0,
                                                project ? &project->customDot : nullptr);
    if (!grown)
        return false;
    element->points = grown;
    element->pointCount = static_cast<uint32_t>(count);
    return true;
}

void endStroke(entityBase *element)
{
    // Or-ing the bit in keeps the point's other flags and makes a second call harmless.
    if (element && element->points && element->pointCount > 0)
        element->points[element->pointCount - 1].flags |= VADO_PT_JUMP;
}

void destroyImportList(importList &list)
{
    for (entityBase *element : list)
        delete element;
    list.clear();
}

size_t removePensFrom(projectData *project, size_t firstIndex)
{
    if (!project)
        return 0;
    size_t removed = 0;
    // Removing from the back leaves the indices of the remaining pens as they were: seven pens
    // with firstIndex 4 lose three.
    while (project->pens.size() > firstIndex) {
        delete project->pens.back();
        project->pens.pop_back();
        ++removed;
    }
    return removed;
}

bool scanNumber(const char *p, const char *end, double &value, const char **next)
{
    // First finds the extent of the number by hand, then converts just [p, q), so that words such
    // as "inf" never reach the conversion.
    const char *q = p;
    if (q < end && (*q == '+' || *q == '-'))
        ++q;
    int digits = 0;
    while (q < end && *q >= '0' && *q <= '9') {
        ++q;
        ++digits;
    }
    if (q < end && *q == '.') {
        ++q;
        while (q < end && *q >= '0' && *q <= '9') {
            ++q;
            ++digits;
        }
    }
    // Digits on either side of the point count together: ".5" and "5." are numbers, "." and "+"
    // are not.
    if (digits == 0)
        return false;
    // An exponent counts only when digits follow it ("1e" reads as 1).
    if (q < end && (*q == 'e' || *q == 'E')) {
        // A separate pointer tries the exponent, so that for "12e+x" q stays behind "12" and *next
        // points at the 'e'.
        const char *e = q + 1;
        if (e < end && (*e == '+' || *e == '-'))
            ++e;
        if (e < end && *e >= '0' && *e <= '9') {
            while (e < end && *e >= '0' && *e <= '9')
                ++e;
            q = e;
        }
    }
    double v = 0;
    if (!parseFiniteDoubleC(p, q, v))
        return false;
    value = v;
    if (next)
        *next = q;
    return true;
}

bool scanInteger(const char *p, const char *end, int64_t &value, const char **next)
{
    const char *q = p;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) {
        negative = *q == '-';
        ++q;
    }
    if (q >= end || *q < '0' || *q > '9')
        return false;
    const int64_t limit = std::numeric_limits<int64_t>::max();
    int64_t v = 0;
    while (q < end && *q >= '0' && *q <= '9') {
        const int digit = *q - '0';
        // Tests before multiplying, as signed overflow is undefined. At v = 922337203685477580 a
        // digit 7 still fits, and 8 saturates. Once at the limit v stays there, while the
        // remaining digits are still consumed.
        if (v > (limit - digit) / 10)
            v = limit;
        else
            v = v * 10 + digit;
        ++q;
    }
    // The magnitude never exceeds the positive limit, so the negation cannot overflow; the lowest
    // result is one above the 64-bit minimum.
    value = negative ? -v : v;
    if (next)
        *next = q;
    return true;
}

int32_t roundToInt32(double value)
{
    // NaN would fail both range tests and reach the cast, which is undefined for it. Infinities
    // are caught by the range tests.
    if (std::isnan(value))
        return 0;
    const double rounded = std::round(value);
    if (rounded >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (rounded <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(rounded);
}

const char *findTokenEnd(const char *text)
{
    if (!text)
        return nullptr;
    // strcspn stops at the terminator when it finds no blank, so a zero at text[n] means there is
    // none.
    const size_t n = std::strcspn(text, " \t");
    return text[n] ? text + n : nullptr;
}

const char *findLineEnd(const char *text)
{
    if (!text)
        return nullptr;
    const size_t n = std::strcspn(text, "\r\n");
    return text[n] ? text + n : nullptr;
}

const char *skipBlanks(const char *text)
{
    if (!text)
        return nullptr;
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n')
        ++text;
    return text;
}

void lowerCaseAscii(char *text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (text[i] >= 'A' && text[i] <= 'Z')
            text[i] = static_cast<char>(text[i] + ('a' - 'A'));
}

void lowerCaseAsciiNoting(char *text, size_t length, std::vector<uint64_t> &upperCase)
{
    // Rounds up to whole words: 130 bytes need 3.
    upperCase.assign((length + 63) / 64, 0);
    for (size_t word = 0; word < upperCase.size(); ++word) {
        const size_t first = word * 64;
        const size_t last = std::min(length, first + 64);
        // Most words of a file have no capital; those cost one test per byte.
        uint64_t bits = 0;
        for (size_t i = first; i < last; ++i)
            bits |= static_cast<uint64_t>(static_cast<unsigned char>(text[i] - 'A') < 26) << (i - first);
        upperCase[word] = bits;
        // Visits just the set bits: the count of trailing zeros gives the lowest one's position,
        // and rest & (rest - 1) clears it. Bits 1010 give positions 1 and 3.
        for (uint64_t rest = bits; rest; rest &= rest - 1) {
            char &c = text[first + static_cast<size_t>(__builtin_ctzll(rest))];
            c = static_cast<char>(c + ('a' - 'A'));
        }
    }
}

void restoreUpperCase(char *text, size_t length, const std::vector<uint64_t> &upperCase)
{
    // Needs the bytes at the noted positions as lowerCaseAsciiNoting left them, and must run once:
    // a second pass would subtract 32 again.
    for (size_t word = 0; word < upperCase.size(); ++word) {
        for (uint64_t bits = upperCase[word]; bits; bits &= bits - 1) {
            const size_t i = word * 64 + static_cast<size_t>(__builtin_ctzll(bits));
            if (i < length)
                text[i] = static_cast<char>(text[i] - ('a' - 'A'));
        }
    }
}

bool containsText(const char *text, size_t length, const char *word)
{
    if (!text || !word)
        return false;
    const size_t n = std::strlen(word);
    if (n == 0)
        return true;
    // Bounded by length, so zero bytes within the text do not end the search. Case matters; a
    // lower-case word needs lowered text.
    return memmem(text, length, word, n) != nullptr;
}

wxString messageNumber(double value)
{
    // 12.5 prints as "12.5000", 1234567890 as "1.23457e+09". Values that are not finite also take
    // the second form.
    if (std::isfinite(value) && std::fabs(value) < 1e9)
        return wxString::FromCDouble(value, 4);
    char digits[64];
    const auto written = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
    return written.ec == std::errc() ? wxString(digits, static_cast<size_t>(written.ptr - digits)) : wxString("?");
}
