/*
 * Gives the plug-ins their common access to the host, their saved-data format, translated texts
 * and panel fields. The host hands over its call table through vado_set_host_calls; until then the
 * wrappers around it return neutral or failure results. dataWriter and dataReader mirror each
 * other in big-endian order, and one failed read makes the later ones fail too. buildFieldPanel
 * fills a page with fields from textField and numberField, and showNumber updates a number without
 * it counting as an edit. With QV_PLUGIN_TEST_HOOKS defined, calls can be recorded and failures
 * injected.
 */
#include "common/pluginSupport.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textfile.h>
#include <wx/utils.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <map>

namespace {

#ifdef QV_PLUGIN_TEST_HOOKS
// Guards transcript only. The recording switch is read without this lock, which is why it is
// atomic.
std::mutex logMutex;
std::deque<std::string> transcript;
// Tests switch recording on before the library is loaded, so that the
// calls made at load are in the transcript too.
std::atomic<bool> recording{std::getenv("QV_PLUGIN_CALL_LOG") != nullptr};
constexpr size_t TRANSCRIPT_LIMIT = 10000; // oldest lines go first

// Codes set by the qv_plugin_fail_next functions, 0 meaning none. The matching take function hands
// a code out once and clears it.
std::atomic<int> createFailure{0};
std::atomic<int> loadFailure{0};
std::atomic<int> mouseFailure{0};
std::atomic<bool> refreshFromSelect{false};
#endif

// Guards callbacks, and is released before a callback runs.
std::mutex callbackMutex;
std::map<const entityBase *, vado_refresh_callback> callbacks;

// The host's calls, from vado_set_host_calls; null until then. The mark
// thread reads them too.
std::atomic<const vadoHostCalls *> hostCalls{nullptr};

// The calls of the first version, which is all our plug-ins use.
constexpr size_t HOST_CALLS_USED =
    offsetof(vadoHostCalls, element_set_pairs) + sizeof(vadoHostCalls::element_set_pairs);

// The acquire load pairs with the release store in vado_set_host_calls, so a thread that sees the
// pointer also sees the table contents written before it was stored.
const vadoHostCalls *calls()
{
    return hostCalls.load(std::memory_order_acquire);
}

} // namespace

extern "C" {

#ifdef QV_PLUGIN_TEST_HOOKS
__attribute__((visibility("default"))) void qv_plugin_record_calls(int on)
{
    recording = on != 0;
}

// Returns the full length of the log without the terminator, even when the buffer is null or too
// small, so a caller can ask for the size first. A log of "a" and "b" is 4 characters long with
// its newlines; a buffer of 3 receives "a" and a newline, and the result is still 4.
__attribute__((visibility("default"))) size_t qv_plugin_call_log(char *buffer, size_t size)
{
    std::string all;
    {
        std::lock_guard<std::mutex> lock(logMutex);
        for (const std::string &line : transcript) {
            all += line;
            all += '\n';
        }
    }
    if (buffer && size) {
        const size_t n = std::min(size - 1, all.size());
        std::memcpy(buffer, all.data(), n);
        buffer[n] = '\0';
    }
    return all.size();
}

__attribute__((visibility("default"))) void qv_plugin_clear_call_log(void)
{
    std::lock_guard<std::mutex> lock(logMutex);
    transcript.clear();
}

__attribute__((visibility("default"))) void qv_plugin_fail_next_create(int code)
{
    createFailure = code;
}
__attribute__((visibility("default"))) void qv_plugin_fail_next_load(int code)
{
    loadFailure = code;
}
__attribute__((visibility("default"))) void qv_plugin_fail_next_mouse(int code)
{
    mouseFailure = code;
}
__attribute__((visibility("default"))) void qv_plugin_notify_changed(entityBase *element)
{
    qvplugin::notifyChanged(element);
}
__attribute__((visibility("default"))) void qv_plugin_refresh_from_select(int on)
{
    refreshFromSelect = on != 0;
}
#endif

// Keeps the pointer, not a copy, so the table must stay valid for as long as the plug-in may call
// the host. A refused table leaves the earlier one in use.
int vado_set_host_calls(const vadoHostCalls *table)
{
    // A larger size is accepted, so a host may append calls to the table. A smaller one would let
    // the wrappers read function pointers beyond its end.
    if (!table || table->version < 1 || table->size < HOST_CALLS_USED)
        return 0x1001; // a host older than these plug-ins
    hostCalls.store(table, std::memory_order_release);
    return 0;
}
}

