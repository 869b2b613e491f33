// Adding elements with the element plug-in tools of the main window: drawn
// elements (armed by the tool, created by the next left press, then driven
// by the plug-in until it finishes or abandons), elements without geometry
// of their own created at once, and additional geometry, post-processing
// and data input attached to the selected element. Uses our plug-ins
// staged beside the tests.

#include "pluginToolsTestSupport.h"

#include "app/MainWin.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/vadoExternalIOLib.h"

#include <wx/grid.h>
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

TEST_F(addElementsTest, ArmingChangesNothingAndUncheckingDisarms)
{
    vadoExternalIOLib *ellipse = need(primaryPluginLibs, "libellipse.so");
    ASSERT_NE(ellipse, nullptr);
    clickTool(ellipse, true);
    EXPECT_EQ(windowCreation().interactivePlugin, ellipse);
    EXPECT_TRUE(windowCreation().creationPending);
    EXPECT_TRUE(toggled(ellipse));
    EXPECT_TRUE(testProject()->projectSaved);
    EXPECT_EQ(elementCount(), 0);

    // The property panel keeps the armed tool shown as switched on.
    canvas->UpdateElementPanel();
    EXPECT_TRUE(toggled(ellipse));

    clickTool(ellipse, false);
    EXPECT_TRUE(idle());
    EXPECT_EQ(windowStatusBar()->GetStatusText(1), "");
    EXPECT_TRUE(testProject()->projectSaved);

    // Disarmed, a press selects again instead of creating.
    mouse(wxEVT_LEFT_DOWN, 10, 10);
    EXPECT_EQ(elementCount(), 0);
}

TEST_F(addElementsTest, ZoomToolsThatUncheckTheDrawingToolDisarmIt)
{
    // Zoom in, zoom out and a zoom to an empty selection uncheck the
    // element plug-in tools; a tool that shows unchecked creates nothing.
    vadoExternalIOLib *ellipse = need(primaryPluginLibs, "libellipse.so");
    ASSERT_NE(ellipse, nullptr);
    struct zoomTool {
        int id;
        const char *label;
        bool keepsTheTool;
    };
    for (const zoomTool &zoom :
         {zoomTool{ID_TOOL_ZOOM_IN, "Zoom into view", false}, zoomTool{ID_TOOL_ZOOM_OUT, "Zoom out of view", false},
          zoomTool{ID_TOOL_ZOOM_SELECTION, "Zoom selected entity", false},
          zoomTool{ID_TOOL_ZOOM_AREA, "Show full working area", true}}) {
        SCOPED_TRACE(zoom.label);
        clickTool(ellipse, true);
        ASSERT_TRUE(toggled(ellipse));
        wxCommandEvent click(wxEVT_MENU, zoom.id);
        testWindow()->GetEventHandler()->ProcessEvent(click);
        EXPECT_EQ(toggled(ellipse), zoom.keepsTheTool);
        EXPECT_EQ(windowCreation().interactivePlugin == ellipse, zoom.keepsTheTool);
        EXPECT_EQ(windowCreation().creationPending, zoom.keepsTheTool);
        if (!zoom.keepsTheTool) {
            // The next press selects instead of creating.
            {
                canvasViewState shown = canvas->GetViewState();
                shown.zoom = 4;
                shown.offsetX = shown.offsetY = 200;
                canvas->SetViewState(shown);
            }
            mouse(wxEVT_LEFT_DOWN, 10, 10);
            mouse(wxEVT_LEFT_UP, 10, 10);
            EXPECT_EQ(elementCount(), 0);
        }
        clickTool(ellipse, false);
        windowToolBar()->ToggleTool(ellipse->toolId, false);
        EXPECT_TRUE(idle());
        EXPECT_TRUE(testProject()->projectSaved);
    }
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
    EXPECT_FALSE(testProject()->projectSaved);
    EXPECT_FALSE(testProject()->projectEmpty);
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
        canvasSwitcher()->SetViewMode(c.first);
        DrawCanvasBase *side = canvasSwitcher()->GetCurrentCanvas();
        ASSERT_NE(side, nullptr);
        ASSERT_EQ(side->ViewKind(), c.first);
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
    canvasSwitcher()->SetViewMode(VIEW_TOP);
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
    EXPECT_EQ(windowCreation().interactiveElement, lastElement());
    EXPECT_FALSE(windowCreation().creationPending);
    EXPECT_TRUE(toggled(ellipse));
    EXPECT_TRUE(testProject()->projectSaved);

    mouse(wxEVT_MOTION, 10, 5, true);
    // A point row chosen in the grid meanwhile is let go when the element
    // is complete.
    canvas->FillCoordinateGrid(true);
    ASSERT_GT(coordinatesGrid()->GetNumberRows(), 0);
    coordinatesGrid()->SelectRow(0);
    ASSERT_TRUE(coordinatesGrid()->IsSelection());
    mouse(wxEVT_LEFT_UP, 10, 5);
    const std::string log = callLog(ellipse);
    record(ellipse, false);
    EXPECT_FALSE(coordinatesGrid()->IsSelection());

    ASSERT_EQ(elementCount(), 1);
    entityBase *made = lastElement();
    EXPECT_EQ(selectedOnly(), made);
    EXPECT_TRUE(idle());
    EXPECT_FALSE(toggled(ellipse));
    EXPECT_FALSE(testProject()->projectSaved);
    EXPECT_FALSE(testProject()->projectEmpty);
    EXPECT_NE(log.find(",0x8)"), std::string::npos) << log; // movement with the button held
    EXPECT_NE(log.find(",0x4)"), std::string::npos) << log; // release
    auto *primary = dynamic_cast<entityPrimary *>(made);
    ASSERT_NE(primary, nullptr);
    EXPECT_GT(primary->pointCount, 2u);
}

