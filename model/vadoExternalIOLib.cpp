/*
 * Loads the element plug-in libraries and makes elements with them. loadElementPlugins builds one
 * list per plug-in kind, and each list loads the libraries in its folder, keeping those that
 * resolve their symbols and pass the descriptor check. createElement makes the element object, has
 * instantiate run the plug-in's creation call in the library's parameter panel, and then attaches
 * the element to its owner. The elements of one library share that panel, so a hold count decides
 * when it leaves the notebook. Mouse input and device configuration reach the plug-ins through the
 * resolved function pointers, several of which are optional and tested before use.
 */
#include "model/vadoExternalIOLib.h"

#include "model/elementGeometry.h"
#include "model/entityAdditional.h"
#include "model/entityGroup.h"
#include "model/entityInput.h"
#include "model/entityPostproc.h"
#include "model/entityPrimary.h"
#include "model/entitySliceGroup.h"
#include "model/hostCapabilities.h"
#include "model/hostServices.h"
#include "model/pluginHost.h"
#include "model/pluginHostCalls.h"
#include "model/programFolder.h"
#include "model/projectData.h"
#include "model/resultCodes.h"

#include <wx/bitmap.h>
#include <wx/bookctrl.h>
#include <wx/dir.h>
#include <wx/event.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/toolbar.h>

#include <new>

// All four lists are null until loadElementPlugins has run. The primary one also serves there as
// the sign that loading is done, so it must not be set on its own.
vadoExternalIOLibs *primaryPluginLibs = nullptr;
vadoExternalIOLibs *additionalPluginLibs = nullptr;
vadoExternalIOLibs *postprocPluginLibs = nullptr;
vadoExternalIOLibs *inputPluginLibs = nullptr;
// Counts down and is decremented before use: the first accepted library gets 4998, the next 4997.
// One counter serves all kinds, so a tool id names one library across the four lists.
int nextPluginToolId = 4999;

// A failed load does not throw; it leaves valid false, and the creator has to test that before
// using the object, as addLib does.
vadoExternalIOLib::vadoExternalIOLib(const wxString &libraryPath, int libraryKind, projectData *projectRecord)
    : panel(nullptr), valid(false), handle(nullptr), path(libraryPath), descriptor(0), toolId(0), kind(libraryKind),
      vado_get_ui_parameters(nullptr), vado_create_instance(nullptr), vado_delete_instance(nullptr),
      vado_mouse_event(nullptr), vado_select(nullptr), vado_get_save_data(nullptr), vado_set_parameters(nullptr),
      vado_set_loaded_data(nullptr), vado_recalculate(nullptr), vado_set_refresh_callback(nullptr),
      vado_trigger_input(nullptr), vado_get_char_output(nullptr), vado_set_char_input(nullptr),
      vado_set_tova_char_input(nullptr), vado_get_bin_value(nullptr), vado_release_bin_data(nullptr),
      vado_set_config_info(nullptr), vado_do_interaction(nullptr), vado_finish_interaction(nullptr),
      vado_continuous_stream(nullptr), project(projectRecord), pageInserted(false)
{
    load();
}

