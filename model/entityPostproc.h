#pragma once

// A post-processing tool (type 3): an element plug-in that changes the
// transformed geometry of the primary element or group it is attached to.
// It is a member of its owner's attachments group and its parent is that
// owner.

#include "model/entityBase.h"

class entityPostproc : public entityBase {
public:
    entityPostproc(projectData *project, entityBase *parent);
};
