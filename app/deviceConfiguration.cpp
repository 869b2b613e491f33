#include "app/deviceConfiguration.h"

#if !QV_EDITION_TOOL

#include "app/XMLDecoder.h"
#include "app/widgets/resultMessages.h"
#include "app/widgets/tovaResourceBundle.h"
#include "model/projectData.h"
#include "output/ExternalIOLib.h"

#include <memory>

bool deviceConfigurationAvailable() { return true; }

bool configureDevice(wxWindow *parent, ExternalIOLib *library, int, storedConfigBlock *block, projectData *)
{
    if (!library || !library->tova_create_instance2 || !library->tova_delete_instance)
        return false;
    void *instance = library->tova_create_instance2(IO_INSTANCE_CONFIG);
    if (!instance)
        return false;
    // The decoder is a hidden child of the settings dialog; it goes with
    // this run, as the instance it talks to does.
    auto *decoder = new XMLDecoder(parent, library, instance);
    if (block && block->length && block->data && library->tova_set_loaded_data)
        library->tova_set_loaded_data(instance, block->length, block->data);
    decoder->Parse(library->tova_get_config_data ? library->tova_get_config_data(instance) : nullptr);
    const wxString title = library->displayName + " " + translate("Definition");
    bool ok = false;
    {
        DlgConfigflowExternalIOLib dialog(decoder, parent, title);
        dialog.ShowModal();
        ok = dialog.ok;
    }
    if (ok && block && library->tova_get_save_data) {
        uint32_t size = 0;
        const void *data = library->tova_get_save_data(instance, &size);
        if (data && size && !block->assign(data, size))
            showError(0x1002, wxString());
    }
    delete decoder;
    library->tova_delete_instance(instance);
    return true;
}

#endif // !QV_EDITION_TOOL
