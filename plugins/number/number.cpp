// Number: a primary element plug-in that writes digits as strokes. It takes
// a data input: the text its input delivers replaces its own text. One
// click on the canvas places the text's lower-left corner; the panel sets
// the own text and the digit height.

#include "common/pluginSupport.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>

using namespace qvplugin;

namespace {

constexpr double MIN_HEIGHT = 0.1; // mm
constexpr double MAX_HEIGHT = 1000; // mm
constexpr size_t MAX_TEXT = 64; // characters drawn, bytes stored

struct numberState {
    double x = 0, y = 0; // lower-left corner of the first character, mm
    double height = 5; // mm
    wxString text = "0"; // own text, drawn while the input delivers none
    wxString inputText; // the last text of the data input
    std::vector<uint8_t> saved;
};

instanceTable<numberState> instances;

panelPageRef panelPage;
wxTextCtrl *textField = nullptr;
wxSpinCtrlDouble *heightField = nullptr;
entityBase *current = nullptr;

// The strokes of one character in a cell 0.6 wide and 1 high: each stroke a
// polyline of (x, y) pairs ended by (-1, -1); (-2, -2) ends the character.
const double *glyph(wxUniChar c)
{
    static const double zero[] = {0, 0, .6, 0, .6, 1, 0, 1, 0, 0, -1, -1, -2, -2};
    static const double one[] = {.15, .8, .3, 1, .3, 0, -1, -1, -2, -2};
    static const double two[] = {0, 1, .6, 1, .6, .5, 0, .5, 0, 0, .6, 0, -1, -1, -2, -2};
    static const double three[] = {0, 1, .6, 1, .6, 0, 0, 0, -1, -1, 0, .5, .6, .5, -1, -1, -2, -2};
    static const double four[] = {0, 1, 0, .5, .6, .5, -1, -1, .6, 1, .6, 0, -1, -1, -2, -2};
    static const double five[] = {.6, 1, 0, 1, 0, .5, .6, .5, .6, 0, 0, 0, -1, -1, -2, -2};
    static const double six[] = {.6, 1, 0, 1, 0, 0, .6, 0, .6, .5, 0, .5, -1, -1, -2, -2};
    static const double seven[] = {0, 1, .6, 1, .6, 0, -1, -1, -2, -2};
    static const double eight[] = {0, 0, .6, 0, .6, 1, 0, 1, 0, 0, -1, -1, 0, .5, .6, .5, -1, -1, -2, -2};
    static const double nine[] = {.6, .5, 0, .5, 0, 1, .6, 1, .6, 0, 0, 0, -1, -1, -2, -2};
    static const double minus[] = {.1, .5, .5, .5, -1, -1, -2, -2};
    static const double *digits[] = {zero, one, two, three, four, five, six, seven, eight, nine};
    if (c >= '0' && c <= '9')
        return digits[c - '0'];
    if (c == '-')
        return minus;
    return nullptr; // a blank, or a character the plug-in does not draw
}

// Strokes of the text; every stroke ends with a jump.
std::vector<geometryPoint> strokes(const wxString &text, double x, double y, double height)
{
    std::vector<geometryPoint> points;
    const double advance = 0.85 * height;
    size_t index = 0;
    for (wxString::const_iterator it = text.begin(); it != text.end() && index < MAX_TEXT; ++it, ++index) {
        const double *g = glyph(*it);
        const double left = x + index * advance;
        while (g && g[0] != -2) {
            for (; g[0] >= 0; g += 2)
                points.push_back(point(left + g[0] * height, y + g[1] * height));
            points.back().flags = VADO_PT_JUMP;
            g += 2; // past the stroke's end pair
        }
    }
    return points;
}

void rebuild(entityBase *element)
{
    numberState s;
    if (!instances.with(element, [&](numberState &state) { s = state; }))
        return;
    setPoints(element, strokes(s.inputText.empty() ? s.text : s.inputText, s.x, s.y, s.height));
}

void changed()
{
    if (!current)
        return;
    rebuild(current);
    notifyChanged(current);
}

void showValues(entityBase *element)
{
    showValuesOf(panelPage, instances, element, [](numberState &s) {
        textField->ChangeValue(s.text);
        showNumber(heightField, s.height);
    });
}

void buildPanel(wxWindow *page)
{
    buildFieldPanel(panelPage, page, [](wxWindow *panel, wxSizer *grid) {
        textField = qvplugin::textField(panel, grid, "text", translate("Text"), MAX_TEXT, [](const wxString &text) {
            if (!current)
                return;
            bool edited = false;
            instances.with(current, [&](numberState &s) {
                edited = s.text != text;
                s.text = text;
            });
            if (edited)
                changed();
        });
        heightField = numberField(panel, grid, "height", translate("Height (mm)"), MIN_HEIGHT, MAX_HEIGHT, 1, 3,
                                  fieldEdit(instances, current, &numberState::height, rebuild));
    });
}

} // namespace

QV_PANEL_ELEMENT_ENTRY_POINTS(instances, current, rebuild, buildPanel, showValues)

extern "C" {

int vado_get_ui_parameters(entityDescriptor *descriptor, uint32_t capabilities)
{
    return describePlugin(descriptor, capabilities, "Number", "Writes a number; takes a data input", 0,
                          DESCRIPTOR_IF_TAKES_INPUT, [](wxImage &image, int size) {
                              const std::vector<geometryPoint> s = strokes("12", size * 0.1, size * 0.2, size * 0.6);
                              for (size_t i = 1; i < s.size(); ++i)
                                  if (!(s[i - 1].flags & VADO_PT_JUMP))
                                      drawLine(image, s[i - 1].x, size - s[i - 1].y, s[i].x, size - s[i].y);
                          });
}

uint32_t vado_mouse_event(entityBase *element, uint32_t mask, double x, double y, double z)
{
    return placeAtPress(instances, element, mask, x, y, rebuild);
}

void vado_set_char_input(entityBase *element, wxString *text)
{
    logCall("set_char_input(%u,%s)", idOf(element), text ? static_cast<const char *>(text->utf8_str()) : "");
    if (!text || !instances.with(element, [&](numberState &s) { s.inputText = text->Left(MAX_TEXT); }))
        return;
    rebuild(element);
}

const void *vado_get_save_data(entityBase *element, uint32_t *length)
{
    return saveData(instances, element, length, [](numberState &s) {
        dataWriter out("NUMB", 1);
        out.f64(s.x);
        out.f64(s.y);
        out.f64(s.height);
        out.text(s.text, MAX_TEXT);
        return std::move(out.bytes);
    });
}

int vado_set_loaded_data(entityBase *element, uint32_t length, const void *data)
{
    if (int failure = loadedDataCall(element, length))
        return failure;
    dataReader in(data, length, "NUMB");
    const double x = in.f64(), y = in.f64(), height = in.f64();
    const wxString text = in.text(MAX_TEXT);
    if (!in.complete() || in.version != 1 || std::fabs(x) > MAX_COORDINATE || std::fabs(y) > MAX_COORDINATE ||
        height < MIN_HEIGHT || height > MAX_HEIGHT)
        return 0x1003;
    return storeLoaded(instances, element, rebuild, [&](numberState &s) {
        s.x = x;
        s.y = y;
        s.height = height;
        s.text = text;
    });
}

} // extern "C"
