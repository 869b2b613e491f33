#include "output/deviceSetup.h"

#if !QV_EDITION_TOOL

#include "model/pluginServices.h"
#include "model/projectData.h"
#include "model/textFields.h"
#include "output/ExternalIOLib.h"
#include "output/dataProcessing.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Asks the library named by the path field for its record, through a
// temporary instance that gets the stored configuration block. False when
// the library is missing, makes no instance or does not answer within the
// bound (the user is told; nothing asked); otherwise
// true with the plug-in's result in *result.
bool queryDevice(ExternalIOLibs *collection, const uint8_t *pathField, const storedConfigBlock &block,
                 deviceConfigInfo *record, int *result)
{
    const wxString path = utf16beToString(pathField, DEVICE_PATH_FIELD_SIZE);
    ExternalIOLib *library = collection ? collection->findConfigured(path) : nullptr;
    if (!library || !library->tova_get_config_info_data)
        return false;
    // The whole query on a helper, bounded: its instance, the block and
    // the record are the helper's own, so a plug-in that answers late
    // touches nothing of the caller's.
    struct query {
        std::vector<uint8_t> block;
        deviceConfigInfo record;
        int result = 0;
        bool made = false;
    };
    auto asked = std::make_shared<query>();
    if (block.length && block.data)
        asked->block.assign(block.data, block.data + block.length);
    asked->record = *record;
    const deviceAnswer answer = callDevice(library, [library, asked] {
        void *instance = library->tova_create_instance2(IO_INSTANCE_DEVICE);
        if (!instance)
            return;
        asked->made = true;
        if (!asked->block.empty() && library->tova_set_loaded_data)
            library->tova_set_loaded_data(instance, static_cast<uint32_t>(asked->block.size()), asked->block.data());
        asked->result = library->tova_get_config_info_data(instance, &asked->record);
        library->tova_delete_instance(instance);
    });
    if (!askedInTime(library, answer, nullptr) || !asked->made)
        return false; // as a device that makes no instance: nothing changes
    *record = asked->record;
    *result = asked->result;
    return true;
}

// The working area that a card's field gives, when it fits the record's
// micrometre fields.
bool fieldToWorkingArea(const deviceConfigInfo &card, projectData *project)
{
    const int64_t size = int64_t(card.fieldSize) * 1000;
    const int64_t left = int64_t(card.fieldOriginX) * 1000;
    const int64_t top = int64_t(card.fieldOriginY) * 1000;
    auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
    if (card.fieldSize <= 0 || !fits(size) || !fits(left) || !fits(top))
        return false;
    project->workingAreaWidth = static_cast<int32_t>(size);
    project->workingAreaHeight = static_cast<int32_t>(size);
    project->workingAreaLeft = static_cast<int32_t>(left);
    project->workingAreaTop = static_cast<int32_t>(top);
    return true;
}

} // namespace

bool setupScannerCard(projectData *project)
{
    closeDeviceDriver();
    if (!project)
        return false;
    deviceConfigInfo record = project->cardConfig;
    record.reserved0E = 0;
    int result = 0;
    if (!queryDevice(cardLibs, project->scannerCardPath, project->cardBlock, &record, &result))
        return false; // not found or no instance: the record stays as it was
    project->cardConfig = record;
    // A field that does not fit the working area (none, or kilometres wide)
    // makes the record as unusable as one of another kind.
    if (result != IO_OK || record.deviceKind != DEVICE_KIND_SCANNER_CARD || !fieldToWorkingArea(record, project)) {
        project->cardConfig.deviceKind = DEVICE_KIND_NONE;
        return false;
    }
    plugins().notifyDeviceConfig(project, project->cardConfig, IO_CALLBACK_CARD);
    return true;
}

void setupMotionControllers(projectData *project)
{
    if (!project)
        return;
    for (int slot = 0; slot < 2; ++slot) {
        deviceConfigInfo &stored = slot == 0 ? project->motionConfig1 : project->motionConfig2;
        deviceConfigInfo record = stored;
        int result = 0;
        if (!queryDevice(motionLibs, slot == 0 ? project->motionController1Path : project->motionController2Path,
                         slot == 0 ? project->motion1Block : project->motion2Block, &record, &result))
            continue;
        stored = record;
        if (result != IO_OK || record.deviceKind != DEVICE_KIND_MOTION_CONTROLLER) {
            stored.deviceKind = DEVICE_KIND_NONE;
            continue;
        }
        plugins().notifyDeviceConfig(project, stored, slot == 0 ? IO_CALLBACK_MOTION1 : IO_CALLBACK_MOTION2);
    }
}

bool setupDevices(projectData *project)
{
    const bool card = setupScannerCard(project);
    setupMotionControllers(project);
    return card;
}

void deviceSetupAfterLoad(projectData *project, bool devicePathsChanged)
{
    if (!deviceDriver || devicePathsChanged)
        setupDevices(project);
}

#else

bool setupScannerCard(projectData *)
{
    return false;
}
void setupMotionControllers(projectData *) {}
bool setupDevices(projectData *)
{
    return false;
}
void deviceSetupAfterLoad(projectData *, bool) {}

#endif
