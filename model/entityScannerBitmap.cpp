#include "model/entityScannerBitmap.h"

// The tool edition has no scanner bitmap.
#if !QV_EDITION_TOOL

#include "model/chunkWriter.h"
#include "model/elementWalk.h"
#include "model/hostServices.h"
#include "model/penData.h"
#include "model/projectData.h"
#include "model/rasterFilters.h"
#include "model/resultCodes.h"

#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Half away from zero.
double roundHalfAway(double v)
{
    return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
}

} // namespace

entityScannerBitmap::entityScannerBitmap(projectData *projectRecord, entityBase *parentElement)
    : entityImage(projectRecord, parentElement)
{
    type = ENTITY_TYPE_SCANNER_BITMAP;
    bitmapMode = projectRecord && projectRecord->cardConfig.laserKind == 1 ? 1 : 3;
    entityBase::page = host().sharedPage(sharedPageKind::scannerBitmap);
}

entityScannerBitmap::~entityScannerBitmap() = default;

wxFileOffset entityScannerBitmap::save(projectData *projectRecord, chunkWriter *out, const char *)
{
    return entityImage::save(projectRecord, out, "SCBM");
}

double entityScannerBitmap::resolutionForSpot(int32_t spotSize)
{
    // Any positive spot sets the pitch, however coarse: a spot wider than
    // the element leaves it without a prepared image rather than marking
    // it at the pitch of another spot.
    return spotSize >= 1 ? 1.0 / (spotSize * 0.0001) : 0.0;
}

bool entityScannerBitmap::displaySizeAllowed(double width, double height)
{
    return width <= MAX_DISPLAY_SIDE && height <= MAX_DISPLAY_SIDE &&
           width * height <= static_cast<double>(MAX_BITMAP_PIXELS);
}

int entityScannerBitmap::updateDisplayImage()
{
    // A pen without a spot size cannot set the pitch: the last one stays.
    if (pen) {
        const double r = resolutionForSpot(pen->spotSize);
        if (r > 0)
            resolution = r;
    }
    if (!sourceImage || !sourceImage->IsOk() || !points || pointCount < 2)
        return RESULT_OK;
    if (!transformedPoints) {
        updateGeometry(true);
        if (!transformedPoints || pointCount < 2)
            return RESULT_NO_MEMORY;
    }
    // The corners are multiples of 0.0001 mm, and their difference carries
    // the binary fractions' error: 3.4 - 3.0 is just below 0.4. Truncating
    // that would drop a pixel depending on where the element lies, and the
    // card would mark the image at the wrong pitch; a tolerance far below
    // one pixel keeps the count.
    constexpr double SLACK = 1e-6;
    const double w = std::trunc((transformedPoints[1].x - transformedPoints[0].x) * resolution + SLACK);
    const double h = std::trunc((transformedPoints[0].y - transformedPoints[1].y) * resolution + SLACK);
    // The first size known is the one the element was made or read with:
    // only a refusal of that one is told.
    const bool tell = tellSizeRefusal;
    tellSizeRefusal = false;
    if (!(w >= 1 && h >= 1)) {
        // Scaled to nothing (or mirrored): there is nothing to mark.
        dropDisplayImage();
        return RESULT_OK;
    }
    if (!displaySizeAllowed(w, h)) {
        dropDisplayImage();
        if (tell)
            tellTooLarge(w, h);
        return RESULT_NO_MEMORY;
    }
    const int width = static_cast<int>(w);
    const int height = static_cast<int>(h);
    // A prepared image of the right size already holds the processing:
    // preparing it again would apply the corrections twice (moving the
    // element would brighten it step by step). Settings changes go through
    // reprocess, which starts from the source.
    const wxImage *prepared = displayImage.current();
    if (prepared && prepared->IsOk() && prepared->GetWidth() == width && prepared->GetHeight() == height)
        return RESULT_OK;
    dropDisplayImage();
    if (leftForFirstRead())
        return RESULT_OK;
    wxImage scaled = sourceImage->Scale(width, height, wxIMAGE_QUALITY_HIGH);
    if (!scaled.IsOk())
        return RESULT_NO_MEMORY;
    // Its own pixels, not shared with the scaling's result.
    std::unique_ptr<wxImage> made(new (std::nothrow) wxImage(scaled.Copy()));
    if (!made || !made->IsOk())
        return RESULT_NO_MEMORY;
    if (brightness != 0 || contrast != 0 || gamma != 0) {
        unsigned char *pixels = made->GetData();
        adjustImageColours(pixels, pixels, width, height, brightness, contrast, gamma, 0, 0, 0);
    }
    switch (bitmapMode & 0xF) {
    case 1:
        quantiseImageInPlace(made.get()); // its own pixels, made above
        break;
    case 2: {
        unsigned char *p = made->GetData();
        const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
        for (size_t i = 0; i < n; ++i)
            p[i] = p[i] > 128 ? 255 : 0;
        break;
    }
    default:
        break;
    }
    displayImage = made.release();
    countPrepared(static_cast<uint64_t>(width) * static_cast<uint64_t>(height));
    return RESULT_OK;
}

