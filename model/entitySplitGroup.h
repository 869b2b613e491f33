#pragma once

// The split group (type 8): contents too large for the scanner field are cut
// into pieces no wider than a split distance (along X, along Y, both as a
// grid, or in angular segments of a ring), and motion elements between the
// pieces move the workpiece under the field. Pieces and motions are
// generated children carrying the group's serial: every rebuild removes
// them, saving skips them. While pieces exist each content element carries
// ENTITY_FLAG_OUTPUT_BY_GROUP, so output takes the pieces instead.
//
// Motion positions are taken from absolute targets (the distance of each
// piece's centre from the first one) rounded half away from zero, and each
// motion sends the difference to the previous target, so a long run of
// steps never drifts.

#include "model/entityGroup.h"
#include "model/motionSteps.h"
#include "plugins/pluginInterface.h"

#include <cstdint>
#include <optional>
#include <vector>

class chunkReader;
class chunkWriter;
class wxWindow;

// Bits of splitParams::options.
enum : uint32_t {
    SPLIT_OPTION_GAPS = 0x0001,
    SPLIT_OPTION_INVERT = 0x0002,
    SPLIT_OPTION_LEFT_TO_RIGHT = 0x0020,
    SPLIT_OPTION_RIGHT_TO_LEFT = 0x0040,
    SPLIT_OPTION_ZIGZAG_LEFT = 0x0080,
    SPLIT_OPTION_ZIGZAG_RIGHT = 0x0100,
    SPLIT_OPTION_TOP_TO_BOTTOM = 0x0200,
    SPLIT_OPTION_RADIAL_HORIZONTAL = 0x0800,
    SPLIT_OPTION_KEYSTONE_TOP_LEFT = 0x2000
};

enum : uint32_t { SPLIT_MODE_X = 1, SPLIT_MODE_Y = 2, SPLIT_MODE_GRID = 3, SPLIT_MODE_RADIAL = 4 };

// Lengths in micrometres, angles in millidegrees, speeds in micrometres per
// second, overlap and keystone in percent x 1000. Host byte order.
struct splitParams {
    uint32_t mode;
    uint32_t options;
    uint32_t diameter;
    uint32_t angle;
    uint32_t distanceX;
    uint32_t distanceY;
    uint32_t speed;
    uint32_t overlap;
    uint32_t keystone;
    uint32_t reserved;
    uint8_t axisX, axisY, axisRadial;
    uint8_t reserved1;
    uint8_t reserved2[16];
};
static_assert(sizeof(splitParams) == 60, "splitParams is 60 bytes");

// The settings a new split group starts with when its project has none of
// its own (the project record's splitDefaults: the last ones the page
// applied in this run).
extern const splitParams builtinSplitDefaults;

// More pieces than this along one axis are refused (RESULT_INVALID_DATA):
// a distance of a few micrometres over a large drawing would otherwise ask
// for billions of pieces.
constexpr int64_t SPLIT_MAX_PIECES_PER_AXIS = 10000;
// And more than this in all: a grid of twenty thousand fields (14 m square
// in fields of 100 mm) is beyond any job, while a million cost seconds and
// a gigabyte to build, which a small project file could ask of every Open.
constexpr int64_t SPLIT_MAX_PIECES = 20000;
// Nor may the contents be cut into more than this many element copies, one
// for every element and field it meets: a few long strokes zigzagging
// through thousands of fields would otherwise ask for millions of elements.
constexpr int64_t SPLIT_MAX_CUT_COPIES = 50000;

class entitySplitGroup : public entityGroup {
public:
    entitySplitGroup(projectData *project, entityBase *parent);
    // Releases boxes and steps, then the group.
    ~entitySplitGroup() override;

    // The "ENSG" chunk: record, "SPLT", the contents (not the generated
    // children), the attachments, and "SPDS" while the lines were dragged.
    // Without children nothing is written.
    wxFileOffset save(projectData *project, chunkWriter *out, const char *chunkId) override;
    // A split group with copies of the contents and the same parameters
    // (dragged lines included), rebuilt.
    entityBase *clone() override;
    // The canvas moved split line pairIndex: keep it between its
    // neighbours, take the steps from the lines and rebuild.
    void pairMoved(int pairIndex) override;
    // Rebuilds lines, boxes, pieces and motions; without force a group
    // whose lines were dragged keeps what it has.
    void recalculate(bool force) override;
    // The content element leaves with its transient bits cleared.
    void detachChild(entityBase *child, bool removeTreeItem) override;

    // Chunk payloads, the reader positioned behind id and length (the
    // reader is already narrowed to the chunk). Return the bytes read; *ok
    // tells whether the chunk was taken. A short "SPLT" keeps the current
    // values for what it lacks; an "SPDS" whose counts do not fit the mode
    // is refused.
    uint64_t readSplitParams(chunkReader *in, bool *ok);
    uint64_t readSplitPositions(chunkReader *in, bool *ok);
    // 0, RESULT_WRITE_FAILED when the writer failed, RESULT_NOT_FOUND for
    // "SPDS" of a mode outside 1-4.
    int writeSplitParams(projectData *project, chunkWriter *out);
    int writeSplitPositions(projectData *project, chunkWriter *out);

