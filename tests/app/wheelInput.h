#pragma once

// The wheel and the pointer as a user works them, through the X server (the
// same fake input the toolkit's UI simulator sends): a real wheel notch is
// the press and release of button 4 (up) or 5 (down).

#include "canvas/gtkNotebookSupport.h"

#include <wx/bmpcbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <functional>
#include <string>
#include <vector>

// The X server's connection GDK uses.
inline void *xDisplay()
{
    const auto display = gtkQuery::call<void *(*)()>("gdk_display_get_default");
    const auto xOf = gtkQuery::call<void *(*)(void *)>("gdk_x11_display_get_xdisplay");
    return display && xOf && display() ? xOf(display()) : nullptr;
}

// One notch of the wheel where the pointer is; the toolkit has handled it
// when this returns (the server has answered a round trip sent after it,
// so its events wait in the connection). False when XTest cannot be
// reached.
inline bool turnWheel(bool down)
{
    const auto fake = gtkQuery::call<int (*)(void *, unsigned, int, unsigned long)>("XTestFakeButtonEvent");
    const auto sync = gtkQuery::call<int (*)(void *, int)>("XSync");
    void *display = xDisplay();
    if (!fake || !sync || !display)
        return false;
    const unsigned button = down ? 5 : 4;
    fake(display, button, 1, 0);
    fake(display, button, 0, 0);
    sync(display, 0);
    runToolkitEvents();
    return true;
}

// Moves the pointer to the point of the screen and waits until GTK has it
// there.
inline void pointerTo(const wxPoint &screen)
{
    wxUIActionSimulator simulator;
    simulator.MouseMove(screen);
    runToolkitEventsUntil([&] { return wxGetMousePosition() == screen; }, 10);
}

// Three notches of the wheel (down, down, up) with the pointer at the point
// of the screen, where nobody clicked: after each, changes (what changed,
// as text) must be empty. False, a failure, when the point is off the
// screen.
inline bool notchesChangeNothing(const wxPoint &point, const std::string &at,
                                 const std::function<std::string()> &changes)
{
    if (!wxDisplay(0u).GetGeometry().Contains(point)) {
        ADD_FAILURE() << at << ": off the screen";
        return false;
    }
    pointerTo(point);
    for (const bool down : {true, true, false}) {
        EXPECT_TRUE(turnWheel(down));
        EXPECT_EQ(changes(), "") << at << ": the wheel changed it";
    }
    return true;
}

// A control whose value GTK changes by the wheel.
inline bool wheelTurnsIt(wxWindow *w)
{
    return dynamic_cast<wxSpinCtrl *>(w) || dynamic_cast<wxSpinCtrlDouble *>(w) || dynamic_cast<wxChoice *>(w) ||
           dynamic_cast<wxComboBox *>(w) || dynamic_cast<wxBitmapComboBox *>(w) || dynamic_cast<wxSlider *>(w);
}

// Its value as text.
inline std::string wheelValueOf(wxWindow *w)
{
    if (auto *spin = dynamic_cast<wxSpinCtrl *>(w))
        return std::to_string(spin->GetValue());
    if (auto *spin = dynamic_cast<wxSpinCtrlDouble *>(w))
        return std::to_string(spin->GetValue());
    if (auto *slider = dynamic_cast<wxSlider *>(w))
        return std::to_string(slider->GetValue());
    if (auto *items = dynamic_cast<wxItemContainerImmutable *>(w))
        return std::to_string(items->GetSelection()) + " " + items->GetStringSelection().utf8_string();
    return std::string();
}

inline std::string controlName(wxWindow *w)
{
    return wxString(w->GetClassInfo()->GetClassName()).utf8_string() + " \"" + w->GetName().utf8_string() + "\"";
}

// The shown, enabled controls of the kind below the window (not inside
// other top-level windows).
inline void collectControls(wxWindow *window, const std::function<bool(wxWindow *)> &kind, std::vector<wxWindow *> &out)
{
    for (wxWindow *child : window->GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel())
            continue;
        if (kind(child) && child->IsEnabled())
            out.push_back(child);
        else
            collectControls(child, kind, out);
    }
}
