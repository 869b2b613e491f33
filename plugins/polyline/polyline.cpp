// Polyline: a primary element plug-in drawn with the mouse. Every left
// click adds a vertex, the line follows the pointer to the next one, and the
// right button finishes it (a line needs two vertices; with fewer the
// element is abandoned). The panel closes or opens the line.

#include "common/pluginSupport.h"

#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cmath>

using namespace qvplugin;

namespace {

// Gathers vertices from mouse events into a state per element and turns that state into the point
// list the element shows. Mouse events, panel edits and loaded data change the state first, and
// the points are then built afresh from it. The creating flag divides an element's life: while it
// is set the mouse handler may change the line, and once it is cleared, by finishing or by
// loading, mouse events leave the vertices alone.
constexpr uint32_t MAX_VERTICES = 10000;

struct vertex {
    double x, y;
};

struct polylineState {
    std::vector<vertex> vertices;
    // Only the flag is stored: the point that closes the line is added in rebuild and never enters
    // vertices, so it is not saved either.
    bool closed = false;
    bool creating = true; // until the element is finished
    bool rubberBand = false; // the pointer's position follows the last vertex
    vertex pointer{0, 0};
    std::vector<uint8_t> saved;
};

instanceTable<polylineState> instances;

panelPageRef panelPage;
wxCheckBox *closedBox = nullptr;
entityBase *current = nullptr;

// Works on a copy of the state, so setPoints is called after the access through the table has
// ended.
void rebuild(entityBase *element)
{
    polylineState s;
    if (!instances.with(element, [&](polylineState &state) { s = state; }))
        return;
    std::vector<geometryPoint> points;
    for (const vertex &v : s.vertices)
        points.push_back(point(v.x, v.y));
    // The pointer wins over closing, so a closed line stays open while it is drawn: vertices
    // (0,0), (10,0) and pointer (10,5) give three points. Closing needs three vertices, as with
    // two it would only retrace the single segment.
    if (s.creating && s.rubberBand && !s.vertices.empty())
        points.push_back(point(s.pointer.x, s.pointer.y));
    else if (s.closed && s.vertices.size() > 2)
        points.push_back(point(s.vertices.front().x, s.vertices.front().y));
    // The flag belongs on whichever point ended up last, so it is set after the optional one is
    // added. back() on an empty vector is undefined, hence the test.
    if (!points.empty())
        points.back().flags = VADO_PT_JUMP;
    setPoints(element, points);
}

void showValues(entityBase *element)
{
    showValuesOf(panelPage, instances, element, [](polylineState &s) { closedBox->SetValue(s.closed); });
}

void buildPanel(wxWindow *page)
{
    if (!claimPanelPage(panelPage, page))
        return;
    auto *column = new wxBoxSizer(wxVERTICAL);
    closedBox = new wxCheckBox(page, wxID_ANY, translate("Closed"), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "closed");
    column->Add(closedBox, 0, wxALL, 3);
    closedBox->Bind(wxEVT_CHECKBOX, [](wxCommandEvent &event) {
        const bool closed = event.IsChecked();
        editShown(
            instances, current, [&](polylineState &s) { s.closed = closed; }, rebuild);
    });
    page->SetSizer(column);
}

} // namespace

QV_PANEL_ELEMENT_ENTRY_POINTS(instances, current, rebuild, buildPanel, showValues)

extern "C" {

int vado_get_ui_parameters(entityDescriptor *descriptor, uint32_t capabilities)
{
    return describePlugin(descriptor, capabilities, "Polyline",
                          "Draws a polyline: click the vertices, right click to finish", 0, 0,
                          [](wxImage &image, int size) {
                              drawLine(image, size * 0.1, size * 0.8, size * 0.35, size * 0.2);
                              drawLine(image, size * 0.35, size * 0.2, size * 0.6, size * 0.7);
                              drawLine(image, size * 0.6, size * 0.7, size * 0.9, size * 0.3);
                          });
}

uint32_t vado_mouse_event(entityBase *element, uint32_t mask, double x, double y, double z)
{
    if (const uint32_t failure = mouseEventCall(element, mask))
        return failure;
    // Held to the same bounds that vado_set_parameters checks when it reads the vertices back.
    const vertex at{std::clamp(x, -MAX_COORDINATE, MAX_COORDINATE), std::clamp(y, -MAX_COORDINATE, MAX_COORDINATE)};
    uint32_t result = MOUSE_RESULT_CONTINUE;
    const bool known = instances.with(element, [&](polylineState &s) {
        // On a finished element the result stays MOUSE_RESULT_CONTINUE and the state is untouched.
        if (!s.creating)
            return;
        if (mask & MOUSE_MASK_RIGHT_DOWN) {
            // The click ends the polyline with its release, so that the
            // release opens no context menu.
        } else if (mask & MOUSE_MASK_RIGHT_UP) {
            // Clearing this also drops the stretch to the pointer, since rebuild adds it only
            // while creating.
            s.creating = false;
            result = s.vertices.size() >= 2 ? MOUSE_RESULT_FINISHED : MOUSE_RESULT_ABANDON;
        } else if (mask & MOUSE_MASK_LEFT_DOWN) {
            s.vertices.push_back(at);
            // Until the next move the stored pointer is older than this vertex, and rebuild would
            // draw a segment back to it.
            s.rubberBand = false;
            // The click that adds vertex 10000 also finishes the line, so the count never exceeds
            // what loading accepts.
            if (s.vertices.size() >= MAX_VERTICES) {
                s.creating = false;
                result = MOUSE_RESULT_FINISHED;
            }
        } else if (mask & (MOUSE_MASK_MOVE | MOUSE_MASK_DRAG)) {
            s.pointer = at;
            s.rubberBand = true;
        }
    });
    if (!known)
        return MOUSE_RESULT_ABANDON;
    rebuild(element);
    return result;
}

const void *vado_get_save_data(entityBase *element, uint32_t *length)
{
    return saveData(instances, element, length, [](polylineState &s) {
        dataWriter out("PLIN", 1);
        // The order is the closed flag, the count, then x and y of each vertex;
        // vado_set_parameters must read it the same way.
        out.u32(s.closed ? 1 : 0);
        out.u32(static_cast<uint32_t>(s.vertices.size()));
        for (const vertex &v : s.vertices) {
            out.f64(v.x);
            out.f64(v.y);
        }
        return std::move(out.bytes);
    });
}

int vado_set_parameters(entityBase *element, uint32_t length, const void *data, int fromFile)
{
    if (int failure = parametersCall(element, length, fromFile))
        return failure;
    dataReader in(data, length, "PLIN");
    const uint32_t closed = in.u32();
    const uint32_t count = in.u32();
    // The count is checked before reserve, so a damaged value cannot request a huge allocation.
    if (!in.ok() || in.version != 1 || closed > 1 || count > MAX_VERTICES)
        return 0x1003;
    // Filled apart from the element's state, so data refused halfway leaves the existing line as
    // it was.
    std::vector<vertex> vertices;
    vertices.reserve(count);
    for (uint32_t i = 0; i < count && in.ok(); ++i) {
        const double vx = in.f64(), vy = in.f64();
        if (std::fabs(vx) > MAX_COORDINATE || std::fabs(vy) > MAX_COORDINATE)
            return 0x1003;
        vertices.push_back({vx, vy});
    }
    if (!in.complete())
        return 0x1003;
    return storeLoaded(instances, element, rebuild, [&](polylineState &s) {
        s.vertices = std::move(vertices);
        s.closed = closed != 0;
        s.creating = false;
        s.rubberBand = false;
    });
}

} // extern "C"
