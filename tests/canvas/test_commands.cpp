// The project commands of the main window and the main canvas under Xvfb
// (laser edition): New, Open, Save, Save As, the default configuration and
// closing, with every modal box answered by the toolkit's test hooks. What
// both editions do alike is one table, in projectCommandsTests.h; here is
// what only the laser edition's tests cover.
#include "projectCommandsTests.h"

#include "app/EntityPanel.h"
#include "app/MainApp.h"
#include "exchange/ui/DlgImportHPGL.h"
#include "model/byteOrder.h"
#include "model/entitySplitGroup.h"
#include "model/resultCodes.h"

#include <wx/combobox.h>
#include <wx/dir.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <vector>

class ProjectCommands : public windowCommandsTest {};

TEST_F(ProjectCommands, NewOnAProjectWithoutElementsDoesNothing)
{
    testWindow()->Document().setFile(testWindow()->Document().fileDirectory(), "kept.zizer");
    testWindow()->SetTitle("Quorvex kept.zizer");
    testProject()->gridX = 5000;
    testProject()->projectSaved = false; // a changed setting, but no elements

    runMenu(wxID_NEW); // any box would fail the test

    EXPECT_EQ(testWindow()->Document().fileName(), "kept.zizer");
    EXPECT_EQ(testWindow()->GetTitle(), "Quorvex kept.zizer");
    EXPECT_EQ(testProject()->gridX, 5000);
}

TEST_F(ProjectCommands, AFailedSaveKeepsTheOldFileAndTheUnsavedFlag)
{
    addLine("line", 0, 0, 10, 10);
    wxTEST_DIALOG(runMenu(wxID_SAVEAS), wxExpectModal<wxFileDialog>(dir.wx("job.zizer")));
    ASSERT_TRUE(testProject()->projectSaved);
    const std::string saved = readFile(dir.file("job.zizer"));

    // A coordinate that no project file can hold: the writer refuses it.
    addLine("far away", 1e9, 0, 1e9 + 1, 0);
    ASSERT_FALSE(testProject()->projectSaved);
    messageRecord error;
    wxTEST_DIALOG(runMenu(wxID_SAVE), recordedMessageBox(wxID_OK, &error));
    EXPECT_EQ(error.shown, 1);
    EXPECT_EQ(error.caption, "Error");
    EXPECT_TRUE(error.style & wxICON_ERROR);
    EXPECT_EQ(readFile(dir.file("job.zizer")), saved);
    EXPECT_FALSE(testProject()->projectSaved);
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"job.zizer"}); // no temporary file left

    // Closing: Yes saves, the save fails again, and the window stays.
    messageRecord question;
    wxTEST_DIALOG(testWindow()->Close(), recordedMessageBox(wxID_YES, &question), recordedMessageBox(wxID_OK, &error));
    flushPendingDeletes();
    EXPECT_EQ(question.message, "Current changes have not been saved!\nSave project before exiting?");
    EXPECT_EQ(error.shown, 2);
    ASSERT_NE(testWindow(), nullptr);
    EXPECT_TRUE(testWindow()->IsShown());
    EXPECT_EQ(recordedExit().calls, 0);
    EXPECT_EQ(readFile(dir.file("job.zizer")), saved);
}

// A write-protected project file is not replaced behind the user's back:
// Save says it cannot write it, and the file and the flag stay.
TEST_F(ProjectCommands, SavingOverAWriteProtectedFileIsRefused)
{
    addLine("line", 0, 0, 10, 10);
    wxTEST_DIALOG(runMenu(wxID_SAVEAS), wxExpectModal<wxFileDialog>(dir.wx("kept.zizer")));
    const std::string saved = readFile(dir.file("kept.zizer"));
    ASSERT_EQ(chmod(dir.file("kept.zizer").c_str(), 0444), 0);

    addLine("more", 5, 5, 15, 15);
    messageRecord error;
    wxTEST_DIALOG(runMenu(wxID_SAVE), recordedMessageBox(wxID_OK, &error));
    EXPECT_EQ(error.shown, 1);
    EXPECT_EQ(error.caption, "Error");
    EXPECT_EQ(error.message, "Could not save file!");
    EXPECT_EQ(readFile(dir.file("kept.zizer")), saved);
    EXPECT_FALSE(testProject()->projectSaved);
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"kept.zizer"});
    chmod(dir.file("kept.zizer").c_str(), 0644);
}

