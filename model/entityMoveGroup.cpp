#include "model/entityMoveGroup.h"

#include "model/chunkReader.h"
#include "model/chunkWriter.h"
#include "model/elementGeometry.h"
#include "model/entityReferenceGroup.h"
#include "model/entityScannerBitmap.h"
#include "model/hostServices.h"
#include "model/pluginServices.h"
#include "model/projectData.h"
#include "model/resultCodes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

const moveParams builtinMoveDefaults = {MOVE_MODE_Y, 0x2A20, 120000, 15000, 0,  0, 20000, 100000, 0,
                                        0,           1,      2,      0,     {}, 0, 3,     3,      3};

namespace {

constexpr double PI_SINGLE = 3.1415927410125732; // the figures of existing files were made with this pi
constexpr double BOX_MARGIN = 100.0; // step boxes reach this far beyond the contents across the step
constexpr uint32_t MOVE_PAYLOAD = 68;
constexpr uint32_t MOVE_LENGTH = 16 + MOVE_PAYLOAD;

bool hasCopies(const entityBase *element)
{
    return element->copiesX > 1 || element->copiesY > 1 || element->copiesZ > 1;
}

bool hasHeldAttachments(entityBase *element)
{
    entityGroup *attachments = heldAttachments(element);
    return attachments && !attachments->children.empty();
}

// Transformed points of a fresh copy and of everything it holds, its
// attachments at every depth included.
void refreshGeometry(entityBase *element)
{
    if (isGroupElement(element)) {
        if (element->type != ENTITY_TYPE_REFERENCE_GROUP)
            for (entityBase *child : static_cast<entityGroup *>(element)->children)
                refreshGeometry(child);
    } else if (element->type == ENTITY_TYPE_PRIMARY) {
        entityGroup::updateGeometryRecursive(element);
    } else {
        element->updateGeometry(true);
    }
    if (entityGroup *attachments = heldAttachments(element))
        for (entityBase *attachment : attachments->children)
            refreshGeometry(attachment);
}

void refreshCopy(entityBase *element)
{
    refreshGeometry(element);
    entityGroup::computeBoundsRecursive(element);
}

uint32_t modeOf(const moveParams &p)
{
    // Modes 5 to 7 name no stepping: nothing is generated.
    const uint32_t mode = p.mode & 7;
    return mode <= MOVE_MODE_RADIAL ? mode : 0;
}

} // namespace

// ---- construction ------------------------------------------------------------------------------

entityMoveGroup::entityMoveGroup(projectData *projectRecord, entityBase *parentElement)
    : entityGroup(projectRecord, parentElement),
      params(projectRecord ? *projectRecord->moveDefaults : builtinMoveDefaults), missingMotion(false),
      motionReported(false), result(RESULT_OK), lastReadResult(RESULT_OK)
{
    type = ENTITY_TYPE_MOVE_GROUP;
    if (descriptor)
        *descriptor->name = host().translate("Active Move Group");
    page = host().sharedPage(sharedPageKind::moveGroup);
}

entityMoveGroup::~entityMoveGroup()
{
    // The reference groups go before the repetition they point into; the
    // group's own destructor takes the contents.
    destroyGenerated();
}

int entityMoveGroup::repetitionCount() const
{
    int n = 0;
    for (const entityBase *child : children)
        n += child->serial == serial && isGroupElement(child);
    return n;
}

int entityMoveGroup::motionCount() const
{
    int n = 0;
    for (const entityBase *child : children)
        n += child->serial == serial && !isGroupElement(child);
    return n;
}

int entityMoveGroup::checkParams(const moveParams &p)
{
    if (p.stepsX > MOVE_MAX_STEPS || p.stepsY > MOVE_MAX_STEPS || p.stepsRadial > MOVE_MAX_STEPS)
        return RESULT_INVALID_DATA;
    switch (modeOf(p)) {
    case MOVE_MODE_GRID:
        if (gridAxesClash(p.mode, p.axisX, p.axisY))
            return RESULT_INVALID_DATA;
        if (uint64_t(p.stepsX) * uint64_t(p.stepsY) > MOVE_MAX_REPETITIONS)
            return RESULT_INVALID_DATA;
        break;
    case MOVE_MODE_RADIAL:
        if (p.diameter == 0 || p.angle == 0)
            return RESULT_INVALID_DATA;
        break;
    default:
        break;
    }
    return RESULT_OK;
}

// ---- generated children ------------------------------------------------------------------------

