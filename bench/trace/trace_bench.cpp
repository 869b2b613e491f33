// Tracing benchmark.
//   trace FILE COLOURS outline|centreline   a PNG (or any picture the image
//                                           handlers read) or a PBM file
//   trace                                   generated 4000 x 3000 pictures of
//                                           two and of eight colours
// COLOURS counts the ground colour, as the import does (which asks for its
// "Colours to elements" + 1). For outlines it also times libpotrace called
// directly on the same bitmaps the outline traces (the picture reduced to
// COLOURS colours, one bitmap per colour but the ground), with the same
// parameters, and prints the ratio of the two. Each figure is the best of
// three runs.

#include "model/processHeap.h"

#include <potracelib.h>
#include <tracer.h>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct rgbPicture {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
};

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// PBM, plain (P1) or raw (P4): set bits are black.
bool readPbm(const std::string &path, rgbPicture &pic)
{
    std::ifstream in(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 3 || data[0] != 'P' || (data[1] != '1' && data[1] != '4'))
        return false;
    size_t pos = 2;
    auto number = [&](long &v) {
        while (pos < data.size()) {
            if (data[pos] == '#')
                while (pos < data.size() && data[pos] != '\n')
                    ++pos;
            else if (std::isspace(static_cast<unsigned char>(data[pos])))
                ++pos;
            else
                break;
        }
        v = 0;
        size_t digits = 0;
        while (pos < data.size() && std::isdigit(static_cast<unsigned char>(data[pos])) && digits < 7) {
            v = v * 10 + (data[pos++] - '0');
            ++digits;
        }
        return digits > 0;
    };
    long w = 0, h = 0;
    if (!number(w) || !number(h) || w <= 0 || h <= 0 || w > TRACER_MAX_SIDE || h > TRACER_MAX_SIDE ||
        w * h > TRACER_MAX_PIXELS)
        return false;
    pic.w = int(w);
    pic.h = int(h);
    pic.px.assign(size_t(w) * size_t(h) * 3, 255);
    if (data[1] == '4') {
        ++pos; // one blank after the height
        const size_t rowBytes = size_t((w + 7) / 8);
        if (data.size() < pos + rowBytes * size_t(h))
            return false;
        for (long y = 0; y < h; ++y)
            for (long x = 0; x < w; ++x)
                if (static_cast<unsigned char>(data[pos + size_t(y) * rowBytes + size_t(x / 8)]) >> (7 - x % 8) & 1)
                    std::memset(&pic.px[(size_t(y) * size_t(w) + size_t(x)) * 3], 0, 3);
        return true;
    }
    for (long i = 0; i < w * h; ++i) {
        while (pos < data.size() && data[pos] != '0' && data[pos] != '1')
            ++pos;
        if (pos >= data.size())
            return false;
        if (data[pos++] == '1')
            std::memset(&pic.px[size_t(i) * 3], 0, 3);
    }
    return true;
}

bool readPicture(const std::string &path, rgbPicture &pic)
{
    if (readPbm(path, pic))
        return true;
    wxLogNull quiet; // the reason goes out below, once
    wxImage image;
    if (!image.LoadFile(wxString::FromUTF8(path)) || !image.IsOk())
        return false;
    pic.w = image.GetWidth();
    pic.h = image.GetHeight();
    pic.px.assign(image.GetData(), image.GetData() + size_t(pic.w) * size_t(pic.h) * 3);
    return true;
}

