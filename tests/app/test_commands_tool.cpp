// The project commands of the tool edition's main window under Xvfb: New,
// Open, Save, Save As and closing with ".dare" files of form "DARE", the
// tool edition's messages, title and defaults, start-up without a safety
// warning, and a property panel without Z controls. Every modal box is
// answered by the toolkit's test hooks.
#include "canvas/commandsTestSupport.h"

#include "app/EntityPanel.h"
#include "app/widgets/tovaFloatCtrl.h"
#include "model/penData.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/gbsizer.h>
#include <wx/grid.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>
#include <string>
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

uint32_t be32(const std::string &bytes, size_t at)
{
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
           (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
}

// The top-level chunks of a project file: id and payload.
std::vector<std::pair<std::string, std::string>> topLevelChunks(const std::string &file)
{
    std::vector<std::pair<std::string, std::string>> chunks;
    size_t at = 12;
    while (at + 8 <= file.size()) {
        const size_t length = std::min<size_t>(be32(file, at + 4), file.size() - at - 8);
        chunks.emplace_back(file.substr(at, 4), file.substr(at + 8, length));
        at += 8 + length;
    }
    return chunks;
}

std::vector<std::string> chunkIds(const std::string &file)
{
    std::vector<std::string> ids;
    for (const auto &chunk : topLevelChunks(file))
        ids.push_back(chunk.first);
    return ids;
}

std::string annotationOf(const std::string &file)
{
    for (const auto &chunk : topLevelChunks(file))
        if (chunk.first == "ANNO")
            return chunk.second;
    return "<none>";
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

// The tool edition's built-in record, as far as the tests change it.
void expectToolDefaults(const projectData *project)
{
    EXPECT_EQ(project->workingAreaWidth, 100000);
    EXPECT_EQ(project->workingAreaHeight, 100000);
    EXPECT_EQ(project->workingAreaLeft, -50000);
    EXPECT_EQ(project->workingAreaTop, 50000);
    EXPECT_EQ(project->gridX, 2000);
    EXPECT_EQ(project->pens.size(), 2u);
}

} // namespace

class ToolCommands : public windowCommandsTest {
protected:
    void TearDown() override
    {
        vadoProject::setProductTitle(wxString());
        windowCommandsTest::TearDown();
    }
};

TEST_F(ToolCommands, SaveAsWritesDareFilesAndAppendsTheExtension)
{
    addLine("line", 0, 0, 10, 10);
    mainWindow->SetSize(600, 400);
    struct testCase {
        const char *typed;
        const char *written;
    };
    // The comparison is case-sensitive: ".DARE" gets ".dare" appended too.
    const testCase cases[] = {
        {"part", "part.dare"},
        {"plate.dare", "plate.dare"},
        {"shield.DARE", "shield.DARE.dare"},
    };
    for (const testCase &c : cases) {
        SCOPED_TRACE(c.typed);
        markProjectChanged(testProject());
        fileDialogRecord dialog;
        wxTEST_DIALOG(runMenu(wxID_SAVEAS), recordedFileDialog(&dialog, dir.wx(c.typed)));
        EXPECT_EQ(dialog.message, "Save project as...");
        EXPECT_EQ(dialog.wildcard, "Project files|*.dare;*.DARE|All files|*");
        EXPECT_TRUE(dialog.style & wxFD_SAVE);
        EXPECT_TRUE(testProject()->projectSaved);
        EXPECT_EQ(mainWindow->Document().fileName(), c.written);
        EXPECT_EQ(mainWindow->Document().fileDirectory(), folder());
        EXPECT_EQ(mainWindow->GetTitle(), wxString("Vardelo ") + c.written);

        // The tool edition's form: tool pens, no laser pens or device blocks.
        const std::string file = readFile(dir.file(c.written));
        ASSERT_GE(file.size(), 12u);
        EXPECT_EQ(file.substr(0, 4), "FORM");
        EXPECT_EQ(file.substr(8, 4), "DARE");
        EXPECT_EQ(be32(file, 4), file.size() - 8);
        EXPECT_EQ(chunkIds(file), (std::vector<std::string>{"ANNO", "VERS", "PROJ", "TPEN", "TPEN", "ENTY"}));
        EXPECT_EQ(annotationOf(file), "Vardelo ");
    }
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"part.dare", "plate.dare", "shield.DARE.dare"}));
    // The window's geometry went into the record before saving.
    EXPECT_EQ(testProject()->windowWidth, mainWindow->GetSize().GetWidth());
    EXPECT_EQ(testProject()->windowHeight, mainWindow->GetSize().GetHeight());
}

