// Project and pen chunks shorter and longer than their records, opened as
// Open opens them, in the edition the test is built for (Quorvex's "PROJ"
// of 608 bytes and "LPEN" of 360, Vardelo's "PROJ" of 924 and "TPEN" of
// 328).
//
// A chunk shorter than its record, all of it in the file, sets the fields
// it holds whole: the project record's others keep the defaults, a pen's
// others are 0. Nothing calls that damage: the project opens saved (unless
// a value had to be brought into range, which is told as such), and Save
// writes over the file unasked. A longer chunk's bytes behind its record
// are named as dropped; a chunk that the end of the file cuts is damage.
// Those open changed, and their first Save asks for a name. Whatever Save
// wrote reads back as it was opened. In Quorvex the user's default
// configuration, read with the same reader at every reset, holds short
// records as quietly.

#include "document/pathsUi.h"
#include "document/projectDocument.h"
#include "fuzz/projectFuzzCheck.h"
#include "model/byteOrder.h"
#include "model/chunkWriter.h"
#include "model/entityGroup.h"
#include "model/penData.h"
#include "model/projectData.h"
#include "model/projectForm.h"
#include "model/textFields.h"
#include "model/vadoProject.h"
#include "support/headlessHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

void writeBytes(const std::string &path, const bytes &content)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(content.data()), static_cast<std::streamsize>(content.size()));
}

std::string number(int64_t value)
{
    return std::to_string(value);
}

std::string text(const uint8_t *field, size_t size)
{
    return utf16beToString(field, size).utf8_str().data();
}

void setText(uint8_t *field, size_t size, const char *utf8)
{
    ASSERT_TRUE(stringToUtf16be(wxString::FromUTF8(utf8), field, size));
}

// A field of a record as the file lays it out: where it stands in the
// chunk, how many bytes of it the file carries, and its value as read.
template <class Record> struct field {
    const char *name;
    size_t offset, size;
    std::string (*value)(const Record &);
    // A pen's field that a shorter chunk leaves out is 0, or (where 0 is
    // outside what the pen settings allow) the value it is brought to;
    // clamped says so.
    std::string missing = "0";
    bool clamped = false;
    // A project field that takes a fixed value when the record's version
    // is not read (the limits of a version-1 record).
    const char *withoutVersion = nullptr;
};
using settingsField = field<projectData>;
using penField = field<penData>;

// ---- the edition's records, laid out as the file tables give them --------

// Where a field stands in the edition's record: Vardelo's offset, Quorvex's.
constexpr size_t at(size_t tool, size_t laser)
{
    return QV_EDITION_TOOL ? tool : laser;
}

// A pen field that Vardelo's pen settings allow no 0 in (the frequency, 1 Hz
// at the lowest; the speeds, 1 mm/s; the tool, 0.0001 mm): a shorter chunk
// that leaves it out brings it to the lowest they allow. Quorvex reads 0.
penField lowestInTool(penField f, const char *lowest)
{
    if (QV_EDITION_TOOL) {
        f.missing = lowest;
        f.clamped = true;
    }
    return f;
}

#if QV_EDITION_TOOL
constexpr const char *PEN_ID = "TPEN";
constexpr size_t SETTINGS_SIZE = 924, PEN_SIZE = 328;
// The last field of each: the fifth unit (36 bytes), the fifth custom
// parameter.
constexpr size_t SETTINGS_LAST_FIELD = 36, PEN_LAST_FIELD = 4;
// A cut inside a field: the first parameter name; the tool off delay.
constexpr size_t SETTINGS_MID_FIELD = 84 + 10, PEN_MID_FIELD = 16 + 2;
// Where the end of the file cuts a record: the third parameter name; the
// pen behind its name.
constexpr size_t SETTINGS_CUT = 462, PEN_CUT = 200;
#else
constexpr const char *PEN_ID = "LPEN";
constexpr size_t SETTINGS_SIZE = 608, PEN_SIZE = 360;
// The last field of each: the highest mark speed; the waveform.
constexpr size_t SETTINGS_LAST_FIELD = 4, PEN_LAST_FIELD = 4;
// A cut inside a field: the card's plug-in path; the laser off delay.
constexpr size_t SETTINGS_MID_FIELD = 0x060 + 10, PEN_MID_FIELD = 0x010 + 2;
// Where the end of the file cuts a record: the first motion controller's
// path; the pen behind its name.
constexpr size_t SETTINGS_CUT = 304, PEN_CUT = 180;
#endif

