#pragma once

// What our element plug-ins share: the host's calls, the per-element
// instance table, big-endian save data, the descriptor's images, the
// refresh callback of each element and the fields of the parameter panel.
//
// It is built twice. The plug-ins staged beside the programs link the plain
// build, qv_plugin_support. The tests' copies of the plug-ins link
// qv_plugin_support_test (QV_PLUGIN_TEST_HOOKS), which keeps a transcript of
// the calls a plug-in received and exports the qv_plugin_ test hooks below;
// in the plain build the transcript and the injected failures do not exist
// (logCall does nothing, no failure is ever injected).
//
// Our plug-ins see the host only through the plug-in interface: the host's
// elements are opaque handles, read and changed through the host calls
// (vadoHostCalls) that vado_set_host_calls, defined here, receives.

// A plug-in is compiled with hidden visibility: of its definitions only the
// entry points, whose prototypes the interface header declares, are visible
// (and its link exports their names alone). The header must come first.
#ifdef QV_PLUGIN_INTERFACE_H
#error "plugins/common/pluginSupport.h must be included before pluginInterface.h"
#endif
#pragma GCC visibility push(default)
#include "pluginInterface.h"
#pragma GCC visibility pop
#include "vado.h"

#include <wx/string.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class wxFlexGridSizer;
class wxImage;
class wxSizer;
class wxSpinCtrlDouble;
class wxTextCtrl;
class wxWindow;

#ifdef QV_PLUGIN_TEST_HOOKS
// Test hooks the tests' copies of the plug-ins export (C linkage).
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
#endif

