// Hatch: additional geometry that fills the closed outlines of its parent
// (a primary element, or every primary element below a group) with parallel
// lines at a set spacing and angle. Nested outlines alternate between filled
// and empty (even-odd rule). The lines run back and forth so that each
// starts near the end of the one before; every line's first point carries
// VADO_PT_HATCH_START and its last VADO_PT_HATCH_END and a jump.

#include "common/pluginSupport.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>

#include <algorithm>
#include <cmath>

using namespace qvplugin;

namespace {

constexpr double MIN_SPACING = 0.01; // mm
constexpr double MAX_SPACING = 1000; // mm
constexpr size_t MAX_POINTS = 1u << 22; // beyond this the hatch stops adding lines
constexpr double CLOSE_TOLERANCE = 1e-4;

struct hatchState {
    double spacing = 1; // mm
    double angle = 45; // degrees
    std::vector<uint8_t> saved;
};

instanceTable<hatchState> instances;

panelPageRef panelPage;
wxSpinCtrlDouble *spacingField = nullptr;
wxSpinCtrlDouble *angleField = nullptr;
entityBase *current = nullptr;

struct edge {
    double x0, y0, x1, y1; // in the rotated frame, where hatch lines are horizontal
};

// The edges of every closed stroke of the element's transformed points,
// rotated by -angle. depth: the element's below the root group; an outline
// the host neither draws nor marks is not filled either.
void collectEdges(const entityBase *element, double cosA, double sinA, std::vector<edge> &edges, double &z, bool &haveZ,
                  int depth)
{
    if (!element || vado_beyond_walk_depth(depth))
        return;
    const uint32_t type = elementType(element);
    if (isGroupType(type)) {
        for (const entityBase *child : childrenOf(element))
            collectEdges(child, cosA, sinA, edges, z, haveZ, depth + 1);
        return;
    }
    if (type != ENTITY_TYPE_PRIMARY)
        return;
    const std::vector<geometryPoint> points = transformedPointsOf(element);
    const geometryPoint *p = points.data();
    const uint32_t n = static_cast<uint32_t>(points.size());
    uint32_t start = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const bool ends = (p[i].flags & (VADO_PT_JUMP | VADO_PT_CONTOUR_END)) || i + 1 == n;
        if (!ends)
            continue;
        const geometryPoint &first = p[start];
        const geometryPoint &last = p[i];
        const bool closed = i >= start + 3 && std::fabs(first.x - last.x) <= CLOSE_TOLERANCE &&
                            std::fabs(first.y - last.y) <= CLOSE_TOLERANCE;
        if (closed) {
            if (!haveZ) {
                z = first.z;
                haveZ = true;
            }
            for (uint32_t k = start; k < i; ++k) {
                const double ax = p[k].x * cosA + p[k].y * sinA, ay = -p[k].x * sinA + p[k].y * cosA;
                const double bx = p[k + 1].x * cosA + p[k + 1].y * sinA, by = -p[k + 1].x * sinA + p[k + 1].y * cosA;
                edges.push_back({ax, ay, bx, by});
            }
        }
        start = i + 1;
    }
}

