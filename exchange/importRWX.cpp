/*
 * Scans RenderWare script text command by command and turns its faces into the mesh of one slice
 * group. Each vertex is transformed by the matrix current at that moment and stored, so later
 * matrix commands affect only the vertices behind them. Faces look up stored vertices by number
 * and pass the corners to a meshBuilder, whose points go to the group after the loop. Text that
 * simply ends still succeeds with what was read, while a lack of memory or too deep nesting
 * discards the mesh.
 */
#include "exchange/importRWX.h"

#include "exchange/importMesh.h"
#include "model/entitySliceGroup.h"
#include "model/hostServices.h"
#include "model/resultCodes.h"
#include "vado.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The reader's matrices: the current one and the saved ones, released
// whatever way the reading ends.
class rwxMatrixStack {
public:
    ~rwxMatrixStack()
    {
        if (current)
            vado_matrix_release(current);
        for (vado_matrix m : saved)
            vado_matrix_release(m);
    }
    // Between commands a handle is either here or in saved, so the destructor releases each one
    // once. A copy of this object would release them again.
    vado_matrix current = nullptr;
    std::vector<vado_matrix> saved;
};

// Only the beginning is compared, so longer words match too. That is why importRWXText tests
// "transformbegin" and "transformend" before "transform", and "identityjoint" before "identity".
bool rwxWord(const char *p, const char *word, size_t n)
{
    return std::strncmp(p, word, n) == 0;
}

// Moves past the token and the one character behind it (not past the end).
const char *rwxPast(const char *p, size_t n)
{
    p += n;
    return *p ? p + 1 : p;
}

// Reads count numbers the way every command does: blanks skipped before
// each, and after every number but the last the next blank or tab passed.
// False when no blank or tab follows a number that needs one (the text
// ended): the reading stops then. Numbers that are missing or not numbers
// are NaN.
bool rwxNumbers(const char *&p, double *values, int count)
{
    for (int i = 0; i < count; ++i) {
        p = skipBlanks(p);
        const char *next = p;
        values[i] = meshNumber(p, &next);
        p = next;
        if (i + 1 < count) {
            const char *blank = findTokenEnd(p);
            if (!blank) {
                // Callers use the whole array even after a false return, so no element may stay
                // unset.
                for (int k = i + 1; k < count; ++k)
                    values[k] = NAN;
                return false;
            }
            p = blank;
        }
    }
    return true;
}

bool rwxAllFinite(const double *values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

// Indices as whole numbers; anything else is 0, which no vertex has.
long long rwxIndex(double value)
{
    if (!std::isfinite(value) || value < 0 || value > 2e9 || value != std::floor(value))
        return 0;
    return static_cast<long long>(value);
}

} // namespace

int isRWXData(const char *text, size_t length)
{
    if (!text)
        return RESULT_READ_FAILED;
    return containsText(text, length, "modelbegin") && containsText(text, length, "clumpbegin") ? RESULT_OK
                                                                                                : RESULT_UNKNOWN_FORMAT;
}

