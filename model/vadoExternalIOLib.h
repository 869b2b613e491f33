#pragma once

// The element plug-in libraries: one vadoExternalIOLib per loaded library,
// one vadoExternalIOLibs list per kind. Every library adds one element kind,
// fixed by the folder it lies in:
//
//   "priplugins"   kind 1  primary elements (entityPrimary)
//   "addplugins"   kind 2  additional geometry (entityAdditional)
//   "postplugins"  kind 3  post-processing tools (entityPostproc)
//   "inputplugins" kind 5  data inputs (entityInput)
//
// Libraries are loaded once, while the main window is built, and stay loaded
// for the whole run. The host reaches a library only through its exported
// vado_ entry points (plugins/pluginInterface.h).

#include "model/pluginLibraryList.h"
#include "plugins/pluginInterface.h"
#include "tova.h"

#include <wx/object.h>
#include <wx/string.h>

#include <cstdint>
#include <vector>

class entityBase;
class projectData;
class wxMouseEvent;
class wxToolBar;
class wxToolBarToolBase;
class wxWindow;
class wxWindowDestroyEvent;

enum : int { PLUGIN_KIND_PRIMARY = 1, PLUGIN_KIND_ADDITIONAL = 2, PLUGIN_KIND_POSTPROC = 3, PLUGIN_KIND_INPUT = 5 };

// Canvas views as forwardMouseEvent receives them.
enum : int { PLUGIN_VIEW_TOP = 1, PLUGIN_VIEW_RIGHT = 2, PLUGIN_VIEW_FRONT = 4 };

class vadoExternalIOLib : public wxObject {
public:
    // Loads and validates the library at path (folder, "/", file name):
    // loads it, resolves the entry points, checks the required ones and lets
    // vado_get_ui_parameters fill the descriptor. A library that cannot be
    // loaded, lacks a required entry point or fills the descriptor in a way
    // the host cannot use is reported in a warning box; one whose
    // vado_get_ui_parameters refuses (and, in the tool edition, one whose
    // descriptor flags carry DESCRIPTOR_FLAG_LASER_ONLY) is rejected
    // silently. Only a valid library takes a tool id.
    vadoExternalIOLib(const wxString &path, int kind, projectData *project);
    // Releases the library handle. The panel belongs to the notebook.
    ~vadoExternalIOLib() override;

    // The library's toolbar tool: id toolId, the translated name as label,
    // the descriptor's toolbar image, the translated help text as short help;
    // a check tool or a normal tool.
    wxToolBarToolBase *addCheckTool(wxToolBar *toolbar);
    wxToolBarToolBase *addTool(wxToolBar *toolbar);

    // Creates an element of the library's kind for parent (null: the
    // project's root group) with its instance, and attaches it: a primary
    // element to the root group (any other parent attaches it itself), a data
    // input as its primary parent's input (then vado_trigger_input (e, 0)),
    // additional geometry and post-processing to the parent's attachments
    // with the parent's pen. Null when the parent cannot take the element or
    // the instance was refused; nothing is reported.
    entityBase *createElement(entityBase *parent, projectData *project, bool select);

    // Interactive creation: hands a canvas mouse event (position in mm, the
    // canvas view) to vado_mouse_event of a primary element. 1 finishes the
    // element, 0x1FFF abandons it, anything else continues. An error result
    // of the plug-in is shown (a cancel is not) and becomes 0x1FFF; a library
    // without vado_mouse_event abandons at once.
    uint32_t forwardMouseEvent(entityBase *element, const wxMouseEvent &event, double x, double y, double z, int view);
    // The mask of vado_mouse_event for a mouse event in a view.
    static uint32_t mouseMask(const wxMouseEvent &event, int view);
    // forwardMouseEvent with the mask already built.
    uint32_t forwardMouseMask(entityBase *element, uint32_t mask, double x, double y, double z);

    // Creates the instance of an element whose `plugin` is this library:
    // the panel becomes the element's page and, while the instance is made,
    // page 0 of the parameter notebook. On success the element counts as
    // having an instance, takes the library's descriptor when takeDescriptor
    // is set, the panel is laid out and the refresh callback registered.
    // With keepPageShown the page stays in the notebook until hidePage.
    // Returns the plug-in's result.
    int instantiate(entityBase *element, bool takeDescriptor, bool keepPageShown = false);
    // Takes the panel out of the notebook again after instantiate with
    // keepPageShown; while the page is held, when the hold ends.
    void hidePage();

    // While a hold stands, the panel that an instance put into the notebook
    // stays there for the library's next instances, which find it in place,
    // and leaves when the last hold ends. Putting a page into the toolkit's
    // notebook and taking it out again costs about a millisecond (the page
    // is realized and unrealized each time): a group that makes thousands
    // of elements of one library in one rebuild holds the page around them.
    // The panel is laid out once as well, when the hold ends, before it
    // leaves the notebook. Holds nest.
    void holdPage();
    void releasePage();

