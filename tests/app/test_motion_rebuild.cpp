// Split and move groups rebuilt from their page, as a user does it (the
// motion speed typed into the page's field and ended by Enter, through the
// X server), with the motion plug-in of the run folder: every motion
// element is made with the plug-in's panel a page of the parameter
// notebook, gets its instance and its refresh callback before its motion,
// and the plug-in keeps the motion the group pushed last; the panel goes
// into the notebook once for the whole rebuild, not once per motion
// element, and is out of it again afterwards, the notebook showing what it
// showed before. The window answers after: an Axis drive element the user
// made, chosen in the tree, shows the plug-in's panel, and the group,
// chosen again, its page. A project saved before and after the rebuild
// (the speed typed back) is the same file. Each edition.
#include "guiEnvironment.h"
#include "windowTestSupport.h"

#include "canvas/drawnAndMarkedSupport.h"
#include "canvas/gtkNotebookSupport.h"

#include "canvas/DrawCanvas.h"
#include "canvas/entityMoveGroupNotebookPage.h"
#include "canvas/entitySplitGroupNotebookPage.h"
#include "canvas/motionGroupNotebookPage.h"
#include "document/projectDocument.h"
#include "model/entityMoveGroup.h"
#include "model/entityPrimary.h"
#include "model/entitySplitGroup.h"
#include "model/pluginServices.h"
#include "model/vadoExternalIOLib.h"
#include "widgets/tovaFloatCtrl.h"

#include "appTestSupport.h"

#include <wx/notebook.h>
#include <wx/uiaction.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const auto *environment = ::testing::AddGlobalTestEnvironment(new guiEnvironment);

const char *const MOTION_FILE = "libaxisdrive.so";

// What the plug-in was called with, in order, for the elements of the
// rebuild.
struct pluginCall {
    enum kind { CREATE, CALLBACK, PARAMETERS, DELETE } what;
    entityBase *element;
    // At vado_create_instance: the element's page is the plug-in's panel,
    // and that panel is page 0 of the parameter notebook.
    bool pageIsPanel = false;
    int panelIndex = -1;
    // At vado_set_parameters.
    uint32_t length = 0;
    int fromFile = -1;
    motionParams block{};
};

// Stands between the host and the motion plug-in while it lives: every
// call of the entry points below is recorded, then handed on.
class motionCalls {
public:
    motionCalls(vadoExternalIOLib *library, wxBookCtrlBase *book)
        : lib(library), notebook(book), create(library->vado_create_instance), remove(library->vado_delete_instance),
          callback(library->vado_set_refresh_callback), parameters(library->vado_set_parameters)
    {
        active = this;
        lib->vado_create_instance = &onCreate;
        lib->vado_delete_instance = &onDelete;
        lib->vado_set_refresh_callback = &onCallback;
        lib->vado_set_parameters = &onParameters;
    }
    ~motionCalls()
    {
        lib->vado_create_instance = create;
        lib->vado_delete_instance = remove;
        lib->vado_set_refresh_callback = callback;
        lib->vado_set_parameters = parameters;
        active = nullptr;
    }
    motionCalls(const motionCalls &) = delete;
    motionCalls &operator=(const motionCalls &) = delete;

    std::vector<pluginCall> calls;

private:
    static int onCreate(entityBase *element)
    {
        pluginCall call{pluginCall::CREATE, element};
        call.pageIsPanel = element->page && element->page == active->lib->panel;
        call.panelIndex = active->lib->panel ? active->notebook->FindPage(active->lib->panel) : -1;
        active->calls.push_back(call);
        return active->create(element);
    }
    static void onDelete(entityBase *element)
    {
        active->calls.push_back(pluginCall{pluginCall::DELETE, element});
        active->remove(element);
    }
    static void onCallback(entityBase *element, vado_refresh_callback refresh)
    {
        active->calls.push_back(pluginCall{pluginCall::CALLBACK, element});
        active->callback(element, refresh);
    }
    static int onParameters(entityBase *element, uint32_t length, const void *data, int fromFile)
    {
        pluginCall call{pluginCall::PARAMETERS, element};
        call.length = length;
        call.fromFile = fromFile;
        if (data && length == sizeof call.block)
            std::memcpy(&call.block, data, sizeof call.block);
        active->calls.push_back(call);
        return active->parameters(element, length, data, fromFile);
    }

