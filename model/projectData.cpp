#include "model/projectData.h"

#include "model/elementGeometry.h"
#include "model/entityGroup.h"
#include "model/hostServices.h"
#include "model/penData.h"
#include "model/textFields.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

#if !QV_EDITION_TOOL
userDefaultsReader installedReader = nullptr;
#endif

// Elements must not keep pointers to pen records that are about to be
// freed; they go without a pen until they are given one again.
void forgetPens(entityBase *element, const std::vector<penData *> &freed)
{
    if (!element)
        return;
    if (element->pen && std::find(freed.begin(), freed.end(), element->pen) != freed.end())
        element->pen = nullptr;
    if (element->type == ENTITY_TYPE_PRIMARY || isGroupElement(element)) {
        auto *primary = static_cast<entityPrimary *>(element);
        forgetPens(primary->attachments, freed);
        forgetPens(primary->input, freed);
    }
    if (isGroupElement(element) && element->type != ENTITY_TYPE_REFERENCE_GROUP)
        for (entityBase *child : static_cast<entityGroup *>(element)->children)
            forgetPens(child, freed);
}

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

// Frees the pen records and empties the list; elements lose their pens.
void discardPens(projectData *project)
{
    forgetPens(project->rootGroup, project->pens);
    for (penData *pen : project->pens)
        delete pen;
    project->pens.clear();
}

} // namespace

#if QV_EDITION_TOOL

projectData::projectData() : projectRecord(), rootGroup(nullptr)
{
    rootGroup = new entityGroup(this, nullptr);
}

projectData::~projectData()
{
    delete rootGroup;
    rootGroup = nullptr;
    for (penData *pen : pens)
        delete pen;
    pens.clear();
}

void setProjectDefaults(projectData *project)
{
    if (!project)
        return;

    static_cast<projectRecord &>(*project) = projectRecord();
    project->workingAreaWidth = 100000;
    project->workingAreaHeight = 100000;
    project->workingAreaLeft = -50000;
    project->workingAreaTop = 50000;
    project->gridX = 2000;
    project->gridY = 2000;
    project->backgroundColour = penColour(255, 255, 255);
    project->borderColour = penColour(0x70, 0x70, 0x70);
    project->windowX = 50;
    project->windowY = 50;
    project->windowWidth = 656;
    project->windowHeight = 600;
    project->customDot.dotEdges = 5;
    project->customDot.dotOuterRadius = 310;
    project->customDot.dotInnerRadius = 10;
    project->customDot.dotSlope = 125;
    // The names follow the translation in use; the units start empty (the
    // record was zeroed above).
    const wxString name = host().translate("Custom Parameter");
    for (int i = 0; i < CUSTOM_PARAM_COUNT; ++i)
        stringToUtf16be(name, project->customParamNames[i], CUSTOM_NAME_TEXT_SIZE);

    discardPens(project);
    appendBuiltinPen(project, BUILTIN_STANDARD_PEN, "Standard Pen");
    appendBuiltinPen(project, BUILTIN_PEN_1, "Pen 1");
}

#else

storedConfigBlock::~storedConfigBlock() { clear(); }

bool storedConfigBlock::assign(const void *bytes, uint32_t byteCount)
{
    clear();
    if (byteCount == 0)
        return true;
    data = new (std::nothrow) uint8_t[byteCount];
    if (!data)
        return false;
    std::memcpy(data, bytes, byteCount);
    length = byteCount;
    return true;
}

void storedConfigBlock::clear()
{
    delete[] data;
    data = nullptr;
    length = 0;
}

projectData::projectData()
    : projectRecord(), rootGroup(nullptr), cardConfig(), motionConfig1(), motionConfig2()
{
    rootGroup = new entityGroup(this, nullptr);
}

projectData::~projectData()
{
    delete rootGroup;
    rootGroup = nullptr;
    for (penData *pen : pens)
        delete pen;
    pens.clear();
}

void setUserDefaultsReader(userDefaultsReader reader) { installedReader = reader; }

void setProjectDefaults(projectData *project)
{
    if (!project)
        return;

    // The card counts as not configured until the device setup runs again.
    std::memset(&project->cardConfig, 0, DEVICE_CONFIG_RESET_BYTES);

    // Everything persistent goes back to zero except the device choices.
    uint8_t paths[3][DEVICE_PATH_FIELD_SIZE];
    std::memcpy(paths[0], project->scannerCardPath, DEVICE_PATH_FIELD_SIZE);
    std::memcpy(paths[1], project->motionController1Path, DEVICE_PATH_FIELD_SIZE);
    std::memcpy(paths[2], project->motionController2Path, DEVICE_PATH_FIELD_SIZE);
    static_cast<projectRecord &>(*project) = projectRecord();
    std::memcpy(project->scannerCardPath, paths[0], DEVICE_PATH_FIELD_SIZE);
    std::memcpy(project->motionController1Path, paths[1], DEVICE_PATH_FIELD_SIZE);
    std::memcpy(project->motionController2Path, paths[2], DEVICE_PATH_FIELD_SIZE);

    project->workingAreaWidth = 100000;
    project->workingAreaHeight = 100000;
    project->workingAreaLeft = -50000;
    project->workingAreaTop = 50000;
    project->gridX = 2000;
    project->gridY = 2000;
    project->backgroundColour = penColour(255, 255, 255);
    project->borderColour = penColour(160, 160, 240);
    project->windowX = 50;
    project->windowY = 50;
    project->windowWidth = 656;
    project->windowHeight = 600;
    project->customDot.dotEdges = 5;
    project->customDot.dotOuterRadius = 310;
    project->customDot.dotInnerRadius = 10;
    project->customDot.dotSlope = 125;
    project->pilotBit = -1;
    project->pilotFactorX = 1000000;
    project->pilotFactorY = 1000000;
    // The limits that a project file without its own gets, so that the pen
    // settings stay editable without a default configuration.
    project->frequencyMin = 1;
    project->frequencyMax = 1000000;
    project->spareMin = 1;
    project->spareMax = 1000000;
    project->jumpSpeedMin = 1;
    project->jumpSpeedMax = 100000;
    project->markSpeedMin = 1;
    project->markSpeedMax = 100000;

    discardPens(project);
    appendBuiltinPen(project, BUILTIN_STANDARD_PEN, "Standard Pen");
    appendBuiltinPen(project, BUILTIN_PEN_1, "Pen 1");

    // The user's own default settings and pens win over the built-in ones.
    if (installedReader)
        installedReader(project);
}

#endif // QV_EDITION_TOOL

bool projectSaved = true;
bool projectEmpty = true;

void markProjectChanged() { projectSaved = false; }