// The rectangle is finished on the creating press; the drag that follows
// with the button still held belongs to that press. It neither pans the
// view (it used to jump by the distance from wherever the previous drag
// had ended) nor edits the new element. The next drag pans from its own
// start again.
TEST_F(addElementsTest, DragAfterTheCreatingPressNeverPans)
{
    vadoExternalIOLib *rectangle = need(primaryPluginLibs, "librectangle.so");
    ASSERT_NE(rectangle, nullptr);
    // An earlier pan that ended far from where the creation starts.
    mouse(wxEVT_MOTION, -40, -40); // no handle there
    ASSERT_EQ(canvas->EditMode(), EDIT_MODE_NONE);
    mouse(wxEVT_LEFT_DOWN, -40, -40);
    mouse(wxEVT_MOTION, -41, -40, true);
    mouse(wxEVT_LEFT_UP, -41, -40);
    const int ox = canvas->GetViewState().offsetX, oy = canvas->GetViewState().offsetY,
              oz = canvas->GetViewState().offsetZ;

    clickTool(rectangle, true);
    mouse(wxEVT_LEFT_DOWN, 10, 20);
    ASSERT_EQ(elementCount(), 1);
    ASSERT_TRUE(idle());
    entityBase *made = lastElement();
    const geometryPoint tl = made->topLeft, br = made->bottomRight;
    // Sideways, then a little up and down, with the button held.
    mouse(wxEVT_MOTION, 30, 20, true);
    mouse(wxEVT_MOTION, 50, 22, true);
    mouse(wxEVT_MOTION, 60, 17, true);
    EXPECT_EQ(canvas->GetViewState().offsetX, ox);
    EXPECT_EQ(canvas->GetViewState().offsetY, oy);
    EXPECT_EQ(canvas->GetViewState().offsetZ, oz);
    EXPECT_DOUBLE_EQ(made->topLeft.x, tl.x);
    EXPECT_DOUBLE_EQ(made->topLeft.y, tl.y);
    EXPECT_DOUBLE_EQ(made->bottomRight.x, br.x);
    EXPECT_DOUBLE_EQ(made->bottomRight.y, br.y);
    mouse(wxEVT_LEFT_UP, 60, 17);
    EXPECT_EQ(canvas->GetViewState().offsetX, ox);
    EXPECT_EQ(canvas->GetViewState().offsetY, oy);

    // Away from the element: a plain press and drag pans by the drag.
    mouse(wxEVT_MOTION, 80, 80);
    ASSERT_EQ(canvas->EditMode(), EDIT_MODE_NONE);
    mouse(wxEVT_LEFT_DOWN, 80, 80);
    mouse(wxEVT_MOTION, 85, 78, true);
    EXPECT_EQ(canvas->GetViewState().offsetX, ox + 20);
    EXPECT_EQ(canvas->GetViewState().offsetY, oy - 8);
    mouse(wxEVT_LEFT_UP, 85, 78);
}

