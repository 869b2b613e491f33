/*
 * Steps a project's data inputs and estimates its processing time without windows. Each command
 * uses a dataProcessing object of its own that lasts for the one call.
 */
#include "output/jobCommands.h"

#include "model/entityGroup.h"
#include "model/hostServices.h"
#include "model/projectData.h"
#include "model/resultCodes.h"
#include "output/dataProcessing.h"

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
    // Nothing steps the inputs back, so they stay one step further after each estimate.
    stepDataInputs(project, +1);
    // With -1 each element is timed with its own pen.
    const int result = local.process(project->rootGroup, project, progress, false, -1);
    *seconds = local.getEstimatedTime();
    return result;
}
