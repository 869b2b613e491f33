// Shared between the tracer's steps; not part of the C interface.
#pragma once

#include "tracer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tracerimpl {

// One traced path before it becomes a C spline list.
struct pathSplines {
    std::vector<tracer_spline> splines;
    bool open = false;
};

// Colour reduction: palette (at most count colours) and one index per pixel
// (rows top to bottom). Throws std::bad_alloc when memory runs out.
int quantiseInto(const tracer_bitmap &bitmap, int count, tracer_colour *palette,
                 std::unique_ptr<unsigned char[]> &map);

// Outlines of the pixels whose index is colourIndex. False when libpotrace
// fails; throws std::bad_alloc.
bool traceOutlines(const unsigned char *map, int width, int height, int colourIndex,
                   const tracer_options &options, std::vector<pathSplines> &out);

// Centre lines of the pixels whose index is colourIndex; throws
// std::bad_alloc.
void traceCentrelines(const unsigned char *map, int width, int height, int colourIndex,
                      const tracer_options &options, std::vector<pathSplines> &out);

tracer_spline lineSpline(double x0, double y0, double x1, double y1);
tracer_spline curveSpline(const double *xy); // 8 doubles: four points

} // namespace tracerimpl
