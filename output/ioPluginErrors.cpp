/*
 * Turns a plug-in's failure number into the text of an error box. Asking and wording are separate
 * steps: collectPluginError questions the library and instance, while formatPluginError needs only
 * the finished report and so can run after the instance is gone. The show functions differ in
 * where the asking happens: showPluginError asks through askDevice, showPluginErrorLater asks on
 * the calling thread and passes the report to callOnGuiThread, and a caller may also collect first
 * and show the report later.
 */
#include "output/ioPluginErrors.h"

#include "model/hostServices.h"
#include "output/ExternalIOLib.h"
#include "output/dataProcessing.h"
#include "output/deviceCalls.h"

#include <cstring>

wxString getPluginErrorText(int code)
{
    // The first entry belongs to code 2, so code 7 reads texts[5]. The order and the twenty
    // entries must match the range test below; a null entry gets the unknown-error text.
    static const char *const texts[] = {
        /* 2 */ "Could not access required connection!",
        /* 3 */ "Could not access required device!",
        /* 4 */ "Requested feature is not supported by plug-in!",
        /* 5 */ nullptr,
        /* 6 */ "Requested IO is not supported by plug-in!",
        /* 7 */ "Could not allocate required resources!",
        /* 8 */ "Authentication failed, username/password did not match!",
        /* 9 */ nullptr,
        /* 10 */ "Conversion error, the given data have an illegal format and can't be converted!",
        /* 11 */ "Could not allocate enough memory!",
        /* 12 */ "Operation is still in progress, can't accept new data!",
        /* 13 */ "Could not receive data, transfer was interrupted or timeout occured!",
        /* 14 */ "Could not transmit data, transfer was interrupted or timeout occured!",
        /* 15 */ "Protocol error, invalid data could not be handled",
        /* 16 */ "Invalid input data or invalid input data format could not be handled by Plug-In",
        /* 17 */ nullptr,
        /* 18 */ "Could not create file, saving of data failed!",
        /* 19 */ "Could not open file, reading of data failed!",
        /* 20 */ "Could not write data into file, complete saving of data failed!",
        /* 21 */ "Could not read from file completely, loading of data failed!",
    };
    if (code >= 2 && code <= 21 && texts[code - 2])
        return host().translate(texts[code - 2]);
    // The number is filled in after the translation, so the lookup uses the fixed string and a
    // translation has to keep its %d.
    return wxString::Format(host().translate("An unknown error occured (%d)"), code);
}

pluginErrorReport collectPluginError(int code, ExternalIOLib *library, void *instance)
{
    pluginErrorReport report;
    report.code = code;
    if (!library)
        return report;
    report.libraryPath = library->libraryPath;
    // Looked up again rather than taken from the entry-point table.
    auto getName = reinterpret_cast<tova_get_name_fn>(tova_dlib_get_symbol(library->handle, "tova_get_name"));
    if (getName) {
        const char *name = getName();
        // At most 1600 bytes are scanned, room for 400 characters of up to four bytes each, so a
        // missing terminator cannot make the scan run on.
        if (name && *name)
            report.name = wxString::FromUTF8(name, strnlen(name, 4 * 400)).Left(400);
    }
    if (code == IO_ERR_PLUGIN_OWN) {
        auto getMessage = reinterpret_cast<tova_get_error_message_fn>(
            tova_dlib_get_symbol(library->handle, "tova_get_error_message"));
        if (getMessage && instance) {
            char buffer[IO_ERROR_MESSAGE_SIZE];
            // Zeroed first, so that a message written without a terminator still ends where the
            // plug-in stopped writing.
            std::memset(buffer, 0, sizeof buffer);
            if (getMessage(instance, static_cast<int>(sizeof buffer), buffer) == IO_OK) {
                buffer[sizeof buffer - 1] = 0; // a plug-in that filled all of it
                report.ownMessage = wxString::FromUTF8(buffer);
                report.hasOwnMessage = !report.ownMessage.empty();
            }
        }
    }
    return report;
}

wxString formatPluginError(const pluginErrorReport &report)
{
    const wxString name = report.name.empty() ? report.libraryPath : host().translate(report.name);
    wxString text;
    if (report.code == IO_ERR_PLUGIN_OWN)
        text = report.hasOwnMessage ? report.ownMessage : host().translate("An undefined error occurred");
    else
        text = getPluginErrorText(report.code);
    return name + ":\n" + text;
}

namespace {

// The report with plain copies of its texts, so that nothing is shared
// between the thread that asked the plug-in and the one that shows it.
pluginErrorReport ownCopy(pluginErrorReport report)
{
    // Each text goes through its wide characters into a new string; a text field added to the
    // report needs the same line here.
    report.name = wxString(report.name.wc_str());
    report.libraryPath = wxString(report.libraryPath.wc_str());
    report.ownMessage = wxString(report.ownMessage.wc_str());
    return report;
}

} // namespace

void showPluginError(int code, ExternalIOLib *library, void *instance, wxWindow *parent)
{
    // The plug-in is asked for its name and message like for anything
    // else, within the bound: a plug-in that does not answer is named in
    // the box that says so instead.
    pluginErrorReport report;
    if (library) {
        // The copy is made inside the asked function, so the report it returns already has its own
        // texts.
        auto ask = [code, library, instance] { return ownCopy(collectPluginError(code, library, instance)); };
        if (!askedInTime(library, askDevice(library, ask, &report), parent))
            return;
    } else {
        report = collectPluginError(code, nullptr, instance);
    }
    host().showDeviceMessage(deviceMessageKind::error, formatPluginError(report), parent);
}

pluginErrorReport collectPluginErrorToHand(int code, ExternalIOLib *library, void *instance)
{
    // Asks directly, without askDevice, so the caller waits for as long as the plug-in takes.
    return ownCopy(collectPluginError(code, library, instance));
}

void showPluginErrorReport(const pluginErrorReport &report, wxWindow *parent)
{
    host().showDeviceMessage(deviceMessageKind::error, formatPluginError(report), parent);
}

void showPluginErrorLater(int code, ExternalIOLib *library, void *instance)
{
    // Asked here and not in the lambda below, because the instance may be deleted before the GUI
    // thread gets to it.
    const pluginErrorReport report = ownCopy(collectPluginError(code, library, instance));
    host().callOnGuiThread(
        [report] { host().showDeviceMessage(deviceMessageKind::error, formatPluginError(report), nullptr); });
}
