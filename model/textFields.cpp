#include "model/textFields.h"

#include <wx/strconv.h>

#include <climits>
#include <cstring>

namespace {

constexpr char32_t replacementChar = 0xFFFD;

bool isHighSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}
bool isSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// Appends one code point to a wide string, as a surrogate pair where
// wchar_t holds UTF-16 units.
void appendCodePoint(std::wstring &out, char32_t c)
{
    if constexpr (sizeof(wchar_t) >= 4) {
        out.push_back(static_cast<wchar_t>(c));
    } else {
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<wchar_t>(c));
        }
    }
}

// Walks the characters of a text as code points. wxString holds UTF-32 here
// but UTF-16 where wchar_t is 16 bits, so a surrogate pair is joined in both
// cases; a lone surrogate or a value outside Unicode comes out as U+FFFD with
// `replaced` set. `step(codePoint, replaced)` returns false to stop.
template <typename Step> void forEachCodePoint(const wxString &text, Step step)
{
    const wxString::const_iterator end = text.end();
    for (wxString::const_iterator it = text.begin(); it != end; ++it) {
        char32_t c = static_cast<char32_t>((*it).GetValue());
        bool replaced = false;
        if (isHighSurrogate(c)) {
            wxString::const_iterator next = it;
            ++next;
            const char32_t low = next != end ? static_cast<char32_t>((*next).GetValue()) : 0;
            if (isLowSurrogate(low)) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                it = next;
            } else {
                c = replacementChar;
                replaced = true;
            }
        } else if (isSurrogate(c) || c > 0x10FFFF) {
            c = replacementChar;
            replaced = true;
        }
        if (!step(c, replaced))
            return;
    }
}

// Encodes the text one code point at a time for as long as each fits:
// encode(c, replaced, units) writes the code point's units (at most 8) and
// returns their number, setting `replaced` when it had to substitute one;
// put(at, units, n) stores them from unit position at on. Stops before a
// zero character (it would end the text when read back) and before the
// first code point that does not fit in `capacity` units. Returns the units
// stored; `whole` tells whether the text went in as it is.
template <typename Unit, typename Encode, typename Put>
size_t encodeWithin(const wxString &text, size_t capacity, bool &whole, Encode encode, Put put)
{
    size_t used = 0;
    whole = true;
    forEachCodePoint(text, [&](char32_t c, bool replaced) {
        if (c == 0) {
            whole = false;
            return false;
        }
        Unit units[MB_LEN_MAX + 8];
        const size_t need = encode(c, replaced, units);
        if (used + need > capacity) {
            whole = false;
            return false;
        }
        put(used, units, need);
        used += need;
        if (replaced)
            whole = false;
        return true;
    });
    return used;
}

// UTF-8 form of one code point; returns the number of bytes (1 to 4).
size_t encodeUtf8(char32_t c, unsigned char out[4])
{
    if (c < 0x80) {
        out[0] = static_cast<unsigned char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}

bool inRange(unsigned char b, unsigned char lo, unsigned char hi)
{
    return b >= lo && b <= hi;
}

} // namespace

wxString utf16beToString(const void *field, size_t size)
{
    if (!field || size % 2 != 0)
        return wxString();
    const unsigned char *bytes = static_cast<const unsigned char *>(field);
    const size_t units = size / 2;
    auto unitAt = [bytes](size_t i) -> char32_t { return static_cast<char32_t>(bytes[2 * i]) << 8 | bytes[2 * i + 1]; };

    size_t end = 0;
    while (end < units && unitAt(end) != 0)
        ++end;

    std::wstring text;
    text.reserve(end);
    for (size_t i = 0; i < end; ++i) {
        char32_t c = unitAt(i);
        if (isHighSurrogate(c) && i + 1 < end && isLowSurrogate(unitAt(i + 1))) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00);
            ++i;
        } else if (isSurrogate(c)) {
            c = replacementChar;
        }
        appendCodePoint(text, c);
    }
    return wxString(text);
}

