#pragma once

// The headless Process commands of the laser edition's main window, ready
// to be called from its menu handler (GUI thread):
//
//   Process > Increment  stepDataInputs (project, +1)
//   Process > Decrement  stepDataInputs (project, -1)
//   Process > Reset      stepDataInputs (project, 0)
//
// and the parts that the commands with windows (output/ui/processCommands.h:
// Simulate and Mark) are made of.

#include "model/dataInputSteps.h"

#include <wx/string.h>

class projectData;
class wxProgressDialog;

// Steps every data-input element of the project once (+1, -1, or 0 for
// reset) and brings the geometry of the elements they feed up to date (the
// element plug-ins recompute their text, active groups rebuild, the canvas
// is refreshed). The project counts as changed when anything was stepped,
// since the inputs' values are saved with it. Returns how many inputs were
// stepped. GUI thread only: before every mark pass the mark thread has it
// done here.
int stepDataInputs(projectData *project, int step);

// Simulate without windows: steps the data inputs by +1, then walks the
// root group with output off on a driver object that opens no device.
// Returns the walk's result (0, or the code of a project the walk refuses,
// already reported); *seconds receives the estimate.
int estimateProcessTime(projectData *project, wxProgressDialog *progress, double *seconds);

// estimateMessage (the text of the estimate): model/dataInputSteps.h.
