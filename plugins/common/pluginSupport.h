#pragma once

// What our element plug-ins share: the per-element instance table, the
// transcript of the calls a plug-in received (switched on by tests through
// the qv_plugin_ functions below), big-endian save data, the descriptor's
// images, the refresh callback of each element and the fields of the
// parameter panel.

#include "model/entityBase.h"
#include "plugins/pluginInterface.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class wxImage;
class wxSizer;
class wxSpinCtrlDouble;
class wxWindow;

// Test hooks every plug-in exports (C linkage).
extern "C" {
// Switches the call transcript on (non-zero) or off; at load it is on when
// the environment has QV_PLUGIN_CALL_LOG.
void qv_plugin_record_calls(int on);
// Copies the transcript, one call per line, NUL-terminated, into buffer;
// returns its full length.
size_t qv_plugin_call_log(char *buffer, size_t size);
void qv_plugin_clear_call_log(void);
// The next vado_create_instance, or the next vado_set_loaded_data /
// vado_set_parameters from a file, returns this code instead of doing its
// work (0: no failure).
void qv_plugin_fail_next_create(int code);
void qv_plugin_fail_next_load(int code);
// The next vado_mouse_event returns this code (0: no failure).
void qv_plugin_fail_next_mouse(int code);
// The plug-in reports the element as changed through its refresh callback,
// as its panel does after an edit.
void qv_plugin_notify_changed(entityBase *element);
// With on set, every vado_select with reason 1 reports the element as
// changed again, as a plug-in that refreshes its panel from inside the
// refresh might.
void qv_plugin_refresh_from_select(int on);
}

namespace qvplugin {

// Appends one line to the transcript while recording is on.
void logCall(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The element's id in the transcript: its serial.
unsigned idOf(const entityBase *element);

int takeCreateFailure();
int takeLoadFailure();
int takeMouseFailure();

// Refresh callbacks per element.
void setRefreshCallback(entityBase *element, vado_refresh_callback callback);
void forgetRefreshCallback(entityBase *element);
// Calls the element's refresh callback with its project record.
void notifyChanged(entityBase *element);
// Logs the call and applies qv_plugin_refresh_from_select.
void selected(entityBase *element, uint32_t capabilities, int reason);

// Per-element state, keyed by the host's element pointer.
template <typename State>
class instanceTable {
public:
    // Creates (or resets) the element's state.
    State &create(const entityBase *element)
    {
        std::lock_guard<std::mutex> lock(mutex);
        State &state = table[element];
        state = State();
        return state;
    }
    void erase(const entityBase *element)
    {
        std::lock_guard<std::mutex> lock(mutex);
        table.erase(element);
    }
    // Runs f (State &) with the element's state under the lock; false when
    // the element has no instance.
    template <typename F>
    bool with(const entityBase *element, F &&f)
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = table.find(element);
        if (found == table.end())
            return false;
        f(found->second);
        return true;
    }
    bool contains(const entityBase *element)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return table.count(element) != 0;
    }

private:
    std::mutex mutex;
    std::map<const entityBase *, State> table;
};

// Save data: big-endian fields behind a four-character tag and a version.
class dataWriter {
public:
    dataWriter(const char tag[4], uint32_t version);
    void u32(uint32_t value);
    void i32(int32_t value) { u32(static_cast<uint32_t>(value)); }
    void f64(double value);
    void text(const wxString &value, size_t maxBytes);  // UTF-8, u32 length first
    std::vector<uint8_t> bytes;
};

class dataReader {
public:
    // Checks the tag and reads the version; ok() false on a mismatch.
    dataReader(const void *data, uint32_t length, const char tag[4]);
    uint32_t u32();
    int32_t i32() { return static_cast<int32_t>(u32()); }
    // A finite number, else the reader fails.
    double f64();
    wxString text(size_t maxBytes);
    bool ok() const { return good; }
    // Everything read, nothing left over.
    bool complete() const { return good && position == size; }
    uint32_t version = 0;

private:
    const uint8_t *bytes;
    size_t size;
    size_t position = 0;
    bool good = true;
};

// Fills a descriptor: texts, flags, interface bits and, when a wx
// application runs, a 24 x 24 toolbar image and a 15 x 15 tree icon drawn by
// draw (image, size) in black on white. The images belong to the library.
void fillDescriptor(entityDescriptor *descriptor, const char *name, const char *helpText, uint32_t flags,
                    uint32_t interfaceBits, const std::function<void(wxImage &, int)> &draw);
// A line into an image, for the icons.
void drawLine(wxImage &image, double x0, double y0, double x1, double y1);

// Replaces the element's points by the given ones (null and 0 for none).
// False when memory is short: the element then keeps no points.
bool setPoints(entityBase *element, const std::vector<geometryPoint> &points);
geometryPoint point(double x, double y, double z = 0, unsigned char flags = 0);

// A labelled number field in a panel, named for tests; onChange receives
// each value the user sets.
wxSpinCtrlDouble *numberField(wxWindow *page, wxSizer *sizer, const char *name, const wxString &label, double min,
                              double max, double increment, unsigned digits, std::function<void(double)> onChange);

} // namespace qvplugin
