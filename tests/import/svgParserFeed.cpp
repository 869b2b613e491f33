#include "svgParserFeed.h"

#include <atomic>

namespace {
std::atomic<uint64_t> feeds{0};
} // namespace

uint64_t svgParserFeeds()
{
    return feeds.load();
}

// The test program is linked with --wrap=XML_Parse: every call the reader
// makes comes here first.
extern "C" enum XML_Status __real_XML_Parse(XML_Parser parser, const char *s, int len, int isFinal);

extern "C" enum XML_Status __wrap_XML_Parse(XML_Parser parser, const char *s, int len, int isFinal)
{
    feeds.fetch_add(1);
    return __real_XML_Parse(parser, s, len, isFinal);
}
