// The job walk of the device driver: one pass over an element tree into the
// device blocks the card runs, in the order it must run them, or, with
// output off, the estimate of how long the pass would take.
//
// The walk reads the element tree without a lock: the modal mark dialog
// keeps the rest of the program from changing it while a job thread runs.
// The dialog may close under a job only while a device holds one of its
// block calls; every block the job hands over is its own, and a job that
// comes back from the device to a stop leaves without reading the tree
// again (sendBlock). It writes nothing into the elements.

#include "output/dataProcessing.h"

#include "model/dataInputSteps.h"
#include "model/elementGeometry.h"
#include "model/elementWalk.h"
#include "model/entityGroup.h"
#include "model/entityMoveGroup.h"
#include "model/entityPrimary.h"
#include "model/entitySplitGroup.h"
#include "model/hostServices.h"
#include "model/penData.h"
#include "model/pluginServices.h"
#include "model/projectData.h"
#include "model/resultCodes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<scannerBitmapReader> bitmapReader{nullptr};

uint32_t descriptorFlags(const entityBase *element)
{
    // An element without a descriptor counts as having no flags.
    return element->descriptor ? element->descriptor->flags : 0;
}

uint32_t interfaceBits(const entityBase *element)
{
    return element->descriptor ? element->descriptor->interfaceBits : 0;
}

bool jumpsAfter(const geometryPoint &p)
{
    return (p.flags & VADO_PT_JUMP) != 0;
}

// Seconds for a length in mm at a speed in um/s; a speed of 0 (or less)
// adds nothing rather than dividing by zero.
double travelTime(double millimetres, int32_t speed)
{
    return speed > 0 ? millimetres * 1000.0 / speed : 0.0;
}

double distance(double ax, double ay, double az, double bx, double by, double bz)
{
    const double x = bx - ax, y = by - ay, z = bz - az;
    return std::sqrt(x * x + y * y + z * z);
}

int deviceForReceiver(uint32_t receiver)
{
    switch (receiver) {
    case BIN_OUTPUT_CARD:
        return DEVICE_CARD;
    case BIN_OUTPUT_MOTION1:
        return DEVICE_MOTION1;
    case BIN_OUTPUT_MOTION2:
        return DEVICE_MOTION2;
    default:
        return -1;
    }
}

// The largest |position| / speed over the eight axes of a motion block.
double motionTime(const uint8_t *block)
{
    double longest = 0;
    for (int axis = 0; axis < 8; ++axis) {
        const double position = static_cast<int32_t>(loadU32(block + MOTION_OFFSET_POSITIONS + 4 * axis));
        const double speed = static_cast<int32_t>(loadU32(block + MOTION_OFFSET_SPEEDS + 4 * axis));
        if (speed > 0)
            longest = std::max(longest, std::fabs(position) / speed);
    }
    return longest;
}

// A result that ends the walk: passes on what is already a stop, turns any
// other failure into a stopped job.
bool isFailure(int result)
{
    return result != RESULT_OK;
}

// Calls run(first, last) for every run of the points p[0 .. n-1], in order:
// a run ends at a point with the jump flag, and at the last point. A stop
// seen before a run ends it with JOB_STOPPED, as does the first non-zero
// result of run.
template <typename Run> int forEachRun(const dataProcessing &driver, const geometryPoint *p, uint32_t n, Run run)
{
    uint32_t start = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (!jumpsAfter(p[i]) && i != n - 1)
            continue;
        if (driver.isStopped())
            return dataProcessing::JOB_STOPPED;
        if (const int result = run(start, i))
            return result;
        start = i + 1;
    }
    return RESULT_OK;
}

} // namespace

void setScannerBitmapReader(scannerBitmapReader reader)
{
    bitmapReader.store(reader);
}

// ---- one pass ---------------------------------------------------------------------------

int dataProcessing::process(entityBase *element, projectData *projectRecord, wxProgressDialog *progress, bool output,
                            int penIndex)
{
    if (projectRecord && projectRecord != project)
        project = projectRecord;
    beginPass();
    if (!element)
        return RESULT_NOT_FOUND;
    if (isStopped())
        return JOB_STOPPED;
    if (output && !discardBlocks && !isOpen(DEVICE_CARD))
        return JOB_STOPPED;

    int result = walk(element, progress, output, penIndex, 0, 0, 0);
    if (result == RESULT_OK && output)
        result = executeAndWait();
    if (result == RESULT_OK && (isStopped() || jobError() != 0))
        result = JOB_STOPPED;
    if (result != RESULT_OK && output && penIndex != -1 && pilotSwitchedOn) {
        // A pilot round that did not run to its end may have left the pilot
        // laser lit: switch it off and let the card run that at once.
        // Nothing else goes out after a stop.
        if (sendOutputState(false))
            sendExecuteOnly();
    }
    if (result != RESULT_OK && result != JOB_STOPPED && result != RESULT_NOT_FOUND && result != PILOT_SWITCH_FAILED)
        failJob(result);
    return result;
}

