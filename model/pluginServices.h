#pragma once

// What the element model asks of the element plug-in host: binding an
// element to its library and the vado_ entry points of the library bound to
// an element. The plug-in host installs its implementation once the element
// plug-in libraries are loaded; until then the defaults below stand for "no
// library is loaded": binding finds nothing and every call does nothing.
//
// Each call that concerns an element reaches the library in the element's
// `plugin` field; the implementation computes the capability word at the
// time of the call (1 or 3 in the laser edition, 0 in the tool edition).

#include <wx/string.h>

#include <cstdint>

#include "plugins/pluginInterface.h"

class entityBase;
class vadoExternalIOLib;

class pluginServices {
public:
    virtual ~pluginServices();

    // entityBase::bindPlugin: binds a primary element to the primary library
    // with exactly this path, creates its instance and, on success, gives it
    // the library's descriptor and sets element->pluginInstanceCreated.
    // RESULT_NOT_FOUND when no library has the path.
    virtual int bindPlugin(entityBase *element, const wxString &libraryPath);

    // The library's own descriptor, or null.
    virtual const entityDescriptor *libraryDescriptor(const vadoExternalIOLib *library);

    // vado_select (element, capabilities, reason).
    virtual void select(entityBase *element, int reason);
    // vado_recalculate (element), when the library exports it.
    virtual void recalculate(entityBase *element);
    // vado_get_char_output (input, text), when the library exports it.
    virtual void getCharOutput(entityBase *input, wxString *text);
    // Whether the element's library exports vado_set_char_input.
    virtual bool exportsSetCharInput(const entityBase *element);
    // vado_set_char_input (element, text), when the library exports it.
    virtual void setCharInput(entityBase *element, wxString *text);
    // vado_delete_instance (element). The model calls it only for an element
    // whose instance was created (pluginInstanceCreated).
    virtual void deleteInstance(entityBase *element);

    // The plug-in part of entityBase::clone: gives the copy (whose `plugin`
    // is already set) its own instance restored from the source's save data,
    // reporting a failure through showError itself. Sets
    // copy->pluginInstanceCreated when the instance was made. Returns 0, or
    // the failing result code.
    virtual int clonePluginState(entityBase *source, entityBase *copy);

    // vado_get_save_data (element, &length): the instance's data for the
    // project file, owned by the plug-in (copy it before the next call).
    // Null with *length 0 when the element has no instance or no data.
    virtual const void *getSaveData(entityBase *element, uint32_t *length);
    // vado_set_loaded_data (element, data, length): hands data read from a
    // project file to the element's instance. Returns 0 or a result code.
    virtual int setLoadedData(entityBase *element, const void *data, uint32_t length);
};

// The installed services; never null.
pluginServices &plugins();
// Installs services (the caller keeps ownership); null restores the defaults.
void setPluginServices(pluginServices *services);
