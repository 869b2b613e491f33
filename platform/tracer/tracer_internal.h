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

// Outlines of the pixels whose index is colourIndex. False when libpotrace
// fails; throws std::bad_alloc.
bool traceOutlines(const unsigned char *map, int width, int height, int colourIndex, const tracer_options &options,
                   std::vector<pathSplines> &out);

// Centre lines of the pixels whose index is colourIndex; throws
// std::bad_alloc.
void traceCentrelines(const unsigned char *map, int width, int height, int colourIndex, const tracer_options &options,
                      std::vector<pathSplines> &out);

tracer_spline lineSpline(double x0, double y0, double x1, double y1);
tracer_spline curveSpline(const double *xy); // 8 doubles: four points

} // namespace tracerimpl
