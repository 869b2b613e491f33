#pragma once

// The set-up of the selection, element tree and context menu tests: the
// real main window (commandsTestSupport.h), clicks at model points through
// a canvas's mouse dispatch, popup menus answered by a hook, and a main
// canvas that records the commands it is given.

#include "commandsTestSupport.h"

#include "app/EntityPanel.h"
#include "app/MainWin.h"
#include "model/entityAdditional.h"
#include "model/entityInput.h"
#include "model/hostCapabilities.h"

#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/toolbar.h>

#include <string>
#include <vector>

// A main canvas that records the element commands that reach it.
class recordingMainCanvas : public DrawCanvas {
public:
    recordingMainCanvas(wxWindow *parent, projectDocument &document) : DrawCanvas(parent, document, VIEW_TOP) {}
    void OnMenuCommand(wxCommandEvent &event) override { commands.push_back(event.GetId()); }
    std::vector<int> commands;
};

// What the popup hook saw and answers.
struct popupScript {
    int answer = wxID_NONE;
    int shown = 0;
    wxWindow *window = nullptr;
    std::vector<int> ids;
    std::vector<bool> enabled;
    std::vector<std::string> labels;
};

inline popupScript &popups()
{
    static popupScript script;
    return script;
}

inline int scriptedPopup(wxWindow *window, wxMenu &menu)
{
    popupScript &s = popups();
    ++s.shown;
    s.window = window;
    s.ids.clear();
    s.enabled.clear();
    s.labels.clear();
    for (wxMenuItem *item : menu.GetMenuItems()) {
        s.ids.push_back(item->GetId());
        s.enabled.push_back(item->IsEnabled());
        s.labels.push_back(item->GetItemLabelText().ToStdString());
    }
    return s.answer;
}

class selectionTest : public windowCommandsTest {
protected:
    void SetUp() override
    {
        windowCommandsTest::SetUp();
        popups() = popupScript();
        windowTestHost().popupAnswer = scriptedPopup;
        windowCreation().pointDragMode = false;
        windowCreation().interactivePlugin = nullptr;
        placeView(canvas);
    }

    void TearDown() override
    {
        if (recorder && canvasSwitcher()) {
            canvasSwitcher()->mainCanvas = realMain;
            recorder->Destroy();
            recorder = nullptr;
        }
        windowTestHost().popupAnswer = nullptr;
        if (testWindow()) {
            windowCreation().pointDragMode = false;
            windowCreation().interactivePlugin = nullptr;
            windowSelection().clearList();
        }
        windowCommandsTest::TearDown();
    }

    // A known scale: 4 pixels per millimetre, model 0 at pixel 200.
    static void placeView(DrawCanvasBase *view)
    {
        {
            canvasViewState shown = view->GetViewState();
            shown.zoom = 4;
            shown.offsetX = shown.offsetY = shown.offsetZ = 200;
            view->SetViewState(shown);
        }
    }

    // A press of the left button (with Ctrl when asked) at a model point,
    // through the view's mouse dispatch.
    static void click(DrawCanvasBase *view, double x, double y, double z, bool ctrl = false, bool shift = false)
    {
        int u = 0, v = 0;
        const int f = view->ParentHeight();
        switch (view->ViewKind()) {
        case VIEW_RIGHT:
            u = view->MmToPixelY(y);
            v = f - view->MmToPixelZ(z);
            break;
        case VIEW_FRONT:
            u = view->MmToPixelX(x);
            v = f - view->MmToPixelZ(z);
            break;
        default:
            u = view->MmToPixelX(x);
            v = f - view->MmToPixelY(y);
            break;
        }
        wxMouseEvent event(wxEVT_LEFT_DOWN);
        event.m_x = u;
        event.m_y = v;
        event.m_leftDown = true;
        event.m_controlDown = ctrl;
        event.m_shiftDown = shift;
        event.SetEventObject(view);
        view->OnMouseEvent(event);
    }

    static void rightClick(DrawCanvasBase *view)
    {
        wxMouseEvent event(wxEVT_RIGHT_UP);
        event.m_x = 10;
        event.m_y = 10;
        event.SetEventObject(view);
        view->OnMouseEvent(event);
    }

    // The main canvas replaced by one that records its commands.
    recordingMainCanvas *recordMainCanvas()
    {
        // A window has one property panel: the recorder builds none.
        recorder = new recordingMainCanvas(canvasSwitcher(), canvasSwitcher()->Document());
        recorder->Hide();
        realMain = canvasSwitcher()->mainCanvas;
        canvasSwitcher()->mainCanvas = recorder;
        return recorder;
    }

    // A primary element of one point.
    entityPrimary *addDot(const char *name, double x, double y, double z)
    {
        entityPrimary *element = addLine(name, x, y, x, y);
        element->points[0].z = z;
        element->pointCount = 1;
        element->updateGeometry(true);
        return element;
    }

    static std::vector<entityBase *> selected()
    {
        return std::vector<entityBase *>(windowSelection().children.begin(), windowSelection().children.end());
    }

    static bool menuEnabled(int id) { return testWindow()->GetMenuBar()->IsEnabled(id); }

    static bool treeSelected(const entityBase *element)
    {
        return element->treeItem.IsOk() && windowTree()->IsSelected(element->treeItem);
    }

    static std::vector<std::string> treeNames(const wxTreeItemId &parent)
    {
        std::vector<std::string> names;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = windowTree()->GetFirstChild(parent, cookie); item.IsOk();
             item = windowTree()->GetNextChild(parent, cookie))
            names.push_back(windowTree()->GetItemText(item).ToStdString());
        return names;
    }

    static std::vector<std::string> rootNames()
    {
        std::vector<std::string> names;
        for (entityBase *child : testProject()->rootGroup->children)
            names.push_back(child->name.ToStdString());
        return names;
    }

    recordingMainCanvas *recorder = nullptr;
    DrawCanvas *realMain = nullptr;
};
