#pragma once

// The device output's boxes (opening the devices, loading the IO plug-ins,
// the plug-ins' error reports) are the host's (hostServices::
// showDeviceMessage). Only the GUI thread shows boxes; work on a worker
// thread hands its message over here.

#include "model/hostServices.h"

#include <wx/string.h>

// From any thread: shows the message on the GUI thread (at once when called
// there), without a parent window.
void showDeviceMessageLater(deviceMessageKind kind, const wxString &message);
