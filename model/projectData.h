#pragma once

// The project record: the project's persistent settings (the payload of the
// project chunk of the project file) followed by the runtime part: the root
// group that owns every element, the pen list and, in the laser edition,
// the devices' configuration records and stored configuration blocks.
//
// Each edition has its own persistent layout: the laser edition's 608 bytes
// with device plug-in paths, pilot laser and pen limits, the tool edition's
// 924 bytes with a square working area and the names and units of five
// custom pen parameters. Fields that both editions hold carry the same
// names, so code shared by the editions reads them alike.

#include "plugins/pluginInterface.h"
#include "vado.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class childNodePool;
class entityBase;
class entityGroup;
struct moveParams;
struct penData;
struct sliceParams;
struct splitParams;

constexpr uint32_t PROJECT_FLAG_SNAP_TO_GRID = 0x1;

// The pen frequencies (Hz) either edition accepts; the laser edition's
// project settings narrow them further (frequencyMin, frequencyMax).
constexpr int32_t PEN_FREQUENCY_MIN = 1;
constexpr int32_t PEN_FREQUENCY_MAX = 1000000;

#if QV_EDITION_TOOL

constexpr size_t PROJECT_RECORD_SIZE = 924;

// The custom pen parameters: five integers per pen whose names and units the
// project defines. Each text is UTF-16BE ended by a zero unit within the
// text part of its field; the bytes behind the zero unit carry no meaning.
constexpr int CUSTOM_PARAM_COUNT = 5;
constexpr size_t CUSTOM_NAME_FIELD_SIZE = 132; // the last 4 bytes are always 0 in a file
constexpr size_t CUSTOM_NAME_TEXT_SIZE = 64; // at most 31 characters and the zero unit
constexpr size_t CUSTOM_UNIT_FIELD_SIZE = 36; // the last 4 bytes are always 0 in a file
constexpr size_t CUSTOM_UNIT_TEXT_SIZE = 16; // at most 7 characters and the zero unit

// The persistent settings of the tool edition, in host byte order. Lengths
// in micrometres; colours 0x00BBGGRR. The working area is a square: its side
// is workingAreaWidth and it spans x from workingAreaLeft to left + side and
// y from workingAreaTop - side to workingAreaTop. workingAreaHeight is the
// second extent that the file carries (written as the side); the split and
// move group pages take it as the upper limit of their y distances.
struct projectRecord {
    uint32_t version; // 2 when written; what was read after a load; 0 after the defaults
    uint32_t reserved04;
    int32_t workingAreaWidth; // the side of the square working area
    int32_t workingAreaHeight; // the second extent (y)
    int32_t workingAreaLeft; // x of the upper-left corner
    int32_t workingAreaTop; // y of the upper-left corner
    int32_t gridX;
    int32_t gridY;
    uint32_t backgroundColour; // pen off-colours are derived from it
    uint32_t borderColour;
    uint32_t projectFlags; // PROJECT_FLAG_SNAP_TO_GRID; other bits 0
    int32_t windowX; // pixels, main window position and size
    int32_t windowY;
    int32_t windowWidth;
    int32_t windowHeight;
    vado_dot_settings customDot; // the custom-dot settings block that libvado reads
    uint8_t customParamNames[CUSTOM_PARAM_COUNT][CUSTOM_NAME_FIELD_SIZE];
    uint8_t customParamUnits[CUSTOM_PARAM_COUNT][CUSTOM_UNIT_FIELD_SIZE];
};

static_assert(offsetof(projectRecord, workingAreaWidth) == 8, "project record layout");
static_assert(offsetof(projectRecord, workingAreaHeight) == 12, "project record layout");
static_assert(offsetof(projectRecord, workingAreaLeft) == 16, "project record layout");
static_assert(offsetof(projectRecord, workingAreaTop) == 20, "project record layout");
static_assert(offsetof(projectRecord, gridX) == 24, "project record layout");
static_assert(offsetof(projectRecord, gridY) == 28, "project record layout");
static_assert(offsetof(projectRecord, backgroundColour) == 32, "project record layout");
static_assert(offsetof(projectRecord, borderColour) == 36, "project record layout");
static_assert(offsetof(projectRecord, projectFlags) == 40, "project record layout");
static_assert(offsetof(projectRecord, windowX) == 44, "project record layout");
static_assert(offsetof(projectRecord, windowHeight) == 56, "project record layout");
static_assert(offsetof(projectRecord, customDot) == 60, "project record layout");
static_assert(offsetof(projectRecord, customDot) + offsetof(vado_dot_settings, dotFlags) == 64, "dot block");
static_assert(offsetof(projectRecord, customDot) + offsetof(vado_dot_settings, dotSlope) == 80, "dot block");
static_assert(sizeof(vado_dot_settings) == 24, "dot block");
static_assert(offsetof(projectRecord, customParamNames) == 84, "project record layout");
static_assert(offsetof(projectRecord, customParamUnits) == 744, "project record layout");
static_assert(sizeof(projectRecord) == PROJECT_RECORD_SIZE, "the persistent part is 924 bytes");

