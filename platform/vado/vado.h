/*
 * libvado: geometry library of Quorvex and Vardelo.
 *
 * Plain C ABI, no wxWidgets. Everything the editors, the readers and the
 * element plug-ins do with point arrays, line pairs, 4x4 matrices, vectors
 * and Bezier curves goes through these calls.
 *
 * Contract (tested in tests/platform):
 *  - geometryPoint is 32 bytes: x, y, z (mm) then a flags byte and seven zero
 *    bytes. Flag bits: VADO_PT_JUMP (the segment to the next point is a jump),
 *    VADO_PT_UNUSED (vertex to be dropped by vado_line_rem_unused_vertices),
 *    VADO_PT_CONTOUR_END (end of a contour set), VADO_PT_HATCH_START and
 *    VADO_PT_HATCH_END (set by hatching plug-ins).
 *  - A stroke is a run of points joined by drawn segments; a point with
 *    VADO_PT_JUMP ends its stroke. A stroke of one point is a dot.
 *  - Point arrays and pair arrays are owned by the library: allocate, grow and
 *    free them only through vado_geom_realloc / vado_geom_append /
 *    vado_geom_append_dot / vado_geom_release (pairs: vado_geom_pair_*).
 *    Arrays keep a hidden capacity and grow geometrically, so appending one
 *    point at a time is amortised O(1). A call that fails returns null and
 *    never frees or changes its input array.
 *  - A matrix (vado_matrix) is a handle to 16 doubles, row-major; the
 *    translation sits in [3], [7], [11]; points are column vectors (p' = M p).
 *    translate, scale, rotate and slant act on the output side: M' = T * M.
 *    Rotation angles are in degrees, applied as Rz * Ry * Rx about the centre.
 *    vado_matrix_invert fails on a singular matrix and leaves it unchanged.
 *  - Counts are ints; a negative count is treated as an error (null / no-op).
 */
#ifndef VADO_H
#define VADO_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    VADO_PT_JUMP = 0x01,
    VADO_PT_UNUSED = 0x02,
    VADO_PT_CONTOUR_END = 0x04,
    VADO_PT_HATCH_START = 0x08,
    VADO_PT_HATCH_END = 0x10
};

typedef struct geometryPoint {
    double x, y, z;
    unsigned char flags;
    unsigned char reserved[7];
} geometryPoint;

/* A line pair: a line (kind 1) or a box (kind 2) given by two corners.
 * index for a line: 1 movable along X, 2 along Y, 0 fixed. 56 bytes. */
typedef struct geometryPair {
    double x0, y0, z0, x1, y1, z1;
    unsigned char kind;
    unsigned char index;
    unsigned char reserved[6];
} geometryPair;

/* The project's custom-dot settings, as they stand in the project record
 * (host byte order). Lengths in micrometres. */
typedef struct vado_dot_settings {
    unsigned short dotStyle;      /* 0 polygon, 1 spiral */
    unsigned short reserved;
    unsigned int dotFlags;        /* bit 0 counter-clockwise, bit 1 inside to outside */
    int dotEdges;                 /* polygon edges, or segments per spiral turn */
    int dotOuterRadius;
    int dotInnerRadius;
    int dotSlope;                 /* spiral: radius change per turn */
} vado_dot_settings;

enum { VADO_DOT_CCW = 0x01, VADO_DOT_INSIDE_OUT = 0x02 };

typedef double *vado_matrix;

/* ---- point arrays ---------------------------------------------------- */

/* An array of exactly `count` usable points (new points zeroed). arr may be
 * null. count 0 with arr null gives a valid empty array. Null on failure. */
geometryPoint *vado_geom_realloc(geometryPoint *arr, int count);

/* Appends srcCount points of src shifted by (dx,dy,dz), flags copied, behind
 * the first `count` points of arr (arr may be null when count is 0). The
 * caller's count grows by srcCount. Null on failure; arr is then untouched. */
geometryPoint *vado_geom_append(geometryPoint *arr, int count,
                                const geometryPoint *src, int srcCount,
                                double dx, double dy, double dz);

/* Appends a dot at *p (its flags ignored). Without useCustomDot (or without
 * settings) one point flagged VADO_PT_JUMP. With it: a closed polygon of
 * dotEdges edges with the outer radius, or a spiral from the outer to the
 * inner radius (inside out when VADO_DOT_INSIDE_OUT) with dotEdges segments
 * per turn and dotSlope per turn; the last point is flagged VADO_PT_JUMP.
 * *count is updated. Null on failure; arr and *count are then untouched. */
geometryPoint *vado_geom_append_dot(geometryPoint *arr, int *count,
                                    const geometryPoint *p, int useCustomDot,
                                    const vado_dot_settings *settings);

void vado_geom_release(geometryPoint *arr);

void vado_geom_translate(geometryPoint *arr, int count, double dx, double dy, double dz);

/* Drops, per stroke, the inner points closer than minLength to the last point
 * kept; every stroke keeps its first and last point and their flags.
 * Compacts in place, updates *count, returns arr. */
