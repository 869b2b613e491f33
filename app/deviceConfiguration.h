#pragma once

// The entry point of a device plug-in's own configuration dialog (laser
// edition), used by the hardware page's "Configure" buttons. The dialog is
// built from the plug-in's XML description (app/XMLDecoder).

#if !QV_EDITION_TOOL

class ExternalIOLib;
class projectData;
class wxColourDialog;
class wxWindow;
struct storedConfigBlock;

// Whether configureDevice can open a dialog at all.
bool deviceConfigurationAvailable();

// Opens the configuration dialog of the library for the device with the
// callback id (10 card, 2 and 3 the motion controllers): a configuration
// instance of the plug-in receives the stored block, the dialog shows its
// description, and after OK the block the plug-in returns replaces the
// stored one (kept when no copy can be made, which is reported). The
// instance is deleted at the end. False when no dialog was shown. Colour
// fields choose with sharedColours (null: a dialog of their own).
bool configureDevice(wxWindow *parent, ExternalIOLib *library, int callbackId, storedConfigBlock *block,
                     projectData *project, wxColourDialog *sharedColours);

#endif // !QV_EDITION_TOOL
