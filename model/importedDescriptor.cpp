#include "model/importedDescriptor.h"

#include "model/hostServices.h"

#include <wx/string.h>

entityDescriptor *importedDescriptor()
{
    static entityDescriptor *shared = nullptr;
    if (!shared) {
        shared = new entityDescriptor(0);
        *shared->name = host().translate("Imported");
    }
    return shared;
}

entityDescriptor *hatchDescriptor()
{
    static entityDescriptor *shared = nullptr;
    if (!shared)
        shared = new entityDescriptor(0);
    // Named at every use: the first may come before the translations.
    *shared->name = host().translate("Hatch");
    return shared;
}
