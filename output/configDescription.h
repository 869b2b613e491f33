#pragma once

// The description of an IO plug-in's configuration dialog (laser edition),
// read from the "tova-config" XML the plug-in supplies, without windows: its
// pages, their parameters with types, limits, options, defaults and fonts,
// and the checks and texts with which the dialog's values go back to the
// plug-in. The dialog (app/XMLDecoder) builds its controls from it.
//
// Numbers are held in double precision and written back in the C locale in
// the shortest form that reads back to the same value. A limit that the
// description does not give leaves that side unbounded. A default outside
// its limits or options is clamped and noted in `clampNote`.

#include <wx/string.h>

#include <cstddef>
#include <string>
#include <vector>

enum configParamType {
    CONFIG_TYPE_NONE = 0,
    CONFIG_TYPE_INTEGER = 1,
    CONFIG_TYPE_FLOAT = 2,
    CONFIG_TYPE_STRING = 3,
    CONFIG_TYPE_OPTION = 4,
    CONFIG_TYPE_COLOUR = 5,
    CONFIG_TYPE_CHECKBOX = 6,
    CONFIG_TYPE_ENABLEPANEL = 7,
    CONFIG_TYPE_FILELOAD = 8,
    CONFIG_TYPE_FILESAVE = 9,
    CONFIG_TYPE_DIRSELECT = 10,
    CONFIG_TYPE_FONT = 11
};

// The type number of a keyword (any case); 0 for an unknown one.
int configTypeOfKeyword(const wxString &keyword);
inline bool configTypeIsText(int type)
{
    return type == CONFIG_TYPE_STRING || type == CONFIG_TYPE_FILELOAD || type == CONFIG_TYPE_FILESAVE ||
           type == CONFIG_TYPE_DIRSELECT;
}

struct configParam {
    wxString name; // the key written back
    wxString label; // untranslated
    int type = CONFIG_TYPE_NONE;
    int valueType = 0; // value column: 0 none, 1 integer, 2 float, 3 string
    int intValue = 0; // types 1, 4, 5, 6, 7
    int valueIntValue = 0;
    double floatValue = 0;
    double valueFloatValue = 0;
    // Limits; a side without `has...` is unbounded.
    double min = 0, max = 0, valueMin = 0, valueMax = 0;
    bool hasMin = false, hasMax = false, hasValueMin = false, hasValueMax = false;
    wxString text; // types 3, 8, 9, 10
    wxString unit; // or the file filter of types 8 and 9
    std::vector<wxString> options; // "value" entries of an option, untranslated
    bool disabled = false;
    // The font of a font button, when the description gives one.
    bool hasFont = false;
    int pointSize = 0; // 0: the toolkit's default size
    int style = 90, weight = 90;
    wxString face;
    // Set when the default lay outside the limits or options and was clamped.
    wxString clampNote;

    // Range of an integer control (limits truncated toward zero, held within
    // the int range); an unbounded side is the int range's end.
    int integerMin(bool valueColumn = false) const;
    int integerMax(bool valueColumn = false) const;
};

enum configPageKind {
    CONFIG_PAGE_GENERAL,
    CONFIG_PAGE_STD,
    CONFIG_PAGE_DUAL,
    CONFIG_PAGE_PARAM,
    CONFIG_PAGE_HELP,
    CONFIG_PAGE_UNKNOWN
};

enum configError {
    CONFIG_ERROR_NONE = 0,
    CONFIG_ERROR_TYPE, // unknown type keyword (errorKeyword)
    CONFIG_ERROR_DEFAULT_ORDER // "default" while the type is none or a font
};

struct configHelpRow {
    wxString io; // "IN3", "OUT7": as formatted, not translated
    wxString text; // untranslated
};

// A page's child "name": a title that counts only when the parameters
// before it were all made.
struct configPageName {
    wxString text; // untranslated
    size_t after = 0; // how many of the page's parameters stand before it
};

struct configPage {
    configPageKind kind = CONFIG_PAGE_UNKNOWN;
    bool hasTitle = false; // attribute "text" (untranslated)
    wxString title;
    std::vector<configPageName> names; // children "name", in document order (translated when shown)
    std::vector<configParam> params; // those read before the first error
    std::vector<configHelpRow> help;
    configError error = CONFIG_ERROR_NONE; // what ended the page's parameters
    wxString errorKeyword;
};

class configDescription {
public:
    // Reads a "tova-config" text (may be null). A text the guard refuses or
    // that is not well-formed changes nothing; false then. Otherwise the
    // pages of the last "dialogue" replace those kept (none without one).
    bool parse(const char *utf8);

    bool hasDialogue = false;
    std::vector<configPage> pages;
};

// ---- values ------------------------------------------------------------------

// The shortest C-locale text that reads back to the same double.
std::string formatDoubleC(double value);
// A C-locale text with a fixed number of decimals ("%f" with '.').
std::string formatFixedC(double value, int decimals);
// The value with that many decimals and '.' whatever the locale; a value
// those decimals would change (0.0000004, 1.234567891) in the shortest
// decimal text that reads back to it instead, so a value is never altered
// by being shown or sent.
std::string formatFloatKept(double value, int decimals);
// The text a float parameter is handed to its plug-in as: six decimals
// ("1.500000"), kept as above.
std::string formatConfigFloat(double value);
// A number typed into a float field: the whole text (blanks around it
// allowed) with '.' or ',' as the separator; a finite number only.
bool parseFloatEntry(const wxString &text, double *value);

enum configCheck {
    CONFIG_CHECK_OK = 0,
    CONFIG_CHECK_RANGE, // a number outside the limits
    CONFIG_CHECK_NOT_NUMBER, // a float entry that is no number
    CONFIG_CHECK_SHORT, // fewer characters than "min"
    CONFIG_CHECK_LONG // more characters than "max", or than the plug-in takes
};

// The value text the plug-in can take at most, in bytes.
constexpr size_t CONFIG_VALUE_MAX_BYTES = 1999;

configCheck checkFloatEntry(const configParam &param, const wxString &entry, bool valueColumn, double *value);
configCheck checkTextEntry(const configParam &param, const wxString &entry);

// One key and value text for the plug-in.
struct configPair {
    std::string key;
    std::string value;
};

// The pairs of one parameter, in the order they are sent. `checked` is the
// state of a check box (types 6 and 7); a font button is what `hasFont`
// with a point size above 0 says, its fields the font's.
std::vector<configPair> configPairsOf(const configParam &param, bool checked);
