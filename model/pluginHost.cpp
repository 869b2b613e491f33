/*
 * Passes the model's requests on to the loaded element plug-in libraries and brings the changes
 * that plug-ins report back into the model. Per-element requests go through instanceLibrary, which
 * yields a library only while the element's instance exists; without one they do nothing or return
 * a neutral answer. In the other direction, elementChangedCallback checks the mutex-guarded
 * registry of live elements, updates geometry and project state, and then selects the element in
 * its plug-in again. The registry can be used from several threads, while the set of running
 * refreshes has no lock and belongs to the GUI thread.
 */
#include "model/pluginHost.h"

#include "model/entityBase.h"
#include "model/entityGroup.h"
#include "model/entitySliceGroup.h"
#include "model/hostCapabilities.h"
#include "model/hostServices.h"
#include "model/projectData.h"
#include "model/resultCodes.h"
#include "model/vadoExternalIOLib.h"

#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <unordered_map>
#include <vector>

namespace {

// Elements whose instance exists, with their serial: an address that a new
// element reuses after a deletion is not mistaken for the old element.
std::mutex registryMutex;
std::unordered_map<const entityBase *, uint32_t> liveInstances;

// Elements whose refresh callback is running (GUI thread only).
std::set<const entityBase *> refreshing;

// Tells whether this very element is still registered, not merely one at the same address. If a
// call was queued for serial 7 and the address now belongs to an element with serial 9, the result
// is false. The pointer serves only as a key and is never dereferenced, so it may be stale.
bool liveWithSerial(const entityBase *element, uint32_t serial)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    auto found = liveInstances.find(element);
    return found != liveInstances.end() && found->second == serial;
}

// Leaves *serial untouched when the element is not registered. The serial comes from the registry
// rather than from the element, so a worker thread need not read an element that may already be
// gone.
bool serialOf(const entityBase *element, uint32_t *serial)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    auto found = liveInstances.find(element);
    if (found == liveInstances.end())
        return false;
    *serial = found->second;
    return true;
}

// The library of an element whose instance exists, or null: no plug-in call
// is made for an element without one.
vadoExternalIOLib *instanceLibrary(const entityBase *element)
{
    if (!element || !element->plugin || !element->pluginInstanceCreated)
        return nullptr;
    return element->plugin;
}

// Prefers the element's own project and falls back to the library's, so library must not be null
// when the element has no project.
uint32_t capabilitiesFor(const entityBase *element, const vadoExternalIOLib *library)
{
    return getHostCapabilities(element->project ? element->project : library->project);
}

// Hands a data block to an instance the way loaded data goes: select with
// reason 0, then vado_set_parameters (fromFile 1; its result is not used) or
// vado_set_loaded_data (its result).
int handOverData(vadoExternalIOLib *library, entityBase *element, const void *data, uint32_t length)
{
    // The select happens even if the library exports neither setter and the result is
    // RESULT_NOT_FOUND.
    library->vado_select(element, capabilitiesFor(element, library), SELECT_REASON_DATA);
    if (library->vado_set_parameters) {
        library->vado_set_parameters(element, length, data, 1);
        return RESULT_OK;
    }
    if (library->vado_set_loaded_data)
        return library->vado_set_loaded_data(element, length, data);
    return RESULT_NOT_FOUND;
}

// Marks an element as refreshing for the lifetime of the guard, so that each way out of the
// callback, an exception included, clears the mark. The set does not count entries: a second guard
// for the same element would clear the mark too early, which is why the caller tests the set
// first.
struct refreshGuard {
    const entityBase *element;
    explicit refreshGuard(const entityBase *e) : element(e) { refreshing.insert(e); }
    ~refreshGuard() { refreshing.erase(element); }
};

} // namespace

// Records the serial the element has at this moment, so the serial must be assigned before.
// Registering again overwrites the stored one.
void registerPluginInstance(entityBase *element)
{
    if (!element)
        return;
    std::lock_guard<std::mutex> lock(registryMutex);
    liveInstances[element] = element->serial;
}