TEST_F(ToolCommands, SaveWithoutANameIsSaveAsThenWritesWithoutAsking)
{
    addLine("line", 0, 0, 10, 10);
    fileDialogRecord dialog;
    wxTEST_DIALOG(runMenu(wxID_SAVE), recordedFileDialog(&dialog, "", wxID_CANCEL));
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_EQ(dialog.wildcard, "Project files|*.dare;*.DARE|All files|*");
    EXPECT_FALSE(testProject()->projectSaved);
    EXPECT_TRUE(mainWindow->Document().fileName().empty());
    EXPECT_TRUE(filesIn(dir).empty());

    wxTEST_DIALOG(runMenu(wxID_SAVE), wxExpectModal<wxFileDialog>(dir.wx("job")));
    EXPECT_TRUE(testProject()->projectSaved);
    EXPECT_EQ(mainWindow->Document().fileName(), "job.dare");

    // With a name, Save asks nothing (any box would fail the test).
    addLine("more", 1, 1, 2, 2);
    runMenu(wxID_SAVE);
    EXPECT_TRUE(testProject()->projectSaved);
    readBack file(dir.wx("job.dare"));
    ASSERT_EQ(file.result, PROJECT_LOAD_OK);
    EXPECT_EQ(file.project.rootGroup->getChildCount(), 2);
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"job.dare"});
}

TEST_F(ToolCommands, SaveAsAsksBeforeReplacingTheFileItReallyWrites)
{
    writeBytes(dir.file("part.dare"), "old contents");
    addLine("line", 0, 0, 10, 10);

    messageRecord question;
    wxTEST_DIALOG(runMenu(wxID_SAVEAS), wxExpectModal<wxFileDialog>(dir.wx("part")),
                  recordedMessageBox(wxID_NO, &question));
    EXPECT_EQ(question.shown, 1);
    EXPECT_TRUE(question.message.Contains(dir.wx("part.dare")));
    EXPECT_EQ(readFile(dir.file("part.dare")), "old contents");
    EXPECT_FALSE(testProject()->projectSaved);

    wxTEST_DIALOG(runMenu(wxID_SAVEAS), wxExpectModal<wxFileDialog>(dir.wx("part")),
                  recordedMessageBox(wxID_YES, &question));
    EXPECT_EQ(readFile(dir.file("part.dare")).substr(8, 4), "DARE");
    EXPECT_TRUE(testProject()->projectSaved);
}

TEST_F(ToolCommands, NewAsksThenStartsFromTheToolDefaults)
{
    addLine("line", 0, 0, 10, 10);
    oemProductName = "Vardelo Tool Jobs";
    mainWindow->Document().setFile(folder(), "old.dare");
    mainWindow->SetTitle("Vardelo Tool Jobs old.dare");
    testProject()->workingAreaWidth = 300000;
    testProject()->workingAreaLeft = 0;

    messageRecord question;
    wxTEST_DIALOG(runMenu(wxID_NEW), recordedMessageBox(wxID_NO, &question));
    EXPECT_EQ(question.caption, "Question");
    EXPECT_EQ(question.message, "Really create a new project?\nThis will delete all the existing data!");
    EXPECT_EQ(elementCount(), 1);
    EXPECT_EQ(testProject()->workingAreaWidth, 300000);
    EXPECT_EQ(mainWindow->Document().fileName(), "old.dare");

    wxTEST_DIALOG(runMenu(wxID_NEW), recordedMessageBox(wxID_YES, &question));
    EXPECT_EQ(elementCount(), 0);
    EXPECT_EQ(elementTree->GetCount(), 0u);
    EXPECT_TRUE(testProject()->projectEmpty);
    expectToolDefaults(testProject());
    EXPECT_TRUE(mainWindow->Document().fileName().empty());
    EXPECT_EQ(mainWindow->Document().fileDirectory(), folder());
    EXPECT_EQ(mainWindow->GetTitle(), "Vardelo Tool Jobs");

    // An empty project is left alone, even with changed settings.
    testProject()->gridX = 5000;
    testProject()->projectSaved = false;
    runMenu(wxID_NEW);
    EXPECT_EQ(testProject()->gridX, 5000);
}