int importRWXText(projectData *project, const char *text, size_t length, importList &list,
                  const sliceableImportSettings &settings, wxString *failure)
{
    if (!text)
        return RESULT_READ_FAILED;
    rwxMatrixStack matrices;
    // Made before the list is touched: if this fails, the driver's elements are still there,
    // whereas deliverSliceGroup destroys them.
    matrices.current = vado_matrix_create();
    if (!matrices.current)
        return RESULT_NO_MEMORY;
    entitySliceGroup *group = deliverSliceGroup(list, project, &settings);
    if (!group)
        return RESULT_NO_MEMORY;
    const double scale = clampedSliceableSettings(settings).importScale;

    // The text must end at length even when the caller's buffer does not.
    std::vector<char> own;
    const char *p = text;
    // The loop below finds the end by a zero byte. With one inside length the text is read in
    // place, otherwise a terminated copy is read, which has to outlive the loop.
    if (std::memchr(text, 0, length) == nullptr) {
        try {
            own.assign(text, text + length);
            own.push_back(0);
        } catch (const std::bad_alloc &) {
            return RESULT_NO_MEMORY;
        }
        p = own.data();
    }
    const char *start = p;

    std::vector<geometryPoint> vertices;
    meshBuilder mesh;
    int result = RESULT_OK;
    // File indices start at 1, so vertex 1 is vertices[0]. The index must have passed inRange, as
    // nothing is checked here.
    auto corner = [&](long long index, double *out) {
        const geometryPoint &v = vertices[static_cast<size_t>(index - 1)];
        // Stored transformed; the mesh exchanges y and z itself.
        out[0] = v.x;
        out[1] = v.y;
        out[2] = v.z;
    };
    auto inRange = [&](long long index) { return index >= 1 && static_cast<size_t>(index) <= vertices.size(); };

    while (*p && result == RESULT_OK) {
        p = skipBlanks(p);
        if (!*p)
            break;
        if (rwxWord(p, "vertex", 6)) {
            p = rwxPast(p, rwxWord(p, "vertexext", 9) ? 9 : 6);
            double v[3];
            const bool whole = rwxNumbers(p, v, 3);
            geometryPoint in{};
            // The scale comes before the matrix: with a scale of 2 and a translation by 10, x = 1
            // becomes 12.
            in.x = v[0] * scale;
            in.y = v[1] * scale;
            in.z = v[2] * scale;
            geometryPoint out{};
            vado_matrix_multiply_point(matrices.current, &in, &out);
            try {
                // A vertex with missing numbers is stored all the same, or the indices of those
                // behind it would shift. addTriangle later drops the faces whose corners are not
                // finite.
                vertices.push_back(out);
            } catch (const std::bad_alloc &) {
                result = RESULT_NO_MEMORY;
                break;
            }
            // A null line end has to leave the loop here, because the loop condition reads *p.
            if (!whole || !(p = findLineEnd(p)))
                break;
        } else if (rwxWord(p, "triangle", 8) || rwxWord(p, "quad", 4)) {
            const bool quad = *p == 'q';
            p = rwxPast(p, quad ? 4 : 8);
            double values[4];
            const int n = quad ? 4 : 3;
            const bool whole = rwxNumbers(p, values, n);
            long long index[4];
            bool valid = true;
            for (int i = 0; i < n; ++i) {
                index[i] = rwxIndex(values[i]);
                valid = valid && inRange(index[i]);
            }
            if (valid) {
                double a[3], b[3], c[3], d[3];
                corner(index[0], a);
                corner(index[1], b);
                corner(index[2], c);
                if (!mesh.addTriangle(a, b, c)) {
                    result = RESULT_NO_MEMORY;
                    break;
                }
                if (quad) {
                    corner(index[3], d);
                    // A quad 1 2 3 4 becomes 1 2 3 and 3 4 1, which share the diagonal and run the
                    // same way round.
                    if (!mesh.addTriangle(c, d, a)) {
                        result = RESULT_NO_MEMORY;
                        break;
                    }
                }
            }
            if (!whole || !(p = findLineEnd(p)))
                break;
        } else if (rwxWord(p, "clumpend", 8)) {
            p = rwxPast(p, 8);
            // The next clump counts from 1 again. Triangles already made are unaffected, as the
            // mesh holds copies of their corners.
            vertices.clear();
            vertices.shrink_to_fit();
        } else if (rwxWord(p, "transformbegin", 14)) {
            p = rwxPast(p, 14);
            if (matrices.saved.size() >= RWX_TRANSFORM_DEPTH_LIMIT) {
                if (failure)
                    *failure = wxString::Format(host().translate("Transforms are nested deeper than %d levels, "
                                                                 "the deepest an import follows!"),
                                                static_cast<int>(RWX_TRANSFORM_DEPTH_LIMIT));
                result = RESULT_NO_MEMORY;
                break;
            }
            // Made before the current matrix is saved, so a failure leaves the current and the
            // saved ones as they were.
            vado_matrix fresh = vado_matrix_create();
            if (!fresh) {
                result = RESULT_NO_MEMORY;
                break;
            }
            try {
                matrices.saved.push_back(matrices.current);
            } catch (const std::bad_alloc &) {
                // Nothing owns the new matrix yet, so the destructor of matrices would miss it.
                vado_matrix_release(fresh);
                result = RESULT_NO_MEMORY;
                break;
            }
            // The former current matrix now belongs to saved and has no effect until its
            // "transformend".
            matrices.current = fresh;
        } else if (rwxWord(p, "transformend", 12)) {
            p = rwxPast(p, 12);
            // Without a saved matrix the current one stays.
            if (!matrices.saved.empty()) {
                vado_matrix_release(matrices.current);
                matrices.current = matrices.saved.back();
                matrices.saved.pop_back();
            }
        } else if (rwxWord(p, "translate", 9) || rwxWord(p, "scale", 5)) {
            const bool translate = *p == 't';
            p = rwxPast(p, translate ? 9 : 5);
            double v[3];
            const bool whole = rwxNumbers(p, v, 3);
            // A transformation with a value that is not a number is not
            // applied: it would spoil every vertex after it.
            if (rwxAllFinite(v, 3)) {
                if (translate)
                    vado_matrix_translate(matrices.current, v[0], v[1], v[2]);
                else
                    vado_matrix_scale(matrices.current, v[0], v[1], v[2]);
            }
            // Unlike after a vertex or face, the rest of the line is not skipped: reading goes on
            // right behind the last number.
            if (!whole)
                break;
        } else if (rwxWord(p, "rotate", 6)) {
            p = rwxPast(p, 6);
            double v[4];
            const bool whole = rwxNumbers(p, v, 4);
            if (rwxAllFinite(v, 4))
                vado_matrix_rotate_vector3d(matrices.current, v, v[3]);
            if (!whole)
                break;
        } else if (rwxWord(p, "transform", 9)) {
            p = rwxPast(p, 9);
            double v[16];
            const bool whole = rwxNumbers(p, v, 16);
            // One missing or unreadable value among the sixteen leaves the current matrix as it
            // is.
            if (rwxAllFinite(v, 16))
                vado_matrix_copy(matrices.current, v);
            if (!whole)
                break;
        } else if (rwxWord(p, "identityjoint", 13)) {
            p += 13;
            std::printf("Unhandled identityjoint at %d\n", static_cast<int>(p - start));
        } else if (rwxWord(p, "identity", 8)) {
            p = rwxPast(p, 8);
            vado_matrix_unify(matrices.current);
        } else if (rwxWord(p, "modelbegin", 10)) {
            p = rwxPast(p, 10);
        } else if (rwxWord(p, "modelend", 8)) {
            break;
        } else {
            reportUnknownMeshToken(p, start);
            // The whole line goes, so the arguments of an ignored command are not reported one by
            // one.
            p = findLineEnd(p);
            if (!p)
                break;
            ++p;
        }
    }
    // After a failure take is not called: the group stays in the list without the mesh, which
    // releases its own points. A text with no usable face succeeds, since take accepts an empty
    // mesh.
    if (result == RESULT_OK && !mesh.take(group))
        result = RESULT_NO_MEMORY;
    return result;
}
