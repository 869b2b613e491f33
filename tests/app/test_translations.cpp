// Every text the program passes through the translation table has its
// German line: the sources are scanned for the texts that reach translate(),
// and each must be found in the German files through the program's own
// reader (a line whose printf conversions differ from the original is
// refused there, and so counts as missing).

#include "app/MainApp.h"
#include "widgets/tovaResourceBundle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

// The text between the bracket at `open` and its partner, split at the
// commas outside brackets and string literals; npos-free: an unbalanced
// text gives what was read.
std::vector<std::string> callArguments(const std::string &source, size_t open, size_t *close = nullptr)
{
    std::vector<std::string> args(1);
    int depth = 0;
    size_t i = open;
    for (; i < source.size(); ++i) {
        const char c = source[i];
        if (c == '"' || c == '\'') {
            const size_t start = i;
            for (++i; i < source.size() && source[i] != c; ++i)
                if (source[i] == '\\')
                    ++i;
            if (depth > 0)
                args.back() += source.substr(start, i - start + 1);
            continue;
        }
        if (c == '(' || c == '[' || c == '{') {
            if (depth++ == 0)
                continue;
        } else if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0)
                break;
        } else if (c == ',' && depth == 1) {
            args.emplace_back();
            continue;
        }
        args.back() += c;
    }
    if (close)
        *close = i;
    for (auto &arg : args) {
        const size_t first = arg.find_first_not_of(" \t\r\n");
        const size_t last = arg.find_last_not_of(" \t\r\n");
        arg = first == std::string::npos ? std::string() : arg.substr(first, last - first + 1);
    }
    if (args.size() == 1 && args[0].empty())
        args.clear();
    return args;
}

// The name a parameter declaration introduces ("const wxString &text = x"
// gives "text").
std::string parameterName(std::string declaration)
{
    declaration = declaration.substr(0, declaration.find('='));
    const std::regex last(R"((\w+)\s*(?:\[\s*\])?\s*$)");
    std::smatch m;
    return std::regex_search(declaration, m, last) ? m[1].str() : std::string();
}

bool isLiteral(const std::string &argument)
{
    static const std::regex literal(R"(^(?:\"(?:[^\"\\]|\\.)*\"\s*)+$)");
    return std::regex_match(argument, literal);
}

// The argument's text split at its top-level '?' and ':' (a conditional
// expression); empty when it is none.
std::vector<std::string> conditionalBranches(const std::string &argument)
{
    size_t question = std::string::npos;
    int depth = 0;
    for (size_t i = 0; i < argument.size(); ++i) {
        const char c = argument[i];
        if (c == '"' || c == '\'') {
            for (++i; i < argument.size() && argument[i] != c; ++i)
                if (argument[i] == '\\')
                    ++i;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            --depth;
        } else if (depth == 0 && c == '?' && question == std::string::npos) {
            question = i;
        } else if (depth == 0 && c == ':' && question != std::string::npos) {
            if (i + 1 < argument.size() && argument[i + 1] == ':') {
                ++i;
                continue;
            }
            auto trimmed = [](std::string t) {
                const size_t first = t.find_first_not_of(" \t\r\n");
                const size_t last = t.find_last_not_of(" \t\r\n");
                return first == std::string::npos ? std::string() : t.substr(first, last - first + 1);
            };
            return {trimmed(argument.substr(question + 1, i - question - 1)), trimmed(argument.substr(i + 1))};
        }
    }
    return {};
}

// The texts an argument stands for when it is made of literals only: a
// literal, either branch of a conditional, or a braced list of them.
std::vector<std::string> literalTexts(const std::string &argument)
{
    if (isLiteral(argument))
        return {joinLiterals(argument)};
    const auto branches = conditionalBranches(argument);
    if (branches.size() == 2) {
        auto first = literalTexts(branches[0]);
        const auto second = literalTexts(branches[1]);
        if (!first.empty() && !second.empty()) {
            first.insert(first.end(), second.begin(), second.end());
            return first;
        }
        return {};
    }
    if (!argument.empty() && argument.front() == '{') {
        std::vector<std::string> texts;
        for (const std::string &element : callArguments(argument, 0)) {
            if (!isLiteral(element))
                return {};
            texts.push_back(joinLiterals(element));
        }
        return texts;
    }
    return {};
}

// The functions whose arguments at these positions are translated.
using translatingCalls = std::map<std::string, std::set<size_t>>;

