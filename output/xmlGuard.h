#pragma once

// A check of an XML text before it reaches the toolkit's XML parser: plug-ins
// hand us descriptions we do not control, and a parser can be made to
// recurse without end on deep nesting or to expand a few entity declarations
// into gigabytes. The guard refuses documents that are too large, nest too
// deep, or carry a document type declaration beyond a bare name (entity
// declarations, external subsets);
// everything else is left to the parser, which reports what is not
// well-formed.

#include <cstddef>

enum xmlGuardResult {
    XML_GUARD_OK = 0,
    XML_GUARD_TOO_LARGE, // more bytes than allowed
    XML_GUARD_TOO_DEEP, // elements nested deeper than allowed
    XML_GUARD_ENTITIES, // a DOCTYPE with more than a name, or another declaration
    XML_GUARD_MALFORMED // an unclosed comment, tag, or more end tags than start tags
};

constexpr size_t XML_GUARD_MAX_BYTES = 4u << 20;
constexpr size_t XML_GUARD_MAX_DEPTH = 64;

// Checks `length` bytes of text (no terminating zero needed).
xmlGuardResult checkXmlText(const char *text, size_t length, size_t maxDepth = XML_GUARD_MAX_DEPTH,
                            size_t maxBytes = XML_GUARD_MAX_BYTES);