void entityMoveGroup::destroyGenerated()
{
    // One pass over the list; the reference groups and motion elements are
    // destroyed before the repetition whose elements the references point
    // into.
    std::vector<entityBase *> first, last;
    children.remove_if([&](entityBase *child) {
        if (child->serial != serial)
            return false;
        (child->type == ENTITY_TYPE_REFERENCE_GROUP || !isGroupElement(child) ? first : last).push_back(child);
        return true;
    });
    for (entityBase *child : first)
        destroyChild(child);
    for (entityBase *child : last)
        destroyChild(child);
}

void entityMoveGroup::removeGeneratedChildren()
{
    destroyGenerated();
    for (entityBase *child : children)
        setFlagRecursive(child, ENTITY_FLAG_OUTPUT_BY_GROUP, false);
    updateBoundingBox(nullptr);
    applyRemovalMatrixRule();
}

void entityMoveGroup::detachChild(entityBase *child, bool removeTreeItem)
{
    if (child)
        setFlagRecursive(child, ENTITY_FLAG_OUTPUT_BY_GROUP, false);
    entityGroup::detachChild(child, removeTreeItem);
}

// ---- step boxes --------------------------------------------------------------------------------

int entityMoveGroup::stepLines(bool alongX, double step)
{
    const uint32_t mode = modeOf(params);
    const uint32_t n = mode == MOVE_MODE_RADIAL ? params.stepsRadial : alongX ? params.stepsX : params.stepsY;
    try {
        stepBoxes.reserve(n);
    } catch (const std::bad_alloc &) {
        return RESULT_NO_MEMORY;
    }
    const double x0 = contentBox.left, y0 = contentBox.top, x1 = contentBox.right, y1 = contentBox.bottom;
    if (alongX) {
        const bool right = params.options & (MOVE_OPTION_LEFT_TO_RIGHT | MOVE_OPTION_ZIGZAG_LEFT);
        double p = right ? x0 : x1;
        const double d = right ? step : -step;
        for (uint32_t k = 0; k < n; ++k) {
            const double from = p;
            p += d;
            stepBoxes.push_back(motionStepBox(from, y0 + BOX_MARGIN, p, y1 - BOX_MARGIN));
        }
    } else {
        const bool down = params.options & MOVE_OPTION_TOP_TO_BOTTOM;
        double p = down ? y0 : y1;
        const double d = down ? -step : step;
        for (uint32_t k = 0; k < n; ++k) {
            const double from = p;
            p += d;
            stepBoxes.push_back(motionStepBox(x0 - BOX_MARGIN, from, x1 + BOX_MARGIN, p));
        }
    }
    return RESULT_OK;
}

int entityMoveGroup::stepGrid()
{
    const uint64_t n = uint64_t(params.stepsX) * params.stepsY;
    if (n > MOVE_MAX_REPETITIONS)
        return RESULT_INVALID_DATA;
    try {
        stepBoxes.reserve(static_cast<size_t>(n));
    } catch (const std::bad_alloc &) {
        return RESULT_NO_MEMORY;
    }
    const bool right = params.options & (MOVE_OPTION_LEFT_TO_RIGHT | MOVE_OPTION_ZIGZAG_LEFT);
    const bool zigzag = params.options & (MOVE_OPTION_ZIGZAG_LEFT | MOVE_OPTION_ZIGZAG_RIGHT);
    const bool down = params.options & MOVE_OPTION_TOP_TO_BOTTOM;
    const double startX = right ? contentBox.left : contentBox.right;
    double dx = (right ? 1 : -1) * params.distanceX * 0.001;
    const double dy = (down ? -1 : 1) * params.distanceY * 0.001;
    double x = startX;
    double y = down ? contentBox.top : contentBox.bottom;
    for (uint32_t row = 0; row < params.stepsY; ++row) {
        for (uint32_t column = 0; column < params.stepsX; ++column) {
            const double from = x;
            x += dx;
            stepBoxes.push_back(motionStepBox(from, y, x, y + dy));
        }
        if (zigzag)
            dx = -dx; // the next row runs back over the same columns
        else
            x = startX;
        y += dy;
    }
    return RESULT_OK;
}

// ---- repetitions -------------------------------------------------------------------------------

