#include "exchange/rasterTrace.h"

#include "model/resultCodes.h"

int traceRasterImage(projectData *, wxImage *, importList &, const rasterImportSettings &, importUi &)
{
    return RESULT_UNSUPPORTED_VARIANT;
}
