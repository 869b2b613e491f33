// The shell's file readers and texts without windows: the OEM file, the
// translation files, result-code messages and the number field's reading
// and writing.
#include "appTestSupport.h"

#include "app/MainApp.h"
#include "app/guiHostServices.h"
#include "app/oemTexts.h"
#include "model/resultCodes.h"
#include "widgets/resultMessages.h"
#include "widgets/textFileLines.h"
#include "widgets/tovaFloatCtrl.h"
#include "widgets/tovaResourceBundle.h"

#include <wx/cmdline.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Gives all five texts the same marker, so a text that a later read leaves untouched, or fails to
// reset, shows up in the comparison.
oemTexts allTexts(const wxString &value)
{
    oemTexts texts;
    texts.oemProductName = texts.oemWebAddress = texts.oemSplashImage = texts.oemWindowIcon = texts.oemRightsNotice =
        value;
    return texts;
}

// The order is that of the lines in the OEM file: product name first, rights notice fifth. The
// expected lists below rely on it, so a new text has to be added here at its line's place.
std::vector<wxString> textsOf(const oemTexts &texts)
{
    return {texts.oemProductName, texts.oemWebAddress, texts.oemSplashImage, texts.oemWindowIcon,
            texts.oemRightsNotice};
}

} // namespace

// A failed read must leave all five texts as they were. The built-in values come in only when a
// text is asked for through its accessor and the stored one is empty.
TEST(OemFile, MissingFileKeepsTextsAndBuiltInValuesApply)
{
    oemTexts texts = allTexts("kept");
    EXPECT_FALSE(texts.read("/nonexistent/quor.oem"));
    EXPECT_EQ(textsOf(texts), std::vector<wxString>(5, "kept"));

    const oemTexts none = allTexts("");
    EXPECT_EQ(none.productName(), "Quorvex ");
    EXPECT_EQ(none.splashImagePath(), "icons/splash.png");
    EXPECT_EQ(none.windowIconPath(), "icons/quorvx_icon.png");
    EXPECT_EQ(oemFileName(), "quor.oem");
}

// Every case overwrites the same file and reads it into texts that already hold a value. A text
// the file has no line for must come out empty: "A\rB\rC" gives three texts and two empty ones,
// and the empty file still counts as read, with all five empty.
TEST(OemFile, EncodingsLineEndsAndLineCounts)
{
    scratchDir dir("oem");
    struct testCase {
        const char *what;
        std::string bytes;
        std::vector<wxString> expected;
    };
    const std::vector<testCase> cases = {
        {"two lines", "Acme Marker\nhttps://acme.test\n", {"Acme Marker", "https://acme.test", "", "", ""}},
        {"CR LF, no final end", "A\r\nB\r\nC\r\nD\r\nE", {"A", "B", "C", "D", "E"}},
        {"CR alone", "A\rB\rC", {"A", "B", "C", "", ""}},
        {"blanks kept, empty line kept", "  Name  \n\nimg.png\n", {"  Name  ", "", "img.png", "", ""}},
        {"sixth line ignored", "1\n2\n3\n4\n5\n6\n", {"1", "2", "3", "4", "5"}},
        {"UTF-8 with BOM",
         "\xEF\xBB\xBFM\xC3\xBCller\nweb\n",
         {wxString::FromUTF8("M\xC3\xBCller"), "web", "", "", ""}},
        {"UTF-8 without BOM",
         "Stra\xC3\x9F"
         "e\n",
         {wxString::FromUTF8("Stra\xC3\x9F"
                             "e"),
          "", "", "", ""}},
        {"UTF-16 LE with BOM", utf16("Name\r\nWeb\r\n", false), {"Name", "Web", "", "", ""}},
        {"UTF-16 BE with BOM", utf16("Name\nWeb\nsplash.png", true), {"Name", "Web", "splash.png", "", ""}},
        {"empty file", "", {"", "", "", "", ""}},
    };
    for (const testCase &c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(dir.file("quor.oem"), c.bytes);
        // Were the texts empty beforehand, a read that skips the missing lines instead of
        // resetting them would pass unnoticed.
        oemTexts texts = allTexts("stale");
        EXPECT_TRUE(texts.read(dir.wx("quor.oem")));
        EXPECT_EQ(textsOf(texts), c.expected);
    }
}