const std::vector<settingsField> settingsFields = [] {
    // What both editions' records hold, each where its edition lays it.
    std::vector<settingsField> fields = {
        {"version", at(0, 0x000), 4, [](const projectData &p) { return number(p.version); }},
        {"working-area width", at(8, 0x008), 4, [](const projectData &p) { return number(p.workingAreaWidth); }},
        {"working-area height", at(12, 0x00C), 4, [](const projectData &p) { return number(p.workingAreaHeight); }},
        {"corner x", at(16, 0x014), 4, [](const projectData &p) { return number(p.workingAreaLeft); }},
        {"corner y", at(20, 0x018), 4, [](const projectData &p) { return number(p.workingAreaTop); }},
        {"grid x", at(24, 0x020), 4, [](const projectData &p) { return number(p.gridX); }},
        {"grid y", at(28, 0x024), 4, [](const projectData &p) { return number(p.gridY); }},
        {"background", at(32, 0x02C), 4, [](const projectData &p) { return number(p.backgroundColour); }},
        {"border", at(36, 0x030), 4, [](const projectData &p) { return number(p.borderColour); }},
        {"flags", at(40, 0x034), 4, [](const projectData &p) { return number(p.projectFlags); }},
        {"window x", at(44, 0x038), 4, [](const projectData &p) { return number(p.windowX); }},
        {"window height", at(56, 0x044), 4, [](const projectData &p) { return number(p.windowHeight); }},
        {"dot style", at(60, 0x048), 2, [](const projectData &p) { return number(p.customDot.dotStyle); }},
        {"dot flags", at(64, 0x04C), 4, [](const projectData &p) { return number(p.customDot.dotFlags); }},
        {"dot edges", at(68, 0x050), 4, [](const projectData &p) { return number(p.customDot.dotEdges); }},
        {"dot slope", at(80, 0x05C), 4, [](const projectData &p) { return number(p.customDot.dotSlope); }},
    };
#if QV_EDITION_TOOL
    fields.insert(
        fields.end(),
        {
            // The texts: the file carries all but the four zero bytes of a field.
            {"name 1", 84, 128, [](const projectData &p) { return text(p.customParamNames[0], 64); }},
            {"name 2", 84 + 132, 128, [](const projectData &p) { return text(p.customParamNames[1], 64); }},
            {"name 5", 84 + 4 * 132, 128, [](const projectData &p) { return text(p.customParamNames[4], 64); }},
            {"unit 1", 744, 32, [](const projectData &p) { return text(p.customParamUnits[0], 16); }},
            {"unit 4", 744 + 3 * 36, 32, [](const projectData &p) { return text(p.customParamUnits[3], 16); }},
            {"unit 5", 744 + 4 * 36, 32, [](const projectData &p) { return text(p.customParamUnits[4], 16); }},
        });
#else
    fields.insert(
        fields.end(),
        {
            {"card path", 0x060, 150, [](const projectData &p) { return text(p.scannerCardPath, 150); }},
            {"motion controller 2 path", 0x18C, 150,
             [](const projectData &p) { return text(p.motionController2Path, 150); }},
            {"pilot port", 0x224, 4, [](const projectData &p) { return number(p.pilotPort); }},
            {"pilot bit", 0x228, 4, [](const projectData &p) { return number(p.pilotBit); }},
            {"pilot offset y", 0x23C, 4, [](const projectData &p) { return number(p.pilotOffsetY); }},
            {"lowest frequency", 0x240, 4, [](const projectData &p) { return number(p.frequencyMin); }, "", false, "1"},
            {"highest frequency", 0x244, 4, [](const projectData &p) { return number(p.frequencyMax); }, "", false,
             "1000000"},
            {"spare maximum", 0x24C, 4, [](const projectData &p) { return number(p.spareMax); }, "", false, "1000000"},
            {"lowest jump speed", 0x250, 4, [](const projectData &p) { return number(p.jumpSpeedMin); }, "", false,
             "1"},
            {"highest mark speed", 0x25C, 4, [](const projectData &p) { return number(p.markSpeedMax); }, "", false,
             "100000"},
        });
#endif
    return fields;
}();

