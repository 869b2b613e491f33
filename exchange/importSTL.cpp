#include "exchange/importSTL.h"

#include "exchange/importMesh.h"
#include "model/entitySliceGroup.h"
#include "model/resultCodes.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr uint64_t STL_HEADER_BYTES = 84;
constexpr uint64_t STL_RECORD_BYTES = 50;

uint32_t stlCount(const unsigned char *b)
{
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

float stlFloat(const unsigned char *b)
{
    const uint32_t bits = stlCount(b);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Behind a UTF-8 byte order mark and blanks, tabs, CR and LF.
const char *stlTextStart(const char *text, size_t length)
{
    const char *p = text;
    const char *end = text + length;
    if (length >= 3 && static_cast<unsigned char>(p[0]) == 0xEF && static_cast<unsigned char>(p[1]) == 0xBB &&
        static_cast<unsigned char>(p[2]) == 0xBF)
        p += 3;
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
        ++p;
    return p;
}

bool stlBeginsWithSolid(const char *text, size_t length)
{
    const char *p = stlTextStart(text, length);
    // In any case: the driver's text is lower-cased, the file's bytes are not.
    if (static_cast<size_t>(text + length - p) < 5)
        return false;
    static const char word[] = "solid";
    for (size_t k = 0; k < 5; ++k)
        if ((p[k] | 0x20) != word[k])
            return false;
    return true;
}

// Whether the word (lower case) occurs in the text, in any case.
bool stlHoldsWord(const char *text, size_t length, const char *word)
{
    const size_t n = std::strlen(word);
    for (size_t i = 0; i + n <= length; ++i) {
        size_t k = 0;
        while (k < n && (text[i + k] | 0x20) == word[k])
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

bool stlWord(const char *p, const char *word, size_t n)
{
    return std::strncmp(p, word, n) == 0;
}

// Appends the triangles of whole 50-byte records.
bool appendSTLRecords(const unsigned char *record, uint64_t records, double scale, meshBuilder &mesh)
{
    for (uint64_t i = 0; i < records; ++i, record += STL_RECORD_BYTES) {
        double corner[3][3];
        for (int k = 0; k < 3; ++k)
            for (int axis = 0; axis < 3; ++axis)
                corner[k][axis] = static_cast<double>(stlFloat(record + 12 + 12 * k + 4 * axis)) * scale;
        if (!mesh.addTriangle(corner[0], corner[1], corner[2]))
            return false;
    }
    return true;
}

// What a reading met besides the triangles it took.
struct stlReading {
    uint64_t facets = 0; // facets the file held, usable or not
    bool incomplete = false; // the data ends before what it announced
    bool damaged = false; // not the form it was read as at all
};

// The binary records, as many whole ones as the file holds up to its count.
// Bytes that are no binary STL (shorter than a header, or a count no file
// of the import's size limit can hold) give none; fewer records than the
// count says make the reading incomplete.
int readBinarySTL(const unsigned char *data, uint64_t length, double scale, meshBuilder &mesh, stlReading &reading)
{
    if (length < STL_HEADER_BYTES) {
        reading.damaged = true;
        return RESULT_OK;
    }
    const uint64_t declared = stlCount(data + 80);
    if (declared > (IMPORT_FILE_SIZE_LIMIT - STL_HEADER_BYTES) / STL_RECORD_BYTES) {
        reading.damaged = true;
        return RESULT_OK;
    }
    const uint64_t present = (length - STL_HEADER_BYTES) / STL_RECORD_BYTES;
    const uint64_t records = declared < present ? declared : present;
    reading.incomplete = declared > present;
    reading.damaged = !isBinarySTLLayout(data + 80, length);
    reading.facets = records;
    if (!mesh.reserveTriangles(records) || !appendSTLRecords(data + STL_HEADER_BYTES, records, scale, mesh))
        return RESULT_NO_MEMORY;
    return RESULT_OK;
}

// The result of a reading that took no triangle: a file that held facets
// but none usable, or was damaged, could not be read; a whole, empty one is
// read (and imports nothing).
int stlResult(int result, const meshBuilder &mesh, const stlReading &reading, bool *incomplete)
{
    if (result != RESULT_OK)
        return result;
    if (mesh.triangleCount() == 0 && (reading.facets > 0 || reading.incomplete || reading.damaged))
        return RESULT_READ_FAILED;
    if (incomplete)
        *incomplete = reading.incomplete;
    return RESULT_OK;
}

// The text form over zero-terminated, lower-cased text. Every outer loop of
// n corners becomes the fan of n - 2 triangles about its first corner.
int readTextSTL(const char *text, double scale, meshBuilder &mesh, stlReading &reading)
{
    // A text that ends before "endsolid" was cut short.
    reading.incomplete = true;
    const char *p = findLineEnd(text); // the "solid" line
    if (!p)
        return RESULT_OK;
    int corners = 0;
    double first[3] = {0, 0, 0};
    double previous[3] = {0, 0, 0};
    while (*p) {
        p = skipBlanks(p);
        if (!*p)
            break;
        if (stlWord(p, "vertex", 6)) {
            p += 6;
            if (*p)
                ++p;
            double v[3];
            bool cut = false;
            for (int axis = 0; axis < 3; ++axis) {
                if (cut) {
                    v[axis] = 0;
                    continue;
                }
                p = skipBlanks(p);
                const char *next = p;
                v[axis] = meshNumber(p, &next) * scale;
                p = next;
                if (axis < 2) {
                    const char *blank = findTokenEnd(p);
                    if (!blank) {
                        cut = true;
                        continue;
                    }
                    p = blank;
                }
            }
            if (cut) {
                // A vertex cut short by the end of the text ends the reading.
                break;
            }
            ++corners;
            if (corners == 1) {
                std::memcpy(first, v, sizeof first);
            } else if (corners == 2) {
                std::memcpy(previous, v, sizeof previous);
            } else {
                ++reading.facets;
                if (!mesh.addTriangle(first, previous, v))
                    return RESULT_NO_MEMORY;
                std::memcpy(previous, v, sizeof previous);
            }
        } else if (stlWord(p, "endloop", 7)) {
            p += 7;
            if (*p)
                ++p;
            corners = 0;
        } else if (stlWord(p, "outer loop", 10)) {
            p += 10;
            if (*p)
                ++p;
        } else if (stlWord(p, "facet", 5)) {
            p = findLineEnd(p); // the normal is not used
            if (!p)
                break;
        } else if (stlWord(p, "endfacet", 8)) {
            p += 8;
            if (*p)
                ++p;
        } else if (stlWord(p, "endsolid", 8)) {
            reading.incomplete = false;
            break;
        } else {
            reportUnknownMeshToken(p, text);
            p = findLineEnd(p);
            if (!p)
                break;
            ++p;
        }
    }
    return RESULT_OK;
}

} // namespace

bool isBinarySTLLayout(const unsigned char *countBytes, uint64_t length)
{
    if (length < STL_HEADER_BYTES || (length - STL_HEADER_BYTES) % STL_RECORD_BYTES != 0)
        return false;
    return static_cast<uint64_t>(stlCount(countBytes)) == (length - STL_HEADER_BYTES) / STL_RECORD_BYTES;
}

int isSTLData(const char *text, size_t length)
{
    if (!text)
        return RESULT_READ_FAILED;
    if (length >= STL_HEADER_BYTES && (length - STL_HEADER_BYTES) % STL_RECORD_BYTES == 0) {
        // Each count byte that is a lower-case letter now may have been
        // the upper-case one before.
        const unsigned char *b = reinterpret_cast<const unsigned char *>(text) + 80;
        for (unsigned variant = 0; variant < 16; ++variant) {
            unsigned char bytes[4];
            bool possible = true;
            for (int k = 0; k < 4; ++k) {
                bytes[k] = b[k];
                if (variant & (1u << k)) {
                    possible = possible && b[k] >= 'a' && b[k] <= 'z';
                    bytes[k] = static_cast<unsigned char>(b[k] - 'a' + 'A');
                }
            }
            if (possible && isBinarySTLLayout(bytes, length))
                return RESULT_OK;
        }
    }
    const void *zero = std::memchr(text, 0, length);
    const size_t textLength = zero ? static_cast<size_t>(static_cast<const char *>(zero) - text) : length;
    return stlBeginsWithSolid(text, textLength) ? RESULT_OK : RESULT_UNKNOWN_FORMAT;
}

int importSTLData(projectData *project, char *data, uint64_t length, importList &list,
                  const sliceableImportSettings &settings, bool *incomplete)
{
    if (incomplete)
        *incomplete = false;
    entitySliceGroup *group = deliverSliceGroup(list, project, &settings);
    if (!group)
        return RESULT_NO_MEMORY;
    const double scale = clampedSliceableSettings(settings).importScale;
    meshBuilder mesh;
    stlReading reading;
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    int result;
    if (length >= STL_HEADER_BYTES && isBinarySTLLayout(bytes + 80, length)) {
        result = readBinarySTL(bytes, length, scale, mesh, reading);
    } else {
        // The text ends at its first zero byte.
        const void *zero = std::memchr(data, 0, static_cast<size_t>(length));
        const size_t textLength = zero ? static_cast<size_t>(static_cast<char *>(const_cast<void *>(zero)) - data)
                                       : static_cast<size_t>(length);
        const bool solid = stlBeginsWithSolid(data, textLength);
        if (solid && stlHoldsWord(data, textLength, "facet")) {
            lowerCaseAscii(data, textLength);
            char *start = const_cast<char *>(stlTextStart(data, textLength));
            const char kept = data[textLength];
            data[textLength] = 0;
            result = readTextSTL(start, scale, mesh, reading);
            data[textLength] = kept;
        } else if (solid && stlHoldsWord(data, textLength, "endsolid")) {
            result = RESULT_OK; // a whole text without facets: nothing to read
        } else {
            result = readBinarySTL(bytes, length, scale, mesh, reading);
        }
    }
    result = stlResult(result, mesh, reading, incomplete);
    if (result == RESULT_OK && !mesh.take(group))
        result = RESULT_NO_MEMORY;
    return result;
}

int importSTLFile(projectData *project, const char *path, importList &list, const sliceableImportSettings &settings,
                  bool *incomplete)
{
    if (incomplete)
        *incomplete = false;
    std::FILE *file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
        return RESULT_READ_FAILED;
    // A binary layout is read record by record through a small buffer: the
    // file never needs to be in memory whole beside its mesh.
    unsigned char header[STL_HEADER_BYTES];
    struct stat info {};
    const bool regular = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0;
    const uint64_t size = regular ? static_cast<uint64_t>(info.st_size) : 0;
    if (size > IMPORT_FILE_SIZE_LIMIT) {
        std::fclose(file);
        return RESULT_NO_MEMORY;
    }
    if (regular && size >= STL_HEADER_BYTES && std::fread(header, 1, sizeof header, file) == sizeof header &&
        isBinarySTLLayout(header + 80, size)) {
        entitySliceGroup *group = deliverSliceGroup(list, project, &settings);
        const double scale = clampedSliceableSettings(settings).importScale;
        meshBuilder mesh;
        uint64_t left = (size - STL_HEADER_BYTES) / STL_RECORD_BYTES;
        int result = group && mesh.reserveTriangles(left) ? RESULT_OK : RESULT_NO_MEMORY;
        std::vector<unsigned char> chunk;
        constexpr uint64_t RECORDS_PER_READ = 4096;
        try {
            chunk.resize(static_cast<size_t>(RECORDS_PER_READ * STL_RECORD_BYTES));
        } catch (const std::bad_alloc &) {
            result = RESULT_NO_MEMORY;
        }
        while (result == RESULT_OK && left > 0) {
            const uint64_t want = left < RECORDS_PER_READ ? left : RECORDS_PER_READ;
            const size_t got = std::fread(chunk.data(), 1, static_cast<size_t>(want * STL_RECORD_BYTES), file);
            const uint64_t whole = got / STL_RECORD_BYTES;
            if (!appendSTLRecords(chunk.data(), whole, scale, mesh))
                result = RESULT_NO_MEMORY;
            else if (whole < want)
                result = RESULT_NO_MEMORY; // a read of an opened file failed
            left -= whole;
        }
        std::fclose(file);
        stlReading reading;
        reading.facets = (size - STL_HEADER_BYTES) / STL_RECORD_BYTES;
        result = stlResult(result, mesh, reading, incomplete);
        if (result == RESULT_OK && !mesh.take(group))
            result = RESULT_NO_MEMORY;
        return result;
    }
    std::rewind(file);
    fileText data;
    uint64_t length = 0;
    const int read = readWholeFile(file, data, length);
    std::fclose(file);
    if (read != RESULT_OK)
        return RESULT_NO_MEMORY;
    return importSTLData(project, data.data(), length, list, settings, incomplete);
}
