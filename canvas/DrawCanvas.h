#pragma once

// The main canvas: the top view that the canvas switcher creates first and
// keeps for the whole run. Besides everything a DrawCanvasBase does it owns
// the element property panel (the pages "Geometry", "Element" and "Layer"
// of the main window's parameter notebook) and the user-facing side of
// project new, load and save: it asks before discarding unsaved work,
// reports load failures and keeps the project flags (projectSaved,
// projectEmpty) up to date. The main window's project, edit and toolbar
// commands land here.
//
// Everything here runs on the GUI thread.

#include "canvas/DrawCanvasBase.h"
#include "canvas/propertyPanel.h"
#include "document/projectDocument.h"

#include <wx/string.h>

#include <functional>
#include <vector>

class entityPrimary;
class projectData;
struct penData;
class wxCommandEvent;
class wxFileDialog;
class wxFocusEvent;
class wxGridEvent;
class wxSpinEvent;
class wxProgressDialog;
struct geometryPoint;

// Canvas command ids: one id space for the Edit menu, the element tree's
// popup menu and the canvas context menu.
enum : int {
    CANVAS_CMD_DELETE_POINTS = 1001,
    CANVAS_CMD_GROUP = 1002,
    CANVAS_CMD_UNGROUP = 1003,
    CANVAS_CMD_MERGE = 1004,
    CANVAS_CMD_SPLIT = 1005,
    CANVAS_CMD_OPTIMISE = 1006,
    CANVAS_CMD_REDUCE = 1007,
    CANVAS_CMD_DUPLICATE = 1008,
    CANVAS_CMD_INSERT_POINT_BEFORE = 1009,
    CANVAS_CMD_INSERT_POINT_AFTER = 1010,
    CANVAS_CMD_DELETE_LINES = 1011,
    CANVAS_CMD_DELETE_ELEMENTS = 1012,
    CANVAS_CMD_EDIT_COORDINATES = 1013,
    CANVAS_CMD_GROUP_TO_SPLIT = 1014,
    CANVAS_CMD_GROUP_TO_MOVE = 1015,
    CANVAS_CMD_EXTRUDE = 1016 // laser edition
};

// What LoadNewProject did.
enum class loadOutcome {
    declined, // the question was not answered Yes or the dialog was cancelled: nothing changed
    loaded, // the chosen file was loaded
    failed // the project was reset but the file could not be loaded (reported)
};

// The path a file dialog returns, taken whole (never its folder and file
// name joined by hand).
wxString chosenFilePath(const wxFileDialog &dialog);

class DrawCanvas : public DrawCanvasBase, public documentObserver {
public:
    // The base with the same arguments, then the property panel's three
    // pages appended to the parameter notebook of the panel parts (when
    // there is one and no canvas of the window built the panel yet) and, in
    // the laser edition, the IO plug-in collections.
    DrawCanvas(wxWindow *parent, projectDocument &document, int viewKind);
    ~DrawCanvas() override;

    // The element command handler (canvas command ids above); the canvas's
    // event table sends every menu event to it. Every command that changes
    // the project marks it changed; the operations themselves are the
    // headless ones of model/elementOperations.h.
    virtual void OnMenuCommand(wxCommandEvent &event);

    // The document's notifications: the edit state, the selection and the
    // tree go before the elements; the layer page and choice show the new
    // project's layer names.
    void projectClosing(projectDocument &document) override;
    void projectReplaced(projectDocument &document) override;

    // Project commands: forwarded to the document of the canvas switcher.

