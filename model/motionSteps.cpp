/*
 * Supplies what groups that generate their own children share: rounding and filling axis moves,
 * making the motion elements, checking for nested groups, measuring, cloning and saving. Flags are
 * set, collected and hidden through one traversal, forEachHeld. The serial ties the functions
 * together: makeMotionElement gives a generated child its owner's serial, and holdsActiveGroup and
 * saveActiveGroup skip children that carry it. The transient output bit is cleared on cloned
 * contents and, for the length of a save, by outputBitHidden.
 */
#include "model/motionSteps.h"

#include "model/chunkWriter.h"
#include "model/elementGeometry.h"
#include "model/elementWalk.h"
#include "model/hostServices.h"
#include "model/pluginServices.h"
#include "model/projectData.h"
#include "model/resultCodes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Both bindPlugin and holdLibraryPage get this same name, so the page held belongs to the plug-in
// that the elements bind to.
const char *const MOTION_PLUGIN = "priplugins\\libaxisdrive.dll";
// The file as the loader looks for it on this system: a path, not a text
// to translate.
const char *const MOTION_PLUGIN_FILE = "priplugins/libaxisdrive.so";

// Folds the selectors of both controllers onto slots 0 to 2, which index positions, speeds and
// masks; the controller is chosen separately by selector <= 2. Selector 4 gives slot 1, and 5 or
// anything above gives slot 2.
int axisSlot(uint8_t selector)
{
    return (selector == 0 || selector == 3) ? 0 : (selector == 1 || selector == 4) ? 1 : 2;
}

bool hasOwnTransformedGeometry(const entityBase *element)
{
    return !isGroupElement(element) && element->transformedPoints && element->pointCount > 0;
}

// Calls visit for the element and everything it holds.
template <typename Visit> void forEachHeld(entityBase *element, Visit visit)
{
    visit(element);
    // A reference group is visited itself, but its children are not followed.
    if (isGroupElement(element) && element->type != ENTITY_TYPE_REFERENCE_GROUP)
        for (entityBase *child : static_cast<entityGroup *>(element)->children)
            forEachHeld(child, visit);
    if (entityGroup *attachments = heldAttachments(element))
        for (entityBase *child : attachments->children)
            forEachHeld(child, visit);
}

} // namespace

int32_t roundThousandths(double value)
{
    const double scaled = value * 1000.0;
    // NaN and infinities end here as 0, because converting them to an integer below would be
    // undefined.
    if (!std::isfinite(scaled))
        return 0;
    // Rounding the magnitude and restoring the sign treats both directions alike: a scaled 2.5
    // gives 3 and -2.5 gives -3, where floor(x + 0.5) alone would give -2.
    const double rounded = scaled < 0 ? -std::floor(-scaled + 0.5) : std::floor(scaled + 0.5);
    // The range is tested while the value is still a double, since casting one outside int32_t is
    // undefined.
    if (rounded >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    if (rounded <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    return static_cast<int32_t>(rounded);
}

int32_t motionStep(double fromTarget, double toTarget)
{
    // Targets 0, 1/3, 2/3 and 1 round to 0, 333, 667 and 1000, so the steps are 333, 334 and 333
    // and add up to exactly 1000. The subtraction needs 64 bits because two clamped targets can
    // lie almost 2^32 apart.
    const int64_t step = int64_t(roundThousandths(toTarget)) - roundThousandths(fromTarget);
    return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, step)));
}

void setMotionAxis(motionParams &block, uint8_t selector, int32_t position, uint32_t speed)
{
    // Each call overwrites the output, while the other axes keep their position, speed and mask
    // bit. Two axes can therefore share a block when their selectors belong to the same
    // controller.
    block.output = selector <= 2 ? 1 : 2;
    const int axis = axisSlot(selector);
    static const uint32_t masks[3] = {MOTION_MASK_AXIS_A, MOTION_MASK_AXIS_B, MOTION_MASK_AXIS_C};
    block.position[axis] = position;
    // Without the clamp, a speed above INT32_MAX would turn negative in the signed field.
    block.speed[axis] = static_cast<int32_t>(std::min<uint32_t>(speed, INT32_MAX));
    if (position != 0)
        block.axisMask |= masks[axis];
    else
        block.axisMask &= ~masks[axis];
}

