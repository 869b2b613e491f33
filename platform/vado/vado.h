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
 *    VADO_PT_JUMP ends its stroke, and so does the last point of the array.
 *    A stroke of one point is a dot. The stroke operations (reduce, merge)
 *    also end a stroke at a VADO_PT_CONTOUR_END point.
 *  - Point arrays and pair arrays are owned by the library: allocate, grow and
 *    free them only through vado_geom_realloc / vado_geom_append /
 *    vado_geom_append_dot / vado_geom_release (pairs: vado_geom_pair_*).
 *    Arrays keep a hidden capacity and grow geometrically, so appending one
 *    point at a time (realloc to count + 1, or append) is amortised O(1). A
 *    call that fails returns null and never frees or changes its input array.
 *    No array holds more than 4 GiB (2^27 points); larger requests fail.
 *  - A matrix (vado_matrix) is a handle to 16 doubles, row-major; the
 *    translation sits in [3], [7], [11]; points are column vectors (p' = M p).
 *    translate, scale, rotate and slant act on the output side: M' = T * M.
 *    Rotation angles are in degrees, applied as Rz * Ry * Rx about the centre.
 *    A positive angle turns clockwise as seen with its axis pointing at the
 *    viewer: in the top view (x right, y up) rotate(0, 0, 90) takes (1, 0, 0)
 *    to (0, -1, 0); rotate_vector3d uses the same sense about its axis.
 *    vado_matrix_invert fails on a singular matrix and leaves it unchanged.
 *    get_rotation and get_scaling read M's linear part as R * S (S diagonal,
 *    the scale of each input axis = its column's length); a mirrored matrix
 *    (negative determinant) carries the sign on sx. So scale(-1, 1, 1) reads
 *    back as scale (-1, 1, 1), rotation (0, 0, 0), and scale(1, -1, 1) as
 *    scale (-1, 1, 1), rotation (0, 0, 180). Angles come back with x and z in
 *    (-180, 180] and y in [-90, 90]; at y = +-90 the x angle is reported 0.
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
    unsigned short dotStyle; /* 0 polygon, 1 spiral */
    unsigned short reserved;
    unsigned int dotFlags; /* bit 0 counter-clockwise, bit 1 inside to outside */
    int dotEdges; /* polygon edges, or segments per spiral turn */
    int dotOuterRadius;
    int dotInnerRadius;
    int dotSlope; /* spiral: radius change per turn */
} vado_dot_settings;

enum { VADO_DOT_CCW = 0x01, VADO_DOT_INSIDE_OUT = 0x02 };

typedef double *vado_matrix;

/* ---- point arrays ---------------------------------------------------- */

/* An array of exactly `count` usable points. arr may be null. count 0 with
 * arr null gives a valid empty array. Points behind the count that the
 * library last set for this array (realloc, append, reduce, ...) are zeroed;
 * the others keep their values. Null on failure (count < 0, too large, no
 * memory, arr not a library array). */
geometryPoint *vado_geom_realloc(geometryPoint *arr, int count);

/* vado_geom_realloc for a caller that writes every point behind the old
 * count at once, in order: those points are left unset and not made
 * resident ahead, so each page is touched once, by its first write. */
geometryPoint *vado_geom_realloc_unset(geometryPoint *arr, int count);

/* Appends srcCount points of src shifted by (dx,dy,dz), flags copied, behind
 * the first `count` points of arr (arr may be null when count is 0). The
 * caller's count grows by srcCount. src may be points of arr itself (within
 * its first `count`). Null on failure; arr is then untouched. */
geometryPoint *vado_geom_append(geometryPoint *arr, int count, const geometryPoint *src, int srcCount, double dx,
                                double dy, double dz);