    // 0 when the parameters can be built from, else RESULT_INVALID_DATA:
    // zero distances, angle or diameter, a grid whose X and Y motions name
    // one axis.
    static int checkParams(const splitParams &candidate);
    // Why the parameters cannot cut the group's present contents into
    // pieces, in words with the limit (more pieces along an axis or in all
    // than the group makes); empty when they can, or when the group builds
    // nothing from them for another reason.
    wxString splittingRefusal(const splitParams &candidate);
    // Distances in processing order of the current lines, as the "SPDS"
    // chunk and a drag take them (mm): per axis one entry per piece. A
    // group whose build refused the explicit lines it was given has no
    // lines and answers with those it was given.
    void stepsFromLines(std::vector<double> &columns, std::vector<double> &rows) const;
    // Whether the last build was refused (lastResult() is not 0): the group
    // holds no pieces, and the explicit lines it was given wait for a
    // build that takes them.
    bool buildRefused() const { return result != 0; }

    // Whether motions are needed between the pieces and could not be made
    // (no motion plug-in, or it refused): then the group must not be
    // output, or every piece would be marked at one field position.
    bool motionMissing() const { return missingMotion; }
    // The result of the last recalculation (0, or the code reported).
    int lastResult() const { return result; }
    // Set by the project reader for a group whose stored settings it
    // knows its rebuild refuses: the reader's one warning says which group
    // and why, so the rebuilds while the file is read show no box of
    // their own.
    bool refusalToldByReader = false;
    // Pieces (non-empty piece groups) and motion elements of the last build.
    int pieceCount() const;
    int motionCount() const;

    uint8_t explicitLines;
    splitParams params;
    std::vector<geometryPair> pieceBoxes;
    uint32_t columnCount;
    std::vector<double> stepsX, stepsY; // explicit steps (mm) until the next build
    bool haveStepsX, haveStepsY;
    double contentLeft, contentTop, contentRight, contentBottom;

private:
    void removeGeneratedChildren();
    void releaseLayout();
    // At the end of a build: steps a refused build was given are held.
    void holdRefusedSteps();
    // The middles of the gaps between the contents' contours along an axis.
    void findGaps(bool alongX, std::vector<double> &candidates);
    void positionsFromGaps(double limitX, double limitY);
    int splitLines(bool alongX, double distance);
    int splitGrid();
    void applyOverlap();
    int buildPieces();
    // An element copy that gives vectors to the pieces it meets.
    struct placement {
        entityBase *source;
        double ox, oy, oz;
    };
    // Walks the contents (copies, nested groups, attachments) as they are
    // measured and drawn, marks what the pieces stand for, and lists the
    // copies to clip; false beyond the element walk's limits.
    bool collectPlacements(std::vector<placement> &out);
    // Adds the part of the copy inside the box to the piece; false when
    // memory ran out.
    bool clipPlacement(entityGroup *piece, const placement &at, const geometryPair &box);
    void applyKeystone();
    void keystoneElement(entityBase *element, double f);
    int setLine(uint32_t index, double x0, double y0, double x1, double y1, uint8_t dragIndex);
    // The direction of split line index: 1 X, 2 Y, 0 none.
    int splitKind(int index) const;
    bool forwardX() const;
    bool downwardY() const;
    double circumference() const;

    // The explicit steps the last build was given and refused: kept, so
    // that saving the group does not lose the lines that were read or
    // dragged, until a build takes them or the group is split afresh.
    std::vector<double> heldStepsX, heldStepsY;
    bool missingMotion;
    bool motionReported;
    // The ring too small for the contents, as last reported to the user.
    struct ringRefusal {
        bool horizontal;
        double extent, circumference;
        bool operator==(const ringRefusal &other) const
        {
            return horizontal == other.horizontal && extent == other.extent && circumference == other.circumference;
        }
    };
    std::optional<ringRefusal> shownRingRefusal;
    bool tooManyCopies;
    int result;
    double boundsLeft, boundsTop, boundsRight, boundsBottom;
};

// Moves the elements into a new split group at the end of parent (each is
// detached from its current group first, keeping its tree item only when it
// had none) and builds the pieces. Null when the group cannot be made, the
// selection is empty or the group would nest in or hold another active
// group; the elements then stay where they were.
entitySplitGroup *makeSplitGroup(projectData *project, entityGroup *parent, const std::vector<entityBase *> &selection);

// The highest motion speed the page accepts (mm/s): the smallest maximum
// speed that a motion controller reports (> 0) for the axis of an active
// role (X, Y, rotation), or 1000 when none reports one. The tool edition
// always allows 1000.
double splitMotionSpeedLimit(const projectData *project, const splitParams &params);
