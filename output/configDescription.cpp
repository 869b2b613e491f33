/*
 * Turns the XML description of a plug-in's dialog into pages of parameters, and the dialog's
 * values into checked numbers and key and value texts. configDescription::parse loads the text,
 * finds the last "dialogue" and hands its children to configReadPage, which runs a
 * configParamReader over each "param". Children are read in document order, so a type must stand
 * before the default that depends on it, and clamping waits until limits and options are known.
 * Floating-point text goes through from_chars and to_chars, which ignore the locale. The checks
 * and configPairsOf need only a filled configParam.
 */
#include "output/configDescription.h"

#include "model/textFields.h"
#include "output/xmlGuard.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// An element's name in lower case (ASCII letters only, which is all the
// names we look for use); empty for any other node.
std::string configLowerName(const wxXmlNode *node)
{
    // Text and comment nodes yield an empty name, which matches no wanted name, so callers can
    // compare without testing the node type first.
    if (node->GetType() != wxXML_ELEMENT_NODE)
        return std::string();
    std::string name = node->GetName().utf8_string();
    for (char &c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return name;
}

// The longest leading C-locale decimal number of the text ('.' only), after
// blanks and a sign; 0 when there is none. Numbers beyond the double range
// become the largest finite double of their sign.
double configLeadingNumber(const std::string &text, bool *found = nullptr, size_t *used = nullptr)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r' ||
                                text[at] == '\f' || text[at] == '\v'))
        ++at;
    // The sign is taken off here and put back at the return, because from_chars accepts no leading
    // '+'.
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    // Both outputs are reset before the first return, so a caller that gets 0 can tell "no number"
    // from a real zero.
    if (found)
        *found = false;
    if (used)
        *used = 0;
    // Only digits and a point start a number here: no "inf", "nan" or hex.
    if (at >= text.size() || !(std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == '.'))
        return 0;
    double value = 0;
    const char *first = text.data() + at;
    const auto result = std::from_chars(first, text.data() + text.size(), value, std::chars_format::general);
    // A lone "." passes the test above but converts nothing; it counts as no number.
    if (result.ptr == first)
        return 0;
    // from_chars leaves the value untouched when out of range, so the exponent's sign decides:
    // "1e-400" becomes 0 and "1e400" the largest double. Both still count as found.
    if (result.ec == std::errc::result_out_of_range) {
        // Tiny numbers go to 0, huge ones to the end of the range.
        const char *e = std::find_if(first, result.ptr, [](char c) { return c == 'e' || c == 'E'; });
        const bool tiny = e != result.ptr && e + 1 < result.ptr && e[1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::max();
    }
    if (!std::isfinite(value))
        return 0;
    if (found)
        *found = true;
    // The count runs from the start of the text, blanks and sign included, so a caller can compare
    // it with text.size() to see whether anything follows the number.
    if (used)
        *used = static_cast<size_t>(result.ptr - text.data());
    return negative ? -value : value;
}

