#pragma once

// The vectorise mode of the raster import: traces the adjusted image into
// spline lists and turns them into one element per pen. The tracer library
// (platform/tracer) joins here; until it does, the mode reports that this
// variant is not supported.

#include "exchange/importHelpers.h"

class importUi;
class projectData;
class wxImage;
struct rasterImportSettings;

int traceRasterImage(projectData *project, wxImage *image, importList &list, const rasterImportSettings &settings,
                     importUi &ui);
