// Outlines through libpotrace: one bilevel bitmap per colour, its paths
// turned into our splines. Potrace's corners become two straight splines,
// its curves cubic ones.

#include "tracer_internal.h"

#include <potracelib.h>

#include <algorithm>
#include <memory>

namespace tracerimpl {
namespace {

constexpr int outlineWordBits = int(sizeof(potrace_word) * 8);

struct outlineParamFree {
    void operator()(potrace_param_t *p) const { potrace_param_free(p); }
};
struct outlineStateFree {
    void operator()(potrace_state_t *s) const { potrace_state_free(s); }
};

void outlinePath(const potrace_path_t *path, std::vector<pathSplines> &out)
{
    const potrace_curve_t &curve = path->curve;
    if (curve.n <= 0)
        return;
    pathSplines list;
    list.splines.reserve(size_t(curve.n) * 2);
    potrace_dpoint_t prev = curve.c[curve.n - 1][2];
    for (int i = 0; i < curve.n; ++i) {
        const potrace_dpoint_t *c = curve.c[i];
        if (curve.tag[i] == POTRACE_CORNER) {
            list.splines.push_back(lineSpline(prev.x, prev.y, c[1].x, c[1].y));
            list.splines.push_back(lineSpline(c[1].x, c[1].y, c[2].x, c[2].y));
        } else {
            const double xy[8] = {prev.x, prev.y, c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y};
            list.splines.push_back(curveSpline(xy));
        }
        prev = c[2];
    }
    out.push_back(std::move(list));
}

} // namespace

bool traceOutlines(const std::vector<unsigned char> &map, int width, int height, int colourIndex,
                   const tracer_options &options, std::vector<pathSplines> &out)
{
    // Image rows run top to bottom, potrace's scanlines bottom to top: the
    // flip gives y growing upwards.
    const int dy = (width + outlineWordBits - 1) / outlineWordBits;
    std::vector<potrace_word> words(size_t(dy) * size_t(height), 0);
    const unsigned char index = static_cast<unsigned char>(colourIndex);
    for (int r = 0; r < height; ++r) {
        const unsigned char *row = map.data() + size_t(r) * size_t(width);
        potrace_word *line = words.data() + size_t(height - 1 - r) * size_t(dy);
        for (int w = 0; w < dy; ++w) {
            const int x0 = w * outlineWordBits, x1 = std::min(width, x0 + outlineWordBits);
            potrace_word bits = 0;
            for (int x = x0; x < x1; ++x)
                bits |= potrace_word(row[x] == index) << (outlineWordBits - 1 - (x - x0));
            line[w] = bits;
        }
    }
    potrace_bitmap_t bm{width, height, dy, words.data()};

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