    // Writes the project file (settingsOnly: settings and pens only, the
    // user default-configuration file). True when it was written. Only a
    // successful full save marks the project saved; a failure has been
    // reported and leaves the previous file and the flags as they were.
    bool SaveProject(wxString fileName, projectData *project, bool settingsOnly);
    // Reads the file in place of the current project, from the built-in
    // defaults with the user's default configuration. True when it was
    // read; the project is then not empty and saved (unless elements had to
    // be left out). A failure is reported in a box titled "Error" and leaves
    // the project the user had.
    bool LoadProject(wxString path, projectData *project);
    // Selection, element tree, pending creation and edit state, elements and
    // layer names start over; projectEmpty is set. Settings and pens are
    // not touched.
    void ResetProject(projectData *project);
    // The Layer choice lists the ten layer names as typed; all views are
    // refreshed.
    void UpdateLayerChoice();

    // Drops a pending interactive element creation (interactivePlugin,
    // creationPending).
    void CancelElementCreation();
#if !QV_EDITION_TOOL
    // Process > Mark: the mark dialog over this canvas, modal, on the
    // selection (it opens the devices when no driver is open).
    void OpenMarkDialog();
#endif
    // Property panel.

    // Fills and enables the panel for the current selection.
    void UpdateElementPanel();
    // vado_select of the single selected element's plug-in, reason refresh.
    void NotifySelectionPlugin();
    // Refills the coordinates grid and the geometry values.
    void FillCoordinateGrid(bool force);
    // The coordinates grid shows the rows of the one selected element when
    // it showed another's (after a Shift or Ctrl click took an element out
    // of the selection); nothing else of the panel changes.
    void FollowGridToSelection();
    // Recomputes the selected elements (after a pen change).
    void InvalidateSelection();
    // A toolbar tool: zoom tools and the element plug-in tools. True when
    // the main window is to treat the plug-in tools as a radio group.
    bool AddElement(wxCommandEvent &event);
    // Event handlers of the property panel's controls.
    void OnPanelCommand(wxCommandEvent &event);
    void OnPanelKillFocus(wxFocusEvent &event);
    void OnPanelSpinCtrl(wxSpinEvent &event);
    void OnGridCellChange(wxGridEvent &event);
    void OnGridCellLeftClick(wxGridEvent &event);
    void OnGridCellRightClick(wxGridEvent &event);

    // The translation key of an element type's name ("unknown" for others).
    static const char *TypeName(uint32_t type);
    // The estimated processing time of an element in seconds: its jumps and
    // marks at its pen's speeds plus its delays, times its X and Y copies.
    // A speed of 0 contributes nothing.
    static double EstimateProcessTime(const entityBase *element);
    // Whether two values differ in their first four decimals.
    static bool ValuesDiffer(double a, double b);
    // The pen or layer of the element, of everything in a plain group and
    // of the direct attachments of primary elements and plain groups (the
    // element walk's properties rule).
    void SetPenRecursive(entityBase *element, penData *pen);
    void SetLayerRecursive(entityBase *element, short layer);

    // Whether point `index` of the element may be edited now ("Edit
    // Coordinates", the grid): the element is a selected element or one
    // that point drag mode finds below one (a group's member, an
    // attachment), compared by address and never read otherwise, and the
    // index is below its current point count.
    bool PointEditable(const entityBase *element, int index) const;

    // The layer names as the layer page shows them.
    wxString GetLayerName(int layer) const;

    // The property panel's controls (the pages "Geometry", "Element" and
    // "Layer"); the canvas alone fills them and reads them back.
    const propertyPanel &Panel() const
    {
        return panel;
    }

private:
    propertyPanel panel;

    // Element operations on the current selection (DrawCanvasCommands.cpp).