// Each early return leaves valid false but keeps the handle, which the destructor then releases.
// The order matters: symbols first, then the host's calls, then the descriptor, so that no plug-in
// function is called before the required ones are known to exist.
void vadoExternalIOLib::load()
{
    handle = loadProgramLibrary(path);
    if (!handle) {
        host().showWarning(path + ":\n" + host().translate("Could not load external Plug-In!"));
        return;
    }

    vado_get_ui_parameters = librarySymbol<vado_get_ui_parameters_fn>(handle, "vado_get_ui_parameters");
    vado_create_instance = librarySymbol<vado_create_instance_fn>(handle, "vado_create_instance");
    vado_delete_instance = librarySymbol<vado_delete_instance_fn>(handle, "vado_delete_instance");
    vado_mouse_event = librarySymbol<vado_mouse_event_fn>(handle, "vado_mouse_event");
    vado_select = librarySymbol<vado_select_fn>(handle, "vado_select");
    vado_get_save_data = librarySymbol<vado_get_save_data_fn>(handle, "vado_get_save_data");
    vado_set_parameters = librarySymbol<vado_set_parameters_fn>(handle, "vado_set_parameters");
    // The second entry point is looked up only when the first is missing, so at most one of the
    // two pointers is set.
    if (!vado_set_parameters)
        vado_set_loaded_data = librarySymbol<vado_set_loaded_data_fn>(handle, "vado_set_loaded_data");
    vado_recalculate = librarySymbol<vado_recalculate_fn>(handle, "vado_recalculate");
    vado_set_refresh_callback = librarySymbol<vado_set_refresh_callback_fn>(handle, "vado_set_refresh_callback");
    vado_trigger_input = librarySymbol<vado_trigger_input_fn>(handle, "vado_trigger_input");
    vado_get_char_output = librarySymbol<vado_get_char_output_fn>(handle, "vado_get_char_output");
    vado_set_char_input = librarySymbol<vado_set_char_input_fn>(handle, "vado_set_char_input");
    vado_set_tova_char_input = librarySymbol<vado_set_tova_char_input_fn>(handle, "vado_set_tova_char_input");
    vado_get_bin_value = librarySymbol<vado_get_bin_value_fn>(handle, "vado_get_bin_value");
    vado_release_bin_data = librarySymbol<vado_release_bin_data_fn>(handle, "vado_release_bin_data");
    vado_set_config_info = librarySymbol<vado_set_config_info_fn>(handle, "vado_set_config_info");
    vado_do_interaction = librarySymbol<vado_do_interaction_fn>(handle, "vado_do_interaction");
    vado_finish_interaction = librarySymbol<vado_finish_interaction_fn>(handle, "vado_finish_interaction");
    vado_continuous_stream = librarySymbol<vado_continuous_stream_fn>(handle, "vado_continuous_stream");

    // Six symbols are needed, the last being either of the two ways to hand saved data back. The
    // remaining pointers may stay null, and their callers test them.
    if (!vado_create_instance || !vado_delete_instance || !vado_get_ui_parameters || !vado_select ||
        !vado_get_save_data || (!vado_set_parameters && !vado_set_loaded_data)) {
        host().showWarning(path + ":\n" +
                           host().translate("Could not load required symbols, plugin seems to be corrupt!"));
        return;
    }

    // A plug-in that reads and changes elements through the host's calls
    // gets them first; one that cannot work with them is refused as
    // incompatible before anything else of it runs.
    const auto refuseIncompatible = [this] {
        host().showWarning(path + ":\n" +
                           host().translate("Incompatible program component found, installation seems to be corrupt!"));
    };
    const auto setHostCalls = librarySymbol<vado_set_host_calls_fn>(handle, "vado_set_host_calls");
    // A library without this symbol is accepted as it is; only one that has it and answers
    // non-zero is refused.
    if (setHostCalls && setHostCalls(pluginHostCalls()) != 0) {
        refuseIncompatible();
        return;
    }

    // The two texts are the descriptor's own objects; a plug-in that swaps
    // the pointers (or changes the version or ownership) does not speak this
    // descriptor's layout. The pointers are put back so that the descriptor
    // never frees what it did not make.
    wxString *const ownName = descriptor.name;
    wxString *const ownHelp = descriptor.helpText;
    const int accepted = vado_get_ui_parameters(&descriptor, getHostCapabilities(project));
    // Compared before the pointers are restored below, since afterwards a swap could no longer be
    // seen.
    const bool compatible = descriptor.name == ownName && descriptor.helpText == ownHelp && descriptor.version == 1 &&
                            descriptor.owned == 0;
    // Restored ahead of both returns below, so that a plug-in that declines or is refused also
    // leaves the descriptor with its own texts.
    descriptor.name = ownName;
    descriptor.helpText = ownHelp;
    // A non-zero answer drops the library without any message, unlike the incompatible case below.
    if (accepted != 0)
        return;
    if (!compatible) {
        descriptor.reset(0);
        refuseIncompatible();
        return;
    }
#if QV_EDITION_TOOL
    // The tool edition leaves out the libraries made for the laser only.
    if (descriptor.flags & DESCRIPTOR_FLAG_LASER_ONLY)
        return;
#endif
    // Taken only once every check has passed, so refused libraries use up no id. From here on
    // createElement will work with the library.
    toolId = --nextPluginToolId;
    valid = true;
}