namespace qvplugin {

void logCall(const char *format, ...)
{
#ifdef QV_PLUGIN_TEST_HOOKS
    if (!recording)
        return;
    // Longer lines are cut to 511 characters by vsnprintf. Formatting happens before the lock is
    // taken, which keeps the locked part short.
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(logMutex);
    // Dropping one line before adding one keeps the transcript at TRANSCRIPT_LIMIT entries at
    // most.
    if (transcript.size() >= TRANSCRIPT_LIMIT)
        transcript.pop_front();
    transcript.emplace_back(line);
#else
    (void)format;
#endif
}

// Yields 0 for a null element or before the host calls are set, so log lines can be written at any
// time.
unsigned idOf(const entityBase *element)
{
    const vadoHostCalls *host = calls();
    return host && element ? host->element_id(element) : 0;
}

// Without a host or an element the answer is ENTITY_TYPE_PLAIN, which isGroupType does not list as
// a group.
uint32_t elementType(const entityBase *element)
{
    const vadoHostCalls *host = calls();
    return host && element ? host->element_type(element) : ENTITY_TYPE_PLAIN;
}

entityBase *parentOf(const entityBase *element)
{
    const vadoHostCalls *host = calls();
    return host && element ? host->element_parent(element) : nullptr;
}

// Counts the parents above the element, so one without a parent has depth 0. The walk also ends
// once vado_beyond_walk_depth objects to the depth reached, so the result can be less than the
// real depth.
int depthOf(const entityBase *element)
{
    int depth = 0;
    for (const entityBase *at = parentOf(element); at && !vado_beyond_walk_depth(depth); at = parentOf(at))
        ++depth;
    return depth;
}

wxWindow *pageOf(const entityBase *element)
{
    const vadoHostCalls *host = calls();
    return host && element ? host->element_page(element) : nullptr;
}

namespace {

// Everything a host call that fills a buffer has: first the count, then the
// items into a buffer of that size. Should the count change in between, the
// second call still never writes past the buffer.
template <typename Item, typename Fill> std::vector<Item> fetchAll(Fill fill)
{
    std::vector<Item> items(fill(nullptr, 0));
    // The smaller of the two counts is kept. If 5 items were announced and the second call reports
    // 3, the vector shrinks to 3; if it reports 7, the 5 that had room remain.
    items.resize(std::min<size_t>(items.size(), fill(items.data(), static_cast<uint32_t>(items.size()))));
    return items;
}

} // namespace

std::vector<entityBase *> childrenOf(const entityBase *group)
{
    const vadoHostCalls *host = calls();
    if (!host || !group)
        return {};
    return fetchAll<entityBase *>(
        [&](entityBase **children, uint32_t capacity) { return host->element_children(group, children, capacity); });
}

std::vector<geometryPoint> transformedPointsOf(const entityBase *element)
{
    const vadoHostCalls *host = calls();
    if (!host || !element)
        return {};
    return fetchAll<geometryPoint>([&](geometryPoint *points, uint32_t capacity) {
        return host->element_transformed_points(element, points, capacity);
    });
}

// Passes the host's own result code through; 0x1FFF also stands for a missing host table or a null
// element.
int setTransformedPoints(entityBase *element, const std::vector<geometryPoint> &points)
{
    const vadoHostCalls *host = calls();
    if (!host || !element)
        return 0x1FFF;
    return host->element_set_transformed_points(element, points.data(), static_cast<uint32_t>(points.size()));
}

// The host reports success as 0, which becomes true here. After false, pair must not be relied on,
// since it may never have been filled.
bool pairOf(const entityBase *element, uint32_t index, geometryPair &pair)
{
    const vadoHostCalls *host = calls();
    return host && element && host->element_pair(element, index, &pair) == 0;
}

bool isGroupType(uint32_t type)
{
    return type == ENTITY_TYPE_GROUP || type == ENTITY_TYPE_SPLIT_GROUP || type == ENTITY_TYPE_MOVE_GROUP ||
           type == ENTITY_TYPE_REFERENCE_GROUP || type == ENTITY_TYPE_SLICE_GROUP;
}

#ifdef QV_PLUGIN_TEST_HOOKS
// The exchange reads and clears in one step, so two threads cannot both take the same injected
// failure.
int takeCreateFailure()
{
    return createFailure.exchange(0);
}
int takeLoadFailure()
{
    return loadFailure.exchange(0);
}
int takeMouseFailure()
{
    return mouseFailure.exchange(0);
}
#else
int takeCreateFailure()
{
    return 0;
}
int takeLoadFailure()
{
    return 0;
}
int takeMouseFailure()
{
    return 0;
}
#endif

// A later registration replaces the earlier one. A null callback may be stored, and notifyChanged
// then treats the element as having none.
void setRefreshCallback(entityBase *element, vado_refresh_callback callback)
{
    std::lock_guard<std::mutex> lock(callbackMutex);
    callbacks[element] = callback;
}

// The map is keyed by address. An entry left behind after its element is freed could be applied to
// a new element at the same address.
void forgetRefreshCallback(entityBase *element)
{
    std::lock_guard<std::mutex> lock(callbackMutex);
    callbacks.erase(element);
}

void notifyChanged(entityBase *element)
{
    vado_refresh_callback callback = nullptr;
    {
        // The callback is copied out and the lock released before the call. The mutex is not
        // recursive, so a callback that registers or forgets a callback would otherwise deadlock.
        std::lock_guard<std::mutex> lock(callbackMutex);
        auto found = callbacks.find(element);
        if (found != callbacks.end())
            callback = found->second;
    }
    const vadoHostCalls *host = calls();
    if (callback && host)
        callback(host->element_project(element), element);
}

void selected(entityBase *element, uint32_t capabilities, int reason)
{
    logCall("select(%u,%u,%d)", idOf(element), capabilities, reason);
#ifdef QV_PLUGIN_TEST_HOOKS
    // Lets a test have the refresh callback run while the host is still inside its select call.
    if (reason == SELECT_REASON_REFRESH && refreshFromSelect)
        notifyChanged(element);
#endif
}

void refreshCallbackCall(entityBase *element, vado_refresh_callback callback)
{
    logCall("set_refresh_callback(%u)", idOf(element));
    setRefreshCallback(element, callback);
}

int loadedDataCall(entityBase *element, uint32_t length)
{
    logCall("set_loaded_data(%u,%u)", idOf(element), length);
    return takeLoadFailure();
}

// Records the call and returns the injected load failure, or 0. The parameters themselves are left
// to the caller, as only their length arrives here.
int parametersCall(entityBase *element, uint32_t length, int fromFile)
{
    logCall("set_parameters(%u,%u,%d)", idOf(element), length, fromFile);
    return takeLoadFailure();
}

uint32_t mouseEventCall(entityBase *element, uint32_t mask)
{
    logCall("mouse_event(%u,0x%x)", idOf(element), mask);
    return static_cast<uint32_t>(takeMouseFailure());
}

// The header is 8 bytes: four tag characters without a terminator, then the version. dataReader
// expects the same layout.
dataWriter::dataWriter(const char tag[4], uint32_t version)
{
    bytes.assign(tag, tag + 4);
    u32(version);
}

// The most significant byte goes first whatever the machine's own order, so 258 is stored as 0, 0,
// 1, 2.
void dataWriter::u32(uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

void dataWriter::f64(double value)
{
    // memcpy takes the bit pattern without breaking the aliasing rules. The high word is written
    // first, and dataReader::f64 must read in that order.
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    u32(static_cast<uint32_t>(bits >> 32));
    u32(static_cast<uint32_t>(bits));
}

void dataWriter::text(const wxString &value, size_t maxBytes)
{
    const wxScopedCharBuffer utf8 = value.utf8_str();
    const size_t n = std::min(utf8.length(), maxBytes);
    // The prefix counts UTF-8 bytes, not characters: a text of one "é" is stored as the number 2
    // and two bytes.
    u32(static_cast<uint32_t>(n));
    bytes.insert(bytes.end(), utf8.data(), utf8.data() + n);
}

dataReader::dataReader(const void *data, uint32_t length, const char tag[4])
    : bytes(static_cast<const uint8_t *>(data)), size(data ? length : 0)
{
    // Anything shorter than tag and version, or with another tag, is refused. A null data pointer
    // counts as size 0 and ends here before memcmp could touch it.
    if (size < 8 || std::memcmp(bytes, tag, 4) != 0) {
        good = false;
        return;
    }
    position = 4;
    version = u32();
}

uint32_t dataReader::u32()
{
    // position never passes size, so the unsigned subtraction cannot wrap. Once good is false,
    // reads return 0 and no longer advance, so a caller can read a whole record and test good at
    // the end.
    if (!good || size - position < 4) {
        good = false;
        return 0;
    }
    const uint8_t *p = bytes + position;
    position += 4;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

double dataReader::f64()
{
    // The high word needs its own statement: the two operands of a single expression could be
    // evaluated in either order, which might swap the halves.
    const uint64_t high = u32();
    const uint64_t bits = (high << 32) | u32();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    // NaN and infinity in stored data count as damage, so a value read while good holds is finite.
    if (!std::isfinite(value)) {
        good = false;
        return 0;
    }
    return value;
}

wxString dataReader::text(size_t maxBytes)
{
    const uint32_t n = u32();
    // The stored length is checked against the caller's limit and the bytes left before it is
    // used. With 10 bytes left after the prefix, a length of 11 fails the read.
    if (!good || n > maxBytes || size - position < n) {
        good = false;
        return wxString();
    }
    wxString value = wxString::FromUTF8(reinterpret_cast<const char *>(bytes + position), n);
    position += n;
    return value;
}

void drawLine(wxImage &image, double x0, double y0, double x1, double y1)
{
    // Two samples per pixel of the longer extent leave no gaps in the line. An extent of 19.2
    // gives 38 + 1 = 39 steps. The added 1 also keeps a line of zero length from dividing by zero.
    const int steps = static_cast<int>(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)) * 2) + 1;
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const int x = static_cast<int>(std::lround(x0 + (x1 - x0) * t));
        const int y = static_cast<int>(std::lround(y0 + (y1 - y0) * t));
        // Points off the image are skipped, so callers may draw lines that reach over the edge.
        if (x >= 0 && y >= 0 && x < image.GetWidth() && y < image.GetHeight())
            image.SetRGB(x, y, 0, 0, 0);
    }
}

