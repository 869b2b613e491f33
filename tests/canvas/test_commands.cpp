// The project commands of the main window and the main canvas under Xvfb
// (laser edition): New, Open, Save, Save As, the default configuration and
// closing, with every modal box answered by the toolkit's test hooks.
#include "commandsTestSupport.h"

#include "app/EntityPanel.h"
#include "app/MainApp.h"
#include "exchange/ui/DlgImportHPGL.h"
#include "model/byteOrder.h"
#include "model/resultCodes.h"

#include <wx/dir.h>
#include <wx/textctrl.h>
#include <wx/combobox.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace {

std::vector<std::string> filesIn(const scratchDir &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh record read from a project file.
struct readBack {
    explicit readBack(const wxString &path)
    {
        vadoProject reader;
        result = reader.load(path, &project, false);
    }
    projectData project;
    int result = -1;
};

} // namespace

class ProjectCommands : public windowCommandsTest {};

TEST_F(ProjectCommands, NewOnAProjectWithoutElementsDoesNothing)
{
    mainWindow->Document().setFile(mainWindow->Document().fileDirectory(), "kept.zizer");
    mainWindow->SetTitle("Quorvex kept.zizer");
    testProject()->gridX = 5000;
    testProject()->projectSaved = false;  // a changed setting, but no elements

    runMenu(wxID_NEW);  // any box would fail the test

    EXPECT_EQ(mainWindow->Document().fileName(), "kept.zizer");
    EXPECT_EQ(mainWindow->GetTitle(), "Quorvex kept.zizer");
    EXPECT_EQ(testProject()->gridX, 5000);
}

TEST_F(ProjectCommands, NewAsksAboutUnsavedWorkThenStartsOver)
{
    entityPrimary *line = addLine("line", 0, 0, 10, 10);
    addLine("other", 5, 5, 20, 0);
    mainWindow->Document().setFile(folder(), "old.zizer");
    mainWindow->SetTitle("Quorvex old.zizer");
    testProject()->gridX = 5000;
    canvas->panel.layerNameFields[3]->ChangeValue("Engraving");
    penSettingsDialog = new wxDialog(mainWindow, wxID_ANY, "Pens");
    penSettingsDialog->Show();
    creationPending = true;
    interactiveElement = line;

    messageRecord question;
    wxTEST_DIALOG(runMenu(wxID_NEW), recordedMessageBox(wxID_NO, &question));
    EXPECT_EQ(question.shown, 1);
    EXPECT_EQ(question.caption, "Question");
    EXPECT_EQ(question.message, "Really create a new project?\nThis will delete all the existing data!");
    EXPECT_TRUE(question.style & wxYES_NO);
    EXPECT_TRUE(question.style & wxICON_QUESTION);
    // No keeps everything.
    EXPECT_EQ(elementCount(), 2);
    EXPECT_EQ(mainWindow->Document().fileName(), "old.zizer");
    EXPECT_EQ(testProject()->gridX, 5000);
    EXPECT_NE(penSettingsDialog, nullptr);
    EXPECT_FALSE(testProject()->projectSaved);

    wxTEST_DIALOG(runMenu(wxID_NEW), recordedMessageBox(wxID_YES, &question));
    flushPendingDeletes();
    EXPECT_EQ(elementCount(), 0);
    EXPECT_EQ(elementTree->GetCount(), 0u);
    EXPECT_TRUE(testProject()->projectEmpty);
    EXPECT_TRUE(mainWindow->Document().fileName().empty());
    EXPECT_EQ(mainWindow->Document().fileDirectory(), folder());  // proposed by the next Save As
    EXPECT_EQ(mainWindow->GetTitle(), "Quorvex ");
    EXPECT_EQ(testProject()->gridX, 2000);
    EXPECT_EQ(testProject()->pens.size(), 2u);
    EXPECT_EQ(canvas->GetLayerName(3), "Layer 2");
    EXPECT_EQ(canvas->panel.layerChoice->GetString(3), "Layer 2");
    // Nothing refers to the elements that went, or to the old pens.
    EXPECT_EQ(penSettingsDialog, nullptr);
    EXPECT_FALSE(creationPending);
    EXPECT_EQ(interactivePlugin, nullptr);
    EXPECT_EQ(interactiveElement, nullptr);
    EXPECT_EQ(windowSelection().getChildCount(), 0);

    // An empty project is not asked about, saved or not.
    runMenu(wxID_NEW);
}

