// Element plug-ins with real windows: the libraries' panels in the parameter
// notebook, edits made in a panel, the descriptors' images, the toolbar
// tools and the hand-off of a refresh to the GUI thread.

#include "pluginTestSupport.h"

#include "model/entityPrimary.h"
#include "model/pluginHost.h"
#include "model/pluginServices.h"
#include "model/resultCodes.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <dlfcn.h>
#include <thread>

namespace {

// The main window's parts the plug-ins meet: a parameter notebook, and a
// hand-off to the GUI thread through the event loop, as the application
// does it.
class windowHost : public headlessHost {
public:
    wxFrame *frame = nullptr;
    wxNotebook *notebook = nullptr;

    wxBookCtrlBase *parameterNotebook() override { return notebook; }
    void callOnGuiThread(std::function<void()> call) override
    {
        if (onGuiThread())
            call();
        else
            wxTheApp->CallAfter(call);
    }
};

windowHost &theHost()
{
    static windowHost *host = [] {
        auto *h = new windowHost;
        h->frame = new wxFrame(nullptr, wxID_ANY, "plug-ins");
        h->notebook = new wxNotebook(h->frame, wxID_ANY);
        h->frame->Show();
        return h;
    }();
    return *host;
}

class pluginWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        setHostServices(&theHost());
        loadStagedPlugins();
        rectangle = stagedLibrary("priplugins/librectangle.so");
        ASSERT_NE(rectangle, nullptr);
        clearTranscript(rectangle);
        project->projectSaved = true;
    }
    void TearDown() override
    {
        project.reset();
        setHostServices(nullptr);
    }

    std::unique_ptr<entityPrimary> bound(const char *path)
    {
        auto element = std::make_unique<entityPrimary>(project.get(), project->rootGroup);
        EXPECT_EQ(element->bindPlugin(path), RESULT_OK);
        return element;
    }

    std::unique_ptr<projectData> project = std::make_unique<projectData>();
    vadoExternalIOLib *rectangle = nullptr;
};

int childrenNamed(wxWindow *parent, const char *name)
{
    int count = 0;
    for (wxWindow *child : parent->GetChildren())
        count += child->GetName() == name;
    return count;
}

} // namespace

TEST_F(pluginWindows, elementsOfALibraryShareOnePanel)
{
    auto first = bound("priplugins/librectangle.so");
    auto second = bound("priplugins/librectangle.so");
    wxWindow *panel = rectangle->panel;
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetParent(), theHost().notebook);
    EXPECT_EQ(first->page, panel);
    EXPECT_EQ(second->page, panel);
    // The plug-in built its controls in it once; the page left the notebook.
    EXPECT_EQ(childrenNamed(panel, "width"), 1);
    EXPECT_EQ(childrenNamed(panel, "height"), 1);
    EXPECT_EQ(theHost().notebook->FindPage(panel), wxNOT_FOUND);

    // A panel the notebook shows for a selected element stays shown.
    theHost().notebook->AddPage(panel, "Rectangle");
    auto third = bound("priplugins/librectangle.so");
    EXPECT_EQ(theHost().notebook->GetPageCount(), 1u);
    EXPECT_EQ(theHost().notebook->FindPage(panel), 0);
    theHost().notebook->RemovePage(0);
}

TEST_F(pluginWindows, anEditInThePanelReachesTheElementAndTheProject)
{
    auto first = bound("priplugins/librectangle.so");
    auto second = bound("priplugins/librectangle.so");
    project->rootGroup->addChild(first.get(), nullptr, false, false);
    auto *width = dynamic_cast<wxSpinCtrlDouble *>(wxWindow::FindWindowByName("width", rectangle->panel));
    ASSERT_NE(width, nullptr);

    plugins().select(first.get(), SELECT_REASON_REFRESH);
    EXPECT_DOUBLE_EQ(width->GetValue(), 20);
    clearTranscript(rectangle);

    width->SetValue(33);
    wxSpinDoubleEvent event(wxEVT_SPINCTRLDOUBLE, width->GetId(), 33);
    event.SetEventObject(width);
    width->ProcessWindowEvent(event);

    EXPECT_DOUBLE_EQ(first->points[1].x - first->points[0].x, 33);
    EXPECT_DOUBLE_EQ(first->transformedPoints[1].x - first->transformedPoints[0].x, 33);
    EXPECT_FALSE(project->projectSaved);
    const std::vector<std::string> calls = transcript(rectangle);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), call("select", first.get(), ",3,1"));
    // The other element keeps its own width, and the panel shows it.
    EXPECT_DOUBLE_EQ(second->points[1].x - second->points[0].x, 20);
    plugins().select(second.get(), SELECT_REASON_REFRESH);
    EXPECT_DOUBLE_EQ(width->GetValue(), 20);
    project->rootGroup->detachChild(first.get(), false);
}

