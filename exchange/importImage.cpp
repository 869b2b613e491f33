/*
 * Turns a loaded raster image into project content: traced lines, dithered dots, or a picture
 * element for the scanner or the light table. importImage asks for the settings and passes them to
 * convertImage, which picks the way from the flags and keeps the progress dialog open meanwhile.
 * Dithering writes into the first element of the list, whereas the picture ways hand a new element
 * back through delivered and delete that first element. The caller's image is worked on in place,
 * so its pixels may differ afterwards.
 */
#include "exchange/importImage.h"

#include "exchange/importUi.h"
#include "exchange/rasterImageLoader.h"
#include "exchange/rasterTrace.h"
#include "model/entityGroup.h"
#include "model/entityImage.h"
#if !QV_EDITION_TOOL
#include "model/entityScannerBitmap.h"
#endif
#include "model/hostServices.h"
#include "model/penData.h"
#include "model/projectData.h"
#include "model/rasterFilters.h"
#include "model/resultCodes.h"
#include "plugins/pluginInterface.h"

#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

namespace {

// The progress dialog's lifetime: whatever way the conversion ends, it is
// closed.
struct progressScope {
    importUi &ui;
    explicit progressScope(importUi &ui) : ui(ui)
    {
        // Of the four steps the constructor reports the first; convertImage reports the fourth,
        // and only on success.
        ui.progressStart(host().translate("Import Raster Image"), host().translate("Preprocessing raster image"), 4);
        ui.progressUpdate(1, wxString());
    }
    ~progressScope() { ui.progressEnd(); }
};

// A conversion that cannot be done for lack of memory or a failed library
// step: the detail goes to the diagnostics stream, the result to the
// driver, which reports it.
int refuse(const char *reason)
{
    std::fprintf(stderr, "raster import: %s\n", reason);
    return RESULT_NO_MEMORY;
}

// A picture that a project could not keep: its file would not open again.
const char *const TOO_MANY_PIXELS = "The image has too many pixels to be kept in a project!";

// A conversion that the settings or the picture rule out: the user is told
// the reason (a translatable text), and the driver adds nothing to it.
int refuseForUser(importUi &ui, const char *reason)
{
    ui.reportFailure(host().translate(reason));
    return RESULT_INVALID_DATA;
}

void adjustInPlace(wxImage *image, const rasterImportSettings &s)
{
    // GetData does not unshare the pixels, so the change shows in every wxImage that shares them.
    // Source and destination are the same buffer, which spares a second picture.
    unsigned char *pixels = image->GetData();
    adjustImageColours(pixels, pixels, image->GetWidth(), image->GetHeight(), s.brightness, s.contrast, s.gamma,
                       s.redCorrection, s.greenCorrection, s.blueCorrection);
}

penData *penAtIndex(projectData *project, int index)
{
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    if (!project || index < 0 || static_cast<size_t>(index) >= project->pens.size())
        return nullptr;
    return project->pens[static_cast<size_t>(index)];
}

int dither(projectData *project, wxImage *image, importList &list, const rasterImportSettings &s, importUi &ui)
{
    penData *pen = penAtIndex(project, s.penIndex);
    if (!pen)
        return refuse("the pen of the dots does not exist");
    // The dots go into the list's first element, so the caller must have put one there.
    entityBase *target = list.empty() ? nullptr : list.front();
    if (!target)
        return refuse("no element for the dots");
    double pitch = 0;
    int columns = 0, rows = 0;
    const char *reason = nullptr;
    // Settles the grid before anything is scaled, so sizes beyond the pixel limit are refused
    // before their memory is asked for.
    if (!ditherGrid(penSize(*pen), s.overlap, s.width, s.height, &pitch, &columns, &rows, &reason))
        return refuseForUser(ui, reason);

    // One pixel for each possible dot, so pixel (c, r) maps straight to a grid place.
    wxImage scaled = image->Scale(columns, rows, wxIMAGE_QUALITY_HIGH);
    if (!scaled.IsOk())
        return refuse("the scaled image cannot be made");
    // The red, green and blue corrections need the colours, so they come before the grey
    // conversion, and the reduction to black and white comes last.
    adjustInPlace(&scaled, s);
    convertToGrey(&scaled);
    ui.progressUpdate(2, host().translate("Conversion of raster image"));
    // The scaled picture is this conversion's own: its pixels become the
    // dots' black and white, without a second picture's memory.
    const bool dithered = quantiseImageInPlace(&scaled);
    ui.progressUpdate(3, host().translate("Setting vector data"));
    if (!dithered)
        return refuse("the dithered image cannot be made");

    const unsigned char *p = scaled.GetData();
    const int halfW = columns / 2, halfH = rows / 2;
    for (int r = 0; r < rows; ++r) {
        // Picture rows run downwards and y runs upwards, so the row is flipped. With 4 rows and
        // pitch 0.1, row 0 lies at 0.2 and row 3 at -0.1; columns run from -0.2 to 0.1 in the same
        // way. Computing from the index keeps rounding errors from adding up.
        const double y = (rows - r - halfH) * pitch;
        // p moves on in the loop head, three bytes per pixel, so that the light pixels skipped by
        // continue advance it too.
        for (int c = 0; c < columns; ++c, p += 3) {
            if (p[0] >= 128)
                continue;
            if (!appendDot(target, (c - halfW) * pitch, y, 0, false, project))
                return RESULT_NO_MEMORY;
        }
    }
    target->pen = pen;
    return RESULT_OK;
}

// The element that keeps the processed picture: the list's first element
// gives way to it.
int deliverImage(entityImage *element, entityDescriptor *description, wxImage *image, double resolution,
                 importList &list, entityBase **delivered)
{
    // Copying a wxImage shares the pixels by reference count, so this costs no second picture.
    wxImage *own = new (std::nothrow) wxImage(*image);
    if (!own) {
        delete element;
        return RESULT_NO_MEMORY;
    }
    element->resolution = resolution;
    // On failure the element is deleted here but the description is not; the callers delete that
    // themselves.
    if (element->setImage(own) != RESULT_OK) {
        delete element;
        return RESULT_NO_MEMORY;
    }
    // Attached only after the last step that can fail, so a description deleted by the caller is
    // never one that an element points to.
    element->descriptor = description;
    element->makeTreeIcon();
    if (!list.empty()) {
        // The slot is emptied, not erased, so the list keeps its length. The new element is not
        // put in the list; it travels through delivered alone.
        delete list.front();
        list.front() = nullptr;
    }
    *delivered = element;
    return RESULT_OK;
}

#if !QV_EDITION_TOOL
int scannerBitmap(projectData *project, wxImage *image, importList &list, entityBase **delivered,
                  const wxString &fileName, const rasterImportSettings &s, importUi &ui)
{
    // Uses the project's default pen, not the pen index from the settings as dither does.
    const penData *pen = penAtIndex(project, defaultPenIndex(project));
    const double resolution = pen ? entityScannerBitmap::resolutionForSpot(pen->spotSize) : 0.0;
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(resolution > 0))
        return refuseForUser(ui, "The default pen has no spot size, no scanner bitmap can be made!");
    if (!entityImage::pictureFits(image->GetWidth(), image->GetHeight()))
        return refuseForUser(ui, TOO_MANY_PIXELS);
    entityScannerBitmap *element = new (std::nothrow) entityScannerBitmap(project, project->rootGroup);
    entityDescriptor *description = element ? new (std::nothrow) entityDescriptor(1) : nullptr;
    if (!element || !description) {
        // Either pointer may be null here, and deleting null does nothing.
        delete description;
        delete element;
        return RESULT_NO_MEMORY;
    }
    *description->name = host().translate("Scanner Bitmap");
    element->name = fileName;
    ui.progressUpdate(2, wxString());
    // Changes the caller's image itself. The result is always grey here, while lightTable converts
    // only when the flag asks for it.
    adjustInPlace(image, s);
    convertToGrey(image);
    const int result = deliverImage(element, description, image, resolution, list, delivered);
    if (result != RESULT_OK)
        delete description;
    return result;
}
#endif

