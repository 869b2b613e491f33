/*
 * Shows a popup menu and returns the picked id; a hook, when set, answers first, even without a
 * window.
 */
#include "canvas/popupMenu.h"

#include <wx/menu.h>
#include <wx/window.h>

namespace {
popupMenuHook activeHook = nullptr;
}

int choosePopupEntry(wxWindow *window, wxMenu &menu)
{
    if (activeHook)
        return activeHook(window, menu);
    if (!window)
        return wxID_NONE;
    return window->GetPopupMenuSelectionFromUser(menu, wxDefaultPosition);
}

void setPopupMenuHook(popupMenuHook hook)
{
    activeHook = hook;
}
