#include "exchange/importSVG.h"

#include "dxf/parseDoubleC.h"
#include "exchange/importUi.h"
#include "model/elementGeometry.h"
#include "model/entityGroup.h"
#include "model/hostServices.h"
#include "model/importedDescriptor.h"
#include "model/penData.h"
#include "model/projectData.h"
#include "model/resultCodes.h"

#include <wx/strconv.h>

#include <expat.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

// Angles as they have always been computed: pi in single precision, used
// in double arithmetic. A full circle takes 101 steps plus the closing point.
constexpr double SVG_ARC_STEP = 0.06283185482025147;
constexpr double SVG_FULL_TURN = 6.2831854820251465;
constexpr double SVG_HALF_PI = 1.5707963705062866;
constexpr double SVG_PI = 3.1415927410125732;
constexpr double SVG_THREE_HALF_PI = 4.71238911151886;
constexpr double SVG_DEGREE = 3.14159265358979323846 / 180.0;
// Curves get 2.4 points per segment of the resolution, at least 6.
constexpr double SVG_CURVE_DENSITY = 2.4;
constexpr int SVG_CURVE_MIN_POINTS = 6;
// Points an element gathers before they go to it in one block, and the
// largest gathering buffer kept for the next group levels.
constexpr size_t PENDING_BLOCK_POINTS = size_t(1) << 16;
constexpr size_t PENDING_KEPT_POINTS = size_t(1) << 17;
// Messages of one import; the rest are only counted.
constexpr int SVG_REPORT_LIMIT = 100;
// Most text that entity references may add to a document, all together.
constexpr double SVG_ENTITY_EXPANSION_LIMIT = double(1 << 24);

const double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// Character classes on plain bytes: never the C library's tests, which
// must not see a negative char.
inline bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
inline bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool startsNumber(char c)
{
    return isDigit(c) || c == '+' || c == '-' || c == '.';
}
inline char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}
inline char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

const char *skipSpaces(const char *p, const char *end)
{
    while (p < end && isSpace(*p))
        ++p;
    return p;
}

// Blanks, then at most one comma and blanks again: what separates numbers.
const char *skipSeparator(const char *p, const char *end)
{
    p = skipSpaces(p, end);
    if (p < end && *p == ',')
        p = skipSpaces(p + 1, end);
    return p;
}

// A number as SVG writes it: an optional sign, digits with at most one
// point, and an exponent when digits follow the 'e'. So "1.5.5" is 1.5 and
// .5, "10-5" is 10 and -5, and "1e-5" is one number. Returns the position
// behind it, or p when no number starts there; a number too large to be
// finite reads as NaN (and so draws nothing).
const char *readNumber(const char *p, const char *end, double &value)
{
    const char *q = p;
    const bool negative = q < end && *q == '-';
    if (q < end && (*q == '+' || *q == '-'))
        ++q;
    int digits = 0;
    int fraction = 0;
    uint64_t mantissa = 0; // exact while digits <= 15
    while (q < end && isDigit(*q)) {
        mantissa = mantissa * 10 + static_cast<uint64_t>(*q - '0');
        ++q;
        ++digits;
    }
    if (q < end && *q == '.') {
        ++q;
        while (q < end && isDigit(*q)) {
            mantissa = mantissa * 10 + static_cast<uint64_t>(*q - '0');
            ++q;
            ++digits;
            ++fraction;
        }
    }
    if (digits == 0)
        return p;
    bool exponent = false;
    if (q < end && (*q == 'e' || *q == 'E')) {
        const char *e = q + 1;
        if (e < end && (*e == '+' || *e == '-'))
            ++e;
        if (e < end && isDigit(*e)) {
            while (e < end && isDigit(*e))
                ++e;
            q = e;
            exponent = true;
        }
    }
    if (!exponent && digits <= 15) {
        // Both operands are exact, so the one rounding of the division gives
        // the correctly rounded value, as the general conversion does.
        static const double powers[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const double v = static_cast<double>(mantissa) / powers[fraction];
        value = negative ? -v : v;
        return q;
    }
    if (!parseFiniteDoubleC(p, q, value))
        value = NOT_A_NUMBER;
    return q;
}

// The next number of a list after its separator; false (p unchanged) when
// none follows.
bool parseSVGNumber(const char *&p, const char *end, double &value)
{
    const char *q = skipSeparator(p, end);
    const char *after = readNumber(q, end, value);
    if (after == q)
        return false;
    p = after;
    return true;
}

// Text of a message: printable ASCII only, at most 199 characters.
std::string printable(const char *p, const char *end)
{
    std::string out;
    for (; p < end && out.size() < 199; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    }
    return out;
}

// Messages of one import share one budget. They are printed together at
// the end, and not at all when the document proves not to be well formed.
class svgReport {
public:
    template <typename... Args> void say(const char *format, Args... args)
    {
        if (count < SVG_REPORT_LIMIT) {
            const int n = std::snprintf(nullptr, 0, format, args...);
            if (n > 0) {
                const size_t at = text.size();
                text.resize(at + static_cast<size_t>(n) + 1);
                std::snprintf(&text[at], static_cast<size_t>(n) + 1, format, args...);
                text.resize(at + static_cast<size_t>(n));
            }
        } else if (count == SVG_REPORT_LIMIT) {
            text += "Further unknown tokens are not reported.\n";
        }
        ++count;
    }
    void print()
    {
        std::fputs(text.c_str(), stdout);
        text.clear();
    }
    int count = 0;

private:
    std::string text;
};

// t = t x u: u acts first.
void compose(svgAffine &t, const svgAffine &u)
{
    const svgAffine r{t.a * u.a + t.c * u.b, t.b * u.a + t.d * u.b,       t.a * u.c + t.c * u.d,
                      t.b * u.c + t.d * u.d, t.a * u.e + t.c * u.f + t.e, t.b * u.e + t.d * u.f + t.f};
    t = r;
}

bool parseTransform(const char *text, size_t length, svgAffine &t, svgReport *report)
{
    const char *p = text;
    const char *end = text + length;
    bool whole = true; // every function was read
    bool unreadableRun = false; // told already, until a function is read again
    for (;;) {
        while (p < end && (isSpace(*p) || *p == ','))
            ++p;
        if (p >= end)
            return whole;
        const char *name = p;
        const char *q = p;
        while (q < end && isLetter(*q))
            ++q;
        const size_t nameLength = static_cast<size_t>(q - name);
        auto is = [&](const char *word) {
            return std::strlen(word) == nameLength && std::memcmp(name, word, nameLength) == 0;
        };
        int most = 0;
        int fewest = 1;
        if (is("matrix"))
            most = 6;
        else if (is("translate") || is("scale"))
            most = 2;
        else if (is("rotate"))
            most = 3;
        q = skipSpaces(q, end);
        double v[6] = {0, 0, 0, 0, 0, 0};
        int count = 0;
        bool readable = most > 0 && q < end && *q == '(';
        if (readable) {
            ++q;
            while (count < most && parseSVGNumber(q, end, v[count]))
                ++count;
            q = skipSpaces(q, end);
            readable = count >= fewest && q < end && *q == ')';
        }
        if (!readable) {
            // Told once, with the rest of the text; the reading goes on a
            // character further, so that the functions after it still
            // apply.
            if (report && !unreadableRun) {
                const std::string rest = printable(p, end);
                report->say("Unknown token %s in matrix definition!\n", rest.c_str());
            }
            whole = false;
            unreadableRun = true;
            ++p;
            continue;
        }
        unreadableRun = false;
        p = q + 1;
        bool finite = true;
        for (int i = 0; i < count; ++i)
            finite = finite && std::isfinite(v[i]);
        if (!finite)
            continue; // a function with a number out of range changes nothing
        svgAffine u;
        if (is("matrix")) {
            u = svgAffine{v[0], v[1], v[2], v[3], v[4], v[5]};
        } else if (is("translate")) {
            u.e = v[0];
            u.f = count > 1 ? v[1] : 0;
        } else if (is("scale")) {
            u.a = v[0];
            u.d = count > 1 ? v[1] : v[0];
        } else {
            // Clockwise on the page (y down), about (cx, cy).
            const double s = std::sin(v[0] * SVG_DEGREE);
            const double c = std::cos(v[0] * SVG_DEGREE);
            const double cx = v[1];
            const double cy = v[2];
            u = svgAffine{c, s, -s, c, cx - c * cx + s * cy, cy - s * cx - c * cy};
        }
        compose(t, u);
    }
}

// The colour keywords of SVG, sorted, with their red, green and blue.
struct svgKeyword {
    const char *name;
    unsigned char r, g, b;
};
const svgKeyword SVG_KEYWORDS[] = {
    {"aliceblue", 240, 248, 255},
    {"antiquewhite", 250, 235, 215},
    {"aqua", 0, 255, 255},
    {"aquamarine", 127, 255, 212},
    {"azure", 240, 255, 255},
    {"beige", 245, 245, 220},
    {"bisque", 255, 228, 196},
    {"black", 0, 0, 0},
    {"blanchedalmond", 255, 235, 205},
    {"blue", 0, 0, 255},
    {"blueviolet", 138, 43, 226},
    {"brown", 165, 42, 42},
    {"burlywood", 222, 184, 135},
    {"cadetblue", 95, 158, 160},
    {"chartreuse", 127, 255, 0},
    {"chocolate", 210, 105, 30},
    {"coral", 255, 127, 80},
    {"cornflowerblue", 100, 149, 237},
    {"cornsilk", 255, 248, 220},
    {"crimson", 220, 20, 60},
    {"cyan", 0, 255, 255},
    {"darkblue", 0, 0, 139},
    {"darkcyan", 0, 139, 139},
    {"darkgoldenrod", 184, 134, 11},
    {"darkgray", 169, 169, 169},
    {"darkgreen", 0, 100, 0},
    {"darkgrey", 169, 169, 169},
    {"darkkhaki", 189, 183, 107},
    {"darkmagenta", 139, 0, 139},
    {"darkolivegreen", 85, 107, 47},
    {"darkorange", 255, 140, 0},
    {"darkorchid", 153, 50, 204},
    {"darkred", 139, 0, 0},
    {"darksalmon", 233, 150, 122},
    {"darkseagreen", 143, 188, 143},
    {"darkslateblue", 72, 61, 139},
    {"darkslategray", 47, 79, 79},
    {"darkslategrey", 47, 79, 79},
    {"darkturquoise", 0, 206, 209},
    {"darkviolet", 148, 0, 211},
    {"deeppink", 255, 20, 147},
    {"deepskyblue", 0, 191, 255},
    {"dimgray", 105, 105, 105},
    {"dimgrey", 105, 105, 105},
    {"dodgerblue", 30, 144, 255},
    {"firebrick", 178, 34, 34},
    {"floralwhite", 255, 250, 240},
    {"forestgreen", 34, 139, 34},
    {"fuchsia", 255, 0, 255},
    {"gainsboro", 220, 220, 220},
    {"ghostwhite", 248, 248, 255},
    {"gold", 255, 215, 0},
    {"goldenrod", 218, 165, 32},
    {"gray", 128, 128, 128},
    {"green", 0, 128, 0},
    {"greenyellow", 173, 255, 47},
    {"grey", 128, 128, 128},
    {"honeydew", 240, 255, 240},
    {"hotpink", 255, 105, 180},
    {"indianred", 205, 92, 92},
    {"indigo", 75, 0, 130},
    {"ivory", 255, 255, 240},
    {"khaki", 240, 230, 140},
    {"lavender", 230, 230, 250},
    {"lavenderblush", 255, 240, 245},
    {"lawngreen", 124, 252, 0},
    {"lemonchiffon", 255, 250, 205},
    {"lightblue", 173, 216, 230},
    {"lightcoral", 240, 128, 128},
    {"lightcyan", 224, 255, 255},
    {"lightgoldenrodyellow", 250, 250, 210},
    {"lightgray", 211, 211, 211},
    {"lightgreen", 144, 238, 144},
    {"lightgrey", 211, 211, 211},
    {"lightpink", 255, 182, 193},
    {"lightsalmon", 255, 160, 122},
    {"lightseagreen", 32, 178, 170},
    {"lightskyblue", 135, 206, 250},
    {"lightslategray", 119, 136, 153},
    {"lightslategrey", 119, 136, 153},
    {"lightsteelblue", 176, 196, 222},
    {"lightyellow", 255, 255, 224},
    {"lime", 0, 255, 0},
    {"limegreen", 50, 205, 50},
    {"linen", 250, 240, 230},
    {"magenta", 255, 0, 255},
    {"maroon", 128, 0, 0},
    {"mediumaquamarine", 102, 205, 170},
    {"mediumblue", 0, 0, 205},
    {"mediumorchid", 186, 85, 211},
    {"mediumpurple", 147, 112, 219},
    {"mediumseagreen", 60, 179, 113},
    {"mediumslateblue", 123, 104, 238},
    {"mediumspringgreen", 0, 250, 154},
    {"mediumturquoise", 72, 209, 204},
    {"mediumvioletred", 199, 21, 133},
    {"midnightblue", 25, 25, 112},
    {"mintcream", 245, 255, 250},
    {"mistyrose", 255, 228, 225},
    {"moccasin", 255, 228, 181},
    {"navajowhite", 255, 222, 173},
    {"navy", 0, 0, 128},
    {"oldlace", 253, 245, 230},
    {"olive", 128, 128, 0},
    {"olivedrab", 107, 142, 35},
    {"orange", 255, 165, 0},
    {"orangered", 255, 69, 0},
    {"orchid", 218, 112, 214},
    {"palegoldenrod", 238, 232, 170},
    {"palegreen", 152, 251, 152},
    {"paleturquoise", 175, 238, 238},
    {"palevioletred", 219, 112, 147},
    {"papayawhip", 255, 239, 213},
    {"peachpuff", 255, 218, 185},
    {"peru", 205, 133, 63},
    {"pink", 255, 192, 203},
    {"plum", 221, 160, 221},
    {"powderblue", 176, 224, 230},
    {"purple", 128, 0, 128},
    {"red", 255, 0, 0},
    {"rosybrown", 188, 143, 143},
    {"royalblue", 65, 105, 225},
    {"saddlebrown", 139, 69, 19},
    {"salmon", 250, 128, 114},
    {"sandybrown", 244, 164, 96},
    {"seagreen", 46, 139, 87},
    {"seashell", 255, 245, 238},
    {"sienna", 160, 82, 45},
    {"silver", 192, 192, 192},
    {"skyblue", 135, 206, 235},
    {"slateblue", 106, 90, 205},
    {"slategray", 112, 128, 144},
    {"slategrey", 112, 128, 144},
    {"snow", 255, 250, 250},
    {"springgreen", 0, 255, 127},
    {"steelblue", 70, 130, 180},
    {"tan", 210, 180, 140},
    {"teal", 0, 128, 128},
    {"thistle", 216, 191, 216},
    {"tomato", 255, 99, 71},
    {"turquoise", 64, 224, 208},
    {"violet", 238, 130, 238},
    {"wheat", 245, 222, 179},
    {"white", 255, 255, 255},
    {"whitesmoke", 245, 245, 245},
    {"yellow", 255, 255, 0},
    {"yellowgreen", 154, 205, 50},
};
static_assert(sizeof SVG_KEYWORDS / sizeof SVG_KEYWORDS[0] == 147, "the SVG colour keywords");

// Colours light in every channel would vanish on the canvas: they become
// light grey.
uint32_t packSVGColour(int red, int green, int blue)
{
    if (red > 208 && green > 208 && blue > 208)
        return 0xD0D0D0;
    return penColour(static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue));
}

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    const char l = lower(c);
    return (l >= 'a' && l <= 'f') ? l - 'a' + 10 : -1;
}

