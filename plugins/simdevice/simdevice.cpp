// A simulated device behind the IO plug-in interface: a scanner controller
// card (SIMDEV_KIND 1) or a motion controller (SIMDEV_KIND 2), built from
// this one source into several libraries.
//
// Each instance keeps its configuration as key/value pairs (the stored
// configuration block and the "tova-config" dialog description cover them),
// and once initialised runs a worker thread of its own:
//  - the card queues every block it receives on binary input 7 and runs
//    the queue when an execute block arrives: it reports busy on digital
//    output 6, spends the configured time on each block, passes motion
//    blocks on through binary output 7, and reports idle;
//  - the motion controller runs each motion block as a move between a busy
//    and an idle report, and passes every other block on through binary
//    output 7.
// A stop request (numeric input 6) ends the running work at once and drops
// what is queued. Every block is checked against its layout (a malformed
// one is refused with IO_ERR_INVALID_DATA).
//
// Test controls (SIMDEV_TEST_CONTROLS): the test builds of this source, and
// only they, keep a transcript of every event and decoded block and export
// the qv_simdev_ functions that read it and make the device refuse, hang or
// combine its reports. The libraries staged beside the programs are built
// without them: they export the tova_ interface and nothing else.
//
// Variants (compile definitions): SIMDEV_REFUSE_INIT (tova_init fails with
// IO_ERR_DEVICE), SIMDEV_HIDDEN (capability IO_CAP_HIDDEN), SIMDEV_NO_NAME
// (no tova_get_name), SIMDEV_WRONG_KIND (the record reports kind 7),
// SIMDEV_NO_CALLBACK (no IO_CAP_CALLBACK), SIMDEV_CORRUPT (IO_CAP_CALLBACK
// without tova_set_io_callback), SIMDEV_NAME (another display name).
//
// The configuration key "logBlocks" 0 keeps received blocks out of the
// transcript (the device events stay), for jobs too long to record.
//
// The key "transcriptFile" names a file that the device, from its
// initialisation on (which empties the file), writes every block it
// receives into, one line each, as the transcript describes it but with
// all of a vector block's points: what a job sent, for a user to see and
// for a test that drives the program to read back.

#include "ioPluginInterface.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#ifndef SIMDEV_KIND
#define SIMDEV_KIND 1
#endif

#define SIMDEV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr bool isCard = SIMDEV_KIND == 1;
// A test build: the transcript is kept and the qv_simdev_ controls are
// exported. Without them nothing can change the controls' state below, and
// the device only does what a device does.
#ifdef SIMDEV_TEST_CONTROLS
constexpr bool testControls = true;
#else
constexpr bool testControls = false;
#endif
constexpr uint32_t maxBlockSize = 256u << 20; // larger blocks are refused
constexpr size_t maxTranscript = 8u << 20;

// ---- the transcript ---------------------------------------------------------------

std::mutex transcriptMutex;
std::string transcript;

void note(int serial, const char *format, ...) __attribute__((format(printf, 2, 3)));
void note(int serial, const char *format, ...)
{
    if (!testControls)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(transcriptMutex);
    if (transcript.size() > maxTranscript)
        return;
    transcript += '#';
    transcript += std::to_string(serial);
    transcript += ' ';
    transcript += text;
    transcript += '\n';
}

// ---- test controls ----------------------------------------------------------------

std::mutex controlMutex;

// A device that does not answer (qv_simdev_hang): the calls held wait here
// until they are released.
std::mutex hangMutex;
std::condition_variable hangReleased;
// The kinds of call held (qv_simdev_hang_calls): a bit each.
enum : unsigned {
    HANG_BLOCKS = 1, // tova_set_bin_value
    HANG_STOPS = 2, // tova_set_num_value
    HANG_CREATE = 4, // tova_create_instance2
    HANG_INIT = 8, // tova_init
    HANG_EXIT = 16, // tova_exit
    HANG_CONFIG_INFO = 32, // tova_get_config_info_data
    HANG_ERROR_MESSAGE = 64, // tova_get_error_message
    HANG_NAME = 128, // tova_get_name
    HANG_CAPABILITIES = 256 // tova_get_capabilities
};
unsigned hangCalls = 0;
int heldCalls = 0;
// Calls held so far, never going down: a test tells by it that a call it
// waits for is the one held.
int heldEver = 0;

void holdWhileHung(unsigned kind)
{
    if (!testControls)
        return;
    std::unique_lock<std::mutex> lock(hangMutex);
    if (!(hangCalls & kind))
        return;
    ++heldCalls;
    ++heldEver;
    hangReleased.wait(lock, [&] { return !(hangCalls & kind); });
    --heldCalls;
}
// One block call held by its number (qv_simdev_hold_block): the holdAt-th
// tova_set_bin_value after the control was set waits until the control is
// cleared; guarded by hangMutex.
int holdAt = 0;
int blockCallsSinceArmed = 0;

void holdNumberedBlock()
{
    if (!testControls)
        return;
    std::unique_lock<std::mutex> lock(hangMutex);
    if (holdAt == 0 || ++blockCallsSinceArmed != holdAt)
        return;
    ++heldCalls;
    ++heldEver;
    hangReleased.wait(lock, [&] { return holdAt == 0; });
    --heldCalls;
}
// A call refused on purpose (qv_simdev_refuse_block, qv_simdev_refuse_init):
// after `skip` calls that pass, the next fails with `code`; guarded by
// controlMutex.
struct refusal {
    int skip = 0;
    int code = 0;
    std::string message; // what tova_get_error_message gives for IO_ERR_PLUGIN_OWN
};
refusal blockRefusal;
refusal initRefusal;
std::atomic<bool> combineReports{false};
std::atomic<int> liveInstances{0};
std::atomic<int> nextSerial{1};

// ---- big-endian fields ----------------------------------------------------------------

int32_t be32(const uint8_t *at)
{
    return static_cast<int32_t>(uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3]);
}
uint16_t be16(const uint8_t *at)
{
    return static_cast<uint16_t>(at[0] << 8 | at[1]);
}
void putBE32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// ---- configuration ------------------------------------------------------------------

struct paramSpec {
    const char *key;
    char type; // 'i' integer, 'f' decimal, 's' text
    const char *defaultValue;
    double min, max;
    int kinds; // 1 card, 2 motion controller, 3 both
};

