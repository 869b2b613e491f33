#pragma once

// The program's translation table. Every text the user sees is written in
// English and passed through translate() before it is shown; the
// translations come from "<base>_<locale>.property" files chosen by the
// user's locale. All instances share one process-wide table: loading through
// any of them adds to it, and entries are never removed while the program
// runs. A text without a translation is returned unchanged.
//
// Line format: `key = value` (split at the first " = "); "\n" stands for a
// line feed in key and value; lines starting with "#" and lines shorter than
// five characters are ignored; trailing white space is dropped first. A later
// line or file with the same key wins.

#include <wx/object.h>
#include <wx/string.h>

class tovaResourceBundle : public wxObject {
public:
    // Loads the file that belongs to the base name and the user's locale.
    explicit tovaResourceBundle(const wxString &baseName);

    // Adds the entries of the base name's file for the user's locale. A
    // missing or unreadable file leaves the table as it was.
    virtual void load(const wxString &baseName);
    // The translation of the text, or the text itself. May be called only
    // on the GUI thread (or with the GUI mutex held): asking for a text
    // enters it into the table.
    virtual wxString translate(const wxString &text);

    // The file chosen for a base name and a canonical locale name such as
    // "de_DE": "<base>_de_DE.property", else "<base>_de.property", else the
    // first directory entry matching "<base name part>_de_*.property".
    // Empty when none exists.
    static wxString findFile(const wxString &baseName, const wxString &localeName);
    // load() for an explicit locale name.
    void loadForLocale(const wxString &baseName, const wxString &localeName);
    // The user's locale as "language_COUNTRY" (or the language alone), found
    // without switching the process locale; empty when it cannot be told.
    static wxString systemLocaleName();

    // Handles one line of a translation file; lineNumber counts from 1 and
    // serves diagnostics only.
    void parseLine(const wxString &line, int lineNumber);

    // Whether a translation may stand for the original: when the original
    // holds printf conversions, the translation must hold conversions of the
    // same kinds for the same arguments, or formatting it would read the
    // arguments wrongly.
    static bool sameConversions(const wxString &original, const wxString &translation);

    // Empties the shared table (tests only; the program never does).
    static void clearTable();
    // The number of entries of the shared table, untranslated ones included.
    static size_t tableSize();
};

// The translation of the text by the installed host (host().translate):
// the program's host owns the run's table, which start-up loads; before
// that, and without a host, the text itself.
wxString translate(const wxString &text);