// Abandoned creations, by the user or by a plug-in error: the element goes,
// nothing destroyed stays selected, the tool is released.
TEST_F(addElementsTest, AbandonedCreationLeavesNothingBehind)
{
    struct abandonCase {
        const char *file;
        int mouseFailure; // 0: the plug-in abandons by itself on the right click
        bool release; // the left button is released after the creating press
    };
    const abandonCase cases[] = {
        {"libellipse.so", 0, false}, // cancelled by the user while dragging
        {"libpolyline.so", 0, true}, // right button after one vertex
        {"libellipse.so", 0x1003, false}, // the plug-in reports an error
    };
    for (const abandonCase &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.mouseFailure));
        vadoExternalIOLib *lib = need(primaryPluginLibs, c.file);
        ASSERT_NE(lib, nullptr);
        testProject()->projectSaved = true;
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
            // The click's release ends the creation: no context menu opens.
            popupsShown() = 0;
            windowTestHost().popupAnswer = countPopup;
            mouse(wxEVT_RIGHT_DOWN, 8, 8, !c.release);
            mouse(wxEVT_RIGHT_UP, 8, 8);
            windowTestHost().popupAnswer = nullptr;
            EXPECT_EQ(popupsShown(), 0);
        }
        EXPECT_EQ(elementCount(), 0);
        EXPECT_EQ(windowSelection().getChildCount(), 0);
        EXPECT_TRUE(idle());
        EXPECT_FALSE(toggled(lib));
        EXPECT_TRUE(testProject()->projectSaved);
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
    EXPECT_EQ(windowCreation().interactivePlugin, polyline);
    EXPECT_TRUE(toggled(polyline));
    // The right click finishes the polyline with its release, which the
    // creation takes: no context menu opens.
    popupsShown() = 0;
    windowTestHost().popupAnswer = countPopup;
    mouse(wxEVT_RIGHT_DOWN, 10, 10);
    EXPECT_EQ(windowCreation().interactivePlugin, polyline);
    mouse(wxEVT_RIGHT_UP, 10, 10);
    EXPECT_EQ(popupsShown(), 0);
    // The next right click is the context menu's again.
    mouse(wxEVT_RIGHT_DOWN, 10, 10);
    mouse(wxEVT_RIGHT_UP, 10, 10);
    windowTestHost().popupAnswer = nullptr;
    EXPECT_EQ(popupsShown(), 1);

    ASSERT_EQ(elementCount(), 1);
    EXPECT_EQ(selectedOnly(), lastElement());
    EXPECT_TRUE(idle());
    EXPECT_FALSE(toggled(polyline));
    EXPECT_FALSE(testProject()->projectSaved);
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
    mouse(wxEVT_LEFT_DOWN, 1, 1); // nothing reported
    EXPECT_EQ(elementCount(), 0);
    EXPECT_TRUE(windowCreation().creationPending);
    EXPECT_EQ(windowCreation().interactivePlugin, rectangle);
    EXPECT_EQ(windowCreation().interactiveElement, nullptr);
    EXPECT_TRUE(toggled(rectangle));
    EXPECT_TRUE(testProject()->projectSaved);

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
    testProject()->projectSaved = true;
    canvas->SelectElement(line, true);

    clickTool(drive, false);
    ASSERT_EQ(elementCount(), 2);
    EXPECT_EQ(lastElement()->plugin, drive);
    EXPECT_EQ(selectedOnly(), lastElement());
    EXPECT_TRUE(idle());
    EXPECT_FALSE(toggled(drive));
    EXPECT_FALSE(testProject()->projectSaved);

    // A refused instance is reported and releases the tool.
    testProject()->projectSaved = true;
    hook(drive, "qv_plugin_fail_next_create", 0x1002);
    wxTEST_DIALOG(clickTool(drive, false), wxExpectModal<wxMessageDialog>(wxID_OK));
    EXPECT_EQ(elementCount(), 2);
    EXPECT_TRUE(idle());
    EXPECT_EQ(windowSelection().getChildCount(), 0);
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
    testProject()->projectSaved = true;
    clickTool(hatch, false);
    EXPECT_EQ(line->attachments ? line->attachments->getChildCount() : 0, 0);
    EXPECT_TRUE(testProject()->projectSaved);

    canvas->SelectElement(nullptr, false);
    canvas->SelectElement(line, true);
    clickTool(hatch, false);
    ASSERT_NE(line->attachments, nullptr);
    ASSERT_EQ(line->attachments->getChildCount(), 1);
    entityBase *fill = line->attachments->children.back();
    EXPECT_EQ(fill->type, ENTITY_TYPE_ADDITIONAL);
    EXPECT_EQ(fill->pen, line->pen);
    EXPECT_EQ(selectedOnly(), fill);
    EXPECT_FALSE(testProject()->projectSaved);

    testProject()->projectSaved = true;
    canvas->SelectElement(nullptr, false);
    canvas->SelectElement(line, true);
    clickTool(order, false);
    ASSERT_EQ(line->attachments->getChildCount(), 2);
    EXPECT_EQ(line->attachments->children.back()->type, ENTITY_TYPE_POSTPROC);
    EXPECT_FALSE(testProject()->projectSaved);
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
    if (windowCreation().interactivePlugin)
        mouse(wxEVT_RIGHT_DOWN, 10, 10);
    ASSERT_EQ(elementCount(), 1);
    auto *target = dynamic_cast<entityPrimary *>(lastElement());
    ASSERT_NE(target, nullptr);
    canvas->SelectElement(nullptr, false);
    canvas->SelectElement(target, true);
    canvas->UpdateElementPanel();
    ASSERT_TRUE(windowToolBar()->GetToolEnabled(serial->toolId));

    testProject()->projectSaved = true;
    clickTool(serial, false);
    ASSERT_NE(target->input, nullptr);
    EXPECT_EQ(target->input->type, ENTITY_TYPE_INPUT);
    EXPECT_FALSE(windowToolBar()->GetToolEnabled(serial->toolId));
    EXPECT_FALSE(testProject()->projectSaved);
}