/* Appends a dot at *p (its flags ignored). Without useCustomDot (or without
 * settings) one point flagged VADO_PT_JUMP. With it, about *p in its z plane
 * (settings in micrometres, points in millimetres), starting at angle 0 (+x)
 * and turning counter-clockwise with VADO_DOT_CCW, else clockwise:
 *  - dotStyle 1 (spiral): from the outer to the inner radius (inside out when
 *    VADO_DOT_INSIDE_OUT; the larger radius counts as the outer one),
 *    dotEdges segments per turn, the radius changing
 *    linearly by at most dotSlope per turn: ceil(turns * dotEdges) segments,
 *    segments + 1 points, the first and last exactly on their radii;
 *  - any other style, and a spiral without slope (<= 0) or with equal radii:
 *    a closed polygon of dotEdges edges on the outer radius (dotEdges + 1
 *    points, the last equal to the first).
 * The last point is flagged VADO_PT_JUMP, the others 0. dotEdges is clamped
 * to 3..360, a negative inner radius counts as 0, a spiral has at most 65536
 * segments (a smaller slope is widened), and an outer radius <= 0 gives the
 * single point. *count is updated. Null on failure; arr and *count are then
 * untouched. */
geometryPoint *vado_geom_append_dot(geometryPoint *arr, int *count, const geometryPoint *p, int useCustomDot,
                                    const vado_dot_settings *settings);

/* Frees arr. The memory of one large array (4 to 64 MiB) stays with the
 * library for the next large array it fits, so that an operation run again on
 * a large drawing does not map and clear fresh pages every time. */
void vado_geom_release(geometryPoint *arr);

/* While on (nonzero), the point arrays of 256 KiB or more that this thread
 * makes or grows are mapped on small pages of their own, as arrays beyond
 * 64 MiB always are, where the programs otherwise ask for huge pages. For a
 * reader that fills arrays once, in order, from a file: the first touch of
 * fresh huge pages can cost many times that of small ones. Returns the
 * previous setting, for the caller to put back. */
int vado_geom_small_pages(int on);

void vado_geom_translate(geometryPoint *arr, int count, double dx, double dy, double dz);

/* Drops, per stroke, the inner points closer than minLength to the last point
 * kept; every stroke keeps its first and last point and their flags, and
 * points with a hatch mark stay too. Compacts in place, updates *count,
 * returns arr. minLength <= 0 changes nothing. */
geometryPoint *vado_geom_reduce(geometryPoint *arr, int *count, double minLength);

/* Drops, per stroke, the inner points whose direction change is smaller than
 * minAngle degrees, measured between the line from the last kept point and
 * the line to the next point; an inner point equal to either of them goes.
 * Stroke ends, hatch-marked points and flags are kept. In place, one pass,
 * updates *count, returns arr. minAngle <= 0 changes nothing. */
geometryPoint *vado_geom_reduce_by_angle(geometryPoint *arr, int *count, double minAngle);

/* Joins strokes whose end points meet within 1e-4 mm in each axis
 * (reversing a stroke when needed). Never joins across a VADO_PT_CONTOUR_END
 * point, leaves dots alone, keeps the order of strokes it does not join: a
 * joined polyline stands where its earliest stroke stood. From every stroke
 * in order it follows the end, then the start, taking the earliest matching
 * stroke each time. At a joint one point stays (the first stroke's); every
 * joined polyline ends with VADO_PT_JUMP, and the last point of each contour
 * set keeps the set's own end flags. A reversed stroke swaps its hatch start
 * and end marks. Returns a new array with *outCount points, or null when
 * nothing was joined (or on failure); *outCount is written only with an
 * array, so it may be the caller's count. The input array is never changed.
 * Linear time (hash of end points). */
geometryPoint *vado_geom_merge_lines(int *outCount, const geometryPoint *arr, int count);

/* Clips the drawn segments of arr, shifted by (ox,oy,oz), to the box
 * [minX,maxX] x [minY,maxY] (edges inclusive; z is not clipped but follows
 * the cut). Returns a new array of the inside pieces, in order, consecutive
 * inside segments forming one piece, each piece ending with VADO_PT_JUMP
 * and its other points flagged 0, and its count; or null with *outCount 0
 * when nothing lies inside (or on failure). Dots inside the box are kept; a
 * segment that only touches the box gives nothing. */
geometryPoint *vado_geom_get_inner_part(const geometryPoint *arr, int count, double minX, double minY, double maxX,
                                        double maxY, double ox, double oy, double oz, int *outCount);

/* Removes the points flagged VADO_PT_UNUSED (their flags go with them: a
 * caller that removes a stroke's end moves the jump itself); in place,
 * updates *count, returns arr. */
