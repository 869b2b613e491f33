#pragma once

// IO plug-in error numbers as the user sees them: the text of a number and
// the box that names the plug-in.

#include <wx/string.h>

class ExternalIOLib;
class wxWindow;

// The translated text of an IO error number: the table's text for 2 to 21
// (not 5, 9, 17), otherwise "An unknown error occured (%d)" with the code.
wxString getPluginErrorText(int code);

// What a plug-in said about one failure, collected on whatever thread saw
// it (the plug-in is asked right away, while the instance lives) and put
// into words later on the GUI thread.
struct pluginErrorReport {
    int code = 0;
    wxString name; // the plug-in's own name (untranslated), or empty
    wxString libraryPath; // shown when the plug-in has no name
    bool hasOwnMessage = false;
    wxString ownMessage; // code 17: the plug-in's message, shown as it is
};

// Asks the library for its name and, for code 17, the instance for its
// message (tova_get_error_message with a 200-byte buffer). Safe on any
// thread while the instance is alive.
pluginErrorReport collectPluginError(int code, ExternalIOLib *library, void *instance);

// collectPluginError with texts of the report's own, fit to be handed from
// the thread that asked to the GUI thread.
pluginErrorReport collectPluginErrorToHand(int code, ExternalIOLib *library, void *instance);

// name + ":\n" + text. The name is the plug-in's name translated, or its
// library path. Code 17 shows the plug-in's own message; when the plug-in
// has none (no tova_get_error_message, a failing call or an empty text),
// the translated "An undefined error occurred" stands in, so a failure is
// never left unreported.
wxString formatPluginError(const pluginErrorReport &report);

// The box: title "Error", error icon, OK, over the parent. GUI thread: the
// plug-in is asked within the bound of deviceCalls.h, and one that does
// not answer is told about (once) instead.
void showPluginError(int code, ExternalIOLib *library, void *instance, wxWindow *parent);
// The box for a report collected earlier (GUI thread), for a caller that
// had to ask the plug-in before ending its session.
void showPluginErrorReport(const pluginErrorReport &report, wxWindow *parent);
// The same from any thread: the plug-in is asked now, the box is shown on
// the GUI thread.
void showPluginErrorLater(int code, ExternalIOLib *library, void *instance);
