#include "output/ui/deviceWaitRepaint.h"

#include <wx/thread.h>
#include <wx/toplevel.h>

// Paints at once and nothing else: the toolkit's events (clicks, keys,
// close requests) and the program's posted calls stay queued until the wait
// is over.
void repaintWindowsWhileWaiting()
{
    if (!wxIsMainThread())
        return;
    for (wxWindow *window : wxTopLevelWindows)
        if (window->IsShownOnScreen())
            window->Update();
}