TEST_F(ProjectCommands, SaveWithoutANameIsSaveAsAndCancellingSavesNothing)
{
    addLine("line", 0, 0, 10, 10);
    fileDialogRecord dialog;
    wxTEST_DIALOG(runMenu(wxID_SAVE), recordedFileDialog(&dialog, "", wxID_CANCEL));
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_EQ(dialog.message, "Save project as...");
    EXPECT_EQ(dialog.wildcard, "Project files|*.zizer;*.ZIZER|All files|*");
    EXPECT_TRUE(dialog.style & wxFD_SAVE);
    EXPECT_FALSE(testProject()->projectSaved);
    EXPECT_TRUE(mainWindow->Document().fileName().empty());
    EXPECT_TRUE(filesIn(dir).empty());
}

TEST_F(ProjectCommands, SaveAsAppendsTheExtensionUnlessTheNameEndsInIt)
{
    addLine("line", 0, 0, 10, 10);
    mainWindow->SetSize(640, 480);
    struct testCase {
        const char *typed;
        const char *written;
    };
    const testCase cases[] = {
        {"part", "part.zizer"},
        {"plate.zizer", "plate.zizer"},
        {"shield.ZIZER", "shield.ZIZER.zizer"},
    };
    for (const testCase &c : cases) {
        SCOPED_TRACE(c.typed);
        markProjectChanged(testProject());
        wxTEST_DIALOG(runMenu(wxID_SAVEAS), wxExpectModal<wxFileDialog>(dir.wx(c.typed)));
        EXPECT_TRUE(wxFileName::FileExists(dir.wx(c.written)));
        EXPECT_EQ(mainWindow->Document().fileName(), c.written);
        EXPECT_EQ(mainWindow->Document().fileDirectory(), folder());
        EXPECT_EQ(mainWindow->GetTitle(), wxString("Quorvex ") + c.written);
        EXPECT_TRUE(testProject()->projectSaved);
        EXPECT_EQ(readFile(dir.file(c.written)).substr(0, 4), "FORM");
    }
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"part.zizer", "plate.zizer", "shield.ZIZER.zizer"}));
    // The window's geometry went into the record before saving.
    EXPECT_EQ(testProject()->windowWidth, mainWindow->GetSize().GetWidth());
    EXPECT_EQ(testProject()->windowHeight, mainWindow->GetSize().GetHeight());

    // Save now writes to the chosen file without asking.
    markProjectChanged(testProject());
    runMenu(wxID_SAVE);
    EXPECT_TRUE(testProject()->projectSaved);
}

