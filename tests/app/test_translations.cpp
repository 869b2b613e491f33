// Every text the program passes through the translation table has its
// German line: the sources are scanned for the texts that reach translate(),
// and each must be found in the German files through the program's own
// reader (a line whose printf conversions differ from the original is
// refused there, and so counts as missing). A text handed over in a form
// the scan cannot read fails as well, unless it comes from outside the
// program; a failure lists each missing text as its catalogue line's key.

#include "app/MainApp.h"
#include "widgets/tovaResourceBundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool identifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string trimmed(const std::string &text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    const size_t last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The contents of adjacent C string literals, joined and unescaped as the
// compiler does it.
std::string joinLiterals(const std::string &literals)
{
    std::string out;
    bool inside = false;
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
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
            static const std::map<char, char> simple = {{'n', '\n'}, {'t', '\t'}, {'r', '\r'}, {'a', '\a'},
                                                        {'b', '\b'}, {'f', '\f'}, {'v', '\v'}};
            if (simple.count(e)) {
                out += simple.at(e);
            } else if (e == 'x') {
                unsigned value = 0;
                while (i + 1 < literals.size() && std::isxdigit(static_cast<unsigned char>(literals[i + 1])))
                    value = value * 16 + static_cast<unsigned>(std::stoi(std::string(1, literals[++i]), nullptr, 16));
                out += static_cast<char>(value);
            } else if (octal(e)) {
                unsigned value = static_cast<unsigned>(e - '0');
                for (int digits = 1; digits < 3 && i + 1 < literals.size() && octal(literals[i + 1]); ++digits)
                    value = value * 8 + static_cast<unsigned>(literals[++i] - '0');
                out += static_cast<char>(value);
            } else {
                out += e; // \" \' \\ \?
            }
        } else {
            out += c;
        }
    }
    return out;
}

// A raw string's contents as an ordinary literal.
std::string escapedLiteral(const std::string &contents)
{
    std::string out = "\"";
    for (const char c : contents) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + "\"";
}

// The source with its comments blanked (their line breaks kept) and raw
// strings written as ordinary literals, so that a note beside a table
// entry or between two literals hides no text.
std::string withoutComments(const std::string &s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const char next = i + 1 < s.size() ? s[i + 1] : '\0';
        if (c == '/' && next == '/') {
            while (i + 1 < s.size() && s[i + 1] != '\n')
                ++i;
            out += ' ';
        } else if (c == '/' && next == '*') {
            const size_t end = s.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? s.size() : end + 2;
            out += ' ';
            for (; i < stop; ++i)
                if (s[i] == '\n')
                    out += '\n';
            --i;
        } else if (c == 'R' && next == '"' &&
                   (i == 0 || !identifierChar(s[i - 1]) || s[i - 1] == '8' || s[i - 1] == 'L' || s[i - 1] == 'u' ||
                    s[i - 1] == 'U')) {
            const size_t open = s.find('(', i + 2);
            if (open == std::string::npos) {
                out += c;
                continue;
            }
            const std::string closing = ")" + s.substr(i + 2, open - i - 2) + "\"";
            const size_t end = s.find(closing, open + 1);
            const size_t stop = end == std::string::npos ? s.size() : end;
            out += escapedLiteral(s.substr(open + 1, stop - open - 1));
            // Line breaks kept, so that line numbers stay right.
            for (size_t k = i; k < stop; ++k)
                if (s[k] == '\n')
                    out += '\n';
            i = std::min(s.size(), stop + closing.size()) - 1;
        } else if (c == '"' || (c == '\'' && !(i > 0 && std::isdigit(static_cast<unsigned char>(s[i - 1]))))) {
            // A literal, copied as it stands (a quote after a digit is a
            // digit separator).
            out += c;
            for (++i; i < s.size() && s[i] != c && s[i] != '\n'; ++i) {
                if (s[i] == '\\' && i + 1 < s.size())
                    out += s[i++];
                out += s[i];
            }
            if (i < s.size())
                out += s[i];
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
    for (auto &arg : args)
        arg = trimmed(arg);
    if (args.size() == 1 && args[0].empty())
        args.clear();
    return args;
}

// The name a parameter declaration introduces ("const wxString &text = x"
// gives "text").
std::string parameterName(std::string declaration)
{
    declaration = declaration.substr(0, declaration.find('='));
    static const std::regex last(R"((\w+)\s*(?:\[[^\]]*\])?\s*$)");
    std::smatch m;
    return std::regex_search(declaration, m, last) ? m[1].str() : std::string();
}

// Whether the argument is one or more adjacent string literals, each with
// an optional encoding prefix.
bool isLiteral(const std::string &argument)
{
    size_t i = 0;
    bool any = false;
    for (;;) {
        while (i < argument.size() && std::isspace(static_cast<unsigned char>(argument[i])))
            ++i;
        if (i == argument.size())
            return any;
        for (const char *prefix : {"u8", "L", "u", "U"}) {
            const size_t n = std::strlen(prefix);
            if (argument.compare(i, n, prefix) == 0 && i + n < argument.size() && argument[i + n] == '"') {
                i += n;
                break;
            }
        }
        if (argument[i] != '"')
            return false;
        for (++i; i < argument.size() && argument[i] != '"'; ++i)
            if (argument[i] == '\\')
                ++i;
        if (i >= argument.size())
            return false;
        ++i;
        any = true;
    }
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
            return {trimmed(argument.substr(question + 1, i - question - 1)), trimmed(argument.substr(i + 1))};
        }
    }
    return {};
}

// Whether the argument stands for no text at all (an empty entry of a
// table, an empty string).
bool isNoText(const std::string &argument)
{
    static const std::regex none(
        R"(^(?:nullptr|NULL|0|\{\s*\}|wxString\s*\(\s*\)|wxEmptyString|""|std::string\s*\(\s*\))$)");
    return std::regex_match(argument, none);
}