// A split or move group whose pieces or repetitions have no motions between
// them would mark them all at the same place on the workpiece: the job is
// refused, never cut short half-way.
static bool splitWithoutMotions(const entityBase *element)
{
    if (!element)
        return false;
    if (element->type == ENTITY_TYPE_SPLIT_GROUP)
        return static_cast<const entitySplitGroup *>(element)->motionMissing();
    if (element->type == ENTITY_TYPE_MOVE_GROUP)
        return static_cast<const entityMoveGroup *>(element)->motionMissing();
    return false;
}

int dataProcessing::walk(entityBase *element, wxProgressDialog *progress, bool output, int penIndex, double dx,
                         double dy, double dz)
{
    if (!element)
        return RESULT_NOT_FOUND;
    if (splitWithoutMotions(element))
        return failJob(RESULT_NOT_FOUND);
    // Which elements, copies and additional geometry a job marks is the
    // output rule of the element walk (model/elementWalk.h); the pilot
    // outline walks by the same rule. Beyond the walk's limits (nesting, a
    // reference group that refers to its own ancestor, copy counts) the job
    // is refused rather than marked with less than the project holds.
    struct jobVisitor : elementVisitor {
        dataProcessing &driver;
        wxProgressDialog *progress;
        bool output;
        int penIndex;

        jobVisitor(dataProcessing &driver, wxProgressDialog *progress, bool output, int penIndex)
            : driver(driver), progress(progress), output(output), penIndex(penIndex)
        {}
        int nextChild(entityBase *child)
        {
            if (driver.isStopped())
                return JOB_STOPPED;
            if (splitWithoutMotions(child))
                return driver.failJob(RESULT_NOT_FOUND);
            return RESULT_OK;
        }
        int element(entityBase *element, const walkOffset &at)
        {
            switch (element->type) {
            case ENTITY_TYPE_PRIMARY:
            case ENTITY_TYPE_ADDITIONAL:
                return driver.walkElement(element, progress, output, penIndex, at.x, at.y, at.z);
            case ENTITY_TYPE_SCANNER_BITMAP:
                return driver.sendBitmapElement(element, output, at.x, at.y);
            default:
                // Post-processing tools, data inputs and light-table images
                // have nothing to send.
                return RESULT_OK;
            }
        }
        // The additional geometry of a primary element goes with it.
        int nextAttachment(entityBase *attachment)
        {
            if (driver.isStopped())
                return JOB_STOPPED;
            if (attachment)
                driver.pulseProgress(progress, attachment->name);
            return RESULT_OK;
        }
        int attachment(entityBase *attachment, const walkOffset &at)
        {
            return driver.sendEntityVectors(attachment, driver.project, output, penIndex, at.x, at.y, at.z);
        }
        int refused() { return driver.failJob(RESULT_INVALID_DATA); }
    };
    jobVisitor visitor(*this, progress, output, penIndex);
    return walkElements(element, walkRules::output(), visitor, walkOffset{dx, dy, dz});
}

int dataProcessing::walkElement(entityBase *element, wxProgressDialog *progress, bool output, int penIndex, double dx,
                                double dy, double dz)
{
    pulseProgress(progress, element->name);
    // Device data goes whatever the element's own flags say: a motion
    // element has no geometry to process but still moves the axes.
    const uint32_t bits = interfaceBits(element);
    int result = RESULT_OK;
    if (bits & DESCRIPTOR_IF_DEVICE_DATA)
        result = deviceData(element, output, true);
    else if (bits & DESCRIPTOR_IF_CARD_STREAM)
        result = deviceData(element, output, false);
    if (isFailure(result))
        return result;
    // Without geometry of its own, its additional geometry has nothing to
    // go with either.
    if (descriptorFlags(element) & DESCRIPTOR_FLAG_NO_GEOMETRY)
        return WALK_SKIP_ATTACHMENTS;
    if (isStopped())
        return JOB_STOPPED;
    result = sendEntityVectors(element, project, output, penIndex, dx, dy, dz);
    if (isFailure(result))
        return result;
    if (isStopped())
        return JOB_STOPPED;
    return RESULT_OK;
}