int describePlugin(entityDescriptor *descriptor, uint32_t capabilities, const char *name, const char *helpText,
                   uint32_t flags, uint32_t interfaceBits, const std::function<void(wxImage &, int)> &draw)
{
    logCall("get_ui_parameters(%u)", capabilities);
    fillDescriptor(descriptor, name, helpText, flags, interfaceBits, draw);
    return 0;
}

// descriptor and its name and helpText must point to valid objects, as they are written unchecked.
// Without a wx application or a draw function, the two image fields are left as they were.
void fillDescriptor(entityDescriptor *descriptor, const char *name, const char *helpText, uint32_t flags,
                    uint32_t interfaceBits, const std::function<void(wxImage &, int)> &draw)
{
    *descriptor->name = wxString::FromUTF8(name);
    *descriptor->helpText = wxString::FromUTF8(helpText);
    descriptor->flags = flags;
    descriptor->interfaceBits = interfaceBits;
    // Bitmaps need the host's running wx application (they are made once per
    // library and kept for the whole run).
    if (!wxTheApp || !draw)
        return;
    // Both bitmaps are shared by later calls in this library, so the draw function of the first
    // call that gets this far decides the images.
    static wxBitmap *toolbar = nullptr;
    static wxBitmap *tree = nullptr;
    if (!toolbar) {
        wxImage big(24, 24);
        big.SetRGB(wxRect(0, 0, 24, 24), 255, 255, 255);
        draw(big, 24);
        toolbar = new wxBitmap(big);
        wxImage small(15, 15);
        small.SetRGB(wxRect(0, 0, 15, 15), 255, 255, 255);
        // draw runs again at the smaller size instead of the big image being scaled, so it has to
        // derive its coordinates from the size it receives.
        draw(small, 15);
        tree = new wxBitmap(small);
    }
    descriptor->toolbarImage = toolbar;
    descriptor->treeIcon = tree;
}

