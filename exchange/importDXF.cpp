#include "exchange/importDXF.h"

#include "dxf/dxfrArc.h"
#include "dxf/dxfrEntity.h"
#include "dxf/dxfrInput.h"
#include "dxf/dxfrInsert.h"
#include "dxf/dxfrLayer.h"
#include "dxf/dxfrModel.h"
#include "dxf/dxfrPoint.h"
#include "dxf/dxfrPolyline.h"
#include "exchange/importUi.h"
#include "model/entityBase.h"
#include "model/hostServices.h"
#include "model/projectData.h"
#include "model/resultCodes.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <sys/stat.h>

namespace {

struct dxfImportRun {
    projectData *project;
    importList *list;
    dxfImportSettings settings;
    entityBase *current;
    int penIndex = -1; // the pen of `current`; -1 before the first entity
    int64_t ellipses = 0; // entities the reader gives no geometry, left out
    int64_t splines = 0;
    dxfrVec3Array vertices;
    std::vector<int32_t> indices;
    std::vector<geometryPoint> batch; // one entity's points, appended at once
};

// Whether the entity's coordinates are in its own coordinate system, given
// by its extrusion direction (the rest are in world coordinates already).
bool inObjectCoordinates(const dxfrEntity &entity)
{
    switch (entity.kind()) {
    case dxfrKindCircle:
    case dxfrKindArc:
    case dxfrKindText:
    case dxfrKindLwPolyline:
        return true;
    case dxfrKindPolyline: {
        const int16_t flags = static_cast<const dxfrPolyline &>(entity).polylineFlags();
        return (flags & (dxfrPolyline::polyline3D | dxfrPolyline::polygonMesh | dxfrPolyline::polyfaceMesh)) == 0;
    }
    default:
        return false;
    }
}

bool isIdentity(const dxfrMatrix4 &m)
{
    const dxfrMatrix4 id = dxfrMatrix4::identity();
    for (int i = 0; i < 16; ++i)
        if (m.m[i] != id.m[i])
            return false;
    return true;
}

// The segment count of an ARC: the whole part of |end - start| / 360
// times the dialog's number, at least 3. Angles more than a turn apart
// would scale it without bound (a file of a few such arcs could ask for
// more points than memory holds): the count goes no higher than the
// dialog's number, a whole circle's; the same for a difference too large to
// compute.
uint16_t arcSegmentCount(double startDegrees, double endDegrees, int segments)
{
    const double count = std::trunc(std::fabs(endDegrees - startDegrees) * 0.002777777777777778 * segments);
    if (!(count <= segments))
        return static_cast<uint16_t>(segments);
    if (count < 3)
        return 3;
    return static_cast<uint16_t>(count);
}

bool entityToGeometry(dxfrVisitState &state, dxfrEntity &entity, void *data)
{
    dxfImportRun &run = *static_cast<dxfImportRun *>(data);
    if (entity.isErased())
        return true;

    // The pen is the colour of the entity's layer; the reader makes every
    // layer with colour 7, so the whole drawing lands on pen 7.
    const dxfrLayer *layer = entity.layer();
    const int index = layer ? layer->colour : 7;
    if (index != run.penIndex) {
        entityBase *element = entityForPen(*run.list, index, run.project);
        if (!element)
            return false;
        run.current = element;
        run.penIndex = index;
    }

    // A circle takes the dialog's number as its segment count, an arc that
    // number scaled by its angles' difference.
    const int32_t kind = entity.kind();
    if (kind == dxfrKindCircle)
        entity.setSegmentCount(static_cast<uint16_t>(run.settings.segmentCount));
    else if (kind == dxfrKindArc) {
        const dxfrArc &arc = static_cast<const dxfrArc &>(entity);
        entity.setSegmentCount(arcSegmentCount(arc.startAngle(), arc.endAngle(), run.settings.segmentCount));
    } else if (kind == dxfrKindEllipse)
        ++run.ellipses;
    else if (kind == dxfrKindSpline)
        ++run.splines;

    const dxfrMatrix4 &placement = state.transformation();
    if (kind == dxfrKindPoint) {
        const dxfrVec3 at = placement.apply(static_cast<const dxfrPoint &>(entity).location());
        appendDot(run.current, at.x, at.y, at.z, run.settings.useCustomDot, run.project);
        return true;
    }

    dxfrVec3 extrusion{0, 0, 1};
    double thickness = 0;
    // Some kinds add to what the arrays hold: each entity starts on empty ones.
    run.vertices.clear();
    run.indices.clear();
    if (entity.tessellate(run.vertices, run.indices, extrusion, thickness) == dxfrEntity::tessNothing)
        return true;
    if (run.vertices.empty())
        return true;

    dxfrMatrix4 m = placement;
    if (inObjectCoordinates(entity) && !(extrusion.x == 0 && extrusion.y == 0 && extrusion.z == 1)) {
        dxfrVec3 normal = extrusion;
        normal.normalise();
        if (normal.length() > 0.5 && std::isfinite(normal.length()))
            m.multiply(dxfrInsert::arbitraryAxis(normal));
    }
    const bool transform = !isIdentity(m);
    run.batch.clear();
    // Every vertex in order, equal neighbours too.
    for (const dxfrVec3 &v : run.vertices) {
        const dxfrVec3 p = transform ? m.apply(v) : v;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            continue;
        geometryPoint point{};
        point.x = p.x;
        point.y = p.y;
        point.z = p.z;
        run.batch.push_back(point);
    }
    if (!appendPoints(run.current, run.batch.data(), run.batch.size()))
        return false;
    endStroke(run.current);
    return true;
}

// The words that tell the user which entities the import left out, empty
// when it left none.
wxString leftOutNotice(const dxfImportRun &run)
{
    wxString kinds;
    const auto listKind = [&kinds](int64_t count, const char *name) {
        if (count > 0)
            kinds += wxString::Format("%s%lld %s", kinds.empty() ? "" : ", ", static_cast<long long>(count), name);
    };
    listKind(run.ellipses, "ELLIPSE");
    listKind(run.splines, "SPLINE");
    if (kinds.empty())
        return wxString();
    return wxString::Format(host().translate("The DXF import draws no ellipses and splines; these were left out: %s."),
                            kinds);
}

// The words that tell the user a drawing was not imported whole.
wxString insertCutNotice(const dxfrVisitBudget &spent)
{
    if (spent.exhausted)
        return wxString::Format(host().translate("The drawing was cut: its block insertions would make more than "
                                                 "%lld points, the rest of them was not imported!"),
                                static_cast<long long>(dxfrVisitState::defaultInsertBudget));
    if (spent.depthCut)
        return wxString::Format(host().translate("The drawing was cut: block insertions nested deeper than %d "
                                                 "levels were not imported!"),
                                dxfrVisitState::maxInsertDepth);
    return wxString();
}

int importOpened(projectData *project, dxfrInput &in, importList &list, const dxfImportSettings &settings,
                 int64_t *parseErrorPosition, wxString *notice)
{
    if (parseErrorPosition)
        *parseErrorPosition = -1;
    if (notice)
        notice->clear();
    if (!project || list.empty())
        return RESULT_NO_MEMORY;
    dxfrModel model(false);
    if (!model.parse(in)) {
        const int64_t position = in.position();
        if (parseErrorPosition)
            *parseErrorPosition = position;
        // Damage within the first 100 lines (binary files: bytes) fails the
        // import; later damage keeps what was read before it.
        if (position < 100)
            return RESULT_READ_FAILED;
    }
    dxfImportRun run;
    run.project = project;
    run.list = &list;
    run.settings = settings;
    run.settings.segmentCount =
        settings.segmentCount < 3 ? 3 : (settings.segmentCount > 100 ? 100 : settings.segmentCount);
    run.current = list.front();
    dxfrVisitBudget spent{0};
    // A pen, element or point that cannot be made stops the walk: the
    // import then fails as a failed read.
    if (!model.forEachEntity(&entityToGeometry, &run, false, true, true, dxfrVisitState::defaultInsertBudget, &spent))
        return RESULT_READ_FAILED;
    if (notice) {
        // One notice after the import: what was cut and what was left out.
        *notice = insertCutNotice(spent);
        const wxString leftOut = leftOutNotice(run);
        if (!leftOut.empty())
            *notice += (notice->empty() ? "" : "\n") + leftOut;
    }
    return RESULT_OK;
}

} // namespace