namespace {

// A repetition of the group: without a description or tree entry of its
// own, and generated (the group's serial).
template <class G> G *makeRepetition(projectData *project, entityGroup *group)
{
    G *made = new (std::nothrow) G(project, group);
    if (!made)
        return nullptr;
    if (made->descriptor && made->descriptor->owned)
        delete made->descriptor;
    made->descriptor = nullptr;
    made->serial = group->serial;
    made->flags |= ENTITY_FLAG_HIDDEN_IN_TREE;
    made->geometryValid = 1;
    return made;
}

} // namespace

entityGroup *entityMoveGroup::buildDeepCopy(entityGroup *target, entityBase *source)
{
    if (!target) {
        entityGroup *made = makeRepetition<entityGroup>(project, this);
        if (!made)
            return nullptr;
        // The repetition is this call's own: a copy that fails below takes
        // it, and the copies already in it, away again.
        if (!buildDeepCopy(made, source)) {
            delete made;
            return nullptr;
        }
        // Each copy was taken into the repetition's box and point count
        // before it was left out of group bounds. Counted again as any
        // recount counts it, the repetition adds nothing to the group: the
        // group's point count is that of its contents, the same after a
        // rebuild as after an edit elsewhere recounts the project, so the
        // stored word does not depend on which of them came last.
        made->updateBoundingBox(nullptr);
        return made;
    }
    if (source == this) {
        for (entityBase *child : children)
            if (child->serial != serial && !buildDeepCopy(target, child))
                return nullptr;
        return target;
    }
    if (source->type == ENTITY_TYPE_REFERENCE_GROUP)
        return target;
    // A nested group is flattened into its elements, unless it has reference
    // copies or attachments of its own: those would be lost with it, so it
    // is copied whole and its copies stay at their offsets.
    if (isGroupElement(source) && !hasCopies(source) && !hasHeldAttachments(source)) {
        for (entityBase *child : static_cast<entityGroup *>(source)->children)
            if (!buildDeepCopy(target, child))
                return nullptr;
        return target;
    }
    if (!isGroupElement(source) && (!source->points || source->pointCount == 0 || source->type == ENTITY_TYPE_IMAGE))
        return target;
    entityBase *copy = source->clone();
    if (!copy)
        return nullptr;
    copy->parent = target;
    target->addChild(copy, nullptr, false, false);
    copy->serial = serial;
    setFlagRecursive(copy, ENTITY_FLAG_OUTPUT_BY_GROUP, false);
    // Not drawn, with everything a group copied whole holds: the
    // repetitions lie where the contents lie, which are drawn.
    setFlagRecursive(copy, ENTITY_FLAG_NO_BOUNDS, true);
    copy->flags |= ENTITY_FLAG_HIDDEN_IN_TREE;
    refreshCopy(copy);
    setFlagRecursive(source, ENTITY_FLAG_OUTPUT_BY_GROUP, true);
    return target;
}

entityGroup *entityMoveGroup::buildReferenceCopy(entityGroup *repetition0)
{
    entityReferenceGroup *copy = makeRepetition<entityReferenceGroup>(project, this);
    if (!copy)
        return nullptr;
    // The elements of repetition 0 as they stand, nested copies included.
    for (entityBase *element : repetition0->children)
        copy->addChild(element, nullptr, false, false);
    return copy;
}

int entityMoveGroup::applyKeystone(entityBase *element, double f, bool insideCopy)
{
    // Everything a generated copy holds is generated too, whatever serial
    // its clone gave it.
    const bool generated = insideCopy || element->serial == serial;
    int failed = RESULT_OK;
    if (isGroupElement(element)) {
        if (element->type == ENTITY_TYPE_REFERENCE_GROUP)
            return RESULT_OK;
        for (entityBase *child : static_cast<entityGroup *>(element)->children)
            if (const int result = applyKeystone(child, f, generated))
                failed = result;
    } else if (generated) {
        failed = keystonePoints(element, f);
    }
    // An attachment (a hatch of an outline, a line along its edge) is
    // corrected with the element it belongs to; left as it was, it would be
    // marked uncorrected inside and across the corrected outline.
    if (generated)
        if (entityGroup *attachments = heldAttachments(element))
            for (entityBase *attachment : attachments->children)
                if (const int result = applyKeystone(attachment, f, true))
                    failed = result;
    return failed;
}

