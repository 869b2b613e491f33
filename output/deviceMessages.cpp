#include "output/deviceMessages.h"

void showDeviceMessageLater(deviceMessageKind kind, const wxString &message)
{
    // A wxString shares nothing with its copy in this build (no
    // reference counting in the Unicode build), so the copy may cross
    // threads.
    const wxString text(message.wc_str());
    host().callOnGuiThread([kind, text] { host().showDeviceMessage(kind, text, nullptr); });
}
