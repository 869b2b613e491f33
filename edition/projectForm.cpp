// The tool edition's project file form: "DARE", the 924-byte project record
// with the names and units of the custom pen parameters, and the 328-byte
// tool pens. It takes the place of the laser edition's form
// (model/projectForm.cpp) in the tool edition's build.
//
// Reading brings every value that a settings dialog edits into the range
// that dialog allows, so that a damaged or foreign file cannot leave the
// canvas a grid of zero, a working area without extent or a pen without
// speed. Text fields are cut within their text area when they lack their
// terminating zero unit.

#include "model/projectForm.h"

#if QV_EDITION_TOOL

#include "model/chunkReader.h"
#include "model/penData.h"
#include "model/projectData.h"
#include "model/vadoProject.h"

#include <wx/string.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t PROJECT_RECORD_VERSION = 2;
constexpr uint32_t PEN_RECORD_VERSION = 1;
constexpr size_t PEN_RECORD_SIZE = sizeof(penData);

// Offsets in the project chunk.
constexpr size_t DOT_STYLE_OFFSET = 60;
constexpr size_t NAMES_OFFSET = 84;
constexpr size_t UNITS_OFFSET = NAMES_OFFSET + CUSTOM_PARAM_COUNT * CUSTOM_NAME_FIELD_SIZE;
static_assert(UNITS_OFFSET + CUSTOM_PARAM_COUNT * CUSTOM_UNIT_FIELD_SIZE == PROJECT_RECORD_SIZE, "record layout");
// The bytes at the end of each name and unit field that are always 0.
constexpr size_t TEXT_ZERO_TAIL = 4;

// Offsets in the pen chunk.
constexpr size_t PEN_FLAGS_OFFSET = 40;
constexpr size_t PEN_RESERVED_OFFSET = 44;
constexpr size_t PEN_NAME_OFFSET = 48;
constexpr size_t PEN_VERSION_OFFSET = 304;
constexpr size_t PEN_CUSTOM_OFFSET = 308;

// What the settings dialogs allow, in the record's units.
constexpr int32_t AREA_CORNER_LIMIT = 2000000; // +-2000 mm
constexpr int32_t AREA_SIZE_MIN = 10, AREA_SIZE_MAX = 2000000; // 0.01 .. 2000 mm
constexpr int32_t GRID_MIN = 10, GRID_MAX = 1000000; // 0.01 .. 1000 mm
constexpr int32_t DOT_LENGTH_MIN = 1, DOT_LENGTH_MAX = 100000; // 0.001 .. 100 mm
constexpr int32_t DOT_EDGES_MIN = 3, DOT_EDGES_MAX = 32;
constexpr int32_t POWER_MAX = 1000000; // 1000 %
constexpr int32_t SPEED_MIN = 1000, SPEED_MAX = 100000000; // 1 .. 100000 mm/s
constexpr int32_t TOOL_SIZE_MIN = 1, TOOL_SIZE_MAX = 10000000; // 0.0001 .. 1000 mm
constexpr int32_t DELAY_LIMIT = 100000000; // +-100000 ms
constexpr int32_t CUSTOM_LIMIT = 2000000000;

// Brings the value into [low, high]; false when it lay outside.
bool clampTo(int32_t &value, int32_t low, int32_t high)
{
    const int32_t stored = value;
    value = std::clamp(value, low, high);
    return value == stored;
}

// A UTF-16BE text must end with a zero unit within its text area. One that
// fills the area is cut before its last unit, or before the last two when
// they are the halves of a surrogate pair, so that no lone half remains.
// False when the text had to be cut.
bool terminateText(uint8_t *field, size_t textSize)
{
    const size_t units = textSize / 2;
    if (units == 0)
        return true;
    for (size_t i = 0; i < units; ++i)
        if (field[2 * i] == 0 && field[2 * i + 1] == 0)
            return true;
    size_t last = units - 1;
    if (last > 0 && (field[2 * (last - 1)] & 0xFC) == 0xD8)
        --last;
    field[2 * last] = 0;
    field[2 * last + 1] = 0;
    return false;
}

// The 32-bit words of the record: everything before the dot style, and the
// dot block after it. The rest are the style, its reserved half word and
// the text fields.
bool isRecordWord(size_t offset)
{
    return offset < DOT_STYLE_OFFSET || (offset >= DOT_STYLE_OFFSET + 4 && offset < NAMES_OFFSET);
}

// The pen's words up to its flags are all numbers.
bool allWords(size_t)
{
    return true;
}

