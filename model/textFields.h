#pragma once

// Conversions between the program's wide strings and the fixed-size byte
// fields of the project file, the plug-in interfaces and the C library.
// Every function takes the field's size in bytes from the caller; none of
// them keeps anything beyond the call.

#include <wx/string.h>

#include <cstddef>
#include <string>

// Decodes a UTF-16BE field up to its first zero code unit (never past the
// field); malformed units become U+FFFD. An odd size gives the empty text.
wxString utf16beToString(const void *field, size_t size);

// Decodes up to `size` bytes of UTF-8, up to the first zero byte; malformed
// sequences become U+FFFD.
wxString utf8ToString(const void *buffer, size_t size);

// Writes the text as UTF-16BE followed by one zero code unit. An empty text
// zeroes the whole field. A text too long for the field is cut at a
// character boundary (never between the halves of a surrogate pair) so that
// it and its terminator fit; the result tells whether the whole text was
// stored as it is (false also when a zero character ended it early or a lone
// surrogate became U+FFFD), so that callers storing a path can refuse it.
// Bytes after the terminator keep what they held. A field of fewer than two
// bytes takes no text at all.
bool stringToUtf16be(const wxString &text, void *field, size_t size);

// Writes the text as UTF-8, whole characters only, at most size - 1 bytes,
// and a zero byte after them; the rest of the buffer keeps what it held.
// Returns whether the whole text was stored as it is.
bool stringToUtf8(const wxString &text, void *buffer, size_t size);

// Writes the text in the local 8-bit character set (the C library's, as set
// for LC_CTYPE), whole characters only, at most size - 1 bytes, and a zero
// byte after them; the rest of the buffer keeps what it held. A character
// the local set cannot hold is written as '?'. An empty text zeroes the
// buffer. Returns whether the whole text was stored as it is.
bool stringToLocal(const wxString &text, void *buffer, size_t size);

// Compacts a UTF-16BE buffer in place to one byte per code unit (the low
// byte). Kept for plug-in interfaces that expect it; library file names are
// converted with stringToFileName instead.
void utf16beToAscii(void *buffer, size_t size);

// A library or file path as the file system wants it (the platform's
// file-name conversion), for dlopen and fopen. Empty when the path cannot be
// represented or holds a zero character, so that opening it fails instead
// of opening some other file.
std::string stringToFileName(const wxString &path);