// Texts reach the table as translate("literal"), as translate(name) of a
// constant initialised with a literal in the same file, and as literals
// handed to a helper that passes that parameter on to translate()
// (directly or through another such helper: labels with a colon, a page's
// row builders, also those of a base class in another file). The sources
// are those of the folders; roots names the functions that translate
// (translate itself, or the plug-ins' descriptor filler, whose name and
// help text the host translates).
std::map<std::string, std::string> translatedTexts(const std::vector<const char *> &folders,
                                                   const translatingCalls &roots)
{
    static const std::string literals = R"(((?:\"(?:[^\"\\]|\\.)*\"\s*)+))";
    const std::regex constant(R"(\b([A-Za-z_]\w*)\s*(?:\[\s*\])?\s*=\s*)" + literals + R"(;)");
    // Functions, member functions and lambdas bound to a name; a parameter
    // may hold one level of brackets (a reference to an array).
    const std::regex definition(
        R"(\b([A-Za-z_]\w*)\s*(?:=\s*\[[^\]]*\]\s*)?\(((?:[^()]|\([^()]*\))*)\)\s*(?:const\s*)?(?:->\s*[\w:<>*& ]+)?\{)");
    const std::regex call(R"(\b([A-Za-z_]\w*)\s*\()");
    // Arrays of literals ("const char *const NAMES[] = {...}") and the
    // variables of range loops ("for (const char *label : NAMES)", also over
    // a braced list or a helper's parameter).
    const std::regex array(R"(\b([A-Za-z_]\w*)\s*\[[^\]]*\]\s*=\s*\{)");
    const std::regex rangeLoop(R"(\bfor\s*\([^;:()]*?\b([A-Za-z_]\w*)\s*:\s*)");
    // What each range loop of a text runs over: variable -> the ranges' text.
    const auto loopRanges = [](const std::string &text, const std::regex &loop) {
        std::multimap<std::string, std::string> ranges;
        for (std::sregex_iterator m(text.begin(), text.end(), loop), end; m != end; ++m) {
            const size_t from = m->position(0) + m->length(0);
            // The range runs to the loop's closing bracket.
            int depth = 0;
            size_t i = from;
            for (; i < text.size(); ++i) {
                const char c = text[i];
                if (c == '"') {
                    for (++i; i < text.size() && text[i] != '"'; ++i)
                        if (text[i] == '\\')
                            ++i;
                } else if (c == '(' || c == '[' || c == '{') {
                    ++depth;
                } else if (c == ')' || c == ']' || c == '}') {
                    if (depth-- == 0)
                        break;
                }
            }
            std::string range = text.substr(from, i - from);
            const size_t last = range.find_last_not_of(" \t\r\n");
            ranges.emplace((*m)[1].str(), last == std::string::npos ? std::string() : range.substr(0, last + 1));
        }
        return ranges;
    };

    struct sourceFile {
        std::string path, text;
    };
    std::vector<sourceFile> sources;
    for (const char *dir : folders) {
        const fs::path root = fs::path(QV_SOURCE_DIR) / dir;
        if (!fs::exists(root))
            continue;
        for (const auto &entry : fs::recursive_directory_iterator(root)) {
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h"))
                sources.push_back({entry.path().string(), readFile(entry.path())});
        }
    }

    // The helpers of every file first: a page may build its rows with its
    // base class's helpers.
    struct helper {
        std::string name;
        std::vector<std::string> parameters;
        std::string body;
        std::multimap<std::string, std::string> ranges; // of its range loops
    };
    std::vector<helper> helpers;
    for (const sourceFile &file : sources) {
        const std::string &source = file.text;
        for (std::sregex_iterator m(source.begin(), source.end(), definition), end; m != end; ++m) {
            const std::string name = (*m)[1].str();
            if (name == "if" || name == "for" || name == "while" || name == "switch" || name == "catch")
                continue;
            helper h;
            h.name = name;
            for (const auto &declaration : callArguments("(" + (*m)[2].str() + ")", 0))
                h.parameters.push_back(parameterName(declaration));
            const size_t open = m->position(0) + m->length(0) - 1;
            size_t close = 0;
            callArguments(source, open, &close);
            h.body = source.substr(open, close - open);
            h.ranges = loopRanges(h.body, rangeLoop);
            helpers.push_back(std::move(h));
        }
    }
    // translating[name] = the parameter positions that reach translate().
    std::map<std::string, std::set<size_t>> translating = roots;
    // A parameter counts when it reaches translate() itself or as the
    // variable of a loop over it (a list of entries).
    for (bool grown = true; grown;) {
        grown = false;
        for (const helper &h : helpers) {
            for (std::sregex_iterator c(h.body.begin(), h.body.end(), call), end; c != end; ++c) {
                const auto callee = translating.find((*c)[1].str());
                if (callee == translating.end() || callee->first == h.name)
                    continue;
                const auto args = callArguments(h.body, c->position(0) + c->length(0) - 1);
                for (size_t index : callee->second) {
                    if (index >= args.size())
                        continue;
                    std::set<std::string> names = {args[index]};
                    for (auto [r, rEnd] = h.ranges.equal_range(args[index]); r != rEnd; ++r)
                        names.insert(r->second);
                    for (size_t p = 0; p < h.parameters.size(); ++p)
                        if (!h.parameters[p].empty() && names.count(h.parameters[p]))
                            grown |= translating[h.name].insert(p).second;
                }
            }
        }
    }

    std::map<std::string, std::string> texts; // text -> where it was found
    for (const sourceFile &file : sources) {
        const std::string &source = file.text;
        std::map<std::string, std::string> constants;
        for (std::sregex_iterator m(source.begin(), source.end(), constant), end; m != end; ++m)
            constants[(*m)[1].str()] = joinLiterals((*m)[2].str());
        std::map<std::string, std::vector<std::string>> arrays;
        for (std::sregex_iterator m(source.begin(), source.end(), array), end; m != end; ++m) {
            const size_t brace = m->position(0) + m->length(0) - 1;
            size_t close = brace;
            callArguments(source, brace, &close);
            const auto elements = literalTexts(source.substr(brace, close - brace + 1));
            if (!elements.empty())
                arrays[(*m)[1].str()] = elements;
        }
        const auto ranges = loopRanges(source, rangeLoop);
        // The texts a name of the file stands for: an array of literals
        // (also indexed), or the variable of a loop over one or over a list.
        const auto textsOfName = [&](const std::string &argument) {
            std::vector<std::string> found;
            const std::string name = argument.substr(0, argument.find('['));
            if (arrays.count(name))
                found = arrays[name];
            for (auto [r, rEnd] = ranges.equal_range(argument); r != rEnd; ++r) {
                auto listed = arrays.count(r->second) ? arrays[r->second] : literalTexts(r->second);
                found.insert(found.end(), listed.begin(), listed.end());
            }
            return found;
        };
        for (std::sregex_iterator c(source.begin(), source.end(), call), end; c != end; ++c) {
            const auto callee = translating.find((*c)[1].str());
            if (callee == translating.end())
                continue;
            const auto args = callArguments(source, c->position(0) + c->length(0) - 1);
            for (size_t index : callee->second) {
                if (index >= args.size())
                    continue;
                auto found = literalTexts(args[index]);
                if (found.empty())
                    found = textsOfName(args[index]);
                if (found.empty() && callee->first == "translate" && constants.count(args[index]))
                    found.push_back(constants[args[index]]);
                for (const std::string &text : found)
                    texts.emplace(text, file.path);
            }
        }
    }
    texts.erase(std::string());
    return texts;
}

