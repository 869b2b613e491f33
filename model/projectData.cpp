/*
 * Resets a project to its defaults and manages the lifetime of what it owns: root group, pens and
 * its hold on the node pool. Elements point at pens by bare address, so pens are freed only after
 * the elements are gone or have been walked by forgetPens. setProjectDefaults overwrites just the
 * persistent base record, fills in values, then swaps the pen list through discardPens. In the
 * laser edition an installed reader runs last and can override all of that.
 */
#include "model/projectData.h"

#include "model/childNodePool.h"
#include "model/elementGeometry.h"
#include "model/entityGroup.h"
#include "model/entityMoveGroup.h"
#include "model/entitySliceGroup.h"
#include "model/entitySplitGroup.h"
#include "model/hostServices.h"
#include "model/penData.h"
#include "model/textFields.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

#if !QV_EDITION_TOOL
// One reader for the whole process, not one per project; while it is null, setProjectDefaults
// stops at the built-in values.
userDefaultsReader installedReader = nullptr;
#endif

// Running out of memory here is silent: the pen is left out and the list comes out shorter. The
// list owns the pen only once push_back succeeds, hence the delete in the handler.
void appendBuiltinPen(projectData *project, builtinPen which, const char *name)
{
    penData *pen = new (std::nothrow) penData();
    if (!pen)
        return;
    setBuiltinPen(pen, which);
    stringToUtf16be(host().translate(name), pen->penName, PEN_NAME_TEXT_SIZE);
    try {
        project->pens.push_back(pen);
    } catch (const std::bad_alloc &) {
        delete pen;
    }
}

// What both editions' defaults share: the working area, the grid, the
// background, the window and the custom dot. The border colour differs.
void setSharedDefaults(projectRecord &record)
{
    record.workingAreaWidth = 100000;
    record.workingAreaHeight = 100000;
    // Together with the extents this centres the area on the origin: x runs from -50000 to -50000
    // + 100000 = 50000, y from 50000 - 100000 = -50000 to 50000.
    record.workingAreaLeft = -50000;
    record.workingAreaTop = 50000;
    record.gridX = 2000;
    record.gridY = 2000;
    record.backgroundColour = penColour(255, 255, 255);
    record.windowX = 50;
    record.windowY = 50;
    record.windowWidth = 656;
    record.windowHeight = 600;
    record.customDot.dotEdges = 5;
    record.customDot.dotOuterRadius = 310;
    record.customDot.dotInnerRadius = 10;
    record.customDot.dotSlope = 125;
}

// The built-in pens replace the list.
void setBuiltinPens(projectData *project)
{
    discardPens(project);
    appendBuiltinPen(project, BUILTIN_STANDARD_PEN, "Standard Pen");
    appendBuiltinPen(project, BUILTIN_PEN_1, "Pen 1");
}

} // namespace

projectData::projectData()
    : projectRecord(), rootGroup(nullptr), childNodes(childNodePool::create()),
      sliceDefaults(std::make_unique<sliceParams>(builtinSliceDefaults)),
      splitDefaults(std::make_unique<splitParams>(builtinSplitDefaults)),
      moveDefaults(std::make_unique<moveParams>(builtinMoveDefaults))
{
    // Made in the body, when childNodes and the other members are already initialised, because the
    // group's constructor receives this project.
    rootGroup = new entityGroup(this, nullptr);
}

projectData::~projectData()
{
    delete rootGroup;
    rootGroup = nullptr;
    for (penData *pen : pens)
        delete pen;
    pens.clear();
    // Gives up the project's own hold, after the root group has been destroyed.
    childNodes->release();
    childNodes = nullptr;
}

// Compares addresses only and does not dereference the freed pens. A null element ends the
// recursion, so absent attachments or input need no test by the caller.
void forgetPens(entityBase *element, const std::vector<penData *> &freed)
{
    if (!element)
        return;
    if (element->pen && std::find(freed.begin(), freed.end(), element->pen) != freed.end())
        element->pen = nullptr;
    // The type test guards the cast: only primaries and groups are treated as having attachments
    // and input.
    if (element->type == ENTITY_TYPE_PRIMARY || isGroupElement(element)) {
        auto *primary = static_cast<entityPrimary *>(element);
        forgetPens(primary->attachments, freed);
        forgetPens(primary->input, freed);
    }
    // The children of a reference group are not visited through it.
    if (isGroupElement(element) && element->type != ENTITY_TYPE_REFERENCE_GROUP)
        for (entityBase *child : static_cast<entityGroup *>(element)->children)
            forgetPens(child, freed);
}