const std::vector<penField> penFields = [] {
    // What both editions' pens hold, where both lay it.
    std::vector<penField> fields = {
        {"power", 0, 4, [](const penData &p) { return number(p.power); }},
        lowestInTool({"frequency", 4, 4, [](const penData &p) { return number(p.frequency); }}, "1"),
        lowestInTool({"jump speed", 8, 4, [](const penData &p) { return number(p.jumpSpeed); }}, "1000"),
        lowestInTool({"mark speed", 12, 4, [](const penData &p) { return number(p.markSpeed); }}, "1000"),
        {"on colour", 32, 4, [](const penData &p) { return number(p.onColour); }},
        {"flags", 40, 4, [](const penData &p) { return number(p.penFlags); }},
        {"name", 48, 128, [](const penData &p) { return text(p.penName, 128); }, ""},
        {"version", 304, 4, [](const penData &p) { return number(p.penVersion); }},
    };
#if QV_EDITION_TOOL
    fields.insert(fields.end(),
                  {
                      {"off delay", 16, 4, [](const penData &p) { return number(p.toolOffDelay); }},
                      {"on delay", 20, 4, [](const penData &p) { return number(p.toolOnDelay); }},
                      {"in-polygon delay", 24, 4, [](const penData &p) { return number(p.inPolygonDelay); }},
                      lowestInTool({"tool size", 28, 4, [](const penData &p) { return number(p.toolSize); }}, "1"),
                      {"off colour", 36, 4, [](const penData &p) { return number(p.offColour); }},
                      {"custom 1", 308, 4, [](const penData &p) { return number(p.customParams[0]); }},
                      {"custom 4", 320, 4, [](const penData &p) { return number(p.customParams[3]); }},
                      {"custom 5", 324, 4, [](const penData &p) { return number(p.customParams[4]); }},
                  });
#else
    fields.insert(fields.end(),
                  {
                      {"laser off delay", 0x010, 4, [](const penData &p) { return number(p.laserOffDelay); }},
                      {"laser on delay", 0x014, 4, [](const penData &p) { return number(p.laserOnDelay); }},
                      {"spot size", 0x01C, 4, [](const penData &p) { return number(p.spotSize); }},
                      {"jump delay", 0x134, 4, [](const penData &p) { return number(p.jumpDelay); }},
                      {"laser extra 3", 0x144, 4, [](const penData &p) { return number(p.laserExtra3); }},
                      {"wobble frequency", 0x14C, 4, [](const penData &p) { return number(p.wobbleFrequency); }},
                      {"stand-by frequency", 0x160, 4, [](const penData &p) { return number(p.standbyFrequency); }},
                      {"waveform", 0x164, 4, [](const penData &p) { return number(p.waveform); }},
                  });
#endif
    return fields;
}();