wxString utf8ToString(const void *buffer, size_t size)
{
    if (!buffer || size == 0)
        return wxString();
    const unsigned char *bytes = static_cast<const unsigned char *>(buffer);
    const void *zero = std::memchr(bytes, 0, size);
    const size_t end = zero ? static_cast<size_t>(static_cast<const unsigned char *>(zero) - bytes) : size;

    // Well-formed sequences only (no overlong forms, surrogates or values
    // beyond U+10FFFF); each maximal ill-formed part becomes one U+FFFD and
    // decoding resumes at the first byte that broke the sequence.
    std::wstring text;
    text.reserve(end);
    size_t i = 0;
    while (i < end) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            appendCodePoint(text, lead);
            ++i;
            continue;
        }
        size_t length;
        char32_t c;
        unsigned char secondLo = 0x80, secondHi = 0xBF;
        if (inRange(lead, 0xC2, 0xDF)) {
            length = 2;
            c = lead & 0x1F;
        } else if (inRange(lead, 0xE0, 0xEF)) {
            length = 3;
            c = lead & 0x0F;
            if (lead == 0xE0)
                secondLo = 0xA0;
            else if (lead == 0xED)
                secondHi = 0x9F;
        } else if (inRange(lead, 0xF0, 0xF4)) {
            length = 4;
            c = lead & 0x07;
            if (lead == 0xF0)
                secondLo = 0x90;
            else if (lead == 0xF4)
                secondHi = 0x8F;
        } else {
            appendCodePoint(text, replacementChar);
            ++i;
            continue;
        }
        size_t taken = 1;
        while (taken < length && i + taken < end) {
            const unsigned char b = bytes[i + taken];
            const bool ok = taken == 1 ? inRange(b, secondLo, secondHi) : inRange(b, 0x80, 0xBF);
            if (!ok)
                break;
            c = (c << 6) | (b & 0x3F);
            ++taken;
        }
        appendCodePoint(text, taken == length ? c : replacementChar);
        i += taken;
    }
    return wxString(text);
}

bool stringToUtf16be(const wxString &text, void *field, size_t size)
{
    if (!field)
        return text.empty();
    unsigned char *bytes = static_cast<unsigned char *>(field);
    if (text.empty()) {
        std::memset(bytes, 0, size);
        return true;
    }
    if (size < 2)
        return false; // not even the terminator fits

    const size_t capacity = size / 2 - 1; // code units before the terminator
    auto putUnit = [bytes](size_t at, char32_t unit) {
        bytes[2 * at] = static_cast<unsigned char>(unit >> 8);
        bytes[2 * at + 1] = static_cast<unsigned char>(unit & 0xFF);
    };
    bool whole = true;
    const size_t used = encodeWithin<char32_t>(
        text, capacity, whole,
        [](char32_t c, bool &, char32_t *units) -> size_t {
            if (c < 0x10000) {
                units[0] = c;
                return 1;
            }
            const char32_t v = c - 0x10000;
            units[0] = 0xD800 + (v >> 10);
            units[1] = 0xDC00 + (v & 0x3FF);
            return 2;
        },
        [&](size_t at, const char32_t *units, size_t n) {
            for (size_t i = 0; i < n; ++i)
                putUnit(at + i, units[i]);
        });
    putUnit(used, 0);
    return whole;
}

bool stringToUtf8(const wxString &text, void *buffer, size_t size)
{
    if (!buffer || size == 0)
        return text.empty();
    unsigned char *bytes = static_cast<unsigned char *>(buffer);
    bool whole = true;
    const size_t used = encodeWithin<unsigned char>(
        text, size - 1, whole, [](char32_t c, bool &, unsigned char *units) { return encodeUtf8(c, units); },
        [bytes](size_t at, const unsigned char *units, size_t n) { std::memcpy(bytes + at, units, n); });
    bytes[used] = 0;
    return whole;
}

bool stringToLocal(const wxString &text, void *buffer, size_t size)
{
    if (!buffer)
        return text.empty();
    char *bytes = static_cast<char *>(buffer);
    if (text.empty()) {
        std::memset(bytes, 0, size);
        return true;
    }
    if (size == 0)
        return false;

    // One character at a time, so that a cut never splits a multi-byte
    // character and a character the local set cannot hold becomes '?'
    // instead of failing the whole text.
    bool whole = true;
    const size_t used = encodeWithin<char>(
        text, size - 1, whole,
        [](char32_t c, bool &replaced, char *units) -> size_t {
            std::wstring one;
            appendCodePoint(one, c);
            const size_t need =
                replaced ? wxCONV_FAILED : wxConvLibc.FromWChar(units, MB_LEN_MAX + 8, one.data(), one.size());
            if (need == wxCONV_FAILED || need == 0) {
                units[0] = '?';
                replaced = true;
                return 1;
            }
            return need;
        },
        [bytes](size_t at, const char *units, size_t n) { std::memcpy(bytes + at, units, n); });
    bytes[used] = 0;
    return whole;
}

void utf16beToAscii(void *buffer, size_t size)
{
    if (!buffer)
        return;
    unsigned char *bytes = static_cast<unsigned char *>(buffer);
    const size_t units = size / 2;
    for (size_t i = 0; i < units; ++i)
        bytes[i] = bytes[2 * i + 1];
}

std::string stringToFileName(const wxString &path)
{
    // A zero character would silently shorten the name to another file's.
    if (path.empty() || path.find(wxUniChar(0)) != wxString::npos)
        return std::string();
    const wxScopedCharBuffer converted = wxConvFile.cWX2MB(path.wx_str());
    if (!converted.data())
        return std::string();
    return std::string(converted.data(), converted.length());
}
