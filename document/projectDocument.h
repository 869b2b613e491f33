#pragma once

// The project document: the run's project record with everything that
// belongs to it beyond the file (the saved and empty flags, the selection,
// the ten layer names, the current project file) and the project commands
// New, Open, Save, Save As, reset and the two default-configuration
// commands.
//
// The document has no windows. What it asks or tells the user goes through
// a documentUi; what the views must do when the project is replaced they
// learn as documentObservers. The shell creates one document at start-up
// and hands it to the windows that need it.
//
// Everything here runs on the GUI thread.

#include "exchange/importImage.h"
#include "output/markSession.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class entityBase;
class entityGroup;
class projectData;
class projectDocument;
class vadoExternalIOLib;

// Questions, file choices and messages of the project commands.
class documentUi {
public:
    virtual ~documentUi();
    // A modal question box; wxYES_NO and the icon in style (wx/defs.h).
    // The answer: wxYES or wxNO.
    virtual int ask(const wxString &message, const wxString &caption, long style) = 0;
    // A file dialog to open (saving false) or save a file, proposing the
    // directory and file name. True and the chosen path, taken whole as the
    // dialog returns it, when the user confirmed; false when cancelled.
    virtual bool chooseFile(const wxString &message, const wxString &directory, const wxString &fileName,
                            const wxString &wildcard, bool saving, wxString *path) = 0;
    // A modal error box (OK button, error icon).
    virtual void showError(const wxString &message, const wxString &caption) = 0;
};

// The views of the project. Both calls come from the document, in this
// order, whenever the project starts over or is replaced by another one.
class documentObserver {
public:
    virtual ~documentObserver();
    // The elements are about to go: drop every pointer to them (edit
    // state, pending creation, mouse capture, tree items).
    virtual void projectClosing(projectDocument &document) = 0;
    // The project was replaced (new, loaded, restored after a failed load,
    // reset): show its elements, layer names and settings.
    virtual void projectReplaced(projectDocument &document) = 0;
};

constexpr int DOCUMENT_LAYER_COUNT = 10;

// What the geometry reduction dialog asks for.
struct reduceParams {
    double minLineLength; // mm, 0.0001 ... 100
    double minAngle; // degrees, 0.0001 ... 45
    uint32_t flags; // bit 0 remove short lines, bit 1 remove points in small angles
};

// What the extrusion dialog asks for.
struct extrudeParams {
    double distance; // mm, 0.0001 ... 100
    double length; // mm, 0.0002 ... 1000
    uint8_t axis; // 1 x, 2 y, 3 z
    uint8_t direction; // 1 positive, 2 negative
};

// An element plug-in's interactive creation of an element, shared by every
// view of the document.
struct interactiveCreationState {
    // The element plug-in whose tool is in use (armed or creating); null
    // when none.
    vadoExternalIOLib *interactivePlugin = nullptr;
    // The chosen plug-in's next press in a 2D view creates the element.
    bool creationPending = false;
    // The element being created (not owned: the project's); null when none.
    entityBase *interactiveElement = nullptr;
    // Serial of the element being created: an element made later at the
    // same address (after the half-made one was deleted) is not taken for it.
    uint32_t interactiveSerial = 0;
    // The "Point drag mode" tool is on: a press on a point of a selected
    // element drags that point in every view of the document.
    bool pointDragMode = false;
};

// Whether the document's views still fit themselves to the working area:
// the first 2D drawing more than 50 pixels wide fits all views, and so does
// the first such 3D drawing, once each. The first 2D fit then holds while
// the window settles (a window manager gives the window its size, and the
// parameter notebook takes its start width, after that first drawing, in
// either order): each size change of a 2D view fits the views again, until
// the user zooms or pans.
struct firstFitState {
    bool initialFitPending = true;
    bool initial3DFitPending = true;
    bool initialFitHolds = false;
};

class projectDocument {
public:
    // The document of the record (which the caller keeps alive; the program
    // keeps one record for the whole run). Layer names are the defaults.
    explicit projectDocument(projectData *record);
    // The document that owns the record (the program's): the record goes
    // with the document.
    explicit projectDocument(std::unique_ptr<projectData> record);
    ~projectDocument();
    projectDocument(const projectDocument &) = delete;
    projectDocument &operator=(const projectDocument &) = delete;

    projectData *project() const { return record; }
    // The selected elements (never owned), shared by all views.
    entityGroup &selection() const;

    // The project flags: saved since the last load or save; holds nothing
    // worth keeping.
    bool saved() const;
    bool empty() const;
    void setSaved(bool saved);
    void setEmpty(bool empty);
    // A question before discarding: neither empty nor saved.
    bool holdsUnsavedWork() const;

