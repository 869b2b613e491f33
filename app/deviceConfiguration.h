#pragma once

// The entry point of a device plug-in's own configuration dialog (laser
// edition), used by the hardware page's "Configure" buttons. The dialog is
// built from the plug-in's XML description; until that builder exists the
// entry point reports itself unavailable, the buttons stay disabled and
// nothing opens.

#if !QV_EDITION_TOOL

class ExternalIOLib;
class projectData;
class wxWindow;
struct storedConfigBlock;

// Whether configureDevice can open a dialog at all.
bool deviceConfigurationAvailable();

// Opens the configuration dialog of the library for the device with the
// callback id (10 card, 2 and 3 the motion controllers), handing it the
// stored block and replacing the block with what the plug-in returns after
// OK. False when no dialog was shown.
bool configureDevice(wxWindow *parent, ExternalIOLib *library, int callbackId, storedConfigBlock *block,
                     projectData *project);

#endif // !QV_EDITION_TOOL
