/*
 * Collects the triangles a reader finds and hands them to a single slice group. A reader calls
 * deliverSliceGroup, which swaps the driver's elements for that group, feeds corners to a
 * meshBuilder and ends with take. Until take succeeds the builder owns the point array and its
 * destructor releases it, so a reader may give up at any moment. meshNumber and the report
 * functions serve the parsing and touch no mesh.
 */
#include "exchange/importMesh.h"

#include "exchange/importUi.h"
#include "model/entitySliceGroup.h"
#include "model/hostServices.h"
#include "model/projectData.h"
#include "model/resultCodes.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Infinity takes the fallback too, not the nearer bound: with limits of 0.001 and 250, 300 gives
// 250 but an infinite value gives the start value.
double meshClampSetting(double value, double low, double high, double fallback)
{
    if (!std::isfinite(value))
        return fallback;
    return value < low ? low : (value > high ? high : value);
}

// Points a mesh may hold: the point list counts in int.
constexpr uint64_t MESH_POINT_LIMIT = static_cast<uint64_t>(std::numeric_limits<int>::max()) / 4 * 4;

bool meshIsDigitChar(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

sliceableImportSettings clampedSliceableSettings(const sliceableImportSettings &settings)
{
    const sliceableImportSettings start;
    sliceableImportSettings s = settings;
    s.importScale = meshClampSetting(s.importScale, 0.001, 250.0, start.importScale);
    s.sliceDistance = meshClampSetting(s.sliceDistance, 0.001, 100.0, start.sliceDistance);
    s.sliceOffset = meshClampSetting(s.sliceOffset, 0.0, 100.0, start.sliceOffset);
    return s;
}

// The old elements are destroyed before anything can fail, so after a null return they are gone as
// well.
entitySliceGroup *deliverSliceGroup(importList &list, projectData *project, const sliceableImportSettings *settings)
{
    destroyImportList(list);
    if (!project || !project->rootGroup)
        return nullptr;
    entitySliceGroup *group = nullptr;
    try {
        group = new entitySliceGroup(project, project->rootGroup);
        list.push_back(group);
    } catch (const std::bad_alloc &) {
        // If push_back threw, the group is not in the list and must be deleted here; if new threw,
        // the pointer is still null and nothing happens.
        delete group;
        list.clear();
        return nullptr;
    }
    if (settings) {
        const sliceableImportSettings s = clampedSliceableSettings(*settings);
        // A distance of 0.25 becomes 250. The clamp keeps the offset at 0 or above, so its cast to
        // unsigned cannot wrap.
        group->params.sliceDistance = roundToInt32(s.sliceDistance * 1000.0);
        group->params.sliceOffset = static_cast<uint32_t>(roundToInt32(s.sliceOffset * 1000.0));
        group->params.sliceFlags = (group->params.sliceFlags & ~(SLICE_FROM_TOP | SLICE_REAL_3D)) |
                                   (s.topToBottom ? SLICE_FROM_TOP : 0u) | (s.real3D ? SLICE_REAL_3D : 0u);
    }
    return group;
}

meshBuilder::~meshBuilder()
{
    if (points)
        vado_geom_release(points);
}

bool meshBuilder::grow(uint64_t wanted)
{
    if (wanted > MESH_POINT_LIMIT)
        return false;
    if (wanted <= capacity)
        return true;
    uint64_t next = capacity < 1024 ? 1024 : static_cast<uint64_t>(capacity) * 2;
    if (next < wanted)
        next = wanted;
    if (next > MESH_POINT_LIMIT)
        next = MESH_POINT_LIMIT;
    // The members change only after success, so a failure leaves the builder with its old array
    // and count.
    geometryPoint *grown = vado_geom_realloc(points, static_cast<int>(next));
    if (!grown)
        return false;
    points = grown;
    capacity = static_cast<uint32_t>(next);
    return true;
}

bool meshBuilder::reserveTriangles(uint64_t triangles)
{
    // Comparing with a quarter of the limit keeps the multiplication below from overflowing.
    if (triangles > MESH_POINT_LIMIT / 4)
        return false;
    return grow(static_cast<uint64_t>(count) + triangles * 4);
}

bool meshBuilder::addTriangle(const double *a, const double *b, const double *c)
{
    for (const double *v : {a, b, c})
        if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]))
            return true; // left out, not a failure
    if (count + 4u > capacity && !grow(static_cast<uint64_t>(count) + 4))
        return false;
    geometryPoint *p = points + count;
    // Corner a comes twice to close the stroke. A file corner (1, 2, 3) is stored as x 1, y 3, z
    // 2.
    for (const double *v : {a, b, c, a}) {
        p->x = v[0];
        p->y = v[2];
        p->z = v[1];
        p->flags = 0;
        std::memset(p->reserved, 0, sizeof p->reserved);
        ++p;
    }
    p[-1].flags = VADO_PT_JUMP;
    count += 4;
    return true;
}