// Values that differ from the defaults and from 0 in every field the
// tables check.
void fillSettings(projectData &p)
{
    p.version = 2;
    p.workingAreaWidth = 120000;
    // Vardelo's writer stores the side twice.
    p.workingAreaHeight = QV_EDITION_TOOL ? 120000 : 80000;
    p.workingAreaLeft = -60000;
    p.workingAreaTop = 40000;
    p.gridX = 1000;
    p.gridY = 1500;
    p.backgroundColour = 0x302010;
    p.borderColour = QV_EDITION_TOOL ? 0xF0A0A0 : 0x40C0E0;
    p.projectFlags = QV_EDITION_TOOL ? 1 : 0xF;
    p.windowX = 10;
    p.windowHeight = 700;
    p.customDot.dotStyle = 1;
    p.customDot.dotFlags = 3;
    p.customDot.dotEdges = 7;
    p.customDot.dotSlope = 100;
#if QV_EDITION_TOOL
    const char *names[] = {"Druck", "Kraft \xC3\x84", "Tiefe", "Takt", "Last"};
    const char *units[] = {"bar", "N", "mm", "Hz", "\xC2\xB5m"};
    for (int i = 0; i < CUSTOM_PARAM_COUNT; ++i) {
        std::memset(p.customParamNames[i], 0, CUSTOM_NAME_FIELD_SIZE);
        std::memset(p.customParamUnits[i], 0, CUSTOM_UNIT_FIELD_SIZE);
        setText(p.customParamNames[i], CUSTOM_NAME_TEXT_SIZE, names[i]);
        setText(p.customParamUnits[i], CUSTOM_UNIT_TEXT_SIZE, units[i]);
    }
#else
    std::memset(p.scannerCardPath, 0, sizeof p.scannerCardPath);
    std::memset(p.motionController2Path, 0, sizeof p.motionController2Path);
    setText(p.scannerCardPath, DEVICE_PATH_FIELD_SIZE, "cards/libfield.so");
    setText(p.motionController2Path, DEVICE_PATH_FIELD_SIZE, "motion/libaxis.so");
    p.pilotPort = 0x2000;
    p.pilotBit = 3;
    p.pilotOffsetY = 125;
    p.frequencyMin = 10;
    p.frequencyMax = 200000;
    p.spareMax = 3;
    p.jumpSpeedMin = 5;
    p.markSpeedMax = 8000;
#endif
}

// The pen numbered n: values that differ from pen to pen, from 0 and from
// the lowest the pen settings allow.
void fillPen(penData &p, int n, const char *name)
{
    std::memset(&p, 0, sizeof p);
    p.power = 60000 + n;
    p.frequency = 30000 + n;
    p.jumpSpeed = 40000000 + n;
    p.markSpeed = 2000000 + n;
    p.onColour = 0x0000E5u + static_cast<uint32_t>(n);
    setText(p.penName, PEN_NAME_TEXT_SIZE, name);
    p.penVersion = 1;
#if QV_EDITION_TOOL
    p.penFlags = n == 0 ? PEN_FLAG_DEFAULT | PEN_FLAG_OFF_MOVES : PEN_FLAG_OFF_MOVES;
    p.toolOffDelay = -300000 - n;
    p.toolOnDelay = 250000 + n;
    p.inPolygonDelay = 200000 + n;
    p.toolSize = 5000 + n;
    p.offColour = 0xD0D0FFu - static_cast<uint32_t>(n);
    for (int i = 0; i < PEN_CUSTOM_PARAM_COUNT; ++i)
        p.customParams[i] = (i % 2 ? -1 : 1) * (7 + i + n);
#else
    p.penFlags = n == 0 ? PEN_FLAG_DEFAULT | PEN_FLAG_OFF_MOVES : PEN_FLAG_PILOT;
    p.laserOffDelay = 400 + n;
    p.laserOnDelay = 250 + n;
    p.spotSize = 900 + n;
    p.jumpDelay = 450 + n;
    p.laserExtra3 = 13 + n;
    p.wobbleFrequency = 2000 + n;
    p.standbyFrequency = 40000 + n;
    p.waveform = 3 + n;
#endif
}

// ---- the copies -----------------------------------------------------------

// The first top-level chunk with the id: where its header stands.
size_t chunkAt(const bytes &file, const char *id)
{
    for (size_t at = 12; at + 8 <= file.size(); at += 8 + loadU32(file.data() + at + 4))
        if (std::memcmp(file.data() + at, id, 4) == 0)
            return at;
    ADD_FAILURE() << "no " << id;
    return 0;
}

// The file with the chunk holding `length` bytes: its record's leading
// bytes, or the record and 0xA5 bytes behind it. The form's length says so.
bytes withLength(const bytes &file, const char *id, size_t record, size_t length)
{
    const size_t at = chunkAt(file, id);
    bytes out(file.begin(), file.begin() + static_cast<long>(at + 8));
    out.insert(out.end(), file.begin() + static_cast<long>(at + 8),
               file.begin() + static_cast<long>(at + 8 + std::min(length, record)));
    if (length > record)
        out.insert(out.end(), length - record, uint8_t(0xA5));
    out.insert(out.end(), file.begin() + static_cast<long>(at + 8 + record), file.end());
    storeU32(out.data() + at + 4, static_cast<uint32_t>(length));
    storeU32(out.data() + 4, static_cast<uint32_t>(out.size() - 8));
    return out;
}