// A decimal integer read as strtol reads with base 10, held within the int
// range.
int configLeadingInteger(const std::string &text)
{
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    long long value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        // Holding the value at INT_MAX + 1 after each digit keeps the next multiplication far
        // inside long long, however many digits follow. The one extra step lets "-99999999999"
        // reach INT_MIN exactly, while the final clamp brings the positive case down to INT_MAX.
        value = value * 10 + (text[at] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Cuts toward zero (2.9 gives 2, -2.9 gives -2). Converting a double outside the int range is
// undefined in C++, so both ends are tested first; the negated comparison also catches NaN, which
// ends as INT_MIN.
int configTruncate(double value)
{
    if (!(value > static_cast<double>(INT_MIN)))
        return INT_MIN;
    if (!(value < static_cast<double>(INT_MAX)))
        return INT_MAX;
    return static_cast<int>(value);
}

std::string configUtf8(const wxString &text)
{
    const wxScopedCharBuffer buffer = text.utf8_str();
    return std::string(buffer.data(), buffer.length());
}

// A float default: the whole text as a C-locale number, else with every
// ',' as '.' its longest leading number.
double configFloatDefault(const std::string &text)
{
    // "1,5" reads as 1 with one of three characters used, so it is read again as "1.5". "1.5 mm"
    // also takes the second way and still gives 1.5. Text without a number gives 0.
    size_t used = 0;
    bool found = false;
    const double whole = configLeadingNumber(text, &found, &used);
    if (found && used == text.size())
        return whole;
    std::string commas = text;
    std::replace(commas.begin(), commas.end(), ',', '.');
    return configLeadingNumber(commas);
}

// Fills one configParam from the children of a "param" element. It only borrows the parameter,
// which must outlive it. The caller passes the children in document order to child(), stops at the
// first false and reads error and keywordInError then, or else calls finish() once.
class configParamReader {
public:
    explicit configParamReader(configParam *param) : p(param) {}

    // Sets the type (column 1) or the value column's type (column 2).
    bool parseType(const wxString &keyword, int column)
    {
        const int type = configTypeOfKeyword(keyword);
        // Only these three keywords describe the value column. Any other known keyword in a
        // "valuecol" falls through and replaces the parameter's main type.
        if (column == 2 && (type == CONFIG_TYPE_INTEGER || type == CONFIG_TYPE_FLOAT || type == CONFIG_TYPE_STRING)) {
            p->valueType = type;
            return true;
        }
        if (type == CONFIG_TYPE_NONE) {
            error = CONFIG_ERROR_TYPE;
            keywordInError = keyword;
            return false;
        }
        p->type = type;
        if (type == CONFIG_TYPE_OPTION) {
            // Entries gathered under an earlier "option" type would otherwise mix with those of
            // the new list.
            p->options.clear(); // a new drop-down list
            optionsOpen = true;
        }
        return true;
    }

    bool parseDefault(const wxString &value)
    {
        const std::string text = configUtf8(value);
        // The type read so far picks the field that receives the text. While it is none or a font
        // there is no such field, so a "default" placed before its "type" is an error that ends
        // the page's parameters.
        switch (p->type) {
        case CONFIG_TYPE_STRING:
        case CONFIG_TYPE_FILELOAD:
        case CONFIG_TYPE_FILESAVE:
        case CONFIG_TYPE_DIRSELECT:
            p->text = value;
            return true;
        case CONFIG_TYPE_INTEGER:
        case CONFIG_TYPE_OPTION:
        case CONFIG_TYPE_COLOUR:
        case CONFIG_TYPE_CHECKBOX:
        case CONFIG_TYPE_ENABLEPANEL:
            p->intValue = configLeadingInteger(text);
            return true;
        case CONFIG_TYPE_FLOAT:
            p->floatValue = configFloatDefault(text);
            return true;
        default:
            error = CONFIG_ERROR_DEFAULT_ORDER;
            return false;
        }
    }

    void font()
    {
        // Only the first font element sets the starting values, so "pointsize", "style", "weight"
        // and "face" may come in any order without undoing each other. A "face" alone leaves the
        // point size at 0, and configPairsOf then sends no font pairs.
        if (!p->hasFont) {
            p->hasFont = true;
            p->pointSize = 0;
            p->style = 90;
            p->weight = 90;
        }
    }

    // One child of a "param" element; false at an error.
    bool child(const wxXmlNode *node)
    {
        // Only a bad type or a misplaced default returns false. Elements with unknown names are
        // passed over, so a description may hold more than is understood here.
        const wxString content = node->GetNodeContent();
        const std::string name = configLowerName(node);
        const auto is = [&name](const char *wanted) { return name == wanted; };
        if (is("name"))
            p->name = content;
        else if (is("text"))
            p->label = content;
        else if (is("type"))
            return parseType(content, 1);
        else if (is("default"))
            return parseDefault(content);
        else if (is("min"))
            setLimit(&p->min, &p->hasMin, content);
        else if (is("max"))
            setLimit(&p->max, &p->hasMax, content);
        else if (is("unit") || is("ffilter"))
            p->unit = content;
        else if (is("value")) {
            // Entries count only while the type is an option, so "value" elements before the
            // "type" are dropped. The list stops growing at 10000 entries without an error.
            if (optionsOpen && p->type == CONFIG_TYPE_OPTION && p->options.size() < 10000)
                p->options.push_back(content);
        } else if (is("state")) {
            if (content.IsSameAs("disabled", false))
                p->disabled = true;
        } else if (is("pointsize")) {
            font();
            // The number is cut, not rounded: "12.7" gives 12, and text without a number gives 0.
            p->pointSize = configTruncate(configLeadingNumber(configUtf8(content)));
        } else if (is("style")) {
            font();
            p->style = configTruncate(configLeadingNumber(configUtf8(content)));
        } else if (is("weight")) {
            font();
            p->weight = configTruncate(configLeadingNumber(configUtf8(content)));
        } else if (is("face")) {
            font();
            p->face = content;
        } else if (is("paramcol")) {
            return column(node, 1);
        } else if (is("valuecol")) {
            return column(node, 2);
        }
        return true;
    }

    // The column form: attributes in the order name, type, default, min,
    // max, unit.
    bool column(const wxXmlNode *node, int which)
    {
        wxString value;
        if (which == 1 && node->GetAttribute("name", &value))
            p->name = value;
        // The type must be handled before "default", because parseDefault chooses its field by the
        // type.
        if (node->GetAttribute("type", &value)) {
            if (!parseType(value, which))
                return false;
        } else if (which == 1) {
            // A "paramcol" must name its type: the empty keyword matches nothing, so this records
            // CONFIG_ERROR_TYPE and returns false. A "valuecol" may leave it out.
            return parseType(wxString(), 1);
        }
        if (node->GetAttribute("default", &value) && !parseDefault(value))
            return false;
        if (node->GetAttribute("min", &value))
            setLimit(which == 1 ? &p->min : &p->valueMin, which == 1 ? &p->hasMin : &p->hasValueMin, value);
        if (node->GetAttribute("max", &value))
            setLimit(which == 1 ? &p->max : &p->valueMax, which == 1 ? &p->hasMax : &p->hasValueMax, value);
        if (node->GetAttribute("unit", &value))
            p->unit = value;
        return true;
    }

    // The side counts as given even when the text holds no number; the limit is then 0.
    static void setLimit(double *limit, bool *has, const wxString &text)
    {
        *limit = configLeadingNumber(configUtf8(text));
        *has = true;
    }

    // After the last child: a default outside the limits or the options is
    // clamped, and the clamp noted, where its control would otherwise hold
    // another value without a word (spin control, list) or OK could never
    // take it (a text too long). A float field shows its default as it is
    // and OK checks it against the limits.
    void finish()
    {
        // Stays empty unless something is clamped, so it also serves as the sign that a note is
        // due.
        wxString was;
        if (p->type == CONFIG_TYPE_INTEGER) {
            const int lo = p->integerMin(), hi = p->integerMax();
            // std::clamp is undefined when the lower bound exceeds the upper, so crossed limits
            // leave the default alone. With limits 0 and 10 a default of 15 becomes 10 and the
            // note reads "15".
            if (lo <= hi && (p->intValue < lo || p->intValue > hi)) {
                was = wxString::Format("%d", p->intValue);
                p->intValue = std::clamp(p->intValue, lo, hi);
            }
        } else if (p->type == CONFIG_TYPE_OPTION) {
            const int count = static_cast<int>(p->options.size());
            // The range includes the count itself: with 3 options, 0 to 3 stay as they are and 7
            // becomes 3.
            if (p->intValue < 0 || p->intValue > count) {
                was = wxString::Format("%d", p->intValue);
                p->intValue = std::clamp(p->intValue, 0, count);
            }
        } else if (configTypeIsText(p->type) && p->hasMax) {
            // A maximum of 5.9 keeps 5 characters, and one below 1 cuts nothing; checkTextEntry
            // treats the limit the same way.
            const int most = configTruncate(p->max);
            if (most > 0 && p->text.length() > static_cast<size_t>(most)) {
                was = p->text;
                p->text = p->text.Left(static_cast<size_t>(most));
            }
        }
        if (!was.empty())
            p->clampNote = was;
    }

    configError error = CONFIG_ERROR_NONE;
    wxString keywordInError;

private:
    configParam *p;
    bool optionsOpen = false;
};

// Fills a fresh page from one child of the "dialogue". The kind comes from the element's name and
// decides which children count: help pages take only input and output rows, standard and dual
// pages also take "name" titles, and "param" elements are read on each known kind but help.
void configReadPage(const wxXmlNode *node, configPage *page)
{
    wxString title;
    page->hasTitle = node->GetAttribute("text", &title);
    page->title = title;
    const std::string kind = configLowerName(node);
    if (kind == "general")
        page->kind = CONFIG_PAGE_GENERAL;
    else if (kind == "stdpanel")
        page->kind = CONFIG_PAGE_STD;
    else if (kind == "dualpanel")
        page->kind = CONFIG_PAGE_DUAL;
    else if (kind == "parampanel")
        page->kind = CONFIG_PAGE_PARAM;
    else if (kind == "helppanel")
        page->kind = CONFIG_PAGE_HELP;
    else
        page->kind = CONFIG_PAGE_UNKNOWN;
    // An unknown element or a text or comment node still leaves a page behind, with its kind
    // unknown and no content, so the positions of later pages hold.
    if (page->kind == CONFIG_PAGE_UNKNOWN || node->GetType() != wxXML_ELEMENT_NODE)
        return;
    for (const wxXmlNode *child = node->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE)
            continue;
        const std::string name = configLowerName(child);
        if (page->kind == CONFIG_PAGE_HELP) {
            // "IN0" to "IN7", then "OUT0" to "OUT7", any case.
            for (const char *prefix : {"in", "out"}) {
                const size_t n = std::strlen(prefix);
                // The size is tested first, so name[n] exists. "in3" becomes the row "IN3", while
                // "in8" and "in10" are passed over.
                if (name.size() == n + 1 && name.compare(0, n, prefix) == 0 && name[n] >= '0' && name[n] <= '7')
                    page->help.push_back({wxString(prefix).Upper() + wxString(name[n]), child->GetNodeContent()});
            }
            continue;
        }
        if (name == "name" && (page->kind == CONFIG_PAGE_STD || page->kind == CONFIG_PAGE_DUAL)) {
            // The number of parameters read so far records where the title stands: after two
            // parameters it is 2.
            page->names.push_back({child->GetNodeContent(), page->params.size()});
            continue;
        }
        if (name != "param")
            continue;
        configParam param;
        // Only a starting label: a "text" child read later replaces it.
        child->GetAttribute("text", &param.label);
        configParamReader reader(&param);
        bool ok = true;
        for (const wxXmlNode *item = child->GetChildren(); item && ok; item = item->GetNext())
            if (item->GetType() == wxXML_ELEMENT_NODE)
                ok = reader.child(item);
        // The parameter that failed is dropped, those before it stay, and nothing after it on this
        // page is read, titles included.
        if (!ok) {
            page->error = reader.error;
            page->errorKeyword = reader.keywordInError;
            return; // the page's parameters end here
        }
        // Must run before the move below, since the reader still points at param.
        reader.finish();
        page->params.push_back(std::move(param));
    }
}

} // namespace