// ---- device data of element plug-ins -------------------------------------------------------

int dataProcessing::deviceData(entityBase *element, bool output, bool exchange)
{
    if (isStopped())
        return JOB_STOPPED;
    if (!plugins().exportsBinData(element))
        return RESULT_OK;
    const double started = tova_util_get_time();
    if (exchange && output && !plugins().continuousStream(element)) {
        // Everything queued so far runs before the plug-in's data goes out.
        const int executed = executeAndWait();
        if (isFailure(executed))
            return executed == JOB_STOPPED ? executed : failJob(executed);
    }

    uint32_t receiver = 0;
    void *lent = nullptr;
    const int got = plugins().getBinValue(element, &receiver, &lent);
    // The job sends a copy of its own and gives the plug-in's block back at
    // once, before any device sees it: a device may hold the block after
    // the user deleted the element, and with it the plug-in instance that
    // owned the block.
    void *block = nullptr;
    int result = RESULT_OK;
    if (got == RESULT_OK && lent) {
        uint32_t length;
        std::memcpy(&length, static_cast<const uint8_t *>(lent) + 4, 4);
        if (length < TOVA_BIN_HEADER_SIZE)
            result = failJob(RESULT_INVALID_DATA);
        else if (!(block = std::malloc(length)))
            result = failJob(RESULT_NO_MEMORY);
        else
            std::memcpy(block, lent, length);
    }
    // Whatever was delivered goes back to the plug-in, sent or not.
    plugins().releaseBinData(element, receiver);
    if (block) {
        const uint8_t *bytes = static_cast<const uint8_t *>(block);
        const int device = deviceForReceiver(receiver);
        // A block the host cannot deliver as the plug-in asked would leave a
        // part of the job undone: the job fails instead.
        if (bytes[8] != BLOCK_TYPE_DEVICE || device < 0 || (!exchange && device != DEVICE_CARD)) {
            result = failJob(RESULT_INVALID_DATA);
        } else if (output) {
            if (device == DEVICE_CARD) {
                result = sendBlock(DEVICE_CARD, block);
            } else if (!isOpen(device) && !discardBlocks) {
                stop();
                if (!errorReported.exchange(true))
                    host().callOnGuiThread([] {
                        host().showDeviceMessage(
                            deviceMessageKind::error,
                            host().translate("The job moves a motion controller that is not open, marking stopped!"),
                            nullptr);
                    });
                result = JOB_STOPPED;
            } else if (discardBlocks) {
                result = sendBlock(device, block);
            } else {
                result = sendToMotionAndWait(device, block);
            }
        } else if (bytes[9] == BLOCK_MOTION) {
            // Only what the block's length holds is read: a motion block
            // may be no more than its header.
            uint32_t length;
            std::memcpy(&length, bytes + 4, 4);
            if (length >= MOTION_BLOCK_SIZE && (bytes[MOTION_OFFSET_FLAGS] & 1))
                estimatedTime += motionTime(bytes);
        }
        std::free(block);
    } else if (got != RESULT_OK && got != RESULT_NOT_FOUND) {
        // The plug-in could not deliver its data (RESULT_NOT_FOUND: it has
        // nothing to deliver this time).
        result = failJob(
            got >= RESULT_INCOMPATIBLE_COMPONENT && got <= RESULT_UNSUPPORTED_VARIANT ? got : RESULT_INVALID_DATA);
    }
    if (output)
        estimatedTime += tova_util_diff_time(started);
    return result;
}

// ---- scanner bitmaps -------------------------------------------------------------------------

int dataProcessing::sendBitmapElement(entityBase *element, bool output, double dx, double dy)
{
    // A bitmap adds nothing to the estimate. Its copies lie where the
    // canvas shows them: the copy offset moves its corner.
    if (!output || (element->flags & (ENTITY_FLAG_NOT_PROCESSED | ENTITY_FLAG_OUTPUT_BY_GROUP)))
        return RESULT_OK;
    if (isStopped())
        return JOB_STOPPED;
    currentPen = penIndexFor(element);
    const penData *pen = penAt(currentPen);
    if (!pen)
        return failJob(RESULT_INVALID_DATA);
    if (currentPen != lastPenSent) {
        vectorRun penOnly;
        penOnly.pen = penFieldsOf(*pen);
        const int result = sendVectorRun(penOnly);
        if (isFailure(result))
            return result == JOB_STOPPED ? result : failJob(result);
        lastPenSent = currentPen;
    }
    // The image comes from the scanner bitmap element through its reader.
    scannerBitmapImage image;
    const scannerBitmapReader reader = bitmapReader.load();
    if (!reader || !reader(element, &image) || !image.rgb || !image.width || !image.height)
        return failJob(RESULT_INVALID_DATA);
    const int result = sendBitmap(element->topLeft.x + dx, element->topLeft.y + dy, pen, image.modeFlags, image.rgb,
                                  image.width, image.height);
    return result == RESULT_OK || result == JOB_STOPPED ? result : failJob(result);
}

