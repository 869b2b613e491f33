#pragma once

// The project document's questions, file dialogs and messages as modal
// boxes and file dialogs of the program's windows.

#include "document/projectDocument.h"

class wxWindow;

class guiDocumentUi : public documentUi {
public:
    // Questions and file dialogs with this parent; error boxes with its
    // top-level window (the main window) as parent.
    explicit guiDocumentUi(wxWindow *parent) : parent(parent) {}
    int ask(const wxString &message, const wxString &caption, long style) override;
    bool chooseFile(const wxString &message, const wxString &directory, const wxString &fileName,
                    const wxString &wildcard, bool saving, wxString *path) override;
    void showError(const wxString &message, const wxString &caption) override;

private:
    wxWindow *parent;
};
