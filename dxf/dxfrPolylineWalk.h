// The walk shared by LWPOLYLINE and 2D/3D POLYLINE: vertices joined by
// straight segments or, where a vertex has a bulge, by the arc of that bulge
// (bulge = tan(sweep / 4), positive counter-clockwise).
#ifndef DXFR_POLYLINE_WALK_H
#define DXFR_POLYLINE_WALK_H

#include <vector>

#include "dxf/dxfrVec3.h"

struct dxfrBulgeVertex {
    dxfrVec3 point;
    double bulge;
};

class dxfrPolylineWalk {
public:
    // The segment count of the arcs made for bulges, whatever the
    // polyline's own: an entity's default.
    static constexpr int bulgeSegmentCount = 30;

    // Appends the polyline to out. A point equal to the one appended before
    // it is left out. A closed polyline draws its closing segment (with the
    // last vertex's bulge) and then repeats the first vertex, or the first
    // point of the output when closeOnFirstOutput is set.
    static void walk(const std::vector<dxfrBulgeVertex> &vertices, bool closed, bool closeOnFirstOutput,
                     dxfrVec3Array &out);

    // The points of the bulge arc from p to q, from p's end. False (and
    // nothing in arc) when the chord is too short for an arc to show
    // (chord <= min(0.02 |radius|, 0.05)) or the arc cannot be computed.
    static bool bulgeArc(const dxfrVec3 &p, const dxfrVec3 &q, double bulge, dxfrVec3Array &arc);
};

#endif
