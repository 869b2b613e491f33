// The split group: the pieces, moved back by the motions between them, must
// give the original drawing again, whatever the kind of split, the order,
// the distances and dragged lines; hostile parameters must never divide by
// zero or build without end.

#include "model/modelTestSupport.h"
#include "model/segmentDistance.h"

#include "model/elementGeometry.h"
#include "model/elementOperations.h"
#include "model/entityMoveGroup.h"
#include "model/entityScannerBitmap.h"
#include "model/entitySplitGroup.h"
#include "model/penData.h"

#include <wx/image.h>

#include "model/resultCodes.h"
#include <cstring>

#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// The motion plug-in: binding succeeds (or not) and the last block pushed
// to each element is kept.
class motionPlugins : public recordingPlugins {
public:
    // Set to false before a group is built, this makes each binding fail, so the group has to cope
    // with motions it cannot drive.
    bool available = true;
    std::map<const entityBase *, motionParams> blocks;
    // Every block pushed to each element, in order.
    std::map<const entityBase *, std::vector<motionParams>> pushes;
    // Records refused paths as well as accepted ones, since the path is stored before the
    // decision.
    std::vector<std::string> paths;

    int bindPlugin(entityBase *element, const wxString &libraryPath) override
    {
        paths.push_back(libraryPath.ToStdString());
        if (!available || libraryPath.Find("libaxisdrive") == wxNOT_FOUND)
            return RESULT_NOT_FOUND;
        element->plugin = fakeLibrary(9);
        element->pluginInstanceCreated = 1;
        return 0;
    }
    // The assignment replaces the earlier block while the vector keeps growing. So blocks answers
    // which motion an element ends up with, and pushes answers by which steps it got there.
    int setMotionParameters(entityBase *element, const motionParams &params) override
    {
        blocks[element] = params;
        pushes[element].push_back(params);
        return 0;
    }
    // Both maps are keyed by address. Without the erasure, a new element allocated at the address
    // of a deleted one would inherit its motion, and tests that look at the only entry in blocks
    // would find stale ones after a rebuild.
    void deleteInstance(entityBase *element) override
    {
        blocks.erase(element);
        pushes.erase(element);
    }
};

class splitTest : public modelTest {
protected:
    motionPlugins motions;
    // The base fixture is set up first and the recording plug-ins are installed after it, before a
    // test can build a group. Motion elements bound earlier would be absent from the maps.
    void SetUp() override
    {
        modelTest::SetUp();
        setPluginServices(&motions);
    }

    // Hangs the group into the project's tree and copies the project's defaults, so a test has to
    // set just the parameters it is about. The defaults split along Y with options 0x2A20, as
    // NewGroupsStartWithTheDefaults checks; a test that sets no mode relies on this.
    entitySplitGroup *newGroup()
    {
        auto *group = new entitySplitGroup(&project, project.rootGroup);
        project.rootGroup->addChild(group, nullptr, false, false);
        group->params = *project.splitDefaults;
        return group;
    }
    // A rectangle 70 x 50 mm from the origin and two diagonals.
    void addDrawing(entitySplitGroup *group)
    {
        // The fifth point repeats the first one to close the rectangle, and its jump flag ends the
        // stroke there.
        group->addChild(
            makePrimary(&project, group, "frame",
                        {{0, 0, 0, 0}, {70, 0, 0, 0}, {70, 50, 0, 0}, {0, 50, 0, 0}, {0, 0, 0, VADO_PT_JUMP}}),
            nullptr, false, false);
        // The jump flag on the second point separates the diagonals. Without it the points would
        // form one line of three segments.
        group->addChild(
            makePrimary(&project, group, "cross",
                        {{3, 2, 0, 0}, {67, 47, 0, VADO_PT_JUMP}, {10, 40, 0, 0}, {60, 5, 0, VADO_PT_JUMP}}),
            nullptr, false, false);
    }
};

// The two ends of one drawn line, in mm.
struct segment {
    double x0, y0, x1, y1;
};

// Appends the lines an element draws, shifted by dx and dy. It reads transformedPoints, so an
// element whose points were edited needs updateGeometry before its segments are right.
void addSegments(const entityBase *element, double dx, double dy, std::vector<segment> &out)
{
    // Written as k + 1 < pointCount because the count is unsigned: pointCount - 1 would wrap round
    // for an element without points and run far past the array.
    for (uint32_t k = 0; k + 1 < element->pointCount; ++k) {
        const geometryPoint &a = element->transformedPoints[k];
        const geometryPoint &b = element->transformedPoints[k + 1];
        // A jump on the starting point means that the stroke ends there, so the way to the next
        // point is travelled and not drawn.
        if (a.flags & VADO_PT_JUMP)
            continue;
        out.push_back({a.x + dx, a.y + dy, b.x + dx, b.y + dy});
    }
}

double pointToSegment(double px, double py, const segment &s)
{
    return distanceToSegment(px, py, s.x0, s.y0, s.x1, s.y1);
}

// Needed beside the distance check: pieces that lie on the original could still lack a part or
// hold it twice, and the summed length shows both.
double totalLength(const std::vector<segment> &segments)
{
    double sum = 0;
    for (const segment &s : segments)
        sum += std::hypot(s.x1 - s.x0, s.y1 - s.y0);
    return sum;
}

// Selectors 0 to 2 and 3 to 5 name the axes 0 to 2 of the first and the second output. Any larger
// value falls through to axis 2, so selector 9 acts like 5; MotionBlocksFollowTheSelectorTable
// expects the same of setMotionAxis.
int axisOf(uint8_t selector)
{
    return (selector == 0 || selector == 3) ? 0 : (selector == 1 || selector == 4) ? 1 : 2;
}

// Returns the move in thousandths that a block makes for one role, or 0 if the block drives the
// other output. With selector 3 (output 2, axis 0) a block for output 1 counts as 0, so in a grid
// on two controllers the X and Y sums don't pick up each other's moves.
int32_t roleMove(const motionParams &block, uint8_t selector)
{
    const uint32_t output = selector <= 2 ? 1 : 2;
    return block.output == output ? block.position[axisOf(selector)] : 0;
}

