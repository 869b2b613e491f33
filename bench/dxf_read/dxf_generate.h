// Writes a mixed-entity ASCII DXF drawing for the reader benchmark.
#ifndef DXF_GENERATE_H
#define DXF_GENERATE_H

#include <cstdint>

// Writes a drawing whose ENTITIES section holds `entities` entities, cycling
// through LINE, CIRCLE, ARC, LWPOLYLINE, POLYLINE, POINT, TEXT, INSERT,
// ELLIPSE and SPLINE on eight layers, with two blocks (one nesting the
// other). False when the file cannot be written.
bool generateDxf(int64_t entities, const char *path);

#endif
