#pragma once

// The one shared descriptor named "Imported" (translated) that primary
// elements, images and scanner bitmaps without a plug-in library show in
// the element tree. Made on first use and kept for the whole run; no
// element owns it.

#include "plugins/pluginInterface.h"

entityDescriptor *importedDescriptor();
