// The C interface: bitmaps, options, the tracing of every colour (one
// colour per job, the jobs spread over a few threads) and the result's
// memory.

#include "tracer_internal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <thread>

namespace tracerimpl {

// The segment is stored with each end doubled, so the four points also describe it when read as a
// cubic: (0,0) to (4,2) gives (0,0), (0,0), (4,2), (4,2). degree 1 marks it as straight.
tracer_spline lineSpline(double x0, double y0, double x1, double y1)
{
    tracer_spline s{};
    s.v[0] = s.v[1] = {float(x0), float(y0), 0.f};
    s.v[2] = s.v[3] = {float(x1), float(y1), 0.f};
    s.degree = 1;
    return s;
}

// xy holds x and y in turn, so point k sits at xy[2k] and xy[2k + 1]; the third coordinate stays
// 0.
tracer_spline curveSpline(const double *xy)
{
    tracer_spline s{};
    for (int k = 0; k < 4; ++k)
        s.v[k] = {float(xy[2 * k]), float(xy[2 * k + 1]), 0.f};
    s.degree = 3;
    return s;
}

size_t threadsAtMost()
{
    // hardware_concurrency() may return 0 when the count is unknown, hence the floor of 1: 0 gives
    // 1, 16 gives 8.
    return std::min(std::max(1u, std::thread::hardware_concurrency()), 8u);
}

void runParts(size_t parts, size_t threads, const std::function<void(size_t)> &part)
{
    std::atomic<size_t> next{0};
    auto worker = [&]() {
        // fetch_add hands each index to exactly one worker, so a slow part doesn't hold up the
        // others. A worker stops at its first number past the end.
        for (size_t j; (j = next.fetch_add(1)) < parts;)
            part(j);
    };
    std::vector<std::thread> helpers;
    // The calling thread is a worker too, so 8 threads and 3 parts start 2 helpers. The test for 0
    // keeps the unsigned subtraction from wrapping when there are no parts.
    const size_t wanted = std::min(threads, parts) > 0 ? std::min(threads, parts) - 1 : 0;
    for (size_t t = 0; t < wanted; ++t) {
        try {
            helpers.emplace_back(worker);
        } catch (...) {
            break; // fewer threads: the rest runs here
        }
    }
    // Runs even with no helper started, so every part gets done. An exception leaving here would
    // destroy joinable threads and end the process, which is why part must not throw.
    worker();
    // The helpers use next and part by reference, so they must finish before this frame goes.
    for (std::thread &t : helpers)
        t.join();
}

pathSplines pathOf(const std::vector<tracer_spline> &splines, bool open)
{
    pathSplines path;
    // malloc, because the result's lists are released with free. At least one element is asked
    // for, since malloc(0) may return null and would look like a failure.
    path.data.reset(
        static_cast<tracer_spline *>(std::malloc(std::max<size_t>(1, splines.size()) * sizeof(tracer_spline))));
    if (!path.data)
        throw std::bad_alloc();
    std::memcpy(path.data.get(), splines.data(), splines.size() * sizeof(tracer_spline));
    path.length = unsigned(splines.size());
    path.open = open;
    return path;
}

namespace {

bool coreBitmapValid(const tracer_bitmap *b)
{
    // The product is taken in 64 bits so that it can't overflow int before it meets the limit.
    return b && b->pixels && b->planes == 3 && b->width > 0 && b->height > 0 && b->width <= TRACER_MAX_SIDE &&
           b->height <= TRACER_MAX_SIDE && int64_t(b->width) * b->height <= TRACER_MAX_PIXELS;
}

bool coreOptionsValid(const tracer_options *o)
{
    // An infinite threshold would pass the test for > 0, so finiteness is checked as well.
    return o && o->colour_count >= 1 && o->colour_count <= TRACER_MAX_COLOURS && std::isfinite(o->error_threshold) &&
           o->error_threshold > 0 && std::isfinite(o->line_threshold) && o->line_threshold > 0 &&
           o->filter_iterations >= 0 && o->filter_iterations <= 20 && o->tangent_surround >= 1 &&
           o->tangent_surround <= 20 && (o->centreline == 0 || o->centreline == 1) &&
           (o->trace_ground == 0 || o->trace_ground == 1);
}

// The colour that covers most of the border: the ground the picture's
// shapes stand on, which is traced only when asked for.
int coreBorderColour(const unsigned char *map, int width, int height, int colours)
{
    // Corners fall into both loops and count twice: a 3 by 3 picture adds 12 hits for 8 border
    // pixels. Each index read must be below colours, as it is used unchecked.
    std::vector<size_t> hits(size_t(colours), 0);
    for (int x = 0; x < width; ++x) {
        ++hits[map[size_t(x)]];
        ++hits[map[size_t(height - 1) * size_t(width) + size_t(x)]];
    }
    for (int y = 0; y < height; ++y) {
        ++hits[map[size_t(y) * size_t(width)]];
        ++hits[map[size_t(y) * size_t(width) + size_t(width - 1)]];
    }
    // max_element returns the first maximum, so a tie goes to the lowest index: hits of 5, 9, 9
    // give 1.
    return int(std::max_element(hits.begin(), hits.end()) - hits.begin());
}

// One palette colour's work and its outcome. ok starts false, so only a trace that ran to its end
// counts as done.
struct coreJob {
    int colour;
    std::vector<pathSplines> paths;
    bool ok = false;
};

// The colours as the trace reads them: bit planes, for outlines of a
// picture that holds no more colours than asked (read straight from its
// pixels), else an index map.
struct coreColours {
    std::unique_ptr<unsigned char[]> map;
    colourPlanes planes;
};

// Turns every exception into ok = false: this runs inside runParts, where one escaping a helper
// thread would end the process.
void coreRun(coreJob &job, const coreColours &colours, int width, int height, const tracer_options &options)
{
    try {
        if (options.centreline) {
            traceCentrelines(colours.map.get(), width, height, job.colour, options, job.paths);
            job.ok = true;
        } else if (colours.planes.words) {
            job.ok = traceOutlinePlane(colours.planes.plane(job.colour), width, height, colours.planes.dy, options,
                                       job.paths);
        } else {
            job.ok = traceOutlines(colours.map.get(), width, height, job.colour, options, job.paths);
        }
    } catch (...) {
        job.paths.clear();
        job.ok = false;
    }
}

// Also takes a half-built result: length counts only the entries already filled, and data may
// still be null.
void coreFreeLists(tracer_spline_lists *lists)
{
    if (!lists)
        return;
    if (lists->data)
        for (unsigned i = 0; i < lists->length; ++i)
            std::free(lists->data[i].data);
    std::free(lists->data);
    std::free(lists);
}

// Reduces the colours, picks out the ground, traces the other colours in parallel and gathers
// their paths into one result. Null means failure; a picture of nothing but ground gives a result
// with no lists.
tracer_spline_lists *coreTrace(const tracer_bitmap &bitmap, const tracer_options &options)
{
    coreColours reduced;
    tracer_colour palette[TRACER_MAX_COLOURS];
    // -1 matches no palette index, so with trace_ground set no colour is skipped below.
    int colours = 0, background = -1;
    const bool leaveGround = !options.trace_ground;
    // Centre lines are traced from an index map, so planes are not tried for them. When
    // quantisePlanes declines, planes.words stays null, and coreRun goes by that.
    if (!options.centreline && quantisePlanes(bitmap, options.colour_count, palette, reduced.planes)) {
        colours = reduced.planes.colours;
        if (leaveGround)
            background = planesBorderColour(reduced.planes);
    } else {
        colours = quantiseInto(bitmap, options.colour_count, palette, reduced.map);
        if (leaveGround)
            background = coreBorderColour(reduced.map.get(), bitmap.width, bitmap.height, colours);
    }

    std::vector<coreJob> jobs;
    // A job keeps its palette index, which may differ from its place in jobs: with 4 colours and
    // ground 2, the jobs hold 0, 1 and 3.
    for (int k = 0; k < colours; ++k)
        if (k != background)
            jobs.push_back({k, {}, false});
    // A job holds up to about three bytes per pixel of its own (the
    // skeleton's masks); jobs at once are kept to about 1 GiB of that.
    const size_t pixels = size_t(bitmap.width) * size_t(bitmap.height);
    // 12 million pixels allow 29 jobs at once, so the thread limit decides; 100 million would
    // allow 3. The floor of 1 lets a picture of any size run.
    const size_t byMemory = std::max<size_t>(1, (size_t(1) << 30) / (pixels * 3 + 1));
    // Each call writes only its own jobs[j] and the vector keeps its size meanwhile, so no lock is
    // needed.
    runParts(jobs.size(), std::min(threadsAtMost(), byMemory),
             [&](size_t j) { coreRun(jobs[j], reduced, bitmap.width, bitmap.height, options); });

    size_t total = 0;
    // One failed colour drops the whole result; the paths already traced are freed along with
    // jobs.
    for (const coreJob &job : jobs) {
        if (!job.ok)
            return nullptr;
        total += job.paths.size();
    }
    if (total > 0xFFFFFFFFu)
        return nullptr;
    // Zeroed memory makes length 0 and data null, so coreFreeLists can clean up from here on.
    auto *lists = static_cast<tracer_spline_lists *>(std::calloc(1, sizeof(tracer_spline_lists)));
    if (!lists)
        return nullptr;
    lists->width = bitmap.width;
    lists->height = bitmap.height;
    if (total) {
        lists->data = static_cast<tracer_spline_list *>(std::calloc(total, sizeof(tracer_spline_list)));
        if (!lists->data) {
            coreFreeLists(lists);
            return nullptr;
        }
    }
    // The paths' splines become the result's own.
    for (coreJob &job : jobs)
        for (pathSplines &path : job.paths) {
            // Filled in job order after all threads have joined, so the lists follow the palette
            // however the threads were scheduled, and one colour's paths stay together.
            tracer_spline_list &out = lists->data[lists->length++];
            out.colour = palette[job.colour];
            out.open = path.open ? 1 : 0;
            out.length = path.length;
            // From here coreFreeLists owns the splines; release() keeps the path from freeing them
            // too.
            out.data = path.data.release();
        }
    return lists;
}

} // namespace
} // namespace tracerimpl

