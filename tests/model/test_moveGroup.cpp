// The move group: its repetitions hold the contents once (copies in
// repetition 0, references in the others), and the motion elements between
// them move the workpiece by exactly the steps that the mode, the order and
// the distances ask for, with no drift; hostile parameters build nothing
// rather than something absurd.

#include "model/modelTestSupport.h"

#include "model/dataInputSteps.h"
#include "model/elementGeometry.h"
#include "model/entityAdditional.h"
#include "model/entityInput.h"
#include "model/entityMoveGroup.h"
#include "model/entityReferenceGroup.h"
#include "model/entityScannerBitmap.h"
#include "model/resultCodes.h"

#include <wx/image.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The motion plug-in: binding succeeds (or not), and every block pushed to
// an element is kept in order.
class motionPlugins : public recordingPlugins {
public:
    // Cleared by a test to make every binding fail, as if the library were not installed.
    bool available = true;
    // Keyed by the element's address. Entries leave the map when the instance is deleted, so a
    // later element allocated at the same address does not inherit old blocks.
    std::map<const entityBase *, std::vector<motionParams>> blocks;

    // Accepts only a path that contains "libaxisdrive"; any other library is reported as not found
    // and the element stays unbound. On success the element gets a fake handle and the mark that
    // its instance exists.
    int bindPlugin(entityBase *element, const wxString &libraryPath) override
    {
        if (!available || libraryPath.Find("libaxisdrive") == wxNOT_FOUND)
            return RESULT_NOT_FOUND;
        element->plugin = fakeLibrary(9);
        element->pluginInstanceCreated = 1;
        return 0;
    }
    int setMotionParameters(entityBase *element, const motionParams &params) override
    {
        // Appended rather than overwritten: the grid sends two blocks to one element, and the
        // tests look at their number, their order and the last one.
        blocks[element].push_back(params);
        return 0;
    }
    void deleteInstance(entityBase *element) override { blocks.erase(element); }
    bool exportsTriggerInput(const entityBase *) override { return true; }
    void triggerInput(entityBase *input, int step) override { triggered.push_back({input, step}); }
    // One entry for each trigger, in call order, so a data input reached twice would show up as a
    // second entry.
    std::vector<std::pair<entityBase *, int>> triggered;
};

// Maps a role's selector to an index into a block's position and speed arrays. Selectors 0 to 2
// and 3 to 5 name the same three axes on the first and second controller, so 1 and 4 both give 1.
// Any other value falls through to 2.
int axisOf(uint8_t selector)
{
    return (selector == 0 || selector == 3) ? 0 : (selector == 1 || selector == 4) ? 1 : 2;
}

// The move of one role in a block (0 when the block is for the other
// controller).
int32_t roleMove(const motionParams &block, uint8_t selector)
{
    // Selectors 0 to 2 belong to output 1 and higher ones to output 2. Selector 4, for example,
    // reads position[1], but only from a block addressed to output 2.
    const uint32_t output = selector <= 2 ? 1 : 2;
    return block.output == output ? block.position[axisOf(selector)] : 0;
}

// The expected or measured motion between two repetitions. x and y are in micrometres (20000 is 20
// mm) and radial is in thousandths of a degree (15000 is 15 degrees).
struct step {
    int32_t x, y, radial;
    bool operator==(const step &o) const { return x == o.x && y == o.y && radial == o.radial; }
};

// Lets the test framework print the values of a step when a comparison of step lists fails,
// instead of its raw bytes.
std::ostream &operator<<(std::ostream &out, const step &s)
{
    return out << "(" << s.x << "," << s.y << "," << s.radial << ")";
}

// Fixture for the move group tests. It installs the recording motion plug-in, restores the move
// defaults after each test and offers the helpers that turn a group's generated children into a
// layout string and a list of steps.
class moveTest : public modelTest {
protected:
    motionPlugins motions;
    // A copy of the value, not of the pointer, so TearDown can write back what the defaults were
    // before the test ran.
    moveParams savedDefaults{};

    void SetUp() override
    {
        modelTest::SetUp();
        // Comes after the base class's SetUp, so that this double is the one in force when the
        // test body starts.
        setPluginServices(&motions);
        savedDefaults = *project.moveDefaults;
    }
    void TearDown() override
    {
        *project.moveDefaults = savedDefaults;
        modelTest::TearDown();
    }

    // Builds a move group with its default parameters and hangs it under the project's root group.
    // Nothing is generated by this helper; tests set parameters and add contents first and then
    // call recalculate.
    entityMoveGroup *newGroup()
    {
        auto *group = new entityMoveGroup(&project, project.rootGroup);
        project.rootGroup->addChild(group, nullptr, false, false);
        return group;
    }
    // A frame 20 x 10 mm from (5, 5) and a diagonal inside it.
    void addDrawing(entityGroup *group)
    {
        // The last point repeats the first to close the outline. The box of the drawing is 20 x 10
        // mm, which is where the distances 20000 and 10000 in the expectations come from.
        group->addChild(
            makePrimary(&project, group, "frame",
                        {{5, 5, 0, 0}, {25, 5, 0, 0}, {25, 15, 0, 0}, {5, 15, 0, 0}, {5, 5, 0, VADO_PT_JUMP}}),
            nullptr, false, false);
        // Lies within the frame, so it adds a second element to the contents without changing the
        // size from which distances are derived.
        group->addChild(makePrimary(&project, group, "diagonal", {{6, 6, 0, 0}, {24, 14, 0, VADO_PT_JUMP}}), nullptr,
                        false, false);
    }

    // The generated children in order: 'R' repetition, 'M' motion element.
    static std::string layout(entityMoveGroup *group)
    {
        std::string out;
        // Generated children carry the serial of the group itself, and the contents have other
        // serials. That comparison is what separates the two kinds throughout these tests, since
        // both sit in the same child list.
        for (entityBase *child : group->children)
            if (child->serial == group->serial)
                out += isGroupElement(child) ? 'R' : 'M';
        return out;
    }
    // The moves of every step between two repetitions, summed over the step's
    // motion elements (the last block each received).
    std::vector<step> steps(entityMoveGroup *group)
    {
        std::vector<step> out;
        // True from a repetition until the first motion element after it. It marks where a new
        // step begins, so that several motion elements in a row count as one step.
        bool afterRepetition = false;
        const moveParams &p = group->params;
        for (entityBase *child : group->children) {
            if (child->serial != group->serial)
                continue;
            if (isGroupElement(child)) {
                afterRepetition = true;
                continue;
            }
            // The first motion element after a repetition opens a new entry and the following ones
            // add to it. "RMRMMRMR" therefore yields three steps from four motion elements, the
            // middle one combining the X and Y parts sent to two controllers.
            if (afterRepetition)
                out.push_back({0, 0, 0});
            afterRepetition = false;
            auto found = motions.blocks.find(child);
            // A motion element without a block fails the test but does not stop the walk; its step
            // stays in the list with whatever the other elements of that step contribute.
            if (found == motions.blocks.end() || found->second.empty()) {
                ADD_FAILURE() << "a motion element that received no block";
                continue;
            }
            // Only the last block counts, because it holds the complete move. On one controller a
            // grid first sends X alone and then X with Y, so adding up both blocks would count X
            // twice.
            const motionParams &block = found->second.back();
            // The low three bits of the mode select the stepping. A radial group moves one axis
            // only, so the X and Y selectors are not consulted for it.
            if ((p.mode & 7) == MOVE_MODE_RADIAL) {
                out.back().radial += roleMove(block, p.axisRadial);
                continue;
            }
            // Only the roles in use move: outside the grid the other one's
            // selector may name the same axis.
            if (p.mode & MOVE_MODE_X)
                out.back().x += roleMove(block, p.axisX);
            // X and Y are tested as separate bits, and the grid mode has both set, so for a grid
            // the two parts land in the same step.
            if (p.mode & MOVE_MODE_Y)
                out.back().y += roleMove(block, p.axisY);
        }
        return out;
    }
};

