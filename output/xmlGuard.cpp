/*
 * Scans the text once for '<' and decides by the characters after it which construct begins there.
 * Each branch checks its construct and moves the position past its end, so a '<' inside a comment,
 * CDATA section, processing instruction or quoted attribute value is not counted. Start tags raise
 * the depth and end tags lower it; names are not compared. Nothing is allocated and nothing
 * recurses, so deep nesting costs no stack.
 */
#include "output/xmlGuard.h"

#include <cstring>

namespace {

// Position after the first occurrence of `token` at or after `from`, or
// npos when there is none.
size_t xmlGuardSkipPast(const char *text, size_t length, size_t from, const char *token)
{
    const size_t n = std::strlen(token);
    if (length < n)
        return static_cast<size_t>(-1);
    for (size_t i = from; i + n <= length; ++i)
        if (std::memcmp(text + i, token, n) == 0)
            return i + n;
    return static_cast<size_t>(-1);
}

bool xmlGuardStartsWith(const char *text, size_t length, size_t at, const char *token)
{
    const size_t n = std::strlen(token);
    // The first test keeps length - at from wrapping round to a huge value.
    return at <= length && length - at >= n && std::memcmp(text + at, token, n) == 0;
}

} // namespace

xmlGuardResult checkXmlText(const char *text, size_t length, size_t maxDepth, size_t maxBytes)
{
    constexpr size_t none = static_cast<size_t>(-1);
    if (length > maxBytes)
        return XML_GUARD_TOO_LARGE;
    if (!text)
        return length ? XML_GUARD_MALFORMED : XML_GUARD_OK;
    size_t depth = 0;
    size_t at = 0;
    while (at < length) {
        const void *found = std::memchr(text + at, '<', length - at);
        if (!found)
            break;
        at = static_cast<size_t>(static_cast<const char *>(found) - text);
        // Comments and CDATA must be tested before the plain "<!" branch, which would refuse them
        // as declarations. The search starts behind the opener, so "<!-->" does not close itself
        // with its own dashes.
        if (xmlGuardStartsWith(text, length, at, "<!--")) {
            at = xmlGuardSkipPast(text, length, at + 4, "-->");
        } else if (xmlGuardStartsWith(text, length, at, "<![CDATA[")) {
            at = xmlGuardSkipPast(text, length, at + 9, "]]>");
        } else if (xmlGuardStartsWith(text, length, at, "<?")) {
            at = xmlGuardSkipPast(text, length, at + 2, "?>");
        } else if (xmlGuardStartsWith(text, length, at, "<!")) {
            // Only a bare "<!DOCTYPE name>" passes: an internal subset can
            // declare entities, an external one names files to fetch.
            if (!xmlGuardStartsWith(text, length, at, "<!DOCTYPE"))
                return XML_GUARD_ENTITIES;
            // Skips blanks, the name and blanks again; only '>' may follow. In "<!DOCTYPE a [" the
            // stop is at '[', which gives XML_GUARD_ENTITIES.
            size_t i = at + 9;
            while (i < length && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
                ++i;
            while (i < length && text[i] != '>' && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' &&
                   text[i] != '\n' && text[i] != '[')
                ++i;
            while (i < length && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
                ++i;
            if (i >= length)
                return XML_GUARD_MALFORMED;
            if (text[i] != '>')
                return XML_GUARD_ENTITIES;
            at = i + 1;
        } else if (xmlGuardStartsWith(text, length, at, "</")) {
            if (depth == 0)
                return XML_GUARD_MALFORMED;
            --depth;
            const void *end = std::memchr(text + at, '>', length - at);
            at = end ? static_cast<size_t>(static_cast<const char *>(end) - text) + 1 : none;
        } else {
            // A start tag: find its end outside quoted attribute values.
            size_t i = at + 1;
            char quote = 0;
            for (; i < length; ++i) {
                const char c = text[i];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (i >= length)
                return XML_GUARD_MALFORMED;
            // An empty element such as "<a/>" leaves the depth alone. With maxDepth 64, the 65th
            // element open at once is refused.
            if (text[i - 1] != '/' && ++depth > maxDepth)
                return XML_GUARD_TOO_DEEP;
            at = i + 1;
        }
        if (at == none)
            return XML_GUARD_MALFORMED;
    }
    // Elements still open here are not refused; that is left to the parser.
    return XML_GUARD_OK;
}
