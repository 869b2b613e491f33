// The tool edition's simulator: the estimate walk and the data-input steps.

#include "edition/dataProcessing.h"

#if QV_EDITION_TOOL

#include "model/dataInputSteps.h"
#include "model/elementGeometry.h"
#include "model/elementWalk.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/hostServices.h"
#include "model/penData.h"
#include "model/pluginServices.h"
#include "model/projectData.h"
#include "model/resultCodes.h"
#include "plugins/ioPluginInterface.h"
#include "tova.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The flag on a point describes the segment that leaves it, so the segment from point i-1 to point
// i is judged by point i-1.
bool jumpsAfter(const geometryPoint &p)
{
    return (p.flags & VADO_PT_JUMP) != 0;
}

// Seconds for a length in mm at a speed in um/s. A speed of 0 or less can
// only come from a file or a CSV row; it adds nothing.
double travelTime(double millimetres, int32_t speed)
{
    // The factor 1000 turns millimetres into the micrometres of the speed: 10 mm at 5000 um/s
    // gives 10 * 1000 / 5000 = 2 s.
    return speed > 0 ? millimetres * 1000.0 / speed : 0.0;
}

int32_t signedBE32(const uint8_t *at)
{
    // Each byte is widened before its shift, so a first byte of 0x80 or more cannot overflow a
    // signed int. The copy below keeps the bit pattern: FF FF FF FE reads as -2.
    const uint32_t value = uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]);
    int32_t result;
    std::memcpy(&result, &value, 4);
    return result;
}

bool isMotionReceiver(uint32_t output)
{
    return output == BIN_OUTPUT_CARD || output == BIN_OUTPUT_MOTION1 || output == BIN_OUTPUT_MOTION2;
}

} // namespace

double motionBlockTime(const uint8_t *block)
{
    if (!block)
        return 0;
    uint32_t length;
    std::memcpy(&length, block + 4, 4);
    // The length is tested first, so that the bytes behind the header are read only in a block
    // long enough to hold them.
    if (length < MOTION_BLOCK_SIZE || block[8] != BLOCK_TYPE_DEVICE || block[9] != BLOCK_MOTION ||
        !(block[MOTION_OFFSET_FLAGS] & 1))
        return 0;
    // The axes count as moving together, so the longest move decides: -5000 at speed 1000 and 4000
    // at speed 2000 give 5 s, not 7 s.
    double longest = 0;
    for (int axis = 0; axis < 8; ++axis) {
        const int64_t position = signedBE32(block + MOTION_OFFSET_POSITIONS + 4 * axis);
        const int64_t speed = signedBE32(block + MOTION_OFFSET_SPEEDS + 4 * axis);
        if (speed > 0)
            longest = std::max(longest, static_cast<double>(position < 0 ? -position : position) / speed);
    }
    return longest;
}

dataProcessing::dataProcessing(projectData *projectRecord, wxWindow *parentWindow)
    : estimatedTime(0), lastPosition{0, 0, 0}, project(projectRecord), parent(parentWindow)
{}

dataProcessing::~dataProcessing() = default;

int dataProcessing::process(entityBase *group, projectData *projectRecord, wxProgressDialog *progress, bool output,
                            int penIndex)
{
    return simulateTree(group, projectRecord, progress, output, penIndex, 0, 0, 0);
}

int dataProcessing::simulateTree(entityBase *element, projectData *projectRecord, wxProgressDialog *progress,
                                 bool output, int penIndex, double offsetX, double offsetY, double offsetZ)
{
    // A null record keeps the project the simulator already has.
    if (projectRecord)
        project = projectRecord;
    return walk(element, progress, output, offsetX, offsetY, offsetZ);
}

