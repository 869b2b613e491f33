// The configuration description of the IO plug-ins without windows: what a
// "tova-config" text gives (pages, parameters, types, limits, defaults), the
// hostile texts it refuses, the checks of typed values and the key/value
// texts that go back to the plug-in.
#include "output/configDescription.h"
#include "output/xmlGuard.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <string>

namespace {

// Wraps short XML fragments into whole descriptions, parses them and compares the resulting pages
// and parameters with expected values. Fragments pass through the string helpers into parse(),
// paramOf() takes out the single parameter, and that parameter then goes to the entry checks or to
// configPairsOf(). Other cases call the XML guard and the number formatters directly. The tests
// share no objects, but two of them switch the process-wide numeric locale and have to put it back
// before they end.
std::string onePage(const std::string &page)
{
    return "<tova-config><dialogue>" + page + "</dialogue></tova-config>";
}
std::string oneParam(const std::string &inside)
{
    return onePage("<general><param text=\"P\">" + inside + "</param></general>");
}

// Returns a copy, since the description dies with the call. gtest's ASSERT macros cannot be used
// in a function that returns a value, so a wrong shape is recorded with ADD_FAILURE and a default
// parameter is returned; the calling test then goes on.
configParam paramOf(const std::string &inside)
{
    configDescription d;
    EXPECT_TRUE(d.parse(oneParam(inside).c_str())) << inside;
    if (d.pages.size() != 1 || d.pages[0].params.size() != 1) {
        ADD_FAILURE() << "no parameter from " << inside;
        return configParam();
    }
    return d.pages[0].params[0];
}

} // namespace

TEST(ConfigDescription, TypesDefaultsAndLimitsAsDescribed)
{
    struct row {
        const char *inside;
        int type;
        int intValue;
        double floatValue;
        const char *text;
    };
    // Integers are read in base ten up to the first character that does not belong: "12abc" gives
    // 12, and "0x10" stops at the x and gives 0. Too large a number ends at INT_MAX or DBL_MAX
    // without a clamp note, and "nan" becomes 0. A comma serves as decimal point, and a parameter
    // without a type is kept as CONFIG_TYPE_NONE rather than refused.
    const row rows[] = {
        {"<type>integer</type><default>12abc</default>", CONFIG_TYPE_INTEGER, 12, 0, ""},
        {"<type>INTEGER</type><default>abc</default>", CONFIG_TYPE_INTEGER, 0, 0, ""},
        {"<type>integer</type><default>0x10</default>", CONFIG_TYPE_INTEGER, 0, 0, ""},
        {"<type>integer</type><default> -7</default>", CONFIG_TYPE_INTEGER, -7, 0, ""},
        {"<type>integer</type><default>99999999999999999999</default>", CONFIG_TYPE_INTEGER, INT_MAX, 0, ""},
        {"<type>float</type><default>1,5</default>", CONFIG_TYPE_FLOAT, 0, 1.5, ""},
        {"<type>float</type><default>2.5e1</default>", CONFIG_TYPE_FLOAT, 0, 25, ""},
        {"<type>float</type><default>1.23456789012</default>", CONFIG_TYPE_FLOAT, 0, 1.23456789012, ""},
        {"<type>float</type><default>1e999</default>", CONFIG_TYPE_FLOAT, 0, DBL_MAX, ""},
        {"<type>float</type><default>nan</default>", CONFIG_TYPE_FLOAT, 0, 0, ""},
        {"<type>string</type><default>Hello</default>", CONFIG_TYPE_STRING, 0, 0, "Hello"},
        {"<type>fileload</type><default>/a/b.ctb</default>", CONFIG_TYPE_FILELOAD, 0, 0, "/a/b.ctb"},
        {"<type>filesave</type>", CONFIG_TYPE_FILESAVE, 0, 0, ""},
        {"<type>dirselect</type><default>/tmp</default>", CONFIG_TYPE_DIRSELECT, 0, 0, "/tmp"},
        {"<type>colorbutton</type><default>16711680</default>", CONFIG_TYPE_COLOUR, 16711680, 0, ""},
        {"<type>checkbox</type><default>5</default>", CONFIG_TYPE_CHECKBOX, 5, 0, ""},
        {"<type>enablepanel</type><default>1</default>", CONFIG_TYPE_ENABLEPANEL, 1, 0, ""},
        {"<type>fontbutton</type><pointsize>12.9</pointsize>", CONFIG_TYPE_FONT, 0, 0, ""},
        {"<name>k</name>", CONFIG_TYPE_NONE, 0, 0, ""},
    };
    for (const row &r : rows) {
        const configParam p = paramOf(r.inside);
        EXPECT_EQ(p.type, r.type) << r.inside;
        EXPECT_EQ(p.intValue, r.intValue) << r.inside;
        EXPECT_EQ(p.floatValue, r.floatValue) << r.inside;
        EXPECT_EQ(p.text, wxString::FromUTF8(r.text)) << r.inside;
        EXPECT_TRUE(p.clampNote.empty()) << r.inside;
    }
    const configParam font = paramOf("<type>fontbutton</type><pointsize>12.9</pointsize><style>93</style>"
                                     "<weight>92</weight><face>Serif</face>");
    EXPECT_TRUE(font.hasFont);
    EXPECT_EQ(font.pointSize, 12);
    EXPECT_EQ(font.style, 93);
    EXPECT_EQ(font.weight, 92);
    EXPECT_EQ(font.face, "Serif");
}

