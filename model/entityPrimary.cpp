#include "model/entityPrimary.h"

#include "model/entityGroup.h"
#include "model/hostServices.h"

entityPrimary::entityPrimary(projectData *project, entityBase *parent)
    : entityBase(project, parent), attachments(nullptr), input(nullptr)
{
    type = ENTITY_TYPE_PRIMARY;
}

entityPrimary::~entityPrimary()
{
    removeTreeItem();
    delete attachments;
    attachments = nullptr;
    delete input;
    input = nullptr;
}

wxFileOffset entityPrimary::save(projectData *, wxFile *, const char *)
{
    return wxInvalidOffset;
}

void entityPrimary::saveAttachments(projectData *, wxFile *) {}

entityBase *entityPrimary::getInput() const
{
    return type == ENTITY_TYPE_PRIMARY ? input : nullptr;
}

void entityPrimary::setInput(entityBase *newInput, entityDescriptor *inputDescriptor, bool addToTree, bool select)
{
    if (type != ENTITY_TYPE_PRIMARY)
        return;
    if (input && input != newInput)
        delete input;
    input = newInput;
    if (!newInput || !addToTree)
        return;
    if (newInput->name.empty() && inputDescriptor && inputDescriptor->name)
        newInput->name = *inputDescriptor->name;
    newInput->descriptor = inputDescriptor;
    host().addEntity(-1, newInput);
    if (select)
        host().selectEntityItem(newInput->treeItem);
}