// The file ending `length` bytes into the chunk's record, the chunk's
// header as written. With formFixed the form's length says where the file
// ends now (the chunk runs past its container), else it says what was
// written (the file ends before it).
bytes cutInside(const bytes &file, const char *id, size_t length, bool formFixed)
{
    const size_t at = chunkAt(file, id);
    bytes out(file.begin(), file.begin() + static_cast<long>(at + 8 + length));
    if (formFixed)
        storeU32(out.data() + 4, static_cast<uint32_t>(out.size() - 8));
    return out;
}

enum class verdict { quiet, clamped, tail, damaged, cutShort };

struct copyCase {
    std::string what;
    size_t length; // the record's bytes the copy holds
    verdict expected;
    bytes file;
    bool cut = false;
};

// The table: lengths 0, a few bytes, two words, a field cut in the middle,
// one field short, 4 bytes short, the record, 4 bytes longer, and the
// record cut by the end of the file twice (at cut, and 4 bytes short).
template <class Record>
std::vector<copyCase> copiesOf(const bytes &file, const char *id, size_t record, size_t lastField, size_t midField,
                               size_t cut, const std::vector<field<Record>> &fields)
{
    const auto shortVerdict = [&fields](size_t length) {
        for (const auto &f : fields)
            if (f.clamped && length < f.offset + f.size)
                return verdict::clamped;
        return verdict::quiet;
    };
    std::vector<copyCase> out;
    const struct {
        const char *what;
        size_t length;
    } shorter[] = {{"length 0", 0},
                   {"3 bytes", 3},
                   {"8 bytes", 8},
                   {"a field cut in the middle", midField},
                   {"one field short", record - lastField},
                   {"4 bytes short", record - 4},
                   {"the record", record}};
    for (const auto &s : shorter)
        out.push_back({s.what, s.length, s.length == 0 ? verdict::quiet : shortVerdict(s.length),
                       withLength(file, id, record, s.length)});
    out.push_back({"4 bytes longer", record, verdict::tail, withLength(file, id, record, record + 4)});
    out.push_back({"cut by the end of the file", cut, verdict::cutShort, cutInside(file, id, cut, false), true});
    out.push_back(
        {"cut, the form ending with it", record - 4, verdict::damaged, cutInside(file, id, record - 4, true), true});
    for (copyCase &c : out)
        c.what = std::string(id) + " " + c.what + " (" + std::to_string(c.length) + " bytes read)";
    return out;
}

class shortRecords : public ::testing::Test {
protected:
    headlessHost calls;
    projectData project;
    std::string folder;
    // What the files hold; the defaults for comparison.
    projectData source, defaults;

    void SetUp() override
    {
        setHostServices(&calls);
        char name[] = "/tmp/qv-records-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        setProjectDefaults(&project);
        setProjectDefaults(&defaults);
        setProjectDefaults(&source);
        fillSettings(source);
        for (penData *pen : source.pens)
            delete pen;
        source.pens.clear();
        const char *names[] = {"Gravur \xC3\x9F", "Zweiter Stift"};
        for (int n = 0; n < 2; ++n) {
            auto *pen = new penData();
            fillPen(*pen, n, names[n]);
            source.pens.push_back(pen);
        }
        // Every field the table checks differs from the defaults and from 0,
        // so that each check can tell where its value came from.
        for (const settingsField &f : settingsFields)
            ASSERT_NE(f.value(source), f.value(defaults)) << f.name;
        for (const penField &f : penFields)
            for (const penData *pen : source.pens)
                ASSERT_NE(f.value(*pen), f.missing) << f.name;
    }
    void TearDown() override
    {
        project.rootGroup->removeAll(true);
        std::system(("rm -rf '" + folder + "'").c_str());
        setHostServices(nullptr);
    }
    std::string file(const std::string &name) const { return folder + "/" + name; }