void unregisterPluginInstance(entityBase *element)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    liveInstances.erase(element);
}

// Compares by address alone. Code that has kept a pointer across a possible deletion needs
// liveWithSerial instead.
bool hasPluginInstance(const entityBase *element)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    return liveInstances.count(element) != 0;
}

pluginHost &elementPluginHost()
{
    static pluginHost theHost;
    return theHost;
}

void elementChangedCallback(projectData *project, entityBase *element)
{
    if (!element)
        return;
    if (!host().onGuiThread()) {
        // Plug-ins may report from a worker of their own. The model and the
        // windows belong to the GUI thread: the call goes there, and is
        // dropped if the element's instance is gone by the time it runs.
        uint32_t serial = 0;
        if (!serialOf(element, &serial))
            return;
        // The lambda runs later, so the serial is compared again before the element is touched.
        // The repeated call then takes the GUI thread path below.
        host().callOnGuiThread([project, element, serial] {
            if (liveWithSerial(element, serial))
                elementChangedCallback(project, element);
        });
        return;
    }
    // This also stops a call that a plug-in makes from within vado_delete_instance, because
    // deleteInstance unregisters the element first.
    if (!hasPluginInstance(element))
        return;
    // A plug-in that refreshes its panel from vado_select may report the
    // change again; the update for this element is already running.
    if (refreshing.count(element))
        return;
    refreshGuard guard(element);

    // The element's own project wins over the one passed in; the argument counts only for an
    // element without a project.
    projectData *record = element->project ? element->project : project;
    const uint32_t capabilities = getHostCapabilities(record);
    entityBase *parent = element->parent;
    if (parent)
        parent->geometryValid = 0;
#if !QV_EDITION_TOOL
    // The copies of the element in the other slices of its slice group take
    // the same data.
    if (entitySliceGroup *slices = sliceGroupOf(element))
        slices->syncElementCopies(element);
#endif
    // A changed child affects the extent of its group, so the update starts at the parent, or at
    // the element itself when it has none. Without a project or root group there is no geometry to
    // update.
    if (record && record->rootGroup) {
        entityBase *from = parent ? parent : element;
        entityGroup::invalidateGeometry(from);
        record->rootGroup->updateGeometries(record, from, false, nullptr);
    }
    // Edits made in a plug-in's panel are edits of the project.
    markProjectChanged(record);
    // The select comes after the geometry update, so the plug-in refreshes against current values.
    // The guard is still held here, which turns a change reported from inside this select into a
    // no-op.
    vadoExternalIOLib *library = instanceLibrary(element);
    if (library)
        library->vado_select(element, capabilities, SELECT_REASON_REFRESH);
}

// Finds the library in the list for the element's kind and creates the instance. Binding again to
// the same library returns RESULT_OK without a second instance; a different library gives
// RESULT_INVALID_DATA and leaves the first binding as it is.
int pluginHost::bindPlugin(entityBase *element, const wxString &libraryPath)
{
    if (!element)
        return RESULT_NOT_FOUND;
    vadoExternalIOLibs *list = pluginListForKind(element->type);
    vadoExternalIOLib *library = list ? list->findByPath(nativeLibraryPath(libraryPath)) : nullptr;
    if (!library)
        return RESULT_NOT_FOUND;
    // An element is bound once; a second instance would orphan the first.
    if (element->pluginInstanceCreated)
        return element->plugin == library ? RESULT_OK : RESULT_INVALID_DATA;
    // The pointer alone does not make the element callable: instanceLibrary also requires
    // pluginInstanceCreated.
    element->plugin = library;
    return library->instantiate(element, true);
}

// The result points into the library object and must not be used after that object is deleted.
const entityDescriptor *pluginHost::libraryDescriptor(const vadoExternalIOLib *library)
{
    return library ? &library->descriptor : nullptr;
}

wxString pluginHost::libraryPath(const vadoExternalIOLib *library)
{
    return library ? library->path : wxString();
}