TEST_F(ProjectCommands, SaveAsAsksBeforeReplacingTheFileItReallyWrites)
{
    writeBytes(dir.file("part.zizer"), "old contents");
    addLine("line", 0, 0, 10, 10);

    // "part" is written as "part.zizer", which exists: No keeps it.
    messageRecord question;
    wxTEST_DIALOG(runMenu(wxID_SAVEAS), wxExpectModal<wxFileDialog>(dir.wx("part")),
                  recordedMessageBox(wxID_NO, &question));
    EXPECT_EQ(question.shown, 1);
    EXPECT_EQ(question.caption, "Question");
    EXPECT_TRUE(question.message.Contains(dir.wx("part.zizer")));
    EXPECT_TRUE(question.style & wxYES_NO);
    EXPECT_EQ(readFile(dir.file("part.zizer")), "old contents");
    EXPECT_FALSE(testProject()->projectSaved);
    EXPECT_TRUE(mainWindow->Document().fileName().empty());

    // Yes replaces it.
    wxTEST_DIALOG(runMenu(wxID_SAVEAS), wxExpectModal<wxFileDialog>(dir.wx("part")),
                  recordedMessageBox(wxID_YES, &question));
    EXPECT_EQ(readFile(dir.file("part.zizer")).substr(0, 4), "FORM");
    EXPECT_TRUE(testProject()->projectSaved);
    EXPECT_EQ(mainWindow->Document().fileName(), "part.zizer");

    // A new name is not asked about (any further box fails the test).
    markProjectChanged(testProject());
    wxTEST_DIALOG(runMenu(wxID_SAVEAS), wxExpectModal<wxFileDialog>(dir.wx("fresh")));
    EXPECT_TRUE(wxFileName::FileExists(dir.wx("fresh.zizer")));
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
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"job.zizer"});  // no temporary file left

    // Closing: Yes saves, the save fails again, and the window stays.
    messageRecord question;
    wxTEST_DIALOG(mainWindow->Close(), recordedMessageBox(wxID_YES, &question),
                  recordedMessageBox(wxID_OK, &error));
    flushPendingDeletes();
    EXPECT_EQ(question.message, "Current changes have not been saved!\nSave project before exiting?");
    EXPECT_EQ(error.shown, 2);
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_TRUE(mainWindow->IsShown());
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
    EXPECT_EQ(error.message, dir.wx("kept.zizer") + ":\nCould not create file, saving of data failed!");
    EXPECT_EQ(readFile(dir.file("kept.zizer")), saved);
    EXPECT_FALSE(testProject()->projectSaved);
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"kept.zizer"});
    chmod(dir.file("kept.zizer").c_str(), 0644);
}

TEST_F(ProjectCommands, ClosingKeepsTheWindowUntilTheWorkIsSaved)
{
    addLine("line", 0, 0, 10, 10);

    // Yes, then the Save As dialog is cancelled: the window stays.
    messageRecord question;
    wxTEST_DIALOG(mainWindow->Close(), recordedMessageBox(wxID_YES, &question),
                  wxExpectModal<wxFileDialog>("", wxID_CANCEL));
    flushPendingDeletes();
    EXPECT_EQ(question.shown, 1);
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_EQ(recordedExit().calls, 0);

    // Exit asks the same; Yes with a name saves and closes.
    wxTEST_DIALOG(runMenu(wxID_EXIT), recordedMessageBox(wxID_YES, &question),
                  wxExpectModal<wxFileDialog>(dir.wx("last")));
    flushPendingDeletes();
    EXPECT_EQ(question.shown, 2);
    EXPECT_EQ(mainWindow, nullptr);
    EXPECT_EQ(recordedExit().calls, 1);
    EXPECT_EQ(recordedExit().code, 0);
    readBack file(dir.wx("last.zizer"));
    EXPECT_EQ(file.result, PROJECT_LOAD_OK);
    EXPECT_EQ(file.project.rootGroup->getChildCount(), 1);
}

