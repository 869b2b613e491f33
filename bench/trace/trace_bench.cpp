// Tracing benchmark.
//   trace FILE COLOURS outline|centreline [RUNS]
//                                           a PNG (or any picture the image
//                                           handlers read) or a PBM file
//   trace                                   generated 4000 x 3000 pictures: a
//                                           thresholded photograph (two
//                                           colours), and shapes of two and of
//                                           eight colours
// COLOURS counts the ground colour, as the import does (which asks for its
// "Colours to elements" + 1). For outlines it also times libpotrace called
// directly on the same bitmaps the outline traces (the picture reduced to
// COLOURS colours, one bitmap per colour but the ground), with the same
// parameters, and prints the ratio of the two: libpotrace's time is its
// whole use, the trace and the freeing of its result, as ours includes
// both. The outline and libpotrace run turn about, so that a load on the
// machine meets both alike; each figure is the median of the runs (7, or
// RUNS), in wall-clock time and in the processor time of all the process's
// threads (which another load on the machine hardly changes), and the ratio
// is the median of the runs' own ratios, with the least and the largest
// beside it. The checksum of the outline tells whether two builds trace the
// same.

#include "app/startup/processHeap.h"

#include <potracelib.h>
#include <tracer.h>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct rgbPicture {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
};

// Wall-clock time and the processor time of every thread of the process.
struct stamp {
    double wall = 0, cpu = 0;
    stamp operator-(const stamp &o) const { return {wall - o.wall, cpu - o.cpu}; }
    stamp operator+(const stamp &o) const { return {wall + o.wall, cpu + o.cpu}; }
};

stamp now()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return {std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(),
            double(t.tv_sec) + double(t.tv_nsec) * 1e-9};
}

stamp since(const stamp &start)
{
    return now() - start;
}

const stamp failed{-1, -1};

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
                    case 0:
                        on = d <= r;
                        break;
                    case 1:
                        on = d <= r && d >= r - t;
                        break;
                    case 2:
                        on = std::fabs(y + 0.5 - my) <= t / 2 && std::fabs(x + 0.5 - mx) <= r;
                        break;
                    default:
                        on = std::fabs(x + 0.5 - mx) <= r && std::fabs(y + 0.5 - my) <= r * 0.6;
                        break;
                    }
                    if (on)
                        std::memcpy(&pic.px[(size_t(y) * size_t(w) + size_t(x)) * 3], ink, 3);
                }
        }
    return pic;
}