TEST(ConfigDescription, MissingLimitsAreUnboundedAndGivenOnesKeepTheirDigits)
{
    const configParam none = paramOf("<type>float</type><default>-123456.75</default>");
    EXPECT_FALSE(none.hasMin || none.hasMax);
    double value = 0;
    EXPECT_EQ(checkFloatEntry(none, "-1e30", false, &value), CONFIG_CHECK_OK);
    EXPECT_EQ(value, -1e30);
    const configParam integer = paramOf("<type>integer</type>");
    EXPECT_EQ(integer.integerMin(), INT_MIN);
    EXPECT_EQ(integer.integerMax(), INT_MAX);

    const configParam bounded = paramOf("<type>float</type><min>0.1234567891</min><max>2.75abc</max>");
    EXPECT_TRUE(bounded.hasMin && bounded.hasMax);
    EXPECT_EQ(bounded.min, 0.1234567891);
    EXPECT_EQ(bounded.max, 2.75);
    // This entry lies 0.0000000001 below the minimum and is refused; the next one equals the
    // minimum and passes, so limits are inclusive. Were the limit rounded to six decimals,
    // 0.123457, the second entry would be refused too.
    EXPECT_EQ(checkFloatEntry(bounded, "0.1234567890", false, &value), CONFIG_CHECK_RANGE);
    EXPECT_EQ(checkFloatEntry(bounded, "0,1234567891", false, &value), CONFIG_CHECK_OK);
    EXPECT_EQ(checkFloatEntry(bounded, "2.7500001", false, &value), CONFIG_CHECK_RANGE);
    // Limits beyond a double's range still have to end as the int limits. Converting an
    // out-of-range double to int is undefined in C++, so clamping must come before the conversion.
    const configParam huge = paramOf("<type>integer</type><min>-1e400</min><max>1e400</max>");
    EXPECT_EQ(huge.integerMin(), INT_MIN);
    EXPECT_EQ(huge.integerMax(), INT_MAX);
    // Fractions are dropped toward zero, which keeps the limits inside the given range: rounding
    // would give -3 and 8, both outside -2.9 to 7.9.
    const configParam truncated = paramOf("<type>integer</type><min>-2.9</min><max>7.9</max>");
    EXPECT_EQ(truncated.integerMin(), -2);
    EXPECT_EQ(truncated.integerMax(), 7);
}