// The panel is not destroyed here and may outlive the library, so its handler is taken off first;
// otherwise the panel's later destruction would call into a deleted object.
vadoExternalIOLib::~vadoExternalIOLib()
{
    if (panel)
        panel->Unbind(wxEVT_DESTROY, &vadoExternalIOLib::onPanelDestroyed, this);
    if (handle)
        tova_dlib_release(handle);
}

// The tool carries toolId, by which findByToolId leads a toolbar event back to the library. Name
// and help text are translated as the tool is added, so a later change of language does not reach
// it by itself. Null without a toolbar.
wxToolBarToolBase *vadoExternalIOLib::addCheckTool(wxToolBar *toolbar)
{
    if (!toolbar)
        return nullptr;
    const wxBitmap image = descriptor.toolbarImage ? *descriptor.toolbarImage : wxNullBitmap;
    return toolbar->AddTool(toolId, host().translate(descriptor.name ? *descriptor.name : wxString()), image,
                            wxNullBitmap, wxITEM_CHECK,
                            host().translate(descriptor.helpText ? *descriptor.helpText : wxString()), wxEmptyString);
}

// Differs from addCheckTool only in the kind of tool: a plain button that does not stay pressed.
wxToolBarToolBase *vadoExternalIOLib::addTool(wxToolBar *toolbar)
{
    if (!toolbar)
        return nullptr;
    const wxBitmap image = descriptor.toolbarImage ? *descriptor.toolbarImage : wxNullBitmap;
    return toolbar->AddTool(toolId, host().translate(descriptor.name ? *descriptor.name : wxString()), image,
                            wxNullBitmap, wxITEM_NORMAL,
                            host().translate(descriptor.helpText ? *descriptor.helpText : wxString()), wxEmptyString);
}

// Makes the panel on first need and returns the same one until it is destroyed. Null when there is
// no notebook. Whether the panel is at present a page of the notebook is left to instantiate,
// which looks it up.
wxWindow *vadoExternalIOLib::ensurePanel()
{
    if (panel)
        return panel;
    wxBookCtrlBase *notebook = host().parameterNotebook();
    if (!notebook)
        return nullptr;
    // The size of the notebook's pages from the start: the plug-in lays its
    // controls out in it, and in a panel of no size the toolkit would find
    // them squeezed below their least size.
    const wxWindow *shown = notebook->GetCurrentPage();
    panel = host().newPluginPage(notebook, shown ? shown->GetSize() : notebook->GetClientSize());
    // Whoever destroys the notebook takes the panel with it; the library
    // then makes a new one when it next needs it.
    panel->Bind(wxEVT_DESTROY, &vadoExternalIOLib::onPanelDestroyed, this);
    return panel;
}

// Destroy events travel up from child windows, so one from a control inside the panel arrives here
// too. Only the panel's own event clears the pointer; Skip lets other handlers see the event.
void vadoExternalIOLib::onPanelDestroyed(wxWindowDestroyEvent &event)
{
    if (panel && event.GetEventObject() == panel)
        panel = nullptr;
    event.Skip();
}