// The texts the host's table translates: its own, and the names and help
// texts of our plug-ins' descriptors.
std::map<std::string, std::string> hostTexts()
{
    auto texts = translatedTexts(
        {"app", "widgets", "canvas", "document", "dxf", "edition", "exchange", "model", "output", "platform"},
        // The canvas's handles carry their status text to the status bar
        // in what hit() makes of them.
        {{"translate", {0}}, {"hit", {2}}});
    for (const auto &text : translatedTexts({"plugins"}, {{"describePlugin", {2, 3}}, {"fillDescriptor", {1, 2}}}))
        texts.insert(text);
    return texts;
}

// The texts our plug-ins translate themselves, from their own file (the
// element plug-ins' panels, the simulated devices' page titles and file
// filters).
std::map<std::string, std::string> pluginTexts()
{
    return translatedTexts({"plugins"}, {{"translate", {0}}, {"ownText", {1}}});
}

// The texts that the table loaded from the German files of the bases lacks.
std::set<std::string> missingGerman(const std::map<std::string, std::string> &texts,
                                    const std::vector<const char *> &bases)
{
    tovaResourceBundle::clearTable();
    tovaResourceBundle bundle(QV_SOURCE_DIR "/resources/translations/none");
    const wxString folder = QV_SOURCE_DIR "/resources/translations/";
    for (const char *base : bases)
        bundle.loadForLocale(folder + base, "de_DE");
    std::set<std::string> missing;
    if (tovaResourceBundle::tableSize() == 0)
        missing.insert("(no German file loaded)");
    for (const auto &[text, where] : texts) {
        // Asking for a text the table lacks enters it, so a growing table
        // tells a missing line, even where the German equals the English.
        const size_t before = tovaResourceBundle::tableSize();
        bundle.translate(wxString::FromUTF8(text.c_str()));
        if (tovaResourceBundle::tableSize() != before)
            missing.insert(text + "   (" + where + ")");
    }
    tovaResourceBundle::clearTable();
    return missing;
}