TEST_F(pluginWindows, descriptorsCarryTheirImagesAndTools)
{
    for (vadoExternalIOLibs *list : {primaryPluginLibs, additionalPluginLibs, postprocPluginLibs, inputPluginLibs}) {
        for (vadoExternalIOLib *library : list->libs) {
            ASSERT_NE(library->descriptor.toolbarImage, nullptr) << library->path;
            ASSERT_NE(library->descriptor.treeIcon, nullptr);
            EXPECT_TRUE(library->descriptor.toolbarImage->IsOk());
            EXPECT_EQ(library->descriptor.toolbarImage->GetWidth(), 24);
            EXPECT_EQ(library->descriptor.treeIcon->GetWidth(), 15);
            EXPECT_EQ(library->descriptor.treeIcon->GetHeight(), 15);
        }
    }

    wxToolBar *toolbar = theHost().frame->CreateToolBar();
    wxToolBarToolBase *check = rectangle->addCheckTool(toolbar);
    vadoExternalIOLib *hatch = stagedLibrary("addplugins/libhatch.so");
    wxToolBarToolBase *normal = hatch->addTool(toolbar);
    toolbar->Realize();
    ASSERT_NE(check, nullptr);
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(check->GetId(), rectangle->toolId);
    EXPECT_EQ(check->GetKind(), wxITEM_CHECK);
    EXPECT_EQ(check->GetLabel(), "Rectangle");
    EXPECT_EQ(check->GetShortHelp(), "Draws a rectangle");
    EXPECT_EQ(normal->GetId(), hatch->toolId);
    EXPECT_EQ(normal->GetKind(), wxITEM_NORMAL);
    EXPECT_EQ(normal->GetShortHelp(), "Fills closed outlines with parallel lines");
}

TEST_F(pluginWindows, aRefreshFromAWorkerIsPostedToTheEventLoop)
{
    entityBase *shape = rectangle->createElement(nullptr, project.get(), false);
    ASSERT_NE(shape, nullptr);
    clearTranscript(rectangle);
    projectData *record = project.get();
    std::thread worker([record, shape] { elementChangedCallback(record, shape); });
    worker.join();
    EXPECT_TRUE(transcript(rectangle).empty());
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(transcript(rectangle), std::vector<std::string>{call("select", shape, ",3,1")});
    EXPECT_FALSE(project->projectSaved);
}

TEST_F(pluginWindows, aDestroyedPanelIsMadeAgain)
{
    auto first = bound("priplugins/librectangle.so");
    wxWindow *old = rectangle->panel;
    ASSERT_NE(old, nullptr);
    first.reset();
    old->Destroy();
    EXPECT_EQ(rectangle->panel, nullptr);
    auto second = bound("priplugins/librectangle.so");
    ASSERT_NE(rectangle->panel, nullptr);
    EXPECT_EQ(second->page, rectangle->panel);
    EXPECT_EQ(childrenNamed(rectangle->panel, "width"), 1);
}

