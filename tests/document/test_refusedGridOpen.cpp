// A project whose split and move groups ask for a grid with one axis for X
// and Y, opened through the document in the edition the test is built for:
// the file is read whole, only the groups are refused, and Open says so in
// its one warning, group by group and why, without an error box of the
// groups' own. The project counts as changed; the first Save asks for a
// name, and what it writes keeps the groups as they were read. Groups
// whose rebuilds say something of their own while Open reads the file say
// it in Open's one box.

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

// Answers the file dialogs from a queue (an empty path cancels) and
// counts them.
class pathsUi : public documentUi {
public:
    std::deque<std::string> paths;
    int dialogs = 0;
    std::vector<std::string> errors;

    int ask(const wxString &, const wxString &, long) override { return wxYES; }
    bool chooseFile(const wxString &, const wxString &, const wxString &, const wxString &, bool,
                    wxString *path) override
    {
        ++dialogs;
        if (paths.empty())
            return false;
        const std::string next = paths.front();
        paths.pop_front();
        if (next.empty())
            return false;
        *path = wxString::FromUTF8(next);
        return true;
    }
    void showError(const wxString &message, const wxString &) override { errors.push_back(message.ToStdString()); }
};

std::vector<uint8_t> fileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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
    EXPECT_FALSE(document.saved());
    EXPECT_TRUE(document.saveAsksForName());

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

    // The first Save asks for a name: cancelled, the file stays.
    ui.paths = {""};
    ui.dialogs = 0;
    EXPECT_FALSE(document.saveFile(ui));
    EXPECT_EQ(ui.dialogs, 1);
    EXPECT_EQ(fileBytes(stored), bytes);
    // Saved elsewhere: the groups as they were stored.
    const std::string copy = file(("copy" + extension).c_str());
    ui.paths = {copy};
    ASSERT_TRUE(document.saveFile(ui));
    EXPECT_EQ(fileBytes(copy), bytes);

    // A later rebuild reports for itself again.
    calls.errors.clear();
    splitBack->recalculate(true);
    EXPECT_EQ(calls.errors.size(), 1u);
    project.rootGroup->removeAll(true);
}

// A grid on one axis inside another active group is refused for its place
// first, as its group is for holding it: both are damage the file should
// not hold, told as such, with no box of their own.
TEST_F(refusedGridOpen, InsideAnotherActiveGroupItIsDamage)
{
    auto *move = new entityMoveGroup(&project, project.rootGroup);
    project.rootGroup->addChild(move, move->descriptor, false, false);
    move->name = "Tray";
    move->params.mode = MOVE_MODE_X;
    move->params.stepsX = 2;
    auto *split = new entitySplitGroup(&project, move);
    move->addChild(split, split->descriptor, false, false);
    split->name = "Plate grid";
    addOutline(project, split, 0, 0);
    split->params.mode = SPLIT_MODE_GRID;
    split->params.axisX = 1;
    split->params.axisY = 1;
    const std::string extension = projectForm::formType() == std::string("DARE") ? ".dare" : ".zizer";
    const std::string stored = file(("nested" + extension).c_str());
    ASSERT_EQ(vadoProject().save(wxString::FromUTF8(stored), &project, false), 0);
    project.rootGroup->removeAll(true);

    projectDocument document(&project);
    pathsUi ui;
    calls.errors.clear();
    calls.warnings.clear();
    ui.paths = {stored};
    ASSERT_TRUE(document.open(ui));
    EXPECT_TRUE(calls.errors.empty());
    ASSERT_EQ(calls.warnings.size(), 1u);
    EXPECT_EQ(calls.warnings[0], "\"" + stored + "\" is damaged: the project was read incompletely.");
    EXPECT_FALSE(document.saved());
    EXPECT_TRUE(document.saveAsksForName());
    project.rootGroup->removeAll(true);
}

// A group whose rebuild refuses what it holds says why in a box of its own
// when it is edited. While Open reads the file that box is held: its text
// stands in Open's one warning, behind what the reading says of the file.
// Each refusal in a file otherwise whole and in one cut short (a line
// behind the group takes the cut): one box, a warning, naming both.
TEST_F(refusedGridOpen, ARefusedGroupsOwnBoxStandsInOpensOneWarning)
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

            projectDocument document(&project);
            pathsUi ui;
            calls.clearErrors();
            calls.errorMessages.clear();
            calls.warnings.clear();
            ui.paths = {stored};
            ASSERT_TRUE(document.open(ui));
            const size_t boxes =
                calls.errors.size() + calls.errorMessages.size() + calls.warnings.size() + ui.errors.size();
            EXPECT_EQ(boxes, 1u);
            ASSERT_EQ(calls.warnings.size(), 1u);
            const std::string &warning = calls.warnings[0];
            const std::string reading = cut ? "\"" + stored + "\" ends before its stated length"
                                            : "\"" + stored + "\" is damaged: the project was read incompletely.";
            EXPECT_EQ(warning.rfind(reading, 0), 0u) << warning;
            EXPECT_NE(warning.find("\n" + row.told), std::string::npos) << warning;
            EXPECT_FALSE(document.saved());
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
