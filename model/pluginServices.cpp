/*
 * Supplies the model with plug-in services that do nothing, and holds the pointer to whichever
 * services are installed. Until setPluginServices is given an object, plugins() returns the
 * neutral one, so callers need no null check and see results such as RESULT_NOT_FOUND, false or an
 * empty string.
 */
#include "model/pluginServices.h"

#include "model/resultCodes.h"

pluginServices::~pluginServices() = default;

int pluginServices::bindPlugin(entityBase *, const wxString &)
{
    return RESULT_NOT_FOUND;
}
const entityDescriptor *pluginServices::libraryDescriptor(const vadoExternalIOLib *)
{
    return nullptr;
}
void pluginServices::select(entityBase *, int) {}
void pluginServices::recalculate(entityBase *) {}
void pluginServices::getCharOutput(entityBase *, wxString *) {}
bool pluginServices::exportsSetCharInput(const entityBase *)
{
    return false;
}
void pluginServices::setCharInput(entityBase *, wxString *) {}
void pluginServices::deleteInstance(entityBase *) {}
int pluginServices::clonePluginState(entityBase *, entityBase *)
{
    return RESULT_NOT_FOUND;
}
const void *pluginServices::getSaveData(entityBase *, uint32_t *length)
{
    // The length is cleared along with the null result, so a caller that looks only at the length
    // finds no data.
    if (length)
        *length = 0;
    return nullptr;
}
int pluginServices::setLoadedData(entityBase *, const void *, uint32_t)
{
    return RESULT_NOT_FOUND;
}
wxString pluginServices::libraryPath(const vadoExternalIOLib *)
{
    return wxString();
}
void pluginServices::holdLibraryPage(const wxString &, bool) {}
int pluginServices::setMotionParameters(entityBase *, const motionParams &)
{
    return RESULT_NOT_FOUND;
}
void pluginServices::triggerInput(entityBase *, int) {}
bool pluginServices::exportsTriggerInput(const entityBase *)
{
    return false;
}
bool pluginServices::exportsBinData(const entityBase *)
{
    return false;
}
int pluginServices::getBinValue(entityBase *, uint32_t *, void **)
{
    return RESULT_NOT_FOUND;
}
void pluginServices::releaseBinData(entityBase *, uint32_t) {}
bool pluginServices::continuousStream(entityBase *)
{
    return false;
}
void pluginServices::doInteraction(entityBase *, int) {}
void pluginServices::finishInteraction(entityBase *, int) {}
void pluginServices::notifyDeviceConfig(projectData *, const deviceConfigInfo &, int) {}

namespace {
pluginServices noPlugins;
// Not owned: an installed object must stay alive until it is replaced.
pluginServices *installedPlugins = &noPlugins;
} // namespace

pluginServices &plugins()
{
    return *installedPlugins;
}

// Passing null brings back the neutral services, which is how an owner withdraws its object before
// destroying it. The pointer is changed without a lock.
void setPluginServices(pluginServices *services)
{
    installedPlugins = services ? services : &noPlugins;
}
