/*
 * Finds the translation file for the user's locale, reads it into one process-wide table and looks
 * up texts there. Loading runs from the locale name to a file path, then line by line into the
 * table; a failure at any of these steps ends the load quietly with the table as it was. A
 * translation enters only if its printf conversions match those of its key, because callers format
 * the result with the arguments meant for the original. Lookups write to the same table, so
 * reading and loading share state without a lock.
 */
#include "widgets/tovaResourceBundle.h"

#include "model/hostServices.h"
#include "widgets/textFileLines.h"

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/utils.h>

#include <cstdio>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace {

using translationMap = std::unordered_map<wxString, wxString, wxStringHash, wxStringEqual>;

// The one table of the process, shared by every instance.
translationMap &table()
{
    // Built on the first call, so a bundle created during static initialisation already finds a
    // usable table.
    static translationMap entries;
    return entries;
}

// The printf conversions of a text by argument index, each described by its
// length modifier and the kind of value it reads. Nothing when the text holds
// a conversion that must never come from a translation file (%n).
std::optional<std::map<int, wxString>> conversionsOf(const wxString &text)
{
    std::map<int, wxString> result;
    const std::wstring s = text.ToStdWstring();
    const size_t n = s.size();
    // Only conversions without an explicit position, and '*' widths or precisions, advance this
    // counter.
    int nextArgument = 0;
    for (size_t i = 0; i < n; ++i) {
        if (s[i] != L'%')
            continue;
        if (i + 1 < n && s[i + 1] == L'%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        // Digits are a position only if '$' follows, so they are read ahead without moving j:
        // "%2$s" gives position 1, while in "%08d" they are left to be read as flag and width. The
        // bound on value keeps a long run of digits from overflowing int.
        int position = -1;
        {
            size_t k = j;
            int value = 0;
            while (k < n && iswdigit(s[k]) && value < 100000)
                value = value * 10 + (s[k++] - L'0');
            if (k > j && k < n && s[k] == L'$' && value > 0) {
                position = value - 1;
                j = k + 1;
            }
        }
        std::vector<int> starArguments;
        // A space is a flag too, so "50% done" holds the conversion "% d", just as printf reads
        // it.
        while (j < n && wcschr(L"-+ #0'", s[j]))
            ++j;
        // A '*' takes an int argument ahead of the value itself: "%*.*f" yields int, int, double
        // for arguments 0, 1 and 2.
        if (j < n && s[j] == L'*') {
            starArguments.push_back(nextArgument++);
            ++j;
        } else {
            while (j < n && iswdigit(s[j]))
                ++j;
        }
        if (j < n && s[j] == L'.') {
            ++j;
            if (j < n && s[j] == L'*') {
                starArguments.push_back(nextArgument++);
                ++j;
            } else {
                while (j < n && iswdigit(s[j]))
                    ++j;
            }
        }
        std::wstring length;
        // The modifier becomes part of the kind, so "%ld" and "%d" do not match: they read
        // arguments of different sizes.
        while (j < n && wcschr(L"hlLqjzt", s[j]) && length.size() < 2)
            length += s[j++];
        if (j >= n)
            continue; // a lone '%' at the end is literal text
        const wchar_t conversion = s[j];
        wxString kind;
        if (wcschr(L"diouxX", conversion))
            kind = "int";
        else if (wcschr(L"eEfFgGaA", conversion))
            kind = "double";
        else if (conversion == L'c')
            kind = "char";
        else if (conversion == L's')
            kind = "string";
        else if (conversion == L'p')
            kind = "pointer";
        else if (conversion == L'n')
            return std::nullopt;
        else
            continue; // not a conversion: the '%' is literal text
        for (int star : starArguments)
            result[star] = "int";
        // Keyed by argument, not by place in the text, so a translation may reorder: "%2$s %1$d"
        // gives the same map as "%d %s".
        const int argument = position >= 0 ? position : nextArgument++;
        result[argument] = wxString(length) + kind;
        i = j;
    }
    return result;
}

} // namespace

tovaResourceBundle::tovaResourceBundle(const wxString &baseName)
{
    // A virtual call from a constructor runs this class's own load(), even when a derived class
    // overrides it.
    load(baseName);
}

void tovaResourceBundle::load(const wxString &baseName)
{
    loadForLocale(baseName, systemLocaleName());
}