// The texts an argument stands for when it is made of literals only: a
// literal (also wrapped in wxT() and the like), either branch of a
// conditional, or a braced list of them (empty entries left out).
std::vector<std::string> literalTexts(const std::string &argument)
{
    if (isLiteral(argument))
        return {joinLiterals(argument)};
    static const std::regex wrapper(
        R"(^(?:wxT|wxS|_T|wxTRANSLATE|wxASCII_STR|wxString(?:::FromUTF8|::FromAscii|::FromUTF8Unchecked)?)?\s*\()");
    std::smatch m;
    if (std::regex_search(argument, m, wrapper)) {
        size_t close = 0;
        const auto inner = callArguments(argument, static_cast<size_t>(m.length(0)) - 1, &close);
        if (close + 1 == argument.size() && inner.size() == 1)
            return literalTexts(inner[0]);
    }
    const auto branches = conditionalBranches(argument);
    if (branches.size() == 2) {
        auto first = literalTexts(branches[0]);
        const auto second = literalTexts(branches[1]);
        if ((!first.empty() || isNoText(branches[0])) && (!second.empty() || isNoText(branches[1]))) {
            first.insert(first.end(), second.begin(), second.end());
            return first;
        }
        return {};
    }
    if (!argument.empty() && argument.front() == '{') {
        std::vector<std::string> texts;
        for (const std::string &element : callArguments(argument, 0)) {
            if (element.empty() || isNoText(element))
                continue;
            if (!isLiteral(element))
                return {};
            texts.push_back(joinLiterals(element));
        }
        return texts;
    }
    return {};
}

// The names a class or struct gives its data members, in declaration
// order (the order of a braced initialiser).
std::vector<std::string> memberNames(const std::string &body)
{
    std::vector<std::string> names;
    std::string declaration;
    int depth = 0;
    const auto take = [&names](std::string d) {
        static const std::regex access(R"(^\s*(?:public|private|protected)\s*:)");
        d = std::regex_replace(d, access, "");
        d = trimmed(d);
        if (d.empty() || d.find('(') != std::string::npos || d.compare(0, 6, "static") == 0 ||
            d.compare(0, 5, "using") == 0 || d.compare(0, 7, "typedef") == 0 || d.compare(0, 6, "friend") == 0)
            return;
        const std::vector<std::string> declarators = callArguments("(" + d + ")", 0);
        for (const std::string &declarator : declarators)
            names.push_back(parameterName(declarator.substr(0, declarator.find('{'))));
    };
    for (size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '{' || c == '(' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ')' || c == ']') {
            --depth;
            if (depth == 0 && c == '}') {
                // A member function's body or a nested type: no data member.
                declaration.clear();
                continue;
            }
        } else if (c == ';' && depth == 0) {
            take(declaration);
            declaration.clear();
            continue;
        }
        if (depth == 0 || c != '{')
            declaration += c;
    }
    return names;
}

// Where a text was found, as the developer looks it up.
struct place {
    std::string file; // relative to the source tree
    size_t line = 0;
    std::string str() const { return file + ":" + std::to_string(line); }
};

// A text handed to the table in a form the scan cannot read (built at run
// time, or coming from outside the program).
struct unreadArgument {
    place where;
    std::string callee, argument;
};

// What one scan found: every text with the first place it is handed over,
// and the arguments it could not read.
struct scanResult {
    std::map<std::string, place> texts;
    std::vector<unreadArgument> unread;
};

// The functions whose arguments at these positions are translated.
using translatingCalls = std::map<std::string, std::set<size_t>>;

size_t skipSpace(const std::string &text, size_t i)
{
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    return i;
}

// The position after the literal that starts at i.
size_t afterLiteral(const std::string &text, size_t i)
{
    const char quote = text[i];
    for (++i; i < text.size() && text[i] != quote; ++i)
        if (text[i] == '\\')
            ++i;
    return std::min(i + 1, text.size());
}

// Whether a quote at i opens a character literal rather than separating
// the digits of a number.
bool opensLiteral(const std::string &text, size_t i)
{
    return text[i] == '"' || (text[i] == '\'' && !(i > 0 && std::isdigit(static_cast<unsigned char>(text[i - 1]))));
}

// The position of the bracket that closes the one at `open` (the text's
// end when none does).
size_t partner(const std::string &text, size_t open)
{
    int depth = 0;
    for (size_t i = open; i < text.size();) {
        const char c = text[i];
        if (opensLiteral(text, i)) {
            i = afterLiteral(text, i);
            continue;
        }
        if (c == '(' || c == '[' || c == '{')
            ++depth;
        else if ((c == ')' || c == ']' || c == '}') && --depth == 0)
            return i;
        ++i;
    }
    return text.size();
}

// The end of the expression that starts at i: the first ';' or ',' outside
// brackets, or the bracket that closes around it.
size_t expressionEnd(const std::string &text, size_t i)
{
    int depth = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (opensLiteral(text, i)) {
            i = afterLiteral(text, i);
            continue;
        }
        if (c == '(' || c == '[' || c == '{')
            ++depth;
        else if (c == ')' || c == ']' || c == '}') {
            if (depth-- == 0)
                return i;
        } else if ((c == ';' || c == ',') && depth == 0)
            return i;
        ++i;
    }
    return i;
}

// A name written in the source: where it starts and ends.
struct word {
    std::string name;
    size_t at, end;
};