// One row of the table: the parameters given to a group, then the layout and the steps that its
// build must produce. Parameters without a field here, such as the diameter, the angle and the
// speed, keep their defaults.
struct moveCase {
    const char *name;
    uint32_t mode, options;
    int32_t distanceX, distanceY;
    uint32_t stepsX, stepsY, stepsRadial;
    uint8_t axisX, axisY;
    const char *layout;
    std::vector<step> steps;
};

// The table of builds that must succeed, made once on the first call. A build of n repetitions has
// n - 1 steps. In the 3 x 2 grid that restarts its rows, six repetitions give five steps, and the
// third one returns over two columns, -2 x 20000, while it advances Y by 10000.
const std::vector<moveCase> &moveCases()
{
    // The values follow the order of the fields: mode, options, distances X and Y, step counts X,
    // Y and radial, selectors X and Y, layout, steps. Most rows set counts for roles that their
    // mode does not use, which must have no effect on the result.
    static const std::vector<moveCase> cases = {
        // Distances 0 take the size of the contents (20 x 10 mm).
        {"Y from the top, defaults", 2, 0x2A20, 0, 0, 3, 3, 3, 0, 1, "RMRMR", {{0, -10000, 0}, {0, -10000, 0}}},
        {"Y from the bottom, 12.5 mm", 2, 0x0020, 0, 12500, 3, 2, 3, 0, 1, "RMR", {{0, 12500, 0}}},
        {"X left to right", 1, 0x0020, 0, 0, 4, 3, 3, 0, 1, "RMRMRMR", {{20000, 0, 0}, {20000, 0, 0}, {20000, 0, 0}}},
        {"X right to left, 7.5 mm", 1, 0x0040, 7500, 0, 2, 3, 3, 0, 1, "RMR", {{-7500, 0, 0}}},
        {"X zig-zag from the right goes left", 1, 0x0100, 0, 0, 2, 3, 3, 0, 1, "RMR", {{-20000, 0, 0}}},
        {"one X step: no motion", 1, 0x0020, 0, 0, 1, 3, 3, 0, 1, "R", {}},
        {"step count 0: nothing", 2, 0x0020, 0, 0, 3, 0, 3, 0, 1, "", {}},
        // One controller: X and Y travel in one block, the row's return
        // included.
        {"grid 3 x 2 left to right, bottom to top",
         3,
         0x0020,
         0,
         0,
         3,
         2,
         3,
         0,
         1,
         "RMRMRMRMRMR",
         {{20000, 0, 0}, {20000, 0, 0}, {-40000, 10000, 0}, {20000, 0, 0}, {20000, 0, 0}}},
        {"grid 3 x 2 zig-zag from the left",
         3,
         0x0080,
         0,
         0,
         3,
         2,
         3,
         0,
         1,
         "RMRMRMRMRMR",
         {{20000, 0, 0}, {20000, 0, 0}, {0, 10000, 0}, {-20000, 0, 0}, {-20000, 0, 0}}},
        {"grid 2 x 2 right to left, top to bottom",
         3,
         0x0240,
         0,
         0,
         2,
         2,
         3,
         0,
         1,
         "RMRMRMR",
         {{-20000, 0, 0}, {20000, -10000, 0}, {-20000, 0, 0}}},
        // Two controllers: a step with no X move has no X motion element.
        {"grid on two controllers, zig-zag",
         3,
         0x0080,
         0,
         0,
         2,
         2,
         3,
         0,
         4,
         "RMRMRMR",
         {{20000, 0, 0}, {0, 10000, 0}, {-20000, 0, 0}}},
        {"grid on two controllers, rows restart",
         3,
         0x0020,
         0,
         0,
         2,
         2,
         3,
         0,
         4,
         "RMRMMRMR",
         {{20000, 0, 0}, {-20000, 10000, 0}, {20000, 0, 0}}},
        {"grid with one column on one controller",
         3,
         0x0020,
         0,
         0,
         1,
         3,
         3,
         0,
         1,
         "RMRMR",
         {{0, 10000, 0}, {0, 10000, 0}}},
        // 15 degrees per step exactly: the absolute targets never lose the
        // millidegree that truncating the arc would.
        {"radial horizontal, defaults", 4, 0x2A20, 0, 0, 3, 3, 3, 0, 1, "RMRMR", {{0, 0, 15000}, {0, 0, 15000}}},
        {"radial vertical from the bottom", 4, 0x0020, 0, 0, 3, 3, 2, 0, 1, "RMR", {{0, 0, 15000}}},
        {"radial vertical from the top", 4, 0x0220, 0, 0, 3, 3, 2, 0, 1, "RMR", {{0, 0, -15000}}},
        // Only the grid moves along X and Y: elsewhere the unused role's
        // selector may name the axis in use.
        {"Y alone, X on Y's axis", 2, 0x2A20, 0, 0, 3, 3, 3, 1, 1, "RMRMR", {{0, -10000, 0}, {0, -10000, 0}}},
        {"X alone on OUT3 A, Y on it too", 1, 0x0020, 0, 0, 3, 3, 3, 3, 3, "RMRMR", {{20000, 0, 0}, {20000, 0, 0}}},
        {"radial, X and Y on the rotation's axis",
         4,
         0x2A20,
         0,
         0,
         3,
         3,
         3,
         2,
         2,
         "RMRMR",
         {{0, 0, 15000}, {0, 0, 15000}}},
        // Modes that name no stepping generate nothing.
        {"mode 0", 0, 0x0020, 0, 0, 3, 3, 3, 0, 1, "", {}},
        {"mode 5", 5, 0x0020, 0, 0, 3, 3, 3, 0, 1, "", {}},
        {"mode 6", 6, 0x0020, 0, 0, 3, 3, 3, 0, 1, "", {}},
        {"mode 7", 7, 0x0020, 0, 0, 3, 3, 3, 0, 1, "", {}},
    };
    return cases;
}