// Runs the plug-in's creation call for an element whose object already exists, and returns its
// result code. On failure the element is neither marked as created nor registered, and it stays
// the caller's to delete. With keepPageShown the page stays in the notebook after the call, unless
// a hold is open, whose end takes an inserted page out.
int vadoExternalIOLib::instantiate(entityBase *element, bool takeDescriptor, bool keepPageShown)
{
    if (!element)
        return RESULT_INVALID_DATA;
    // Set before the creation call, which receives only the element and so finds its window
    // through it. Null when there is no notebook; the plug-in is called all the same.
    element->page = ensurePanel();
    wxBookCtrlBase *notebook = host().parameterNotebook();
    // A page that an earlier instance of a hold put in is still the
    // library's to take out.
    if (pageHolds == 0)
        pageInserted = false;
    // The plug-in builds its controls in a window that has its place in the
    // notebook. A panel that the notebook already shows stays where it is.
    if (panel && notebook && notebook->FindPage(panel) == wxNOT_FOUND) {
        // Inserted at the front with no label and without asking for it to be selected. The flag
        // records that removing the page falls to this library; a panel that was already a page
        // leaves it unchanged.
        notebook->InsertPage(0, panel, wxEmptyString, false);
        pageInserted = true;
    }

    const int result = vado_create_instance(element);
    if (result != RESULT_OK) {
        hidePage();
        return result;
    }
    // Marked only after success: forwardMouseMask answers with an abandon for an element that
    // lacks this mark.
    element->pluginInstanceCreated = 1;
    registerPluginInstance(element);
    if (takeDescriptor)
        element->descriptor = &descriptor;
    // Within a hold the panel is laid out once, as the hold ends: laying
    // out a page costs more than making a motion element.
    if (panel && pageHolds > 0)
        layoutPending = true;
    else if (panel)
        panel->Layout();
    if (!keepPageShown)
        hidePage();
    // Installed last, when the element is marked and registered, so that a change reported through
    // it concerns a complete element.
    if (vado_set_refresh_callback)
        vado_set_refresh_callback(element, elementChangedCallback);
    return RESULT_OK;
}

// Within a hold this does nothing, and releasePage does the removal instead.
void vadoExternalIOLib::hidePage()
{
    if (pageHolds == 0)
        removeInsertedPage();
}

// Holds nest, and each needs its own releasePage. With three elements made inside one hold, the
// page goes in once, is laid out once and comes out once, instead of three times each.
void vadoExternalIOLib::holdPage()
{
    ++pageHolds;
}

// Only the outermost release acts: with two holds open, the first call lowers the count to 1 and
// returns, the second reaches 0 and goes on. A call without a hold is ignored, so the count never
// falls below zero.
void vadoExternalIOLib::releasePage()
{
    if (pageHolds == 0 || --pageHolds > 0)
        return;
    // Laid out before the removal below, while the panel still has its place in the notebook.
    if (layoutPending && panel)
        panel->Layout();
    layoutPending = false;
    removeInsertedPage();
}

// Takes out only a page that the library itself put in. RemovePage does not destroy the window, so
// the panel and the controls in it remain for the next insertion.
void vadoExternalIOLib::removeInsertedPage()
{
    if (!pageInserted)
        return;
    pageInserted = false;
    wxBookCtrlBase *notebook = host().parameterNotebook();
    if (!notebook || !panel)
        return;
    const int at = notebook->FindPage(panel);
    if (at != wxNOT_FOUND)
        notebook->RemovePage(static_cast<size_t>(at));
}

