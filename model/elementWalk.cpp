#include "model/elementWalk.h"

#include <algorithm>

entityGroup *attachmentsOf(const entityBase *element)
{
    if (element->type == ENTITY_TYPE_PRIMARY || isGroupElement(element))
        return static_cast<const entityPrimary *>(element)->attachments;
    return nullptr;
}

bool walkCopyCounts(const entityBase *element, walkLimitPolicy policy, uint32_t counts[3])
{
    const uint32_t given[3] = {element->copiesX, element->copiesY, element->copiesZ};
    uint64_t total = 1;
    for (int axis = 0; axis < 3; ++axis) {
        counts[axis] = std::max<uint32_t>(given[axis], 1);
        if (counts[axis] > WALK_MAX_COPIES_PER_AXIS) {
            if (policy == walkLimitPolicy::refuse)
                return false;
            counts[axis] = WALK_MAX_COPIES_PER_AXIS;
        }
        total *= counts[axis];
    }
    // Clamping stops after the first WALK_MAX_COPIES_PER_ELEMENT copies
    // instead (elementWalk::forEachCopy).
    return policy == walkLimitPolicy::clamp || total <= WALK_MAX_COPIES_PER_ELEMENT;
}