// The file holds 5 + 204800 bytes and starts with a usable first line. That the product name stays
// "kept" shows that the file is refused as a whole, not read up to some limit.
TEST(OemFile, OversizedFileIsNotRead)
{
    scratchDir dir("oem-big");
    writeBytes(dir.file("quor.oem"), "Name\n" + std::string(200 * 1024, 'x'));
    oemTexts texts = allTexts("kept");
    EXPECT_FALSE(texts.read(dir.wx("quor.oem")));
    EXPECT_EQ(texts.oemProductName, "kept");
}

// A line end closes a line rather than separating two: "a\n\n" gives "a" and one empty line, not
// two, and an empty text gives no line at all. CR LF counts as one end, so no empty line appears
// between "b" and "c".
TEST(TextLines, SplitsOnEveryLineEnd)
{
    EXPECT_EQ(splitTextLines("a\nb\r\nc\rd"), (std::vector<wxString>{"a", "b", "c", "d"}));
    EXPECT_EQ(splitTextLines("a\n\n"), (std::vector<wxString>{"a", ""}));
    EXPECT_EQ(splitTextLines("\r\n"), (std::vector<wxString>{""}));
    EXPECT_TRUE(splitTextLines("").empty());
}

// The choice of the translation file for a base name and a locale.
TEST(TranslationFile, ChoiceByLocale)
{
    scratchDir dir("tr-choice");
    const wxString base = dir.wx("corvane");
    EXPECT_EQ(tovaResourceBundle::findFile(base, "de_DE"), "");

    // The files are added from the poorest match to the best, and each must take over from the one
    // before. With nothing else there, another country's file of the same language is taken.
    writeBytes(dir.file("corvane_de_AT.property"), "Open = Offnen\n");
    EXPECT_EQ(tovaResourceBundle::findFile(base, "de_DE"), dir.wx("corvane_de_AT.property"));

    // Both files exist now, and the one for the language alone goes before the one for another
    // country.
    writeBytes(dir.file("corvane_de.property"), "Open = Öffnen\n");
    EXPECT_EQ(tovaResourceBundle::findFile(base, "de_DE"), dir.wx("corvane_de.property"));

    writeBytes(dir.file("corvane_de_DE.property"), "Open = Öffnen!\n");
    EXPECT_EQ(tovaResourceBundle::findFile(base, "de_DE"), dir.wx("corvane_de_DE.property"));

    // Another language, and a locale name without a country.
    EXPECT_EQ(tovaResourceBundle::findFile(base, "fr_FR"), "");
    // All three German files exist by now; without a country in the locale, the one for the
    // language alone is taken.
    EXPECT_EQ(tovaResourceBundle::findFile(base, "de"), dir.wx("corvane_de.property"));
    // A base name that is only a prefix of the files' does not match.
    EXPECT_EQ(tovaResourceBundle::findFile(dir.wx("corv"), "de_DE"), "");
    EXPECT_EQ(tovaResourceBundle::findFile(dir.wx("missing/corvane"), "de_DE"), "");
}