// "rgb(" has been read: three numbers, each optionally with '%', then ')'.
bool readRgb(const char *p, const char *end, int rgb[3])
{
    for (int i = 0; i < 3; ++i) {
        double v = 0;
        const char *q = i == 0 ? skipSpaces(p, end) : skipSeparator(p, end);
        const char *after = readNumber(q, end, v);
        if (after == q || !std::isfinite(v))
            return false;
        p = after;
        if (p < end && *p == '%') {
            v = v * 255.0 / 100.0;
            ++p;
        }
        v = std::round(v);
        rgb[i] = v < 0 ? 0 : (v > 255 ? 255 : static_cast<int>(v));
    }
    p = skipSpaces(p, end);
    return p < end && *p == ')';
}

// The text without blanks at either end.
void trim(const char *&p, const char *&end)
{
    while (p < end && isSpace(*p))
        ++p;
    while (end > p && isSpace(end[-1]))
        --end;
}

bool equalsNoCase(const char *p, const char *end, const char *word)
{
    const size_t n = std::strlen(word);
    if (static_cast<size_t>(end - p) != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (lower(p[i]) != word[i])
            return false;
    return true;
}

// The value of the first declaration of the property in a style text
// ("stroke:#f00;fill:none"), without blanks around it; false when the
// style declares no such property.
bool styleProperty(const char *p, const char *end, const char *property, const char *&value, const char *&valueEnd)
{
    while (p < end) {
        const char *declarationEnd = static_cast<const char *>(std::memchr(p, ';', static_cast<size_t>(end - p)));
        if (!declarationEnd)
            declarationEnd = end;
        const char *colon = static_cast<const char *>(std::memchr(p, ':', static_cast<size_t>(declarationEnd - p)));
        if (colon) {
            const char *name = p;
            const char *nameEnd = colon;
            trim(name, nameEnd);
            if (equalsNoCase(name, nameEnd, property)) {
                value = colon + 1;
                valueEnd = declarationEnd;
                trim(value, valueEnd);
                return true;
            }
        }
        p = declarationEnd < end ? declarationEnd + 1 : end;
    }
    return false;
}

// What a node passes on to its children of the properties that decide
// whether a shape is drawn at all. The root's own attributes are not read.
struct svgPaintState {
    bool hidden = false; // visibility hidden or collapse
    bool noFill = false; // fill none (the initial fill is black)
    bool noStroke = true; // stroke none (the initial value)
    bool paintUnknown = false; // a class may paint it through a style sheet, which is not read

    bool drawn() const { return !hidden && (paintUnknown || !noFill || !noStroke); }
};

// The value of a property for one node: its declaration in the style
// attribute, which wins, else the attribute of that name; false when the
// node gives neither.
bool nodeProperty(const char *attribute, size_t attributeLength, const char *style, size_t styleLength,
                  const char *property, const char *&value, const char *&valueEnd)
{
    if (style && styleProperty(style, style + styleLength, property, value, valueEnd))
        return true;
    if (!attribute)
        return false;
    value = attribute;
    valueEnd = attribute + attributeLength;
    trim(value, valueEnd);
    return true;
}

// Whether the document may be handed to the XML reader: entity
// declarations are allowed (drawing programs declare a few for their name
// spaces) as long as their expansion stays bounded; parameter entities and
// entity values that reference other entities are refused, and so is a
// document whose references could add more than the expansion limit.
bool entitiesAreBounded(const char *text, size_t length)
{
    const char *end = text + length;
    size_t longestValue = 0;
    bool declared = false;
    for (const char *p = text; p < end;) {
        const char *open = static_cast<const char *>(std::memchr(p, '<', static_cast<size_t>(end - p)));
        if (!open)
            break;
        p = open + 1;
        if (end - open < 8 || open[1] != '!' || !equalsNoCase(open + 2, open + 8, "entity"))
            continue;
        declared = true;
        const char *q = skipSpaces(open + 8, end);
        if (q < end && *q == '%')
            return false;
        while (q < end && !isSpace(*q) && *q != '"' && *q != '\'' && *q != '>')
            ++q;
        q = skipSpaces(q, end);
        if (q < end && (*q == '"' || *q == '\'')) {
            const char quote = *q;
            const char *close = static_cast<const char *>(std::memchr(q + 1, quote, static_cast<size_t>(end - q - 1)));
            if (!close)
                return false;
            // No references inside a value, not even character references,
            // which could spell one.
            if (std::memchr(q + 1, '&', static_cast<size_t>(close - q - 1)) ||
                std::memchr(q + 1, '%', static_cast<size_t>(close - q - 1)))
                return false;
            longestValue = std::max(longestValue, static_cast<size_t>(close - q - 1));
            p = close + 1;
        }
    }
    if (!declared)
        return true;
    size_t references = 0;
    for (const char *p = text; p < end; ++p)
        references += *p == '&';
    return static_cast<double>(references) * static_cast<double>(longestValue) <= SVG_ENTITY_EXPANSION_LIMIT;
}

// The node kinds the walk tells apart.
enum class svgKind : uint8_t {
    rect,
    line,
    circle,
    ellipse,
    polyline,
    polygon,
    path,
    group,
    skipped,
    unknown,
    text,
    cdata
};

// The kind of an element name: ASCII letters in any case; a name with any
// other byte, or longer than any known one, is unknown.
svgKind kindOfName(const char *name, size_t n)
{
    char buffer[12];
    if (n == 0 || n >= sizeof buffer)
        return svgKind::unknown;
    for (size_t i = 0; i < n; ++i) {
        if (static_cast<unsigned char>(name[i]) >= 0x80)
            return svgKind::unknown;
        buffer[i] = lower(name[i]);
    }
    buffer[n] = '\0';
    struct entry {
        const char *name;
        svgKind kind;
    };
    static const entry kinds[] = {
        {"rect", svgKind::rect},       {"line", svgKind::line},         {"circle", svgKind::circle},
        {"ellipse", svgKind::ellipse}, {"polyline", svgKind::polyline}, {"polygon", svgKind::polygon},
        {"path", svgKind::path},       {"g", svgKind::group},           {"metadata", svgKind::skipped},
        {"defs", svgKind::skipped},    {"title", svgKind::skipped}};
    for (const entry &k : kinds)
        if (std::strcmp(k.name, buffer) == 0)
            return k.kind;
    return svgKind::unknown;
}

// Parsed UTF-8 as the scanners' bytes: ASCII as it is, every other
// character one byte that no scanner takes for part of a number, a name or
// a separator. Quotes are dropped, as values quoted once more inside the
// attribute still read. Writes at most n bytes to out; returns how many.
size_t cleanSVGValue(const char *p, size_t n, char *out)
{
    char *o = out;
    size_t i = 0;
    // Eight bytes at a time while they are plain ASCII without quotes, as
    // nearly all of a drawing's path data is.
    constexpr uint64_t ones = 0x0101010101010101ull;
    constexpr uint64_t highs = 0x8080808080808080ull;
    auto holds = [](uint64_t word, unsigned char c) {
        const uint64_t x = word ^ (ones * c);
        return ((x - ones) & ~x & highs) != 0;
    };
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        if ((word & highs) != 0 || holds(word, '"') || holds(word, '\''))
            break;
        std::memcpy(o, &word, 8);
        o += 8;
    }
    for (; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c < 0x80) {
            if (c != '"' && c != '\'')
                *o++ = static_cast<char>(c);
        } else if (c >= 0xC0) {
            *o++ = '\x1a'; // the lead byte stands for the character; the rest follow it
        }
    }
    return static_cast<size_t>(o - out);
}