const paramSpec params[] = {
    {"fieldSize", 'i', "100", 1, 100000000, 1}, // the dialog offers up to 2000
    {"originX", 'i', "-50", -100000, 100000, 1},
    {"originY", 'i', "50", -100000, 100000, 1},
    {"dimensions", 'i', "1", 0, 2, 1}, // option: 1 "2D", 2 "3D"
    {"laserKind", 'i', "1", 0, 3, 1}, // option: 1 CO2, 2 YAG, 3 fibre
    {"executionTime", 'f', "2.0", 0, 10000, 1}, // ms per block
    {"pilotLowColour", 'i', "255", 0, 0xFFFFFF, 1},
    {"pilotHighColour", 'i', "65280", 0, 0xFFFFFF, 1},
    {"markLow", 'i', "0", -2147483648.0, 2147483647.0, 1},
    {"markHigh", 'i', "1", -2147483648.0, 2147483647.0, 1},
    {"correctionX", 'f', "1.0", 0.5, 2.0, 1},
    {"correctionY", 'f', "1.0", 0.5, 2.0, 1},
    {"axisA", 'i', "1", -2147483648.0, 2147483647.0, 2}, // checkboxes: the axis is offered
    {"axisB", 'i', "1", -2147483648.0, 2147483647.0, 2},
    {"axisC", 'i', "0", -2147483648.0, 2147483647.0, 2},
    {"maxSpeedA", 'i', "200", 0, 100000, 2}, // mm/s
    {"maxSpeedB", 'i', "200", 0, 100000, 2},
    {"maxSpeedC", 'i', "50", 0, 100000, 2},
    {"forwardToCard", 'i', "0", -2147483648.0, 2147483647.0, 2},
    {"forwardFromCard", 'i', "0", -2147483648.0, 2147483647.0, 2},
    {"moveTime", 'f', "20.0", 0, 60000, 2}, // ms per move
    {"axisCKind", 'i', "1", 0, 2, 2}, // option: 1 linear, 2 rotary
    {"sampleIndex", 'i', "0", 0, 15, 2},
    {"deviceName", 's', "SIM-0001", 1, 31, 3},
    {"logBlocks", 'i', "1", -2147483648.0, 2147483647.0, 3},
    {"remoteControl", 'i', "0", -2147483648.0, 2147483647.0, 3},
    {"beamColour", 'i', "255", 0, 0xFFFFFF, 3},
    {"calibrationFile", 's', "", 0, 0, 3},
    {"transcriptFile", 's', "", 0, 0, 3},
    {"workDirectory", 's', "", 0, 0, 3},
    {"labelFont_pointsize", 'i', "10", 0, 1000, 3},
    {"labelFont_style", 'i', "90", 0, 1000, 3},
    {"labelFont_weight", 'i', "92", 0, 1000, 3},
    {"labelFont_facename", 's', "Sans", 0, 0, 3},
    {"comment", 's', "", 0, 0, 3},
    {"scaleFactor", 'f', "1", -1.7e308, 1.7e308, 3}, // no limits in the dialog
    {"sectionNote", 's', "", 0, 0, 3}, // no type: always written back empty
    {"probeChannel", 'i', "0", 0, 9, 1}, // its value column shows no control
};

const paramSpec *findParam(const std::string &key)
{
    for (const paramSpec &p : params)
        if ((p.kinds & SIMDEV_KIND) && key == p.key)
            return &p;
    return nullptr;
}

bool parseNumber(const std::string &text, double *value)
{
    std::string t = text;
    std::replace(t.begin(), t.end(), ',', '.'); // a decimal comma from the dialog
    size_t start = t.find_first_not_of(" \t");
    if (start == std::string::npos)
        return false;
    const char *first = t.data() + start;
    const char *last = t.data() + t.size();
    if (*first == '+')
        ++first;
    auto result = std::from_chars(first, last, *value);
    return result.ec == std::errc() && result.ptr == last;
}

// A value fit for the key, normalised; false when it is not.
bool acceptValue(const paramSpec &p, const std::string &text, std::string *normalised)
{
    if (p.type == 's') {
        // Texts: min and max are their least and most bytes (max 0: any).
        if (text.size() > 1999 || text.size() < p.min || (p.max > 0 && text.size() > p.max))
            return false;
        *normalised = text;
        return true;
    }
    double value;
    if (!parseNumber(text, &value) || value < p.min || value > p.max)
        return false;
    if (p.type == 'i') {
        if (value != static_cast<double>(static_cast<long long>(value)))
            return false;
        *normalised = std::to_string(static_cast<long long>(value));
    } else {
        char buffer[64];
        auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
        *normalised = std::string(buffer, r.ptr);
    }
    return true;
}

// ---- the plug-in's own texts -------------------------------------------------------------

// The host translates the description's labels, units, list entries, page
// names and help texts, and our name, with its own table. The titles of
// parameter pages and the file filters it shows as they are, so the plug-in
// gives those in the user's language itself: from the lines of
// "translations/plugins_<locale>.property" (or "_<language>") beside its
// folder, the file our element plug-ins read for their panels. A text
// without a line there stays English.

// The locale the user's texts are in: the first of the variables that name
// one, without its code set or modifier; empty for C and POSIX.
std::string messageLocale()
{
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *value = std::getenv(variable);
        if (!value || !*value)
            continue;
        std::string name(value);
        name = name.substr(0, name.find_first_of(".@"));
        return name == "C" || name == "POSIX" ? std::string() : name;
    }
    return std::string();
}

// The folder this library lies in, with its trailing slash; empty when it
// cannot be told.
std::string ownFolder()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&messageLocale), &info) || !info.dli_fname)
        return std::string();
    const std::string path(info.dli_fname);
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

using textTable = std::map<std::string, std::string>;

// The lines of the user's file ("English = translation"); none when there
// is no file for the locale.
textTable ownTexts()
{
    textTable table;
    const std::string locale = messageLocale();
    const std::string folder = ownFolder();
    if (locale.empty() || folder.empty())
        return table;
    for (const std::string &name : {locale, locale.substr(0, locale.find('_'))}) {
        std::FILE *file = std::fopen((folder + "../translations/plugins_" + name + ".property").c_str(), "r");
        if (!file)
            continue;
        char buffer[1024];
        while (std::fgets(buffer, sizeof buffer, file)) {
            std::string line(buffer);
            line.erase(line.find_last_not_of(" \t\r\n") + 1);
            const size_t split = line.find(" = ");
            if (!line.empty() && line[0] != '#' && split != std::string::npos && split > 0)
                table[line.substr(0, split)] = line.substr(split + 3);
        }
        std::fclose(file);
        break;
    }
    return table;
}

