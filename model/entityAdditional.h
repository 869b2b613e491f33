#pragma once

// Additional geometry (type 2) that an element plug-in generates for a
// primary element or group. It is a member of its owner's attachments group
// and its parent is that owner.

#include "model/entityBase.h"

class entityAdditional : public entityBase {
public:
    entityAdditional(projectData *project, entityBase *parent);
    // Cleared whenever its owner is moved, rotated or scaled and when the
    // canvas invalidates the selection.
    uint8_t upToDate;
};