// Switching the view mode ends a creation: a half-drawn element cannot be
// finished in another view; what was drawn stays, as an ordinary element of
// a changed project. An armed tool is disarmed.
TEST_F(addElementsTest, SwitchingTheViewDropsTheCreation)
{
    struct switchCase {
        const char *file;
        int presses; // 0: armed only
    };
    const switchCase cases[] = {
        {"libellipse.so", 1}, {"libpolyline.so", 2}, {"libellipse.so", 0}, {"libpolyline.so", 0}};
    for (const switchCase &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.presses));
        vadoExternalIOLib *lib = need(primaryPluginLibs, c.file);
        ASSERT_NE(lib, nullptr);
        testProject()->projectSaved = true;
        clickTool(lib, true);
        for (int i = 0; i < c.presses; ++i) {
            mouse(wxEVT_LEFT_DOWN, 5 + 10 * i, 5);
            mouse(wxEVT_MOTION, 8 + 10 * i, 7, true);
        }
        ASSERT_EQ(elementCount(), c.presses ? 1 : 0);
        ASSERT_EQ(windowCreation().interactiveElement != nullptr, c.presses != 0);

        entityBase *half = windowCreation().interactiveElement;
        canvasSwitcher()->SetViewMode(VIEW_FRONT);
        EXPECT_EQ(elementCount(), c.presses ? 1 : 0);
        if (c.presses) {
            EXPECT_EQ(lastElement(), half);
        }
        EXPECT_TRUE(idle());
        EXPECT_FALSE(toggled(lib));
        EXPECT_EQ(testProject()->projectSaved, c.presses == 0);
        canvasSwitcher()->SetViewMode(VIEW_TOP);

        // Presses select again instead of creating.
        const int before = elementCount();
        mouse(wxEVT_LEFT_DOWN, 50, 50);
        mouse(wxEVT_LEFT_UP, 50, 50);
        EXPECT_EQ(elementCount(), before);
        canvas->SelectElement(nullptr, false);
        testProject()->rootGroup->removeAll(true);
    }
}