// The attributes the walk reads; all others are not kept.
enum svgAttributeName : uint8_t {
    SVG_ID,
    SVG_TRANSFORM,
    SVG_STROKE,
    SVG_FILL,
    SVG_STYLE,
    SVG_X,
    SVG_Y,
    SVG_WIDTH,
    SVG_HEIGHT,
    SVG_RX,
    SVG_RY,
    SVG_X1,
    SVG_Y1,
    SVG_X2,
    SVG_Y2,
    SVG_CX,
    SVG_CY,
    SVG_R,
    SVG_POINTS,
    SVG_D,
    SVG_DISPLAY,
    SVG_VISIBILITY,
    SVG_CLASS,
    SVG_ATTRIBUTE_COUNT
};

int attributeIndex(const char *name)
{
    static const char *const names[SVG_ATTRIBUTE_COUNT] = {
        "id", "transform", "stroke", "fill", "style", "x", "y",      "width", "height",  "rx",         "ry",   "x1",
        "y1", "x2",        "y2",     "cx",   "cy",    "r", "points", "d",     "display", "visibility", "class"};
    for (int i = 0; i < SVG_ATTRIBUTE_COUNT; ++i)
        if (names[i][0] == name[0] && std::strcmp(name, names[i]) == 0)
            return i;
    return -1;
}

struct svgStoredAttribute {
    svgAttributeName which;
    uint32_t length;
    const char *value; // the id as parsed UTF-8, the others as bytes (cleanSVGValue)
};

// One node of the parsed document: an element (by kind), or a run of text
// or a CDATA section between elements. The parser fills a node completely
// before it links it into the tree, and marks an element closed once all
// its children are linked; the walk reads nodes only through those links.
struct svgNode {
    std::atomic<const svgNode *> firstChild{nullptr};
    std::atomic<const svgNode *> next{nullptr};
    std::atomic<bool> closed{false};
    svgKind kind = svgKind::unknown;
    uint8_t attributeCount = 0;
    uint32_t nameLength = 0; // unknown elements: the name as bytes, for the report
    const char *name = nullptr;
    const svgStoredAttribute *attributes = nullptr;
};

// The attributes of one element, as the walk reads them.
struct svgAttributes {
    const char *value[SVG_ATTRIBUTE_COUNT] = {};
    size_t length[SVG_ATTRIBUTE_COUNT] = {};
};

// Memory of the parsed document in blocks that never move, so that the
// walk can read what the parser has finished while the parser goes on.
class svgArena {
public:
    void *allocate(size_t bytes, size_t alignment)
    {
        if (bytes > BLOCK / 4) {
            blocks_.emplace_back(new char[bytes + alignment]);
            return align(blocks_.back().get(), alignment);
        }
        char *start = next_ ? align(next_, alignment) : nullptr;
        if (!start || bytes > static_cast<size_t>(end_ - start)) {
            blocks_.emplace_back(new char[BLOCK]);
            next_ = blocks_.back().get();
            end_ = next_ + BLOCK;
            start = align(next_, alignment);
        }
        next_ = start + bytes;
        last_ = start;
        return start;
    }
    // Gives back the end of the allocation made last, of which only `used`
    // bytes were needed.
    void shrinkLast(char *start, size_t used)
    {
        if (start == last_ && start + used <= next_)
            next_ = start + used;
    }

private:
    static constexpr size_t BLOCK = size_t(1) << 20;
    static char *align(char *p, size_t alignment)
    {
        const uintptr_t a = reinterpret_cast<uintptr_t>(p);
        return p + ((alignment - a % alignment) % alignment);
    }
    std::vector<std::unique_ptr<char[]>> blocks_;
    char *next_ = nullptr;
    char *end_ = nullptr;
    char *last_ = nullptr; // the block allocation made last
};

static_assert(std::is_trivially_destructible<svgNode>::value &&
                  std::is_trivially_destructible<svgStoredAttribute>::value,
              "the arena frees nodes without destroying them");

enum class svgParse { wellFormed, malformed, noMemory, tooDeep };

// The parsed document. With a tree it is built on a thread of its own
// while the walk follows behind: the walk waits for each node it reads to
// be linked and for each group to be closed, so the two overlap on a large
// file. Nothing the walk builds is kept unless the whole text proves well
// formed. Text nodes are made as the toolkit's document tree makes them: a
// run of character data between markup becomes one node unless its first
// piece is blank; comments and processing instructions end a run; CDATA
// sections are nodes of their own. References to entities declared in the
// document stay unexpanded in character data (they do expand in attribute
// values).
class svgDocument {
public:
    ~svgDocument() { finish(); }

    // Parses the text on the calling thread up to the root element's start
    // tag, and no further: recognition needs the root's name only.
    // wellFormed when that tag was read.
    svgParse check(const char *text, size_t length)
    {
        keepTree_ = false;
        run(text, length);
        return outcome_;
    }
    // Starts building the tree (on a thread of its own when one can be
    // made, else right here). The text must outlive the document.
    void startParsing(const char *text, size_t length);
    // Waits for the parse to end and tells how it ended.
    svgParse finish()
    {
        if (parser_.joinable())
            parser_.join();
        return outcome_;
    }

    bool rootIsSvg() const { return rootIsSvg_; }
    // The root element, once there; nullptr when the parse ended without one.
    const svgNode *waitForRoot() const;
    // The child of parent after previous (its first child without previous)
    // once the parser has linked it; nullptr when parent has no more (or the
    // parse ended, well formed or not).
    const svgNode *nextChild(const svgNode *parent, const svgNode *previous) const;

    static void attributesOf(const svgNode &node, svgAttributes &out)
    {
        for (uint32_t i = 0; i < node.attributeCount; ++i) {
            const svgStoredAttribute &a = node.attributes[i];
            out.value[a.which] = a.value;
            out.length[a.which] = a.length;
        }
    }

private:
    static void XMLCALL onStart(void *data, const XML_Char *name, const XML_Char **attributes);
    static void XMLCALL onEnd(void *data, const XML_Char *name);
    static void XMLCALL onText(void *data, const XML_Char *text, int length);
    static void XMLCALL onStartCdata(void *data);
    static void XMLCALL onEndOfRun(void *data);
    static void XMLCALL onComment(void *data, const XML_Char *text);
    static void XMLCALL onInstruction(void *data, const XML_Char *target, const XML_Char *text);
    static void XMLCALL onDefault(void *data, const XML_Char *text, int length);
    static int XMLCALL onUnknownEncoding(void *data, const XML_Char *name, XML_Encoding *info);

