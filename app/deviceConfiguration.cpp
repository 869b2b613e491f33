#include "app/deviceConfiguration.h"

#if !QV_EDITION_TOOL

bool deviceConfigurationAvailable() { return false; }

bool configureDevice(wxWindow *, ExternalIOLib *, int, storedConfigBlock *, projectData *) { return false; }

#endif // !QV_EDITION_TOOL