std::string xmlEscaped(const std::string &text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The text in the user's language, escaped for the description.
std::string ownText(const textTable &table, const char *english)
{
    const auto found = table.find(english);
    return xmlEscaped(found == table.end() ? std::string(english) : found->second);
}

// ---- the dialog description ------------------------------------------------------------

// A 1 x 1 PNG, the plug-in's picture.
const char *const flowImage =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

std::string configXml()
{
    const textTable own = ownTexts();
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tova-config>\n";
    x += std::string(" <flowimage>") + flowImage + "</flowimage>\n <dialogue>\n";
    if (isCard) {
        x +=
            "  <general>\n"
            "   <param text=\"Field size\"><name>fieldSize</name><type>integer</type><default>100</default>"
            "<min>1</min><max>2000</max><unit>mm</unit></param>\n"
            "   <param text=\"Field origin X\"><name>originX</name><type>integer</type><default>-50</default>"
            "<min>-100000</min><max>100000</max><unit>mm</unit></param>\n"
            "   <param text=\"Field origin Y\"><name>originY</name><type>integer</type><default>50</default>"
            "<min>-100000</min><max>100000</max><unit>mm</unit></param>\n"
            "   <param text=\"Marking\"><name>dimensions</name><type>option</type><value>2D</value>"
            "<value>3D</value><default>1</default></param>\n"
            "   <param text=\"Laser type\"><name>laserKind</name><type>option</type><value>CO2</value>"
            "<value>YAG</value><value>Fibre</value><default>1</default></param>\n"
            "  </general>\n"
            "  <stdpanel text=\"Timing\"><name>Timing</name>\n"
            "   <param text=\"Execution time per block\"><name>executionTime</name><type>float</type>"
            "<default>2.0</default><min>0</min><max>10000</max><unit>ms</unit></param>\n"
            "  </stdpanel>\n"
            "  <dualpanel text=\"Inputs\"><name>Digital inputs</name>\n"
            "   <param text=\"Pilot colour\"><name>pilotLowColour</name><type>colorbutton</type>"
            "<default>255</default></param>\n"
            "   <param><name>pilotHighColour</name><type>colorbutton</type><default>65280</default></param>\n"
            "   <param text=\"Marking enabled\"><name>markLow</name><type>checkbox</type><default>0</default></param>\n"
            "   <param><name>markHigh</name><type>checkbox</type><default>1</default></param>\n"
            "  </dualpanel>\n"
            "  <parampanel text=\"" +
            ownText(own, "Correction") +
            "\">\n"
            "   <param text=\"Correction X\"><paramcol name=\"correctionX\" type=\"float\" default=\"1.0\" "
            "min=\"0.5\" max=\"2\"/><valuecol type=\"float\" min=\"-100\" max=\"100\" unit=\"mm\"/></param>\n"
            "   <param text=\"Correction Y\"><paramcol name=\"correctionY\" type=\"float\" default=\"1.0\" "
            "min=\"0.5\" max=\"2\"/><valuecol type=\"float\" min=\"-100\" max=\"100\" unit=\"mm\"/></param>\n"
            "   <param text=\"Probe channel\"><paramcol name=\"probeChannel\" type=\"integer\" default=\"0\" "
            "min=\"0\" max=\"9\"/><valuecol type=\"string\"/></param>\n"
            "  </parampanel>\n";
    } else {
        x += "  <general>\n"
             "   <param text=\"Axis A\"><name>axisA</name><type>checkbox</type><default>1</default></param>\n"
             "   <param text=\"Axis B\"><name>axisB</name><type>checkbox</type><default>1</default></param>\n"
             "   <param text=\"Axis C\"><name>axisC</name><type>checkbox</type><default>0</default></param>\n"
             "   <param text=\"Maximum speed A\"><name>maxSpeedA</name><type>integer</type><default>200</default>"
             "<min>0</min><max>100000</max><unit>mm/s</unit></param>\n"
             "   <param text=\"Maximum speed B\"><name>maxSpeedB</name><type>integer</type><default>200</default>"
             "<min>0</min><max>100000</max><unit>mm/s</unit></param>\n"
             "   <param text=\"Maximum speed C\"><name>maxSpeedC</name><type>integer</type><default>50</default>"
             "<min>0</min><max>100000</max><unit>mm/s</unit></param>\n"
             "   <param text=\"Axis C moves\"><name>axisCKind</name><type>option</type><value>Linear</value>"
             "<value>Rotary</value><default>1</default></param>\n"
             "  </general>\n"
             "  <stdpanel text=\"Timing\"><name>Timing</name>\n"
             "   <param text=\"Time per move\"><name>moveTime</name><type>float</type><default>20.0</default>"
             "<min>0</min><max>60000</max><unit>ms</unit></param>\n"
             "  </stdpanel>\n"
             "  <dualpanel text=\"Forwarding\"><name>Forwarding</name>\n"
             "   <param text=\"Pass blocks on\"><name>forwardToCard</name><type>checkbox</type>"
             "<default>0</default></param>\n"
             "   <param><name>forwardFromCard</name><type>checkbox</type><default>0</default></param>\n"
             "  </dualpanel>\n"
             "  <parampanel text=\"" +
             ownText(own, "Positions") +
             "\">\n"
             "   <param text=\"Sample\"><paramcol name=\"sampleIndex\" type=\"integer\" default=\"0\" min=\"0\" "
             "max=\"15\"/><valuecol type=\"integer\" min=\"-100000\" max=\"100000\" unit=\"µm\"/></param>\n"
             "  </parampanel>\n";
    }
    x +=
        "  <stdpanel text=\"Device\"><name>Device</name>\n"
        "   <param text=\"Device name\"><name>deviceName</name><type>string</type><default>SIM-0001</default>"
        "<min>1</min><max>31</max></param>\n"
        "   <param text=\"Log every block\"><name>logBlocks</name><type>checkbox</type><default>1</default></param>\n"
        "   <param text=\"Remote control\"><name>remoteControl</name><type>enablepanel</type>"
        "<default>0</default></param>\n"
        "   <param text=\"Beam colour\"><name>beamColour</name><type>colorbutton</type><default>255</default></param>\n"
        "   <param text=\"Calibration file\"><name>calibrationFile</name><type>fileload</type><default></default>"
        "<ffilter>" +
        ownText(own, "Calibration tables (*.ctb)") +
        "|*.ctb</ffilter></param>\n"
        "   <param text=\"Transcript file\"><name>transcriptFile</name><type>filesave</type><default></default>"
        "<ffilter>" +
        ownText(own, "Text files (*.txt)") +
        "|*.txt</ffilter></param>\n"
        "   <param text=\"Work "
        "directory\"><name>workDirectory</name><type>dirselect</type><default></default></param>\n"
        "   <param text=\"Label font\"><name>labelFont</name><type>fontbutton</type><pointsize>10</pointsize>"
        "<style>90</style><weight>92</weight><face>Sans</face></param>\n"
        "   <param "
        "text=\"Comment\"><name>comment</name><type>string</type><default></default><state>disabled</state></param>\n"
        "   <param text=\"Scale factor\"><name>scaleFactor</name><type>float</type><default>1</default></param>\n"
        "   <param text=\"Notes\"><name>sectionNote</name></param>\n"
        "  </stdpanel>\n"
        "  <helppanel>\n"
        "   <IN6>Stop request (numeric)</IN6>\n"
        "   <IN7>Device blocks</IN7>\n"
        "   <OUT6>Busy state</OUT6>\n"
        "   <OUT7>Blocks passed on to the other devices</OUT7>\n"
        "  </helppanel>\n"
        " </dialogue>\n</tova-config>\n";
    return x;
}

// Replaces the text between `open` and `close` found after `from` within
// [from, end); false when there is none.
bool replaceBetween(std::string &x, size_t from, size_t end, const std::string &open, const std::string &close,
                    const std::string &value)
{
    const size_t a = x.find(open, from);
    if (a == std::string::npos || a >= end)
        return false;
    const size_t b = x.find(close, a + open.size());
    if (b == std::string::npos || b > end)
        return false;
    x.replace(a + open.size(), b - a - open.size(), xmlEscaped(value));
    return true;
}

// The description with the instance's current values as the defaults, so
// that the dialog opens on what the device holds.
std::string configXmlWith(const std::map<std::string, std::string> &config)
{
    std::string x = configXml();
    size_t at = 0;
    for (;;) {
        while ((at = x.find("<param", at)) != std::string::npos && x[at + 6] != ' ' && x[at + 6] != '>')
            at += 6; // "<paramcol", "<parampanel"
        if (at == std::string::npos)
            break;
        size_t end = x.find("</param>", at);
        if (end == std::string::npos)
            break;
        std::string key;
        const size_t named = x.find("<name>", at);
        const size_t attribute = x.find("name=\"", at);
        if (named < end)
            key = x.substr(named + 6, x.find("</name>", named) - named - 6);
        else if (attribute < end)
            key = x.substr(attribute + 6, x.find('"', attribute + 6) - attribute - 6);
        auto value = [&](const std::string &k) {
            auto found = config.find(k);
            return found == config.end() ? std::string() : found->second;
        };
        if (config.count(key)) {
            if (!replaceBetween(x, at, end, "<default>", "</default>", value(key)))
                replaceBetween(x, at, end, "default=\"", "\"", value(key));
        } else if (config.count(key + "_pointsize")) {
            replaceBetween(x, at, end, "<pointsize>", "</pointsize>", value(key + "_pointsize"));
            end = x.find("</param>", at);
            replaceBetween(x, at, end, "<style>", "</style>", value(key + "_style"));
            end = x.find("</param>", at);
            replaceBetween(x, at, end, "<weight>", "</weight>", value(key + "_weight"));
            end = x.find("</param>", at);
            replaceBetween(x, at, end, "<face>", "</face>", value(key + "_facename"));
        }
        at = x.find("</param>", at) + 8;
    }
    return x;
}

// ---- instances ------------------------------------------------------------------------

struct task {
    enum kind { job, move, passOn } what;
    std::vector<std::vector<uint8_t>> blocks;
};

struct simInstance {
    int serial;
    uint32_t flags;
    std::mutex mutex;
    std::condition_variable wake;
    std::map<std::string, std::string> config;
    std::vector<uint8_t> saveBuffer;
    std::string xmlBuffer; // the description tova_get_config_data handed out
    std::string errorMessage;
    tova_io_callback callback = nullptr;
    uint32_t callbackId = 0;
    std::thread worker;
    bool running = false;
    bool quit = false;
    unsigned stopGeneration = 0;
    std::vector<std::vector<uint8_t>> pending; // card: blocks since the last execute
    std::deque<task> tasks;
    std::atomic<uint8_t> busy{0};
    // "logBlocks": every block received is decoded into the transcript;
    // off, blocks leave no trace there (a null transcript for long jobs).
    std::atomic<bool> logBlocks{true};
    // "transcriptFile", open from the initialisation to the exit.
    std::mutex fileMutex;
    std::FILE *transcriptFile = nullptr;
    // Binary output 7: the block announced last, until released.
    std::mutex outputMutex;
    void *output = nullptr;
};

std::string configValue(simInstance *s, const char *key)
{
    std::lock_guard<std::mutex> lock(s->mutex);
    auto found = s->config.find(key);
    return found == s->config.end() ? std::string() : found->second;
}

double configNumber(simInstance *s, const char *key)
{
    double value = 0;
    parseNumber(configValue(s, key), &value);
    return value;
}

void resetConfig(simInstance *s)
{
    s->config.clear();
    for (const paramSpec &p : params) {
        std::string value = p.defaultValue;
        if ((p.kinds & SIMDEV_KIND) && acceptValue(p, p.defaultValue, &value))
            s->config[p.key] = value; // in the form a stored block reads back
    }
    s->logBlocks.store(true);
}

// Keeps the cached switches in step with the configuration (s->mutex held).
void configChanged(simInstance *s)
{
    auto found = s->config.find("logBlocks");
    s->logBlocks.store(found == s->config.end() || found->second != "0");
}

// Calls the host's callback without holding a lock.
void report(simInstance *s, uint32_t outputs)
{
    tova_io_callback callback;
    uint32_t id;
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        callback = s->callback;
        id = s->callbackId;
    }
    if (callback)
        callback(outputs, id);
}