int isDXFContent(const char *text, size_t length)
{
    if (!text)
        return RESULT_READ_FAILED;
    return containsText(text, length, "section") && containsText(text, length, "header") ? RESULT_OK
                                                                                         : RESULT_UNKNOWN_FORMAT;
}

int importDXFFile(projectData *project, const char *path, importList &list, const dxfImportSettings &settings,
                  int64_t *parseErrorPosition, wxString *notice)
{
    if (parseErrorPosition)
        *parseErrorPosition = -1;
    dxfrInput in;
    if (!path)
        return RESULT_READ_FAILED;
    if (!in.open(path)) {
        // An empty file is read and holds nothing; one that cannot be
        // opened is a failure, not an import of nothing.
        struct stat info {};
        if (stat(path, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0)
            return RESULT_OK;
        return RESULT_READ_FAILED;
    }
    return importOpened(project, in, list, settings, parseErrorPosition, notice);
}

int importDXFData(projectData *project, const void *data, size_t size, importList &list,
                  const dxfImportSettings &settings, int64_t *parseErrorPosition, wxString *notice)
{
    if (parseErrorPosition)
        *parseErrorPosition = -1;
    if (!data)
        return RESULT_READ_FAILED;
    if (size == 0)
        return RESULT_OK; // an empty file holds nothing
    dxfrInput in;
    if (!in.openMemory(data, size))
        return RESULT_READ_FAILED;
    return importOpened(project, in, list, settings, parseErrorPosition, notice);
}

int importDXF(projectData *project, const char *path, importList &list, importUi &ui)
{
    dxfImportSettings settings;
    ui.askDXFImport(settings);
    return importDXFWith(project, path, list, settings, ui);
}

namespace {

int dxfReportParseError(int result, int64_t errorPosition, const wxString &notice, importUi &ui)
{
    if (errorPosition >= 0) {
        const wxString text = wxString::Format(host().translate("Unknown specifier or corrupt data found in line %d!"),
                                               static_cast<int>(errorPosition > INT32_MAX ? INT32_MAX : errorPosition));
        // The place of the damage; when it ends the import, the driver
        // then reports the failed read with the file's path.
        ui.showErrorText(text);
    }
    if (result == RESULT_OK && !notice.empty())
        host().showWarning(notice);
    return result;
}

} // namespace

int importDXFTextWith(projectData *project, const char *text, size_t length, importList &list,
                      const dxfImportSettings &settings, importUi &ui)
{
    int64_t errorPosition = -1;
    wxString notice;
    // An empty text holds nothing, as an empty file does.
    const int result = importDXFData(project, text, length, list, settings, &errorPosition, &notice);
    return dxfReportParseError(result, errorPosition, notice, ui);
}

int importDXFWith(projectData *project, const char *path, importList &list, const dxfImportSettings &settings,
                  importUi &ui)
{
    int64_t errorPosition = -1;
    wxString notice;
    const int result = importDXFFile(project, path, list, settings, &errorPosition, &notice);
    return dxfReportParseError(result, errorPosition, notice, ui);
}