TEST(ConfigDescription, DefaultsOutsideLimitsOrOptionsAreClampedAndNoted)
{
    struct row {
        const char *inside;
        int intValue;
        double floatValue;
        const char *text;
    };
    // 50 with a maximum of 10 becomes 10. An option's range runs from 0 to the number of its
    // values, so 5 with two values becomes 2 and -1 becomes 0. For a string the maximum is a
    // length, so "abcdef" is cut to three characters.
    const row rows[] = {
        {"<type>integer</type><default>50</default><min>0</min><max>10</max>", 10, 0, ""},
        {"<type>integer</type><min>5</min><max>10</max>", 5, 0, ""}, // the missing default 0 too
        {"<type>option</type><default>5</default><value>A</value><value>B</value>", 2, 0, ""},
        {"<type>option</type><default>-1</default><value>A</value>", 0, 0, ""},
        {"<type>string</type><default>abcdef</default><max>3</max>", 0, 0, "abc"},
    };
    for (const row &r : rows) {
        const configParam p = paramOf(r.inside);
        EXPECT_FALSE(p.clampNote.empty()) << r.inside;
        EXPECT_EQ(p.intValue, r.intValue) << r.inside;
        EXPECT_EQ(p.floatValue, r.floatValue) << r.inside;
        EXPECT_EQ(p.text, r.text) << r.inside;
    }
    // A float field shows its default as given; OK checks it.
    const configParam above = paramOf("<type>float</type><default>-3</default><min>0</min>");
    EXPECT_TRUE(above.clampNote.empty());
    EXPECT_EQ(above.floatValue, -3);
    double value = 0;
    EXPECT_EQ(checkFloatEntry(above, "-3", false, &value), CONFIG_CHECK_RANGE);
    // Inside: nothing noted; an option's default may come before its values.
    const configParam option = paramOf("<type>option</type><default>2</default><value>A</value><value>B</value>");
    // With two values, 2 is the upper end of the range. It can be judged only after the values
    // that follow it have been counted.
    EXPECT_TRUE(option.clampNote.empty());
    EXPECT_EQ(option.intValue, 2);
}

// parse() succeeds although four of the five pages carry an error: an error is stored in its page,
// ends the reading of that page and leaves the later pages to be read as usual.
TEST(ConfigDescription, ErrorsEndThePageButNotTheDialog)
{
    configDescription d;
    ASSERT_TRUE(d.parse(onePage("<stdpanel><name>First</name>"
                                "<param text=\"a\"><type>integer</type></param>"
                                "<param text=\"b\"><default>3</default><type>integer</type></param>"
                                "<param text=\"c\"><type>integer</type></param><name>Late</name></stdpanel>"
                                "<general><param><type>Slider</type></param></general>"
                                "<general><param><paramcol name=\"x\"/></param></general>"
                                "<general><param><type>fontbutton</type><default>1</default></param></general>"
                                "<dualpanel><param><type>checkbox</type></param></dualpanel>")
                            .c_str()));
    ASSERT_EQ(d.pages.size(), 5u);
    // Parameter "b" gives its default before its type, so nothing yet says how to read the 3. It
    // is dropped, "c" is not read either, and only the finished "a" stays.
    EXPECT_EQ(d.pages[0].error, CONFIG_ERROR_DEFAULT_ORDER);
    ASSERT_EQ(d.pages[0].params.size(), 1u);
    EXPECT_EQ(d.pages[0].params[0].label, "a");
    ASSERT_EQ(d.pages[0].names.size(), 1u); // the "name" after the error is not read
    EXPECT_EQ(d.pages[0].names[0].text, "First");
    EXPECT_EQ(d.pages[0].names[0].after, 0u);
    EXPECT_EQ(d.pages[1].error, CONFIG_ERROR_TYPE);
    EXPECT_EQ(d.pages[1].errorKeyword, "Slider");
    EXPECT_EQ(d.pages[2].error, CONFIG_ERROR_TYPE); // a column without "type"
    EXPECT_EQ(d.pages[2].errorKeyword, "");
    // This default does follow its type; a fontbutton takes no default at all, and the same error
    // code reports that.
    EXPECT_EQ(d.pages[3].error, CONFIG_ERROR_DEFAULT_ORDER);
    EXPECT_EQ(d.pages[4].error, CONFIG_ERROR_NONE);
    EXPECT_EQ(d.pages[4].params.size(), 1u);
}