geometryPoint *vado_geom_reduce(geometryPoint *arr, int *count, double minLength);

/* Drops, per stroke, the inner points whose direction change is smaller than
 * minAngle degrees. Stroke ends and flags are kept. In place. */
geometryPoint *vado_geom_reduce_by_angle(geometryPoint *arr, int *count, double minAngle);

/* Joins strokes whose end points meet within 1e-4 mm (reversing a stroke when
 * needed). Never joins across a VADO_PT_CONTOUR_END point, leaves dots
 * alone, keeps the order of strokes it does not join. Returns a new array
 * with *outCount points, or null when nothing was joined (or on failure);
 * the input array is never changed. Linear time (hash of end points). */
geometryPoint *vado_geom_merge_lines(int *outCount, const geometryPoint *arr, int count);

/* Clips the drawn segments of arr, shifted by (ox,oy,oz), to the box
 * [minX,maxX] x [minY,maxY] (z is not clipped). Returns a new array of the
 * inside pieces (each piece ends with a jump) and its count, or null with
 * *outCount 0 when nothing lies inside. Dots inside the box are kept. */
geometryPoint *vado_geom_get_inner_part(const geometryPoint *arr, int count,
                                        double minX, double minY, double maxX, double maxY,
                                        double ox, double oy, double oz, int *outCount);

/* Removes the points flagged VADO_PT_UNUSED; in place, updates *count. */
geometryPoint *vado_line_rem_unused_vertices(geometryPoint *arr, int *count);

/* ---- line pairs --------------------------------------------------------- */
geometryPair *vado_geom_pair_realloc(geometryPair *arr, int count);
void vado_geom_pair_release(geometryPair *arr);

/* ---- Bezier --------------------------------------------------------------- */
/* Evaluates the Bezier curve of `order` control points (3 quadratic or 4 cubic;
 * 2 gives a line) given as x,y,z doubles, into n points of dest: the first at
 * the curve's start, the last at its end (n == 1 gives the start). Flags 0. */
void vado_bezier_get_curve3d(const double *control, int order, geometryPoint *dest, int n);

/* ---- vectors and lines ---------------------------------------------------- */
/* out = b - a (a, b, out: 3 doubles) */
void vado_line_to_vector3d(const double *a, const double *b, double *out);
void vado_vector3d_crossproduct(const double *u, const double *v, double *out);
/* Normalises v in place; returns 0 (and leaves v) when its length is 0. */
int vado_vector3d_normalise(double *v);

/* Whether p lies within tolerance of the segment p1-p2, measured in the axes
 * of axisMask (bit 0 x, bit 1 y, bit 2 z) only (Euclidean distance). */
int vado_vec_line_to_dot_is_dist(const geometryPoint *p1, const geometryPoint *p2,
                                 const geometryPoint *p, double tolerance, int axisMask);

/* ---- matrices -------------------------------------------------------------- */
vado_matrix vado_matrix_create(void);          /* identity, null on failure */
void vado_matrix_release(vado_matrix m);
void vado_matrix_unify(vado_matrix m);         /* set to identity */
void vado_matrix_copy(vado_matrix dst, const double *src);
void vado_matrix_translate(vado_matrix m, double dx, double dy, double dz);
void vado_matrix_scale(vado_matrix m, double sx, double sy, double sz);
/* Rotation by ax, ay, az degrees (Rz*Ry*Rx) about centre (may be null: origin). */
void vado_matrix_rotate(vado_matrix m, const geometryPoint *centre, double ax, double ay, double az);
/* Rotation by angle degrees about the axis through the origin (axis: 3 doubles). */
void vado_matrix_rotate_vector3d(vado_matrix m, const double *axis, double angle);
/* Shear applied on the output side: x' = x + k1 y + k2 z, y' = y + k3 x + k4 z,
 * z' = z + k5 x + k6 y. */
void vado_matrix_slant(vado_matrix m, double k1, double k2, double k3, double k4, double k5, double k6);
/* m = m * b (b applied first, then m). */
void vado_matrix_multiply_matrix(vado_matrix m, const double *b);
/* Returns 1 on success, 0 (m unchanged) when singular. */
int vado_matrix_invert(vado_matrix m);
/* out = M * in (flags copied); in and out may be the same point. */
void vado_matrix_multiply_point(const double *m, const geometryPoint *in, geometryPoint *out);
/* The rotation angles (degrees, Rz*Ry*Rx decomposition) and the scale factors
 * along x, y, z that M's linear part holds (M = R * S). Null pointers skip. */
void vado_matrix_get_rotation(const double *m, double *ax, double *ay, double *az);
void vado_matrix_get_scaling(const double *m, double *sx, double *sy, double *sz);

/* ---- misc ------------------------------------------------------------------ */
/* True for the group element types 4, 8, 9, 10 and 11. */
int vado_util_entity_is_group_type(int type);

#ifdef __cplusplus
}
#endif

#endif