int entityMoveGroup::keystonePoints(entityBase *element, double f)
{
    if (!element->points || element->pointCount == 0)
        return RESULT_OK;
    const bool horizontal = params.options & MOVE_OPTION_RADIAL_HORIZONTAL;
    const bool topLeft = params.options & MOVE_OPTION_KEYSTONE_TOP_LEFT;
    const double height = contentBox.top - contentBox.bottom, width = contentBox.right - contentBox.left;
    // Contents without extent across the steps have no edge to correct from.
    if (horizontal ? !(height > 0) : !(width > 0))
        return RESULT_OK;
#if !QV_EDITION_TOOL
    if (element->type == ENTITY_TYPE_SCANNER_BITMAP) {
        // A bitmap's points are its corners: its prepared image is
        // resampled instead, as the split group's bitmap pieces are.
        const double box[6] = {contentBox.left, contentBox.top, 0, contentBox.right, contentBox.bottom, 0};
        const int result =
            static_cast<entityScannerBitmap *>(element)->keystoneBitmap(project, box, horizontal, topLeft, f);
        element->updateGeometry(true);
        return result;
    }
#endif
    // The element is corrected where it lies, through its matrix: its points
    // become the corrected placed points and its matrix the identity (it is
    // a generated copy; the contents keep theirs).
    const double cx = project->workingAreaLeft * 0.001 + project->workingAreaWidth * 0.0005;
    const double cy = project->workingAreaTop * 0.001 - project->workingAreaHeight * 0.0005;
    static const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const double *m = element->matrix ? element->matrix : identity;
    for (uint32_t k = 0; k < element->pointCount; ++k) {
        geometryPoint &p = element->points[k];
        const double x = m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3];
        const double y = m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7];
        const double z = m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11];
        p.x = x;
        p.y = y;
        p.z = z;
        if (horizontal) {
            double t = (p.y - contentBox.bottom) / height;
            if (!topLeft)
                t = 1 - t;
            p.x += t * (f - 1) * (p.x - cx);
        } else {
            double t = (p.x - contentBox.left) / width;
            if (topLeft)
                t = 1 - t;
            p.y += t * (f - 1) * (p.y - cy);
        }
    }
    if (element->matrix)
        vado_matrix_unify(element->matrix);
    element->updateGeometry(true);
    return RESULT_OK;
}

int entityMoveGroup::buildSteps()
{
    const uint32_t mode = modeOf(params);
    if (mode == 0 || stepBoxes.empty())
        return RESULT_OK;
    const size_t n = stepBoxes.size();
    const bool radial = mode == MOVE_MODE_RADIAL;
    const bool radialX = radial && (params.options & MOVE_OPTION_RADIAL_HORIZONTAL);
    const bool moveX = mode == MOVE_MODE_X || mode == MOVE_MODE_GRID;
    const bool moveY = mode == MOVE_MODE_Y || mode == MOVE_MODE_GRID;
    const bool combined = mode == MOVE_MODE_GRID && sameMotionController(params.axisX, params.axisY);

    // Absolute targets: how far box k's centre lies from box 0's, in mm, or
    // for the rotation in degrees of the cylinder.
    std::vector<double> targetA, targetY;
    try {
        targetA.resize(n);
        targetY.resize(n);
    } catch (const std::bad_alloc &) {
        return RESULT_NO_MEMORY;
    }
    const double firstX = (stepBoxes[0].x0 + stepBoxes[0].x1) * 0.5, firstY = (stepBoxes[0].y0 + stepBoxes[0].y1) * 0.5;
    const double perDegree = params.diameter * 0.001 * PI_SINGLE / 360.0;
    for (size_t k = 0; k < n; ++k) {
        const double dx = (stepBoxes[k].x0 + stepBoxes[k].x1) * 0.5 - firstX;
        const double dy = (stepBoxes[k].y0 + stepBoxes[k].y1) * 0.5 - firstY;
        targetA[k] = radial ? (radialX ? dx : dy) / perDegree : dx;
        targetY[k] = dy;
        if (!(std::fabs(targetA[k]) < MOVE_MAX_TRAVEL) || !(std::fabs(targetY[k]) < MOVE_MAX_TRAVEL))
            return RESULT_INVALID_DATA;
    }

    // The motion plug-in's panel goes into the notebook once for all the
    // motion elements below.
    const motionPageHold pageHeld;
    entityGroup *repetition0 = nullptr;
    for (size_t i = 0; i < n; ++i) {
        entityGroup *repetition = i == 0 ? buildDeepCopy(nullptr, this) : buildReferenceCopy(repetition0);
        if (!repetition)
            return RESULT_NO_MEMORY;
        if (i == 0) {
            repetition0 = repetition;
#if !QV_EDITION_TOOL
            // A bitmap that cannot be resampled is reported and marked as it
            // is, as the split group does with its bitmap pieces.
            if (radial && params.keystone != 100000)
                if (const int corrected = applyKeystone(repetition, params.keystone * 0.00001, false))
                    host().showError(corrected, name);
#endif
        }
        addChild(repetition, nullptr, false, false);
        if (i + 1 == n)
            break;
        const int32_t stepA = motionStep(targetA[i], targetA[i + 1]);
        const int32_t stepY = motionStep(targetY[i], targetY[i + 1]);
        entityPrimary *motion1 = nullptr, *motion2 = nullptr;
        if (radial || (moveX && (stepA != 0 || combined))) {
            motion1 = makeMotionElement(project, this);
            missingMotion = missingMotion || !motion1;
        }
        if (moveY && stepY != 0 && !combined) {
            motion2 = makeMotionElement(project, this);
            missingMotion = missingMotion || !motion2;
        }
        motionParams block{};
        if (motion1) {
            setMotionAxis(block, radial ? params.axisRadial : params.axisX, stepA, params.speed);
            plugins().setMotionParameters(motion1, block);
        }
        if (!combined)
            block = motionParams{};
        if (moveY && (motion2 || (combined && motion1))) {
            setMotionAxis(block, params.axisY, stepY, params.speed);
            plugins().setMotionParameters(combined ? motion1 : motion2, block);
        }
    }
    return RESULT_OK;
}