    void run(const char *text, size_t length);
    svgParse parse(const char *text, size_t length);
    svgNode *newNode(svgKind kind);
    void link(svgNode *node);
    void start(const XML_Char *name, const XML_Char **attributes);
    void fail();
    // Tells a waiting walk that the tree has grown.
    void publish();
    void waitBeyond(uint64_t seen, int &spins) const;
    // What look() finds once the parser has linked it; when done (or the
    // parse's end) says nothing more will be linked, the last look's find.
    template <typename Look> const svgNode *waitFor(Look look, const std::atomic<bool> *done) const;

    XML_Parser xml_ = nullptr;
    bool keepTree_ = true;
    bool noMemory_ = false;
    bool rootIsSvg_ = false;
    bool seenRoot_ = false;
    bool inRun_ = false; // character data goes on the text node made last
    bool tooDeep_ = false;
    bool stoppedAtRoot_ = false; // a check that has what it needs
    uint64_t events_ = 0; // calls of the parser's handlers, to tell a piece that completed nothing
    int depth_ = 0; // of the element being read
    svgArena arena_;
    std::vector<svgNode *> open_; // open elements, innermost last
    std::vector<svgNode *> lastChild_; // the last child of each open element

    // Between the parser and the walk.
    std::thread parser_;
    svgParse outcome_ = svgParse::malformed; // set before finished_
    std::atomic<const svgNode *> root_{nullptr};
    std::atomic<bool> finished_{false};
    std::atomic<uint64_t> progress_{0};
    mutable std::atomic<bool> waiting_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable grown_;
};

void svgDocument::publish()
{
    progress_.fetch_add(1, std::memory_order_seq_cst);
    if (waiting_.load(std::memory_order_seq_cst)) {
        std::lock_guard<std::mutex> lock(mutex_);
        grown_.notify_one();
    }
}

// Spins a little before sleeping: the parser is mostly just ahead.
void svgDocument::waitBeyond(uint64_t seen, int &spins) const
{
    if (++spins < 256) {
        std::this_thread::yield();
        return;
    }
    waiting_.store(true, std::memory_order_seq_cst);
    {
        std::unique_lock<std::mutex> lock(mutex_);
        grown_.wait(lock, [&] { return progress_.load(std::memory_order_seq_cst) != seen; });
    }
    waiting_.store(false, std::memory_order_seq_cst);
    spins = 0;
}

template <typename Look> const svgNode *svgDocument::waitFor(Look look, const std::atomic<bool> *done) const
{
    // Mostly the parser is ahead: then the node is there at the first look
    // and the counter the parser writes is left alone.
    if (const svgNode *node = look())
        return node;
    int spins = 0;
    for (;;) {
        const uint64_t seen = progress_.load(std::memory_order_seq_cst);
        if (const svgNode *node = look())
            return node;
        // Closing comes after the last link, so a second look is final.
        if ((done && done->load(std::memory_order_acquire)) || finished_.load(std::memory_order_acquire))
            return look();
        waitBeyond(seen, spins);
    }
}

const svgNode *svgDocument::waitForRoot() const
{
    return waitFor([&] { return root_.load(std::memory_order_acquire); }, nullptr);
}

const svgNode *svgDocument::nextChild(const svgNode *parent, const svgNode *previous) const
{
    return waitFor(
        [&] {
            return previous ? previous->next.load(std::memory_order_acquire)
                            : parent->firstChild.load(std::memory_order_acquire);
        },
        &parent->closed);
}

void svgDocument::fail()
{
    noMemory_ = true;
    XML_StopParser(xml_, XML_FALSE);
}

svgNode *svgDocument::newNode(svgKind kind)
{
    svgNode *node = new (arena_.allocate(sizeof(svgNode), alignof(svgNode))) svgNode;
    node->kind = kind;
    return node;
}

// Links a node that is complete into the tree.
void svgDocument::link(svgNode *node)
{
    if (!open_.empty()) {
        svgNode *&last = lastChild_.back();
        if (last)
            last->next.store(node, std::memory_order_release);
        else
            open_.back()->firstChild.store(node, std::memory_order_release);
        last = node;
    } else if (!root_.load(std::memory_order_relaxed)) {
        root_.store(node, std::memory_order_release);
    }
    publish();
}

void svgDocument::start(const XML_Char *name, const XML_Char **attributes)
{
    inRun_ = false;
    // The walk goes down the tree recursively; a deeper document is not read.
    if (++depth_ > SVG_DEPTH_LIMIT) {
        tooDeep_ = true;
        XML_StopParser(xml_, XML_FALSE);
        return;
    }
    const size_t nameLength = std::strlen(name);
    if (!seenRoot_) {
        seenRoot_ = true;
        rootIsSvg_ = nameLength == 3 && equalsNoCase(name, name + 3, "svg");
    }
    if (!keepTree_) {
        stoppedAtRoot_ = true;
        XML_StopParser(xml_, XML_FALSE);
        return;
    }
    const svgKind kind = kindOfName(name, nameLength);
    svgNode *node = newNode(kind);
    if (kind == svgKind::unknown) {
        char *bytes = static_cast<char *>(arena_.allocate(nameLength, 1));
        const size_t n = cleanSVGValue(name, nameLength, bytes);
        arena_.shrinkLast(bytes, n);
        node->name = bytes;
        node->nameLength = static_cast<uint32_t>(n);
    }
    int which[SVG_ATTRIBUTE_COUNT];
    const XML_Char *value[SVG_ATTRIBUTE_COUNT];
    int count = 0;
    bool seen[SVG_ATTRIBUTE_COUNT] = {};
    for (const XML_Char **a = attributes; a[0]; a += 2) {
        const int index = attributeIndex(a[0]);
        if (index < 0 || seen[index])
            continue;
        seen[index] = true;
        which[count] = index;
        value[count++] = a[1];
    }
    if (count > 0) {
        auto *stored = static_cast<svgStoredAttribute *>(
            arena_.allocate(sizeof(svgStoredAttribute) * static_cast<size_t>(count), alignof(svgStoredAttribute)));
        for (int i = 0; i < count; ++i) {
            const size_t n = std::strlen(value[i]);
            if (n >= UINT32_MAX)
                throw std::bad_alloc();
            char *bytes = static_cast<char *>(arena_.allocate(n, 1));
            size_t kept = n;
            if (which[i] == SVG_ID)
                std::memcpy(bytes, value[i], n);
            else
                kept = cleanSVGValue(value[i], n, bytes);
            arena_.shrinkLast(bytes, kept);
            stored[i].which = static_cast<svgAttributeName>(which[i]);
            stored[i].length = static_cast<uint32_t>(kept);
            stored[i].value = bytes;
        }
        node->attributes = stored;
        node->attributeCount = static_cast<uint8_t>(count);
    }
    // Linked once complete: the walk may read it from now on.
    link(node);
    open_.push_back(node);
    lastChild_.push_back(nullptr);
}

void XMLCALL svgDocument::onStart(void *data, const XML_Char *name, const XML_Char **attributes)
{
    auto *document = static_cast<svgDocument *>(data);
    ++document->events_;
    try {
        document->start(name, attributes);
    } catch (const std::exception &) {
        document->fail();
    }
}

void XMLCALL svgDocument::onEnd(void *data, const XML_Char *)
{
    auto *document = static_cast<svgDocument *>(data);
    ++document->events_;
    document->inRun_ = false;
    if (document->tooDeep_)
        return;
    --document->depth_;
    if (document->keepTree_ && !document->open_.empty()) {
        svgNode *node = document->open_.back();
        document->open_.pop_back();
        document->lastChild_.pop_back();
        node->closed.store(true, std::memory_order_release);
        document->publish();
    }
}

void XMLCALL svgDocument::onText(void *data, const XML_Char *text, int length)
{
    auto *document = static_cast<svgDocument *>(data);
    ++document->events_;
    if (!document->keepTree_ || document->inRun_ || document->open_.empty())
        return;
    bool blank = true;
    for (int i = 0; i < length && blank; ++i)
        blank = isSpace(text[i]);
    if (blank)
        return;
    try {
        svgNode *node = document->newNode(svgKind::text);
        node->closed.store(true, std::memory_order_relaxed);
        document->link(node);
        document->inRun_ = true;
    } catch (const std::exception &) {
        document->fail();
    }
}

void XMLCALL svgDocument::onStartCdata(void *data)
{
    auto *document = static_cast<svgDocument *>(data);
    ++document->events_;
    if (!document->keepTree_ || document->open_.empty())
        return;
    try {
        svgNode *node = document->newNode(svgKind::cdata);
        node->closed.store(true, std::memory_order_relaxed);
        document->link(node);
        document->inRun_ = true;
    } catch (const std::exception &) {
        document->fail();
    }
}

void XMLCALL svgDocument::onEndOfRun(void *data)
{
    auto *document = static_cast<svgDocument *>(data);
    ++document->events_;
    document->inRun_ = false;
}

void XMLCALL svgDocument::onComment(void *data, const XML_Char *)
{
    onEndOfRun(data);
}

void XMLCALL svgDocument::onInstruction(void *data, const XML_Char *, const XML_Char *)
{
    onEndOfRun(data);
}

// Having a default handler keeps references to declared entities in
// character data unexpanded; what reaches it is not content.
void XMLCALL svgDocument::onDefault(void *data, const XML_Char *, int)
{
    ++static_cast<svgDocument *>(data)->events_;
}

