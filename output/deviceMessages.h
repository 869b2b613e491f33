#pragma once

// The message boxes of the device output: opening the devices, loading the
// IO plug-ins and the plug-ins' error reports. The default shows a modal
// wxWidgets box (title and text translated by the caller, except the
// title, which is translated here); tests install a recorder.
//
// Only the GUI thread shows boxes. Work on a worker thread hands its
// message to showDeviceMessageLater, which posts it to the GUI thread.

#include <wx/string.h>

class wxWindow;

enum class deviceMessageKind {
    error,   // title "Error", error icon
    warning  // title "Warning", exclamation icon
};

class deviceMessages {
public:
    virtual ~deviceMessages();
    // A modal box with an OK button; the message is shown as it is.
    virtual void show(deviceMessageKind kind, const wxString &message, wxWindow *parent);
};

// The installed sink; never null.
deviceMessages &deviceMessageSink();
// Installs a sink (the caller keeps ownership); null restores the default.
void setDeviceMessages(deviceMessages *sink);

// From any thread: shows the message on the GUI thread (at once when called
// there), without a parent window.
void showDeviceMessageLater(deviceMessageKind kind, const wxString &message);