// Each check runs whatever the ones before found. False when any value
// was brought into range.
bool checkRecordRanges(projectRecord &record)
{
    bool inRange = clampTo(record.workingAreaWidth, AREA_SIZE_MIN, AREA_SIZE_MAX);
    inRange = clampTo(record.workingAreaHeight, AREA_SIZE_MIN, AREA_SIZE_MAX) && inRange;
    inRange = clampTo(record.workingAreaLeft, -AREA_CORNER_LIMIT, AREA_CORNER_LIMIT) && inRange;
    inRange = clampTo(record.workingAreaTop, -AREA_CORNER_LIMIT, AREA_CORNER_LIMIT) && inRange;
    inRange = clampTo(record.gridX, GRID_MIN, GRID_MAX) && inRange;
    inRange = clampTo(record.gridY, GRID_MIN, GRID_MAX) && inRange;
    vado_dot_settings &dot = record.customDot;
    if (dot.dotStyle > 1) {
        dot.dotStyle = 0; // the dialog offers polygon (0) and spiral (1) only
        inRange = false;
    }
    inRange = clampTo(dot.dotEdges, DOT_EDGES_MIN, DOT_EDGES_MAX) && inRange;
    inRange = clampTo(dot.dotOuterRadius, DOT_LENGTH_MIN, DOT_LENGTH_MAX) && inRange;
    inRange = clampTo(dot.dotInnerRadius, DOT_LENGTH_MIN, DOT_LENGTH_MAX) && inRange;
    inRange = clampTo(dot.dotSlope, DOT_LENGTH_MIN, DOT_LENGTH_MAX) && inRange;
    return inRange;
}

bool checkPenRanges(penData &pen)
{
    bool inRange = clampTo(pen.power, 0, POWER_MAX);
    inRange = clampTo(pen.frequency, PEN_FREQUENCY_MIN, PEN_FREQUENCY_MAX) && inRange;
    inRange = clampTo(pen.jumpSpeed, SPEED_MIN, SPEED_MAX) && inRange;
    inRange = clampTo(pen.markSpeed, SPEED_MIN, SPEED_MAX) && inRange;
    inRange = clampTo(pen.toolOffDelay, -DELAY_LIMIT, DELAY_LIMIT) && inRange;
    inRange = clampTo(pen.toolOnDelay, -DELAY_LIMIT, DELAY_LIMIT) && inRange;
    inRange = clampTo(pen.inPolygonDelay, 0, DELAY_LIMIT) && inRange;
    inRange = clampTo(pen.toolSize, TOOL_SIZE_MIN, TOOL_SIZE_MAX) && inRange;
    for (int32_t &value : pen.customParams)
        inRange = clampTo(value, -CUSTOM_LIMIT, CUSTOM_LIMIT) && inRange;
    return inRange;
}

} // namespace