// A project file cut short (a copy interrupted where one element ends)
// opens with what it holds, but the user is told, and the project counts as
// changed: closing would ask before the shorter project replaces the file.
TEST_F(ProjectCommands, AProjectCutShortOpensWithAWarning)
{
    addLine("first", 0, 0, 10, 10);
    addLine("second", -5, 2.5, 7.25, -3);
    wxTEST_DIALOG(runMenu(wxID_SAVEAS), wxExpectModal<wxFileDialog>(dir.wx("whole")));
    const std::string whole = readFile(dir.file("whole.zizer"));
    // Cut where the last chunk begins.
    size_t last = 12;
    for (size_t at = 12; at + 8 <= whole.size();
         at += 8 + loadU32(reinterpret_cast<const uint8_t *>(whole.data()) + at + 4))
        last = at;
    writeBytes(dir.file("cut.zizer"), whole.substr(0, last));
    runMenu(wxID_NEW);

    messageRecord warning;
    wxTEST_DIALOG(runMenu(wxID_OPEN), wxExpectModal<wxFileDialog>(dir.wx("cut.zizer")),
                  recordedMessageBox(wxID_OK, &warning));
    EXPECT_EQ(warning.caption, "Warning");
    EXPECT_EQ(warning.message,
              "\"" + dir.wx("cut.zizer") + "\" ends before its stated length: the project was read incompletely.");
    EXPECT_TRUE(warning.style & wxICON_EXCLAMATION);
    ASSERT_EQ(elementCount(), 1);
    EXPECT_EQ(testProject()->rootGroup->getChild(true)->name, "first");
    EXPECT_FALSE(testProject()->projectSaved);
    EXPECT_EQ(testWindow()->Document().fileName(), "cut.zizer");
    // The tree, which held its layout while the file was read, shows the
    // element.
    EXPECT_FALSE(windowTree()->IsFrozen());
    wxTreeItemIdValue cookie;
    const wxTreeItemId item = windowTree()->GetFirstChild(windowTree()->rootItem, cookie);
    ASSERT_TRUE(item.IsOk());
    EXPECT_EQ(windowTree()->GetItemText(item), "first");
    EXPECT_EQ(windowTree()->GetChildrenCount(windowTree()->rootItem, false), 1u);
}

// A split group whose stored distances its rebuild refuses: Open shows one
// box, the group's own error box, and does not call the file damaged; the
// group is kept as read, so the project opens saved.
TEST_F(ProjectCommands, AProjectWithARefusedSplitGroupOpensWithOneBox)
{
    entityPrimary *line = addLine("line", 0, 0, 10, 10);
    entitySplitGroup *split = makeSplitGroup(testProject(), testProject()->rootGroup, {line});
    ASSERT_NE(split, nullptr);
    split->params.mode = SPLIT_MODE_X;
    split->params.distanceX = 0;
    wxTEST_DIALOG(runMenu(wxID_SAVEAS), wxExpectModal<wxFileDialog>(dir.wx("refused")));
    runMenu(wxID_NEW);

    messageRecord box;
    wxTEST_DIALOG(runMenu(wxID_OPEN), wxExpectModal<wxFileDialog>(dir.wx("refused.zizer")),
                  recordedMessageBox(wxID_OK, &box));
    EXPECT_EQ(box.shown, 1);
    EXPECT_EQ(box.caption, "Error");
    EXPECT_TRUE(box.style & wxICON_ERROR);
    EXPECT_EQ(box.message, "Invalid or corrupt data, operation can't be executed with this geometry!");
    ASSERT_EQ(elementCount(), 1);
    EXPECT_TRUE(testProject()->projectSaved);
}

TEST_F(ProjectCommands, OpenAsksBeforeDiscardingUnsavedWork)
{
    addLine("line", 0, 0, 10, 10);
    testWindow()->AdoptPenSettingsDialog(new wxDialog(testWindow(), wxID_ANY, "Pens"));

    messageRecord question;
    wxTEST_DIALOG(runMenu(wxID_OPEN), recordedMessageBox(wxID_NO, &question));
    flushPendingDeletes();
    EXPECT_EQ(question.caption, "Question");
    EXPECT_EQ(question.message, "Really load a new project?\nThis will delete all the existing data!");
    EXPECT_EQ(elementCount(), 1);
    EXPECT_FALSE(testProject()->projectSaved);
    EXPECT_TRUE(canvas->Document()->openFileName().empty());
    // The pen dialog closes whatever the answer.
    EXPECT_EQ(windowPenDialog(), nullptr);

    // Yes, then a cancelled dialog: still nothing changed.
    wxTEST_DIALOG(runMenu(wxID_OPEN), recordedMessageBox(wxID_YES, &question),
                  wxExpectModal<wxFileDialog>("", wxID_CANCEL));
    EXPECT_EQ(elementCount(), 1);
    EXPECT_FALSE(testProject()->projectSaved);
    EXPECT_FALSE(testProject()->projectEmpty);
}

