#pragma once

// The vectorise mode of the raster import: the adjusted image is traced by
// libtracer (platform/tracer) into spline lists, one colour each, and every
// colour's lists, the ground colour's too, become strokes of the element of
// the pen of that colour (pens are added for colours that have none). One
// pixel is 0.1 mm, y grows upwards.

#include "exchange/importHelpers.h"

class importUi;
class projectData;
class wxImage;
struct rasterImportSettings;
struct tracer_spline_lists;

// Traces the image (left unadjusted; the adjusted pixels go to the tracer
// only) in the settings' colour count + 1 colours, all of them traced,
// with its thresholds and outline or centre-line choice, adds the strokes to the elements of list, then reduces
// and merges every element's points. RESULT_OK, or RESULT_NO_MEMORY when the
// tracer's bitmap or result cannot be had, a pen or an element cannot be
// made, or a point array cannot grow; the tracer's data is freed on every
// path, pens already added stay and the elements stay in list for the
// driver.
int traceRasterImage(projectData *project, wxImage *image, importList &list, const rasterImportSettings &settings,
                     importUi &ui);

// The spline lists as strokes: pen per colour (found or added), element per
// pen (entityForPen), splines to points in mm. Same results as above.
int appendTracedLists(projectData *project, importList &list, const tracer_spline_lists &lists);

// Reduces every element's points (0.001 mm) and joins strokes that meet.
void reduceAndMergeTraced(importList &list);
