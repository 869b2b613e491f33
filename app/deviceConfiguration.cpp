#include "app/deviceConfiguration.h"

#if !QV_EDITION_TOOL

#include "app/XMLDecoder.h"
#include "model/projectData.h"
#include "output/ExternalIOLib.h"
#include "output/dataProcessing.h"
#include "widgets/resultMessages.h"
#include "widgets/tovaResourceBundle.h"

#include <cstdint>
#include <memory>
#include <vector>

bool deviceConfigurationAvailable()
{
    return true;
}

bool configureDevice(wxWindow *parent, ExternalIOLib *library, int, storedConfigBlock *block, projectData *project,
                     wxColourDialog *sharedColours)
{
    if (!library || !library->tova_create_instance2 || !library->tova_delete_instance)
        return false;
    // Every call into the plug-in is bounded: a device that does not answer
    // is told about once, and its instance is ended behind the call that
    // hangs, never under it.
    void *instance = createDeviceInstance(library, IO_INSTANCE_CONFIG, parent);
    if (!instance)
        return false;
    auto end = [library, instance] {
        callDevice(library, [library, instance] { library->tova_delete_instance(instance); });
    };
    if (block && !passStoredBlock(library, instance, *block, parent)) {
        end();
        return false;
    }
    const char *description = nullptr;
    if (library->tova_get_config_data &&
        !askedInTime(
            library,
            askDevice(
                library, [library, instance] { return library->tova_get_config_data(instance); }, &description),
            parent)) {
        end();
        return false;
    }
    // The decoder is a hidden child of the settings dialog; it goes with
    // this run, as the instance it talks to does.
    auto *decoder = new XMLDecoder(parent, library, instance, project, sharedColours);
    decoder->Parse(description);
    const wxString title = library->displayName + " " + translate("Definition");
    bool ok = false;
    {
        DlgConfigflowExternalIOLib dialog(decoder, parent, title);
        dialog.ShowModal();
        ok = dialog.ok;
    }
    if (ok && block && library->tova_get_save_data) {
        // The plug-in's bytes are copied before its next call.
        auto saved = std::make_shared<std::vector<uint8_t>>();
        const deviceAnswer answer = callDevice(library, [library, instance, saved] {
            uint32_t size = 0;
            const void *data = library->tova_get_save_data(instance, &size);
            if (data && size)
                saved->assign(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
        });
        if (askedInTime(library, answer, parent) && !saved->empty() &&
            !block->assign(saved->data(), static_cast<uint32_t>(saved->size())))
            showError(0x1002, wxString());
    }
    delete decoder;
    end();
    return true;
}

#endif // !QV_EDITION_TOOL