// Builds a new group for each row and compares the layout, the steps, the contents of the last
// block of every motion element and the output flags of the contents.
TEST_F(moveTest, ModesAndStepCountsGiveTheirRepetitionsAndSteps)
{
    for (const moveCase &c : moveCases()) {
        // Adds the name of the row to every failure message, since all rows share the same
        // assertions.
        SCOPED_TRACE(c.name);
        entityMoveGroup *group = newGroup();
        addDrawing(group);
        group->params.mode = c.mode;
        group->params.options = c.options;
        group->params.distanceX = c.distanceX;
        group->params.distanceY = c.distanceY;
        group->params.stepsX = c.stepsX;
        group->params.stepsY = c.stepsY;
        group->params.stepsRadial = c.stepsRadial;
        group->params.axisX = c.axisX;
        group->params.axisY = c.axisY;
        // The build happens here, after the contents and all parameters are in place; the
        // assertions below look at what it left in the child list and in the recorded blocks.
        group->recalculate(true);
        EXPECT_EQ(group->lastResult(), RESULT_OK);
        EXPECT_TRUE(hostCalls.errors.empty());
        EXPECT_EQ(layout(group), c.layout);
        EXPECT_EQ(steps(group), c.steps);
        // The motions go at the set speed, to the controller of their axis.
        for (entityBase *child : group->children)
            if (child->serial == group->serial && !isGroupElement(child)) {
                // The last block holds the full move, also where a grid sent an earlier block with
                // X alone.
                const motionParams &block = motions.blocks[child].back();
                EXPECT_EQ(block.reserved0, 0u);
                // Takes the first axis that moves. When a block moves two axes, as on the return
                // to a new row, the speed is checked on the lower one only.
                const int axis = block.position[0] ? 0 : block.position[1] ? 1 : 2;
                EXPECT_EQ(block.speed[axis], 20000);
                // Each axis owns two bits of the mask, three places apart: 0x09 is bits 0 and 3,
                // 0x12 bits 1 and 4, 0x24 bits 2 and 5. An axis must be named in the mask exactly
                // when its position is not zero, so an axis at rest is never addressed.
                static const uint32_t masks[3] = {0x09, 0x12, 0x24};
                for (int a = 0; a < 3; ++a)
                    EXPECT_EQ((block.axisMask & masks[a]) != 0, block.position[a] != 0);
            }
        // While repetitions exist the contents are output through them.
        const bool generated = c.layout[0] != 0;
        for (entityBase *child : group->children)
            if (child->serial != group->serial) {
                // The contents must carry the flag exactly when repetitions exist. With it set and
                // nothing generated the drawing would not be output at all; with it clear beside
                // repetitions it would be output twice.
                EXPECT_EQ((child->flags & ENTITY_FLAG_OUTPUT_BY_GROUP) != 0, generated) << child->name;
            }
        project.rootGroup->removeChild(group, true);
        hostCalls.errors.clear();
        // Clears what this row recorded, so that the next one starts without errors or blocks left
        // over from a group that is gone.
        motions.blocks.clear();
    }
}

// Sets no parameter at all, so it pins the defaults: three repetitions stepped along Y, from the
// top downwards.
TEST_F(moveTest, DefaultGroupMatchesTheDocumentedFirstBuild)
{
    entityMoveGroup *group = newGroup();
    addDrawing(group);
    group->recalculate(true);
    // Distances of 0 are replaced in the parameters by the size of the contents, in micrometres.
    // Both are filled in, although only Y is stepped here.
    EXPECT_EQ(group->params.distanceY, 10000);
    EXPECT_EQ(group->params.distanceX, 20000);
    ASSERT_EQ(layout(group), "RMRMR");
    for (entityBase *child : group->children) {
        if (child->serial != group->serial || isGroupElement(child))
            continue;
        // A single axis needs a single block; a second one would mean that the move was sent in
        // parts.
        ASSERT_EQ(motions.blocks[child].size(), 1u);
        const motionParams &block = motions.blocks[child][0];
        EXPECT_EQ(block.output, 1u);
        // The two bits of the Y axis, 0x02 and 0x10, and no bit of another axis.
        EXPECT_EQ(block.axisMask, 0x12u);
        EXPECT_EQ(block.position[1], -10000);
        EXPECT_EQ(block.speed[1], 20000);
        EXPECT_EQ(child->flags & ENTITY_FLAG_HIDDEN_IN_TREE, ENTITY_FLAG_HIDDEN_IN_TREE);
    }
}

// Checks the sequence of blocks behind each grid step when X and Y share a controller, which
// steps() hides by reading only the last block.
TEST_F(moveTest, CombinedGridSendsTheXPartFirstThenBoth)
{
    entityMoveGroup *group = newGroup();
    addDrawing(group);
    group->params.mode = MOVE_MODE_GRID;
    group->params.options = MOVE_OPTION_LEFT_TO_RIGHT;
    group->params.stepsX = 3;
    group->params.stepsY = 2;
    group->recalculate(true);
    int motionIndex = 0;
    for (entityBase *child : group->children) {
        if (child->serial != group->serial || isGroupElement(child))
            continue;
        const std::vector<motionParams> &sent = motions.blocks[child];
        // Two blocks are expected for every motion element, also for those that move X alone. The
        // assertion stops the test before sent[1] is read if there are fewer.
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].position[1], 0) << "the first block carries X alone";
        // The third motion is the change of row: X goes back over two columns (2 x 20000) while Y
        // advances by one row.
        if (motionIndex == 2) {
            // 0x1B is 0x09 for X combined with 0x12 for Y.
            EXPECT_EQ(sent[1].axisMask, 0x1Bu);
            EXPECT_EQ(sent[1].position[0], -40000);
            EXPECT_EQ(sent[1].position[1], 10000);
        }
        ++motionIndex;
    }
    // 3 x 2 repetitions have five gaps, each with one motion element because both axes are on one
    // controller.
    EXPECT_EQ(motionIndex, 5);
}

