// The host side of the element kind descriptor declared in the shared
// plug-in header.

#include "plugins/pluginInterface.h"

#include <wx/string.h>

#include <memory>
#include <new>

// Each descriptor holds its own two heap strings, freed by its destructor, while the images it
// points to are never deleted here.
entityDescriptor::entityDescriptor() : entityDescriptor(0) {}

entityDescriptor::entityDescriptor(uint8_t ownedFlag)
{
    // When the second allocation throws, the destructor does not run, so the smart pointer frees
    // the first string.
    std::unique_ptr<wxString> nameText(new wxString);
    std::unique_ptr<wxString> help(new wxString);
    name = nameText.release();
    helpText = help.release();
    reset(ownedFlag);
}

entityDescriptor::~entityDescriptor()
{
    delete name;
    delete helpText;
}

void entityDescriptor::reset(uint8_t ownedFlag)
{
    version = 1;
    toolbarImage = nullptr;
    treeIcon = nullptr;
    flags = 0;
    interfaceBits = 0;
    reserved = 0;
    owned = ownedFlag;
    unused[0] = unused[1] = unused[2] = 0;
}

entityDescriptor *entityDescriptor::clone() const
{
    entityDescriptor *copy = nullptr;
    try {
        // The 1 marks the copy as owned whatever the source's flag, so that flag is not copied
        // below.
        copy = new entityDescriptor(1);
        if (name)
            *copy->name = *name;
        if (helpText)
            *copy->helpText = *helpText;
    } catch (const std::bad_alloc &) {
        // Still null when the constructor threw; otherwise this frees the half-filled copy.
        delete copy;
        return nullptr;
    }
    copy->version = version;
    copy->toolbarImage = toolbarImage;
    copy->treeIcon = treeIcon;
    copy->flags = flags;
    copy->interfaceBits = interfaceBits;
    copy->reserved = reserved;
    return copy;
}
