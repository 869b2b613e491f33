#pragma once

// The Process commands of the tool edition's main window (GUI thread):
//
//   Process > Simulate   simulateProcess (project, main window)
//   Process > Increment  stepDataInputs (project, +1)   (edition/dataProcessing.h)
//   Process > Decrement  stepDataInputs (project, -1)
//   Process > Reset      stepDataInputs (project, 0)

class projectData;
class wxWindow;

// An application-modal progress dialog titled "Simulating process" while
// estimateProcessTime runs, then the estimate in an information box. A
// project the walk refuses shows its error instead of a time.
void simulateProcess(projectData *project, wxWindow *parent);
