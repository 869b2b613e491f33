// Ellipse: a primary element plug-in drawn with the mouse. The left button
// press sets the centre, dragging sets the two radii, releasing finishes the
// element; a release without size abandons it and the right button cancels.
// The radii can be changed later in the panel.

#include "common/pluginSupport.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>

#include <algorithm>
#include <cmath>

using namespace qvplugin;

namespace {

constexpr double MAX_RADIUS = 10000; // mm
constexpr int SEGMENTS = 72;

struct ellipseState {
    double cx = 0, cy = 0; // centre, mm
    double rx = 0, ry = 0; // radii, mm; 0 while the user has not dragged yet
    std::vector<uint8_t> saved;
};

instanceTable<ellipseState> instances;

panelPageRef panelPage;
wxSpinCtrlDouble *rxField = nullptr;
wxSpinCtrlDouble *ryField = nullptr;
entityBase *current = nullptr;

void rebuild(entityBase *element)
{
    ellipseState s;
    if (!instances.with(element, [&](ellipseState &state) { s = state; }))
        return;
    if (s.rx <= 0 && s.ry <= 0) {
        setPoints(element, {});
        return;
    }
    std::vector<geometryPoint> points;
    for (int i = 0; i <= SEGMENTS; ++i) {
        const double angle = 2 * M_PI * (i % SEGMENTS) / SEGMENTS;
        points.push_back(point(s.cx + s.rx * std::cos(angle), s.cy + s.ry * std::sin(angle)));
    }
    points.back().flags = VADO_PT_JUMP;
    setPoints(element, points);
}

void showValues(entityBase *element)
{
    showValuesOf(panelPage, instances, element, [](ellipseState &s) {
        showNumber(rxField, s.rx);
        showNumber(ryField, s.ry);
    });
}

void buildPanel(wxWindow *page)
{
    buildFieldPanel(panelPage, page, [](wxWindow *panel, wxSizer *grid) {
        rxField = numberField(panel, grid, "radiusX", translate("Radius X (mm)"), 0, MAX_RADIUS, 1, 3,
                              fieldEdit(instances, current, &ellipseState::rx, rebuild));
        ryField = numberField(panel, grid, "radiusY", translate("Radius Y (mm)"), 0, MAX_RADIUS, 1, 3,
                              fieldEdit(instances, current, &ellipseState::ry, rebuild));
    });
}

} // namespace

QV_PANEL_ELEMENT_ENTRY_POINTS(instances, current, rebuild, buildPanel, showValues)

extern "C" {

int vado_get_ui_parameters(entityDescriptor *descriptor, uint32_t capabilities)
{
    return describePlugin(descriptor, capabilities, "Ellipse", "Draws an ellipse: press at the centre and drag", 0, 0,
                          [](wxImage &image, int size) {
                              const double c = size / 2.0, rx = size * 0.4, ry = size * 0.25;
                              for (int i = 0; i < 48; ++i) {
                                  const double a0 = 2 * M_PI * i / 48, a1 = 2 * M_PI * (i + 1) / 48;
                                  drawLine(image, c + rx * std::cos(a0), c + ry * std::sin(a0), c + rx * std::cos(a1),
                                           c + ry * std::sin(a1));
                              }
                          });
}

uint32_t vado_mouse_event(entityBase *element, uint32_t mask, double x, double y, double z)
{
    if (const uint32_t failure = mouseEventCall(element, mask))
        return failure;
    x = std::clamp(x, -MAX_COORDINATE, MAX_COORDINATE);
    y = std::clamp(y, -MAX_COORDINATE, MAX_COORDINATE);
    uint32_t result = MOUSE_RESULT_CONTINUE;
    const bool known = instances.with(element, [&](ellipseState &s) {
        if (mask & MOUSE_MASK_RIGHT_DOWN) {
            // The right click cancels with its release, so that the release
            // opens no context menu.
        } else if (mask & MOUSE_MASK_RIGHT_UP) {
            result = 0x100A; // cancelled by the user
        } else if (mask & MOUSE_MASK_LEFT_DOWN) {
            s.cx = x;
            s.cy = y;
            s.rx = s.ry = 0;
        } else if (mask & (MOUSE_MASK_DRAG | MOUSE_MASK_LEFT_UP)) {
            s.rx = std::min(std::fabs(x - s.cx), MAX_RADIUS);
            s.ry = std::min(std::fabs(y - s.cy), MAX_RADIUS);
            if (mask & MOUSE_MASK_LEFT_UP)
                result = s.rx > 0 && s.ry > 0 ? MOUSE_RESULT_FINISHED : MOUSE_RESULT_ABANDON;
        }
    });
    if (!known)
        return MOUSE_RESULT_ABANDON;
    rebuild(element);
    // The panel follows the radii while they are drawn, so it never shows
    // the zero radii of the press once the ellipse is finished.
    showValues(element);
    return result;
}

const void *vado_get_save_data(entityBase *element, uint32_t *length)
{
    return saveData(instances, element, length, [](ellipseState &s) {
        dataWriter out("ELLI", 1);
        out.f64(s.cx);
        out.f64(s.cy);
        out.f64(s.rx);
        out.f64(s.ry);
        return std::move(out.bytes);
    });
}

int vado_set_loaded_data(entityBase *element, uint32_t length, const void *data)
{
    if (int failure = loadedDataCall(element, length))
        return failure;
    dataReader in(data, length, "ELLI");
    const double cx = in.f64(), cy = in.f64(), rx = in.f64(), ry = in.f64();
    if (!in.complete() || in.version != 1 || std::fabs(cx) > MAX_COORDINATE || std::fabs(cy) > MAX_COORDINATE ||
        rx < 0 || rx > MAX_RADIUS || ry < 0 || ry > MAX_RADIUS)
        return 0x1003;
    return storeLoaded(instances, element, rebuild, [&](ellipseState &s) {
        s.cx = cx;
        s.cy = cy;
        s.rx = rx;
        s.ry = ry;
    });
}

} // extern "C"