extern "C" {

// These values pass coreOptionsValid. trace_ground stays 0 from the clearing, so the ground is
// left out by default.
void tracer_options_default(tracer_options *options)
{
    if (!options)
        return;
    *options = tracer_options{};
    options->colour_count = 4;
    options->error_threshold = 1.25f;
    options->line_threshold = 1.75f;
    options->filter_iterations = 5;
    options->tangent_surround = 3;
    options->centreline = 0;
}

tracer_bitmap *tracer_bitmap_new(int width, int height, int planes)
{
    // The same limits as in coreBitmapValid, so a bitmap made here is accepted by tracer_trace as
    // it stands.
    if (planes != 3 || width <= 0 || height <= 0 || width > TRACER_MAX_SIDE || height > TRACER_MAX_SIDE ||
        int64_t(width) * height > TRACER_MAX_PIXELS)
        return nullptr;
    auto *b = static_cast<tracer_bitmap *>(std::calloc(1, sizeof(tracer_bitmap)));
    if (!b)
        return nullptr;
    b->pixels = static_cast<unsigned char *>(std::calloc(size_t(width) * size_t(height), 3));
    if (!b->pixels) {
        std::free(b);
        return nullptr;
    }
    b->width = width;
    b->height = height;
    b->planes = planes;
    return b;
}

void tracer_bitmap_free(tracer_bitmap *bitmap)
{
    if (!bitmap)
        return;
    std::free(bitmap->pixels);
    std::free(bitmap);
}

tracer_spline_lists *tracer_trace(const tracer_bitmap *bitmap, const tracer_options *options)
{
    if (!tracerimpl::coreBitmapValid(bitmap) || !tracerimpl::coreOptionsValid(options))
        return nullptr;
    // Exceptions must not cross into C callers, so running out of memory comes back as null.
    try {
        return tracerimpl::coreTrace(*bitmap, *options);
    } catch (...) {
        return nullptr;
    }
}

void tracer_spline_lists_free(tracer_spline_lists *lists)
{
    tracerimpl::coreFreeLists(lists);
}

// Returns the number of palette entries, or 0 on failure. index_map is nulled before the checks,
// so the caller holds no stale pointer after a failure.
int tracer_quantise(const tracer_bitmap *bitmap, int colour_count, tracer_colour *palette, unsigned char **index_map)
{
    if (index_map)
        *index_map = nullptr;
    if (!tracerimpl::coreBitmapValid(bitmap) || !palette || !index_map || colour_count < 1 ||
        colour_count > TRACER_MAX_COLOURS)
        return 0;
    try {
        std::unique_ptr<unsigned char[]> map;
        const int n = tracerimpl::quantiseInto(*bitmap, colour_count, palette, map);
        *index_map = map.release();
        return n;
    } catch (...) {
        return 0;
    }
}

// The map comes from new[], so it has to be released here and not with free.
void tracer_index_map_free(unsigned char *map)
{
    delete[] map;
}

int tracer_ground_colour(const unsigned char *index_map, int width, int height, int colours)
{
    if (!index_map || width <= 0 || height <= 0 || width > TRACER_MAX_SIDE || height > TRACER_MAX_SIDE ||
        int64_t(width) * height > TRACER_MAX_PIXELS || colours < 1 || colours > TRACER_MAX_COLOURS)
        return -1;
    // A border index the palette does not have would count outside the
    // tally.
    const size_t w = size_t(width), h = size_t(height);
    // Only the border is checked, as only the border is counted: with 3 colours, an index of 3 on
    // the edge gives -1, while one inside goes unnoticed.
    for (size_t x = 0; x < w; ++x)
        if (index_map[x] >= colours || index_map[(h - 1) * w + x] >= colours)
            return -1;
    for (size_t y = 0; y < h; ++y)
        if (index_map[y * w] >= colours || index_map[y * w + w - 1] >= colours)
            return -1;
    return tracerimpl::coreBorderColour(index_map, width, height, colours);
}

} // extern "C"