// Single-byte encodings the parser does not know itself, by the toolkit's
// converters: a byte the encoding does not define takes the character of
// the byte before it, and a name no converter knows reads as Latin-1.
int XMLCALL svgDocument::onUnknownEncoding(void *, const XML_Char *name, XML_Encoding *info)
{
    wxCSConv conv(wxString(name, wxConvLibc));
    char single[2] = {0, 0};
    wchar_t wide[10] = {0};
    info->map[0] = 0;
    for (int i = 1; i < 256; ++i) {
        single[0] = static_cast<char>(i);
        if (conv.MB2WC(wide, single, 2) == wxCONV_FAILED)
            info->map[i] = -1;
        info->map[i] = static_cast<int>(wide[0]);
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return 1;
}

svgParse svgDocument::parse(const char *text, size_t length)
{
    std::unique_ptr<std::remove_pointer<XML_Parser>::type, void (*)(XML_Parser)> parser(XML_ParserCreate(nullptr),
                                                                                        XML_ParserFree);
    if (!parser)
        return svgParse::noMemory;
    xml_ = parser.get();
    XML_SetUserData(xml_, this);
    XML_SetElementHandler(xml_, onStart, onEnd);
    XML_SetCharacterDataHandler(xml_, onText);
    XML_SetCdataSectionHandler(xml_, onStartCdata, onEndOfRun);
    XML_SetCommentHandler(xml_, onComment);
    XML_SetProcessingInstructionHandler(xml_, onInstruction);
    XML_SetDefaultHandler(xml_, onDefault);
    XML_SetUnknownEncodingHandler(xml_, onUnknownEncoding, nullptr);
    // In pieces, so that the parser's own buffer stays small. A token that
    // spans pieces (a path's data of many megabytes) is scanned again from
    // its start with every further piece, so a piece in which the parser
    // completed nothing at all makes the next one twice as long: the token
    // is then scanned a few times over, not once per piece (which grows
    // with the square of its length).
    constexpr size_t firstPiece = size_t(1) << 16;
    constexpr size_t largestPiece = size_t(1) << 30;
    size_t piece = firstPiece;
    size_t done = 0;
    do {
        const size_t n = std::min(piece, length - done);
        const bool last = done + n == length;
        const uint64_t eventsBefore = events_;
        if (XML_Parse(xml_, text + done, static_cast<int>(n), last) != XML_STATUS_OK) {
            if (stoppedAtRoot_)
                return svgParse::wellFormed;
            return tooDeep_ ? svgParse::tooDeep : noMemory_ ? svgParse::noMemory : svgParse::malformed;
        }
        done += n;
        piece = events_ == eventsBefore ? std::min(piece * 2, largestPiece) : firstPiece;
    } while (done < length);
    return seenRoot_ ? svgParse::wellFormed : svgParse::malformed;
}

// The whole parse, ending with the outcome told to the walk, whatever happens.
void svgDocument::run(const char *text, size_t length)
{
    svgParse outcome = svgParse::noMemory;
    try {
        outcome = parse(text, length);
    } catch (const std::exception &) {
        outcome = svgParse::noMemory;
    }
    outcome_ = outcome;
    finished_.store(true, std::memory_order_release);
    progress_.fetch_add(1, std::memory_order_seq_cst);
    std::lock_guard<std::mutex> lock(mutex_);
    grown_.notify_all();
}

void svgDocument::startParsing(const char *text, size_t length)
{
    keepTree_ = true;
    try {
        parser_ = std::thread([this, text, length] { run(text, length); });
    } catch (const std::system_error &) {
        run(text, length); // no thread to be had: the walk then reads a finished tree
    }
}

// Completes the elements of finished group levels on worker threads: each
// gets its points in one block of the size needed and its transformed
// points and bounds. Fresh memory is most of what a large import costs, and
// so it is taken on other cores while the walk goes on. Small imports are
// completed right away on the walk's own thread; workers start one by one
// as the points handed over grow. Until finish() an element handed over is
// the workers' alone.
class svgPointWorkers {
public:
    ~svgPointWorkers() { finish(); }

    // Hands the element a copy of the points.
    void submit(entityBase *element, const std::vector<geometryPoint> &points);
    // Completes all work handed over and stops the workers.
    void finish();
    // Whether points could not be handed to an element.
    bool appendFailed() const { return appendFailed_.load(); }
    // Whether an element's transformed points could not be allocated.
    bool updateFailed() const { return updateFailed_.load(); }

private:
    // Elements with their points, one after the other in one buffer.
    struct batch {
        std::vector<entityBase *> elements;
        std::vector<size_t> ends;
        std::vector<geometryPoint> points;
    };

    void completeAll(batch &work);
    void send();
    void run();

    // Points handed over per further worker.
    static constexpr uint64_t POINTS_PER_WORKER = uint64_t(1) << 17;
    // Points of one batch, and the batches that may wait before the walk's
    // thread completes a batch itself.
    static constexpr size_t BATCH_POINTS = size_t(1) << 14;
    static constexpr size_t QUEUED_BATCHES = 16;

    batch gathering_;
    uint64_t submitted_ = 0;
    size_t workerLimit_ = 0;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<batch> queue_;
    std::vector<batch> spares_; // emptied batches, their buffers kept
    bool stopping_ = false;
    std::atomic<bool> appendFailed_{false};
    std::atomic<bool> updateFailed_{false};
};

void svgPointWorkers::completeAll(batch &work)
{
    size_t begin = 0;
    for (size_t i = 0; i < work.elements.size(); ++i) {
        entityBase *element = work.elements[i];
        if (!appendPoints(element, work.points.data() + begin, work.ends[i] - begin))
            appendFailed_.store(true);
        begin = work.ends[i];
        if (element->transformedPoints)
            vado_geom_release(element->transformedPoints);
        element->transformedPoints = nullptr;
        if (element->updateGeometryUnreported(true) != RESULT_OK)
            updateFailed_.store(true);
    }
    work.elements.clear();
    work.ends.clear();
    work.points.clear();
    if (work.points.capacity() > 4 * BATCH_POINTS)
        return; // a batch with an unusually large element is not kept
    std::lock_guard<std::mutex> lock(mutex_);
    if (spares_.size() < QUEUED_BATCHES + 2)
        spares_.push_back(std::move(work));
}

void svgPointWorkers::submit(entityBase *element, const std::vector<geometryPoint> &points)
{
    gathering_.points.insert(gathering_.points.end(), points.begin(), points.end());
    gathering_.ends.push_back(gathering_.points.size());
    gathering_.elements.push_back(element);
    submitted_ += points.size();
    if (gathering_.points.size() >= BATCH_POINTS)
        send();
}

void svgPointWorkers::send()
{
    if (gathering_.elements.empty())
        return;
    batch work;
    std::swap(work, gathering_);
    // The first worker starts with the first full batch.
    const uint64_t wanted = submitted_ >= BATCH_POINTS ? 1 + submitted_ / POINTS_PER_WORKER : 0;
    if (workerLimit_ == 0) {
        const unsigned cores = std::thread::hardware_concurrency();
        // The parser and the walk have a core each.
        workerLimit_ = cores > 3 ? std::min<size_t>(cores - 2, 6) : 1;
    }
    while (threads_.size() < std::min<uint64_t>(wanted, workerLimit_)) {
        try {
            threads_.emplace_back([this] { run(); });
        } catch (const std::system_error &) {
            workerLimit_ = threads_.size();
        }
    }
    bool queued = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!threads_.empty() && queue_.size() < QUEUED_BATCHES) {
            queue_.push_back(std::move(work));
            queued = true;
        }
        if (!spares_.empty()) {
            gathering_ = std::move(spares_.back());
            spares_.pop_back();
        }
    }
    if (queued)
        ready_.notify_one();
    else
        completeAll(work); // no workers yet, or they are behind: this thread helps
}

void svgPointWorkers::run()
{
    for (;;) {
        batch work;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        completeAll(work);
    }
}

void svgPointWorkers::finish()
{
    send();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread &thread : threads_)
        thread.join();
    threads_.clear();
    // No worker left: whatever is still queued is done here.
    for (batch &work : queue_)
        completeAll(work);
    queue_.clear();
    stopping_ = false;
}

class svgReader {
public:
    svgReader(projectData *project, const svgImportSettings &settings) : project(project)
    {
        auto clamp = [](double v, double low, double high, double fallback) {
            if (!std::isfinite(v))
                return fallback;
            return v < low ? low : (v > high ? high : v);
        };
        const svgImportSettings start;
        scale = clamp(settings.scaleFactor, 0.0001, 250, start.scaleFactor);
        const double resolution = clamp(settings.curveResolution, 3.0 / 300.0, 1000.0 / 300.0, start.curveResolution);
        segmentsPerUnit = resolution * scale;
        maxSegments = settings.maxSegments < 10 ? 10 : (settings.maxSegments > 1000 ? 1000 : settings.maxSegments);
        separateByColour = settings.separateByColour;
        hierarchyToGroups = settings.hierarchyToGroups;
        curve.resize(static_cast<size_t>(maxSegments));
    }

    // Walks the children of the parent node into the group. ownsGroup: this
    // walk is the group's own (not a walk of a "g" into its parent's group
    // without hierarchy), so at its end it hands the group's elements their
    // points and clears out the ones left empty.
    int importSVGNodes(entityGroup *group, const svgDocument &document, const svgNode *parent,
                       const svgAffine &parentMatrix, int depth, bool ownsGroup,
                       const svgPaintState &inherited = svgPaintState());
    void printReport() { report.print(); }
    // Completes the elements handed to the workers; false when points could
    // not be handed over. An element whose transformed points could not be
    // allocated is reported.
    bool finishElements()
    {
        workers.finish();
        if (workers.updateFailed())
            host().showError(RESULT_NO_MEMORY, wxString());
        return !workers.appendFailed();
    }

private:
    entityBase *newElement(entityGroup *group);
    entityBase *firstElement(entityGroup *group);
    entityBase *elementForColour(entityBase *current, entityGroup *group, const char *value, const char *valueEnd,
                                 const wxString &nodeName);
    bool newPen(uint32_t colour, penData *&pen);
    void dropEmptyElements(entityGroup *group, size_t from);
    std::vector<geometryPoint> &pendingOf(entityBase *element);
    bool hasPoints(entityBase *element);
    void handOver(size_t from);

