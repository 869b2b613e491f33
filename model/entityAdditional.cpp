/*
 * Constructs additional geometry over the base element's defaults.
 */
#include "model/entityAdditional.h"

entityAdditional::entityAdditional(projectData *project, entityBase *parent) : entityBase(project, parent), upToDate(1)
{
    // Replaces the base's ENTITY_TYPE_PLAIN, which clone and attachLoaded reject.
    type = ENTITY_TYPE_ADDITIONAL;
    treeExpanded = 0;
}