// Keywords are compared as written, in any case: a keyword with blanks
// around it is no keyword, and a state other than "disabled" is ignored.
TEST(ConfigDescription, KeywordsAreTakenAsWrittenInAnyCase)
{
    // A state that does not match leaves the parameter enabled and the page goes on, while a type
    // that does not match ends the page and the parameter is not stored.
    configDescription d;
    ASSERT_TRUE(d.parse(onePage("<general><param><type>FLOAT</type><state>Disabled</state></param>"
                                "<param><type>float</type><state> disabled</state></param></general>"
                                "<general><param><type> integer</type></param></general>"
                                "<general><param><paramcol name=\"x\" type=\"integer \"/></param></general>")
                            .c_str()));
    ASSERT_EQ(d.pages.size(), 3u);
    ASSERT_EQ(d.pages[0].params.size(), 2u);
    EXPECT_EQ(d.pages[0].params[0].type, CONFIG_TYPE_FLOAT);
    EXPECT_TRUE(d.pages[0].params[0].disabled);
    EXPECT_FALSE(d.pages[0].params[1].disabled);
    EXPECT_EQ(d.pages[1].error, CONFIG_ERROR_TYPE);
    // The blank has to survive here: trimmed, the text would name "integer", a valid keyword, as
    // the cause of the error.
    EXPECT_EQ(d.pages[1].errorKeyword, " integer");
    EXPECT_TRUE(d.pages[1].params.empty());
    EXPECT_EQ(d.pages[2].error, CONFIG_ERROR_TYPE);
    EXPECT_EQ(d.pages[2].errorKeyword, "integer ");
}

TEST(ConfigDescription, DocumentShapesCaseColumnsOptionsAndHelp)
{
    configDescription d;
    // The first dialogue sits in an unknown element, the second directly under the root, the third
    // in a nested root. The four pages expected below are those of the third alone, so a later
    // dialogue replaces earlier pages instead of adding to them.
    ASSERT_TRUE(d.parse("<TOVA-CONFIG><unknown><dialogue><general/></dialogue></unknown>"
                        "<Dialogue><STDPANEL Text=\"T\"/></Dialogue>"
                        "<tova-config><dialogue>"
                        "<general text=\"G\"><param><value>early</value><type>option</type><value>A</value>"
                        "<value>B</value><state>DISABLED</state><bogus/></param></general>"
                        "<parampanel><param><paramcol name=\"s\" type=\"string\"/></param>"
                        "<param><paramcol name=\"i\" type=\"integer\" min=\"1\"/>"
                        "<valuecol type=\"float\" min=\"-2\" max=\"2\" default=\"7\" unit=\"mm\"/></param>"
                        "<param><paramcol name=\"c\" type=\"integer\"/><valuecol type=\"checkbox\"/></param>"
                        "</parampanel>"
                        "<helppanel><in5>five</in5><IN8>no</IN8><Out0>zero</Out0></helppanel>"
                        "<unknownpage text=\"U\"/>"
                        "</dialogue></tova-config></TOVA-CONFIG>"));
    // The last "dialogue" counts, the nested root's.
    ASSERT_EQ(d.pages.size(), 4u);
    const configPage &general = d.pages[0];
    EXPECT_EQ(general.kind, CONFIG_PAGE_GENERAL);
    EXPECT_TRUE(general.hasTitle);
    ASSERT_EQ(general.params.size(), 1u);
    // "early" stands before the type, when the parameter is not yet known to be an option, so it
    // is not taken as a value.
    EXPECT_EQ(general.params[0].options, (std::vector<wxString>{"A", "B"}));
    EXPECT_TRUE(general.params[0].disabled);
    const configPage &columns = d.pages[1];
    ASSERT_EQ(columns.params.size(), 3u);
    EXPECT_EQ(columns.params[0].type, CONFIG_TYPE_STRING);
    EXPECT_EQ(columns.params[0].text, "");
    EXPECT_EQ(columns.params[1].type, CONFIG_TYPE_INTEGER);
    EXPECT_EQ(columns.params[1].valueType, CONFIG_TYPE_FLOAT);
    // The default 7 exceeds the value column's maximum of 2 and still arrives whole in the integer
    // field.
    EXPECT_EQ(columns.params[1].intValue, 7); // the shared default, read by the parameter's type
    EXPECT_TRUE(columns.params[1].hasValueMin && columns.params[1].hasValueMax);
    EXPECT_EQ(columns.params[1].valueMin, -2);
    EXPECT_EQ(columns.params[1].unit, "mm");
    // The checkbox keyword of the value column takes the place of the integer type from the first
    // column, and valueType stays 0.
    EXPECT_EQ(columns.params[2].type, CONFIG_TYPE_CHECKBOX); // another keyword in the value column
    EXPECT_EQ(columns.params[2].valueType, 0);
    const configPage &help = d.pages[2];
    ASSERT_EQ(help.help.size(), 2u);
    EXPECT_EQ(help.help[0].io, "IN5");
    EXPECT_EQ(help.help[1].io, "OUT0");
    EXPECT_EQ(d.pages[3].kind, CONFIG_PAGE_UNKNOWN);
    EXPECT_TRUE(d.pages[3].hasTitle);

    configDescription upper;
    ASSERT_TRUE(upper.parse("<Dialogue><STDPANEL Text=\"T\"/></Dialogue>"));
    ASSERT_EQ(upper.pages.size(), 1u);
    EXPECT_EQ(upper.pages[0].kind, CONFIG_PAGE_STD);
    EXPECT_FALSE(upper.pages[0].hasTitle); // attribute names are case-sensitive
}

