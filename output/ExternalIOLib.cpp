#include "output/ExternalIOLib.h"

#include "model/hostServices.h"
#include "model/programFolder.h"
#include "model/vadoExternalIOLib.h"
#include "output/deviceCalls.h"

#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>

ExternalIOLibs *cardLibs = nullptr;
ExternalIOLibs *motionLibs = nullptr;
const char *const IO_PLUGIN_FOLDER = "flowplugins";

namespace {

// A plug-in's UTF-8 text as a wide string of at most 400 characters.
wxString pluginText(const char *utf8)
{
    if (!utf8 || !*utf8)
        return wxString();
    return wxString::FromUTF8(utf8, strnlen(utf8, 4 * 400)).Left(400);
}

} // namespace

ExternalIOLib::ExternalIOLib(const wxString &path, int kind)
    : valid(false), libraryPath(path), handle(nullptr), capabilities(IO_CAP_NOT_ASKED), tova_get_save_data(nullptr),
      tova_set_loaded_data(nullptr), tova_get_config_data(nullptr), tova_set_config_data(nullptr),
      tova_get_name(nullptr), tova_get_capabilities(nullptr), tova_get_input_flags(nullptr),
      tova_get_output_flags(nullptr), tova_create_instance(nullptr), tova_create_instance2(nullptr),
      tova_delete_instance(nullptr), tova_init(nullptr), tova_exit(nullptr), tova_read_pvalue(nullptr),
      tova_set_io_callback(nullptr), tova_set_digi_value(nullptr), tova_get_digi_value(nullptr),
      tova_set_num_value(nullptr), tova_get_num_value(nullptr), tova_set_char_value(nullptr),
      tova_get_char_value(nullptr), tova_set_bin_value(nullptr), tova_get_bin_value(nullptr),
      tova_release_bin_data(nullptr), tova_get_config_info_data(nullptr)
{
    load(kind);
}

ExternalIOLib::~ExternalIOLib()
{
    if (handle)
        tova_dlib_release(handle);
}

