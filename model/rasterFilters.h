#pragma once

// Raster operations shared by the raster import, its dialog's preview and
// the scanner bitmap: inversion, colour adjustment, grey conversion and
// Floyd-Steinberg reduction to black and white. All of them work on 24-bit
// RGB pixel data as wxImage holds it (3 bytes per pixel, rows from the top,
// no padding) and never touch an alpha channel. They keep no state, so
// they may run side by side on different images.

#include <cstdint>

class wxImage;

// A palette of at most two RGB entries (black and white is all the
// quantiser needs).
struct rasterPalette {
    int32_t count = 0;
    uint8_t entries[2][3] = {};
};

// Every colour byte v of the image becomes 255 - v, in place.
void invertImage(wxImage *image);

// Writes width x height pixels into dst from src (dst may be src): gamma
// from a 256-entry table, then contrast, then the channel's correction and
// the brightness, clamped to 0..255 and truncated. The settings are meant
// for -100..100; the function does not clamp them. With every setting 0 a
// channel value v stays v except 255, which becomes 254 (the contrast
// factor lies just below 1).
void adjustImageColours(unsigned char *dst, const unsigned char *src, int width, int height, int brightness,
                        int contrast, int gamma, int redOffset, int greenOffset, int blueOffset);

// The index of the palette entry nearest to the colour by squared RGB
// distance; the first of equally near entries, 0 for an empty palette.
uint8_t nearestPaletteColour(const uint8_t colour[3], rasterPalette palette);

// A new image of the same size whose pixels are black or white, by
// Floyd-Steinberg error diffusion (rows from the top, each from the left;
// shares 7, 3, 5 and 1 sixteenths by an arithmetic shift, so negative
// errors round toward minus infinity). The diffused error is written into
// the given image. Null when the result cannot be made; the source is then
// untouched.
wxImage *quantiseImage(wxImage *image);

// The same black and white pixels, written over the image itself: no
// second picture's memory is taken (for a large picture, fresh pages whose
// first touch can cost more than the diffusion). False for an image that is
// not valid.
bool quantiseImageInPlace(wxImage *image);

// Every pixel becomes grey (v, v, v) with v = 0.299 R + 0.587 G + 0.114 B,
// rounded; in place.
void convertToGrey(wxImage *image);