    int walkChildren(entityGroup *group, const svgDocument &document, const svgNode *parent,
                     const svgAffine &parentMatrix, int depth, const svgPaintState &inherited);
    // Whether the node is left out with all it holds (display none); else
    // its paint state, from the inherited one, in state.
    static bool notDisplayed(const svgAttributes &attributes, const svgPaintState &inherited, svgPaintState &state);
    int shape(svgKind kind, entityBase *element, const svgAttributes &attributes);
    int rect(const svgAttributes &attributes);
    int pointList(const char *p, const char *end, bool close);
    int path(const char *p, const char *end);
    void cubic(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3);
    void quadratic(double x0, double y0, double x1, double y1, double x2, double y2);
    void flatten(const double *control, int order, double length);

    static double number(const svgAttributes &attributes, int which);
    // A point in the node's SVG coordinates, through the node's transform
    // and the scale into millimetres with y turned over; points that are
    // not finite are dropped.
    void addSVGPoint(double x, double y)
    {
        const double px = (matrix.a * x + matrix.c * y + matrix.e) * scale;
        const double py = -(matrix.b * x + matrix.d * y + matrix.f) * scale;
        if (!std::isfinite(px) || !std::isfinite(py))
            return;
        geometryPoint p{};
        p.x = px;
        p.y = py;
        points->push_back(p);
    }
    void addSVGArc(double cx, double cy, double rx, double ry, double from, double to, bool close);
    // The cosines and sines of the angles an arc from `from` to `to` steps
    // through, worked out once per import: the arcs of circles and rounded
    // corners always start and end at the same angles.
    struct arcAngles {
        double from, to;
        std::vector<double> cosines, sines;
    };
    const arcAngles &anglesOf(double from, double to);
    std::vector<arcAngles> arcs;
    // The stroke ends at the last point drawn, of this shape or before it.
    void endStroke()
    {
        if (!points->empty())
            points->back().flags |= VADO_PT_JUMP;
        else
            ::endStroke(target);
    }

    projectData *project;
    double scale = 0.2;
    double segmentsPerUnit = 0;
    int maxSegments = 10;
    bool separateByColour = true;
    bool hierarchyToGroups = true;

    svgAffine matrix; // of the node being read
    entityBase *target = nullptr; // the element that receives the shape
    std::vector<geometryPoint> *points = nullptr; // the target's points not yet handed over
    std::vector<geometryPoint> curve;

    // The points of the elements of the group levels being read stay here
    // until their level is done and then go to each element in one block of
    // the size it needs: growing every element shape by shape would leave
    // the heap full of the blocks it outgrew, and fresh memory is what a
    // large import spends most of its time on. Entries of inner levels lie
    // above those of outer ones; the vectors are kept for the next levels.
    struct pendingPoints {
        entityBase *element = nullptr;
        std::vector<geometryPoint> points;
    };
    std::vector<pendingPoints> pending;
    size_t pendingUsed = 0;
    svgPointWorkers workers;
    svgReport report;
};

entityBase *svgReader::newElement(entityGroup *group)
{
    entityPrimary *element = new entityPrimary(project, group);
    element->descriptor = importedDescriptor();
    group->addChild(element, element->descriptor, false, false);
    return element;
}

entityBase *svgReader::firstElement(entityGroup *group)
{
    for (entityBase *child : group->children)
        if (!isGroupElement(child))
            return child;
    return newElement(group);
}

bool svgReader::newPen(uint32_t colour, penData *&pen)
{
    // Every colour of every group level gets a pen of its own; a hostile
    // file with more colours than pens may exist shares the pens made.
    if (project->pens.size() > static_cast<size_t>(IMPORT_PEN_INDEX_LIMIT)) {
        const int same = findPenByColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF, project);
        pen = project->pens[same >= 0 ? static_cast<size_t>(same) : project->pens.size() - 1];
        return true;
    }
    wxString name;
    if (!addPen(name, project))
        return false;
    const int index = static_cast<int>(project->pens.size()) - 1;
    setPenColour(index, colour, project);
    pen = project->pens.back();
    return true;
}

entityBase *svgReader::elementForColour(entityBase *current, entityGroup *group, const char *value,
                                        const char *valueEnd, const wxString &nodeName)
{
    const uint32_t colour = svgColourWord(value, static_cast<size_t>(valueEnd - value));
    penData *pen = nullptr;
    // An element that has no points yet is taken over by the colour.
    if (!hasPoints(current)) {
        if (!newPen(colour, pen))
            return nullptr;
        current->name = nodeName;
        current->descriptor = importedDescriptor();
        current->pen = pen;
        return current;
    }
    for (entityBase *child : group->children)
        if (!isGroupElement(child) && child->pen && child->pen->onColour == colour)
            return child;
    if (!newPen(colour, pen))
        return nullptr;
    entityBase *element = newElement(group);
    element->name = nodeName;
    element->pen = pen;
    return element;
}

std::vector<geometryPoint> &svgReader::pendingOf(entityBase *element)
{
    for (size_t i = pendingUsed; i > 0; --i)
        if (pending[i - 1].element == element)
            return pending[i - 1].points;
    if (pendingUsed == pending.size())
        pending.emplace_back();
    pendingPoints &entry = pending[pendingUsed++];
    entry.element = element;
    entry.points.clear();
    return entry.points;
}

bool svgReader::hasPoints(entityBase *element)
{
    if (element->pointCount > 0)
        return true;
    for (size_t i = pendingUsed; i > 0; --i)
        if (pending[i - 1].element == element)
            return !pending[i - 1].points.empty();
    return false;
}

// Hands the elements of the entries from `from` on to the workers with
// their pending points and frees those entries.
void svgReader::handOver(size_t from)
{
    for (size_t i = from; i < pendingUsed; ++i) {
        if (pending[i].element)
            workers.submit(pending[i].element, pending[i].points);
        pending[i].element = nullptr;
        pending[i].points.clear();
        // A level's exceptionally large buffer is not kept for the rest.
        if (pending[i].points.capacity() > PENDING_KEPT_POINTS)
            std::vector<geometryPoint>().swap(pending[i].points);
    }
    pendingUsed = from;
}

// Before the level's elements are handed over: those that got no point go,
// and so do their entries. The group's bounds are not recomputed, as the
// workers may still be completing elements of the groups below.
void svgReader::dropEmptyElements(entityGroup *group, size_t from)
{
    std::vector<entityBase *> empty;
    for (entityBase *child : group->children)
        if (!isGroupElement(child) && !hasPoints(child))
            empty.push_back(child);
    for (entityBase *child : empty) {
        for (size_t i = from; i < pendingUsed; ++i)
            if (pending[i].element == child)
                pending[i].element = nullptr;
        group->discardChild(child);
    }
}

int svgReader::importSVGNodes(entityGroup *group, const svgDocument &document, const svgNode *parent,
                              const svgAffine &parentMatrix, int depth, bool ownsGroup, const svgPaintState &inherited)
{
    if (depth > SVG_DEPTH_LIMIT)
        return RESULT_UNSUPPORTED_VARIANT;
    const size_t ownPending = pendingUsed;
    int result = walkChildren(group, document, parent, parentMatrix, depth, inherited);
    if (ownsGroup) {
        // Also after an error: the entries must not outlive the level, whose
        // elements the caller may destroy.
        dropEmptyElements(group, ownPending);
        handOver(ownPending);
    }
    return result;
}

bool svgReader::notDisplayed(const svgAttributes &attributes, const svgPaintState &inherited, svgPaintState &state)
{
    const char *style = attributes.value[SVG_STYLE];
    const size_t styleLength = attributes.length[SVG_STYLE];
    const char *value = nullptr;
    const char *valueEnd = nullptr;
    auto property = [&](int attribute, const char *name) {
        return nodeProperty(attributes.value[attribute], attributes.length[attribute], style, styleLength, name, value,
                            valueEnd);
    };
    if (property(SVG_DISPLAY, "display") && equalsNoCase(value, valueEnd, "none"))
        return true;
    state = inherited;
    if (property(SVG_VISIBILITY, "visibility")) {
        if (equalsNoCase(value, valueEnd, "hidden") || equalsNoCase(value, valueEnd, "collapse"))
            state.hidden = true;
        else if (equalsNoCase(value, valueEnd, "visible"))
            state.hidden = false;
    }
    if (property(SVG_FILL, "fill") && !equalsNoCase(value, valueEnd, "inherit"))
        state.noFill = equalsNoCase(value, valueEnd, "none");
    if (property(SVG_STROKE, "stroke") && !equalsNoCase(value, valueEnd, "inherit"))
        state.noStroke = equalsNoCase(value, valueEnd, "none");
    if (attributes.value[SVG_CLASS])
        state.paintUnknown = true;
    return false;
}

