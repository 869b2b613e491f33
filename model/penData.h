#pragma once

// A pen: a named set of process parameters with two display colours and
// flags, and the operations on the project's pen list. The record is also
// the payload of the pen chunk of the project file, so its layout is fixed
// (in memory every field in host byte order). Each edition has its own
// record: the laser edition's 360 bytes of laser and scanner parameters, the
// tool edition's 328 bytes with the tool's speeds, delays and size and five
// custom parameters. The first twelve words have the same meaning in both;
// code shared by the editions reads the delays and the size through
// penOffDelay, penOnDelay and penSize.

#include <wx/string.h>

#include <cstddef>
#include <cstdint>

class projectData;
class wxBitmap;

constexpr uint32_t PEN_FLAG_DEFAULT = 0x1; // the pen new elements and new pens start from
constexpr uint32_t PEN_FLAG_OFF_MOVES = 0x2; // the views draw the pen's jumps (tool-off moves) too

constexpr size_t PEN_NAME_FIELD_SIZE = 256; // the whole name field
constexpr size_t PEN_NAME_TEXT_SIZE = 128; // the part that holds the UTF-16BE text
// The characters of a pen name the file keeps: the text's UTF-16 units
// before the terminator. The name fields take no more.
constexpr size_t PEN_NAME_MAX_CHARS = PEN_NAME_TEXT_SIZE / 2 - 1;

#if QV_EDITION_TOOL

constexpr int PEN_CUSTOM_PARAM_COUNT = 5;

// A tool pen. The words that the laser edition's pen uses for jump and mark
// speed hold the speeds with the tool off and on, under the same names.
struct penData {
    int32_t power; // percent x 1000
    int32_t frequency; // Hz
    int32_t jumpSpeed; // um/s, the off speed: moves with the tool off
    int32_t markSpeed; // um/s, the on speed: moves with the tool on
    int32_t toolOffDelay; // us; may be negative
    int32_t toolOnDelay; // us; may be negative
    int32_t inPolygonDelay; // us
    int32_t toolSize; // 0.1 um (mm x 10000)
    uint32_t onColour; // 0x00BBGGRR
    uint32_t offColour; // 0x00BBGGRR
    uint32_t penFlags; // PEN_FLAG_DEFAULT, PEN_FLAG_OFF_MOVES
    uint32_t reserved; // always 0
    uint8_t penName[PEN_NAME_FIELD_SIZE]; // UTF-16BE text in the first 128 bytes
    uint32_t penVersion; // written as 1
    int32_t customParams[PEN_CUSTOM_PARAM_COUNT]; // in the units that the project names
};

static_assert(offsetof(penData, jumpSpeed) == 8, "pen layout");
static_assert(offsetof(penData, markSpeed) == 12, "pen layout");
static_assert(offsetof(penData, toolOffDelay) == 16, "pen layout");
static_assert(offsetof(penData, toolOnDelay) == 20, "pen layout");
static_assert(offsetof(penData, inPolygonDelay) == 24, "pen layout");
static_assert(offsetof(penData, toolSize) == 28, "pen layout");
static_assert(offsetof(penData, onColour) == 32, "pen layout");
static_assert(offsetof(penData, penFlags) == 40, "pen layout");
static_assert(offsetof(penData, reserved) == 44, "pen layout");
static_assert(offsetof(penData, penName) == 48, "pen layout");
static_assert(offsetof(penData, penVersion) == 304, "pen layout");
static_assert(offsetof(penData, customParams) == 308, "pen layout");
static_assert(sizeof(penData) == 328, "a tool pen record is 328 bytes");

inline int32_t penOffDelay(const penData &pen)
{
    return pen.toolOffDelay;
}
inline int32_t penOnDelay(const penData &pen)
{
    return pen.toolOnDelay;
}
inline int32_t penSize(const penData &pen)
{
    return pen.toolSize;
}

#else

constexpr uint32_t PEN_FLAG_PILOT = 0x4; // the pen whose values drive the pilot laser

struct penData {
    int32_t power; // percent x 1000
    int32_t frequency; // Hz
    int32_t jumpSpeed; // um/s
    int32_t markSpeed; // um/s
    int32_t laserOffDelay; // us
    int32_t laserOnDelay; // us
    int32_t inPolygonDelay; // us
    int32_t spotSize; // 0.1 um
    uint32_t onColour; // 0x00BBGGRR
    uint32_t offColour; // 0x00BBGGRR
    uint32_t penFlags; // PEN_FLAG_...
    uint32_t reserved; // always 0
    uint8_t penName[PEN_NAME_FIELD_SIZE]; // UTF-16BE text in the first 128 bytes
    uint32_t penVersion; // written as 1
    int32_t jumpDelay; // us
    int32_t markDelay; // us
    int32_t laserExtra1; // no user interface; carried and sent as they are
    int32_t laserExtra2;
    int32_t laserExtra3;
    int32_t wobbleAmplitude; // um
    int32_t wobbleFrequency; // mHz
    int32_t pulseLength; // us
    int32_t firstPulse; // ns
    int32_t halfPeriod; // us
    int32_t standbyPulseWidth; // ns
    int32_t standbyFrequency; // Hz
    int32_t waveform;
};