TEST_F(ProjectCommands, OpenSaveAndReopenThroughTheWindow)
{
    addLine("first", 0, 0, 10, 10);
    addLine("second", -5, 2.5, 7.25, -3);
    testProject()->gridX = 3000;
    mainWindow->SetSize(700, 500);
    wxTEST_DIALOG(runMenu(wxID_SAVEAS), wxExpectModal<wxFileDialog>(dir.wx("trip")));
    ASSERT_TRUE(testProject()->projectSaved);
    const wxSize storedSize = mainWindow->GetSize();

    // A saved project is replaced without a question.
    mainWindow->SetSize(900, 650);
    runMenu(wxID_NEW);
    ASSERT_EQ(elementCount(), 0);

    fileDialogRecord dialog;
    wxTEST_DIALOG(runMenu(wxID_OPEN), recordedFileDialog(&dialog, dir.wx("trip.zizer")));
    EXPECT_EQ(dialog.message, "Load new project");
    EXPECT_EQ(dialog.wildcard, "Project files|*.zizer;*.ZIZER|All files|*");
    EXPECT_TRUE(dialog.style & wxFD_OPEN);

    ASSERT_EQ(elementCount(), 2);
    entityBase *first = testProject()->rootGroup->getChild(true);
    EXPECT_EQ(first->name, "first");
    ASSERT_EQ(first->pointCount, 2u);
    EXPECT_DOUBLE_EQ(first->transformedPoints[1].x, 10.0);
    EXPECT_EQ(elementTree->GetCount(), 2u);
    EXPECT_EQ(testProject()->gridX, 3000);
    EXPECT_TRUE(testProject()->projectSaved);
    EXPECT_FALSE(testProject()->projectEmpty);
    EXPECT_EQ(mainWindow->Document().fileName(), "trip.zizer");
    EXPECT_EQ(mainWindow->GetTitle(), "Quorvex trip.zizer");
    // The window takes the stored size.
    EXPECT_EQ(mainWindow->GetSize(), storedSize);
    EXPECT_EQ(canvas->panel.layerChoice->GetCount(), 10u);

    // Save goes back to the opened file, without a dialog.
    testProject()->gridX = 4000;
    markProjectChanged(testProject());
    runMenu(wxID_SAVE);
    EXPECT_TRUE(testProject()->projectSaved);
    readBack file(dir.wx("trip.zizer"));
    ASSERT_EQ(file.result, PROJECT_LOAD_OK);
    EXPECT_EQ(file.project.gridX, 4000);
    EXPECT_EQ(file.project.rootGroup->getChildCount(), 2);

    // The next Open proposes the last choice.
    wxTEST_DIALOG(runMenu(wxID_OPEN), recordedFileDialog(&dialog, "", wxID_CANCEL));
    EXPECT_EQ(dialog.directory, folder());
    EXPECT_EQ(dialog.fileName, "trip.zizer");
    EXPECT_EQ(elementCount(), 2);  // cancelled: nothing changed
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
    EXPECT_EQ(mainWindow->Document().fileName(), "cut.zizer");
}

TEST_F(ProjectCommands, OpenAsksBeforeDiscardingUnsavedWork)
{
    addLine("line", 0, 0, 10, 10);
    penSettingsDialog = new wxDialog(mainWindow, wxID_ANY, "Pens");

    messageRecord question;
    wxTEST_DIALOG(runMenu(wxID_OPEN), recordedMessageBox(wxID_NO, &question));
    flushPendingDeletes();
    EXPECT_EQ(question.caption, "Question");
    EXPECT_EQ(question.message, "Really load a new project?\nThis will delete all the existing data!");
    EXPECT_EQ(elementCount(), 1);
    EXPECT_FALSE(testProject()->projectSaved);
    EXPECT_TRUE(canvas->Document()->openFileName().empty());
    // The pen dialog closes whatever the answer.
    EXPECT_EQ(penSettingsDialog, nullptr);

    // Yes, then a cancelled dialog: still nothing changed.
    wxTEST_DIALOG(runMenu(wxID_OPEN), recordedMessageBox(wxID_YES, &question),
                  wxExpectModal<wxFileDialog>("", wxID_CANCEL));
    EXPECT_EQ(elementCount(), 1);
    EXPECT_FALSE(testProject()->projectSaved);
    EXPECT_FALSE(testProject()->projectEmpty);
}