// Checks who holds what: repetition 0 owns copies of the contents, and the later repetitions list
// the same element pointers.
TEST_F(moveTest, RepetitionsHoldTheContentsOnce)
{
    entityMoveGroup *group = newGroup();
    addDrawing(group);
    group->params.mode = MOVE_MODE_X;
    group->params.stepsX = 3;
    group->recalculate(true);
    std::vector<entityGroup *> repetitions;
    for (entityBase *child : group->children)
        if (child->serial == group->serial && isGroupElement(child))
            repetitions.push_back(static_cast<entityGroup *>(child));
    // Asserted rather than expected, because the lines below index into the list.
    ASSERT_EQ(repetitions.size(), 3u);
    entityGroup *first = repetitions[0];
    EXPECT_EQ(first->type, ENTITY_TYPE_GROUP);
    EXPECT_EQ(first->flags & ENTITY_FLAG_HIDDEN_IN_TREE, ENTITY_FLAG_HIDDEN_IN_TREE);
    ASSERT_EQ(first->children.size(), 2u);
    // Copies lie where the contents lie: no repetition moves in space.
    auto own = group->children.begin();
    for (entityBase *copy : first->children) {
        // Walks the contents in step with the copies. This works because the contents stand before
        // the generated children in the list and are copied in their order.
        entityBase *source = *own++;
        EXPECT_NE(copy, source);
        // Copies take the serial of the move group, so they too are recognised as generated and
        // not as contents.
        EXPECT_EQ(copy->serial, group->serial);
        // Of the three flags, the output flag must be clear on a copy. The copies are what is
        // output in place of the contents, which carry that flag.
        EXPECT_EQ(copy->flags & (ENTITY_FLAG_OUTPUT_BY_GROUP | ENTITY_FLAG_NO_BOUNDS | ENTITY_FLAG_HIDDEN_IN_TREE),
                  ENTITY_FLAG_NO_BOUNDS | ENTITY_FLAG_HIDDEN_IN_TREE);
        ASSERT_EQ(copy->pointCount, source->pointCount);
        ASSERT_NE(copy->transformedPoints, nullptr);
        for (uint32_t k = 0; k < copy->pointCount; ++k) {
            EXPECT_DOUBLE_EQ(copy->transformedPoints[k].x, source->transformedPoints[k].x);
            EXPECT_DOUBLE_EQ(copy->transformedPoints[k].y, source->transformedPoints[k].y);
        }
    }
    for (size_t i = 1; i < repetitions.size(); ++i) {
        EXPECT_EQ(repetitions[i]->type, ENTITY_TYPE_REFERENCE_GROUP);
        // Compares the pointers themselves, not equal-looking elements. Since the elements belong
        // to repetition 0, a reference group must not outlive it.
        EXPECT_EQ(repetitions[i]->children, first->children) << "references to repetition 0's elements";
    }
    // A rebuild replaces the generated children (the sanitizer checks that
    // no reference outlives what it points to).
    group->params.stepsX = 2;
    // Goes from three repetitions to two, so the old copies and the groups that refer to them both
    // have to be taken down during the rebuild.
    group->recalculate(true);
    EXPECT_EQ(layout(group), "RMR");
}

TEST_F(moveTest, NestedGroupsKeepTheirReferenceCopiesAtTheirOffsets)
{
    // outer (2 copies, 30 mm apart along X) > inner (2 copies, 20 mm apart
    // along Y) > a 10 x 10 mm square at the origin: 40 x 30 mm in all.
    entityMoveGroup *group = newGroup();
    auto *outer = new entityGroup(&project, group);
    group->addChild(outer, nullptr, false, false);
    auto *inner = new entityGroup(&project, outer);
    outer->addChild(inner, nullptr, false, false);
    inner->addChild(
        makePrimary(&project, inner, "square", {{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}, {0, 10, 0, VADO_PT_JUMP}}),
        nullptr, false, false);
    outer->copiesX = 2;
    // Copy distances count 10000 to the millimetre, ten times finer than the group's own
    // distances: 300000 here is 30 mm, while 40000 in distanceX below is 40 mm.
    outer->copyDistanceX = 300000;
    inner->copiesY = 2;
    inner->copyDistanceY = 200000;
    // The copy counts and distances were set after the elements had been added, so the box is
    // brought up to date before the build reads the size of the contents.
    group->updateBoundingBox(nullptr);
    group->params.mode = MOVE_MODE_GRID;
    group->params.options = MOVE_OPTION_LEFT_TO_RIGHT;
    group->params.stepsX = 2;
    group->params.stepsY = 2;
    group->recalculate(true);
    EXPECT_DOUBLE_EQ(group->contentBox.left, 0);
    // The last copy starts 30 mm to the right and is 10 mm wide, which gives 40; along Y it is 20
    // + 10 = 30.
    EXPECT_DOUBLE_EQ(group->contentBox.right, 40);
    EXPECT_DOUBLE_EQ(group->contentBox.bottom, 0);
    EXPECT_DOUBLE_EQ(group->contentBox.top, 30);
    EXPECT_EQ(group->params.distanceX, 40000);
    EXPECT_EQ(group->params.distanceY, 30000);
    // Repetition 0 holds the outer group whole, with its copies.
    entityGroup *first = nullptr;
    // Repetition 0 is the first generated child that is a group, as motion elements come only
    // after it.
    for (entityBase *child : group->children)
        if (child->serial == group->serial && isGroupElement(child)) {
            first = static_cast<entityGroup *>(child);
            break;
        }
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->children.size(), 1u);
    entityBase *copy = first->children.front();
    ASSERT_TRUE(isGroupElement(copy));
    // The copies are kept as a count and a distance on the copied group instead of being expanded
    // into separate elements.
    EXPECT_EQ(copy->copiesX, 2u);
    EXPECT_EQ(copy->copyDistanceX, 300000);
    entityBase *innerCopy = static_cast<entityGroup *>(copy)->children.front();
    EXPECT_EQ(innerCopy->copiesY, 2u);
    EXPECT_EQ(innerCopy->copyDistanceY, 200000);
    EXPECT_EQ(outer->flags & ENTITY_FLAG_OUTPUT_BY_GROUP, ENTITY_FLAG_OUTPUT_BY_GROUP);
    // The flag has to be clear at every depth of the copy, although the inner group of the
    // contents lies under a parent that carries it.
    EXPECT_EQ(innerCopy->flags & ENTITY_FLAG_OUTPUT_BY_GROUP, 0u);
}

TEST_F(moveTest, HostileParametersBuildNothingAndSaySo)
{
    // The parameters that a hostile case varies. Those not listed, among them the options,
    // distanceY and the radial step count, keep their defaults.
    struct hostile {
        const char *name;
        uint32_t mode, stepsX, stepsY, diameter, angle;
        int32_t distanceX;
        uint8_t axisX, axisY;
    };
    // Each row has one thing wrong and plausible values elsewhere. 65536 x 65536 is 2^32, which
    // becomes 0 in 32 bits, so a check on the wrapped product would miss it. A distance of
    // 2000000000 micrometres fits in 32 bits, but two such steps do not.
    const hostile cases[] = {
        {"grid of 300 x 300", 3, 300, 300, 120000, 15000, 0, 0, 1},
        {"grid of 65536 x 65536 (wraps in 32 bits)", 3, 65536, 65536, 120000, 15000, 0, 0, 1},
        {"X count beyond the limit", 1, 0xFFFFFFFFu, 3, 120000, 15000, 0, 0, 1},
        {"grid with X and Y on one axis", 3, 2, 2, 120000, 15000, 0, 4, 4},
        {"grid with X and Y on selectors 5 and 9", 3, 2, 2, 120000, 15000, 0, 5, 9},
        {"radial without diameter", 4, 3, 3, 0, 15000, 0, 0, 1},
        {"radial without angle", 4, 3, 3, 120000, 0, 0, 0, 1},
        {"X steps of 2 km", 1, 3, 3, 120000, 15000, 2000000000, 0, 1},
    };
    for (const hostile &c : cases) {
        SCOPED_TRACE(c.name);
        entityMoveGroup *group = newGroup();
        addDrawing(group);
        group->params.mode = c.mode;
        group->params.stepsX = c.stepsX;
        group->params.stepsY = c.stepsY;
        group->params.diameter = c.diameter;
        group->params.angle = c.angle;
        group->params.distanceX = c.distanceX;
        group->params.axisX = c.axisX;
        group->params.axisY = c.axisY;
        group->recalculate(true);
        // The group has to remember the failure, and the user has to be told once; the next line
        // compares the whole list, so a second report would fail too.
        EXPECT_EQ(group->lastResult(), RESULT_INVALID_DATA);
        EXPECT_EQ(hostCalls.errors, std::vector<int>{RESULT_INVALID_DATA});
        // No partial result is left behind: there are no generated children, and the contents keep
        // a clear output flag, so the drawing is still output as it stands.
        EXPECT_EQ(layout(group), "");
        for (entityBase *child : group->children)
            EXPECT_EQ(child->flags & ENTITY_FLAG_OUTPUT_BY_GROUP, 0u);
        project.rootGroup->removeChild(group, true);
        hostCalls.errors.clear();
    }
}

