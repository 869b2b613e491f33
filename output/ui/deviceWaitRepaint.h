#pragma once

// While the window thread waits for a device plug-in within its bound, the
// windows are repainted: the dialog that waits, and whatever was uncovered
// or changed, do not freeze for seconds. Only pending repaints run; no
// input, close or other handler of any window runs inside the wait.

// Installs the repaint as the device waits' hook (start-up; tests).
void installDeviceWaitRepaint();
