/*
 * Turns a raster image into pen strokes: the colours are corrected into a tracer bitmap, the
 * tracer fits splines to it, and the splines become points of one element per pen, which are then
 * thinned and joined. traceRasterImage runs these steps in order, and pixels become millimetres at
 * 0.1 mm each. Failures go to the error stream and return a result code; pens and elements added
 * before a failure stay in the project and the list.
 */
#include "exchange/rasterTrace.h"

#include "exchange/importImage.h"
#include "exchange/importUi.h"
#include "model/entityBase.h"
#include "model/hostServices.h"
#include "model/penData.h"
#include "model/projectData.h"
#include "model/rasterFilters.h"
#include "model/resultCodes.h"

#include <tracer.h>
#include <vado.h>

#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

namespace {

// These deleters let unique_ptr release the tracer's objects on every return path through the
// library's own free functions.
struct traceBitmapFree {
    void operator()(tracer_bitmap *b) const { tracer_bitmap_free(b); }
};
struct traceListsFree {
    void operator()(tracer_spline_lists *l) const { tracer_spline_lists_free(l); }
};

int traceRefuse(const char *reason)
{
    // The reason goes to the error stream only; callers receive RESULT_NO_MEMORY whatever it was.
    std::fprintf(stderr, "raster import: %s\n", reason);
    return RESULT_NO_MEMORY;
}

// 0.1 mm per pixel, rounded to 0.0001 mm half away from zero.
double traceRoundedMm(float pixels)
{
    // For example, 3.14159 pixels are 0.314159 mm, scaled to 3141.59, rounded to 3142 and returned
    // as 0.3142.
    return std::round(double(pixels) * 0.1 * 10000.0) / 10000.0;
}

// Appends one cubic curve, either as its four control points or sampled into more points. False
// means that the points could not be added.
bool traceAppendCurve(entityBase *element, const tracer_spline &s)
{
    double control[12];
    for (int k = 0; k < 4; ++k) {
        control[3 * k] = double(s.v[k].x) * 0.1;
        control[3 * k + 1] = double(s.v[k].y) * 0.1;
        control[3 * k + 2] = 0;
    }
    double polygon = 0;
    for (int k = 0; k < 3; ++k)
        polygon += std::hypot(control[3 * k + 3] - control[3 * k], control[3 * k + 4] - control[3 * k + 1]);
    // One point per 3 mm of the control polygon, which is at least as long as the curve. A polygon
    // of 30 mm gives 10 sampled points; one of 20 mm gives 6, below the minimum of 8, so its
    // control points are appended instead.
    const double steps = std::trunc(polygon / 3);
    // Written as a negation so that a NaN length also takes this branch and never reaches the
    // conversion to int.
    if (!(steps >= 8)) {
        for (int k = 0; k < 4; ++k)
            if (!appendPoint(element, control[3 * k], control[3 * k + 1], 0, true))
                return false;
        return true;
    }
    const uint64_t count = element->pointCount;
    // The geometry calls take int counts, so the total must fit one. Testing steps first keeps its
    // conversion to uint64_t in range.
    if (steps > double(std::numeric_limits<int>::max()) ||
        count + uint64_t(steps) > uint64_t(std::numeric_limits<int>::max()))
        return false;
    const int n = int(steps);
    geometryPoint *grown = vado_geom_realloc(element->points, int(count) + n);
    if (!grown)
        return false;
    // The samples go behind the existing points, and pointCount rises only once they are written.
    vado_bezier_get_curve3d(control, 4, grown + count, n);
    element->points = grown;
    element->pointCount = uint32_t(count + uint64_t(n));
    return true;
}

} // namespace