int lightTable(projectData *project, wxImage *image, importList &list, entityBase **delivered, const wxString &fileName,
               const rasterImportSettings &s, importUi &ui)
{
    // Tested first, before any element is made or a pixel of the image is adjusted.
    if (!entityImage::pictureFits(image->GetWidth(), image->GetHeight()))
        return refuseForUser(ui, TOO_MANY_PIXELS);
    entityImage *element = new (std::nothrow) entityImage(project, project->rootGroup);
    entityDescriptor *description = element ? new (std::nothrow) entityDescriptor(1) : nullptr;
    if (!element || !description) {
        delete description;
        delete element;
        return RESULT_NO_MEMORY;
    }
    *description->name = fileName;
    element->name = fileName;
    ui.progressUpdate(2, wxString());
    adjustInPlace(image, s);
    if (s.flags & IMAGE_FLAG_GREYSCALE)
        convertToGrey(image);
    // Dividing by 25.4 turns dots per inch into pixels per millimetre: 254 dpi, if within the
    // limits, gives 10.
    const int dpi = std::clamp(s.resolutionDpi, IMAGE_DPI_MIN, IMAGE_DPI_MAX);
    const int result = deliverImage(element, description, image, dpi / 25.4, list, delivered);
    if (result != RESULT_OK)
        delete description;
    return result;
}

} // namespace

