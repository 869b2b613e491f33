/*
 * Manages the lifetime, saving and replacement of what a primary element owns: its data input and
 * its attachments group. Saving nests the element, its input and its attachments in one chunk. The
 * type tag decides whether the input is reachable, so derived types with another tag save none.
 */
#include "model/entityPrimary.h"

#include "model/chunkWriter.h"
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

wxFileOffset entityPrimary::save(projectData *projectRecord, chunkWriter *out, const char *)
{
    if (!out)
        return wxInvalidOffset;
    const uint64_t lengthField = out->beginChunk("ENTY");
    entityBase::save(projectRecord, out, "ENTP");
    if (entityBase *member = getInput())
        member->save(projectRecord, out, "ENTI");
    saveAttachments(projectRecord, out);
    out->endChunk(lengthField);
    // Results of the nested saves are ignored; a failure anywhere shows up here through the
    // writer's state.
    return out->failed() ? wxInvalidOffset : static_cast<wxFileOffset>(out->position());
}

void entityPrimary::saveAttachments(projectData *projectRecord, chunkWriter *out)
{
    if (!attachments || !out)
        return;
    for (entityBase *attachment : attachments->children) {
        if (attachment->type == ENTITY_TYPE_ADDITIONAL)
            attachment->save(projectRecord, out, "ENTA");
        else if (attachment->type == ENTITY_TYPE_POSTPROC)
            attachment->save(projectRecord, out, "ENTO");
    }
}

entityBase *entityPrimary::getInput() const
{
    return type == ENTITY_TYPE_PRIMARY ? input : nullptr;
}

void entityPrimary::setInput(entityBase *newInput, entityDescriptor *inputDescriptor, bool addToTree, bool select)
{
    if (type != ENTITY_TYPE_PRIMARY)
        return;
    // Passing the current input again keeps it alive; passing null destroys it and leaves the
    // element without one.
    if (input && input != newInput)
        delete input;
    input = newInput;
    // Ownership has already changed here; without addToTree the input's name and descriptor stay
    // untouched.
    if (!newInput || !addToTree)
        return;
    if (newInput->name.empty() && inputDescriptor && inputDescriptor->name)
        newInput->name = *inputDescriptor->name;
    newInput->descriptor = inputDescriptor;
    // Name and descriptor are set before the tree item is added, and selection needs that item.
    host().addEntity(-1, newInput);
    if (select)
        host().selectEntityItem(newInput->treeItem);
}
