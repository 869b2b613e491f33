#pragma once

// What the element passes of every view share about attachments: the
// additional geometry of primary elements and groups is drawn with its
// owner, at the owner's copy offset.

#include "model/elementGeometry.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"

// Calls visit(attachment) for each additional-geometry attachment of a
// primary element or group, in list order.
template <typename Visit>
void forEachAdditional(entityBase *element, Visit visit)
{
    if (element->type != ENTITY_TYPE_PRIMARY && !isGroupElement(element))
        return;
    const entityGroup *attachments = static_cast<entityPrimary *>(element)->attachments;
    if (!attachments)
        return;
    for (entityBase *attachment : attachments->children) {
        if (attachment->type == ENTITY_TYPE_ADDITIONAL)
            visit(attachment);
    }
}