bool ditherGrid(int32_t spotSize, double overlap, double width, double height, double *pitch, int *columns, int *rows,
                const char **reason)
{
    // A spot size of 1000 gives a pitch of 0.1 without overlap and 0.05 at 50 percent. An overlap
    // of 100 or more leaves no positive pitch and is refused below, as is NaN.
    const double p = spotSize * 0.0001 * (1.0 - overlap / 100.0);
    if (!(p > 0) || !std::isfinite(p)) {
        *reason = "The pen's spot size gives no dot pitch, the image cannot be dithered!";
        return false;
    }
    // Only whole dots count: a width of 80.03 at pitch 0.05 gives 1600 columns. The values stay
    // double until the limits are checked, because casting one too large for int is undefined.
    const double w = std::trunc(width / p);
    const double h = std::trunc(height / p);
    if (!(w >= 1) || !(h >= 1)) {
        *reason = "The resulting size is smaller than one dot, the image cannot be dithered!";
        return false;
    }
    if (w * h > static_cast<double>(MAX_RASTER_PIXELS) || w > INT32_MAX || h > INT32_MAX) {
        *reason = "The resulting size needs too many dots, the image cannot be dithered!";
        return false;
    }
    *pitch = p;
    *columns = static_cast<int>(w);
    *rows = static_cast<int>(h);
    return true;
}

int convertImage(projectData *project, wxImage *image, importList &list, entityBase **delivered,
                 const wxString &fileName, const rasterImportSettings &settings, importUi &ui)
{
    // Cleared before any check, so the caller finds null after a failure and also after tracing or
    // dithering.
    if (delivered)
        *delivered = nullptr;
    if (!project || !project->rootGroup || !image || !image->IsOk() || !delivered)
        return RESULT_NO_MEMORY;
    if (image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return refuse("the image has no pixels");
    // Made only after the arguments have passed, so refused ones open no dialog; each return below
    // closes it.
    progressScope progress(ui);
    if (settings.flags & IMAGE_FLAG_INVERT)
        invertImage(image);
    const uint32_t mode = settings.flags;
    // When several mode flags are set, tracing wins over dithering and dithering over the scanner
    // bitmap. The light table is what remains when none is set.
    if (mode & IMAGE_MODE_VECTORISE) {
        const int result = traceRasterImage(project, image, list, settings, ui);
        if (result == RESULT_OK)
            ui.progressUpdate(4, host().translate("Done!"));
        return result;
    }
    if (mode & IMAGE_MODE_DITHER) {
        const int result = dither(project, image, list, settings, ui);
        if (result == RESULT_OK)
            ui.progressUpdate(4, host().translate("Done!"));
        return result;
    }
    int result;
#if !QV_EDITION_TOOL
    // In the tool edition this test is compiled out, and the flag leads to the light table.
    if (mode & IMAGE_MODE_SCANNER_BITMAP)
        result = scannerBitmap(project, image, list, delivered, fileName, settings, ui);
    else
#endif
        result = lightTable(project, image, list, delivered, fileName, settings, ui);
    if (result == RESULT_OK)
        ui.progressUpdate(4, host().translate("Done!"));
    return result;
}

int importImage(projectData *project, wxImage *image, importList &list, entityBase **delivered,
                const wxString &fileName, importUi &ui)
{
    if (delivered)
        *delivered = nullptr;
    if (!image || !image->IsOk())
        return RESULT_NO_MEMORY;
    // Asked before convertImage opens the progress dialog. The settings are fetched only after
    // consent, and a refusal leaves the list as it was.
    if (!ui.askImageImport(project, *image))
        return RESULT_CANCELLED;
    return convertImage(project, image, list, delivered, fileName, ui.imageSettings(), ui);
}