int svgReader::walkChildren(entityGroup *group, const svgDocument &document, const svgNode *parent,
                            const svgAffine &parentMatrix, int depth, const svgPaintState &inherited)
{
    entityBase *current = firstElement(group);
    static const wxString unnamed("svg sub"); // made once: a conversion from the locale each time costs
    int result = RESULT_OK;
    for (const svgNode *child = document.nextChild(parent, nullptr); child && result == RESULT_OK;
         child = document.nextChild(parent, child)) {
        const svgNode &node = *child;
        if (node.kind == svgKind::text || node.kind == svgKind::cdata) {
            // Text between the shapes is reported by the name the
            // toolkit's tree gives such nodes.
            report.say("Unknown token %s found!\n", node.kind == svgKind::text ? "text" : "cdata");
            continue;
        }
        svgAttributes attributes;
        document.attributesOf(node, attributes);
        // What a viewer does not draw is not marked either: hidden layers,
        // hidden shapes and shapes painted with neither fill nor stroke.
        svgPaintState paint;
        if (notDisplayed(attributes, inherited, paint))
            continue;
        const bool isShape =
            node.kind != svgKind::group && node.kind != svgKind::skipped && node.kind != svgKind::unknown;
        if (isShape && !paint.drawn())
            continue;
        wxString idName;
        if (attributes.value[SVG_ID])
            idName = wxString::FromUTF8(attributes.value[SVG_ID], attributes.length[SVG_ID]);
        const wxString *nodeName = attributes.value[SVG_ID] ? &idName : &unnamed;

        svgAffine nodeMatrix = parentMatrix;
        if (attributes.value[SVG_TRANSFORM])
            parseTransform(attributes.value[SVG_TRANSFORM], attributes.length[SVG_TRANSFORM], nodeMatrix, &report);

        if (separateByColour) {
            const char *value = nullptr;
            const char *valueEnd = nullptr;
            auto usable = [&](int which) {
                if (!attributes.value[which])
                    return false;
                value = attributes.value[which];
                valueEnd = value + attributes.length[which];
                trim(value, valueEnd);
                return !equalsNoCase(value, valueEnd, "none");
            };
            bool chosen = usable(SVG_STROKE) || usable(SVG_FILL);
            if (!chosen && attributes.value[SVG_STYLE]) {
                const char *style = attributes.value[SVG_STYLE];
                const char *styleEnd = style + attributes.length[SVG_STYLE];
                chosen =
                    (styleProperty(style, styleEnd, "stroke", value, valueEnd) &&
                     !equalsNoCase(value, valueEnd, "none")) ||
                    (styleProperty(style, styleEnd, "fill", value, valueEnd) && !equalsNoCase(value, valueEnd, "none"));
                if (!chosen)
                    current = firstElement(group);
            }
            if (chosen) {
                current = elementForColour(current, group, value, valueEnd, *nodeName);
                if (!current)
                    return RESULT_NOT_FOUND;
            }
        }

        const svgKind kind = node.kind;
        bool named = true;
        switch (kind) {
        case svgKind::skipped:
            named = false;
            break;
        case svgKind::unknown: {
            const char *name = node.name;
            report.say("Unknown token %s found!\n", printable(name, name + node.nameLength).c_str());
            named = false;
            break;
        }
        case svgKind::group:
            if (hierarchyToGroups) {
                std::unique_ptr<entityGroup> nested(new entityGroup(project, group));
                nested->name = *nodeName;
                try {
                    result = importSVGNodes(nested.get(), document, child, nodeMatrix, depth + 1, true, paint);
                } catch (...) {
                    workers.finish(); // nothing below may be worked on once it is destroyed
                    throw;
                }
                // Groups that hold nothing leave nothing behind, and neither
                // does a group that ended in an error.
                if (result == RESULT_OK && nested->getChildCount() > 0) {
                    entityGroup *made = nested.release();
                    group->addChild(made, made->descriptor, false, false);
                } else if (result != RESULT_OK) {
                    workers.finish();
                }
            } else {
                result = importSVGNodes(group, document, child, nodeMatrix, depth + 1, false, paint);
            }
            break;
        default:
            matrix = nodeMatrix;
            result = shape(kind, current, attributes);
            break;
        }
        // The element is named after the last node read while it was
        // current; skipped nodes leave its name.
        if (named && current->name != *nodeName)
            current->name = *nodeName;
    }
    return result;
}

double svgReader::number(const svgAttributes &attributes, int which)
{
    const char *value = attributes.value[which];
    if (!value)
        return 0;
    const char *end = value + attributes.length[which];
    const char *p = skipSpaces(value, end);
    double v = 0;
    if (readNumber(p, end, v) == p)
        return 0;
    return v;
}

const svgReader::arcAngles &svgReader::anglesOf(double from, double to)
{
    for (const arcAngles &known : arcs)
        if (known.from == from && known.to == to)
            return known;
    arcAngles angles{from, to, {}, {}};
    for (double a = from; a < to; a += SVG_ARC_STEP) {
        angles.cosines.push_back(std::cos(a));
        angles.sines.push_back(std::sin(a));
    }
    arcs.push_back(std::move(angles));
    return arcs.back();
}

void svgReader::addSVGArc(double cx, double cy, double rx, double ry, double from, double to, bool close)
{
    const arcAngles &angles = anglesOf(from, to);
    for (size_t i = 0; i < angles.cosines.size(); ++i)
        addSVGPoint(cx + rx * angles.cosines[i], cy + ry * angles.sines[i]);
    if (close)
        addSVGPoint(cx + rx, cy);
}

int svgReader::shape(svgKind kind, entityBase *element, const svgAttributes &at)
{
    target = element;
    points = &pendingOf(element);
    int result = RESULT_OK;
    switch (kind) {
    case svgKind::rect:
        result = rect(at);
        break;
    case svgKind::line:
        addSVGPoint(number(at, SVG_X1), number(at, SVG_Y1));
        addSVGPoint(number(at, SVG_X2), number(at, SVG_Y2));
        endStroke();
        break;
    case svgKind::circle:
    case svgKind::ellipse: {
        const double cx = number(at, SVG_CX);
        const double cy = number(at, SVG_CY);
        double rx = 0, ry = 0;
        if (kind == svgKind::circle) {
            rx = ry = number(at, SVG_R);
        } else {
            rx = number(at, SVG_RX);
            ry = number(at, SVG_RY);
        }
        if (rx > 0 && ry > 0) {
            addSVGArc(cx, cy, rx, ry, 0, SVG_FULL_TURN, true);
            endStroke();
        }
        break;
    }
    case svgKind::polyline:
    case svgKind::polygon:
        if (at.value[SVG_POINTS])
            result =
                pointList(at.value[SVG_POINTS], at.value[SVG_POINTS] + at.length[SVG_POINTS], kind == svgKind::polygon);
        break;
    case svgKind::path:
        if (at.value[SVG_D])
            result = path(at.value[SVG_D], at.value[SVG_D] + at.length[SVG_D]);
        break;
    default:
        break;
    }
    // What the shape drew stays, also when its data ended in an error. An
    // element that gathers many points gets them in large blocks.
    if (points->size() >= PENDING_BLOCK_POINTS) {
        if (!appendPoints(element, points->data(), points->size()))
            return RESULT_NO_MEMORY;
        points->clear();
    }
    return result;
}

int svgReader::rect(const svgAttributes &at)
{
    const double x = number(at, SVG_X);
    const double y = number(at, SVG_Y);
    const double w = number(at, SVG_WIDTH);
    const double h = number(at, SVG_HEIGHT);
    // A radius that is missing (or negative) is the other one; radii are at
    // most half the side.
    double rx = at.value[SVG_RX] ? number(at, SVG_RX) : -1;
    double ry = at.value[SVG_RY] ? number(at, SVG_RY) : -1;
    if (!(rx >= 0))
        rx = ry;
    if (!(ry >= 0))
        ry = rx;
    rx = std::min(rx, w / 2);
    ry = std::min(ry, h / 2);
    if (rx > 0 && ry > 0) {
        addSVGPoint(x + rx, y);
        addSVGArc(x + w - rx, y + ry, rx, ry, -SVG_HALF_PI, 0, false);
        addSVGPoint(x + w, y + ry);
        addSVGArc(x + w - rx, y + h - ry, rx, ry, 0, SVG_HALF_PI, false);
        addSVGPoint(x + w - rx, y + h);
        addSVGArc(x + rx, y + h - ry, rx, ry, SVG_HALF_PI, SVG_PI, false);
        addSVGPoint(x, y + h - ry);
        addSVGArc(x + rx, y + ry, rx, ry, SVG_PI, SVG_THREE_HALF_PI, false);
        addSVGPoint(x + rx, y);
    } else {
        addSVGPoint(x, y);
        addSVGPoint(x + w, y);
        addSVGPoint(x + w, y + h);
        addSVGPoint(x, y + h);
        addSVGPoint(x, y);
    }
    endStroke();
    return RESULT_OK;
}

int svgReader::pointList(const char *p, const char *end, bool close)
{
    double x = 0, y = 0, firstX = 0, firstY = 0;
    bool any = false;
    while (parseSVGNumber(p, end, x)) {
        // A number without partner keeps the y before it.
        parseSVGNumber(p, end, y);
        addSVGPoint(x, y);
        if (!any) {
            firstX = x;
            firstY = y;
            any = true;
        }
    }
    if (!any)
        return RESULT_OK;
    if (close)
        addSVGPoint(firstX, firstY);
    endStroke();
    return RESULT_OK;
}

void svgReader::flatten(const double *control, int order, double length)
{
    const double wanted = length * segmentsPerUnit * SVG_CURVE_DENSITY;
    int n = SVG_CURVE_MIN_POINTS;
    if (wanted >= SVG_CURVE_MIN_POINTS)
        n = wanted > maxSegments ? maxSegments : static_cast<int>(wanted);
    vado_bezier_get_curve3d(control, order, curve.data(), n);
    // The first point is the current point, drawn already.
    for (int i = 1; i < n; ++i)
        addSVGPoint(curve[static_cast<size_t>(i)].x, curve[static_cast<size_t>(i)].y);
}

void svgReader::cubic(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3)
{
    const double control[12] = {x0, y0, 0, x1, y1, 0, x2, y2, 0, x3, y3, 0};
    const double length = std::hypot(x1 - x0, y1 - y0) + std::hypot(x2 - x1, y2 - y1) + std::hypot(x3 - x2, y3 - y2);
    flatten(control, 4, length);
}

void svgReader::quadratic(double x0, double y0, double x1, double y1, double x2, double y2)
{
    const double control[9] = {x0, y0, 0, x1, y1, 0, x2, y2, 0};
    flatten(control, 3, std::hypot(x1 - x0, y1 - y0) + std::hypot(x2 - x1, y2 - y1));
}