// A photograph thresholded to black and white: smooth shading of several
// scales with fine grain, cut at the middle grey, as a scan or a photo
// becomes after the import's threshold (many blobs and holes of every
// size, ragged edges).
rgbPicture thresholdedPhoto(int w, int h)
{
    rgbPicture pic;
    pic.w = w;
    pic.h = h;
    pic.px.assign(size_t(w) * size_t(h) * 3, 255);
    unsigned seed = 4711;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return double((seed >> 8) & 0xFFFF) / 65535.0;
    };
    struct octave {
        int cell, nx, ny;
        double weight;
        std::vector<double> v;
    };
    std::vector<octave> octaves;
    for (const auto &[cell, weight] : {std::pair{400, 0.45}, {120, 0.3}, {40, 0.17}, {12, 0.08}}) {
        octave o{cell, w / cell + 2, h / cell + 2, weight, {}};
        o.v.resize(size_t(o.nx) * size_t(o.ny));
        for (double &x : o.v)
            x = next();
        octaves.push_back(std::move(o));
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double v = 0.06 * (next() - 0.5); // grain
            for (const octave &o : octaves) {
                const double fx = double(x) / o.cell, fy = double(y) / o.cell;
                const int ix = int(fx), iy = int(fy);
                const double tx = fx - ix, ty = fy - iy;
                const double *row0 = &o.v[size_t(iy) * size_t(o.nx) + size_t(ix)], *row1 = row0 + o.nx;
                v += o.weight *
                     ((row0[0] * (1 - tx) + row0[1] * tx) * (1 - ty) + (row1[0] * (1 - tx) + row1[1] * tx) * ty);
            }
            if (v < 0.5)
                std::memset(&pic.px[(size_t(y) * size_t(w) + size_t(x)) * 3], 0, 3);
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
// libpotrace's whole use, summed over the colours: its trace, and the
// freeing of its result (`traceOnly` without the freeing); -1 when the
// picture cannot be reduced.
stamp potraceAlone(const rgbPicture &pic, int colours, double errorThreshold, double lineThreshold, size_t &paths,
                   stamp &traceOnly)
{
    paths = 0;
    traceOnly = {};
    tracer_bitmap *bm = bitmapOf(pic);
    if (!bm)
        return failed;
    tracer_colour palette[TRACER_MAX_COLOURS];
    unsigned char *map = nullptr;
    const int n = tracer_quantise(bm, colours, palette, &map);
    tracer_bitmap_free(bm);
    const int ground = n > 0 ? tracer_ground_colour(map, pic.w, pic.h, n) : -1;
    if (ground < 0) {
        tracer_index_map_free(map);
        return failed;
    }
    const int bits = int(sizeof(potrace_word) * 8);
    const int dy = (pic.w + bits - 1) / bits;
    std::vector<potrace_word> words(size_t(dy) * size_t(pic.h));
    potrace_param_t *param = potrace_param_default();
    param->turdsize = 0;
    param->alphamax = std::min(1.3334, 1.75 / lineThreshold);
    param->opticurve = 1;
    param->opttolerance = 0.16 * errorThreshold;
    stamp t;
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
        const stamp start = now();
        potrace_state_t *state = potrace_trace(param, &plane);
        const stamp traced = since(start);
        traceOnly = traceOnly + traced;
        if (state)
            for (potrace_path_t *p = state->plist; p; p = p->next)
                ++paths;
        const stamp freeing = now();
        potrace_state_free(state);
        t = t + traced + since(freeing);
    }
    potrace_param_free(param);
    tracer_index_map_free(map);
    return t;
}

// FNV-1a over every list's colour, kind and splines, in order.
uint64_t checksum(const tracer_spline_lists &lists)
{
    uint64_t h = 1469598103934665603ull;
    auto add = [&h](const void *data, size_t n) {
        for (size_t i = 0; i < n; ++i)
            h = (h ^ static_cast<const unsigned char *>(data)[i]) * 1099511628211ull;
    };
    for (unsigned i = 0; i < lists.length; ++i) {
        const tracer_spline_list &l = lists.data[i];
        add(&l.colour, sizeof l.colour);
        add(&l.open, sizeof l.open);
        add(&l.length, sizeof l.length);
        for (unsigned k = 0; k < l.length; ++k) {
            add(l.data[k].v, sizeof l.data[k].v);
            add(&l.data[k].degree, sizeof l.data[k].degree);
        }
    }
    return h;
}

struct traceCount {
    size_t lists = 0, splines = 0;
    uint64_t sum = 0;
};

stamp traceOnce(const rgbPicture &pic, int colours, bool centreline, traceCount &count)
{
    tracer_bitmap *bm = bitmapOf(pic);
    if (!bm)
        return failed;
    tracer_options o;
    tracer_options_default(&o);
    o.colour_count = colours;
    o.centreline = centreline ? 1 : 0;
    const stamp start = now();
    tracer_spline_lists *result = tracer_trace(bm, &o);
    const stamp t = since(start);
    count = {};
    if (result) {
        count.lists = result->length;
        for (unsigned i = 0; i < result->length; ++i)
            count.splines += result->data[i].length;
        count.sum = checksum(*result);
    }
    tracer_spline_lists_free(result);
    tracer_bitmap_free(bm);
    return result ? t : failed;
}

stamp quantiseOnce(const rgbPicture &pic, int colours)
{
    tracer_bitmap *bm = bitmapOf(pic);
    if (!bm)
        return failed;
    tracer_colour palette[TRACER_MAX_COLOURS];
    unsigned char *map = nullptr;
    const stamp start = now();
    const int n = tracer_quantise(bm, colours, palette, &map);
    const stamp t = since(start);
    tracer_index_map_free(map);
    tracer_bitmap_free(bm);
    return n > 0 ? t : failed;
}

