#include "output/jobCommands.h"

#include "model/entityGroup.h"
#include "model/hostServices.h"
#include "model/projectData.h"
#include "model/resultCodes.h"
#include "output/DlgMark.h"
#include "output/dataProcessing.h"

#include <wx/msgdlg.h>
#include <wx/progdlg.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <vector>

int stepDataInputs(projectData *project, int step)
{
    if (!project || !project->rootGroup)
        return 0;
    entityGroup *root = project->rootGroup;
    dataProcessing local(project, nullptr);
    std::vector<entityBase *> stepped;
    const int count = local.triggerInputs(root, step, &stepped);
    if (count == 0)
        return 0;

    updateSteppedElements(project, stepped);
    return count;
}

int estimateProcessTime(projectData *project, wxProgressDialog *progress, double *seconds)
{
    *seconds = 0;
    if (!project || !project->rootGroup)
        return RESULT_NOT_FOUND;
    dataProcessing local(project, nullptr);
    stepDataInputs(project, +1);
    const int result = local.process(project->rootGroup, project, progress, false, -1);
    *seconds = local.getEstimatedTime();
    return result;
}

void simulateProcess(projectData *project, wxWindow *parent)
{
    double seconds = 0;
    int result;
    {
        auto progress = std::make_unique<wxProgressDialog>(host().translate("Simulating process"), "...", 100, parent,
                                                           wxPD_APP_MODAL | wxPD_ELAPSED_TIME);
        result = estimateProcessTime(project, progress.get(), &seconds);
    }
    if (result != RESULT_OK)
        return;  // the walk has shown why
    wxMessageBox(estimateMessage(seconds), host().translate("Information"), wxOK | wxICON_INFORMATION, parent);
}

void showMarkDialog(wxWindow *parent, entityGroup *selection, projectData *project)
{
    DlgMark dialog(parent, selection, project);
    dialog.ShowModal();
}
