#pragma once

// A primary element (type 1): geometry of an element plug-in or imported
// vectors. It owns an attachments group (its additional-geometry and
// post-processing elements) and can have a data-input member. Every group
// derives from it, so groups have attachments too.

#include "model/entityBase.h"

class entityPrimary : public entityBase {
public:
    entityPrimary(projectData *project, entityBase *parent);
    // Removes the tree item, then deletes the attachments group (with every
    // attachment) and the data-input member.
    ~entityPrimary() override;

    // Writes the ENTY chunk: the element as ENTP, its data-input member as
    // ENTI, then its attachments. The chunk id is not used.
    wxFileOffset save(projectData *project, chunkWriter *out, const char *chunkId) override;
    // Writes the attachments as ENTA (additional geometry) and ENTO
    // (post-processing) chunks, in list order; other kinds are not written.
    virtual void saveAttachments(projectData *project, chunkWriter *out);

    // The data-input member of a primary element; none for other types.
    entityBase *getInput() const;
    // Primary elements only (other types ignore the call): the element
    // becomes the data-input member, replacing (and destroying) a previous
    // one. With addToTree an unnamed input takes the descriptor's name as it
    // is, gets the descriptor and is added to the element tree at the end,
    // selected with select.
    void setInput(entityBase *newInput, entityDescriptor *inputDescriptor, bool addToTree, bool select);

    entityGroup *attachments; // created on first need, without parent; owned
    entityBase *input; // the data-input member; owned
};
