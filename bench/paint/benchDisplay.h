#pragma once

// What the canvas benchmarks share: wxWidgets with a display (they draw
// into memory bitmaps and create windows), no logging, no fit of the views
// on the first paint; and elements made straight from a point array.

#include "canvas/DrawCanvasBase.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/penData.h"
#include "model/projectData.h"

#include "bench/windowBenchStart.h"

#include <algorithm>

// False (after saying why) when there is no display.
inline bool startBenchDisplay(const char *name, char *argv0)
{
    return startWindowBench(name, argv0);
}

// A primary element of the points, valid and bounded, appended to the
// project's root group with the first pen.
inline entityPrimary *makeElement(projectData *project, const geometryPoint *points, int count)
{
    auto *element = new entityPrimary(project, project->rootGroup);
    element->transformedPoints = vado_geom_realloc(nullptr, count);
    element->points = vado_geom_realloc(nullptr, count);
    std::copy(points, points + count, element->transformedPoints);
    std::copy(points, points + count, element->points);
    element->pointCount = count;
    element->pen = project->pens[0];
    element->computeBounds();
    element->geometryValid = 1;
    project->rootGroup->addChild(element, nullptr, false, false);
    return element;
}
