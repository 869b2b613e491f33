#pragma once

// While the window thread waits for a device plug-in within its bound, the
// windows are repainted: the dialog that waits, and whatever was uncovered
// or changed, do not freeze for seconds. Only pending repaints run; no
// input, close or other handler of any window runs inside the wait.

// Paints what is waiting to be painted in every window on screen (the
// host's whileWaitingForDevice); does nothing off the GUI thread.
void repaintWindowsWhileWaiting();
