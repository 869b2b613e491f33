// A project named on the command line, as the program starts with it in a
// new process, under a window manager and without one (QV_TEST_WM=none):
// the project is loaded, nothing more. The title stays the program's own,
// the project has no file name, and the window keeps the place and size it
// starts with, whatever the file stored, also as the first window of the
// process (shown before a window manager has told the frame's extents); the
// first Save asks for a name. Either edition (the CMakeLists build it
// twice).
#include "guiEnvironment.h"

#include "canvas/gtkNotebookSupport.h"

#include "appTestSupport.h"

#include "document/projectDocument.h"
#include "model/byteOrder.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/projectData.h"
#include "model/projectForm.h"
#include "model/vadoProject.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

const auto *environment = ::testing::AddGlobalTestEnvironment(new guiEnvironment);

// Where the project files say the window stood: nowhere near where the
// window starts, and another size.
const wxRect storedRect(150, 120, 640, 420);

bool underWindowManager()
{
    const char *manager = std::getenv("QV_TEST_WM");
    return !(manager && std::string(manager) == "none");
}

std::string extension()
{
    return projectDocument::projectExtension();
}

// A project of one line whose window fields hold storedRect.
void writeProject(const wxString &path)
{
    projectDocument writer(std::make_unique<projectData>());
    projectData *project = writer.project();
    setProjectDefaults(project);
#if !QV_EDITION_TOOL
    defaultsWithoutDevices(project);
#endif
    project->windowX = storedRect.x;
    project->windowY = storedRect.y;
    project->windowWidth = storedRect.width;
    project->windowHeight = storedRect.height;
    static entityDescriptor lineKind(0);
    auto *line = new entityPrimary(project, project->rootGroup);
    line->name = "line";
    line->pen = project->pens.empty() ? nullptr : project->pens[0];
    line->points = vado_geom_realloc(nullptr, 2);
    line->points[0] = geometryPoint{};
    line->points[1] = geometryPoint{};
    line->points[1].x = 10;
    line->points[1].y = 10;
    line->pointCount = 2;
    line->updateGeometry(true);
    project->rootGroup->addChild(line, &lineKind, false, false);
    ASSERT_TRUE(writer.save(path, false));
}

