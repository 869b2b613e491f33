#pragma once

// A reference group (type 10): a group whose list refers to elements that
// belong to some other group. The move group builds one per repetition of
// its contents, so the same elements appear again elsewhere without being
// copied. Adding, removing, detaching and clearing never create or destroy
// the referenced elements (nor anything they own), and the bounding box is
// whatever its user gives it. Translating, rotating and scaling act on the
// referenced elements themselves.

#include "model/entityGroup.h"

class entityReferenceGroup : public entityGroup {
public:
    // Named "Reference Group"; with a parent it has the "Group" descriptor.
    entityReferenceGroup(projectData *project, entityBase *parent);
    // Unlinks every reference, destroying none.
    ~entityReferenceGroup() override;

    // Unlinks every occurrence of the element; destroy is ignored: the
    // element and what it owns stay alive. No box or matrix update.
    void removeChild(entityBase *element, bool destroy) override;
    // Appends a reference; returns the new number of references. No naming,
    // descriptor, tree item, box, matrix or flags.
    int addChild(entityBase *element, entityDescriptor *elementDescriptor, bool addToTree, bool select) override;
    // Unlinks every reference; the box is kept.
    void removeAll(bool destroy) override;
    // Unlinks every occurrence; the tree item stays. No box or matrix update.
    void detachChild(entityBase *element, bool removeTreeItem) override;
};
