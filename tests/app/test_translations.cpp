// Every text the program passes through the translation table has its
// German line: the sources are scanned for the texts that reach translate(),
// and each must be found in the German files through the program's own
// reader (a line whose printf conversions differ from the original is
// refused there, and so counts as missing).

#include "app/widgets/tovaResourceBundle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The contents of adjacent C string literals, joined and unescaped as the
// compiler would for the escapes our texts use.
std::string joinLiterals(const std::string &literals)
{
    std::string out;
    bool inside = false;
    for (size_t i = 0; i < literals.size(); ++i) {
        const char c = literals[i];
        if (!inside) {
            if (c == '"')
                inside = true;
            continue;
        }
        if (c == '"') {
            inside = false;
        } else if (c == '\\' && i + 1 < literals.size()) {
            const char e = literals[++i];
            out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
            out += c;
        }
    }
    return out;
}

std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Texts reach the table as translate("literal") and as translate(name) of a
// constant initialised with a literal in the same file.
std::map<std::string, std::string> translatedTexts()
{
    static const std::string literals = R"(((?:\"(?:[^\"\\]|\\.)*\"\s*)+))";
    const std::regex direct(R"(\btranslate\(\s*)" + literals + R"(\))");
    const std::regex named(R"(\btranslate\(\s*([A-Za-z_]\w*)\s*\))");
    const std::regex constant(R"(\b([A-Za-z_]\w*)\s*(?:\[\s*\])?\s*=\s*)" + literals + R"(;)");
    std::map<std::string, std::string> texts; // text -> where it was found
    for (const char *dir : {"app", "canvas", "document", "dxf", "edition", "exchange", "model", "output",
                            "platform", "plugins"}) {
        const fs::path root = fs::path(QV_SOURCE_DIR) / dir;
        if (!fs::exists(root))
            continue;
        for (const auto &entry : fs::recursive_directory_iterator(root)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
                continue;
            const std::string source = readFile(entry.path());
            std::map<std::string, std::string> constants;
            for (std::sregex_iterator m(source.begin(), source.end(), constant), end; m != end; ++m)
                constants[(*m)[1].str()] = joinLiterals((*m)[2].str());
            for (std::sregex_iterator m(source.begin(), source.end(), direct), end; m != end; ++m)
                texts.emplace(joinLiterals((*m)[1].str()), entry.path().string());
            for (std::sregex_iterator m(source.begin(), source.end(), named), end; m != end; ++m) {
                const auto found = constants.find((*m)[1].str());
                if (found != constants.end())
                    texts.emplace(found->second, entry.path().string());
            }
        }
    }
    texts.erase(std::string());
    return texts;
}

TEST(Translations, EveryTranslatedTextHasItsGermanLine)
{
    const auto texts = translatedTexts();
    // The scan itself must see the program's texts, or the test proves
    // nothing: the safety warning reaches the table through a constant.
    ASSERT_TRUE(texts.count("Security Warning"));
    ASSERT_TRUE(texts.count("&Project"));

    tovaResourceBundle::clearTable();
    tovaResourceBundle bundle(QV_SOURCE_DIR "/resources/translations/none");
    const wxString base = QV_SOURCE_DIR "/resources/translations/";
    bundle.loadForLocale(base + "corvane", "de_DE");
    bundle.loadForLocale(base + "common", "de_DE");
    const size_t loaded = tovaResourceBundle::tableSize();
    ASSERT_GT(loaded, 0u);

    std::set<std::string> missing;
    for (const auto &[text, where] : texts) {
        // Asking for a text the table lacks enters it, so a growing table
        // tells a missing line, even where the German equals the English.
        const size_t before = tovaResourceBundle::tableSize();
        bundle.translate(wxString::FromUTF8(text.c_str()));
        if (tovaResourceBundle::tableSize() != before)
            missing.insert(text + "   (" + where + ")");
    }
    std::string report;
    for (const auto &line : missing)
        report += "\n  " + line;
    EXPECT_TRUE(missing.empty()) << missing.size() << " texts without a German line:" << report;
    tovaResourceBundle::clearTable();
}

TEST(Translations, GermanTextsDiffer)
{
    // A few texts a user meets first are really translated.
    tovaResourceBundle::clearTable();
    tovaResourceBundle bundle(QV_SOURCE_DIR "/resources/translations/none");
    bundle.loadForLocale(QV_SOURCE_DIR "/resources/translations/corvane", "de_DE");
    bundle.loadForLocale(QV_SOURCE_DIR "/resources/translations/common", "de_DE");
    for (const char *text : {"Security Warning", "Error", "Rotation", "CSV Import Parameters"})
        EXPECT_NE(bundle.translate(text), wxString(text)) << text;
    tovaResourceBundle::clearTable();
}

} // namespace
