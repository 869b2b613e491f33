// Adding elements with the element plug-in tools of the main window: drawn
// elements (armed by the tool, created by the next left press, then driven
// by the plug-in until it finishes or abandons), elements without geometry
// of their own created at once, and additional geometry, post-processing
// and data input attached to the selected element. Uses our plug-ins
// staged beside the tests.

#include "commandsTestSupport.h"

#include "app/MainWin.h"
#include "canvas/popupMenu.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/vadoExternalIOLib.h"

#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/toolbar.h>

#include <string>
#include <vector>

namespace {

int &popupsShown()
{
    static int count = 0;
    return count;
}

int countPopup(wxWindow *, wxMenu &)
{
    ++popupsShown();
    return wxID_NONE;
}

class addElementsTest : public windowCommandsTest {
protected:
    void SetUp() override
    {
        windowCommandsTest::SetUp();
        interactivePlugin = nullptr;
        creationPending = false;
        interactiveElement = nullptr;
        pointDragMode = false;
        // A known scale: 4 pixels per millimetre, model 0 at pixel 200.
        canvas->zoom = 4;
        canvas->offsetX = canvas->offsetY = canvas->offsetZ = 200;
    }

    void TearDown() override
    {
        interactivePlugin = nullptr;
        creationPending = false;
        interactiveElement = nullptr;
        selectionGroup.clearList();
        windowCommandsTest::TearDown();
    }

    static vadoExternalIOLib *library(vadoExternalIOLibs *list, const char *file)
    {
        if (!list)
            return nullptr;
        for (vadoExternalIOLib *lib : list->libs)
            if (lib->path.EndsWith(wxString("/") + file))
                return lib;
        return nullptr;
    }

    // The library; a failure when our plug-ins are not staged beside the tests.
    vadoExternalIOLib *need(vadoExternalIOLibs *list, const char *file)
    {
        vadoExternalIOLib *lib = library(list, file);
        EXPECT_NE(lib, nullptr) << file << " is not loaded";
        return lib;
    }

    static void hook(vadoExternalIOLib *lib, const char *name, int value)
    {
        auto fn = reinterpret_cast<void (*)(int)>(tova_dlib_get_symbol(lib->handle, name));
        ASSERT_NE(fn, nullptr) << name;
        fn(value);
    }

    static std::string callLog(vadoExternalIOLib *lib)
    {
        using logFn = size_t (*)(char *, size_t);
        auto log = reinterpret_cast<logFn>(tova_dlib_get_symbol(lib->handle, "qv_plugin_call_log"));
        if (!log)
            return std::string();
        std::string text(log(nullptr, 0) + 1, '\0');
        log(text.data(), text.size());
        text.resize(text.size() - 1);
        return text;
    }

    static void record(vadoExternalIOLib *lib, bool on)
    {
        if (auto fn = reinterpret_cast<void (*)(int)>(tova_dlib_get_symbol(lib->handle, "qv_plugin_record_calls")))
            fn(on ? 1 : 0);
        if (auto clear = reinterpret_cast<void (*)()>(tova_dlib_get_symbol(lib->handle, "qv_plugin_clear_call_log")))
            clear();
    }

    // A click on the tool as the toolbar delivers it to the main window.
    void clickTool(vadoExternalIOLib *lib, bool checked)
    {
        wxCommandEvent click(wxEVT_MENU, lib->toolId);
        click.SetInt(checked ? 1 : 0);
        mainWindow->GetEventHandler()->ProcessEvent(click);
    }

    // A mouse event at a model point of the top view, through the canvas's
    // mouse dispatch.
    void mouse(wxEventType type, double x, double y, bool leftHeld = false)
    {
        wxMouseEvent event(type);
        event.m_x = canvas->MmToPixelX(x);
        event.m_y = canvas->parentHeight - canvas->MmToPixelY(y);
        event.m_leftDown = leftHeld || type == wxEVT_LEFT_DOWN;
        event.m_rightDown = type == wxEVT_RIGHT_DOWN;
        event.SetEventObject(canvas);
        canvas->OnMouseEvent(event);
    }