void entityScannerBitmap::tellTooLarge(double width, double height) const
{
    // Sizes far beyond any picture are still whole numbers here.
    auto count = [](double v) { return groupedNumber(static_cast<uint64_t>(std::min(v, 1e18))); };
    // An element without a name of its own is called what the tree calls it.
    wxString shown = name;
    if (shown.empty())
        shown = descriptor && descriptor->name && !descriptor->name->empty() ? *descriptor->name
                                                                             : host().translate("Scanner Bitmap");
    host().showWarning(wxString::Format(
        host().translate("The scanner bitmap \"%s\" is too large to prepare for marking: at the spot size of its "
                         "pen it would need %s x %s pixels, and a prepared image may have at most %s pixels, %s on "
                         "either side. It is drawn as its frame only and cannot be marked; make it smaller or give "
                         "it a pen with a larger spot size."),
        shown, count(width), count(height), count(static_cast<double>(MAX_BITMAP_PIXELS)),
        count(static_cast<double>(MAX_DISPLAY_SIDE))));
}

void entityScannerBitmap::reprocess()
{
    dropDisplayImage();
    viewBitmap = wxNullBitmap;
    updateDisplayImage();
    host().refreshCanvas();
}

double entityScannerBitmap::rowDistance(int row, double *pitch) const
{
    const int height = displayImage && displayImage->IsOk() ? displayImage->GetHeight() : 0;
    const double p = height > 0 ? (topLeft.y - bottomRight.y) / height : 0.0;
    if (pitch)
        *pitch = p;
    return (height - row) * p;
}

double entityScannerBitmap::columnDistance(int column, double *pitch) const
{
    const int width = displayImage && displayImage->IsOk() ? displayImage->GetWidth() : 0;
    const double p = width > 0 ? (bottomRight.x - topLeft.x) / width : 0.0;
    if (pitch)
        *pitch = p;
    return column * p;
}