geometryPoint *vado_line_rem_unused_vertices(geometryPoint *arr, int *count);

/* ---- line pairs --------------------------------------------------------- */
/* Library-owned like point arrays; realloc zeroes new pairs. */
geometryPair *vado_geom_pair_realloc(geometryPair *arr, int count);
void vado_geom_pair_release(geometryPair *arr);

/* ---- Bezier --------------------------------------------------------------- */
/* Evaluates the Bezier curve of `order` control points (3 quadratic or 4 cubic;
 * 2 gives a line) given as x,y,z doubles, into n points of dest at equal
 * parameter steps: the first exactly the start, the last exactly the end
 * (n == 1 gives the start). Flags 0. Another order or n <= 0 writes nothing. */
void vado_bezier_get_curve3d(const double *control, int order, geometryPoint *dest, int n);

/* ---- vectors and lines ---------------------------------------------------- */
/* out = b - a (a, b, out: 3 doubles) */
void vado_line_to_vector3d(const double *a, const double *b, double *out);
void vado_vector3d_crossproduct(const double *u, const double *v, double *out);
/* Normalises v in place; returns 0 (and leaves v) when its length is 0. */
int vado_vector3d_normalise(double *v);

/* Whether p lies within tolerance of the segment p1-p2, measured in the axes
 * of axisMask (bit 0 x, bit 1 y, bit 2 z) only (Euclidean distance, the
 * boundary counts as within). A mask without these bits, or a negative
 * tolerance, gives 0. */
int vado_vec_line_to_dot_is_dist(const geometryPoint *p1, const geometryPoint *p2, const geometryPoint *p,
                                 double tolerance, int axisMask);

/* ---- matrices -------------------------------------------------------------- */
vado_matrix vado_matrix_create(void); /* identity, null on failure */
void vado_matrix_release(vado_matrix m);
void vado_matrix_unify(vado_matrix m); /* set to identity */
void vado_matrix_copy(vado_matrix dst, const double *src);
void vado_matrix_translate(vado_matrix m, double dx, double dy, double dz);
void vado_matrix_scale(vado_matrix m, double sx, double sy, double sz);
/* Rotation by ax, ay, az degrees (Rz*Ry*Rx) about centre (may be null: origin). */
void vado_matrix_rotate(vado_matrix m, const geometryPoint *centre, double ax, double ay, double az);
/* Rotation by angle degrees about the axis through the origin (axis: 3 doubles,
 * any length; a zero axis changes nothing), in the sense of vado_matrix_rotate:
 * rotate_vector3d((0,0,1), a) equals rotate(null, 0, 0, a). */
void vado_matrix_rotate_vector3d(vado_matrix m, const double *axis, double angle);
/* Shear applied on the output side: x' = x + k3 y + k5 z, y' = y + k1 x + k6 z,
 * z' = z + k2 x + k4 y (so a drag along x of the top edge in the top view
 * is k3, along y of the left edge k1; front view k5 and k2; right view k6
 * and k4). */
void vado_matrix_slant(vado_matrix m, double k1, double k2, double k3, double k4, double k5, double k6);
/* m = m * b (b applied first, then m). */
void vado_matrix_multiply_matrix(vado_matrix m, const double *b);
/* Returns 1 on success, 0 (m unchanged) when singular. */
int vado_matrix_invert(vado_matrix m);
/* out = M * in (flags copied); in and out may be the same point. Row 3 of M
 * is not used (affine). */
void vado_matrix_multiply_point(const double *m, const geometryPoint *in, geometryPoint *out);
/* The rotation angles (degrees, Rz*Ry*Rx decomposition, the sense of
 * vado_matrix_rotate) and the scale factors along x, y, z that M's linear
 * part holds (M = R * S, see the conventions above). Null pointers skip. A
 * matrix that collapses two or more axes reports rotation 0. */
void vado_matrix_get_rotation(const double *m, double *ax, double *ay, double *az);
void vado_matrix_get_scaling(const double *m, double *sx, double *sy, double *sz);

/* ---- misc ------------------------------------------------------------------ */
/* True for the group element types 4, 8, 9, 10 and 11. */
int vado_util_entity_is_group_type(int type);

#ifdef __cplusplus
}
#endif

#endif