// A page destroyed and a new one made at the same address (as an allocator
// may place it): the plug-in builds its fields in the new page and shows
// the element there, never writing to the fields that went with the old.
TEST_F(pluginWindows, aNewPanelAtADestroyedOnesAddressIsBuiltAnew)
{
    // The pages are placed by the test, in one piece of storage.
    alignas(wxPanel) static unsigned char storage[sizeof(wxPanel)];
    auto *old = ::new (storage) wxPanel(theHost().notebook);
    rectangle->panel = old;
    auto first = bound("priplugins/librectangle.so");
    ASSERT_EQ(first->page, old);
    ASSERT_EQ(childrenNamed(old, "width"), 1);
    first.reset();
    old->~wxPanel();
    rectangle->panel = nullptr;

    auto *again = ::new (storage) wxPanel(theHost().notebook);
    ASSERT_EQ(static_cast<wxWindow *>(again), static_cast<wxWindow *>(old));
    rectangle->panel = again;
    auto second = bound("priplugins/librectangle.so");
    plugins().select(second.get(), SELECT_REASON_REFRESH);
    EXPECT_EQ(childrenNamed(again, "width"), 1);
    auto *width = dynamic_cast<wxSpinCtrlDouble *>(wxWindow::FindWindowByName("width", again));
    ASSERT_NE(width, nullptr);
    EXPECT_DOUBLE_EQ(width->GetValue(), 20);
    second.reset();
    again->~wxPanel();
    rectangle->panel = nullptr;
}

namespace {

// Sends what the toolkit sends when the user presses Enter in a number field.
void pressEnter(wxSpinCtrlDouble *field)
{
    wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
    enter.SetEventObject(field);
    field->ProcessWindowEvent(enter);
}

void spinTo(wxSpinCtrlDouble *field, double value)
{
    wxSpinDoubleEvent event(wxEVT_SPINCTRLDOUBLE, field->GetId(), value);
    event.SetEventObject(field);
    field->ProcessWindowEvent(event);
}

// Puts text into a number field as the user types it: the toolkit's own
// SetValue converts text at once, so the entry's text is set directly, and
// the entry drops what a number field does not take (letters, blanks), as
// it does for keys typed.
void typeInto(wxSpinCtrlDouble *field, const char *text)
{
    using setText = void (*)(void *, const char *);
    static const auto set = reinterpret_cast<setText>(dlsym(RTLD_DEFAULT, "gtk_entry_set_text"));
    ASSERT_NE(set, nullptr);
    set(field->GetHandle(), text);
}

double widthOf(const entityBase *element)
{
    return element->points[1].x - element->points[0].x;
}

} // namespace

// Showing an element in its panel never changes it: the field shows three
// digits, and reading back the rounded text is not an edit.
TEST_F(pluginWindows, showingAFinerValueThanTheFieldShowsChangesNothing)
{
    auto element = bound("priplugins/librectangle.so");
    project->rootGroup->addChild(element.get(), nullptr, false, false);
    auto *width = dynamic_cast<wxSpinCtrlDouble *>(wxWindow::FindWindowByName("width", rectangle->panel));
    ASSERT_NE(width, nullptr);
    plugins().select(element.get(), SELECT_REASON_REFRESH);
    // The corner handle gives the width a fourth decimal.
    element->pairs[0].x0 = element->points[0].x + 24.7648;
    rectangle->vado_finish_interaction(element.get(), 0);
    plugins().select(element.get(), SELECT_REASON_REFRESH);
    ASSERT_NEAR(widthOf(element.get()), 24.7648, 1e-9);
    project->projectSaved = true;

    pressEnter(width);
    spinTo(width, width->GetValue());
    EXPECT_NEAR(widthOf(element.get()), 24.7648, 1e-9);
    EXPECT_TRUE(project->projectSaved);

    // A real change still gets through.
    width->SetValue(30);
    spinTo(width, 30);
    EXPECT_NEAR(widthOf(element.get()), 30, 1e-9);
    EXPECT_FALSE(project->projectSaved);
    project->rootGroup->detachChild(element.get(), false);
}

// Text that is not a number is refused and the shown value comes back; the
// element keeps its size instead of collapsing to the field's minimum.
TEST_F(pluginWindows, textThatIsNoNumberIsRefused)
{
    auto element = bound("priplugins/librectangle.so");
    project->rootGroup->addChild(element.get(), nullptr, false, false);
    auto *width = dynamic_cast<wxSpinCtrlDouble *>(wxWindow::FindWindowByName("width", rectangle->panel));
    ASSERT_NE(width, nullptr);
    plugins().select(element.get(), SELECT_REASON_REFRESH);
    project->projectSaved = true;

    // Letters leave the field empty; a lone sign or mark is no number either.
    for (const char *text : {"abc", "", "-", ".", "-."}) {
        typeInto(width, text);
        pressEnter(width);
        EXPECT_NEAR(widthOf(element.get()), 20, 1e-9) << text;
        EXPECT_DOUBLE_EQ(width->GetValue(), 20) << text;
        EXPECT_TRUE(project->projectSaved) << text;
    }
    typeInto(width, "25.5");
    pressEnter(width);
    EXPECT_NEAR(widthOf(element.get()), 25.5, 1e-9);
    project->rootGroup->detachChild(element.get(), false);
}

