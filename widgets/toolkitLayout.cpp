#include "widgets/toolkitLayout.h"

#include <wx/window.h>

#include <dlfcn.h>

namespace {

// GTK's headers are not a build dependency: its few functions needed here are
// taken from the toolkit that wxWidgets has loaded into the process (looked
// up on each call: a page changes seldom). Under another toolkit they are
// missing and nothing is done.
struct toolkitSize {
    int width, height;
};
struct toolkitRectangle {
    int x, y, width, height;
};

template <typename F> F toolkitFunction(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

} // namespace

void layOutAtOnce(wxWindow *window)
{
    using widgetTest = int (*)(void *);
    using preferredSize = void (*)(void *, void *, void *);
    using allocation = void (*)(void *, toolkitRectangle *);
    const auto mapped = toolkitFunction<widgetTest>("gtk_widget_get_mapped");
    const auto measure = toolkitFunction<preferredSize>("gtk_widget_get_preferred_size");
    const auto current = toolkitFunction<allocation>("gtk_widget_get_allocation");
    const auto allocate = toolkitFunction<allocation>("gtk_widget_size_allocate");
    if (!window || !mapped || !measure || !current || !allocate)
        return;
    void *widget = window->GetHandle();
    // A widget off the screen is not drawn before its layout.
    if (!widget || !mapped(widget))
        return;
    // GTK allocates only what it has measured; the room is the one the
    // parent gave the widget, which the next layout gives it again.
    toolkitSize least{};
    measure(widget, &least, nullptr);
    toolkitRectangle room{};
    current(widget, &room);
    allocate(widget, &room);
}