TEST(ConfigDescription, HostileOrBrokenTextsChangeNothing)
{
    // 100000 open elements in about 300 KB: a parser or tree walk that calls itself for each level
    // could run out of stack on this.
    std::string deep = "<tova-config><dialogue><general>";
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    // lol1 holds ten copies of a three-letter text and each further entity ten of the one before,
    // so expanding lol9 would give 10^9 copies, about 3 GB, from less than 2 KB of input.
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    laughs += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">";
    for (int i = 2; i < 10; ++i) {
        laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            laughs += "&lol" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><tova-config><dialogue><general text=\"&lol9;\"/></dialogue></tova-config>";
    const std::string huge = onePage("<general text=\"" + std::string(5u << 20, 'x') + "\"/>");
    const std::string texts[] = {
        deep,
        laughs,
        huge,
        "<tova-config><dialogue><general>",
        "<tova-config><dialogue></general></dialogue></tova-config>",
        "not xml at all",
        "",
        "<tova-config><dialogue><general text=\"&undefined;\"/></dialogue></tova-config>",
        "<?xml version=\"1.0\"?><!DOCTYPE x SYSTEM \"file:///etc/passwd\"><tova-config>&x;</tova-config>",
    };
    for (const std::string &text : texts) {
        configDescription d;
        // A good parse first gives the description one page; without it, a failed parse that
        // cleared the pages would look like one that left them alone.
        ASSERT_TRUE(d.parse(onePage("<general/>").c_str()));
        EXPECT_FALSE(d.parse(text.c_str())) << text.substr(0, 80);
        EXPECT_EQ(d.pages.size(), 1u) << text.substr(0, 80); // kept what was there
    }
    configDescription none;
    EXPECT_FALSE(none.parse(nullptr));
    EXPECT_TRUE(none.pages.empty());
    // Well-formed but without a dialogue: no pages.
    EXPECT_TRUE(none.parse("<tova-config><flowimage>iVBOR</flowimage><other/></tova-config>"));
    EXPECT_FALSE(none.hasDialogue);
    EXPECT_TRUE(none.pages.empty());
}

// The guard runs with limits small enough to reach by hand, a depth of 4 and a size of 100 bytes:
// five nested elements and 101 blanks are each one too many.
TEST(XmlGuard, RefusesDepthEntitiesSizeAndUnclosedMarkup)
{
    struct row {
        std::string text;
        xmlGuardResult result;
    };
    // The first row puts '>' and tags where they are not markup: in an attribute, a comment, a
    // CDATA section and a processing instruction. Counting <c>, <d> or <e> as elements would leave
    // them open. A bare DOCTYPE passes, but an entity declaration or a SYSTEM reference does not.
    const row rows[] = {
        {"<a><b x='>'/><!-- <c> --><![CDATA[<d>]]><?pi <e>?></a>", XML_GUARD_OK},
        {"<a><b><c/></b></a>", XML_GUARD_OK},
        {"<!DOCTYPE a><a/>", XML_GUARD_OK},
        {"<a><a><a><a><a></a></a></a></a></a>", XML_GUARD_TOO_DEEP},
        {"<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", XML_GUARD_ENTITIES},
        {"<!ENTITY e \"x\"><a/>", XML_GUARD_ENTITIES},
        {"<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a/>", XML_GUARD_ENTITIES},
        {"<a><!-- open", XML_GUARD_MALFORMED},
        {"<a attr=\"never closed>", XML_GUARD_MALFORMED},
        {"</a>", XML_GUARD_MALFORMED},
        {std::string(101, ' '), XML_GUARD_TOO_LARGE},
    };
    for (const row &r : rows)
        EXPECT_EQ(checkXmlText(r.text.data(), r.text.size(), 4, 100), r.result) << r.text;
}

TEST(ConfigValues, FloatsRoundTripInTheShortestCForm)
{
    for (double value : {1.23456789, 0.1, 12.25, -0.5, 1e-300, 123456789.123, 1e21, 0.0}) {
        const std::string text = formatDoubleC(value);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
        EXPECT_EQ(text.find(','), std::string::npos);
        double back = 0;
        ASSERT_TRUE(parseFloatEntry(wxString::FromUTF8(text), &back)) << text;
        EXPECT_EQ(back, value);
    }
    EXPECT_EQ(formatDoubleC(1.23456789), "1.23456789");
    // A process locale with a decimal comma changes nothing.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale returns null where this locale is not installed, and the block is then passed
    // over. Inside it the C library uses a decimal comma, so a plain strtod would read the maximum
    // "1.5" below as 1.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        EXPECT_EQ(formatDoubleC(1234.5678), "1234.5678");
        EXPECT_EQ(formatFixedC(0.5, 6), "0.500000");
        EXPECT_EQ(paramOf("<type>float</type><default>0.25</default><max>1.5</max>").max, 1.5);
        // The locale belongs to the whole process and would reach later tests. The checks above
        // are EXPECTs, which do not leave the function before this line.
        std::setlocale(LC_NUMERIC, previous.c_str());
    }
    EXPECT_EQ(formatDoubleC(0.5), "0.5");
    EXPECT_EQ(formatFixedC(100, 6), "100.000000");

    struct row {
        const char *entry;
        bool valid;
        double value;
    };
    // Typed entries are judged more strictly than defaults: "12abc" is refused whole, and so are
    // hex, inf and nan, which strtod would accept. Blanks around the number are allowed and one
    // comma may stand for the point, but not both separators together.
    const row rows[] = {{"12abc", false, 0}, {"1,5", true, 1.5}, {" 2.5 ", true, 2.5},  {"", false, 0},
                        {"inf", false, 0},   {"nan", false, 0},  {"1.5.3", false, 0},   {"-7", true, -7},
                        {"+3e2", true, 300}, {"0x10", false, 0}, {"1,000.5", false, 0}, {"-", false, 0}};
    for (const row &r : rows) {
        double value = 0;
        EXPECT_EQ(parseFloatEntry(r.entry, &value), r.valid) << r.entry;
        if (r.valid) {
            EXPECT_EQ(value, r.value) << r.entry;
        }
    }
}

