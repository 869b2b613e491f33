// The project commands of the main window, written once for both editions:
// New, Open, Save, Save As, closing and a project named at start-up. One
// row per edition gives what differs (the file extension and form, the
// product in the title, the texts that name the form, the safety warning);
// each test program runs the row of the edition it is built as, the other
// program the other row. Every modal box is answered by the toolkit's test
// hooks; a box that no expectation takes fails the test.
#pragma once

#include "commandsTestSupport.h"
#include "gtkNotebookSupport.h"
#include "tableTestSupport.h"

#include "app/EntityPanel.h"
#include "app/MainApp.h"
#include "app/oemTexts.h"
#include "model/elementWalk.h"
#include "model/resultCodes.h"

#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/filename.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct editionRow {
    const char *name; // the row in the test names
    bool tool; // the tool edition
    const char *product; // the title's product without OEM texts
    const char *oemProduct; // the product the OEM file beside the program names
    const char *extension; // of its project files
    const char *form; // the IFF form of its project files
    const char *otherEdition; // the other edition's name
    const char *otherForm; // the other edition's form
    const char *otherFormText; // why a file of that form is refused
    bool safetyWarning; // start-up warns before the window is used
};

const editionRow editionRows[] = {
    {"laser", false, "Quorvex", "Quorvex Laser Marking", "zizer", "QUOR", "tool", "DARE",
     "No valid ZIZER project file!", true},
    {"tool", true, "Vardelo", "Vardelo Tool Jobs", "dare", "DARE", "laser", "QUOR", "No valid DARE project file!",
     false},
};

// A row in the test's messages: its name.
inline void PrintTo(const editionRow &row, std::ostream *out)
{
    *out << row.name;
}

// The rows of the edition this program is built as.
std::vector<editionRow> thisEditionsRows()
{
    std::vector<editionRow> rows;
    for (const editionRow &row : editionRows)
        if (row.tool == bool(QV_EDITION_TOOL))
            rows.push_back(row);
    return rows;
}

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

// The built-in record both editions start from, as far as the tests change
// it.
void expectBuiltInDefaults(const projectData *project)
{
    EXPECT_EQ(project->workingAreaWidth, 100000);
    EXPECT_EQ(project->workingAreaHeight, 100000);
    EXPECT_EQ(project->workingAreaLeft, -50000);
    EXPECT_EQ(project->workingAreaTop, 50000);
    EXPECT_EQ(project->gridX, 2000);
    EXPECT_EQ(project->pens.size(), 2u);
}

// Where the window really stands on the screen and how large it is, its
// frame included, as the X server tells GTK: the frame a window manager
// draws, or the window itself without one.
inline wxRect screenFrame(wxWindow *window)
{
    struct gdkRectangle {
        int x, y, width, height;
    };
    const auto gdkWindow = gtkQuery::call<void *(*)(void *)>("gtk_widget_get_window");
    const auto frameExtents = gtkQuery::call<void (*)(void *, gdkRectangle *)>("gdk_window_get_frame_extents");
    if (!gdkWindow || !frameExtents || !gdkWindow(window->GetHandle()))
        return wxRect();
    gdkRectangle frame{};
    frameExtents(gdkWindow(window->GetHandle()), &frame);
    return wxRect(frame.x, frame.y, frame.width, frame.height);
}

// Runs the toolkit's events, as a desktop does, until the window stands on
// the screen where and as large as the program believes: a window manager
// answers a move or resize, and tells a new window's frame, some time
// later. Bounded only as a guard.
inline bool windowSettles(wxWindow *window)
{
    return runToolkitEventsUntil([window] { return screenFrame(window) == window->GetRect(); }, 30);
}

