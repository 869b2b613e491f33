// Outlines through libpotrace: one bilevel bitmap per colour, its paths
// turned into our splines. Potrace's corners become two straight splines,
// its curves cubic ones.

#include "tracer_internal.h"

#include <potracelib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace tracerimpl {
namespace {

static_assert(std::is_same_v<planeWord, potrace_word>, "the planes are libpotrace's bitmaps");

struct outlineParamFree {
    void operator()(potrace_param_t *p) const { potrace_param_free(p); }
};
struct outlineStateFree {
    void operator()(potrace_state_t *s) const { potrace_state_free(s); }
};

// Eight index bytes compared at once: bit 7 for the first byte (the
// leftmost pixel, potrace's most significant bit) down to bit 0.
inline planeWord outlineByteMask(const unsigned char *bytes, unsigned char index)
{
    uint64_t x;
    std::memcpy(&x, bytes, 8);
    const uint64_t v = x ^ (0x0101010101010101ull * index);
    const uint64_t nonzero = ((v & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | v;
    const uint64_t equal = (~nonzero & 0x8080808080808080ull) >> 7;
    return planeWord((equal * 0x8040201008040201ull) >> 56);
}

// The path's curve as splines, written straight into the result's memory:
// a corner gives two straight splines, a curve segment one cubic.
void outlinePath(const potrace_path_t *path, std::vector<pathSplines> &out)
{
    const potrace_curve_t &curve = path->curve;
    if (curve.n <= 0)
        return;
    size_t count = 0;
    for (int i = 0; i < curve.n; ++i)
        count += curve.tag[i] == POTRACE_CORNER ? 2 : 1;
    pathSplines list;
    list.data.reset(static_cast<tracer_spline *>(std::malloc(count * sizeof(tracer_spline))));
    if (!list.data)
        throw std::bad_alloc();
    list.length = unsigned(count);
    tracer_spline *s = list.data.get();
    potrace_dpoint_t prev = curve.c[curve.n - 1][2];
    for (int i = 0; i < curve.n; ++i) {
        const potrace_dpoint_t *c = curve.c[i];
        if (curve.tag[i] == POTRACE_CORNER) {
            *s++ = lineSpline(prev.x, prev.y, c[1].x, c[1].y);
            *s++ = lineSpline(c[1].x, c[1].y, c[2].x, c[2].y);
        } else {
            const double xy[8] = {prev.x, prev.y, c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y};
            *s++ = curveSpline(xy);
        }
        prev = c[2];
    }
    out.push_back(std::move(list));
}

} // namespace

bool traceOutlines(const unsigned char *map, int width, int height, int colourIndex, const tracer_options &options,
                   std::vector<pathSplines> &out)
{
    // Image rows run top to bottom, potrace's scanlines bottom to top: the
    // flip gives y growing upwards. Every word is written, so the fresh
    // memory is not cleared first.
    const int dy = (width + planeWordBits - 1) / planeWordBits;
    std::unique_ptr<planeWord[]> words(new planeWord[size_t(dy) * size_t(height)]);
    const unsigned char index = static_cast<unsigned char>(colourIndex);
    for (int r = 0; r < height; ++r) {
        const unsigned char *row = map + size_t(r) * size_t(width);
        planeWord *line = words.get() + size_t(height - 1 - r) * size_t(dy);
        for (int w = 0; w < dy; ++w) {
            const int x0 = w * planeWordBits, x1 = std::min(width, x0 + planeWordBits);
            planeWord bits = 0;
            int x = x0;
            for (; x + 8 <= x1; x += 8)
                bits = bits << 8 | outlineByteMask(row + x, index);
            for (; x < x1; ++x)
                bits = bits << 1 | planeWord(row[x] == index);
            line[w] = bits << (planeWordBits - (x1 - x0)) % planeWordBits;
        }
    }
    return traceOutlinePlane(words.get(), width, height, dy, options, out);
}

bool traceOutlinePlane(const planeWord *plane, int width, int height, int dy, const tracer_options &options,
                       std::vector<pathSplines> &out)
{
    // potrace only reads the bitmap (it traces a copy of its own).
    potrace_bitmap_t bm{width, height, dy, const_cast<planeWord *>(plane)};
    std::unique_ptr<potrace_param_t, outlineParamFree> param(potrace_param_default());
    if (!param)
        return false;
    // Every speck is kept. A higher line threshold lets more of a bend
    // become a corner with straight sides (potrace's alphamax, 1 at the
    // import's 1.75); the error threshold bounds how far joined curves may
    // stray (potrace's optimisation tolerance, 0.2 at the import's 1.25).
    param->turdsize = 0;
    param->alphamax = std::min(1.3334, 1.75 / double(options.line_threshold));
    param->opticurve = 1;
    param->opttolerance = 0.16 * double(options.error_threshold);
    std::unique_ptr<potrace_state_t, outlineStateFree> state(potrace_trace(param.get(), &bm));
    if (!state || state->status != POTRACE_STATUS_OK)
        return false;
    for (const potrace_path_t *p = state->plist; p; p = p->next)
        outlinePath(p, out);
    return true;
}

} // namespace tracerimpl
