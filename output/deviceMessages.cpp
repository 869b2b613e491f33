#include "output/deviceMessages.h"

#include "model/hostServices.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include <cstdio>

deviceMessages::~deviceMessages() = default;

void deviceMessages::show(deviceMessageKind kind, const wxString &message, wxWindow *parent)
{
    const bool error = kind == deviceMessageKind::error;
    const wxString title = host().translate(error ? "Error" : "Warning");
    if (!wxTheApp) {
        // No application (a command-line run): the text goes to the
        // standard error stream instead of a box.
        std::fprintf(stderr, "%s: %s\n", static_cast<const char *>(title.utf8_str()),
                     static_cast<const char *>(message.utf8_str()));
        return;
    }
    wxMessageBox(message, title, wxOK | (error ? wxICON_ERROR : wxICON_EXCLAMATION), parent);
}

namespace {
deviceMessages defaultSink;
deviceMessages *installedSink = nullptr;
}

deviceMessages &deviceMessageSink() { return installedSink ? *installedSink : defaultSink; }

void setDeviceMessages(deviceMessages *sink) { installedSink = sink; }

void showDeviceMessageLater(deviceMessageKind kind, const wxString &message)
{
    // A wxString shares nothing with its copy in this build (no
    // reference counting in the Unicode build), so the copy may cross
    // threads.
    const wxString text(message.wc_str());
    host().callOnGuiThread([kind, text] { deviceMessageSink().show(kind, text, nullptr); });
}