// Puts the whole record back to the built-in defaults, names the five custom
// parameters with the translation of "Custom Parameter" and no unit, and
// replaces the pens by "Standard Pen" (default) and "Pen 1". Elements that
// still refer to the old pens lose their pen. Nothing else is read: the
// tool edition has no user default-configuration file.
void setProjectDefaults(projectData *project);

#else

constexpr size_t PROJECT_RECORD_SIZE = 608;
constexpr size_t DEVICE_PATH_FIELD_SIZE = 150; // UTF-16BE, zero-terminated

constexpr uint32_t PROJECT_FLAG_LOG_FREQUENCY = 0x2; // logarithmic pen-frequency slider
constexpr uint32_t PROJECT_FLAG_LOG_MARK_SPEED = 0x4; // logarithmic mark-speed slider
constexpr uint32_t PROJECT_FLAG_LOG_JUMP_SPEED = 0x8; // logarithmic jump-speed slider

// The persistent settings, in host byte order. Lengths in micrometres unless
// said otherwise; colours 0x00BBGGRR.
struct projectRecord {
    uint32_t version; // 2 when written; what was read after a load; 0 after the defaults
    uint32_t reserved04;
    int32_t workingAreaWidth;
    int32_t workingAreaHeight;
    int32_t reserved10;
    int32_t workingAreaLeft; // x of the upper-left corner
    int32_t workingAreaTop; // y of the upper-left corner; the area spans top - height .. top
    int32_t reserved1C;
    int32_t gridX;
    int32_t gridY;
    int32_t reserved28;
    uint32_t backgroundColour; // pen off-colours are derived from it
    uint32_t borderColour;
    uint32_t projectFlags; // PROJECT_FLAG_...
    int32_t windowX; // pixels, main window position and size
    int32_t windowY;
    int32_t windowWidth;
    int32_t windowHeight;
    vado_dot_settings customDot; // the custom-dot settings block that libvado reads
    uint8_t scannerCardPath[DEVICE_PATH_FIELD_SIZE]; // IO plug-in paths; empty = none
    uint8_t motionController1Path[DEVICE_PATH_FIELD_SIZE];
    uint8_t motionController2Path[DEVICE_PATH_FIELD_SIZE];
    uint8_t reserved222[2];
    uint32_t pilotPort; // output port id of the pilot laser; 0 = none
    int32_t pilotBit; // bit on that port; -1 = none
    uint32_t pilotInvert; // 1 = inverted logic
    int32_t pilotFactorX; // correction factor x 1,000,000
    int32_t pilotFactorY;
    int32_t pilotOffsetX; // correction offset
    int32_t pilotOffsetY;
    int32_t frequencyMin; // Hz, limits of pen frequencies (within PEN_FREQUENCY_MIN..MAX)
    int32_t frequencyMax;
    int32_t spareMin; // kept and saved, used by no operation
    int32_t spareMax;
    int32_t jumpSpeedMin; // mm/s, limits of pen jump speeds
    int32_t jumpSpeedMax;
    int32_t markSpeedMin; // mm/s, limits of pen mark speeds
    int32_t markSpeedMax;
};

static_assert(offsetof(projectRecord, workingAreaWidth) == 0x008, "project record layout");
static_assert(offsetof(projectRecord, workingAreaLeft) == 0x014, "project record layout");
static_assert(offsetof(projectRecord, workingAreaTop) == 0x018, "project record layout");
static_assert(offsetof(projectRecord, gridX) == 0x020, "project record layout");
static_assert(offsetof(projectRecord, gridY) == 0x024, "project record layout");
static_assert(offsetof(projectRecord, backgroundColour) == 0x02C, "project record layout");
static_assert(offsetof(projectRecord, borderColour) == 0x030, "project record layout");
static_assert(offsetof(projectRecord, projectFlags) == 0x034, "project record layout");
static_assert(offsetof(projectRecord, windowX) == 0x038, "project record layout");
static_assert(offsetof(projectRecord, windowHeight) == 0x044, "project record layout");
static_assert(offsetof(projectRecord, customDot) == 0x048, "project record layout");
static_assert(offsetof(projectRecord, customDot) + offsetof(vado_dot_settings, dotStyle) == 0x048, "dot block");
static_assert(offsetof(projectRecord, customDot) + offsetof(vado_dot_settings, reserved) == 0x04A, "dot block");
static_assert(offsetof(projectRecord, customDot) + offsetof(vado_dot_settings, dotFlags) == 0x04C, "dot block");
static_assert(offsetof(projectRecord, customDot) + offsetof(vado_dot_settings, dotEdges) == 0x050, "dot block");
static_assert(offsetof(projectRecord, customDot) + offsetof(vado_dot_settings, dotOuterRadius) == 0x054, "dot block");
static_assert(offsetof(projectRecord, customDot) + offsetof(vado_dot_settings, dotInnerRadius) == 0x058, "dot block");
static_assert(offsetof(projectRecord, customDot) + offsetof(vado_dot_settings, dotSlope) == 0x05C, "dot block");
static_assert(sizeof(vado_dot_settings) == 0x18, "dot block");
static_assert(offsetof(projectRecord, scannerCardPath) == 0x060, "project record layout");
static_assert(offsetof(projectRecord, motionController1Path) == 0x0F6, "project record layout");
static_assert(offsetof(projectRecord, motionController2Path) == 0x18C, "project record layout");
static_assert(offsetof(projectRecord, reserved222) == 0x222, "project record layout");
static_assert(offsetof(projectRecord, pilotPort) == 0x224, "project record layout");
static_assert(offsetof(projectRecord, pilotBit) == 0x228, "project record layout");
static_assert(offsetof(projectRecord, pilotInvert) == 0x22C, "project record layout");
static_assert(offsetof(projectRecord, pilotFactorX) == 0x230, "project record layout");
static_assert(offsetof(projectRecord, pilotOffsetY) == 0x23C, "project record layout");
static_assert(offsetof(projectRecord, frequencyMin) == 0x240, "project record layout");
static_assert(offsetof(projectRecord, spareMin) == 0x248, "project record layout");
static_assert(offsetof(projectRecord, jumpSpeedMin) == 0x250, "project record layout");
static_assert(offsetof(projectRecord, markSpeedMin) == 0x258, "project record layout");
static_assert(offsetof(projectRecord, markSpeedMax) == 0x25C, "project record layout");
static_assert(sizeof(projectRecord) == PROJECT_RECORD_SIZE, "the persistent part is 608 bytes");