namespace qvplugin {

// The element through the host's calls. Before the host handed them over
// (or for a null element) an element has no id, parent, page or children,
// and changes fail with 0x1FFF.
uint32_t elementType(const entityBase *element);
entityBase *parentOf(const entityBase *element);
wxWindow *pageOf(const entityBase *element);
std::vector<entityBase *> childrenOf(const entityBase *group);
std::vector<geometryPoint> transformedPointsOf(const entityBase *element);
// Puts reordered transformed points back (as many as the element has).
int setTransformedPoints(entityBase *element, const std::vector<geometryPoint> &points);
// The element's line pair with that index; false when it has none.
bool pairOf(const entityBase *element, uint32_t index, geometryPair &pair);
// True for the group kinds (4, 8, 9, 10, 11).
bool isGroupType(uint32_t type);
// The element's depth below the root group (the plug-in interface's
// WALK_MAX_DEPTH): the steps up through its parents. Counting stops past
// the limit, so a parent chain that runs in a circle ends too.
int depthOf(const entityBase *element);

// Appends one line to the transcript while recording is on (test builds).
void logCall(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The element's id in the transcript: its serial.
unsigned idOf(const entityBase *element);

// The failure a test injected for the next call (0: none, always so in
// the plain build).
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

// The body of vado_set_refresh_callback: logs the call and keeps the callback.
void refreshCallbackCall(entityBase *element, vado_refresh_callback callback);
// The start of vado_set_loaded_data / vado_set_parameters: logs the call and
// returns the injected load failure (0: go on).
int loadedDataCall(entityBase *element, uint32_t length);
int parametersCall(entityBase *element, uint32_t length, int fromFile);
// The start of vado_mouse_event: logs the call and returns the injected
// mouse failure (0: go on).
uint32_t mouseEventCall(entityBase *element, uint32_t mask);

// How far from the origin (mm) our elements may be placed, by the mouse or
// by saved data.
constexpr double MAX_COORDINATE = 1e6;

// Per-element state, keyed by the host's element pointer.
template <typename State> class instanceTable {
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
    template <typename F> bool with(const entityBase *element, F &&f)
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

// The bodies of the entry points every element plug-in has in common; the
// plug-in passes its instance table and what it does on top.

// vado_create_instance: logs, applies the injected failure, creates the
// element's state and then runs ready (State &) outside the table's lock.
template <typename State, typename Ready>
int createInstance(instanceTable<State> &instances, entityBase *element, Ready &&ready)
{
    logCall("create_instance(%u)", idOf(element));
    if (int failure = takeCreateFailure())
        return failure;
    ready(instances.create(element));
    return 0;
}

// vado_delete_instance: logs, runs beforeErase (State &) with the element's
// state, if any, then drops the state and the refresh callback.
template <typename State, typename BeforeErase>
void deleteInstance(instanceTable<State> &instances, entityBase *element, BeforeErase &&beforeErase)
{
    logCall("delete_instance(%u)", idOf(element));
    instances.with(element, beforeErase);
    instances.erase(element);
    forgetRefreshCallback(element);
}

template <typename State> void deleteInstance(instanceTable<State> &instances, entityBase *element)
{
    logCall("delete_instance(%u)", idOf(element));
    instances.erase(element);
    forgetRefreshCallback(element);
}

// vado_select: when the element is (re)selected and known, show () brings
// the panel to it first; then the call is logged as selected() does.
template <typename State, typename Show>
void selectInstance(instanceTable<State> &instances, entityBase *element, uint32_t capabilities, int reason,
                    Show &&show)
{
    if (reason == SELECT_REASON_REFRESH && instances.contains(element))
        show();
    selected(element, capabilities, reason);
}

// vado_get_save_data: logs and keeps what write (State &) returns in the
// element's state, where the host reads it; null and 0 for an unknown element.
template <typename State, typename Write>
const void *saveData(instanceTable<State> &instances, entityBase *element, uint32_t *length, Write &&write)
{
    logCall("get_save_data(%u)", idOf(element));
    const void *data = nullptr;
    *length = 0;
    instances.with(element, [&](State &s) {
        s.saved = write(s);
        data = s.saved.data();
        *length = static_cast<uint32_t>(s.saved.size());
    });
    return data;
}

// The same entry points for a plug-in whose elements show their values in
// the library's parameter panel: current is the element the panel shows,
// buildPanel (page) builds the panel once, showValues (element) fills it and
// rebuildAtCreate (element), when not null, gives a new element its geometry.
template <typename State>
int createPanelInstance(instanceTable<State> &instances, entityBase *&current, entityBase *element,
                        void (*rebuildAtCreate)(entityBase *), void (*buildPanel)(wxWindow *))
{
    return createInstance(instances, element, [&](State &) {
        if (rebuildAtCreate)
            rebuildAtCreate(element);
        buildPanel(pageOf(element));
        current = element;
    });
}

template <typename State>
void deletePanelInstance(instanceTable<State> &instances, entityBase *&current, entityBase *element)
{
    deleteInstance(instances, element);
    if (current == element)
        current = nullptr;
}

// The end of vado_set_loaded_data / vado_set_parameters once the data is
// read and found valid: store (State &) puts it into the element's state and
// rebuild (element), when given, remakes its geometry. 0, or 0x1FFF (and
// nothing done) for an element without a state.
template <typename State, typename Store>
int storeLoaded(instanceTable<State> &instances, entityBase *element, void (*rebuild)(entityBase *), Store &&store)
{
    if (!instances.with(element, store))
        return 0x1FFF;
    if (rebuild)
        rebuild(element);
    return 0;
}

// vado_mouse_event of an element placed by one press at its position
// (State's x and y, clamped to MAX_COORDINATE): rebuild (element) gives it
// its geometry and the creation is finished; other events go on waiting.
template <typename State>
uint32_t placeAtPress(instanceTable<State> &instances, entityBase *element, uint32_t mask, double x, double y,
                      void (*rebuild)(entityBase *))
{
    if (const uint32_t failure = mouseEventCall(element, mask))
        return failure;
    if (!(mask & MOUSE_MASK_LEFT_DOWN))
        return MOUSE_RESULT_CONTINUE;
    if (!instances.with(element, [&](State &s) {
            s.x = std::clamp(x, -MAX_COORDINATE, MAX_COORDINATE);
            s.y = std::clamp(y, -MAX_COORDINATE, MAX_COORDINATE);
        }))
        return MOUSE_RESULT_ABANDON;
    rebuild(element);
    return MOUSE_RESULT_FINISHED;
}

// A panel edit of the element the panel shows (current): change (State &)
// on its state, then rebuild (current) when given, and the host hears of
// the change. False, nothing done, while the panel shows no element or one
// without a state.
template <typename State, typename Change>
bool editShown(instanceTable<State> &instances, entityBase *current, Change &&change,
               void (*rebuild)(entityBase *) = nullptr)
{
    if (!current || !instances.with(current, change))
        return false;
    if (rebuild)
        rebuild(current);
    notifyChanged(current);
    return true;
}

// What a number field of the panel does with a value the user sets: it
// becomes that field of the shown element's state (editShown).
template <typename State>
std::function<void(double)> fieldEdit(instanceTable<State> &instances, entityBase *const &current, double State::*field,
                                      void (*rebuild)(entityBase *) = nullptr)
{
    return [&instances, &current, field, rebuild](double value) {
        editShown(
            instances, current, [&](State &s) { s.*field = value; }, rebuild);
    };
}

// Whether the panel in panelPage is the one that shows the element.
bool panelShows(const wxWindow *panelPage, const entityBase *element);

// The body of a panel plug-in's showValues: show (State &) with the
// element's state when the panel in panelPage is the one showing it.
template <typename State, typename Show>
void showValuesOf(const wxWindow *panelPage, instanceTable<State> &instances, entityBase *element, Show &&show)
{
    if (panelShows(panelPage, element))
        instances.with(element, show);
}

template <typename State>
void selectPanelInstance(instanceTable<State> &instances, entityBase *&current, entityBase *element,
                         uint32_t capabilities, int reason, void (*buildPanel)(wxWindow *),
                         void (*showValues)(entityBase *))
{
    selectInstance(instances, element, capabilities, reason, [&] {
        current = element;
        buildPanel(pageOf(element));
        showValues(element);
    });
}

} // namespace qvplugin

// Defines vado_create_instance, vado_delete_instance,
// vado_set_refresh_callback and vado_select (C linkage) of a panel plug-in;
// rebuildAtCreate may be nullptr.
#define QV_PANEL_ELEMENT_ENTRY_POINTS(instances, current, rebuildAtCreate, buildPanel, showValues)                     \
    extern "C" int vado_create_instance(entityBase *element)                                                           \
    {                                                                                                                  \
        return qvplugin::createPanelInstance(instances, current, element, rebuildAtCreate, buildPanel);                \
    }                                                                                                                  \
    extern "C" void vado_delete_instance(entityBase *element)                                                          \
    {                                                                                                                  \
        qvplugin::deletePanelInstance(instances, current, element);                                                    \
    }                                                                                                                  \
    extern "C" void vado_set_refresh_callback(entityBase *element, vado_refresh_callback callback)                     \
    {                                                                                                                  \
        qvplugin::refreshCallbackCall(element, callback);                                                              \
    }                                                                                                                  \
    extern "C" void vado_select(entityBase *element, uint32_t capabilities, int reason)                                \
    {                                                                                                                  \
        qvplugin::selectPanelInstance(instances, current, element, capabilities, reason, buildPanel, showValues);      \
    }

namespace qvplugin {

// Save data: big-endian fields behind a four-character tag and a version.
class dataWriter {
public:
    dataWriter(const char tag[4], uint32_t version);
    void u32(uint32_t value);
    void i32(int32_t value) { u32(static_cast<uint32_t>(value)); }
    void f64(double value);
    void text(const wxString &value, size_t maxBytes); // UTF-8, u32 length first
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
// The body of vado_get_ui_parameters: logs the call and fills the
// descriptor as fillDescriptor does; returns 0.
int describePlugin(entityDescriptor *descriptor, uint32_t capabilities, const char *name, const char *helpText,
                   uint32_t flags, uint32_t interfaceBits, const std::function<void(wxImage &, int)> &draw);
// A line into an image, for the icons.
void drawLine(wxImage &image, double x0, double y0, double x1, double y1);

// Replaces the element's points by the given ones (null and 0 for none).
// False when memory is short: the element then keeps no points.
bool setPoints(entityBase *element, const std::vector<geometryPoint> &points);
geometryPoint point(double x, double y, double z = 0, unsigned char flags = 0);

// Replaces the element's line pairs (the handles the canvas lets the user
// drag) by the given ones (null and 0 for none). False when memory is
// short: the element then keeps no pairs.
bool setPairs(entityBase *element, const std::vector<geometryPair> &pairs);
// A point handle (kind 4) at (x, y, z); flags as the canvas reads them.
geometryPair pointHandle(double x, double y, double z, unsigned char flags);

// The page a plug-in's panel is built in. Held weakly: the host may destroy
// the page (with its notebook) and make a new one later, which the
// allocator may place at the old page's address; the reference is cleared
// when the page goes, so the new page is built anew, never taken for the
// old one whose fields are gone.
using panelPageRef = wxWeakRef<wxWindow>;

// The parameter panel of a plug-in is built once, in the first page the
// host gives it: claimPanelPage takes page as the panel's page unless it is
// null or already is (false: nothing to build).
bool claimPanelPage(panelPageRef &panelPage, wxWindow *page);
// The user's language for a text of our plug-ins' panels: the line of
// "translations/plugins_<locale>.property" (or "_<language>") beside the
// plug-in folders, read once; the text itself when there is none. The
// descriptor's name and help text are English: the host translates them.
wxString translate(const char *text);
// The file that translate reads for the locale name ("de_DE"), found from
// the folder the plug-in libraries lie in; empty when there is none.
wxString translationFile(const wxString &pluginFolder, const wxString &localeName);

// Two columns, labels and growing fields, as the panels lay out their fields.
wxFlexGridSizer *fieldGrid();
// Builds a panel of such fields once, in the first page the host gives
// (claimPanelPage): fill (page, grid) adds the fields.
void buildFieldPanel(panelPageRef &panelPage, wxWindow *page, const std::function<void(wxWindow *, wxSizer *)> &fill);

// A labelled one-line text field in a panel, named for tests, holding at
// most maxLength characters; onChange receives the text on Enter and when
// the field loses the focus, so nothing typed is lost without Enter.
wxTextCtrl *textField(wxWindow *page, wxSizer *sizer, const char *name, const wxString &label, size_t maxLength,
                      std::function<void(const wxString &)> onChange);
// A labelled number field in a panel, named for tests; onChange receives
// each value the user sets. Text that is not a number is refused and the
// value shown before comes back, as in the host's own number fields.
wxSpinCtrlDouble *numberField(wxWindow *page, wxSizer *sizer, const char *name, const wxString &label, double min,
                              double max, double increment, unsigned digits, std::function<void(double)> onChange);
// Shows an element's value in a field made by numberField. The field keeps
// it, so that the value read back rounded to the field's digits (when the
// field loses the focus or Enter is pressed) is not taken for an edit: only
// showing an element must never change it.
void showNumber(wxSpinCtrlDouble *field, double value);

} // namespace qvplugin
