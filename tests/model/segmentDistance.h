#pragma once

// The distance of a point from a line segment (a point when both ends are
// equal), for tests that compare drawn, clipped and marked geometry.

#include <algorithm>
#include <cmath>

inline double distanceToSegment(double px, double py, double x0, double y0, double x1, double y1)
{
    const double vx = x1 - x0, vy = y1 - y0;
    const double len2 = vx * vx + vy * vy;
    double t = len2 > 0 ? ((px - x0) * vx + (py - y0) * vy) / len2 : 0;
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(px - (x0 + t * vx), py - (y0 + t * vy));
}