void setBusy(simInstance *s, bool busy, uint32_t alsoOutputs = 0)
{
    s->busy.store(busy ? 1 : 0);
    note(s->serial, "%s", busy ? "busy" : "idle");
    report(s, IO_OUTPUT_DIGITAL(IO_DIGITAL_BUSY) | alsoOutputs);
}

// Puts a copy of the block on binary output 7 (the previous one, if the
// host never fetched it, is dropped).
void placeOutput(simInstance *s, const std::vector<uint8_t> &block)
{
    void *copy = std::malloc(block.size());
    if (!copy)
        return;
    std::memcpy(copy, block.data(), block.size());
    std::lock_guard<std::mutex> lock(s->outputMutex);
    std::free(s->output);
    s->output = copy;
}

void announce(simInstance *s, const std::vector<uint8_t> &block, uint32_t alsoOutputs = 0)
{
    placeOutput(s, block);
    note(s->serial, "pass on %u/%u", block[8], block[9]);
    report(s, IO_OUTPUT_BINARY(IO_BINARY_BLOCKS) | alsoOutputs);
}

// Waits the time, or less when a stop arrives; false when stopped.
bool spend(simInstance *s, double milliseconds, unsigned generation)
{
    std::unique_lock<std::mutex> lock(s->mutex);
    if (!(milliseconds > 0))
        return s->stopGeneration == generation && !s->quit; // no time to spend: no sleep either
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::microseconds(static_cast<long long>(std::max(0.0, milliseconds) * 1000.0));
    while (s->stopGeneration == generation && !s->quit)
        if (s->wake.wait_until(lock, until) == std::cv_status::timeout)
            break;
    return s->stopGeneration == generation && !s->quit;
}

void runJob(simInstance *s, task &t, unsigned generation)
{
    const double perBlock = configNumber(s, "executionTime");
    note(s->serial, "run job blocks=%zu", t.blocks.size());
    setBusy(s, true);
    std::vector<uint8_t> held; // the pass-on block kept for the idle report
    bool stopped = false;
    for (const std::vector<uint8_t> &block : t.blocks) {
        if (!spend(s, perBlock, generation)) {
            stopped = true;
            break;
        }
        if (block[8] == BLOCK_TYPE_DEVICE && block[9] == BLOCK_MOTION) {
            if (combineReports.load()) {
                if (!held.empty())
                    announce(s, held);
                held = block;
            } else {
                announce(s, block);
            }
        }
    }
    note(s->serial, "%s", stopped ? "job stopped" : "job done");
    if (!held.empty()) {
        placeOutput(s, held);
        note(s->serial, "pass on %u/%u with idle", held[8], held[9]);
        setBusy(s, false, IO_OUTPUT_BINARY(IO_BINARY_BLOCKS));
    } else {
        setBusy(s, false);
    }
}

void runMove(simInstance *s, task &t, unsigned generation)
{
    const double moveTime = configNumber(s, "moveTime");
    setBusy(s, true);
    const bool done = spend(s, moveTime, generation);
    note(s->serial, "%s", done ? "move done" : "move stopped");
    setBusy(s, false);
}

[[maybe_unused]] void workerLoop(simInstance *s)
{
    for (;;) {
        task t;
        unsigned generation;
        {
            std::unique_lock<std::mutex> lock(s->mutex);
            s->wake.wait(lock, [s] { return s->quit || !s->tasks.empty(); });
            if (s->quit)
                return;
            t = std::move(s->tasks.front());
            s->tasks.pop_front();
            generation = s->stopGeneration;
        }
        switch (t.what) {
        case task::job:
            runJob(s, t, generation);
            break;
        case task::move:
            runMove(s, t, generation);
            break;
        case task::passOn:
            announce(s, t.blocks.front());
            break;
        }
    }
}

void stopWorker(simInstance *s)
{
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        if (!s->running)
            return;
        s->quit = true;
        s->running = false;
        s->tasks.clear();
        s->pending.clear();
    }
    s->wake.notify_all();
    if (s->worker.joinable())
        s->worker.join();
    s->busy.store(0);
}

