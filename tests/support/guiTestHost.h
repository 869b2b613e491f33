#pragma once

// The host of the window tests: the program's own, with popup menus and
// the slice range dialog answered from the test's script and the end of
// the process recorded instead of carried out.

#include "support/scriptedHost.h"

#include "app/guiHostServices.h"

class guiTestHost : public scriptedHost<guiHostServices> {};

// The one instance of a test program.
inline guiTestHost &windowTestHost()
{
    static guiTestHost host;
    return host;
}
