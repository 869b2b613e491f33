// Rectangle: a primary element plug-in whose element exists with its
// geometry as soon as it is created. A single click on the canvas puts its
// lower-left corner there and finishes it; width and height are set in the
// panel, or by dragging the handle at the top-right corner on the canvas.

#include "common/pluginSupport.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>

#include <algorithm>
#include <cmath>

using namespace qvplugin;

namespace {

constexpr double MIN_SIZE = 0.01; // mm
constexpr double MAX_SIZE = 10000; // mm

struct rectangleState {
    double x = 0, y = 0; // lower-left corner, mm
    double width = 20, height = 10; // mm
    std::vector<uint8_t> saved;
};

instanceTable<rectangleState> instances;

// The panel: built once in the library's page, showing the element selected last.
panelPageRef panelPage;
wxSpinCtrlDouble *widthField = nullptr;
wxSpinCtrlDouble *heightField = nullptr;
entityBase *current = nullptr;

// The top-right corner is a handle the canvas lets the user drag; it is
// given in the element's own coordinates, as the points are.
constexpr unsigned char CORNER_HANDLE_FLAGS = 0x13; // moves in x and y, element coordinates
constexpr int CORNER_HANDLE = 0;

void rebuildPoints(entityBase *element, const rectangleState &s)
{
    setPoints(element, {point(s.x, s.y), point(s.x + s.width, s.y), point(s.x + s.width, s.y + s.height),
                        point(s.x, s.y + s.height), point(s.x, s.y, 0, VADO_PT_JUMP)});
}

void rebuild(entityBase *element)
{
    rectangleState s;
    if (!instances.with(element, [&](rectangleState &state) { s = state; }))
        return;
    rebuildPoints(element, s);
    setPairs(element, {pointHandle(s.x + s.width, s.y + s.height, 0, CORNER_HANDLE_FLAGS)});
}

// Width and height from where the corner handle stands now; false when the
// handle is not the corner or the element is not ours. The handle itself is
// left where the pointer put it.
bool followCorner(entityBase *element, int pairIndex)
{
    geometryPair corner{};
    if (pairIndex != CORNER_HANDLE || !pairOf(element, CORNER_HANDLE, corner))
        return false;
    rectangleState s;
    if (!instances.with(element, [&](rectangleState &state) {
            if (std::isfinite(corner.x0))
                state.width = std::clamp(corner.x0 - state.x, MIN_SIZE, MAX_SIZE);
            if (std::isfinite(corner.y0))
                state.height = std::clamp(corner.y0 - state.y, MIN_SIZE, MAX_SIZE);
            s = state;
        }))
        return false;
    rebuildPoints(element, s);
    return true;
}

void showValues(entityBase *element)
{
    showValuesOf(panelPage, instances, element, [](rectangleState &s) {
        showNumber(widthField, s.width);
        showNumber(heightField, s.height);
    });
}

void buildPanel(wxWindow *page)
{
    buildFieldPanel(panelPage, page, [](wxWindow *panel, wxSizer *grid) {
        widthField = numberField(panel, grid, "width", translate("Width (mm)"), MIN_SIZE, MAX_SIZE, 1, 3,
                                 fieldEdit(instances, current, &rectangleState::width, rebuild));
        heightField = numberField(panel, grid, "height", translate("Height (mm)"), MIN_SIZE, MAX_SIZE, 1, 3,
                                  fieldEdit(instances, current, &rectangleState::height, rebuild));
    });
}

bool readState(rectangleState &s, const void *data, uint32_t length)
{
    dataReader in(data, length, "RECT");
    rectangleState read;
    read.x = in.f64();
    read.y = in.f64();
    read.width = in.f64();
    read.height = in.f64();
    if (!in.complete() || in.version != 1 || read.width < MIN_SIZE || read.width > MAX_SIZE || read.height < MIN_SIZE ||
        read.height > MAX_SIZE || std::abs(read.x) > MAX_COORDINATE || std::abs(read.y) > MAX_COORDINATE)
        return false;
    read.saved = std::move(s.saved);
    s = std::move(read);
    return true;
}

} // namespace

QV_PANEL_ELEMENT_ENTRY_POINTS(instances, current, rebuild, buildPanel, showValues)

extern "C" {

int vado_get_ui_parameters(entityDescriptor *descriptor, uint32_t capabilities)
{
    return describePlugin(descriptor, capabilities, "Rectangle", "Draws a rectangle", 0, 0,
                          [](wxImage &image, int size) {
                              const double a = size * 0.15, b = size * 0.85, c = size * 0.3, d = size * 0.7;
                              drawLine(image, a, c, b, c);
                              drawLine(image, b, c, b, d);
                              drawLine(image, b, d, a, d);
                              drawLine(image, a, d, a, c);
                          });
}

uint32_t vado_mouse_event(entityBase *element, uint32_t mask, double x, double y, double z)
{
    return placeAtPress(instances, element, mask, x, y, rebuild);
}

void vado_do_interaction(entityBase *element, int pairIndex)
{
    logCall("do_interaction(%u,%d)", idOf(element), pairIndex);
    // The outline and the panel follow the handle while it moves.
    if (followCorner(element, pairIndex))
        notifyChanged(element);
}

void vado_finish_interaction(entityBase *element, int pairIndex)
{
    logCall("finish_interaction(%u,%d)", idOf(element), pairIndex);
    if (!followCorner(element, pairIndex))
        return;
    // The handle snaps to the corner the clamped size gives.
    rebuild(element);
    notifyChanged(element);
}

const void *vado_get_save_data(entityBase *element, uint32_t *length)
{
    return saveData(instances, element, length, [](rectangleState &s) {
        dataWriter out("RECT", 1);
        out.f64(s.x);
        out.f64(s.y);
        out.f64(s.width);
        out.f64(s.height);
        return std::move(out.bytes);
    });
}

int vado_set_parameters(entityBase *element, uint32_t length, const void *data, int fromFile)
{
    if (int failure = parametersCall(element, length, fromFile))
        return failure;
    bool read = false;
    if (!instances.with(element, [&](rectangleState &s) { read = readState(s, data, length); }))
        return 0x1FFF;
    if (!read)
        return 0x1003;
    rebuild(element);
    return 0;
}

} // extern "C"