    wxWindow *panel; // the parameter panel shared by the library's elements; null until first needed
    bool valid; // loaded, entry points resolved, accepted by vado_get_ui_parameters
    tova_dlib handle;
    wxString path; // folder, "/", file name: the key under which elements name the library
    entityDescriptor descriptor; // filled by the plug-in; not owned by any element
    int toolId;
    int kind;

    // The entry points, in table order; null where not exported. At most one
    // of vado_set_parameters and vado_set_loaded_data is set.
    vado_get_ui_parameters_fn vado_get_ui_parameters;
    vado_create_instance_fn vado_create_instance;
    vado_delete_instance_fn vado_delete_instance;
    vado_mouse_event_fn vado_mouse_event;
    vado_select_fn vado_select;
    vado_get_save_data_fn vado_get_save_data;
    vado_set_parameters_fn vado_set_parameters;
    vado_set_loaded_data_fn vado_set_loaded_data;
    vado_recalculate_fn vado_recalculate;
    vado_set_refresh_callback_fn vado_set_refresh_callback;
    vado_trigger_input_fn vado_trigger_input;
    vado_get_char_output_fn vado_get_char_output;
    vado_set_char_input_fn vado_set_char_input;
    vado_set_tova_char_input_fn vado_set_tova_char_input;
    vado_get_bin_value_fn vado_get_bin_value;
    vado_release_bin_data_fn vado_release_bin_data;
    vado_set_config_info_fn vado_set_config_info;
    vado_do_interaction_fn vado_do_interaction;
    vado_finish_interaction_fn vado_finish_interaction;
    vado_continuous_stream_fn vado_continuous_stream;

    projectData *project;

    vadoExternalIOLib(const vadoExternalIOLib &) = delete;
    vadoExternalIOLib &operator=(const vadoExternalIOLib &) = delete;

private:
    wxWindow *ensurePanel();
    void onPanelDestroyed(wxWindowDestroyEvent &event);
    void load();
    // Takes the panel out of the notebook if this library put it there.
    void removeInsertedPage();
    bool pageInserted;
    int pageHolds = 0;
    // An instance was made within the hold; the panel is laid out at its end.
    bool layoutPending = false;
};

// One list per kind: the libraries in list order (libs), range iteration
// and getLib come from pluginLibraryList.
class vadoExternalIOLibs : public pluginLibraryList<vadoExternalIOLib> {
public:
    // Loads each file that pluginLibraryFiles finds in the folder (relative
    // to the working directory) with addLib, in listing order. A folder that
    // cannot be opened leaves the list empty, silently.
    vadoExternalIOLibs(const wxString &directory, int kind, projectData *project);

    // Loads directory + "/" + fileName. A valid library goes to the end of
    // the list when its descriptor has DESCRIPTOR_FLAG_NO_GEOMETRY, else to
    // the front; an invalid one is deleted at once.
    void addLib(const wxString &fileName, int kind);

    // The library with exactly this path, or null.
    vadoExternalIOLib *findByPath(const wxString &libraryPath) const;
    // The library with this tool id, or null.
    vadoExternalIOLib *findByToolId(int id) const;

    wxString directory;
    projectData *project;
};

// The four lists, null until loadElementPlugins; never deleted.
extern vadoExternalIOLibs *primaryPluginLibs;
extern vadoExternalIOLibs *additionalPluginLibs;
extern vadoExternalIOLibs *postprocPluginLibs;
extern vadoExternalIOLibs *inputPluginLibs;

// Counts down from 4999: each library that becomes valid takes the next
// lower value as its tool id.
extern int nextPluginToolId;

// Loads "priplugins", "addplugins", "postplugins" and "inputplugins" (kinds
// 1, 2, 3, 5), in this order, into the four lists for the project (once; a
// second call does nothing) and installs the plug-in host as the model's
// pluginServices. Called while the main window is built.
void loadElementPlugins(projectData *project);

// The list of an element type (1, 2, 3, 5) or of a library kind; null for
// any other value or before loadElementPlugins.
vadoExternalIOLibs *pluginListForKind(uint32_t kind);

// The plug-in files of a folder, as both the element and the IO plug-in
// scans take them: plain files (no folders, no hidden files) whose name ends
// in ".so", compared without case, with at least one character before the
// suffix; in the order the directory listing delivers them. Empty when the
// folder cannot be opened.
std::vector<wxString> pluginLibraryFiles(const wxString &folder);

// A library path as stored in a project file, in this build's form: a
// trailing ".dll" (in any letter case) becomes ".so" and every "\" a "/";
// nothing inside a name changes.
wxString nativeLibraryPath(const wxString &storedPath);

// Gives every library of the list that exports vado_set_config_info its own
// copy of a device record (see pluginServices::notifyDeviceConfig).
void notifyElementPlugins(vadoExternalIOLibs *list, const deviceConfigInfo &record, int callbackId,
                          const projectData *project);

// Shows a plug-in's result code with showError, except success, "not found
// / abandon" (0x1FFF) and "cancelled" (0x100A).
void reportPluginResult(int code, const wxString &name);