std::vector<uint8_t> readBytes(const wxString &path)
{
    std::ifstream in(path.utf8_string(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The project of writeProject with the first pen's chunk length set to 0:
// the reader takes what the chunks still give and says the file is damaged.
void writeDamagedProject(const wxString &path, const wxString &sound)
{
    std::vector<uint8_t> bytes = readBytes(sound);
    size_t pen = 0;
    for (size_t at = 12; at + 8 <= bytes.size() && !pen; at += 8 + loadU32(bytes.data() + at + 4))
        if (std::memcmp(bytes.data() + at, projectForm::penChunkId(), 4) == 0)
            pen = at;
    ASSERT_GT(pen, 0u);
    storeU32(bytes.data() + pen + 4, 0);
    std::ofstream out(path.utf8_string(), std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// What the window showed right after start-up and once it has settled.
struct startSeen {
    wxRect atOnce, settled;
    wxSize clientAtOnce, clientSettled;
    wxString title;
    wxString fileName;
    bool saved = false;
    bool empty = false;
    int elements = 0;
    messageRecord warning;
    std::vector<std::string> toolkitSaid;
};

// Starts the program with the file (none: empty) and waits until a window
// manager, when there is one, has decorated the window (bounded only as a
// guard).
startSeen startWith(const wxString &file, bool damaged)
{
    startSeen seen;
    toolkitWarnings gtk;
    messageRecord safety;
#if QV_EDITION_TOOL
    if (damaged) {
        wxTEST_DIALOG(EXPECT_TRUE(runStartUp(file, windowTestHost())), recordedMessageBox(wxID_OK, &seen.warning));
    } else {
        EXPECT_TRUE(runStartUp(file, windowTestHost())); // any box would fail the test
    }
#else
    if (damaged) {
        wxTEST_DIALOG(EXPECT_TRUE(runStartUp(file, windowTestHost())), recordedMessageBox(wxID_OK, &seen.warning),
                      recordedMessageBox(wxID_OK, &safety));
    } else {
        wxTEST_DIALOG(EXPECT_TRUE(runStartUp(file, windowTestHost())), recordedMessageBox(wxID_OK, &safety));
    }
    EXPECT_EQ(safety.shown, 1);
#endif
    MainWin *window = testWindow();
    if (!window)
        return seen;
    seen.atOnce = window->GetRect();
    seen.clientAtOnce = window->GetClientSize();
    if (underWindowManager()) {
        EXPECT_TRUE(runToolkitEventsUntil([&] { return window->FrameExtentsKnown(); }, 30))
            << "no window manager decorated the window";
    }
    runToolkitEvents();
    seen.settled = window->GetRect();
    seen.clientSettled = window->GetClientSize();
    seen.title = window->GetTitle();
    seen.fileName = window->Document().fileName();
    seen.saved = testProject()->projectSaved;
    seen.empty = testProject()->projectEmpty;
    seen.elements = testProject()->rootGroup->getChildCount();
    seen.toolkitSaid = gtk.messages;
    return seen;
}

std::string describe(const wxRect &r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

void closeWindow()
{
    if (MainWin *window = testWindow()) {
        testProject()->projectSaved = true;
        window->Destroy();
        flushPendingDeletes();
    }
}

} // namespace

class StartGeometry : public guiTest {};

TEST_F(StartGeometry, ACommandLineProjectLeavesTheTitleTheFileNameAndTheWindowAsTheyWere)
{
    scratchDir projects("start-geometry");
    const wxString job = projects.wx("job" + extension());
    const wxString damaged = projects.wx("damaged" + extension());
    writeProject(job);
    ASSERT_FALSE(HasFatalFailure());
    writeDamagedProject(damaged, job);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<uint8_t> jobBytes = readBytes(job);
    const std::vector<uint8_t> damagedBytes = readBytes(damaged);

    struct startRow {
        const char *what;
        wxString file;
    };
    // The first start is the process's first window: a window manager tells
    // its frame's extents only after it is shown. The start without a
    // project is what the others are measured against.
    const std::vector<startRow> rows = {
        {"a project, first window of the process", job},
        {"no project", wxString()},
        {"a project", job},
        {"a damaged project", damaged},
    };
    std::vector<startSeen> seen;
    for (const startRow &row : rows) {
        SCOPED_TRACE(row.what);
        const bool isDamaged = row.file == damaged;
        seen.push_back(startWith(row.file, isDamaged));
        ASSERT_NE(testWindow(), nullptr);
        const startSeen &now = seen.back();
        EXPECT_TRUE(now.toolkitSaid.empty()) << now.toolkitSaid.front();
        // The window keeps the size it was shown with; the frame a window
        // manager adds goes around it.
        EXPECT_EQ(now.clientSettled, now.clientAtOnce);
        EXPECT_NE(now.settled.GetPosition(), storedRect.GetPosition()) << describe(now.settled);
        EXPECT_NE(now.settled.GetSize(), storedRect.GetSize()) << describe(now.settled);
        if (row.file.empty()) {
            closeWindow();
            continue;
        }
        // The damaged file's line is lost with its pen.
        EXPECT_EQ(now.elements, isDamaged ? 0 : 1);
        EXPECT_FALSE(now.empty);
        EXPECT_TRUE(now.fileName.empty());
        EXPECT_EQ(testWindow()->Document().fileDirectory(), wxString());
        if (isDamaged) {
            // Reported, and changed: what the file still holds is not
            // written over by a Save.
            EXPECT_EQ(now.warning.shown, 1);
            EXPECT_EQ(now.warning.message, "\"" + damaged + "\" is damaged: the project was read incompletely.");
            EXPECT_FALSE(now.saved);
        } else {
            EXPECT_EQ(now.warning.shown, 0);
            EXPECT_TRUE(now.saved);
        }

        // The first Save asks for a name; the window's own place and size
        // go into the file, and the file becomes the project's.
        const wxString saved = projects.wx(std::string("saved-") + std::to_string(seen.size()));
        wxCommandEvent save(wxEVT_MENU, wxID_SAVE);
        wxTEST_DIALOG(testWindow()->OnMenu(save), wxExpectModal<wxFileDialog>(saved));
        EXPECT_TRUE(testProject()->projectSaved);
        EXPECT_EQ(testWindow()->Document().filePath(), saved + extension());
        EXPECT_EQ(testWindow()->GetTitle(), testWindow()->ProjectTitle(testWindow()->Document().fileName()));
        const wxRect shown = testWindow()->GetRect();
        closeWindow();
        // Read back once the window is gone (the reader's elements would
        // otherwise go into its tree).
        projectData written;
        ASSERT_EQ(vadoProject().load(saved + extension(), &written, false), PROJECT_LOAD_OK);
        EXPECT_EQ(written.rootGroup->getChildCount(), now.elements);
        EXPECT_EQ(wxRect(written.windowX, written.windowY, written.windowWidth, written.windowHeight), shown);
        // The file named at start is left as it was.
        EXPECT_EQ(readBytes(row.file), isDamaged ? damagedBytes : jobBytes);
    }
    ASSERT_EQ(seen.size(), rows.size());

    // As a start without a project: the same title, and the window shown at
    // the same place and size. Later windows of the process settle to the
    // same size (where a window manager puts them is its own affair).
    const startSeen &none = seen[1];
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(rows[i].what);
        EXPECT_EQ(seen[i].title, none.title);
        EXPECT_EQ(seen[i].atOnce, none.atOnce) << describe(seen[i].atOnce);
        if (i > 0) {
            EXPECT_EQ(seen[i].settled.GetSize(), none.settled.GetSize()) << describe(seen[i].settled);
            EXPECT_EQ(seen[i].clientSettled, none.clientSettled);
        }
    }
}
