#include "model/rasterFilters.h"

#include <wx/image.h>

#include <cmath>
#include <cstring>
#include <new>

void invertImage(wxImage *image)
{
    if (!image || !image->IsOk())
        return;
    unsigned char *p = image->GetData();
    const size_t n = static_cast<size_t>(image->GetWidth()) * static_cast<size_t>(image->GetHeight()) * 3;
    for (size_t i = 0; i < n; ++i)
        p[i] = static_cast<unsigned char>(255 - p[i]);
}

void adjustImageColours(unsigned char *dst, const unsigned char *src, int width, int height, int brightness,
                        int contrast, int gamma, int redOffset, int greenOffset, int blueOffset)
{
    // The exponent, the table and the contrast factor are single precision
    // on purpose: stored scanner bitmaps and users' settings were tuned
    // against exactly these values (neutral settings turn 255 into 254).
    const float exponent = gamma >= 0 ? static_cast<float>(1.0 + gamma * 0.01 * 4.0)
                                      : static_cast<float>(1.0 - std::abs(gamma) * 0.01 * 0.8);
    float table[256];
    for (int i = 0; i < 256; ++i) {
        double v = std::pow((i + 1) / 256.0, static_cast<double>(exponent)) * 65535.0 + 0.5;
        if (v <= 0)
            v = 0;
        else if (v >= 65535.0)
            v = 65535.0;
        table[i] = static_cast<float>(v * (1.0 / 65535.0));
    }
    const double m = static_cast<double>(0.01f);
    const double scaled = (contrast + 100) * m;
    const float k = static_cast<float>(scaled * scaled);

    // Each channel maps its 256 values independently: one lookup per byte
    // in the pixel loop.
    unsigned char maps[3][256];
    const int offsets[3] = {redOffset, greenOffset, blueOffset};
    for (int c = 0; c < 3; ++c) {
        for (int s = 0; s < 256; ++s) {
            const double v = ((static_cast<double>(table[s]) - 0.5) * static_cast<double>(k) + 0.5) * 255.0 +
                             offsets[c] + brightness;
            unsigned char out;
            if (v > 255.0)
                out = 255;
            else if (v < 0.0)
                out = 0;
            else
                out = static_cast<unsigned char>(static_cast<int>(v));
            maps[c][s] = out;
        }
    }
    if (!dst || !src || width <= 0 || height <= 0)
        return;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < pixels; ++i) {
        dst[0] = maps[0][src[0]];
        dst[1] = maps[1][src[1]];
        dst[2] = maps[2][src[2]];
        dst += 3;
        src += 3;
    }
}

uint8_t nearestPaletteColour(const uint8_t colour[3], rasterPalette palette)
{
    int best = 195076;  // one more than the largest possible distance
    uint8_t index = 0;
    const int count = palette.count < 2 ? palette.count : 2;
    for (int i = 0; i < count; ++i) {
        const int dr = colour[0] - palette.entries[i][0];
        const int dg = colour[1] - palette.entries[i][1];
        const int db = colour[2] - palette.entries[i][2];
        const int d = dr * dr + dg * dg + db * db;
        if (d < best) {
            best = d;
            index = static_cast<uint8_t>(i);
        }
    }
    return index;
}

namespace {

inline unsigned char clampByte(int v) { return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

inline void spread(unsigned char *p, int e0, int e1, int e2, int weight)
{
    // An arithmetic shift: negative shares round toward minus infinity.
    p[0] = clampByte(p[0] + ((e0 * weight) >> 4));
    p[1] = clampByte(p[1] + ((e1 * weight) >> 4));
    p[2] = clampByte(p[2] + ((e2 * weight) >> 4));
}

} // namespace

wxImage *quantiseImage(wxImage *image)
{
    if (!image || !image->IsOk())
        return nullptr;
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    wxImage *result = new (std::nothrow) wxImage(width, height, true);
    if (!result)
        return nullptr;
    if (!result->IsOk()) {
        delete result;
        return nullptr;
    }
    unsigned char *src = image->GetData();
    unsigned char *dst = result->GetData();
    const size_t stride = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        unsigned char *row = src + static_cast<size_t>(y) * stride;
        unsigned char *below = y + 1 < height ? row + stride : nullptr;
        unsigned char *out = dst + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            unsigned char *p = row + static_cast<size_t>(x) * 3;
            const int r = p[0], g = p[1], b = p[2];
            // The two-entry palette {black, white}: white only when strictly
            // nearer (what nearestPaletteColour gives, without its loop).
            const int toBlack = r * r + g * g + b * b;
            const int toWhite = (255 - r) * (255 - r) + (255 - g) * (255 - g) + (255 - b) * (255 - b);
            const int level = toWhite < toBlack ? 255 : 0;
            unsigned char *o = out + static_cast<size_t>(x) * 3;
            o[0] = o[1] = o[2] = static_cast<unsigned char>(level);
            const int e0 = r - level, e1 = g - level, e2 = b - level;
            if (e0 == 0 && e1 == 0 && e2 == 0)
                continue;
            const bool hasRight = x + 1 < width;
            if (hasRight)
                spread(p + 3, e0, e1, e2, 7);
            if (below) {
                unsigned char *q = below + static_cast<size_t>(x) * 3;
                if (x >= 1)
                    spread(q - 3, e0, e1, e2, 3);
                spread(q, e0, e1, e2, 5);
                if (hasRight)
                    spread(q + 3, e0, e1, e2, 1);
            }
        }
    }
    return result;
}

void convertToGrey(wxImage *image)
{
    if (!image || !image->IsOk())
        return;
    double red[256], green[256], blue[256];
    for (int i = 0; i < 256; ++i) {
        red[i] = 0.299 * i;
        green[i] = 0.587 * i;
        blue[i] = 0.114 * i;
    }
    unsigned char *p = image->GetData();
    const size_t n = static_cast<size_t>(image->GetWidth()) * static_cast<size_t>(image->GetHeight());
    for (size_t i = 0; i < n; ++i, p += 3) {
        const double v = red[p[0]] + green[p[1]] + blue[p[2]] + 0.5;
        const unsigned char grey = static_cast<unsigned char>(v > 255.0 ? 255 : static_cast<int>(v));
        p[0] = p[1] = p[2] = grey;
    }
}
