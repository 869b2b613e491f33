// Serial number: a data input that counts. Its text (vado_get_char_output)
// is the current value, padded with leading zeros to a set number of
// digits. vado_trigger_input steps it: +1 adds the increment (every mark
// pass and Simulate, and Increment), -1 takes it away (Decrement), 0 goes
// back to the start value (Reset, and when the input is attached). The
// current value is saved with the element, so numbering goes on where it
// stopped. Stepping may come from the mark thread; the state is locked.

#include "common/pluginSupport.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

using namespace qvplugin;

namespace {

// Keeps a counter for each element and hands it out as padded text. Triggers move the value, while
// asking for the text only formats it, so repeated requests without a trigger between them give
// the same number. Panel edits change the settings, and a new start value also restarts the count.
// There is no geometry to build, so nullptr stands where a rebuild function could be passed.
constexpr int64_t LIMIT = 999999999999LL; // |value| stays within twelve digits
constexpr uint32_t MAX_DIGITS = 12;

struct serialState {
    int64_t start = 1;
    int64_t increment = 1;
    uint32_t digits = 4;
    // Kept apart from start, so that a reset has something to return to.
    int64_t value = 1;
    std::vector<uint8_t> saved;
};

instanceTable<serialState> instances;

panelPageRef panelPage;
wxSpinCtrlDouble *startField = nullptr;
wxSpinCtrlDouble *incrementField = nullptr;
wxSpinCtrlDouble *digitsField = nullptr;
entityBase *current = nullptr;

// The sign is written separately so that digits counts numerals only: -7 with 4 digits gives
// "-0007", where a plain padded format would give "-007". Longer values are not cut, so 12345
// stays whole, and 0 digits means no padding. Negating is free of overflow because the value stays
// within LIMIT.
wxString format(int64_t value, uint32_t digits)
{
    char text[32];
    if (value < 0)
        std::snprintf(text, sizeof text, "-%0*" PRId64, static_cast<int>(digits), -value);
    else
        std::snprintf(text, sizeof text, "%0*" PRId64, static_cast<int>(digits), value);
    return wxString::FromAscii(text);
}

// The member pointer lets start and increment share this code. With restart set the count jumps to
// the new start; otherwise it goes on from where it is.
void edited(int64_t serialState::*field, double value, bool restart)
{
    editShown(instances, current, [&](serialState &s) {
        s.*field = static_cast<int64_t>(value);
        if (restart)
            s.value = s.start;
    });
}

void showValues(entityBase *element)
{
    // The fields hold the settings and not the running value, so a trigger leaves nothing here to
    // refresh.
    showValuesOf(panelPage, instances, element, [](serialState &s) {
        showNumber(startField, static_cast<double>(s.start));
        showNumber(incrementField, static_cast<double>(s.increment));
        showNumber(digitsField, s.digits);
    });
}

void buildPanel(wxWindow *page)
{
    buildFieldPanel(panelPage, page, [](wxWindow *panel, wxSizer *grid) {
        startField = numberField(panel, grid, "start", translate("Start value"), -1e9, 1e9, 1, 0,
                                 [](double v) { edited(&serialState::start, v, true); });
        incrementField = numberField(panel, grid, "increment", translate("Increment"), -1e6, 1e6, 1, 0,
                                     [](double v) { edited(&serialState::increment, v, false); });
        // digits is a uint32_t, which the int64_t member pointer of edited cannot address, so it
        // has its own edit.
        digitsField = numberField(panel, grid, "digits", translate("Digits"), 0, MAX_DIGITS, 1, 0, [](double v) {
            editShown(instances, current, [&](serialState &s) { s.digits = static_cast<uint32_t>(v); });
        });
    });
}

} // namespace

QV_PANEL_ELEMENT_ENTRY_POINTS(instances, current, nullptr, buildPanel, showValues)

extern "C" {

int vado_get_ui_parameters(entityDescriptor *descriptor, uint32_t capabilities)
{
    return describePlugin(descriptor, capabilities, "Serial number", "Counts up with every pass", 0, 0,
                          [](wxImage &image, int size) {
                              // Two slanted and two level strokes form a number sign.
                              drawLine(image, size * 0.3, size * 0.1, size * 0.2, size * 0.9);
                              drawLine(image, size * 0.7, size * 0.1, size * 0.6, size * 0.9);
                              drawLine(image, size * 0.1, size * 0.35, size * 0.9, size * 0.35);
                              drawLine(image, size * 0.1, size * 0.65, size * 0.9, size * 0.65);
                          });
}

void vado_trigger_input(entityBase *element, int step)
{
    logCall("trigger_input(%u,%d)", idOf(element), step);
    instances.with(element, [step](serialState &s) {
        // Only the sign of step counts, so 5 adds one increment just as 1 does. With start 10 and
        // increment 5, two steps up give 20, one down 15, and 0 returns to 10. At LIMIT the value
        // stops instead of wrapping, so a step back from there may not land on the earlier number.
        // The sum cannot overflow, as both parts are far below the int64_t range.
        if (step == 0)
            s.value = s.start;
        else
            s.value = std::clamp(s.value + (step > 0 ? s.increment : -s.increment), -LIMIT, LIMIT);
    });
}

void vado_get_char_output(entityBase *element, wxString *text)
{
    logCall("get_char_output(%u)", idOf(element));
    if (!text)
        return;
    instances.with(element, [text](serialState &s) { *text = format(s.value, s.digits); });
}

const void *vado_get_save_data(entityBase *element, uint32_t *length)
{
    return saveData(instances, element, length, [](serialState &s) {
        dataWriter out("SERN", 1);
        // A double holds whole numbers exactly up to 2^53, far above LIMIT, so no digit is lost.
        out.f64(static_cast<double>(s.start));
        out.f64(static_cast<double>(s.increment));
        out.u32(s.digits);
        out.f64(static_cast<double>(s.value));
        return std::move(out.bytes);
    });
}

int vado_set_loaded_data(entityBase *element, uint32_t length, const void *data)
{
    if (int failure = loadedDataCall(element, length))
        return failure;
    dataReader in(data, length, "SERN");
    const double start = in.f64(), increment = in.f64();
    const uint32_t digits = in.u32();
    const double value = in.f64();
    // Refuses fractions such as 2.5, which the casts below would silently cut, and NaN, which
    // fails the first comparison.
    auto whole = [](double v) { return std::fabs(v) <= double(LIMIT) && v == std::trunc(v); };
    // Everything is checked before storeLoaded, so refused data changes nothing, and digits stays
    // small enough for the buffer in format.
    if (!in.complete() || in.version != 1 || !whole(start) || !whole(increment) || !whole(value) || digits > MAX_DIGITS)
        return 0x1003;
    return storeLoaded(instances, element, nullptr, [&](serialState &s) {
        s.start = static_cast<int64_t>(start);
        s.increment = static_cast<int64_t>(increment);
        s.digits = digits;
        s.value = static_cast<int64_t>(value);
    });
}

} // extern "C"
