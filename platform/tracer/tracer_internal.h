// Shared between the tracer's steps; not part of the C interface.
#pragma once

#include "tracer.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace tracerimpl {

struct splinesFree {
    void operator()(tracer_spline *s) const { std::free(s); }
};

// One traced path: its splines already in the C result's memory (malloc),
// so that the result takes them over without a copy.
struct pathSplines {
    std::unique_ptr<tracer_spline[], splinesFree> data; // never null
    unsigned length = 0;
    bool open = false;
};

// Threads a call may use: the machine's, at most 8.
size_t threadsAtMost();

// Calls part(0) .. part(parts - 1), spread over at most `threads` threads
// (this one among them; fewer when threads cannot be started). part must
// not throw.
void runParts(size_t parts, size_t threads, const std::function<void(size_t)> &part);

// A path of these splines (at least one); throws std::bad_alloc.
pathSplines pathOf(const std::vector<tracer_spline> &splines, bool open);

// Colour reduction: palette (at most count colours) and one index per pixel
// (rows top to bottom). Throws std::bad_alloc when memory runs out.
int quantiseInto(const tracer_bitmap &bitmap, int count, tracer_colour *palette, std::unique_ptr<unsigned char[]> &map);

// A word of libpotrace's bitmaps (potrace_word, checked where both are
// seen): its most significant bit is the leftmost pixel.
using planeWord = unsigned long;
constexpr int planeWordBits = int(sizeof(planeWord) * 8);

// One bilevel bitmap per palette colour, as libpotrace takes it: rows
// bottom to top, `dy` words each, the bits past the width clear.
struct colourPlanes {
    int width = 0, height = 0, dy = 0;
    int colours = 0; // palette entries, planes 0 .. colours - 1
    size_t planeWords = 0; // dy * height
    std::unique_ptr<planeWord[]> words; // plane k at k * planeWords

    const planeWord *plane(int k) const { return words.get() + size_t(k) * planeWords; }
};

// Planes of more colours than this would take more memory than the index
// map they stand in for.
constexpr int planeColoursAtMost = 8;

// Pixels of the picture one thread scans for its planes at least: the scan
// reads about ten gigabytes a second, most words at one comparison, so a
// 12 Mpx picture takes a few milliseconds on one thread, about what
// starting threads adds in processor time (their stacks' fresh pages, the
// flushes when they go). Only pictures of several such stretches are split.
constexpr size_t planeStretchPixels = size_t(16) << 20;

// The picture's planes straight from its pixels, when it holds no more
// than count (at most planeColoursAtMost) distinct colours: the colours
// kept exactly, in the order quantiseInto gives them. Stretches of rows of
// at least stretchPixels are scanned at once (the result is the same for
// any). False when the picture has more colours or count is too large
// (nothing kept then); throws std::bad_alloc.
bool quantisePlanes(const tracer_bitmap &bitmap, int count, tracer_colour *palette, colourPlanes &planes,
                    size_t stretchPixels = planeStretchPixels);

// The colour covering most of the border in the planes, the first on a
// tie: the ground, as for an index map.
int planesBorderColour(const colourPlanes &planes);

// Outlines of the pixels whose index is colourIndex. False when libpotrace
// fails; throws std::bad_alloc.
bool traceOutlines(const unsigned char *map, int width, int height, int colourIndex, const tracer_options &options,
                   std::vector<pathSplines> &out);

// Outlines of the set pixels of one plane (dy words per row, rows bottom
// to top). False when libpotrace fails; throws std::bad_alloc.
bool traceOutlinePlane(const planeWord *plane, int width, int height, int dy, const tracer_options &options,
                       std::vector<pathSplines> &out);

// Centre lines of the pixels whose index is colourIndex; throws
// std::bad_alloc.
void traceCentrelines(const unsigned char *map, int width, int height, int colourIndex, const tracer_options &options,
                      std::vector<pathSplines> &out);

tracer_spline lineSpline(double x0, double y0, double x1, double y1);
tracer_spline curveSpline(const double *xy); // 8 doubles: four points

} // namespace tracerimpl