    bool toggled(vadoExternalIOLib *lib) const { return mainToolBar->GetToolState(lib->toolId); }
    bool idle() const { return !interactivePlugin && !creationPending && !interactiveElement; }
    entityBase *lastElement() const
    {
        return mainProject->rootGroup->children.empty() ? nullptr : mainProject->rootGroup->children.back();
    }
    entityBase *selectedOnly() const
    {
        return selectionGroup.getChildCount() == 1 ? selectionGroup.getChild(true) : nullptr;
    }
};

TEST_F(addElementsTest, ArmingChangesNothingAndUncheckingDisarms)
{
    vadoExternalIOLib *ellipse = need(primaryPluginLibs, "libellipse.so");
    ASSERT_NE(ellipse, nullptr);
    clickTool(ellipse, true);
    EXPECT_EQ(interactivePlugin, ellipse);
    EXPECT_TRUE(creationPending);
    EXPECT_TRUE(toggled(ellipse));
    EXPECT_TRUE(projectSaved);
    EXPECT_EQ(elementCount(), 0);

    // The property panel keeps the armed tool shown as switched on.
    canvas->UpdateElementPanel();
    EXPECT_TRUE(toggled(ellipse));

    clickTool(ellipse, false);
    EXPECT_TRUE(idle());
    EXPECT_EQ(mainStatusBar->GetStatusText(1), "");
    EXPECT_TRUE(projectSaved);

    // Disarmed, a press selects again instead of creating.
    mouse(wxEVT_LEFT_DOWN, 10, 10);
    EXPECT_EQ(elementCount(), 0);
}

TEST_F(addElementsTest, ImmediateFinishOnThePress)
{
    vadoExternalIOLib *rectangle = need(primaryPluginLibs, "librectangle.so");
    ASSERT_NE(rectangle, nullptr);
    record(rectangle, true);
    clickTool(rectangle, true);
    mouse(wxEVT_LEFT_DOWN, 10, 20);
    const std::string log = callLog(rectangle);
    record(rectangle, false);

    ASSERT_EQ(elementCount(), 1);
    entityBase *made = lastElement();
    EXPECT_EQ(made->type, ENTITY_TYPE_PRIMARY);
    EXPECT_EQ(made->plugin, rectangle);
    EXPECT_EQ(selectedOnly(), made);
    EXPECT_TRUE(idle());
    EXPECT_FALSE(toggled(rectangle));
    EXPECT_FALSE(projectSaved);
    EXPECT_FALSE(projectEmpty);
    // The creating press itself reaches the plug-in as a left press.
    EXPECT_NE(log.find(",0x2)"), std::string::npos) << log;
}

// The side views tell the plug-in where the press came from.
TEST_F(addElementsTest, SideViewPressCarriesTheViewBits)
{
    vadoExternalIOLib *rectangle = need(primaryPluginLibs, "librectangle.so");
    ASSERT_NE(rectangle, nullptr);
    const std::pair<int, const char *> cases[] = {{VIEW_FRONT, ",0x102)"}, {VIEW_RIGHT, ",0x202)"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.second);
        canvasSwitcher->SetViewMode(c.first);
        DrawCanvasBase *side = canvasSwitcher->GetCurrentCanvas();
        ASSERT_NE(side, nullptr);
        ASSERT_EQ(side->view, c.first);
        record(rectangle, true);
        clickTool(rectangle, true);
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.m_x = 40;
        press.m_y = 40;
        press.m_leftDown = true;
        press.SetEventObject(side);
        side->OnMouseEvent(press);
        const std::string log = callLog(rectangle);
        record(rectangle, false);
        EXPECT_NE(log.find(c.second), std::string::npos) << log;
        EXPECT_TRUE(idle());
    }
    canvasSwitcher->SetViewMode(VIEW_TOP);
}

TEST_F(addElementsTest, EllipseIsDrawnByPressDragRelease)
{
    vadoExternalIOLib *ellipse = need(primaryPluginLibs, "libellipse.so");
    ASSERT_NE(ellipse, nullptr);
    record(ellipse, true);
    clickTool(ellipse, true);
    mouse(wxEVT_LEFT_DOWN, 0, 0);
    // Creating: the element exists, selected, and the tool still shows on.
    ASSERT_EQ(elementCount(), 1);
    EXPECT_EQ(interactiveElement, lastElement());
    EXPECT_FALSE(creationPending);
    EXPECT_TRUE(toggled(ellipse));
    EXPECT_TRUE(projectSaved);

    mouse(wxEVT_MOTION, 10, 5, true);
    mouse(wxEVT_LEFT_UP, 10, 5);
    const std::string log = callLog(ellipse);
    record(ellipse, false);

    ASSERT_EQ(elementCount(), 1);
    entityBase *made = lastElement();
    EXPECT_EQ(selectedOnly(), made);
    EXPECT_TRUE(idle());
    EXPECT_FALSE(toggled(ellipse));
    EXPECT_FALSE(projectSaved);
    EXPECT_FALSE(projectEmpty);
    EXPECT_NE(log.find(",0x8)"), std::string::npos) << log;  // movement with the button held
    EXPECT_NE(log.find(",0x4)"), std::string::npos) << log;  // release
    auto *primary = dynamic_cast<entityPrimary *>(made);
    ASSERT_NE(primary, nullptr);
    EXPECT_GT(primary->pointCount, 2u);
}

// Abandoned creations, by the user or by a plug-in error: the element goes,
// nothing destroyed stays selected, the tool is released.
TEST_F(addElementsTest, AbandonedCreationLeavesNothingBehind)
{
    struct abandonCase {
        const char *file;
        int mouseFailure;  // 0: the plug-in abandons by itself on the right button
        bool release;      // the left button is released after the creating press
    };
    const abandonCase cases[] = {
        {"libellipse.so", 0, false},   // cancelled by the user while dragging
        {"libpolyline.so", 0, true},   // right button after one vertex
        {"libellipse.so", 0x1003, false},  // the plug-in reports an error
    };
    for (const abandonCase &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.mouseFailure));
        vadoExternalIOLib *lib = need(primaryPluginLibs, c.file);
        ASSERT_NE(lib, nullptr);
        projectSaved = true;
        clickTool(lib, true);
        mouse(wxEVT_LEFT_DOWN, 5, 5);
        ASSERT_EQ(elementCount(), 1);
        if (c.release)
            mouse(wxEVT_LEFT_UP, 5, 5);
        mouse(wxEVT_MOTION, 8, 8, !c.release);
        if (c.mouseFailure) {
            hook(lib, "qv_plugin_fail_next_mouse", c.mouseFailure);
            wxTEST_DIALOG(mouse(wxEVT_MOTION, 9, 9, true), wxExpectModal<wxMessageDialog>(wxID_OK));
        } else {
            mouse(wxEVT_RIGHT_DOWN, 8, 8);
        }
        EXPECT_EQ(elementCount(), 0);
        EXPECT_EQ(selectionGroup.getChildCount(), 0);
        EXPECT_TRUE(idle());
        EXPECT_FALSE(toggled(lib));
        EXPECT_TRUE(projectSaved);
    }
}