    static motionCalls *active;
    vadoExternalIOLib *lib;
    wxBookCtrlBase *notebook;
    vado_create_instance_fn create;
    vado_delete_instance_fn remove;
    vado_set_refresh_callback_fn callback;
    vado_set_parameters_fn parameters;
};
motionCalls *motionCalls::active = nullptr;

// How often GTK's notebook took a page while it lives (its "page-added"
// signal), and how often that page was the given window.
class pagesAdded {
public:
    pagesAdded(wxBookCtrlBase *book, wxWindow *watched) : notebook(book), page(watched)
    {
        using connectFn = unsigned long (*)(void *, const char *, void (*)(), void *, void *, int);
        const auto connect = gtkQuery::call<connectFn>("g_signal_connect_data");
        if (connect)
            handler =
                connect(notebook->GetHandle(), "page-added", reinterpret_cast<void (*)()>(&added), this, nullptr, 0);
    }
    ~pagesAdded()
    {
        const auto disconnect = gtkQuery::call<void (*)(void *, unsigned long)>("g_signal_handler_disconnect");
        if (handler && disconnect)
            disconnect(notebook->GetHandle(), handler);
    }
    pagesAdded(const pagesAdded &) = delete;
    pagesAdded &operator=(const pagesAdded &) = delete;

    bool watching() const { return handler != 0; }
    int all = 0;
    int ofPage = 0;

private:
    static void added(void *, void *child, unsigned, void *self)
    {
        auto *counter = static_cast<pagesAdded *>(self);
        ++counter->all;
        if (counter->page && child == counter->page->GetHandle())
            ++counter->ofPage;
    }
    wxBookCtrlBase *notebook;
    wxWindow *page;
    unsigned long handler = 0;
};

std::vector<wxWindow *> pagesOf(wxBookCtrlBase *book)
{
    std::vector<wxWindow *> pages;
    for (size_t i = 0; i < book->GetPageCount(); ++i)
        pages.push_back(book->GetPage(i));
    return pages;
}