// Two rules meet here: six decimals are the normal form, and the text must read back as the same
// double. 1.234567891 would shrink to 1.234568, so its nine decimals stay, and 0.0000004 would
// turn into zero. No exponent is written, even for 1e20.
TEST(ConfigValues, FloatsGoToThePlugInWithSixDecimals)
{
    struct row {
        double value;
        const char *text;
    };
    // Six decimals with '.'; where six decimals would hand the plug-in
    // another number, the digits that keep it.
    const row rows[] = {{1.5, "1.500000"},
                        {0, "0.000000"},
                        {-2.25, "-2.250000"},
                        {12.25, "12.250000"},
                        {100, "100.000000"},
                        {0.123456, "0.123456"},
                        {1.234567891, "1.234567891"},
                        {0.0000004, "0.0000004"},
                        {-0.1234567, "-0.1234567"},
                        {1e20, "100000000000000000000.000000"}};
    for (const row &r : rows) {
        const std::string text = formatConfigFloat(r.value);
        EXPECT_EQ(text, r.text) << r.value;
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), r.value) << text;
    }
    // The name is copied into a string because a later setlocale call may overwrite what the
    // returned pointer refers to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        const std::string comma = formatConfigFloat(2.5);
        std::setlocale(LC_NUMERIC, previous.c_str());
        EXPECT_EQ(comma, "2.500000");
    }
    // Shown with four decimals in the dialog's fields, kept the same way.
    EXPECT_EQ(formatFloatKept(2.5, 4), "2.5000");
    EXPECT_EQ(formatFloatKept(0.00005, 4), "0.00005");
    EXPECT_EQ(formatFloatKept(-3, 4), "-3.0000");
    // What a float field accepts on OK goes out as six decimals.
    configParam p = paramOf("<type>float</type><min>0</min><max>10</max>");
    double value = 0;
    ASSERT_EQ(checkFloatEntry(p, "1,5", false, &value), CONFIG_CHECK_OK);
    // checkFloatEntry() hands the number out through the pointer only, so it has to be stored in
    // the parameter before configPairsOf() reads it.
    p.floatValue = value;
    const auto pairs = configPairsOf(p, false);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].value, "1.500000");
}