// ---- blocks -------------------------------------------------------------------------------

// The block's length when it is well-formed, else 0.
uint32_t checkedLength(const void *data)
{
    if (!data)
        return 0;
    const uint8_t *b = static_cast<const uint8_t *>(data);
    uint32_t one, total;
    std::memcpy(&one, b, 4);
    std::memcpy(&total, b + 4, 4);
    if (one != 1 || total < 32 || total > maxBlockSize)
        return 0;
    const uint8_t type = b[8], subtype = b[9];
    if (type == BLOCK_TYPE_DEVICE) {
        switch (subtype) {
        case BLOCK_VECTOR:
            return total >= 100 && total == 100u + 12u * be16(b + VECTOR_OFFSET_COUNT) ? total : 0;
        case BLOCK_EXECUTE:
            return total == 36 ? total : 0;
        case BLOCK_LASER_EXTRAS:
            return total == 116 ? total : 0;
        case BLOCK_OUTPUT_PORT:
            return total == 80 ? total : 0;
        case BLOCK_BITMAP_PARAMS:
            return total == 60 ? total : 0;
        case BLOCK_MOTION:
            return total >= MOTION_BLOCK_SIZE ? total : 0;
        default:
            return total;
        }
    }
    if (type == BLOCK_TYPE_IMAGE && subtype == BLOCK_IMAGE_8BIT) {
        uint32_t width, height, bits;
        std::memcpy(&width, b + 16, 4);
        std::memcpy(&height, b + 20, 4);
        std::memcpy(&bits, b + 24, 4);
        return bits == 8 && uint64_t(width) * height + 32 == total ? total : 0;
    }
    return total;
}

// The block as one line of text: its kind, length and fields; of a vector
// block's points the first 8 and the last, or every one with allPoints.
std::string blockText(const std::vector<uint8_t> &block, bool allPoints)
{
    const uint8_t *b = block.data();
    const uint32_t total = static_cast<uint32_t>(block.size());
    std::string text;
    auto add = [&](const char *format, auto... values) {
        char part[160];
        const int n = std::snprintf(part, sizeof part, format, values...);
        if (n > 0)
            text.append(part, std::min<size_t>(size_t(n), sizeof part - 1));
    };
    if (b[8] == BLOCK_TYPE_DEVICE && b[9] == BLOCK_VECTOR) {
        const uint32_t valid = static_cast<uint32_t>(be32(b + VECTOR_OFFSET_VALID));
        const unsigned count = be16(b + VECTOR_OFFSET_COUNT);
        add("vector len=%u valid=0x%x start=%u n=%u", total, valid, b[VECTOR_OFFSET_START], count);
        static const char *const names[] = {"power",        "frequency", "jumpSpeed", "markSpeed",   "laserOffDelay",
                                            "laserOnDelay", "jumpDelay", "markDelay", "polygonDelay"};
        for (int f = 0; f < 9; ++f)
            if (valid & (uint32_t(VECTOR_POWER) << f))
                add(" %s=%d", names[f], be32(b + VECTOR_OFFSET_PEN + 4 * f));
        const unsigned shown = allPoints ? count : std::min(count, 8u);
        for (unsigned k = 0; k < shown; ++k) {
            const uint8_t *p = b + VECTOR_OFFSET_POINTS + 12 * k;
            add(" (%d,%d,%d)", be32(p), be32(p + 4), be32(p + 8));
        }
        if (count > shown) {
            const uint8_t *p = b + VECTOR_OFFSET_POINTS + 12 * (count - 1);
            add(" ... (%d,%d,%d)", be32(p), be32(p + 4), be32(p + 8));
        }
    } else if (b[8] == BLOCK_TYPE_DEVICE && b[9] == BLOCK_EXECUTE) {
        add("execute len=%u", total);
    } else if (b[8] == BLOCK_TYPE_DEVICE && b[9] == BLOCK_LASER_EXTRAS) {
        add("extras len=%u version=%u", total, be16(b + 32));
        for (int off = 36; off <= 76; off += 4)
            add(" %d", be32(b + off));
    } else if (b[8] == BLOCK_TYPE_DEVICE && b[9] == BLOCK_OUTPUT_PORT) {
        const uint32_t port = static_cast<uint32_t>(be32(b + 32));
        add("port len=%u id=0x%x", total, port);
        switch (port) {
        case PORT_LASER1:
            add(" value=0x%x", b[36]);
            break;
        case PORT_LASER2:
            add(" value=0x%x", b[37]);
            break;
        case PORT_DIGITAL1_8:
            add(" value=0x%x mask=0x%x", b[38], b[40]);
            break;
        case PORT_DIGITAL2_8:
            add(" value=0x%x mask=0x%x", b[39], b[41]);
            break;
        case PORT_DIGITAL1_16:
            add(" value=0x%x mask=0x%x", be16(b + 42), be16(b + 46));
            break;
        case PORT_DIGITAL2_16:
            add(" value=0x%x mask=0x%x", be16(b + 44), be16(b + 48));
            break;
        default:
            add(" unknown port");
            break;
        }
    } else if (b[8] == BLOCK_TYPE_DEVICE && b[9] == BLOCK_BITMAP_PARAMS) {
        add("bitmap len=%u x=%d y=%d pitch=%d,%d mode=0x%x", total, be32(b + 32), be32(b + 36), be32(b + 44),
            be32(b + 48), static_cast<unsigned>(be32(b + 56)));
    } else if (b[8] == BLOCK_TYPE_IMAGE && b[9] == BLOCK_IMAGE_8BIT) {
        uint32_t width, height, bits;
        std::memcpy(&width, b + 16, 4);
        std::memcpy(&height, b + 20, 4);
        std::memcpy(&bits, b + 24, 4);
        uint32_t sum = 0;
        for (uint32_t i = 32; i < total; ++i)
            sum = sum * 31 + b[i];
        add("image len=%u %ux%u bpp=%u sum=%08x", total, width, height, bits, sum);
    } else if (b[8] == BLOCK_TYPE_DEVICE && b[9] == BLOCK_MOTION) {
        add("motion len=%u flags=0x%x pos=", total, b[MOTION_OFFSET_FLAGS]);
        for (int i = 0; i < 8; ++i)
            add(i ? ",%d" : "%d", be32(b + MOTION_OFFSET_POSITIONS + 4 * i));
        add(" speed=");
        for (int i = 0; i < 8; ++i)
            add(i ? ",%d" : "%d", be32(b + MOTION_OFFSET_SPEEDS + 4 * i));
    } else {
        add("block %u/%u len=%u", b[8], b[9], total);
    }
    return text;
}

void describeBlock(int serial, const std::vector<uint8_t> &block)
{
    note(serial, "block %s", blockText(block, false).c_str());
}

// One line of the transcript file, when the device writes one.
void writeToFile(simInstance *s, const std::vector<uint8_t> &block)
{
    std::lock_guard<std::mutex> lock(s->fileMutex);
    if (!s->transcriptFile)
        return;
    const std::string line = "block " + blockText(block, true) + "\n";
    std::fwrite(line.data(), 1, line.size(), s->transcriptFile);
    std::fflush(s->transcriptFile);
}