std::vector<geometryPoint> hatchLines(const entityBase *owner, double spacing, double angle)
{
    std::vector<geometryPoint> points;
    const double radians = angle * M_PI / 180;
    const double cosA = std::cos(radians), sinA = std::sin(radians);
    std::vector<edge> edges;
    double z = 0;
    bool haveZ = false;
    collectEdges(owner, cosA, sinA, edges, z, haveZ, depthOf(owner));
    if (edges.empty())
        return points;

    double minY = edges.front().y0, maxY = minY;
    for (const edge &e : edges) {
        minY = std::min({minY, e.y0, e.y1});
        maxY = std::max({maxY, e.y0, e.y1});
    }
    const double firstLine = std::ceil(minY / spacing);
    const double lastLine = std::floor(maxY / spacing);
    // Every line is tested against every edge; a hatch that would take
    // longer than this is not made.
    if (lastLine - firstLine > double(MAX_POINTS) || (lastLine - firstLine + 1) * double(edges.size()) > 2e8)
        return points;

    std::vector<double> crossings;
    bool forward = true;
    for (double k = firstLine; k <= lastLine; k += 1) {
        const double y = k * spacing;
        crossings.clear();
        for (const edge &e : edges) {
            // Half-open rule: a vertex on the line counts once.
            if ((e.y0 <= y && y < e.y1) || (e.y1 <= y && y < e.y0))
                crossings.push_back(e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0));
        }
        std::sort(crossings.begin(), crossings.end());
        std::vector<std::pair<double, double>> spans;
        for (size_t i = 0; i + 1 < crossings.size(); i += 2)
            if (crossings[i + 1] - crossings[i] > 1e-9)
                spans.emplace_back(crossings[i], crossings[i + 1]);
        if (!forward) {
            std::reverse(spans.begin(), spans.end());
            for (auto &span : spans)
                std::swap(span.first, span.second);
        }
        for (const auto &span : spans) {
            if (points.size() + 2 > MAX_POINTS)
                return points;
            // Back into the drawing's frame.
            points.push_back(point(span.first * cosA - y * sinA, span.first * sinA + y * cosA, z, VADO_PT_HATCH_START));
            points.push_back(point(span.second * cosA - y * sinA, span.second * sinA + y * cosA, z,
                                   VADO_PT_HATCH_END | VADO_PT_JUMP));
        }
        if (!spans.empty())
            forward = !forward;
    }
    return points;
}

void rebuild(entityBase *element)
{
    hatchState s;
    if (!instances.with(element, [&](hatchState &state) { s = state; }))
        return;
    setPoints(element, hatchLines(parentOf(element), s.spacing, s.angle));
}

void edited(double hatchState::*field, double value)
{
    if (!current || !instances.with(current, [&](hatchState &s) { s.*field = value; }))
        return;
    notifyChanged(current); // the host recalculates the hatch from its parent
}

void showValues(entityBase *element)
{
    if (!panelShows(panelPage, element))
        return;
    instances.with(element, [](hatchState &s) {
        showNumber(spacingField, s.spacing);
        showNumber(angleField, s.angle);
    });
}

void buildPanel(wxWindow *page)
{
    if (!claimPanelPage(panelPage, page))
        return;
    wxFlexGridSizer *grid = fieldGrid();
    spacingField = numberField(page, grid, "spacing", translate("Line spacing (mm)"), MIN_SPACING, MAX_SPACING, 0.1, 3,
                               [](double v) { edited(&hatchState::spacing, v); });
    angleField = numberField(page, grid, "angle", translate("Angle (degrees)"), -180, 180, 5, 2,
                             [](double v) { edited(&hatchState::angle, v); });
    page->SetSizer(grid);
}

} // namespace

QV_PANEL_ELEMENT_ENTRY_POINTS(instances, current, nullptr, buildPanel, showValues)

extern "C" {

int vado_get_ui_parameters(entityDescriptor *descriptor, uint32_t capabilities)
{
    logCall("get_ui_parameters(%u)", capabilities);
    fillDescriptor(descriptor, "Hatch", "Fills closed outlines with parallel lines", 0, 0,
                   [](wxImage &image, int size) {
                       for (double d = -size; d < size; d += size / 5.0)
                           drawLine(image, d, size, d + size, 0);
                   });
    return 0;
}

void vado_recalculate(entityBase *element)
{
    logCall("recalculate(%u)", idOf(element));
    rebuild(element);
}

const void *vado_get_save_data(entityBase *element, uint32_t *length)
{
    return saveData(instances, element, length, [](hatchState &s) {
        dataWriter out("HTCH", 1);
        out.f64(s.spacing);
        out.f64(s.angle);
        return std::move(out.bytes);
    });
}

int vado_set_parameters(entityBase *element, uint32_t length, const void *data, int fromFile)
{
    if (int failure = parametersCall(element, length, fromFile))
        return failure;
    dataReader in(data, length, "HTCH");
    const double spacing = in.f64(), angle = in.f64();
    if (!in.complete() || in.version != 1 || spacing < MIN_SPACING || spacing > MAX_SPACING || angle < -360 ||
        angle > 360)
        return 0x1003;
    if (!instances.with(element, [&](hatchState &s) {
            s.spacing = spacing;
            s.angle = angle;
        }))
        return 0x1FFF;
    return 0;
}

} // extern "C"