TEST_F(addElementsTest, PolylineTakesVerticesUntilTheRightButton)
{
    vadoExternalIOLib *polyline = need(primaryPluginLibs, "libpolyline.so");
    ASSERT_NE(polyline, nullptr);
    clickTool(polyline, true);
    mouse(wxEVT_LEFT_DOWN, 0, 0);
    mouse(wxEVT_LEFT_UP, 0, 0);
    mouse(wxEVT_MOTION, 5, 0);
    mouse(wxEVT_LEFT_DOWN, 10, 0);
    mouse(wxEVT_LEFT_UP, 10, 0);
    mouse(wxEVT_LEFT_DOWN, 10, 10);
    mouse(wxEVT_LEFT_UP, 10, 10);
    EXPECT_EQ(interactivePlugin, polyline);
    EXPECT_TRUE(toggled(polyline));
    mouse(wxEVT_RIGHT_DOWN, 10, 10);
    // The release of the finishing right press opens no context menu.
    popupsShown() = 0;
    setPopupMenuHook(countPopup);
    mouse(wxEVT_RIGHT_UP, 10, 10);
    EXPECT_EQ(popupsShown(), 0);
    // The next right click is the context menu's again.
    mouse(wxEVT_RIGHT_DOWN, 10, 10);
    mouse(wxEVT_RIGHT_UP, 10, 10);
    setPopupMenuHook(nullptr);
    EXPECT_EQ(popupsShown(), 1);

    ASSERT_EQ(elementCount(), 1);
    EXPECT_EQ(selectedOnly(), lastElement());
    EXPECT_TRUE(idle());
    EXPECT_FALSE(toggled(polyline));
    EXPECT_FALSE(projectSaved);
    auto *primary = dynamic_cast<entityPrimary *>(lastElement());
    ASSERT_NE(primary, nullptr);
    EXPECT_GE(primary->pointCount, 3u);
}

TEST_F(addElementsTest, RefusedInstanceKeepsTheCanvasArmed)
{
    vadoExternalIOLib *rectangle = need(primaryPluginLibs, "librectangle.so");
    ASSERT_NE(rectangle, nullptr);
    clickTool(rectangle, true);
    hook(rectangle, "qv_plugin_fail_next_create", 0x1002);
    mouse(wxEVT_LEFT_DOWN, 1, 1);  // nothing reported
    EXPECT_EQ(elementCount(), 0);
    EXPECT_TRUE(creationPending);
    EXPECT_EQ(interactivePlugin, rectangle);
    EXPECT_EQ(interactiveElement, nullptr);
    EXPECT_TRUE(toggled(rectangle));
    EXPECT_TRUE(projectSaved);

    mouse(wxEVT_LEFT_DOWN, 1, 1);
    EXPECT_EQ(elementCount(), 1);
    EXPECT_TRUE(idle());
}

