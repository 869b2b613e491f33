#pragma once

// What the screen shows, read back from the X server as the user sees it.

#include "canvas/gtkNotebookSupport.h"

#include <wx/image.h>
#include <wx/window.h>

// What the screen shows of the window's client area, read back from the X
// server: what the user sees, not what the program meant to draw.
inline wxImage shownOnScreen(wxWindow *window)
{
    const auto root = gtkQuery::call<void *(*)()>("gdk_get_default_root_window");
    const auto grab = gtkQuery::call<void *(*)(void *, int, int, int, int)>("gdk_pixbuf_get_from_window");
    const auto data = gtkQuery::call<unsigned char *(*)(void *)>("gdk_pixbuf_get_pixels");
    const auto stride = gtkQuery::call<int (*)(void *)>("gdk_pixbuf_get_rowstride");
    const auto channels = gtkQuery::call<int (*)(void *)>("gdk_pixbuf_get_n_channels");
    const auto unref = gtkQuery::call<void (*)(void *)>("g_object_unref");
    if (!root || !grab || !data || !stride || !channels || !unref)
        return wxImage();
    const wxPoint at = window->ClientToScreen(wxPoint(0, 0));
    const wxSize size = window->GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return wxImage();
    void *pixbuf = grab(root(), at.x, at.y, size.x, size.y);
    if (!pixbuf)
        return wxImage();
    wxImage image(size.x, size.y, false);
    const unsigned char *from = data(pixbuf);
    const int n = channels(pixbuf), row = stride(pixbuf);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const unsigned char *p = from + y * row + x * n;
            image.SetRGB(x, y, p[0], p[1], p[2]);
        }
    unref(pixbuf);
    return image;
}