TEST_F(moveTest, EmptyContentsGenerateNothingAndKeepTheDistances)
{
    entityMoveGroup *group = newGroup();
    // A group with no children, so the move group has a child but no geometry from which a size
    // could be taken.
    group->addChild(new entityGroup(&project, group), nullptr, false, false);
    group->params.mode = MOVE_MODE_GRID;
    group->recalculate(true);
    EXPECT_EQ(layout(group), "");
    // The distances stay at 0, meaning "take the size of the contents", so contents added later
    // can still supply them.
    EXPECT_EQ(group->params.distanceX, 0);
    EXPECT_EQ(group->params.distanceY, 0);
    EXPECT_TRUE(motions.blocks.empty()) << "no move of 4 m for a box that was never filled";
    // Having nothing to repeat is not an error, unlike the parameters in the hostile cases.
    EXPECT_TRUE(hostCalls.errors.empty());
}

TEST_F(moveTest, WithoutTheMotionPluginRepetitionsStayButTheGroupSaysSoOnce)
{
    // Must be cleared before the first build, since that is when the motion elements are bound.
    motions.available = false;
    entityMoveGroup *group = newGroup();
    addDrawing(group);
    group->recalculate(true);
    // The motion elements that could not be bound are left out, but all three repetitions remain.
    EXPECT_EQ(layout(group), "RRR");
    EXPECT_TRUE(group->motionMissing());
    EXPECT_EQ(hostCalls.errorMessages,
              std::vector<std::string>{"Could not load external Plug-In!\npriplugins/libaxisdrive.so"});
    EXPECT_TRUE(hostCalls.errors.empty()) << "the plug-in is named, not an undefined error shown";
    // A second build with the plug-in still missing; the number of messages must stay at one.
    group->recalculate(true);
    EXPECT_EQ(hostCalls.errorMessages.size(), 1u) << "reported once, not on every rebuild";
    // Once the plug-in can be bound, an ordinary rebuild is enough to bring the motion elements
    // back and clear the missing state.
    motions.available = true;
    group->recalculate(true);
    EXPECT_FALSE(group->motionMissing());
    EXPECT_EQ(layout(group), "RMRMR");
}

TEST_F(moveTest, ManyRadialStepsDoNotDrift)
{
    // 1.234 degrees on 77.7 mm: arcs that are no whole micrometres.
    entityMoveGroup *group = newGroup();
    addDrawing(group);
    group->params.mode = MOVE_MODE_RADIAL;
    group->params.options = MOVE_OPTION_LEFT_TO_RIGHT | MOVE_OPTION_RADIAL_HORIZONTAL;
    // The arc of one step is pi x 77700 x 1.234 / 360, about 836.73 micrometres. Cut to 836 on
    // each step, the loss over 199 steps would be about 145 micrometres, or some 0.21 degrees.
    group->params.diameter = 77700;
    group->params.angle = 1234;
    group->params.stepsRadial = 200;
    group->recalculate(true);
    const std::vector<step> moves = steps(group);
    // Two hundred repetitions have 199 moves between them.
    ASSERT_EQ(moves.size(), 199u);
    int64_t total = 0;
    for (const step &s : moves) {
        // A single step may be off by one thousandth of a degree from rounding, as long as later
        // steps make up for it.
        EXPECT_NEAR(s.radial, 1234, 1);
        total += s.radial;
    }
    // The sum must be exact: 199 x 1234 = 245566. Steps rounded independently could each pass the
    // tolerance above and still miss this total.
    EXPECT_EQ(total, 199 * 1234);
}

TEST_F(moveTest, KeystoneMovesTheChosenEdgeOnly)
{
#if QV_EDITION_TOOL
    GTEST_SKIP() << "the tool edition corrects no keystone";
#endif
    // The working area's centre line is x = 0.
    project.workingAreaLeft = -50000;
    // The centre is the left edge plus half the width: -50000 + 100000 / 2 = 0.
    project.workingAreaWidth = 100000;
    // 100000 stands for 100 %, which must leave the drawing as it is, and 150000 for 150 %.
    for (uint32_t keystone : {100000u, 150000u}) {
        SCOPED_TRACE(keystone);
        entityMoveGroup *group = newGroup();
        addDrawing(group);
        group->params.mode = MOVE_MODE_RADIAL;
        group->params.options =
            MOVE_OPTION_LEFT_TO_RIGHT | MOVE_OPTION_RADIAL_HORIZONTAL | MOVE_OPTION_KEYSTONE_TOP_LEFT;
        group->params.keystone = keystone;
        group->recalculate(true);
        entityGroup *first = nullptr;
        for (entityBase *child : group->children)
            if (child->serial == group->serial && isGroupElement(child)) {
                first = static_cast<entityGroup *>(child);
                break;
            }
        ASSERT_NE(first, nullptr);
        const entityBase *frame = first->children.front();
        // Corners: (5,5) (25,5) on the bottom edge, (25,15) (5,15) on top.
        const double f = keystone * 0.00001;
        // The bottom edge is not the chosen one, so its corners stay where they are whatever the
        // factor is.
        EXPECT_NEAR(frame->transformedPoints[0].x, 5, 1e-9);
        EXPECT_NEAR(frame->transformedPoints[1].x, 25, 1e-9);
        // The top edge is scaled about the centre line x = 0. With 150 % the corner at 25 goes to
        // 37.5 and the one at 5 goes to 7.5.
        EXPECT_NEAR(frame->transformedPoints[2].x, 25 * f, 1e-9);
        EXPECT_NEAR(frame->transformedPoints[3].x, 5 * f, 1e-9);
        // The contents themselves are not touched.
        EXPECT_NEAR(group->children.front()->transformedPoints[2].x, 25, 1e-9);
        project.rootGroup->removeChild(group, true);
    }
}