TEST_F(addElementsTest, ElementWithoutGeometryIsCreatedAtOnce)
{
    vadoExternalIOLib *drive = need(primaryPluginLibs, "libaxisdrive.so");
    ASSERT_NE(drive, nullptr);
    ASSERT_TRUE(drive->descriptor.flags & DESCRIPTOR_FLAG_NO_GEOMETRY);
    entityPrimary *line = addLine("first", 0, 0, 10, 0);
    projectSaved = true;
    canvas->SelectElement(line, true);

    clickTool(drive, false);
    ASSERT_EQ(elementCount(), 2);
    EXPECT_EQ(lastElement()->plugin, drive);
    EXPECT_EQ(selectedOnly(), lastElement());
    EXPECT_TRUE(idle());
    EXPECT_FALSE(toggled(drive));
    EXPECT_FALSE(projectSaved);

    // A refused instance is reported and releases the tool.
    projectSaved = true;
    hook(drive, "qv_plugin_fail_next_create", 0x1002);
    wxTEST_DIALOG(clickTool(drive, false), wxExpectModal<wxMessageDialog>(wxID_OK));
    EXPECT_EQ(elementCount(), 2);
    EXPECT_TRUE(idle());
    EXPECT_EQ(selectionGroup.getChildCount(), 0);
    // The next press selects as usual instead of creating.
    mouse(wxEVT_LEFT_DOWN, 50, 50);
    EXPECT_EQ(elementCount(), 2);
}

TEST_F(addElementsTest, AttachmentsGoToTheSelectedElement)
{
    vadoExternalIOLib *hatch = need(additionalPluginLibs, "libhatch.so");
    vadoExternalIOLib *order = need(postprocPluginLibs, "libpathorder.so");
    ASSERT_TRUE(hatch && order);
    entityPrimary *line = addLine("base", 0, 0, 10, 10);
    entityPrimary *other = addLine("other", 20, 0, 30, 10);

    // Two elements selected: nothing happens.
    canvas->SelectElement(line, true);
    canvas->SelectElement(other, false);
    projectSaved = true;
    clickTool(hatch, false);
    EXPECT_EQ(line->attachments ? line->attachments->getChildCount() : 0, 0);
    EXPECT_TRUE(projectSaved);

    canvas->SelectElement(nullptr, false);
    canvas->SelectElement(line, true);
    clickTool(hatch, false);
    ASSERT_NE(line->attachments, nullptr);
    ASSERT_EQ(line->attachments->getChildCount(), 1);
    entityBase *fill = line->attachments->children.back();
    EXPECT_EQ(fill->type, ENTITY_TYPE_ADDITIONAL);
    EXPECT_EQ(fill->pen, line->pen);
    EXPECT_EQ(selectedOnly(), fill);
    EXPECT_FALSE(projectSaved);

    projectSaved = true;
    canvas->SelectElement(nullptr, false);
    canvas->SelectElement(line, true);
    clickTool(order, false);
    ASSERT_EQ(line->attachments->getChildCount(), 2);
    EXPECT_EQ(line->attachments->children.back()->type, ENTITY_TYPE_POSTPROC);
    EXPECT_FALSE(projectSaved);
    EXPECT_EQ(elementCount(), 2);
}

TEST_F(addElementsTest, DataInputDisablesItsTool)
{
    vadoExternalIOLib *number = need(primaryPluginLibs, "libnumber.so");
    vadoExternalIOLib *serial = need(inputPluginLibs, "libserial.so");
    ASSERT_TRUE(number && serial);
    clickTool(number, true);
    mouse(wxEVT_LEFT_DOWN, 10, 10);
    mouse(wxEVT_LEFT_UP, 10, 10);
    if (interactivePlugin)
        mouse(wxEVT_RIGHT_DOWN, 10, 10);
    ASSERT_EQ(elementCount(), 1);
    auto *target = dynamic_cast<entityPrimary *>(lastElement());
    ASSERT_NE(target, nullptr);
    canvas->SelectElement(nullptr, false);
    canvas->SelectElement(target, true);
    canvas->UpdateElementPanel();
    ASSERT_TRUE(mainToolBar->GetToolEnabled(serial->toolId));

    projectSaved = true;
    clickTool(serial, false);
    ASSERT_NE(target->input, nullptr);
    EXPECT_EQ(target->input->type, ENTITY_TYPE_INPUT);
    EXPECT_FALSE(mainToolBar->GetToolEnabled(serial->toolId));
    EXPECT_FALSE(projectSaved);
}

}  // namespace