void ExternalIOLib::load(int kind)
{
    handle = loadProgramLibrary(libraryPath);
    if (!handle) {
        host().showDeviceMessage(deviceMessageKind::warning,
                                 libraryPath + ":\n" + host().translate("Could not load external Plug-In!"), nullptr);
        return;
    }

    tova_get_save_data = librarySymbol<tova_get_save_data_fn>(handle, "tova_get_save_data");
    tova_set_loaded_data = librarySymbol<tova_set_loaded_data_fn>(handle, "tova_set_loaded_data");
    tova_get_config_data = librarySymbol<tova_get_config_data_fn>(handle, "tova_get_config_data");
    tova_set_config_data = librarySymbol<tova_set_config_data_fn>(handle, "tova_set_config_data");
    tova_get_name = librarySymbol<tova_get_name_fn>(handle, "tova_get_name");
    tova_get_capabilities = librarySymbol<tova_get_capabilities_fn>(handle, "tova_get_capabilities");
    tova_get_input_flags = librarySymbol<tova_get_input_flags_fn>(handle, "tova_get_input_flags");
    tova_get_output_flags = librarySymbol<tova_get_output_flags_fn>(handle, "tova_get_output_flags");
    tova_create_instance = librarySymbol<tova_create_instance_fn>(handle, "tova_create_instance");
    tova_create_instance2 = librarySymbol<tova_create_instance2_fn>(handle, "tova_create_instance2");
    tova_delete_instance = librarySymbol<tova_delete_instance_fn>(handle, "tova_delete_instance");
    tova_init = librarySymbol<tova_init_fn>(handle, "tova_init");
    tova_exit = librarySymbol<tova_exit_fn>(handle, "tova_exit");
    tova_read_pvalue = librarySymbol<tova_read_pvalue_fn>(handle, "tova_read_pvalue");

    const wxString corrupt =
        libraryPath + ":\n" + host().translate("Could not load required symbols, plugin seems to be corrupt!");
    if (!tova_create_instance2 || !tova_delete_instance) {
        host().showDeviceMessage(deviceMessageKind::warning, corrupt, nullptr);
        return;
    }
    // Every call into the plug-in while it loads runs on a helper within
    // the bound (what it answers is the helper's own): a plug-in that does
    // not answer is told about once and left out, and stays loaded while
    // its call still runs in it; the window appears all the same.
    // Keyed by the loaded code, which both collections share.
    // The bound is the longer one of loading (DEVICE_LOAD_ANSWER_MS).
    const void *code = reinterpret_cast<const void *>(tova_create_instance2);
    const tova_dlib loaded = handle;
    if (deviceCallsPending(code)) {
        // An earlier load of the same file (the other collection's) still
        // hangs in it: left out at once rather than waited for again.
        tellDeviceDoesNotAnswer(code, libraryPath, nullptr);
        tova_dlib_release(handle);
        handle = nullptr;
        return;
    }
    const auto answersInTime = [this, code, loaded](std::function<void()> call) {
        // Given up on: the library is released once its call came back.
        if (callDevice(
                code, std::move(call), [loaded] { tova_dlib_release(loaded); }, DEVICE_LOAD_ANSWER_MS) ==
            deviceAnswer::answered)
            return true;
        tellDeviceDoesNotAnswer(code, libraryPath, nullptr);
        handle = nullptr; // the helper releases it
        return false;
    };
    // Asked once here and kept (getCapabilities).
    auto askedCapabilities = std::make_shared<uint32_t>(0);
    if (const auto ask = tova_get_capabilities;
        ask && !answersInTime([ask, askedCapabilities] { *askedCapabilities = ask(); }))
        return;
    capabilities = *askedCapabilities;
    if (capabilities & IO_CAP_CALLBACK) {
        tova_set_io_callback = librarySymbol<tova_set_io_callback_fn>(handle, "tova_set_io_callback");
        if (!tova_set_io_callback) {
            host().showDeviceMessage(deviceMessageKind::warning, corrupt, nullptr);
            return;
        }
    }

    tova_set_digi_value = librarySymbol<tova_set_digi_value_fn>(handle, "tova_set_digi_value");
    tova_get_digi_value = librarySymbol<tova_get_digi_value_fn>(handle, "tova_get_digi_value");
    tova_set_num_value = librarySymbol<tova_set_num_value_fn>(handle, "tova_set_num_value");
    tova_get_num_value = librarySymbol<tova_get_num_value_fn>(handle, "tova_get_num_value");
    tova_set_char_value = librarySymbol<tova_set_char_value_fn>(handle, "tova_set_char_value");
    tova_get_char_value = librarySymbol<tova_get_char_value_fn>(handle, "tova_get_char_value");
    tova_set_bin_value = librarySymbol<tova_set_bin_value_fn>(handle, "tova_set_bin_value");
    tova_get_bin_value = librarySymbol<tova_get_bin_value_fn>(handle, "tova_get_bin_value");
    tova_release_bin_data = librarySymbol<tova_release_bin_data_fn>(handle, "tova_release_bin_data");
    tova_get_config_info_data = librarySymbol<tova_get_config_info_data_fn>(handle, "tova_get_config_info_data");

    // Libraries that cannot describe their device, make no instance or
    // describe another kind of device are dropped without a message.
    if (!tova_get_config_info_data)
        return;
    // A library of this kind is asked for its name in the same call.
    struct probe {
        deviceConfigInfo record;
        int result = IO_ERR_DEVICE;
        std::string name;
    };
    auto asked = std::make_shared<probe>();
    std::memset(&asked->record, 0, sizeof asked->record);
    const auto create = tova_create_instance2;
    const auto describe = tova_get_config_info_data;
    const auto remove = tova_delete_instance;
    const auto nameOf = tova_get_capabilities ? tova_get_name : nullptr;
    const bool answered = answersInTime([create, describe, remove, nameOf, asked, kind] {
        void *instance = create(IO_INSTANCE_CONFIG);
        if (!instance)
            return;
        asked->result = describe(instance, &asked->record);
        remove(instance);
        if (asked->result != IO_OK || asked->record.deviceKind != static_cast<uint32_t>(kind) || !nameOf)
            return;
        if (const char *name = nameOf())
            asked->name.assign(name, strnlen(name, 4 * 400));
    });
    if (!answered || asked->result != IO_OK || asked->record.deviceKind != static_cast<uint32_t>(kind))
        return;
    const wxString name = pluginText(asked->name.c_str());
    if (!name.empty())
        displayName = host().translate(name);
    valid = true;
}

uint32_t ExternalIOLib::getCapabilities()
{
    if (capabilities == IO_CAP_NOT_ASKED)
        capabilities = tova_get_capabilities ? tova_get_capabilities() : 0;
    // A plug-in answering all ones would be asked again each time; that is
    // harmless, and its answer (every bit, hidden too) stands.
    return capabilities;
}

ExternalIOLibs::ExternalIOLibs(const wxString &folder, int kind) : subdirectory(folder)
{
    for (const wxString &fileName : pluginLibraryFiles(subdirectory))
        addLib(fileName, kind);
}

void ExternalIOLibs::addLib(const wxString &fileName, int kind)
{
    const wxString path = subdirectory.empty() ? fileName : subdirectory + "/" + fileName;
    ExternalIOLib *library = new (std::nothrow) ExternalIOLib(path, kind);
    if (!library)
        return;
    if (!library->valid) {
        delete library;
        return;
    }
    try {
        libs.push_back(library);
    } catch (const std::bad_alloc &) {
        delete library;
    }
}

ExternalIOLib *ExternalIOLibs::findConfigured(const wxString &storedPath) const
{
    if (storedPath.length() < 3)
        return nullptr;
    const wxString path = nativeLibraryPath(storedPath);
    for (ExternalIOLib *library : libs)
        if (!library->isHidden() && library->libraryPath == path)
            return library;
    return nullptr;
}

void createIOPluginCollections()
{
    if (!cardLibs)
        cardLibs = new (std::nothrow) ExternalIOLibs(IO_PLUGIN_FOLDER, DEVICE_KIND_SCANNER_CARD);
    if (!motionLibs)
        motionLibs = new (std::nothrow) ExternalIOLibs(IO_PLUGIN_FOLDER, DEVICE_KIND_MOTION_CONTROLLER);
}
