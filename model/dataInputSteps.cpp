/*
 * Walks an element tree to step the data inputs of its primary elements, then refreshes the parts
 * of the project that hold them. triggerDataInputs collects the primaries whose input was stepped,
 * and updateSteppedElements takes that list afterwards, so the elements must still exist then.
 * estimateMessage is independent of both and builds a translated time text.
 */
#include "model/dataInputSteps.h"

#include "model/elementGeometry.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/hostServices.h"
#include "model/motionSteps.h"
#include "model/pluginServices.h"
#include "model/projectData.h"

#include <charconv>
#include <cmath>
#include <unordered_set>

namespace {

void stepInputs(entityBase *element, int step, int depth, std::unordered_set<const entityBase *> &seen,
                std::vector<entityBase *> *stepped, int &count)
{
    if (!element || vado_beyond_walk_depth(depth))
        return;
    if (isGroupElement(element)) {
        // The copies that a split or move group generates are rebuilt from
        // its contents after the step; stepping their inputs as well would
        // step a copy of the same input twice.
        const bool active = isActiveGroup(element);
        for (entityBase *child : static_cast<entityGroup *>(element)->children)
            if (!active || !child || child->serial != element->serial)
                stepInputs(child, step, depth + 1, seen, stepped, count);
        return;
    }
    if (element->type != ENTITY_TYPE_PRIMARY)
        return;
    entityBase *input = static_cast<entityPrimary *>(element)->input;
    // An input enters seen only after its plug-in is known to take steps; a second primary sharing
    // it is neither counted nor listed.
    if (!input || !plugins().exportsTriggerInput(input) || !seen.insert(input).second)
        return;
    plugins().triggerInput(input, step);
    ++count;
    if (stepped)
        stepped->push_back(element);
}

} // namespace

int triggerDataInputs(entityBase *element, int step, std::vector<entityBase *> *stepped)
{
    std::unordered_set<const entityBase *> seen;
    int count = 0;
    stepInputs(element, step, 0, seen, stepped, count);
    return count;
}

void updateSteppedElements(projectData *project, const std::vector<entityBase *> &stepped)
{
    if (stepped.empty() || !project || !project->rootGroup)
        return;
    entityGroup *root = project->rootGroup;
    std::unordered_set<entityBase *> done;
    for (entityBase *element : stepped) {
        entityBase *top = element;
        // Climbs to the ancestor directly below the root, so two stepped primaries in the same
        // top-level group cause one update. The depth limit bounds the climb.
        for (int depth = 0; top->parent && top->parent != root && !vado_beyond_walk_depth(depth); ++depth)
            top = top->parent;
        if (done.insert(top).second)
            root->updateGeometries(project, top, true, nullptr);
    }
    root->recalculate(false);
    markProjectChanged(project);
}

wxString estimateMessage(double seconds)
{
    const double rounded = std::round(seconds * 1e6) / 1e6; // halves away from zero
    // The largest double has 309 digits before the point; with a sign, the point and six decimals
    // that makes 317 characters, which fit here.
    char digits[400];
    const auto written = std::to_chars(digits, digits + sizeof digits, rounded, std::chars_format::fixed, 6);
    const wxString number = written.ec == std::errc() ? wxString(digits, written.ptr - digits) : wxString("0.000000");
    wxString text = host().translate("Estimated total process time: %f sec");
    // A translation without %f still gets the number, at its end.
    if (!text.Replace("%f", number, false))
        text << " " << number;
    return text;
}
