/*
 * Loads a text file in one go: the bytes are checked and read, decoded, then cut into lines. The
 * list is cleared first, so each early failure leaves it empty.
 */
#include "widgets/textFileLines.h"

#include <wx/convauto.h>
#include <wx/file.h>
#include <wx/filefn.h>

std::vector<wxString> splitTextLines(const wxString &text)
{
    std::vector<wxString> lines;
    wxString current;
    bool pending = false; // a line has begun and not been ended yet
    for (auto it = text.begin(); it != text.end(); ++it) {
        const wxUniChar c = *it;
        if (c == '\n' || c == '\r') {
            lines.push_back(current);
            current.clear();
            pending = false;
            if (c == '\r') {
                auto next = it;
                ++next;
                // Steps onto the LF and the loop's increment passes it, so CR LF ends one line,
                // not two.
                if (next != text.end() && *next == '\n')
                    it = next;
            }
        } else {
            current += c;
            pending = true;
        }
    }
    // "a\n" ends with nothing pending and gives one line; "a\nb" still holds "b" and gives two.
    if (pending)
        lines.push_back(current);
    return lines;
}

wxString decodeTextBytes(const void *bytes, size_t length)
{
    if (length == 0)
        return wxString();
    wxConvAuto conversion;
    return wxString(static_cast<const char *>(bytes), conversion, length);
}

bool readTextFileLines(const wxString &path, std::vector<wxString> &lines, size_t maxBytes)
{
    lines.clear();
    if (path.empty() || !wxFileExists(path))
        return false;
    wxFile file;
    if (!file.Open(path, wxFile::read))
        return false;
    const wxFileOffset size = file.Length();
    // A negative length means the size could not be found; it is tested before the cast to
    // unsigned.
    if (size < 0 || static_cast<unsigned long long>(size) > maxBytes)
        return false;
    std::vector<char> bytes(static_cast<size_t>(size));
    if (size > 0 && file.Read(bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return false;
    lines = splitTextLines(decodeTextBytes(bytes.data(), bytes.size()));
    return true;
}