// ---- recalculation -----------------------------------------------------------------------------

namespace {

// A size of the contents (mm) as a step distance (micrometres, truncated),
// held within the field.
int32_t contentSpan(double millimetres)
{
    const double micrometres = millimetres * 1000.0;
    if (!(micrometres < 2147483647.0))
        return INT32_MAX;
    return static_cast<int32_t>(micrometres);
}

} // namespace

void entityMoveGroup::recalculate(bool)
{
    // The groups inside the contents are brought up to date first (the
    // project reader leaves them to this), but never forced: a slice group
    // inside applies its settings and is sliced only when its own page asks.
    // Slicing it again here, at every edit, would drop the copies placed
    // into its slices.
    for (entityBase *child : children)
        if (child->serial != serial && isGroupElement(child))
            static_cast<entityGroup *>(child)->recalculate(false);

    removeGeneratedChildren();
    stepBoxes.clear();
    missingMotion = false;
    result = RESULT_OK;

    contentBox = measureContent(this);

    const uint32_t mode = modeOf(params);
    // A move inside another active group, or holding one, would have its
    // contents marked twice: it builds nothing. No command makes one
    // (makeMoveGroup refuses); one that a file brings says nothing here,
    // where every edit of the project would show the box again.
    const bool nested = insideActiveGroup(this) || holdsActiveGroup(this, serial);
    if (mode != 0 && (checkParams(params) != RESULT_OK || nested || contentBox.beyondLimits))
        result = RESULT_INVALID_DATA;

    // A distance of 0 or less takes the contents' size here, whether the
    // group is then built or refused: a Save writes what the next Open
    // reads, also where that Open builds a group refused now (a group
    // nested in it that the Save leaves out, holding nothing). Without
    // contents the distances keep what they hold.
    if (mode != 0 && !contentBox.empty() && !contentBox.beyondLimits) {
        if (params.distanceX <= 0)
            params.distanceX = contentSpan(contentBox.right - contentBox.left);
        if (params.distanceY <= 0)
            params.distanceY = contentSpan(contentBox.top - contentBox.bottom);
    }
    if (result == RESULT_OK && mode != 0 && !contentBox.empty()) {
        switch (mode) {
        case MOVE_MODE_X:
            result = stepLines(true, params.distanceX * 0.001);
            break;
        case MOVE_MODE_Y:
            result = stepLines(false, params.distanceY * 0.001);
            break;
        case MOVE_MODE_GRID:
            result = stepGrid();
            break;
        case MOVE_MODE_RADIAL: {
            const double arc = params.diameter * 0.001 * PI_SINGLE * 0.002777777777777778 * params.angle * 0.001;
            result = stepLines((params.options & MOVE_OPTION_RADIAL_HORIZONTAL) != 0, arc);
            break;
        }
        default:
            break;
        }
        if (result == RESULT_OK)
            result = buildSteps();
        if (result != RESULT_OK) {
            removeGeneratedChildren();
            stepBoxes.clear();
        }
    }
    if (result != RESULT_OK && !nested && !refusalToldByReader)
        host().showError(result, name);
    if (missingMotion) {
        if (!motionReported)
            reportMissingMotionPlugin();
        motionReported = true;
    } else {
        motionReported = false;
    }
}