int appendTracedLists(projectData *project, importList &list, const tracer_spline_lists &lists)
{
    // Starts with the list's first element, which is kept if its pen already matches the first
    // colour.
    entityBase *current = list.empty() ? nullptr : list.front();
    for (unsigned i = 0; i < lists.length; ++i) {
        const tracer_spline_list &traced = lists.data[i];
        const tracer_colour c = traced.colour;
        // Neighbouring lists of one colour share the pen and element found before. The test for i
        // == 0 comes first, so no list before the first is read, and it ensures that current is
        // set before any point is appended.
        if (i == 0 || c.r != lists.data[i - 1].colour.r || c.g != lists.data[i - 1].colour.g ||
            c.b != lists.data[i - 1].colour.b) {
            int penIndex = findPenByColour(c.r, c.g, c.b, project);
            if (penIndex < 0) {
                wxString name;
                if (!addPen(name, project))
                    return traceRefuse("a pen for a traced colour cannot be added");
                // The lookup found no pen of this colour, so the one just added, last in the
                // project, receives it.
                penIndex = int(project->pens.size()) - 1;
                // Red lies in the lowest byte: red 255, green 128, blue 0 give 0x0080FF.
                setPenColour(penIndex, uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16, project);
            }
            penData *pen = project->pens[size_t(penIndex)];
            if (!current || current->pen != pen) {
                current = entityForPen(list, penIndex, project);
                if (!current)
                    return traceRefuse("no element for a traced colour's pen");
                current->pen = pen;
            }
        }
        for (unsigned k = 0; k < traced.length; ++k) {
            const tracer_spline &s = traced.data[k];
            bool ok = true;
            if (s.degree == 1) {
                // After the first spline the start point is skipped, as it repeats the end of the
                // spline before: two straight splines give 4 + 3 = 7 points.
                for (int p = k == 0 ? 0 : 1; p < 4 && ok; ++p)
                    ok = appendPoint(current, traceRoundedMm(s.v[p].x), traceRoundedMm(s.v[p].y), 0, true);
            } else {
                ok = traceAppendCurve(current, s);
            }
            if (!ok)
                return traceRefuse("the traced points do not fit into memory");
        }
        // Once per traced list, after its last spline, so that separate outlines are not run
        // together.
        endStroke(current);
    }
    return RESULT_OK;
}

void reduceAndMergeTraced(importList &list)
{
    for (entityBase *element : list) {
        if (!element || !element->points)
            continue;
        int count = int(element->pointCount);
        // The call may return another array and a smaller count, so both are stored before the
        // merge reads them.
        element->points = vado_geom_reduce(element->points, &count, 0.001);
        element->pointCount = uint32_t(count);
        int merged = 0;
        // The merge returns a separate array, so the old one is released before it is replaced. On
        // null the reduced points stay in use.
        if (geometryPoint *joined = vado_geom_merge_lines(&merged, element->points, count)) {
            vado_geom_release(element->points);
            element->points = joined;
            element->pointCount = uint32_t(merged);
        }
    }
}

int traceRasterImage(projectData *project, wxImage *image, importList &list, const rasterImportSettings &s,
                     importUi &ui)
{
    tracer_options options;
    tracer_options_default(&options);
    // The tracer gets one colour more than the clamped setting: 8 becomes 9, and 250 is clamped to
    // 100 and becomes 101.
    options.colour_count = std::clamp(s.colourCount, 1, 100) + 1;
    options.error_threshold = float(std::clamp(s.noiseThreshold, 0.01, 100.0));
    options.line_threshold = float(std::clamp(s.lineThreshold, 0.01, 100.0));
    options.filter_iterations = 5;
    options.tangent_surround = 3;
    options.centreline = (s.flags & IMAGE_FLAG_NO_OUTLINE) ? 1 : 0;
    // Every colour is traced, the ground too: each gets its pen.
    options.trace_ground = 1;

    const int width = image->GetWidth(), height = image->GetHeight();
    std::unique_ptr<tracer_bitmap, traceBitmapFree> bitmap(tracer_bitmap_new(width, height, 3));
    if (!bitmap)
        return traceRefuse("the tracer's bitmap cannot be made");
    // The corrected colours are written to the tracer's bitmap, so this must come before tracing.
    adjustImageColours(bitmap->pixels, image->GetData(), width, height, s.brightness, s.contrast, s.gamma,
                       s.redCorrection, s.greenCorrection, s.blueCorrection);
    ui.progressUpdate(2, host().translate("Vectorisation of raster image"));
    std::unique_ptr<tracer_spline_lists, traceListsFree> lists(tracer_trace(bitmap.get(), &options));
    ui.progressUpdate(3, host().translate("Postprocessing vector data"));
    if (!lists)
        return traceRefuse("the tracer gave no result");
    const int result = appendTracedLists(project, list, *lists);
    // The splines are copied into elements by now; freeing them and the bitmap here lowers the
    // memory held while the points are reduced.
    lists.reset();
    bitmap.reset();
    if (result != RESULT_OK)
        return result;
    reduceAndMergeTraced(list);
    return RESULT_OK;
}
