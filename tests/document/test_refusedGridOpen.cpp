// Projects the program wrote whose split and move groups their rebuild
// refuses (a grid with one axis for X and Y, a place inside or around
// another active group, settings or contents it cannot build from),
// opened through the document in the edition the test is built for: the
// file is read whole and only the groups are refused. Open tells each in
// its one box, by name and why where the rebuild says nothing of its own,
// else with the rebuild's own message, and never calls the file damaged.
// The groups are kept as read: the project opens saved, Save writes over
// the file unasked, and what it writes is the file again.

#include "document/pathsUi.h"
#include "document/projectDocument.h"
#include "model/chunkReader.h"
#include "model/elementGeometry.h"
#include "model/entityMoveGroup.h"
#include "model/entityPrimary.h"
#include "model/entitySplitGroup.h"
#include "model/projectData.h"
#include "model/projectForm.h"
#include "model/vadoProject.h"
#include "support/headlessHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A rectangle outline of 20 x 10 mm at (x, y).
void addOutline(projectData &project, entityGroup *into, double x, double y)
{
    auto *element = new entityPrimary(&project, into);
    element->points = vado_geom_realloc(nullptr, 5);
    std::memset(element->points, 0, 5 * sizeof(geometryPoint));
    const double corners[5][2] = {{x, y}, {x + 20, y}, {x + 20, y + 10}, {x, y + 10}, {x, y}};
    for (int i = 0; i < 5; ++i) {
        element->points[i].x = corners[i][0];
        element->points[i].y = corners[i][1];
    }
    element->points[4].flags = VADO_PT_JUMP;
    element->pointCount = 5;
    // Named, as the element tree names what it shows: a Save writes it
    // again as read.
    element->name = "outline";
    element->pen = project.pens[0];
    into->addChild(element, nullptr, false, false);
    element->updateGeometry(true);
}

class refusedGridOpen : public ::testing::Test {
protected:
    headlessHost calls;
    projectData project;
    std::string folder;

    void SetUp() override
    {
        setHostServices(&calls);
        char name[] = "/tmp/qv-grid-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        setProjectDefaults(&project);
    }
    void TearDown() override
    {
        project.rootGroup->removeAll(true);
        std::system(("rm -rf '" + folder + "'").c_str());
        setHostServices(nullptr);
    }
    std::string file(const char *name) const { return folder + "/" + name; }
};

TEST_F(refusedGridOpen, OneWarningNamesEachRefusedGroupAndWhy)
{
    auto *split = new entitySplitGroup(&project, project.rootGroup);
    project.rootGroup->addChild(split, split->descriptor, false, false);
    split->name = "Plate grid";
    addOutline(project, split, 0, 0);
    split->params.mode = SPLIT_MODE_GRID;
    split->params.axisX = 1;
    split->params.axisY = 1;
    split->recalculate(true);
    ASSERT_TRUE(split->buildRefused());

    auto *move = new entityMoveGroup(&project, project.rootGroup);
    project.rootGroup->addChild(move, move->descriptor, false, false);
    move->name = "Tray grid";
    addOutline(project, move, 40, 0);
    move->params.mode = MOVE_MODE_GRID;
    move->params.stepsX = 2;
    move->params.stepsY = 2;
    move->params.axisX = 0;
    move->params.axisY = 0;
    move->recalculate(true);
    ASSERT_NE(move->lastResult(), 0);

    const std::string extension = projectForm::formType() == std::string("DARE") ? ".dare" : ".zizer";
    const std::string stored = file(("grid" + extension).c_str());
    ASSERT_EQ(vadoProject().save(wxString::FromUTF8(stored), &project, false), 0);
    const std::vector<uint8_t> bytes = fileBytes(stored);
    project.rootGroup->removeAll(true);

    projectDocument document(&project);
    pathsUi ui;
    calls.errors.clear();
    calls.warnings.clear();
    ui.paths = {stored};
    ASSERT_TRUE(document.open(ui));
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_TRUE(calls.errors.empty()) << "no box of the groups' own";
    ASSERT_EQ(calls.warnings.size(), 1u);
    EXPECT_EQ(calls.warnings[0],
              "In \"" + stored +
                  "\" the split group \"Plate grid\" is refused: its grid moves X and Y on the same axis, which would "
                  "move the workpiece twice. It is kept as read, without pieces; choose another axis for X or Y on "
                  "its page.\nIn \"" +
                  stored +
                  "\" the move group \"Tray grid\" is refused: its grid moves X and Y on the same axis, which would "
                  "move the workpiece twice. It is kept as read, without repetitions; choose another axis for X or "
                  "Y on its page.");
    EXPECT_TRUE(document.saved());
    EXPECT_FALSE(document.saveAsksForName());

    // Both groups are there as read, with their contents.
    ASSERT_EQ(project.rootGroup->children.size(), 2u);
    auto *splitBack = static_cast<entitySplitGroup *>(project.rootGroup->children.front());
    auto *moveBack = static_cast<entityMoveGroup *>(project.rootGroup->children.back());
    ASSERT_EQ(splitBack->type, ENTITY_TYPE_SPLIT_GROUP);
    ASSERT_EQ(moveBack->type, ENTITY_TYPE_MOVE_GROUP);
    EXPECT_TRUE(splitBack->buildRefused());
    EXPECT_EQ(splitBack->pieceCount(), 0);
    EXPECT_EQ(splitBack->params.axisX, 1);
    EXPECT_EQ(splitBack->params.axisY, 1);
    EXPECT_NE(moveBack->lastResult(), 0);
    EXPECT_EQ(moveBack->repetitionCount(), 0);

    // Save writes over the file without asking: the groups as they were
    // stored.
    ui.dialogs = 0;
    ASSERT_TRUE(document.saveFile(ui));
    EXPECT_EQ(ui.dialogs, 0);
    EXPECT_EQ(fileBytes(stored), bytes);

    // A later rebuild reports for itself again.
    calls.errors.clear();
    splitBack->recalculate(true);
    EXPECT_EQ(calls.errors.size(), 1u);
    project.rootGroup->removeAll(true);
}

