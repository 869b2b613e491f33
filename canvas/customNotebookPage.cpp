/*
 * Wraps the handlers of a page's controls so that edits are noticed in one place. runEdit compares
 * the bytes of EditedState before and after the handler, marks the project when they differ, and
 * refreshes the page through SetEntity.
 */
#include "canvas/customNotebookPage.h"

#include "model/entityBase.h"
#include "model/projectData.h"

#include <wx/spinctrl.h>
#include <wx/textctrl.h>

customNotebookPage::customNotebookPage(wxWindow *notebook) : scrolledPage(notebook) {}

void customNotebookPage::SetEntity(entityBase *) {}

std::string customNotebookPage::EditedState() const
{
    return std::string();
}

void customNotebookPage::runEdit(wxObject *control, const std::function<void()> &handler)
{
    // An event raised inside a running edit goes straight to its handler; the outer call's
    // comparison covers its effect.
    if (editing || IsBeingDeleted()) {
        handler();
        return;
    }
    entityBase *shown = ShownEntity();
    const std::string before = shown ? EditedState() : std::string();
    editing = true;
    handler();
    editing = false;
    // A handler may end with another element shown (a selection it made);
    // that one was not edited here.
    if (!shown || ShownEntity() != shown || IsBeingDeleted())
        return;
    const bool changed = EditedState() != before;
    if (changed)
        markProjectChanged(shown->project);
    const bool typedInto = dynamic_cast<wxTextCtrl *>(control) || dynamic_cast<wxSpinCtrl *>(control);
    if (changed || typedInto)
        SetEntity(shown);
}