#if !QV_EDITION_TOOL
// The first repetition of a radial group with keystone 150 %, "Horizontal"
// and "Top/Left", the working area's centre line at x = 0.
class moveKeystoneTest : public moveTest {
protected:
    // Sets up the working area and the parameters but adds no contents and does not build; the
    // tests add their elements and then call firstRepetition.
    entityMoveGroup *radialGroup()
    {
        project.workingAreaLeft = -50000;
        project.workingAreaWidth = 100000;
        entityMoveGroup *group = newGroup();
        group->params.mode = MOVE_MODE_RADIAL;
        group->params.options =
            MOVE_OPTION_LEFT_TO_RIGHT | MOVE_OPTION_RADIAL_HORIZONTAL | MOVE_OPTION_KEYSTONE_TOP_LEFT;
        group->params.keystone = 150000;
        return group;
    }
    // Rebuilds the group; its first repetition (null when the build failed).
    static entityGroup *firstRepetition(entityMoveGroup *group)
    {
        group->recalculate(true);
        // An expectation and not an assertion, because the framework's fatal assertions can only
        // be used in functions that return void. Callers check the returned pointer themselves.
        EXPECT_EQ(group->lastResult(), RESULT_OK);
        for (entityBase *child : group->children)
            if (child->serial == group->serial && isGroupElement(child))
                return static_cast<entityGroup *>(child);
        return nullptr;
    }
};

TEST_F(moveKeystoneTest, ElementsAreCorrectedWhereTheirMatrixPlacesThem)
{
    // The frame of the drawing, but drawn at the origin and moved (5, 5) by
    // its matrix, as after a move on the canvas: the correction works on
    // where it lies, so the corners are those of the frame drawn in place.
    entityMoveGroup *group = radialGroup();
    entityPrimary *frame =
        makePrimary(&project, group, "frame",
                    {{0, 0, 0, 0}, {20, 0, 0, 0}, {20, 10, 0, 0}, {0, 10, 0, 0}, {0, 0, 0, VADO_PT_JUMP}});
    // Only the matrix places the frame; its own points stay at the origin. The geometry update
    // that follows is what carries the move into the transformed points.
    vado_matrix_translate(frame->matrix, 5, 5, 0);
    frame->updateGeometry(true);
    group->addChild(frame, nullptr, false, false);
    entityGroup *first = firstRepetition(group);
    ASSERT_NE(first, nullptr);
    const entityBase *copy = first->children.front();
    // The bottom corners are unchanged and the top ones are scaled by 1.5 in x; y is never
    // altered. Scaling the untransformed points instead would give 20 x 1.5 = 30 plus the offset
    // of 5, that is 35 and not 37.5.
    const double expected[4][2] = {{5, 5}, {25, 5}, {37.5, 15}, {7.5, 15}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(copy->transformedPoints[k].x, expected[k][0], 1e-9) << k;
        EXPECT_NEAR(copy->transformedPoints[k].y, expected[k][1], 1e-9) << k;
    }
    // The contents keep their points and their matrix.
    EXPECT_NEAR(frame->transformedPoints[2].x, 25, 1e-9);
    // The untransformed points are checked as well, since a correction written into them would
    // show only at a later geometry update.
    EXPECT_NEAR(frame->points[2].x, 20, 1e-9);
}

// Additional geometry bound to a plug-in, along the top edge of the frame
// (5..25 x 5..15 mm), attached to the owner.
entityAdditional *attachLine(projectData &project, entityBase *owner, const char *name)
{
    // Nested groups are passed in here too, so the cast relies on groups being derived from
    // entityPrimary.
    auto *primary = static_cast<entityPrimary *>(owner);
    // The attachment group is created with the first attachment and has no parent of its own.
    if (!primary->attachments)
        primary->attachments = new entityGroup(&project, nullptr);
    auto *line = new entityAdditional(&project, owner);
    line->name = name;
    setPoints(line, {{5, 15, 0, 0}, {25, 15, 0, VADO_PT_JUMP}});
    // The plug-in is set by hand, without a binding call. It makes recalculations of the line go
    // through the plug-in services, where the test counts them by name.
    line->plugin = fakeLibrary(2);
    line->pluginInstanceCreated = 1;
    line->updateGeometry(true);
    primary->attachments->addChild(line, nullptr, false, false);
    // Set after the insertion, so that the parent ends up being the owner and not the attachment
    // group that holds the line.
    line->parent = owner;
    return line;
}

// The copy of an attachment in repetition 0: the first attachment of the
// copy of its owner.
const entityBase *copiedAttachment(const entityBase *ownerCopy)
{
    const entityGroup *attachments = static_cast<const entityPrimary *>(ownerCopy)->attachments;
    // Gives null when the copy has no attachment, which the check on the caller's side reports by
    // name.
    return attachments && !attachments->children.empty() ? attachments->children.front() : nullptr;
}

// An attachment is corrected with the element it belongs to: the line
// along the frame's top edge runs along the corrected top edge, whether its
// owner is an element of the contents or a group copied whole (with
// everything it holds). Bringing the geometry up to date afterwards lets
// the plug-ins recalculate the contents' attachments, not the copies', so
// the correction stays.
TEST_F(moveKeystoneTest, AttachmentsAreCorrectedWithTheirElement)
{
    entityMoveGroup *group = radialGroup();
    addDrawing(group);
    entityBase *frame = group->children.front();
    attachLine(project, frame, "line");
    // The second kind of owner: a group that has a child and an attachment of its own, both lying
    // on the frame's top edge, so one expectation serves all the lines.
    auto *nested = new entityGroup(&project, group);
    nested->addChild(makePrimary(&project, nested, "inner", {{5, 15, 0, 0}, {25, 15, 0, VADO_PT_JUMP}}), nullptr, false,
                     false);
    attachLine(project, nested, "groupLine");
    group->addChild(nested, nullptr, false, false);

    entityGroup *first = firstRepetition(group);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->children.size(), 3u) << "the frame, the diagonal and the nested group copied whole";
    const entityBase *frameCopy = first->children.front();
    const entityBase *nestedCopy = first->children.back();
    ASSERT_TRUE(isGroupElement(nestedCopy));
    const entityBase *innerCopy = static_cast<const entityGroup *>(nestedCopy)->children.front();
    // The assertions inside return from the lambda only, so a failure for one element does not
    // keep the others from being checked.
    const auto expectTopEdge = [](const entityBase *element, const char *what) {
        ASSERT_NE(element, nullptr) << what;
        ASSERT_EQ(element->pointCount, 2u) << what;
        // The ends of the top edge, 5 and 25, times 1.5. Had the correction been applied twice,
        // they would be 11.25 and 56.25.
        EXPECT_NEAR(element->transformedPoints[0].x, 7.5, 1e-9) << what;
        EXPECT_NEAR(element->transformedPoints[1].x, 37.5, 1e-9) << what;
        EXPECT_NEAR(element->transformedPoints[0].y, 15, 1e-9) << what;
    };
    expectTopEdge(copiedAttachment(frameCopy), "the frame's attachment");
    expectTopEdge(innerCopy, "an element of the group copied whole");
    expectTopEdge(copiedAttachment(nestedCopy), "the group's attachment");
    // The contents keep theirs.
    EXPECT_NEAR(copiedAttachment(frame)->transformedPoints[1].x, 25, 1e-9);

    // Forgets the calls made while building, so the counts below belong to the update alone.
    motions.calls.clear();
    project.rootGroup->updateGeometries(&project, group, true, nullptr);
    // A count of 2 would mean that the copy in repetition 0 was recalculated as well, which would
    // replace its corrected points.
    EXPECT_EQ(motions.count("recalculate:line"), 1) << "the contents' own line only";
    EXPECT_EQ(motions.count("recalculate:groupLine"), 1);
    expectTopEdge(copiedAttachment(frameCopy), "the frame's attachment, brought up to date");
}