// A file that cannot be read costs the user nothing: the question about
// unsaved work still comes first, and after the error the drawing, the
// settings, the layer names, the flags and the project file are as they
// were.
TEST_F(ProjectCommands, AFailedOpenKeepsTheProjectTheUserHad)
{
    writeBytes(dir.file("notiff.zizer"), "JUNK and more junk");
    writeBytes(dir.file("tool.zizer"), std::string("FORM\0\0\0\4DARE", 12));
    struct testCase {
        const char *file;
        const char *text;
    };
    const testCase cases[] = {
        {"notiff.zizer", "No valid IFF file!"},
        {"tool.zizer", "No valid ZIZER project file!"},
        {"missing.zizer", "Could not open file!"},
    };
    mainWindow->Document().setFile(folder(), "old.zizer");
    mainWindow->SetTitle("Quorvex old.zizer");
    entityPrimary *line = addLine("line", 0, 0, 10, 10);
    testProject()->gridX = 7000;
    canvas->panel.layerNameFields[1]->ChangeValue("Cut");
    canvas->UpdateLayerChoice();
    ASSERT_FALSE(testProject()->projectSaved);
    for (const testCase &c : cases) {
        SCOPED_TRACE(c.file);
        messageRecord question;
        messageRecord error;
        wxTEST_DIALOG(runMenu(wxID_OPEN), recordedMessageBox(wxID_YES, &question),
                      wxExpectModal<wxFileDialog>(dir.wx(c.file)), recordedMessageBox(wxID_OK, &error));
        EXPECT_EQ(question.message, "Really load a new project?\nThis will delete all the existing data!");
        EXPECT_EQ(error.caption, "Error");
        EXPECT_EQ(error.message, dir.wx(c.file) + ":\n" + c.text);
        EXPECT_TRUE(error.style & wxICON_ERROR);

        ASSERT_EQ(elementCount(), 1);
        EXPECT_EQ(testProject()->rootGroup->children.front(), line);
        EXPECT_EQ(elementTree->GetCount(), 1u);
        EXPECT_FALSE(testProject()->projectEmpty);
        EXPECT_FALSE(testProject()->projectSaved);
        EXPECT_EQ(testProject()->gridX, 7000);
        EXPECT_EQ(canvas->GetLayerName(1), "Cut");
        EXPECT_EQ(canvas->panel.layerChoice->GetString(1), "Cut");
        EXPECT_EQ(mainWindow->Document().fileName(), "old.zizer");
        EXPECT_EQ(mainWindow->GetTitle(), "Quorvex old.zizer");
        EXPECT_EQ(canvas->Document()->openFileName(), c.file);
    }
    // The element is still the project's: selecting and saving it work, and
    // the refused file is left alone.
    canvas->SelectElement(line, true);
    EXPECT_EQ(windowSelection().getChildCount(), 1);
    runMenu(wxID_SAVE);
    EXPECT_TRUE(testProject()->projectSaved);
    EXPECT_EQ(readFile(dir.file("notiff.zizer")), "JUNK and more junk");
    readBack saved(dir.wx("old.zizer"));
    ASSERT_EQ(saved.result, PROJECT_LOAD_OK);
    EXPECT_EQ(saved.project.rootGroup->getChildCount(), 1);
    EXPECT_EQ(saved.project.gridX, 7000);
    saved.project.rootGroup->removeAll(true);
}