static_assert(offsetof(penData, power) == 0x000, "pen layout");
static_assert(offsetof(penData, spotSize) == 0x01C, "pen layout");
static_assert(offsetof(penData, onColour) == 0x020, "pen layout");
static_assert(offsetof(penData, offColour) == 0x024, "pen layout");
static_assert(offsetof(penData, penFlags) == 0x028, "pen layout");
static_assert(offsetof(penData, reserved) == 0x02C, "pen layout");
static_assert(offsetof(penData, penName) == 0x030, "pen layout");
static_assert(offsetof(penData, penVersion) == 0x130, "pen layout");
static_assert(offsetof(penData, jumpDelay) == 0x134, "pen layout");
static_assert(offsetof(penData, markDelay) == 0x138, "pen layout");
static_assert(offsetof(penData, laserExtra1) == 0x13C, "pen layout");
static_assert(offsetof(penData, laserExtra3) == 0x144, "pen layout");
static_assert(offsetof(penData, wobbleAmplitude) == 0x148, "pen layout");
static_assert(offsetof(penData, wobbleFrequency) == 0x14C, "pen layout");
static_assert(offsetof(penData, pulseLength) == 0x150, "pen layout");
static_assert(offsetof(penData, firstPulse) == 0x154, "pen layout");
static_assert(offsetof(penData, halfPeriod) == 0x158, "pen layout");
static_assert(offsetof(penData, standbyPulseWidth) == 0x15C, "pen layout");
static_assert(offsetof(penData, standbyFrequency) == 0x160, "pen layout");
static_assert(offsetof(penData, waveform) == 0x164, "pen layout");
static_assert(sizeof(penData) == 360, "a pen record is 360 bytes");

inline int32_t penOffDelay(const penData &pen)
{
    return pen.laserOffDelay;
}
inline int32_t penOnDelay(const penData &pen)
{
    return pen.laserOnDelay;
}
inline int32_t penSize(const penData &pen)
{
    return pen.spotSize;
}

#endif // QV_EDITION_TOOL

// A colour value with red in the lowest byte.
constexpr uint32_t penColour(uint8_t red, uint8_t green, uint8_t blue)
{
    return uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16;
}

// The two built-in pens of the project defaults.
enum builtinPen { BUILTIN_STANDARD_PEN = 0, BUILTIN_PEN_1 = 1 };

// Zero-fills the record and sets the values of a built-in pen; the name is
// left empty (the caller writes the translated name).
void setBuiltinPen(penData *pen, builtinPen which);

// Index of the first pen flagged default; 0 when none is (also when empty).
int defaultPenIndex(const projectData *project);
// The pen that marks, estimates or exports an element whose pen is `pen`:
// its index in the project's list (findPen: by identity, else by equal
// values), else the default pen's; -1 only when the list is empty (or there
// is no project).
int penIndexOrDefault(const penData *pen, const projectData *project);
#if !QV_EDITION_TOOL
// Index of the first pen flagged for the pilot laser, else defaultPenIndex.
int pilotPenIndex(const projectData *project);
#endif
// The pen's index when it is one of the list's own records; otherwise the
// first pen with the same process values (laser edition: power to spot
// size; tool edition: power to tool size and the five custom parameters)
// and the same flags apart from bits 0 and 2; otherwise -1. Names and
// colours take no part.
int findPen(const penData *pen, const projectData *project);
// Index of the first pen whose on-colour is that colour, else -1.
int findPenByColour(uint8_t red, uint8_t green, uint8_t blue, const projectData *project);
// Copies the values that findPen compares, and the flags without the
// default bit (laser edition: without the pilot bit as well). Name,
// colours and the other words stay the target's.
void copyPenParams(penData *target, const penData *source);
// Sets the pen's on-colour and an off-colour blended three quarters towards
// the project's background colour. An index outside the list does nothing.
void setPenColour(int index, uint32_t colour, projectData *project);
// A new 20 x 15 bitmap filled with the colour; the caller deletes it.
wxBitmap *makePenBitmap(uint32_t colour);
// Appends a copy of the default pen (of the built-in standard pen when the
// list is empty) named "Pen n", neither default (nor pilot) pen, with the
// colour for its index, and enters it into the live pen boxes. The name is
// handed back. False when no record could be allocated; nothing changes then.
bool addPen(wxString &name, projectData *project);