// Leaving a panel field commits what was typed, as Enter does: the number's
// text and a number field keep their edits when the user tabs away.
TEST_F(pluginWindows, leavingAFieldCommitsWhatWasTyped)
{
    vadoExternalIOLib *number = stagedLibrary("priplugins/libnumber.so");
    ASSERT_NE(number, nullptr);
    auto element = bound("priplugins/libnumber.so");
    auto other = bound("priplugins/libnumber.so");
    project->rootGroup->addChild(element.get(), nullptr, false, false);
    plugins().select(element.get(), SELECT_REASON_REFRESH);
    auto *text = dynamic_cast<wxTextCtrl *>(wxWindow::FindWindowByName("text", number->panel));
    auto *height = dynamic_cast<wxSpinCtrlDouble *>(wxWindow::FindWindowByName("height", number->panel));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(height, nullptr);
    const uint32_t oneDigit = element->pointCount;
    project->projectSaved = true;

    auto leave = [](wxWindow *field) {
        wxFocusEvent lost(wxEVT_KILL_FOCUS, field->GetId());
        lost.SetEventObject(field);
        field->ProcessWindowEvent(lost);
    };
    text->SetFocus();
    text->ChangeValue("4711");
    leave(text);
    typeInto(height, "7.5");
    leave(height);
    EXPECT_FALSE(project->projectSaved);
    EXPECT_GT(element->pointCount, oneDigit);

    // Another element shown and this one again: the panel shows the edits.
    plugins().select(other.get(), SELECT_REASON_REFRESH);
    EXPECT_EQ(text->GetValue(), "0");
    plugins().select(element.get(), SELECT_REASON_REFRESH);
    EXPECT_EQ(text->GetValue(), "4711");
    EXPECT_DOUBLE_EQ(height->GetValue(), 7.5);

    // Leaving without a change is no edit.
    project->projectSaved = true;
    leave(text);
    leave(height);
    EXPECT_TRUE(project->projectSaved);
    project->rootGroup->detachChild(element.get(), false);
}

// While an ellipse is drawn, and once it is finished, its panel shows the
// radii drawn, not the zero radii of the press.
TEST_F(pluginWindows, theEllipsePanelFollowsTheDrawing)
{
    vadoExternalIOLib *ellipse = stagedLibrary("priplugins/libellipse.so");
    ASSERT_NE(ellipse, nullptr);
    auto element = bound("priplugins/libellipse.so");
    project->rootGroup->addChild(element.get(), nullptr, false, false);
    plugins().select(element.get(), SELECT_REASON_REFRESH);
    auto *rx = dynamic_cast<wxSpinCtrlDouble *>(wxWindow::FindWindowByName("radiusX", ellipse->panel));
    auto *ry = dynamic_cast<wxSpinCtrlDouble *>(wxWindow::FindWindowByName("radiusY", ellipse->panel));
    ASSERT_NE(rx, nullptr);
    ASSERT_NE(ry, nullptr);

    ellipse->vado_mouse_event(element.get(), MOUSE_MASK_LEFT_DOWN, 10, 10, 0);
    ellipse->vado_mouse_event(element.get(), MOUSE_MASK_DRAG, 15, 12, 0);
    EXPECT_DOUBLE_EQ(rx->GetValue(), 5);
    EXPECT_DOUBLE_EQ(ry->GetValue(), 2);
    EXPECT_EQ(ellipse->vado_mouse_event(element.get(), MOUSE_MASK_LEFT_UP, 18, 14, 0), MOUSE_RESULT_FINISHED);
    EXPECT_DOUBLE_EQ(rx->GetValue(), 8);
    EXPECT_DOUBLE_EQ(ry->GetValue(), 4);
    project->rootGroup->detachChild(element.get(), false);
}