wxString tovaResourceBundle::systemLocaleName()
{
    // The language database knows the installed locales; a locale that is
    // set in the environment but not installed is taken from there, so that
    // the program speaks the user's language even where the C library
    // cannot.
    const int language = wxLocale::GetSystemLanguage();
    if (language != wxLANGUAGE_UNKNOWN && language != wxLANGUAGE_DEFAULT) {
        const wxString name = wxLocale::GetLanguageCanonicalName(language);
        if (!name.empty())
            return name;
    }
    // The order is the precedence POSIX gives these variables; the first one that is not empty
    // decides.
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        wxString value;
        if (!wxGetEnv(variable, &value) || value.empty())
            continue;
        // Drops encoding and modifier: "de_DE.UTF-8" and "de_DE@euro" both become "de_DE".
        value = value.BeforeFirst('.').BeforeFirst('@');
        if (value == "C" || value == "POSIX")
            return wxString();
        return value;
    }
    return wxString();
}

wxString tovaResourceBundle::findFile(const wxString &baseName, const wxString &localeName)
{
    if (baseName.empty() || localeName.empty())
        return wxString();
    const wxString full = baseName + "_" + localeName + ".property";
    if (wxFileName::FileExists(full))
        return full;
    const wxString language = localeName.BeforeFirst('_');
    const wxString byLanguage = baseName + "_" + language + ".property";
    if (wxFileName::FileExists(byLanguage))
        return byLanguage;

    // Any country variant of the language, e.g. "corvane_de_AT.property".
    size_t split = baseName.rfind(wxFileName::GetPathSeparator());
    if (split == wxString::npos)
        split = baseName.rfind('/');
    if (split == wxString::npos)
        split = baseName.rfind('\\');
    // The directory keeps its trailing separator so that an entry name can be appended directly:
    // "lang/corvane" splits into "lang/" and "corvane".
    const wxString directory = split == wxString::npos ? wxString() : baseName.substr(0, split + 1);
    const wxString namePart = split == wxString::npos ? baseName : baseName.substr(split + 1);
    const wxString listed = directory.empty() ? wxString(".") : directory;
    if (!wxDirExists(listed))
        return wxString();
    wxDir dir(listed);
    if (!dir.IsOpened())
        return wxString();
    wxString entry;
    const wxString pattern = namePart + "_" + language + "_*.property";
    if (dir.GetFirst(&entry, pattern, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN))
        return directory + entry;
    return wxString();
}

void tovaResourceBundle::loadForLocale(const wxString &baseName, const wxString &localeName)
{
    const wxString path = findFile(baseName, localeName);
    if (path.empty())
        return;
    std::vector<wxString> lines;
    if (!readTextFileLines(path, lines))
        return;
    int number = 0;
    for (const wxString &line : lines)
        parseLine(line, ++number);
}

void tovaResourceBundle::parseLine(const wxString &rawLine, int lineNumber)
{
    wxString line = rawLine;
    line.Trim(true);
    // "a = b" is the shortest possible entry, hence five. Because trailing space is already gone,
    // "key = " without a value no longer contains the separator and is dropped below.
    if (line.length() < 5 || line[0] == '#')
        return;
    // Done before the split so that keys also hold real line feeds, as the texts passed to
    // translate() do.
    line.Replace("\\n", "\n");
    // The first separator counts, so a value may contain " = " but a key cannot: "a = b = c" maps
    // "a" to "b = c".
    const size_t separator = line.find(" = ");
    if (separator == wxString::npos || separator == 0)
        return;
    const wxString key = line.substr(0, separator);
    const wxString value = line.substr(separator + 3);
    if (!sameConversions(key, value)) {
        // Formatting the translation would read the arguments wrongly; the
        // original text is shown instead.
        std::fprintf(stderr, "translation line %d: conversions differ from the original, ignored\n", lineNumber);
        return;
    }
    table()[key] = value;
}

bool tovaResourceBundle::sameConversions(const wxString &original, const wxString &translation)
{
    const auto a = conversionsOf(original);
    const auto b = conversionsOf(translation);
    // Two texts without conversions give equal empty maps and pass; a %n in either one fails.
    return a && b && *a == *b;
}

wxString tovaResourceBundle::translate(const wxString &text)
{
    if (text.empty())
        return wxString();
    // An unknown text is inserted here with an empty value, which stands for "no translation";
    // parseLine never stores an empty one.
    const wxString &value = table()[text];
    return value.empty() ? text : value;
}

void tovaResourceBundle::clearTable()
{
    table().clear();
}

size_t tovaResourceBundle::tableSize()
{
    return table().size();
}

wxString translate(const wxString &text)
{
    return host().translate(text);
}
