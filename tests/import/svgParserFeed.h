#pragma once

// How many pieces the readers have fed the XML parser so far in this test
// program (its calls of XML_Parse, on any thread).

#include <expat.h>

#include <cstdint>

uint64_t svgParserFeeds();