// A device's stored configuration block: a length and a copy of the data
// that the record owns; length 0 and no data when there is none.
struct storedConfigBlock {
    uint32_t length = 0;
    uint8_t *data = nullptr;

    storedConfigBlock() = default;
    ~storedConfigBlock();
    storedConfigBlock(const storedConfigBlock &) = delete;
    storedConfigBlock &operator=(const storedConfigBlock &) = delete;

    // Replaces the block by a copy of the bytes. When the copy cannot be
    // allocated the old block stays and the result is false.
    bool assign(const void *bytes, uint32_t byteCount);
    void clear();
};

// Puts the record back to the built-in defaults (the device plug-in paths,
// the rest of the device records and the stored blocks survive), replaces
// the pens by "Standard Pen" (default) and "Pen 1" (pilot laser) and then, in
// the laser edition, lets the user default-configuration reader read its
// file over them. Elements that still refer to the old pens lose their pen.
void setProjectDefaults(projectData *project);

// The reader of the user default-configuration file that setProjectDefaults
// calls last; installed by the project file code. None: nothing is read.
using userDefaultsReader = void (*)(projectData *project);
void setUserDefaultsReader(userDefaultsReader reader);

// The limits of pen frequencies and speeds that a record without limits of
// its own gets (the defaults, and records written before version 2).
void setDefaultPenLimits(projectRecord &record);

#endif // QV_EDITION_TOOL

class projectData : public projectRecord {
public:
    // A zeroed record with an empty pen list and an empty root group.
    projectData();
    // Destroys the elements, then the pens (and the stored blocks).
    ~projectData();
    projectData(const projectData &) = delete;
    projectData &operator=(const projectData &) = delete;

    entityGroup *rootGroup; // owns every element of the project
    // Where the groups of the project keep the nodes of their child lists;
    // held by the project and by every group made for it.
    childNodePool *childNodes;
    std::vector<penData *> pens; // owned; an element refers to a pen by its address
    // The project flags (GUI thread only; never stored). projectSaved:
    // unchanged since it was last loaded or saved; projectEmpty: holds no
    // elements worth keeping. Both are set at start. Saving and a
    // successful load set projectSaved; edits, element creation and the
    // element plug-ins' refresh clear it.
    bool projectSaved = true;
    bool projectEmpty = true;
    // The settings new groups of each kind start with: the built-in ones at
    // first, then the last ones their page applied (never stored; New and
    // Open keep them).
    std::unique_ptr<sliceParams> sliceDefaults;
    std::unique_ptr<splitParams> splitDefaults;
    std::unique_ptr<moveParams> moveDefaults;
#if QV_EDITION_TOOL
    // The title that the annotation chunk of the files written from this
    // record carries: the first line of the OEM file when that is not
    // empty. Empty (the start): "Vardelo ". Never stored; New and Open keep
    // it.
    wxString productTitle;
#endif
#if !QV_EDITION_TOOL
    deviceConfigInfo cardConfig{};
    deviceConfigInfo motionConfig1{};
    deviceConfigInfo motionConfig2{};
    storedConfigBlock cardBlock;
    storedConfigBlock motion1Block;
    storedConfigBlock motion2Block;
#endif
};

// Elements from element on (its attachments, data input and children
// included) that refer to one of the freed pen records lose their pen, so
// that none keeps a pointer to a record about to be deleted.
void forgetPens(entityBase *element, const std::vector<penData *> &freed);
// Frees every pen record of the project and empties the list; elements
// lose their pens.
void discardPens(projectData *project);

// An edit happened: the project (when there is one) is no longer saved.
void markProjectChanged(projectData *project);
