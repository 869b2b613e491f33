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