// Returns null when the library is not valid, the owner does not suit the kind, memory runs out or
// the plug-in refuses; an element already made is deleted first. Attaching comes after
// instantiate, so the tree never receives an element whose plug-in instance failed.
entityBase *vadoExternalIOLib::createElement(entityBase *parent, projectData *projectRecord, bool select)
{
    if (!valid)
        return nullptr;
    // Without a parent the root group owns the element. With no project either, the owner is null,
    // which only a primary element gets past the checks below.
    entityBase *owner = parent ? parent : (projectRecord ? projectRecord->rootGroup : nullptr);

    // Attachments need an owner that keeps attachments; a data input needs a
    // primary element. Anything else would leave the element nowhere.
    const bool ownerHasAttachments = owner && (owner->type == ENTITY_TYPE_PRIMARY || isGroupElement(owner));
    if ((kind == PLUGIN_KIND_ADDITIONAL || kind == PLUGIN_KIND_POSTPROC) && !ownerHasAttachments)
        return nullptr;
    if (kind == PLUGIN_KIND_INPUT && (!owner || owner->type != ENTITY_TYPE_PRIMARY))
        return nullptr;

    entityBase *element = nullptr;
    try {
        switch (kind) {
        case PLUGIN_KIND_PRIMARY:
            element = new entityPrimary(projectRecord, owner);
            break;
        case PLUGIN_KIND_ADDITIONAL:
            element = new entityAdditional(projectRecord, owner);
            break;
        case PLUGIN_KIND_POSTPROC:
            element = new entityPostproc(projectRecord, owner);
            break;
        case PLUGIN_KIND_INPUT:
            element = new entityInput(projectRecord, owner);
            break;
        default:
            return nullptr;
        }
    } catch (const std::bad_alloc &) {
        return nullptr;
    }

    // Has to be set before the creation call, so that anything reached from there can find the
    // element's library.
    element->plugin = this;
    if (instantiate(element, true) != RESULT_OK) {
        delete element;
        return nullptr;
    }

    switch (kind) {
    case PLUGIN_KIND_PRIMARY:
        // Only an element directly under the root group is added here. For any other owner the new
        // primary is returned without an addChild call.
        if (projectRecord && owner == projectRecord->rootGroup)
            projectRecord->rootGroup->addChild(element, &descriptor, true, select);
        break;
    case PLUGIN_KIND_INPUT:
        static_cast<entityPrimary *>(owner)->setInput(element, &descriptor, true, select);
        host().selectEntityItem(element->treeItem);
        if (vado_trigger_input)
            vado_trigger_input(element, 0);
        // The owner shows its input's value from now on, not from the next
        // recalculation some other edit happens to cause (which would then
        // change an element nobody edited).
        if (projectRecord && projectRecord->rootGroup)
            projectRecord->rootGroup->updateGeometries(projectRecord, owner, false, nullptr);
        break;
    default: {
#if !QV_EDITION_TOOL
        // Inside a slice group the element goes into a range of slices (or
        // becomes an ordinary child of the group when none is chosen).
        entitySliceGroup *slices = nullptr;
        if (owner->parent && owner->parent->type == ENTITY_TYPE_SLICE_GROUP)
            slices = static_cast<entitySliceGroup *>(owner->parent);
        else if (kind == PLUGIN_KIND_ADDITIONAL && owner->type == ENTITY_TYPE_SLICE_GROUP)
            slices = static_cast<entitySliceGroup *>(owner);
        if (slices) {
            // An attachment is drawn with its owner's pen, both here and on the ordinary path
            // below.
            element->pen = owner->pen;
            slices->addAttachmentToSlices(element, &descriptor, owner);
            break;
        }
#endif
        auto *primary = static_cast<entityPrimary *>(owner);
        // The group for attachments is made with the first one. When that fails, the new element
        // is deleted and the owner still has no group.
        if (!primary->attachments) {
            try {
                primary->attachments = new entityGroup(projectRecord, nullptr);
            } catch (const std::bad_alloc &) {
                delete element;
                return nullptr;
            }
        }
        primary->attachments->addChild(element, &descriptor, true, select);
        element->pen = owner->pen;
        break;
    }
    }
    return element;
}

// Builds one event bit plus at most one view bit: a left press in the front view gives
// MOUSE_MASK_LEFT_DOWN | MOUSE_MASK_FRONT_VIEW. Motion counts as a drag while any button is down.
// Events not listed, such as a double click, contribute no event bit, and other views add no view
// bit.
uint32_t vadoExternalIOLib::mouseMask(const wxMouseEvent &event, int view)
{
    uint32_t mask = 0;
    const wxEventType kindOfEvent = event.GetEventType();
    if (kindOfEvent == wxEVT_LEFT_DOWN)
        mask = MOUSE_MASK_LEFT_DOWN;
    else if (kindOfEvent == wxEVT_LEFT_UP)
        mask = MOUSE_MASK_LEFT_UP;
    else if (kindOfEvent == wxEVT_RIGHT_DOWN)
        mask = MOUSE_MASK_RIGHT_DOWN;
    else if (kindOfEvent == wxEVT_RIGHT_UP)
        mask = MOUSE_MASK_RIGHT_UP;
    else if (kindOfEvent == wxEVT_MOTION)
        mask = event.ButtonIsDown(wxMOUSE_BTN_ANY) ? MOUSE_MASK_DRAG : MOUSE_MASK_MOVE;
    if (view == PLUGIN_VIEW_FRONT)
        mask |= MOUSE_MASK_FRONT_VIEW;
    else if (view == PLUGIN_VIEW_RIGHT)
        mask |= MOUSE_MASK_RIGHT_VIEW;
    return mask;
}

