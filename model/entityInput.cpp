/*
 * Tags a plain entityBase as an input element by type.
 */
#include "model/entityInput.h"

entityInput::entityInput(projectData *project, entityBase *parent) : entityBase(project, parent)
{
    type = ENTITY_TYPE_INPUT;
}
