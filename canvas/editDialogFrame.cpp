/*
 * Stacks a content panel over an optional button row, and closes such a dialog both inside and
 * outside a modal loop.
 */
#include "canvas/editDialogFrame.h"

#include <wx/dialog.h>
#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/sizer.h>

wxPanel *buildEditDialogFrame(wxDialog *dialog, long buttons, wxGridBagSizer **grid)
{
    auto *box = new wxBoxSizer(wxVERTICAL);
    dialog->SetSizer(box);
    auto *panel = new wxPanel(dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    box->Add(panel, 8192, 0, 0);
    if (wxSizer *row = dialog->CreateButtonSizer(buttons))
        box->Add(row, 0, wxEXPAND | wxALL, 5);
    auto *bag = new wxGridBagSizer(4, 4);
    panel->SetSizer(bag);
    if (grid)
        *grid = bag;
    return panel;
}

void endEditDialog(wxDialog *dialog, int code)
{
    // EndModal is valid only while a modal loop runs, so any other dialog takes the path below.
    if (dialog->IsModal()) {
        dialog->EndModal(code);
        return;
    }
    dialog->SetReturnCode(code);
    dialog->Hide();
}