// Discs, rings, bars and blocks on white, in `colours` - 1 ink colours
// (a fixed sequence, so every run draws the same picture).
rgbPicture generate(int w, int h, int colours)
{
    static const unsigned char inks[7][3] = {{0, 0, 0},     {200, 30, 40},  {30, 60, 200}, {40, 160, 60},
                                             {230, 200, 0}, {140, 40, 160}, {0, 160, 170}};
    rgbPicture pic;
    pic.w = w;
    pic.h = h;
    pic.px.assign(size_t(w) * size_t(h) * 3, 255);
    unsigned seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % unsigned(n));
    };
    const int cell = 100;
    for (int cy = 0; cy + cell <= h; cy += cell)
        for (int cx = 0; cx + cell <= w; cx += cell) {
            const unsigned char *ink = inks[next(colours - 1)];
            const int kind = next(4);
            const double mx = cx + 50, my = cy + 50, r = 15 + next(30), t = 3 + next(10);
            for (int y = cy; y < cy + cell; ++y)
                for (int x = cx; x < cx + cell; ++x) {
                    const double d = std::hypot(x + 0.5 - mx, y + 0.5 - my);
                    bool on = false;
                    switch (kind) {
                    case 0: on = d <= r; break;
                    case 1: on = d <= r && d >= r - t; break;
                    case 2: on = std::fabs(y + 0.5 - my) <= t / 2 && std::fabs(x + 0.5 - mx) <= r; break;
                    default: on = std::fabs(x + 0.5 - mx) <= r && std::fabs(y + 0.5 - my) <= r * 0.6; break;
                    }
                    if (on)
                        std::memcpy(&pic.px[(size_t(y) * size_t(w) + size_t(x)) * 3], ink, 3);
                }
        }
    return pic;
}

// The picture as the tracer's bitmap; null when it cannot be made.
tracer_bitmap *bitmapOf(const rgbPicture &pic)
{
    tracer_bitmap *bm = tracer_bitmap_new(pic.w, pic.h, 3);
    if (bm)
        std::memcpy(bm->pixels, pic.px.data(), pic.px.size());
    return bm;
}

// libpotrace on its own, on the very bitmaps our outline traces: the
// picture reduced as the tracer reduces it, and for every colour but the
// ground one bitmap of that colour's pixels (rows bottom to top), traced
// one after the other with the import's parameters. The time is that of
// libpotrace alone, summed over the colours; -1 when the picture cannot be
// reduced.
double potraceAlone(const rgbPicture &pic, int colours, double errorThreshold, double lineThreshold,
                    size_t &paths)
{
    paths = 0;
    tracer_bitmap *bm = bitmapOf(pic);
    if (!bm)
        return -1;
    tracer_colour palette[TRACER_MAX_COLOURS];
    unsigned char *map = nullptr;
    const int n = tracer_quantise(bm, colours, palette, &map);
    tracer_bitmap_free(bm);
    const int ground = n > 0 ? tracer_ground_colour(map, pic.w, pic.h, n) : -1;
    if (ground < 0) {
        tracer_index_map_free(map);
        return -1;
    }
    const int bits = int(sizeof(potrace_word) * 8);
    const int dy = (pic.w + bits - 1) / bits;
    std::vector<potrace_word> words(size_t(dy) * size_t(pic.h));
    potrace_param_t *param = potrace_param_default();
    param->turdsize = 0;
    param->alphamax = std::min(1.3334, 1.75 / lineThreshold);
    param->opticurve = 1;
    param->opttolerance = 0.16 * errorThreshold;
    double t = 0;
    for (int k = 0; k < n; ++k) {
        if (k == ground)
            continue;
        std::fill(words.begin(), words.end(), 0);
        for (int r = 0; r < pic.h; ++r)
            for (int x = 0; x < pic.w; ++x)
                if (map[size_t(r) * size_t(pic.w) + size_t(x)] == k)
                    words[size_t(pic.h - 1 - r) * size_t(dy) + size_t(x / bits)] |= potrace_word(1)
                                                                                     << (bits - 1 - x % bits);
        potrace_bitmap_t plane{pic.w, pic.h, dy, words.data()};
        const auto start = std::chrono::steady_clock::now();
        potrace_state_t *state = potrace_trace(param, &plane);
        t += seconds(start);
        if (state)
            for (potrace_path_t *p = state->plist; p; p = p->next)
                ++paths;
        potrace_state_free(state);
    }
    potrace_param_free(param);
    tracer_index_map_free(map);
    return t;
}

