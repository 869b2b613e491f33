#pragma once

// The import formats, one row each: the name the file dialog shows, the
// extensions, the content check, the parameter dialog and the reader. The
// import driver's recognition, its second chance and the file dialog's
// wildcard are all read from this table, so a new format is one reader and
// one row.
//
// Recognition: the row tried as an image first (the raster attempt, through
// importUi::loadRasterImage), then the content checks in table order over
// the lower-cased text, then the extensions of the rows whose extensions
// choose them. The extensions of different rows never overlap.
//
// The dialogs are reached through importUi, whose program side shows the
// real ones; the table itself holds no windows.

#include "exchange/importHelpers.h"
#include "exchange/importSVG.h"
#include "exchange/importSettings.h"

#include <wx/string.h>

#include <cstddef>
#include <string>

class entityBase;
class importUi;
class projectData;
class wxImage;

enum importReader : int {
    IMPORT_READER_NONE = 0,
    IMPORT_READER_RASTER,
    IMPORT_READER_RWX,
    IMPORT_READER_STL,
    IMPORT_READER_CLI,
    IMPORT_READER_SVG,
    IMPORT_READER_DXF,
    IMPORT_READER_HPGL,
    IMPORT_READER_CSV,
    IMPORT_READER_XYZ
};

// What a reader gets for one attempt, and the settings its dialog
// confirmed.
struct importJob {
    projectData *project = nullptr;
    const char *path = ""; // the full path, UTF-8
    wxString fileName; // the file's name, for what the import names after it
    char *text = nullptr; // the whole file lower-cased and zero-padded; null when unread
    size_t length = 0; // of the text, padding not counted
    const std::vector<uint64_t> *upperCase = nullptr; // the text's upper-case letters (restoreUpperCase)
    wxImage *image = nullptr; // the raster attempt's image; null otherwise (the raster reader changes it)
    entityBase *delivered = nullptr; // an element the reader made apart from the list
    importList *list = nullptr; // the driver's output elements
    importUi *ui = nullptr;
    // A reader's own account of its failure, where the result code alone
    // would mislead (a limit reached says which): shown after the path
    // instead of the code's message.
    wxString failure;

    hpglImportSettings hpgl;
    csvImportSettings csv;
    dxfImportSettings dxf;
    svgImportSettings svg;
    sliceableImportSettings sliceable;
};

// True when the lower-cased text [text, text + length) is of the format.
using importContentCheck = bool (*)(const char *text, size_t length);
// Asks for the reader's settings (through job.ui) and stores them in the job.
using importDialogHook = void (*)(importJob &job);
// Reads the file into job.list; a result code.
using importReaderCall = int (*)(importJob &job);

struct importFormat {
    importReader reader;
    const char *name; // the file dialog's label
    const char *extensions; // blank-separated, lower case, without the dot
    bool extensionChooses; // false: the extensions only fill the file dialog
    bool triedAsImage; // recognised by loading the file as an image
    importContentCheck content; // null: the content never chooses this row
    bool needsText; // without text the reader fails with RESULT_READ_FAILED, asking nothing
    importDialogHook dialog; // null: no parameters
    importReaderCall read;
    // The content check sees the whole file; the others see the text up to
    // its first zero byte, so binary data never passes for text.
    bool contentSeesBinary = false;
};

// The rows of this edition, in the order of recognition.
struct importFormatList {
    const importFormat *first;
    const importFormat *last;
    const importFormat *begin() const { return first; }
    const importFormat *end() const { return last; }
    size_t size() const { return static_cast<size_t>(last - first); }
};
importFormatList importFormats();

// The row of a reader; null for IMPORT_READER_NONE.
const importFormat *importFormatFor(importReader reader);
// The row tried as an image; null when there is none.
const importFormat *importImageFormat();
// The first row whose content check accepts the lower-cased text; null
// without text or when none does. The checks look at the text up to its
// first zero byte (the rows that read binary data see all of it).
const importFormat *importFormatForContent(const char *text, size_t length);
// The row whose extension ends the path, ignoring case, among the rows whose
// extensions choose them; null when none does (a path shorter than an
// extension matches nothing).
const importFormat *importFormatForExtension(const wxString &path);

// Runs one row: RESULT_READ_FAILED without text when it needs text,
// otherwise its dialog, then its reader.
int runImportFormat(const importFormat &format, importJob &job);

// The row's wildcard: name, '|', then "*.ext;*.EXT" for every extension.
std::string importFormatWildcard(const importFormat &format);
// The import file dialog's wildcard: "All files|*", then every row's
// wildcard, the rows ordered by name.
const std::string &importWildcard();