geometryPoint point(double x, double y, double z, unsigned char flags)
{
    // Value-initialising first clears the fields that are not set here.
    geometryPoint p{};
    p.x = x;
    p.y = y;
    p.z = z;
    p.flags = flags;
    return p;
}

bool setPoints(entityBase *element, const std::vector<geometryPoint> &points)
{
    const vadoHostCalls *host = calls();
    if (!host || !element)
        return false;
    // Too many points are not cut to the limit: the host is given an empty list and the caller
    // gets false.
    if (points.size() > VADO_HOST_MAX_POINTS) {
        host->element_set_points(element, nullptr, 0);
        return false;
    }
    return host->element_set_points(element, points.data(), static_cast<uint32_t>(points.size())) == 0;
}

bool setPairs(entityBase *element, const std::vector<geometryPair> &pairs)
{
    const vadoHostCalls *host = calls();
    if (!host || !element)
        return false;
    // Handled as in setPoints, with an empty list in place of a shortened one.
    if (pairs.size() > VADO_HOST_MAX_PAIRS) {
        host->element_set_pairs(element, nullptr, 0);
        return false;
    }
    return host->element_set_pairs(element, pairs.data(), static_cast<uint32_t>(pairs.size())) == 0;
}

geometryPair pointHandle(double x, double y, double z, unsigned char flags)
{
    // A handle is a pair whose two ends coincide. The flags travel in index, so code that reads a
    // pair of this kind must not take index for a position in a list.
    geometryPair p{};
    p.x0 = p.x1 = x;
    p.y0 = p.y1 = y;
    p.z0 = p.z1 = z;
    p.kind = 4;
    p.index = flags;
    return p;
}

