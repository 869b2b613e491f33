#include "model/rasterFilters.h"

#include <wx/image.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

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
    int best = 195076; // one more than the largest possible distance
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

// Tables of the quantiser, made once: the four shares of every error
// (-255..255), each by an arithmetic shift so that negative shares round
// toward minus infinity, and the clamp of a channel plus a share
// (-128..367) to 0..255.
struct diffusionTables {
    int16_t share[4][511]; // weights 7, 3, 5, 1; index error + 255
    uint8_t clamp[768]; // index value + 256
    diffusionTables()
    {
        const int weights[4] = {7, 3, 5, 1};
        for (int k = 0; k < 4; ++k)
            for (int e = -255; e <= 255; ++e)
                share[k][e + 255] = static_cast<int16_t>((e * weights[k]) >> 4);
        for (int v = -256; v < 512; ++v)
            clamp[v + 256] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
};

const diffusionTables &tables()
{
    static const diffusionTables t;
    return t;
}

// The result's pixel buffer, every byte of which the quantiser writes. A
// large one is asked for in huge pages where the system offers them: a
// fresh buffer of small pages costs a page fault every 4 KiB on first
// touch, which on some machines costs more than the diffusion itself.
unsigned char *allocatePixels(size_t size)
{
#ifdef __linux__
    constexpr size_t HUGE_PAGE = size_t(2) << 20;
    if (size >= 2 * HUGE_PAGE) {
        const size_t rounded = (size + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
        void *p = std::aligned_alloc(HUGE_PAGE, rounded);
        if (p) {
            madvise(p, rounded, MADV_HUGEPAGE);
            return static_cast<unsigned char *>(p);
        }
    }
#endif
    return static_cast<unsigned char *>(std::malloc(size ? size : 1));
}

inline void spread(unsigned char *p, const int16_t *share, const int e[3], const uint8_t *clamp)
{
    p[0] = clamp[p[0] + share[e[0]] + 256];
    p[1] = clamp[p[1] + share[e[1]] + 256];
    p[2] = clamp[p[2] + share[e[2]] + 256];
}

// Floyd-Steinberg over src, the levels written to dst, which may be src
// itself: a pixel is read before its level is written, and its error only
// reaches pixels to its right and below.
void diffuse(unsigned char *src, unsigned char *dst, int width, int height)
{
    const diffusionTables &t = tables();
    const uint8_t *clamp = t.clamp;
    const size_t stride = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        unsigned char *row = src + static_cast<size_t>(y) * stride;
        unsigned char *below = y + 1 < height ? row + stride : nullptr;
        unsigned char *out = dst + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            unsigned char *p = row + static_cast<size_t>(x) * 3;
            const int r = p[0], g = p[1], b = p[2];
            // Nearest of black and white by squared distance, black on a
            // tie: white is nearer exactly when 195075 - 510 (r + g + b) is
            // below 0, that is when r + g + b is at least 383.
            const int level = r + g + b >= 383 ? 255 : 0;
            unsigned char *o = out + static_cast<size_t>(x) * 3;
            o[0] = o[1] = o[2] = static_cast<unsigned char>(level);
            const int e[3] = {r - level + 255, g - level + 255, b - level + 255};
            if (e[0] == 255 && e[1] == 255 && e[2] == 255)
                continue;
            const bool hasRight = x + 1 < width;
            if (hasRight)
                spread(p + 3, t.share[0], e, clamp);
            if (below) {
                unsigned char *q = below + static_cast<size_t>(x) * 3;
                if (x >= 1)
                    spread(q - 3, t.share[1], e, clamp);
                spread(q, t.share[2], e, clamp);
                if (hasRight)
                    spread(q + 3, t.share[3], e, clamp);
            }
        }
    }
}

} // namespace

wxImage *quantiseImage(wxImage *image)
{
    if (!image || !image->IsOk())
        return nullptr;
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    if (width <= 0 || height <= 0)
        return nullptr;
    unsigned char *pixels = allocatePixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    if (!pixels)
        return nullptr;
    // The image takes the buffer over and frees it.
    wxImage *result = new (std::nothrow) wxImage(width, height, pixels, false);
    if (!result) {
        std::free(pixels);
        return nullptr;
    }
    if (!result->IsOk()) {
        delete result;
        return nullptr;
    }
    diffuse(image->GetData(), result->GetData(), width, height);
    return result;
}

bool quantiseImageInPlace(wxImage *image)
{
    if (!image || !image->IsOk() || image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return false;
    diffuse(image->GetData(), image->GetData(), image->GetWidth(), image->GetHeight());
    return true;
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
