#pragma once

// The Process commands of the laser edition's main window that open
// windows, ready to be called from its menu handler (GUI thread):
//
//   Process > Simulate   simulateProcess (project, main window)
//   Process > Mark       showMarkDialog (main window or canvas, the document's selection, project, mark settings)

class entityGroup;
class projectData;
struct markSettingsRecord;
class wxWindow;

// Process > Simulate: an application-modal progress dialog titled
// "Simulating process" while estimateProcessTime runs, then the estimate in
// an information box (a failure has shown its own error box instead).
void simulateProcess(projectData *project, wxWindow *parent);

// Process > Mark: the mark dialog, modal, on the selection group (the
// document's `selectionGroup`), starting from and keeping the document's
// mark settings; it opens the devices when no driver is open.
// Returns when the dialog was closed; its threads have ended by then, and
// the driver stays open.
void showMarkDialog(wxWindow *parent, entityGroup *selection, projectData *project, markSettingsRecord &settings);