// True only when a page is seen for the first time since the last claim, which tells the caller to
// build its fields. A null page leaves the current claim alone.
bool claimPanelPage(panelPageRef &panelPage, wxWindow *page)
{
    if (!page || page == panelPage.get())
        return false;
    panelPage = page;
    return true;
}

wxString translationFile(const wxString &pluginFolder, const wxString &localeName)
{
    if (pluginFolder.empty() || localeName.empty())
        return wxString();
    const wxString base = pluginFolder + "/../translations/plugins_";
    // The full name is tried before the bare language: "de_AT" looks for plugins_de_AT.property,
    // then plugins_de.property. A name without an underscore yields the same path twice, which
    // does no harm.
    for (const wxString &name : {localeName, localeName.BeforeFirst('_')}) {
        const wxString path = base + name + ".property";
        if (wxFileName::FileExists(path))
            return path;
    }
    return wxString();
}

namespace {

// The locale the user's texts are in: the first of the variables that name
// one, without its code set or modifier; empty for C and POSIX.
wxString messageLocale()
{
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        wxString value;
        // A variable that is set but empty counts as unset, and the next one is asked.
        if (!wxGetEnv(variable, &value) || value.empty())
            continue;
        // The suffixes go before the comparison, so "C.UTF-8" is recognised as C. "de_DE.UTF-8"
        // becomes "de_DE".
        value = value.BeforeFirst('.').BeforeFirst('@');
        return value == "C" || value == "POSIX" ? wxString() : value;
    }
    return wxString();
}

// The folder this plug-in library lies in.
wxString ownFolder()
{
    Dl_info info{};
    // The address of a function in this library makes dladdr report the library's own path, not
    // that of the host program.
    if (!dladdr(reinterpret_cast<void *>(&messageLocale), &info) || !info.dli_fname)
        return wxString();
    return wxPathOnly(wxString::FromUTF8(info.dli_fname));
}