uint32_t vadoExternalIOLib::forwardMouseEvent(entityBase *element, const wxMouseEvent &event, double x, double y,
                                              double z, int view)
{
    return forwardMouseMask(element, mouseMask(event, view), x, y, z);
}

// Returns 0 for no element or one that is not primary, and an abandon when the plug-in takes no
// mouse input or has no instance for the element. Otherwise the plug-in's own answer goes back,
// unless it is a result code.
uint32_t vadoExternalIOLib::forwardMouseMask(entityBase *element, uint32_t mask, double x, double y, double z)
{
    if (!element)
        return 0;
    if (element->type != ENTITY_TYPE_PRIMARY)
        return 0;
    if (!vado_mouse_event || !element->pluginInstanceCreated)
        return MOUSE_RESULT_ABANDON;
    const uint32_t result = vado_mouse_event(element, mask, x, y, z);
    // Every non-zero code in resultCodes.h has bit 0x1000 set, which tells a code from an ordinary
    // answer. For example, 0x1003 is shown and becomes an abandon; 0x100A, a cancel, becomes an
    // abandon without a message.
    if (result & 0x1000) {
        // An abandon or a cancel is no error; any other code is shown.
        reportPluginResult(static_cast<int>(result), descriptor.name ? *descriptor.name : wxString());
        return MOUSE_RESULT_ABANDON;
    }
    return result;
}

// Success, not found and cancelled stay silent; other codes reach the user together with the given
// name.
void reportPluginResult(int code, const wxString &name)
{
    if (code == RESULT_OK || code == RESULT_NOT_FOUND || code == RESULT_CANCELLED)
        return;
    host().showError(code, name);
}

vadoExternalIOLibs::vadoExternalIOLibs(const wxString &folder, int kind, projectData *projectRecord)
    : directory(folder), project(projectRecord)
{
    for (const wxString &name : pluginLibraryFiles(directory))
        addLib(name, kind);
}

// A library that is not valid is deleted at once, which also releases its handle. Running out of
// memory skips the one library and lets the loading of the others go on.
void vadoExternalIOLibs::addLib(const wxString &fileName, int kind)
{
    vadoExternalIOLib *library = nullptr;
    try {
        library = new vadoExternalIOLib(directory + "/" + fileName, kind, project);
    } catch (const std::bad_alloc &) {
        return;
    }
    if (!library->valid) {
        delete library;
        return;
    }
    try {
        // Libraries with the flag go to the end, all others to the front, so the latter stand in
        // reverse order of loading. Loading A, B, C with the flag, then D gives D, B, A, C.
        if (library->descriptor.flags & DESCRIPTOR_FLAG_NO_GEOMETRY)
            libs.push_back(library);
        else
            libs.insert(libs.begin(), library);
    } catch (const std::bad_alloc &) {
        delete library;
    }
}

// Compares the whole path exactly, case included, against folder, slash and file name as addLib
// joined them. A stored path with backslashes or a .dll ending matches only after
// nativeLibraryPath has converted it.
vadoExternalIOLib *vadoExternalIOLibs::findByPath(const wxString &libraryPath) const
{
    for (vadoExternalIOLib *library : libs)
        if (library->path == libraryPath)
            return library;
    return nullptr;
}

vadoExternalIOLib *vadoExternalIOLibs::findByToolId(int id) const
{
    for (vadoExternalIOLib *library : libs)
        if (library->toolId == id)
            return library;
    return nullptr;
}

// Only the first call loads anything; a later one returns at once, even for another project. The
// libraries keep the project pointer given here.
void loadElementPlugins(projectData *project)
{
    if (primaryPluginLibs)
        return;
    primaryPluginLibs = new vadoExternalIOLibs("priplugins", PLUGIN_KIND_PRIMARY, project);
    additionalPluginLibs = new vadoExternalIOLibs("addplugins", PLUGIN_KIND_ADDITIONAL, project);
    postprocPluginLibs = new vadoExternalIOLibs("postplugins", PLUGIN_KIND_POSTPROC, project);
    inputPluginLibs = new vadoExternalIOLibs("inputplugins", PLUGIN_KIND_INPUT, project);
    // The services are set once all four lists exist.
    setPluginServices(&elementPluginHost());
}