TEST_F(ProjectCommands, TheDefaultConfigurationKeepsTheProjectUnsaved)
{
    addLine("line", 0, 0, 10, 10);
    testProject()->gridX = 6000;
    ASSERT_FALSE(testProject()->projectSaved);
    const wxString defaults = vadoProject::userDefaultsPath();
    ASSERT_EQ(defaults, home.wx(".vizeveredad"));

    runMenu(ID_MENU_SAVE_DEFAULTS);  // no question
    EXPECT_FALSE(testProject()->projectSaved);
    {
        readBack file(defaults);
        ASSERT_EQ(file.result, PROJECT_LOAD_OK);
        EXPECT_EQ(file.project.gridX, 6000);
        EXPECT_EQ(file.project.rootGroup->getChildCount(), 0);  // settings and pens only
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

    // Yes: the settings are overwritten, the pens appended; that is a change.
    testProject()->gridX = 1000;
    wxTEST_DIALOG(runMenu(ID_MENU_LOAD_DEFAULTS), recordedMessageBox(wxID_YES, &warning));
    EXPECT_EQ(testProject()->gridX, 6000);
    EXPECT_EQ(testProject()->pens.size(), 2 * pens);
    EXPECT_EQ(elementCount(), 1);
    EXPECT_FALSE(testProject()->projectSaved);

    // Without the file nothing changes and nothing is shown.
    std::filesystem::remove(home.file(".vizeveredad"));
    testProject()->projectSaved = true;
    wxTEST_DIALOG(runMenu(ID_MENU_LOAD_DEFAULTS), recordedMessageBox(wxID_YES, &warning));
    EXPECT_EQ(testProject()->pens.size(), 2 * pens);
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
}

class StartUpProject : public windowCommandsTest {};

TEST_F(StartUpProject, TheCommandLineProjectBecomesTheWindowsProject)
{
    addLine("line", 0, 0, 10, 10);
    wxTEST_DIALOG(runMenu(wxID_SAVEAS), wxExpectModal<wxFileDialog>(dir.wx("cmdline")));
    ASSERT_TRUE(testProject()->projectSaved);
    mainWindow->Destroy();
    flushPendingDeletes();
    ASSERT_EQ(mainWindow, nullptr);

    // Start-up: the project is loaded before the safety warning.
    messageRecord warning;
    wxTEST_DIALOG(EXPECT_TRUE(runStartUp(dir.wx("cmdline.zizer"))), recordedMessageBox(wxID_OK, &warning));
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_EQ(warning.caption, safetyWarningTitle);
    EXPECT_EQ(elementCount(), 1);
    EXPECT_TRUE(testProject()->projectSaved);
    EXPECT_FALSE(testProject()->projectEmpty);
    EXPECT_EQ(mainWindow->Document().fileName(), "cmdline.zizer");
    EXPECT_EQ(mainWindow->Document().fileDirectory(), folder());
    EXPECT_TRUE(mainWindow->GetTitle().EndsWith(" cmdline.zizer"));

    // A file that cannot be read is reported and the program starts empty.
    mainWindow->Destroy();
    flushPendingDeletes();
    messageRecord error;
    wxTEST_DIALOG(EXPECT_TRUE(runStartUp(dir.wx("nothing.zizer"))), recordedMessageBox(wxID_OK, &error),
                  recordedMessageBox(wxID_OK, &warning));
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_EQ(error.message, dir.wx("nothing.zizer") + ":\nCould not open file!");
    EXPECT_EQ(elementCount(), 0);
    EXPECT_TRUE(testProject()->projectEmpty);
    EXPECT_TRUE(mainWindow->Document().fileName().empty());
}

TEST_F(ProjectCommands, FileDialogsStartInTheFolderLastUsedElseTheDocumentsFolder)
{
    // The user's documents folder, as the desktop names it.
    const char *config = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = config ? config : "";
    unsetenv("XDG_CONFIG_HOME");
    std::filesystem::create_directories(home.path / ".config");
    std::filesystem::create_directories(home.path / "Papers");
    {
        std::ofstream dirs(home.file(".config/user-dirs.dirs"));
        dirs << "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
    }
    const wxString documents = wxString::FromUTF8((home.path / "Papers").string());
    addLine("line", 0, 0, 10, 10);

    // Never the run directory: every dialog starts in the documents folder.
    for (int id :
         std::initializer_list<int>{wxID_OPEN, wxID_SAVEAS, ID_MENU_IMPORT, ID_MENU_EXPORT_CSV, ID_MENU_EXPORT_CLI}) {
        fileDialogRecord dialog;
        testProject()->projectSaved = true;
        wxTEST_DIALOG(runMenu(id), recordedFileDialog(&dialog, "", wxID_CANCEL));
        EXPECT_EQ(dialog.shown, 1) << id;
        EXPECT_EQ(dialog.directory, documents) << id;
    }

    // Once a folder was used, the dialog starts there.
    writeBytes(dir.file("square.plt"), "IN;SP1;PU0,0;PD1000,0,1000,1000;PU;");
    wxTEST_DIALOG(runMenu(ID_MENU_IMPORT), wxExpectModal<wxFileDialog>(dir.wx("square.plt")),
                  wxExpectDismissableModal<DlgImportHPGL>(wxID_OK));
    fileDialogRecord again;
    wxTEST_DIALOG(runMenu(ID_MENU_IMPORT), recordedFileDialog(&again, "", wxID_CANCEL));
    EXPECT_EQ(again.directory, folder());

    // Without a documents folder, the home folder.
    std::filesystem::remove_all(home.path / "Papers");
    fileDialogRecord homeOnly;
    wxTEST_DIALOG(runMenu(wxID_SAVEAS), recordedFileDialog(&homeOnly, "", wxID_CANCEL));
    EXPECT_EQ(homeOnly.directory, wxString::FromUTF8(home.path.string()));

    if (config)
        setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
}
