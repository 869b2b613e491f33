#pragma once

// Popup menus of the canvases and the element tree. The entry the user
// picks comes back as a value and is carried out by the window's own
// command code, so that a menu shown by one window never lands in the
// handler of another window whose commands use the same ids.

class wxMenu;
class wxWindow;

// The chosen entry's id, wxID_NONE when the menu was dismissed. Shows the
// menu at the pointer, or asks the hook when one is set.
int choosePopupEntry(wxWindow *window, wxMenu &menu);

// Replaces the user in tests: given the window and the built menu, returns
// the id to carry out (or wxID_NONE). Null restores the real popup.
using popupMenuHook = int (*)(wxWindow *window, wxMenu &menu);
void setPopupMenuHook(popupMenuHook hook);
