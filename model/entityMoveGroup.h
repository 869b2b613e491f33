#pragma once

// The move group (type 9): its contents are marked several times, and
// between two repetitions motion elements move the workpiece by one step
// along X, along Y, over an X-by-Y grid, or turn a rotary axis by an arc.
// Every repetition lies where the contents lie; the displacement is the
// motion controller's.
//
// Generated children carry the group's serial and are rebuilt by every
// recalculation, never saved: repetition 0, a group of copies of the
// contents; repetitions 1 to n-1, reference groups that list the elements
// of repetition 0 (the contents are held in memory once); and after each
// repetition but the last, its motion elements. While repetitions exist,
// the contents carry ENTITY_FLAG_OUTPUT_BY_GROUP so output takes the
// repetitions instead.
//
// Motion positions come from absolute targets (how far each step box's
// centre lies from the first), rounded, and each motion sends the
// difference to the previous target, so a long run never drifts.

#include "model/entityGroup.h"
#include "model/motionSteps.h"

#include <cstdint>
#include <vector>

class chunkReader;
class chunkWriter;
class wxWindow;

// Bits of moveParams::mode.
enum : uint32_t { MOVE_MODE_X = 1, MOVE_MODE_Y = 2, MOVE_MODE_GRID = 3, MOVE_MODE_RADIAL = 4 };

// Bits of moveParams::options.
enum : uint32_t {
    MOVE_OPTION_LEFT_TO_RIGHT = 0x0020,
    MOVE_OPTION_RIGHT_TO_LEFT = 0x0040,
    MOVE_OPTION_ZIGZAG_LEFT = 0x0080,
    MOVE_OPTION_ZIGZAG_RIGHT = 0x0100,
    MOVE_OPTION_TOP_TO_BOTTOM = 0x0200,
    MOVE_OPTION_RADIAL_HORIZONTAL = 0x0800,
    MOVE_OPTION_KEYSTONE_TOP_LEFT = 0x2000
};

// Lengths in micrometres, angles in millidegrees, speed in micrometres per
// second, keystone in 1/100000. Host byte order; the "MOVE" chunk holds it
// big-endian.
struct moveParams {
    uint32_t mode;
    uint32_t options;
    uint32_t diameter;
    uint32_t angle;
    int32_t distanceX; // 0 or less: the width of the contents, taken at the next build
    int32_t distanceY; // the same with the height
    uint32_t speed;
    uint32_t keystone;
    uint32_t reserved0;
    uint8_t axisX, axisY, axisRadial;
    uint8_t reserved1;
    uint32_t reserved2[3];
    uint32_t reserved3;
    uint32_t stepsX, stepsY, stepsRadial;
};
static_assert(sizeof(moveParams) == 68, "moveParams is 68 bytes");

// The settings a new move group starts with when its project has none of
// its own (the project record's moveDefaults: the last ones the page
// applied in this run).
extern const moveParams builtinMoveDefaults;

// A step count above this in a file is refused: the page offers at most 200,
// and a count of billions would exhaust memory.
constexpr uint32_t MOVE_MAX_STEPS = 10000;
// More repetitions than this in all (stepsX x stepsY) are refused.
constexpr uint64_t MOVE_MAX_REPETITIONS = 40000;
// Farther than this (mm, or degrees) from the first repetition a motion
// target would not fit the motion block's positions.
constexpr double MOVE_MAX_TRAVEL = 2000000.0;

class entityMoveGroup : public entityGroup {
public:
    entityMoveGroup(projectData *project, entityBase *parent);
    ~entityMoveGroup() override;

    // The "ENMG" chunk: record, "MOVE", the contents (not the generated
    // children) and the attachments. Without children nothing is written.
    wxFileOffset save(projectData *project, chunkWriter *out, const char *chunkId) override;
    // A move group with copies of the contents and the same parameters,
    // rebuilt.
    entityBase *clone() override;
    // Rebuilds repetitions and motion elements; force is not used.
    void recalculate(bool force) override;
    // The content element leaves with its transient bits cleared.
    void detachChild(entityBase *child, bool removeTreeItem) override;

    // Removes and destroys every generated child (the reference groups and
    // motions before repetition 0, which they point into) and clears the
    // transient bits of the contents.
    void removeGeneratedChildren();

    // "MOVE" payload, the reader positioned behind id and length and
    // narrowed to the chunk. Returns the bytes read; *ok tells whether the
    // chunk was taken. A short chunk keeps the current values for what it
    // lacks; a chunk with a step count above MOVE_MAX_STEPS is refused and
    // changes nothing (readResult() then is RESULT_INVALID_DATA, and the
    // reader leaves the group out).
    uint64_t readMoveParams(chunkReader *in, bool *ok);
    // 0, or RESULT_WRITE_FAILED when the writer failed.
    int writeMoveParams(projectData *project, chunkWriter *out);
    int readResult() const { return lastReadResult; }

    // 0 when the group can be built from the parameters, else
    // RESULT_INVALID_DATA: a grid whose X and Y moves name one axis, a
    // radial move without diameter or angle, step counts beyond the limits.
    static int checkParams(const moveParams &candidate);

    // Whether motions are needed between the repetitions and could not be
    // made (no motion plug-in, or it refused): then the group must not be
    // output, or every repetition would be marked at one place.
    bool motionMissing() const { return missingMotion; }
    // The result of the last recalculation (0, or the code reported).
    int lastResult() const { return result; }
    // Set by the project reader for a group whose stored settings it
    // knows its rebuild refuses: the reader's one warning says which group
    // and why, so the rebuilds while the file is read show no box of
    // their own.
    bool refusalToldByReader = false;
    // Repetitions and motion elements of the last build.
    int repetitionCount() const;
    int motionCount() const;

    moveParams params;
    std::vector<geometryPair> stepBoxes;
    contentExtent contentBox;

private:
    void destroyGenerated();
    int stepLines(bool alongX, double step);
    int stepGrid();
    int buildSteps();
    entityGroup *buildDeepCopy(entityGroup *target, entityBase *source);
    entityGroup *buildReferenceCopy(entityGroup *repetition0);
    // The keystone correction of repetition 0: every copy, and the
    // attachments it holds, corrected where it lies (after its matrix), a
    // scanner bitmap resampled. insideCopy: the element lies in a generated
    // copy. The result of the last copy that could not be corrected (the
    // others are), or 0.
    int applyKeystone(entityBase *element, double f, bool insideCopy);
    // One element's own points (or a bitmap's image) corrected.
    int keystonePoints(entityBase *element, double f);

    bool missingMotion;
    bool motionReported;
    int result;
    int lastReadResult;
};

// Moves the elements into a new move group at the end of parent (each is
// detached from its current group first) and builds the repetitions. Null
// when the group cannot be made, the selection is empty or the group would
// nest in or hold another active group; the elements then stay where they
// were.
entityMoveGroup *makeMoveGroup(projectData *project, entityGroup *parent, const std::vector<entityBase *> &selection);

// The highest motion speed the move page accepts (mm/s) for the moves the
// parameters use.
double moveMotionSpeedLimit(const projectData *project, const moveParams &params);