// (A variant whose initialisation always fails opens none.)
[[maybe_unused]] void openTranscriptFile(simInstance *s, const std::string &path)
{
    std::lock_guard<std::mutex> lock(s->fileMutex);
    if (s->transcriptFile || path.empty())
        return;
    s->transcriptFile = std::fopen(path.c_str(), "w");
    if (!s->transcriptFile)
        note(s->serial, "transcript file not written");
}

void closeTranscriptFile(simInstance *s)
{
    std::lock_guard<std::mutex> lock(s->fileMutex);
    if (s->transcriptFile)
        std::fclose(s->transcriptFile);
    s->transcriptFile = nullptr;
}

simInstance *asInstance(void *instance)
{
    return static_cast<simInstance *>(instance);
}

// The code of a refusal due now (0: none); the instance then has the
// refusal's message for IO_ERR_PLUGIN_OWN, none for other codes.
int refused(refusal &r, simInstance *s)
{
    if (!testControls)
        return 0;
    std::lock_guard<std::mutex> lock(controlMutex);
    if (r.code == 0)
        return 0;
    if (r.skip > 0) {
        --r.skip;
        return 0;
    }
    const int code = r.code;
    r.code = 0;
    std::lock_guard<std::mutex> instanceLock(s->mutex);
    s->errorMessage = code == IO_ERR_PLUGIN_OWN ? r.message : std::string();
    return code;
}

} // namespace

#ifdef SIMDEV_TEST_CONTROLS
// ---- test controls ---------------------------------------------------------------------

// The transcript, one event per line ("#<instance> <event>"), NUL-terminated
// in buffer; returns its full length.
SIMDEV_EXPORT size_t qv_simdev_transcript(char *buffer, size_t size)
{
    std::lock_guard<std::mutex> lock(transcriptMutex);
    if (buffer && size) {
        const size_t n = std::min(size - 1, transcript.size());
        std::memcpy(buffer, transcript.data(), n);
        buffer[n] = 0;
    }
    return transcript.size();
}

SIMDEV_EXPORT void qv_simdev_clear_transcript(void)
{
    std::lock_guard<std::mutex> lock(transcriptMutex);
    transcript.clear();
}

// After `skip` accepted blocks, the next tova_set_bin_value of any instance
// fails with `code`; for IO_ERR_PLUGIN_OWN the instance then has `message`
// (null or empty: none) for tova_get_error_message. Code 0 cancels.
SIMDEV_EXPORT void qv_simdev_refuse_block(int skip, int code, const char *message)
{
    std::lock_guard<std::mutex> lock(controlMutex);
    blockRefusal = {skip, code, message ? message : ""};
}

// The same for tova_init: the next one of any instance fails with `code`.
SIMDEV_EXPORT void qv_simdev_refuse_init(int code, const char *message)
{
    std::lock_guard<std::mutex> lock(controlMutex);
    initRefusal = {0, code, message ? message : ""};
}

// On: a card announces the last block it passes on in a job together with
// its idle report, in one callback word.
SIMDEV_EXPORT void qv_simdev_combine_reports(int on)
{
    combineReports.store(on != 0);
}

SIMDEV_EXPORT int qv_simdev_live_instances(void)
{
    return liveInstances.load();
}

// A device that stops answering in the calls named by the bits of `calls`
// (1 tova_set_bin_value, 2 the stop, 4 tova_create_instance2, 8 tova_init,
// 16 tova_exit, 32 tova_get_config_info_data, 64 tova_get_error_message):
// each such call waits without end until a later call without its bit
// releases it. A call held keeps nothing locked, so a call of another kind
// still answers.
//
// qv_simdev_hang: with blocks set, every tova_set_bin_value
// (the block call) waits without end, with stops set every stop
// (tova_set_num_value) does, until a call with the flag cleared releases
// them.
SIMDEV_EXPORT void qv_simdev_hang_calls(unsigned calls)
{
    {
        std::lock_guard<std::mutex> lock(hangMutex);
        hangCalls = calls;
    }
    hangReleased.notify_all();
}

SIMDEV_EXPORT void qv_simdev_hang(int blocks, int stops)
{
    qv_simdev_hang_calls((blocks ? HANG_BLOCKS : 0u) | (stops ? HANG_STOPS : 0u));
}

// qv_simdev_hold_block(n): the n-th block call (tova_set_bin_value) from
// now on, of any instance, waits until qv_simdev_hold_block(0) releases it;
// the calls before and after it pass.
SIMDEV_EXPORT void qv_simdev_hold_block(int nth)
{
    {
        std::lock_guard<std::mutex> lock(hangMutex);
        holdAt = nth > 0 ? nth : 0;
        blockCallsSinceArmed = 0;
    }
    hangReleased.notify_all();
}

// How many calls are held by qv_simdev_hang, qv_simdev_hang_calls or
// qv_simdev_hold_block right now.
SIMDEV_EXPORT int qv_simdev_held_calls(void)
{
    std::lock_guard<std::mutex> lock(hangMutex);
    return heldCalls;
}

// How many calls have been held since the library was loaded.
SIMDEV_EXPORT int qv_simdev_held_ever(void)
{
    std::lock_guard<std::mutex> lock(hangMutex);
    return heldEver;
}

#endif // SIMDEV_TEST_CONTROLS

// ---- the tova_ interface -----------------------------------------------------------------

SIMDEV_EXPORT void *tova_create_instance2(uint32_t flags)
{
    holdWhileHung(HANG_CREATE);
    simInstance *s = new (std::nothrow) simInstance;
    if (!s)
        return nullptr;
    s->serial = nextSerial.fetch_add(1);
    s->flags = flags;
    resetConfig(s);
    liveInstances.fetch_add(1);
    note(s->serial, "create flags=%u", flags);
    return s;
}

SIMDEV_EXPORT void *tova_create_instance(void)
{
    return tova_create_instance2(IO_INSTANCE_DEVICE);
}

SIMDEV_EXPORT void tova_delete_instance(void *instance)
{
    simInstance *s = asInstance(instance);
    if (!s)
        return;
    stopWorker(s);
    closeTranscriptFile(s);
    note(s->serial, "delete");
    std::free(s->output);
    delete s;
    liveInstances.fetch_sub(1);
}

SIMDEV_EXPORT int tova_init(void *instance)
{
    simInstance *s = asInstance(instance);
    if (!s)
        return IO_ERR_DEVICE;
    holdWhileHung(HANG_INIT);
#ifdef SIMDEV_REFUSE_INIT
    note(s->serial, "init refused %d", IO_ERR_DEVICE);
    return IO_ERR_DEVICE;
#else
    if (const int code = refused(initRefusal, s)) {
        note(s->serial, "init refused %d", code);
        return code;
    }
    openTranscriptFile(s, configValue(s, "transcriptFile"));
    std::lock_guard<std::mutex> lock(s->mutex);
    if (!s->running) {
        s->quit = false;
        try {
            s->worker = std::thread(workerLoop, s);
        } catch (...) {
            return IO_ERR_RESOURCES;
        }
        s->running = true;
    }
    note(s->serial, "init");
    return IO_OK;
#endif
}

SIMDEV_EXPORT void tova_exit(void *instance)
{
    simInstance *s = asInstance(instance);
    if (!s)
        return;
    holdWhileHung(HANG_EXIT);
    stopWorker(s);
    closeTranscriptFile(s);
    {
        // The session is over: so is what it had to say about a failure.
        std::lock_guard<std::mutex> lock(s->mutex);
        s->errorMessage.clear();
    }
    note(s->serial, "exit");
}