void discardPens(projectData *project)
{
    // Must come first: the walk needs the list still filled to recognise the pens that are about
    // to go.
    forgetPens(project->rootGroup, project->pens);
    for (penData *pen : project->pens)
        delete pen;
    project->pens.clear();
}

#if QV_EDITION_TOOL

void setProjectDefaults(projectData *project)
{
    if (!project)
        return;

    // Assigns the base part alone, so the root group, pens, saved flags and group defaults stay
    // untouched.
    static_cast<projectRecord &>(*project) = projectRecord();
    setSharedDefaults(*project);
    project->borderColour = penColour(0x70, 0x70, 0x70);
    // The names follow the translation in use; the units start empty (the
    // record was zeroed above).
    const wxString name = host().translate("Custom Parameter");
    for (int i = 0; i < CUSTOM_PARAM_COUNT; ++i)
        stringToUtf16be(name, project->customParamNames[i], CUSTOM_NAME_TEXT_SIZE);

    setBuiltinPens(project);
}

#else

storedConfigBlock::~storedConfigBlock()
{
    clear();
}

bool storedConfigBlock::assign(const void *bytes, uint32_t byteCount)
{
    if (byteCount == 0) {
        clear();
        return true;
    }
    // The copy is made first: when it cannot be, the old block stays.
    uint8_t *copy = new (std::nothrow) uint8_t[byteCount];
    if (!copy)
        return false;
    // Copying before clear() also lets bytes point into the block's current data.
    std::memcpy(copy, bytes, byteCount);
    clear();
    data = copy;
    length = byteCount;
    return true;
}

void storedConfigBlock::clear()
{
    // Deleting null does nothing, so clearing an empty block, or clearing twice, is harmless.
    delete[] data;
    data = nullptr;
    length = 0;
}

void setUserDefaultsReader(userDefaultsReader reader)
{
    installedReader = reader;
}

void setDefaultPenLimits(projectRecord &record)
{
    // Wide enough that the pen settings stay editable without a default
    // configuration.
    record.frequencyMin = PEN_FREQUENCY_MIN;
    record.frequencyMax = PEN_FREQUENCY_MAX;
    record.spareMin = 1;
    record.spareMax = 1000000;
    record.jumpSpeedMin = 1;
    record.jumpSpeedMax = 100000;
    record.markSpeedMin = 1;
    record.markSpeedMax = 100000;
}

void setProjectDefaults(projectData *project)
{
    if (!project)
        return;

    // The card counts as not configured until the device setup runs again.
    std::memset(&project->cardConfig, 0, DEVICE_CONFIG_RESET_BYTES);

    // Everything persistent goes back to zero except the device choices.
    uint8_t paths[3][DEVICE_PATH_FIELD_SIZE];
    // Whole fields are kept, including whatever follows the terminator.
    std::memcpy(paths[0], project->scannerCardPath, DEVICE_PATH_FIELD_SIZE);
    std::memcpy(paths[1], project->motionController1Path, DEVICE_PATH_FIELD_SIZE);
    std::memcpy(paths[2], project->motionController2Path, DEVICE_PATH_FIELD_SIZE);
    static_cast<projectRecord &>(*project) = projectRecord();
    std::memcpy(project->scannerCardPath, paths[0], DEVICE_PATH_FIELD_SIZE);
    std::memcpy(project->motionController1Path, paths[1], DEVICE_PATH_FIELD_SIZE);
    std::memcpy(project->motionController2Path, paths[2], DEVICE_PATH_FIELD_SIZE);

    setSharedDefaults(*project);
    project->borderColour = penColour(160, 160, 240);
    // Zero would name a real bit, so "none" has to be set explicitly after the zeroing.
    project->pilotBit = -1;
    // Stored as millionths: 1000000 is a factor of 1.0, whereas the zeroed record would scale
    // everything to nothing.
    project->pilotFactorX = 1000000;
    project->pilotFactorY = 1000000;
    setDefaultPenLimits(*project);

    setBuiltinPens(project);

    // The user's own default settings and pens win over the built-in ones.
    if (installedReader)
        installedReader(project);
}

#endif // QV_EDITION_TOOL

// Leaves projectEmpty as it is.
void markProjectChanged(projectData *project)
{
    if (project)
        project->projectSaved = false;
}