// Moves every piece back by the motions that led to it and compares the
// union with the contents; returns the summed motion (mm along x and y).
void expectPiecesGiveTheOriginal(entitySplitGroup *group, const motionPlugins &motions, double *sumX = nullptr,
                                 double *sumY = nullptr)
{
    std::vector<segment> original, pieces;
    // The group keeps its contents and what it built in one list. Children carrying the group's
    // own serial are the built pieces and motions, the others are the contents.
    for (entityBase *child : group->children)
        if (child->serial != group->serial)
            addSegments(child, 0, 0, original);
    // Guards the call to front() below. An ASSERT in a helper leaves the helper and not the
    // calling test, which goes on.
    ASSERT_FALSE(group->pieceBoxes.empty());
    const splitParams &p = group->params;
    // The low three bits hold the mode, so the values 0 to 7 are possible here.
    const uint32_t mode = p.mode & 7;
    const bool radial = mode == SPLIT_MODE_RADIAL;
    const bool radialX = radial && (p.options & SPLIT_OPTION_RADIAL_HORIZONTAL);
    // Decides which axes the motions shift. A grid moves both, the other modes one, and for a ring
    // the horizontal option chooses X instead of Y.
    const bool moveX = mode == SPLIT_MODE_X || mode == SPLIT_MODE_GRID || radialX;
    const bool moveY = mode == SPLIT_MODE_Y || mode == SPLIT_MODE_GRID || (radial && !radialX);
    const geometryPair &first = group->pieceBoxes.front();
    // The working area's centre is the origin.
    const double baseX = moveX ? (first.x0 + first.x1) / 2 : 0;
    // Pieces are built around the centre of the working area, so the first one is moved back by
    // the centre of its box. For a first box from 0 to 24 mm that is 12 mm. An axis without
    // motions was not shifted and keeps 0.
    const double baseY = moveY ? (first.y0 + first.y1) / 2 : 0;
    // The circumference in mm, from a diameter in thousandths of a mm, with pi rounded to single
    // precision. A diameter of 120000 gives about 376.99 mm.
    const double circ = p.diameter * 0.001 * 3.1415927410125732;
    double tx = 0, ty = 0;
    // The order of the children matters: a motion changes tx and ty for the pieces after it and
    // not for those before it. Walking the list in another order would put pieces back in the
    // wrong place.
    for (entityBase *child : group->children) {
        if (child->serial != group->serial)
            continue;
        // Among the built children, the groups are pieces holding the clipped vectors, and
        // whatever is not a group is a motion.
        if (isGroupElement(child)) {
            for (entityBase *vectors : static_cast<entityGroup *>(child)->children)
                addSegments(vectors, baseX + tx, baseY + ty, pieces);
            continue;
        }
        // Looked up with find rather than with an index, so that a motion element that was never
        // given a block fails here and does not count as a move of 0.
        auto found = motions.blocks.find(child);
        ASSERT_NE(found, motions.blocks.end()) << "a motion element without a motion";
        const motionParams &block = found->second;
        if (radial) {
            // A rotation counts as the arc it unrolls to. On a ring of 120 mm a position of 15000
            // is 15 degrees, and 15 / 360 * 376.99 gives 15.708 mm. The invert option turns the
            // sign of the rotation, so it is turned back before the arc is added.
            double degrees = roleMove(block, p.axisRadial) * 0.001;
            if (p.options & SPLIT_OPTION_INVERT)
                degrees = -degrees;
            (radialX ? tx : ty) += degrees / 360.0 * circ;
        } else {
            // Only the roles in use move: outside the grid the other one's
            // selector may name the same axis.
            if (moveX)
                tx += roleMove(block, p.axisX) * 0.001;
            if (moveY)
                ty += roleMove(block, p.axisY) * 0.001;
        }
    }
    // Both ends of each piece's lines must lie on some line of the contents, within 1e-4 mm. This
    // direction finds misplaced pieces; lost parts are found by the length below.
    for (const segment &s : pieces) {
        // Starts far above any distance in these drawings, so contents without lines would fail
        // the check rather than pass it.
        double best0 = 1e9, best1 = 1e9;
        for (const segment &o : original) {
            best0 = std::min(best0, pointToSegment(s.x0, s.y0, o));
            best1 = std::min(best1, pointToSegment(s.x1, s.y1, o));
        }
        EXPECT_LT(best0, 1e-4) << s.x0 << "," << s.y0;
        EXPECT_LT(best1, 1e-4) << s.x1 << "," << s.y1;
    }
    // The allowance grows with the number of pieces, because each cut end may add its own small
    // rounding error.
    EXPECT_NEAR(totalLength(pieces), totalLength(original), 1e-4 * static_cast<double>(pieces.size() + 1));
    if (sumX)
        *sumX = tx;
    if (sumY)
        *sumY = ty;
}

// One split and the number of pieces it must give. Distances and diameter are in thousandths of a
// mm, the angle in thousandths of a degree.
struct splitCase {
    const char *name;
    uint32_t mode, options, distanceX, distanceY;
    uint8_t axisY;
    uint32_t diameter, angle;
    int pieces;
};

// The counts follow from the drawing of 70 x 50 mm. For example, 70 mm in steps of 17 mm need 5
// columns, a grid of 30 x 20 mm needs 3 x 3 = 9 fields, and 7.5 degrees on a ring of 200 mm are
// 13.09 mm, so a height of 50 mm needs 4 pieces.
const splitCase cases[] = {
    {"Y top to bottom, 24 mm", 2, 0x2A20, 24000, 24000, 1, 120000, 15000, 3},
    {"Y bottom to top, 25 mm divides the height", 2, 0x0020, 24000, 25000, 1, 120000, 15000, 3},
    {"X left to right", 1, 0x0020, 24000, 24000, 1, 120000, 15000, 3},
    {"X right to left, 17 mm does not divide", 1, 0x0040, 17000, 24000, 1, 120000, 15000, 5},
    {"grid zig-zag from the left, top to bottom", 3, 0x0280, 30000, 20000, 1, 120000, 15000, 9},
    {"grid zig-zag from the right", 3, 0x0100, 30000, 20000, 1, 120000, 15000, 9},
    {"grid on two motion controllers", 3, 0x0020, 24000, 24000, 3, 120000, 15000, 9},
    {"radial vertical", 4, 0x0020, 24000, 24000, 1, 120000, 15000, 4},
    {"radial horizontal, inverted", 4, 0x0822, 24000, 24000, 1, 120000, 15000, 5},
    {"radial top to bottom, 7.5 degrees on 200 mm", 4, 0x0220, 24000, 24000, 1, 200000, 7500, 4},
};

// Runs the table with a new group and drawing for each row. The pieces are put back by the
// recorded motions, and then the summed motions are compared with the distance between the centres
// of the first and last box.
TEST_F(splitTest, PiecesMovedBackByTheirMotionsGiveTheOriginal)
{
    for (const splitCase &c : cases) {
        SCOPED_TRACE(c.name);
        entitySplitGroup *group = newGroup();
        addDrawing(group);
        group->params.mode = c.mode;
        group->params.options = c.options;
        group->params.distanceX = c.distanceX;
        group->params.distanceY = c.distanceY;
        group->params.axisY = c.axisY;
        group->params.diameter = c.diameter;
        group->params.angle = c.angle;
        group->recalculate(true);
        EXPECT_EQ(group->lastResult(), RESULT_OK);
        EXPECT_EQ(group->pieceCount(), c.pieces);
        EXPECT_FALSE(group->motionMissing());
        double sumX = 0, sumY = 0;
        expectPiecesGiveTheOriginal(group, motions, &sumX, &sumY);
        // All motions together lead from the first piece to the last one:
        // moving back by their sum returns to the start.
        const geometryPair &first = group->pieceBoxes.front();
        const geometryPair &last = group->pieceBoxes.back();
        // X is compared where X moves: not when splitting along Y, and not on a vertical ring,
        // which is one without the bit 0x0800. In those cases the motions have no X part to
        // compare.
        if (c.mode != SPLIT_MODE_Y && !(c.mode == SPLIT_MODE_RADIAL && !(c.options & 0x0800))) {
            EXPECT_NEAR(sumX, (last.x0 + last.x1) / 2 - (first.x0 + first.x1) / 2, 1e-4);
        }
        // The counterpart for Y, left out when splitting along X and on a horizontal ring.
        if (c.mode != SPLIT_MODE_X && !(c.mode == SPLIT_MODE_RADIAL && (c.options & 0x0800))) {
            EXPECT_NEAR(sumY, (last.y0 + last.y1) / 2 - (first.y0 + first.y1) / 2, 1e-4);
        }
        // The contents are output through the pieces.
        for (entityBase *child : group->children) {
            if (child->serial != group->serial) {
                EXPECT_TRUE(child->flags & ENTITY_FLAG_OUTPUT_BY_GROUP);
            }
        }
        // Taken out before the next row, so that the root group holds one split group at a time.
        project.rootGroup->removeChild(group, true);
    }
}

// Every motion block the group pushed, in the order of its children.
std::vector<motionParams> blocksInOrder(const entitySplitGroup *group, const motionPlugins &motions)
{
    // Collected by walking the children, because the map is sorted by address and its order says
    // nothing about the order of the motions. An element without a block is left out, so callers
    // must compare the sizes as well.
    std::vector<motionParams> out;
    for (const entityBase *child : group->children)
        if (child->serial == group->serial && !isGroupElement(child)) {
            auto found = motions.blocks.find(child);
            if (found != motions.blocks.end())
                out.push_back(found->second);
        }
    return out;
}

