#pragma once

// The raster import: turns a loaded image into a scanner bitmap, a
// light-table image, a field of dots by Floyd-Steinberg dithering, or
// traced vector elements, as the raster import dialog chose. The settings
// live for the whole run in the project document, which hands them to the
// import's ui (importUi::imageSettings); the dialog writes them and the
// pipeline reads them after it closed.

#include "exchange/importHelpers.h"

#include <wx/string.h>

#include <cstdint>

class entityBase;
class importUi;
class projectData;
class wxImage;

enum : uint32_t {
    IMAGE_MODE_VECTORISE = 1,
    IMAGE_MODE_DITHER = 2,
    IMAGE_MODE_LIGHT_TABLE = 4,
    IMAGE_MODE_SCANNER_BITMAP = 8,
    IMAGE_MODE_MASK = 0xF,
    IMAGE_FLAG_GREYSCALE = 1u << 28,
    IMAGE_FLAG_NO_OUTLINE = 1u << 29,
    IMAGE_FLAG_KEEP_ASPECT = 1u << 30,
    IMAGE_FLAG_INVERT = 1u << 31
};

// The resolutions (dots per inch) a picture is imported at.
constexpr int32_t IMAGE_DPI_MIN = 9;
constexpr int32_t IMAGE_DPI_MAX = 10000;

struct rasterImportSettings {
    int32_t brightness = 0; // -100..100 each
    int32_t contrast = 0;
    int32_t gamma = 0;
    int32_t redCorrection = 0;
    int32_t greenCorrection = 0;
    int32_t blueCorrection = 0;
#if QV_EDITION_TOOL
    uint32_t flags = IMAGE_FLAG_KEEP_ASPECT | IMAGE_MODE_VECTORISE;
#else
    uint32_t flags = IMAGE_FLAG_KEEP_ASPECT | IMAGE_MODE_SCANNER_BITMAP;
#endif
    double noiseThreshold = 1.25; // 0.01..100
    double lineThreshold = 1.75; // 0.01..100
    int32_t colourCount = 4; // 1..100
    int32_t resolutionDpi = 100; // IMAGE_DPI_MIN..IMAGE_DPI_MAX
    double width = 0; // mm, 0.001..1000; 0: not yet set
    double height = 0;
    double overlap = 0; // percent, 0..45
    int32_t penIndex = 0; // pen of the dithered dots

    uint32_t mode() const
    {
        return flags & IMAGE_MODE_MASK;
    }
};

// Asks for the settings through ui (cancel: RESULT_CANCELLED, nothing made,
// no progress shown), then converts the image, which it changes in place
// (inverted, adjusted, scaled, grey). Dither and vectorise add their points
// to the elements of list; the image modes delete the list's first element,
// leave its slot null and hand their element back in *delivered. Failures
// hand back nothing; elements left in list are the driver's to delete.
// Settings or a picture that rule the conversion out (no dot pitch, fewer
// than one dot, more pixels than a project keeps) give RESULT_INVALID_DATA
// after telling the user why (importUi::reportFailure); memory and library
// failures give RESULT_NO_MEMORY, which the driver reports.
int importImage(projectData *project, wxImage *image, importList &list, entityBase **delivered,
                const wxString &fileName, importUi &ui);

// The conversion after the dialog, with the given settings.
int convertImage(projectData *project, wxImage *image, importList &list, entityBase **delivered,
                 const wxString &fileName, const rasterImportSettings &settings, importUi &ui);

// Dither mode's dot pitch (mm) and pixel counts; false, with the reason for
// the user (an English text to translate), when the pitch is not above 0, a count is 0 or the
// result would exceed MAX_RASTER_PIXELS.
bool ditherGrid(int32_t spotSize, double overlap, double width, double height, double *pitch, int *columns, int *rows,
                const char **reason);
