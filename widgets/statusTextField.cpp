/*
 * Passes texts to a status bar and remembers the lasting one to restore later.
 */
#include "widgets/statusTextField.h"

#include <wx/statusbr.h>

void statusTextField::show(const wxString &text, bool temporary)
{
    wxString shown = text;
    if (!temporary)
        defaultText = text;
    else if (text.empty())
        shown = defaultText;
    if (bar)
        bar->SetStatusText(shown, 1);
}

void statusTextField::showPosition(const wxString &text)
{
    // Fields count from 0, so index 2 needs three.
    if (bar && bar->GetFieldsCount() > 2)
        bar->SetStatusText(text, 2);
}
