#pragma once

// A scanner bitmap (type 7): a raster image the scanner card marks pixel by
// pixel. It is a light-table image whose display image is prepared for
// marking: one pixel per spot of the element's pen, corrected in
// brightness, contrast and gamma, then dithered, thresholded or left in
// grey by the low four bits of bitmapMode (1, 2, 3). Bits 0x10, 0x20 and
// 0x40 are marking options the card receives; they do not change the image.
// Stored as an SCBM chunk with the LTIM payload. The tool edition has no
// scanner bitmap.

#include "model/entityImage.h"

class entityScannerBitmap : public entityImage {
public:
    // Dithered (mode 1) when the card's laser kind word is 1, else grey
    // (mode 3). Its page is the one page shared by all scanner bitmaps,
    // which the host makes on first demand (none headless).
    entityScannerBitmap(projectData *project, entityBase *parent);
    ~entityScannerBitmap() override;

    // entityImage::save with the chunk id SCBM, whatever id is given.
    wxFileOffset save(projectData *project, chunkWriter *out, const char *chunkId) override;
    // Prepares the display image: resolution from the pen's spot size, the
    // source scaled to the element's size, corrected, then reduced by the
    // mode. A pen without a usable spot size keeps the last resolution.
    // RESULT_NO_MEMORY when an image cannot be made, or when the prepared
    // image would exceed MAX_BITMAP_PIXELS or MAX_DISPLAY_SIDE (it is never
    // shrunk, since every pixel must stay one spot); the element then has
    // no display image.
    int updateDisplayImage() override;
    // Rebuilds the prepared image from the source after a settings change
    // and redraws the views.
    void reprocess();
    // The keystone correction for radial marking (box: content extents as a
    // geometryPair, x0 left, y0 top, x1 right, y1 bottom, mm). Result code;
    // the element is unchanged on failure.
    int keystoneBitmap(projectData *project, const double *box, bool horizontal, bool topLeft, double factor);
    // Distance from the lower edge to the upper edge of that display row,
    // and from the left edge to the left edge of that column (mm); pitch
    // receives the pixel pitch.
    double rowDistance(int row, double *pitch) const;
    double columnDistance(int column, double *pitch) const;

    // Pixels per millimetre for a spot size in 0.0001 mm; 0 when unusable
    // (a spot of 0 or below).
    static double resolutionForSpot(int32_t spotSize);
    // Whether a display image of this size may be prepared: neither side
    // beyond MAX_DISPLAY_SIDE, at most MAX_BITMAP_PIXELS.
    static bool displaySizeAllowed(double width, double height);

    // A prepared image larger than this is refused, never allocated: 2^25
    // pixels (100 MB), a 58 mm square at a spot of 0.01 mm. What one
    // element may cost when a project is read: a picture of a few pixels
    // over a spot of 0.0001 mm would otherwise take seconds and hundreds of
    // megabytes at every Open.
    static constexpr uint64_t MAX_BITMAP_PIXELS = uint64_t(1) << 25;

    // Whether a refusal of the prepared image's size is still to be told to
    // the user (a warning naming the limits): set when the element is made
    // (imported) or read from a project, cleared by the first preparation
    // that finds its size, so that the user hears of it once and never at a
    // redraw or an edit. Copies start without it: the user heard of their
    // source.
    bool tellSizeRefusal = true;

private:
    void tellTooLarge(double width, double height) const;
};