// Every box the host was asked to show, in the order of its lists.
std::vector<std::string> allBoxes(const headlessHost &calls, const pathsUi &ui)
{
    std::vector<std::string> boxes;
    for (size_t i = 0; i < calls.errors.size(); ++i)
        boxes.push_back("error " + std::to_string(calls.errors[i]) + " " + calls.errorNames[i]);
    boxes.insert(boxes.end(), calls.errorMessages.begin(), calls.errorMessages.end());
    boxes.insert(boxes.end(), calls.warnings.begin(), calls.warnings.end());
    boxes.insert(boxes.end(), ui.errors.begin(), ui.errors.end());
    return boxes;
}

// A split or move group inside another one is refused for its place, and
// so is the group around it (a grid on one axis inside is refused for its
// place first). No command makes one, but a file may hold one, and a Save
// of it writes it again: every Open of that Save names both groups and
// why, in one box, and none calls the file damaged.
TEST_F(refusedGridOpen, AGroupInsideAnotherActiveGroupIsToldByName)
{
    const std::string extension = projectForm::formType() == std::string("DARE") ? ".dare" : ".zizer";
    const std::string stored = file(("nested" + extension).c_str());
    const std::string holds = "\" is refused: it holds another split or move group, whose contents it would output "
                              "twice. It is kept as read, without ";
    const std::string inside = "\" is refused: it lies inside another split or move group, which would output its "
                               "contents twice. It is kept as read, without ";
    const struct {
        const char *what;
        bool outerSplit, innerSplit, innerGrid;
    } rows[] = {
        {"a split grid on one axis inside a move group", false, true, true},
        {"a move group inside a split group", true, false, false},
        {"a split group inside a split group", true, true, false},
        {"a move group inside a move group", false, false, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        entityGroup *outer = nullptr;
        if (row.outerSplit) {
            auto *split = new entitySplitGroup(&project, project.rootGroup);
            split->params.mode = SPLIT_MODE_X;
            outer = split;
        } else {
            auto *move = new entityMoveGroup(&project, project.rootGroup);
            move->params.mode = MOVE_MODE_X;
            move->params.stepsX = 2;
            outer = move;
        }
        project.rootGroup->addChild(outer, outer->descriptor, false, false);
        outer->name = "Tray";
        entityGroup *inner = nullptr;
        if (row.innerSplit) {
            auto *split = new entitySplitGroup(&project, outer);
            if (row.innerGrid) {
                split->params.mode = SPLIT_MODE_GRID;
                split->params.axisX = 1;
                split->params.axisY = 1;
            }
            inner = split;
        } else {
            inner = new entityMoveGroup(&project, outer);
        }
        outer->addChild(inner, inner->descriptor, false, false);
        inner->name = "Plate";
        addOutline(project, inner, 0, 0);
        // Built (refused) and written as the program builds and writes it.
        outer->recalculate(true);
        ASSERT_EQ(vadoProject().save(wxString::FromUTF8(stored), &project, false), 0);
        const std::vector<uint8_t> bytes = fileBytes(stored);
        project.rootGroup->removeAll(true);

        const std::string told =
            "In \"" + stored + "\" the " + (row.outerSplit ? "split" : "move") + " group \"Tray" + holds +
            (row.outerSplit ? "pieces" : "repetitions") + "; ungroup the group inside it to use it.\nIn \"" + stored +
            "\" the " + (row.innerSplit ? "split" : "move") + " group \"Plate" + inside +
            (row.innerSplit ? "pieces" : "repetitions") + "; ungroup the group around it to use it.";
        // Opened, saved with Save, and opened again: the same each time.
        for (const char *open : {"first Open", "Open of the Save"}) {
            SCOPED_TRACE(open);
            projectDocument document(&project);
            pathsUi ui;
            calls.clearErrors();
            calls.errorMessages.clear();
            calls.warnings.clear();
            ui.paths = {stored};
            ASSERT_TRUE(document.open(ui));
            EXPECT_EQ(allBoxes(calls, ui), std::vector<std::string>{told});
            EXPECT_TRUE(document.saved());
            EXPECT_FALSE(document.saveAsksForName());
            ASSERT_EQ(project.rootGroup->children.size(), 1u);
            ui.dialogs = 0;
            ASSERT_TRUE(document.saveFile(ui));
            EXPECT_EQ(ui.dialogs, 0) << "Save asks for no name";
            EXPECT_EQ(fileBytes(stored), bytes);
            project.rootGroup->removeAll(true);
        }
    }
}

// A group whose rebuild refuses what it holds says why in a box of its own
// when it is edited (a split distance of 0.001 mm says it in words). While
// Open reads the file that box is held and shown as Open's one box. In a
// file the program wrote, whole but for the group's settings or contents,
// that box is all that is said: the file is not called damaged, the
// project opens saved and Save writes the file again unasked. In a file
// cut short (a line behind the group takes the cut) the reading's warning
// leads, the group's text behind it, and the first Save asks for a name.
TEST_F(refusedGridOpen, ARefusedGroupIsToldInItsOwnWordsNotAsDamage)
{
    const std::string extension = projectForm::formType() == std::string("DARE") ? ".dare" : ".zizer";
    const std::string stored = file(("group" + extension).c_str());
    const auto splitGroup = [this]() {
        auto *split = new entitySplitGroup(&project, project.rootGroup);
        project.rootGroup->addChild(split, split->descriptor, false, false);
        split->name = "Plate";
        addOutline(project, split, 0, 0);
        return split;
    };
    const struct {
        const char *what;
        std::function<void()> build;
        std::string told; // what the group's own box says
    } rows[] = {
        {"a split group with distances of 0",
         [&] {
             entitySplitGroup *split = splitGroup();
             split->params.mode = SPLIT_MODE_X;
             split->params.distanceX = 0;
         },
         "0x1003 Plate"},
        {"a split group holding 65,537 copies",
         [&] {
             entitySplitGroup *split = splitGroup();
             split->params.mode = SPLIT_MODE_Y;
             split->children.front()->copiesX = 65537;
         },
         "0x1003 Plate"},
        {"a split group's ring too narrow for its contents",
         [&] {
             entitySplitGroup *split = splitGroup();
             split->params.mode = SPLIT_MODE_RADIAL;
             split->params.options |= SPLIT_OPTION_RADIAL_HORIZONTAL;
             split->params.diameter = 1000;
         },
         "The selected data are too wide for the chosen diameter of the ring, splitting not possible!"},
        {"a split group's distances too small for its contents",
         [&] {
             entitySplitGroup *split = splitGroup();
             split->params.mode = SPLIT_MODE_X;
             split->params.distanceX = 1;
         },
         "Splitting the contents every 0.001 mm along X would make"},
        {"a move group's ring of no diameter",
         [&] {
             auto *move = new entityMoveGroup(&project, project.rootGroup);
             project.rootGroup->addChild(move, move->descriptor, false, false);
             move->name = "Tray";
             addOutline(project, move, 0, 0);
             move->params.mode = MOVE_MODE_RADIAL;
             move->params.diameter = 0;
         },
         "0x1003 Tray"},
    };
    for (const auto &row : rows) {
        for (const bool cut : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (cut ? ", the file cut short" : ", the file otherwise whole"));
            row.build();
            // Built (refused) as the program builds a group it made.
            for (entityBase *child : project.rootGroup->children)
                static_cast<entityGroup *>(child)->recalculate(true);
            addOutline(project, project.rootGroup, 100, 0);
            ASSERT_EQ(vadoProject().save(wxString::FromUTF8(stored), &project, false), 0);
            project.rootGroup->removeAll(true);
            if (cut) {
                // The container keeps its length: the file ends before it
                // says, inside the line behind the group.
                std::vector<uint8_t> bytes = fileBytes(stored);
                bytes.resize(bytes.size() - 10);
                std::ofstream(stored, std::ios::binary | std::ios::trunc)
                    .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            }
            const std::vector<uint8_t> bytes = fileBytes(stored);

            projectDocument document(&project);
            pathsUi ui;
            calls.clearErrors();
            calls.errorMessages.clear();
            calls.warnings.clear();
            ui.paths = {stored};
            ASSERT_TRUE(document.open(ui));
            const std::vector<std::string> boxes = allBoxes(calls, ui);
            ASSERT_EQ(boxes.size(), 1u);
            const std::string &box = boxes[0];
            EXPECT_NE(box.find(row.told), std::string::npos) << box;
            if (cut) {
                ASSERT_EQ(calls.warnings.size(), 1u);
                EXPECT_EQ(box.rfind("\"" + stored + "\" ends before its stated length", 0), 0u) << box;
                EXPECT_NE(box.find("\n" + row.told), std::string::npos) << box;
                EXPECT_FALSE(document.saved());
                EXPECT_TRUE(document.saveAsksForName());
            } else {
                EXPECT_EQ(box.rfind(row.told, 0), 0u) << "the group's own text alone: " << box;
                EXPECT_EQ(box.find("damaged"), std::string::npos) << box;
                EXPECT_EQ(box.find("read incompletely"), std::string::npos) << box;
                EXPECT_TRUE(document.saved());
                EXPECT_FALSE(document.saveAsksForName());
                // Save writes over the file unasked, the group as stored.
                ui.dialogs = 0;
                ASSERT_TRUE(document.saveFile(ui));
                EXPECT_EQ(ui.dialogs, 0);
                EXPECT_EQ(fileBytes(stored), bytes);
            }
            project.rootGroup->removeAll(true);
        }
    }
}