TEST_F(ProjectCommands, TheDefaultConfigurationKeepsTheProjectUnsaved)
{
    addLine("line", 0, 0, 10, 10);
    testProject()->gridX = 6000;
    ASSERT_FALSE(testProject()->projectSaved);
    const wxString defaults = vadoProject::userDefaultsPath();
    ASSERT_EQ(defaults, home.wx(".vizeveredad"));

    runMenu(ID_MENU_SAVE_DEFAULTS); // no question
    EXPECT_FALSE(testProject()->projectSaved);
    {
        readBack file(defaults);
        ASSERT_EQ(file.result, PROJECT_LOAD_OK);
        EXPECT_EQ(file.project.gridX, 6000);
        EXPECT_EQ(file.project.rootGroup->getChildCount(), 0); // settings and pens only
    }

    // Load: the warning; No changes nothing.
    const size_t pens = testProject()->pens.size();
    testProject()->projectSaved = true;
    messageRecord warning;
    wxTEST_DIALOG(runMenu(ID_MENU_LOAD_DEFAULTS), recordedMessageBox(wxID_NO, &warning));
    EXPECT_EQ(warning.caption, "Warning");
    EXPECT_EQ(warning.message, "This operation overwrites the current settings and appends new pens!\n"
                               "Do you really want to proceed with it?");
    EXPECT_TRUE(warning.style & wxICON_EXCLAMATION);
    EXPECT_EQ(testProject()->pens.size(), pens);
    EXPECT_TRUE(testProject()->projectSaved);

    // Yes: the settings are overwritten, the pens appended; the saved and
    // empty flags stay as they were, in either state.
    testProject()->gridX = 1000;
    wxTEST_DIALOG(runMenu(ID_MENU_LOAD_DEFAULTS), recordedMessageBox(wxID_YES, &warning));
    EXPECT_EQ(testProject()->gridX, 6000);
    EXPECT_EQ(testProject()->pens.size(), 2 * pens);
    EXPECT_EQ(elementCount(), 1);
    EXPECT_TRUE(testProject()->projectSaved);
    EXPECT_FALSE(testProject()->projectEmpty);
    testProject()->projectSaved = false;
    wxTEST_DIALOG(runMenu(ID_MENU_LOAD_DEFAULTS), recordedMessageBox(wxID_YES, &warning));
    EXPECT_EQ(testProject()->pens.size(), 3 * pens);
    EXPECT_FALSE(testProject()->projectSaved);

    // Without the file nothing changes and nothing is shown.
    std::filesystem::remove(home.file(".vizeveredad"));
    testProject()->projectSaved = true;
    wxTEST_DIALOG(runMenu(ID_MENU_LOAD_DEFAULTS), recordedMessageBox(wxID_YES, &warning));
    EXPECT_EQ(testProject()->pens.size(), 3 * pens);
    EXPECT_TRUE(testProject()->projectSaved);
}

TEST_F(ProjectCommands, NewStartsFromTheUserDefaultsAndAFailedOpenKeepsTheSettings)
{
    // The user's default configuration has its own grid.
    testProject()->gridY = 1500;
    runMenu(ID_MENU_SAVE_DEFAULTS);
    vadoProject::installUserDefaultsReader();

    addLine("line", 0, 0, 10, 10);
    testProject()->gridY = 9000;
    messageRecord question;
    wxTEST_DIALOG(runMenu(wxID_NEW), recordedMessageBox(wxID_YES, &question));
    EXPECT_EQ(testProject()->gridY, 1500);

    testProject()->gridY = 9000;
    messageRecord error;
    wxTEST_DIALOG(runMenu(wxID_OPEN), wxExpectModal<wxFileDialog>(dir.wx("missing.zizer")),
                  recordedMessageBox(wxID_OK, &error));
    EXPECT_EQ(error.shown, 1);
    EXPECT_EQ(testProject()->gridY, 9000);
    EXPECT_FALSE(windowTree()->IsFrozen());
}

class StartUpProject : public windowCommandsTest {};

TEST_F(ProjectCommands, EachFileDialogProposesTheFolderOfItsOwnLastFile)
{
    addLine("line", 0, 0, 10, 10);
    const auto startsIn = [this](int id) {
        fileDialogRecord dialog;
        testProject()->projectSaved = true;
        wxTEST_DIALOG(runMenu(id), recordedFileDialog(&dialog, "", wxID_CANCEL));
        EXPECT_EQ(dialog.shown, 1) << id;
        return dialog.directory;
    };
    const std::initializer_list<int> dialogs = {wxID_OPEN, wxID_SAVEAS, ID_MENU_IMPORT, ID_MENU_EXPORT_CSV,
                                                ID_MENU_EXPORT_CLI};
    // Nothing chosen yet: no folder is proposed, the toolkit's own start.
    std::map<int, wxString> first;
    for (int id : dialogs)
        first[id] = startsIn(id);
    for (int id : dialogs)
        EXPECT_EQ(first[id], first[wxID_OPEN]) << id;

    // A file imported from a folder: the next Import proposes it, the
    // other dialogs keep their own.
    writeBytes(dir.file("square.plt"), "IN;SP1;PU0,0;PD1000,0,1000,1000;PU;");
    wxTEST_DIALOG(runMenu(ID_MENU_IMPORT), wxExpectModal<wxFileDialog>(dir.wx("square.plt")),
                  wxExpectDismissableModal<DlgImportHPGL>(wxID_OK));
    EXPECT_EQ(startsIn(ID_MENU_IMPORT), folder());
    for (int id : std::initializer_list<int>{wxID_OPEN, wxID_SAVEAS, ID_MENU_EXPORT_CSV, ID_MENU_EXPORT_CLI})
        EXPECT_EQ(startsIn(id), first[id]) << id;
}