int configTypeOfKeyword(const wxString &keyword)
{
    // The order is tied to configParamType: the index plus 1 is the type number, so "option" at
    // index 3 gives 4. A new keyword goes at the end, with a matching enum value and a larger loop
    // bound.
    static const char *const keywords[] = {"integer",     "float",     "string",      "option",
                                           "colorbutton", "checkbox",  "enablepanel", "fileload",
                                           "filesave",    "dirselect", "fontbutton"};
    for (int i = 0; i < 11; ++i)
        if (keyword.IsSameAs(keywords[i], false))
            return i + 1;
    return CONFIG_TYPE_NONE;
}

// finish() clamps defaults with this same range, so a change in the rounding here also changes
// which defaults are altered.
int configParam::integerMin(bool valueColumn) const
{
    const bool has = valueColumn ? hasValueMin : hasMin;
    return has ? configTruncate(valueColumn ? valueMin : min) : INT_MIN;
}

int configParam::integerMax(bool valueColumn) const
{
    const bool has = valueColumn ? hasValueMax : hasMax;
    return has ? configTruncate(valueColumn ? valueMax : max) : INT_MAX;
}

// Works in two steps: everything that can refuse the text comes first and leaves the object
// untouched, and only then are the old pages replaced. A text without a "dialogue" is a success
// with no pages.
bool configDescription::parse(const char *utf8)
{
    if (!utf8)
        return false;
    const size_t length = std::strlen(utf8);
    // The guard must see the text before the XML parser does.
    if (checkXmlText(utf8, length) != XML_GUARD_OK)
        return false;
    wxXmlDocument document;
    {
        wxLogNull quiet; // a broken description is not reported
        // The stream reads the caller's memory without copying it, so it lives only for the load.
        wxMemoryInputStream stream(utf8, length);
        if (!document.Load(stream, "UTF-8") || !document.GetRoot())
            return false;
    }
    // The last "dialogue": the root itself, or below "tova-config" elements.
    const wxXmlNode *dialogue = nullptr;
    // An explicit stack instead of recursion, so deeply nested "tova-config" elements do not use
    // up the call stack in this walk.
    std::vector<const wxXmlNode *> open{document.GetRoot()};
    while (!open.empty()) {
        const wxXmlNode *node = open.back();
        open.pop_back();
        const std::string name = configLowerName(node);
        if (name == "dialogue") {
            // A later match overwrites an earlier one, which makes the last in document order win.
            // The children of a "dialogue" are not searched for further ones.
            dialogue = node;
        } else if (name == "tova-config") {
            // Children in document order: pushed last to first.
            std::vector<const wxXmlNode *> children;
            // With children A, B, C the stack receives C, B, A, so A and all below it are visited
            // before B.
            for (const wxXmlNode *child = node->GetChildren(); child; child = child->GetNext())
                children.push_back(child);
            open.insert(open.end(), children.rbegin(), children.rend());
        }
    }
    // The nodes belong to the local document, so the pages must hold copies of the texts and never
    // node pointers.
    pages.clear();
    hasDialogue = dialogue != nullptr;
    if (!dialogue)
        return true;
    // Every child node counts as a page position, as in document order.
    for (const wxXmlNode *child = dialogue->GetChildren(); child; child = child->GetNext()) {
        configPage page;
        configReadPage(child, &page);
        pages.push_back(std::move(page));
    }
    return true;
}