// Only the grid moves along X and Y. In the other modes the unused role's
// selector may name the axis of a role in use: the group builds the pieces
// and motions it builds with any other selector there.
TEST_F(splitTest, OutsideTheGridTheUnusedRoleMayNameTheAxisInUse)
{
    // In the third row both selectors, 5 and 9, come down to axis 2 of output 2, which shows that
    // sharing is about the resolved axis and not about equal numbers.
    const struct {
        const char *name;
        uint32_t mode, options;
        uint8_t axisX, axisY, axisRadial;
        int pieces;
        // Selectors for the unused roles that name no axis in use.
        uint8_t otherX, otherY;
    } rows[] = {
        {"Y alone, X on Y's axis (50 mm high)", 2, 0x2A20, 1, 1, 2, 3, 0, 1},
        {"X alone, Y on X's axis", 1, 0x0020, 0, 0, 2, 3, 0, 1},
        {"X alone right to left on OUT3 C, Y on selector 9", 1, 0x0040, 5, 9, 2, 3, 5, 0},
        {"radial vertical, X and Y on the rotation's axis", 4, 0x0020, 2, 2, 2, 4, 0, 1},
        {"radial horizontal inverted, X and Y on the rotation's axis", 4, 0x0822, 4, 4, 4, 5, 0, 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Indexed by the flag of the loop below: built[1] holds the motions with a shared
        // selector, built[0] those with a selector of its own.
        std::vector<motionParams> built[2];
        // Builds the same drawing twice, where just the selectors of the unused roles differ. The
        // role in use has the same selector both times, so the motions must be equal.
        for (const bool shared : {true, false}) {
            hostCalls.errors.clear();
            entitySplitGroup *group = newGroup();
            addDrawing(group);
            group->params.mode = row.mode;
            group->params.options = row.options;
            group->params.axisX = shared ? row.axisX : row.otherX;
            group->params.axisY = shared ? row.axisY : row.otherY;
            group->params.axisRadial = row.axisRadial;
            group->recalculate(true);
            EXPECT_EQ(group->lastResult(), RESULT_OK);
            EXPECT_TRUE(hostCalls.errors.empty());
            EXPECT_EQ(group->pieceCount(), row.pieces);
            // Motions lie between pieces, so there is one fewer than there are pieces.
            EXPECT_EQ(group->motionCount(), row.pieces - 1);
            expectPiecesGiveTheOriginal(group, motions);
            built[shared] = blocksInOrder(group, motions);
            project.rootGroup->removeChild(group, true);
        }
        // Equal sizes must be certain first, since the loop uses one index for both vectors. The
        // comparison then covers whole blocks byte by byte, including the fields of the axes that
        // should not move.
        ASSERT_EQ(built[true].size(), built[false].size());
        for (size_t i = 0; i < built[true].size(); ++i)
            EXPECT_EQ(0, std::memcmp(&built[true][i], &built[false][i], sizeof(motionParams))) << "motion " << i;
    }
}

TEST_F(splitTest, ReferenceCopiesAcrossACutAreClippedEachOnItsOwn)
{
    entitySplitGroup *group = newGroup();
    entityPrimary *bar = makePrimary(&project, group, "bar", {{0, 10, 0, 0}, {10, 10, 0, VADO_PT_JUMP}});
    // The count includes the element itself, so 2 means the bar and one copy. The copy distance is
    // in ten-thousandths of a mm, unlike the split distances, which are in thousandths.
    bar->copiesX = 2;
    bar->copyDistanceX = 300000; // 30 mm
    group->addChild(bar, nullptr, false, false);
    group->params.mode = SPLIT_MODE_X;
    group->params.options = SPLIT_OPTION_LEFT_TO_RIGHT;
    group->params.distanceX = 24000;
    group->recalculate(true);
    ASSERT_EQ(group->lastResult(), RESULT_OK);
    // 0..10 and 30..40: two pieces (the second copy crosses no cut: 24..48).
    EXPECT_EQ(group->pieceCount(), 2);
    // Adds up the lengths without moving the pieces back, since a shift doesn't change a length.
    // Two whole bars of 10 mm must give 20 mm: a lost copy would give 10.
    double length = 0;
    for (entityBase *child : group->children)
        if (child->serial == group->serial && isGroupElement(child))
            for (entityBase *v : static_cast<entityGroup *>(child)->children) {
                std::vector<segment> s;
                addSegments(v, 0, 0, s);
                length += totalLength(s);
            }
    EXPECT_NEAR(length, 20.0, 1e-6);
}

// Each piece holds exactly what clipping every element copy, in list
// order, to its box gives: the pieces look only at the elements near them,
// and must miss none.
TEST_F(splitTest, EveryPieceHoldsWhatEveryElementGivesItsBox)
{
    entitySplitGroup *group = newGroup();
    // A fixed seed, so that a failure comes back with the same strokes on the next run.
    std::mt19937 random(11);
    // Strokes start anywhere within 90 x 54 mm (the factor 0.6 below) and go on in steps of at
    // most 4 mm along each axis. They stay short against the drawing, so most boxes are near few
    // strokes, while many strokes still cross a cut.
    std::uniform_real_distribution<double> where(0.0, 90.0), step(-4.0, 4.0);
    std::vector<entityPrimary *> strokes;
    for (int s = 0; s < 60; ++s) {
        std::vector<geometryPoint> points;
        double x = where(random), y = where(random) * 0.6;
        // Gives strokes of 2 to 8 points.
        const int n = 2 + s % 7;
        for (int k = 0; k < n; ++k) {
            geometryPoint p{};
            p.x = x;
            p.y = y;
            p.flags = k + 1 == n ? VADO_PT_JUMP : 0;
            points.push_back(p);
            x += step(random);
            y += step(random);
        }
        entityPrimary *stroke = makePrimary(&project, group, "stroke", {});
        // The stroke is made without points, and its array is then replaced. The old array is
        // released first, and pointCount must be set along with the new one, because the geometry
        // update and the clipping below go by it.
        vado_geom_release(stroke->points);
        stroke->points = vado_geom_append(nullptr, 0, points.data(), n, 0, 0, 0);
        stroke->pointCount = static_cast<uint32_t>(n);
        stroke->updateGeometry(true);
        // The strokes 3, 13, 23 and so on up to 53 get a second copy 17 mm to the right. That is
        // wider than a column of 13 mm, so the copy begins in another column than the stroke
        // itself.
        if (s % 10 == 3) {
            stroke->copiesX = 2;
            stroke->copyDistanceX = 170000;
        }
        group->addChild(stroke, nullptr, false, false);
        strokes.push_back(stroke);
    }
    group->params.mode = SPLIT_MODE_GRID;
    group->params.options = SPLIT_OPTION_ZIGZAG_LEFT | SPLIT_OPTION_TOP_TO_BOTTOM;
    group->params.distanceX = 13000;
    group->params.distanceY = 9000;
    group->recalculate(true);
    ASSERT_EQ(group->lastResult(), RESULT_OK);
    // Makes sure the grid is fine enough to mean something; with a few large boxes, an element
    // missed by the search for near ones could go unnoticed.
    ASSERT_GT(group->pieceBoxes.size(), 40u);
    // The centre of the working area in mm, to which each piece is shifted. The Y centre lies
    // below the top by half the height, as Y grows upwards.
    const double centreX = (project.workingAreaLeft + project.workingAreaWidth / 2.0) * 0.001;
    const double centreY = (project.workingAreaTop - project.workingAreaHeight / 2.0) * 0.001;
    // The iterator is shared with the lambda and moves on with each call, so successive calls give
    // the pieces in the order they were built, passing over contents and motions.
    auto piece = group->children.begin();
    auto nextPiece = [&]() -> entityGroup * {
        while (piece != group->children.end()) {
            entityBase *child = *piece++;
            if (child->serial == group->serial && isGroupElement(child))
                return static_cast<entityGroup *>(child);
        }
        return nullptr;
    };
    size_t checked = 0;
    // Repeats the clipping the slow way, box by box over all strokes and copies, and compares the
    // result with the next piece. It relies on the pieces standing in the order of their boxes.
    for (const geometryPair &box : group->pieceBoxes) {
        std::vector<std::vector<geometryPoint>> expected;
        // List order first and copy order within it, because the piece's children are compared one
        // by one in that order. A copy count of 0 is treated as one, the stroke itself.
        for (entityPrimary *stroke : strokes)
            for (uint32_t c = 0; c < std::max<uint32_t>(stroke->copiesX, 1); ++c) {
                int count = 0;
                // The right and the upper edge are drawn in by 1e-9 mm, so a point exactly on a
                // cut belongs to one of the two boxes and not to both. In a box y0 is the upper
                // edge and y1 the lower one.
                geometryPoint *inside = vado_geom_get_inner_part(
                    stroke->transformedPoints, static_cast<int>(stroke->pointCount), box.x0, box.y1, box.x1 - 1e-9,
                    box.y0 - 1e-9, c * stroke->copyDistanceX * 0.0001, 0, 0, &count);
                if (inside && count > 0)
                    expected.emplace_back(inside, inside + count);
                // The clipped points were copied into the vector above, so the array can go. It is
                // released even if it holds no points.
                if (inside)
                    vado_geom_release(inside);
            }
        // A box with nothing inside gets no piece. It must be skipped before nextPiece is called,
        // or all later boxes would be compared with the wrong piece.
        if (expected.empty())
            continue;
        entityGroup *found = nextPiece();
        ASSERT_NE(found, nullptr);
        ASSERT_EQ(found->children.size(), expected.size());
        // The shift that brought the box's centre to the centre of the working area. It is taken
        // off again below, so the points are compared at their original place.
        const double shiftX = centreX - (box.x0 + box.x1) / 2, shiftY = centreY - (box.y0 + box.y1) / 2;
        size_t e = 0;
        for (entityBase *vectors : found->children) {
            const std::vector<geometryPoint> &want = expected[e++];
            ASSERT_EQ(vectors->pointCount, want.size());
            for (size_t k = 0; k < want.size(); ++k) {
                EXPECT_NEAR(vectors->points[k].x - shiftX, want[k].x, 1e-9);
                EXPECT_NEAR(vectors->points[k].y - shiftY, want[k].y, 1e-9);
                EXPECT_EQ(vectors->points[k].flags, want[k].flags);
            }
        }
        ++checked;
    }
    // No piece may be left over, which would be one without contents in its box.
    EXPECT_EQ(nextPiece(), nullptr);
    // Keeps the test from passing without having compared much.
    EXPECT_GT(checked, 20u);
}

TEST_F(splitTest, EmptyMiddleBoxCarriesItsStepIntoOneMotion)
{
    entitySplitGroup *group = newGroup();
    group->addChild(makePrimary(&project, group, "top", {{0, 45, 0, 0}, {5, 50, 0, VADO_PT_JUMP}}), nullptr, false,
                    false);
    group->addChild(makePrimary(&project, group, "bottom", {{0, 0, 0, 0}, {5, 5, 0, VADO_PT_JUMP}}), nullptr, false,
                    false);
    group->params.distanceY = 20000; // boxes 50..30, 30..10, 10..-10 from the top
    group->recalculate(true);
    ASSERT_EQ(group->pieceCount(), 2);
    ASSERT_EQ(group->motionCount(), 1);
    // Taking the first entry of the map is right because motionCount was just asserted to be 1.
    const motionParams &block = motions.blocks.begin()->second;
    EXPECT_EQ(block.output, 1u);
    EXPECT_EQ(block.axisMask, uint32_t(MOTION_MASK_AXIS_B));
    // Two steps of 20 mm downwards in one move: the centre goes from 40 mm in the first box to 0
    // in the third, so the position is -40000. A motion that forgot the empty box would say
    // -20000.
    EXPECT_EQ(block.position[1], -40000);
    EXPECT_EQ(block.speed[1], 20000);
    EXPECT_EQ(block.position[0], 0);
    expectPiecesGiveTheOriginal(group, motions);
}

// Twenty pieces need nineteen steps, and each must be exactly 15.000 degrees. Had the steps been
// rounded from running positions in mm, some would come out a thousandth off.
TEST_F(splitTest, RotationStepsStayExactOverManyPieces)
{
    entitySplitGroup *group = newGroup();
    group->addChild(makePrimary(&project, group, "tall", {{0, 0, 0, 0}, {1, 300, 0, VADO_PT_JUMP}}), nullptr, false,
                    false);
    group->params.mode = SPLIT_MODE_RADIAL;
    group->params.options = SPLIT_OPTION_LEFT_TO_RIGHT; // vertical ring, bottom to top
    group->recalculate(true);
    ASSERT_EQ(group->lastResult(), RESULT_OK);
    ASSERT_EQ(group->pieceCount(), 20);
    ASSERT_EQ(group->motionCount(), 19);
    for (const auto &entry : motions.blocks) {
        EXPECT_EQ(entry.second.position[2], 15000);
        EXPECT_EQ(entry.second.axisMask, uint32_t(MOTION_MASK_AXIS_C));
    }
}

// The mask of an axis is 0x09 shifted left by the axis number, the same on both outputs. Selector
// 9 stands for those beyond 5, which are handled like 5.
TEST_F(splitTest, MotionBlocksFollowTheSelectorTable)
{
    struct row {
        uint8_t selector;
        uint32_t output, mask;
        int axis;
    } rows[] = {{0, 1, 0x09, 0}, {1, 1, 0x12, 1}, {2, 1, 0x24, 2}, {3, 2, 0x09, 0},
                {4, 2, 0x12, 1}, {5, 2, 0x24, 2}, {9, 2, 0x24, 2}};
    for (const row &r : rows) {
        motionParams block{};
        // -12.5 becomes -12500 thousandths, with the sign kept.
        setMotionAxis(block, r.selector, roundThousandths(-12.5), 20000);
        EXPECT_EQ(block.output, r.output);
        EXPECT_EQ(block.axisMask, r.mask);
        EXPECT_EQ(block.position[r.axis], -12500);
        EXPECT_EQ(block.speed[r.axis], 20000);
        motionParams zero{};
        // 0.0004 is 0.4 thousandths and rounds to 0. An axis that doesn't move must not appear in
        // the mask, although its speed is still entered.
        setMotionAxis(zero, r.selector, roundThousandths(0.0004), 20000);
        EXPECT_EQ(zero.axisMask, 0u);
        EXPECT_EQ(zero.speed[r.axis], 20000);
    }
    // Halves are rounded away from zero, alike for both signs, so a move and its reverse cancel
    // out. Not-a-number gives 0 and a value too large gives the largest 32-bit integer, since
    // converting either directly to an integer would be undefined.
    EXPECT_EQ(roundThousandths(0.0005), 1);
    EXPECT_EQ(roundThousandths(-0.0005), -1);
    EXPECT_EQ(roundThousandths(std::nan("")), 0);
    EXPECT_EQ(roundThousandths(1e300), INT32_MAX);
}

// A grid whose X and Y motions lie on one controller moves both in one
// motion element per step: it is handed the X part first, then the block
// with both moves, which stays its motion.
TEST_F(splitTest, ASharedGridMotionTakesTheXPartThenBothMoves)
{
    // 70 mm in steps of 40 mm and 50 mm in steps of 30 mm give two columns and two rows, so four
    // pieces with three motions between them. The default speeds and the selectors 0 and 1 put
    // both axes on output 1.
    entitySplitGroup *group = newGroup();
    addDrawing(group);
    group->params.mode = SPLIT_MODE_GRID;
    group->params.options = 0x0020; // left to right, bottom to top
    group->params.distanceX = 40000;
    group->params.distanceY = 30000;
    group->params.axisX = 0;
    group->params.axisY = 1;
    group->recalculate(true);
    ASSERT_EQ(group->lastResult(), RESULT_OK);
    ASSERT_EQ(group->pieceCount(), 4);
    ASSERT_EQ(group->motionCount(), 3);
    int rowChanges = 0;
    for (const entityBase *child : group->children) {
        if (child->serial != group->serial || isGroupElement(child))
            continue;
        const std::vector<motionParams> &handed = motions.pushes[child];
        // Asserted before handed[1] is read. An element that was handed nothing would get an empty
        // vector from the index above and stop here.
        ASSERT_EQ(handed.size(), 2u);
        const motionParams &xPart = handed[0], &both = handed[1];
        EXPECT_EQ(std::memcmp(&both, &motions.blocks[child], sizeof both), 0) << "the last block is the motion";
        EXPECT_EQ(xPart.position[0], both.position[0]);
        EXPECT_EQ(xPart.position[1], 0) << "every box holds a piece: no Y move carried in";
        EXPECT_EQ(xPart.axisMask, both.axisMask & 0x09u);
        EXPECT_EQ(both.output, 1u);
        // Along a row X moves one column right; the row change moves X back
        // and Y one row up in the same block.
        if (both.position[1] != 0) {
            ++rowChanges;
            EXPECT_EQ(both.position[1], 30000);
            EXPECT_EQ(both.position[0], -40000);
            // 0x1B is 0x09 and 0x12 together: both axes take part in the row change.
            EXPECT_EQ(both.axisMask, 0x1Bu);
        } else {
            EXPECT_EQ(both.position[0], 40000);
            EXPECT_EQ(both.axisMask, 0x09u);
        }
    }
    // Of the three motions, the first and the last run along a row and the middle one changes the
    // row.
    EXPECT_EQ(rowChanges, 1);
}

TEST_F(splitTest, WithoutMotionPluginTheGroupReportsOnceAndIsMarkedUnfit)
{
    // Must come before the first recalculation, because that one already tries to bind the motion
    // elements.
    motions.available = false;
    entitySplitGroup *group = newGroup();
    addDrawing(group);
    group->recalculate(true);
    group->recalculate(true);
    // The contents are still split into pieces when the motions cannot be bound; motionMissing is
    // what tells the two states apart.
    EXPECT_EQ(group->pieceCount(), 3);
    EXPECT_EQ(group->motionCount(), 0);
    EXPECT_TRUE(group->motionMissing());
    // Once, naming the plug-in that is missing rather than an undefined
    // error.
    ASSERT_EQ(hostCalls.errorMessages.size(), 1u);
    EXPECT_EQ(hostCalls.errorMessages[0], "Could not load external Plug-In!\npriplugins/libaxisdrive.so");
    EXPECT_EQ(std::count(hostCalls.errors.begin(), hostCalls.errors.end(), RESULT_NOT_FOUND), 0);
}

TEST_F(splitTest, HostileParametersAreRefusedWithoutPieces)
{
    // The change is a plain function pointer, which the lambdas convert to because they capture
    // nothing. Each is applied to a group that has already been split successfully.
    struct hostile {
        const char *name;
        void (*apply)(entitySplitGroup *);
        int expected;
        // Distances too small for the contents are refused in words, with
        // the limit, rather than with the result code's message.
        const char *says = nullptr;
    } rows[] = {
        {"Y distance 0", [](entitySplitGroup *g) { g->params.distanceY = 0; }, RESULT_INVALID_DATA},
        {"X distance 0 in a grid",
         [](entitySplitGroup *g) {
             g->params.mode = 3;
             g->params.distanceX = 0;
         },
         RESULT_INVALID_DATA},
        {"1 um over 50 mm", [](entitySplitGroup *g) { g->params.distanceY = 1; }, RESULT_INVALID_DATA,
         "Splitting the contents every 0.001 mm along Y would make "},
        {"grid of 10^4 x 10^4",
         [](entitySplitGroup *g) {
             g->params.mode = 3;
             // 70 mm / 0.007 mm and 50 mm / 0.005 mm are 10,000 steps each, so 10^8 fields. The
             // message names X, the first axis found beyond its limit.
             g->params.distanceX = 7;
             g->params.distanceY = 5;
         },
         RESULT_INVALID_DATA, "Splitting the contents every 0.007 mm along X would make "},
        {"diameter 0",
         [](entitySplitGroup *g) {
             g->params.mode = 4;
             g->params.diameter = 0;
         },
         RESULT_INVALID_DATA},
        {"angle 0",
         [](entitySplitGroup *g) {
             g->params.mode = 4;
             g->params.angle = 0;
         },
         RESULT_INVALID_DATA},
        {"a grid with X and Y on one axis",
         [](entitySplitGroup *g) {
             g->params.mode = 3;
             g->params.axisY = g->params.axisX;
         },
         RESULT_INVALID_DATA},
        {"a grid with X and Y on selectors 5 and 7, one axis",
         [](entitySplitGroup *g) {
             g->params.mode = 3;
             // Selectors above 4 all come down to axis 2 of output 2, so 5 and 7 clash although
             // the numbers differ.
             g->params.axisX = 5;
             g->params.axisY = 7;
         },
         RESULT_INVALID_DATA},
        {"4e9 reference copies", [](entitySplitGroup *g) { g->children.front()->copiesX = 4000000000u; },
         RESULT_INVALID_DATA},
        // 700 x 500 fields: within each axis's limit, beyond the fields' own.
        {"grid of 350,000 fields",
         [](entitySplitGroup *g) {
             g->params.mode = 3;
             // 0.1 mm gives 701 columns and 501 rows, one more than the 700 and 500 steps, and 701
             // * 501 is the 351201 in the message.
             g->params.distanceX = 100;
             g->params.distanceY = 100;
         },
         RESULT_INVALID_DATA,
         "Splitting the contents every 0.100 mm along X and every 0.100 mm along Y would make 351201 pieces, but at "
         "most 20000 are possible. Choose larger split distances."},
        // 7000 strips, each met by ten elements: 70,000 cut copies.
        {"contents cut into 70,000 copies",
         [](entitySplitGroup *g) {
             g->params.mode = 1;
             g->params.distanceX = 10;
             // Eight lines over the full width, at heights from 5 to 40 mm, join the frame and the
             // cross to make the ten elements.
             for (int i = 0; i < 8; ++i)
                 g->addChild(
                     makePrimary(g->project, g, "across", {{0, 5.0 + 5 * i, 0, 0}, {70, 5.0 + 5 * i, 0, VADO_PT_JUMP}}),
                     nullptr, false, false);
         },
         RESULT_INVALID_DATA},
        {"mode 0", [](entitySplitGroup *g) { g->params.mode = 0; }, RESULT_OK},
        {"mode 7", [](entitySplitGroup *g) { g->params.mode = 7; }, RESULT_OK},
    };
    // The last two rows name modes that split nothing: they end without pieces, yet with RESULT_OK
    // and without a message.
    for (const hostile &h : rows) {
        SCOPED_TRACE(h.name);
        // The recorders go on collecting over the whole test, so they are emptied for each row;
        // the checks below count exactly what this row caused.
        hostCalls.errors.clear();
        hostCalls.warnings.clear();
        entitySplitGroup *group = newGroup();
        addDrawing(group);
        // Split once with good parameters first. The refusal then has to take away existing
        // pieces, motions and lines, not just refrain from making new ones.
        group->recalculate(true);
        ASSERT_GT(group->pieceCount(), 0);
        h.apply(group);
        group->recalculate(true);
        EXPECT_EQ(group->lastResult(), h.expected);
        EXPECT_EQ(group->pieceCount(), 0);
        EXPECT_EQ(group->motionCount(), 0);
        EXPECT_EQ(group->pairCount, 0u);
        // The contents are output directly again.
        for (entityBase *child : group->children) {
            EXPECT_FALSE(child->flags & ENTITY_FLAG_OUTPUT_BY_GROUP);
        }
        // A refusal in words replaces the error code, so the error list must stay empty. rfind
        // from position 0 returns 0 exactly if the warning begins with the expected text.
        if (h.says) {
            EXPECT_TRUE(hostCalls.errors.empty());
            ASSERT_EQ(hostCalls.warnings.size(), 1u);
            EXPECT_EQ(hostCalls.warnings[0].rfind(h.says, 0), 0u) << hostCalls.warnings[0];
            EXPECT_NE(hostCalls.warnings[0].find("are possible"), std::string::npos) << hostCalls.warnings[0];
        } else if (h.expected != RESULT_OK) {
            EXPECT_EQ(hostCalls.errors, std::vector<int>{h.expected});
        }
        project.rootGroup->removeChild(group, true);
    }
}

TEST_F(splitTest, DraggedLinesStayWhileEditedContentsReachThePieces)
{
    entitySplitGroup *group = newGroup();
    addDrawing(group);
    group->recalculate(true);
    // Three pieces have four lines, the two outer ones included.
    ASSERT_EQ(group->pairCount, 4u);
    const double regular = group->pairs[1].y0;
    // Onto the cut exactly where a drawn line lies: it must go to one piece.
    group->pairs[1].y0 = 26.0;
    // The new value is written into the pair first and then reported by its index. The call takes
    // it as an explicit line and rebuilds the pieces.
    group->pairMoved(1);
    EXPECT_EQ(group->explicitLines, 1);
    EXPECT_DOUBLE_EQ(group->pairs[1].y0, 26.0);
    group->addChild(makePrimary(&project, group, "on the cut", {{5, 26, 0, 0}, {65, 26, 0, VADO_PT_JUMP}}), nullptr,
                    false, false);
    // Without force the dragged line is kept while the pieces are built again, now with the
    // element that lies exactly on it. If that element went to both neighbours, the length check
    // would find 60 mm too much.
    group->recalculate(false);
    EXPECT_DOUBLE_EQ(group->pairs[1].y0, 26.0);
    expectPiecesGiveTheOriginal(group, motions);
    // Editing a content element and recalculating without force clips again.
    entityBase *frame = group->children.front();
    // The points are changed in place, so the geometry must be updated before the group clips
    // them.
    vado_geom_translate(frame->points, static_cast<int>(frame->pointCount), 0, -1, 0);
    frame->updateGeometry(true);
    group->recalculate(false);
    EXPECT_DOUBLE_EQ(group->pairs[1].y0, 26.0);
    expectPiecesGiveTheOriginal(group, motions);
    // A page change builds from the distances again.
    group->recalculate(true);
    // The forced rebuild drops the dragged line. The frame now reaches 1 mm less high, so the cut
    // worked out from the distances doesn't fall on 26 by chance.
    EXPECT_EQ(group->explicitLines, 0);
    EXPECT_NE(group->pairs[1].y0, 26.0);
    (void)regular;
}

TEST_F(splitTest, DraggingKeepsLinesBetweenTheirNeighbours)
{
    entitySplitGroup *group = newGroup();
    addDrawing(group);
    group->recalculate(true);
    ASSERT_EQ(group->pairCount, 4u);
    std::vector<double> before;
    for (uint32_t i = 0; i < group->pairCount; ++i)
        before.push_back(group->pairs[i].y0);
    group->pairs[0].y0 += 5;
    group->pairMoved(0);
    EXPECT_EQ(group->explicitLines, 0);
    group->pairs[0].y0 = before[0];
    // Beyond its lower neighbour (top to bottom): halfway between both.
    group->pairs[1].y0 = before[2] - 3;
    group->pairMoved(1);
    EXPECT_DOUBLE_EQ(group->pairs[1].y0, (before[0] + before[2]) / 2);
    expectPiecesGiveTheOriginal(group, motions);
}

TEST_F(splitTest, GridDragMovesOneColumn)
{
    entitySplitGroup *group = newGroup();
    addDrawing(group);
    group->params.mode = SPLIT_MODE_GRID;
    group->params.options = SPLIT_OPTION_ZIGZAG_LEFT;
    group->recalculate(true);
    ASSERT_EQ(group->columnCount, 3u);
    // In a grid the first pairs are the column lines, so pair 1 is the cut between the first two
    // columns and its x0 is what counts.
    group->pairs[1].x0 = 20;
    group->pairMoved(1);
    EXPECT_DOUBLE_EQ(group->pairs[1].x0, 20);
    // The columns change their width but not their number: still 3 x 3 fields.
    EXPECT_EQ(group->pieceCount(), 9);
    expectPiecesGiveTheOriginal(group, motions);
}

TEST_F(splitTest, GapsBetweenContourSetsGiveTheCuts)
{
    entitySplitGroup *group = newGroup();
    // Two contour sets 10 mm apart along Y, each smaller than 24 mm.
    group->addChild(makePrimary(&project, group, "two sets",
                                {{0, 0, 0, 0},
                                 {10, 15, 0, VADO_PT_JUMP | VADO_PT_CONTOUR_END},
                                 {0, 25, 0, 0},
                                 {10, 40, 0, VADO_PT_JUMP | VADO_PT_CONTOUR_END}}),
                    nullptr, false, false);
    // Added to the default options, so the order from top to bottom stays.
    group->params.options |= SPLIT_OPTION_GAPS;
    group->recalculate(true);
    ASSERT_EQ(group->lastResult(), RESULT_OK);
    ASSERT_EQ(group->pieceCount(), 2);
    ASSERT_GE(group->pairCount, 3u);
    // The middle of the gap from 15 to 25 mm. The place of the line proves the option, not the
    // number of pieces: a cut 24 mm below the top at 40 mm would lie at 16 mm, also inside the
    // gap, and give two pieces as well.
    EXPECT_NEAR(group->pairs[1].y0, 20.0, 1e-6);
    expectPiecesGiveTheOriginal(group, motions);
}

TEST_F(splitTest, DetachAndSaveLeaveNoTransientBits)
{
    entitySplitGroup *group = newGroup();
    addDrawing(group);
    group->recalculate(true);
    entityBase *frame = group->children.front();
    ASSERT_TRUE(frame->flags & ENTITY_FLAG_OUTPUT_BY_GROUP);
    // A detached element has no pieces to be output through. If the flag stayed, it would still be
    // marked as output by a group it no longer belongs to.
    group->detachChild(frame, false);
    EXPECT_FALSE(frame->flags & ENTITY_FLAG_OUTPUT_BY_GROUP);
    // Detaching hands the element back to the caller, who has to delete it.
    delete frame;
}

TEST_F(splitTest, NestedActiveGroupsAreRefused)
{
    entitySplitGroup *outer = newGroup();
    addDrawing(outer);
    auto *inner = new entitySplitGroup(&project, outer);
    inner->addChild(makePrimary(&project, inner, "inner", {{0, 0, 0, 0}, {30, 60, 0, VADO_PT_JUMP}}), nullptr, false,
                    false);
    outer->addChild(inner, nullptr, false, false);
    // Recalculating the outer group alone must settle both: the inner one is refused too and keeps
    // no pieces.
    outer->recalculate(true);
    EXPECT_EQ(outer->lastResult(), RESULT_INVALID_DATA);
    EXPECT_EQ(inner->lastResult(), RESULT_INVALID_DATA);
    EXPECT_EQ(outer->pieceCount(), 0);
    EXPECT_EQ(inner->pieceCount(), 0);
    // Such a tree comes only from a file; its recalculations, which every
    // edit runs, show no box.
    outer->recalculate(true);
    EXPECT_TRUE(hostCalls.errors.empty());
    EXPECT_TRUE(hostCalls.errorMessages.empty());
}

TEST_F(splitTest, ContentsTooLargeForTheRingAreAnError)
{
    // The same contents on the same ring, once around X and once around Y. The message must name
    // the side that does not fit, width or height.
    struct row {
        uint32_t options;
        const char *message;
    } rows[] = {
        {SPLIT_OPTION_LEFT_TO_RIGHT | SPLIT_OPTION_RADIAL_HORIZONTAL,
         "The selected data are too wide for the chosen diameter of the ring, splitting not possible!"},
        {SPLIT_OPTION_LEFT_TO_RIGHT,
         "The selected data are too high for the chosen diameter of the ring, splitting not possible!"},
    };
    for (const row &r : rows) {
        hostCalls.errorMessages.clear();
        entitySplitGroup *group = newGroup();
        addDrawing(group); // 70 x 50 mm on a ring of 10 mm: 31.4 mm around
        group->params.mode = SPLIT_MODE_RADIAL;
        group->params.options = r.options;
        group->params.diameter = 10000;
        group->recalculate(true);
        EXPECT_EQ(group->pieceCount(), 0);
        // In a box titled "Error", not "Warning".
        EXPECT_EQ(hostCalls.errorMessages, std::vector<std::string>{r.message});
        project.rootGroup->removeChild(group, true);
    }
}

// Every edit of the project rebuilds the groups: a ring refused once is not
// reported again for the same contents and ring, but each new refusal the
// user causes is.
TEST_F(splitTest, ARefusedRingIsReportedOncePerRefusal)
{
    entitySplitGroup *group = newGroup();
    addDrawing(group); // 50 mm high
    group->params.mode = SPLIT_MODE_RADIAL;
    group->params.options = SPLIT_OPTION_LEFT_TO_RIGHT;
    group->params.diameter = 10000; // 31.4 mm around
    // The messages add up over all steps, so boxesAfter is a running total and a step without a
    // new box repeats the number before it.
    const auto boxes = [&] { return hostCalls.errorMessages.size(); };
    struct step {
        const char *what;
        // A std::function and not a function pointer, because the edits capture the group.
        std::function<void()> edit;
        size_t boxesAfter;
    };
    const std::vector<step> steps = {
        {"the refusal", [] {}, 1},
        {"rebuilt for an unrelated edit", [] {}, 1},
        {"rebuilt again, forced", [] {}, 1},
        {"another ring too small", [&] { group->params.diameter = 12000; }, 2},
        {"rebuilt for it again", [] {}, 2},
        {"a ring large enough", [&] { group->params.diameter = 40000; }, 2},
        {"too small once more", [&] { group->params.diameter = 12000; }, 3},
        {"other contents, still too high",
         [&] {
             group->addChild(makePrimary(&project, group, "tall", {{0, 0, 0, 0}, {0, 60, 0, VADO_PT_JUMP}}), nullptr,
                             false, false);
         },
         4},
        {"another mode", [&] { group->params.mode = SPLIT_MODE_X; }, 4},
        {"back to the ring", [&] { group->params.mode = SPLIT_MODE_RADIAL; }, 5},
    };
    // The steps build on each other and cannot be reordered. Rings of 10 and 12 mm measure 31.4
    // and 37.7 mm around, less than the 50 mm of the contents; the one of 40 mm measures 125.7 mm
    // and fits. A split that works, or another mode, makes the same refusal count as new
    // afterwards.
    for (const step &s : steps) {
        SCOPED_TRACE(s.what);
        s.edit();
        group->recalculate(true);
        EXPECT_EQ(boxes(), s.boxesAfter);
    }
    EXPECT_EQ(hostCalls.errors.size(), 0u);
}

TEST_F(splitTest, NoActiveGroupIsMadeInsideOrAroundAnother)
{
    // A plain group holding a split group and a rectangle, and the
    // rectangle inside the split group: neither becomes an active group.
    entitySplitGroup *split = newGroup();
    addDrawing(split);
    split->recalculate(true);
    auto *plain = new entityGroup(&project, project.rootGroup);
    // Taken out without deleting it, since the same group goes into the plain one next. Its parent
    // is set by hand before it is added there.
    project.rootGroup->removeChild(split, false);
    split->parent = plain;
    plain->addChild(split, nullptr, false, false);
    entityPrimary *rectangle = makePrimary(&project, plain, "rectangle", {{0, 0, 0, 0}, {10, 10, 0, VADO_PT_JUMP}});
    plain->addChild(rectangle, nullptr, false, false);
    project.rootGroup->addChild(plain, nullptr, false, false);
    entityBase *inside = split->children.front();
    struct row {
        const char *what;
        entityGroup *receiving;
        std::vector<entityBase *> members;
    } rows[] = {
        {"a group holding a split group", project.rootGroup, {plain}},
        {"an element of a split group", split, {inside}},
        {"a split group itself", plain, {split}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        // Both makers must refuse what wouldNestActiveGroup reports, for moving as well as for
        // splitting.
        EXPECT_TRUE(wouldNestActiveGroup(r.receiving, r.members));
        EXPECT_EQ(makeSplitGroup(&project, r.receiving, r.members), nullptr);
        EXPECT_EQ(makeMoveGroup(&project, r.receiving, r.members), nullptr);
    }
    // A refusal must come before anything is changed: members already taken out of their parents
    // would be lost from the tree.
    EXPECT_EQ(project.rootGroup->getChildCount(), 1);
    EXPECT_EQ(plain->parent, project.rootGroup);
    EXPECT_EQ(split->parent, plain);
    EXPECT_EQ(inside->parent, split);
    EXPECT_EQ(split->lastResult(), RESULT_OK);
    EXPECT_GT(split->pieceCount(), 0);
    EXPECT_FALSE(wouldNestActiveGroup(project.rootGroup, {rectangle}));
    // A plain group of an element of the split group (which would receive
    // it) and another split group would put that one inside the first.
    entitySplitGroup *other = newGroup();
    addDrawing(other);
    auto *wrapper = new entityGroup(&project, nullptr);
    // Refused as a whole: neither member may have moved, not even the one that could have been
    // grouped alone.
    EXPECT_FALSE(groupElements(&project, wrapper, {inside, other}));
    EXPECT_EQ(inside->parent, split);
    EXPECT_EQ(other->parent, project.rootGroup);
    // Grouping inside the split group, or both at the top, is fine.
    EXPECT_FALSE(wouldNestActiveGroup(split, {inside}, false));
    // The last argument false asks about a plain group, which does not count as an active one
    // itself.
    EXPECT_FALSE(wouldNestActiveGroup(project.rootGroup, {other, inside}, false));
}

TEST_F(splitTest, CopiesOfAdditionalGeometryBeyondTheContentsArePiecesToo)
{
    // A stroke from 0 to 90 mm whose additional geometry (80 to 100 mm) has
    // three copies 50 mm apart: 170 mm are drawn, up to x = 200.
    entitySplitGroup *group = newGroup();
    group->params.mode = SPLIT_MODE_X;
    group->params.options = SPLIT_OPTION_LEFT_TO_RIGHT;
    entityPrimary *stroke = makePrimary(&project, group, "stroke", {{0, 0, 0, 0}, {90, 0, 0, VADO_PT_JUMP}});
    group->addChild(stroke, nullptr, false, false);
    // The attachments are not children of the split group, so the group has to look for them
    // through the stroke.
    stroke->attachments = new entityGroup(&project, nullptr);
    auto *extra = new entityBase(&project, stroke);
    extra->type = ENTITY_TYPE_ADDITIONAL;
    setPoints(extra, {{80, 5, 0, 0}, {100, 5, 0, VADO_PT_JUMP}});
    extra->updateGeometry(true);
    extra->copiesX = 3;
    extra->copyDistanceX = 500000;
    stroke->attachments->addChild(extra, nullptr, false, false);
    group->recalculate(true);
    ASSERT_EQ(group->lastResult(), RESULT_OK);
    // The copies lie at 80 to 100, 130 to 150 and 180 to 200 mm. Contents measured by the stroke
    // alone would end at 90 mm and leave the last two copies without a piece.
    EXPECT_NEAR(group->contentRight, 200, 1e-6);
    EXPECT_EQ(group->pieceCount(), 9); // 200 mm in pieces of 24 mm
    EXPECT_TRUE(extra->flags & ENTITY_FLAG_OUTPUT_BY_GROUP);
    // Every piece put back by the motions before it: the pieces hold the
    // stroke and all three copies, nothing more.
    std::vector<segment> pieces;
    double tx = 0;
    const geometryPair &first = group->pieceBoxes.front();
    for (entityBase *child : group->children) {
        if (child->serial != group->serial)
            continue;
        if (isGroupElement(child)) {
            for (entityBase *vectors : static_cast<entityGroup *>(child)->children)
                addSegments(vectors, (first.x0 + first.x1) / 2 + tx, 0, pieces);
            continue;
        }
        // Only X is split, so the moves of that role suffice. at() throws for a motion that was
        // given no block, which fails the test.
        tx += roleMove(motions.blocks.at(child), group->params.axisX) * 0.001;
    }
    // 90 mm of stroke and three times 20 mm make 150 mm. Overlapping parts count separately, as
    // they are separate elements.
    EXPECT_NEAR(totalLength(pieces), 90 + 3 * 20, 1e-3);
    double right = 0;
    for (const segment &s : pieces)
        right = std::max({right, s.x0, s.x1});
    EXPECT_NEAR(right, 200, 1e-3);
}

TEST_F(splitTest, CloneCopiesContentsParametersAndDraggedLines)
{
    entitySplitGroup *group = newGroup();
    addDrawing(group);
    group->params.distanceY = 20000;
    group->recalculate(true);
    group->pairs[1].y0 = 31.0;
    group->pairMoved(1);
    // The clone belongs to no parent yet, so the test adds it to the root group, which then holds
    // both.
    auto *copy = static_cast<entitySplitGroup *>(group->clone());
    ASSERT_NE(copy, nullptr);
    project.rootGroup->addChild(copy, nullptr, false, false);
    EXPECT_EQ(copy->type, uint32_t(ENTITY_TYPE_SPLIT_GROUP));
    EXPECT_EQ(copy->params.distanceY, 20000u);
    EXPECT_EQ(copy->explicitLines, 1);
    EXPECT_DOUBLE_EQ(copy->pairs[1].y0, 31.0);
    EXPECT_EQ(copy->pieceCount(), group->pieceCount());
    int contents = 0;
    for (entityBase *child : copy->children) {
        if (child->serial == copy->serial)
            continue;
        ++contents;
        // The contents must be copies: a child shared by both groups would change in both when one
        // is edited.
        for (entityBase *original : group->children) {
            EXPECT_NE(child, original);
        }
    }
    EXPECT_EQ(contents, 2);
    expectPiecesGiveTheOriginal(copy, motions);
}

TEST_F(splitTest, MakeSplitGroupTakesTheSelection)
{
    entityPrimary *a = makePrimary(&project, project.rootGroup, "a", {{0, 0, 0, 0}, {70, 50, 0, VADO_PT_JUMP}});
    entityPrimary *b = makePrimary(&project, project.rootGroup, "b", {{0, 50, 0, 0}, {70, 0, 0, VADO_PT_JUMP}});
    project.rootGroup->addChild(a, nullptr, false, false);
    project.rootGroup->addChild(b, nullptr, false, false);
    // The maker moves the elements out of the root group into the new one and splits them at once;
    // no recalculation is called here.
    entitySplitGroup *group = makeSplitGroup(&project, project.rootGroup, {a, b});
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(project.rootGroup->getChildCount(), 1);
    EXPECT_EQ(a->parent, group);
    EXPECT_EQ(group->pieceCount(), 3);
    expectPiecesGiveTheOriginal(group, motions);
    EXPECT_EQ(makeSplitGroup(&project, project.rootGroup, {}), nullptr);
}

TEST_F(splitTest, NewGroupsStartWithTheDefaults)
{
    // Kept because the defaults are changed to a value that cannot come from the constructor
    // itself. They are restored before the original defaults are checked below.
    const splitParams saved = *project.splitDefaults;
    project.splitDefaults->distanceX = 12345;
    entitySplitGroup group(&project, nullptr);
    EXPECT_EQ(group.params.distanceX, 12345u);
    EXPECT_EQ(group.type, uint32_t(ENTITY_TYPE_SPLIT_GROUP));
    *project.splitDefaults = saved;
    EXPECT_EQ(project.splitDefaults->mode, 2u);
    EXPECT_EQ(project.splitDefaults->options, 0x2A20u);
    EXPECT_EQ(project.splitDefaults->keystone, 100000u);
}

} // namespace

#if !QV_EDITION_TOOL
TEST_F(splitTest, ScannerBitmapsAndTheirCopiesGoIntoThePieces)
{
    entitySplitGroup *group = newGroup();
    project.pens[0]->spotSize = 1000; // 10 pixels per mm
    entityScannerBitmap *bitmap = makeGreyBitmap(project, group, 100, 30, 120, 0, 20); // 0..10 x 17..20 mm
    bitmap->brightness = 50;
    // Counts the bitmap itself, so there is one copy.
    bitmap->copiesX = 2;
    bitmap->copyDistanceX = 300000; // a copy at 30..40 mm
    group->addChild(bitmap, nullptr, false, false);
    bitmap->updateGeometry(true);
    // The pixels of this image are read below for comparison, so the test stops here without it.
    ASSERT_TRUE(bitmap->displayImage);
    group->params.mode = SPLIT_MODE_X;
    group->params.options = SPLIT_OPTION_LEFT_TO_RIGHT;
    group->params.distanceX = 24000;
    // The second round builds from the bitmap again after it was marked as output by the group.
    // Pieces must not pile up, and the cut must not start from an already cut image.
    for (int round = 0; round < 2; ++round) {
        group->recalculate(true);
        ASSERT_EQ(group->lastResult(), RESULT_OK);
        ASSERT_EQ(group->pieceCount(), 2) << "round " << round;
        std::vector<entityScannerBitmap *> pieces;
        for (entityBase *child : group->children)
            if (child->serial == group->serial && isGroupElement(child))
                for (entityBase *p : static_cast<entityGroup *>(child)->children)
                    if (p->type == ENTITY_TYPE_SCANNER_BITMAP)
                        pieces.push_back(static_cast<entityScannerBitmap *>(p));
        // The bitmap in the first piece, its copy in the second: each whole.
        ASSERT_EQ(pieces.size(), 2u);
        for (entityScannerBitmap *piece : pieces) {
            ASSERT_TRUE(piece->sourceImage);
            EXPECT_EQ(piece->sourceImage->GetWidth(), 100);
            EXPECT_EQ(piece->sourceImage->GetHeight(), 30);
            EXPECT_EQ(piece->bitmapMode, 0x23u);
            // The piece takes its pixels from the corrected display image, as the comparison below
            // shows. Keeping the brightness of 50 as well would apply it a second time.
            EXPECT_EQ(piece->brightness, 0) << "the cut is corrected already";
            EXPECT_EQ(piece->sourceImage->GetData()[0], bitmap->displayImage->GetData()[0]);
            ASSERT_TRUE(piece->displayImage);
            EXPECT_EQ(piece->displayImage->GetData()[0], bitmap->displayImage->GetData()[0]);
            EXPECT_EQ(piece->pen, bitmap->pen);
        }
        EXPECT_TRUE(bitmap->flags & ENTITY_FLAG_OUTPUT_BY_GROUP);
        EXPECT_TRUE(bitmap->flags & ENTITY_FLAG_NO_BOUNDS);
    }
    // Cut through the bitmap: 0..6 and 6..10 mm.
    group->params.distanceX = 6000;
    // The same group is split again with narrower columns, replacing the whole bitmaps by cut
    // ones.
    group->recalculate(true);
    ASSERT_EQ(group->lastResult(), RESULT_OK);
    std::vector<int> widths;
    for (entityBase *child : group->children)
        if (child->serial == group->serial && isGroupElement(child))
            for (entityBase *p : static_cast<entityGroup *>(child)->children)
                if (p->type == ENTITY_TYPE_SCANNER_BITMAP)
                    widths.push_back(static_cast<entityScannerBitmap *>(p)->sourceImage->GetWidth());
    int total = 0;
    for (int w : widths)
        total += w;
    // Two images of 100 columns each. A column dropped at a cut would give fewer than 200, one put
    // into both neighbours more.
    EXPECT_EQ(total, 200) << "both copies, cut without losing a column";
    // The bitmap itself gives two parts, 60 and 40 columns wide, and its copy at least one more.
    EXPECT_GE(widths.size(), 3u);
}
#endif