namespace projectForm {

const char *formType()
{
    return "DARE";
}

std::string annotation(const projectData &project)
{
    if (project.productTitle.empty())
        return "Vardelo ";
    const wxScopedCharBuffer utf8 = project.productTitle.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

const char *wrongFormMessage()
{
    return "No valid DARE project file!";
}

const char *penChunkId()
{
    return "TPEN";
}

uint32_t flagsClearedOnMerge()
{
    return PEN_FLAG_DEFAULT;
}

void encodeProjectRecord(const projectRecord &record, uint8_t *out)
{
    uint8_t host[PROJECT_RECORD_SIZE];
    std::memcpy(host, &record, sizeof(host));
    std::memset(out, 0, PROJECT_RECORD_SIZE);
    storeWords(out, host, NAMES_OFFSET, isRecordWord);
    storeU32(out + 0, PROJECT_RECORD_VERSION);
    storeU32(out + 4, 0);
    // The square's side stands for both extents.
    storeU32(out + 12, static_cast<uint32_t>(record.workingAreaWidth));
    storeU16(out + DOT_STYLE_OFFSET, record.customDot.dotStyle);
    // The texts are UTF-16BE already; the last four bytes of every field
    // stay 0.
    for (int i = 0; i < CUSTOM_PARAM_COUNT; ++i) {
        std::memcpy(out + NAMES_OFFSET + i * CUSTOM_NAME_FIELD_SIZE, record.customParamNames[i],
                    CUSTOM_NAME_FIELD_SIZE - 4);
        std::memcpy(out + UNITS_OFFSET + i * CUSTOM_UNIT_FIELD_SIZE, record.customParamUnits[i],
                    CUSTOM_UNIT_FIELD_SIZE - 4);
    }
}

bool decodeProjectRecord(const uint8_t *in, size_t size, projectRecord &record)
{
    uint8_t host[PROJECT_RECORD_SIZE];
    std::memcpy(host, &record, sizeof(host));
    loadWords(host, in, size, NAMES_OFFSET, isRecordWord);
    if (size >= DOT_STYLE_OFFSET + 2) {
        const uint16_t style = loadU16(in + DOT_STYLE_OFFSET);
        std::memcpy(host + DOT_STYLE_OFFSET, &style, 2);
    }
    std::memset(host + DOT_STYLE_OFFSET + 2, 0, 2);
    std::memset(host + 4, 0, 4);
    // A text field is the chunk's when the chunk holds what the writer
    // stores of it: all but its last four bytes, which are always 0 (and
    // set so below). A shorter chunk's last unit field is its own, then.
    for (int i = 0; i < CUSTOM_PARAM_COUNT; ++i) {
        const size_t name = NAMES_OFFSET + i * CUSTOM_NAME_FIELD_SIZE;
        if (name + CUSTOM_NAME_FIELD_SIZE - TEXT_ZERO_TAIL <= size)
            std::memcpy(host + name, in + name, CUSTOM_NAME_FIELD_SIZE - TEXT_ZERO_TAIL);
        const size_t unit = UNITS_OFFSET + i * CUSTOM_UNIT_FIELD_SIZE;
        if (unit + CUSTOM_UNIT_FIELD_SIZE - TEXT_ZERO_TAIL <= size)
            std::memcpy(host + unit, in + unit, CUSTOM_UNIT_FIELD_SIZE - TEXT_ZERO_TAIL);
    }
    std::memcpy(&record, host, sizeof(host));

    bool inRange = true;
    for (int i = 0; i < CUSTOM_PARAM_COUNT; ++i) {
        std::memset(record.customParamNames[i] + CUSTOM_NAME_FIELD_SIZE - TEXT_ZERO_TAIL, 0, TEXT_ZERO_TAIL);
        std::memset(record.customParamUnits[i] + CUSTOM_UNIT_FIELD_SIZE - TEXT_ZERO_TAIL, 0, TEXT_ZERO_TAIL);
        inRange = terminateText(record.customParamNames[i], CUSTOM_NAME_TEXT_SIZE) && inRange;
        inRange = terminateText(record.customParamUnits[i], CUSTOM_UNIT_TEXT_SIZE) && inRange;
    }
    return checkRecordRanges(record) && inRange;
}

void encodePen(const penData &pen, uint8_t *out)
{
    const uint8_t *host = reinterpret_cast<const uint8_t *>(&pen);
    std::memset(out, 0, PEN_RECORD_SIZE);
    storeWords(out, host, PEN_FLAGS_OFFSET + 4, allWords);
    std::memcpy(out + PEN_NAME_OFFSET, pen.penName, PEN_NAME_FIELD_SIZE);
    storeU32(out + PEN_VERSION_OFFSET, PEN_RECORD_VERSION);
    for (int i = 0; i < PEN_CUSTOM_PARAM_COUNT; ++i)
        storeU32(out + PEN_CUSTOM_OFFSET + 4 * i, static_cast<uint32_t>(pen.customParams[i]));
}

bool decodePen(const uint8_t *in, penData &pen)
{
    uint8_t host[PEN_RECORD_SIZE] = {};
    loadWords(host, in, PEN_RECORD_SIZE, PEN_FLAGS_OFFSET + 4, allWords);
    static_assert(PEN_RESERVED_OFFSET + 4 == PEN_NAME_OFFSET, "the reserved word stays 0");
    std::memcpy(host + PEN_NAME_OFFSET, in + PEN_NAME_OFFSET, PEN_NAME_FIELD_SIZE);
    const uint32_t version = loadU32(in + PEN_VERSION_OFFSET);
    std::memcpy(host + PEN_VERSION_OFFSET, &version, 4);
    // Only a version-1 record is known to carry the custom parameters in
    // this byte order; any other keeps them 0.
    if (version == PEN_RECORD_VERSION) {
        for (int i = 0; i < PEN_CUSTOM_PARAM_COUNT; ++i) {
            const uint32_t value = loadU32(in + PEN_CUSTOM_OFFSET + 4 * i);
            std::memcpy(host + PEN_CUSTOM_OFFSET + 4 * i, &value, 4);
        }
    }
    std::memcpy(&pen, host, PEN_RECORD_SIZE);
    const bool named = terminateText(pen.penName, PEN_NAME_TEXT_SIZE);
    return checkPenRanges(pen) && named;
}

bool bringPenIntoRange(penData &pen)
{
    return checkPenRanges(pen);
}

} // namespace projectForm

#endif // QV_EDITION_TOOL
