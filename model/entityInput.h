#pragma once

// A data-input element (type 5): an element plug-in that hands text to its
// primary element. It is the primary element's input member and its parent
// is that element.

#include "model/entityBase.h"

class entityInput : public entityBase {
public:
    entityInput(projectData *project, entityBase *parent);
};