#ifndef SIMDEV_CORRUPT
SIMDEV_EXPORT int tova_set_io_callback(void *instance, tova_io_callback callback, uint32_t callbackId)
{
    simInstance *s = asInstance(instance);
    if (!s)
        return IO_ERR_DEVICE;
    std::lock_guard<std::mutex> lock(s->mutex);
    s->callback = callback;
    s->callbackId = callbackId;
    note(s->serial, "callback id=%u", callbackId);
    return IO_OK;
}
#endif

#ifndef SIMDEV_NO_NAME
SIMDEV_EXPORT const char *tova_get_name(void)
{
    holdWhileHung(HANG_NAME);
#ifdef SIMDEV_NAME
    return SIMDEV_NAME;
#else
    return isCard ? "Simulated scanner card" : "Simulated motion controller";
#endif
}
#endif

SIMDEV_EXPORT uint32_t tova_get_capabilities(void)
{
    holdWhileHung(HANG_CAPABILITIES);
    uint32_t caps = IO_CAP_CONFIG_WRITEBACK;
#ifndef SIMDEV_NO_CALLBACK
    caps |= IO_CAP_CALLBACK;
#endif
#ifdef SIMDEV_HIDDEN
    caps |= IO_CAP_HIDDEN;
#endif
    return caps;
}

SIMDEV_EXPORT uint32_t tova_get_input_flags(void)
{
    return IO_OUTPUT_DIGITAL(IO_NUMERIC_STOP) | IO_OUTPUT_BINARY(IO_BINARY_BLOCKS);
}

SIMDEV_EXPORT uint32_t tova_get_output_flags(void)
{
    return IO_OUTPUT_DIGITAL(IO_DIGITAL_BUSY) | IO_OUTPUT_BINARY(IO_BINARY_BLOCKS);
}

SIMDEV_EXPORT const char *tova_get_config_data(void *instance)
{
    simInstance *s = asInstance(instance);
    if (!s)
        return nullptr;
    std::lock_guard<std::mutex> lock(s->mutex);
    s->xmlBuffer = configXmlWith(s->config);
    return s->xmlBuffer.c_str();
}

SIMDEV_EXPORT int tova_set_config_data(void *instance, const char *name, const char *value)
{
    simInstance *s = asInstance(instance);
    if (!s || !name || !value)
        return IO_ERR_INVALID_DATA;
    const paramSpec *p = findParam(name);
    std::string normalised;
    if (!p || !acceptValue(*p, value, &normalised)) {
        note(s->serial, "config %s=%s refused", name, value);
        return IO_ERR_INVALID_DATA;
    }
    std::lock_guard<std::mutex> lock(s->mutex);
    s->config[p->key] = normalised;
    configChanged(s);
    note(s->serial, "config %s=%s", name, normalised.c_str());
    return IO_OK;
}

// The stored configuration: "SIMD", version 1, kind, pair count, then each
// pair as two texts (u32 big-endian length, bytes).
SIMDEV_EXPORT const void *tova_get_save_data(void *instance, uint32_t *size)
{
    simInstance *s = asInstance(instance);
    if (!s || !size)
        return nullptr;
    std::lock_guard<std::mutex> lock(s->mutex);
    std::vector<uint8_t> out = {'S', 'I', 'M', 'D'};
    putBE32(out, 1);
    putBE32(out, SIMDEV_KIND);
    putBE32(out, static_cast<uint32_t>(s->config.size()));
    for (const auto &pair : s->config)
        for (const std::string *text : {&pair.first, &pair.second}) {
            putBE32(out, static_cast<uint32_t>(text->size()));
            out.insert(out.end(), text->begin(), text->end());
        }
    s->saveBuffer.swap(out);
    *size = static_cast<uint32_t>(s->saveBuffer.size());
    return s->saveBuffer.data();
}

SIMDEV_EXPORT int tova_set_loaded_data(void *instance, uint32_t size, const void *data)
{
    simInstance *s = asInstance(instance);
    if (!s || (size && !data))
        return IO_ERR_INVALID_DATA;
    const uint8_t *b = static_cast<const uint8_t *>(data);
    size_t at = 0;
    auto u32 = [&](uint32_t *v) {
        if (size - at < 4)
            return false;
        *v = static_cast<uint32_t>(be32(b + at));
        at += 4;
        return true;
    };
    auto text = [&](std::string *t) {
        uint32_t n;
        if (!u32(&n) || n > size - at)
            return false;
        t->assign(reinterpret_cast<const char *>(b + at), n);
        at += n;
        return true;
    };
    uint32_t version, kind, count;
    std::map<std::string, std::string> loaded;
    bool ok = size >= 4 && std::memcmp(b, "SIMD", 4) == 0;
    at = 4;
    ok = ok && u32(&version) && version == 1 && u32(&kind) && kind == SIMDEV_KIND && u32(&count) && count <= 1000;
    for (uint32_t i = 0; ok && i < count; ++i) {
        std::string key, value, normalised;
        ok = text(&key) && text(&value);
        const paramSpec *p = ok ? findParam(key) : nullptr;
        if (p && acceptValue(*p, value, &normalised))
            loaded[p->key] = normalised; // unknown or unfit pairs keep their defaults
    }
    if (!ok || at != size) {
        note(s->serial, "loaded %u bytes refused", size);
        return IO_ERR_INVALID_DATA;
    }
    std::lock_guard<std::mutex> lock(s->mutex);
    resetConfig(s);
    for (auto &pair : loaded)
        s->config[pair.first] = pair.second;
    configChanged(s);
    note(s->serial, "loaded %u bytes", size);
    return IO_OK;
}

SIMDEV_EXPORT int tova_get_config_info_data(void *instance, deviceConfigInfo *info)
{
    simInstance *s = asInstance(instance);
    if (!s || !info)
        return IO_ERR_INVALID_DATA;
    holdWhileHung(HANG_CONFIG_INFO);
    const uint16_t reserved = info->reserved0E;
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->plugin00, "SIM", 3);
    info->plugin00[3] = static_cast<uint8_t>(SIMDEV_KIND);
    info->reserved0E = reserved;
#ifdef SIMDEV_WRONG_KIND
    info->deviceKind = 7;
#else
    info->deviceKind = SIMDEV_KIND;
#endif
    if (isCard) {
        info->dimensions = configNumber(s, "dimensions") == 2 ? 3 : 2;
        info->outputPorts =
            PORT_LASER1 | PORT_LASER2 | PORT_DIGITAL1_8 | PORT_DIGITAL2_8 | PORT_DIGITAL1_16 | PORT_DIGITAL2_16;
        info->portIds[0] = PORT_LASER1;
        info->portMasks[0] = 0xFF;
        info->portIds[1] = PORT_DIGITAL1_8;
        info->portMasks[1] = 0x01;
        info->laserKind = static_cast<uint32_t>(configNumber(s, "laserKind"));
        info->fieldOriginX = static_cast<int32_t>(configNumber(s, "originX"));
        info->fieldOriginY = static_cast<int32_t>(configNumber(s, "originY"));
        info->fieldSize = static_cast<int32_t>(configNumber(s, "fieldSize"));
    } else {
        static const char *const axes[] = {"axisA", "axisB", "axisC"};
        static const char *const speeds[] = {"maxSpeedA", "maxSpeedB", "maxSpeedC"};
        for (int i = 0; i < 3; ++i) {
            if (configNumber(s, axes[i]) != 0)
                info->dimensions |= static_cast<uint8_t>(1u << i);
            info->maxAxisSpeeds[i] = static_cast<int32_t>(configNumber(s, speeds[i]));
        }
        info->forwardFlags = (configNumber(s, "forwardToCard") != 0 ? FORWARD_TO_CARD : 0) |
                             (configNumber(s, "forwardFromCard") != 0 ? FORWARD_FROM_CARD : 0);
    }
    note(s->serial, "config info");
    return IO_OK;
}