    // Puts the selection's groupable elements into group (made by the
    // caller), which joins the group that held the first of them, and
    // selects it; without groupable elements group is destroyed. parent is
    // not needed: the elements' real owners are used.
    void GroupSelection(entityGroup *parent, entityGroup *group);
    // Dissolves the one selected group into the group that holds it and
    // empties the selection.
    void UngroupElement(entityGroup *parent);
    // A copy of the element in parent; 0 or 0x1002.
    int DuplicateElement(entityBase *element, entityGroup *parent);
    // The selection merged into one new element named after name, in the
    // group that held the first selected element; null when nothing was
    // merged (the selection is then kept).
    entityBase *MergeSelection(entityGroup *parent, wxString name);
    // Cuts the element into pieces in a new group named name.
    void SplitElement(entityBase *element, wxString name, wxProgressDialog *progress);
    // Merges the selection and orders its strokes for short travel.
    void OptimiseElement(entityBase *element, wxProgressDialog *progress, bool use3D);
    // Reduces the element's geometry (groups: everything below them).
    void ReduceElement(entityBase *element, double minLineLength, double minAngle, uint32_t flags);
    // Merges the selection and stacks shifted copies of its outline
    // (extrudeSelection): checked before anything changes, and a refusal
    // or failure is shown with the selection kept. The new element or null.
    entityBase *ExtrudeSelection(const wxString &name, double distance, double length, unsigned char axis,
                                 unsigned char direction);

    // Asks before discarding unsaved work, lets the user choose a project
    // file and loads it. The chosen directory and file name reach the two
    // strings only when the file was loaded (it is then the document's
    // project file). True when it was loaded. Nothing in the program calls
    // it (the main window opens through the document); it stays as the
    // canvas's named Open command for code that opens through the canvas.
    bool LoadNewProject(wxString *directory, wxString *fileName);
    // The same, telling a declined command from a failed load.
    loadOutcome OpenProjectDialog(wxString *directory, wxString *fileName);
    // Drops every reference to elements that the mouse editing and the
    // creation keep: before the elements go (new project, load).
    void ResetEditState();

    // The element plug-in part of AddElement: arms a drawn creation,
    // creates an element without geometry of its own at once, or attaches
    // additional geometry, post-processing or a data input to the one
    // selected element.
    bool AddPluginElement(wxCommandEvent &event);

    // The element page of the one selected element: type, name, copies,
    // processing, layer (forced into 0 ... 9) and pen.
    void FillElementPage();
    // The name layer n gets on every reset (translated).
    static wxString DefaultLayerName(int layer);

    bool threeD; // is3DAvailable, as last seen by the panel

    // The panel's pages exist and the canvas is not going.
    bool PanelAlive() const;
    // The grid's rows become the element's points (rewritten, and laid out
    // anew when forced or when their count differs).
    void FillGridRows(entityBase *element, bool force);
    // The enabling of the element plug-in tools and tools 4 and 5.
    void UpdateToolbarTools(entityBase *subject, bool single, bool editable, int viewMode);
    // A geometry-page control: applies it to selectionGroup when it changed
    // anything; false when the id is none of the page's.
    bool ApplyGeometryField(int id);
    // An element-page or layer-page control on the one selected element;
    // true when the edit ends as every element edit does (the active groups
    // rebuilt, the project marked changed), also when the value stayed as
    // it was; false when it was refused and nothing changed.
    bool ApplyElementControl(int id, entityBase *element);
    // After a geometry-page edit: geometry, active groups, flags, values.
    void ApplySelectionChange();
    void RefreshAllViews();

    // The command handler's parts (DrawCanvasCommands.cpp).
    std::vector<bool> SelectedGridRows() const;
    void RunPointCommand(int id, entityBase *element);
    void EditCoordinates();
    void DeleteSelectedElements();
    // The views and the tree after a change of the element structure.
    void AfterStructureChange();
    // Runs an operation that replaces the selected elements by one new
    // element (merge, extrude): the selection lets go first; when nothing
    // is made, the refusal or the result code is shown and the selection
    // restored.
    using selectionReplacer =
        std::function<entityPrimary *(const std::vector<entityBase *> &selected, int *result, wxString *refusal)>;
    entityBase *ReplaceSelection(const selectionReplacer &make);

    // The event table's entry: every menu event to OnMenuCommand.
    void OnMenuEvent(wxCommandEvent &event);

    wxDECLARE_EVENT_TABLE();
};
