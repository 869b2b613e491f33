#pragma once

// Device setup (laser edition): turns the devices that the project names
// (the relative paths of their IO plug-ins) into their configuration
// records. For each named device a temporary plug-in instance receives the
// stored configuration block and fills the device's deviceConfigInfo in the
// project record; then the instance is deleted. A card's record sets the
// working area to the card's field, and every element plug-in that accepts
// configuration records receives a prepared copy of each usable record
// (pluginServices::notifyDeviceConfig; notifyElementPlugins does the work).
//
// The 3D test and the capability word that follow from the card's record
// are is3DAvailable and getHostCapabilities (model/hostCapabilities.h).
//
// GUI thread only; never while a job runs (the mark dialog is modal). The
// temporary instance's calls are made within the bound of deviceCalls.h: a
// device that does not answer is told about and treated as one that makes
// no instance.
// The tool edition has no device setup: these do nothing there.

#include "model/hostCapabilities.h"

class projectData;

// Closes and deletes the device driver (always, so that the next job opens
// the devices with the new settings), then sets up the card that the
// project names. True when the card's record was read and describes a card
// with a usable field: the working area then becomes fieldSize x 1000 um
// square with its upper-left corner at the field origin x 1000 um, and the
// element plug-ins receive the record with callback id 10. A record that
// could not be read or is not a card's clears the card's deviceKind. A
// card that cannot be found or instantiated (or a path shorter than three
// characters) leaves the record and the working area as they were.
bool setupScannerCard(projectData *project);

// Sets up motion controllers 1 and 2 the same way (no working area); a
// usable record reaches the element plug-ins with callback id 2 or 3.
void setupMotionControllers(projectData *project);

// The card, then the motion controllers; the card's result.
bool setupDevices(projectData *project);

// What the program's host does at the end of a successful load: runs the
// device setup when no device driver exists or when the file named other
// device plug-ins than the record held before.
void deviceSetupAfterLoad(projectData *project, bool devicePathsChanged);
