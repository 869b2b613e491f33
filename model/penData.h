#pragma once

// A pen: a named set of laser and scanner parameters with two display
// colours and three flags, and the operations on the project's pen list.
// The record is also the payload of the pen chunk of the project file, so
// its layout is fixed (360 bytes; in memory every field in host byte order).
// The tool edition's pen record is a different one and comes with the tool
// edition; both editions compile this one for now.

#include <wx/string.h>

#include <cstddef>
#include <cstdint>

class projectData;
class wxBitmap;

constexpr uint32_t PEN_FLAG_DEFAULT = 0x1;    // the pen new elements and new pens start from
constexpr uint32_t PEN_FLAG_OFF_MOVES = 0x2;  // the views draw the pen's jumps too
constexpr uint32_t PEN_FLAG_PILOT = 0x4;      // the pen whose values drive the pilot laser

constexpr size_t PEN_NAME_FIELD_SIZE = 256;   // the whole name field
constexpr size_t PEN_NAME_TEXT_SIZE = 128;    // the part that holds the UTF-16BE text

struct penData {
    int32_t power;            // percent x 1000
    int32_t frequency;        // Hz
    int32_t jumpSpeed;        // um/s
    int32_t markSpeed;        // um/s
    int32_t laserOffDelay;    // us
    int32_t laserOnDelay;     // us
    int32_t inPolygonDelay;   // us
    int32_t spotSize;         // 0.1 um
    uint32_t onColour;        // 0x00BBGGRR
    uint32_t offColour;       // 0x00BBGGRR
    uint32_t penFlags;        // PEN_FLAG_...
    uint32_t reserved;        // always 0
    uint8_t penName[PEN_NAME_FIELD_SIZE];  // UTF-16BE text in the first 128 bytes
    uint32_t penVersion;      // written as 1
    int32_t jumpDelay;        // us
    int32_t markDelay;        // us
    int32_t laserExtra1;      // no user interface; carried and sent as they are
    int32_t laserExtra2;
    int32_t laserExtra3;
    int32_t wobbleAmplitude;  // um
    int32_t wobbleFrequency;  // mHz
    int32_t pulseLength;      // us
    int32_t firstPulse;       // ns
    int32_t halfPeriod;       // us
    int32_t standbyPulseWidth;  // ns
    int32_t standbyFrequency;   // Hz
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
// Index of the first pen flagged for the pilot laser, else defaultPenIndex.
int pilotPenIndex(const projectData *project);
// The pen's index when it is one of the list's own records; otherwise the
// first pen with the same laser values and the same flags apart from the
// default and pilot bits; otherwise -1.
int findPen(const penData *pen, const projectData *project);
// Index of the first pen whose on-colour is that colour, else -1.
int findPenByColour(uint8_t red, uint8_t green, uint8_t blue, const projectData *project);
// Copies the laser values and the flags (without default and pilot bits).
void copyPenParams(penData *target, const penData *source);
// Sets the pen's on-colour and an off-colour blended three quarters towards
// the project's background colour. An index outside the list does nothing.
void setPenColour(int index, uint32_t colour, projectData *project);
// A new 20 x 15 bitmap filled with the colour; the caller deletes it.
wxBitmap *makePenBitmap(uint32_t colour);
// Appends a copy of the default pen (of the built-in standard pen when the
// list is empty) named "Pen n", neither default nor pilot pen, with the
// colour for its index, and enters it into the live pen boxes. The name is
// handed back. False when no record could be allocated; nothing changes then.
bool addPen(wxString &name, projectData *project);