TEST_F(ToolCommands, OpenSaveAndReopenWithTheOemTitle)
{
    oemProductName = "Vardelo Tool Jobs";
    addLine("first", 0, 0, 10, 10);
    addLine("second", -5, 2.5, 7.25, -3);
    testProject()->workingAreaWidth = 250000;
    testProject()->workingAreaLeft = -125000;
    testProject()->pens[0]->toolSize = 15000;
    mainWindow->SetSize(520, 380);
    wxTEST_DIALOG(runMenu(wxID_SAVEAS), wxExpectModal<wxFileDialog>(dir.wx("trip")));
    ASSERT_TRUE(testProject()->projectSaved);
    EXPECT_EQ(mainWindow->GetTitle(), "Vardelo Tool Jobs trip.dare");
    const wxRect stored(testProject()->windowX, testProject()->windowY, testProject()->windowWidth,
                        testProject()->windowHeight);

    mainWindow->SetSize(450, 300);
    runMenu(wxID_NEW);  // saved: no question
    ASSERT_EQ(elementCount(), 0);
    EXPECT_EQ(mainWindow->GetTitle(), "Vardelo Tool Jobs");

    penSettingsDialog = new wxDialog(mainWindow, wxID_ANY, "Pens");
    fileDialogRecord dialog;
    wxTEST_DIALOG(runMenu(wxID_OPEN), recordedFileDialog(&dialog, dir.wx("trip.dare")));
    flushPendingDeletes();
    EXPECT_EQ(penSettingsDialog, nullptr);  // Open closes the pen dialog
    EXPECT_EQ(dialog.message, "Load new project");
    EXPECT_EQ(dialog.wildcard, "Project files|*.dare;*.DARE|All files|*");
    EXPECT_TRUE(dialog.style & wxFD_OPEN);

    ASSERT_EQ(elementCount(), 2);
    EXPECT_EQ(testProject()->rootGroup->getChild(true)->name, "first");
    EXPECT_EQ(elementTree->GetCount(), 2u);
    EXPECT_EQ(testProject()->workingAreaWidth, 250000);
    EXPECT_EQ(testProject()->workingAreaLeft, -125000);
    EXPECT_EQ(testProject()->pens[0]->toolSize, 15000);
    EXPECT_TRUE(testProject()->projectSaved);
    EXPECT_FALSE(testProject()->projectEmpty);
    EXPECT_EQ(mainWindow->Document().fileName(), "trip.dare");
    EXPECT_EQ(mainWindow->Document().fileDirectory(), folder());
    EXPECT_EQ(mainWindow->GetTitle(), "Vardelo Tool Jobs trip.dare");
    EXPECT_EQ(mainWindow->GetRect(), MainWin::ClampToDisplay(stored));
    EXPECT_EQ(canvas->panel.layerChoice->GetCount(), 10u);
}