TEST_F(moveKeystoneTest, ScannerBitmapsAreResampledNotMirrored)
{
    entityMoveGroup *group = radialGroup();
    // At this resolution 200 x 100 pixels cover the same 20 x 10 mm as the frame of the drawing,
    // so the corrected corners are the familiar ones.
    project.pens[0]->spotSize = 1000; // 10 pixels per mm
    entityScannerBitmap *bitmap = makeGreyBitmap(project, group, 200, 100, 90, 5, 15); // 5..25 x 5..15 mm
    bitmap->updateGeometry(true);
    group->addChild(bitmap, nullptr, false, false);
    entityGroup *first = firstRepetition(group);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->children.size(), 1u);
    auto *copy = static_cast<entityScannerBitmap *>(first->children.front());
    ASSERT_EQ(copy->type, uint32_t(ENTITY_TYPE_SCANNER_BITMAP));
    // Still a prepared image the job can send, left of right and top above
    // bottom, widened by the correction at its top edge (25 mm -> 37.5 mm).
    ASSERT_TRUE(copy->displayImage);
    ASSERT_TRUE(copy->displayImage->IsOk());
    // Y grows upwards, so an upright image has its top left corner at the smaller x and the larger
    // y. A mirrored result would reverse one of these relations.
    EXPECT_LT(copy->topLeft.x, copy->bottomRight.x);
    EXPECT_GT(copy->topLeft.y, copy->bottomRight.y);
    // The corrected shape reaches from 5 mm at the bottom left to 37.5 mm at the top right. That
    // is 32.5 mm, or about 325 pixels at 10 pixels per mm.
    EXPECT_GT(copy->displayImage->GetWidth(), 200);
    // Half a millimetre is five pixels here, which leaves room for the rounding of the resampled
    // image to whole pixels.
    EXPECT_NEAR(copy->bottomRight.x, 37.5, 0.5);
    EXPECT_NEAR(copy->topLeft.x, 5, 0.5);
    // The bitmap of the contents keeps its image.
    EXPECT_EQ(bitmap->displayImage->GetWidth(), 200);
}

TEST_F(moveKeystoneTest, ABitmapThatCannotBeResampledIsReportedAndTheRepetitionsStay)
{
    // Narrowing to 50 % at the bottom edge, for a bitmap far above the
    // bottom of the contents: the resampled extent would be negative.
    entityMoveGroup *group = radialGroup();
    // Replaces the options of radialGroup without the "Top/Left" bit, which moves the correction
    // to the bottom edge.
    group->params.options = MOVE_OPTION_LEFT_TO_RIGHT | MOVE_OPTION_RADIAL_HORIZONTAL;
    group->params.keystone = 50000;
    addDrawing(group);
    // Pulls the bottom of the contents down to y = -30, far below the bitmap, which starts at y =
    // 5.
    group->addChild(makePrimary(&project, group, "low", {{5, -30, 0, 0}, {25, -30, 0, VADO_PT_JUMP}}), nullptr, false,
                    false);
    entityScannerBitmap *bitmap = makeGreyBitmap(project, group, 200, 100, 90, 5, 15);
    bitmap->updateGeometry(true);
    group->addChild(bitmap, nullptr, false, false);
    // firstRepetition also expects the build to end with RESULT_OK: the failure of one bitmap is
    // shown to the user but does not become the result of the group.
    ASSERT_NE(firstRepetition(group), nullptr);
    EXPECT_EQ(layout(group), "RMRMR");
    // Exactly one report, although there are three repetitions, since the contents are copied and
    // corrected only once.
    EXPECT_EQ(hostCalls.errors, std::vector<int>{RESULT_NO_MEMORY});
}
#endif

TEST_F(moveTest, LeavingContentsLoseTheTransientBitsAllTheWayDown)
{
    entityMoveGroup *group = newGroup();
    auto *nested = new entityGroup(&project, group);
    group->addChild(nested, nullptr, false, false);
    // Gives the nested group copies of its own, so the flags are checked on a group that is
    // repeated in itself and not only on a plain one.
    nested->copiesX = 2;
    nested->copyDistanceX = 300000;
    addDrawing(nested);
    group->recalculate(true);
    // Makes sure the bits were set in the first place, on the group and on its children; otherwise
    // the checks after the detachment would prove nothing.
    ASSERT_EQ(nested->flags & ENTITY_FLAG_OUTPUT_BY_GROUP, ENTITY_FLAG_OUTPUT_BY_GROUP);
    for (entityBase *child : nested->children)
        ASSERT_EQ(child->flags & ENTITY_FLAG_OUTPUT_BY_GROUP, ENTITY_FLAG_OUTPUT_BY_GROUP);
    // Detaching has to clear the bits on the whole subtree. A child that kept its output flag
    // would be skipped when output from its new place, where no repetition stands in for it.
    group->detachChild(nested, false);
    EXPECT_EQ(nested->flags & ENTITY_FLAG_OUTPUT_BY_GROUP, 0u);
    for (entityBase *child : nested->children)
        EXPECT_EQ(child->flags & ENTITY_FLAG_OUTPUT_BY_GROUP, 0u);
    // The detached group has no owner at this point, so it is hung under the root group to be
    // released with the project.
    nested->parent = project.rootGroup;
    project.rootGroup->addChild(nested, nullptr, false, false);
}

TEST_F(moveTest, NestedActiveGroupsAreRefused)
{
    entityMoveGroup *outer = newGroup();
    auto *inner = new entityMoveGroup(&project, outer);
    outer->addChild(inner, nullptr, false, false);
    // The drawing goes into the inner group, so both groups have contents and neither build can
    // end early for lack of them.
    addDrawing(inner);
    outer->recalculate(true);
    EXPECT_EQ(outer->lastResult(), RESULT_INVALID_DATA);
    // Recalculating the outer group reaches the inner one as well, and each records the refusal
    // for itself.
    EXPECT_EQ(inner->lastResult(), RESULT_INVALID_DATA);
    EXPECT_EQ(layout(outer), "");
    EXPECT_EQ(layout(inner), "");
    // Such a tree comes only from a file; its recalculations, which every
    // edit runs, show no box.
    EXPECT_TRUE(hostCalls.errors.empty());
}

