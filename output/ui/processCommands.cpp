/*
 * Runs each command from start to finish on the GUI thread, keeping its dialogs as local objects
 * that are gone when the function returns.
 */
#include "output/ui/processCommands.h"

#include "model/hostServices.h"
#include "model/resultCodes.h"
#include "output/jobCommands.h"
#include "output/ui/DlgMark.h"

#include <wx/msgdlg.h>
#include <wx/progdlg.h>

#include <memory>

void simulateProcess(projectData *project, wxWindow *parent)
{
    double seconds = 0;
    int result;
    {
        // The inner scope ends the application-modal progress dialog before the message box opens;
        // left alive, it would keep the other windows disabled meanwhile.
        auto progress = std::make_unique<wxProgressDialog>(host().translate("Simulating process"), "...", 100, parent,
                                                           wxPD_APP_MODAL | wxPD_ELAPSED_TIME);
        result = estimateProcessTime(project, progress.get(), &seconds);
    }
    if (result != RESULT_OK)
        return; // the walk has shown why
    wxMessageBox(estimateMessage(seconds), host().translate("Information"), wxOK | wxICON_INFORMATION, parent);
}

void showMarkDialog(wxWindow *parent, entityGroup *selection, projectData *project, markSettingsRecord &settings)
{
    DlgMark dialog(parent, selection, project, settings);
    dialog.ShowModal();
}
