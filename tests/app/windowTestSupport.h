#pragma once

// Helpers of the tests that drive the main window: a plug-in library found by
// its file name, a menu command run as the menu bar runs it, with what GTK
// does after it, the fixtures that open the window, and a field of the
// parameter pages brought into view for a click.

#include "guiEnvironment.h"

#include "canvas/gtkNotebookSupport.h"

#include "canvas/DrawCanvas.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "model/entityBase.h"
#include "model/entityGroup.h"
#include "model/vadoExternalIOLib.h"
#include "widgets/toolkitLayout.h"

#include <wx/accel.h>
#include <wx/event.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/string.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <functional>
#include <memory>

// The loaded library of the list whose file is named so; null when none is.
inline vadoExternalIOLib *plugin(vadoExternalIOLibs *list, const char *file)
{
    if (list)
        for (vadoExternalIOLib *lib : list->libs)
            if (lib->path.EndsWith(wxString("/") + file))
                return lib;
    return nullptr;
}

// The loaded primary element plug-in whose file is named so.
inline vadoExternalIOLib *plugin(const char *file)
{
    return plugin(primaryPluginLibs, file);
}

// Runs the menu command in the test's main window, then the toolkit's events
// it leaves behind.
inline void runMenu(int id)
{
    wxCommandEvent command(wxEVT_MENU, id);
    testWindow()->OnMenu(command);
    runToolkitEvents();
}

// A window test's project as the laser edition starts it on a machine
// without devices: no test waits for a card that is not there.
class windowTest : public guiTest {
protected:
    void SetUp() override
    {
        guiTest::SetUp();
#if !QV_EDITION_TOOL
        defaultsWithoutDevices(testProject());
#endif
    }
};

// The main window opened and on the screen, with the element plug-ins loaded
// as start-up loads them; its elements go before it does.
class mainWindowTest : public windowTest {
protected:
    void SetUp() override
    {
        windowTest::SetUp();
        loadElementPlugins(testProject());
        window = openMainWindow();
        runToolkitEventsUntil([&] { return window->IsShownOnScreen() && window->GetClientSize().x > 0; }, 30);
    }
    void TearDown() override
    {
        forgetElements();
        windowTest::TearDown();
    }

    DrawCanvas *canvas() const { return canvasSwitcher()->GetMainCanvas(); }

    // Every element removed, after the focus has left the pages' fields
    // and the pages show none.
    void forgetElements()
    {
        if (!canvasSwitcher())
            return;
        windowTree()->SetFocus();
        runToolkitEvents();
        canvas()->SelectElement(nullptr, false);
        canvas()->UpdateElementPanel();
        testProject()->rootGroup->removeAll(true);
        runToolkitEvents();
    }

    // The element at the index among the top-level ones, in the root
    // group's order; null when there are fewer.
    entityBase *element(int index) const
    {
        int n = 0;
        for (entityBase *child : testProject()->rootGroup->children)
            if (n++ == index)
                return child;
        return nullptr;
    }

    // Shows the element's pages, as the program does.
    void show(int index)
    {
        canvas()->SelectElement(nullptr, false);
        canvas()->SelectElement(element(index), false);
        canvas()->UpdateElementPanel();
        runToolkitEvents();
    }

    // A click at the point of the screen, through the X server, once the
    // pointer has got there.
    void clickAt(const wxPoint &screen)
    {
        simulator.MouseMove(screen);
        runToolkitEventsUntil([&] { return wxGetMousePosition() == screen; }, 10);
        simulator.MouseClick();
        runToolkitEvents();
    }

    // A click on empty canvas, far from the elements, which lie about the
    // working area's middle; fails the test unless it leaves nothing
    // selected.
    void clickOnEmptyCanvas()
    {
        wxWindow *view = canvas();
        const wxSize size = view->GetClientSize();
        clickAt(view->ClientToScreen(wxPoint(size.x * 7 / 8, size.y * 7 / 8)));
        ASSERT_TRUE(runToolkitEventsUntil([&] { return windowSelection().getChildCount() == 0; }, 10));
    }

