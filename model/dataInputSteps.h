#pragma once

// What both editions' Process commands share: handing a step to the
// data-input elements of a tree, bringing the elements they feed up to
// date, and the text of the estimated process time.

#include "model/walkLimits.h"

#include <wx/string.h>

#include <vector>

class entityBase;
class projectData;

// Hands the step (+1, -1, or 0 for reset) to every data-input element below
// the element whose plug-in takes steps, an input reached twice (through a
// reference group) only once. The primary elements whose input was stepped
// are appended to `stepped`. Returns how many inputs were stepped.
int triggerDataInputs(entityBase *element, int step, std::vector<entityBase *> *stepped);

// Recomputes, once each, the top-level elements above the stepped ones (the
// element plug-ins redo their text from the input), lets the active groups
// rebuild and marks the project changed: the inputs' values are saved with
// it. Nothing when the list is empty.
void updateSteppedElements(projectData *project, const std::vector<entityBase *> &stepped);

// "Estimated total process time: %f sec" (translated) with the seconds
// rounded half away from zero to six decimals, '.' as the decimal point
// whatever the locale.
wxString estimateMessage(double seconds);