TEST_F(addElementsTest, SwitchingTheViewWithoutACreationKeepsEverything)
{
    vadoExternalIOLib *rectangle = need(primaryPluginLibs, "librectangle.so");
    ASSERT_NE(rectangle, nullptr);
    clickTool(rectangle, true);
    mouse(wxEVT_LEFT_DOWN, 10, 20);
    ASSERT_TRUE(idle());
    ASSERT_EQ(elementCount(), 1);
    entityBase *made = lastElement();
    ASSERT_EQ(selectedOnly(), made);
    testProject()->projectSaved = true;

    canvasSwitcher()->SetViewMode(VIEW_FRONT);
    canvasSwitcher()->SetViewMode(VIEW_TOP);
    EXPECT_EQ(elementCount(), 1);
    EXPECT_EQ(lastElement(), made);
    EXPECT_EQ(selectedOnly(), made);
    EXPECT_TRUE(idle());
    EXPECT_FALSE(toggled(rectangle));
    EXPECT_TRUE(testProject()->projectSaved);
}

// The half-drawn element deleted by other means (the tree, the menu): the
// next mouse event ends the creation without touching the freed element.
TEST_F(addElementsTest, DeletedHalfDrawnElementEndsTheCreation)
{
    const wxEventType nextEvents[] = {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_RIGHT_DOWN};
    for (wxEventType next : nextEvents) {
        SCOPED_TRACE(next);
        vadoExternalIOLib *ellipse = need(primaryPluginLibs, "libellipse.so");
        ASSERT_NE(ellipse, nullptr);
        record(ellipse, true);
        clickTool(ellipse, true);
        mouse(wxEVT_LEFT_DOWN, 0, 0);
        entityBase *half = windowCreation().interactiveElement;
        ASSERT_NE(half, nullptr);
        const std::string deleted = "delete_instance(" + std::to_string(half->serial) + ")";
        canvas->SelectElement(nullptr, false);
        testProject()->rootGroup->removeChild(half, true);
        ASSERT_EQ(elementCount(), 0);
        const std::string before = callLog(ellipse);
        ASSERT_NE(before.find(deleted), std::string::npos) << before;

        mouse(next, 6, 4, next == wxEVT_MOTION);
        const std::string after = callLog(ellipse);
        record(ellipse, false);
        EXPECT_EQ(after, before); // nothing more reached the plug-in
        EXPECT_TRUE(idle());
        EXPECT_FALSE(toggled(ellipse));
        EXPECT_EQ(elementCount(), 0);
        if (next == wxEVT_RIGHT_DOWN) {
            // The creation was already over: the click is an ordinary one.
            windowTestHost().popupAnswer = countPopup;
            mouse(wxEVT_RIGHT_UP, 6, 4);
            windowTestHost().popupAnswer = nullptr;
        }
    }
}

