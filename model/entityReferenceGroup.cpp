/*
 * Keeps a child list of borrowed elements: adding and removing touch only the list's pointers, so
 * the group that owns the elements stays responsible for destroying them.
 */
#include "model/entityReferenceGroup.h"

#include "model/hostServices.h"

entityReferenceGroup::entityReferenceGroup(projectData *project, entityBase *parent) : entityGroup(project, parent)
{
    type = ENTITY_TYPE_REFERENCE_GROUP;
    name = host().translate("Reference Group");
}

entityReferenceGroup::~entityReferenceGroup()
{
    removeTreeItem();
    // Emptied before the base class destructor runs, which then finds no children here.
    children.clear();
}

void entityReferenceGroup::removeChild(entityBase *element, bool)
{
    children.remove(element);
}

int entityReferenceGroup::addChild(entityBase *element, entityDescriptor *, bool, bool)
{
    if (element)
        children.push_back(element);
    return static_cast<int>(children.size());
}

void entityReferenceGroup::removeAll(bool)
{
    children.clear();
}

void entityReferenceGroup::detachChild(entityBase *element, bool)
{
    children.remove(element);
}