// The names of a text outside its literals, in order.
std::vector<word> wordsOf(const std::string &text)
{
    std::vector<word> words;
    for (size_t i = 0; i < text.size();) {
        if (opensLiteral(text, i)) {
            i = afterLiteral(text, i);
            continue;
        }
        if (!identifierChar(text[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && identifierChar(text[end]))
            ++end;
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            words.push_back({text.substr(i, end - i), i, end});
        i = end;
    }
    return words;
}

// Texts reach the table as translate("literal") and through names and
// calls that stand for literals: a constant or variable assigned literals,
// an array of literals (indexed, or the variable of a loop over it), a
// field of a table of structs, the result of a function that returns
// literals. A helper that passes a parameter, or a field of a struct
// parameter, on to translate() (directly or through another such helper,
// also a lambda or a base class's helper in another file) translates the
// literals handed to it there; a name means the lambda of the function
// around the call first, then a function of the file, then one of any
// file, each only when it takes that many arguments. The sources are
// those of the folders of the tree; roots names the functions that
// translate (translate itself, or the plug-ins' descriptor filler, whose
// name and help text the host translates).
scanResult translatedTexts(const std::vector<const char *> &folders, const translatingCalls &roots,
                           const fs::path &tree = QV_SOURCE_DIR)
{
    struct sourceFile {
        std::string path, text; // path relative to the tree
        std::vector<word> words;
    };
    std::vector<sourceFile> sources;
    for (const char *dir : folders) {
        const fs::path root = tree / dir;
        if (!fs::exists(root))
            continue;
        std::vector<fs::path> paths;
        for (const auto &entry : fs::recursive_directory_iterator(root)) {
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h"))
                paths.push_back(entry.path());
        }
        std::sort(paths.begin(), paths.end());
        for (const fs::path &path : paths) {
            sourceFile file;
            file.path = fs::relative(path, tree).generic_string();
            file.text = withoutComments(readFile(path));
            file.words = wordsOf(file.text);
            sources.push_back(std::move(file));
        }
    }

    // A name followed by an opening bracket: a call, a declaration or a
    // definition. A lambda bound to a name ("auto add = [menu](...)")
    // counts with its parameter list.
    struct nameCall {
        size_t file, at, open; // the name's and the bracket's positions
        std::string name;
    };
    // A function's or a named lambda's body.
    struct helper {
        size_t file = 0, open = 0, close = 0;
        std::string name;
        std::vector<std::string> parameters, types; // names, and their types' last names
        size_t required = 0; // parameters without a default
        int definedIn = -1; // the helper around a lambda
    };
    // A range loop's variable and what it runs over.
    struct loop {
        size_t at;
        std::string variable, range;
    };
    // A name given a value ("label = ...", "const char *const X[] = {...}").
    struct assignment {
        size_t file, at;
        std::string name, value, type; // type: of an array's entries
        bool array;
    };
    std::vector<nameCall> calls;
    std::vector<helper> helpers;
    std::vector<std::vector<loop>> loops(sources.size());
    std::vector<assignment> assignments;
    std::map<std::string, std::vector<std::string>> members; // of every struct and class

    static const std::set<std::string> notFunctions = {"if",    "for",    "while",  "switch",
                                                       "catch", "return", "sizeof", "decltype"};
    static const std::set<std::string> qualifiers = {"const", "noexcept", "override", "final", "mutable"};
    for (size_t f = 0; f < sources.size(); ++f) {
        const std::string &text = sources[f].text;
        const auto &words = sources[f].words;
        for (size_t w = 0; w < words.size(); ++w) {
            const word &name = words[w];
            size_t j = skipSpace(text, name.end);
            if (j < text.size() && text[j] == '=' && j + 1 < text.size() && text[j + 1] != '=') {
                const size_t k = skipSpace(text, j + 1);
                if (k < text.size() && text[k] == '[') {
                    const size_t bracket = skipSpace(text, partner(text, k) + 1);
                    if (bracket < text.size() && text[bracket] == '(')
                        calls.push_back({f, name.at, bracket, name.name});
                }
            } else if (j < text.size() && text[j] == '(') {
                calls.push_back({f, name.at, j, name.name});
            }
            if ((name.name == "struct" || name.name == "class") && w + 1 < words.size()) {
                // struct NAME [final] [: bases] { ... }
                size_t k = words[w + 1].end;
                while (k < text.size() && text[k] != '{' && text[k] != ';' && text[k] != '(' && text[k] != ')')
                    ++k;
                const std::string between = trimmed(text.substr(words[w + 1].end, k - words[w + 1].end));
                if (k < text.size() && text[k] == '{' &&
                    (between.empty() || between[0] == ':' || between.compare(0, 5, "final") == 0)) {
                    const size_t close = partner(text, k);
                    members[words[w + 1].name] = memberNames(text.substr(k + 1, close - k - 1));
                }
            }
        }
        // Assignments: '=' that is no comparison or compound assignment.
        for (size_t i = 0; i < text.size();) {
            if (opensLiteral(text, i)) {
                i = afterLiteral(text, i);
                continue;
            }
            if (text[i] != '=' || (i + 1 < text.size() && text[i + 1] == '=') ||
                (i > 0 && std::strchr("=!<>+-*/%&|^~", text[i - 1]))) {
                ++i;
                continue;
            }
            size_t left = i;
            while (left > 0 && std::isspace(static_cast<unsigned char>(text[left - 1])))
                --left;
            const bool array = left > 0 && text[left - 1] == ']';
            if (array) {
                left = text.rfind('[', left - 1);
                if (left == std::string::npos) {
                    ++i;
                    continue;
                }
                while (left > 0 && std::isspace(static_cast<unsigned char>(text[left - 1])))
                    --left;
            }
            size_t start = left;
            while (start > 0 && identifierChar(text[start - 1]))
                --start;
            const size_t valueAt = skipSpace(text, i + 1);
            const size_t valueEnd = expressionEnd(text, valueAt);
            if (start < left && !std::isdigit(static_cast<unsigned char>(text[start]))) {
                // The entries' type of an array: the name before it.
                std::string type;
                if (array) {
                    size_t t = start;
                    for (;;) {
                        while (t > 0 && (std::isspace(static_cast<unsigned char>(text[t - 1])) || text[t - 1] == '*'))
                            --t;
                        size_t typeStart = t;
                        while (typeStart > 0 && identifierChar(text[typeStart - 1]))
                            --typeStart;
                        type = text.substr(typeStart, t - typeStart);
                        if (type != "const" || typeStart == t)
                            break;
                        t = typeStart;
                    }
                }
                assignments.push_back({f, i, text.substr(start, left - start),
                                       trimmed(text.substr(valueAt, valueEnd - valueAt)), type, array});
            }
            i = valueAt;
        }
    }
    for (const nameCall &c : calls) {
        const std::string &text = sources[c.file].text;
        const size_t close = partner(text, c.open);
        if (c.name == "for") {
            // for (declaration : range)
            const std::string inside = text.substr(c.open + 1, close - c.open - 1);
            int depth = 0;
            for (size_t i = 0; i < inside.size(); ++i) {
                const char ch = inside[i];
                if (opensLiteral(inside, i)) {
                    i = afterLiteral(inside, i) - 1;
                } else if (ch == '(' || ch == '[' || ch == '{') {
                    ++depth;
                } else if (ch == ')' || ch == ']' || ch == '}') {
                    --depth;
                } else if (ch == ';' && depth == 0) {
                    break;
                } else if (ch == ':' && depth == 0) {
                    if (i + 1 < inside.size() && inside[i + 1] == ':') {
                        ++i;
                        continue;
                    }
                    if (i > 0 && inside[i - 1] == ':')
                        continue;
                    loops[c.file].push_back({c.at, parameterName(inside.substr(0, i)), trimmed(inside.substr(i + 1))});
                    break;
                }
            }
            continue;
        }
        if (notFunctions.count(c.name) || close >= text.size())
            continue;
        // After the parameters: qualifiers, a trailing return type, then
        // the body.
        size_t k = skipSpace(text, close + 1);
        for (bool more = true; more;) {
            more = false;
            for (const std::string &q : qualifiers) {
                if (text.compare(k, q.size(), q) == 0 &&
                    (k + q.size() == text.size() || !identifierChar(text[k + q.size()]))) {
                    k = skipSpace(text, k + q.size());
                    more = true;
                }
            }
        }
        if (text.compare(k, 2, "->") == 0)
            while (k < text.size() && text[k] != '{' && text[k] != ';' && text[k] != '=' && text[k] != ')')
                ++k;
        if (k >= text.size() || text[k] != '{')
            continue;
        helper h;
        h.file = c.file;
        h.name = c.name;
        for (const auto &declaration : callArguments(text, c.open)) {
            const std::string name = parameterName(declaration);
            h.parameters.push_back(name);
            // The type's last name: "const DlgPenSettings::numberRow &" gives
            // "numberRow".
            const std::string type = declaration.substr(0, declaration.rfind(name));
            const auto typeWords = wordsOf(type);
            h.types.push_back(typeWords.empty() ? std::string() : typeWords.back().name);
            if (declaration.find('=') == std::string::npos && declaration != "..." && declaration != "void")
                h.required = h.parameters.size();
        }
        h.open = k;
        h.close = partner(text, k);
        helpers.push_back(std::move(h));
    }

    std::vector<std::vector<size_t>> helpersOfFile(sources.size());
    std::map<std::string, std::vector<size_t>> helpersNamed;
    for (size_t h = 0; h < helpers.size(); ++h) {
        helpersOfFile[helpers[h].file].push_back(h);
        helpersNamed[helpers[h].name].push_back(h);
    }
    // The helpers whose bodies hold a position, outermost first.
    const auto enclosing = [&](size_t file, size_t at) {
        std::vector<size_t> around;
        for (size_t h : helpersOfFile[file])
            if (helpers[h].open <= at && at < helpers[h].close)
                around.push_back(h);
        std::sort(around.begin(), around.end(), [&](size_t a, size_t b) {
            return helpers[a].close - helpers[a].open > helpers[b].close - helpers[b].open;
        });
        return around;
    };
    for (size_t h = 0; h < helpers.size(); ++h) {
        const auto around = enclosing(helpers[h].file, helpers[h].open - 1);
        helpers[h].definedIn = around.empty() ? -1 : static_cast<int>(around.back());
    }

    // Whether the name at `at` is declared or defined there rather than
    // called: a type stands before it ("wxString translate(", "void
    // entityGroup::translate(").
    const auto declaredAt = [](const std::string &text, size_t at) {
        size_t i = at;
        for (;;) {
            while (i > 0 && std::isspace(static_cast<unsigned char>(text[i - 1])))
                --i;
            if (i >= 2 && text[i - 1] == ':' && text[i - 2] == ':') {
                i -= 2;
                while (i > 0 && std::isspace(static_cast<unsigned char>(text[i - 1])))
                    --i;
                while (i > 0 && identifierChar(text[i - 1]))
                    --i;
                continue;
            }
            break;
        }
        if (i == 0)
            return false;
        if (text[i - 1] == '~')
            return true;
        while (i > 0 &&
               (std::isspace(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '*' || text[i - 1] == '&'))
            --i;
        if (i == 0)
            return false;
        const char before = text[i - 1];
        if (before == '>')
            return i >= 2 && (identifierChar(text[i - 2]) || text[i - 2] == '>');
        if (!identifierChar(before))
            return false;
        size_t start = i - 1;
        while (start > 0 && identifierChar(text[start - 1]))
            --start;
        static const std::set<std::string> keywords = {"return", "case",   "else", "do",
                                                       "throw",  "delete", "new",  "co_return"};
        return !keywords.count(text.substr(start, i - start));
    };

    // What of a call's arguments is translated: the argument at `index`,
    // or (with a field) that field of the struct handed there.
    struct slot {
        size_t index;
        std::string field, type;
        bool operator<(const slot &o) const { return std::tie(index, field) < std::tie(o.index, o.field); }
    };
    std::vector<std::set<slot>> translating(helpers.size());
    std::map<std::string, std::set<slot>> rootSlots;
    for (const auto &[name, indices] : roots)
        for (size_t index : indices)
            rootSlots[name].insert({index, std::string(), std::string()});

    // The calls in order, with their arguments and the helpers around them;
    // declarations and definitions left out.
    struct callSite {
        const nameCall *call;
        std::vector<std::string> args;
        std::vector<size_t> around, callees;
    };
    std::vector<callSite> sites;
    for (const nameCall &c : calls) {
        if (c.name == "for" || notFunctions.count(c.name) || declaredAt(sources[c.file].text, c.at))
            continue;
        callSite site{&c, callArguments(sources[c.file].text, c.open), enclosing(c.file, c.at), {}};
        // The helpers the name stands for there: a lambda of a function
        // around, else one of the file, else a function of any file; of
        // them those that take this many arguments.
        const auto visible = [&](size_t h) {
            const helper &d = helpers[h];
            if (d.name != c.name || d.file != c.file)
                return false;
            return d.definedIn < 0 || std::find(site.around.begin(), site.around.end(),
                                                static_cast<size_t>(d.definedIn)) != site.around.end();
        };
        const auto fits = [&](size_t h) {
            return site.args.size() <= helpers[h].parameters.size() && site.args.size() >= helpers[h].required;
        };
        const auto named = helpersNamed.find(c.name);
        if (named != helpersNamed.end()) {
            for (size_t h : named->second)
                if (visible(h) && fits(h))
                    site.callees.push_back(h);
            if (site.callees.empty())
                for (size_t h : named->second)
                    if (helpers[h].definedIn < 0 && fits(h))
                        site.callees.push_back(h);
        }
        sites.push_back(std::move(site));
    }
    const auto slotsOf = [&](const callSite &site) {
        std::set<slot> found;
        const auto root = rootSlots.find(site.call->name);
        if (root != rootSlots.end() && !(root->first == "translate" && site.args.size() != 1))
            found = root->second;
        for (size_t h : site.callees)
            found.insert(translating[h].begin(), translating[h].end());
        return found;
    };
    // The parameter of a helper that an argument names, itself or as the
    // variable of a loop over it; -1 when none.
    const auto parameterNamed = [&](const helper &h, const std::string &argument) {
        std::set<std::string> names = {argument};
        for (const loop &l : loops[h.file])
            if (h.open <= l.at && l.at < h.close && l.variable == argument)
                names.insert(l.range);
        for (size_t p = 0; p < h.parameters.size(); ++p)
            if (!h.parameters[p].empty() && names.count(h.parameters[p]))
                return static_cast<int>(p);
        return -1;
    };
    // The slot of a helper's parameter that an argument (with a field of
    // it translated) passes on: the parameter itself, or a field of it
    // ("entry.label").
    const auto passedSlot = [&](size_t h, const std::string &argument, const slot &s) -> std::optional<slot> {
        const helper &d = helpers[h];
        int p = parameterNamed(d, argument);
        if (p >= 0)
            return slot{static_cast<size_t>(p), s.field, s.type};
        static const std::regex member(R"(^([A-Za-z_]\w*)\s*(?:\.|->)\s*([A-Za-z_]\w*)$)");
        std::smatch m;
        if (s.field.empty() && std::regex_match(argument, m, member) && (p = parameterNamed(d, m[1].str())) >= 0)
            return slot{static_cast<size_t>(p), m[2].str(), d.types[static_cast<size_t>(p)]};
        return std::nullopt;
    };
    // A parameter counts when it reaches translate() itself, as the
    // variable of a loop over it (a list of entries), or as the struct whose
    // field does.
    for (bool grown = true; grown;) {
        grown = false;
        for (const callSite &site : sites) {
            for (const slot &s : slotsOf(site)) {
                if (s.index >= site.args.size())
                    continue;
                // Also a parameter of a function around a lambda that
                // uses it.
                for (size_t h : site.around) {
                    if (helpers[h].name == site.call->name)
                        continue;
                    if (const auto passed = passedSlot(h, site.args[s.index], s))
                        grown |= translating[h].insert(*passed).second;
                }
            }
        }
    }

    // The literals each function returns, for texts a function chooses (a
    // result code's message, an element kind's name), also through the
    // functions it returns the result of.
    std::function<std::vector<std::string>(const std::string &, int)> returnedTexts;
    // A function's result: f(...), object.f(...), Class::f(...).
    const auto textsOfResult = [&](const std::string &argument, int depth) {
        static const std::regex called(R"(^(?:[\w:]*(?:\.|->|::))?\s*([A-Za-z_]\w*)\s*\()");
        std::smatch m;
        if (depth > 4 || !std::regex_search(argument, m, called) ||
            partner(argument, static_cast<size_t>(m.length(0)) - 1) + 1 != argument.size())
            return std::vector<std::string>();
        return returnedTexts(m[1].str(), depth + 1);
    };
    returnedTexts = [&](const std::string &name, int depth) {
        std::vector<std::string> texts;
        if (!helpersNamed.count(name))
            return texts;
        for (size_t index : helpersNamed[name]) {
            const helper &h = helpers[index];
            const std::string &text = sources[h.file].text;
            for (const word &w : sources[h.file].words) {
                if (w.at < h.open || w.at >= h.close || w.name != "return")
                    continue;
                const size_t from = skipSpace(text, w.end);
                const std::string value = trimmed(text.substr(from, expressionEnd(text, from) - from));
                auto found = literalTexts(value);
                if (found.empty())
                    found = textsOfResult(value, depth);
                texts.insert(texts.end(), found.begin(), found.end());
            }
        }
        return texts;
    };
    // The entry of a braced struct initialiser that sets a field.
    const auto fieldOf = [&](const std::vector<std::string> &entry, const std::string &type, const std::string &field) {
        for (const std::string &given : entry)
            if (given.compare(0, field.size() + 1, "." + field) == 0 && given.find('=') != std::string::npos)
                return trimmed(given.substr(given.find('=') + 1));
        if (!members.count(type))
            return std::string();
        const auto &fields = members[type];
        const size_t index = static_cast<size_t>(std::find(fields.begin(), fields.end(), field) - fields.begin());
        return index < entry.size() ? entry[index] : std::string();
    };

    std::vector<std::vector<size_t>> sitesOfFile(sources.size());
    for (size_t i = 0; i < sites.size(); ++i)
        sitesOfFile[sites[i].call->file].push_back(i);
    scanResult result;
    for (size_t f = 0; f < sources.size(); ++f) {
        const std::string &text = sources[f].text;
        std::map<std::string, std::vector<std::string>> arrays;
        // Tables of structs: name -> (struct, the braced entries' fields).
        std::map<std::string, std::pair<std::string, std::vector<std::vector<std::string>>>> tables;
        for (const assignment &a : assignments) {
            if (a.file != f || !a.array || a.value.empty() || a.value.front() != '{')
                continue;
            const auto elements = literalTexts(a.value);
            if (!elements.empty()) {
                arrays[a.name] = elements;
                continue;
            }
            auto &table = tables[a.name];
            table.first = a.type;
            for (const std::string &entry : callArguments(a.value, 0))
                if (!entry.empty() && entry.front() == '{')
                    table.second.push_back(callArguments(entry, 0));
        }
        // What a loop variable of the file runs over.
        const auto rangesOf = [&](const std::string &variable) {
            std::vector<std::string> found;
            for (const loop &l : loops[f])
                if (l.variable == variable)
                    found.push_back(l.range);
            return found;
        };
        // The texts a name of the file stands for: an array of literals
        // (also indexed), or the variable of a loop over one or over a list.
        const auto textsOfName = [&](const std::string &argument) {
            std::vector<std::string> found;
            const std::string name = trimmed(argument.substr(0, argument.find('[')));
            if (arrays.count(name))
                found = arrays[name];
            for (const std::string &range : rangesOf(argument)) {
                auto listed = arrays.count(range) ? arrays[range] : literalTexts(range);
                found.insert(found.end(), listed.begin(), listed.end());
            }
            return found;
        };
        // A field of a table's entry: TABLE[i].field, or entry.field where
        // entry runs over the table.
        const auto textsOfField = [&](const std::string &argument) {
            std::vector<std::string> found;
            static const std::regex member(R"(^(.*?)\s*(?:\.|->)\s*([A-Za-z_]\w*)$)");
            std::smatch m;
            if (!std::regex_match(argument, m, member))
                return found;
            const std::string base = trimmed(m[1].str());
            std::vector<std::string> tableNames = rangesOf(base);
            tableNames.push_back(trimmed(base.substr(0, base.find('['))));
            for (const std::string &name : tableNames) {
                const auto table = tables.find(name);
                if (table == tables.end())
                    continue;
                for (const auto &entry : table->second.second) {
                    const auto texts = literalTexts(fieldOf(entry, table->second.first, m[2].str()));
                    found.insert(found.end(), texts.begin(), texts.end());
                }
            }
            return found;
        };
        // A name assigned literals: by the function around the call, else
        // (unless it is the function's own variable, or one whose address
        // it hands to a helper that fills it) elsewhere in the file, else at
        // the top level of any file (a header's constant).
        const auto textsOfAssignment = [&](const std::string &name, const std::vector<size_t> &around) {
            std::vector<std::string> inFunction, inFile, anywhere;
            for (const assignment &a : assignments) {
                if (a.name != name || a.array)
                    continue;
                const auto texts = literalTexts(a.value);
                if (a.file != f) {
                    if (enclosing(a.file, a.at).empty())
                        anywhere.insert(anywhere.end(), texts.begin(), texts.end());
                } else if (!around.empty() && helpers[around.back()].open <= a.at &&
                           a.at < helpers[around.back()].close) {
                    inFunction.insert(inFunction.end(), texts.begin(), texts.end());
                } else {
                    inFile.insert(inFile.end(), texts.begin(), texts.end());
                }
            }
            if (!inFunction.empty() || around.empty())
                return !inFunction.empty() ? inFunction : !inFile.empty() ? inFile : anywhere;
            // The function's own variable: filled elsewhere in the file only
            // when its address is handed out.
            const helper &function = helpers[around.back()];
            for (const word &w : sources[f].words) {
                if (w.at < function.open || w.at >= function.close || w.name != name)
                    continue;
                size_t before = w.at;
                while (before > 0 && std::isspace(static_cast<unsigned char>(text[before - 1])))
                    --before;
                if (before > 0 && text[before - 1] == '&')
                    return !inFile.empty() ? inFile : anywhere;
            }
            bool local = false;
            for (const assignment &a : assignments)
                local |= a.file == f && a.name == name && function.open <= a.at && a.at < function.close;
            return local ? inFunction : !inFile.empty() ? inFile : anywhere;
        };
        for (size_t index : sitesOfFile[f]) {
            const callSite &site = sites[index];
            const nameCall &c = *site.call;
            const place where{sources[f].path,
                              static_cast<size_t>(std::count(text.begin(), text.begin() + c.at, '\n')) + 1};
            for (const slot &s : slotsOf(site)) {
                if (s.index >= site.args.size())
                    continue;
                const std::string &argument = site.args[s.index];
                // A parameter of a function around passes its caller's
                // texts on; those are read at the calls.
                bool passedOn = false;
                for (size_t h : site.around)
                    passedOn |= passedSlot(h, argument, s).has_value();
                std::vector<std::string> found;
                if (!s.field.empty()) {
                    // A struct handed over: braced, or an entry of a table.
                    if (!argument.empty() && argument.front() == '{')
                        found = literalTexts(fieldOf(callArguments(argument, 0), s.type, s.field));
                    else
                        found = textsOfField(argument + "." + s.field);
                } else {
                    found = literalTexts(argument);
                    if (found.empty())
                        found = textsOfName(argument);
                    if (found.empty())
                        found = textsOfField(argument);
                    if (found.empty())
                        found = textsOfResult(argument, 0);
                    if (found.empty() && !passedOn)
                        found = textsOfAssignment(argument, site.around);
                }
                if (found.empty() && !passedOn && !isNoText(argument))
                    result.unread.push_back({where, c.name, s.field.empty() ? argument : argument + "." + s.field});
                for (const std::string &one : found)
                    if (!one.empty())
                        result.texts.emplace(one, where);
            }
        }
    }
    return result;
}

// The texts the host's table translates: its own, and the names and help
// texts of our plug-ins' descriptors. Scanned once for all tests.
const scanResult &hostScan()
{
    static const scanResult scan = [] {
        scanResult own = translatedTexts(
            {"app", "widgets", "canvas", "document", "dxf", "edition", "exchange", "model", "output", "platform"},
            // The canvas's handles carry their status text to the status
            // bar in what hit() makes of them.
            {{"translate", {0}}, {"hit", {2}}});
        scanResult descriptors = translatedTexts({"plugins"}, {{"describePlugin", {2, 3}}, {"fillDescriptor", {1, 2}}});
        own.texts.insert(descriptors.texts.begin(), descriptors.texts.end());
        own.unread.insert(own.unread.end(), descriptors.unread.begin(), descriptors.unread.end());
        return own;
    }();
    return scan;
}

const std::map<std::string, place> &hostTexts()
{
    return hostScan().texts;
}

// The texts our plug-ins translate themselves, from their own file (the
// element plug-ins' panels, the simulated devices' page titles and file
// filters).
const scanResult &pluginScan()
{
    static const scanResult scan = translatedTexts({"plugins"}, {{"translate", {0}}, {"ownText", {1}}});
    return scan;
}

// A text as its catalogue line's key is written: a line feed as "\n".
std::string asKey(const std::string &text)
{
    std::string key;
    for (const char c : text)
        key += c == '\n' ? std::string("\\n") : std::string(1, c);
    return key;
}

// Why no catalogue line can translate a text, or nothing when one can.
std::string unwritable(const std::string &text)
{
    if (text.find('\r') != std::string::npos)
        return "holds a carriage return, which no catalogue line can hold: look it up with the line feed alone";
    if (text.find(" = ") != std::string::npos)
        return "holds \" = \", where a catalogue line splits";
    if (text[0] == '#')
        return "begins with \"#\", which makes a catalogue line a comment";
    return std::string();
}

// Fills the emptied table from the German files of the bases.
void loadGerman(tovaResourceBundle &bundle, const std::vector<const char *> &bases)
{
    tovaResourceBundle::clearTable();
    const wxString folder = QV_SOURCE_DIR "/resources/translations/";
    for (const char *base : bases)
        bundle.loadForLocale(folder + base, "de_DE");
}

// The texts that the table loaded from the German files of the bases
// lacks, each as the key its line must have, with where it is handed over.
std::set<std::string> missingGerman(const std::map<std::string, place> &texts, const std::vector<const char *> &bases)
{
    tovaResourceBundle bundle(QV_SOURCE_DIR "/resources/translations/none");
    loadGerman(bundle, bases);
    std::set<std::string> missing;
    if (tovaResourceBundle::tableSize() == 0)
        missing.insert("(no German file loaded)");
    for (const auto &[text, where] : texts) {
        // Asking for a text the table lacks enters it, so a growing table
        // tells a missing line, even where the German equals the English.
        const size_t before = tovaResourceBundle::tableSize();
        bundle.translate(wxString::FromUTF8(text.c_str()));
        if (tovaResourceBundle::tableSize() != before) {
            const std::string why = unwritable(text);
            missing.insert(asKey(text) + "   (" + where.str() + (why.empty() ? "" : "; " + why) + ")");
        }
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

// Texts handed to the table that come from outside the program: a
// plug-in's configuration XML, the names and help texts plug-ins give
// themselves and their elements. No catalogue of ours can know them; our own
// plug-ins' names are read from their descriptors.
struct outsideText {
    const char *file, *argument;
};
const outsideText OUTSIDE_TEXTS[] = {
    // The configuration dialog's pages, labels, units and options.
    {"app/XMLDecoder.cpp", "last->text"},
    {"app/XMLDecoder.cpp", "row.text"},
    {"app/XMLDecoder.cpp", "p.label"},
    {"app/XMLDecoder.cpp", "p.unit"},
    {"app/XMLDecoder.cpp", "option"},
    // Device plug-ins' names.
    {"app/XMLDecoder.cpp", "asked->failure.name"},
    {"output/ExternalIOLib.cpp", "name"},
    {"output/ioPluginErrors.cpp", "report.name"},
    // Element plug-ins' names and help texts.
    {"app/MainWin.cpp", "*library->descriptor.name"},
    {"canvas/DrawCanvasBase.cpp", "*element->descriptor->name"},
    {"model/entityGroup.cpp", "kind"},
    {"model/entitySliceGroup.cpp", "*element->descriptor->name"},
    {"model/entitySliceGroup.cpp", "*childDescriptor->name"},
    {"model/vadoExternalIOLib.cpp", "descriptor.name ? *descriptor.name : wxString()"},
    {"model/vadoExternalIOLib.cpp", "descriptor.helpText ? *descriptor.helpText : wxString()"},
};

// An argument with its white space runs made single blanks.
std::string oneLine(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
    return trimmed(out);
}

// The arguments of a scan that it could not read and that do not come
// from outside the program.
std::set<std::string> unexplained(const scanResult &scan)
{
    std::set<std::string> lines;
    for (const unreadArgument &u : scan.unread) {
        const std::string argument = oneLine(u.argument);
        const bool outside = std::any_of(std::begin(OUTSIDE_TEXTS), std::end(OUTSIDE_TEXTS), [&](const outsideText &o) {
            return u.where.file == o.file && argument == o.argument;
        });
        if (!outside)
            lines.insert(u.where.str() + ": " + u.callee + "(... " + argument + " ...)");
    }
    return lines;
}

TEST(Translations, EveryTranslatedTextHasItsGermanLine)
{
    const auto &texts = hostTexts();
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
    // Texts from a table with notes beside its entries, a function's
    // result, a table of structs, a struct handed to a helper, a constant
    // handed to a helper, the handles' status texts, a text written over
    // two lines.
    for (const char *text :
         {"Could not access required device!", "Not enough memory for operation!", "Laserport 1 (8 Bit)",
          "Switch to 3D view", "Spot Size", "The image has too many pixels to be kept in a project!", "Change position",
          "Do you really want to set this value to all pens?\nThis operation can't be reverted!"})
        EXPECT_TRUE(texts.count(text)) << text;
    // The plug-ins' tool names and help texts are the host's to translate.
    ASSERT_TRUE(texts.count("Rectangle"));
    ASSERT_TRUE(texts.count("Draws a rectangle"));

    const std::set<std::string> missing = missingGerman(texts, {"corvane", "common"});
    EXPECT_TRUE(missing.empty()) << missing.size()
                                 << " texts without a German line in resources/translations/corvane_de.property "
                                    "or common_de.property (each as its line's key, then where it is handed over):"
                                 << listed(missing);
}

TEST(Translations, TheSafetyWarningAndSomeSettingsLabelsStayEnglish)
{
    // Shown in their original wording in every language: the scan sees the
    // laser edition's texts, and these never reach the table there.
    const auto &texts = hostTexts();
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
    const auto &texts = pluginScan().texts;
    ASSERT_TRUE(texts.count("Width (mm)"));
    ASSERT_TRUE(texts.count("Closed"));
    ASSERT_TRUE(texts.count("Correction"));
    const std::set<std::string> missing = missingGerman(texts, {"plugins"});
    EXPECT_TRUE(missing.empty()) << missing.size()
                                 << " plug-in texts without a German line in "
                                    "resources/translations/plugins_de.property (each as its line's key, then where "
                                    "it is handed over):"
                                 << listed(missing);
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

TEST(Translations, EveryTextHandedToTheTableIsRead)
{
    // A text the scan cannot read would go without its German line
    // unnoticed: every argument that reaches the table is a literal or
    // stands for literals the scan finds, or comes from outside.
    const auto host = unexplained(hostScan());
    EXPECT_TRUE(host.empty()) << "Texts handed to the translation table in a form the scan cannot read: write them as "
                                 "literals (a literal, a table of literals, a function returning literals) where "
                                 "they are handed over, or, when they come from outside the program, name them in "
                                 "OUTSIDE_TEXTS:"
                              << listed(host);
    const auto plugins = unexplained(pluginScan());
    EXPECT_TRUE(plugins.empty()) << "Plug-in texts handed to the translation table in a form the scan cannot read:"
                                 << listed(plugins);
}

TEST(Translations, NoTextGoesThroughTheToolkitsOwnCatalogue)
{
    // The toolkit's gettext catalogue is not ours: a text passed to it
    // would never meet our German lines.
    std::set<std::string> found;
    for (const char *dir : {"app", "widgets", "canvas", "document", "dxf", "edition", "exchange", "model", "output",
                            "platform", "plugins"}) {
        for (const auto &entry : fs::recursive_directory_iterator(fs::path(QV_SOURCE_DIR) / dir)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
                continue;
            const std::string text = withoutComments(readFile(entry.path()));
            for (const word &w : wordsOf(text)) {
                static const std::set<std::string> catalogue = {"_", "wxGetTranslation", "wxPLURAL",
                                                                "wxGETTEXT_IN_CONTEXT", "wxGETTEXT_IN_CONTEXT_PLURAL"};
                const size_t after = skipSpace(text, w.end);
                if (catalogue.count(w.name) && after < text.size() && text[after] == '(')
                    found.insert(fs::relative(entry.path(), QV_SOURCE_DIR).generic_string() + ": " + w.name + "(");
            }
        }
    }
    EXPECT_TRUE(found.empty()) << "use translate() instead:" << listed(found);
}

TEST(Translations, GermanLinesKeepTheLineBreaksAndOuterBlanksOfTheirTexts)
{
    // A message box shows the German with the English text's line
    // breaks, and a text that is put before a name ("Copy of ") keeps its
    // blank, though a catalogue line loses trailing blanks (the German
    // ends in a no-break space there).
    const auto blank = [](wxUniChar c) { return c == ' ' || c == '\t' || c == wxUniChar(0xA0); };
    std::set<std::string> wrong;
    const auto check = [&](const std::map<std::string, place> &texts, const std::vector<const char *> &bases) {
        tovaResourceBundle bundle(QV_SOURCE_DIR "/resources/translations/none");
        loadGerman(bundle, bases);
        for (const auto &[text, where] : texts) {
            const wxString english = wxString::FromUTF8(text.c_str());
            const wxString german = bundle.translate(english);
            if (german == english)
                continue; // missing ones are told above
            if (german.Freq('\n') != english.Freq('\n') || blank(german[0]) != blank(english[0]) ||
                blank(german.Last()) != blank(english.Last()))
                wrong.insert(asKey(text) + " = " + asKey(std::string(german.utf8_str())) + "   (" + where.str() + ")");
        }
        tovaResourceBundle::clearTable();
    };
    check(hostTexts(), {"corvane", "common"});
    check(pluginScan().texts, {"plugins"});
    EXPECT_TRUE(wrong.empty()) << "German lines whose line breaks or outer blanks differ from their texts':"
                               << listed(wrong);
}

TEST(Translations, TheScanReadsTextsHoweverTheyAreWritten)
{
    // A source written in every way the program hands texts over, laid
    // out untidily.
    const fs::path tree = fs::temp_directory_path() / ("translation-scan-" + std::to_string(::getpid()));
    fs::create_directories(tree / "src");
    std::ofstream(tree / "src" / "sample.cpp") << R"SRC(
// translate("Not a text: a comment")
/* translate("Nor this") */
namespace {
const char *const TABLE[] = {
    /* 1 */ "First entry",
    nullptr, // none
    "Second "
    "entry",
};
struct row { int id; const char *label; };
const row ROWS[] = {{1, "Row one"}, {2, "Row two"}};
struct rowLabel {
    wxString label;
    int width;
};
const char *const ALONE = "A constant";
const char *kindName(int kind)
{
    switch (kind) {
    case 1:
        return "Kind one";
    default:
        return "Kind other";
    }
}
wxString colon(const wxString &text) { return translate(text) + ":"; }
void fill(const char **reason) { *reason = "Filled by a helper"; }
}
void build(bool on)
{
    translate(
        "Split across " // a note between the pieces
        "lines\nwith a break");
    translate(R"(Raw "text")");
    translate("Tab\tand \"quotes\", \x41 and \101");
    translate(on ? "Yes" : "No");
    for (const char *label : TABLE) colon(label);
    for (const row &r : ROWS)
        translate(r.label);
    translate(kindName(1));
    colon(ALONE);
    auto add = [](int id,
                  const char *label) { return colon(label); };
    add(1, "Through a lambda");
    auto addRow = [&](int at, rowLabel entry) { return colon(entry.label); };
    addRow(2, {"A field of a struct", 30});
    const char *reason = nullptr;
    fill(&reason);
    translate(reason);
    group.translate(1.0, 2.0, 3.0, true);
    translate(wxString::Format("%d", 3));
}
)SRC";
    const scanResult scan = translatedTexts({"src"}, {{"translate", {0}}}, tree);
    fs::remove_all(tree);
    std::set<std::string> texts;
    for (const auto &[text, where] : scan.texts)
        texts.insert(text);
    const std::set<std::string> expected = {"First entry",
                                            "Second entry",
                                            "Row one",
                                            "Row two",
                                            "A constant",
                                            "Kind one",
                                            "Kind other",
                                            "Split across lines\nwith a break",
                                            "Raw \"text\"",
                                            "Tab\tand \"quotes\", A and A",
                                            "Yes",
                                            "No",
                                            "Through a lambda",
                                            "A field of a struct",
                                            "Filled by a helper"};
    EXPECT_EQ(texts, expected);
    ASSERT_EQ(scan.unread.size(), 1u);
    EXPECT_EQ(scan.unread[0].argument, "wxString::Format(\"%d\", 3)");
    EXPECT_EQ(scan.unread[0].where.str(), "src/sample.cpp:52");
}

} // namespace