// ---- project file ------------------------------------------------------------------------------

int entityMoveGroup::writeMoveParams(projectData *, chunkWriter *out)
{
    const uint64_t field = out->beginChunk("MOVE");
    out->putU16(1);
    out->putU16(0);
    out->putU16(MOVE_PAYLOAD);
    out->putU16(0);
    out->putZeros(8);
    uint8_t payload[MOVE_PAYLOAD] = {};
    const uint32_t head[8] = {params.mode,
                              params.options,
                              params.diameter,
                              params.angle,
                              static_cast<uint32_t>(params.distanceX),
                              static_cast<uint32_t>(params.distanceY),
                              params.speed,
                              params.keystone};
    for (int i = 0; i < 8; ++i)
        storeU32(payload + 4 * i, head[i]);
    payload[36] = params.axisX;
    payload[37] = params.axisY;
    payload[38] = params.axisRadial;
    storeU32(payload + 56, params.stepsX);
    storeU32(payload + 60, params.stepsY);
    storeU32(payload + 64, params.stepsRadial);
    out->write(payload, sizeof payload);
    out->endChunk(field);
    return out->failed() ? RESULT_WRITE_FAILED : RESULT_OK;
}

uint64_t entityMoveGroup::readMoveParams(chunkReader *in, bool *ok)
{
    if (ok)
        *ok = false;
    lastReadResult = RESULT_OK;
    uint8_t raw[MOVE_LENGTH] = {};
    const size_t got = in->readSome(raw, sizeof raw);
    // Nothing but the sub-header: the group keeps its parameters.
    if (got <= 16)
        return got;
    // A short chunk keeps the current values for the fields it lacks.
    const size_t have = got - 16;
    const uint8_t *payload = raw + 16;
    moveParams read = params;
    uint32_t *head[8] = {&read.mode,
                         &read.options,
                         &read.diameter,
                         &read.angle,
                         reinterpret_cast<uint32_t *>(&read.distanceX),
                         reinterpret_cast<uint32_t *>(&read.distanceY),
                         &read.speed,
                         &read.keystone};
    for (size_t i = 0; i < 8; ++i)
        if (have >= 4 * i + 4)
            *head[i] = loadU32(payload + 4 * i);
    if (have > 36)
        read.axisX = payload[36];
    if (have > 37)
        read.axisY = payload[37];
    if (have > 38)
        read.axisRadial = payload[38];
    uint32_t *steps[3] = {&read.stepsX, &read.stepsY, &read.stepsRadial};
    for (size_t i = 0; i < 3; ++i)
        if (have >= 60 + 4 * i)
            *steps[i] = loadU32(payload + 56 + 4 * i);
    // Counts no page can give (beyond the limit, or negative when taken as
    // signed) are refused, and the group keeps what it had.
    if (read.stepsX > MOVE_MAX_STEPS || read.stepsY > MOVE_MAX_STEPS || read.stepsRadial > MOVE_MAX_STEPS) {
        lastReadResult = RESULT_INVALID_DATA;
        return got;
    }
    params = read;
    if (ok)
        *ok = true;
    return got;
}

wxFileOffset entityMoveGroup::save(projectData *projectRecord, chunkWriter *out, const char *)
{
    return saveActiveGroup(this, "ENMG", projectRecord, out, [&] { writeMoveParams(projectRecord, out); }, {});
}

entityBase *entityMoveGroup::clone()
{
    entityMoveGroup *copy = new (std::nothrow) entityMoveGroup(project, parent);
    if (!copy)
        return nullptr;
    copy->copyRecordFields(*this);
    copy->params = params;
    copy->pen = pen;
    copy->dotSettings = dotSettings;
    if (!cloneActiveGroupBody(copy, this)) {
        delete copy;
        return nullptr;
    }
    copy->recalculate(true);
    return copy;
}

entityMoveGroup *makeMoveGroup(projectData *project, entityGroup *parent, const std::vector<entityBase *> &selection)
{
    return makeActiveGroup<entityMoveGroup>(project, parent, selection);
}

double moveMotionSpeedLimit(const projectData *project, const moveParams &p)
{
    return motionSpeedLimit(project, p.mode, p.axisX, p.axisY, p.axisRadial);
}