std::string listed(const std::set<std::string> &lines)
{
    std::string report;
    for (const auto &line : lines)
        report += "\n  " + line;
    return report;
}

TEST(Translations, EveryTranslatedTextHasItsGermanLine)
{
    const auto texts = hostTexts();
    // The scan itself must see the program's texts, or the test proves
    // nothing.
    ASSERT_TRUE(texts.count("&Project"));
    // Texts handed to a page's own label helpers count too, also where the
    // helper takes an array by reference.
    ASSERT_TRUE(texts.count("Visual Grid Size"));
    ASSERT_TRUE(texts.count("Split Distance"));
    ASSERT_TRUE(texts.count("Top Left"));
    // Texts chosen by a condition, taken from an array of literals (by
    // index or in a loop) and handed over in a braced list count as well.
    for (const char *text : {"Input Format", "Output Format", "X, Y and Parameters", "XYZ Geometry", "Semicolon (;)",
                             "Space ( )", "Zig-zag from right", "Load file", "Save file"})
        EXPECT_TRUE(texts.count(text)) << text;
    // The plug-ins' tool names and help texts are the host's to translate.
    ASSERT_TRUE(texts.count("Rectangle"));
    ASSERT_TRUE(texts.count("Draws a rectangle"));

    const std::set<std::string> missing = missingGerman(texts, {"corvane", "common"});
    EXPECT_TRUE(missing.empty()) << missing.size() << " texts without a German line:" << listed(missing);
}

TEST(Translations, TheSafetyWarningAndSomeSettingsLabelsStayEnglish)
{
    // Shown in their original wording in every language: the scan sees the
    // laser edition's texts, and these never reach the table there.
    const auto texts = hostTexts();
    ASSERT_TRUE(texts.count("Project Settings"));
    for (const char *text : {"Security Warning", "Invert Output Logic"})
        EXPECT_FALSE(texts.count(text)) << text;
    tovaResourceBundle::clearTable();
    tovaResourceBundle bundle(QV_SOURCE_DIR "/resources/translations/none");
    bundle.loadForLocale(QV_SOURCE_DIR "/resources/translations/corvane", "de_DE");
    bundle.loadForLocale(QV_SOURCE_DIR "/resources/translations/common", "de_DE");
    for (const char *text : {"Security Warning", safetyWarningText, "Invert Output Logic"})
        EXPECT_EQ(bundle.translate(text), wxString(text)) << text << ": no German line is left behind";
    tovaResourceBundle::clearTable();
}

TEST(Translations, EveryTextOfOurPluginsHasItsGermanLine)
{
    const auto texts = pluginTexts();
    ASSERT_TRUE(texts.count("Width (mm)"));
    ASSERT_TRUE(texts.count("Closed"));
    ASSERT_TRUE(texts.count("Correction"));
    const std::set<std::string> missing = missingGerman(texts, {"plugins"});
    EXPECT_TRUE(missing.empty()) << missing.size() << " plug-in texts without a German line:" << listed(missing);
}

TEST(Translations, GermanTextsDiffer)
{
    // A few texts a user meets first are really translated.
    tovaResourceBundle::clearTable();
    tovaResourceBundle bundle(QV_SOURCE_DIR "/resources/translations/none");
    bundle.loadForLocale(QV_SOURCE_DIR "/resources/translations/corvane", "de_DE");
    bundle.loadForLocale(QV_SOURCE_DIR "/resources/translations/common", "de_DE");
    for (const char *text : {"Project Settings", "Error", "Rotation", "CSV Import Parameters"})
        EXPECT_NE(bundle.translate(text), wxString(text)) << text;
    tovaResourceBundle::clearTable();
}

TEST(Translations, TheMoveAndSplitPagesNameTheirKindsInTheSameWords)
{
    // The check boxes differ only in their verb: what stands in brackets
    // (the axis and "planar", in German) reads the same on both pages.
    tovaResourceBundle::clearTable();
    tovaResourceBundle bundle(QV_SOURCE_DIR "/resources/translations/none");
    bundle.loadForLocale(QV_SOURCE_DIR "/resources/translations/corvane", "de_DE");
    bundle.loadForLocale(QV_SOURCE_DIR "/resources/translations/common", "de_DE");
    const auto bracketed = [&](const char *text) { return bundle.translate(text).AfterFirst('('); };
    EXPECT_EQ(bracketed("Move horizontal (X, planar)"), bracketed("Split horizontal (X, planar)"));
    EXPECT_EQ(bracketed("Move vertical (Y, planar)"), bracketed("Split vertical (Y, planar)"));
    EXPECT_FALSE(bracketed("Move horizontal (X, planar)").Contains("planar")) << "left in English";
    tovaResourceBundle::clearTable();
}

} // namespace
