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

    // Each top-level element that holds a stepped input is recomputed once
    // (its text comes from the input), then the active groups rebuild.
    std::vector<entityBase *> tops;
    std::unordered_set<entityBase *> seen;
    for (entityBase *element : stepped) {
        entityBase *top = element;
        for (int depth = 0; top->parent && top->parent != root && depth <= dataProcessing::MAX_WALK_DEPTH; ++depth)
            top = top->parent;
        if (seen.insert(top).second)
            tops.push_back(top);
    }
    for (entityBase *top : tops)
        root->updateGeometries(project, top, true, nullptr);
    root->recalculate(false);
    markProjectChanged();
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

wxString estimateMessage(double seconds)
{
    const double rounded = std::round(seconds * 1000000.0) / 1000000.0;  // half away from zero
    char digits[400];
    const auto written = std::to_chars(digits, digits + sizeof digits, rounded, std::chars_format::fixed, 6);
    const wxString number = written.ec == std::errc() ? wxString(digits, written.ptr - digits) : wxString("0.000000");
    wxString text = host().translate("Estimated total process time: %f sec");
    if (!text.Replace("%f", number, false))
        text << " " << number;
    return text;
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