int entityScannerBitmap::keystoneBitmap(projectData *projectRecord, const double *box, bool horizontal,
                                        bool topLeftSide, double f)
{
    if (roundHalfAway(f * 10000.0) / 10000.0 == 1.0)
        return RESULT_OK;
    if (!projectRecord || !box)
        return RESULT_INVALID_DATA;
    if (!displayImage || !displayImage->IsOk()) {
        const int prepared = updateDisplayImage();
        if (prepared != RESULT_OK)
            return prepared;
        if (!displayImage || !displayImage->IsOk())
            return RESULT_NO_MEMORY;
    }
    const double cx = projectRecord->workingAreaLeft * 0.001 + projectRecord->workingAreaWidth * 0.0005;
    const double cy = projectRecord->workingAreaTop * 0.001 - projectRecord->workingAreaHeight * 0.0005;
    const double L = topLeft.x, T = topLeft.y, R = bottomRight.x, Bt = bottomRight.y;
    const double boxLeft = box[0], boxTop = box[1], boxRight = box[3], boxBottom = box[4];
    const int W = displayImage->GetWidth();
    const int H = displayImage->GetHeight();
    const unsigned char *src = displayImage->GetData();
    double pitch = 0;
    std::unique_ptr<wxImage> corrected;
    double posX, posY;

    auto makeBlack = [&](double newW, double newH) -> bool {
        if (!(newW >= 1 && newH >= 1) || !displaySizeAllowed(newW, newH))
            return false;
        corrected.reset(new (std::nothrow) wxImage(static_cast<int>(newW), static_cast<int>(newH), true));
        return corrected && corrected->IsOk();
    };

    if (horizontal) {
        const double h = T - Bt;
        const double hb = boxTop - boxBottom;
        if (!(h > 0) || !(hb > 0) || !(R - L > 0))
            return RESULT_INVALID_DATA;
        const double a = (T - boxBottom) / h, b = (Bt - boxBottom) / h;
        const double U = L - cx, V = R - cx;
        const double X1 = L + U * (f - 1) * a, X2 = R + V * (f - 1) * a;
        const double X3 = L + U * (f - 1) * b, X4 = R + V * (f - 1) * b;
        const double newLeft = std::min(X1, X3), newRight = std::max(X2, X4);
        const double newW = roundHalfAway(W * (newRight - newLeft) / (R - L)) + 2;
        if (!makeBlack(newW, H))
            return RESULT_NO_MEMORY;
        const int Wn = static_cast<int>(newW);
        const double extra = roundHalfAway(W * f) - W;
        unsigned char *dst = corrected->GetData();
        for (int r = 0; r < H; ++r) {
            double t = rowDistance(r, &pitch) / hb;
            if (!topLeftSide)
                t = 1 - t;
            int w = static_cast<int>(roundHalfAway(extra * t + W));
            if (w < 1 || !(pitch > 0))
                continue;
            wxImage row(W, 1, const_cast<unsigned char *>(src + static_cast<size_t>(r) * W * 3), true);
            wxImage scaled = row.Scale(w, 1, wxIMAGE_QUALITY_HIGH);
            if (!scaled.IsOk())
                return RESULT_NO_MEMORY;
            w = std::min(w, Wn);
            int o = static_cast<int>(f > 1 ? roundHalfAway(U * (f - 1) * (t - 1) / pitch)
                                           : roundHalfAway(U * (f - 1) * t / pitch));
            // A row that would start before the first column starts there.
            o = std::max(0, o);
            if (o + w > Wn)
                w = Wn - o;
            if (w > 0)
                std::memcpy(dst + (static_cast<size_t>(r) * Wn + o) * 3, scaled.GetData(), static_cast<size_t>(w) * 3);
        }
        posX = newLeft;
        posY = T;
    } else {
        const double w0 = R - L;
        const double wb = boxRight - boxLeft;
        if (!(w0 > 0) || !(wb > 0) || !(T - Bt > 0))
            return RESULT_INVALID_DATA;
        const double a = (boxRight - L) / w0, b = (boxRight - R) / w0;
        const double Vt = T - cy, Vb = Bt - cy;
        const double Y1 = T + Vt * (f - 1) * a, Y2 = Bt + Vb * (f - 1) * a;
        const double Y3 = T + Vt * (f - 1) * b, Y4 = Bt + Vb * (f - 1) * b;
        const double newTop = std::max(Y1, Y3), newBottom = std::min(Y2, Y4);
        const double newH = roundHalfAway(H * (newTop - newBottom) / (T - Bt)) + 2;
        if (!makeBlack(W, newH))
            return RESULT_NO_MEMORY;
        const int Hn = static_cast<int>(newH);
        const double extra = roundHalfAway(H * f) - H;
        unsigned char *dst = corrected->GetData();
        std::unique_ptr<unsigned char[]> column(new (std::nothrow) unsigned char[static_cast<size_t>(H) * 3]);
        if (!column)
            return RESULT_NO_MEMORY;
        for (int c = 0; c < W; ++c) {
            double t = columnDistance(c, &pitch) / wb;
            if (topLeftSide)
                t = 1 - t;
            int g = static_cast<int>(roundHalfAway(extra * t + H));
            if (g < 1 || !(pitch > 0))
                continue;
            for (int y = 0; y < H; ++y)
                std::memcpy(column.get() + y * 3, src + (static_cast<size_t>(y) * W + c) * 3, 3);
            wxImage col(1, H, column.get(), true);
            wxImage scaled = col.Scale(1, g, wxIMAGE_QUALITY_HIGH);
            if (!scaled.IsOk())
                return RESULT_NO_MEMORY;
            g = std::min(g, Hn);
            int o = static_cast<int>(f > 1 ? roundHalfAway(Vt * (f - 1) * (1 - t) / pitch)
                                           : roundHalfAway(-Vt * (f - 1) * t / pitch));
            o = std::max(0, o);
            if (o + g > Hn)
                g = Hn - o;
            const unsigned char *s = scaled.GetData();
            for (int y = 0; y < g; ++y)
                std::memcpy(dst + (static_cast<size_t>(o + y) * W + c) * 3, s + y * 3, 3);
        }
        posX = L;
        posY = newTop;
    }
    const int placed = setImage(corrected.release());
    if (placed != RESULT_OK)
        return placed;
    vado_matrix_translate(matrix, posX, posY, 0);
    return updateDisplayImage();
}

#endif