    bytes sourceFile()
    {
        chunkWriter out;
        vadoProject::write(out, &source, false);
        return out.memory();
    }

    std::string warningFor(verdict v, const std::string &path, const char *id) const
    {
        const std::string quoted = "\"" + path + "\"";
        switch (v) {
        case verdict::quiet:
            return "";
        case verdict::clamped:
            return quoted + " holds values outside their range (pen settings): they were brought into range, and "
                            "saving the project will store them so.";
        case verdict::tail:
            return quoted + " holds bytes behind records that this program does not read (4 bytes behind " +
                   (std::strcmp(id, "PROJ") == 0 ? std::string("the project settings (PROJ)")
                                                 : "pen records (" + std::string(id) + ")") +
                   "): they were dropped, and saving the project will not store them.";
        case verdict::damaged:
            return quoted + " is damaged: the project was read incompletely.";
        case verdict::cutShort:
            return quoted + " ends before its stated length: the project was read incompletely.";
        }
        return "?";
    }

    // The settings read: the fields the copy holds whole are the file's,
    // the others the defaults'.
    void expectSettings(const projectData &read, size_t length)
    {
        for (const settingsField &f : settingsFields) {
            const bool held = length >= f.offset + f.size;
            std::string expected = held ? f.value(source) : f.value(defaults);
            // A record without its version is one before version 2.
            if (!held && length > 0 && length < 4 && f.withoutVersion)
                expected = f.withoutVersion;
            EXPECT_EQ(f.value(read), expected) << f.name << (held ? " (held)" : " (not held)");
        }
    }

    // The pen read from a copy holding `length` bytes of the source pen:
    // the bytes it holds are the file's, the others 0 (a word cut inside
    // keeps its leading bytes: the file's words are big-endian). Where the
    // pen settings allow no such value, the lowest they allow.
    void expectPen(const penData &read, const penData &from, size_t length)
    {
        penData cut = from;
        auto *raw = reinterpret_cast<uint8_t *>(&cut);
        constexpr size_t NAME = 0x30, NAME_END = NAME + PEN_NAME_FIELD_SIZE;
        for (size_t at = 0; at < sizeof cut; at += 4) {
            if (at + 4 <= length)
                continue;
            if (at >= NAME && at < NAME_END) {
                for (size_t b = std::max(at, length); b < at + 4; ++b)
                    raw[b] = 0;
                continue;
            }
            uint32_t word;
            std::memcpy(&word, raw + at, 4);
            const size_t held = length > at ? length - at : 0;
            word = held == 0 ? 0 : word & (0xFFFFFFFFu << (8 * (4 - held)));
            std::memcpy(raw + at, &word, 4);
        }
        for (const penField &f : penFields) {
            const bool held = length >= f.offset + f.size;
            std::string expected = f.value(cut);
            if (f.clamped && std::stoll(expected) < std::stoll(f.missing))
                expected = f.missing;
            EXPECT_EQ(f.value(read), expected) << f.name << (held ? " (held)" : " (not held)");
            if (!held && length <= f.offset) {
                EXPECT_EQ(expected, f.missing) << f.name;
            }
        }
    }

    static bytes settingsBytes(const projectData &p)
    {
        bytes out(PROJECT_RECORD_SIZE);
        projectForm::encodeProjectRecord(p, out.data());
        return out;
    }
    static bytes pensBytes(const projectData &p)
    {
        bytes out;
        for (const penData *pen : p.pens) {
            uint8_t record[sizeof(penData)];
            projectForm::encodePen(*pen, record);
            out.insert(out.end(), record, record + sizeof record);
        }
        return out;
    }