bool meshBuilder::take(entitySliceGroup *group)
{
    if (!group)
        return false;
    // An empty mesh counts as success and leaves the group's points as they were.
    if (count == 0) {
        if (points)
            vado_geom_release(points);
        points = nullptr;
        capacity = 0;
        return true;
    }
    // Growing leaves spare room, so the array is cut to the exact count. If that fails, the
    // builder keeps it and the group is unchanged.
    geometryPoint *trimmed = count == capacity ? points : vado_geom_realloc(points, static_cast<int>(count));
    if (!trimmed)
        return false;
    if (group->points)
        vado_geom_release(group->points);
    group->points = trimmed;
    group->pointCount = count;
    group->geometryValid = 0;
    points = nullptr;
    count = capacity = 0;
    return true;
}

double meshNumber(const char *p, const char **next)
{
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    while (*p == ' ' || *p == '\t')
        ++p;
    *next = p;
    // Copied with '.' for ',' into a buffer of its own: the text stays as it
    // is and the conversion never depends on the locale.
    char buffer[64];
    size_t n = 0;
    const char *q = p;
    auto take = [&](char c) {
        // Characters that no longer fit are still passed over, so *next ends up behind the whole
        // number.
        if (n + 1 < sizeof buffer)
            buffer[n++] = c;
        ++q;
    };
    // from_chars accepts no leading plus, so it is dropped; one in the exponent is allowed and
    // gets copied.
    if (*q == '+')
        ++q;
    else if (*q == '-')
        take('-');
    const char *digitsStart = q;
    size_t digits = 0;
    while (meshIsDigitChar(*q)) {
        take(*q);
        ++digits;
    }
    // A separator needs a digit on at least one side: "5." and ".5" are numbers, a lone "." is
    // not. "1,2,3" reads as 1.2 and leaves ",3" behind.
    if ((*q == '.' || *q == ',') && (digits > 0 || meshIsDigitChar(q[1]))) {
        take('.');
        while (meshIsDigitChar(*q)) {
            take(*q);
            ++digits;
        }
    }
    if (digits == 0) {
        // "nan" and "inf" are read as not a number: whatever uses them is
        // left out.
        if (std::strncmp(digitsStart, "nan", 3) == 0 || std::strncmp(digitsStart, "inf", 3) == 0)
            *next = digitsStart + 3;
        return notANumber;
    }
    if (*q == 'e' || *q == 'E') {
        const char *e = q + 1;
        if (*e == '+' || *e == '-')
            ++e;
        // Without a digit the e stays in the text: "2em" gives 2 with *next at the e.
        if (meshIsDigitChar(*e)) {
            take('e');
            if (*q == '+' || *q == '-')
                take(*q);
            while (meshIsDigitChar(*q))
                take(*q);
        }
    }
    // n stops at 63, where the number may have been cut, so at most 62 characters are converted.
    if (n + 1 >= sizeof buffer) {
        // Longer than any number worth reading: the digits are skipped.
        *next = q;
        return notANumber;
    }
    double value = 0;
    const auto parsed = std::from_chars(buffer, buffer + n, value);
    *next = q;
    if (parsed.ec != std::errc() || !std::isfinite(value))
        return notANumber;
    return value;
}

void reportUnknownMeshToken(const char *p, const char *start)
{
    char shown[21];
    std::strncpy(shown, p, 20);
    // strncpy writes no terminator when 20 or more characters remain.
    shown[20] = 0;
    std::printf("Unknown token: %s at %d\n", shown, static_cast<int>(p - start));
}

int reportIncompleteMeshFile(int result, bool incomplete, const wxString &fileName, importUi &ui)
{
    if (result == RESULT_OK && incomplete)
        ui.showErrorText(
            fileName + ":\n" +
            host().translate("File is damaged or cut short, only the data before the damage was imported!"));
    return result;
}
