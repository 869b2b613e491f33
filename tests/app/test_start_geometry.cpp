// A project named on the command line, as the program starts with it in a
// new process (its window the first of the run, shown before the window
// manager has told the frame's extents), under a window manager: the window
// stands where the project was saved, at the size saved, as after Project >
// Open, and saving it again stores the same position and size. Either
// edition (the CMakeLists build it twice).
#include "guiEnvironment.h"

#include "canvas/gtkNotebookSupport.h"

#include "appTestSupport.h"

#include "document/projectDocument.h"
#include "model/projectData.h"

#include <wx/msgdlg.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

const auto *environment = ::testing::AddGlobalTestEnvironment(new guiEnvironment);

struct storedGeometry {
    int x, y, width, height;
    bool operator==(const storedGeometry &other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

std::ostream &operator<<(std::ostream &out, const storedGeometry &g)
{
    return out << g.x << "," << g.y << " " << g.width << "x" << g.height;
}

storedGeometry storedIn(const projectData *project)
{
    return {project->windowX, project->windowY, project->windowWidth, project->windowHeight};
}

storedGeometry shownNow()
{
    const wxRect r = testWindow()->GetRect();
    return {r.x, r.y, r.width, r.height};
}

void startWith(const wxString &file)
{
#if QV_EDITION_TOOL
    EXPECT_TRUE(runStartUp(file, windowTestHost()));
#else
    wxTEST_DIALOG(EXPECT_TRUE(runStartUp(file, windowTestHost())), wxExpectModal<wxMessageDialog>(wxID_OK));
#endif
}

// Waits until the window manager has decorated the window and the window
// stands as stored (bounded only as a guard), then saves it as the user
// does: Project > Save onto the file it was started with.
storedGeometry savedAfterStartWith(const wxString &file, const storedGeometry &stored)
{
    startWith(file);
    if (!testWindow())
        return {};
    // Without a window manager (QV_TEST_WM=none) no frame is decorated: the
    // window takes the stored rectangle at once.
    const char *manager = std::getenv("QV_TEST_WM");
    const bool decorated = !(manager && std::string(manager) == "none");
    runToolkitEventsUntil([&] { return (!decorated || testWindow()->FrameExtentsKnown()) && shownNow() == stored; },
                          30);
    if (decorated) {
        EXPECT_TRUE(testWindow()->FrameExtentsKnown()) << "no window manager decorated the window";
    }
    wxCommandEvent save(wxEVT_MENU, wxID_SAVE);
    testWindow()->OnMenu(save);
    EXPECT_TRUE(testProject()->projectSaved);
    const storedGeometry saved = storedIn(testProject());
    testWindow()->Destroy();
    flushPendingDeletes();
    return saved;
}

} // namespace

class StartGeometry : public guiTest {};

TEST_F(StartGeometry, AProjectNamedAtStartTakesItsStoredPositionAndSize)
{
    scratchDir projects("start-geometry");
    const wxString path = projects.wx(std::string("job") + projectDocument::projectExtension());
    // The file as an earlier run saved it: the window's outer size at the
    // default start, elsewhere on the screen.
    const storedGeometry stored = {150, 120, 1002, 625};
    {
        projectDocument writer(std::make_unique<projectData>());
        setProjectDefaults(writer.project());
#if !QV_EDITION_TOOL
        defaultsWithoutDevices(writer.project());
#endif
        writer.project()->windowX = stored.x;
        writer.project()->windowY = stored.y;
        writer.project()->windowWidth = stored.width;
        writer.project()->windowHeight = stored.height;
        ASSERT_TRUE(writer.save(path, false));
    }

    // The first window of the process: its frame's extents come only after
    // it is shown.
    EXPECT_EQ(savedAfterStartWith(path, stored), stored);
    // Started again with the file just saved (the extents known from the
    // first window now): still the same.
    EXPECT_EQ(savedAfterStartWith(path, stored), stored);
}