std::string fileBytes(const wxString &path)
{
    std::ifstream in(path.utf8_string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The motion elements of a group, in its order.
std::vector<entityBase *> motionsOf(entityGroup *group)
{
    std::vector<entityBase *> motions;
    for (entityBase *child : group->children)
        if (child->serial == group->serial && child->type == ENTITY_TYPE_PRIMARY && child->plugin)
            motions.push_back(child);
    return motions;
}

// One way of rebuilding: a group made of lines, each with a motion between
// every two of its pieces or repetitions.
struct groupRow {
    const char *name;
    entityGroup *(*make)(projectData *project, const std::vector<entityBase *> &lines);
    // The lines of the contents: x0, y0, x1, y1 (mm).
    std::vector<std::array<double, 4>> lines;
    // Every motion element moves one step of this size (µm) on one axis of
    // each block (or 0: not checked per axis).
    int32_t step;
};

entityGroup *splitAlongY(projectData *project, const std::vector<entityBase *> &lines)
{
    splitParams &defaults = *project->splitDefaults;
    defaults.mode = SPLIT_MODE_Y;
    defaults.options = SPLIT_OPTION_LEFT_TO_RIGHT | SPLIT_OPTION_TOP_TO_BOTTOM;
    defaults.distanceY = 10000;
    defaults.overlap = 0;
    defaults.speed = 20000;
    defaults.axisY = 1;
    return makeSplitGroup(project, project->rootGroup, lines);
}

entityGroup *splitGridTwoControllers(projectData *project, const std::vector<entityBase *> &lines)
{
    splitParams &defaults = *project->splitDefaults;
    defaults.mode = SPLIT_MODE_GRID;
    defaults.options = SPLIT_OPTION_ZIGZAG_LEFT | SPLIT_OPTION_TOP_TO_BOTTOM;
    defaults.distanceX = defaults.distanceY = 10000;
    defaults.overlap = 0;
    defaults.speed = 20000;
    defaults.axisX = 0; // OUT2 A
    defaults.axisY = 4; // OUT3 B: a motion element of its own
    return makeSplitGroup(project, project->rootGroup, lines);
}

entityGroup *moveAlongY(projectData *project, const std::vector<entityBase *> &lines)
{
    moveParams &defaults = *project->moveDefaults;
    defaults.mode = MOVE_MODE_Y;
    defaults.options = MOVE_OPTION_LEFT_TO_RIGHT | MOVE_OPTION_TOP_TO_BOTTOM;
    defaults.distanceY = 10000;
    defaults.stepsY = 4;
    defaults.speed = 20000;
    defaults.axisY = 1;
    return makeMoveGroup(project, project->rootGroup, lines);
}

entityGroup *moveGridOneController(projectData *project, const std::vector<entityBase *> &lines)
{
    moveParams &defaults = *project->moveDefaults;
    defaults.mode = MOVE_MODE_GRID;
    defaults.options = MOVE_OPTION_ZIGZAG_LEFT | MOVE_OPTION_TOP_TO_BOTTOM;
    defaults.distanceX = defaults.distanceY = 10000;
    defaults.stepsX = defaults.stepsY = 2;
    defaults.speed = 20000;
    defaults.axisX = 0;
    defaults.axisY = 1; // the same controller: one motion element per step
    return makeMoveGroup(project, project->rootGroup, lines);
}

class MotionRebuild : public mainWindowTest {
protected:
    void SetUp() override
    {
        mainWindowTest::SetUp();
        keptSplit = *testProject()->splitDefaults;
        keptMove = *testProject()->moveDefaults;
    }
    void TearDown() override
    {
        if (testWindow()) {
            *testProject()->splitDefaults = keptSplit;
            *testProject()->moveDefaults = keptMove;
        }
        mainWindowTest::TearDown();
    }

    entityBase *addLine(const std::array<double, 4> &at)
    {
        static entityDescriptor lineKind(0);
        *lineKind.name = "Line";
        auto *element = new entityPrimary(testProject(), testProject()->rootGroup);
        element->name = "line";
        element->pen = testProject()->pens.empty() ? nullptr : testProject()->pens[0];
        element->points = vado_geom_realloc(nullptr, 2);
        element->points[0] = geometryPoint{};
        element->points[1] = geometryPoint{};
        element->points[0].x = at[0];
        element->points[0].y = at[1];
        element->points[1].x = at[2];
        element->points[1].y = at[3];
        element->pointCount = 2;
        element->updateGeometry(true);
        testProject()->rootGroup->addChild(element, &lineKind, true, false);
        testProject()->projectEmpty = false;
        return element;
    }

    // A click on the element's row in the tree, as a user chooses it; waits
    // until it is the one element selected.
    void clickInTree(entityBase *element)
    {
        wxRect row;
        ASSERT_TRUE(element->treeItem.IsOk());
        windowTree()->EnsureVisible(element->treeItem);
        runToolkitEvents();
        ASSERT_TRUE(windowTree()->GetBoundingRect(element->treeItem, row, true));
        clickAt(windowTree()->ClientToScreen(wxPoint(row.x + row.width / 2, row.y + row.height / 2)));
        ASSERT_TRUE(runToolkitEventsUntil(
            [&] { return windowSelection().getChildCount() == 1 && windowSelection().getChild(true) == element; }, 10));
        runToolkitEvents();
    }

    // Clicks into the page's speed field, types over it and presses Enter;
    // waits until the group holds the speed.
    void typeSpeed(motionGroupNotebookPage *page, const char *text, uint32_t *stored, uint32_t wanted)
    {
        typeAndEnter(page->speed, text);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(runToolkitEventsUntil([&] { return *stored == wanted; }, 10))
            << "the group holds " << *stored << " um/s";
        runToolkitEvents();
    }

    splitParams keptSplit{};
    moveParams keptMove{};
};

} // namespace

TEST_F(MotionRebuild, EachMotionElementIsMadeWithItsPanelInTheNotebookWhichTakesItOnce)
{
    vadoExternalIOLib *motion = plugin(MOTION_FILE);
    ASSERT_NE(motion, nullptr) << MOTION_FILE << " is not loaded";
    const std::vector<groupRow> rows = {
        {"split along Y", &splitAlongY, {{10, 0, 10, 35}}, 10000},
        {"split grid, X and Y on two controllers",
         &splitGridTwoControllers,
         {{0, 0, 19.9, 19.9}, {0, 19.9, 19.9, 0}},
         10000},
        {"move along Y", &moveAlongY, {{10, 0, 20, 5}}, 10000},
        {"move grid, X and Y on one controller", &moveGridOneController, {{10, 0, 20, 5}}, 0},
    };
    scratchDir files("motion-rebuild");
    for (const groupRow &row : rows) {
        SCOPED_TRACE(row.name);
        forgetElements();
        // An Axis drive element of the user's own, made by the plug-in as
        // its tool makes it, beside the group.
        entityBase *own = motion->createElement(nullptr, testProject(), false);
        ASSERT_NE(own, nullptr);
        bool ownOk = false;
        const motionParams ownMotion = drawnAndMarked::savedMotionBlock(own, &ownOk);
        ASSERT_TRUE(ownOk);
        std::vector<entityBase *> lines;
        for (const auto &at : row.lines)
            lines.push_back(addLine(at));
        entityGroup *group = row.make(testProject(), lines);
        ASSERT_NE(group, nullptr);
        ASSERT_GE(motionsOf(group).size(), 2u) << "the group has too few motions to tell";
        clickInTree(group);
        if (HasFatalFailure())
            return;
        auto *page = dynamic_cast<motionGroupNotebookPage *>(group->page);
        ASSERT_NE(page, nullptr);
        wxNotebook *book = parameterNotebook();
        ASSERT_EQ(book->GetCurrentPage(), page);
        ASSERT_EQ(book->FindPage(motion->panel), wxNOT_FOUND);
        const std::vector<wxWindow *> pagesBefore = pagesOf(book);
        const wxString before = files.wx(std::string(row.name) + "-before.qvx");
        ASSERT_TRUE(testWindow()->Document().save(before, false));

        uint32_t *speed = group->type == ENTITY_TYPE_SPLIT_GROUP ? &static_cast<entitySplitGroup *>(group)->params.speed
                                                                 : &static_cast<entityMoveGroup *>(group)->params.speed;
        std::vector<pluginCall> calls;
        int added = 0, panelAdded = 0;
        {
            const motionCalls spy(motion, book);
            const pagesAdded counter(book, motion->panel);
            ASSERT_TRUE(counter.watching()) << "GTK's notebook signals cannot be watched";
            typeSpeed(page, "30", speed, 30000);
            if (HasFatalFailure())
                return;
            calls = spy.calls;
            added = counter.all;
            panelAdded = counter.ofPage;
        }
        const std::vector<entityBase *> motions = motionsOf(group);
        ASSERT_GE(motions.size(), 2u);

        // Each new motion element: made with the panel as its page, page 0
        // of the notebook, then its refresh callback, then its motion (from
        // a group, not a file), and nothing else.
        size_t made = 0;
        for (entityBase *element : motions) {
            SCOPED_TRACE(::testing::Message() << "motion element " << made);
            // From its creation on: a new element may take the address of
            // one the rebuild deleted.
            std::vector<pluginCall> own;
            for (const pluginCall &call : calls)
                if (call.element == element) {
                    if (call.what == pluginCall::CREATE)
                        own.clear();
                    own.push_back(call);
                }
            ASSERT_GE(own.size(), 3u);
            EXPECT_EQ(own[0].what, pluginCall::CREATE);
            EXPECT_TRUE(own[0].pageIsPanel) << "the element's page is not the plug-in's panel";
            EXPECT_EQ(own[0].panelIndex, 0) << "the panel is not the notebook's first page as the instance is made";
            EXPECT_EQ(own[1].what, pluginCall::CALLBACK);
            for (size_t k = 2; k < own.size(); ++k) {
                EXPECT_EQ(own[k].what, pluginCall::PARAMETERS);
                EXPECT_EQ(own[k].length, sizeof(motionParams));
                EXPECT_EQ(own[k].fromFile, 0);
            }
            EXPECT_EQ(element->page, motion->panel);
            EXPECT_TRUE(element->pluginInstanceCreated);
            EXPECT_EQ(element->descriptor, &motion->descriptor);

            // The plug-in keeps the last motion pushed, at the speed typed.
            bool ok = false;
            const motionParams kept = drawnAndMarked::savedMotionBlock(element, &ok);
            ASSERT_TRUE(ok);
            EXPECT_EQ(0, std::memcmp(&kept, &own.back().block, sizeof kept)) << "not the last motion pushed";
            EXPECT_NE(kept.axisMask, 0u);
            for (int axis = 0; axis < 3; ++axis)
                if (kept.position[axis] != 0) {
                    EXPECT_EQ(kept.speed[axis], 30000) << "axis " << axis;
                    if (row.step) {
                        EXPECT_EQ(std::abs(kept.position[axis]), row.step) << "axis " << axis;
                    }
                }
            ++made;
        }
        size_t creates = 0;
        for (const pluginCall &call : calls)
            creates += call.what == pluginCall::CREATE;
        EXPECT_EQ(creates, motions.size()) << "instances made for no motion element";

        // The panel went into the notebook once for the whole rebuild, and
        // nothing else did; it is out again, the notebook as it was.
        EXPECT_EQ(panelAdded, 1) << "for " << motions.size() << " motion elements";
        EXPECT_EQ(added, panelAdded);
        EXPECT_EQ(book->FindPage(motion->panel), wxNOT_FOUND);
        EXPECT_EQ(pagesOf(book), pagesBefore);
        EXPECT_EQ(book->GetCurrentPage(), page);
        EXPECT_TRUE(notebookShowsPage(book, page));

        // The element nobody touched keeps its instance and its motion.
        bool ok = false;
        const motionParams ownAfter = drawnAndMarked::savedMotionBlock(own, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(0, std::memcmp(&ownAfter, &ownMotion, sizeof ownAfter));
        EXPECT_EQ(own->page, motion->panel);

        // The window answers: the user's Axis drive element chosen in the
        // tree shows the plug-in's panel, the group chosen again its page.
        clickInTree(own);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(book->FindPage(motion->panel), 0);
        EXPECT_EQ(book->FindPage(page), wxNOT_FOUND);
        EXPECT_TRUE(notebookShowsPage(book, motion->panel));
        clickInTree(group);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(book->FindPage(motion->panel), wxNOT_FOUND);
        EXPECT_EQ(pagesOf(book), pagesBefore);
        EXPECT_TRUE(notebookShowsPage(book, page));

        // The speed typed back: the project is saved as before the rebuilds.
        typeSpeed(page, "20", speed, 20000);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(motionsOf(group).size(), motions.size());
        const wxString after = files.wx(std::string(row.name) + "-after.qvx");
        ASSERT_TRUE(testWindow()->Document().save(after, false));
        const std::string a = fileBytes(before), b = fileBytes(after);
        EXPECT_FALSE(a.empty());
        EXPECT_TRUE(a == b) << "the file saved after the rebuilds differs (" << a.size() << " / " << b.size()
                            << " bytes)";
    }
}
