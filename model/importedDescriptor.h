#pragma once

// The one shared descriptor named "Imported" (translated) that primary
// elements, images and scanner bitmaps without a plug-in library show in
// the element tree. Made on first use and kept for the whole run; no
// element owns it.

#include "plugins/pluginInterface.h"

entityDescriptor *importedDescriptor();

// The one shared descriptor named "Hatch" (translated) of additional
// geometry without a library: the hatches a layer file brings, made by its
// reader and read back from project files. Made on first use and kept for
// the whole run; its tree icon is given by the windows' side.
entityDescriptor *hatchDescriptor();
