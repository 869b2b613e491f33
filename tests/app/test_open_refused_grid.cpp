// Project > Open of a project whose split group its rebuild refuses,
// through the main window in either edition: the file is read whole and
// only the group is refused. One box tells it (for a grid with one axis for
// X and Y a warning that names the group and says why, else the group's
// own message) and nothing calls the file damaged. The group is kept as
// read: the project opens saved, Save writes over the file without asking
// for a name, and what it writes holds the group as it was read.
#include "guiEnvironment.h"

#include "model/chunkReader.h"
#include "model/elementGeometry.h"
#include "model/entityPrimary.h"
#include "model/entitySplitGroup.h"
#include "model/projectData.h"
#include "model/resultCodes.h"
#include "model/vadoProject.h"

#include <wx/file.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class OpenRefusedGrid : public guiTest {};

// The built-in defaults, without devices where the edition has them.
void plainDefaults(projectData *project)
{
#if QV_EDITION_TOOL
    setProjectDefaults(project);
#else
    defaultsWithoutDevices(project);
#endif
}

std::vector<uint8_t> fileBytes(const wxString &path)
{
    wxFile file(path, wxFile::read);
    std::vector<uint8_t> bytes(file.IsOpened() ? static_cast<size_t>(file.Length()) : 0);
    if (!bytes.empty() && file.Read(bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        bytes.clear();
    return bytes;
}

TEST_F(OpenRefusedGrid, OneWarningNamesTheGroupAndWhy)
{
    MainWin *win = openMainWindow();
    char pattern[] = "/tmp/qv-grid-open-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const wxString folder = wxString::FromUTF8(pattern);
    const wxString stored = folder + "/grid" + MainWin::ProjectExtension();
    const wxString rescued = folder + "/rescued" + MainWin::ProjectExtension();
    {
        // Written as a project of an earlier version could: not built here,
        // where its rebuild would refuse it in a box.
        projectData project;
        plainDefaults(&project);
        auto *split = new entitySplitGroup(&project, project.rootGroup);
        project.rootGroup->addChild(split, split->descriptor, false, false);
        split->name = "Plate grid";
        auto *element = new entityPrimary(&project, split);
        element->name = "outline";
        element->points = vado_geom_realloc(nullptr, 2);
        std::memset(element->points, 0, 2 * sizeof(geometryPoint));
        element->points[1].x = 30;
        element->points[1].y = 20;
        element->points[1].flags = VADO_PT_JUMP;
        element->pointCount = 2;
        split->addChild(element, nullptr, false, false);
        element->updateGeometry(true);
        split->params.mode = SPLIT_MODE_GRID;
        split->params.axisX = 1;
        split->params.axisY = 1;
        ASSERT_EQ(vadoProject().save(stored, &project, false), RESULT_OK);
        project.rootGroup->removeAll(true);
    }

    // Any other box (the group's own error) would fail the expectations.
    wxCommandEvent open(wxEVT_MENU, wxID_OPEN);
    messageRecord warning;
    wxTEST_DIALOG(win->OnMenu(open), wxExpectModal<wxFileDialog>(stored), recordedMessageBox(wxID_OK, &warning));
    EXPECT_EQ(warning.shown, 1);
    EXPECT_EQ(warning.caption, "Warning");
    EXPECT_EQ(warning.message, "In \"" + stored +
                                   "\" the split group \"Plate grid\" is refused: its grid moves X and Y on the same "
                                   "axis, which would move the workpiece twice. It is kept as read, without pieces; "
                                   "choose another axis for X or Y on its page.");
    ASSERT_EQ(testProject()->rootGroup->getChildCount(), 1);
    auto *split = static_cast<entitySplitGroup *>(testProject()->rootGroup->children.front());
    ASSERT_EQ(split->type, ENTITY_TYPE_SPLIT_GROUP);
    EXPECT_TRUE(split->buildRefused());
    EXPECT_EQ(split->pieceCount(), 0);

    EXPECT_TRUE(testProject()->projectSaved);
    EXPECT_EQ(win->GetTitle(), win->ProjectTitle(wxString("grid") + MainWin::ProjectExtension()));

    // Save writes over the file without asking (a file dialog would be
    // unexpected); the group is written as it was read.
    wxCommandEvent save(wxEVT_MENU, wxID_SAVE);
    wxTEST_DIALOG(win->OnMenu(save), wxExpectModal<wxMessageDialog>(wxID_OK).Optional());
    EXPECT_FALSE(wxFileExists(rescued));
    const std::vector<uint8_t> bytes = fileBytes(stored);
    ASSERT_FALSE(bytes.empty());
    {
        projectData again;
        plainDefaults(&again);
        chunkReader in(bytes.data(), bytes.size());
        vadoProject reader;
        ASSERT_EQ(reader.load(in, &again, false), PROJECT_LOAD_OK);
        EXPECT_EQ(reader.refusedGroups(), 1u);
        EXPECT_EQ(reader.droppedElements(), 0u);
        EXPECT_FALSE(reader.readIncompletely());
        ASSERT_EQ(again.rootGroup->getChildCount(), 1);
        auto *back = static_cast<entitySplitGroup *>(again.rootGroup->children.front());
        EXPECT_EQ(back->name, "Plate grid");
        EXPECT_EQ(back->params.mode, static_cast<uint32_t>(SPLIT_MODE_GRID));
        EXPECT_EQ(back->params.axisX, 1);
        EXPECT_EQ(back->params.axisY, 1);
        int contents = 0;
        for (const entityBase *child : back->children)
            contents += child->serial != back->serial;
        EXPECT_EQ(contents, 1);
        again.rootGroup->removeAll(true);
    }
    testProject()->rootGroup->removeAll(true);
    wxRemoveFile(stored);
    wxRemoveFile(rescued);
    wxRmdir(folder);
}

// A split group whose Split Distance is 0.001 mm, which would cut its
// contents into more pieces than a group makes: its rebuild refuses it in
// one box of its own. Saved with Save As, opened with Open: that box again,
// alone, and the file is not called damaged; the project opens saved, and
// Save writes the same file again without asking for a name.
TEST_F(OpenRefusedGrid, ASplitDistanceRefusedIsToldInTheGroupsOwnWordsNotAsDamage)
{
    MainWin *win = openMainWindow();
    char pattern[] = "/tmp/qv-distance-open-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const wxString folder = wxString::FromUTF8(pattern);
    const wxString stored = folder + "/distance" + MainWin::ProjectExtension();
    const wxString refusal = "Splitting the contents every 0.001 mm along X would make 30001 pieces, but at most "
                             "10000 are possible. Choose a larger split distance.";

    // One piece at first: no motion between pieces is needed.
    testProject()->splitDefaults->distanceY = 100000;
    auto *element = new entityPrimary(testProject(), testProject()->rootGroup);
    element->name = "outline";
    element->points = vado_geom_realloc(nullptr, 2);
    std::memset(element->points, 0, 2 * sizeof(geometryPoint));
    element->points[1].x = 30;
    element->points[1].y = 20;
    element->points[1].flags = VADO_PT_JUMP;
    element->pointCount = 2;
    element->pen = testProject()->pens[0];
    testProject()->rootGroup->addChild(element, nullptr, false, false);
    element->updateGeometry(true);
    entitySplitGroup *split = makeSplitGroup(testProject(), testProject()->rootGroup, {element});
    ASSERT_NE(split, nullptr);
    ASSERT_EQ(split->lastResult(), 0);
    split->name = "Plate";
    split->params.mode = SPLIT_MODE_X;
    split->params.distanceX = 1;
    messageRecord built;
    wxTEST_DIALOG(split->recalculate(true), recordedMessageBox(wxID_OK, &built));
    EXPECT_EQ(built.shown, 1);
    EXPECT_EQ(built.message, refusal);
    ASSERT_TRUE(split->buildRefused());

    wxCommandEvent saveAs(wxEVT_MENU, wxID_SAVEAS);
    wxTEST_DIALOG(win->OnMenu(saveAs), wxExpectModal<wxFileDialog>(stored));
    const std::vector<uint8_t> written = fileBytes(stored);
    ASSERT_FALSE(written.empty());

    wxCommandEvent open(wxEVT_MENU, wxID_OPEN);
    messageRecord box;
    wxTEST_DIALOG(win->OnMenu(open), wxExpectModal<wxFileDialog>(stored), recordedMessageBox(wxID_OK, &box));
    EXPECT_EQ(box.shown, 1);
    EXPECT_EQ(box.caption, "Warning");
    EXPECT_EQ(box.message, refusal);
    EXPECT_EQ(box.message.Find("damaged"), wxNOT_FOUND);
    EXPECT_EQ(win->GetTitle(), win->ProjectTitle(wxString("distance") + MainWin::ProjectExtension()));
    EXPECT_EQ(win->GetTitle().Find("damaged"), wxNOT_FOUND);
    EXPECT_TRUE(testProject()->projectSaved);
    ASSERT_EQ(testProject()->rootGroup->getChildCount(), 1);
    auto *back = static_cast<entitySplitGroup *>(testProject()->rootGroup->children.front());
    ASSERT_EQ(back->type, ENTITY_TYPE_SPLIT_GROUP);
    EXPECT_TRUE(back->buildRefused());
    EXPECT_EQ(back->params.distanceX, 1u);

    // Save: no file dialog, and the file as it was written.
    wxCommandEvent save(wxEVT_MENU, wxID_SAVE);
    wxTEST_DIALOG(win->OnMenu(save), wxExpectModal<wxMessageDialog>(wxID_OK).Optional());
    EXPECT_TRUE(testProject()->projectSaved);
    EXPECT_EQ(fileBytes(stored), written);

    testProject()->rootGroup->removeAll(true);
    wxRemoveFile(stored);
    wxRmdir(folder);
}

} // namespace