// Null for an unknown kind, and for every kind before loadElementPlugins has run.
vadoExternalIOLibs *pluginListForKind(uint32_t kind)
{
    switch (kind) {
    case PLUGIN_KIND_PRIMARY:
        return primaryPluginLibs;
    case PLUGIN_KIND_ADDITIONAL:
        return additionalPluginLibs;
    case PLUGIN_KIND_POSTPROC:
        return postprocPluginLibs;
    case PLUGIN_KIND_INPUT:
        return inputPluginLibs;
    default:
        return nullptr;
    }
}

// Returns bare file names without the folder, in whatever order the directory yields them. A
// folder that is missing or cannot be opened gives an empty list.
std::vector<wxString> pluginLibraryFiles(const wxString &folder)
{
    std::vector<wxString> names;
    // Keeps wxWidgets from logging messages about the folder until the function returns.
    wxLogNull quiet;
    const wxString listed = programFile(folder);
    if (!wxDir::Exists(listed))
        return names;
    wxDir dir(listed);
    if (!dir.IsOpened())
        return names;
    wxString name;
    // wxDIR_FILES without wxDIR_HIDDEN: plain files, hidden ones left out.
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES); more; more = dir.GetNext(&name)) {
        // The ending is compared in lower case, but the name is kept as written, since the file
        // system may tell the cases apart: "Circle.SO" is listed as such, "circle.so.1" is not.
        const wxString lower = name.Lower();
        if (lower.length() > 3 && lower.EndsWith(".so"))
            names.push_back(name);
    }
    return names;
}

// Turns a path stored in Windows form into the one used here: "priplugins\circle.dll" becomes
// "priplugins/circle.so". The ending is matched in any case, and a path with another ending only
// has its backslashes replaced.
wxString nativeLibraryPath(const wxString &storedPath)
{
    wxString mapped = storedPath;
    if (mapped.length() >= 4 && mapped.Right(4).Lower() == ".dll")
        mapped = mapped.Left(mapped.length() - 4) + ".so";
    mapped.Replace("\\", "/");
    return mapped;
}

// Hands the record to each library in the list that takes configuration data. A null list is
// accepted, so the result of pluginListForKind can be passed on directly.
void notifyElementPlugins(vadoExternalIOLibs *list, const deviceConfigInfo &record, int callbackId,
                          const projectData *project)
{
    if (!list)
        return;
    for (vadoExternalIOLib *library : *list) {
        if (!library->vado_set_config_info)
            continue;
        // A fresh copy for each library, so that neither the changes below nor those a plug-in
        // makes reach the next one. It lasts for one pass of the loop, so a plug-in must not keep
        // the pointer.
        deviceConfigInfo copy = record;
        if (callbackId == 10) {
#if !QV_EDITION_TOOL
            // Every element plug-in learns which port bit the pilot laser
            // occupies, as if the card used it itself.
            if (project && project->pilotPort != 0 && project->pilotBit >= 0 && project->pilotBit < 32) {
                // The first slot that is empty or already names the pilot port takes the bit; with
                // all four used by other ports nothing is added. With ids 2, 0, 0, 0, pilot port 5
                // and bit 3, the second slot gets id 5 and its mask gains 0x8; with pilot port 2
                // the first slot's mask gains it.
                for (int slot = 0; slot < 4; ++slot) {
                    if (copy.portIds[slot] == 0 || copy.portIds[slot] == project->pilotPort) {
                        copy.portIds[slot] = project->pilotPort;
                        copy.portMasks[slot] |= 1u << project->pilotBit;
                        break;
                    }
                }
            }
#endif
            copy.reserved0E = 0;
        } else if (callbackId == 2 || callbackId == 3) {
            // Only 2 and 3 are written into the copy. For other ids, 10 included, the record's own
            // callbackId goes out as it came.
            copy.callbackId = static_cast<uint8_t>(callbackId);
        }
        library->vado_set_config_info(&copy);
    }
}
