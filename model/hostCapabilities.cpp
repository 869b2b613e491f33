/*
 * The edition is chosen at compile time, so a tool build never reads the project; otherwise the
 * capability word follows the 3D test, adding one flag.
 */
#include "model/hostCapabilities.h"

#include "model/projectData.h"

bool is3DAvailable(const projectData *project)
{
#if QV_EDITION_TOOL
    (void)project;
    return false;
#else
    if (!project)
        return true;
    return project->cardConfig.deviceKind == DEVICE_KIND_NONE || project->cardConfig.dimensions == 3;
#endif
}

uint32_t getHostCapabilities(const projectData *project)
{
#if QV_EDITION_TOOL
    (void)project;
    return 0;
#else
    return is3DAvailable(project) ? HOST_CAPABILITY_BASE | HOST_CAPABILITY_3D : HOST_CAPABILITY_BASE;
#endif
}