double motionSpeedLimit(const projectData *project, uint32_t mode, uint8_t axisX, uint8_t axisY, uint8_t axisRadial)
{
    constexpr double DEFAULT_LIMIT = 1000.0;
#if QV_EDITION_TOOL
    (void)project;
    (void)mode;
    (void)axisX;
    (void)axisY;
    (void)axisRadial;
    return DEFAULT_LIMIT;
#else
    if (!project)
        return DEFAULT_LIMIT;
    // Modes 0 and 5 to 7 add no role, so they end with the default limit.
    mode &= 7;
    std::vector<uint8_t> roles;
    if (mode == 1 || mode == 3)
        roles.push_back(axisX);
    if (mode == 2 || mode == 3)
        roles.push_back(axisY);
    if (mode == 4)
        roles.push_back(axisRadial);
    // Zero means that no usable speed has been found yet; the first one replaces it and later ones
    // can just lower it, so 500 followed by 200 gives 200.
    double limit = 0;
    for (uint8_t selector : roles) {
        const deviceConfigInfo &config = selector <= 2 ? project->motionConfig1 : project->motionConfig2;
        const int axis = axisSlot(selector);
        // The dimensions field is read as a bit mask, one bit per axis slot, not as a number of
        // axes.
        if (!(config.dimensions & (1u << axis)) || config.maxAxisSpeeds[axis] <= 0)
            continue;
        const double speed = config.maxAxisSpeeds[axis];
        limit = limit > 0 ? std::min(limit, speed) : speed;
    }
    return limit > 0 ? limit : DEFAULT_LIMIT;
#endif
}

entityPrimary *makeMotionElement(projectData *project, entityGroup *owner)
{
    entityPrimary *motion = new (std::nothrow) entityPrimary(project, owner);
    if (!motion)
        return nullptr;
    // A successful bind is not enough: the plug-in must also have created its instance. The
    // element is deleted before addChild has run, so the owner's child list never receives it.
    if (motion->bindPlugin(MOTION_PLUGIN) != RESULT_OK || !motion->pluginInstanceCreated) {
        delete motion;
        return nullptr;
    }
    // The owner's serial marks the element as generated, which keeps it out of the saved file and
    // out of the nesting check.
    motion->serial = owner->serial;
    motion->geometryValid = 1;
    motion->flags |= ENTITY_FLAG_HIDDEN_IN_TREE;
    owner->addChild(motion, nullptr, false, false);
    return motion;
}

motionPageHold::motionPageHold()
{
    plugins().holdLibraryPage(MOTION_PLUGIN, true);
}

motionPageHold::~motionPageHold()
{
    plugins().holdLibraryPage(MOTION_PLUGIN, false);
}

void reportMissingMotionPlugin()
{
    host().showErrorMessage(host().translate("Could not load external Plug-In!") + "\n" + MOTION_PLUGIN_FILE);
}

entityGroup *heldAttachments(entityBase *element)
{
    if (element->type == ENTITY_TYPE_PRIMARY || element->type == ENTITY_TYPE_GROUP)
        return static_cast<entityPrimary *>(element)->attachments;
    return nullptr;
}

void setFlagRecursive(entityBase *element, uint32_t bit, bool on)
{
    forEachHeld(element, [&](entityBase *e) {
        if (on)
            e->flags |= bit;
        else
            e->flags &= ~bit;
    });
}

void collectFlagged(entityBase *element, uint32_t bit, std::vector<entityBase *> &holders)
{
    forEachHeld(element, [&](entityBase *e) {
        if (e->flags & bit)
            holders.push_back(e);
    });
}

bool isActiveGroup(const entityBase *element)
{
    return element->type == ENTITY_TYPE_SPLIT_GROUP || element->type == ENTITY_TYPE_MOVE_GROUP;
}

bool insideActiveGroup(const entityBase *element)
{
    // The search starts at the parent, so an active group does not count as lying inside itself.
    for (const entityBase *up = element->parent; up; up = up->parent)
        if (isActiveGroup(up))
            return true;
    return false;
}

// The same generatedSerial is passed down through every level, so children made by the group being
// examined are skipped at any depth. Attachments are not searched.
bool holdsActiveGroup(const entityBase *group, uint32_t generatedSerial)
{
    if (!isGroupElement(group) || group->type == ENTITY_TYPE_REFERENCE_GROUP)
        return false;
    for (const entityBase *child : static_cast<const entityGroup *>(group)->children) {
        if (child->serial == generatedSerial)
            continue;
        if (isActiveGroup(child) || holdsActiveGroup(child, generatedSerial))
            return true;
    }
    return false;
}

bool nestsActiveGroup(const entityBase *element)
{
    if (!element)
        return false;
    return isActiveGroup(element) || insideActiveGroup(element) || holdsActiveGroup(element, element->serial);
}

bool wouldNestActiveGroup(const entityBase *receiving, const std::vector<entityBase *> &members, bool active)
{
    // If both sides are active, the nest is certain; if neither is, this grouping adds none. In
    // the two mixed cases the members decide: a new active group, or a plain one placed inside an
    // active group, must not receive a member that is or holds an active group.
    const bool intoActive = receiving && (isActiveGroup(receiving) || insideActiveGroup(receiving));
    if (active && intoActive)
        return true;
    if (!active && !intoActive)
        return false;
    for (const entityBase *member : members)
        if (member && (isActiveGroup(member) || holdsActiveGroup(member, member->serial)))
            return true;
    return false;
}

