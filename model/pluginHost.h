#pragma once

// The element plug-in host: the model's pluginServices carried out on the
// loaded element plug-in libraries, the registry of elements whose
// instance exists, and the refresh callback that every instance receives.
//
// No plug-in call is ever made for an element whose vado_create_instance did
// not succeed (or whose instance was deleted): every per-element call below
// checks the element's pluginInstanceCreated first.

#include "model/pluginServices.h"

class entityBase;
class projectData;

class pluginHost : public pluginServices {
public:
    int bindPlugin(entityBase *element, const wxString &libraryPath) override;
    const entityDescriptor *libraryDescriptor(const vadoExternalIOLib *library) override;
    wxString libraryPath(const vadoExternalIOLib *library) override;
    void select(entityBase *element, int reason) override;
    void recalculate(entityBase *element) override;
    void getCharOutput(entityBase *input, wxString *text) override;
    bool exportsSetCharInput(const entityBase *element) override;
    void setCharInput(entityBase *element, wxString *text) override;
    void deleteInstance(entityBase *element) override;
    int clonePluginState(entityBase *source, entityBase *copy) override;
    const void *getSaveData(entityBase *element, uint32_t *length) override;
    int setLoadedData(entityBase *element, const void *data, uint32_t length) override;
    void holdLibraryPage(const wxString &libraryPath, bool hold) override;
    int setMotionParameters(entityBase *element, const motionParams &params) override;
    void triggerInput(entityBase *input, int step) override;
    bool exportsTriggerInput(const entityBase *input) override;
    bool exportsBinData(const entityBase *element) override;
    int getBinValue(entityBase *element, uint32_t *output, void **block) override;
    void releaseBinData(entityBase *element, uint32_t output) override;
    bool continuousStream(entityBase *element) override;
    void doInteraction(entityBase *element, int pairIndex) override;
    void finishInteraction(entityBase *element, int pairIndex) override;
    void notifyDeviceConfig(projectData *project, const deviceConfigInfo &record, int callbackId) override;
};

// The one plug-in host, installed by loadElementPlugins.
pluginHost &elementPluginHost();

// The refresh callback handed to every instance with
// vado_set_refresh_callback. The element's parent is marked for
// recomputation, the geometry is brought up to date from the parent's
// top-level group and redrawn, the project counts as changed, and the
// plug-in gets vado_select (element, capabilities, 1). A call from another
// thread is handed to the GUI thread (and dropped there when the element's
// instance is gone by then); a call for an element without a live instance
// is ignored, and so is a call for an element whose callback is already
// running (the plug-in refreshing its panel from inside it).
void elementChangedCallback(projectData *project, entityBase *element);

// The registry of elements whose instance exists. Thread-safe.
void registerPluginInstance(entityBase *element);
void unregisterPluginInstance(entityBase *element);
bool hasPluginInstance(const entityBase *element);