const std::map<wxString, wxString> &translationTable()
{
    // Read once, on the first use, and kept; later changes to the locale or the file have no
    // effect. If the file is missing the table is empty and texts stay English.
    static const std::map<wxString, wxString> table = [] {
        std::map<wxString, wxString> lines;
        const wxString path = translationFile(ownFolder(), messageLocale());
        wxTextFile file;
        if (path.empty() || !file.Open(path, wxConvUTF8))
            return lines;
        for (wxString line = file.GetFirstLine(); !file.Eof(); line = file.GetNextLine()) {
            // Trimming comes before the search, so an entry with nothing after " = " loses its
            // separator and is ignored, leaving the English text in place.
            line.Trim(true);
            // The first separator counts: "a = b = c" maps "a" to "b = c". An English text that
            // itself contains " = " therefore cannot be a key.
            const size_t split = line.find(" = ");
            if (!line.empty() && line[0] != '#' && split != wxString::npos && split > 0)
                lines[line.substr(0, split)] = line.substr(split + 3);
        }
        return lines;
    }();
    return table;
}

} // namespace

// The English text is itself the key and has to match the file's entry exactly. A text without an
// entry is returned unchanged.
wxString translate(const char *text)
{
    const wxString english = wxString::FromUTF8(text);
    const auto &table = translationTable();
    const auto found = table.find(english);
    return found == table.end() ? english : found->second;
}

bool panelShows(const wxWindow *panelPage, const entityBase *element)
{
    // pageOf gives null without a host or page, so the null test keeps a missing panel from
    // matching an element that has no page.
    return panelPage && pageOf(element) == panelPage;
}

wxFlexGridSizer *fieldGrid()
{
    // Two columns, label and field. Only the second one grows, so added width goes to the fields.
    auto *grid = new wxFlexGridSizer(2, wxSize(4, 4));
    grid->AddGrowableCol(1);
    return grid;
}

void buildFieldPanel(panelPageRef &panelPage, wxWindow *page, const std::function<void(wxWindow *, wxSizer *)> &fill)
{
    // Claiming comes first, so a repeated call for the same page adds no second set of fields.
    if (!claimPanelPage(panelPage, page))
        return;
    wxFlexGridSizer *grid = fieldGrid();
    fill(page, grid);
    // The page takes ownership of the grid and deletes it, so it is not freed here.
    page->SetSizer(grid);
}

namespace {

// What a number field showed last, and how finely it shows it.
struct shownNumber : wxClientData {
    double value = 0;
    double resolution = 1; // one unit of the last digit shown
};

// The cast is unchecked: a field passed here must carry a shownNumber, as numberField attaches, or
// no client object.
shownNumber *shownOf(wxSpinCtrlDouble *field)
{
    return field ? static_cast<shownNumber *>(field->GetClientObject()) : nullptr;
}

// The field's text as a number: the whole text, blanks around it allowed,
// with '.' or ',' as the decimal mark; never a partial read such as the 12
// of "12abc".
bool readNumber(const wxString &text, double *value)
{
    std::string digits = wxString(text).Trim(true).Trim(false).ToStdString();
    std::replace(digits.begin(), digits.end(), ',', '.');
    // std::from_chars does not accept a leading plus sign. It also ignores the locale, so the
    // comma is turned into a point above: " +1,5 " is read as 1.5.
    if (!digits.empty() && digits[0] == '+')
        digits.erase(0, 1);
    double read = 0;
    const char *end = digits.data() + digits.size();
    const auto result = std::from_chars(digits.data(), end, read);
    // The end test refuses leftovers: "1.234,5" becomes "1.234.5", where reading stops after
    // 1.234. The finite test is needed because from_chars accepts "inf" and "nan".
    if (digits.empty() || result.ec != std::errc() || result.ptr != end || !std::isfinite(read))
        return false;
    if (value)
        *value = read;
    return true;
}

bool textIsNumber(const wxString &text)
{
    return readNumber(text, nullptr);
}

// Puts the shown value back when the text cannot be read; true when the
// text is usable.
bool acceptText(wxSpinCtrlDouble *field)
{
    if (textIsNumber(field->GetTextValue()))
        return true;
    if (shownNumber *shown = shownOf(field))
        field->SetValue(shown->value);
    return false;
}

} // namespace