    // The menu command's key, through the X server.
    void pressAccelerator(int command)
    {
        wxMenuItem *item = window->GetMenuBar()->FindItem(command);
        ASSERT_NE(item, nullptr);
        std::unique_ptr<wxAcceleratorEntry> key(item->GetAccel());
        ASSERT_TRUE(key) << "the command has no key";
        int modifiers = wxMOD_NONE;
        if (key->GetFlags() & wxACCEL_CTRL)
            modifiers |= wxMOD_CONTROL;
        if (key->GetFlags() & wxACCEL_SHIFT)
            modifiers |= wxMOD_SHIFT;
        if (key->GetFlags() & wxACCEL_ALT)
            modifiers |= wxMOD_ALT;
        int code = key->GetKeyCode();
        if (code >= 'A' && code <= 'Z')
            code += 'a' - 'A';
        simulator.Char(code, modifiers);
    }

    // Clicks into the field, types over what it shows and presses Enter, as
    // a user does.
    void typeAndEnter(wxTextCtrl *field, const wxString &text);

    MainWin *window = nullptr;
    wxUIActionSimulator simulator;
};

// The page of the parameter notebook that holds the control, brought to the
// front; null when no page holds it.
inline wxWindow *pageToFront(wxWindow *control)
{
    wxNotebook *book = parameterNotebook();
    for (size_t i = 0; i < book->GetPageCount(); ++i)
        for (wxWindow *w = control; w; w = w->GetParent())
            if (w == book->GetPage(i)) {
                book->SetSelection(i);
                runToolkitEvents();
                return book->GetPage(i);
            }
    return nullptr;
}

// Scrolls the page, when it scrolls, so that the control stands at the top
// of its view.
inline void scrollToControl(wxWindow *page, wxWindow *control)
{
    auto *scrolled = dynamic_cast<scrolledPage *>(page);
    if (!scrolled)
        return;
    int unitX = 0, unitY = 0;
    scrolled->GetScrollPixelsPerUnit(&unitX, &unitY);
    wxPoint at;
    for (wxWindow *up = control; up && up != page; up = up->GetParent())
        at += up->GetPosition();
    at = scrolled->CalcUnscrolledPosition(at);
    scrolled->Scroll(unitX > 0 ? at.x / unitX : 0, unitY > 0 ? std::max(0, at.y - 8) / unitY : 0);
}

// The middle of a control of that size, in its own coordinates.
inline wxPoint middleOf(const wxSize &size)
{
    return wxPoint(size.x / 2, size.y / 2);
}

// Scrolls the page to the control and waits until the point within the
// control (given from its size, in its own coordinates) lies in the page's
// view; where that point then is on the screen. False when it does not get
// there.
inline bool scrolledIntoView(wxWindow *page, wxWindow *control, wxPoint &screen,
                             const std::function<wxPoint(const wxSize &)> &within = middleOf)
{
    scrollToControl(page, control);
    const wxRect view = page->GetScreenRect();
    return runToolkitEventsUntil(
        [&] {
            screen = control->ClientToScreen(within(control->GetSize()));
            return view.Contains(screen);
        },
        10);
}

// Brings the page that holds the field to the front and scrolls the field
// into view, as a user does before clicking it; where the point within the
// field then is on the screen.
inline bool fieldInView(wxWindow *field, wxPoint &screen,
                        const std::function<wxPoint(const wxSize &)> &within = middleOf)
{
    wxWindow *page = pageToFront(field);
    return page && scrolledIntoView(page, field, screen, within);
}

inline void mainWindowTest::typeAndEnter(wxTextCtrl *field, const wxString &text)
{
    wxPoint at;
    ASSERT_TRUE(fieldInView(field, at));
    clickAt(at);
    ASSERT_TRUE(runToolkitEventsUntil([&] { return wxWindow::FindFocus() == field; }, 10));
    field->SetSelection(-1, -1);
    runToolkitEvents();
    simulator.Text(text.utf8_string().c_str());
    ASSERT_TRUE(runToolkitEventsUntil([&] { return field->wxTextCtrl::GetValue() == text; }, 10));
    simulator.Char(WXK_RETURN);
    runToolkitEvents();
}
