/*
 * Asks the project document's questions and shows its errors in modal boxes, so each call returns
 * only when the user has answered.
 */
#include "app/guiDocumentUi.h"

#include "app/MainWin.h"
#include "canvas/DrawCanvas.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

int guiDocumentUi::ask(const wxString &message, const wxString &caption, long style)
{
    wxMessageDialog question(parent, message, caption, style);
    // ShowModal gives a window id, not wxYES; any answer but Yes, cancelling included, becomes
    // wxNO.
    return question.ShowModal() == wxID_YES ? wxYES : wxNO;
}

bool guiDocumentUi::chooseFile(const wxString &message, const wxString &directory, const wxString &fileName,
                               const wxString &wildcard, bool saving, wxString *path)
{
    wxFileDialog dialog(parent, message, directory, fileName, wildcard, saving ? wxFD_SAVE : wxFD_OPEN);
    // After a cancel *path keeps the caller's value.
    if (dialog.ShowModal() != wxID_OK)
        return false;
    *path = chosenFilePath(dialog);
    return true;
}

void guiDocumentUi::showError(const wxString &message, const wxString &caption)
{
    wxMessageDialog box(parent ? wxGetTopLevelParent(parent) : nullptr, message, caption,
                        wxOK | wxICON_ERROR | wxCENTRE);
    box.ShowModal();
}