// ---- vectors ----------------------------------------------------------------------------------

int dataProcessing::sendEntityVectors(entityBase *element, projectData *projectRecord, bool output, int penIndex,
                                      double dx, double dy, double dz)
{
    if (projectRecord && projectRecord != project)
        project = projectRecord;
    if (!element)
        return RESULT_NOT_FOUND;
    const geometryPoint *p = element->transformedPoints;
    const uint32_t n = p ? element->pointCount : 0;
    if (n == 0 || (element->flags & (ENTITY_FLAG_NOT_PROCESSED | ENTITY_FLAG_OUTPUT_BY_GROUP)))
        return RESULT_OK;
    if (!output) {
        addElementTime(p, n, penAt(penIndex == -1 ? penIndexFor(element) : penIndex), dx, dy, dz);
        return RESULT_OK;
    }
    if (penIndex != -1)
        return sendPilotRuns(element, p, n, penIndex);
    return sendMarkRuns(element, p, n, dx, dy, dz);
}

int dataProcessing::sendMarkRuns(entityBase *element, const geometryPoint *p, uint32_t n, double dx, double dy,
                                 double dz)
{
    currentPen = penIndexFor(element);
    const penData *pen = penAt(currentPen);
    const uint32_t valid = VECTOR_LASER_ON | (card3D ? VECTOR_HAS_Z : 0);
    return forEachRun(*this, p, n, [&](uint32_t start, uint32_t i) {
        // p[start .. i] is one run: jump to its first point, mark through
        // the points before its last, then mark to its last point. A lone
        // point is a jump to it and a mark to itself.
        vectorRun run;
        run.points = p + start;
        run.count = i > start ? i - start : 1;
        run.dx = dx;
        run.dy = dy;
        run.dz = dz;
        run.validBits = valid;
        run.startByte = 1;
        if (pen && currentPen != lastPenSent) {
            const int extras = sendLaserExtras(pen);
            if (isFailure(extras))
                return extras == JOB_STOPPED ? extras : failJob(extras);
            run.pen = penFieldsOf(*pen);
        }
        int result = sendVectorRun(run);
        if (isFailure(result))
            return result == JOB_STOPPED ? result : failJob(result);
        if (run.pen.present)
            lastPenSent = currentPen;

        vectorRun end;
        end.points = p + i;
        end.count = 1;
        end.dx = dx;
        end.dy = dy;
        end.dz = dz;
        end.validBits = valid;
        end.startByte = 0;
        result = sendVectorRun(end);
        if (isFailure(result))
            return result == JOB_STOPPED ? result : failJob(result);
        return int(RESULT_OK);
    });
}

int dataProcessing::switchPilot(bool on)
{
    if (sendOutputState(on))
        return isStopped() ? int(JOB_STOPPED) : int(RESULT_OK);
    if (isStopped())
        return JOB_STOPPED; // the device refused the block and said why
    // No such output on the card, or no memory for the block.
    failJob(RESULT_INVALID_DATA);
    return PILOT_SWITCH_FAILED;
}