int svgReader::path(const char *p, const char *end)
{
    double cx = 0, cy = 0; // current point
    double sx = 0, sy = 0; // start of the subpath
    double lx = 0, ly = 0; // last control point of a curve
    char lastCurve = 0; // 'C' or 'Q' when the command before was such a curve
    bool pendingStart = true; // no point has started the subpath yet
    bool startAfterClose = false; // after Z the next segment starts at the closing point
    char command = 0;

    p = skipSpaces(p, end);
    while (p < end) {
        if (isLetter(*p)) {
            command = *p++;
        } else if (command && upper(command) != 'Z' && startsNumber(*p)) {
            // The command goes on with another segment; a moveto's further
            // pairs are lines.
            if (command == 'M')
                command = 'L';
            else if (command == 'm')
                command = 'l';
        } else {
            command = *p;
            ++p;
            const char token[2] = {command, '\0'};
            report.say("Unknown path-token %s\n", printable(token, token + 1).c_str());
            endStroke();
            return RESULT_UNSUPPORTED_VARIANT;
        }
        const bool relative = command >= 'a' && command <= 'z';
        const double ox = relative ? cx : 0;
        const double oy = relative ? cy : 0;
        const char kind = upper(command);
        double v[6];
        int need = 0;
        switch (kind) {
        case 'M':
        case 'L':
        case 'T':
            need = 2;
            break;
        case 'H':
        case 'V':
            need = 1;
            break;
        case 'C':
            need = 6;
            break;
        case 'S':
        case 'Q':
            need = 4;
            break;
        case 'Z':
            need = 0;
            break;
        default: {
            const char token[2] = {command, '\0'};
            report.say("Unknown path-token %s\n", printable(token, token + 1).c_str());
            endStroke();
            return RESULT_UNSUPPORTED_VARIANT;
        }
        }
        int got = 0;
        while (got < need && parseSVGNumber(p, end, v[got]))
            ++got;
        if (got < need)
            break; // the data ends inside a segment: what is drawn stays
        for (int i = 0; i < need; i += 2) {
            if (kind == 'V') {
                v[i] += oy;
            } else {
                v[i] += ox;
                if (i + 1 < need)
                    v[i + 1] += oy;
            }
        }
        if (kind != 'M' && kind != 'Z' && startAfterClose) {
            addSVGPoint(cx, cy);
            startAfterClose = false;
        }
        char curveKind = 0;
        auto cubicTo = [&](double x1, double y1, double x2, double y2, double x, double y) {
            cubic(cx, cy, x1, y1, x2, y2, x, y);
            lx = x2;
            ly = y2;
            cx = x;
            cy = y;
            curveKind = 'C';
        };
        auto quadraticTo = [&](double x1, double y1, double x, double y) {
            quadratic(cx, cy, x1, y1, x, y);
            lx = x1;
            ly = y1;
            cx = x;
            cy = y;
            curveKind = 'Q';
        };
        // S and T start with the mirror of the last control point when
        // they follow their own kind of curve, else at the current point.
        const bool mirror = (kind == 'S' && lastCurve == 'C') || (kind == 'T' && lastCurve == 'Q');
        const double mx = mirror ? 2 * cx - lx : cx;
        const double my = mirror ? 2 * cy - ly : cy;
        switch (kind) {
        case 'M':
            endStroke();
            cx = sx = v[0];
            cy = sy = v[1];
            pendingStart = false;
            startAfterClose = false;
            addSVGPoint(cx, cy);
            break;
        case 'L':
            cx = v[0];
            cy = v[1];
            addSVGPoint(cx, cy);
            break;
        case 'H':
            cx = v[0];
            addSVGPoint(cx, cy);
            break;
        case 'V':
            cy = v[0];
            addSVGPoint(cx, cy);
            break;
        case 'C':
            cubicTo(v[0], v[1], v[2], v[3], v[4], v[5]);
            break;
        case 'S':
            cubicTo(mx, my, v[0], v[1], v[2], v[3]);
            break;
        case 'Q':
            quadraticTo(v[0], v[1], v[2], v[3]);
            break;
        case 'T':
            quadraticTo(mx, my, v[0], v[1]);
            break;
        case 'Z':
            if (!startAfterClose) {
                addSVGPoint(sx, sy);
                endStroke();
            }
            cx = sx;
            cy = sy;
            startAfterClose = true;
            break;
        default:
            break;
        }
        lastCurve = curveKind;
        if (pendingStart && kind != 'Z') {
            sx = cx;
            sy = cy;
            pendingStart = false;
        }
        p = skipSeparator(p, end);
    }
    endStroke();
    return RESULT_OK;
}

} // namespace

uint32_t svgColourWord(const char *value, size_t length)
{
    if (!value)
        return packSVGColour(0, 0, 0);
    const char *p = value;
    const char *end = value + length;
    trim(p, end);
    int rgb[3] = {0, 0, 0};
    if (p < end && *p == '#') {
        const char *q = p + 1;
        while (q < end && hexValue(*q) >= 0)
            ++q;
        const size_t digits = static_cast<size_t>(q - p - 1);
        if (q == end && (digits == 3 || digits == 6)) {
            for (int i = 0; i < 3; ++i)
                rgb[i] = digits == 3 ? hexValue(p[1 + i]) * 17 : hexValue(p[1 + 2 * i]) * 16 + hexValue(p[2 + 2 * i]);
        }
        return packSVGColour(rgb[0], rgb[1], rgb[2]);
    }
    if (end - p > 4 && equalsNoCase(p, p + 4, "rgb(")) {
        if (!readRgb(p + 4, end, rgb))
            rgb[0] = rgb[1] = rgb[2] = 0;
        return packSVGColour(rgb[0], rgb[1], rgb[2]);
    }
    char name[24];
    const size_t n = static_cast<size_t>(end - p);
    if (n == 0 || n >= sizeof name)
        return packSVGColour(0, 0, 0);
    for (size_t i = 0; i < n; ++i)
        name[i] = lower(p[i]);
    name[n] = '\0';
    const svgKeyword *first = std::begin(SVG_KEYWORDS);
    const svgKeyword *last = std::end(SVG_KEYWORDS);
    const svgKeyword *found = std::lower_bound(
        first, last, name, [](const svgKeyword &k, const char *key) { return std::strcmp(k.name, key) < 0; });
    if (found != last && std::strcmp(found->name, name) == 0)
        return packSVGColour(found->r, found->g, found->b);
    return packSVGColour(0, 0, 0);
}

bool parseSVGTransform(const char *text, size_t length, svgAffine &t)
{
    svgReport report;
    const bool read = parseTransform(text, length, t, &report);
    report.print();
    return read;
}

int isSVGData(const char *text, size_t length)
{
    if (!text)
        return RESULT_READ_FAILED;
    length = strnlen(text, length);
    // An XML document starts with '<' after an optional byte-order mark
    // and blanks; anything else is not parsed at all.
    size_t i = 0;
    if (length >= 3 && std::memcmp(text, "\xef\xbb\xbf", 3) == 0)
        i = 3;
    while (i < length && isSpace(text[i]))
        ++i;
    if (i >= length || text[i] != '<')
        return RESULT_UNKNOWN_FORMAT;
    if (!entitiesAreBounded(text, length))
        return RESULT_UNKNOWN_FORMAT;
    svgDocument document;
    return document.check(text, length) == svgParse::wellFormed && document.rootIsSvg() ? RESULT_OK
                                                                                        : RESULT_UNKNOWN_FORMAT;
}

namespace {

// The result of a parse that did not give a well-formed SVG document.
int outcomeResult(svgParse outcome)
{
    switch (outcome) {
    case svgParse::noMemory:
        return RESULT_NO_MEMORY;
    case svgParse::tooDeep:
        std::printf("Elements nested deeper than %d levels: not read\n", SVG_DEPTH_LIMIT);
        return RESULT_UNSUPPORTED_VARIANT;
    default:
        return RESULT_UNKNOWN_FORMAT;
    }
}

} // namespace

int importSVGText(projectData *project, const char *text, size_t length, importList &list,
                  const svgImportSettings &settings, const wxString &fileName)
{
    if (!text)
        return RESULT_READ_FAILED;
    if (!project)
        return RESULT_NO_MEMORY;
    length = strnlen(text, length);
    if (!entitiesAreBounded(text, length)) {
        std::printf("Entity declarations that could expand without bound: not read\n");
        return RESULT_UNKNOWN_FORMAT;
    }
    try {
        // The walk follows the parser through the document; what it builds
        // is kept only once the whole text has proven well formed.
        svgDocument document;
        document.startParsing(text, length);
        const svgNode *root = document.waitForRoot();
        if (!root || !document.rootIsSvg()) {
            const svgParse outcome = document.finish();
            return outcomeResult(outcome == svgParse::wellFormed ? svgParse::malformed : outcome);
        }
        const size_t pensBefore = project->pens.size();
        // Everything goes into one group of its own.
        std::unique_ptr<entityGroup> importGroup(new entityGroup(project, nullptr));
        importGroup->name = fileName;
        svgReader reader(project, settings);
        int result = RESULT_OK;
        try {
            result = reader.importSVGNodes(importGroup.get(), document, root, svgAffine(), 1, true);
        } catch (const std::bad_alloc &) {
            result = RESULT_NO_MEMORY;
        } catch (const std::length_error &) {
            result = RESULT_NO_MEMORY;
        }
        // The elements are the workers' until they are done with them.
        if (!reader.finishElements() && result == RESULT_OK)
            result = RESULT_NO_MEMORY;
        const svgParse outcome = document.finish();
        if (outcome != svgParse::wellFormed) {
            importGroup.reset();
            removePensFrom(project, pensBefore);
            return outcomeResult(outcome);
        }
        reader.printReport();
        destroyImportList(list);
        list.push_back(importGroup.get());
        importGroup.release();
        return result;
    } catch (const std::bad_alloc &) {
        return RESULT_NO_MEMORY;
    } catch (const std::length_error &) {
        return RESULT_NO_MEMORY;
    }
}

int importSVG(projectData *project, const char *path, importList &list, const wxString &fileName, importUi &ui)
{
    svgImportSettings settings;
    ui.askSVGImport(settings);
    return importSVGFile(project, path, list, settings, fileName);
}

int importSVGFile(projectData *project, const char *path, importList &list, const svgImportSettings &settings,
                  const wxString &fileName)
{
    fileText text;
    uint64_t length = 0;
    bool openFailed = false;
    const int read = readWholeFile(path, text, length, &openFailed);
    if (read != RESULT_OK)
        return openFailed ? RESULT_READ_FAILED : RESULT_NO_MEMORY;
    return importSVGText(project, text.data(), static_cast<size_t>(length), list, settings, fileName);
}