void pluginHost::select(entityBase *element, int reason)
{
    if (vadoExternalIOLib *library = instanceLibrary(element))
        library->vado_select(element, capabilitiesFor(element, library), reason);
}

// Entry points that a library may leave out are tested for null before the call, here and in the
// methods below.
void pluginHost::recalculate(entityBase *element)
{
    vadoExternalIOLib *library = instanceLibrary(element);
    if (library && library->vado_recalculate)
        library->vado_recalculate(element);
}

// Leaves the text as it was when there is no instance or no such export, so the caller should set
// a default first.
void pluginHost::getCharOutput(entityBase *input, wxString *text)
{
    vadoExternalIOLib *library = instanceLibrary(input);
    if (library && library->vado_get_char_output && text)
        library->vado_get_char_output(input, text);
}

// False for an element without an instance too, even if its library has the export.
bool pluginHost::exportsSetCharInput(const entityBase *element)
{
    const vadoExternalIOLib *library = instanceLibrary(element);
    return library && library->vado_set_char_input;
}

void pluginHost::setCharInput(entityBase *element, wxString *text)
{
    vadoExternalIOLib *library = instanceLibrary(element);
    if (library && library->vado_set_char_input && text)
        library->vado_set_char_input(element, text);
}

void pluginHost::deleteInstance(entityBase *element)
{
    vadoExternalIOLib *library = instanceLibrary(element);
    if (!library)
        return;
    // Unregistering and clearing the flag come before the plug-in call, so that callbacks or host
    // requests arising during the deletion already find no instance.
    unregisterPluginInstance(element);
    element->pluginInstanceCreated = 0;
    library->vado_delete_instance(element);
}

// Saves the source's state, creates an instance for the copy and feeds the saved bytes to it.
// Failures in the last two steps are reported to the user as well as returned, but the copy's
// plugin pointer, and an instance already created, are left for the caller to deal with.
int pluginHost::clonePluginState(entityBase *source, entityBase *copy)
{
    vadoExternalIOLib *library = instanceLibrary(source);
    if (!library || !copy)
        return RESULT_NOT_FOUND;

    library->vado_select(source, capabilitiesFor(source, library), SELECT_REASON_DATA);
    uint32_t length = 0;
    const void *data = library->vado_get_save_data(source, &length);
    // The block is the plug-in's and only valid until its next call; the
    // copy gets its own bytes.
    std::vector<uint8_t> bytes;
    if (data && length) {
        // Nothing in the copy has changed yet, so running out of memory here leaves it untouched.
        try {
            bytes.assign(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + length);
        } catch (const std::bad_alloc &) {
            host().showError(RESULT_NO_MEMORY, wxString());
            return RESULT_NO_MEMORY;
        }
    }

    copy->plugin = library;
    const wxString name = library->descriptor.name ? *library->descriptor.name : wxString();
    int result = library->instantiate(copy, false, true);
    if (result != RESULT_OK) {
        reportPluginResult(result, name);
        return result;
    }
    // An empty state is still handed over, as null with length 0. A library without either setter
    // therefore makes the clone fail with RESULT_NOT_FOUND.
    result = handOverData(library, copy, bytes.empty() ? nullptr : bytes.data(), static_cast<uint32_t>(bytes.size()));
    library->hidePage();
    if (result != RESULT_OK) {
        reportPluginResult(result, name);
        return result;
    }
    return RESULT_OK;
}

// Keeps pointer and length consistent: a null block reports length 0, and a block of length 0 is
// returned as null. The memory stays the plug-in's, so callers copy what they want to keep.
const void *pluginHost::getSaveData(entityBase *element, uint32_t *length)
{
    uint32_t size = 0;
    const void *data = nullptr;
    if (vadoExternalIOLib *library = instanceLibrary(element))
        data = library->vado_get_save_data(element, &size);
    if (!data)
        size = 0;
    if (length)
        *length = size;
    return size ? data : nullptr;
}

