#pragma once

// The frame that the canvas's small edit dialogs share: a vertical box
// holding a content panel (which takes all free height) above the standard
// button row, and a grid-bag sizer with 4-pixel gaps on the panel for the
// dialog's labels and fields. The dialogs end through endEditDialog, which
// closes a modal loop with the code or, when the dialog is not shown
// modally (tests answer it in place of the user), keeps the code as the
// dialog's return code and hides it.

class wxDialog;
class wxGridBagSizer;
class wxPanel;

// Builds the frame on the dialog; buttons are the flags of
// wxDialog::CreateButtonSizer (wxOK, wxCANCEL). Returns the content panel;
// *grid receives its sizer.
wxPanel *buildEditDialogFrame(wxDialog *dialog, long buttons, wxGridBagSizer **grid);

void endEditDialog(wxDialog *dialog, int code);
