/*
 * libtracer: raster-to-vector tracing for the raster import.
 *
 * Plain C ABI, no wxWidgets. A caller creates a bitmap, fills its RGB
 * pixels, asks for the spline lists with a set of fitting options, and frees
 * both through the library.
 *
 * Contract (tested in tests/platform/test_tracer*.cpp):
 *  - A bitmap holds width x height pixels of `planes` bytes (only 3: red,
 *    green, blue), rows top to bottom, left to right, without gaps. Sizes
 *    above TRACER_MAX_SIDE per side or TRACER_MAX_PIXELS in all are refused.
 *  - The image is reduced to colour_count colours (1..256). When it holds
 *    that many distinct colours or fewer, they are kept exactly (logo
 *    colours reach the caller unchanged); otherwise a
 *    palette is chosen by splitting the colour cube where the error drops
 *    most, refined by k-means, in RGB. The result does not depend on timing
 *    or threads. Palette colours are ordered by their first pixel in the
 *    image (rows from the top, each row from the left).
 *  - Coordinates are in pixels with the origin at the image's lower-left
 *    corner and y growing upwards: pixel (column c, row r from the top)
 *    covers [c, c+1] x [height-r-1, height-r]. z is 0.
 *  - The ground is the palette colour that covers most of the image's
 *    border pixels (the first such colour on a tie). Unless trace_ground is
 *    set it is not traced: its outline would repeat every other colour's
 *    outline (and the image's border), and its skeleton would trace the gaps
 *    between the strokes; a caller that wants N colours traced asks for
 *    N + 1, and an image of one colour gives an empty result. With
 *    trace_ground set every palette colour is traced, the ground like the
 *    others.
 *  - Lists come colour by colour, in palette order.
 *  - Outline tracing (centreline 0): every traced colour is traced into
 *    closed contours; every contour is one spline list, outer contours and
 *    holes alike (holes are separate lists, never joined to their outer
 *    contour, and run the other way round).
 *  - Centre-line tracing (centreline 1): every traced colour is thinned to a
 *    one-pixel skeleton whose paths (from end to end, end to junction, or
 *    around a loop) are fitted; each path is one open spline list running
 *    through pixel centres, a stroke's free ends carried out to where the
 *    stroke ends.
 *  - A spline has four control points. Degree 1: a straight line from
 *    point 0 to point 3 (points 1 and 2 equal to 0 and 3). Degree 3: a cubic
 *    Bezier curve. A list's splines join end to start.
 *  - error_threshold (pixels) bounds how far a fitted curve may leave the
 *    traced shape; line_threshold (pixels) is how far a piece may bend and
 *    still become a straight line. Outline tracing turns them into the
 *    curve optimisation tolerance and the corner threshold of libpotrace.
 *  - Failures (bad arguments, sizes, no memory) give null and leave nothing
 *    allocated behind. Every call is reentrant; a call may use several
 *    threads internally.
 */
#ifndef TRACER_H
#define TRACER_H

#ifdef __cplusplus
extern "C" {
#endif

#define TRACER_MAX_SIDE 65536
#define TRACER_MAX_PIXELS 134217728 /* 2^27 */
#define TRACER_MAX_COLOURS 256

typedef struct tracer_bitmap {
    int width, height, planes;
    unsigned char *pixels; /* width * height * planes bytes */
} tracer_bitmap;

typedef struct tracer_colour {
    unsigned char r, g, b;
} tracer_colour;

typedef struct tracer_point {
    float x, y, z;
} tracer_point;

typedef struct tracer_spline {
    tracer_point v[4];
    int degree; /* 1 straight line, 3 cubic Bezier curve */
} tracer_spline;

typedef struct tracer_spline_list {
    tracer_spline *data;
    unsigned length;
    tracer_colour colour;
    int open; /* 1 for centre lines, 0 for closed contours */
} tracer_spline_list;

typedef struct tracer_spline_lists {
    tracer_spline_list *data;
    unsigned length;
    int width, height; /* of the traced bitmap */
} tracer_spline_lists;

typedef struct tracer_options {
    int colour_count; /* 1..TRACER_MAX_COLOURS */
    float error_threshold; /* pixels, > 0 */
    float line_threshold; /* pixels, > 0 */
    int filter_iterations; /* smoothing passes over centre-line paths, 0..20 */
    int tangent_surround; /* points each side for centre-line end tangents, 1..20 */
    int centreline; /* 0 outlines, 1 centre lines */
    int trace_ground; /* 0 the ground is left out, 1 it is traced too */
} tracer_options;

/* The options' start values: 4 colours, error threshold 1.25, line
 * threshold 1.75, 5 filter iterations, tangent surround 3, outlines, the
 * ground left out. */
void tracer_options_default(tracer_options *options);

/* A bitmap of zeroed pixels; null for sizes out of range, planes other
 * than 3, or no memory. */
tracer_bitmap *tracer_bitmap_new(int width, int height, int planes);
void tracer_bitmap_free(tracer_bitmap *bitmap);

/* Traces the bitmap. Null for a null or malformed bitmap, options out of
 * range, or no memory. An image without anything to trace gives an empty
 * result (length 0), not null. */
tracer_spline_lists *tracer_trace(const tracer_bitmap *bitmap, const tracer_options *options);
void tracer_spline_lists_free(tracer_spline_lists *lists);

/* ---- the steps, for the benchmark and tests ------------------------------ */

/* The palette and a palette index per pixel (width * height bytes, rows top
 * to bottom), as tracer_trace chooses them. Returns the number of colours,
 * 0 on failure (arguments or memory; nothing allocated then). Free the
 * index map with tracer_index_map_free. */
int tracer_quantise(const tracer_bitmap *bitmap, int colour_count, tracer_colour *palette, unsigned char **index_map);
void tracer_index_map_free(unsigned char *map);

/* The palette index of the ground in an index map of tracer_quantise (the
 * colour covering most of the border, the first on a tie), which
 * tracer_trace leaves out; -1 for bad arguments. */
int tracer_ground_colour(const unsigned char *index_map, int width, int height, int colours);

#ifdef __cplusplus
}
#endif

#endif