// The same, when another element of the same plug-in has since come to
// live at the freed address: it is not taken for the half-made one.
TEST_F(addElementsTest, AnotherElementAtTheSameAddressIsNotTheHalfDrawnOne)
{
    vadoExternalIOLib *ellipse = need(primaryPluginLibs, "libellipse.so");
    ASSERT_NE(ellipse, nullptr);
    clickTool(ellipse, true);
    mouse(wxEVT_LEFT_DOWN, 0, 0);
    mouse(wxEVT_MOTION, 10, 5, true);
    mouse(wxEVT_LEFT_UP, 10, 5);
    ASSERT_TRUE(idle());
    entityBase *finished = lastElement();
    ASSERT_NE(finished, nullptr);
    const uint32_t pointsBefore = finished->pointCount;

    clickTool(ellipse, true);
    mouse(wxEVT_LEFT_DOWN, 30, 30);
    entityBase *half = windowCreation().interactiveElement;
    ASSERT_NE(half, nullptr);
    canvas->SelectElement(nullptr, false);
    testProject()->rootGroup->removeChild(half, true);
    // What an allocator reusing the address would leave behind.
    windowCreation().interactiveElement = finished;

    record(ellipse, true);
    mouse(wxEVT_MOTION, 60, 60, true);
    mouse(wxEVT_LEFT_UP, 60, 60);
    const std::string log = callLog(ellipse);
    record(ellipse, false);
    EXPECT_EQ(log.find("mouse_event"), std::string::npos) << log;
    EXPECT_TRUE(idle());
    EXPECT_FALSE(toggled(ellipse));
    EXPECT_EQ(finished->pointCount, pointsBefore);
}

} // namespace

// A saved rectangle whose width has a fourth decimal, opened again: clicking
// it, hovering over it and showing its panel change neither the width nor
// the project's saved state.
TEST_F(addElementsTest, SelectingAReopenedRectangleChangesNothing)
{
    vadoExternalIOLib *rectangle = need(primaryPluginLibs, "librectangle.so");
    ASSERT_NE(rectangle, nullptr);
    clickTool(rectangle, true);
    mouse(wxEVT_LEFT_DOWN, 10, 20);
    mouse(wxEVT_LEFT_UP, 10, 20);
    entityBase *made = lastElement();
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->pairs, nullptr);
    // The corner handle gives the width a fourth decimal.
    made->pairs[0].x0 = made->points[0].x + 24.7648;
    rectangle->vado_finish_interaction(made, 0);
    testProject()->rootGroup->updateGeometriesAndRefresh(testProject(), made, false, nullptr);
    const double width = made->points[1].x - made->points[0].x;
    ASSERT_NEAR(width, 24.7648, 1e-9);

    const wxString path = folder() + "/rectangle" + MainWin::ProjectExtension();
    ASSERT_TRUE(canvas->SaveProject(path, testProject(), false));
    canvas->SelectElement(nullptr, false);
    ASSERT_TRUE(canvas->LoadProject(path, testProject()));
    testProject()->projectSaved = true;
    entityBase *opened = lastElement();
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(opened->plugin, rectangle);
    const double x = opened->points[0].x + 1, y = (opened->points[0].y + opened->points[2].y) / 2;
    EXPECT_NEAR(opened->points[1].x - opened->points[0].x, width, 1e-9);
    EXPECT_TRUE(testProject()->projectSaved);

    mouse(wxEVT_MOTION, x, y);
    mouse(wxEVT_LEFT_DOWN, x, y);
    mouse(wxEVT_LEFT_UP, x, y);
    mouse(wxEVT_MOTION, x + 0.5, y);
    for (int i = 0; i < 5; ++i)
        wxYield();
    EXPECT_EQ(selectedOnly(), opened);
    EXPECT_NEAR(opened->points[1].x - opened->points[0].x, width, 1e-9);
    EXPECT_TRUE(testProject()->projectSaved);
}