    // Opens the copy as Open does and checks what the user meets: the
    // warning, the saved state, the values; then Save (asking a name only
    // where the copy was not read whole), and what it wrote read back.
    template <class Check> void openAndSave(const copyCase &c, const char *id, const Check &checkValues)
    {
        SCOPED_TRACE(c.what);
        // The project fuzz targets' check holds for it: what was read is
        // written and reads back whole, and nothing is lost without a word.
        EXPECT_TRUE(projectReadsBackWhole(c.file.data(), c.file.size()));
        const std::string extension = projectDocument::projectExtension();
        const std::string path = file("copy" + extension);
        const std::string other = file("other" + extension);
        std::remove(other.c_str());
        writeBytes(path, c.file);

#if !QV_EDITION_TOOL
        // The device choices outlast the defaults, so that a record which
        // does not hold them keeps those of the project before: none here.
        std::memset(project.scannerCardPath, 0, 3 * DEVICE_PATH_FIELD_SIZE);
#endif
        projectDocument document(&project);
        pathsUi ui;
        calls.warnings.clear();
        calls.clearErrors();
        ui.paths = {path};
        ASSERT_TRUE(document.open(ui));
        ui.dialogs = 0;
        EXPECT_TRUE(ui.errors.empty());
        const std::string told = warningFor(c.expected, path, id);
        if (told.empty()) {
            EXPECT_TRUE(calls.warnings.empty()) << calls.warnings.front();
        } else {
            ASSERT_EQ(calls.warnings.size(), 1u);
            EXPECT_EQ(calls.warnings[0], told);
        }
        const bool whole = c.expected == verdict::quiet;
        EXPECT_EQ(document.saved(), whole);
        EXPECT_EQ(document.saveAsksForName(), !whole);
        checkValues(project);

        const bytes settings = settingsBytes(project), pens = pensBytes(project);
        ui.paths = {other};
        ASSERT_TRUE(document.saveFile(ui));
        EXPECT_EQ(ui.dialogs, whole ? 0 : 1) << "Save asks for a name only after what was not read whole";
        const std::string saved = whole ? path : other;
        EXPECT_TRUE(document.saved());
        // Whole records, whatever the file held.
        const bytes written = fileBytes(saved);
        EXPECT_EQ(loadU32(written.data() + chunkAt(written, "PROJ") + 4), SETTINGS_SIZE);
        EXPECT_EQ(loadU32(written.data() + chunkAt(written, PEN_ID) + 4), PEN_SIZE);

        projectData back;
        setProjectDefaults(&back);
        back.projectSaved = true;
        vadoProject reader;
        calls.warnings.clear();
        ASSERT_EQ(reader.load(wxString::FromUTF8(saved), &back, false), PROJECT_LOAD_OK);
        EXPECT_TRUE(reader.readWhole());
        EXPECT_TRUE(calls.warnings.empty());
        EXPECT_TRUE(back.projectSaved);
        EXPECT_EQ(settingsBytes(back), settings) << "the settings read back as opened";
        EXPECT_EQ(pensBytes(back), pens) << "the pens read back as opened";
    }
};

// A shorter, whole or longer project record; the pens behind it are read
// as written, unless the end of the file cut them off with the record.
TEST_F(shortRecords, ProjectRecordsShorterThanTheRecordAreReadAsFarAsTheyGoQuietly)
{
    const bytes written = sourceFile();
    for (const copyCase &c : copiesOf(written, "PROJ", SETTINGS_SIZE, SETTINGS_LAST_FIELD, SETTINGS_MID_FIELD,
                                      SETTINGS_CUT, settingsFields)) {
        openAndSave(c, "PROJ", [&](const projectData &read) {
            expectSettings(read, c.length);
            EXPECT_EQ(pensBytes(read), pensBytes(c.cut ? defaults : source));
        });
    }
}

// A shorter, whole or longer first pen; the settings before it and the pen
// behind it are read as written, unless the end of the file cut that pen
// off. A pen chunk of length 0 holds no pen.
TEST_F(shortRecords, PenRecordsShorterThanTheRecordLeaveTheMissingWordsZeroQuietly)
{
    const bytes written = sourceFile();
    for (const copyCase &c : copiesOf(written, PEN_ID, PEN_SIZE, PEN_LAST_FIELD, PEN_MID_FIELD, PEN_CUT, penFields)) {
        openAndSave(c, PEN_ID, [&](const projectData &read) {
            EXPECT_EQ(settingsBytes(read), settingsBytes(source));
            if (c.length > 0) {
                ASSERT_FALSE(read.pens.empty());
                expectPen(*read.pens[0], *source.pens[0], c.length);
            }
            const size_t pensRead = (c.length > 0 ? 1 : 0) + (c.cut ? 0 : 1);
            ASSERT_EQ(read.pens.size(), pensRead);
            if (!c.cut)
                expectPen(*read.pens.back(), *source.pens[1], PEN_SIZE);
        });
    }
}