contentExtent measureContent(entityGroup *owner)
{
    struct extentVisitor : elementVisitor {
        contentExtent box;
        int element(entityBase *element, const walkOffset &at)
        {
            if (hasOwnTransformedGeometry(element)) {
                box.left = std::min(box.left, element->topLeft.x + at.x);
                box.top = std::max(box.top, element->topLeft.y + at.y);
                box.right = std::max(box.right, element->bottomRight.x + at.x);
                box.bottom = std::min(box.bottom, element->bottomRight.y + at.y);
            }
            return RESULT_OK;
        }
        int refused()
        {
            // The result of walkElements is not used, so this flag is how a refusal reaches the
            // caller. It has to be tested as well as empty(), since extents measured earlier stay
            // in the box.
            box.beyondLimits = true;
            return RESULT_INVALID_DATA;
        }
    } visitor;
    walkElements(owner, walkRules::contents(owner->serial), visitor);
    return visitor.box;
}

geometryPair motionStepBox(double x0, double y0, double x1, double y1)
{
    geometryPair box;
    std::memset(&box, 0, sizeof box);
    box.x0 = x0;
    box.y0 = y0;
    box.x1 = x1;
    box.y1 = y1;
    box.kind = 2;
    return box;
}

bool cloneActiveGroupBody(entityGroup *copy, entityGroup *source)
{
    copy->flags &= ~ENTITY_FLAG_OUTPUT_BY_GROUP;
    copy->name = host().translate("Copy of ") + source->name;
    vado_matrix_copy(copy->matrix, source->matrix);
    entityBase::cloneChildren(copy, source, copy);
    if (source->attachments) {
        copy->attachments = new (std::nothrow) entityGroup(source->project, nullptr);
        if (!copy->attachments)
            return false;
        entityBase::cloneChildren(copy->attachments, source->attachments, copy);
    }
    if (source->descriptor) {
        // The descriptor already in the copy is deleted just when it is marked as owned; otherwise
        // the pointer is simply replaced.
        if (copy->descriptor && copy->descriptor->owned)
            delete copy->descriptor;
        copy->descriptor = source->descriptor->clone();
        if (!copy->descriptor)
            return false;
    }
    // This runs after the contents have been cloned, so that bits taken over from the source are
    // cleared before the geometry is rebuilt.
    for (entityBase *child : copy->children) {
        setFlagRecursive(child, ENTITY_FLAG_OUTPUT_BY_GROUP, false);
        entityGroup::updateGeometryRecursive(child);
    }
    return true;
}

void adoptIntoActiveGroup(entityGroup *group, const std::vector<entityBase *> &selection)
{
    for (entityBase *element : selection) {
        // The group itself may be in the selection; adopting it would make it its own parent.
        if (!element || element == group)
            continue;
        // Detaching comes first because the old group is reached through element->parent, which is
        // overwritten next.
        if (element->parent && isGroupElement(element->parent))
            static_cast<entityGroup *>(element->parent)->detachChild(element, true);
        element->parent = group;
        group->addChild(element, element->descriptor, element->descriptor != nullptr, false);
    }
}

outputBitHidden::outputBitHidden(entityBase *element)
{
    // Only elements that carry the bit now are remembered, so the destructor gives it to no
    // others. The list holds plain pointers: the elements must stay alive while this object
    // stands.
    collectFlagged(element, ENTITY_FLAG_OUTPUT_BY_GROUP, marked);
    for (entityBase *held : marked)
        held->flags &= ~ENTITY_FLAG_OUTPUT_BY_GROUP;
}

outputBitHidden::~outputBitHidden()
{
    for (entityBase *held : marked)
        held->flags |= ENTITY_FLAG_OUTPUT_BY_GROUP;
}

wxFileOffset saveActiveGroup(entityGroup *group, const char *chunkId, projectData *projectRecord, chunkWriter *out,
                             const std::function<void()> &writeParams, const std::function<void()> &writeAfter)
{
    // An empty group returns 0 even without a writer, because this test comes first.
    if (group->children.empty())
        return 0;
    if (!out)
        return wxInvalidOffset;
    // The transient bit is not part of what the file records.
    const outputBitHidden hidden(group);
    const uint64_t lengthField = out->beginChunk(chunkId);
    // The qualified call bypasses virtual dispatch and runs the base class's save on the group.
    group->entityBase::save(projectRecord, out, "DATA");
    writeParams();
    for (entityBase *child : group->children)
        if (child->serial != group->serial)
            child->save(projectRecord, out, nullptr);
    group->saveAttachments(projectRecord, out);
    if (writeAfter)
        writeAfter();
    out->endChunk(lengthField);
    // Writer errors are not tested after each step but once here, when the chunk has been closed.
    return out->failed() ? wxInvalidOffset : static_cast<wxFileOffset>(out->position());
}