int dataProcessing::sendPilotRuns(entityBase *element, const geometryPoint *p, uint32_t n, int penIndex)
{
    // The outline is traced in jump mode at the pilot pen's marking pace,
    // flat, without copy offsets (the outline already holds them). Each run
    // is lit on its own: the pilot output goes on once the scanner stands
    // at the run's first point and off after its last, so the moves between
    // runs stay dark.
    currentPen = penIndex;
    const penData *pilot = penAt(penIndex);
    const penData *own = penAt(penIndexFor(element));
    const uint32_t valid = card3D ? VECTOR_HAS_Z : 0;
    return forEachRun(*this, p, n, [&](uint32_t start, uint32_t i) {
        vectorRun to;
        to.points = p + start;
        to.count = 1;
        to.flatZ = true;
        to.validBits = valid;
        if (pilot && currentPen != lastPenSent) {
            to.pen.present = VECTOR_JUMP_SPEED | VECTOR_JUMP_DELAY;
            to.pen.values[2] = pilot->markSpeed;
            to.pen.values[6] = pilot->markDelay;
            if (own) {
                to.pen.present |= VECTOR_POLYGON_DELAY;
                to.pen.values[8] = own->inPolygonDelay;
            }
        }
        int result = sendVectorRun(to);
        if (isFailure(result))
            return result == JOB_STOPPED ? result : failJob(result);
        if (to.pen.present)
            lastPenSent = currentPen;
        result = switchPilot(true);
        if (isFailure(result))
            return result;
        if (i > start) {
            vectorRun trace;
            trace.points = p + start;
            trace.count = i - start + 1;
            trace.flatZ = true;
            trace.validBits = valid;
            result = sendVectorRun(trace);
            if (isFailure(result))
                return result == JOB_STOPPED ? result : failJob(result);
        }
        return switchPilot(false);
    });
}

int dataProcessing::sendExecuteOnly()
{
    void *block = buildExecuteBlock();
    if (!block)
        return RESULT_NO_MEMORY;
    // Runs the pilot laser's switching off after a stop.
    const int result = deliver(DEVICE_CARD, block);
    std::free(block);
    return result;
}

// ---- the estimate --------------------------------------------------------------------------------
//
// Simulate's estimate rides on the job walk with output off, so it counts
// exactly what a job marks: every reference copy on all three axes (a count
// of 0 as one), additional geometry, and a lead-in jump to every element.
// The property panel's per-element figure (DrawCanvas::EstimateProcessTime)
// is a different, simpler one and is not a walk.

void dataProcessing::addElementTime(const geometryPoint *p, uint32_t n, const penData *pen, double dx, double dy,
                                    double dz)
{
    const int32_t markSpeed = pen ? pen->markSpeed : 0;
    const int32_t jumpSpeed = pen ? pen->jumpSpeed : 0;
    const double offDelay = pen ? pen->laserOffDelay : 0.0;
    const double onDelay = pen ? pen->laserOnDelay : 0.0;
    const double polygonDelay = pen ? pen->inPolygonDelay : 0.0;

    double markLength = 0, jumpLength = 0, delays = 0;
    for (uint32_t k = 1; k < n; ++k) {
        const bool jumpBefore = jumpsAfter(p[k - 1]);
        const bool jumpHere = jumpsAfter(p[k]);
        const double d = distance(p[k - 1].x, p[k - 1].y, p[k - 1].z, p[k].x, p[k].y, p[k].z);
        (jumpBefore ? jumpLength : markLength) += d;
        if (!jumpBefore && jumpHere)
            delays += onDelay;
        if (jumpBefore && !jumpHere)
            delays += offDelay;
        if (k + 1 < n && !jumpBefore && !jumpHere)
            delays += polygonDelay;
    }
    estimatedTime += travelTime(markLength, markSpeed) + travelTime(jumpLength, jumpSpeed) + delays * 0.000001;
    // The lead-in: from where the previous element ended to this one's
    // first point, both with their copy offsets.
    const double x0 = p[0].x + dx, y0 = p[0].y + dy, z0 = p[0].z + dz;
    estimatedTime += travelTime(distance(lastPosition[0], lastPosition[1], lastPosition[2], x0, y0, z0), jumpSpeed);
    estimatedTime += offDelay * 0.000001;
    lastPosition[0] = p[n - 1].x + dx;
    lastPosition[1] = p[n - 1].y + dy;
    lastPosition[2] = p[n - 1].z + dz;
}

// ---- data inputs ------------------------------------------------------------------------------------

int dataProcessing::triggerInputs(entityBase *element, int step, std::vector<entityBase *> *stepped)
{
    return triggerDataInputs(element, step, stepped);
}

// ---- small helpers --------------------------------------------------------------------------------------

int dataProcessing::penIndexFor(const entityBase *element) const
{
    // A pen that is not in the list falls back to the default pen, which
    // is then sent like any other.
    return penIndexOrDefault(element ? element->pen : nullptr, project);
}

const penData *dataProcessing::penAt(int index) const
{
    if (!project || index < 0 || static_cast<size_t>(index) >= project->pens.size())
        return nullptr;
    return project->pens[static_cast<size_t>(index)];
}

void dataProcessing::pulseProgress(wxProgressDialog *progress, const wxString &name)
{
    // Every element and attachment that passes is named.
    if (progress)
        host().pulseProgress(progress, name);
}