    // The values of the edit dialogs' last OK, kept for the rest of the run
    // (0.01 mm, 0.01 degrees, both steps; 1 mm, 10 mm, z, negative at
    // start).
    reduceParams &reduceSettings() { return reduce; }
    extrudeParams &extrudeSettings() { return extrude; }
    // What the raster import and the mark dialogs were last given, kept
    // for the rest of the run (not stored in the project).
    rasterImportSettings &imageImportSettings() { return imageImport; }
    markSettingsRecord &markSettings() { return mark; }
    // The interactive creation under way in the document's views.
    interactiveCreationState &creation() { return creationState; }
    // The first fit of the document's views.
    firstFitState &firstFit() { return fitState; }

    // The ten layer names (not stored in the project file).
    wxString layerName(int layer) const;
    void setLayerName(int layer, const wxString &name);
    // The name layer n gets on every reset (translated).
    static wxString defaultLayerName(int layer);

    // The project file: where the next Save writes. Empty name: none yet.
    const wxString &fileDirectory() const { return directory; }
    const wxString &fileName() const { return name; }
    // The directory, the path separator and the name; the name alone
    // without a directory; empty without a name.
    wxString filePath() const;
    void setFilePath(const wxString &path);
    void setFile(const wxString &fileDirectory, const wxString &fileName);
    const wxString &openFileName() const { return lastOpenFileName; }

    void addObserver(documentObserver *observer);
    void removeObserver(documentObserver *observer);

    // The edition's project file extension and file dialog wildcard.
    // The folder a plug-in's file chooser starts in: the first of the
    // folders given that still exists, else the user's documents folder
    // (XDG), else the home folder.
    static wxString dialogFolder(std::initializer_list<wxString> lastUsed);

    static const char *projectExtension();
    static const char *projectWildcard();

    // Project commands.

    // The project starts over: no selection, no elements, default layer
    // names, empty. Settings and pens are kept.
    void reset();
    // reset, then the built-in defaults (with the user's default
    // configuration in the laser edition) and no file name.
    void startNew();
    // New: nothing when the project is empty; asks before discarding
    // unsaved work; then beforeReset (what the shell closes first, such as
    // the devices) and startNew. True when the project was replaced.
    bool newProject(documentUi &ui, const std::function<void()> &beforeReset = {});
    // Reads the project file in place of the current project, starting
    // from the defaults. On success the project is the file's (not empty;
    // saved unless elements had to be left out). On failure the user is
    // told (path, ":\n", the reader's message, titled "Error") and keeps the
    // project, settings, pens, layer names and flags as they were.
    bool load(const wxString &path, documentUi &ui);
    // Open: asks before discarding unsaved work, lets the user choose a
    // file and loads it. A loaded file becomes the project file. True when
    // it was loaded; *failed tells a failed load from a declined command.
    bool open(documentUi &ui, bool *failed = nullptr);
    // Writes the project (settingsOnly: settings and pens). True when
    // written; a full save marks the project saved. The writer reports its
    // own failures.
    bool save(const wxString &path, bool settingsOnly);
    // Save: to the project file, or as Save As without one and after a
    // load that left something of the file out (read incompletely, elements
    // dropped): saving over that file would lose what it still holds.
    bool saveFile(documentUi &ui);
    // The next Save asks for a name (see saveFile).
    bool saveAsksForName() const { return saveAsksName; }
    // Save As: lets the user choose a name (the edition's extension is
    // appended unless the name ends with it) and asks before replacing an
    // existing file of that name. The file becomes the project file.
    bool saveAs(documentUi &ui);
#if !QV_EDITION_TOOL
    // The user default-configuration file: settings and pens only.
    bool saveDefaultConfiguration();
    // Asks, then merges the user default-configuration file into the
    // record (settings overwritten, pens appended); the saved and empty
    // flags stay as they are. True when it was read.
    bool loadDefaultConfiguration(documentUi &ui);
#endif

private:
    class heldProject;
    void notifyClosing();
    void notifyReplaced();

    std::unique_ptr<projectData> ownedRecord;
    projectData *record;
    // The selected elements: a group that refers to them without owning
    // them, never shown in the tree and never saved.
    std::unique_ptr<entityGroup> selectionGroup;
    wxString layerNames[DOCUMENT_LAYER_COUNT];
    reduceParams reduce = {0.01, 0.01, 3};
    extrudeParams extrude = {1.0, 10.0, 3, 2};
    rasterImportSettings imageImport;
    markSettingsRecord mark;
    interactiveCreationState creationState;
    firstFitState fitState;
    wxString directory;
    wxString name;
    bool saveAsksName = false;
    wxString lastOpenDirectory;
    wxString lastOpenFileName;
    std::vector<documentObserver *> observers;
};