int dataProcessing::walk(entityBase *element, wxProgressDialog *progress, bool output, double x, double y, double z)
{
    if (!element)
        return RESULT_NOT_FOUND;
    // Which elements and copies count is the element walk's tool estimate
    // rule (model/elementWalk.h); a nesting too deep, a reference group that
    // refers to its own ancestor, or copy counts beyond the walk's limits
    // are no project to estimate.
    struct estimateVisitor : elementVisitor {
        // Being local to a member function, the visitor may call the simulator's private
        // walkElement and pulse.
        dataProcessing &simulator;
        wxProgressDialog *progress;
        bool output;
        estimateVisitor(dataProcessing &simulator, wxProgressDialog *progress, bool output)
            : simulator(simulator), progress(progress), output(output)
        {}
        int element(entityBase *element, const walkOffset &)
        {
            // Other types, such as groups, add no time themselves; RESULT_OK lets the walk go on.
            if (element->type != ENTITY_TYPE_PRIMARY && element->type != ENTITY_TYPE_ADDITIONAL)
                return RESULT_OK;
            return simulator.walkElement(element, progress, output);
        }
        // A primary element's additional geometry goes with it, at each of
        // its own copies.
        int nextAttachment(entityBase *attachment)
        {
            if (attachment)
                simulator.pulse(progress, attachment);
            return RESULT_OK;
        }
        int attachment(entityBase *attachment, const walkOffset &)
        {
            // Additional geometry goes straight to the path estimate: no device data is asked for
            // here, and nextAttachment does the progress pulse.
            return simulator.estimateElement(attachment, simulator.project, output);
        }
    } visitor(*this, progress, output);
    return walkElements(element, walkRules::toolEstimate(), visitor, walkOffset{x, y, z});
}

int dataProcessing::walkElement(entityBase *element, wxProgressDialog *progress, bool output)
{
    pulse(progress, element);
    const entityDescriptor *descriptor = element->descriptor;
    // Device data is timed before the geometry check, so an element that only delivers a motion
    // block still adds its time.
    if (descriptor && (descriptor->interfaceBits & DESCRIPTOR_IF_DEVICE_DATA))
        timeDeviceData(element, output);
    // Without geometry of its own, its additional geometry has nothing to
    // go with either.
    if (descriptor && (descriptor->flags & DESCRIPTOR_FLAG_NO_GEOMETRY))
        return WALK_SKIP_ATTACHMENTS;
    estimateElement(element, project, output);
    return RESULT_OK;
}

// Adds two things: the moves of a delivered motion block, and the time spent here asking the
// plug-in, which makes estimates vary slightly between runs.
void dataProcessing::timeDeviceData(entityBase *element, bool output)
{
    const double started = tova_util_get_time();
    if (plugins().exportsBinData(element)) {
        uint32_t receiver = 0;
        void *block = nullptr;
        if (plugins().getBinValue(element, &receiver, &block) == RESULT_OK && isMotionReceiver(receiver) && block &&
            !output)
            estimatedTime += motionBlockTime(static_cast<const uint8_t *>(block));
        // The release comes after motionBlockTime has read the block, and also runs when
        // getBinValue failed or the receiver is not a motion one.
        plugins().releaseBinData(element, receiver);
    }
    estimatedTime += tova_util_diff_time(started);
}

