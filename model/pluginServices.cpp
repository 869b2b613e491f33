#include "model/pluginServices.h"

#include "model/resultCodes.h"

pluginServices::~pluginServices() = default;

int pluginServices::bindPlugin(entityBase *, const wxString &) { return RESULT_NOT_FOUND; }
const entityDescriptor *pluginServices::libraryDescriptor(const vadoExternalIOLib *) { return nullptr; }
void pluginServices::select(entityBase *, int) {}
void pluginServices::recalculate(entityBase *) {}
void pluginServices::getCharOutput(entityBase *, wxString *) {}
bool pluginServices::exportsSetCharInput(const entityBase *) { return false; }
void pluginServices::setCharInput(entityBase *, wxString *) {}
void pluginServices::deleteInstance(entityBase *) {}
int pluginServices::clonePluginState(entityBase *, entityBase *) { return RESULT_NOT_FOUND; }
const void *pluginServices::getSaveData(entityBase *, uint32_t *length)
{
    if (length)
        *length = 0;
    return nullptr;
}
int pluginServices::setLoadedData(entityBase *, const void *, uint32_t) { return RESULT_NOT_FOUND; }

namespace {
pluginServices noPlugins;
pluginServices *installed = &noPlugins;
}

pluginServices &plugins() { return *installed; }

void setPluginServices(pluginServices *services) { installed = services ? services : &noPlugins; }