inline std::string describeRect(const wxRect &r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

class EditionCommands : public windowCommandsTest, public ::testing::WithParamInterface<editionRow> {
protected:
    // The tool edition's title follows the OEM product: a window that
    // shows the edition's OEM texts in place of the test's plain one.
    void openBrandedWindow()
    {
        oemTexts branding;
        branding.oemProductName = edition().oemProduct;
        openWindow(branding);
    }

    const editionRow &edition() const { return GetParam(); }
    // A project file's name: the base and the edition's extension.
    std::string named(const std::string &base) const { return base + "." + edition().extension; }
    std::string upperExtension() const
    {
        std::string upper = edition().extension;
        for (char &c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return upper;
    }
    wxString wildcard() const
    {
        return wxString::Format("Project files|*.%s;*.%s|All files|*", edition().extension, upperExtension().c_str());
    }
    // The window's title with a project file: the OEM product, or the
    // program's own name without OEM texts.
    wxString titled(const std::string &file) const
    {
        const wxString &oemProductName = testWindow()->Branding().oemProductName;
        const wxString product = oemProductName.empty() ? wxString(edition().product) : oemProductName;
        return product + " " + wxString::FromUTF8(file);
    }
    // Without a project file the program's own name keeps its space.
    wxString untitled() const
    {
        const wxString &oemProductName = testWindow()->Branding().oemProductName;
        return oemProductName.empty() ? wxString(edition().product) + " " : oemProductName;
    }
};

INSTANTIATE_TEST_SUITE_P(Edition, EditionCommands, ::testing::ValuesIn(thisEditionsRows()), rowName());

TEST_P(EditionCommands, SaveAsAppendsTheExtensionUnlessTheNameEndsInIt)
{
    addLine("line", 0, 0, 10, 10);
    testWindow()->SetSize(640, 480);
    struct testCase {
        std::string typed;
        std::string written;
    };
    // The comparison is case-sensitive: an upper-case extension gets the
    // extension appended too.
    const testCase cases[] = {
        {"part", named("part")},
        {named("plate"), named("plate")},
        {"shield." + upperExtension(), named("shield." + upperExtension())},
    };
    for (const testCase &c : cases) {
        SCOPED_TRACE(c.typed);
        markProjectChanged(testProject());
        fileDialogRecord dialog;
        wxTEST_DIALOG(runMenu(wxID_SAVEAS), recordedFileDialog(&dialog, dir.wx(c.typed)));
        EXPECT_EQ(dialog.message, "Save project as...");
        EXPECT_EQ(dialog.wildcard, wildcard());
        EXPECT_TRUE(dialog.style & wxFD_SAVE);
        EXPECT_TRUE(wxFileName::FileExists(dir.wx(c.written)));
        EXPECT_EQ(testWindow()->Document().fileName(), wxString::FromUTF8(c.written));
        EXPECT_EQ(testWindow()->Document().fileDirectory(), folder());
        EXPECT_EQ(testWindow()->GetTitle(), titled(c.written));
        EXPECT_TRUE(testProject()->projectSaved);

        const std::string file = readFile(dir.file(c.written));
        ASSERT_GE(file.size(), 12u);
        EXPECT_EQ(file.substr(0, 4), "FORM");
        EXPECT_EQ(file.substr(8, 4), edition().form);
        EXPECT_EQ(be32(file, 4), file.size() - 8);
        if (edition().tool) {
            // The tool edition's form: tool pens, no laser pens or device
            // blocks.
            EXPECT_EQ(chunkIds(file), (std::vector<std::string>{"ANNO", "VERS", "PROJ", "TPEN", "TPEN", "ENTY"}));
            EXPECT_EQ(annotationOf(file), "Vardelo ");
        }
    }
    std::vector<std::string> written;
    for (const testCase &c : cases)
        written.push_back(c.written);
    std::sort(written.begin(), written.end());
    EXPECT_EQ(filesIn(dir), written);
    // The window's geometry went into the record before saving.
    EXPECT_EQ(testProject()->windowWidth, testWindow()->GetSize().GetWidth());
    EXPECT_EQ(testProject()->windowHeight, testWindow()->GetSize().GetHeight());

    // Save now writes to the chosen file without asking.
    markProjectChanged(testProject());
    runMenu(wxID_SAVE);
    EXPECT_TRUE(testProject()->projectSaved);
}

TEST_P(EditionCommands, SaveWithoutANameIsSaveAsThenWritesWithoutAsking)
{
    addLine("line", 0, 0, 10, 10);
    fileDialogRecord dialog;
    wxTEST_DIALOG(runMenu(wxID_SAVE), recordedFileDialog(&dialog, "", wxID_CANCEL));
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_EQ(dialog.message, "Save project as...");
    EXPECT_EQ(dialog.wildcard, wildcard());
    EXPECT_TRUE(dialog.style & wxFD_SAVE);
    EXPECT_FALSE(testProject()->projectSaved);
    EXPECT_TRUE(testWindow()->Document().fileName().empty());
    EXPECT_TRUE(filesIn(dir).empty());

    wxTEST_DIALOG(runMenu(wxID_SAVE), wxExpectModal<wxFileDialog>(dir.wx("job")));
    EXPECT_TRUE(testProject()->projectSaved);
    EXPECT_EQ(testWindow()->Document().fileName(), wxString::FromUTF8(named("job")));

    // With a name, Save asks nothing (any box would fail the test).
    addLine("more", 1, 1, 2, 2);
    runMenu(wxID_SAVE);
    EXPECT_TRUE(testProject()->projectSaved);
    readBack file(dir.wx(named("job")));
    ASSERT_EQ(file.result, PROJECT_LOAD_OK);
    EXPECT_EQ(file.project.rootGroup->getChildCount(), 2);
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{named("job")});
}

// Copies that multiply through nested groups: two plain groups of
// 100 x 100 copies nested around a 20 x 10 mm frame, and two of
// 1000 x 1000. Open takes them whole and says how many copies they ask
// for against the limit; the views then draw them, the walk stopping at
// its bound, and the window answers: its paint returns.
TEST_P(EditionCommands, NestedCopiesPastThePassBoundOpenWithAWarningAndDraw)
{
    for (uint32_t perGroup : {100u, 1000u}) {
        SCOPED_TRACE(perGroup);
        const std::string name = named("nested" + std::to_string(perGroup));
        uint64_t copies = 0;
        {
            projectData nested;
            setProjectDefaults(&nested);
            entityGroup *parent = nested.rootGroup;
            for (int level = 0; level < 2; ++level) {
                auto *group = new entityGroup(&nested, parent);
                group->copiesX = group->copiesY = perGroup;
                group->copyDistanceX = 250000;
                group->copyDistanceY = 150000;
                parent->addChild(group, group->descriptor, false, false);
                parent = group;
            }
            auto *frame = new entityPrimary(&nested, parent);
            frame->pen = nested.pens[0];
            frame->points = vado_geom_realloc(nullptr, 5);
            const double corners[5][2] = {{0, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 0}};
            for (int i = 0; i < 5; ++i) {
                frame->points[i] = geometryPoint{};
                frame->points[i].x = corners[i][0];
                frame->points[i].y = corners[i][1];
            }
            frame->pointCount = 5;
            frame->updateGeometry(true);
            parent->addChild(frame, nullptr, false, false);
            nested.rootGroup->updateGeometries(&nested, nullptr, true, nullptr);
            copies = walkNestedCopies(nested.rootGroup);
            ASSERT_EQ(vadoProject().save(dir.wx(name), &nested, false), RESULT_OK);
            nested.rootGroup->removeAll(true);
        }
        ASSERT_GT(copies, WALK_MAX_COPIES_PER_PASS);
        runMenu(wxID_NEW);

        messageRecord warning;
        wxTEST_DIALOG(runMenu(wxID_OPEN), wxExpectModal<wxFileDialog>(dir.wx(name)),
                      recordedMessageBox(wxID_OK, &warning));
        EXPECT_EQ(warning.caption, "Warning");
        EXPECT_EQ(warning.message, "\"" + dir.wx(name) + "\" asks for " + groupedNumber(copies) +
                                       " copies through its nested groups, more than the limit of 1,000,000: only "
                                       "part of them is drawn, and jobs and time estimates of them are refused.");
        ASSERT_EQ(elementCount(), 1);
        EXPECT_EQ(testProject()->rootGroup->getChild(true)->copiesX, perGroup);
        EXPECT_TRUE(testProject()->projectSaved) << "nothing was lost";
        for (DrawCanvasBase *view : {static_cast<DrawCanvasBase *>(canvas)})
            paintView(view);
        testWindow()->Refresh();
        testWindow()->Update();
        wxTheApp->ProcessIdle();
    }
}

TEST_P(EditionCommands, SaveAsAsksBeforeReplacingTheFileItReallyWrites)
{
    writeBytes(dir.file(named("part")), "old contents");
    addLine("line", 0, 0, 10, 10);

    // "part" is written with the extension, and that file exists: No keeps
    // it.
    messageRecord question;
    wxTEST_DIALOG(runMenu(wxID_SAVEAS), wxExpectModal<wxFileDialog>(dir.wx("part")),
                  recordedMessageBox(wxID_NO, &question));
    EXPECT_EQ(question.shown, 1);
    EXPECT_EQ(question.caption, "Question");
    EXPECT_TRUE(question.message.Contains(dir.wx(named("part"))));
    EXPECT_TRUE(question.style & wxYES_NO);
    EXPECT_EQ(readFile(dir.file(named("part"))), "old contents");
    EXPECT_FALSE(testProject()->projectSaved);
    EXPECT_TRUE(testWindow()->Document().fileName().empty());

    // Yes replaces it.
    wxTEST_DIALOG(runMenu(wxID_SAVEAS), wxExpectModal<wxFileDialog>(dir.wx("part")),
                  recordedMessageBox(wxID_YES, &question));
    EXPECT_EQ(readFile(dir.file(named("part"))).substr(0, 4), "FORM");
    EXPECT_EQ(readFile(dir.file(named("part"))).substr(8, 4), edition().form);
    EXPECT_TRUE(testProject()->projectSaved);
    EXPECT_EQ(testWindow()->Document().fileName(), wxString::FromUTF8(named("part")));

    // A new name is not asked about (any further box fails the test).
    markProjectChanged(testProject());
    wxTEST_DIALOG(runMenu(wxID_SAVEAS), wxExpectModal<wxFileDialog>(dir.wx("fresh")));
    EXPECT_TRUE(wxFileName::FileExists(dir.wx(named("fresh"))));
}

TEST_P(EditionCommands, NewAsksAboutUnsavedWorkThenStartsFromTheDefaults)
{
    // The tool edition's title follows the OEM product.
    if (edition().tool)
        openBrandedWindow();
    entityPrimary *line = addLine("line", 0, 0, 10, 10);
    addLine("other", 5, 5, 20, 0);
    testWindow()->Document().setFile(folder(), named("old"));
    testWindow()->SetTitle(titled(named("old")));
    testProject()->gridX = 5000;
    testProject()->workingAreaWidth = 300000;
    testProject()->workingAreaLeft = 0;
    canvas->Panel().layerNameFields[3]->ChangeValue("Engraving");
    testWindow()->AdoptPenSettingsDialog(new wxDialog(testWindow(), wxID_ANY, "Pens"));
    windowPenDialog()->Show();
    windowCreation().creationPending = true;
    windowCreation().interactiveElement = line;

    messageRecord question;
    wxTEST_DIALOG(runMenu(wxID_NEW), recordedMessageBox(wxID_NO, &question));
    EXPECT_EQ(question.shown, 1);
    EXPECT_EQ(question.caption, "Question");
    EXPECT_EQ(question.message, "Really create a new project?\nThis will delete all the existing data!");
    EXPECT_TRUE(question.style & wxYES_NO);
    EXPECT_TRUE(question.style & wxICON_QUESTION);
    // No keeps everything.
    EXPECT_EQ(elementCount(), 2);
    EXPECT_EQ(testWindow()->Document().fileName(), wxString::FromUTF8(named("old")));
    EXPECT_EQ(testProject()->gridX, 5000);
    EXPECT_EQ(testProject()->workingAreaWidth, 300000);
    EXPECT_NE(windowPenDialog(), nullptr);
    EXPECT_FALSE(testProject()->projectSaved);

    wxTEST_DIALOG(runMenu(wxID_NEW), recordedMessageBox(wxID_YES, &question));
    flushPendingDeletes();
    EXPECT_EQ(elementCount(), 0);
    EXPECT_EQ(windowTree()->GetCount(), 0u);
    EXPECT_TRUE(testProject()->projectEmpty);
    EXPECT_TRUE(testWindow()->Document().fileName().empty());
    EXPECT_EQ(testWindow()->Document().fileDirectory(), folder()); // proposed by the next Save As
    EXPECT_EQ(testWindow()->GetTitle(), untitled());
    expectBuiltInDefaults(testProject());
    EXPECT_EQ(canvas->GetLayerName(3), "Layer 2");
    EXPECT_EQ(canvas->Panel().layerChoice->GetString(3), "Layer 2");
    // Nothing refers to the elements that went, or to the old pens.
    EXPECT_EQ(windowPenDialog(), nullptr);
    EXPECT_FALSE(windowCreation().creationPending);
    EXPECT_EQ(windowCreation().interactivePlugin, nullptr);
    EXPECT_EQ(windowCreation().interactiveElement, nullptr);
    EXPECT_EQ(windowSelection().getChildCount(), 0);

    // An empty project is not asked about, saved or not, even with changed
    // settings (any box would fail the test).
    testProject()->gridX = 5000;
    testProject()->projectSaved = false;
    runMenu(wxID_NEW);
    EXPECT_EQ(testProject()->gridX, 5000);
}

TEST_P(EditionCommands, OpenSaveAndReopenThroughTheWindow)
{
    if (edition().tool)
        openBrandedWindow();
    addLine("first", 0, 0, 10, 10);
    addLine("second", -5, 2.5, 7.25, -3);
    testProject()->gridX = 3000;
    testProject()->workingAreaWidth = 250000;
    testProject()->workingAreaLeft = -125000;
#if QV_EDITION_TOOL
    testProject()->pens[0]->toolSize = 15000;
#endif
    // No toolkit events run here: the window was just shown and a window
    // manager has not yet told its frame. Once it does, the frame goes
    // around the 700 x 500 the window was given (702 x 525 under openbox),
    // after the Save has stored 700 x 500; a user's Save always comes after
    // that answer. OpenedGeometryIsWhereTheWindowStandsAndWhatSaveStores
    // runs the events as a desktop does and checks the settled window.
    testWindow()->SetSize(700, 500);
    wxTEST_DIALOG(runMenu(wxID_SAVEAS), wxExpectModal<wxFileDialog>(dir.wx("trip")));
    ASSERT_TRUE(testProject()->projectSaved);
    EXPECT_EQ(testWindow()->GetTitle(), titled(named("trip")));
    const wxSize storedSize = testWindow()->GetSize();
    const wxRect stored(testProject()->windowX, testProject()->windowY, testProject()->windowWidth,
                        testProject()->windowHeight);

    // A saved project is replaced without a question.
    testWindow()->SetSize(900, 650);
    runMenu(wxID_NEW);
    ASSERT_EQ(elementCount(), 0);
    EXPECT_EQ(testWindow()->GetTitle(), untitled());

    testWindow()->AdoptPenSettingsDialog(new wxDialog(testWindow(), wxID_ANY, "Pens"));
    fileDialogRecord dialog;
    wxTEST_DIALOG(runMenu(wxID_OPEN), recordedFileDialog(&dialog, dir.wx(named("trip"))));
    flushPendingDeletes();
    EXPECT_EQ(windowPenDialog(), nullptr); // Open closes the pen dialog
    EXPECT_EQ(dialog.message, "Load new project");
    EXPECT_EQ(dialog.wildcard, wildcard());
    EXPECT_TRUE(dialog.style & wxFD_OPEN);

    ASSERT_EQ(elementCount(), 2);
    entityBase *first = testProject()->rootGroup->getChild(true);
    EXPECT_EQ(first->name, "first");
    ASSERT_EQ(first->pointCount, 2u);
    EXPECT_DOUBLE_EQ(first->transformedPoints[1].x, 10.0);
    EXPECT_EQ(windowTree()->GetCount(), 2u);
    EXPECT_EQ(testProject()->gridX, 3000);
    EXPECT_EQ(testProject()->workingAreaWidth, 250000);
    EXPECT_EQ(testProject()->workingAreaLeft, -125000);
#if QV_EDITION_TOOL
    EXPECT_EQ(testProject()->pens[0]->toolSize, 15000);
#endif
    EXPECT_TRUE(testProject()->projectSaved);
    EXPECT_FALSE(testProject()->projectEmpty);
    EXPECT_EQ(testWindow()->Document().fileName(), wxString::FromUTF8(named("trip")));
    EXPECT_EQ(testWindow()->Document().fileDirectory(), folder());
    EXPECT_EQ(testWindow()->GetTitle(), titled(named("trip")));
    // The window takes the stored geometry.
    EXPECT_EQ(testWindow()->GetSize(), storedSize);
    EXPECT_EQ(testWindow()->GetRect(), MainWin::ClampToDisplay(stored));
    EXPECT_EQ(canvas->Panel().layerChoice->GetCount(), 10u);

    // Save goes back to the opened file, without a dialog.
    testProject()->gridX = 4000;
    markProjectChanged(testProject());
    runMenu(wxID_SAVE);
    EXPECT_TRUE(testProject()->projectSaved);
    readBack file(dir.wx(named("trip")));
    ASSERT_EQ(file.result, PROJECT_LOAD_OK);
    EXPECT_EQ(file.project.gridX, 4000);
    EXPECT_EQ(file.project.rootGroup->getChildCount(), 2);

    // The next Open proposes the last choice.
    wxTEST_DIALOG(runMenu(wxID_OPEN), recordedFileDialog(&dialog, "", wxID_CANCEL));
    EXPECT_EQ(dialog.directory, folder());
    EXPECT_EQ(dialog.fileName, wxString::FromUTF8(named("trip")));
    EXPECT_EQ(elementCount(), 2); // cancelled: nothing changed
}

// A file that cannot be read costs the user nothing: with unsaved work the
// question about it still comes first, and after the error the drawing, the
// settings, the layer names, the flags and the project file are as they
// were; the next Save writes the user's own file.
TEST_P(EditionCommands, AFailedOpenKeepsTheProjectTheUserHad)
{
    const std::string otherEditions = named(edition().otherEdition);
    writeBytes(dir.file(named("notiff")), "JUNK and more junk");
    writeBytes(dir.file(otherEditions), std::string("FORM\0\0\0\4", 8) + edition().otherForm);
    struct testCase {
        std::string file;
        std::string text;
    };
    const testCase cases[] = {
        {named("notiff"), "No valid IFF file!"},
        {otherEditions, edition().otherFormText},
        {named("missing"), "Could not open file!"},
    };
    testWindow()->Document().setFile(folder(), named("old"));
    testWindow()->SetTitle(titled(named("old")));
    entityPrimary *line = addLine("line", 0, 0, 10, 10);
    testProject()->workingAreaWidth = 300000;
    testProject()->gridX = 7000;
    canvas->Panel().layerNameFields[1]->ChangeValue("Cut");
    canvas->UpdateLayerChoice();
    ASSERT_FALSE(testProject()->projectSaved);
    for (const testCase &c : cases) {
        for (bool unsaved : {true, false}) {
            SCOPED_TRACE(c.file);
            SCOPED_TRACE(unsaved ? "unsaved work: asked first" : "saved: no question");
            if (unsaved)
                markProjectChanged(testProject());
            else
                testProject()->projectSaved = true;
            messageRecord question;
            messageRecord error;
            if (unsaved) {
                wxTEST_DIALOG(runMenu(wxID_OPEN), recordedMessageBox(wxID_YES, &question),
                              wxExpectModal<wxFileDialog>(dir.wx(c.file)), recordedMessageBox(wxID_OK, &error));
                EXPECT_EQ(question.message, "Really load a new project?\nThis will delete all the existing data!");
            } else {
                wxTEST_DIALOG(runMenu(wxID_OPEN), wxExpectModal<wxFileDialog>(dir.wx(c.file)),
                              recordedMessageBox(wxID_OK, &error));
            }
            EXPECT_EQ(error.shown, 1);
            EXPECT_EQ(error.caption, "Error");
            EXPECT_EQ(error.message, dir.wx(c.file) + ":\n" + wxString::FromUTF8(c.text));
            EXPECT_TRUE(error.style & wxICON_ERROR);

            ASSERT_EQ(elementCount(), 1);
            EXPECT_EQ(testProject()->rootGroup->children.front(), line);
            EXPECT_EQ(windowTree()->GetCount(), 1u);
            EXPECT_FALSE(testProject()->projectEmpty);
            EXPECT_EQ(testProject()->projectSaved, !unsaved);
            EXPECT_EQ(testProject()->workingAreaWidth, 300000);
            EXPECT_EQ(testProject()->gridX, 7000);
            EXPECT_EQ(canvas->GetLayerName(1), "Cut");
            EXPECT_EQ(canvas->Panel().layerChoice->GetString(1), "Cut");
            EXPECT_EQ(testWindow()->Document().fileName(), wxString::FromUTF8(named("old")));
            EXPECT_EQ(testWindow()->GetTitle(), titled(named("old")));
            EXPECT_EQ(canvas->Document()->openFileName(), wxString::FromUTF8(c.file));
        }
    }
    // The element is still the project's: selecting and saving it work, and
    // the refused files are left alone.
    canvas->SelectElement(line, true);
    EXPECT_EQ(windowSelection().getChildCount(), 1);
    markProjectChanged(testProject());
    runMenu(wxID_SAVE);
    EXPECT_TRUE(testProject()->projectSaved);
    EXPECT_EQ(readFile(dir.file(named("notiff"))), "JUNK and more junk");
    std::vector<std::string> files = {otherEditions, named("notiff"), named("old")};
    std::sort(files.begin(), files.end());
    EXPECT_EQ(filesIn(dir), files);
    readBack saved(dir.wx(named("old")));
    ASSERT_EQ(saved.result, PROJECT_LOAD_OK);
    EXPECT_EQ(saved.project.rootGroup->getChildCount(), 1);
    EXPECT_EQ(saved.project.gridX, 7000);
    saved.project.rootGroup->removeAll(true);
}

TEST_P(EditionCommands, ClosingNeverLosesUnsavedWork)
{
    addLine("line", 0, 0, 10, 10);

    // Yes, then the Save As dialog is cancelled: the window stays.
    messageRecord question;
    wxTEST_DIALOG(testWindow()->Close(), recordedMessageBox(wxID_YES, &question),
                  wxExpectModal<wxFileDialog>("", wxID_CANCEL));
    flushPendingDeletes();
    EXPECT_EQ(question.shown, 1);
    EXPECT_EQ(question.message, "Current changes have not been saved!\nSave project before exiting?");
    ASSERT_NE(testWindow(), nullptr);
    EXPECT_EQ(recordedExit().calls, 0);

    // A save that fails (a coordinate no project file can hold) keeps the
    // window and writes nothing.
    entityPrimary *farAway = addLine("far away", 1e9, 0, 1e9 + 1, 0);
    messageRecord error;
    wxTEST_DIALOG(testWindow()->Close(), recordedMessageBox(wxID_YES, &question),
                  wxExpectModal<wxFileDialog>(dir.wx("lost")), recordedMessageBox(wxID_OK, &error));
    flushPendingDeletes();
    EXPECT_EQ(question.shown, 2);
    EXPECT_EQ(error.caption, "Error");
    ASSERT_NE(testWindow(), nullptr);
    EXPECT_EQ(recordedExit().calls, 0);
    EXPECT_TRUE(filesIn(dir).empty());
    EXPECT_TRUE(testWindow()->Document().fileName().empty());

    // Exit asks the same; Yes with a name that can be written saves and ends
    // the process with code 0.
    testProject()->rootGroup->removeChild(farAway, true);
    ASSERT_EQ(elementCount(), 1);
    wxTEST_DIALOG(runMenu(wxID_EXIT), recordedMessageBox(wxID_YES, &question),
                  wxExpectModal<wxFileDialog>(dir.wx("last")));
    flushPendingDeletes();
    EXPECT_EQ(question.shown, 3);
    EXPECT_EQ(testWindow(), nullptr);
    EXPECT_EQ(recordedExit().calls, 1);
    EXPECT_EQ(recordedExit().code, 0);
    readBack file(dir.wx(named("last")));
    ASSERT_EQ(file.result, PROJECT_LOAD_OK);
    EXPECT_EQ(file.project.rootGroup->getChildCount(), 1);
}

// The project named on the command line is loaded, and nothing more: the
// title stays the program's own and the project has no file name, so the
// first Save asks for one. The OEM file beside the program names the
// product in the title and, in the tool edition, in the files written from
// then on. The laser edition shows its safety warning after the project is
// loaded.
TEST_P(EditionCommands, TheCommandLineProjectIsLoadedWithoutAFileName)
{
    addLine("line", 0, 0, 10, 10);
    wxTEST_DIALOG(runMenu(wxID_SAVEAS), wxExpectModal<wxFileDialog>(dir.wx("cmdline")));
    ASSERT_TRUE(testProject()->projectSaved);
    testWindow()->Destroy();
    flushPendingDeletes();
    ASSERT_EQ(testWindow(), nullptr);

    messageRecord warning;
    if (edition().safetyWarning) {
        wxTEST_DIALOG(EXPECT_TRUE(runStartUp(dir.wx(named("cmdline")), windowTestHost())),
                      recordedMessageBox(wxID_OK, &warning));
    } else {
        EXPECT_TRUE(runStartUp(dir.wx(named("cmdline")), windowTestHost())); // any box would fail the test
    }
    ASSERT_NE(testWindow(), nullptr);
    EXPECT_EQ(warning.shown, edition().safetyWarning ? 1 : 0);
#if !QV_EDITION_TOOL
    EXPECT_EQ(warning.caption, safetyWarningTitle);
#endif
    EXPECT_EQ(testWindow()->Branding().oemProductName, edition().oemProduct);
    EXPECT_EQ(elementCount(), 1);
    EXPECT_TRUE(testProject()->projectSaved);
    EXPECT_FALSE(testProject()->projectEmpty);
    EXPECT_TRUE(testWindow()->Document().fileName().empty());
    EXPECT_TRUE(testWindow()->Document().fileDirectory().empty());
    EXPECT_EQ(testWindow()->GetTitle(), untitled());

    // Save asks for a name; the file written becomes the project file.
    markProjectChanged(testProject());
    wxTEST_DIALOG(runMenu(wxID_SAVE), wxExpectModal<wxFileDialog>(dir.wx("named")));
    EXPECT_TRUE(testProject()->projectSaved);
    EXPECT_EQ(testWindow()->Document().fileName(), wxString::FromUTF8(named("named")));
    EXPECT_EQ(testWindow()->GetTitle(), titled(named("named")));
    if (edition().tool) {
        // Files written from now on carry the OEM title in their annotation.
        EXPECT_EQ(annotationOf(readFile(dir.file(named("named")))), edition().oemProduct);
    }
    testWindow()->Destroy();
    flushPendingDeletes();
    {
        readBack saved(dir.wx(named("named")));
        ASSERT_EQ(saved.result, PROJECT_LOAD_OK);
        EXPECT_EQ(saved.project.rootGroup->getChildCount(), 1);
    }

    // A file that cannot be read is reported and the program starts empty.
    messageRecord error;
    if (edition().safetyWarning) {
        wxTEST_DIALOG(EXPECT_TRUE(runStartUp(dir.wx(named("nothing")), windowTestHost())),
                      recordedMessageBox(wxID_OK, &error), recordedMessageBox(wxID_OK, &warning));
    } else {
        wxTEST_DIALOG(EXPECT_TRUE(runStartUp(dir.wx(named("nothing")), windowTestHost())),
                      recordedMessageBox(wxID_OK, &error));
    }
    ASSERT_NE(testWindow(), nullptr);
    EXPECT_EQ(error.shown, 1);
    EXPECT_EQ(error.message, dir.wx(named("nothing")) + ":\nCould not open file!");
    EXPECT_EQ(elementCount(), 0);
    EXPECT_TRUE(testProject()->projectEmpty);
    EXPECT_TRUE(testWindow()->Document().fileName().empty());
    EXPECT_EQ(testWindow()->GetTitle(), untitled());
}

// The geometry a project file stores, as the window takes it on Open and as
// the next Save stores it, with the toolkit's events run after each command
// as a desktop runs them (the window manager answers later) and compared
// with where the window really stands. A size below the window's least
// size, near the display's far corner, must not leave the window reaching
// past the display's edge once it has grown to its least size.
TEST_P(EditionCommands, OpenedGeometryIsWhereTheWindowStandsAndWhatSaveStores)
{
    if (edition().tool)
        openBrandedWindow();
    MainWin *window = testWindow();
    ASSERT_TRUE(windowSettles(window)) << describeRect(screenFrame(window));
    const wxRect area = wxDisplay(0u).GetClientArea();
    const wxSize least(MainWin::leastFrameWidth, MainWin::leastFrameHeight);
    struct geometryCase {
        const char *what;
        wxRect stored;
        wxRect shown; // where the window stands after Open
    };
    const geometryCase cases[] = {
        {"inside the display", wxRect(area.x + 90, area.y + 70, 700, 500), wxRect(area.x + 90, area.y + 70, 700, 500)},
        {"below the least size in the far corner", wxRect(area.GetRight() - 80, area.GetBottom() - 60, 300, 200),
         wxRect(area.GetRight() + 1 - least.x, area.GetBottom() + 1 - least.y, least.x, least.y)},
        {"below the least size at the origin", wxRect(area.x, area.y, 100, 50), wxRect(area.GetPosition(), least)},
        {"larger than the display", wxRect(area.x + 40, area.y + 30, area.width + 500, area.height + 400), area},
    };
    addLine("line", 0, 0, 10, 10);
    for (const geometryCase &c : cases) {
        SCOPED_TRACE(c.what);
        // A project file that stores the geometry (written as another
        // program might have written it).
        const std::string file = named(std::string("stored-") + std::to_string(&c - cases));
        testProject()->windowX = c.stored.x;
        testProject()->windowY = c.stored.y;
        testProject()->windowWidth = c.stored.width;
        testProject()->windowHeight = c.stored.height;
        ASSERT_TRUE(window->Document().save(dir.wx(file), false));
        // The user's window is elsewhere and of another size.
        window->SetSize(area.x + 200, area.y + 150, 820, 610);
        ASSERT_TRUE(windowSettles(window)) << describeRect(screenFrame(window));

        wxTEST_DIALOG(runMenu(wxID_OPEN), wxExpectModal<wxFileDialog>(dir.wx(file)));
        ASSERT_EQ(elementCount(), 1);
        ASSERT_TRUE(windowSettles(window)) << describeRect(screenFrame(window));
        const wxRect shown = screenFrame(window);
        EXPECT_EQ(shown, c.shown) << describeRect(shown);
        EXPECT_TRUE(area.Contains(shown)) << describeRect(shown);
        EXPECT_EQ(shown, MainWin::ClampToDisplay(c.stored)) << describeRect(shown);

        // Save stores where the window stands; opening the file written
        // puts the window back there from elsewhere.
        markProjectChanged(testProject());
        runMenu(wxID_SAVE);
        ASSERT_TRUE(testProject()->projectSaved);
        EXPECT_EQ(wxRect(testProject()->windowX, testProject()->windowY, testProject()->windowWidth,
                         testProject()->windowHeight),
                  shown);
        window->SetSize(area.x + 200, area.y + 150, 820, 610);
        ASSERT_TRUE(windowSettles(window)) << describeRect(screenFrame(window));
        wxTEST_DIALOG(runMenu(wxID_OPEN), wxExpectModal<wxFileDialog>(dir.wx(file)));
        ASSERT_TRUE(windowSettles(window)) << describeRect(screenFrame(window));
        EXPECT_EQ(screenFrame(window), shown) << describeRect(screenFrame(window));
    }
}

} // namespace