int pluginHost::setLoadedData(entityBase *element, const void *data, uint32_t length)
{
    vadoExternalIOLib *library = instanceLibrary(element);
    if (!library)
        return RESULT_NOT_FOUND;
    // Null data with a length of 12, say, reaches the plug-in as length 0, so it is not led to
    // read from null.
    if (!data)
        length = 0;
    return handOverData(library, element, data, length);
}

// Searches the primary list only; a path found in another list, or in none, has no effect.
void pluginHost::holdLibraryPage(const wxString &libraryPath, bool hold)
{
    vadoExternalIOLib *library =
        primaryPluginLibs ? primaryPluginLibs->findByPath(nativeLibraryPath(libraryPath)) : nullptr;
    if (!library)
        return;
    if (hold)
        library->holdPage();
    else
        library->releasePage();
}

int pluginHost::setMotionParameters(entityBase *element, const motionParams &params)
{
    vadoExternalIOLib *library = instanceLibrary(element);
    if (!library || !library->vado_set_parameters)
        return RESULT_NOT_FOUND;
    // The plug-in gets a pointer to a local copy, so writes to it cannot reach the caller's const
    // parameters. The copy ends with this call. The final 0 marks the block as not loaded from a
    // file, and no select precedes it.
    motionParams block = params;
    library->vado_set_parameters(element, sizeof block, &block, 0);
    return RESULT_OK;
}

void pluginHost::triggerInput(entityBase *input, int step)
{
    vadoExternalIOLib *library = instanceLibrary(input);
    if (library && library->vado_trigger_input)
        library->vado_trigger_input(input, step);
}

bool pluginHost::exportsTriggerInput(const entityBase *input)
{
    const vadoExternalIOLib *library = instanceLibrary(input);
    return library && library->vado_trigger_input;
}

// Both exports are required, because a block that was fetched must also be releasable.
bool pluginHost::exportsBinData(const entityBase *element)
{
    const vadoExternalIOLib *library = instanceLibrary(element);
    return library && library->vado_get_bin_value && library->vado_release_bin_data;
}

int pluginHost::getBinValue(entityBase *element, uint32_t *output, void **block)
{
    if (!exportsBinData(element) || !output || !block)
        return RESULT_NOT_FOUND;
    *output = 0;
    *block = nullptr;
    // Using element->plugin directly is fine here because exportsBinData has already checked it.
    // Both results were cleared above, so they hold defined values even if the plug-in sets
    // neither.
    return element->plugin->vado_get_bin_value(element, output, block);
}

void pluginHost::releaseBinData(entityBase *element, uint32_t output)
{
    if (exportsBinData(element))
        element->plugin->vado_release_bin_data(element, output);
}

bool pluginHost::continuousStream(entityBase *element)
{
    vadoExternalIOLib *library = instanceLibrary(element);
    return library && library->vado_continuous_stream && library->vado_continuous_stream(element) != 0;
}

void pluginHost::doInteraction(entityBase *element, int pairIndex)
{
    vadoExternalIOLib *library = instanceLibrary(element);
    if (library && library->vado_do_interaction)
        library->vado_do_interaction(element, pairIndex);
}

void pluginHost::finishInteraction(entityBase *element, int pairIndex)
{
    vadoExternalIOLib *library = instanceLibrary(element);
    if (library && library->vado_finish_interaction)
        library->vado_finish_interaction(element, pairIndex);
}

// Passes the same record to the four lists in a fixed order, primary libraries first and input
// libraries last.
void pluginHost::notifyDeviceConfig(projectData *project, const deviceConfigInfo &record, int callbackId)
{
    notifyElementPlugins(primaryPluginLibs, record, callbackId, project);
    notifyElementPlugins(additionalPluginLibs, record, callbackId, project);
    notifyElementPlugins(postprocPluginLibs, record, callbackId, project);
    notifyElementPlugins(inputPluginLibs, record, callbackId, project);
}
