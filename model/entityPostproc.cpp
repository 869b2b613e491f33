/*
 * Construction only sets the type tag; all behaviour comes from entityBase.
 */
#include "model/entityPostproc.h"

entityPostproc::entityPostproc(projectData *project, entityBase *parent) : entityBase(project, parent)
{
    type = ENTITY_TYPE_POSTPROC;
}