std::string formatDoubleC(double value)
{
    // The shortest form of a double needs at most 24 characters, so the buffer cannot run out and
    // the result code needs no test.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string formatFixedC(double value, int decimals)
{
    // The largest double has 309 digits before the point, which leaves ample room for six
    // decimals. If a very large number of decimals does not fit, the shortest form is returned
    // instead.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return formatDoubleC(value);
    return std::string(buffer, result.ptr);
}

std::string formatFloatKept(double value, int decimals)
{
    const std::string fixed = formatFixedC(value, decimals);
    // Reading the text back shows whether the decimals lost anything. With six, 1.5 gives
    // "1.500000" and is kept; 0.0000004 gives "0.000000", which reads back as 0, so the form below
    // is used and gives "0.0000004".
    double back = 0;
    const auto read = std::from_chars(fixed.data(), fixed.data() + fixed.size(), back);
    if (read.ec == std::errc() && read.ptr == fixed.data() + fixed.size() && back == value)
        return fixed;
    char buffer[400];
    // Without a precision, to_chars writes as many digits as the value needs, and the fixed format
    // keeps an exponent out of the text.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (written.ec != std::errc())
        return formatDoubleC(value);
    return std::string(buffer, written.ptr);
}

std::string formatConfigFloat(double value)
{
    return formatFloatKept(value, 6);
}

// Stricter than the reading of defaults: after trimming, the whole text must be one number. " 1,5
// " gives 1.5, but "1.5 mm" and "1,234.5" are refused, the latter because it turns into "1.234.5".
// The output is written only on success.
bool parseFloatEntry(const wxString &entry, double *value)
{
    std::string text = configUtf8(entry);
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return false;
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    std::replace(text.begin(), text.end(), ',', '.');
    bool found = false;
    size_t used = 0;
    const double number = configLeadingNumber(text, &found, &used);
    if (!found || used != text.size())
        return false;
    *value = number;
    return true;
}

// Both limits are inclusive: with 0.5 and 2, an entry of 2 passes and 2.01 is out of range. The
// caller's value is written only when the check succeeds, so a refused entry leaves the old number
// in place.
configCheck checkFloatEntry(const configParam &param, const wxString &entry, bool valueColumn, double *value)
{
    double number = 0;
    if (!parseFloatEntry(entry, &number))
        return CONFIG_CHECK_NOT_NUMBER;
    const bool hasMin = valueColumn ? param.hasValueMin : param.hasMin;
    const bool hasMax = valueColumn ? param.hasValueMax : param.hasMax;
    if ((hasMin && number < (valueColumn ? param.valueMin : param.min)) ||
        (hasMax && number > (valueColumn ? param.valueMax : param.max)))
        return CONFIG_CHECK_RANGE;
    *value = number;
    return CONFIG_CHECK_OK;
}

// The limits count characters, while the last test concerns bytes after conversion, so a text
// within "max" can still be too long for the plug-in.
configCheck checkTextEntry(const configParam &param, const wxString &entry)
{
    const double length = static_cast<double>(entry.length());
    if (param.hasMin && length < param.min)
        return CONFIG_CHECK_SHORT;
    if (param.hasMax && param.max >= 1 && length > std::floor(param.max))
        return CONFIG_CHECK_LONG;
    // 1999 bytes of text and one for the terminator, the same size configPairsOf uses for values,
    // so what passes here meets the same buffer there.
    std::vector<char> buffer(CONFIG_VALUE_MAX_BYTES + 1);
    if (!stringToLocal(entry, buffer.data(), buffer.size()))
        return CONFIG_CHECK_LONG;
    return CONFIG_CHECK_OK;
}

namespace {

std::string configLocal(const wxString &text, size_t size)
{
    // Starting from zeros means that a conversion which writes nothing yields an empty text. Its
    // result is not looked at here; entries are judged beforehand by checkTextEntry.
    std::vector<char> buffer(size, '\0');
    stringToLocal(text, buffer.data(), buffer.size());
    return std::string(buffer.data());
}

} // namespace

std::vector<configPair> configPairsOf(const configParam &param, bool checked)
{
    constexpr size_t keySize = 50;
    constexpr size_t valueSize = CONFIG_VALUE_MAX_BYTES + 1;
    const std::string key = configLocal(param.name, keySize);
    std::vector<configPair> pairs;
    // A usable font wins over the type: the four font pairs are sent and the parameter's own key
    // is not.
    if (param.hasFont && param.pointSize > 0) {
        const wxString base = param.name;
        // The suffix is joined to the name before the conversion, so it shares the key's 50 bytes
        // with it.
        pairs.push_back({configLocal(base + "_pointsize", keySize), std::to_string(param.pointSize)});
        pairs.push_back({configLocal(base + "_style", keySize), std::to_string(param.style)});
        pairs.push_back({configLocal(base + "_weight", keySize), std::to_string(param.weight)});
        pairs.push_back({configLocal(base + "_facename", keySize), configLocal(param.face, valueSize)});
        return pairs;
    }
    switch (param.type) {
    case CONFIG_TYPE_INTEGER:
    case CONFIG_TYPE_OPTION:
    case CONFIG_TYPE_COLOUR:
        pairs.push_back({key, std::to_string(param.intValue)});
        break;
    case CONFIG_TYPE_FLOAT:
        // Uses the six-decimal form where that keeps the value: 0.25 is sent as "0.250000".
        pairs.push_back({key, formatConfigFloat(param.floatValue)});
        break;
    case CONFIG_TYPE_STRING:
    case CONFIG_TYPE_FILELOAD:
    case CONFIG_TYPE_FILESAVE:
    case CONFIG_TYPE_DIRSELECT:
        pairs.push_back({key, configLocal(param.text, valueSize)});
        break;
    case CONFIG_TYPE_CHECKBOX:
    case CONFIG_TYPE_ENABLEPANEL:
        // The state comes from the caller, not from intValue, which holds only the description's
        // default unless the caller changes it.
        pairs.push_back({key, checked ? "1" : "0"});
        break;
    case CONFIG_TYPE_FONT: // a font button without a usable font: nothing to say
        break;
    default:
        // A "param" without any "type" is no error while reading, so it can arrive here; its key
        // is sent with an empty value.
        pairs.push_back({key, std::string()});
        break;
    }
    return pairs;
}
