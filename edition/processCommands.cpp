/*
 * Runs the process-time estimate behind a modal progress dialog, then reports either the time or
 * the error that stopped the walk.
 */
#include "edition/processCommands.h"

#if QV_EDITION_TOOL

#include "edition/dataProcessing.h"
#include "model/hostServices.h"
#include "model/resultCodes.h"

#include <wx/msgdlg.h>
#include <wx/progdlg.h>

#include <memory>

void simulateProcess(projectData *project, wxWindow *parent)
{
    double seconds = 0;
    int result;
    {
        // The inner block destroys the progress dialog before the error or information box opens.
        auto progress =
            std::make_unique<wxProgressDialog>(host().translate("Simulating process"), host().translate("..."), 100,
                                               parent, wxPD_APP_MODAL | wxPD_ELAPSED_TIME);
        result = estimateProcessTime(project, progress.get(), &seconds);
    }
    // A time for only part of the project would look like the whole one's.
    if (result != RESULT_OK && result != RESULT_NOT_FOUND) {
        // RESULT_NOT_FOUND does not come here: without a project or root group, the information
        // box shows an estimate of 0 seconds.
        host().showError(result, wxString());
        return;
    }
    wxMessageBox(estimateMessage(seconds), host().translate("Information"), wxOK | wxICON_INFORMATION, parent);
}

#endif // QV_EDITION_TOOL