void showNumber(wxSpinCtrlDouble *field, double value)
{
    if (!field)
        return;
    // The exact value is remembered even if the field rounds it. With two digits, 1.23456 shows as
    // 1.23; leaving the field finds a difference of 0.00456, below 0.005, and reports no edit.
    field->SetValue(value);
    if (shownNumber *shown = shownOf(field))
        shown->value = value;
}

wxTextCtrl *textField(wxWindow *page, wxSizer *sizer, const char *name, const wxString &label, size_t maxLength,
                      std::function<void(const wxString &)> onChange)
{
    sizer->Add(new wxStaticText(page, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    // Without wxTE_PROCESS_ENTER the field would send no wxEVT_TEXT_ENTER, and Enter would not
    // commit.
    auto *field = new wxTextCtrl(page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER,
                                 wxDefaultValidator, name);
    field->SetMaxLength(static_cast<unsigned long>(maxLength));
    sizer->Add(field, 1, wxEXPAND | wxALL, 3);
    // Enter and leaving the field both commit the text, as the host's own
    // fields do; onChange tells an unchanged text from an edit.
    auto commit = [field, maxLength, onChange]() { onChange(field->GetValue().Left(maxLength)); };
    field->Bind(wxEVT_TEXT_ENTER, [commit](wxCommandEvent &) { commit(); });
    field->Bind(wxEVT_KILL_FOCUS, [commit](wxFocusEvent &event) {
        commit();
        // Skip lets the toolkit do its own focus handling, which a consumed event would prevent.
        event.Skip();
    });
    return field;
}

// min must not exceed max, since std::clamp requires it. The field starts at min, and that value
// is remembered as shown, so it is not reported.
wxSpinCtrlDouble *numberField(wxWindow *page, wxSizer *sizer, const char *name, const wxString &label, double min,
                              double max, double increment, unsigned digits, std::function<void(double)> onChange)
{
    sizer->Add(new wxStaticText(page, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    auto *field = new wxSpinCtrlDouble(page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                       wxSP_ARROW_KEYS | wxTE_PROCESS_ENTER, min, max, min, increment, name);
    field->SetDigits(digits);
    auto *shown = new shownNumber;
    shown->value = field->GetValue();
    // Two digits give 0.01, so the edit test below ignores differences under 0.005.
    shown->resolution = std::pow(10.0, -static_cast<double>(digits));
    // The field owns the object from here and deletes it with itself.
    field->SetClientObject(shown);
    sizer->Add(field, 1, wxEXPAND | wxALL, 3);
    // A value is an edit only when it differs from the shown one by more
    // than the rounding of the display.
    auto report = [field, onChange](double value) {
        shownNumber *shown = shownOf(field);
        if (!std::isfinite(value) || (shown && std::fabs(value - shown->value) < shown->resolution / 2))
            return;
        // Stored before onChange runs, so an event raised from inside it, or leaving the field
        // after Enter, does not report the same value again.
        if (shown)
            shown->value = value;
        onChange(value);
    };
    field->Bind(wxEVT_SPINCTRLDOUBLE, [field, report](wxSpinDoubleEvent &event) {
        if (acceptText(field))
            report(event.GetValue());
    });
    field->Bind(wxEVT_TEXT_ENTER, [field, report](wxCommandEvent &) {
        if (acceptText(field))
            report(field->GetValue());
    });
    // Leaving the field commits what was typed, as Enter does, clamped to
    // the field's range. The toolkit would take text it cannot read for the
    // minimum; the shown value comes back first.
    field->Bind(wxEVT_KILL_FOCUS, [field, report, min, max](wxFocusEvent &event) {
        // The text is parsed directly, so a number typed beyond the range is seen as typed and
        // then limited: 150 in a field of 0 to 100 reports 100. Text that cannot be read reports
        // nothing.
        double typed = 0;
        if (acceptText(field) && readNumber(field->GetTextValue(), &typed))
            report(std::clamp(typed, min, max));
        event.Skip();
    });
    return field;
}

} // namespace qvplugin