int dataProcessing::estimateElement(entityBase *element, projectData *projectRecord, bool output)
{
    if (projectRecord)
        project = projectRecord;
    // Elements skipped here, like those without a pen below, add no time and keep the delay sums
    // they had.
    if (!element || output || element->pointCount == 0 || !element->transformedPoints ||
        (element->flags & (ENTITY_FLAG_NOT_PROCESSED | ENTITY_FLAG_OUTPUT_BY_GROUP)))
        return RESULT_OK;
    const penData *pen = penFor(element);
    if (!pen)
        return RESULT_OK;
    const geometryPoint *p = element->transformedPoints;
    const uint32_t n = element->pointCount;
    if (n >= 2) {
        double onOff = 0, offOn = 0, corner = 0;
        // Each step looks at the segment that ends at point i. With five points of which only the
        // third has the jump flag, i = 2 adds one toolOnDelay and one inPolygonDelay, i = 3 adds
        // one toolOffDelay, and i = 1 and i = 4 add nothing.
        for (uint32_t i = 1; i < n; ++i) {
            if (!jumpsAfter(p[i - 1])) {
                if (jumpsAfter(p[i]))
                    onOff += pen->toolOnDelay;
                // A corner needs two marked segments in a row, hence the look two points back,
                // which i > 1 keeps inside the array.
                if (i > 1 && !jumpsAfter(p[i - 2]))
                    corner += pen->inPolygonDelay;
            } else if (!jumpsAfter(p[i])) {
                offOn += pen->toolOffDelay;
            }
        }
        // The sums are stored in the element itself, in the pen's microseconds. A copy visited
        // again overwrites them with its own result, while estimatedTime grows at each visit.
        element->markToJumpDelaySum = onOff;
        element->jumpToMarkDelaySum = offOn;
        element->cornerDelaySum = corner;
    }
    const double delays = element->cornerDelaySum + element->markToJumpDelaySum + element->jumpToMarkDelaySum;
    estimatedTime += travelTime(element->markLength, pen->markSpeed) + travelTime(element->jumpLength, pen->jumpSpeed) +
                     delays * 1e-6;
    // The lead-in from where the tool stands.
    const double dx = p[0].x - lastPosition[0], dy = p[0].y - lastPosition[1], dz = p[0].z - lastPosition[2];
    // As lastPosition stays at the origin, each element's lead-in is measured from there: a first
    // point at (3, 4, 0) is 5 mm away, 5 s at a jump speed of 1000 um/s.
    estimatedTime += travelTime(std::sqrt(dx * dx + dy * dy + dz * dz), pen->jumpSpeed);
    // This delay belongs to the lead-in and is not part of jumpToMarkDelaySum.
    estimatedTime += pen->toolOffDelay * 1e-6;
    return RESULT_OK;
}

const penData *dataProcessing::penFor(const entityBase *element) const
{
    // A null element is treated like one without a pen of its own.
    const int index = penIndexOrDefault(element ? element->pen : nullptr, project);
    return index < 0 ? nullptr : project->pens[static_cast<size_t>(index)];
}

int dataProcessing::triggerInputs(entityBase *element, int step, std::vector<entityBase *> *stepped)
{
    return triggerDataInputs(element, step, stepped);
}

void dataProcessing::pulse(wxProgressDialog *progress, entityBase *element)
{
    if (!progress)
        return;
    host().pulseProgress(progress, element->name);
}

// ---- the commands' headless parts -------------------------------------------------------------

int stepDataInputs(projectData *project, int step)
{
    if (!project || !project->rootGroup)
        return 0;
    dataProcessing simulator(project, nullptr);
    std::vector<entityBase *> stepped;
    simulator.triggerInputs(project->rootGroup, step, &stepped);
    // With nothing stepped, the function leaves before the update and the refresh, so the project
    // stays untouched.
    if (stepped.empty())
        return 0;
    // The number an input feeds, and the next estimate, follow the input.
    updateSteppedElements(project, stepped);
    host().refreshCanvas();
    return static_cast<int>(stepped.size());
}

// The seconds pointer must not be null, as it is written before any check.
int estimateProcessTime(projectData *project, wxProgressDialog *progress, double *seconds)
{
    *seconds = 0;
    if (!project || !project->rootGroup)
        return RESULT_NOT_FOUND;
    // The inputs move before the walk, so the estimate sees their new values; each simulation
    // therefore advances them by one step.
    stepDataInputs(project, +1);
    // Time accumulates in a simulator over its calls, so each estimate starts with a new one.
    dataProcessing simulator(project, nullptr);
    const int result = simulator.process(project->rootGroup, project, progress, false, -1);
    *seconds = simulator.getEstimatedTime();
    // After a refused walk the seconds may cover just part of the tree, so callers must check this
    // result first.
    return result;
}

#endif // QV_EDITION_TOOL