// A file that cannot be read costs the user nothing: after the error the
// project, its settings, layer names and file name are as they were, and
// the next Save writes the user's own file.
TEST_F(ToolCommands, AFailedOpenKeepsTheProjectTheUserHad)
{
    writeBytes(dir.file("notiff.dare"), "JUNK and more junk");
    writeBytes(dir.file("laser.dare"), std::string("FORM\0\0\0\4QUOR", 12));
    struct testCase {
        const char *file;
        const char *text;
    };
    const testCase cases[] = {
        {"notiff.dare", "No valid IFF file!"},
        {"laser.dare", "No valid DARE project file!"},
        {"missing.dare", "Could not open file!"},
    };
    mainWindow->Document().setFile(folder(), "old.dare");
    mainWindow->SetTitle("Vardelo old.dare");
    entityPrimary *line = addLine("line", 0, 0, 10, 10);
    testProject()->workingAreaWidth = 300000;
    testProject()->gridX = 7000;
    canvas->panel.layerNameFields[1]->ChangeValue("Cut");
    canvas->UpdateLayerChoice();
    for (const testCase &c : cases) {
        SCOPED_TRACE(c.file);
        testProject()->projectSaved = true;  // saved: no question

        messageRecord error;
        wxTEST_DIALOG(runMenu(wxID_OPEN), wxExpectModal<wxFileDialog>(dir.wx(c.file)),
                      recordedMessageBox(wxID_OK, &error));
        EXPECT_EQ(error.shown, 1);
        EXPECT_EQ(error.caption, "Error");
        EXPECT_EQ(error.message, dir.wx(c.file) + ":\n" + c.text);
        EXPECT_TRUE(error.style & wxICON_ERROR);

        ASSERT_EQ(elementCount(), 1);
        EXPECT_EQ(testProject()->rootGroup->children.front(), line);
        EXPECT_EQ(elementTree->GetCount(), 1u);
        EXPECT_FALSE(testProject()->projectEmpty);
        EXPECT_TRUE(testProject()->projectSaved);
        EXPECT_EQ(testProject()->workingAreaWidth, 300000);
        EXPECT_EQ(testProject()->gridX, 7000);
        EXPECT_EQ(canvas->GetLayerName(1), "Cut");
        EXPECT_EQ(canvas->panel.layerChoice->GetString(1), "Cut");
        EXPECT_EQ(mainWindow->Document().fileName(), "old.dare");
        EXPECT_EQ(mainWindow->GetTitle(), "Vardelo old.dare");
    }
    // The refused files stay as they were; Save writes the project's own.
    runMenu(wxID_SAVE);
    EXPECT_EQ(readFile(dir.file("notiff.dare")), "JUNK and more junk");
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"laser.dare", "notiff.dare", "old.dare"}));
    readBack saved(dir.wx("old.dare"));
    ASSERT_EQ(saved.result, PROJECT_LOAD_OK);
    EXPECT_EQ(saved.project.rootGroup->getChildCount(), 1);
    EXPECT_EQ(saved.project.gridX, 7000);
    saved.project.rootGroup->removeAll(true);
}

TEST_F(ToolCommands, LoadMessagesAreTranslated)
{
    tovaResourceBundle *saved = translationTable;
    tovaResourceBundle table("no/such/base");
    table.loadForLocale("translations/corvane", "de_DE");
    table.loadForLocale("translations/common", "de_DE");
    translationTable = &table;

    writeBytes(dir.file("laser.dare"), std::string("FORM\0\0\0\4QUOR", 12));
    messageRecord error;
    wxTEST_DIALOG(runMenu(wxID_OPEN), wxExpectModal<wxFileDialog>(dir.wx("laser.dare")),
                  recordedMessageBox(wxID_OK, &error));
    EXPECT_EQ(error.caption, "Fehler");
    EXPECT_EQ(error.message, dir.wx("laser.dare") + wxString::FromUTF8(":\nKeine gültige DARE-Projektdatei!"));
    translationTable = saved;
}

TEST_F(ToolCommands, ClosingNeverLosesUnsavedWork)
{
    addLine("line", 0, 0, 10, 10);

    // Yes, then the Save As dialog is cancelled: the window stays.
    messageRecord question;
    wxTEST_DIALOG(mainWindow->Close(), recordedMessageBox(wxID_YES, &question),
                  wxExpectModal<wxFileDialog>("", wxID_CANCEL));
    flushPendingDeletes();
    EXPECT_EQ(question.message, "Current changes have not been saved!\nSave project before exiting?");
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_EQ(recordedExit().calls, 0);

    // A save that fails (a coordinate no project file can hold) keeps the
    // window and writes nothing.
    entityPrimary *farAway = addLine("far away", 1e9, 0, 1e9 + 1, 0);
    messageRecord error;
    wxTEST_DIALOG(mainWindow->Close(), recordedMessageBox(wxID_YES, &question),
                  wxExpectModal<wxFileDialog>(dir.wx("lost")), recordedMessageBox(wxID_OK, &error));
    flushPendingDeletes();
    EXPECT_EQ(error.caption, "Error");
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_EQ(recordedExit().calls, 0);
    EXPECT_TRUE(filesIn(dir).empty());
    EXPECT_TRUE(mainWindow->Document().fileName().empty());

    // Exit asks the same; Yes with a name that can be written saves and ends
    // the process with code 0.
    testProject()->rootGroup->removeChild(farAway, true);
    ASSERT_EQ(elementCount(), 1);
    wxTEST_DIALOG(runMenu(wxID_EXIT), recordedMessageBox(wxID_YES, &question),
                  wxExpectModal<wxFileDialog>(dir.wx("last")));
    flushPendingDeletes();
    EXPECT_EQ(mainWindow, nullptr);
    EXPECT_EQ(recordedExit().calls, 1);
    EXPECT_EQ(recordedExit().code, 0);
    readBack file(dir.wx("last.dare"));
    ASSERT_EQ(file.result, PROJECT_LOAD_OK);
    EXPECT_EQ(file.project.rootGroup->getChildCount(), 1);
}

