#pragma once

// Reading the program's small text files (the OEM file, the translation
// files): the bytes are decoded with automatic detection of the encoding (a
// byte-order mark selects UTF-8, UTF-16 or UTF-32, otherwise UTF-8 with a
// single-byte fall-back) and split into lines ending in LF, CR LF or CR. The
// line ends are not part of the lines.

#include <wx/string.h>

#include <cstddef>
#include <vector>

// Files larger than this are not read at all; none of the program's own text
// files comes near it, so a larger one is not one of them.
constexpr size_t TEXT_FILE_MAX_BYTES = 4 * 1024 * 1024;

// Splits decoded text into lines. A final line end does not start another
// line; an empty text has no lines.
std::vector<wxString> splitTextLines(const wxString &text);

// Decodes the bytes of a text file.
wxString decodeTextBytes(const void *bytes, size_t length);

// Reads the whole file into lines. False when it cannot be opened or read, or
// is larger than maxBytes; lines is then empty.
bool readTextFileLines(const wxString &path, std::vector<wxString> &lines, size_t maxBytes = TEXT_FILE_MAX_BYTES);