TEST(ConfigValues, TextLimitsRefuseShortAndLongEntries)
{
    const configParam limited = paramOf("<type>string</type><min>3</min><max>5</max>");
    EXPECT_EQ(checkTextEntry(limited, "ab"), CONFIG_CHECK_SHORT);
    EXPECT_EQ(checkTextEntry(limited, "abc"), CONFIG_CHECK_OK);
    EXPECT_EQ(checkTextEntry(limited, "abcde"), CONFIG_CHECK_OK);
    EXPECT_EQ(checkTextEntry(limited, "abcdef"), CONFIG_CHECK_LONG);
    const configParam open = paramOf("<type>string</type><max>0</max>");
    // A maximum of 0 means no limit from the description, not that the text must be empty. What
    // remains is a fixed ceiling: 1999 characters pass, 2000 do not.
    EXPECT_EQ(checkTextEntry(open, ""), CONFIG_CHECK_OK);
    EXPECT_EQ(checkTextEntry(open, wxString('x', 1999)), CONFIG_CHECK_OK);
    // More than the plug-in's buffer takes: refused, not cut.
    EXPECT_EQ(checkTextEntry(open, wxString('x', 2000)), CONFIG_CHECK_LONG);
}

// The parameter holds an int, a float and a text at once and only its type changes, so the value
// sent shows which field was picked for that type.
TEST(ConfigValues, PairsSentForEveryType)
{
    configParam p;
    p.name = "k";
    struct row {
        int type;
        bool checked;
        const char *value;
    };
    p.intValue = 42;
    p.floatValue = 1.23456789;
    p.text = "text";
    // For a checkbox and an enablepanel the value comes from the second argument, not from
    // intValue, which stays 42. The float keeps eight decimals because 1.234568 would be another
    // number, and a parameter without a type still sends its key, with an empty value.
    const row rows[] = {{CONFIG_TYPE_INTEGER, false, "42"},  {CONFIG_TYPE_OPTION, false, "42"},
                        {CONFIG_TYPE_COLOUR, false, "42"},   {CONFIG_TYPE_FLOAT, false, "1.23456789"},
                        {CONFIG_TYPE_STRING, false, "text"}, {CONFIG_TYPE_DIRSELECT, false, "text"},
                        {CONFIG_TYPE_CHECKBOX, true, "1"},   {CONFIG_TYPE_ENABLEPANEL, false, "0"},
                        {CONFIG_TYPE_NONE, false, ""}};
    for (const row &r : rows) {
        p.type = r.type;
        const auto pairs = configPairsOf(p, r.checked);
        ASSERT_EQ(pairs.size(), 1u) << r.type;
        EXPECT_EQ(pairs[0].key, "k");
        EXPECT_EQ(pairs[0].value, r.value) << r.type;
    }
    configParam font;
    font.name = "f";
    font.type = CONFIG_TYPE_FONT;
    font.hasFont = true;
    font.pointSize = 12;
    font.style = 93;
    font.weight = 92;
    font.face = "Serif";
    const auto pairs = configPairsOf(font, false);
    // Asserted, because the loop below indexes four entries; that loop also fixes the order in
    // which they are sent.
    ASSERT_EQ(pairs.size(), 4u);
    const char *const keys[] = {"f_pointsize", "f_style", "f_weight", "f_facename"};
    const char *const values[] = {"12", "93", "92", "Serif"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(pairs[i].key, keys[i]);
        EXPECT_EQ(pairs[i].value, values[i]);
    }
}