TEST_F(ToolCommands, StartUpNamesTheOemProductInTitleAndFiles)
{
    addLine("line", 0, 0, 10, 10);
    wxTEST_DIALOG(runMenu(wxID_SAVEAS), wxExpectModal<wxFileDialog>(dir.wx("cmdline")));
    ASSERT_TRUE(testProject()->projectSaved);
    mainWindow->Destroy();
    flushPendingDeletes();
    ASSERT_EQ(mainWindow, nullptr);

    // Start-up reads "vrd.oem" from the run folder, loads the project named
    // on the command line and shows no safety warning (any box would fail).
    EXPECT_TRUE(runStartUp(dir.wx("cmdline.dare")));
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_EQ(oemProductName, "Vardelo Tool Jobs");
    EXPECT_EQ(elementCount(), 1);
    EXPECT_TRUE(testProject()->projectSaved);
    EXPECT_EQ(mainWindow->Document().fileName(), "cmdline.dare");
    EXPECT_EQ(mainWindow->GetTitle(), "Vardelo Tool Jobs cmdline.dare");

    // Files written from now on carry the OEM title in their annotation.
    markProjectChanged(testProject());
    runMenu(wxID_SAVE);
    EXPECT_EQ(annotationOf(readFile(dir.file("cmdline.dare"))), "Vardelo Tool Jobs");

    // A file that cannot be read is reported; the program starts empty.
    mainWindow->Destroy();
    flushPendingDeletes();
    messageRecord error;
    wxTEST_DIALOG(EXPECT_TRUE(runStartUp(dir.wx("nothing.dare"))), recordedMessageBox(wxID_OK, &error));
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_EQ(error.shown, 1);
    EXPECT_EQ(error.message, dir.wx("nothing.dare") + ":\nCould not open file!");
    EXPECT_EQ(elementCount(), 0);
    EXPECT_TRUE(testProject()->projectEmpty);
    EXPECT_EQ(mainWindow->GetTitle(), "Vardelo Tool Jobs");
    clearOemTexts();
}

TEST_F(ToolCommands, PanelHasNoZControls)
{
    const propertyPanel &p = canvas->panel;
    for (wxWindow *z : {static_cast<wxWindow *>(p.mirrorButtons[2]), static_cast<wxWindow *>(p.centerButtons[2]),
                        static_cast<wxWindow *>(p.scaleFields[2]), static_cast<wxWindow *>(p.topLeftFields[2]),
                        static_cast<wxWindow *>(p.sizeFields[2]), static_cast<wxWindow *>(p.rotationFields[0]),
                        static_cast<wxWindow *>(p.rotationFields[1]), static_cast<wxWindow *>(p.countSpins[2]),
                        static_cast<wxWindow *>(p.distanceFields[2]),
                        static_cast<wxWindow *>(p.copyColumnLabels[2])})
        EXPECT_EQ(z, nullptr);

    auto *geometry = static_cast<wxGridBagSizer *>(geometryPage->GetSizer());
    EXPECT_EQ(geometry->GetItemPosition(p.rotationFields[2]), wxGBPosition(7, 1));
    EXPECT_EQ(geometry->GetItemPosition(p.rotationUnit), wxGBPosition(7, 2));
    EXPECT_EQ(geometry->GetItemPosition(p.sizeUnit), wxGBPosition(5, 3));
    EXPECT_EQ(geometry->GetItemSpan(coordinatesGrid), wxGBSpan(10, 3));
    EXPECT_EQ(coordinatesGrid->GetNumberCols(), 2);
    auto *element = static_cast<wxGridBagSizer *>(p.elementPage->GetSizer());
    EXPECT_EQ(element->GetItemPosition(p.distanceUnit), wxGBPosition(8, 3));
    EXPECT_EQ(p.layerChoice->GetCount(), 10u);
}