SIMDEV_EXPORT int tova_read_pvalue(void *instance, double parameter, double *value)
{
    simInstance *s = asInstance(instance);
    if (!s || !value)
        return IO_ERR_INVALID_DATA;
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        if (!s->running)
            return IO_ERR_DEVICE;
    }
    // The "measured" value: what the device reads for the parameter.
    *value = isCard ? parameter * 10.0 - 10.0 : parameter * 1000.0;
    note(s->serial, "read pvalue %g -> %g", parameter, *value);
    return IO_OK;
}

SIMDEV_EXPORT int tova_set_digi_value(void *instance, uint32_t input, uint8_t value)
{
    simInstance *s = asInstance(instance);
    if (!s)
        return IO_ERR_DEVICE;
    note(s->serial, "digital in %u=%u", input, value);
    return IO_OK;
}

SIMDEV_EXPORT int tova_get_digi_value(void *instance, uint32_t output, uint8_t *value)
{
    simInstance *s = asInstance(instance);
    if (!s || !value)
        return IO_ERR_DEVICE;
    if (output != IO_DIGITAL_BUSY)
        return IO_ERR_IO_NOT_SUPPORTED;
    *value = s->busy.load();
    return IO_OK;
}

SIMDEV_EXPORT int tova_set_num_value(void *instance, uint32_t input, double value)
{
    simInstance *s = asInstance(instance);
    if (!s)
        return IO_ERR_DEVICE;
    if (input != IO_NUMERIC_STOP)
        return IO_ERR_IO_NOT_SUPPORTED;
    holdWhileHung(HANG_STOPS);
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        ++s->stopGeneration;
        s->tasks.clear();
        s->pending.clear();
    }
    s->wake.notify_all();
    note(s->serial, "stop %g", value);
    return IO_OK;
}

SIMDEV_EXPORT int tova_get_num_value(void *instance, uint32_t output, double *value)
{
    simInstance *s = asInstance(instance);
    if (!s || !value)
        return IO_ERR_DEVICE;
    if (output != 0)
        return IO_ERR_IO_NOT_SUPPORTED;
    std::lock_guard<std::mutex> lock(s->mutex);
    *value = static_cast<double>(s->pending.size()); // blocks waiting for an execute
    return IO_OK;
}

SIMDEV_EXPORT int tova_set_char_value(void *instance, uint32_t input, const char *value)
{
    simInstance *s = asInstance(instance);
    if (!s || !value)
        return IO_ERR_DEVICE;
    note(s->serial, "text in %u=%.64s", input, value);
    return IO_OK;
}

SIMDEV_EXPORT int tova_get_char_value(void *instance, uint32_t output, char *buffer, uint32_t size)
{
    simInstance *s = asInstance(instance);
    if (!s || !buffer || size == 0)
        return IO_ERR_DEVICE;
    if (output != 0)
        return IO_ERR_IO_NOT_SUPPORTED;
    const std::string name = configValue(s, "deviceName");
    const size_t n = std::min<size_t>(size - 1, name.size());
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
    return IO_OK;
}

SIMDEV_EXPORT int tova_set_bin_value(void *instance, uint32_t input, const void *data)
{
    simInstance *s = asInstance(instance);
    if (!s)
        return IO_ERR_DEVICE;
    if (input != IO_BINARY_BLOCKS)
        return IO_ERR_IO_NOT_SUPPORTED;
    holdWhileHung(HANG_BLOCKS);
    holdNumberedBlock();
    if (const int code = refused(blockRefusal, s)) {
        note(s->serial, "refused %d", code);
        return code;
    }
    const uint32_t length = checkedLength(data);
    if (length == 0) {
        std::lock_guard<std::mutex> lock(s->mutex);
        s->errorMessage = "malformed block";
        note(s->serial, "refused malformed block");
        return IO_ERR_INVALID_DATA;
    }
    std::vector<uint8_t> block;
    try {
        block.assign(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + length);
    } catch (const std::bad_alloc &) {
        return IO_ERR_MEMORY;
    }
    if (s->logBlocks.load())
        describeBlock(s->serial, block);
    writeToFile(s, block);
    std::unique_lock<std::mutex> lock(s->mutex);
    if (!s->running) {
        lock.unlock();
        note(s->serial, "refused: not initialised");
        return IO_ERR_DEVICE;
    }
    const bool execute = block[8] == BLOCK_TYPE_DEVICE && block[9] == BLOCK_EXECUTE;
    const bool motion = block[8] == BLOCK_TYPE_DEVICE && block[9] == BLOCK_MOTION;
    try {
        if (isCard) {
            if (execute) {
                s->tasks.push_back({task::job, std::move(s->pending)});
                s->pending.clear();
            } else {
                s->pending.push_back(std::move(block));
            }
        } else if (motion) {
            s->tasks.push_back({task::move, {}});
        } else if (!execute) {
            s->tasks.push_back({task::passOn, {std::move(block)}});
        }
    } catch (const std::bad_alloc &) {
        return IO_ERR_MEMORY;
    }
    lock.unlock();
    s->wake.notify_all();
    return IO_OK;
}

SIMDEV_EXPORT int tova_get_bin_value(void *instance, uint32_t output, void **block)
{
    simInstance *s = asInstance(instance);
    if (!s || !block)
        return IO_ERR_DEVICE;
    if (output != IO_BINARY_BLOCKS)
        return IO_ERR_IO_NOT_SUPPORTED;
    std::lock_guard<std::mutex> lock(s->outputMutex);
    if (!s->output)
        return IO_ERR_RECEIVE;
    *block = s->output;
    return IO_OK;
}

SIMDEV_EXPORT void tova_release_bin_data(void *instance, uint32_t output)
{
    simInstance *s = asInstance(instance);
    if (!s || output != IO_BINARY_BLOCKS)
        return;
    std::lock_guard<std::mutex> lock(s->outputMutex);
    std::free(s->output);
    s->output = nullptr;
}

SIMDEV_EXPORT int tova_get_error_message(void *instance, int size, char *buffer)
{
    simInstance *s = asInstance(instance);
    if (!s || !buffer || size <= 0)
        return 0;
    holdWhileHung(HANG_ERROR_MESSAGE);
    std::lock_guard<std::mutex> lock(s->mutex);
    if (s->errorMessage.empty())
        return 0;
    const size_t n = std::min<size_t>(static_cast<size_t>(size) - 1, s->errorMessage.size());
    std::memcpy(buffer, s->errorMessage.data(), n);
    buffer[n] = 0;
    return IO_OK;
}