// The median of a few figures (the upper middle one of an even count).
double median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The runs' figures: their medians, and the least and the largest.
struct series {
    std::vector<double> wall, cpu;
    void add(const stamp &t)
    {
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
    }
    stamp middle() const { return {median(wall), median(cpu)}; }
};

template <class F> stamp medianOf(int runs, F f)
{
    series s;
    for (int i = 0; i < runs; ++i)
        s.add(f());
    return s.middle();
}

void benchPicture(const char *name, const rgbPicture &pic, int colours, bool outline, bool centreline, int runs)
{
    std::printf("%s: %d x %d, %d colours (wall, and processor time of all threads; medians of %d runs)\n", name, pic.w,
                pic.h, colours, runs);
    traceCount count;
    size_t paths = 0;
    const stamp quantise = medianOf(runs, [&] { return quantiseOnce(pic, colours); });
    std::printf("  quantise    %8.3f s  cpu %8.3f s  (part of both)\n", quantise.wall, quantise.cpu);
    if (outline) {
        series ours, alone, traceOnly, ratio;
        for (int i = 0; i < runs; ++i) {
            const stamp o = traceOnce(pic, colours, false, count);
            stamp t;
            const stamp a = potraceAlone(pic, colours, 1.25, 1.75, paths, t);
            ours.add(o);
            alone.add(a);
            traceOnly.add(t);
            ratio.add({o.wall / a.wall, o.cpu / a.cpu});
        }
        const stamp o = ours.middle(), a = alone.middle(), t = traceOnly.middle(), r = ratio.middle();
        std::printf("  outline     %8.3f s  cpu %8.3f s  %8zu lists %9zu splines  checksum %016llx\n", o.wall, o.cpu,
                    count.lists, count.splines, static_cast<unsigned long long>(count.sum));
        std::printf("  potrace     %8.3f s  cpu %8.3f s  %8zu paths (the same colour bitmaps, called directly, one\n"
                    "                         after another: trace %.3f s, cpu %.3f s, then freeing its result)\n",
                    a.wall, a.cpu, paths, t.wall, t.cpu);
        std::printf("  ratio       %8.2f x potrace   cpu %6.2f x potrace  (runs: wall %.2f-%.2f, cpu %.2f-%.2f)\n",
                    r.wall, r.cpu, *std::min_element(ratio.wall.begin(), ratio.wall.end()),
                    *std::max_element(ratio.wall.begin(), ratio.wall.end()),
                    *std::min_element(ratio.cpu.begin(), ratio.cpu.end()),
                    *std::max_element(ratio.cpu.begin(), ratio.cpu.end()));
    }
    if (centreline) {
        const stamp centre = medianOf(runs, [&] { return traceOnce(pic, colours, true, count); });
        std::printf("  centreline  %8.3f s  cpu %8.3f s  %8zu lists %9zu splines  checksum %016llx\n", centre.wall,
                    centre.cpu, count.lists, count.splines, static_cast<unsigned long long>(count.sum));
    }
}

} // namespace

int main(int argc, char **argv)
{
    preferHugePageHeap(argv);
    wxInitializer init;
    wxInitAllImageHandlers();
    if (argc == 4 || argc == 5) {
        rgbPicture pic;
        if (!readPicture(argv[1], pic)) {
            std::fprintf(stderr, "trace: %s cannot be read\n", argv[1]);
            return 1;
        }
        const int colours = std::atoi(argv[2]);
        const std::string mode = argv[3];
        const int runs = argc == 5 ? std::atoi(argv[4]) : 7;
        if (colours < 1 || colours > TRACER_MAX_COLOURS || (mode != "outline" && mode != "centreline") || runs < 1 ||
            runs > 1000) {
            std::fprintf(stderr, "usage: trace FILE COLOURS outline|centreline [RUNS]\n");
            return 2;
        }
        benchPicture(argv[1], pic, colours, mode == "outline", mode == "centreline", runs);
        return 0;
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: trace FILE COLOURS outline|centreline [RUNS], or trace alone\n");
        return 2;
    }
    benchPicture("thresholded photograph", thresholdedPhoto(4000, 3000), 2, true, false, 7);
    benchPicture("generated", generate(4000, 3000, 2), 2, true, true, 7);
    benchPicture("generated", generate(4000, 3000, 8), 8, true, true, 7);
    return 0;
}