TEST(TranslationFile, LocaleNameFromTheEnvironment)
{
    const char *saved = std::getenv("LC_ALL");
    // Copied at once, because setenv may invalidate the pointer getenv returned. Afterwards the
    // pointer only tells whether the variable was set, so that an unset one is unset again and not
    // left empty.
    const std::string keep = saved ? saved : "";
    setenv("LC_ALL", "de_AT.UTF-8", 1);
    EXPECT_EQ(tovaResourceBundle::systemLocaleName(), "de_AT");
    setenv("LC_ALL", "C", 1);
    // Only that the earlier German setting is gone is checked; which name "C" gives is left open.
    EXPECT_NE(tovaResourceBundle::systemLocaleName().substr(0, 2), "de");
    if (saved)
        setenv("LC_ALL", keep.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

// The table is static and shared by all bundles, so entries left by one test would answer the
// lookups of the next. It is emptied on both sides, as tests outside this fixture use it too.
class TranslationTable : public ::testing::Test {
protected:
    void SetUp() override { tovaResourceBundle::clearTable(); }
    void TearDown() override { tovaResourceBundle::clearTable(); }
};

// A text without an entry is translated to itself, so a case whose expected text equals its key
// states that the line gave no entry for that key.
TEST_F(TranslationTable, LineFormat)
{
    struct testCase {
        const char *line;
        const char *key; // looked up afterwards
        const char *expected; // its translation
    };
    // The first " = " with its blanks separates key and translation: "x = a = b" maps "x" to "a =
    // b", while "ab=c" is no entry. Blanks at the start belong to the key, those at the end are
    // dropped, and a translation left empty is ignored. Format specifiers must take the same
    // arguments: "%d %s" for "%s %d" is refused, but the numbered "%2$d %1$s" is accepted, as each
    // argument keeps its type.
    const std::vector<testCase> cases = {
        {"Open = Öffnen", "Open", "Öffnen"},
        {"Open = Öffnen", "open", "open"},
        {"First\\nSecond = Erste\\nZweite", "First\nSecond", "Erste\nZweite"},
        {"a = b", "a", "b"},
        {"ab=c", "ab", "ab"},
        {"a=b c", "a=b", "a=b"},
        {" = nothing", " ", " "},
        {"  Open = X", "  Open", "X"},
        {"  Open = X", "Open", "Open"},
        {"x = a = b", "x", "a = b"},
        {"# Save = Speichern", "# Save", "# Save"},
        {"Save = Speichern # not a comment", "Save", "Speichern # not a comment"},
        {"Close = Schließen   \t", "Close", "Schließen"},
        {"Empty =    ", "Empty", "Empty"},
        // A translated format must read the arguments as the original does.
        {"Pos: %f x %f mm = Pos.: %f x %f mm", "Pos: %f x %f mm", "Pos.: %f x %f mm"},
        {"Estimated total process time: %f sec = Zeit: %s", "Estimated total process time: %f sec",
         "Estimated total process time: %f sec"},
        {"%s %d = %d %s", "%s %d", "%s %d"},
        {"%s %d = %2$d %1$s", "%s %d", "%2$d %1$s"},
        {"Imported %d = Importiert %d%n", "Imported %d", "Imported %d"},
        {"Done = Fertig %s", "Done", "Done"},
        {"100% = 100 %%", "100%", "100 %%"},
    };
    tovaResourceBundle bundle("no/such/base");
    for (const testCase &c : cases) {
        SCOPED_TRACE(c.line);
        // Without this, "Open" from the first case would still be found in the later case that
        // expects the key "  Open" not to match it.
        tovaResourceBundle::clearTable();
        bundle.parseLine(wxString::FromUTF8(c.line), 1);
        EXPECT_EQ(bundle.translate(wxString::FromUTF8(c.key)), wxString::FromUTF8(c.expected));
    }
}

TEST_F(TranslationTable, LookupAndLoadOrder)
{
    scratchDir dir("tr-load");
    writeBytes(dir.file("corvane_de.property"), "# program texts\r\nOpen = Öffnen\r\nSave = Sichern\r\n");
    // The byte order mark must not become part of the first key: "Save" would then keep "Sichern"
    // from the file loaded before. "Short" has no separator and must not disturb the loading.
    writeBytes(dir.file("common_de.property"), "\xEF\xBB\xBFSave = Speichern\nShort\n");

    tovaResourceBundle bundle(dir.wx("nothing"));
    bundle.loadForLocale(dir.wx("corvane"), "de_DE");
    bundle.loadForLocale(dir.wx("common"), "de_DE");
    EXPECT_EQ(bundle.translate("Open"), wxString::FromUTF8("Öffnen"));
    EXPECT_EQ(bundle.translate("Save"), "Speichern"); // the later file wins

    const size_t before = tovaResourceBundle::tableSize();
    EXPECT_EQ(bundle.translate(""), "");
    EXPECT_EQ(tovaResourceBundle::tableSize(), before);
    // Asked twice, so that whatever the first lookup may leave in the table cannot change the
    // second answer.
    EXPECT_EQ(bundle.translate("Unknown"), "Unknown");
    EXPECT_EQ(bundle.translate("Unknown"), "Unknown");

    // Every instance shares the one table.
    tovaResourceBundle other(dir.wx("nothing"));
    EXPECT_EQ(other.translate("Open"), wxString::FromUTF8("Öffnen"));
}

// The expected entry is worked out here independently of the parser and then compared with what
// the parser stored. A line also fails if it ends in blanks, which the parser drops, or if its
// format specifiers do not fit those of the key.
TEST_F(TranslationTable, ShippedGermanFilesAreWellFormed)
{
    // Every line of the shipped files is a comment or an entry, so nothing a
    // translator wrote is lost silently.
    for (const char *name : {"corvane_de.property", "common_de.property"}) {
        SCOPED_TRACE(name);
        std::vector<wxString> lines;
        // An unreadable file must stop the test: with no lines the loop would check nothing and
        // pass.
        ASSERT_TRUE(readTextFileLines(wxString(QV_SOURCE_DIR "/resources/translations/") + name, lines));
        for (const wxString &line : lines) {
            if (line.empty() || line.StartsWith("#"))
                continue;
            tovaResourceBundle::clearTable();
            tovaResourceBundle bundle("no/such/base");
            bundle.parseLine(line, 1);
            // Must come before the splitting: without a separator, npos + 3 would wrap round to 2
            // and cut the line at a meaningless place.
            ASSERT_NE(line.find(" = "), wxString::npos) << line.utf8_string();
            wxString key = line.substr(0, line.find(" = "));
            wxString value = line.substr(line.find(" = ") + 3);
            key.Replace("\\n", "\n");
            value.Replace("\\n", "\n");
            EXPECT_EQ(bundle.translate(key), value) << line.utf8_string();
        }
    }
}

// Codes without a message of their own, here RESULT_NOT_FOUND, 0x100C and -1, share the general
// text. A message that names the file puts the path, a colon and a line break before the text; the
// others ignore the path.
TEST(ResultCodes, MessagesByCode)
{
    struct testCase {
        int code;
        bool namesFile;
        const char *text;
    };
    const std::vector<testCase> cases = {
        {RESULT_INCOMPATIBLE_COMPONENT, false,
         "Incompatible program component found, installation seems to be corrupt!"},
        {RESULT_NO_MEMORY, false, "Not enough memory for operation!"},
        {RESULT_INVALID_DATA, false, "Invalid or corrupt data, operation can't be executed with this geometry!"},
        {RESULT_UNKNOWN_FORMAT, true, "Could not recognize file format, loading failed!"},
        {RESULT_CREATE_FAILED, true, "Could not create file, saving of data failed!"},
        {RESULT_WRITE_FAILED, true, "Could not write data into file, complete saving of data failed!"},
        {RESULT_RESOURCE_FAILED, false,
         "An external resource that is necessary for this operation could not be initialized!"},
        {RESULT_LOAD_FAILED, false, "Could not load required file, operation failed!"},
        {RESULT_READ_FAILED, true, "Could not read from file completely, loading of data failed!"},
        {RESULT_UNSUPPORTED_VARIANT, true, "Unsupported variant of file format, loading canceled!"},
        {RESULT_NOT_FOUND, false, "An undefined error occurred, operation could not be finished!"},
        {0x100C, false, "An undefined error occurred, operation could not be finished!"},
        {-1, false, "An undefined error occurred, operation could not be finished!"},
    };
    for (const testCase &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(resultCodeText(c.code), c.text);
        EXPECT_EQ(resultCodeNamesFile(c.code), c.namesFile);
        const wxString expected = c.namesFile ? wxString("/jobs/plate.dxf:\n") + c.text : wxString(c.text);
        EXPECT_EQ(resultMessage(c.code, "/jobs/plate.dxf"), expected);
    }
    EXPECT_EQ(resultMessage(RESULT_OK, "x"), "");
    EXPECT_EQ(resultMessage(RESULT_UNKNOWN_FORMAT, ""), wxString(":\n") + resultCodeText(RESULT_UNKNOWN_FORMAT));
}

TEST(ResultCodes, MessagesAreTranslated)
{
    // The program's host owns the table; the messages reach it through the
    // installed host.
    tovaResourceBundle::clearTable();
    auto table = std::make_unique<tovaResourceBundle>("no/such/base");
    table->parseLine("Not enough memory for operation! = Kein Speicher!", 1);
    guiHostServices shell;
    shell.replaceTranslations(std::move(table));
    setHostServices(&shell);
    EXPECT_EQ(resultMessage(RESULT_NO_MEMORY, "ignored"), "Kein Speicher!");
    // The installed host is a local object, so it has to be taken out before the function ends.
    // Without a host the message comes back untranslated, although the table still holds the
    // entry.
    setHostServices(nullptr);
    EXPECT_EQ(resultMessage(RESULT_NO_MEMORY, "ignored"), "Not enough memory for operation!");
    tovaResourceBundle::clearTable();
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3, where printf would round to the even
// 2. With no digits -0.4 loses its sign, but with two digits -0.00001 keeps it. NaN and infinity
// are written as zero, a negative digit count acts as none, and 1e20 lies beyond any 64-bit
// integer.
TEST(FloatField, Formatting)
{
    struct testCase {
        double value;
        int digits;
        const char *text;
    };
    const std::vector<testCase> cases = {
        {12.5, 4, "12.5000"},
        {12.26, 1, "12.3"},
        {12.5, 0, "13"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {-0.4, 0, "0"},
        {2.5, 4, "2.5000"},
        {-0.00001, 2, "-0.00"},
        {1e20, 0, "100000000000000000000"},
        {std::nan(""), 4, "0.0000"},
        {std::numeric_limits<double>::infinity(), 2, "0.00"},
        {7, -3, "7"},
    };
    for (const testCase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tovaFloatCtrl::FormatValue(c.value, c.digits), c.text);
    }
}

// A comma is read as the decimal point. Where only the start is a number, that part is returned
// but marked invalid: "1.234,5" gives 1.234 and "12mm" gives 12. NaN, infinity and the overflowing
// 1e999 give 0 and are told apart from plain nonsense by the second flag.
TEST(FloatField, Parsing)
{
    struct testCase {
        const char *text;
        double value;
        bool valid;
        bool nonFinite;
    };
    const std::vector<testCase> cases = {
        {"3,75", 3.75, true, false},    {"1.5", 1.5, true, false}, {"1.234,5", 1.234, false, false},
        {"abc", 0.0, false, false},     {"", 0.0, false, false},   {"250", 250.0, true, false},
        {"-1e3", -1000.0, true, false}, {"+5", 5.0, true, false},  {"12mm", 12.0, false, false},
        {"nan", 0.0, false, true},      {"inf", 0.0, false, true}, {"-infinity", 0.0, false, true},
        {"1e999", 0.0, false, true},
    };
    for (const testCase &c : cases) {
        SCOPED_TRACE(c.text);
        // Both flags start as the opposite of what is expected, so a flag that ParseText does not
        // write fails the case.
        bool valid = !c.valid;
        bool nonFinite = !c.nonFinite;
        const double value = tovaFloatCtrl::ParseText(c.text, &valid, &nonFinite);
        EXPECT_DOUBLE_EQ(value, c.value);
        EXPECT_EQ(valid, c.valid);
        EXPECT_EQ(nonFinite, c.nonFinite);
    }
}

// The hooks are called by hand in the order wxWidgets uses at start-up: describe the arguments,
// parse, then take over the result. Parse returns 0 on success, and false keeps it from showing
// the usage text.
TEST(CommandLine, FirstProjectFileIsTakenAndSwitchesAreRefused)
{
    MainApp app;
    {
        const char *argv[] = {"quorvex", "first.zizer", "second.zizer", nullptr};
        // The count leaves out the closing null pointer. The cast is needed because the parser
        // takes pointers to non-const characters.
        wxCmdLineParser parser(3, const_cast<char **>(argv));
        app.OnInitCmdLine(parser);
        ASSERT_EQ(parser.Parse(false), 0);
        EXPECT_TRUE(app.OnCmdLineParsed(parser));
        EXPECT_EQ(app.cmdLineProject, "first.zizer");
    }
    {
        const char *argv[] = {"quorvex", "-x", nullptr};
        wxCmdLineParser parser(2, const_cast<char **>(argv));
        app.OnInitCmdLine(parser);
        EXPECT_NE(parser.Parse(false), 0);
    }
    {
        // A fresh object, as the outer one still holds "first.zizer" from the first block.
        MainApp none;
        const char *argv[] = {"quorvex", nullptr};
        wxCmdLineParser parser(1, const_cast<char **>(argv));
        none.OnInitCmdLine(parser);
        ASSERT_EQ(parser.Parse(false), 0);
        EXPECT_TRUE(none.OnCmdLineParsed(parser));
        EXPECT_TRUE(none.cmdLineProject.empty());
    }
}
