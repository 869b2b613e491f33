#pragma once

// The IO plug-in libraries (laser edition): one ExternalIOLib per loaded
// device plug-in file, one ExternalIOLibs collection per device kind.
//
// Two collections live for the whole run, both scanning "flowplugins":
// cardLibs (scanner controller cards, kind 1) and motionLibs (motion
// controllers, kind 2). Every plug-in file is loaded by both; it stays in
// the collection whose kind its configuration record reports. The main
// canvas creates them (createIOPluginCollections); nothing deletes them
// before the process ends, so the libraries stay loaded while plug-in
// threads may still run.
//
// Loading, validation and lookups run on the GUI thread; the calls that
// loading makes into a plug-in (its capabilities, its probe instance and
// its name) run on a helper within the device calls' bound
// (output/deviceCalls.h), so a plug-in that never answers is reported and
// left out, and the program starts.

#include "model/pluginLibraryList.h"
#include "plugins/ioPluginInterface.h"
#include "tova.h"

#include <wx/object.h>
#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <vector>

class ExternalIOLib : public wxObject {
public:
    // Loads and validates the file at path (the folder, "/", the file name)
    // for a collection of the given kind (DEVICE_KIND_...). The library is
    // `valid` only when it loaded, exports the required entry points,
    // makes an instance and reports a record of that kind.
    ExternalIOLib(const wxString &path, int kind);
    // Releases the library handle.
    ~ExternalIOLib() override;

    // tova_get_capabilities, asked while loading and kept; 0 when the
    // library does not export it.
    uint32_t getCapabilities();
    // Never offered in the hardware page or matched as a configured device.
    bool isHidden() { return (getCapabilities() & IO_CAP_HIDDEN) != 0; }

    bool valid;
    wxString libraryPath; // identifies the library in projects; compared exactly
    tova_dlib handle;
    wxString displayName; // the plug-in's name, translated; empty without one
    uint32_t capabilities; // IO_CAP_NOT_ASKED until getCapabilities

    // The entry points; null when the library does not export one.
    tova_get_save_data_fn tova_get_save_data;
    tova_set_loaded_data_fn tova_set_loaded_data;
    tova_get_config_data_fn tova_get_config_data;
    tova_set_config_data_fn tova_set_config_data;
    tova_get_name_fn tova_get_name;
    tova_get_capabilities_fn tova_get_capabilities;
    tova_get_input_flags_fn tova_get_input_flags;
    tova_get_output_flags_fn tova_get_output_flags;
    tova_create_instance_fn tova_create_instance;
    tova_create_instance2_fn tova_create_instance2;
    tova_delete_instance_fn tova_delete_instance;
    tova_init_fn tova_init;
    tova_exit_fn tova_exit;
    tova_read_pvalue_fn tova_read_pvalue;
    tova_set_io_callback_fn tova_set_io_callback;
    tova_set_digi_value_fn tova_set_digi_value;
    tova_get_digi_value_fn tova_get_digi_value;
    tova_set_num_value_fn tova_set_num_value;
    tova_get_num_value_fn tova_get_num_value;
    tova_set_char_value_fn tova_set_char_value;
    tova_get_char_value_fn tova_get_char_value;
    tova_set_bin_value_fn tova_set_bin_value;
    tova_get_bin_value_fn tova_get_bin_value;
    tova_release_bin_data_fn tova_release_bin_data;
    tova_get_config_info_data_fn tova_get_config_info_data;

    // The threads of mark jobs that run on an instance of this library
    // right now (dataProcessing::holdDevicesForJob). While one runs, no
    // other job starts on the device, through any driver: a device that
    // still holds a stopped job's call keeps that job to itself until the
    // call comes back.
    std::atomic<int> jobThreads{0};

    ExternalIOLib(const ExternalIOLib &) = delete;
    ExternalIOLib &operator=(const ExternalIOLib &) = delete;

private:
    void load(int kind);
};

// One collection: the libraries in list order (libs), range iteration and
// getLib come from pluginLibraryList.
class ExternalIOLibs : public pluginLibraryList<ExternalIOLib> {
public:
    // Loads the files that pluginLibraryFiles finds in the folder (relative
    // to the working directory, or absolute), in listing order, and keeps those
    // that load as libraries of this kind. A missing folder leaves the
    // collection empty, without a message.
    ExternalIOLibs(const wxString &subdirectory, int kind);

    // Loads folder + "/" + fileName (the bare name without a folder) and
    // appends it when it is valid; otherwise deletes it at once.
    void addLib(const wxString &fileName, int kind);

    // The configured library for a path stored in a project: the first
    // library that is not hidden and whose libraryPath equals the path
    // exactly, after a stored ".dll" suffix became ".so" and "\" became
    // "/". Null for none, and for a path of fewer than 3 characters.
    ExternalIOLib *findConfigured(const wxString &storedPath) const;

    wxString subdirectory;
    uint32_t count() const { return static_cast<uint32_t>(libs.size()); }
};

// The two collections; null until createIOPluginCollections.
extern ExternalIOLibs *cardLibs;
extern ExternalIOLibs *motionLibs;

// Creates cardLibs (kind 1) and then motionLibs (kind 2) on "flowplugins",
// each only while it does not exist yet. The main canvas calls it at the
// end of its construction.
void createIOPluginCollections();

// The folder the collections scan.
extern const char *const IO_PLUGIN_FOLDER; // "flowplugins"
