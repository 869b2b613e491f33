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
class projectData;
class vadoExternalIOLib;

class pluginServices {
public:
    virtual ~pluginServices();

    // entityBase::bindPlugin: binds an element to the library with exactly
    // this path among the libraries of its kind (primary, additional,
    // post-processing or data-input elements: "priplugins", "addplugins",
    // "postplugins", "inputplugins"), creates its instance and, on success,
    // gives it the library's descriptor and sets
    // element->pluginInstanceCreated. RESULT_NOT_FOUND when no library of
    // that kind has the path; the library's code when it refused the
    // instance. A stored path has a trailing ".dll" (any case) mapped to
    // ".so" and "\" to "/" before the comparison. Binding also sets `page`
    // (the library's panel) and registers the refresh callback once the
    // instance exists. When the instance is refused `plugin` stays set but
    // no instance exists, and no plug-in call is ever made for the element.
    // The caller then hands stored data with setLoadedData (which selects
    // the element with reason 0 itself).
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
    // It calls vado_select (element, capabilities, 0) first, then
    // vado_set_parameters (element, length, data, 1) (result 0) or
    // vado_set_loaded_data (element, length, data) (its result).
    virtual int setLoadedData(entityBase *element, const void *data, uint32_t length);

    // The library's relative path (folder, "/", file name) under which the
    // project file names it; empty for an unknown library.
    virtual wxString libraryPath(const vadoExternalIOLib *library);

    // Holds (hold true) or releases the parameter page of the library with
    // this path among the primary element plug-ins: while held, the panel
    // that an instance put into the parameter notebook stays there for the
    // library's next instances and leaves when the last hold ends (see
    // vadoExternalIOLib::holdPage). Nothing for an unknown library.
    virtual void holdLibraryPage(const wxString &libraryPath, bool hold);

    // vado_set_parameters (element, 40, params, 0): the motion of a motion
    // element. RESULT_NOT_FOUND when the element has no instance or its
    // library lacks the entry point; otherwise 0.
    virtual int setMotionParameters(entityBase *element, const motionParams &params);
    // vado_trigger_input (input, step), when the library exports it.
    virtual void triggerInput(entityBase *input, int step);
    // Whether the element's library exports vado_trigger_input.
    virtual bool exportsTriggerInput(const entityBase *input);
    // Whether the element's library exports both vado_get_bin_value and
    // vado_release_bin_data.
    virtual bool exportsBinData(const entityBase *element);
    // vado_get_bin_value (element, output, block); RESULT_NOT_FOUND without
    // both entry points.
    virtual int getBinValue(entityBase *element, uint32_t *output, void **block);
    // vado_release_bin_data (element, output), when both are exported.
    virtual void releaseBinData(entityBase *element, uint32_t output);
    // vado_continuous_stream (element); false when not exported.
    virtual bool continuousStream(entityBase *element);
    // vado_do_interaction / vado_finish_interaction (element, pair index),
    // when exported.
    virtual void doInteraction(entityBase *element, int pairIndex);
    virtual void finishInteraction(entityBase *element, int pairIndex);
    // notifyElementPlugins for the four lists in the order primary,
    // additional, post-processing, data input: every library that exports
    // vado_set_config_info receives its own copy of the device record. For
    // the card (callback id 10) the copy carries the project's pilot-laser
    // port bit and 0 at offset 0x0E; for a motion controller (2 or 3) the id
    // in callbackId.
    virtual void notifyDeviceConfig(projectData *project, const deviceConfigInfo &record, int callbackId);
};

// The installed services; never null.
pluginServices &plugins();
// Installs services (the caller keeps ownership); null restores the defaults.
void setPluginServices(pluginServices *services);