// A file read whole whose groups' rebuilds still have something to say
// (two split groups that find no motion plug-in for the moves between
// their pieces): the reading says nothing of its own, and Open shows one
// box, titled as the groups' own, with the text once. The project is the
// file: it opens saved.
TEST_F(refusedGridOpen, GroupsOfAWholeFileSpeakInOneBoxOfTheirKind)
{
    for (const double x : {0.0, 100.0}) {
        auto *split = new entitySplitGroup(&project, project.rootGroup);
        project.rootGroup->addChild(split, split->descriptor, false, false);
        split->name = x == 0 ? "Left plate" : "Right plate";
        addOutline(project, split, x, 0);
        split->params.mode = SPLIT_MODE_X;
        split->params.distanceX = 8000;
    }
    const std::string extension = projectForm::formType() == std::string("DARE") ? ".dare" : ".zizer";
    const std::string stored = file(("plates" + extension).c_str());
    ASSERT_EQ(vadoProject().save(wxString::FromUTF8(stored), &project, false), 0);
    project.rootGroup->removeAll(true);

    projectDocument document(&project);
    pathsUi ui;
    calls.clearErrors();
    calls.errorMessages.clear();
    calls.warnings.clear();
    ui.paths = {stored};
    ASSERT_TRUE(document.open(ui));
    EXPECT_TRUE(calls.warnings.empty());
    EXPECT_TRUE(calls.errors.empty());
    EXPECT_TRUE(ui.errors.empty());
    ASSERT_EQ(calls.errorMessages.size(), 1u);
    EXPECT_EQ(calls.errorMessages[0], "Could not load external Plug-In!\npriplugins/libaxisdrive.so");
    EXPECT_TRUE(document.saved());
    // Both groups built their pieces.
    ASSERT_EQ(project.rootGroup->children.size(), 2u);
    for (entityBase *child : project.rootGroup->children)
        EXPECT_GT(static_cast<entitySplitGroup *>(child)->pieceCount(), 1);
    project.rootGroup->removeAll(true);
}

} // namespace