#if !QV_EDITION_TOOL
// The user's default configuration is read at every reset (start, New,
// before every Open) with the same reader: shorter records there set what
// they hold, quietly, at New and Open alike, and as "Load default
// configuration" merges them.
TEST_F(shortRecords, ADefaultConfigurationWithShorterRecordsIsReadQuietly)
{
    // The test's folder is the home, and the reader reads the defaults.
    struct userHome {
        std::string saved;
        explicit userHome(const std::string &folder)
        {
            if (const char *home = getenv("HOME"))
                saved = home;
            setenv("HOME", folder.c_str(), 1);
            vadoProject::installUserDefaultsReader();
        }
        ~userHome()
        {
            setUserDefaultsReader(nullptr);
            setenv("HOME", saved.c_str(), 1);
        }
    } home(folder);
    ASSERT_EQ(vadoProject::userDefaultsPath(), wxString::FromUTF8(file(".vizeveredad")));
    // Settings up to the custom dot block, a pen up to its name.
    constexpr size_t settingsHeld = 0x060, penHeld = 0x130;
    chunkWriter out;
    vadoProject::write(out, &source, true);
    writeBytes(file(".vizeveredad"),
               withLength(withLength(out.memory(), "PROJ", SETTINGS_SIZE, settingsHeld), PEN_ID, PEN_SIZE, penHeld));
    // A project without settings and pens of its own.
    const std::string lacking = file("lacking.zizer");
    {
        projectData empty;
        setProjectDefaults(&empty);
        chunkWriter bare;
        vadoProject::write(bare, &empty, false);
        bytes content = bare.memory();
        content.resize(chunkAt(content, "PROJ"));
        storeU32(content.data() + 4, static_cast<uint32_t>(content.size() - 8));
        writeBytes(lacking, content);
    }
    const auto expectDefaults = [&](const projectData &read, size_t pens) {
        expectSettings(read, settingsHeld);
        ASSERT_EQ(read.pens.size(), pens);
        expectPen(*read.pens[0], *source.pens[0], penHeld);
        expectPen(*read.pens[1], *source.pens[1], PEN_SIZE);
    };

    projectDocument document(&project);
    pathsUi ui;
    for (const char *step : {"New", "Open", "Load default configuration"}) {
        SCOPED_TRACE(step);
        calls.warnings.clear();
        calls.clearErrors();
        if (std::strcmp(step, "New") == 0) {
            document.startNew();
            expectDefaults(project, 2);
        } else if (std::strcmp(step, "Open") == 0) {
            ASSERT_TRUE(document.load(wxString::FromUTF8(lacking), ui));
            EXPECT_TRUE(document.saved());
            EXPECT_FALSE(document.saveAsksForName());
            expectDefaults(project, 2);
        } else {
            ASSERT_TRUE(document.loadDefaultConfiguration(ui));
            EXPECT_TRUE(document.saved()) << "the saved flag stays";
            // The pens are appended, the default and pilot flags cleared.
            ASSERT_EQ(project.pens.size(), 4u);
            EXPECT_EQ(project.pens[2]->penFlags, PEN_FLAG_OFF_MOVES);
            EXPECT_EQ(project.pens[3]->penFlags, 0u);
            EXPECT_EQ(project.pens[2]->power, source.pens[0]->power);
            EXPECT_EQ(project.pens[2]->jumpDelay, 0) << "beyond what the pen holds";
        }
        EXPECT_TRUE(calls.warnings.empty()) << calls.warnings.front();
        EXPECT_TRUE(ui.errors.empty());
    }
}
#endif

} // namespace
