#include "output/ui/deviceWaitRepaint.h"

#include "output/deviceCalls.h"

#include <wx/thread.h>
#include <wx/toplevel.h>

namespace {

// Paints what is waiting to be painted in every window on screen, at once
// and nothing else: the toolkit's events (clicks, keys, close requests) and
// the program's posted calls stay queued until the wait is over.
void repaintWindows()
{
    if (!wxIsMainThread())
        return;
    for (wxWindow *window : wxTopLevelWindows)
        if (window->IsShownOnScreen())
            window->Update();
}

} // namespace

void installDeviceWaitRepaint() { setDeviceWaitHook(&repaintWindows); }