// An element whose plug-in refuses the copy ends the build: nothing is
// generated, and the repetition begun for it goes with its copies (the
// leak sanitizer watches).
TEST_F(moveTest, FailedCopyOfTheContentsBuildsNothingAndKeepsNothing)
{
    entityMoveGroup *group = newGroup();
    auto *nested = new entityGroup(&project, group);
    group->addChild(nested, nullptr, false, false);
    addDrawing(nested);
    // The last child, so its sibling has been copied by the time the refusal comes and there is
    // something to clean up.
    entityBase *refusing = nested->children.back();
    refusing->plugin = fakeLibrary(3);
    refusing->pluginInstanceCreated = 1;
    // From here on the plug-in double fails every clone with this code, which the build has to
    // pass on unchanged as its own result.
    motions.cloneResult = RESULT_NO_MEMORY;
    group->params.mode = MOVE_MODE_X;
    group->params.stepsX = 3;
    group->recalculate(true);
    EXPECT_EQ(group->lastResult(), RESULT_NO_MEMORY);
    EXPECT_EQ(layout(group), "");
    // Takes the made-up plug-in off again, so the element goes through teardown as an ordinary
    // one.
    refusing->plugin = nullptr;
    refusing->pluginInstanceCreated = 0;
}

TEST_F(moveTest, CloneCopiesContentsAndParametersAndRebuilds)
{
    entityMoveGroup *group = newGroup();
    addDrawing(group);
    group->params.mode = MOVE_MODE_X;
    group->params.stepsX = 2;
    // A value different from the default, so that a clone that merely started from the defaults
    // would not pass the comparison.
    group->params.speed = 12345;
    group->recalculate(true);
    entityBase *copy = group->clone();
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->type, ENTITY_TYPE_MOVE_GROUP);
    auto *moved = static_cast<entityMoveGroup *>(copy);
    // Compares the whole structure, including the distances that the build filled in from the
    // contents.
    EXPECT_EQ(0, std::memcmp(&moved->params, &group->params, sizeof(moveParams)));
    // The test does not recalculate the copy, so its repetitions and motions must come from clone
    // itself.
    EXPECT_EQ(layout(moved), "RMR");
    int own = 0;
    for (entityBase *child : moved->children)
        if (child->serial != moved->serial) {
            ++own;
            // The copied contents must point to the new group; a parent left at the original would
            // tie them to a group that can go away first.
            EXPECT_EQ(child->parent, moved);
        }
    // Two elements, the frame and the diagonal. Repetitions of the original copied as if they were
    // contents would raise this number.
    EXPECT_EQ(own, 2);
    // A clone belongs to no tree until it is added, so it is handed to the root group, which
    // releases it.
    moved->parent = project.rootGroup;
    project.rootGroup->addChild(moved, nullptr, false, false);
}

TEST_F(moveTest, MakeMoveGroupTakesTheSelection)
{
    entityPrimary *a = makePrimary(&project, project.rootGroup, "a", {{0, 0, 0, 0}, {10, 0, 0, VADO_PT_JUMP}});
    entityPrimary *b = makePrimary(&project, project.rootGroup, "b", {{0, 5, 0, 0}, {10, 5, 0, VADO_PT_JUMP}});
    project.rootGroup->addChild(a, nullptr, false, false);
    project.rootGroup->addChild(b, nullptr, false, false);
    // An empty selection makes no group at all.
    EXPECT_EQ(makeMoveGroup(&project, project.rootGroup, {}), nullptr);
    entityMoveGroup *group = makeMoveGroup(&project, project.rootGroup, {a, b});
    ASSERT_NE(group, nullptr);
    // The group takes the place of both elements; they are moved into it and not copied.
    EXPECT_EQ(project.rootGroup->children.size(), 1u);
    EXPECT_EQ(a->parent, group);
    EXPECT_EQ(b->parent, group);
    // The group comes back already built, with the default three steps along Y.
    EXPECT_EQ(layout(group), "RMRMR");
    // The two lines lie at y = 0 and y = 5 mm, so the contents are 5 mm high.
    EXPECT_EQ(group->params.distanceY, 5000);
}

TEST_F(moveTest, DataInputsOfTheContentsAreSteppedOnceNotPerCopy)
{
    entityMoveGroup *group = newGroup();
    addDrawing(group);
    auto *owner = static_cast<entityPrimary *>(group->children.front());
    // The input hangs on an element of the contents, which the build then copies into a repetition
    // that three groups share.
    auto *input = new entityInput(&project, owner);
    owner->setInput(input, nullptr, false, false);
    group->recalculate(true);
    ASSERT_EQ(layout(group), "RMRMR");
    // Starts at the root, so the walk passes the contents as well as all the repetitions; the
    // return value counts the inputs that were stepped.
    EXPECT_EQ(triggerDataInputs(project.rootGroup, 1, nullptr), 1);
    ASSERT_EQ(motions.triggered.size(), 1u);
    // It must be the input of the contents and not a copy's, because a step taken by a copy would
    // be lost at the next rebuild.
    EXPECT_EQ(motions.triggered[0].first, input);
}

TEST_F(moveTest, SpeedLimitComesFromTheAxesInUse)
{
#if QV_EDITION_TOOL
    GTEST_SKIP() << "the tool edition always allows 1000 mm/s";
#endif
    // Works on a local copy of the defaults; no group is built, as the limit depends only on the
    // project and these parameters.
    moveParams p = *project.moveDefaults;
    p.mode = MOVE_MODE_X;
    p.axisX = 0;
    p.axisY = 1;
    // With no limits reported by the controller the general one of 1000 mm/s applies.
    EXPECT_DOUBLE_EQ(moveMotionSpeedLimit(&project, p), 1000.0);
    // A bit mask of the axes that the controller describes: 1 is the first axis alone, 3 the first
    // two. A speed whose bit is clear is ignored, as the 100 for the second axis is here.
    project.motionConfig1.dimensions = 1;
    project.motionConfig1.maxAxisSpeeds[0] = 250;
    project.motionConfig1.maxAxisSpeeds[1] = 100;
    EXPECT_DOUBLE_EQ(moveMotionSpeedLimit(&project, p), 250.0);
    p.mode = MOVE_MODE_Y; // axis B reports no limit (its dimension bit is clear)
    EXPECT_DOUBLE_EQ(moveMotionSpeedLimit(&project, p), 1000.0);
    // Now both axes report a limit, and the grid uses both, so the slower one decides: the smaller
    // of 250 and 100.
    project.motionConfig1.dimensions = 3;
    p.mode = MOVE_MODE_GRID;
    EXPECT_DOUBLE_EQ(moveMotionSpeedLimit(&project, p), 100.0);
}

} // namespace