double traceOnce(const rgbPicture &pic, int colours, bool centreline, size_t &lists, size_t &splines)
{
    tracer_bitmap *bm = bitmapOf(pic);
    if (!bm)
        return -1;
    tracer_options o;
    tracer_options_default(&o);
    o.colour_count = colours;
    o.centreline = centreline ? 1 : 0;
    const auto start = std::chrono::steady_clock::now();
    tracer_spline_lists *result = tracer_trace(bm, &o);
    const double t = seconds(start);
    lists = splines = 0;
    if (result) {
        lists = result->length;
        for (unsigned i = 0; i < result->length; ++i)
            splines += result->data[i].length;
    }
    tracer_spline_lists_free(result);
    tracer_bitmap_free(bm);
    return result ? t : -1;
}

double quantiseOnce(const rgbPicture &pic, int colours)
{
    tracer_bitmap *bm = bitmapOf(pic);
    if (!bm)
        return -1;
    tracer_colour palette[TRACER_MAX_COLOURS];
    unsigned char *map = nullptr;
    const auto start = std::chrono::steady_clock::now();
    const int n = tracer_quantise(bm, colours, palette, &map);
    const double t = seconds(start);
    tracer_index_map_free(map);
    tracer_bitmap_free(bm);
    return n > 0 ? t : -1;
}

template <class F> double best(int runs, F f)
{
    double b = 1e30;
    for (int i = 0; i < runs; ++i)
        b = std::min(b, f());
    return b;
}

void benchPicture(const char *name, const rgbPicture &pic, int colours, bool outline, bool centreline)
{
    std::printf("%s: %d x %d, %d colours\n", name, pic.w, pic.h, colours);
    const int runs = 3;
    size_t lists = 0, splines = 0, paths = 0;
    std::printf("  quantise    %8.3f s  (part of both)\n", best(runs, [&] { return quantiseOnce(pic, colours); }));
    if (outline) {
        const double ours = best(runs, [&] { return traceOnce(pic, colours, false, lists, splines); });
        const double alone = best(runs, [&] { return potraceAlone(pic, colours, 1.25, 1.75, paths); });
        std::printf("  outline     %8.3f s  %8zu lists %9zu splines\n", ours, lists, splines);
        std::printf("  potrace     %8.3f s  %8zu paths (the same colour bitmaps, called directly, one after another)\n",
                    alone, paths);
        std::printf("  ratio       %8.2f x potrace\n", ours / alone);
    }
    if (centreline) {
        const double centre = best(runs, [&] { return traceOnce(pic, colours, true, lists, splines); });
        std::printf("  centreline  %8.3f s  %8zu lists %9zu splines\n", centre, lists, splines);
    }
}

} // namespace

int main(int argc, char **argv)
{
    preferHugePageHeap(argv);
    wxInitializer init;
    wxInitAllImageHandlers();
    if (argc == 4) {
        rgbPicture pic;
        if (!readPicture(argv[1], pic)) {
            std::fprintf(stderr, "trace: %s cannot be read\n", argv[1]);
            return 1;
        }
        const int colours = std::atoi(argv[2]);
        const std::string mode = argv[3];
        if (colours < 1 || colours > TRACER_MAX_COLOURS || (mode != "outline" && mode != "centreline")) {
            std::fprintf(stderr, "usage: trace FILE COLOURS outline|centreline\n");
            return 2;
        }
        benchPicture(argv[1], pic, colours, mode == "outline", mode == "centreline");
        return 0;
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: trace FILE COLOURS outline|centreline, or trace alone\n");
        return 2;
    }
    benchPicture("generated", generate(4000, 3000, 2), 2, true, true);
    benchPicture("generated", generate(4000, 3000, 8), 8, true, true);
    return 0;
}
