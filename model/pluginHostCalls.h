#pragma once

// The host's side of the plug-in interface's host calls (vadoHostCalls):
// what an element plug-in may read and change of an element, handed to each
// library that asks for it when the library is loaded.

#include "plugins/pluginInterface.h"

// The one table of host calls; it lives as long as the program.
const vadoHostCalls *pluginHostCalls();
