#pragma once

// What every reader of the import shares: the list of output elements of one
// import, whole-file reading, the output element of a pen, appending points
// and dots, locale-independent number scanning and the small text scanners.
//
// Output elements are primary elements without an element plug-in, one per
// pen: within one import the element of a pen is the first element of the
// list that carries that pen. Readers write the elements' point arrays
// directly; a stroke ends at a point whose VADO_PT_JUMP bit is set.

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

class entityBase;
class projectData;
struct geometryPoint;

// The output elements of one import, owned by the import driver until they
// are added to the project. A slot may be empty (null).
using importList = std::vector<entityBase *>;

// Largest file the text readers take into memory. Anything larger is taken
// for a mistake (or an attack) rather than a drawing.
constexpr uint64_t IMPORT_FILE_SIZE_LIMIT = uint64_t(1) << 30;
// Zero bytes behind the text of readWholeFile, so that scanners may look a
// few characters ahead.
constexpr size_t IMPORT_TEXT_PADDING = 10;
// Highest pen index an import may create pens up to.
constexpr int IMPORT_PEN_INDEX_LIMIT = 4095;

// Memory for the text of a file. From 256 KiB on it is a mapping of its own on
// small pages, even where the programs ask the C library for huge ones: the
// text is written and read once, in order, which small pages serve as well,
// and the first touch of fresh huge pages can cost many times that of small
// ones (on a virtual machine whose host takes back the guest's free memory,
// 14 ms per MB against 0.4 ms). Smaller texts come from the C library.
void *allocateFileText(size_t bytes);
void releaseFileText(void *text, size_t bytes);

template <class T> struct fileTextAllocator {
    using value_type = T;
    fileTextAllocator() = default;
    template <class U> fileTextAllocator(const fileTextAllocator<U> &) {}
    T *allocate(size_t n)
    {
        if (n > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T *>(allocateFileText(n * sizeof(T)));
    }
    void deallocate(T *p, size_t n) { releaseFileText(p, n * sizeof(T)); }
    template <class U> bool operator==(const fileTextAllocator<U> &) const { return true; }
    template <class U> bool operator!=(const fileTextAllocator<U> &) const { return false; }
};

// The whole text of a file, as the readers take it.
using fileText = std::vector<char, fileTextAllocator<char>>;

// Reads the stream from its current position to its end into data: the
// bytes followed by IMPORT_TEXT_PADDING zero bytes; length is the number of
// bytes read. Works on streams that cannot seek, too. Returns RESULT_OK,
// RESULT_READ_FAILED when a read fails, or RESULT_NO_MEMORY when the stream
// is longer than IMPORT_FILE_SIZE_LIMIT or the memory cannot be had; data is
// empty then.
int readWholeFile(std::FILE *file, fileText &data, uint64_t &length);
// Opens the file (UTF-8 path) and reads it with readWholeFile; a file that
// cannot be opened gives RESULT_READ_FAILED and sets *openFailed when given.
int readWholeFile(const char *path, fileText &data, uint64_t &length, bool *openFailed = nullptr);

// Appends a new output element for the pen to the list: a negative index
// means the project's default pen; for an index past the end of the pen list
// pens are added to the project (addPen) until it exists. False when the
// element, a pen or the list entry cannot be made (nothing is appended then;
// pens added on the way stay) or the index exceeds IMPORT_PEN_INDEX_LIMIT.
bool createEntityForPen(importList &list, int penIndex, projectData *project);
// The output element of the pen (negative: the default pen), made with
// createEntityForPen when the list has none; null when it cannot be made.
entityBase *entityForPen(importList &list, int penIndex, projectData *project);

// With on, appends (x, y, z) with flags 0 to the element's points; without
// on nothing happens (a move with the pen up). A point that is not finite
// is dropped. False only when the array cannot grow; the element is
// unchanged then.
bool appendPoint(entityBase *element, double x, double y, double z, bool on);
// Appends count points to the element's points in one growth of its array.
// False when the array cannot grow (or would pass the largest count); the
// element is unchanged then.
bool appendPoints(entityBase *element, const geometryPoint *points, size_t count);
// Appends a dot at (x, y, z): one point, or the project's custom dot
// (polygon or spiral) with useCustomDot. Its last point carries the jump
// bit. False when the array cannot grow; the element is unchanged then.
bool appendDot(entityBase *element, double x, double y, double z, bool useCustomDot, projectData *project);
// Sets the jump bit on the element's last point, when it has points.
void endStroke(entityBase *element);

// Destroys every element of the list and empties it.
void destroyImportList(importList &list);
// Removes the pens at and after firstIndex from the project's pen list (the
// elements that used them must be gone). Returns how many were removed.
size_t removePensFrom(projectData *project, size_t firstIndex);

// Locale-independent numbers. scanNumber reads, at p and never past end, an
// optional sign, digits with an optional '.', and an optional exponent, the
// way the C library reads decimal numbers in the "C" locale but without
// "inf", "nan" or hexadecimal forms. True with the value and *next behind the
// number; false (nothing consumed) when no number starts at p or the number
// is not finite.
bool scanNumber(const char *p, const char *end, double &value, const char **next);
// An optional sign and decimal digits, saturated at the 64-bit range.
bool scanInteger(const char *p, const char *end, int64_t &value, const char **next);
// The double rounded half away from zero and clamped to the 32-bit range; 0
// for a value that is not a number.
int32_t roundToInt32(double value);

// Scanners of zero-terminated text. findTokenEnd: the first blank or tab;
// findLineEnd: the first CR or LF; null when there is none. skipBlanks: the
// first character that is not a blank, tab, CR or LF (the terminator at the
// end).
const char *findTokenEnd(const char *text);
const char *findLineEnd(const char *text);
const char *skipBlanks(const char *text);

// ASCII letters A to Z to lower case, in place.
void lowerCaseAscii(char *text, size_t length);
// The same, noting in upperCase (one bit per byte, bit i % 64 of word
// i / 64) which bytes were upper-case letters, so that a reader that needs
// the file's own bytes gets them back with restoreUpperCase instead of
// reading the file again.
void lowerCaseAsciiNoting(char *text, size_t length, std::vector<uint64_t> &upperCase);
void restoreUpperCase(char *text, size_t length, const std::vector<uint64_t> &upperCase);
// Whether the text [text, text + length) contains the zero-terminated word.
bool containsText(const char *text, size_t length, const char *word);

// A number as the import's messages print it, with '.' whatever the locale:
// four decimals for any length a drawing can sensibly have, and from a
// thousand kilometres on (where the fixed form would run to hundreds of
// digits for a hostile file's numbers) six significant digits with an
// exponent.
wxString messageNumber(double value);
